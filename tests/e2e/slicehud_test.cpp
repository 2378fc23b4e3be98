// A HUD of slices built by a new-game script, end to end: the real binary
// plays the game of tests/support/slicehudgame, and checkpoints at fixed
// ticks show the HUD as built (the sprite on its way, the other dissolving),
// after the move and the dissolve (that sprite freed) and after the grid and
// the scroll slice were freed.
//
// TW_UPDATE_GOLDEN=1 writes this run's images as the new goldens.
#include "e2e/e2eutil.h"
#include "support/slicehudgame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e2e::lines_with;
using SliceHudRunTest = e2e::TarnwickRunTest;

TEST_F(SliceHudRunTest, AScriptBuildsAnimatesAndFreesAHudOfEverySliceKind) {
  const std::string text = play(slice_hud_game(), e2e::new_game_recording(80, {}), 5);
  // Every command the script used has its body, and none reported a problem.
  EXPECT_EQ(lines_with(text, "have no bodies installed"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(text, "Scripterr"), std::vector<std::string>{});
  // Checkpoints every 5 ticks: 2 just built, 3 half way, 8 the move and the
  // dissolve over, 12 the grid and the scroll freed.
  expect_golden(2, "slicehud_building.png");
  expect_golden(3, "slicehud_moving.png");
  expect_golden(8, "slicehud_arrived.png");
  expect_golden(12, "slicehud_freed.png");
  EXPECT_TRUE(checkpoint_bytes(2) != checkpoint_bytes(3));
  EXPECT_TRUE(checkpoint_bytes(8) != checkpoint_bytes(12));
}

}  // namespace
