/*
 * Checks the slices that draw heroes and NPCs on the map: when they exist, whether they show,
 * where they stand and which frame they take. enter() installs a map and runs VISNPC, which
 * settles the NPCs that show; join() adds heroes. Tests then change positions, tags or vehicle
 * state and call UPDATE_WALKABOUT_SLICES, which carries them over to the slices, so positions,
 * frames and hero visibility are read after that call.
 */
#include "map/walkabouts.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "map/mapslices.h"
#include "map/mapslicetest.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slicesprite.h"
#include "sprites/spritecache.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"
#include "support/spritefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A walkabout is a container at the ground position with the sprite as a child; foot offset and
// height move only the sprite.
Slice* sprite_of(Slice* container) { return LOOKUPSLICE(SL_WALKABOUT_SPRITE, container); }
int32_t frame_of(Slice* container) { return GETSPRITESLICEDATA(sprite_of(container))->frame; }

NpcDefinition def_with_tags(int32_t tag1, int32_t tag2, int32_t onetime = 0) {
  NpcDefinition d;
  d.picture = 3;
  d.palette = 5;
  d.tag1 = tag1;
  d.tag2 = tag2;
  d.onetime = onetime;
  return d;
}

// A 20x10 open map; settings given.
MapBuilder open_map(int32_t wide = 20, int32_t high = 10) {
  return MapBuilder(std::vector<std::string>(static_cast<size_t>(high), std::string(static_cast<size_t>(wide), '.')));
}

class WalkaboutsTest : public MapSliceTest {
 protected:
  void enter(const MapBuilder& map) {
    map.install();
    UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
    VISNPC();
  }
};

// A negative tag number asks for the tag to be off, so NPC 0 shows until tag 5 is set and returns
// when it is cleared. Its id goes from 1 to -1 and back, which keeps the definition known while it
// is hidden.
TEST_F(WalkaboutsTest, NpcsComeAndGoWithTheirTagsAndOneTimeBits) {
  enter(open_map().npc_def(def_with_tags(0, -5)).npc_def(def_with_tags(0, 0, 7)).npc(0, {2, 2}).npc(1, {3, 3}));
  ASSERT_NE(state_play.npc[0].slice, nullptr);
  EXPECT_EQ(state_play.npc[0].id, 1);
  EXPECT_EQ(GETSPRITESLICEDATA(sprite_of(state_play.npc[0].slice))->record, 3);
  EXPECT_EQ(GETSPRITESLICEDATA(sprite_of(state_play.npc[0].slice))->pal, 5);
  SETTAG(5, 1);
  TAG_UPDATES(true);
  EXPECT_EQ(state_play.npc[0].id, -1);
  EXPECT_EQ(state_play.npc[0].slice, nullptr);
  SETTAG(5, 0);
  TAG_UPDATES(true);
  EXPECT_EQ(state_play.npc[0].id, 1);
  EXPECT_NE(state_play.npc[0].slice, nullptr);

  // Used once: gone for good, whatever the tags do.
  EXPECT_NE(state_play.npc[1].slice, nullptr);
  SETTAG(state_play.onetime, 7, 1);
  VISNPC();
  EXPECT_EQ(state_play.npc[1].id, -2);
  EXPECT_EQ(state_play.npc[1].slice, nullptr);
}

// Only the definition list shrinks here, so VISNPC hides the instance but leaves its slice, unlike
// an NPC hidden by tags. The frame update deletes the leftover and logs it; LogWatch has to exist
// before that call.
TEST_F(WalkaboutsTest, AnInstanceWhoseDefinitionWentIsHiddenAndItsWalkaboutSweptNextFrame) {
  enter(open_map().npc_def(def_with_tags(0, 0)).npc_def(def_with_tags(0, 0)).npc(1, {2, 2}));
  ASSERT_NE(state_play.npc[0].slice, nullptr);
  state_game.npool[0].resize(1);  // a reload dropped definition 1
  VISNPC();
  EXPECT_EQ(state_play.npc[0].id, -2);
  EXPECT_NE(state_play.npc[0].slice, nullptr);  // left for the frame update
  LogWatch log;
  UPDATE_WALKABOUT_SLICES();
  EXPECT_EQ(state_play.npc[0].slice, nullptr);
  EXPECT_TRUE(log.has("Sloppy housekeeping: delete npc sl 0 [update_walkabout_npc_slices]"));
}

