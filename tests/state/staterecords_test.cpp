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
  text_box_display.root_slice = NEWSLICEOFTYPE(slContainer, SliceTable.TextBox);
  text_box_display.box_id = 4;
  CLEANZONEMAP(zonemap, 4, 4);
  for (int32_t id = 1; id <= 16; ++id) SETZONETILE(zonemap, id, 1, 1);  // a crowded tile's own list
  npc[5].zones = GETZONESATTILE(zonemap, 1, 1, kMaxZoneID);
  npc[5].id = 2;
  gold = 12;
  tags[2] = 4;
  gmap.assign(400, 3);
  open_menus.push_back(std::make_unique<MenuDef>());
  open_menu_states.emplace_back();
  top_menu = 0;
  timers.resize(40);
  lump_reloading.gmap = {.mode = reloadNever, .dirty = -1, .changed = -1, .hash = 9};
  autotest_mode = true;

  reset_state_game();
  EXPECT_TRUE(state_game == StateGame{});
  EXPECT_EQ(lump_reloading.gmap, (LumpReloadState{.mode = reloadNever}));
  EXPECT_TRUE(autotest_mode);
  VPAGES_QUIT();
}

TEST(StateRecordsTest, ARunResetDropsTheKeepAliveLockAndStartsTheRunAfresh) {
  FreshFolder folder;
  tmpdir = std::filesystem::current_path().string() + "/";
  const std::string keepalive = tmpdir + "keepalive.tmp";
  REFRESH_KEEPALIVE_FILE();
  ASSERT_TRUE(keepalive_is_held(keepalive));
  err_suppress_lvl = 3;
  tag_debugger_state().pt = 7;
  lump_reloading.npcl.mode = reloadAlways;
  gold = 5;

  reset_state_run();
  EXPECT_FALSE(keepalive_is_held(keepalive));
  EXPECT_TRUE(state_run == StateRun{});
  EXPECT_EQ(gold, 5);  // the game's part is the game reset's
  tmpdir.clear();
}

}  // namespace
