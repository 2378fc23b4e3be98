/*
 * Drives the equipment screen with fake keys, mouse and sounds, and compares the hero's gear, the
 * inventory, the stat rows and the drawn pixels with tables of expected results. The fixture
 * writes a small game to disk and fills the global party and inventory; the screen under test
 * keeps its own state in st_. A test prepares the globals first, then calls open, feeds input
 * through tick or keys, and closes the screen before opening it again. Mode 0 is the slot picker
 * and mode 1 the list of items for the chosen slot. Item ids, stat numbers and sounds have names
 * here so that the tables stay readable.
 */
#include "menus/equipmenu.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/names.h"
#include "input/keys.h"
#include "os/workingdir.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/inventory.h"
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

using uitest::mouse;

// The three values differ so that a recorded sound tells which event played it.
constexpr int32_t kAccept = 10, kCancel = 11, kCursor = 12;
// The order is the item id: it has to match the order of the items vector in SetUp, and kJunk has
// to stay last because it is also stored as the highest item id.
enum Item { kSword, kFist, kCap, kMail, kRing, kJunk };
enum Stat { kHP, kMP, kATK, kAIM, kDEF };

// One used inventory slot. The defaulted comparison lets whole vectors of these be compared with
// EXPECT_EQ.
struct Held {
  int32_t slot, id, num;
  bool operator==(const Held&) const = default;
};
// Lets a failed comparison print readable slots, for example {0: 0 x1} for one Sword in slot 0.
std::ostream& operator<<(std::ostream& os, const Held& h) { return os << "{" << h.slot << ": " << h.id << " x" << h.num << "}"; }

