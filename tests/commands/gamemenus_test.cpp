/*
 * Runs the menu script commands by number and checks three things: the value returned, the errors
 * reported, and the state left in state_play. SetUp writes two small menus to disk, and the tests
 * open them through run_command, then look at the stack with more commands or directly. Handles
 * join the two views: a command returns one, FIND_MENU_HANDLE turns it into a stack position, and
 * that position indexes both open_menus and open_menu_states. Statements in a test build on each
 * other, because each command acts on the stack the earlier ones left.
 */
#include "commands/partytest.h"

#include "gamedata/binsize.h"
#include "gamedata/menudef.h"
#include "map/menustack.h"
#include "script/menuhandles.h"
#include "state/menustack.h"
#include "state/plotstr.h"
#include "support/menulumps.h"
#include "ui/gamemenus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace partytest;

// Ids handed to run_command. The eight from 517 on are the ones SetUp adds to the name table,
// because an error report begins with the command's name.
constexpr int32_t kOpenmenu = 274, kReadmenuint = 275, kWritemenuint = 276, kReadmenuitemint = 277,
                  kWritemenuitemint = 278, kCreatemenu = 279, kClosemenu = 280, kTopmenu = 281,
                  kBringmenuforward = 282, kAddmenuitem = 283, kDeletemenuitem = 284, kGetmenuitemcaption = 285,
                  kSetmenuitemcaption = 286, kBottommenu = 289, kPreviousmenu = 290, kNextmenu = 291,
                  kMenuitembyslot = 292, kPreviousmenuitem = 293, kNextmenuitem = 294, kSelectedmenuitem = 295,
                  kSelectmenuitem = 296, kParentmenu = 297, kGetmenuid = 298, kSwapmenuitems = 299,
                  kFindmenuitemcaption = 300, kFindmenuid = 301, kMenuisopen = 302, kMenuitemslot = 303,
                  kUsemenuitem = 432, kMenuitembytrueslot = 517, kMenuitemtrueslot = 518, kMenuitematpixel = 619,
                  kMenuitemselectable = 671, kMenuitemdisabled = 672, kMenuitemvisible = 673,
                  kMenuitemcount = 688, kVisiblemenuitemcount = 689;
// Nothing in the set-up turns kHiddenTag on, so B starts out disabled. kUsedTag is separate, so
// finding it on shows that Z was used.
constexpr int32_t kHiddenTag = 40, kUsedTag = 41;

// Menu 0: A, B (disabled by an off tag and hidden when disabled), C; anchored
// at its left edge. Menu 1: X (unselectable caption), Y (disabled caption),
// Z (sets a tag and closes the menu when chosen).
std::vector<MenuFill> game_menus() {
  // Each function fills one menu, and its position in the vector is the menu's id: this one is
  // opened with {0, 0}, the next with {1, 0}.
  return {[](MenuDef& m) {
            APPEND_MENU_ITEM(m, "A");
            MenuDefItem* b = APPEND_MENU_ITEM(m, "B");
            // While this tag is off B is disabled, and with the flag on the next line also hidden.
            // Hidden items go behind the shown ones, so the stored order A, B, C becomes A, C, B
            // in an open menu.
            b->tag1 = kHiddenTag;
            b->hide_when_disabled = true;
            APPEND_MENU_ITEM(m, "C");
            // The stored anchor is one more than what scripts see, so this 0 reads back as -1 at
            // offset 18.
            m.anchor_horiz = 0;
          },
          [](MenuDef& m) {
            // X and Y differ in the last argument. With 2 the item can't be selected at all; with
            // 1 it counts as disabled, yet the cursor may still be placed on it.
            APPEND_MENU_ITEM(m, "X", 0, 2);
            APPEND_MENU_ITEM(m, "Y", 0, 1);
            MenuDefItem* z = APPEND_MENU_ITEM(m, "Z");
            // These two settings give using Z two visible effects, a tag that turns on and a menu
            // that goes away, and the selection test looks for both.
            z->set_tag = kUsedTag;
            z->close_menu_on_use = true;
          }};
}

