/*
 * Drives the hero's battle menus tick by tick, with faked keys, mouse and sounds, and checks which
 * attack is queued. A test writes its hero definition, calls enter() to start the battle and build
 * the menu, then sends input through tick_with, which hands it to the command, spell or item menu
 * that menu_mode names. A choice leaves its result in the hero's attack field and switches the
 * battle to targeting; backing out leaves the attack at 0. Attacks, items and inventory are set up
 * by the fixtures, so each test changes just the part it is about.
 */
#include "battle/heromenus.h"

#include "battle/bmod.h"
#include "battletest.h"
#include "support/testutil.h"
#include "gamedata/binstring.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "state/gameglobals.h"
#include "state/spelllists.h"
#include "state/tags.h"
#include "support/fakesound.h"
#include "ui/gamemenus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using battletest::attack_buffer;
using uitest::Tap;

// The three values differ from each other, so a recorded sound shows which of the three events
// played it.
constexpr int32_t kAccept = 11, kCancel = 12, kCursor = 13;  // general-data sound values

// Attacks of the fixture.
constexpr int32_t kHit = 0, kSlash = 1, kCostly = 2, kFire = 3, kHush = 4, kDud = 5, kPotion = 6;
// Items of the fixture.
constexpr int32_t kSword = 0, kTonic = 1, kCharm = 2, kRock = 3, kElixir = 4;

// Builds an attack record by unpacking a plain one, changing it and packing it again, so tests can
// set named fields without knowing the record's layout. edit is a plain function pointer: a lambda
// passed here can't capture anything.
std::vector<int32_t> attack_with(const std::string& name, void (*edit)(AttackDefinition&)) {
  std::vector<int32_t> buf = attack_buffer(name);
  AttackDefinition a;
  CONVERTATTACKDATA(buf, a);
  edit(a);
  pack_attack_data(a, buf);
  return buf;
}

// Both attack arguments are stored as attack id plus one, with 0 for none. A Tonic with battle_use
// kHit + 1 = 1 therefore uses attack 0, while a Rock with 0 can't be used in battle at all. A
// consumed value of 1 means the item is used up, 0 that it is kept.
std::vector<int32_t> item(const std::string& name, int32_t battle_use, int32_t weapon_attack, int32_t consumed,
                          const std::string& description = "") {
  std::vector<int32_t> buf(240, 0);
  WRITEBADBINSTRING(name, buf, 0, 8, 0);
  WRITEBADBINSTRING(description, buf, 9, 36, 0);
  buf[47] = battle_use;
  buf[48] = weapon_attack;
  buf[73] = consumed;
  return buf;
}

// An entry holds its kind in a "kind" node, followed by optional settings such as a caption, a
// colour or tags as sibling nodes.
Tree menu_entry(Tree kind, std::vector<Tree> settings = {}) {
  std::vector<Tree> children{Tree{"kind", {std::move(kind)}}};
  for (Tree& t : settings) children.push_back(std::move(t));
  return Tree{"menu", std::move(children)};
}

// kind adds an empty node such as "use_lmp" or "random" that changes how the list works; with null
// the list is a plain one.
Tree spell_list(int32_t l, const std::string& name, const char* kind = nullptr) {
  std::vector<Tree> children{Tree{"name", name}};
  if (kind) children.push_back(Tree{kind});
  return Tree{"list", l, std::move(children)};
}

class HeroMenuTest : public battletest::BattleTest {
 protected:
  fakesound::FakeSoundRig sound_rig_;