// Heroes: 0 Ann (default weapon Fist), 1 Bo (no default weapon; MP and CTR
// hidden). Items: Sword (weapon, both), Fist (weapon, Ann), Cap (armour 1
// and 2, Ann), Mail (armour 1, Bo only), Ring (armour 4, both), Junk (no slot).
// Party slot 0 is Ann wearing her Fist, slot 2 is Bo wearing nothing. The
// Ring may also be worn by hero 70.
class EquipMenuTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The game directory has to exist before the builder writes into it, and lumpprefix is derived
    // from workingdir, so these globals are set in this order.
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    // Expands a short list of stat and bonus pairs to the twelve values an item holds, with 0 for
    // stats that are not named. {{kDEF, 3}, {kHP, -2}} gives -2 at index 0 and 3 at index 4. The
    // index isn't checked, so it must stay below 12.
    auto stats = [](std::initializer_list<std::pair<int32_t, int32_t>> list) {
      std::array<int32_t, 12> out{};
      for (auto [i, v] : list) out[i] = v;
      return out;
    };
    // The third value is a mask with one bit for each equipment slot the item fits: the Cap's 1 <<
    // 1 | 1 << 2 is 6, which offers it in slots 1 and 2, and Junk's 0 offers it nowhere. Next come
    // the ids of the heroes who may wear it, then its stat bonuses.
    const std::vector<EquipItem> items = {
        {"Sword", "A sword", 1 << 0, {0, 1}, stats({{kATK, 5}})},
        {"Fist", "Bare hands", 1 << 0, {0}, stats({{kATK, 1}})},
        {"Cap", "Leather cap", 1 << 1 | 1 << 2, {0}, stats({{kDEF, 3}, {kHP, -2}})},
        {"Mail", "Chain mail", 1 << 1, {1}, stats({{kDEF, 6}})},
        {"Ring", "Life ring", 1 << 4, {0, 1, 70}, stats({{kHP, 500}, {kMP, -9}})},
        {"Junk", "", 0, {0, 1}, {}},
    };
    std::vector<std::vector<int32_t>> buffers;
    for (const EquipItem& item : items) buffers.push_back(equip_item_buffer(item));
    HeroDefinition ann, bo;
    ann.name = "Ann";
    bo.name = "Bo";
    // write_rpgdir returns an error text, so the empty string means success. The assertion ends
    // SetUp early on failure, before the globals below are filled in for a game that isn't there.
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                  .add_lump("quest.itm", item_lump(buffers, 480))
                  .add_lump("heroes.reld", heroes_reld_lump({{0, ann}, {1, bo}}, {{1, {kMP, 9}}}))
                  .write_rpgdir(workingdir),
              "");
    gamedata_game.gen[genHighestItem] = kJunk;
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    gamedata_game.gen[genLastInventorySlot] = 59;
    gamedata_game.statnames = {"HP", "MP", "AT", "AI", "DF", "DG", "MG", "WL", "SP", "CT", "FC", "HX"};
    // The party is global and outlives a test, so it is reset before the two heroes are placed.
    // Slot 1 stays empty, which the hero switching test relies on.
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    // The last argument is the default weapon's item id plus one, since 0 stands for no default
    // weapon.
    hero(0, 0, "Ann", kFist + 1);
    hero(2, 1, "Bo", 0);
    // hero() computed the stats before the Fist was worn, so they are computed again here: ATK
    // becomes 12 + 1 = 13.
    GAMESTATE.party[0].equip[0].id = kFist;
    UPDATE_HERO_MAX_AND_CUR_STATS(0);
    set_inventory({});
    fakesound::calls.clear();
  }
  void TearDown() override {
    // A test may leave the screen open. It has to be closed before the base class takes down what
    // the screen runs on, and a page of 0 or more marks it as open.
    if (st_.page >= 0) EQUIP_MENU_CLOSE(st_);
    UiTest::TearDown();
  }
  // Gives stat i the base value 10 + i, so neighbouring stats can't be mistaken for each other: HP
  // is 10, MP 11 and ATK 12. The expected stat values in the tests build on these. The equipment
  // is left as it was, and the maxima are then updated from both.
  static void hero(int32_t slot, int32_t id, const std::string& name, int32_t def_wep) {
    HeroState& h = GAMESTATE.party[slot];
    h.id = id;
    h.name = name;
    h.def_wep = def_wep;
    for (int32_t i = 0; i < kHeroStats; ++i) h.base[i] = 10 + i;
    UPDATE_HERO_MAX_AND_CUR_STATS(slot);
  }
  // Replaces the whole inventory: slots that are not listed become unused, and if a slot is listed
  // twice the later entry wins. The captions are rebuilt for the full range because the item list
  // shows these texts.
  static void set_inventory(const std::vector<Held>& held) {
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{false, 0, 0, "           ", 0};
    for (const Held& h : held) state_play.inventory[h.slot] = InventorySlot{true, h.id, h.num, "", 0};
    for (int32_t s = 0; s <= inventoryMax; ++s) UPDATE_INVENTORY_CAPTION(s);
  }
  // Collects the used slots in slot order, so a comparison checks where an item landed as well as
  // what and how many there are. An empty inventory gives an empty vector.
  static std::vector<Held> held() {
    std::vector<Held> out;
    for (int32_t i = 0; i <= inventoryMax; ++i)
      if (state_play.inventory[i].used) out.push_back({i, state_play.inventory[i].id, state_play.inventory[i].num});
    return out;
  }
  // Item ids by equipment slot, with -1 for a slot that holds nothing.
  static std::vector<int32_t> worn(int32_t slot) {
    std::vector<int32_t> out;
    for (const EquipSlot& e : GAMESTATE.party[slot].equip) out.push_back(e.id);
    return out;
  }
  // The inventory slots offered for one equipment slot. Just the first count entries are valid, so
  // the rest is cut off. The take-off row isn't among them; it is the row that follows the last
  // entry.
  std::vector<int32_t> fitting(int32_t slot) const {
    const EquipFitting& f = st_.fitting[slot];
    return {f.inv_slots.begin(), f.inv_slots.begin() + f.count};
  }
  // Clears the sound log after opening, so that a test sees just the sounds its own input causes.
  void open(int32_t who, bool can_switch = true) {
    EQUIP_MENU_OPEN(st_, who, can_switch);
    fakesound::calls.clear();
  }
  // One tick with these keys newly down; true when the screen is to close.
  bool tick(std::vector<int32_t> scancodes = {}) {
    press_now(scancodes);
    return EQUIP_MENU_TICK(st_);
  }
  // Presses the keys one after another, a tick for each, as the screen would see separate presses.
  // The results are dropped, so a key that should close the screen has to go through tick instead.
  void keys(const std::vector<int32_t>& scancodes) {
    for (int32_t sc : scancodes) tick({sc});
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }

  fakesound::FakeSoundRig sound_;
  EquipMenuState st_;
};