// A direction has two frames, so the frame is direction times 2 plus the walk step. The hero,
// direction 1 and step 0, gets 2. Its sprite sits at 4 - 3 = 1: the foot offset moves it down, the
// height up.
TEST_F(WalkaboutsTest, FrameUpdatePlacesSpritesByFootOffsetHeightDirectionAndWalkCounter) {
  enter(open_map().gmap(11, 4).npc_def(NpcDefinition{}).npc(0, {5, 6}, 3));
  Slice* hero = join(0);
  HEROX(0) = 40;
  HEROY(0) = 60;
  HEROZ(0) = 3;
  HERODIR(0) = 1;
  state_game.herow[0].wtog = 0;
  state_play.npc[0].wtog = 2;  // the second step frame
  UPDATE_WALKABOUT_SLICES();
  EXPECT_EQ(hero->X, 40);
  EXPECT_EQ(hero->Y, 60);
  EXPECT_EQ(sprite_of(hero)->Y, 4 - 3);
  EXPECT_EQ(frame_of(hero), 2);
  EXPECT_EQ(state_play.npc[0].slice->X, 100);
  EXPECT_EQ(state_play.npc[0].slice->Y, 120);
  EXPECT_EQ(frame_of(state_play.npc[0].slice), 3 * 2 + 1);
  EXPECT_EQ(state_play.npc[0].slice->Sorter, 0);
}

// The NPC's own x stays 390; only the slice moves. With the camera at 0, one map width less, 390 -
// 400 = -10, puts it half across the screen's left edge. With the camera at 200, 390 is already in
// view.
TEST_F(WalkaboutsTest, OnAWrappingMapTheCopyNearestTheScreenIsPlaced) {
  enter(open_map(20, 10).wraps().npc_def(NpcDefinition{}).npc(0, {19, 0}));  // 400 pixels wide
  state_play.npc[0].x = 390;
  state_play.camera = {0, 0};
  UPDATE_WALKABOUT_SLICES();
  EXPECT_EQ(state_play.npc[0].slice->X, -10);
  state_play.camera = {200, 0};
  UPDATE_WALKABOUT_SLICES();
  EXPECT_EQ(state_play.npc[0].slice->X, 390);
}

TEST_F(WalkaboutsTest, FollowersShowOnlyWithTheCaterpillarAndReserveHeroesNever) {
  enter(open_map());
  Slice* leader = join(0);
  Slice* follower = join(1);
  Slice* reserve = join(7);
  for (bool caterpillar : {false, true}) {
    SCOPED_TRACE(caterpillar ? "caterpillar" : "no caterpillar");
    SETPREFBIT(1, caterpillar);
    UPDATE_WALKABOUT_SLICES();
    EXPECT_TRUE(SLICEISVISIBLE(leader));
    EXPECT_EQ(SLICEISVISIBLE(follower), caterpillar);
    EXPECT_FALSE(SLICEISVISIBLE(reserve));
    EXPECT_EQ(reserve->Parent, state_game.SliceTable.Reserve);
    EXPECT_EQ(reserve->X, -999);
    EXPECT_EQ(reserve->Y, -999);
  }
  // Active heroes stand in slot order 3, 2, 1, 0 within their layer.
  EXPECT_EQ(state_game.SliceTable.HeroLayer->FirstChild, follower);
  // Later children are drawn over earlier ones, so the leader as last child covers the follower.
  EXPECT_EQ(state_game.SliceTable.HeroLayer->LastChild, leader);
}