  void SetUp() override {
    BattleTest::SetUp();
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    // An attack's id is its position in this list, so the order must match kHit to kPotion. Costly
    // and Potion both cost 50 MP, more than the hero has at the start, but they ask for the check
    // in different places: Costly in the battle menu, Potion when used through an item.
    write_attacks({attack_buffer("Hit"), attack_buffer("Slash"), attack_with("Costly", [](AttackDefinition& a) {
                     a.mp_cost = 50;
                     a.check_costs_in_battle_menu = true;
                     a.useable_in_battle = true;
                   }),
                   attack_with("Fire", [](AttackDefinition& a) { a.useable_in_battle = true; }),
                   attack_with("Hush", [](AttackDefinition& a) {
                     a.useable_in_battle = true;
                     a.mute_disables = true;
                   }),
                   attack_buffer("Dud"), attack_with("Potion", [](AttackDefinition& a) {
                     a.mp_cost = 50;
                     a.check_costs_as_item = true;
                   })});
    // Has to be raised together with the item list below if another item is added.
    gamedata_game.gen[genHighestItem] = kElixir;
    write_file_bytes(workingdir + "/binsize.bin",
                     binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}));
    // Positions are item ids here too, in the order kSword to kElixir.
    write_file_bytes(lumpprefix + ".itm",
                     item_lump({item("Sword", 0, kSlash + 1, 0), item("Tonic", kHit + 1, 0, 1, "Heals a bit"),
                                item("Charm", kHit + 1, 0, 0), item("Rock", 0, 0, 0), item("Elixir", kPotion + 1, 0, 1)}));
    close_lazily_closed_files();
    // Record sizes read before binsize.bin was written would otherwise stay in use.
    CLEAR_BINSIZE_CACHE();
    write_enemies({battletest::enemy("Slime", 30, 0)});
    write_formations({formation_of({0})});
    put_hero(0, "Ann", 40, 0);
    // Equipment holds the bare item id, unlike the attack fields with their plus one; kSword is 0.
    // This sword is what makes the "weapon" menu entry become Slash.
    GAMESTATE.party[0].equip[0].id = kSword;
  }

  // heroes.reld holds hero 0 with these battle menus, spell lists and flags.
  void write_hero(std::vector<Tree> menus, std::vector<Tree> lists = {}, bool hide_empty_lists = false) {
    // Call this before enter(), which builds the menu from the hero definition on disk.
    std::vector<Tree> children{Tree{"name", "Def"}, Tree{"battle_menus", std::move(menus)},
                               Tree{"spell_lists", std::move(lists)}};
    if (hide_empty_lists) children.push_back(Tree{"hide_empty_lists"});
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump(std::vector<Tree>{Tree{"hero", 0, children}}));
  }

  // The battle starts and hero 0's menu opens.
  void enter() {
    // The battle is entered first, as the menu update works on the combatants it sets up. Hero 0
    // is given the turn by hand rather than by waiting for the ready meter, and sounds from the
    // start are dropped so that a test sees just those of its own keys.
    battle_enter(*b, 0);
    bat().hero_turn = 0;
    UPDATE_BATTLE_MENU(bat(), bslot());
    fakesound::calls.clear();
  }
  void TearDown() override {
    // A test may have given up its Battle, so the exit is skipped when b is null.
    if (b) battle_exit(*b, 0);
    BattleTest::TearDown();
  }

  // Keys go down this tick (then up), and one menu tick runs.
  void tick_with(std::vector<int32_t> keys) {
    // With no keys the input state is still advanced by SETKEYS, so that mouse changes are seen
    // and earlier presses don't linger.
    if (keys.empty()) SETKEYS();
    else press_now(keys);
    // The mode is read once, before the handler runs. A key that opens a sub-menu is thus not
    // handled a second time by that sub-menu in the same tick.
    if (bat().menu_mode == 2) ITEMMENU(bat(), bslot());
    else if (bat().menu_mode == 1) SPELLMENU(bat(), b->st, bslot());
    else HEROMENU(bat(), bslot(), b->st);
  }

  // Runs check on a 320x200 screen and on a larger one, whose centred view
  // starts at the offset passed.
  template <typename Check>
  void for_each_screen(Check check) {
    // The backend has to report variable resolution before SET_RESOLUTION is called, or the larger
    // screen could not be set. The assertion on the page width below makes sure that the change
    // took place.
    fake_.supports_variable_resolution = [] { return int32_t{-1}; };
    load_fake_backend(fake_);
    io_mousebits = &uitest::fake_mousebits;
    for (const auto& [w, h] : {std::pair{320, 200}, {400, 300}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      SET_RESOLUTION(w, h);
      ASSERT_EQ(vpages[vpage]->w, w);
      // On 400x300 the offset is (40, 50); on 320x200 it is (0, 0), so the same check covers both.
      check(XYPair{(w - 320) / 2, (h - 200) / 2});
    }
    // The usual size is put back for whatever runs next.
    SET_RESOLUTION(320, 200);
  }
  // The pointer moves to (x, y) on the screen, then clicks there twice.
  void click_twice(int32_t x, int32_t y) {
    uitest::mouse.x = x;
    uitest::mouse.y = y;
    tick_with({});  // the move is no drag
    // A click takes two ticks, one with the button down and one after its release. tick_with looks
    // at menu_mode anew each time, so if the first click opens a sub-menu, the second goes to that
    // one.
    for (int32_t click = 0; click < 2; ++click) {
      uitest::mouse_down(1);
      tick_with({});
      uitest::mouse_up(1);
      tick_with({});
    }
  }
  // The command menu drawn where the battle draws it, in the 320x200 view.
  void draw_command_menu() {
    // Drawing is what fills in the menu's rectangle and row spacing, which the mouse test needs to
    // work out where to click. The view has to be freed again afterwards.
    const int32_t view = COMPATPAGE();
    hero().menust.active = -1;
    DRAW_MENU(hero().menu, hero().menust, view);
    FREEPAGE(view);
  }

  // Gives each entry as caption/type/subtype: "Big/5/2" is an attack entry (type 5) for attack 2.
  // Type 6 is a spell list with its number and type 7 the item entry. The walk follows the linked
  // list, so entries that are hidden by tags are included, in the order they were defined.
  std::vector<std::string> captions() {
    std::vector<std::string> out;
    for (auto* it = static_cast<MenuDefItem*>(hero().menu.item_list.first); it; it = next_menu_item(hero().menu, it))
      out.push_back(it->caption + "/" + std::to_string(it->type) + "/" + std::to_string(it->subtype));
    return out;
  }

  BattleState& bat() { return b->bat; }
  BattleSprites& bslot() { return b->bslot; }
  BattleSprite& hero() { return b->bslot[0]; }
  std::unique_ptr<Battle> b = std::make_unique<Battle>();
};

