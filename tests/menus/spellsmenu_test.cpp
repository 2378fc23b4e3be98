#include "menus/spellsmenu.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "input/keys.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/spelllists.h"
#include "state/tags.h"
#include "support/fakesound.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kAccept = 10, kCancel = 11, kCursor = 12;
constexpr int32_t kHeal = 0, kFire = 1, kMend = 2;

// What the fake target picker was asked, and the fake clock when it was.
struct PickerCall {
  int32_t attack, learn, user;
  std::string caption;
  int32_t x_offset;
  bool apply;
  double at;
  bool operator==(const PickerCall& o) const {
    return attack == o.attack && learn == o.learn && user == o.user && caption == o.caption &&
           x_offset == o.x_offset && apply == o.apply;
  }
};
std::ostream& operator<<(std::ostream& os, const PickerCall& c) {
  return os << "{" << c.attack << " " << c.learn << " " << c.user << " '" << c.caption << "' " << c.x_offset << " "
            << c.apply << "}";
}
std::vector<PickerCall> picker_calls;
bool picker_answer = true;
bool fake_picker(int32_t attack, int32_t learn, int32_t user, const std::string& caption, int32_t x_offset,
                 bool apply) {
  picker_calls.push_back({attack, learn, user, caption, x_offset, apply, uitest::now_s});
  return picker_answer;
}
int32_t npc_updates = 0;

// Heroes (party slot = hero id):
// 0 Ann: battle menu junk, list 2, list 0, list 3, list 1; 0 "Magic" (Heal,
//   Fire), 1 unnamed, 2 "Skills" of level MP (Mend in cell 7), 3 "Luck" random.
// 1 Bo: lists 0 "White" (empty) and 1 "Black" (Heal); hide_empty_lists as asked.
// 2 Cy: five menu entries naming lists 0, 1, 2, 3, 0, all named.
// 3 Dee: no lists; the battle menu names a list 7.
// Attacks: 0 Heal (5 MP, outside battle), 1 Fire (3 MP, battle only), 2 Mend
// (level MP, outside battle).
class SpellsMenuTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    gamedata_game.gen[genHighestAttack] = 2;
    const AttackLumps atk = attack_lumps({spell_attack_buffer("Heal", "Restores HP", 5, true),
                                          spell_attack_buffer("Fire", "Burns a foe", 3, false),
                                          spell_attack_buffer("Mend", "Knits wounds", 0, true)});
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                  .add_lump("quest.dt6", atk.dt6)
                  .add_lump("attack.bin", atk.attack_bin)
                  .write_rpgdir(workingdir),
              "");
    write_heroes(false);
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    for (int32_t slot = 0; slot < 4; ++slot) {
      HeroState& h = GAMESTATE.party[slot];
      h.id = slot;
      h.name = std::vector<std::string>{"Ann", "Bo", "Cy", "Dee"}[static_cast<size_t>(slot)];
      for (int32_t s = 0; s < 12; ++s) h.base[s] = h.cur[s] = h.max[s] = 10;
      h.cur[1] = 12;
      h.max[1] = 20;
    }
    GAMESTATE.party[0].spells[0][0] = kHeal + 1;
    GAMESTATE.party[0].spells[0][1] = kFire + 1;
    GAMESTATE.party[0].spells[2][7] = kMend + 1;
    GAMESTATE.party[0].level_mp[2] = 1;
    GAMESTATE.party[1].spells[1][4] = kHeal + 1;
    picker_calls.clear();
    picker_answer = true;
    spells_menu_picker_seam = &fake_picker;
    npc_updates = 0;
    tag_hooks.VISNPC = [] { ++npc_updates; };
    fakesound::calls.clear();
  }
  void TearDown() override {
    if (st_.page >= 0) SPELLS_MENU_CLOSE(st_);
    UiTest::TearDown();
  }
  void write_heroes(bool bo_hides_empty) {
    const std::vector<Tree> heroes = {
        spell_lists_hero_node(0, "Ann", {-1, 2, 0, 3, 1},
                              {{0, "Magic", 0}, {1, "", 0}, {2, "Skills", 1}, {3, "Luck", 2}}),
        spell_lists_hero_node(1, "Bo", {0, 1}, {{0, "White", 0}, {1, "Black", 0}}, bo_hides_empty),
        spell_lists_hero_node(2, "Cy", {0, 1, 2, 3, 0}, {{0, "A", 0}, {1, "B", 0}, {2, "C", 1}, {3, "D", 0}}),
        spell_lists_hero_node(3, "Dee", {7}, {}),
    };
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump(heroes));
    CLOSE_HEROES_RELD();
  }
  // The list records as "name:list:type", the names trimmed.
  static std::vector<std::string> lists(const OLDSPELLSMENU_STATE& st) {
    std::vector<std::string> out;
    for (int32_t i = 0; i <= st.count; ++i) {
      const SpellsMenuList& r = st.lists[i];
      EXPECT_EQ(r.name.size(), 10u) << r.name;
      out.push_back(r.name.substr(0, r.name.find_last_not_of(' ') + 1) + ":" + std::to_string(r.list) + ":" +
                    std::to_string(r.type));
    }
    return out;
  }
  void open(int32_t slot) {
    SPELLS_MENU_OPEN(st_, slot);
    fakesound::calls.clear();
  }
  // One tick with these keys newly down.
  void tick(std::vector<int32_t> scancodes) {
    press_now(scancodes);
    SPELLS_MENU_TICK(st_);
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }

  OLDSPELLSMENU_STATE st_;
  fakesound::FakeSoundRig sound_;
};