TEST_F(WalkaboutsTest, ARiddenVehicleHidesTheFollowersAndMayHideTheLeader) {
  enter(open_map().npc_def(NpcDefinition{}).npc(0, {2, 2}));
  SETPREFBIT(1, true);
  Slice* leader = join(0);
  Slice* follower = join(1);
  state_play.vstate.active = -1;
  state_play.vstate.npc = 0;
  UPDATE_WALKABOUT_SLICES();
  EXPECT_TRUE(SHOULD_HIDE_HERO_CATERPILLAR());
  EXPECT_FALSE(SLICEISVISIBLE(leader));
  EXPECT_FALSE(SLICEISVISIBLE(follower));
  state_play.vstate.definition.leader_shown = true;
  UPDATE_WALKABOUT_SLICES();
  EXPECT_TRUE(SLICEISVISIBLE(leader));
  EXPECT_FALSE(SLICEISVISIBLE(follower));
  state_play.vstate.mounting = -1;  // while mounting everyone shows
  UPDATE_WALKABOUT_SLICES();
  EXPECT_TRUE(SLICEISVISIBLE(follower));

  // The vehicle's shadow stays on the ground line and shows only in the air.
  CREATE_WALKABOUT_SHADOW(state_play.npc[0].slice);
  Slice* shadow = LOOKUPSLICE(SL_WALKABOUT_SHADOW, state_play.npc[0].slice);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->NextSibling, sprite_of(state_play.npc[0].slice));
  state_play.npc[0].z = 8;
  UPDATE_WALKABOUT_SLICES();
  EXPECT_TRUE(SLICEISVISIBLE(shadow));
  EXPECT_EQ(shadow->Y, 0);
  EXPECT_EQ(sprite_of(state_play.npc[0].slice)->Y, -8);
  state_play.npc[0].z = 0;
  UPDATE_WALKABOUT_SLICES();
  EXPECT_FALSE(SLICEISVISIBLE(shadow));
  DELETE_WALKABOUT_SHADOW(state_play.npc[0].slice);
  EXPECT_EQ(LOOKUPSLICE(SL_WALKABOUT_SHADOW, state_play.npc[0].slice), nullptr);
}

TEST_F(WalkaboutsTest, OneLayerSortsHeroesAndNpcsTogetherByY) {
  enter(open_map().gmap(16, 2).npc_def(NpcDefinition{}).npc(0, {2, 2}));
  Slice* hero = join(0);
  // The NPC stands at y 40, so the hero goes from below it to level to above. The children are
  // sorted by hand because their order is read without drawing.
  for (int32_t hero_y : {60, 40, 20}) {
    SCOPED_TRACE("hero y " + std::to_string(hero_y));
    HEROX(0) = 40;
    HEROY(0) = hero_y;
    UPDATE_WALKABOUT_SLICES();
    AUTOSORTCHILDREN(state_game.SliceTable.Walkabout);
    // Lower on the screen, or level with the NPC, the hero is drawn over it.
    EXPECT_EQ(state_game.SliceTable.Walkabout->LastChild == hero, hero_y >= 40);
  }
}

// The number after the pixel or tile asks for the nth match, counted from 0, and -1 means there
// are fewer. Passing true counts hidden NPCs as well. Foot offset 4 starts the boxes at y 44 and
// lets them reach into tile row 3.
TEST_F(WalkaboutsTest, HitTestsUseTheFootOffsetAndCountOnlyShownNpcs) {
  enter(open_map().gmap(11, 4).npc_def(NpcDefinition{}).npc_def(def_with_tags(1, 0)).npc(0, {2, 2}).npc(0, {2, 2})
            .npc(1, {2, 2}));
  // Two shown NPCs on tile (2, 2), boxes from (40, 44); the third is hidden.
  EXPECT_EQ(NPC_AT_PIXEL({45, 45}, 0), 0);
  EXPECT_EQ(NPC_AT_PIXEL({45, 45}, 1), 1);
  EXPECT_EQ(NPC_AT_PIXEL({45, 45}, 2), -1);
  EXPECT_EQ(NPC_AT_PIXEL({45, 45}, 2, true), 2);
  EXPECT_EQ(NPC_AT_PIXEL({45, 42}, 0), -1);  // 2 pixels above the box
  EXPECT_EQ(NPC_AT_PIXEL({45, 62}, 0), 0);   // 2 pixels into the tile below
  EXPECT_EQ(COUNT_NPCS_AT_SPOT({2, 2}), 2);
  EXPECT_EQ(NPC_AT_SPOT({2, 2}, 1), 1);
  EXPECT_EQ(NPC_AT_SPOT({2, 2}, 2), -1);
  // Stepping right still counts on the old tile; stepping left counts on the new one at once.
  state_play.npc[0].x += 1;
  EXPECT_EQ(COUNT_NPCS_AT_SPOT({2, 2}), 2);
  // From x 41 back to 39: 41 / 20 is 2 but 39 / 20 is 1, so one pixel left of the tile edge is
  // enough to change tiles.
  state_play.npc[0].x -= 2;
  EXPECT_EQ(COUNT_NPCS_AT_SPOT({1, 2}), 1);

  join(0);
  join(1);
  SET_HEROPOS(0, {100, 100});
  SET_HEROPOS(1, {100, 100});
  EXPECT_EQ(HERO_AT_PIXEL({110, 110}), 0);
  EXPECT_EQ(HERO_AT_PIXEL({110, 102}), -1);
}

