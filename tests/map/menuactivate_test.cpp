/*
 * Checks what activating a menu item does to the tags, the menu stack, the script queue and the
 * screens. The fixture opens small menus built in memory and swaps the screens and pickers for
 * recorders that append to one shared list, calls. A test builds an item, hands it to
 * ACTIVATE_MENU_ITEM with slot 0, then reads the global state back. Table tests run their cases
 * inside one fixture, so each loop clears the stack, the queue or the list itself before the next
 * case. Only the last test leaves the stack empty on purpose.
 */
#include "map/menuactivate.h"

#include "../ui/uitest.h"
#include "../menus/screencalls.h"
#include "gamedata/gen.h"
#include "gfx/backendtable.h"
#include "map/menustack.h"
#include "menus/equipmenu.h"
#include "menus/teammenu.h"
#include "map/walkabouts.h"
#include "menus/statusscreen.h"
#include "menus/minimap.h"
#include "menus/spellsmenu.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/triggers.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/menustack.h"
#include "state/tags.h"
#include "state/textboxstate.h"
#include "support/fakesound.h"
#include "support/gamedatalumps.h"
#include "support/testutil.h"
#include "support/gamebuilder.h"
#include "support/recordlumps.h"
#include "gamedata/binstring.h"
#include "gamedata/item.h"
#include "input/keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Stored as the game's accept sound by SetUp and expected back from the fake sound rig by the quit
// test.
constexpr int32_t kAccept = 21;

// What the screens were asked, in order.
using screencalls::calls;
using screencalls::close_screens;
using screencalls::yes_no;
int32_t picked = -1;    // what the save and load pickers answer
// Raised by the VISNPC hook. It sits at namespace scope, as picked does, because the hook lambdas
// capture nothing.
int32_t npc_updates = 0;


// Installs the hooks after the base fixture has started and removes them before the base fixture
// shuts down, so no recorder stays behind for the next test.
class MenuActivateTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::create_directories(workingdir);
    gamedata_game.gen[genAcceptSound] = kAccept;
    // Makes record 0 the highest menu record; the test that opens a menu by number relies on that
    // record.
    gamedata_game.gen[genHighestMenu] = 0;
    INIT_GAME_MENU_SET();
    screencalls::record_screen_calls();
    picked = -1;
    npc_updates = 0;
    game_hooks.PICKSAVE = [] {
      calls.push_back("picksave");
      return picked;
    };
    std::filesystem::create_directories("saves");
    save_run.savedir = std::filesystem::absolute("saves").string();
    lumpprefix = workingdir + "/quest";
    write_file_bytes(lumpprefix + ".gen", gen_lump({}));  // saving checks caps against it
    // Both flags are written out as words, so "pickload false true" in a table means not a new
    // game, with sound.
    game_hooks.PICKLOAD = [](bool new_game, bool sound) {
      calls.push_back("pickload " + yes_no(new_game) + " " + yes_no(sound));
      return picked;
    };
    tag_hooks.VISNPC = [] { ++npc_updates; };
  }
  void TearDown() override {
    screencalls::forget_screen_calls();
    reset_game_hooks();
    UiTest::TearDown();
  }
  // Opens a menu built in memory; its on-close script is 4.
  static MenuDef& open_menu(bool lets_game_run = false) {
    // Record -1 gives an empty menu. The number 6 is written in only afterwards, so nothing is
    // read for it, yet checks can tell this menu from others. Use the returned reference only
    // while the menu is open.
    ADD_MENU(-1);
    MenuDef& menu = *state_play.open_menus[state_play.top_menu];
    menu.record = 6;
    menu.on_close_script = 4;
    menu.allow_gameplay = lets_game_run;
    return menu;
  }
  // The item belongs to no menu: ACTIVATE_MENU_ITEM receives the item and the slot separately, so
  // most effects can be tested without adding it to the open menu.
  static MenuDefItem item_of(int32_t type, int32_t subtype) {
    MenuDefItem item;
    item.type = type;
    item.subtype = subtype;
    return item;
  }
  // Lists the open menus from the bottom up. With top_menu at -1 the loop doesn't run and the list
  // is empty.
  static std::vector<int32_t> records() {
    std::vector<int32_t> out;
    for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) out.push_back(state_play.open_menus[slot]->record);
    return out;
  }

  // A member, so the fake is in place before SetUp and lasts until after TearDown.
  fakesound::FakeSoundRig sound_;
};