TEST_F(SpellsMenuTest, ListsFollowTheBattleMenu) {
  struct Case {
    const char* what;
    int32_t slot;
    bool hide_empty;
    std::vector<std::string> lists;
  };
  const Case cases[] = {
      {"list 2 before 0; random and unnamed lists left out", 0, false, {"Skills:2:1", "Magic:0:0", "EXIT:-1:-1"}},
      {"an empty list shown", 1, false, {"White:0:0", "Black:1:0", "EXIT:-1:-1"}},
      {"an empty list hidden", 1, true, {"Black:1:0", "EXIT:-1:-1"}},
      {"five lists named: four kept, EXIT last", 2, false, {"A:0:0", "B:1:0", "C:2:1", "D:3:0", "EXIT:-1:-1"}},
      {"no lists", 3, false, {"EXIT:-1:-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_heroes(c.hide_empty);
    LogWatch log;
    OLDSPELLSMENU_STATE st;
    st.hero = c.slot;
    SPELLS_MENU_REFRESH_HERO(st);
    EXPECT_EQ(lists(st), c.lists);
    EXPECT_EQ(st.count + 1, static_cast<int32_t>(c.lists.size()));
    const std::string text = log.text();
    const std::string line = "in spells_menu_refresh_hero: unexpected node hero_node:/battle_menus/junk";
    size_t lines = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, c.slot == 0 ? 1u : 0u);
    EXPECT_EQ(log.has("in spells_menu_refresh_hero: bad spell list index 7"), c.slot == 3);
  }
}

TEST_F(SpellsMenuTest, CountAvailableSpellsCountsFilledEntries) {
  GAMESTATE.party[5].spells[3] = {};
  for (int32_t entry : {0, 5, 23}) GAMESTATE.party[5].spells[3][entry] = kHeal + 1;
  EXPECT_EQ(COUNT_AVAILABLE_SPELLS(5, 3), 3);
  EXPECT_EQ(COUNT_AVAILABLE_SPELLS(5, 2), 0);
}

TEST_F(SpellsMenuTest, SpellRecordsOfAList) {
  OLDSPELLSMENU_STATE st;
  st.hero = 0;
  st.list_cursor = 1;  // Magic
  SPELLS_MENU_REFRESH_HERO(st);
  EXPECT_EQ(st.spells[0].attack, kHeal);
  EXPECT_EQ(st.spells[0].name, "Heal      ");
  EXPECT_EQ(st.spells[0].desc, "Restores HP");
  EXPECT_EQ(st.spells[0].cost, "5  12/20");  // the game names no stats
  EXPECT_TRUE(st.spells[0].can_use);
  // Without the outside-battle bit: listed and priced, never usable.
  EXPECT_EQ(st.spells[1].attack, kFire);
  EXPECT_EQ(st.spells[1].name, "Fire      ");
  EXPECT_EQ(st.spells[1].cost, "3  12/20");
  EXPECT_FALSE(st.spells[1].can_use);
  EXPECT_EQ(st.spells[2].attack, -1);
  EXPECT_EQ(st.spells[2].name, std::string(10, ' '));
  EXPECT_EQ(st.spells[2].cost, "");
  EXPECT_FALSE(st.spells[2].can_use);

  // The level-MP list: cell 7 is row 2, priced and tested on level 2.
  st.list_cursor = 0;
  SPELLS_MENU_REFRESH_LIST(st);
  EXPECT_EQ(st.spells[7].attack, kMend);
  EXPECT_EQ(st.spells[7].cost, "Level MP 3: 1");
  EXPECT_TRUE(st.spells[7].can_use);
  GAMESTATE.party[0].level_mp[2] = 0;
  GAMESTATE.party[0].level_mp[1] = 5;
  SPELLS_MENU_REFRESH_LIST(st);
  EXPECT_EQ(st.spells[7].cost, "Level MP 3: 0");
  EXPECT_FALSE(st.spells[7].can_use);
  // EXIT changes nothing: the records keep the last list.
  st.list_cursor = 2;
  SPELLS_MENU_REFRESH_LIST(st);
  EXPECT_EQ(st.spells[7].attack, kMend);
}

TEST_F(SpellsMenuTest, HeroChangeSkipsEmptySlotsAndMovesTheCursorOntoExit) {
  write_heroes(true);  // Bo shows one list
  GAMESTATE.party[2].id = -1;
  open(0);
  tick({SC_DOWN});  // Magic
  ASSERT_EQ(st_.list_cursor, 1);
  tick({SC_RIGHT});  // Bo: one list, the cursor on EXIT
  EXPECT_EQ(st_.hero, 1);
  EXPECT_EQ(st_.count, 1);
  EXPECT_EQ(st_.list_cursor, 1);
  tick({SC_RIGHT});  // slot 2 is empty
  EXPECT_EQ(st_.hero, 3);
  tick({SC_LEFT});
  EXPECT_EQ(st_.hero, 1);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kCursor, kCursor, kCursor, kCursor}));
  // Up from the first list wraps to EXIT; use there leaves.
  ASSERT_EQ(st_.list_cursor, 0);
  tick({SC_UP});
  EXPECT_EQ(st_.list_cursor, 1);
  EXPECT_FALSE(st_.quit);
  tick({SC_ENTER});
  EXPECT_TRUE(st_.quit);
}

