/*
 * Checks that the map camera stays within its limits and moves as its mode demands. A map is
 * installed into shared globals, then LIMITCAMERA is tried on a loose position, or the camera
 * settings in gen are filled and SETMAPXY is run once per frame. SETMAPXY carries its state in
 * state_play.camera and the mode entry of gen, which turns to -1 once the camera has stopped, so
 * the order of frames matters. Expected positions rest on 20-pixel tiles and a 320x200 screen.
 */
#include "map/camera.h"

#include "gamedata/gen.h"
#include "map/mapslices.h"
#include "map/mapslicetest.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MapBuilder open_map(int32_t wide, int32_t high) {
  return MapBuilder(std::vector<std::string>(static_cast<size_t>(high), std::string(static_cast<size_t>(wide), '.')));
}

class CameraTest : public MapSliceTest {
 protected:
  void SetUp() override {
    MapSliceTest::SetUp();
    state_game.SliceTable.Root->Width = 320;  // the screen
    state_game.SliceTable.Root->Height = 200;
  }
  // Omitted arguments are written as 0, so settings from an earlier case in the same test can't
  // leak into this one.
  void mode(int32_t m, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0) {
    gamedata_game.gen[genCameraMode] = m;
    gamedata_game.gen[genCameraArg1] = a1;
    gamedata_game.gen[genCameraArg2] = a2;
    gamedata_game.gen[genCameraArg3] = a3;
    gamedata_game.gen[genCameraArg4] = a4;
  }
};

