// A cut-scene end to end: the new-game script suspends the player, shows a
// box and waits for it (Space dismisses it), sets the tag that shows an NPC,
// waits 10 ticks, teleports to map 1, shows a plot string and waits for a
// key (the recorded one), then asks for game over, which returns to the
// title screen. Checkpoints every 10 ticks show each stage.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/cutscenegame.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::lines_with;

constexpr int32_t kRunTicks = 120;

void expect_matches_golden(const fs::path& written, const std::string& golden_name) {
  golden::expect_matches_golden(golden::read_picture(written), written.string(), TW_GOLDEN_DIR, TW_E2E_ACTUAL_DIR,
                                golden_name);
}


void tap(std::vector<TwkkeysTick>& ticks, int32_t at, std::vector<uint8_t> scancodes) {
  for (uint8_t sc : scancodes) {
    ticks[static_cast<size_t>(at)].keys.push_back({sc, 7});
    ticks[static_cast<size_t>(at) + 1].keys.push_back({sc, 0});
  }
}

using CutsceneRunTest = e2e::TarnwickRunTest;

TEST_F(CutsceneRunTest, ScriptedScenePlaysStageByStageAndGameOverReturnsToTheTitle) {
  const fs::path game = folder_ / "cutscene.rpg";
  ASSERT_EQ(cutscene_game().write_rpg(game.string()), "");
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < kRunTicks; ++t) ticks.push_back({t, 55});
  tap(ticks, 10, {SC_ENTER, SC_ANY_ENTER});  // a new game
  tap(ticks, 40, {SC_SPACE});                // the box goes
  for (int32_t t = 42; t < 50; t++) ticks[static_cast<size_t>(t)].keys.push_back({SC_RIGHT, 7});  // suspended: Wren stays
  ticks[50].keys.push_back({SC_RIGHT, 0});
  tap(ticks, 80, {SC_K});                    // answers waitforkey
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));

  const e2e::RunResult result =
      run({"-autotest", "-autosnap", "10", "-replayinput", "keys.twkkeys", game.string()},
          [&] { return replay_ended(); });
  const std::string text = log();
  if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_EQ(lines_with(text, "Scripterr(1): cutscene: encountered clean noop").size(), 2u) << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(text, "Play begins on map 0").size(), 1u) << text;

  std::vector<std::string> checkpoints;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("checkpoint")) checkpoints.push_back(entry.path().filename());
  std::sort(checkpoints.begin(), checkpoints.end());
  // The title, the box (dismissed at tick 40), the NPC shown and Wren kept
  // still (40-50), map 1 with the plot string (from about tick 52), the title
  // again after the key at tick 80 and the game over.
  ASSERT_EQ(checkpoints.size(), 12u);
  for (size_t i = 0; i < checkpoints.size(); i++)
    expect_matches_golden(folder_ / checkpoints[i], "cutscene_checkpoint" + std::to_string(i) + ".png");
}

}  // namespace
