/*
 * Drives the script commands for hero equipment, default weapons, pictures, palettes, elemental
 * percentages and hand positions, and compares their results with the party records. Most tests
 * add heroes to party slots, write the record fields directly to set a starting state, then run a
 * command by its number and check its answer, the changed fields and the exact reports. Rows given
 * to run_cases share the same party, so a row that sets a value comes before the row that reads it
 * back. Slots emptied by deletion matter too, since their records can still be equipped and
 * unequipped.
 */
#include "commands/partytest.h"

#include "state/elementals.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace partytest;

// These numbers are what run_command dispatches on, so each must match the command it is named
// after; a wrong one would silently exercise another command.
constexpr int32_t kUnequip = 23, kForceequip = 24, kGetdefaultweapon = 55, kSetdefaultweapon = 56,
                  kEquipwhere = 60, kCheckequipment = 91, kSetheropicture = 110, kSetheropalette = 111,
                  kGetheropicture = 112, kGetheropalette = 113, kResetheropicture = 449, kResetheropalette = 450,
                  kSetheroelementdamage = 497, kGetheroelementdamage = 498, kGetherototalelementdamage = 499,
                  kSetherohandx = 534, kSetherohandy = 535, kGetherohandx = 536, kGetherohandy = 537,
                  kDefaultherohandx = 538, kDefaultherohandy = 539, kDeleteherobyslot = 715;
// An equip entry holds an item id, so 0 is a real item and -1 has to mean empty. As a default
// weapon it also means none, because def_wep stores id + 1 and -1 becomes 0.
constexpr int32_t kNone = -1;
using Worn = std::array<int32_t, 5>;
using Held = std::vector<std::pair<int32_t, int32_t>>;  // (item, count)

class HeroEquipCommandsTest : public PartyCommandTest {
 protected:
  // Reads item ids only, so two equal Worn values say nothing about other data in the equip
  // entries.
  static Worn worn(int32_t s) {
    Worn w;
    for (int32_t e = 0; e < 5; ++e) w[e] = slot(s).equip[e].id;
    return w;
  }
  // Writes the ids straight into the record without running a command, so neither the inventory
  // nor the old contents are accounted for. Tests call hold() as well when the inventory matters.
  static void wear(int32_t s, const Worn& w) {
    for (int32_t e = 0; e < 5; ++e) slot(s).equip[e].id = w[e];
  }
  // (item, count) of every item the inventory holds, by item id.
  static Held inventory_now() {
    // The scan runs from kSword to kRing in ascending id order, so expected lists must be in that
    // order too. Items with a count of zero are left out, which makes an empty list mean that none
    // of these items is held.
    Held out;
    for (int32_t item = kSword; item <= kRing; ++item)
      if (held(item)) out.push_back({item, held(item)});
    return out;
  }
};