TEST_F(EquipMenuTest, FittingListsCaptionsAndTheTakeOffRow) {
  // Cap fits two slots and is listed under both; Mail is Bo's only; Junk fits nothing.
  set_inventory({{0, kSword, 1}, {1, kCap, 2}, {2, kMail, 1}, {3, kJunk, 4}, {5, kRing, 1}});
  struct Case {
    int32_t who;
    std::vector<std::vector<int32_t>> lists;
    std::string default_weapon;
  };
  const Case cases[] = {
      {0, {{0}, {1}, {1}, {}, {5}}, "Fist       "},
      {2, {{0}, {2}, {}, {}, {5}}, "Nothing    "},
      {1, {{}, {}, {}, {}, {5}}, "Nothing    "},  // hero 70: its bit is in the second field (word 211 on)
  };
  hero(1, 70, "Cy", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    open(c.who);
    // The lists hold inventory slots, not item ids: the 5 for slot 4 is the Ring's place in the
    // inventory. The Ring is item 4.
    for (int32_t s = 0; s < 5; ++s) EXPECT_EQ(fitting(s), c.lists[s]) << "slot " << s;
    EXPECT_EQ(st_.default_weapon_caption, c.default_weapon);
    EQUIP_MENU_CLOSE(st_);
  }

  open(0);
  // Captions 0 to 4 are the equipment slots, 5 and 6 the two command rows, padded to eight
  // characters. The default weapon's caption above is padded to eleven, as wide as the inventory
  // texts it is listed with.
  EXPECT_EQ(st_.captions[0], "Fist    ");
  EXPECT_EQ(st_.captions[1], "        ");
  EXPECT_EQ(st_.captions[5], "-REMOVE-");
  EXPECT_EQ(st_.captions[6], "-EXIT-  ");
  EXPECT_EQ(st_.slot_names[0], "Weapon");
  EXPECT_EQ(st_.slot_names[3], "Armor3");
  EXPECT_EQ(st_.info, "Bare hands") << "the slot cursor starts on the weapon";
  // Rows of slot 1's list: the Cap, then the nothing row.
  st_.slot = 1;
  st_.item_menu.pt = 0;
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_CAPTION(st_, 0), state_play.inventory[1].text);
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_ID(st_), kCap);
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_CAPTION(st_, 1), "Nothing    ");
  st_.item_menu.pt = 1;
  // The row past the last fitting item stands for taking off. Slot 1 has no default item, so its
  // id is -1 and its description empty, while the weapon list gives the hero's Fist.
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_ID(st_), -1);
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_INFO(st_), "");
  // The weapon list: the Sword, then the take-off row standing for the Fist.
  st_.slot = 0;
  st_.item_menu.pt = 0;
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_ID(st_), kSword);
  st_.item_menu.pt = 1;
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_ID(st_), kFist);
  EXPECT_EQ(EQUIP_MENU_AVAILABLE_ITEM_INFO(st_), "Bare hands");
}