// The NPC is described by its definition number, not by the stored id, which is one higher. The
// hero joins alone in slot 2 and still has rank 0, since rank counts filled slots.
TEST_F(WalkaboutsTest, ContextsNameTheirHeroOrNpc) {
  enter(open_map().npc_def(NpcDefinition{}).npc_def(NpcDefinition{}).npc(1, {1, 1}));
  Slice* hero = join(2, 5);
  EXPECT_EQ(state_play.npc[0].slice->Context->DESCRIPTION(), "NPC ID 1 ref -1");
  EXPECT_EQ(hero->Context->DESCRIPTION(), "Hero rank 0/slot 2: ID 5 H2");
  EXPECT_EQ(hero->Parent, state_game.SliceTable.HeroLayer);
}

// Walkabout sets come from files in a fresh folder; the cache forgets them after.
class WalkaboutFilesTest : public WalkaboutsTest {
 protected:
  void TearDown() override {
    WalkaboutsTest::TearDown();
    SPRITE_CACHE_QUIT();
    close_lazily_closed_files();
    workingdir = old_dir_;
    lumpprefix = old_prefix_;
  }
  // Members are initialised in the order declared: the folder comes first, then the two paths are
  // saved and replaced in one go, before SetUp runs.
  FreshFolder folder_;
  std::string old_dir_ = std::exchange(workingdir, ".");
  std::string old_prefix_ = std::exchange(lumpprefix, "./game");
};

TEST_F(WalkaboutFilesTest, ASetShortOfFramesIsLoggedAndShowsFrameZeroForTheFramesItLacks) {
  Frame* four = frames_from_pixels(20, 20, std::vector<FramePixels>(4, pattern_pixels(20, 20, 1)));
  write_rgfx_file("walkabouts.rgfx", 4, {{3, four}});
  FRAME_UNLOAD(&four);
  LogWatch log;
  NpcDefinition def;
  def.picture = 3;
  enter(open_map().npc_def(def).npc(0, {2, 2}, 3));
  EXPECT_TRUE(log.has("Walkabout sprite 3 has 4 of the 8 frames its type has"));
  // The set has frames 0 to 3. Direction 1 with wtog 2 asks for 1 * 2 + 1 = 3, which exists;
  // directions 2 and 3 ask for 4 and 7 and fall back to 0.
  struct Step {
    int32_t dir, wtog, frame;
  } steps[] = {{0, 0, 0}, {1, 2, 3}, {2, 0, 0}, {3, 2, 0}};
  for (const Step& step : steps) {
    state_play.npc[0].dir = step.dir;
    state_play.npc[0].wtog = step.wtog;
    UPDATE_WALKABOUT_SLICES();
    EXPECT_EQ(frame_of(state_play.npc[0].slice), step.frame) << "direction " << step.dir;
    // Drawing is what would complain about a missing frame, so the log check below needs the
    // slices drawn.
    DRAWSLICE(state_game.SliceTable.Root, vpage);
  }
  EXPECT_FALSE(log.has("out of range frame")) << log.text();
}

}  // namespace