TEST_F(SpellsMenuTest, SpellModeCursorMoves) {
  struct Case {
    int32_t from, key, to;
  };
  const Case cases[] = {
      {0, SC_UP, 24},        {1, SC_UP, 24},         {2, SC_UP, 24},        {24, SC_UP, 21},
      {7, SC_UP, 4},         {21, SC_DOWN, 24},      {22, SC_DOWN, 24},     {23, SC_DOWN, 24},
      {24, SC_DOWN, 0},      {4, SC_DOWN, 7},        {3, SC_LEFT, 5},       {4, SC_LEFT, 3},
      {5, SC_RIGHT, 3},      {3, SC_RIGHT, 4},       {22, SC_PAGE_UP, 1},   {1, SC_PAGE_DOWN, 22},
      {18, SC_PAGE_DOWN, 21}, {24, SC_LEFT, 24},     {24, SC_PAGE_UP, 24},
  };
  open(0);
  st_.list_cursor = 1;
  SPELLS_MENU_REFRESH_LIST(st_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    st_.mode = 1;
    st_.cursor = c.from;
    fakesound::calls.clear();
    tick({c.key});
    EXPECT_EQ(st_.cursor, c.to);
    EXPECT_EQ(st_.mode, 1);
    EXPECT_EQ(sounds(), c.from == c.to ? std::vector<int32_t>{} : std::vector<int32_t>{kCursor});
  }
  EXPECT_TRUE(picker_calls.empty());
}

TEST_F(SpellsMenuTest, UseEntersSpellModeAndCancelLeavesIt) {
  open(0);
  tick({SC_ENTER});
  EXPECT_EQ(st_.mode, 1);
  EXPECT_EQ(st_.cursor, 0);
  tick({SC_ESC});
  EXPECT_EQ(st_.mode, 0);
  EXPECT_FALSE(st_.quit);
  // The cancel button returns to list mode too.
  tick({SC_ENTER});
  st_.cursor = 24;
  tick({SC_ENTER});
  EXPECT_EQ(st_.mode, 0);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCancel, kAccept, kCancel}));
  EXPECT_TRUE(picker_calls.empty());
}

