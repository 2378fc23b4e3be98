// A new game whose start hero asks for a name: the prompt fades in over the
// held page, recorded keys type a name and confirm it, and the checkpoints
// written while the prompt is open match the goldens in tests/e2e/golden
// (TW_UPDATE_GOLDEN=1 rewrites them; mismatches go to TW_E2E_ACTUAL_DIR).
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/gamebuilder.h"
#include "support/golden.h"
#include "support/shellgames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class RenameOnAddRunTest : public e2e::TarnwickRunTest {};

TEST_F(RenameOnAddRunTest, NewGamePromptsForTheStartHerosNameAndTakesTheTypedOne) {
  ASSERT_EQ(rename_on_add_game("named").write_rpg((folder_ / "named.rpg").string()), "");
  // Enter on the title screen; in the prompt Alt+Backspace (the word "Ash")
  // and "Kit" in one tick, later Enter; then a few ticks of play.
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 60; ++t) ticks.push_back({t, 55});
  auto tap = [&](int32_t t, uint8_t scancode) {
    ticks[t].keys.push_back({scancode, 7});
    ticks[t + 1].keys.push_back({scancode, 0});
  };
  tap(5, SC_ENTER);
  ticks[5].keys.push_back({SC_ANY_ENTER, 7});
  ticks[6].keys.push_back({SC_ANY_ENTER, 0});
  tap(25, SC_ALT);
  tap(25, SC_BACKSPACE);
  ticks[25].text = "Kit";
  tap(45, SC_ENTER);
  ticks[45].keys.push_back({SC_ANY_ENTER, 7});
  ticks[46].keys.push_back({SC_ANY_ENTER, 0});
  write_file(folder_ / "name.twkkeys", twkkeys_lump(ticks));

  const e2e::RunResult result = run({"-autotest", "-autosnap", "5", "-replayinput", "name.twkkeys", "named.rpg"},
                                    [&] { return replay_ended(); });
  const std::string text = log();
  if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_EQ(text.find("(BUG)"), std::string::npos) << text;
  EXPECT_NE(text.find("The end of the playback file was reached."), std::string::npos)
      << "the prompt took the recorded Enter and play went on\n" << text;

  std::vector<std::string> checkpoints;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("checkpoint")) checkpoints.push_back(entry.path().filename());
  std::sort(checkpoints.begin(), checkpoints.end());
  // A checkpoint every five ticks: the title page, four of the prompt with
  // the definition's name, four with the typed one, three of play.
  std::vector<std::string> want;
  for (int32_t i = 0; i < 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "checkpoint%05d.bmp", i);
    want.push_back(name);
  }
  ASSERT_EQ(checkpoints, want);
  for (int32_t i = 1; i <= 8; ++i) {
    const fs::path written = folder_ / checkpoints[i];
    golden::expect_matches_golden(golden::read_picture(written), written.string(), TW_GOLDEN_DIR, TW_E2E_ACTUAL_DIR,
                                  i <= 4 ? "rename_before.png" : "rename_after.png");
  }
  // The prompt closed on the recorded Enter: play shows the empty page the
  // title showed (this game has no backdrop, no tileset and no walkabout sprites, so its map draws nothing).
  const golden::Picture title = golden::read_picture(folder_ / checkpoints[0]);
  for (int32_t i = 9; i < 12; ++i)
    EXPECT_EQ(golden::difference(golden::read_picture(folder_ / checkpoints[i]), title), "") << checkpoints[i];
}

}  // namespace