// Fixture that puts its own menus and command names in place of those from the base set-up, and
// adds helpers that go from a handle to items, captions and state. The helpers read state_play
// directly, so a test can compare what a command says with what is really there.
class GameMenuCommandsTest : public PartyCommandTest {
 protected:
  void SetUp() override {
    PartyCommandTest::SetUp();
    const MenuLumps lumps = menu_lumps(game_menus(), CURBINSIZE(binMENUS), CURBINSIZE(binMENUITEM));
    // Comes before the two writes, so that no file kept open by the base set-up is still in use
    // while menus.bin and menuitem.bin are replaced.
    close_lazily_closed_files();
    write_file_bytes(workingdir + "/menus.bin", lumps.menus);
    write_file_bytes(workingdir + "/menuitem.bin", lumps.items);
    // The highest valid id, not a count: menus 0 and 1 exist, so opening menu 2 is refused.
    gamedata_game.gen[genHighestMenu] = 1;
    // Bytes divided by the record size give the number of records, and one less is the last index:
    // six records would give 5. The size used here must be the one the lump was built with above.
    gamedata_game.gen[genHighestMenuItem] = static_cast<int32_t>(lumps.items.size()) / CURBINSIZE(binMENUITEM) - 1;
    // Called once the lumps and the highest ids are in place, since those describe the menus the
    // tests go on to open.
    INIT_GAME_MENU_SET();
    // Cursor memory is global and outlives a test, so a position remembered by an earlier one must
    // not decide where the cursor starts here.
    RESET_MENU_CURSOR_MEMORY();
    // Starts from the shared names because commands.bin is written anew as a whole below; a map
    // holding just the eight extra names would lose the rest.
    std::map<int32_t, std::string> names = party_command_names();
    for (const auto& [id, name] : std::map<int32_t, std::string>{{517, "menuitembytrueslot"},
                                                                 {518, "menuitemtrueslot"},
                                                                 {619, "menuitematpixel"},
                                                                 {671, "menuitemselectable"},
                                                                 {672, "menuitemdisabled"},
                                                                 {673, "menuitemvisible"},
                                                                 {688, "menuitemcount"},
                                                                 {689, "visiblemenuitemcount"}})
      names[id] = name;
    write_file_bytes(tmpdir + "commands.bin", scriptasm::commands_bin_lump(names));
  }
  void TearDown() override {
    // Menus live in the global state_play, so they are closed before the base cleans up. One left
    // open would change the answers of the next test that expects an empty stack.
    CLOSE_ALL_MENUS();
    PartyCommandTest::TearDown();
  }
  // The handle of the item captioned caption in the menu with this handle.
  static int32_t item_named(int32_t menu, const std::string& caption) {
    // A negative position means the handle names no open menu. The result is then 0, the same
    // value the commands use for no item. If captions repeat, the first match in slot order wins.
    const int32_t slot = FIND_MENU_HANDLE(menu);
    if (slot < 0) return 0;
    for (const MenuDefItem* item : state_play.open_menus[slot]->items)
      if (item->caption == caption) return item->handle;
    return 0;
  }
  // The captions of a menu in slot order.
  static std::string slots_of(int32_t menu) {
    std::string out;
    // Pass the handle of an open menu only: the position found is used as an index straight away.
    // Hidden items are included, at the end.
    for (const MenuDefItem* item : state_play.open_menus[FIND_MENU_HANDLE(menu)]->items) out += item->caption;
    return out;
  }
  // Returns a reference so that tests can clear need_update and see whether a command sets it
  // again. Look it up anew after the stack changes, since bringing a menu forward moves states to
  // other positions.
  static MenuState& state_of(int32_t menu) { return state_play.open_menu_states[FIND_MENU_HANDLE(menu)]; }
};

