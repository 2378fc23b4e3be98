/*
 * Checks the script commands that aim, move and read the map camera. Following, panning and
 * focusing only write a mode and its arguments into gen, which camera_words reads back; SETMAPXY
 * then moves state_play.camera tick by tick. Putcamera instead places the camera at once and sets
 * the mode to -1. Each test starts on a 320 x 200 screen over an open map, and the expected limits
 * follow from those two sizes.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "map/camera.h"
#include "map/mapslicetest.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kCamerafollowshero = 38, kPancamera = 40, kFocuscamera = 41, kPutcamera = 137,
                  kCamerapixelx = 142, kCamerapixely = 143, kFocuscameraonpixel = 603;

MapBuilder open_map(int32_t wide, int32_t high) {
  return MapBuilder(std::vector<std::string>(static_cast<size_t>(high), std::string(static_cast<size_t>(wide), '.')));
}

using CameraWords = std::array<int32_t, 5>;  // gen(45..49)
CameraWords camera_words() {
  return {gamedata_game.gen[genCameraMode], gamedata_game.gen[genCameraArg1], gamedata_game.gen[genCameraArg2], gamedata_game.gen[genCameraArg3], gamedata_game.gen[genCameraArg4]};
}

class CameraCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    set_up_map_mode_slices();
    state_game.SliceTable.Root->Width = 320;
    state_game.SliceTable.Root->Height = 200;
    // The resolution is a global that outlives the test, so it is kept here and put back in
    // TearDown.
    saved_resolution_ = resolution;
    resolution = {320, 200};
    // Tiles are 20 pixels, so the camera can go as far as 800 - 320 = 480 across and 600 - 200 =
    // 400 down.
    open_map(40, 30).install();  // 800 x 600
  }
  void TearDown() override {
    resolution = saved_resolution_;
    CLEANUP_GAME_SLICES();
    CommandTest::TearDown();
  }
  XYPair saved_resolution_{};
};

// Ranks and directions are clamped to 0..3. A pan is stored as direction, ticks and speed: 3 tiles
// * 20 / 4 = 15 ticks. A focus is stored as the camera's target corner and a speed for each axis.
// It puts the tile's middle in the middle of the screen, 20 * 20 + 10 - 160 = 250, and is then
// held to the map: 39 * 20 + 10 - 160 = 630 becomes 480.
TEST_F(CameraCommandsTest, ModesAndTheirArguments) {
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    CameraWords words;  // unused arguments stay -9
  };
  // Half ticks round to the even number: 20 / 40 = 0.5 gives 0 and 20 / 8 = 2.5 gives 2. A pan
  // speed of 0 counts as 1, hence 40 ticks for 2 tiles.
  const Case cases[] = {
      {"hero rank 2", kCamerafollowshero, {2}, {0, 2, -9, -9, -9}},
      {"hero rank 7", kCamerafollowshero, {7}, {0, 3, -9, -9, -9}},
      {"hero rank -2", kCamerafollowshero, {-2}, {0, 0, -9, -9, -9}},
      {"pan 3 tiles right at 4", kPancamera, {1, 3, 4}, {2, 1, 15, 4, -9}},
      {"pan direction 9", kPancamera, {9, 1, 5}, {2, 3, 4, 5, -9}},
      {"pan direction -1", kPancamera, {-1, 1, 5}, {2, 0, 4, 5, -9}},
      {"pan distance -4", kPancamera, {0, -4, 5}, {2, 0, 0, 5, -9}},
      {"pan speed 0", kPancamera, {0, 2, 0}, {2, 0, 40, 1, -9}},
      {"pan 1 tile at 40", kPancamera, {0, 1, 40}, {2, 0, 0, 40, -9}},
      {"pan 1 tile at 8", kPancamera, {0, 1, 8}, {2, 0, 2, 8, -9}},
      {"pan 3 tiles at 8", kPancamera, {0, 3, 8}, {2, 0, 8, 8, -9}},  // 7.5 rounds to 8
      {"focus tile (20, 15)", kFocuscamera, {20, 15, 6}, {3, 250, 210, 6, 6}},
      {"focus speed -6", kFocuscamera, {20, 15, -6}, {3, 250, 210, 6, 6}},
      {"focus near the edge", kFocuscamera, {39, 29, 6}, {3, 480, 400, 6, 6}},
      {"focus past the top left", kFocuscamera, {-3, 0, 2}, {3, 0, 0, 2, 2}},
      {"focus pixel", kFocuscameraonpixel, {400, 300, 3}, {3, 240, 200, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Relies on the five words lying next to each other in gen, starting at genCameraMode.
    for (int32_t i = 0; i < 5; i++) gamedata_game.gen[genCameraMode + i] = -9;
    state_play.camera = {11, 12};
    EXPECT_EQ(run_command(c.cmd, c.args), 0);
    EXPECT_EQ(camera_words(), c.words);
    EXPECT_EQ(state_play.camera, (XYPair{11, 12}));  // only the per-tick update moves it
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(CameraCommandsTest, FocusOnAnOddScreenRoundsHalvesToEven) {
  // Odd sizes leave half a pixel. One half below goes up (249.5) and another down (240.5), which
  // neither truncating nor rounding halves up would give.
  resolution = {321, 201};
  // x: 20 * 20 - 150.5 = 249.5 -> 250; y: 15 * 20 - 90.5 = 209.5 -> 210.
  run_command(kFocuscamera, {20, 15, 1});
  EXPECT_EQ(gamedata_game.gen[genCameraArg1], 250);
  EXPECT_EQ(gamedata_game.gen[genCameraArg2], 210);
  // 401 - 160.5 = 240.5 -> 240; 301 - 100.5 = 200.5 -> 200.
  run_command(kFocuscameraonpixel, {401, 301, 1});
  EXPECT_EQ(gamedata_game.gen[genCameraArg1], 240);
  EXPECT_EQ(gamedata_game.gen[genCameraArg2], 200);
}

TEST_F(CameraCommandsTest, PutcameraAndReadingIt) {
  struct Case {
    const char* what;
    XYPair tiles;
    bool wraps;
    XYPair asked, camera;
  };
  // Without wrapping the camera is held to the map, and a map smaller than the screen is centred:
  // (200 - 320) / 2 = -60. With wrapping it is reduced to 0..799 across and 0..599 down, negatives
  // too: -200 + 800 = 600.
  const Case cases[] = {
      {"inside", {40, 30}, false, {100, 50}, {100, 50}},
      {"past the edge", {40, 30}, false, {900, -5}, {480, 0}},
      {"a small map is centred", {10, 8}, false, {500, 500}, {-60, -20}},
      {"wrapping", {40, 30}, true, {-200, 700}, {600, 100}},
      {"wrapping from the int32 ends", {40, 30}, true, {INT32_MAX, INT32_MIN}, {447, 352}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_map(c.tiles.x, c.tiles.y).wraps(c.wraps).install();
    // Starts as if a pan were running, so the -1 afterwards shows that placing the camera ends it.
    gamedata_game.gen[genCameraMode] = 2;
    run_command(kPutcamera, {c.asked.x, c.asked.y});
    EXPECT_EQ(gamedata_game.gen[genCameraMode], -1);
    EXPECT_EQ(state_play.camera, c.camera);
    EXPECT_EQ(run_command(kCamerapixelx, {}), c.camera.x);
    EXPECT_EQ(run_command(kCamerapixely, {}), c.camera.y);
  }
}

// The pan and focus set up by the commands, run by the per-tick update.
TEST_F(CameraCommandsTest, PansAndFocusesRunByTheTick) {
  run_command(kPutcamera, {440, 0});
  run_command(kPancamera, {1, 3, 10});  // 60 pixels, but the edge is 40 away
  std::vector<int32_t> xs;
  // The fourth tick reaches 480. The fifth can't move the camera and ends the pan, one tick before
  // its 60 / 10 = 6 are used up.
  for (int32_t tick = 0; tick < 6 && gamedata_game.gen[genCameraMode] == 2; tick++) {
    SETMAPXY();
    xs.push_back(state_play.camera.x);
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{450, 460, 470, 480, 480}));
  EXPECT_EQ(gamedata_game.gen[genCameraMode], -1);

  // A focus moves diagonally, then along the remaining axis.
  run_command(kPutcamera, {230, 200});
  run_command(kFocuscamera, {20, 15, 6});  // to (250, 210)
  std::vector<XYPair> steps;
  // Each axis moves at most 6 a tick and stops on its target: y goes 206, 210 while x still needs
  // 248 and 250. The tick that arrives also ends the mode.
  for (int32_t tick = 0; tick < 6 && gamedata_game.gen[genCameraMode] == 3; tick++) {
    SETMAPXY();
    steps.push_back(state_play.camera);
  }
  EXPECT_EQ(steps, (std::vector<XYPair>{{236, 206}, {242, 210}, {248, 210}, {250, 210}}));
  EXPECT_EQ(gamedata_game.gen[genCameraMode], -1);
}

}  // namespace