TEST_F(HeroMenuTest, MenuIsBuiltFromEveryKindOfEntry) {
  // Spell slots store the attack id plus one as well, with 0 for an empty slot.
  GAMESTATE.party[0].spells[0][5] = kFire + 1;
  // Nine nodes go in and four entries come out. Dropped are the list without a name, the list
  // without spells (the hero hides empty ones), list 9, which the hero doesn't have, and the two
  // unknown nodes, both of which are logged.
  write_hero({menu_entry(Tree{"weapon"}), menu_entry(Tree{"attack", kCostly}, {Tree{"caption", "Big"}}),
              menu_entry(Tree{"spells", 0}, {Tree{"color", 5}, Tree{"enable_tag1", 7}, Tree{"hide_disabled", 1}}),
              menu_entry(Tree{"spells", 1}),  // its list has no name
              menu_entry(Tree{"spells", 2}),  // no spells, hidden
              menu_entry(Tree{"spells", 9}), Tree{"junk"}, menu_entry(Tree{"bogus"}), menu_entry(Tree{"items"})},
             {spell_list(0, "Magic"), spell_list(2, "Empty")}, true);
  // The watch must be in place before enter(), since the messages are written while the menu is
  // being built.
  LogWatch log;
  enter();
  EXPECT_EQ(captions(), (std::vector<std::string>{"Slash/5/1", "Big/5/2", "Magic/6/0", "Item/7/0"}));
  EXPECT_NE(log.text().find("unexpected node hero_node:/battle_menus/junk"), std::string::npos);
  EXPECT_NE(log.text().find("Unknown battle menu item kind"), std::string::npos);
  // Magic is the third entry of the linked list, after Slash and Big.
  const auto* magic = next_menu_item(hero().menu, next_menu_item(hero().menu, static_cast<MenuDefItem*>(
                                                                         hero().menu.item_list.first)));
  ASSERT_EQ(magic->caption, "Magic");
  // The items array is ordered differently from the linked list: hidden entries go to its end,
  // although Magic was defined before Item.
  EXPECT_EQ(hero().menu.items.back(), magic) << "tag 7 is off: hidden";
  EXPECT_EQ(magic->col, 5);
  EXPECT_EQ(magic->tag1, 7);
  EXPECT_TRUE(magic->hide_when_disabled);
  EXPECT_EQ(hero().menu.anchor_horiz, 2);
  EXPECT_EQ(hero().menu.offset.x, -8);
  EXPECT_EQ(hero().menu.max_rows, 23);
}