// An item that can't be activated must return false and leave both tags and menu alone, even with
// a tag to set and the close flag on.
TEST_F(MenuActivateTest, OnlyActivatableItemsChangeTagsAndCloseTheirMenu) {
  struct Case {
    const char* name;
    // A positive set_tag turns the tag on and a negative one turns it off. Tags 1 and -1 are left
    // alone, and 0 asks for nothing.
    int32_t type, subtype, set_tag, toggle_tag;
    bool want_activatable;
    const char* want_tags;  // tags 5, 6, 7 after; they start off, on, off
    bool want_closed;
  };
  const Case cases[] = {
      {"plain label sets and closes", 0, 0, 5, 0, true, "110", true},
      {"a negative tag clears", 0, 0, -6, 0, true, "000", true},
      {"toggled tag flips", 0, 0, 0, 7, true, "011", true},
      {"toggling a tag that is on", 0, 0, 0, 6, true, "000", true},
      {"set tag 1 does nothing", 0, 0, 1, 0, true, "010", true},
      {"set tag -1 does nothing", 0, 0, -1, 0, true, "010", true},
      {"toggle tag 1 does nothing", 0, 0, 0, 1, true, "010", true},
      {"disabled label", 0, 1, 5, 7, false, "010", false},
      {"unselectable label", 0, 2, 5, 7, false, "010", false},
      {"margins entry", 1, 14, 5, 7, false, "010", false},
      {"music entry", 1, 18, 5, 7, false, "010", false},
      {"sound entry", 1, 19, 5, 7, false, "010", false},
      {"special screen without one", 1, 15, 5, 0, true, "110", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLOSE_ALL_MENUS();
    reset_tags();
    // Tag 6 starts on so that clearing can be seen: the start is "010", set_tag 5 makes it "110"
    // and set_tag -6 makes it "000".
    SETTAG(6, -1);
    npc_updates = 0;
    script_play.script_queue.clear();
    open_menu();
    MenuDefItem item = item_of(c.type, c.subtype);
    item.set_tag = c.set_tag;
    item.toggle_tag = c.toggle_tag;
    item.close_menu_on_use = true;
    EXPECT_EQ(ACTIVATE_MENU_ITEM(item, 0), c.want_activatable);
    std::string tags_now;
    for (int32_t t : {5, 6, 7}) tags_now += ISTAG(t, 0) ? '1' : '0';
    EXPECT_EQ(tags_now, c.want_tags);
    EXPECT_EQ(state_play.top_menu, c.want_closed ? -1 : 0);
    EXPECT_EQ(script_play.script_queue.size(), c.want_closed ? 1u : 0u) << "the on-close script of a closed menu";
    // One update is expected only if a real tag was touched by an activatable item. Thus -6
    // counts, 1 and -1 don't, and the margins entry with set_tag 5 doesn't either.
    const bool tags_changed = (c.set_tag < -1 || c.set_tag > 1 || c.toggle_tag > 1) && c.want_activatable;
    EXPECT_EQ(npc_updates, tags_changed ? 1 : 0) << "NPCs and menus see changed tags";
  }
}

// open_menu gives the menu on-close script 4, so an empty queue shows that the item's flag held it
// back.
TEST_F(MenuActivateTest, AClosingItemMaySkipTheOnCloseScript) {
  open_menu();
  MenuDefItem item = item_of(0, 0);
  item.close_menu_on_use = true;
  item.skip_close_script = true;
  ACTIVATE_MENU_ITEM(item, 0);
  EXPECT_EQ(state_play.top_menu, -1);
  EXPECT_TRUE(script_play.script_queue.empty());
}

TEST_F(MenuActivateTest, ScriptItemsGetTheExtrasAndTheirHandleWhenTheGameRuns) {
  struct Case {
    const char* name;
    bool lets_game_run, closes;
    // Three extras, plus one leading place for the handle when the game runs. If the item closes
    // its menu, that place stays but holds 0, because the item is gone by the time the script
    // could use it.
    int32_t want_argc;
    std::vector<int32_t> want_args;
  };
  const Case cases[] = {
      {"the game waits: three extras", false, false, 3, {11, 12, 13}},
      {"the game runs: the handle first", true, false, 4, {77, 11, 12, 13}},
      {"the game runs, the item closes: no handle", true, true, 4, {0, 11, 12, 13}},
      {"the game waits, the item closes", false, true, 3, {11, 12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLOSE_ALL_MENUS();
    script_play.script_queue.clear();
    MenuDef& menu = open_menu(c.lets_game_run);
    // Type 4 runs a script and the subtype is its id, here 30. This item really lives in the menu,
    // since its handle matters.
    MenuDefItem* real = APPEND_MENU_ITEM(menu, "Dig", 4, 30);
    real->handle = 77;
    real->extra = {11, 12, 13};
    real->close_menu_on_use = c.closes;
    // Keeps the menu's own script 4 out of the queue, so the single entry expected below is the
    // item's script.
    real->skip_close_script = true;
    // In the closing cases the menu goes away during this call, so the checks after it read the
    // queued script and the stack, not real or menu.
    EXPECT_TRUE(ACTIVATE_MENU_ITEM(*real, 0));
    ASSERT_EQ(script_play.script_queue.size(), 1u);
    const ScriptFibre& f = *script_play.script_queue[0];
    EXPECT_EQ(f.script_id, 30);
    EXPECT_EQ(f.trigger_type, "menuitem");
    EXPECT_EQ(f.trigger_loc, "item 'Dig' in menu 6");
    EXPECT_NE(f.double_trigger_check, 0);
    ASSERT_EQ(f.argc, c.want_argc);
    EXPECT_EQ(std::vector<int32_t>(f.args, f.args + f.argc), c.want_args);
    EXPECT_EQ(state_play.top_menu, c.closes ? -1 : 0);
  }
}

TEST_F(MenuActivateTest, MenuAndTextBoxItemsOpenWhatTheyNameAfterTheirMenuCloses) {
  open_menu();
  MenuDefItem more = item_of(2, -1);  // record -1 isn't opened
  EXPECT_TRUE(ACTIVATE_MENU_ITEM(more, 0));
  EXPECT_EQ(records(), std::vector<int32_t>{6});
  more.subtype = 0;
  // The stack goes from {6} to {0}: slot 0 is reused, which tells closing first from opening
  // first.
  more.close_menu_on_use = true;
  ACTIVATE_MENU_ITEM(more, 0);
  ASSERT_EQ(state_play.top_menu, 0) << "closed first, then the new one opened";
  EXPECT_EQ(state_play.open_menus[0]->record, 0);

  MenuDefItem box = item_of(3, 4);
  EXPECT_TRUE(ACTIVATE_MENU_ITEM(box, 0));
  EXPECT_EQ(state_play.text_box_display.box_id, 4);
  EXPECT_NE(state_play.text_box_display.on_screen, 0);
  EXPECT_EQ(state_play.top_menu, 0);
}

TEST_F(MenuActivateTest, SpecialScreensOpenTheirScreens) {
  struct Case {
    const char* name;
    int32_t subtype;
    bool one_hero;   // a hero in party slot 2, else an empty party (the pick is cancelled)
    bool prefbit5;
    int32_t picked;  // the pickers' answer
    std::vector<std::string> want;
    // The slot plus one, which leaves 0 free to mean no load: slot 2 gives 3 and slot 0 gives 1.
    int32_t want_loadgame;
  };
  const Case cases[] = {
      {"spells of the only hero", 1, true, false, -1, {"spells 2"}, 0},
      {"spells, nobody to pick", 1, false, false, -1, {}, 0},
      {"status", 2, true, false, -1, {"status 2"}, 0},
      {"status, nobody to pick", 2, false, false, -1, {}, 0},
      {"equip may switch heroes", 3, true, false, -1, {"equip 2 true"}, 0},
      {"equip, nobody to pick", 3, false, false, -1, {}, 0},
      {"order", 4, true, false, -1, {"order false"}, 0},
      {"team", 5, true, false, -1, {"order true"}, 0},
      {"order or team: order", 6, true, false, -1, {"order false"}, 0},
      {"order or team: team", 6, true, true, -1, {"order true"}, 0},
      {"map", 7, true, false, -1, {"minimap 40 60"}, 0},
      {"map anywhere", 12, true, false, -1, {"minimap 40 60"}, 0},
      {"save to a slot", 8, true, false, 3, {"picksave", "save 3 ''"}, 0},
      {"save anywhere, cancelled", 13, true, false, -1, {"picksave"}, 0},
      {"load a slot", 9, true, false, 2, {"pickload false true"}, 3},
      {"load slot 0", 9, true, false, 0, {"pickload false true"}, 1},
      {"load cancelled", 9, true, false, -2, {"pickload false true"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    CLOSE_ALL_MENUS();
    for (HeroState& hero : GAMESTATE.party) hero.id = -1;
    // Party slot and hero id differ on purpose: "spells 2" proves that the screen is given the
    // slot, not id 5.
    if (c.one_hero) GAMESTATE.party[2].id = 5;
    SETPREFBIT(5, c.prefbit5);
    SET_HEROPOS(0, {40, 60});
    picked = c.picked;
    GAMESTATE.want.loadgame = 0;
    open_menu();
    // The input that closes the screens has to be queued before activation, because the call
    // doesn't return until a screen has been left.
    play(close_screens());
    EXPECT_TRUE(ACTIVATE_MENU_ITEM(item_of(1, c.subtype), 0));
    STOP_REPLAYING_INPUT("", 0);
    // Saving is seen through the files it leaves. Each one found becomes an entry after
    // "picksave", such as "save 3 ''", and is deleted so that the next case doesn't count it.
    for (int32_t slot = 0; slot < 10; ++slot) {
      for (const char* prefix : {"", "quick"}) {
        if (!std::filesystem::exists(SAVE_SLOT_FILE(slot, prefix))) continue;
        calls.push_back("save " + std::to_string(slot) + " '" + prefix + "'");
        std::filesystem::remove(SAVE_SLOT_FILE(slot, prefix));
      }
    }
    EXPECT_EQ(calls, c.want);
    EXPECT_EQ(GAMESTATE.want.loadgame, c.want_loadgame);
    EXPECT_EQ(state_play.top_menu, 0) << "no screen closes the menu by itself";
  }
}

TEST_F(MenuActivateTest, AnItemTheInventoryAsksForClosesTheMenuAndShowsItsBox) {
  // Item 0 shows text box 9; the item screen's cursor starts on its exit
  // button, Down reaches slot 0's plank, Enter picks it and Enter uses it.
  archinym = "quest";
  lumpprefix = workingdir + "/quest";
  // 240 words of two bytes make the 480-byte item record that the size table ends with.
  std::vector<int32_t> map(240, 0);
  WRITEBADBINSTRING("Map", map, 0, 8, 0);
  // The box number is stored negated: -9 here leads to box 9 at the end of the test.
  map[51] = -9;
  ASSERT_EQ(GameBuilder()
                .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                .add_lump("quest.itm", item_lump({map}, 480))
                .write_rpgdir(workingdir),
            "");
  gamedata_game.gen[genHighestItem] = 0;
  for (InventorySlot& slot : state_play.inventory) slot = InventorySlot{false, 0, 0, "           ", 0};
  state_play.inventory[0] = InventorySlot{true, 0, 1, "", 0};
  open_menu();
  play(uitest::taps({{2, SC_DOWN}, {4, SC_ENTER}, {6, SC_ENTER}}));
  ACTIVATE_MENU_ITEM(item_of(1, 0), 0);
  // The item has no close flag of its own, so this close comes from the inventory's request for a
  // text box.
  EXPECT_EQ(state_play.top_menu, -1);
  EXPECT_EQ(script_play.script_queue.size(), 1u) << "the menu's on-close script";
  EXPECT_EQ(state_play.text_box_display.box_id, 9);
}

TEST_F(MenuActivateTest, VolumeOpensTheBuiltInVolumeMenuWithItsOwnHandles) {
  open_menu();
  EXPECT_TRUE(ACTIVATE_MENU_ITEM(item_of(1, 11), 0));
  ASSERT_EQ(state_play.top_menu, 1);
  const MenuDef& volume = *state_play.open_menus[1];
  EXPECT_EQ(volume.record, -1);
  ASSERT_EQ(volume.items.size(), 2u);
  EXPECT_EQ(volume.items[0]->subtype, 18);
  EXPECT_EQ(volume.items[1]->subtype, 19);
  // The menu below has no items, so the set holds just the volume menu's handles. Two entries
  // without a 0 mean that both items were numbered, and differently.
  std::set<int32_t> handles;
  for (const MenuDefItem* item : volume.items) handles.insert(item->handle);
  for (const auto& item : state_play.open_menus[0]->items) handles.insert(item->handle);
  EXPECT_EQ(handles.count(0), 0u) << "every item of an open menu has a handle";
  EXPECT_EQ(handles.size(), 2u);
  EXPECT_EQ(state_play.open_menu_states[1].last, 1);
  // -1 marks the active menu; the new menu is on top and takes the input.
  EXPECT_EQ(state_play.open_menu_states[1].active, -1);
}

TEST_F(MenuActivateTest, WindowedAndFullScreenSwitchTheWindowAndRememberThePlayersChoice) {
  open_menu();
  user_toggled_fullscreen = false;
  // Drops earlier backend calls, so that the exact comparison sees only what the activation did.
  clear_noted_calls();
  ACTIVATE_MENU_ITEM(item_of(1, 16), 0);
  EXPECT_EQ(noted_calls(), std::vector<std::string>{"gfx_setwindowed 1"});
  EXPECT_TRUE(user_toggled_fullscreen);
  clear_noted_calls();
  ACTIVATE_MENU_ITEM(item_of(1, 17), 0);
  EXPECT_EQ(noted_calls(), std::vector<std::string>{"gfx_setwindowed 0"});
  user_toggled_fullscreen = false;
}

TEST_F(MenuActivateTest, QuitPlaysTheAcceptSoundAndAsksTheQuestion) {
  // The quit question is answered by walking, so the leader needs a slice. It is made without a
  // parent, which leaves this test to delete it.
  Slice* leader = CREATE_WALKABOUT_SLICES(nullptr);
  state_game.herow[0].slice = leader;
  state_game.herow[0].speed = 4;
  std::vector<TwkkeysTick> ticks;
  // Left has an entry in all 41 ticks, from 0 to 40, and only tick 1 has a different state value.
  for (int32_t t = 0; t <= 40; ++t) ticks.push_back({t, 55, {{static_cast<uint8_t>(SC_LEFT), t == 1 ? 7 : 1}}});
  play(ticks);
  open_menu();
  EXPECT_TRUE(ACTIVATE_MENU_ITEM(item_of(1, 10), 0));
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kAccept});
  EXPECT_EQ(GAMESTATE.gameover, -1) << "walking left answered Yes";
  STOP_REPLAYING_INPUT("", 0);
  // Cleared before the delete so that the hero never points at a freed slice.
  state_game.herow[0].slice = nullptr;
  DELETESLICE(leader);
}

TEST_F(MenuActivateTest, AnInvalidSlotIsReported) {
  LogWatch log;
  MenuDefItem label = item_of(0, 0);
  // The same label would turn tag 5 on in an open menu, so the tag staying off shows that the slot
  // is checked first.
  label.set_tag = 5;
  EXPECT_FALSE(ACTIVATE_MENU_ITEM(label, 0)) << "no menu is open";
  EXPECT_TRUE(log.has("activate_menu_item: invalid slot 0")) << log.text();
  EXPECT_EQ(ISTAG(5, 0), 0) << "nothing done";
}

}  // namespace
