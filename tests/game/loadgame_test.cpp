/*
 * Drives DOLOADGAME end to end: each test writes a save, loads it, then checks the script queue,
 * the script globals or the vehicle state. Saves are either RELOAD documents from put_slot or an
 * old-format file from oldsav::write. The fixture provides a small game folder, a save folder and
 * the slice tree. Tests that need an NPC to ride also call write_game_with_map before the load, so
 * that the map named by the save has one.
 */
#include "game/loadgame.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "map/mapentry.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/scriptstate.h"
#include "script/triggers.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/vehiclestate.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/mapbuilder.h"
#include "support/oldsavwriter.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LoadGameTest : public testing::Test {
 protected:
  void SetUp() override {
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    VPAGES_INIT();
    init_slices();
    fs::create_directory("wd");
    write_file_bytes("wd/g.gen", gen_lump({{104, 2}}));
    // The prefix ends in the game's short name, so lumpprefix + ".gen" is the file written just
    // above.
    lumpprefix = fs::absolute("wd/g").string();
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    INSTALL_MAP_HOOKS();  // the map layers a dismount sorts walkabouts in
    SETUPGAMESLICES();
  }
  void TearDown() override { CLEANUP_GAME_SLICES(); }
  // Takes the sections by value because the version node is inserted ahead of them: a lone script
  // section is saved as rsav with the children ver and script, in that order.
  static void put_slot(int32_t slot, const std::string& prefix, std::vector<Tree> sections) {
    sections.insert(sections.begin(), Tree{"ver", 6});
    write_file_bytes(SAVE_SLOT_FILE(slot, prefix), reload_lump(Tree{"rsav", sections}));
  }
  // The game folder wd with map 0 and one vehicle.
  static void write_game_with_map(const MapBuilder& map) {
    // Record sizes are taken from CURBINSIZE, so the game's binsize.bin agrees with the sizes the
    // running code works with.
    std::vector<int32_t> sizes;
    for (int32_t e = 0; e < kBinsizeEntries; e++) sizes.push_back(CURBINSIZE(e));
    GameBuilder game;
    game.add_lump("binsize.bin", binsize_lump(sizes));
    add_maps(game, "g", {map});
    ASSERT_EQ(game.write_rpgdir("wd"), "");
    workingdir = fs::absolute("wd").string();
    state_game.gmap.assign(static_cast<size_t>(DIMBINSIZE(binMAP) + 1), 0);
    // Written after write_rpgdir so that these settings are the ones left in the folder. A highest
    // vehicle of 0 still means one vehicle, the one with id 0.
    write_file_bytes("wd/g.gen", gen_lump({{104, 2}, {genHighestVehicle, 0}}));
  }
  // Copies the arguments of the newest queued script. An empty result can also mean that nothing
  // is queued, so the tests check the queue itself where that matters.
  static std::vector<int32_t> queued_args() {
    std::vector<int32_t> args;
    if (script_play.script_queue.empty()) return args;
    for (int32_t i = 0; i < script_play.script_queue.back()->argc; ++i)
      args.push_back(script_play.script_queue.back()->args[i]);
    return args;
  }
  // Both members exist before SetUp runs and outlive TearDown, so the hooks installed and the
  // relative folders created there fall within their lifetime.
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
};

TEST_F(LoadGameTest, TheLoadGameScriptGetsTheSlotAndThePendingArguments) {
  const Tree trigger{"loadgame_script", {Tree{"id", 9}}};
  put_slot(2, "", {Tree{"script", {Tree{"globals", {Tree{"global", 6, {Tree{"int", 11}}}}}, trigger}}});
  put_slot(0, "quick", {Tree{"script", {trigger}}});
  put_slot(3, "", {Tree{"script"}});  // no load-game script
  GAMESTATE.want.script_args = {7, 9};
  DOLOADGAME(2, "");
  EXPECT_EQ(script_play.script_globals[6], 11);
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  EXPECT_EQ(script_play.script_queue[0]->script_id, 9);
  EXPECT_EQ(script_play.script_queue[0]->trigger_type, "loadgame");
  // The slot number comes first, then the pending arguments in their order: slot 2 with {7, 9}
  // gives {2, 7, 9}.
  EXPECT_EQ(queued_args(), (std::vector<int32_t>{2, 7, 9}));
  EXPECT_TRUE(GAMESTATE.want.script_args.empty());

  script_play.script_queue.clear();
  DOLOADGAME(0, "quick");
  // A quick save reports -1 in place of its slot number 0. Nothing follows it, because the first
  // load used up the pending arguments.
  EXPECT_EQ(queued_args(), std::vector<int32_t>{-1});

  script_play.script_queue.clear();
  GAMESTATE.want.script_args = {4};
  DOLOADGAME(3, "");
  // The two loads before named script 9, so a save without a trigger must end with 0 here, not
  // with the earlier script.
  EXPECT_EQ(gamedata_game.gen[genLoadGameScript], 0);
  EXPECT_TRUE(script_play.script_queue.empty());
  // With no script to receive them, the pending arguments are kept.
  EXPECT_EQ(GAMESTATE.want.script_args, std::vector<int32_t>{4});
}