// The where argument counts from 1 and is clamped to 1 to 5 before it becomes an index: 7 becomes
// 5, which is equip[4], and 0 becomes 1, which is equip[0]. Unequipping the weapon puts the
// default weapon back, and a default weapon never passes through the inventory in either
// direction.
TEST_F(HeroEquipCommandsTest, UnequipAndForceequipGoThroughTheInventory) {
  add(0, kWren);  // default weapon Club
  add(6, kAsh);
  struct Step {
    const char* what;
    Worn before;
    Held inventory;
    int32_t cmd;
    std::vector<int32_t> args;
    Worn after;
    Held inventory_after;
    std::vector<Report> reports = {};
  };
  // A row without a last member expects no report at all. In the row with INT32_MIN the clamp has
  // to come before the subtraction of 1, which would otherwise overflow.
  const Step steps[] = {
      {"an ordinary sword returns and the default weapon comes back", {kSword, kNone, kNone, kNone, kNone}, {},
       kUnequip, {0, 1}, {kClub, kNone, kNone, kNone, kNone}, {{kSword, 1}}},
      {"where 0 is the weapon; the default weapon stays out of the inventory", {kClub, kNone, kNone, kNone, kNone},
       {}, kUnequip, {0, 0}, {kClub, kNone, kNone, kNone, kNone}, {}},
      {"the most negative where is the weapon", {kSword, kNone, kNone, kNone, kRing}, {}, kUnequip, {0, INT32_MIN},
       {kClub, kNone, kNone, kNone, kRing}, {{kSword, 1}}},
      {"where 7 is slot 5", {kClub, kNone, kNone, kNone, kRing}, {{kRing, 2}}, kUnequip, {0, 7},
       {kClub, kNone, kNone, kNone, kNone}, {{kRing, 3}}},
      {"an empty equip slot", {kClub, kNone, kNone, kNone, kNone}, {{kRing, 2}}, kUnequip, {0, 3},
       {kClub, kNone, kNone, kNone, kNone}, {{kRing, 2}}},
      {"an item the party doesn't own, into a slot it doesn't fit", {kClub, kNone, kNone, kNone, kNone}, {},
       kForceequip, {0, 5, kHelm}, {kClub, kNone, kNone, kNone, kHelm}, {}},
      {"a held sword replaces the default weapon", {kClub, kNone, kNone, kNone, kNone}, {{kSword, 2}}, kForceequip,
       {0, -3, kSword}, {kSword, kNone, kNone, kNone, kNone}, {{kSword, 1}}},
      {"an emptied slot still takes the item", {kNone, kNone, kNone, kNone, kNone}, {{kSword, 1}}, kForceequip,
       {6, 1, kSword}, {kSword, kNone, kNone, kNone, kNone}, {}},
      {"an emptied slot still gives its leftover back", {kSword, kNone, kNone, kNone, kNone}, {}, kUnequip, {6, 1},
       {kClub, kNone, kNone, kNone, kNone}, {{kSword, 1}}},
      {"item 5", {kClub, kNone, kNone, kNone, kNone}, {}, kForceequip, {0, 1, 5},
       {kClub, kNone, kNone, kNone, kNone}, {}, {{4, "forceequip: invalid item ID 5"}}},
      {"slot 41", {kClub, kNone, kNone, kNone, kNone}, {}, kUnequip, {41, 1}, {kClub, kNone, kNone, kNone, kNone},
       {}, {{4, "unequip: invalid hero party slot 41"}}},
  };
  // Runs after add(), so that slot 6 has no hero but still has a record the commands can work on.
  // Without it the two rows for slot 6 would merely repeat the ordinary case.
  run_command(kDeleteherobyslot, {6});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The row for slot 41 falls to Wren as well: a refused slot must leave her equipment as it
    // was, not act on a neighbouring record.
    const int32_t who = s.args[0] == 6 ? 6 : 0;  // the emptied slot's own steps, else Wren's
    wear(who, s.before);
    // Has to replace the whole inventory, not add to it, since the previous row's items would
    // otherwise be counted in this one.
    hold(s.inventory);
    EXPECT_EQ(run_command(s.cmd, s.args), 0);
    EXPECT_EQ(worn(who), s.after);
    EXPECT_EQ(inventory_now(), s.inventory_after);
    EXPECT_EQ(reports, s.reports);
  }
}