TEST_F(EquipMenuTest, EquippingTakingOffAndRemovingAll) {
  struct Case {
    const char* what;
    int32_t who;
    std::vector<int32_t> worn_before;
    std::vector<Held> inventory_before;
    std::vector<int32_t> keys;
    std::vector<int32_t> worn_after;
    std::vector<Held> inventory_after;
    int32_t mode_after;
  };
  // Short names keep the key lists readable. The cursor starts on the weapon, so E, E opens the
  // weapon list and takes its first row, and U, U, E wraps past row 6, the exit, to row 5, remove
  // all.
  const int32_t U = SC_UP, D = SC_DOWN, E = SC_ENTER, X = SC_ESC;
  // The default weapon never enters the inventory: putting it on or replacing it leaves no entry,
  // while the other items go back to the first free slots. In the full remove-all case Junk holds
  // slot 0, so Sword, Cap and Ring land in 1, 2 and 3. A slot whose worn item can come off still
  // opens when the inventory has nothing for it, as the Sword cases show.
  const Case cases[] = {
      {"a sword replaces the default weapon, which is no inventory item", 0, {kFist, -1, -1, -1, -1},
       {{0, kSword, 1}}, {E, E}, {kSword, -1, -1, -1, -1}, {}, 0},
      {"taking the sword off gives the default weapon back", 0, {kSword, -1, -1, -1, -1}, {}, {E, E},
       {kFist, -1, -1, -1, -1}, {{0, kSword, 1}}, 0},
      {"the default weapon worn: its take-off row leaves it worn", 0, {kFist, -1, -1, -1, -1}, {}, {E, E},
       {kFist, -1, -1, -1, -1}, {}, 0},
      {"no default weapon: the take-off row empties the slot", 2, {kSword, -1, -1, -1, -1}, {}, {E, E},
       {-1, -1, -1, -1, -1}, {{0, kSword, 1}}, 0},
      {"an empty slot with nothing fitting doesn't open", 0, {kFist, -1, -1, -1, -1}, {{0, kSword, 1}},
       {D, D, D, E}, {kFist, -1, -1, -1, -1}, {{0, kSword, 1}}, 0},
      {"cancel in the list changes nothing", 0, {kFist, -1, -1, -1, -1}, {{0, kSword, 1}}, {E, D, X},
       {kFist, -1, -1, -1, -1}, {{0, kSword, 1}}, 0},
      {"up from the first row wraps to the take-off row", 0, {kFist, -1, -1, -1, -1}, {{0, kCap, 1}},
       {D, E, U, E}, {kFist, -1, -1, -1, -1}, {{0, kCap, 1}}, 0},
      {"the last cap worn in slot 1 leaves slot 2's list", 0, {kFist, -1, -1, -1, -1}, {{0, kCap, 1}},
       {D, E, E, D, E}, {kFist, kCap, -1, -1, -1}, {}, 0},
      {"remove all: everything back but the default weapon", 0, {kSword, kCap, -1, -1, kRing},
       {{0, kJunk, 1}}, {U, U, E}, {kFist, -1, -1, -1, -1}, {{0, kJunk, 1}, {1, kSword, 1}, {2, kCap, 1}, {3, kRing, 1}},
       0},
      {"remove all without a default weapon", 2, {kSword, -1, -1, -1, kRing}, {}, {U, U, E},
       {-1, -1, -1, -1, -1}, {{0, kSword, 1}, {1, kRing, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_inventory(c.inventory_before);
    // The gear is written straight into the party, so the stats have to be updated by hand before
    // the screen opens. The Sword worn at the start adds 5 ATK that must be gone after it comes
    // off.
    for (int32_t s = 0; s < 5; ++s) GAMESTATE.party[c.who].equip[s].id = c.worn_before[s];
    UPDATE_HERO_MAX_AND_CUR_STATS(c.who);
    open(c.who);
    keys(c.keys);
    EXPECT_EQ(worn(c.who), c.worn_after);
    EXPECT_EQ(held(), c.inventory_after);
    EXPECT_EQ(st_.mode, c.mode_after);
    EXPECT_FALSE(st_.quit);
    EQUIP_MENU_CLOSE(st_);
  }
  // The remove-all case shows the new maxima: base + the Fist's ATK 1.
  EXPECT_EQ(GAMESTATE.party[2].max[kATK], 12);
}

TEST_F(EquipMenuTest, SoundsAndLeaving) {
  set_inventory({{0, kSword, 1}});
  open(0);
  // The list, its take-off row, back; slot 1 (nothing to open) and back to
  // the weapon; the list again and the Sword worn.
  keys({SC_ENTER, SC_DOWN, SC_ESC, SC_DOWN, SC_ENTER, SC_UP, SC_ENTER, SC_ENTER});
  // Eight keys give seven sounds: ENTER on the empty slot 1, for which nothing fits, is silent.
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCursor, kCancel, kCursor, kCursor, kAccept, kAccept}));
  EXPECT_EQ(worn(0)[0], kSword);
  fakesound::calls.clear();
  // Escape in the slot picker asks to close, with a single cancel sound; closing the screen
  // afterwards adds none.
  EXPECT_TRUE(tick({SC_ESC}));
  EQUIP_MENU_CLOSE(st_);
  EXPECT_EQ(sounds(), std::vector<int32_t>{kCancel});
  // The exit row closes too.
  open(0);
  // Up from the weapon, the first row, wraps to the exit row. The screen is left open here and
  // TearDown closes it.
  keys({SC_UP});
  EXPECT_TRUE(tick({SC_ENTER}));
}