TEST_F(HeroMenuTest, EmptyListsShowWithoutHidingAndAnEmptyItemCaptionHidesTheItemEntry) {
  // Slots 3 and 20 lie in different rows; the count takes in the whole list, and takes in Dud
  // although it can't be used in battle.
  GAMESTATE.party[0].spells[1][3] = kFire + 1;
  GAMESTATE.party[0].spells[1][20] = kDud + 1;
  EXPECT_EQ(COUNT_AVAILABLE_SPELLS(0, 1), 2);
  EXPECT_EQ(COUNT_AVAILABLE_SPELLS(0, 2), 0);
  // The hero's lists end at index 3; an index past them counts as no spells.
  EXPECT_EQ(COUNT_AVAILABLE_SPELLS(0, 4), 0);
  write_file_bytes(lumpprefix + ".stt", std::string(11 * 40, '\0'));  // every global string stored empty
  // The captions come from the loaded table, so writing the file alone would change nothing.
  LOADGLOBALSTRINGS();
  // The same spell-less list that was dropped in the test before is kept here, because the hero no
  // longer hides empty lists.
  write_hero({menu_entry(Tree{"spells", 2}), menu_entry(Tree{"items"})}, {spell_list(2, "Empty")}, false);
  enter();
  EXPECT_EQ(captions(), std::vector<std::string>{"Empty/6/2"});
}

TEST_F(HeroMenuTest, EntriesAreDisabledByTagsAndUnaffordableAttacks) {
  write_hero({menu_entry(Tree{"attack", kHit}, {Tree{"enable_tag1", 7}, Tree{"hide_disabled", 1}}),
              menu_entry(Tree{"attack", kCostly}), menu_entry(Tree{"attack", kSlash})});
  enter();
  std::vector<int32_t> shown;  // tag 7 is off: Hit is hidden
  // Visible entries come first in items, so the first two can be read directly once Hit is hidden.
  for (int32_t i = 0; i < COUNT_VISIBLE_MENU_ITEMS(hero().menu); ++i) shown.push_back(hero().menu.items[i]->subtype);
  EXPECT_EQ(shown, (std::vector<int32_t>{kCostly, kSlash}));
  EXPECT_TRUE(hero().menu.items[0]->disabled) << "Costly needs 50 MP";
  SETTAG(7, 1);
  hero().stat.cur[1] = 60;
  // Tags and costs are looked at when the menu is updated. Without this call the entries would
  // keep their old state, even though tag 7 is now on and 60 MP covers the cost of 50.
  UPDATE_BATTLE_MENU(bat(), bslot());
  EXPECT_EQ(COUNT_VISIBLE_MENU_ITEMS(hero().menu), 3);
  for (MenuDefItem* it : hero().menu.items) EXPECT_FALSE(it->disabled) << it->caption;
}