// A vehicle section for a ride in progress on vehicle 0. The NPC slot is stored as given, so slot
// 5 shows up in the log as ref 4 and slot 0 as ref -1.
Tree saved_ride(int32_t npc_slot) {
  return Tree{"vehicle", {Tree{"id", 0}, Tree{"state", {Tree{"active", -1}, Tree{"npc", npc_slot}}}}};
}

// A ride whose NPC is gone, or hidden by a tag since, starts the player's own
// dismount (the party steps off over the next ticks); the log names the
// instance slot less one.
TEST_F(LoadGameTest, ARideWhoseNpcIsGoneOrHiddenDismountsAndOneOutOfRangeIsReset) {
  // Slot 5 is within range, but this test places no NPC, so the reference leads to an empty
  // instance.
  put_slot(1, "", {saved_ride(5)});
  LogWatch log;
  DOLOADGAME(1, "");
  EXPECT_TRUE(log.has("Vehicle NPC ref 4 in save state does not exist in game anymore")) << log.text();
  EXPECT_NE(state_play.vstate.active, 0);  // still riding, now dismounting
  EXPECT_NE(state_play.vstate.init_dismount, 0);

  // An instance slot past the 300 is never indexed: the ride is dropped.
  put_slot(1, "", {saved_ride(300)});
  DOLOADGAME(1, "");
  EXPECT_EQ(state_play.vstate.active, 0);
}

TEST_F(LoadGameTest, ARideWhoseNpcATagNowHidesDismounts) {
  NpcDefinition boat;
  boat.vehicle = 1;
  boat.tag1 = 20;  // shown only while tag 20 is on
  MapBuilder map(std::vector<std::string>(10, std::string(16, '.')));
  map.npc_def(boat).npc(0, {2, 2});
  write_game_with_map(map);
  put_slot(1, "", {saved_ride(0)});
  LogWatch log;
  DOLOADGAME(1, "");
  // A negative id marks an NPC that is placed but hidden, which is why the log speaks of tags here
  // and not of a missing NPC.
  EXPECT_LT(state_play.npc[0].id, 0);
  EXPECT_TRUE(log.has("Vehicle NPC ref -1 in save state is now disabled by tags")) << log.text();
  EXPECT_NE(state_play.vstate.active, 0);
  EXPECT_NE(state_play.vstate.init_dismount, 0);
}

// The old save file keeps a ride's NPC slot but no vehicle id: the NPC's
// definition names the vehicle, which must exist.
TEST_F(LoadGameTest, AnOldRideTakesItsVehicleFromTheNpc) {
  NpcDefinition boat, rock;
  boat.vehicle = 1;  // vehicle 0
  MapBuilder map(std::vector<std::string>(10, std::string(16, '.')));
  map.npc_def(boat).npc_def(rock).npc(0, {2, 2}).npc(1, {3, 3});  // instance k of definition k
  write_game_with_map(map);
  // No RELOAD save is written for slots 0 and 1, so the old file is the only source for both
  // loads.
  save_run.old_savefile = fs::absolute("old.sav").string();
  std::vector<oldsav::Slot> slots(2);
  for (int32_t k = 0; k < 2; ++k) {
    slots[k].b[6038] = 1;          // riding
    slots[k].b[6038 + 5] = k;      // on instance k
  }
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, slots));
  gamedata_game.gen[genHighestVehicle] = 0;
  DOLOADGAME(0, "");
  EXPECT_NE(state_play.vstate.active, 0);
  // The definition stores the vehicle id plus one: the boat's 1 gives vehicle 0.
  EXPECT_EQ(state_play.vstate.id, 0);

  LogWatch log;
  DOLOADGAME(1, "");
  // The rock leaves its vehicle field unset, so 0 less one gives the -1 in the message, and
  // instance 1 is logged as ref 0. Without a vehicle there is nothing to dismount from, so the
  // ride ends at once.
  EXPECT_TRUE(log.has("Vehicle NPC ref 0 in save state is not a vehicle (-1); the ride is reset")) << log.text();
  EXPECT_EQ(state_play.vstate.active, 0);
}

}  // namespace
