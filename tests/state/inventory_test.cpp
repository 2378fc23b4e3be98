/*
 * Checks how items are placed in, taken from, counted in and captioned for state_play.inventory. A
 * test lays out slots with set_inventory(), calls one of the functions and compares the used slots
 * from held(), the captions or the log. gen(genLastInventorySlot) limits the slots the functions
 * work on, while held() lists every used slot, so items above the limit stay visible to the
 * checks. A randomised test holds ROOM_FOR_ITEM to the outcome of GETITEM, so the placement rules
 * of the two must change together.
 */
#include "state/inventory.h"

#include "itemgame.h"
#include "gamedata/names.h"
#include "state/gamestate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Items: 0 Potion (stack 3), 1 Key (stack 1, not discardable), 2 Ether (the
// game's default stack), 3 Bomb (stack -4), 4 Elixir (stack 99).
class InventoryTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    // Ether has stack size 0 and so takes this value: 25 of them become stacks of 10, 10 and 5.
    gamedata_game.gen[genItemStackSize] = 10;
    write_items({{"Potion", 3, {{51, 5}}},
                 {"Key", 1, {{73, 2}, {51, -3}}},
                 {"Ether", 0, {{47, 4}, {50, 2}}},
                 {"Bomb", -4, {{47, 1}}},
                 {"Elixir", 99, {}}});
    set_inventory({});
  }
};

TEST_F(InventoryTest, GetItemPlacements) {
  struct Case {
    const char* what;
    // A setting of 0 does not confine items to slot 0: cases with it expect items in slots 1 to 3
    // as well.
    int32_t last_setting;  // gen(genLastInventorySlot)
    std::vector<HeldItem> before;
    int32_t id, count;
    std::vector<HeldItem> after;
    bool overflow;
  };
  // In the first case, 5 Potions with stack size 3 first put 1 into the partial slot 4, then 3
  // into slot 0 and the last 1 into slot 1.
  const std::vector<Case> cases = {
      {"a partial stack is topped up before empty slots", 0, {{4, 0, 2}}, 0, 5,
       {{0, 0, 3}, {1, 0, 1}, {4, 0, 3}}, false},
      {"earliest partial stack first", 0, {{2, 0, 1}, {5, 0, 2}}, 0, 3, {{2, 0, 3}, {5, 0, 3}}, false},
      {"a stack above the stack size is left alone", 0, {{0, 0, 5}}, 0, 1, {{0, 0, 5}, {1, 0, 1}}, false},
      {"stack size 1 never stacks", 0, {{0, 1, 1}}, 1, 3, {{0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}}, false},
      {"stack size 0 takes the game's default", 0, {}, 2, 25, {{0, 2, 10}, {1, 2, 10}, {2, 2, 5}}, false},
      {"a negative stack size counts as 1", 0, {}, 3, 2, {{0, 3, 1}, {1, 3, 1}}, false},
      {"other items' slots are skipped", 0, {{0, 4, 1}, {2, 4, 1}}, 0, 4,
       {{0, 4, 1}, {1, 0, 3}, {2, 4, 1}, {3, 0, 1}}, false},
      {"a full inventory drops everything", 2, {{0, 4, 1}, {1, 4, 1}, {2, 0, 3}}, 0, 2,
       {{0, 4, 1}, {1, 4, 1}, {2, 0, 3}}, true},
      {"what fits is placed, the rest dropped", 2, {{0, 4, 1}, {1, 0, 2}}, 0, 6, {{0, 4, 1}, {1, 0, 3}, {2, 0, 3}},
       true},
      {"slots above the last usable one are neither topped up nor filled", 5, {{7, 0, 1}}, 0, 20,
       {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}, {4, 0, 3}, {5, 0, 3}, {7, 0, 1}}, true},
      {"a count of 0 places nothing", 0, {}, 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gamedata_game.gen[genLastInventorySlot] = c.last_setting;
    set_inventory(c.before);
    // The number placed is what the item has after the case minus what it had before. For 6
    // Potions with 2 held and 6 at the end, 4 were placed, so the log line must name the 2 that
    // were dropped.
    int32_t placed = 0;
    for (const HeldItem& h : c.after) placed += h.id == c.id ? h.num : 0;
    for (const HeldItem& h : c.before) placed -= h.id == c.id ? h.num : 0;
    const std::string line = "Didn't have room for Potionx" + std::to_string(c.count - placed);
    // The log keeps growing from case to case, so counts are taken before the call and only the
    // difference is checked.
    const int lines = overflow_lines(), these = log_count(line);
    GETITEM(c.id, c.count);
    EXPECT_EQ(held(), c.after);
    // The bool adds 0 or 1: an overflow logs a single line, however many items were dropped.
    EXPECT_EQ(overflow_lines(), lines + c.overflow);
    if (c.overflow) {
      EXPECT_EQ(log_count(line), these + 1);
    }
    // Every slot GETITEM changed has its caption rebuilt.
    for (const HeldItem& h : c.after) {
      // set_inventory() leaves the captions of filled slots blank, so slots that GETITEM did not
      // touch have no name to check.
      if (std::find(c.before.begin(), c.before.end(), h) != c.before.end()) continue;
      // Two letters are enough to tell the five items apart, and they leave padding and count out
      // of the comparison.
      EXPECT_EQ(state_play.inventory[h.slot].text.substr(0, 2), READITEMNAME(h.id).substr(0, 2)) << h;
    }
  }
}

