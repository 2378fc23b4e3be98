/*
 * Checks that DOEQUIP and UNEQUIP move items between the inventory and a hero's five equipment
 * slots, and that stats, tags and log messages follow. Each test first lays down a state with
 * hero() and set_inventory(), then calls the two functions and compares what is held and worn. The
 * steps of one table case build on each other, while each new case starts from a fresh hero and
 * inventory.
 */
#include "state/equip.h"

#include "gamedata/tagnames.h"
#include "itemgame.h"
#include "state/gamestate.h"
#include "state/tags.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Party slot 1 holds hero id 0, so code that mixes up slot and hero id would work on a different
// party member.
constexpr int32_t kWho = 1;
// The values double as item ids, both in the inventory lists and in the equipment slots.
enum Item { Sword, Club, Helm, Cursed, Ring, Axe };
using Worn = std::array<int32_t, 5>;

class EquipTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    write_items(equipment_items());
  }
  // Hero 0 in party slot kWho: base HP 100, ATK 10.
  static HeroState& hero(int32_t def_wep, const Worn& worn) {
    HeroState& h = GAMESTATE.party[kWho];
    h = HeroState();
    h.id = 0;
    h.def_wep = def_wep;
    h.base = {100, 20, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    for (int32_t e = 0; e < 5; ++e) h.equip[e].id = worn[e];
    h.max = h.base;
    h.cur = h.base;
    return h;
  }
  static Worn worn() {
    Worn w;
    for (int32_t e = 0; e < 5; ++e) w[e] = GAMESTATE.party[kWho].equip[e].id;
    return w;
  }
};

constexpr Worn kNone = {-1, -1, -1, -1, -1};