// Having no menu open is an ordinary situation for a script, so these queries answer 0 and the
// cases expect no report, even for a handle that names nothing.
TEST_F(GameMenuCommandsTest, WithNoMenuOpenTheStackQueriesAnswerNone) {
  run_cases({
      {"top", kTopmenu, {}, 0},
      {"bottom", kBottommenu, {}, 0},
      {"at a pixel", kMenuitematpixel, {10, 10}, 0},
      {"selected in the top menu", kSelectedmenuitem, {-1}, 0},
      {"open?", kMenuisopen, {1}, 0},
      {"find", kFindmenuid, {0}, 0},
  });
}

TEST_F(GameMenuCommandsTest, OpeningClosingAndWalkingTheStack) {
  // The second argument decides what happens if the menu is already open: 0 brings the open one
  // forward and returns its handle, 1 opens another copy.
  const int32_t first = run_command(kOpenmenu, {0, 0});
  const int32_t second = run_command(kOpenmenu, {1, 0});
  EXPECT_GT(first, 0);
  // Handles grow with each opening, which lets the test compare them by size without relying on
  // exact numbers.
  EXPECT_GT(second, first);
  // Already open: brought forward, same handle.
  EXPECT_EQ(run_command(kOpenmenu, {0, 0}), first);
  const int32_t copy = run_command(kOpenmenu, {0, 1});
  const int32_t blank = run_command(kCreatemenu, {});
  const int32_t blank2 = run_command(kCreatemenu, {});
  // Comparing three flags as one vector shows in a single failure message which of the openings
  // broke the rising order.
  EXPECT_EQ(std::vector<int32_t>({copy > first, blank > copy, blank2 > blank}), std::vector<int32_t>({1, 1, 1}));
  // Stack bottom to top: second, first, copy, blank, blank2.
  run_cases({
      {"top", kTopmenu, {}, blank2},
      {"bottom", kBottommenu, {}, second},
      {"below the bottom", kPreviousmenu, {second}, 0},
      {"above the top", kNextmenu, {blank2}, 0},
      {"one up", kNextmenu, {second}, first},
      {"one down", kPreviousmenu, {copy}, first},
      {"the highest copy", kFindmenuid, {0}, copy},
      {"a blank menu's id", kGetmenuid, {blank}, -1},
      {"a game menu's id", kGetmenuid, {second}, 1},
      {"a blank menu lets the game run", kReadmenuint, {blank, 15}, 4},
      {"bad menu id", kOpenmenu, {2, 0}, 0, {{4, "openmenu: invalid menu ID 2"}}},
      {"bad menu id to find", kFindmenuid, {-1}, 0, {{4, "findmenuid: invalid menu ID -1"}}},
      {"bad handle", kNextmenu, {99}, 0, {{5, "nextmenu: Invalid menu handle 99"}}},
  });
  // Agrees with the 4 read at offset 15 above: bit 2 of the options is allow_gameplay. A menu made
  // by a script starts with it on, while menu 0 from the game data has it off.
  EXPECT_TRUE(state_play.open_menus[FIND_MENU_HANDLE(blank)]->allow_gameplay);
  EXPECT_FALSE(state_play.open_menus[FIND_MENU_HANDLE(first)]->allow_gameplay);

  // Takes the lowest menu to the top and leaves the others in order: first, copy, blank, blank2,
  // second. That makes first the new bottom.
  EXPECT_EQ(run_command(kBringmenuforward, {second}), 0);
  EXPECT_EQ(run_command(kTopmenu, {}), second);
  EXPECT_EQ(run_command(kBottommenu, {}), first);

  // A closed menu's handle names nothing, its items' handles neither; a
  // reopened menu gets new handles.
  const int32_t x = item_named(second, "X");
  // The handle of X had to be fetched before this, as item_named finds nothing in a closed menu.
  EXPECT_EQ(run_command(kClosemenu, {second}), 0);
  run_cases({
      {"closed: no report", kMenuisopen, {second}, 0},
      {"closed menu", kReadmenuint, {second, 12}, 0, {{5, "readmenuint: Invalid menu handle " + std::to_string(second)}}},
      {"closed item", kParentmenu, {x}, 0, {{5, "parentmenu: invalid menu item handle " + std::to_string(x)}}},
      {"still open", kMenuisopen, {first}, 1},
  });
  // The new handle is above blank2, the highest given out so far, although a menu was closed in
  // between. A script still holding the old handle therefore doesn't reach the reopened menu by
  // accident.
  const int32_t reopened = run_command(kOpenmenu, {1, 0});
  EXPECT_GT(reopened, blank2);
  EXPECT_NE(item_named(reopened, "X"), x);
  EXPECT_GT(item_named(reopened, "X"), 0);
  EXPECT_EQ(run_command(kParentmenu, {item_named(reopened, "X")}), reopened);
}

