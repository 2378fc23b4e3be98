/*
 * Runs the script commands that open a screen and checks which screen came up, with what
 * arguments, and whether the profiling clock stood still meanwhile. SetUp writes a small game to
 * disk, fills the party and puts fakes in the seams; the fakes and the tick hook add a line to the
 * shared calls list, which the tests compare. Most of the fakes also add the timing flag to
 * screens_while_timed, so a total of 0 means that the clock was stopped. Screens that run for real
 * read their keys inside the command, so a test calls play before run_command.
 */
#include "../menus/screencalls.h"
#include "../ui/uitest.h"
#include "commands/commandtest.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/menudef.h"
#include "input/keys.h"
#include "map/menustack.h"
#include "menus/equipmenu.h"
#include "menus/minimap.h"
#include "menus/shop.h"
#include "menus/teammenu.h"
#include "menus/spellsmenu.h"
#include "menus/statusscreen.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "script/profiler.h"
#include "script/scriptdata.h"
#include "script/scriptstate.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/inventory.h"
#include "state/menustack.h"
#include "state/textboxstate.h"
#include "support/fakesound.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/menulumps.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

// 618 is also the id that SetUp writes into commands.bin under the name debugmenu, so the two have
// to change together.
constexpr int32_t kUseshop = 37, kStatusscreen = 150, kShowminimap = 151, kSpellsmenu = 152, kItemsmenu = 153,
                  kEquipmenu = 154, kOrdermenu = 157, kTeammenu = 158, kMainmenu = 267, kDebugmenu = 618;

// What the screens and the profiling clock were asked, in order.
using screencalls::calls;
using screencalls::close_screens;

// Party: slot 0 empty, heroes in slots 1 and 3 and reserve slot 4; the leader
// (rank 0, slot 1) stands at pixel (37, 55). Shops 0..2. Every screen but the
// item screen is a fake that notes its call; the game's item 0 asks for text
// box 9 when used.
class ScreenCommandsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    // The directory is made absolute, and lumpprefix is built from it and archinym, so quest.itm
    // written below carries the very prefix set here.
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    std::filesystem::create_directories("tmp");
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    write_file_bytes(tmpdir + "commands.bin", scriptasm::commands_bin_lump({{618, "debugmenu"}}));
    // One item record: 240 values of two bytes each give the 480 bytes passed to item_lump.
    std::vector<int32_t> map_item(240, 0);
    WRITEBADBINSTRING("Map", map_item, 0, 8, 0);
    // The box is given as a negative number: -9 here becomes a want.box of 9 once the Map is used.
    map_item[51] = -9;
    const MenuLumps menus = menu_lumps({[](MenuDef& m) { APPEND_MENU_ITEM(m, "Items", 1, 0); }});
    std::vector<int32_t> sizes = {616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480};
    // The menu record sizes are set by name because they must agree with the lumps made above; the
    // 68 is used again below to count the menu items.
    sizes[binMENUS] = 56;
    sizes[binMENUITEM] = 68;
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin", binsize_lump(sizes))
                  .add_lump("quest.itm", item_lump({map_item}, 480))
                  .add_lump("menus.bin", menus.menus)
                  .add_lump("menuitem.bin", menus.items)
                  .write_rpgdir(workingdir),
              "");
    // Sizes remembered from before this binsize.bin was written must not be used to read the new
    // lumps.
    CLEAR_BINSIZE_CACHE();
    gamedata_game.gen[genHighestItem] = 0;
    gamedata_game.gen[genHighestShop] = 2;
    gamedata_game.gen[genHighestMenu] = 0;
    // Bytes divided by the record size, less one, gives the last index: a lump of 68 bytes gives
    // 0, one of 136 gives 1.
    gamedata_game.gen[genHighestMenuItem] = static_cast<int32_t>(menus.items.size() / 68) - 1;
    INIT_GAME_MENU_SET();
    state_game.gmap.assign(400, 0);
    for (InventorySlot& slot : state_play.inventory) slot = InventorySlot{false, 0, 0, "           ", 0};
    state_play.inventory[0] = InventorySlot{true, 0, 1, "", 0};

    // Slots 0 and 2 stay empty. Because the leader sits in slot 1 although his rank is 0, a
    // command that took the rank for the slot would show up as a wrong number in calls.
    for (const auto& [slot, id] : {std::pair{1, 0}, {3, 1}, {4, 2}}) {
      GAMESTATE.party[slot].id = id;
      GAMESTATE.party[slot].name = "Hero" + std::to_string(id);
    }
    // The two coordinates differ, so swapping x and y would fail the minimap case.
    SET_HEROPOS(0, {37, 55});

    screencalls::record_screen_calls();
    // Script 0 runs with the profiler on and its fibre timed: each screen
    // runs with the timing stopped, which starts again afterwards (one more
    // switch counted for the script).
    script_run.script_profiling = true;
    script_run.fibre_timing = true;
    script_play.nowscript = 0;
    script_play.scrat[0].state = 0;
    timed_ = ScriptData{};
    timed_.calls_in_stack = 1;
    // Switches counted for the running script now land in timed_, where the tests read them. The
    // pointer is good only as long as this fixture lives.
    script_play.script_calls[0].scr = &timed_;
    screens_while_timed = 0;
    status_screen_seam = [](int32_t slot) {
      // The flag adds 1 when the clock is running and 0 when it is stopped.
      screens_while_timed += script_run.fibre_timing;
      calls.push_back("status " + std::to_string(slot));
    };
    spells_menu_seam = [](int32_t slot) {
      screens_while_timed += script_run.fibre_timing;
      calls.push_back("spells " + std::to_string(slot));
    };
    minimap_seam = [](int32_t x, int32_t y) {
      screens_while_timed += script_run.fibre_timing;
      calls.push_back("minimap " + std::to_string(x) + " " + std::to_string(y));
    };
    // The equip and hero swap screens have no seam here. They are noticed on the ticks during
    // which their open flag is set, so a running clock would be counted once for each such tick.
    uitest::on_tick = [](int32_t tick) {
      if (menus_game.equip_menu_open || menus_game.hero_swap_menu_open) screens_while_timed += script_run.fibre_timing;
      screencalls::note_open_screen(tick);
    };
    // Unlike the other fakes this one does not look at the timing flag, so a shop opened with the
    // clock running leaves screens_while_timed at 0.
    shop_menu_seam = [](int32_t shop) { calls.push_back("shop " + std::to_string(shop)); };
    command_hooks.DEBUG_MENU = [] {
      screens_while_timed += script_run.fibre_timing;
      calls.push_back("debug menu");
    };

    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    // The seam gets the message first, while a Report holds the level first.
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
  }
  void TearDown() override {
    scripterr_dialog_seam = nullptr;
    screencalls::forget_screen_calls();
    reset_game_hooks();
    reset_profiler_state();
    // script_calls[0] still points at timed_, which goes away with the fixture, so no script may
    // count as running after this.
    script_play.nowscript = -1;
    close_lazily_closed_files();
    CLEAR_BINSIZE_CACHE();
    UiTest::TearDown();
  }

  // The menu records from the bottom of the stack to the top, so the last entry is the menu in
  // front. With top_menu at -1 the list is empty.
  static std::vector<int32_t> records() {
    std::vector<int32_t> out;
    for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) out.push_back(state_play.open_menus[slot]->record);
    return out;
  }

  fakesound::FakeSoundRig sound_;
  ScriptData timed_;
  // Static so that the seams' lambdas, which capture nothing, can reach it. It therefore outlives
  // a single test and SetUp has to zero it.
  static inline int32_t screens_while_timed = 0;
};