TEST_F(EquipTest, EquipAndUnequip) {
  struct Step {
    bool equip;        // DOEQUIP(item, kWho, slot), else UNEQUIP(kWho, slot, reequip)
    int32_t item;      // the item, or for UNEQUIP the re-equip flag
    int32_t slot;
    std::vector<HeldItem> inv;
    Worn worn;
    // ATK follows the equipment both ways and may go negative. Current HP is only cut to the new
    // maximum: Cursed brings it from 100 to 50, and taking Cursed off leaves it at 50.
    int32_t atk, hp;   // max ATK, current HP
    const char* report = nullptr;
  };
  struct Case {
    const char* what;
    // last_setting becomes the last usable inventory slot, so 2 allows three slots. A 0 doesn't
    // restrict the inventory to slot 0, as other cases hold items in slots 1 and 4.
    int32_t def_wep, last_setting;
    Worn worn;
    std::vector<HeldItem> inv;
    std::vector<Step> steps;
  };
  // Inventory entries read slot, item, count. The old item is stored while the new one still fills
  // its slot. With room, Axe goes to slot 1 and then Helm leaves slot 0. With slots 0 to 2 full,
  // Axe finds no place and is dropped, although Sword leaves slot 0 empty right after. Slot 0's
  // default weapon bypasses the inventory both ways, so removing it with no re-equip leaves the
  // inventory as it was.
  const Case cases[] = {
      {"into an empty slot the item leaves the inventory", Club + 1, 0, kNone, {{0, Sword, 1}},
       {{true, Sword, 0, {}, {Sword, -1, -1, -1, -1}, 20, 100}}},
      {"the old item is placed before the new one frees its slot", Club + 1, 0, {-1, Axe, -1, -1, -1},
       {{0, Helm, 1}}, {{true, Helm, 1, {{1, Axe, 1}}, {-1, Helm, -1, -1, -1}, 10, 100}}},
      {"the old item tops up its stack", Club + 1, 0, {-1, Ring, -1, -1, -1}, {{0, Helm, 1}, {4, Ring, 2}},
       {{true, Helm, 1, {{4, Ring, 3}}, {-1, Helm, -1, -1, -1}, 10, 100}}},
      {"exchange with a full inventory drops the old item", Club + 1, 2, {Axe, -1, -1, -1, -1},
       {{0, Sword, 1}, {1, Ring, 5}, {2, Helm, 1}},
       {{true, Sword, 0, {{1, Ring, 5}, {2, Helm, 1}}, {Sword, -1, -1, -1, -1}, 20, 100,
         "Didn't have room for Axex1"}}},
      {"the default weapon into slot 0 takes nothing", Club + 1, 0, {Sword, -1, -1, -1, -1}, {{0, Club, 1}},
       {{true, Club, 0, {{0, Club, 1}, {1, Sword, 1}}, {Club, -1, -1, -1, -1}, 12, 100}}},
      {"the default weapon's id in slots 1-4 is an ordinary item", Club + 1, 0, {Club, -1, -1, -1, -1},
       {{0, Club, 1}}, {{true, Club, 3, {}, {Club, -1, -1, Club, -1}, 14, 100}}},
      {"the default weapon comes and goes without the inventory", Club + 1, 0, {Club, -1, -1, -1, -1},
       {{0, Sword, 1}},
       {{true, Sword, 0, {}, {Sword, -1, -1, -1, -1}, 20, 100},
        {false, true, 0, {{0, Sword, 1}}, {Club, -1, -1, -1, -1}, 12, 100},
        {false, true, 0, {{0, Sword, 1}}, {Club, -1, -1, -1, -1}, 12, 100},
        {false, false, 0, {{0, Sword, 1}}, kNone, 10, 100}}},
      {"without a default weapon slot 0 stays empty", 0, 0, {Sword, -1, -1, -1, -1}, {},
       {{false, true, 0, {{0, Sword, 1}}, kNone, 10, 100}}},
      {"armour ignores re-equip; an empty slot does nothing", Club + 1, 0, {-1, Helm, -1, -1, -1}, {},
       {{false, true, 1, {{0, Helm, 1}}, kNone, 10, 100}, {false, true, 1, {{0, Helm, 1}}, kNone, 10, 100}}},
      {"an item the inventory lacks is worn all the same", Club + 1, 0, kNone, {{0, Ring, 1}},
       {{true, Cursed, 2, {{0, Ring, 1}}, {-1, -1, Cursed, -1, -1}, -20, 50},
        {false, false, 2, {{0, Ring, 1}, {1, Cursed, 1}}, kNone, 10, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gamedata_game.gen[genLastInventorySlot] = c.last_setting;
    hero(c.def_wep, c.worn);
    set_inventory(c.inv);
    for (size_t n = 0; n < c.steps.size(); ++n) {
      const Step& s = c.steps[n];
      SCOPED_TRACE(testing::Message() << "step " << n);
      // The log keeps growing over the steps, so the check below compares against this count and
      // expects one more line only where a report is named.
      const int lines = overflow_lines();
      if (s.equip) {
        DOEQUIP(s.item, kWho, s.slot);
      } else {
        UNEQUIP(kWho, s.slot, s.item != 0);
      }
      EXPECT_EQ(held(), s.inv);
      EXPECT_EQ(worn(), s.worn);
      EXPECT_EQ(GAMESTATE.party[kWho].max[2], s.atk);
      EXPECT_EQ(GAMESTATE.party[kWho].cur[2], s.atk);
      EXPECT_EQ(GAMESTATE.party[kWho].cur[0], s.hp);
      EXPECT_EQ(overflow_lines(), lines + (s.report != nullptr));
      if (s.report) {
        EXPECT_EQ(log_count(s.report), 1);
      }
    }
  }
}

// At namespace scope because the hook lambda that counts the calls captures nothing.
int tag_updates = 0;

TEST_F(EquipTest, TagsFollowTheEquipment) {
  gamedata_game.gen[genHighestHero] = 0;
  gamedata_game.herotags = {HeroTagsCache{30, 0, 0, 0, {}}};
  // The first tag is on whether the item is carried or worn, the second only while it is carried,
  // the third and fourth only while it is worn. The table index is the item id: Sword uses 10 to
  // 13, Club 20 to 23.
  gamedata_game.itemtags = {ItemTagsCache{10, 11, 12, 13}, ItemTagsCache{20, 21, 22, 23}};
  gamedata_game.gen[genHighestItem] = 1;
  tag_updates = 0;
  tag_hooks.VISNPC = [] { ++tag_updates; };
  hero(Club + 1, kNone);
  set_inventory({{0, Sword, 1}});
  DOEQUIP(Sword, kWho, 0);
  auto on = [](int32_t t) { return ISTAG(t, 0) != 0; };
  EXPECT_TRUE(on(10) && on(12) && on(13) && on(30));
  EXPECT_FALSE(on(11));
  EXPECT_EQ(tag_updates, 1);
  // Taking it off with re-equip: the sword is carried, the club worn.
  UNEQUIP(kWho, 0, true);
  // Sword is now carried, which turns 11 on and 12 and 13 off. Club is worn but not carried, so 21
  // stays off.
  EXPECT_TRUE(on(10) && on(11) && on(20) && on(22) && on(23));
  EXPECT_FALSE(on(12) || on(13) || on(21));
  EXPECT_GE(tag_updates, 2);
}

TEST_F(EquipTest, BadSlotsAreReported) {
  hero(Club + 1, kNone);
  set_inventory({{0, Sword, 1}});
  const std::pair<int32_t, int32_t> bad[] = {{-1, 0}, {41, 0}, {kWho, -1}, {kWho, 5}};
  for (auto [who, slot] : bad) {
    SCOPED_TRACE(testing::Message() << who << "/" << slot);
    const std::string what = ": invalid party slot " + std::to_string(who) + " or equipment slot " + std::to_string(slot);
    DOEQUIP(Sword, who, slot);
    UNEQUIP(who, slot, true);
    // The message names both numbers, so each pair has its own text and is expected once per
    // function, however many pairs ran before.
    EXPECT_EQ(log_count("DOEQUIP" + what), 1);
    EXPECT_EQ(log_count("UNEQUIP" + what), 1);
    EXPECT_EQ(held(), (std::vector<HeldItem>{{0, Sword, 1}}));
    EXPECT_EQ(worn(), kNone);
  }
}

}  // namespace