// Scripts open at most 1000 menus and put at most 100000 items in one; past
// either the script gets a limit error and nothing is opened or added.
TEST_F(GameMenuCommandsTest, MenusAndItemsHaveABound) {
  while (state_play.top_menu + 1 < 999) run_command(kCreatemenu, {});
  // top_menu is the index of the highest menu, so the count is one more. The loop stops at 999
  // open menus, which leaves room for exactly this one.
  const int32_t last = run_command(kOpenmenu, {0});
  EXPECT_NE(last, 0);
  EXPECT_EQ(state_play.top_menu + 1, 1000);
  EXPECT_TRUE(reports.empty());
  const std::vector<Report> too_many = {
      {6, COMMANDNAME(kCreatemenu) + ": scripts may open at most 1000 menus at once"}};
  EXPECT_EQ(run_command(kCreatemenu, {}), 0);
  EXPECT_EQ(reports, too_many);
  EXPECT_EQ(run_command(kOpenmenu, {0, 1}), 0) << "a second copy needs room";
  // Still one report and not two, because run_command starts with an empty list each time. For the
  // same reason the list is empty again after the next call, which succeeds.
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(run_command(kOpenmenu, {0}), last) << "an open menu only comes forward";
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(state_play.top_menu + 1, 1000);

  // With 1000 menus open createmenu would be refused, so the stack is emptied before the item
  // limit is tried on a new menu.
  CLOSE_ALL_MENUS();
  const int32_t menu = run_command(kCreatemenu, {});
  // ASSERT ends the test at the first refused item, and the index printed with it tells how many
  // had been accepted. With EXPECT a low limit would print thousands of failures.
  for (int32_t i = 0; i < 100000; i++) ASSERT_NE(run_command(kAddmenuitem, {menu}), 0) << i;
  EXPECT_EQ(run_command(kAddmenuitem, {menu}), 0);
  // The extra parentheses keep the commas inside the braces from being taken as separators of the
  // macro's arguments.
  EXPECT_EQ(reports,
            (std::vector<Report>{{6, COMMANDNAME(kAddmenuitem) + ": a menu may hold at most 100000 items"}}));
}