// Menu 0's Heal cast: down to Magic, use, use; the picker applies, the cost
// is paid and the picker opens again at once; with 2 MP left the third cast
// is refused. Esc, Esc.
TEST_F(SpellsMenuTest, CastingRepeatsUntilTheSpellCantBePaid) {
  play(uitest::taps({{2, SC_DOWN}, {4, SC_ENTER}, {6, SC_ENTER}, {10, SC_ESC}, {12, SC_ESC}}));
  OLD_SPELLS_MENU(0);
  const PickerCall heal{kHeal, -1, 0, "Heal      ", 36, true, 0};
  ASSERT_EQ(picker_calls, (std::vector<PickerCall>{heal, heal}));
  EXPECT_EQ(picker_calls[1].at, picker_calls[0].at);  // no tick's wait between them
  EXPECT_EQ(GAMESTATE.party[0].cur[1], 2);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCursor, kAccept, kCancel, kCancel, kCancel}));
  EXPECT_TRUE(state_game.check_for_death);
  EXPECT_GE(npc_updates, 1);
}

TEST_F(SpellsMenuTest, ARefusedCastAndAClosingWithNothingCast) {
  picker_answer = false;
  play(uitest::taps({{2, SC_DOWN}, {4, SC_ENTER}, {6, SC_ENTER}, {8, SC_ESC}, {10, SC_ESC}}));
  OLD_SPELLS_MENU(0);
  EXPECT_EQ(picker_calls.size(), 1u);
  EXPECT_EQ(GAMESTATE.party[0].cur[1], 12);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCursor, kAccept, kCancel, kCancel, kCancel}));

  // A hero without lists: use on EXIT leaves; the closing still asks for the
  // death check and refreshes the tags.
  state_game.check_for_death = false;
  npc_updates = 0;
  fakesound::calls.clear();
  play(uitest::taps({{2, SC_ENTER}}));
  OLD_SPELLS_MENU(3);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCancel}));
  EXPECT_TRUE(state_game.check_for_death);
  EXPECT_EQ(npc_updates, 1);
}

// Geometry and colours on a 320x200 screen: small UI colours are their role
// numbers; box style 1's background is 21, style 2's 22.
TEST_F(SpellsMenuTest, PaintedGeometryAndColours) {
  gamedata_run.boxlook[1].bgcol = 21;
  gamedata_run.boxlook[2].bgcol = 22;
  open(0);
  st_.list_cursor = 1;
  SPELLS_MENU_REFRESH_LIST(st_);
  st_.mode = 1;
  st_.cursor = 1;  // Fire: not usable
  CLEARPAGE(st_.page, 0);
  SPELLS_MENU_PAINT(st_);
  const Frame* fr = vpages[st_.page];
  auto at = [fr](int32_t x, int32_t y) { return static_cast<int32_t>(fr->image[y * fr->pitch + x]); };
  // The selected list (row 1, y 35) in spell mode: menu item on Highlight B.
  EXPECT_EQ(at(16, 35), gamedata_run.uilook[1]);  // a block of "Magic"'s M
  EXPECT_EQ(at(16 + 8 * 9, 35), gamedata_run.uilook[8]);  // a padding blank shows the background
  // The cursor's cell (column 1, row 0 at 116, 90): unusable, so menu item on Highlight A.
  EXPECT_EQ(at(116, 90), gamedata_run.uilook[1]);
  EXPECT_EQ(at(116 + 8 * 9, 90), gamedata_run.uilook[7]);
  // Heal, usable, unselected (12, 90); Mend isn't in this list.
  EXPECT_EQ(at(12, 90), gamedata_run.uilook[1]);
  // The dividers.
  EXPECT_EQ(at(100, 155), 22);
  // The cost "3  12/20" ends at x 311; the description at (9, 158).
  EXPECT_EQ(at(310, 171), gamedata_run.uilook[15]);
  EXPECT_EQ(at(311 - 64, 171), gamedata_run.uilook[15]);
  EXPECT_NE(at(311 - 65, 171), gamedata_run.uilook[15]);
  EXPECT_EQ(at(9, 158), gamedata_run.uilook[15]);
  // The cancel text (not under the cursor) at (9, 171).
  EXPECT_EQ(at(9, 171), gamedata_run.uilook[1]);

  // Heal under the cursor flashes between roles 3 and 4.
  st_.cursor = 0;
  for (int32_t tog : {0, 1}) {
    st_.tog = tog;
    SPELLS_MENU_PAINT(st_);
    EXPECT_EQ(at(12, 90), gamedata_run.uilook[3 + tog]);
  }
}