TEST_F(CameraTest, CropMapsKeepTheCameraInsideAndCentreSmallMaps) {
  struct Case {
    const char* what;
    XYPair tiles, asked, expected;
  };
  // On an axis where the map is smaller than the screen, the asked value is ignored and the map is
  // centred: 10 tiles are 200 pixels, and (200 - 320) / 2 = -60. On a larger one the value is
  // clamped from 0 to map size less screen size: 800 - 320 = 480 across, 800 - 200 = 600 down.
  const Case cases[] = {
      {"10 tiles wide on 320 pixels", {10, 30}, {500, 50}, {-60, 50}},
      {"10 tiles wide, asked left", {10, 30}, {-500, 50}, {-60, 50}},
      {"as wide and high as the screen", {16, 10}, {7, -3}, {0, 0}},
      {"large, past the bottom right", {40, 40}, {900, 900}, {480, 600}},
      {"large, past the top left", {40, 40}, {-5, -1}, {0, 0}},
      {"short: centred vertically", {40, 5}, {10, 10}, {10, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_map(c.tiles.x, c.tiles.y).install();
    XYPair pos = c.asked;
    LIMITCAMERA(pos.x, pos.y);
    EXPECT_EQ(pos, c.expected);
  }
}

TEST_F(CameraTest, OnAWrappingMapTheScreenCentreStaysOnTheMap) {
  open_map(20, 20).wraps().install();  // 400 x 400
  // Asking for x 390 puts the centre at 550, which wraps to 150 and gives a camera x of -10, so
  // the camera itself may be negative here. From -300 the centre is -140, which becomes 260.
  for (XYPair asked : {XYPair{390, 0}, XYPair{-300, 1000}, XYPair{100, 100}}) {
    XYPair pos = asked;
    LIMITCAMERA(pos.x, pos.y);
    const XYPair centre{pos.x + 160, pos.y + 100};
    EXPECT_TRUE(centre.x >= 0 && centre.x < 400 && centre.y >= 0 && centre.y < 400) << centre.x << "," << centre.y;
    // The shift must be whole map widths; a negative multiple also leaves remainder 0, so the
    // direction of the wrap doesn't matter.
    EXPECT_EQ((centre.x - asked.x - 160) % 400, 0);
  }
}

TEST_F(CameraTest, ModesByTheFrame) {
  struct Step {
    XYPair camera;
    int32_t mode;
  };
  struct Case {
    const char* what;
    XYPair tiles;
    XYPair start;
    std::vector<int32_t> setting;  // mode, args 1-4
    std::vector<Step> frames;
  };
  // A pan takes direction, ticks and speed; a focus takes the target x and y, then the x and y
  // speeds. Reaching the target or the map's edge sets the mode to -1 in that same frame: 107 + 7
  // would be 114, but the camera lands on 110 and stops.
  const Case cases[] = {
      {"a pan of 5 ticks at 4 right", {40, 40}, {100, 100}, {2, 1, 5, 4, 0},
       {{{104, 100}, 2}, {{108, 100}, 2}, {{112, 100}, 2}, {{116, 100}, 2}, {{120, 100}, -1}, {{120, 100}, -1}}},
      {"a pan up stops at the map's edge", {40, 40}, {100, 6}, {2, 0, 10, 4, 0},
       {{{100, 2}, 2}, {{100, 0}, -1}, {{100, 0}, -1}}},
      {"focus at x speed 7 on a target 10 away", {40, 40}, {100, 100}, {3, 110, 100, 7, 1},
       {{{107, 100}, 3}, {{110, 100}, -1}}},
      {"focus with both speeds 0 ends at once", {40, 40}, {100, 100}, {3, 200, 200, 0, 0}, {{{100, 100}, -1}}},
      {"focus with x speed 0 never moves x", {40, 40}, {100, 100}, {3, 200, 104, 0, 2},
       {{{100, 102}, 3}, {{100, 104}, -1}}},
      {"a small crop map whatever the mode", {10, 40}, {0, 100}, {2, 1, 3, 50, 0}, {{{-60, 100}, -1}}},
      {"an NPC slot out of range stops the camera", {40, 40}, {30, 30}, {1, 300, 0, 0, 0}, {{{30, 30}, -1}}},
      {"a hidden NPC stops the camera", {40, 40}, {30, 30}, {1, 0, 0, 0, 0}, {{{30, 30}, -1}}},
      {"an invalid slice handle stops the camera", {40, 40}, {30, 30}, {4, 12, 0, 0, 0}, {{{30, 30}, -1}}},
      {"a rank outside 0..3 leaves it", {40, 40}, {30, 30}, {0, 9, 0, 0, 0}, {{{30, 30}, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_map(c.tiles.x, c.tiles.y).install();
    state_play.camera = c.start;
    mode(c.setting[0], c.setting[1], c.setting[2], c.setting[3], c.setting[4]);
    for (size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      SETMAPXY();
      EXPECT_EQ(state_play.camera, c.frames[f].camera);
      EXPECT_EQ(gamedata_game.gen[genCameraMode], c.frames[f].mode);
    }
  }
}

TEST_F(CameraTest, FollowingAHeroCentresItsWalkaboutByTheCentreSetting) {
  open_map(40, 40).gmap(11, -8).install();  // the sprite 8 pixels up in its container
  Slice* hero = join(0);
  SET_HEROPOS(0, {300, 200});
  mode(0, 0);
  for (int32_t target : {0, 1, 2}) {
    SCOPED_TRACE("target " + std::to_string(target));
    gamedata_game.gen[genCameraWalkaboutCentre] = target;
    LOOKUPSLICE(SL_WALKABOUT_SPRITE, hero)->Height = 20;
    // The slices are brought up to date first, since the camera is centred by where they stand:
    // 310 - 160 = 150 and 210 - 100 = 110.
    UPDATE_WALKABOUT_SLICES();
    SETMAPXY();
    // The container's centre is (310, 210); the sprite's, 8 higher; target 2 takes the 8 back out.
    EXPECT_EQ(state_play.camera, (XYPair{150, target == 1 ? 102 : 110}));
  }
  // A hero in the reserve is not followed.
  state_play.camera = {0, 0};
  SETSLICEPARENT(hero, state_game.SliceTable.Reserve);
  SETMAPXY();
  EXPECT_EQ(state_play.camera, (XYPair{0, 0}));
}

TEST_F(CameraTest, FollowingAScriptSliceByHandleUntilItIsDeleted) {
  open_map(40, 40).install();  // 800 x 800
  Slice* sl = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer);
  sl->X = 400;
  sl->Y = 300;
  sl->Width = sl->Height = 20;
  mode(4, CREATE_PLOTSLICE_HANDLE(sl));
  SETMAPXY();
  EXPECT_EQ(state_play.camera, (XYPair{410 - 160, 310 - 100}));  // its centre in the middle of the 320x200 page
  EXPECT_EQ(gamedata_game.gen[genCameraMode], 4);
  // The handle in gen outlives the slice, so the next frame has to notice that it no longer
  // resolves. The pointer sl is dangling from here on.
  DELETESLICE(sl);
  SETMAPXY();
  EXPECT_EQ(gamedata_game.gen[genCameraMode], -1);
}

}  // namespace