TEST_F(HeroMenuTest, ChoosingAnAttackStartsTargetingAndADisabledEntryDoesNothing) {
  write_hero({menu_entry(Tree{"attack", kCostly}), menu_entry(Tree{"attack", kSlash})});
  enter();
  // The cursor is placed on the disabled entry by hand, to make sure that the key meets it.
  hero().menust.pt = 0;  // Costly, unaffordable
  tick_with({SC_ENTER});
  EXPECT_EQ(hero().attack, 0);
  EXPECT_EQ(bat().targ.mode, 0);
  // The accept sound plays even though the disabled entry queues nothing, so the sound is no proof
  // that a choice was made.
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kAccept});
  tick_with({SC_DOWN});
  tick_with({SC_ENTER});
  // The attack field holds the id plus one, which leaves 0 free to mean that nothing is chosen.
  EXPECT_EQ(hero().attack, kSlash + 1);
  EXPECT_EQ(bat().targ.mode, 1);
  // The hero keeps the turn while a target is being picked.
  EXPECT_EQ(bat().hero_turn, 0);
}

TEST_F(HeroMenuTest, StunAndCancelCloseTheMenu) {
  write_hero({menu_entry(Tree{"attack", kHit})});
  struct Case {
    const char* what;
    int32_t mode;
    bool pref48;
    bool stunned;
    int32_t go_back;
    std::vector<int32_t> sounds;
  };
  // Only turn-based mode asks to go back to the previous hero on cancel, and preference bit 48
  // turns that off. A stunned hero's menu closes without any sound.
  const Case cases[] = {
      {"stunned", turnACTIVE, false, true, 0, {}},
      {"active time", turnACTIVE, false, false, 0, {kCancel}},
      {"turn based", turnTURN, false, false, -1, {kCancel}},
      {"turn based, bit 48", turnTURN, true, false, 0, {kCancel}},
  };
  enter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SETPREFBIT(48, c.pref48);
    bat().turn.mode = c.mode;
    bat().turn.go_back = 0;
    bat().hero_turn = 0;
    // Starts at 3 so that the reset to 0 can be seen; the other fields are also put back because
    // the case before has closed the menu.
    bat().next_hero = 3;
    // A register at its maximum is at rest; below that the hero is stunned.
    hero().stat.cur[STAT_STUN] = c.stunned ? 0 : hero().stat.max[STAT_STUN];
    fakesound::calls.clear();
    // The stunned hero presses Enter on a usable attack, which shows that the stun is looked at
    // before the key: no attack is queued.
    tick_with(c.stunned ? std::vector<int32_t>{SC_ENTER} : std::vector<int32_t>{SC_ESC});
    EXPECT_EQ(bat().hero_turn, -1);
    EXPECT_EQ(bat().next_hero, 0);
    EXPECT_EQ(bat().turn.go_back, c.go_back);
    EXPECT_EQ(hero().attack, 0);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), c.sounds);
  }
}