TEST_F(EquipMenuTest, StatPreviewChangeTextCapsAndPreferenceBit43) {
  set_inventory({{0, kSword, 1}, {1, kRing, 1}});
  struct Row {
    std::string label;
    int32_t value, colour;  // colour: a UI colour, + tog where it flashes
    bool flashes;
  };
  struct Case {
    const char* what;
    int32_t slot, cap_hp;
    bool bit43;
    int32_t base_mp;
    std::vector<Row> rows;  // HP, MP, AT
  };
  // Colour 1 marks an unchanged stat, 3 a gain, 2 a loss and 5 a value held at its cap. The Sword
  // replaces the Fist, so ATK goes from 13 to 13 - 1 + 5 = 17 and the label shows +4. The Ring
  // takes HP to 10 + 500 = 510, which a cap of 99 cuts to 99 while the label keeps +500; a cap of
  // 0 means no cap. MP falls from 3 to 3 - 9 = -6 unless bit 43 raises it to 0.
  const Case cases[] = {
      {"the sword adds its ATK less the fist's", 0, 0, false, 11,
       {{"HP", 10, 1, false}, {"MP", 11, 1, false}, {"AT+4", 17, 3, true}}},
      {"the ring goes past the HP cap: the cap, in colour 5", 4, 99, false, 11,
       {{"HP${K5}+500${K-1}", 99, 5, true}, {"MP-9", 2, 2, false}, {"AT", 13, 1, false}}},
      {"a cap the preview stays under", 4, 999, false, 11,
       {{"HP+500", 510, 3, true}, {"MP-9", 2, 2, false}, {"AT", 13, 1, false}}},
      {"without bit 43 a negative preview shows", 4, 0, false, 3,
       {{"HP+500", 510, 3, true}, {"MP-9", -6, 2, false}, {"AT", 13, 1, false}}},
      {"bit 43 raises a negative preview to 0", 4, 0, true, 3,
       {{"HP+500", 510, 3, true}, {"MP-9", 0, 2, false}, {"AT", 13, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cap, the preference bit and the base MP are changed before open, so that the rows of
    // both modes come from the case's settings.
    gamedata_game.gen[65 + kHP] = c.cap_hp;
    SETPREFBIT(43, c.bit43);
    GAMESTATE.party[0].base[kMP] = c.base_mp;
    open(0);
    const std::vector<EquipStatRow> before = equip_menu_stat_rows(st_);
    ASSERT_EQ(before.size(), 12u);
    EXPECT_EQ(before[kATK], (EquipStatRow{kATK, "AT", 13, 1})) << "mode 0: the maxima in colour 1";
    st_.slot = c.slot;
    // Opening the list puts its cursor on the first fitting item, the Sword or the Ring, and that
    // item is the one previewed. Nothing is worn yet.
    tick({SC_ENTER});
    ASSERT_EQ(st_.mode, 1);
    const std::vector<EquipStatRow> rows = equip_menu_stat_rows(st_);
    for (int32_t r = 0; r < 3; ++r) {
      const Row& want = c.rows[r];
      // Flashing colours depend on the phase, so the current tog is added to the expected colour
      // and the check holds in whichever phase the tick ended.
      EXPECT_EQ(rows[r], (EquipStatRow{r, want.label, want.value, want.colour + (want.flashes ? st_.tog : 0)}))
          << "row " << r;
    }
    EQUIP_MENU_CLOSE(st_);
  }
  // These settings live in global game data, not in st_, so closing the screen isn't relied on to
  // undo them.
  SETPREFBIT(43, false);
  gamedata_game.gen[65 + kHP] = 0;

  // Bo hides MP and CTR: ten rows close up.
  open(2);
  std::vector<int32_t> shown;
  for (const EquipStatRow& row : equip_menu_stat_rows(st_)) shown.push_back(row.stat);
  // Twelve stats less numbers 1 and 9 leave ten rows. A row's index therefore no longer equals its
  // stat number, and code using the rows has to read the stat field.
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 10, 11}));
}