// Writes each integer field through its offset and reads it back, first for a menu and then for an
// item. Offsets that hold packed flags or an anchor are also compared with the stored struct,
// because there the script's value and the stored one differ in form.
TEST_F(GameMenuCommandsTest, MenuAndItemFieldsByOffset) {
  const int32_t menu = run_command(kOpenmenu, {0, 0});
  EXPECT_EQ(run_command(kReadmenuint, {menu, 18}), -1);  // anchored left
  struct Field {
    int32_t offset, value;
  };
  // Offset 15 is left out because it packs flags and is tried on its own below, and 26 because it
  // isn't a valid offset.
  for (const Field& f : std::vector<Field>{{12, 3}, {13, 7}, {14, 5}, {16, -9}, {17, 11}, {18, 1}, {19, -1},
                                           {20, 0}, {21, 4}, {22, 30}, {23, 2}, {24, 77}, {25, 2}, {27, 6}, {28, 9}}) {
    SCOPED_TRACE(f.offset);
    // Cleared before each write, so that the 1 found afterwards comes from this write and not from
    // the one before.
    state_of(menu).need_update = 0;
    EXPECT_EQ(run_command(kWritemenuint, {menu, f.offset, f.value}), 0);
    EXPECT_EQ(state_of(menu).need_update, 1);
    EXPECT_EQ(run_command(kReadmenuint, {menu, f.offset}), f.value);
    EXPECT_TRUE(reports.empty());
  }
  const MenuDef& def = *state_play.open_menus[FIND_MENU_HANDLE(menu)];
  // The loop wrote 1 at offset 18, which is stored as 2, just as the stored 0 was read as -1 at
  // the start.
  EXPECT_EQ(def.anchor_horiz, 2);  // kept plus 1
  EXPECT_EQ(def.esc_menu, 2);

  // Options: bits 0-10 all written, higher bits ignored.
  ASSERT_EQ(run_command(kWritemenuint, {menu, 15, 0x7ff}), 0);
  EXPECT_EQ(run_command(kReadmenuint, {menu, 15}), 0x7ff);
  // Bits 2 and 11 are written over a value with all of bits 0 to 10 set. Bit 11 (0x800) is dropped
  // and the other bits go back to 0, so 4 is read: a write replaces the options and doesn't add to
  // them.
  ASSERT_EQ(run_command(kWritemenuint, {menu, 15, 4 | 0x800}), 0);
  EXPECT_EQ(run_command(kReadmenuint, {menu, 15}), 4);
  EXPECT_TRUE(def.allow_gameplay);
  EXPECT_FALSE(def.fuzzy_box || def.remember_cursor || def.cannot_close);

  // Cleared so that the flag seen after these cases can't stem from the option writes above.
  state_of(menu).need_update = 0;
  run_cases({
      {"offset 26", kReadmenuint, {menu, 26}, 0, {{5, "readmenuint: read_menu_int: 26 is an invalid integer offset"}}},
      {"offset 11", kReadmenuint, {menu, 11}, 0, {{5, "readmenuint: read_menu_int: 11 is an invalid integer offset"}}},
      {"write offset 29", kWritemenuint, {menu, 29, 1}, 0,
       {{5, "writemenuint: write_menu_int: 29 is an invalid integer offset"}}},
  });
  EXPECT_EQ(state_of(menu).need_update, 1);  // set even by a refused write

  const int32_t a = item_named(menu, "A");
  // Offset 28 packs flags. Its 6 is 2 + 4, bits 1 and 2, which turn up below as close_menu_on_use
  // and skip_close_script, while hide_when_disabled stays off.
  for (const Field& f : std::vector<Field>{{22, 4}, {23, 12}, {24, -5}, {25, 6}, {26, 7}, {27, 8}, {29, 1},
                                           {30, 2}, {31, 3}, {32, 15}, {33, 16}, {28, 6}}) {
    SCOPED_TRACE(f.offset);
    state_of(menu).need_update = 0;
    EXPECT_EQ(run_command(kWritemenuitemint, {a, f.offset, f.value}), 0);
    EXPECT_EQ(state_of(menu).need_update, 1);
    EXPECT_EQ(run_command(kReadmenuitemint, {a, f.offset}), f.value);
    EXPECT_TRUE(reports.empty());
  }
  const MenuDefItem& item = *state_play.open_menus[FIND_MENU_HANDLE(menu)]->items[0];
  // These three come from offsets 29, 30 and 31, written with 1, 2 and 3 in the loop.
  EXPECT_EQ(item.extra, (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_FALSE(item.hide_when_disabled);
  EXPECT_TRUE(item.close_menu_on_use && item.skip_close_script);
  // The loop covered offsets 22 to 33 without a gap, so 21 and 34 are the nearest invalid ones on
  // either side.
  run_cases({
      {"item offset 21", kReadmenuitemint, {a, 21}, 0,
       {{5, "readmenuitemint: read_menu_item_int: 21 is an invalid integer offset"}}},
      {"item offset 34", kWritemenuitemint, {a, 34, 1}, 0,
       {{5, "writemenuitemint: write_menu_item_int: 34 is an invalid integer offset"}}},
      {"bad item", kReadmenuitemint, {0, 22}, 0, {{5, "readmenuitemint: invalid menu item handle 0"}}},
  });
}

// Tells two numberings apart. A slot counts items as the open menu orders them, hidden ones last;
// a true slot counts them as stored. With B hidden the slots are A 0, C 1, B 2, and the true slots
// A 0, B 1, C 2.
TEST_F(GameMenuCommandsTest, SlotsTrueSlotsAndCounts) {
  const int32_t menu = run_command(kOpenmenu, {0, 0});
  const int32_t a = item_named(menu, "A"), b = item_named(menu, "B"), c = item_named(menu, "C");
  // An ASSERT, because the slot numbers in the cases below mean nothing if the order isn't this
  // one.
  ASSERT_EQ(slots_of(menu), "ACB");  // B is hidden
  run_cases({
      {"a hidden slot, shown only", kMenuitembyslot, {menu, 2, 1}, 0},
      {"a hidden slot", kMenuitembyslot, {menu, 2, 0}, b},
      {"past the last slot", kMenuitembyslot, {menu, 3, 0}, 0},
      {"a negative slot", kMenuitembyslot, {menu, -1, 0}, 0},
      {"B's slot", kMenuitemslot, {b}, 2},
      {"B's true slot", kMenuitemtrueslot, {b}, 1},
      {"true slot 1", kMenuitembytrueslot, {menu, 1}, b},
      {"true slot 0", kMenuitembytrueslot, {menu, 0}, a},
      {"past the items", kMenuitembytrueslot, {menu, 3}, 0},
      {"negative", kMenuitembytrueslot, {menu, -1}, 0},
      {"after A, shown", kNextmenuitem, {a, 1}, c},
      {"after C, shown only: B's slot is hidden", kNextmenuitem, {c, 1}, 0},
      {"after C", kNextmenuitem, {c, 0}, b},
      {"before A", kPreviousmenuitem, {a, 0}, 0},
      {"before B", kPreviousmenuitem, {b, 1}, c},
      {"count", kMenuitemcount, {menu}, 3},
      {"shown count", kVisiblemenuitemcount, {menu}, 2},
      {"parent", kParentmenu, {b}, menu},
      {"bad menu", kMenuitemcount, {0}, 0, {{5, "menuitemcount: Invalid menu handle 0"}}},
  });

  // Added after the last shown item; its true slot is the end of the list.
  state_of(menu).need_update = 0;
  // The slot order becomes A, C, D, B: D takes slot 2 and pushes the hidden B to 3, while its true
  // slot is 3, behind C.
  const int32_t d = run_command(kAddmenuitem, {menu});
  EXPECT_GT(d, c);
  EXPECT_EQ(state_of(menu).need_update, 1);
  EXPECT_EQ(run_command(kMenuitemslot, {d}), 2);
  EXPECT_EQ(run_command(kMenuitemslot, {b}), 3);
  EXPECT_EQ(run_command(kMenuitemtrueslot, {d}), 3);
  EXPECT_EQ(run_command(kMenuitemcount, {menu}), 4);

  // B shown once its tag is on: map mode's re-evaluation puts it back in place.
  SETTAG(kHiddenTag, true);
  // With B shown again the order is A, B, C, D, and slots and true slots agree.
  UPDATE_MENU_ITEMS();
  EXPECT_EQ(run_command(kMenuitemslot, {b}), 1);
  EXPECT_EQ(run_command(kMenuitemvisible, {b}), 1);

  // Taking out the first item moves both numberings down by one: B goes from slot 1 to 0 and D
  // from true slot 3 to 2.
  EXPECT_EQ(run_command(kDeletemenuitem, {a}), 0);
  EXPECT_EQ(run_command(kMenuitemslot, {b}), 0);
  EXPECT_EQ(run_command(kMenuitemtrueslot, {d}), 2);
  // 0 is also the answer for a real first slot, so the report is what tells a dead handle from
  // slot 0.
  EXPECT_EQ(run_command(kMenuitemslot, {a}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, "menuitemslot: invalid menu item handle " + std::to_string(a)}}));
}