TEST_F(SpellsMenuTest, NoListsShowTheNoSpellsLine) {
  open(3);
  CLEARPAGE(st_.page, 0);
  SPELLS_MENU_PAINT(st_);
  // "Dee has no spells" is 17 characters: edged text centred on 160 at y 120.
  const Frame* fr = vpages[st_.page];
  auto at = [fr](int32_t x, int32_t y) { return static_cast<int32_t>(fr->image[y * fr->pitch + x]); };
  EXPECT_EQ(at(160 - 68 + 4, 124), gamedata_run.uilook[13]);
  EXPECT_EQ(at(160 + 68 - 4, 124), gamedata_run.uilook[13]);
  EXPECT_NE(at(160 + 68 + 4, 124), gamedata_run.uilook[13]);
  EXPECT_EQ(st_.lists[0].list, -1);
}

// Mouse cases, on the 320x200 screen and on a 640x400 one whose view sits
// at (160, 100).
TEST_F(SpellsMenuTest, MouseRegions) {
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  for (int32_t size : {320, 640}) {
    SCOPED_TRACE("screen " + std::to_string(size));
    if (size == 640) RESIZEPAGE(vpage, 640, 400);
    const XYPair off = size == 640 ? XYPair{160, 100} : XYPair{0, 0};
    auto move = [&](int32_t x, int32_t y) {
      uitest::mouse.x = x + off.x;
      uitest::mouse.y = y + off.y;
    };
    auto click = [&](int32_t mask) {
      uitest::mouse_down(mask);
      tick({});
      uitest::mouse_up(mask);
      tick({});
    };
    if (st_.page >= 0) SPELLS_MENU_CLOSE(st_);
    GAMESTATE.party[0].cur[1] = 12;
    picker_calls.clear();
    open(0);
    // The hover test.
    move(12 + 104 + 3, 90 + 8 + 2);
    tick({});
    EXPECT_EQ(SPELLS_MENU_CONTROL_HOVER(), 4);
    move(10, 172);
    tick({});
    EXPECT_EQ(SPELLS_MENU_CONTROL_HOVER(), 24);
    move(2, 2);
    tick({});
    EXPECT_EQ(SPELLS_MENU_CONTROL_HOVER(), -1);

    // A held press on row 1 moves the list cursor and shows its spells; the
    // release over it enters spell mode.
    move(20, 36);
    tick({});
    fakesound::calls.clear();
    uitest::mouse_down(1);
    tick({});
    EXPECT_EQ(st_.list_cursor, 1);
    EXPECT_EQ(st_.spells[0].attack, kHeal);
    EXPECT_EQ(st_.mode, 0);
    uitest::mouse_up(1);
    tick({});
    EXPECT_EQ(st_.mode, 1);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{kCursor, kAccept}));
    // In spell mode: a left click on a cell moves the cursor, a second casts.
    move(12 + 3, 90 + 2);
    tick({});
    st_.cursor = 2;
    click(1);
    EXPECT_EQ(st_.cursor, 0);
    EXPECT_TRUE(picker_calls.empty());
    click(1);
    EXPECT_EQ(picker_calls.size(), 1u);
    tick({});  // the repeat casts again
    EXPECT_EQ(picker_calls.size(), 2u);
    tick({});  // 2 MP left: refused
    EXPECT_EQ(picker_calls.size(), 2u);
    EXPECT_EQ(st_.repeat, 0);
    // A right click outside the cells (between two columns) returns to list mode.
    move(110, 120);
    tick({});
    click(2);
    EXPECT_EQ(st_.mode, 0);
    EXPECT_FALSE(st_.quit);
    // A click in the grid enters spell mode silently, on the cell under it.
    move(12 + 104 * 2 + 3, 90 + 8 * 3 + 2);
    tick({});
    fakesound::calls.clear();
    click(1);
    EXPECT_EQ(st_.mode, 1);
    EXPECT_EQ(st_.cursor, 11);
    EXPECT_EQ(sounds(), std::vector<int32_t>{});
    // The hero name box: back to list mode on the next hero.
    move(200, 35);
    tick({});
    click(1);
    EXPECT_EQ(st_.mode, 0);
    EXPECT_EQ(st_.hero, 1);
    // In list mode a right click outside the rows and the grid leaves.
    move(200, 60);
    tick({});
    click(2);
    EXPECT_TRUE(st_.quit);
    // And a left click outside every box leaves too.
    st_.quit = false;
    move(2, 2);
    tick({});
    click(1);
    EXPECT_TRUE(st_.quit);
  }
}

}  // namespace