TEST_F(EquipMenuTest, SwitchingHeroesOnlyWhenAllowed) {
  GAMESTATE.party[2].equip[0].id = kSword;
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    open(0, allowed);
    // Party slot 1 is empty, so moving right from 0 lands on 2, and moving right again wraps to 0.
    // When switching isn't allowed the same input leaves the hero alone and makes no sound.
    tick({SC_RIGHT});
    EXPECT_EQ(st_.who, allowed ? 2 : 0) << "right: the next occupied active slot";
    EXPECT_EQ(st_.info, allowed ? "A sword" : "Bare hands");
    tick({SC_RIGHT});
    EXPECT_EQ(st_.who, 0) << "wrapping";
    tick({SC_LEFT});
    EXPECT_EQ(st_.who, allowed ? 2 : 0);
    // A click on the hero name box (view 14,10 140x16) is the right key.
    mouse.x = 60;
    mouse.y = 20;
    uitest::mouse_down(1);
    // A click takes two ticks, one with the button down and one after its release.
    tick();
    uitest::mouse_up(1);
    EXPECT_FALSE(tick());
    EXPECT_EQ(st_.who, 0);
    // Parentheses pick the constructor taking a count and a value: four cursor sounds for right,
    // right, left and the click, or none. Braces would make a list of two numbers.
    const std::vector<int32_t> cursor_moves(allowed ? 4 : 0, kCursor);
    EXPECT_EQ(sounds(), cursor_moves);
    EQUIP_MENU_CLOSE(st_);
  }
}

// The screen draws on the 320 x 200 view centred in a larger page: a click
// on a drawn row hits that row.
TEST_F(EquipMenuTest, MouseRowsInTheViewOfA640x400Page) {
  set_inventory({{0, kCap, 1}, {1, kSword, 1}});
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  // The fake backend is changed first and then loaded, and the mouse hook is set after loading so
  // that it is the one in effect. The page width is asserted because the offsets below hold for a
  // 640 x 400 page alone.
  fake_.supports_variable_resolution = [] { return int32_t{-1}; };
  load_fake_backend(fake_);
  io_mousebits = &uitest::fake_mousebits;
  SET_RESOLUTION(640, 400);
  ASSERT_EQ(vpages[vpage]->w, 640);
  // Half of the space left over: (640 - 320) / 2 = 160 and (400 - 200) / 2 = 100.
  const int32_t ox = 160, oy = 100;  // the view's offset
  // Takes view coordinates and adds the offset. It returns the result of the tick after the
  // release; that of the tick with the button down is dropped.
  auto click_at = [&](int32_t x, int32_t y, int32_t button = 1) {
    mouse.x = ox + x;
    mouse.y = oy + y;
    uitest::mouse_down(button);
    tick();
    uitest::mouse_up(button);
    return tick();
  };
  open(0);
  // Slot rows: view (204, 45 + 9 r), 64 x 9.
  EXPECT_FALSE(click_at(210, 45 + 9 * 1 + 4));
  EXPECT_EQ(st_.slot, 1) << "a click on another row only moves the cursor";
  EXPECT_EQ(st_.mode, 0);
  EXPECT_FALSE(click_at(210, 45 + 9 * 1 + 4));
  EXPECT_EQ(st_.mode, 1) << "a click on the cursor row acts";
  // List rows: view (192, 28 + 8 i), 88 x 8: the Cap, then Nothing.
  EXPECT_FALSE(click_at(200, 28 + 8 + 2));
  EXPECT_EQ(st_.item_menu.pt, 1);
  EXPECT_FALSE(click_at(200, 28 + 2));
  EXPECT_EQ(st_.item_menu.pt, 0);
  EXPECT_FALSE(click_at(200, 28 + 2));
  EXPECT_EQ(worn(0)[1], kCap) << "a click on the cursor row equips";
  EXPECT_EQ(st_.mode, 0);
  // A right click off the rows in the list goes back; a left click outside
  // the boxes closes the screen.
  EXPECT_FALSE(click_at(210, 45 + 4));
  EXPECT_FALSE(click_at(210, 45 + 4));
  ASSERT_EQ(st_.mode, 1);
  EXPECT_FALSE(click_at(100, 150, 2));
  EXPECT_EQ(st_.mode, 0);
  EXPECT_EQ(worn(0)[0], kFist);
  EXPECT_TRUE(click_at(100, 150));
  EQUIP_MENU_CLOSE(st_);
  // The exit row acts at once.
  open(0);
  EXPECT_TRUE(click_at(210, 45 + 9 * 6 + 4));
  EQUIP_MENU_CLOSE(st_);
  // The resolution outlives the screen, and the other tests here use coordinates of a 320 x 200
  // page.
  SET_RESOLUTION(320, 200);
}