// Refused arguments are held to the same rules as good ones: the result is 0, nothing is reported,
// and the clock is stopped and started once even though no screen opens.
TEST_F(ScreenCommandsTest, ScreensRunForTheirArgumentsInsideTheStoppedClock) {
  struct Case {
    const char* what;
    int32_t id;
    std::vector<int32_t> args;
    std::vector<std::string> screens;  // between the clock's stop and start
  };
  // Leaving out equipmenu's second argument counts as true, and so does any nonzero value such as
  // the 5; only the 0 forbids switching. A hero number of -1 stands for the leader and gives slot
  // 1, while -2 is refused.
  const Case cases[] = {
      {"statusscreen of an active hero", kStatusscreen, {3}, {"status 3"}},
      {"statusscreen of an empty slot", kStatusscreen, {0}, {}},
      {"statusscreen of a reserve slot", kStatusscreen, {4}, {}},
      {"statusscreen of -1", kStatusscreen, {-1}, {}},
      {"spellsmenu", kSpellsmenu, {1}, {"spells 1"}},
      {"spellsmenu of an empty slot", kSpellsmenu, {2}, {}},
      {"spellsmenu of a reserve slot", kSpellsmenu, {4}, {}},
      {"equipmenu with one argument may switch", kEquipmenu, {3}, {"equip 3 true"}},
      {"equipmenu without switching", kEquipmenu, {3, 0}, {"equip 3 false"}},
      {"equipmenu of -1 opens the leader's", kEquipmenu, {-1, 5}, {"equip 1 true"}},
      {"equipmenu of -2", kEquipmenu, {-2}, {}},
      {"equipmenu of an empty slot", kEquipmenu, {0}, {}},
      {"equipmenu of a reserve slot", kEquipmenu, {4}, {}},
      {"ordermenu", kOrdermenu, {}, {"order false"}},
      {"teammenu", kTeammenu, {}, {"order true"}},
      {"showminimap around the leader", kShowminimap, {}, {"minimap 37 55"}},
      {"debugmenu", kDebugmenu, {}, {"debug menu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    // The counter keeps growing through the cases, so each one compares against its own starting
    // value.
    const int32_t switches = timed_.numswitches;
    // A leftover value, which would show if a command failed to set its result to 0.
    script_game.script_return_value = 77;
    play(close_screens());
    EXPECT_EQ(run_command(c.id, c.args), 0);
    // Cases that open a fake or nothing at all use no keys, so the replay is ended by hand before
    // the next case starts its own.
    STOP_REPLAYING_INPUT("", 0);
    EXPECT_EQ(calls, c.screens);
    EXPECT_EQ(screens_while_timed, 0);
    EXPECT_EQ(timed_.numswitches, switches + 1) << "the timing stopped and started again";
    EXPECT_TRUE(script_run.fibre_timing);
    EXPECT_TRUE(reports.empty());
  }
  // Without the profiler the timing is left alone.
  script_run.script_profiling = false;
  calls.clear();
  const int32_t switches = timed_.numswitches;
  run_command(kStatusscreen, {1});
  EXPECT_EQ(calls, (std::vector<std::string>{"status 1"}));
  EXPECT_EQ(timed_.numswitches, switches);
}

// The leftover 0 would mean "no switching" if it were read as the second argument. The command has
// to overwrite it with the default 1, which is seen both in retvals and in the "true" of the call.
TEST_F(ScreenCommandsTest, EquipmenuStoresItsDefaultArgument) {
  script_game.retvals[1] = 0;  // left over from an earlier command
  play(close_screens());
  run_command(kEquipmenu, {1});
  EXPECT_EQ(script_game.retvals[1], 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"equip 1 true"}));
}