// The weapon slot changes only when it holds the old default weapon. Club held with Club as
// default gives Staff in hand and one Club in the inventory. With no weapon and no default, both
// sides are -1 and match, so Staff is equipped and nothing is returned. With an empty hand and
// Club as default they differ, so the hand stays empty.
TEST_F(HeroEquipCommandsTest, SetdefaultweaponKeepsTheWeaponSlotsContent) {
  add(0, kWren);
  struct Setup {
    const char* what;
    int32_t old_default;  // item id, -1 none
    int32_t weapon;       // held in slot 0
    int32_t new_default;
    int32_t weapon_after;
    Held inventory_after;
  };
  const Setup cases[] = {
      {"the old default weapon goes to the inventory", kClub, kClub, kStaff, kStaff, {{kClub, 1}}},
      {"an ordinary weapon stays held", kClub, kSword, kStaff, kSword, {}},
      {"the held weapon becomes the default weapon", kClub, kSword, kSword, kSword, {}},
      {"nothing held, no default weapon before", kNone, kNone, kStaff, kStaff, {}},
      {"nothing held while a default weapon was set", kClub, kNone, kStaff, kNone, {}},
  };
  for (const Setup& c : cases) {
    SCOPED_TRACE(c.what);
    // def_wep is stored as item id + 1, so kNone becomes 0, the value for no default weapon.
    // getdefaultweapon takes the 1 off again.
    slot(0).def_wep = c.old_default + 1;
    wear(0, {c.weapon, kNone, kNone, kNone, kNone});
    hold({});
    EXPECT_EQ(run_command(kSetdefaultweapon, {0, c.new_default}), 0);
    EXPECT_EQ(slot(0).equip[0].id, c.weapon_after);
    EXPECT_EQ(inventory_now(), c.inventory_after);
    EXPECT_EQ(run_command(kGetdefaultweapon, {0}), c.new_default);
  }
  // The sword, now the default weapon, never returns to the inventory.
  slot(0).def_wep = kClub + 1;
  wear(0, {kSword, kNone, kNone, kNone, kNone});
  hold({});
  run_command(kSetdefaultweapon, {0, kSword});
  // The sword comes off and, being the default, goes straight back on. If it were also added to
  // the inventory, each unequip would create another sword.
  run_command(kUnequip, {0, 1});
  EXPECT_EQ(inventory_now(), Held{});
  EXPECT_EQ(slot(0).equip[0].id, kSword);

  // An unoccupied slot such as 7 answers -1 without a report, while a slot outside the party
  // answers 0 with one.
  run_cases({
      {"no default weapon", kGetdefaultweapon, {7}, -1},
      {"item -1", kSetdefaultweapon, {0, -1}, 0, {{4, "setdefaultweapon: invalid item ID -1"}}},
      {"slot -1", kGetdefaultweapon, {-1}, 0, {{4, "getdefaultweapon: invalid hero party slot -1"}}},
  });
  // Still the sword: the refused item -1 must not be stored, where it would become 0 and clear the
  // default weapon.
  EXPECT_EQ(slot(0).def_wep, kSword + 1);
}

// equipwhere answers with the same 1-based number that the equip commands take, leaving 0 for an
// item the hero can't wear. The helm fits record slots 1 and 3; the higher one wins and 3 + 1
// gives 4. checkequipment answers with an item id instead, so its empty answer is -1, and 0 comes
// back only with a refused slot here.
TEST_F(HeroEquipCommandsTest, EquipwhereAndCheckequipment) {
  add(0, kWren);
  add(1, kAsh);
  add(2, kFar);
  wear(0, {kSword, kHelm, kNone, kNone, kRing});
  run_cases({
      {"the highest of record slots 1 and 3", kEquipwhere, {0, kHelm}, 4},
      {"a weapon", kEquipwhere, {0, kSword}, 1},
      {"a hero the item excludes", kEquipwhere, {1, kHelm}, 0},
      {"hero 64's bit in word 211", kEquipwhere, {2, kHelm}, 4},
      {"hero 64 may not wield the sword", kEquipwhere, {2, kSword}, 0},
      {"an item that fits no slot", kEquipwhere, {0, kRing}, 0},
      {"an empty slot", kEquipwhere, {5, kClub}, 0},
      {"the item is checked first", kEquipwhere, {41, 9}, 0, {{4, "equipwhere: invalid item ID 9"}}},
      {"then the slot", kEquipwhere, {41, kClub}, 0, {{4, "equipwhere: invalid hero party slot 41"}}},
      {"the weapon", kCheckequipment, {0, 1}, kSword},
      {"where 0 is 1", kCheckequipment, {0, 0}, kSword},
      {"where 9 is 5", kCheckequipment, {0, 9}, kRing},
      {"an empty equip slot", kCheckequipment, {0, 3}, -1},
      {"slot 41", kCheckequipment, {41, 1}, 0, {{4, "checkequipment: invalid hero party slot 41"}}},
  });
}

