/*
 * Checks when the player's normal controls are blocked and how a script's request for keys is
 * recorded. The conditions live in several shared states, so these are reset to keep one case from
 * affecting the next.
 */
#include "state/controls.h"

#include "gamedata/gen.h"
#include "state/gamestate.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"

#include <gtest/gtest.h>

namespace {


class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_vehiclestate();
  }
};

TEST_F(ControlsTest, ControlPredicates) {
  EXPECT_FALSE(NORMAL_CONTROLS_DISABLED());
  struct Case {
    const char* name;
    void (*set)();
  };
  const Case cases[] = {
      {"text box", [] { state_play.text_box_display.on_screen = -1; }},
      {"fade-in queued", [] { GAMESTATE.fade_in_queued = -1; }},
      {"camera pan", [] { GAMESTATE.debug_camera_pan = -1; }},
      {"player suspended", [] { gamedata_game.gen[genSuspendBits] = 2; }},
      {"vehicle moving", [] { state_play.vstate.rising = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case set, so each condition must block the controls by itself.
    reset_vehiclestate();
    state_play.text_box_display.on_screen = 0;
    reset_gamestate();
    reset_gen();
    c.set();
    EXPECT_TRUE(NORMAL_CONTROLS_DISABLED());
  }
  reset_gen();
  // This is 0xFFFD, all sixteen low bits but the player's, which shows that only that bit is
  // looked at.
  gamedata_game.gen[genSuspendBits] = ~2 & 0xFFFF;  // every other suspension
  EXPECT_FALSE(PLAYER_IS_SUSPENDED());
  gamedata_game.gen[genSuspendBits] = 2;
  EXPECT_TRUE(PLAYER_IS_SUSPENDED());

  A_SCRIPT_WANTS_KEYS();
  EXPECT_EQ(GAMESTATE.vgamepad.script_keys_ticks, 9);
}

}  // namespace
