/*
 * Fills the global state records with values other than their defaults, runs one of the two
 * resets, and checks what was cleared and what was kept. Each test compares a whole record with a
 * freshly built one, so a leftover in a field the test never names would show up too.
 */
#include "state/staterecords.h"

#include "gfx/allmodex.h"
#include "os/folders.h"
#include "slices/slices.h"
#include "state/tagdebugger.h"
#include "state/tempfiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The game's part goes, slices and zone lists freed (the sanitizers see a
// leak), while the run's part, the reload modes among it, stays.
TEST(StateRecordsTest, AGameResetStartsTheGameAfreshAndKeepsTheRunsPart) {
  VPAGES_INIT();
  SETUPGAMESLICES();
  state_play.text_box_display.root_slice = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.TextBox);
  state_play.text_box_display.box_id = 4;
  CLEANZONEMAP(state_game.zonemap, 4, 4);
  for (int32_t id = 1; id <= 16; ++id) SETZONETILE(state_game.zonemap, id, 1, 1);  // a crowded tile's own list
  state_play.npc[5].zones = GETZONESATTILE(state_game.zonemap, 1, 1, kMaxZoneID);
  state_play.npc[5].id = 2;
  state_play.gold = 12;
  state_play.tags[2] = 4;
  state_game.gmap.assign(400, 3);
  state_play.open_menus.push_back(std::make_unique<MenuDef>());
  state_play.open_menu_states.emplace_back();
  state_play.top_menu = 0;
  state_play.timers.resize(40);
  state_run.lump_reloading.gmap = {.mode = reloadNever, .dirty = -1, .changed = -1, .hash = 9};
  state_run.autotest_mode = true;

  reset_state_game();
  EXPECT_TRUE(state_game == StateGame{});
  // The reload record lives in state_run, yet the game reset clears its dirty, changed and hash
  // values and leaves only the mode.
  EXPECT_EQ(state_run.lump_reloading.gmap, (LumpReloadState{.mode = reloadNever}));
  EXPECT_TRUE(state_run.autotest_mode);
  VPAGES_QUIT();
}

TEST(StateRecordsTest, ARunResetDropsTheKeepAliveLockAndStartsTheRunAfresh) {
  FreshFolder folder;
  tmpdir = std::filesystem::current_path().string() + "/";
  const std::string keepalive = tmpdir + "keepalive.tmp";
  REFRESH_KEEPALIVE_FILE();
  // Checked before the reset, since the later check would also pass if no lock had ever been
  // taken.
  ASSERT_TRUE(keepalive_is_held(keepalive));
  state_run.err_suppress_lvl = 3;
  tag_debugger_state().pt = 7;
  state_run.lump_reloading.npcl.mode = reloadAlways;
  state_play.gold = 5;

  reset_state_run();
  EXPECT_FALSE(keepalive_is_held(keepalive));
  EXPECT_TRUE(state_run == StateRun{});
  EXPECT_EQ(state_play.gold, 5);  // the game's part is the game reset's
  tmpdir.clear();
}

}  // namespace