TEST_F(HeroMenuTest, SpellCursorWrapsAndStopsAtTheEdges) {
  GAMESTATE.party[0].spells[0][0] = kFire + 1;
  write_hero({menu_entry(Tree{"spells", 0})}, {spell_list(0, "Magic")});
  enter();
  tick_with({SC_ENTER});
  ASSERT_EQ(bat().menu_mode, 1);
  struct Case {
    int32_t from;
    int32_t key;
    int32_t to;
  };
  // The 24 spells stand in 8 rows of 3, and 24 is the exit row below them. Up and Down move by 3
  // and pass through the exit row, so 1 goes up to 24 and 22 goes down to 24; leaving it upwards
  // lands on 21, downwards on 0. Left and Right stop at both ends. The page keys keep the column:
  // 20 is in column 2 and goes to 2, while 4 is in column 1 and goes to 22.
  const Case cases[] = {
      {1, SC_UP, 24},   {24, SC_UP, 21},      {24, SC_DOWN, 0},     {22, SC_DOWN, 24},     {4, SC_DOWN, 7},
      {0, SC_LEFT, 0},  {23, SC_RIGHT, 24},   {24, SC_RIGHT, 24},   {24, SC_LEFT, 24},     {5, SC_HOME, 0},
      {5, SC_END, 24},  {20, SC_PAGE_UP, 2},  {4, SC_PAGE_DOWN, 22}, {24, SC_PAGE_DOWN, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    bat().spell_cursor = c.from;
    tick_with({c.key});
    EXPECT_EQ(bat().spell_cursor, c.to);
    EXPECT_EQ(bat().menu_mode, 1);
  }
}

TEST_F(HeroMenuTest, SpellChoicesRecheckTheSpell) {
  HeroState& party = GAMESTATE.party[0];
  party.spells[1][0] = kFire + 1;
  party.spells[1][3] = kHush + 1;
  party.spells[1][4] = kDud + 1;
  // The list uses level MP, so the hero needs some at every level for Fire and Hush to be
  // affordable.
  party.level_mp.fill(2);
  write_hero({menu_entry(Tree{"spells", 1})}, {spell_list(1, "Levels", "use_lmp")});
  enter();
  tick_with({SC_ENTER});
  ASSERT_EQ(bat().menu_mode, 1);
  // Names are padded with spaces to ten characters, and an empty slot is ten spaces with attack
  // -1.
  EXPECT_EQ(bat().spell_entries[0].name, "Fire      ");
  EXPECT_EQ(bat().spell_entries[0].can_use, -1);
  EXPECT_EQ(bat().spell_entries[4].can_use, 0) << "Dud is not usable in battle";
  EXPECT_EQ(bat().spell_entries[1].atk, -1);
  EXPECT_EQ(bat().spell_entries[1].name, "          ");

  struct Case {
    const char* what;
    int32_t cursor;
    bool muted;
    int32_t sound;
  };
  const Case refused[] = {{"empty row", 1, false, kCancel},
                          {"not usable in battle", 4, false, kCancel},
                          {"muted", 3, true, kCancel}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    // The mute comes after the menu was opened and its entries were built. Hush can be refused
    // only if the register is looked at again by then.
    hero().stat.cur[STAT_MUTE] = c.muted ? 0 : hero().stat.max[STAT_MUTE];
    bat().spell_cursor = c.cursor;
    fakesound::calls.clear();
    tick_with({SC_ENTER});
    EXPECT_EQ(bat().menu_mode, 1);
    EXPECT_EQ(hero().attack, 0);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{c.sound});
  }
  // With the register back at its maximum the very same choice goes through, so the mute alone was
  // the reason for the refusal.
  hero().stat.cur[STAT_MUTE] = hero().stat.max[STAT_MUTE];
  bat().spell_cursor = 3;
  tick_with({SC_ENTER});
  EXPECT_EQ(bat().menu_mode, 0);
  EXPECT_EQ(hero().attack, kHush + 1);
  // The level is the row: slot 3 / 3 per row = 1. It tells which level's MP the spell belongs to.
  EXPECT_EQ(hero().spell_level, 1);
  EXPECT_EQ(bat().targ.mode, 1);
}

TEST_F(HeroMenuTest, TheExitRowAndCancelReturnToTheCommandMenu) {
  write_hero({menu_entry(Tree{"spells", 0})}, {spell_list(0, "Magic")});
  enter();
  for (int32_t key : {SC_ESC, SC_ENTER}) {
    tick_with({SC_ENTER});
    ASSERT_EQ(bat().menu_mode, 1);
    // Enter leaves the menu because the cursor is on the exit row; Esc would do so from any slot.
    // The first pass closes the menu, and the Enter at the top of the loop opens it again for the
    // second.
    bat().spell_cursor = 24;
    fakesound::calls.clear();
    tick_with({key});
    EXPECT_EQ(bat().menu_mode, 0);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kCancel});
  }
}