TEST_F(InventoryTest, RoomForItemAnswersWhetherGetItemWouldOverflow) {
  // The fixed seed repeats the same rounds on each run, so a failing round can be reproduced.
  std::mt19937 rng(41);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // Slots are filled up to 14, past each of these limits, so stacks that must not count as room
  // can occur in any round.
  const int32_t settings[] = {2, 5, 11};
  int32_t fits = 0, overflows = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    gamedata_game.gen[genLastInventorySlot] = settings[pick(0, 2)];
    std::vector<HeldItem> before;
    for (int32_t slot = 0; slot <= 14; ++slot)
      if (pick(0, 2) != 0) before.push_back({slot, pick(0, 4), pick(1, 12)});
    set_inventory(before);
    // Elixir is left out here and only takes up slots that the other items could have used.
    const int32_t id = pick(0, 3);
    const int32_t count = pick(1, 30);
    // ROOM_FOR_ITEM must only look: GETITEM below has to start from the same inventory for the
    // answers to be comparable.
    const auto snapshot = state_play.inventory;
    const bool room = ROOM_FOR_ITEM(id, count);
    ASSERT_TRUE(state_play.inventory == snapshot) << "ROOM_FOR_ITEM changed the inventory";
    const int lines = overflow_lines();
    const int32_t had = COUNTITEM(id);
    GETITEM(id, count);
    // COUNTITEM counts usable slots only, so stacks above the limit cancel out and the difference
    // is what GETITEM placed.
    const bool placed_all = COUNTITEM(id) == had + count;
    ASSERT_EQ(room, placed_all) << "item " << id << " x" << count;
    EXPECT_EQ(overflow_lines(), lines + !placed_all);
    (placed_all ? fits : overflows) += 1;
  }
  // Both answers came up often enough to mean something.
  EXPECT_GT(fits, 50);
  EXPECT_GT(overflows, 50);
}

TEST_F(InventoryTest, DelItemTakesFromTheEarliestSlots) {
  gamedata_game.gen[genLastInventorySlot] = 5;
  set_inventory({{1, 0, 2}, {3, 4, 1}, {4, 0, 3}, {7, 0, 3}});
  DELITEM(0, 4);
  // Slot 1 gives its 2 Potions and is emptied, then slot 4 gives the other 2 and keeps 1. The
  // Elixir in slot 3 is passed over.
  EXPECT_EQ(held(), (std::vector<HeldItem>{{3, 4, 1}, {4, 0, 1}, {7, 0, 3}}));
  EXPECT_EQ(state_play.inventory[1].text, "           ");
  // More than is held empties every usable slot of it; slot 7 is above the
  // last usable slot and keeps its items.
  DELITEM(0, 50);
  EXPECT_EQ(held(), (std::vector<HeldItem>{{3, 4, 1}, {7, 0, 3}}));

  // A count of 0 only rebuilds the first matching slot's caption; a negative
  // count removes nothing.
  set_inventory({{2, 0, 2}, {3, 0, 1}});
  state_play.inventory[2].text = state_play.inventory[3].text = "stale";
  DELITEM(0, 0);
  EXPECT_EQ(state_play.inventory[2].text, "Potion  \x01 2");
  EXPECT_EQ(state_play.inventory[3].text, "stale");
  DELITEM(0, -5);
  EXPECT_EQ(held(), (std::vector<HeldItem>{{2, 0, 2}, {3, 0, 1}}));
}

TEST_F(InventoryTest, ConsumeItemAndCounts) {
  gamedata_game.gen[genLastInventorySlot] = 5;
  set_inventory({{0, 0, 1}, {1, 0, 7}, {2, 4, 2}, {9, 0, 40}});
  EXPECT_EQ(COUNTITEM(0), 8);  // slot 9 is above the last usable slot
  // True means that the slot's last item was used up. Slot 1 goes from 7 to 6 and returns false,
  // although an item was consumed there as well.
  EXPECT_TRUE(CONSUMEITEM(0));
  EXPECT_FALSE(state_play.inventory[0].used);
  EXPECT_EQ(state_play.inventory[0].text, "           ");
  EXPECT_FALSE(CONSUMEITEM(1));
  EXPECT_EQ(state_play.inventory[1].num, 6);
  EXPECT_EQ(state_play.inventory[1].text, "Potion  \x01 6");
  EXPECT_EQ(COUNTITEM(0), 6);

  // Outside the inventory: reported, nothing changes.
  const auto snapshot = state_play.inventory;
  // The inventory has 600 slots, so 600 is the first index past its end.
  for (int32_t slot : {-1, 600}) {
    EXPECT_FALSE(CONSUMEITEM(slot));
    EXPECT_EQ(log_count("CONSUMEITEM: inventory slot " + std::to_string(slot) + " is out of range"), 1);
  }
  EXPECT_TRUE(state_play.inventory == snapshot);
}