// A picture command writes the hero's record first. For a hero in an active slot the walkabout
// sprite follows at once, while a reserve hero's sprite keeps its old look although the record has
// changed. Setting clamps both the value and the type, whereas getting answers 0 for an unknown
// type.
TEST_F(HeroEquipCommandsTest, PicturesAndPalettesAreClampedAndActiveWalkaboutsShowThem) {
  add(0, kWren);  // pictures 2, 4, 6; palettes 3, 5, 7
  add(5, kAsh);   // walkabout 1, palette -1
  ASSERT_EQ(walkabout_sprite(0), (std::pair<int32_t, int32_t>{4, 5}));
  run_command(kSetheropicture, {0, 7, 1});
  EXPECT_EQ(walkabout_sprite(0), (std::pair<int32_t, int32_t>{7, 5})) << "an active hero shows it at once";
  run_command(kSetheropalette, {0, 8, 1});
  EXPECT_EQ(walkabout_sprite(0), (std::pair<int32_t, int32_t>{7, 8}));
  run_command(kSetheropicture, {5, 6, 1});
  EXPECT_EQ(slot(5).walk_pic, 6);
  EXPECT_EQ(walkabout_sprite(5), (std::pair<int32_t, int32_t>{1, -1})) << "a reserve hero waits for VISHERO";

  // A reference into the live record, so the field pointers in the table below see every later
  // command's effect.
  const HeroState& h = slot(0);
  struct Write {
    const char* what;
    int32_t cmd, value, type;
    const int32_t* field;
    int32_t want;
  };
  // Each row names the field it expects to change. The type is clamped to 0 to 2, so 7 writes the
  // portrait and -1 the battle picture. A portrait may go down to -1, but the other two pictures
  // stop at 0.
  const Write writes[] = {
      {"a battle picture above gen(26)", kSetheropicture, 50, 0, &h.battle_pic, 9},
      {"a negative battle picture", kSetheropicture, -4, 0, &h.battle_pic, 0},
      {"a portrait of -5", kSetheropicture, -5, 2, &h.portrait_pic, -1},
      {"type 7 is the portrait", kSetheropicture, 3, 7, &h.portrait_pic, 3},
      {"type -1 is the battle picture", kSetheropicture, 2, -1, &h.battle_pic, 2},
      {"a walkabout above gen(30)", kSetheropicture, 12, 1, &h.walk_pic, 9},
      {"a palette above 32767", kSetheropalette, 40000, 0, &h.battle_pal, 32767},
      {"a palette below -1", kSetheropalette, -9, 2, &h.portrait_pal, -1},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    run_command(w.cmd, {0, w.value, w.type});
    EXPECT_EQ(*w.field, w.want);
  }
  // These answers depend on what the rows above left behind: portrait 3, and walkabout palette 8
  // from the start of the test. Reading clamps the slot, so 99 reads slot 40, but writing to slot
  // 41 is refused.
  run_cases({
      {"the portrait", kGetheropicture, {0, 2}, 3},
      {"the walkabout palette", kGetheropalette, {0, 1}, 8},
      {"type 3", kGetheropicture, {0, 3}, 0},
      {"type -1", kGetheropalette, {0, -1}, 0},
      {"slot 99 is slot 40, empty", kGetheropicture, {99, 1}, 0},
      {"slot 41", kSetheropicture, {41, 1, 1}, 0, {{4, "setheropicture: invalid hero party slot 41"}}},
  });
  // A nonzero value in slot 40 tells a clamped slot apart from a plain 0 answer.
  slot(40).walk_pic = 5;
  EXPECT_EQ(run_command(kGetheropicture, {99, 1}), 5);

  // Back to the definition's, without clamping.
  gamedata_game.gen[genHighestWalkabout] = 1;
  run_command(kResetheropicture, {0, 1});
  EXPECT_EQ(h.walk_pic, 4);
  gamedata_game.gen[genHighestWalkabout] = 9;
  run_command(kResetheropalette, {0, 1});
  EXPECT_EQ(walkabout_sprite(0), (std::pair<int32_t, int32_t>{4, 5}));
  // The battle palette was left at 32767 by the table above, so 3 can come only from the
  // definition.
  run_command(kResetheropalette, {0, 0});
  EXPECT_EQ(h.battle_pal, 3);
  run_cases({
      {"an empty slot", kResetheropicture, {3, 0}, 0, {{4, "resetheropicture: Party hero slot 3 is empty"}}},
      {"type 3", kResetheropalette, {0, 3}, 0, {{4, "resetheropalette: invalid hero picture type 3"}}},
  });
  // The reset with type 3 was refused rather than clamped to the portrait, which would have
  // brought back the definition's 7.
  EXPECT_EQ(h.portrait_pal, -1);
}