// The menus are drawn in the 320x200 view, centred on a larger screen: the
// pointer is taken relative to the view.
TEST_F(HeroMenuTest, TheMouseChoosesCommandsAndSpellsInTheViewOfAnyScreen) {
  GAMESTATE.party[0].spells[0][0] = kFire + 1;
  write_hero({menu_entry(Tree{"attack", kHit}), menu_entry(Tree{"spells", 0})}, {spell_list(0, "Magic")});
  enter();
  // Mouse control in battle is an option of the game's general data and is switched on here.
  SET_GEN_BOOL("/mouse/mouse_battles", true);
  for_each_screen([&](XYPair off) {
    // The pass on the first screen ended with a spell chosen and targeting under way, so that
    // state is undone for the second.
    bat().menu_mode = 0;
    bat().targ.mode = 0;
    hero().attack = 0;
    // The cursor waits on the spell list, the second entry, so the click below chooses instead of
    // just moving the cursor.
    hero().menust.pt = 1;
    draw_command_menu();
    // The rectangle is relative to the 320x200 view, hence the offset added to each click. A y of
    // one and a half spacings falls in the middle of the second row.
    const RectType& r = hero().menust.rect;
    const int32_t spacing = hero().menust.spacing;
    ASSERT_GT(spacing, 0);
    // A click on the cursor's entry (the spell list) opens it.
    click_twice(r.x + 4 + off.x, r.y + spacing + spacing / 2 + off.y);
    ASSERT_EQ(bat().menu_mode, 1);
    // Spell 0's cell: x 16..119, y 8..15; the cursor is on it.
    click_twice(20 + off.x, 10 + off.y);
    EXPECT_EQ(bat().menu_mode, 0);
    EXPECT_EQ(hero().attack, kFire + 1);
    EXPECT_EQ(bat().targ.mode, 1);
  });
}

TEST_F(HeroMenuTest, RandomListsPickOnlySpellsUsableInBattle) {
  write_hero({menu_entry(Tree{"spells", 2})}, {spell_list(2, "Chaos", "random")});
  // Dud lacks the flag for use in battle, so the list has a spell but nothing to draw from, and
  // Enter leaves everything as it was.
  GAMESTATE.party[0].spells[2][7] = kDud + 1;
  enter();
  tick_with({SC_ENTER});
  EXPECT_EQ(bat().menu_mode, 0);
  EXPECT_EQ(hero().attack, 0);
  EXPECT_EQ(bat().targ.mode, 0);
  // With Fire as the one spell that qualifies, the random draw has a single possible result and
  // the test can name it. The menu mode stays 0 throughout: a random list is used at once, without
  // opening the spell menu.
  GAMESTATE.party[0].spells[2][9] = kFire + 1;
  tick_with({SC_ENTER});
  EXPECT_EQ(bat().menu_mode, 0);
  EXPECT_EQ(hero().attack, kFire + 1);
  EXPECT_EQ(bat().targ.mode, 1);
}

// Adds a stocked inventory to the hero menu fixture and opens the item menu, so its tests start in
// menu mode 2. Slot 3 stays empty on purpose, and slot 40 lies far outside the first screenful of
// rows.
class ItemMenuTest : public HeroMenuTest {
 protected:
  void SetUp() override {
    HeroMenuTest::SetUp();
    const std::pair<int32_t, int32_t> stock[] = {{0, kTonic}, {1, kCharm}, {2, kRock}, {4, kElixir}, {40, kTonic}};
    for (auto [slot, id] : stock) state_play.inventory[slot] = InventorySlot{true, id, 3, "", 0};
    write_hero({menu_entry(Tree{"items"})});
    enter();
    tick_with({SC_ENTER});
  }
};

TEST_F(ItemMenuTest, UsabilityFollowsTheItemsAttack) {
  ASSERT_EQ(bat().menu_mode, 2);
  // The description belongs to the item under the cursor, which starts on slot 0.
  EXPECT_EQ(bat().item_description, "Heals a bit");
  std::vector<int32_t> usable;
  // Runs up to and including inventoryMax, so a stray bit on an empty slot would be found as well.
  for (int32_t slot = 0; slot <= inventoryMax; ++slot)
    if (item_usable_bit(bat().item_usable, slot)) usable.push_back(slot);
  EXPECT_EQ(usable, (std::vector<int32_t>{0, 1, 40})) << "the Rock has no use, the Elixir costs 50 MP";
}

