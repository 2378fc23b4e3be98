// The leader's mouse controls in map mode through the test backend's pointer:
// the destination marker on a clicked NPC, and a release over the riding
// leader as the vehicle's use action.
#include "map/heropathing.h"

#include "../ui/uitest.h"
#include "gamedata/general.h"
#include "map/vehicles.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using uitest::mouse;

constexpr int32_t kFootOffset = 5;

// 10x10 and open; a villager (definition 0, instance 0) on (6, 1). The
// leader stands on (1, 1); the walkabouts are 5 pixels down their tiles.
class MousePathingTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::create_directories(workingdir);
    CLOSE_GENERAL_RELD();
    MapBuilder(std::vector<std::string>(10, std::string(10, '.')))
        .gmap(11, kFootOffset)
        .npc_def(NpcDefinition{})
        .npc(0, {6, 1})
        .install();
    GAMESTATE.party[0].id = 0;
    SET_HEROPOS(0, {20, 20});
    HERODIR(0) = 2;
    state_game.herow[0].speed = 4;
    RESETCATERPILLAR();
    state_play.camera = {0, 0};
    init_slices();
    state_game.SliceTable.MapOverlay = NEWSLICE(nullptr);
    // A first read with the buttons up: until then the input layer takes a
    // held button for the click that focused the window, and ignores it.
    SETKEYS(false);
  }
  void TearDown() override {
    CANCEL_HERO_PATHFINDING(0, false);
    if (state_play.npc[0].slice) DELETESLICE(state_play.npc[0].slice);
    DELETESLICE(state_game.SliceTable.MapOverlay);
    close_lazily_closed_files();
    UiTest::TearDown();
  }
  // The pointer on screen pixel (x, y), the left button pressed and released
  // over two reads of the backend.
  static void click_at(int32_t x, int32_t y) {
    mouse.x = x;
    mouse.y = y;
    uitest::mouse_down(1);
    SETKEYS(false);
    uitest::mouse_up(1);
  }
  // A tick of the leader's pathing, then its step walked at once.
  static void path_one_tile() {
    UPDATE_HERO_PATHFINDING(0);
    SET_HEROPOS(0, {HEROX(0) - state_game.herow[0].xgo, HEROY(0) - state_game.herow[0].ygo});
    state_game.herow[0].xgo = state_game.herow[0].ygo = 0;
  }
  static Slice* marker() { return GAMESTATE.hero_pathing[0].dest_marker; }
  static XYPair marker_at() { return {marker()->X, marker()->Y}; }
};

TEST_F(MousePathingTest, TheMarkerOnAClickedNpcSitsOnTheNpcAndFollowsIt) {
  SET_GEN_BOOL("/mouse/move_hero/display_dest", true);
  state_play.npc[0].slice = NEWSLICE(nullptr);  // a walkabout on the map
  click_at(6 * 20 + 3, 20 + kFootOffset + 2);
  USER_TRIGGER_HERO_PATHFINDING();
  ASSERT_EQ(GAMESTATE.hero_pathing[0].mode, 1);
  path_one_tile();
  ASSERT_NE(marker(), nullptr);
  EXPECT_EQ(marker()->Lookup, SL_PATHFIND_DEST_DISPLAY);
  EXPECT_EQ(marker()->Parent, state_game.SliceTable.MapOverlay);
  EXPECT_EQ(marker()->Width, 25);
  EXPECT_EQ(marker_at(), (XYPair{6 * 20 + 10, 20 + kFootOffset + 10}));

  // The villager is 8 pixels into a step down: the marker goes with it, not
  // with its tile.
  state_play.npc[0].y = 28;
  state_play.npc[0].ygo = -12;
  path_one_tile();
  EXPECT_EQ(marker_at(), (XYPair{6 * 20 + 10, 28 + kFootOffset + 10}));
  // Back on its tile; next to it the leader stops, and the marker goes.
  state_play.npc[0].y = 20;
  state_play.npc[0].ygo = 0;
  for (int32_t tick = 0; tick < 10 && GAMESTATE.hero_pathing[0].mode != 0; ++tick) path_one_tile();
  EXPECT_EQ(GAMESTATE.hero_pathing[0].mode, 0);
  EXPECT_EQ(HEROTPOS(0), (XYPair{5, 1}));
  EXPECT_EQ(marker(), nullptr);
  EXPECT_EQ(LOOKUPSLICE(SL_PATHFIND_DEST_DISPLAY, state_game.SliceTable.MapOverlay), nullptr);
}