// Every fourth pixel of a part of the 320 x 200 page, '.' for 0.
std::string sampled(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::string pic;
  // The right and lower bounds are excluded. A slot row nine pixels high shows up in two or three
  // text lines: row 0 covers y 45 to 53 and is sampled at 48 and 52. Changes that fall between the
  // sampled pixels don't show.
  for (int32_t y = y0; y < y1; y += 4) {
    for (int32_t x = x0; x < x1; x += 4) pic += uitest::page_pic(vpage, x, y, 1, 1);
    pic += '\n';
  }
  return pic;
}

TEST_F(EquipMenuTest, GoldenPagesOfTheSlotPickerAndAScrolledList) {
  // 20 Swords: 21 rows, 18 shown.
  std::vector<Held> swords;
  for (int32_t s = 0; s < 20; ++s) swords.push_back({s, kSword, 1});
  set_inventory(swords);
  // The page is filled before opening because the screen keeps what it finds there as its
  // backdrop; the 5s around the boxes show it.
  CLEARPAGE(vpage, 5);
  open(0);
  tick({SC_DOWN});
  // The screen on the held page (5): the boxes (Background 9 edged in 1),
  // Ann's name and the slot's name (D, edged in E), the stat labels and
  // values in colour 1, the slot rows: the Fist on Highlight A (7), the
  // cursor on slot 1 (empty, nothing fits: the blank row on B), the empty
  // slots 2-3 on the box colour, -REMOVE- and -EXIT- on 7.
  EXPECT_EQ(sampled(0, 0, 320, 120),
            "55555555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "55555555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "55111111111111111111111111111111111111111111111111111111111111111111111111111155\n"
            "55199999999999999999999999999999999999999999999999999999999999999999999999999955\n"
            "551999999999999999EDDDDDD9999999999999999999999999919999999999999999999999999955\n"
            "551999999999999999EDDDDDD9999999999999999999999999919EDDDDDDDDDDDD99999999999955\n"
            "55199999999999999999999999999999999999999999999999919EDDDDDDDDDDDD99999999999955\n"
            "55199999999999999999999999999999999999999999999999919999999999999999999999999955\n"
            "55199999999999999999999999999999999999999999999999999999999999999999999999999955\n"
            "55199999999999999999999999999999999999999999999991111111111111111111199999999955\n"
            "55199999999999999999999999999999999999999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999991911111111777777779999999999955\n"
            "551999EEEE999999999999999999999999EEEE999999999991911111111777777779999999999955\n"
            "55199E111199999999999999999999999E1111999999999991988888888888888889999999999955\n"
            "55199E111199999999999999999999999E1111999999999991988888888888888889999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "551999EEEE999999999999999999999999EEEE999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "551999EEEE999999999999999999999999EEEE999999999991911111111111111119999999999955\n"
            "55199E111199999999999999999999999E1111999999999991911111111111111119999999999955\n"
            "55199E111199999999999999999999999E1111999999999991911111111111177779999999999955\n"
            "55199E111199999999999999999999999E1111999999999991911111111111177779999999999955\n"
            "55199E111199999999999999999999999E1111999999999991999999999999999999999999999955\n"
            "551999EEEE999999999999999999999999EEEE999999999991999999999999999999999999999955\n"
            "55199E111199999999999999999999999E1111999999999999999999999999999999999999999955\n");
  // Back to the weapon, open its list, then wrap upwards. With 21 rows and 18 shown, the last row
  // is visible when top is 21 - 18 = 3. It is then the 18th row drawn, at y 28 + 8 * 17 = 164.
  tick({SC_UP});
  tick({SC_ENTER});
  tick({SC_UP});
  EXPECT_EQ(st_.item_menu.pt, 20) << "up from the first row wraps to the take-off row";
  EXPECT_EQ(st_.item_menu.top, 3);
  // The list box over the slot picker: rows 3-19 (Swords) and the take-off
  // row, the Fist, as the cursor (3 on B); the Fist's description below.
  EXPECT_EQ(sampled(180, 20, 292, 200),
            "9999999999999999999999999999\n"
            "9911111111111111111111111199\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9911111111111999999999911999\n"
            "9913333333388888888888888999\n"
            "9913333333388888888888888999\n"
            "9919999999999999999999999999\n"
            "9999999999999999999999999999\n"
            "9999999999999999999999999999\n"
            "1111111111111111111111111111\n"
            "DDDDDD9999999999999999999999\n"
            "DDDDDD9999999999999999999999\n"
            "EEEEEE9999999999999999999999\n");
}

}  // namespace