TEST_F(GameMenuCommandsTest, CaptionsThroughStringRegisters) {
  const int32_t menu = run_command(kOpenmenu, {0, 0});
  const int32_t other = run_command(kOpenmenu, {1, 0});
  const int32_t a = item_named(menu, "A"), b = item_named(menu, "B"), c = item_named(menu, "C");
  // The commands take the number of a string register, not text, so captions go in and out through
  // plotstr.
  state_play.plotstr[3].str = "Same";
  ASSERT_EQ(run_command(kSetmenuitemcaption, {a, 3}), 0);
  ASSERT_EQ(run_command(kSetmenuitemcaption, {b, 3}), 0);
  // With the same caption on all three items, the handle returned by a search shows which one it
  // stopped at.
  ASSERT_EQ(run_command(kSetmenuitemcaption, {c, 3}), 0);
  ASSERT_EQ(run_command(kGetmenuitemcaption, {c, 4}), 0);
  EXPECT_EQ(state_play.plotstr[4].str, "Same");
  state_play.plotstr[5].str = "same";
  // The search takes the menu, a register, the item to start after (0 for none) and a shown-only
  // flag. It follows slot order A, C, B, so B comes after C although it is stored before it. Mixed
  // bad arguments show which check runs first: the string in a search, the item handle in the
  // caption commands.
  run_cases({
      {"from the first slot", kFindmenuitemcaption, {menu, 3, 0, 0}, a},
      {"after A", kFindmenuitemcaption, {menu, 3, a, 0}, c},
      {"after C: the hidden B", kFindmenuitemcaption, {menu, 3, c, 0}, b},
      {"after C, shown only", kFindmenuitemcaption, {menu, 3, c, 1}, 0},
      {"after the last match", kFindmenuitemcaption, {menu, 3, b, 0}, 0},
      {"case counts", kFindmenuitemcaption, {menu, 5, 0, 0}, 0},
      {"after an item of another menu", kFindmenuitemcaption, {menu, 3, item_named(other, "X"), 0}, 0,
       {{5, "find menu item caption: 'search after' menu item doesn't belong to the same menu"}}},
      {"string first", kFindmenuitemcaption, {0, 100, 0, 0}, 0, {{4, "findmenuitemcaption: invalid string ID 100"}}},
      {"then the menu", kFindmenuitemcaption, {0, 3, 0, 0}, 0, {{5, "findmenuitemcaption: Invalid menu handle 0"}}},
      {"handle first", kGetmenuitemcaption, {0, 100}, 0, {{5, "getmenuitemcaption: invalid menu item handle 0"}}},
      {"then the string", kSetmenuitemcaption, {a, 100}, 0, {{4, "setmenuitemcaption: invalid string ID 100"}}},
  });
}