TEST_F(ItemMenuTest, CursorMovesOverTheGridAndTheViewFollows) {
  struct Case {
    int32_t from, from_top;
    int32_t key;
    int32_t to, top;
  };
  // The grid has 3 columns and 600 slots, of which 9 rows (27 slots) are in view; the last
  // possible top is therefore 600 - 27 = 573. Moving down from 24 reaches 27, one past the view 0
  // to 26, so the top becomes 3. A page is 8 rows: 30 goes to 54, still within 30 to 56, and the
  // top stays. Page Up from 10 would pass the first row and stops at 1, in the same column. Unlike
  // the spell cursor, this one doesn't wrap.
  const Case cases[] = {{0, 0, SC_UP, 0, 0},           {0, 0, SC_DOWN, 3, 0},         {598, 573, SC_DOWN, 598, 573},
                        {0, 0, SC_LEFT, 0, 0},         {599, 573, SC_RIGHT, 599, 573}, {10, 9, SC_PAGE_UP, 1, 0},
                        {30, 30, SC_PAGE_DOWN, 54, 30}, {590, 573, SC_PAGE_DOWN, 599, 573}, {0, 0, SC_END, 599, 573},
                        {5, 3, SC_HOME, 0, 0},         {24, 0, SC_DOWN, 27, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    bat().item_cursor = c.from;
    bat().item_top = c.from_top;
    tick_with({c.key});
    EXPECT_EQ(bat().item_cursor, c.to);
    EXPECT_EQ(bat().item_top, c.top);
    EXPECT_EQ(bat().menu_mode, 2);
  }
}

TEST_F(ItemMenuTest, ChoicesQueueTheItemsAttackAndItsConsumption) {
  struct Case {
    const char* what;
    int32_t slot;
    int32_t attack;
    int32_t consume;
  };
  // consume_item is the inventory slot to take the item from, or -1 when nothing is used up. Slot
  // 0 is a valid value, so it can't be tested as true or false.
  const Case cases[] = {{"used up", 0, kHit + 1, 0}, {"kept", 1, kHit + 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Choosing an item closes the menu and starts targeting, so both are put back before the next
    // case.
    bat().menu_mode = 2;
    bat().targ.mode = 0;
    hero().attack = 0;
    bat().item_cursor = c.slot;
    fakesound::calls.clear();
    tick_with({SC_ENTER});
    EXPECT_EQ(bat().menu_mode, 0);
    EXPECT_EQ(hero().attack, c.attack);
    EXPECT_EQ(hero().consume_item, c.consume);
    EXPECT_EQ(bat().targ.mode, 1);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kAccept});
  }
}

TEST_F(ItemMenuTest, UnusableItemsAreSilentAndCancelForgetsTheItem) {
  // Three reasons for one result: the Rock has no attack, slot 3 is empty, and the Elixir's attack
  // costs more MP than the hero has. In contrast to the spell menu, no cancel sound is played.
  for (int32_t slot : {2, 3, 4}) {
    SCOPED_TRACE(slot);
    bat().item_cursor = slot;
    fakesound::calls.clear();
    tick_with({SC_ENTER});
    EXPECT_EQ(bat().menu_mode, 2);
    EXPECT_EQ(hero().attack, 0);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{});
  }
  // Stands for an item picked earlier; cancelling has to clear it, or slot 4 would still be marked
  // for use.
  hero().consume_item = 4;
  fakesound::calls.clear();
  tick_with({SC_ESC});
  EXPECT_EQ(bat().menu_mode, 0);
  EXPECT_EQ(hero().consume_item, -1);
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kCancel});
}

TEST_F(ItemMenuTest, TheMouseMovesTheCursorAndChoosesOnASecondClick) {
  SET_GEN_BOOL("/mouse/mouse_battles", true);
  for_each_screen([&](XYPair off) {
    bat().menu_mode = 2;
    // The cursor starts on another slot, so the first click moves it to slot 1 and the second one
    // chooses.
    bat().item_cursor = 0;
    hero().attack = 0;
    // Slot 1's cell: x 116..211, y 8..15 in the first row.
    click_twice(120 + off.x, 10 + off.y);
    EXPECT_EQ(bat().item_cursor, 1);
    EXPECT_EQ(hero().attack, kHit + 1);
    EXPECT_EQ(hero().consume_item, -1) << "a Charm is kept";
  });
}

}  // namespace