TEST_F(ScreenCommandsTest, EquipmenuOfTheLeaderWithNoActiveHeroOpensNothing) {
  // Only the active slots are emptied. The hero in reserve slot 4 stays, which shows that he is
  // not taken for a leader.
  for (int32_t slot = 0; slot <= 3; ++slot) GAMESTATE.party[slot].id = -1;
  run_command(kEquipmenu, {-1});
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(timed_.numswitches, 1) << "the timing stopped and started again";
}

TEST_F(ScreenCommandsTest, UseshopChecksTheShopSilentlyAndLeavesTheClock) {
  // The highest shop is 2, so 0 and 2 are the ends of the range, and -1 and 3 lie just outside it.
  // Both refusals give 0 without a report.
  for (const auto& [shop, expected] : {std::pair{2, std::vector<std::string>{"shop 2"}},
                                       {0, std::vector<std::string>{"shop 0"}},
                                       {3, std::vector<std::string>{}},
                                       {-1, std::vector<std::string>{}}}) {
    SCOPED_TRACE(shop);
    calls.clear();
    EXPECT_EQ(run_command(kUseshop, {shop}), 0);
    EXPECT_EQ(calls, expected);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScreenCommandsTest, ItemsmenuReplacesThePendingTextBoxRequest) {
  // Left at once: no item asked for a box, so the pending request goes.
  GAMESTATE.want.box = 7;
  play(uitest::taps({{1, SC_ESC}}));
  EXPECT_EQ(run_command(kItemsmenu, {}), 0);
  EXPECT_EQ(GAMESTATE.want.box, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(timed_.numswitches, 1) << "the item screen ran with the timing stopped";

  // The Map (slot 0) asks for box 9: the game loop shows it later.
  GAMESTATE.want.box = 7;
  play(uitest::taps({{2, SC_DOWN}, {4, SC_ENTER}, {6, SC_ENTER}}));
  run_command(kItemsmenu, {});
  EXPECT_EQ(GAMESTATE.want.box, 9);
  EXPECT_EQ(state_play.text_box_display.on_screen, 0);
}

TEST_F(ScreenCommandsTest, ItemsmenuShowsTheBoxAtOnceWhenBoxesAreImmediate) {
  // This bit is the only difference from the second half of the test before: with the same keys,
  // box 9 is now loaded by the command itself and the request is back at 0.
  SETPREFBIT(34, true);
  play(uitest::taps({{2, SC_DOWN}, {4, SC_ENTER}, {6, SC_ENTER}}));
  run_command(kItemsmenu, {});
  EXPECT_EQ(GAMESTATE.want.box, 0);
  EXPECT_EQ(state_play.text_box_display.box_id, 9);
}

TEST_F(ScreenCommandsTest, MainmenuOpensOneCopyAndReturnsAtOnce) {
  const int32_t handle = run_command(kMainmenu, {});
  EXPECT_NE(handle, 0);
  EXPECT_EQ(records(), (std::vector<int32_t>{0}));
  EXPECT_EQ(uitest::ticks_seen, 0) << "the menu is not run inside the command";
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(timed_.numswitches, 0) << "the timing keeps running";

  // A second menu goes on top, marked with record 6 to tell it apart, so the stack reads 0, 6.
  // Running the command again must turn it into 6, 0 and give the old handle, not add a third
  // menu.
  ADD_MENU(-1);
  state_play.open_menus[state_play.top_menu]->record = 6;
  EXPECT_EQ(run_command(kMainmenu, {}), handle);
  EXPECT_EQ(records(), (std::vector<int32_t>{6, 0})) << "the open copy comes forward";
  EXPECT_EQ(uitest::ticks_seen, 0);
}

}  // namespace