// On a wrapping map the camera looks across the seam: the NPC on (0, 4) is
// drawn at its copy 200 pixels right, and so is the marker, whether it is
// placed by the NPC's walkabout or by its tile.
TEST_F(MousePathingTest, OnAWrappingMapTheMarkerSitsOnTheCopyOfTheNpcOnScreen) {
  SET_GEN_BOOL("/mouse/move_hero/display_dest", true);
  for (bool walkabout : {true, false}) {
    SCOPED_TRACE(walkabout ? "with a walkabout" : "without");
    MapBuilder(std::vector<std::string>(10, std::string(10, '.')))
        .wraps()
        .gmap(11, kFootOffset)
        .npc_def(NpcDefinition{})
        .npc(0, {0, 4})
        .install();
    if (walkabout) state_play.npc[0].slice = NEWSLICE(nullptr);
    SET_HEROPOS(0, {20, 20});
    RESETCATERPILLAR();
    state_play.camera = {150, 0};
    click_at(55, 4 * 20 + kFootOffset + 5);  // map pixel 205 wraps to 5
    USER_TRIGGER_HERO_PATHFINDING();
    ASSERT_EQ(GAMESTATE.hero_pathing[0].mode, 1);
    path_one_tile();
    ASSERT_NE(marker(), nullptr);
    EXPECT_EQ(marker_at(), (XYPair{200 + 10, 4 * 20 + 10 + kFootOffset}));
    CANCEL_HERO_PATHFINDING(0, false);
    if (state_play.npc[0].slice) DELETESLICE(state_play.npc[0].slice);
  }
}

TEST_F(MousePathingTest, ALeftReleaseOverTheRidingLeaderIsTheVehicleUseAction) {
  const struct {
    const char* what;
    bool move_hero;
    XYPair camera;
    XYPair pointer;  // screen pixels
    bool release;    // else the button stays down
    bool triggers;
  } cases[] = {
      {"released over the leader", true, {0, 0}, {25, 20 + kFootOffset + 1}, true, true},
      {"over the leader's tile but above its walkabout", true, {0, 0}, {25, 21}, true, false},
      {"held, not released", true, {0, 0}, {25, 30}, false, false},
      {"released elsewhere", true, {0, 0}, {65, 30}, true, false},
      {"the camera counts", true, {20, 0}, {5, 30}, true, true},
      {"mouse movement off", false, {0, 0}, {25, 30}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SET_GEN_BOOL("/mouse/move_hero", c.move_hero);
    state_play.camera = c.camera;
    mouse = uitest::FakeMouse{};
    SETKEYS(false);
    mouse.x = c.pointer.x;
    mouse.y = c.pointer.y;
    uitest::mouse_down(1);
    SETKEYS(false);
    EXPECT_FALSE(USER_TRIGGERED_VEHICLE_USE_ACTION()) << "the press alone";
    if (c.release) uitest::mouse_up(1);
    SETKEYS(false);
    EXPECT_EQ(USER_TRIGGERED_VEHICLE_USE_ACTION(), c.triggers);
    uitest::mouse_up(1);
  }
}

// A map narrower than the screen is centred: the camera stands 60 pixels
// left of it, and a click in the margin is beside the map, not on its far
// side.
TEST_F(MousePathingTest, AClickBesideAMapSmallerThanTheScreenStaysOnItsSide) {
  state_play.camera = {-60, 0};
  SET_HEROPOS(0, {7 * 20, 20});
  RESETCATERPILLAR();
  // Pathing heads for the nearest tile, on the map's left edge.
  click_at(10, 20 + kFootOffset + 5);
  USER_TRIGGER_HERO_PATHFINDING();
  EXPECT_EQ(GAMESTATE.hero_pathing[0].mode, 2);
  EXPECT_EQ(GAMESTATE.hero_pathing[0].dest, (XYPair{0, 1}));
  // Riding, a release there is no use action, though wrapped it would fall
  // on the leader.
  SET_GEN_BOOL("/mouse/move_hero", true);
  click_at(5, 20 + kFootOffset + 5);
  SETKEYS(false);
  EXPECT_FALSE(USER_TRIGGERED_VEHICLE_USE_ACTION());
  click_at(60 + 7 * 20 + 5, 20 + kFootOffset + 5);
  SETKEYS(false);
  EXPECT_TRUE(USER_TRIGGERED_VEHICLE_USE_ACTION());
}

}  // namespace