TEST_F(GameMenuCommandsTest, SelectionStateAndUse) {
  const int32_t menu = run_command(kOpenmenu, {1, 0});
  const int32_t x = item_named(menu, "X"), y = item_named(menu, "Y"), z = item_named(menu, "Z");
  // Kept so that the refused selection of X can be shown to leave the cursor where it was.
  const int32_t before = state_of(menu).pt;
  run_cases({
      {"unselectable", kSelectmenuitem, {x}, 0},
      {"X selectable?", kMenuitemselectable, {x}, 0},
      {"Y selectable?", kMenuitemselectable, {y}, 1},
      {"Y disabled?", kMenuitemdisabled, {y}, 1},
      {"Z disabled?", kMenuitemdisabled, {z}, 0},
      {"Y shown?", kMenuitemvisible, {y}, 1},
  });
  EXPECT_EQ(state_of(menu).pt, before);
  EXPECT_EQ(run_command(kSelectmenuitem, {y}), 1);  // disabled but shown
  EXPECT_EQ(state_of(menu).pt, 1);
  EXPECT_EQ(state_of(menu).need_update, 1);
  // The regular update must leave the cursor on Y, even though Y is disabled.
  UPDATE_MENU_STATES();
  EXPECT_EQ(state_of(menu).pt, 1);
  // A handle stands for that menu and -1 for the top one; with a single menu open both lead to Y.
  EXPECT_EQ(run_command(kSelectedmenuitem, {menu}), y);
  EXPECT_EQ(run_command(kSelectedmenuitem, {-1}), y);

  // Chosen as by the player: its tag set and the menu closed.
  EXPECT_EQ(run_command(kUsemenuitem, {z}), 0);
  EXPECT_TRUE(tag_on(kUsedTag));
  EXPECT_EQ(run_command(kMenuisopen, {menu}), 0);
  // For a dead handle the disabled and visible queries answer 1 and the selectable query 0. The
  // value alone looks like a real answer, so the report matters.
  run_cases({
      {"closed item: disabled", kMenuitemdisabled, {z}, 1, {{5, "menuitemdisabled: invalid menu item handle " + std::to_string(z)}}},
      {"closed item: visible", kMenuitemvisible, {z}, 1, {{5, "menuitemvisible: invalid menu item handle " + std::to_string(z)}}},
      {"closed item: selectable", kMenuitemselectable, {z}, 0,
       {{5, "menuitemselectable: invalid menu item handle " + std::to_string(z)}}},
      {"no menu", kSelectedmenuitem, {-1}, 0},
  });
}

