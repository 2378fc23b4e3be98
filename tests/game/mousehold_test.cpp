// Mouse movement of the leader in the shell's controls, through the test
// backend's pointer and a simulated clock: a click starts pathing, and a
// button held more than 0.75 s after that click re-targets every tick.
#include "game/game.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "map/heropathing.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using uitest::mouse;

constexpr int32_t kPlayerSuspended = 1 << 1;  // gen(44)

// An open 16x10 map; the leader stands on (1, 1), the camera at (0, 0).
class MouseHoldTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::create_directories(workingdir);
    CLOSE_GENERAL_RELD();
    SET_GEN_BOOL("/mouse/move_hero", true);
    MapBuilder(std::vector<std::string>(10, std::string(16, '.'))).install();
    GAMESTATE.party[0].id = 0;
    SET_HEROPOS(0, {20, 20});
    state_game.herow[0].speed = 4;
    RESETCATERPILLAR();
    state_play.camera = {0, 0};
    // A first read with the buttons up: until then the input layer takes a
    // held button for the click that focused the window, and ignores it.
    SETKEYS(false);
  }
  void TearDown() override {
    close_lazily_closed_files();
    UiTest::TearDown();
  }
  // One tick of 55 ms with the pointer over tile (x, y): the backend read,
  // then the player's controls. The leader stays where it is.
  static void tick_over(XYPair tile) {
    mouse.x = tile.x * 20 + 10;
    mouse.y = tile.y * 20 + 10;
    SETKEYS(false);
    PLAYER_CONTROL();
    state_game.herow[0].xgo = state_game.herow[0].ygo = 0;
    uitest::now_s += 0.055;
  }
  static XYPair dest() { return GAMESTATE.hero_pathing[0].dest; }
  static bool pathing() { return GAMESTATE.hero_pathing[0].mode != 0; }
};

TEST_F(MouseHoldTest, AHeldButtonRetargetsEveryTickOnceMoreThanThreeQuartersOfASecondHavePassed) {
  uitest::mouse_down(1);
  tick_over({5, 5});
  ASSERT_TRUE(pathing());
  EXPECT_EQ(dest(), (XYPair{5, 5}));
  // Held and moved: the destination stays for 0.75 s (ticks at 0.055 to
  // 0.715 s after the click)...
  for (int32_t t = 1; t <= 13; ++t) {
    SCOPED_TRACE(t);
    tick_over({5 + t % 3, 6});
    EXPECT_EQ(dest(), (XYPair{5, 5}));
  }
  uitest::now_s += 0.04;  // 0.81 s
  // ...then follows the pointer every tick.
  for (XYPair tile : {XYPair{9, 2}, XYPair{10, 2}, XYPair{10, 3}}) {
    tick_over(tile);
    EXPECT_EQ(dest(), tile);
  }
  // Released: the pointer moves on alone.
  uitest::mouse_up(1);
  tick_over({12, 8});
  EXPECT_EQ(dest(), (XYPair{10, 3}));
  // A new click starts the wait again.
  uitest::mouse_down(1);
  tick_over({3, 7});
  EXPECT_EQ(dest(), (XYPair{3, 7}));
  tick_over({4, 7});
  EXPECT_EQ(dest(), (XYPair{3, 7}));
}

// A click that the controls did not take (here the player was suspended, as
// behind a text box or a scene) starts no hold: keeping the button down once
// the controls are back doesn't walk the leader.
TEST_F(MouseHoldTest, AButtonPressedWhileTheControlsWereOffStartsNoHold) {
  uitest::now_s = 500.0;  // long after any click
  gamedata_game.gen[genSuspendBits] |= kPlayerSuspended;
  uitest::mouse_down(1);
  tick_over({5, 5});
  EXPECT_FALSE(pathing());
  gamedata_game.gen[genSuspendBits] &= ~kPlayerSuspended;
  for (int32_t t = 0; t < 20; ++t) tick_over({6, 5});
  EXPECT_FALSE(pathing());

  // The same after a hold the controls lost half way.
  uitest::mouse_up(1);
  tick_over({6, 5});
  uitest::mouse_down(1);
  tick_over({5, 5});
  ASSERT_TRUE(pathing());
  gamedata_game.gen[genSuspendBits] |= kPlayerSuspended;
  tick_over({5, 5});
  CANCEL_HERO_PATHFINDING(0, false);
  gamedata_game.gen[genSuspendBits] &= ~kPlayerSuspended;
  for (int32_t t = 0; t < 20; ++t) tick_over({8, 8});
  EXPECT_FALSE(pathing());
}

}  // namespace