// Scripts work in whole percentages while the record keeps fractions, so 33 is stored as 0.33 and
// must come back as 33. Own percentages have no limits, not even at zero.
TEST_F(HeroEquipCommandsTest, ElementPercentagesOwnAndWithEquipment) {
  add(0, kWren);  // fire 50%, ice 200%
  add(1, kAsh);
  // The total depends on this merge mode: multiplying gives 2.0 x 0.5 = 1.0, or 100%. Under
  // another mode the expected total for the helm could differ.
  gamedata_game.gen[genEquipResistMerge] = kMergeMultiplicative;
  run_cases({
      {"the definition's fire", kGetheroelementdamage, {0, 0}, 50},
      {"150%", kSetheroelementdamage, {1, 2, 150}, 0},
      {"read back", kGetheroelementdamage, {1, 2}, 150},
      {"33%", kSetheroelementdamage, {1, 3, 33}, 0},
      {"read back", kGetheroelementdamage, {1, 3}, 33},
      {"no limit", kSetheroelementdamage, {1, 0, -250}, 0},
      {"read back", kGetheroelementdamage, {1, 0}, -250},
      {"nothing worn", kGetherototalelementdamage, {0, 1}, 200},
      {"element 4 of 4", kGetheroelementdamage, {0, 4}, 0, {{4, "getheroelementdamage: invalid element number 4"}}},
      {"an empty slot", kSetheroelementdamage, {3, 0, 10}, 0,
       {{5, "setheroelementdamage: Party hero slot 3 is empty"}}},
      {"slot 41", kGetherototalelementdamage, {41, 0}, 0,
       {{5, "getherototalelementdamage: invalid hero party slot 41"}}},
  });
  EXPECT_FLOAT_EQ(slot(1).elementals[3], 0.33f);
  wear(0, {kClub, kHelm, kNone, kNone, kNone});
  EXPECT_EQ(run_command(kGetherototalelementdamage, {0, 1}), 100) << "200% x the helm's 50%";
  EXPECT_EQ(run_command(kGetheroelementdamage, {0, 1}), 200) << "the hero's own";

  // More elements than a record holds are refused, not read past its end.
  gamedata_game.gen[genNumElements] = 70;
  // Element 64 is below the game's count of 70, so the count alone would let it through; the
  // record's own size has to be checked too.
  run_command(kGetheroelementdamage, {0, 64});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "getheroelementdamage: invalid element number 64"}}));
}

// A hero gets the definition's hand positions on joining, while hand_set stays 0 until a script
// sets one. The default commands keep reading the definition: after x of frame 1 is set to 40,
// defaultherohandx still answers 5.
TEST_F(HeroEquipCommandsTest, HandPositionsFromTheScriptOrTheDefinition) {
  add(0, kWren);  // hands (3, 4) and (5, 6)
  EXPECT_EQ(slot(0).hand_set, 0);
  run_cases({
      {"copied on joining", kGetherohandy, {0, 0}, 4},
      {"set x", kSetherohandx, {0, 1, 40}, 0},
      {"set y", kSetherohandy, {0, 1, -7}, 0},
      {"the script's x", kGetherohandx, {0, 1}, 40},
      {"the script's y", kGetherohandy, {0, 1}, -7},
      {"the definition's x", kDefaultherohandx, {0, 1}, 5},
      {"the definition's y", kDefaultherohandy, {0, 0}, 4},
      {"an empty slot's blank definition", kDefaultherohandx, {3, 1}, 0},
      {"frame 2", kSetherohandx, {0, 2, 1}, 0, {{5, "setherohandx: invalid attack frame 2"}}},
      {"frame -1", kGetherohandy, {0, -1}, 0, {{5, "getherohandy: invalid attack frame -1"}}},
      {"slot 41", kDefaultherohandy, {41, 0}, 0, {{4, "defaultherohandy: invalid hero party slot 41"}}},
  });
  // Setting frame 1 marks the whole record as set by the script, yet frame 0 must keep the copied
  // position.
  EXPECT_EQ(slot(0).hand_set, -1);
  EXPECT_EQ(slot(0).hand[0], (XYPair{3, 4}));
}

}  // namespace
