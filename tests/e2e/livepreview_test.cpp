// Live preview end to end: a fake editor starts the player on its socket,
// hands it a working folder, rewrites lumps there while the game runs and
// reports them; the game takes the new walls and the new script at once and
// ends when the editor says "Q".
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/fakeeditor.h"
#include "support/livepreviewgame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::lines_with;
using Clock = std::chrono::steady_clock;

// The wall before and after the edit; Wren walks right from x 2.
constexpr int32_t kOldWallX = 4, kNewWallX = 7;
constexpr int32_t kOldNoops = 1, kNewNoops = 3;
// Play's start on the start tile counts as a step, then two to the old wall;
// then three on to the new one.
constexpr int32_t kOldSteps = 1 + kOldWallX - kPreviewStart.x;
constexpr int32_t kNewSteps = kNewWallX - kOldWallX;
// Long enough for the two states to settle, well within a replay of 400 ticks.
constexpr auto kSettle = std::chrono::milliseconds(1500);

class LivePreviewRunTest : public e2e::TarnwickRunTest {
 protected:
  int32_t noops() const { return static_cast<int32_t>(lines_with(log(), "step: encountered clean noop").size()); }

  // The checkpoint files written so far, oldest first.
  std::vector<std::string> checkpoints() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename();
      if (name.starts_with("checkpoint") && name.ends_with(".bmp")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Replaces a lump of the working folder as an editor saves it: whole, by rename.
  static void replace_lump(const fs::path& work, const GameBuilder& game, const std::string& lump) {
    write_file(work / (lump + ".new"), game.lump_bytes(lump));
    fs::rename(work / (lump + ".new"), work / lump);
  }
};

TEST_F(LivePreviewRunTest, EditorChangesReachTheRunningGameAndQuitEndsIt) {
  FakeEditor editor(folder_.string());
  ASSERT_TRUE(editor.ok()) << editor.error();
  const fs::path work = folder_ / "working";
  ASSERT_EQ(live_preview_game(kOldWallX, kOldNoops).write_rpgdir(work.string()), "");
  const GameBuilder edited = live_preview_game(kNewWallX, kNewNoops);
  // Right held from just after the new game to the end.
  write_file(folder_ / "keys.twkkeys", e2e::new_game_recording(400, {{SC_RIGHT, 14, 397}}));
  editor.start_serving(FakeEditor::handshake((folder_ / "game.rpg").string(), work.string()));

  enum { kHandshake, kToOldWall, kOldWallHolds, kToNewWall, kNewWallHolds, kQuitSent } stage = kHandshake;
  Clock::time_point since{};
  std::string before_edit;  // a checkpoint of Wren at the old wall
  bool handshake_sent = false;
  const e2e::RunResult result = run(
      {"-slave", editor.socket_path(), "-autosnap", "10", "-replayinput", "keys.twkkeys"}, [&] {
        switch (stage) {
          case kHandshake:
            handshake_sent = editor.finish_serving();
            stage = kToOldWall;
            break;
          case kToOldWall:
            if (noops() == kOldSteps * kOldNoops) {
              since = Clock::now();
              stage = kOldWallHolds;
            }
            break;
          case kOldWallHolds:
            if (Clock::now() - since < kSettle) break;
            // The newest checkpoint may still be in writing.
            if (const auto names = checkpoints(); names.size() >= 2) before_edit = names[names.size() - 2];
            replace_lump(work, edited, kPreviewWallLump);
            replace_lump(work, edited, kPreviewScriptLump);
            editor.send_line(std::string("M ") + kPreviewWallLump);
            editor.send_line(std::string("M ") + kPreviewScriptLump);
            stage = kToNewWall;
            break;
          case kToNewWall:
            if (noops() == kOldSteps * kOldNoops + kNewSteps * kNewNoops) {
              since = Clock::now();
              stage = kNewWallHolds;
            }
            break;
          case kNewWallHolds:
            if (Clock::now() - since < kSettle) break;
            editor.send_line("Q");
            stage = kQuitSent;
            break;
          case kQuitSent:
            break;
        }
        return false;  // the editor ends the run
      });
  const std::string text = log();
  if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  ASSERT_TRUE(handshake_sent);
  EXPECT_EQ(stage, kQuitSent) << text;
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_EQ(editor.wait_for("Q \n"), "Q \n");
  EXPECT_TRUE(editor.wait_for_hang_up());

  // Three steps of the old script, then three of the new one: the old wall
  // gave way to the new.
  EXPECT_EQ(noops(), kOldSteps * kOldNoops + kNewSteps * kNewNoops) << text;
  EXPECT_EQ(lines_with(text, "msg: M demo.p00").size(), 1u) << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
  EXPECT_TRUE(run_folders().empty());

  ASSERT_FALSE(before_edit.empty());
  const std::vector<std::string> names = checkpoints();
  ASSERT_FALSE(names.empty());
  const auto number = [](const std::string& name) { return std::stoi(name.substr(10, 5)); };
  expect_golden(number(before_edit), "livepreview_old_walls.png");
  expect_golden(number(names.back()), "livepreview_new_walls.png");
}

// An editor that sends "CM" lines and never reads the echoes: more of them
// than the socket holds. The player goes on without waiting for the editor,
// so a SIGTERM (the window closed) ends it at once.
TEST_F(LivePreviewRunTest, AnEditorThatReadsNothingDoesNotKeepThePlayerFromEnding) {
  FakeEditor editor(folder_.string());
  ASSERT_TRUE(editor.ok()) << editor.error();
  const fs::path work = folder_ / "working";
  ASSERT_EQ(live_preview_game(kOldWallX, kOldNoops).write_rpgdir(work.string()), "");
  editor.start_serving(FakeEditor::handshake((folder_ / "game.rpg").string(), work.string()));
  constexpr int kLines = 100;  // 500 kB of echoes
  std::thread flood;
  std::atomic<int> sent{0};
  bool handshake_sent = false;
  Clock::time_point all_sent{}, asked{};
  const e2e::RunResult result = run({"-autotest", "-slave", editor.socket_path()}, [&] {
    if (!flood.joinable()) {
      handshake_sent = editor.finish_serving();
      flood = std::thread([&] {
        for (int i = 0; i < kLines && editor.send_line("CM " + std::string(5000, 'x')); ++i) ++sent;
      });
      return false;
    }
    if (sent < kLines) return false;
    if (all_sent == Clock::time_point{}) all_sent = Clock::now();
    if (Clock::now() - all_sent < std::chrono::seconds(1)) return false;
    asked = Clock::now();
    return true;
  });
  const double took = std::chrono::duration<double>(Clock::now() - asked).count();
  editor.hang_up();
  flood.join();
  const std::string text = log();
  ASSERT_TRUE(handshake_sent);
  EXPECT_EQ(sent, kLines);
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_LT(took, 3.0) << text;
  EXPECT_EQ(lines_with(text, "msg: CM ").size(), static_cast<size_t>(kLines));
}

TEST_F(LivePreviewRunTest, GarbageBeforeTheHandshakeEndsAnUnattendedRunWithItsError) {
  FakeEditor editor(folder_.string());
  ASSERT_TRUE(editor.ok()) << editor.error();
  const fs::path work = folder_ / "working";
  ASSERT_EQ(live_preview_game(kOldWallX, kOldNoops).write_rpgdir(work.string()), "");
  std::string garbage(64 * 1024, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i % 254 == 9 ? 1 : i % 254 + 1);
  std::vector<std::string> lines = FakeEditor::handshake((folder_ / "game.rpg").string(), work.string());
  lines.insert(lines.begin(), garbage);
  editor.start_serving(lines);
  // No stop request: the fatal error screen must not wait for a key.
  const e2e::RunResult result = run({"-autotest", "-slave", editor.socket_path()});
  EXPECT_TRUE(editor.finish_serving());
  const std::string text = log();
  EXPECT_EQ(result.status, 1) << result.err << "\n" << text;
  EXPECT_EQ(lines_with(text, "! FATAL: Could not communicate with Scrivet").size(), 1u) << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
}

}  // namespace