TEST_F(GameMenuCommandsTest, SwappedItemsMoveBetweenMenusKeepingTheirHandles) {
  const int32_t m0 = run_command(kOpenmenu, {0, 0});
  const int32_t m1 = run_command(kOpenmenu, {1, 0});
  const int32_t a = item_named(m0, "A"), y = item_named(m1, "Y");
  // Both flags are cleared so that the sum of 2 further down proves that each of the two menus was
  // marked.
  state_of(m0).need_update = state_of(m1).need_update = 0;
  EXPECT_EQ(run_command(kSwapmenuitems, {a, y}), 0);
  // Each item takes over the other's stored place. Menu 0 is stored as Y, B, C and shown as Y, C,
  // B, since B is still hidden; Y is disabled too, but isn't set to hide.
  EXPECT_EQ(slots_of(m0), "YCB");
  EXPECT_EQ(slots_of(m1), "XAZ");
  EXPECT_EQ(run_command(kParentmenu, {a}), m1);
  EXPECT_EQ(run_command(kParentmenu, {y}), m0);
  EXPECT_EQ(run_command(kMenuitemtrueslot, {a}), 1);
  EXPECT_EQ(state_of(m0).need_update + state_of(m1).need_update, 2);
  // Checking ends at the first bad handle: with 0 and -4 just the 0 is reported.
  run_cases({
      {"bad first: the second unchecked", kSwapmenuitems, {0, -4}, 0, {{5, "swapmenuitems: invalid menu item handle 0"}}},
      {"bad second", kSwapmenuitems, {a, -4}, 0, {{5, "swapmenuitems: invalid menu item handle -4"}}},
  });
}

TEST_F(GameMenuCommandsTest, ItemAtAPixelOfTheDrawnMenus) {
  const int32_t m0 = run_command(kOpenmenu, {0, 0});
  // Drawing comes first because the pixel positions below are taken from the rectangle and spacing
  // of a drawn menu.
  DRAW_GAME_MENUS(vpage);
  const MenuState& s = state_of(m0);
  ASSERT_TRUE(s.has_been_drawn);
  // Four pixels inside the left edge and halfway down the second row: with a spacing of 10 that is
  // 15 below the top. The second row is C, because the hidden B takes up no row before it.
  const int32_t x = s.rect.x + 4, row1 = s.rect.y + s.spacing + s.spacing / 2;
  EXPECT_EQ(run_command(kMenuitematpixel, {x, row1}), item_named(m0, "C"));
  EXPECT_EQ(run_command(kMenuitematpixel, {x, s.rect.y + 1}), item_named(m0, "A"));
  EXPECT_EQ(run_command(kMenuitematpixel, {s.rect.x - 50, s.rect.y - 50}), 0);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