TEST_F(InventoryTest, CountEquippedItemCountsTheActivePartyOnly) {
  auto& party = GAMESTATE.party;
  party[0].id = 3;
  party[0].equip[1].id = 4;
  party[0].equip[3].id = 4;  // twice on one hero counts twice
  party[2].id = 0;
  party[2].equip[0].id = 4;
  party[1].id = -1;          // an emptied slot still wearing it
  party[1].equip[2].id = 4;
  party[5].id = 1;           // the reserve
  party[5].equip[0].id = 4;
  // Two on the hero in slot 0 and one on the hero in slot 2; the empty slot 1 and the reserve add
  // nothing.
  EXPECT_EQ(COUNT_EQUIPPED_ITEM(4), 3);
  EXPECT_EQ(COUNT_EQUIPPED_ITEM(0), 0);
}

TEST_F(InventoryTest, CountTextsAndCaptions) {
  struct Case {
    int32_t mode;  // gen(genItemCountDisplay)
    int32_t id, num;
    const char* text;
  };
  // Mode 0 shows each count and mode 1 blanks a count of 1. Mode 2 blanks a 1 only for items that
  // cannot stack, so a single Potion shows it while Key and Bomb do not. Mode 7 behaves like 0.
  // The literals are split after \x01 because a hex escape would swallow the digits that follow.
  const Case cases[] = {
      {0, 0, 1, "\x01 1"}, {0, 1, 1, "\x01 1"},  {0, 0, 12, "\x01" "12"}, {0, 4, 150, "\x01" "150"},
      {1, 0, 1, "   "},    {1, 1, 1, "   "},     {1, 0, 2, "\x01 2"},
      {2, 0, 1, "\x01 1"}, {2, 1, 1, "   "},     {2, 3, 1, "   "},       {2, 1, 2, "\x01 2"},
      {7, 1, 1, "\x01 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " item " << c.id << " x" << c.num);
    gamedata_game.gen[genItemCountDisplay] = c.mode;
    EXPECT_EQ(INVENTORY_SLOT_NUMBER_STR(InventorySlot{true, c.id, c.num, "", 0}), c.text);
  }
  // Captions: the name padded to 8, then the count text; 11 spaces when empty.
  set_inventory({{0, 0, 1}, {1, 4, 123}});
  gamedata_game.gen[genItemCountDisplay] = 1;
  UPDATE_INVENTORY_CAPTION(0);
  EXPECT_EQ(state_play.inventory[0].text, "Potion     ");
  gamedata_game.gen[genItemCountDisplay] = 0;
  UPDATE_INVENTORY_CAPTION(0);
  UPDATE_INVENTORY_CAPTION(1);
  UPDATE_INVENTORY_CAPTION(2);
  EXPECT_EQ(state_play.inventory[0].text, "Potion  \x01 1");
  // Three digits make this caption 12 characters long, one more than the usual 11; the count is
  // not cut.
  EXPECT_EQ(state_play.inventory[1].text, "Elixir  \x01" "123");
  EXPECT_EQ(state_play.inventory[2].text, "           ");
}

TEST_F(InventoryTest, UseBitsAndDiscarding) {
  EXPECT_EQ(ITEM_CAN_BE_USED_BITS(0), 2);  // word 51 above 0
  EXPECT_EQ(ITEM_CAN_BE_USED_BITS(1), 2);  // word 51 negative: a text box
  // Word 47 gives bit 1 and word 50 gives bit 2, which add up to 3.
  EXPECT_EQ(ITEM_CAN_BE_USED_BITS(2), 3);  // words 47 and 50
  EXPECT_EQ(ITEM_CAN_BE_USED_BITS(3), 1);
  EXPECT_EQ(ITEM_CAN_BE_USED_BITS(4), 0);
  EXPECT_TRUE(ITEM_CAN_BE_DISCARDED(0));
  // Key is the one item here with word 73 set, which is what forbids discarding it.
  EXPECT_FALSE(ITEM_CAN_BE_DISCARDED(1));
  // No record: every word reads 0.
  EXPECT_EQ(ITEM_CAN_BE_USED_BITS(9), 0);
  EXPECT_TRUE(ITEM_CAN_BE_DISCARDED(9));
}

}  // namespace
