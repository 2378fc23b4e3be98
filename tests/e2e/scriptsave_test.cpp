// Saves, loads and timers driven by scripts, and an old save file, end to
// end: a script saves into slot 2, changes a global and moves the hero, then
// loads slot 2 (the screen after the load is the one after the save, and the
// script never resumes); a timer of count 10 at the default speed triggers
// its script 11 x 18 ticks after it was set; an old .sav slot is picked in
// the load picker and loads.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/scriptsavegame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::lines_with;

std::string noop_line(const char* script) {
  return std::string("Scripterr(1): ") + script + ": encountered clean noop";
}

class ScriptSaveRunTest : public e2e::TarnwickRunTest {
 protected:
  int32_t last_checkpoint() const {
    int32_t n = 0;
    while (fs::exists(checkpoint(n + 1))) ++n;
    return n;
  }
  // The checkpoints 2..last that differ from the one before them.
  std::vector<int32_t> changes() const {
    std::vector<int32_t> out;
    const int32_t last = last_checkpoint();
    std::string before = checkpoint_bytes(1);
    for (int32_t n = 2; n <= last; ++n) {
      std::string now = checkpoint_bytes(n);
      if (now != before) out.push_back(n);
      before = std::move(now);
    }
    return out;
  }
};

std::string join(const std::vector<int32_t>& v) {
  std::string s;
  for (int32_t n : v) s += std::to_string(n) + " ";
  return s;
}

TEST_F(ScriptSaveRunTest, ScriptSavesChangesAndLoadsTheSlotBack) {
  const std::string text = play(save_load_game(), e2e::new_game_recording(80, {}), 1);
  EXPECT_EQ(lines_with(text, noop_line(kSaverScript)).size(), 1u) << text;  // never resumed after the load
  EXPECT_EQ(lines_with(text, noop_line(kLoadedScript)).size(), 2u) << text;  // global 0 back to 0; argument 42
  EXPECT_TRUE(fs::exists(folder_ / "game.saves" / "1.rsav"));

  // After the title the screen holds still (the script waits 15 ticks, saves
  // and waits 3 more) until the hero moves; the load then fades out and in,
  // and the screen is the saved one again.
  const std::vector<int32_t> changed = changes();
  size_t i = 1;
  while (i < changed.size() && changed[i] - changed[i - 1] < 10) ++i;
  ASSERT_LT(i, changed.size()) << join(changed);
  const int32_t moved = changed[i], last = last_checkpoint();
  ASSERT_GT(last, moved) << join(changed);
  EXPECT_TRUE(checkpoint_bytes(last) == checkpoint_bytes(moved - 1)) << join(changed);
  EXPECT_FALSE(checkpoint_bytes(last) == checkpoint_bytes(moved)) << join(changed);
}

TEST_F(ScriptSaveRunTest, TimerTriggersItsScriptWhenItRunsOut) {
  const std::string text = play(timer_game(), e2e::new_game_recording(260, {}), 1);
  EXPECT_EQ(lines_with(text, noop_line(kTimerScript)).size(), 1u) << text;
  // "go" shows in the tick that sets the timer, "ring" in the tick its script
  // runs: the last two changes of the screen.
  const std::vector<int32_t> changed = changes();
  ASSERT_GE(changed.size(), 2u);
  EXPECT_EQ(changed.back() - changed[changed.size() - 2], 11 * 18) << join(changed);
}

TEST_F(ScriptSaveRunTest, OldSaveFileShowsInThePickerAndLoads) {
  fs::remove_all(folder_);
  fs::create_directories(folder_ / "tmp");
  fs::create_directories(folder_ / "config");
  const fs::path game = folder_ / "old.rpg";
  ASSERT_EQ(old_save_game().write_rpg(game.string()), "");
  write_file(folder_ / "old.sav", old_save_file());
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 60; ++t) ticks.push_back({t, 55});
  auto tap = [&](int32_t at, uint8_t sc) {
    ticks[static_cast<size_t>(at)].keys.push_back({sc, 7});
    ticks[static_cast<size_t>(at) + 1].keys.push_back({sc, 0});
  };
  tap(10, SC_ENTER);  // the title: on to the load picker
  tap(30, SC_ENTER);  // slot 1, the old file's slot 0
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  const e2e::RunResult result =
      run({"-autotest", "-autosnap", "5", "-replayinput", "keys.twkkeys", game.string()}, [&] { return replay_ended(); });
  const std::string text = log();
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(text, "loading from slot 0 of old").size(), 1u) << text;
  EXPECT_EQ(lines_with(text, noop_line(kLoadedScript)).size(), 1u) << text;  // global 0 is 0; no custom argument
  EXPECT_TRUE(lines_with(text, noop_line(kSaverScript)).empty());            // no new game started
  // Wren at the saved tile (9, 6) of map 0. (The picker's page with the old
  // slot's preview is SavePickerTest.OldSaveFileSlotsArePreviewedAndPicked.)
  expect_golden(last_checkpoint(), "oldsave_loaded.png");
}

}  // namespace
