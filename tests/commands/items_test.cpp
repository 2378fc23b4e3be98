/*
 * Runs the script commands that give, take, use and count items and that move money, and compares
 * what they return, report and leave in the party's state. The fixture extends a shared party game
 * with one more item, two item tags and some command names, then starts with nothing held and no
 * gold. Tests fill the inventory through hold, run single commands or a table of cases, and read
 * slots, tags, gold and text box requests from the game's globals. Commands in a test build on the
 * state the earlier ones left, so their order matters.
 */
#include "commands/partytest.h"

#include "state/gameglobals.h"
#include "state/gamestate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace partytest;

constexpr int32_t kGetitem = 17, kDeleteitem = 18, kGetmoney = 20, kLosemoney = 21, kPaymoney = 22,
                  kInventory = 82, kPartymoney = 249, kSetmoney = 250, kGetiteminslot = 440,
                  kSetiteminslot = 441, kGetitemcountinslot = 442, kSetitemcountinslot = 443, kUseitem = 490,
                  kUseiteminslot = 491, kGetitemmaxstacksize = 547;
// Item 5: a consumable scroll that shows text box 7; stack size word 0 (the game's default).
constexpr int32_t kScroll = 5, kScrollBox = 7, kDefaultStack = 12;
// These tag numbers go into word 74 of the two item records in SetUp; tag_on then shows whether a
// command recomputed them.
constexpr int32_t kRingHaveTag = 30, kScrollHaveTag = 31;

using Slot = std::pair<int32_t, int32_t>;  // (item id or -1, count)

class ItemCommandsTest : public PartyCommandTest {
 protected:
  void SetUp() override {
    PartyCommandTest::SetUp();
    std::vector<std::vector<int32_t>> items = party_items();
    // The Ring comes from the shared items and gets just its tag here. The scroll is appended, so
    // its id is the number of records before it: kScroll is right while party_items returns five.
    items[kRing][74] = kRingHaveTag;
    std::vector<int32_t> scroll(240, 0);
    WRITEBADBINSTRING("Scroll", scroll, 0, 8, 0);
    // A text box is stored negated: -7 in this word makes using the scroll request box 7.
    scroll[51] = -kScrollBox;
    scroll[73] = 1;
    scroll[74] = kScrollHaveTag;
    items.push_back(scroll);
    write_file_bytes(workingdir + "/quest.itm", item_lump(items, 480));
    // Makes 5 the last valid item id, so the tests use 6 as the first one to be refused.
    gamedata_game.gen[genHighestItem] = kScroll;
    gamedata_game.gen[genItemStackSize] = kDefaultStack;
    // Expected messages begin with the command's name, so the names the shared table may lack are
    // added, replacing an entry with the same id.
    std::map<int32_t, std::string> names = party_command_names();
    for (const auto& [id, name] : std::map<int32_t, std::string>{{440, "getiteminslot"},
                                                                 {441, "setiteminslot"},
                                                                 {442, "getitemcountinslot"},
                                                                 {443, "setitemcountinslot"},
                                                                 {490, "useitem"},
                                                                 {491, "useiteminslot"},
                                                                 {547, "getitemmaxstacksize"}})
      names[id] = name;
    write_file_bytes(tmpdir + "commands.bin", scriptasm::commands_bin_lump(names));
    LOAD_SPECIAL_TAG_CACHES();
    hold({});
    state_play.gold = 0;
  }
  // An unused slot reads as (-1, 0) whatever id and count its fields still hold. A test that cares
  // about the raw fields of an emptied slot has to read them itself.
  static Slot in_slot(int32_t s) {
    return state_play.inventory[s].used ? Slot{state_play.inventory[s].id, state_play.inventory[s].num} : Slot{-1, 0};
  }
};

TEST_F(ItemCommandsTest, SlotReadsAndWritesKeepToStackSizes) {
  hold({{kClub, 8}});  // more than the Club's stack of 1, as an old save may hold
  // Each row gives a label, a command, its arguments, the result and the expected reports. A slot
  // number out of range returns 0 with a report, while a valid but empty slot gives the id -1 and
  // no report.
  run_cases({
      {"empty slot id", kGetiteminslot, {3}, -1},
      {"empty slot count", kGetitemcountinslot, {3}, 0},
      {"held id", kGetiteminslot, {0}, kClub},
      {"held count", kGetitemcountinslot, {0}, 8},
      {"slot past the last", kGetiteminslot, {600}, 0, {{4, "getiteminslot: invalid item slot 600"}}},
      {"negative slot", kGetitemcountinslot, {-1}, 0, {{4, "getitemcountinslot: invalid item slot -1"}}},
      {"stack sizes", kGetitemmaxstacksize, {kRing}, 5},
      {"the game's default stack", kGetitemmaxstacksize, {kScroll}, kDefaultStack},
      {"bad id", kGetitemmaxstacksize, {6}, 0, {{4, "getitemmaxstacksize: invalid item ID 6"}}},
  });

  // 8 Clubs become 5 Rings, the other 3 Rings go to the next free slots.
  EXPECT_EQ(run_command(kSetiteminslot, {0, kRing}), 0);
  EXPECT_EQ(in_slot(0), Slot(kRing, 5));
  EXPECT_EQ(held(kRing), 8);
  EXPECT_EQ(held(kClub), 0);
  EXPECT_EQ(in_slot(1), Slot(kRing, 3));
  // Setting a slot recomputes the item tags too: the Ring wasn't held before this command.
  EXPECT_TRUE(tag_on(kRingHaveTag));

  // An empty slot given an item holds one.
  EXPECT_EQ(run_command(kSetiteminslot, {4, kSword}), 0);
  EXPECT_EQ(in_slot(4), Slot(kSword, 1));
  // Compares just the name at the front of the caption, leaving open what follows it.
  EXPECT_EQ(state_play.inventory[4].text.substr(0, 5), "Sword");

  // A bad id changes nothing but still rebuilds the caption.
  state_play.inventory[4].text = "stale";
  EXPECT_EQ(run_command(kSetiteminslot, {4, 9}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, "setiteminslot: invalid item ID 9"}}));
  EXPECT_EQ(in_slot(4), Slot(kSword, 1));
  EXPECT_EQ(state_play.inventory[4].text.substr(0, 5), "Sword");

  // -1 empties the slot.
  EXPECT_EQ(run_command(kSetiteminslot, {0, -1}), 0);
  EXPECT_EQ(in_slot(0), Slot(-1, 0));
  // in_slot hides the id of an unused slot, so the cleared id and the blank caption are checked
  // directly.
  EXPECT_EQ(state_play.inventory[0].id, 0);
  EXPECT_EQ(state_play.inventory[0].text, std::string(11, ' '));
  // Emptying slot 0 drops its 5 Rings; the 3 that had spilled into slot 1 stay.
  EXPECT_EQ(held(kRing), 3);
}

// A count must lie between 0 and the stack size of the item in the slot, 5 for the Ring. A refused
// count or slot leaves the inventory as it was.
TEST_F(ItemCommandsTest, SetItemCountInSlotChecksTheSlotAndTheCount) {
  hold({{kRing, 2}});
  run_cases({
      {"negative count", kSetitemcountinslot, {0, -2}, 0, {{4, "setitemcountinslot: invalid item count -2"}}},
      {"past the stack", kSetitemcountinslot, {0, 6}, 0, {{4, "setitemcountinslot: invalid item count 6"}}},
      {"empty slot",
       kSetitemcountinslot,
       {1, 3},
       0,
       {{4, "set item count in slot: can't set count for empty slot 1"}}},
      {"bad slot", kSetitemcountinslot, {600, 1}, 0, {{4, "setitemcountinslot: invalid item slot 600"}}},
  });
  EXPECT_EQ(in_slot(0), Slot(kRing, 2));
  EXPECT_EQ(in_slot(1), Slot(-1, 0));

  // The stack size itself is allowed: 5 is accepted where 6 was refused above.
  EXPECT_EQ(run_command(kSetitemcountinslot, {0, 5}), 0);
  EXPECT_EQ(in_slot(0), Slot(kRing, 5));
  EXPECT_TRUE(tag_on(kRingHaveTag));
  // A count of 0 empties the slot, just as setting its item to -1 does, and the tag goes off with
  // the last Ring.
  EXPECT_EQ(run_command(kSetitemcountinslot, {0, 0}), 0);
  EXPECT_EQ(in_slot(0), Slot(-1, 0));
  EXPECT_FALSE(tag_on(kRingHaveTag));
}

TEST_F(ItemCommandsTest, GivingAndTakingRefreshTagsOnlyWhenTheCountIsPositive) {
  // The inventory changed behind the tags' back: only a real change refreshes them.
  hold({{kRing, 1}});
  run_cases({
      {"give none", kGetitem, {kRing, 0}, 0},
      {"give fewer than none", kGetitem, {kRing, -3}, 0},
      {"take none", kDeleteitem, {kRing, 0}, 0},
      {"bad id", kGetitem, {6, 1}, 0, {{4, "getitem: invalid item ID 6"}}},
      {"bad id to take", kDeleteitem, {-1, 1}, 0, {{4, "deleteitem: invalid item ID -1"}}},
  });
  // A Ring is held, yet its tag is still off: hold doesn't touch tags, and none of the commands
  // above changed the inventory.
  EXPECT_FALSE(tag_on(kRingHaveTag));
  EXPECT_EQ(held(kRing), 1);

  // With 1 Ring held, 7 more make 8: 4 fill slot 0 up to 5 and the other 3 open slot 1.
  EXPECT_EQ(run_command(kGetitem, {kRing, 7}), 0);
  EXPECT_TRUE(tag_on(kRingHaveTag));
  EXPECT_EQ(in_slot(0), Slot(kRing, 5));  // topped up first
  EXPECT_EQ(in_slot(1), Slot(kRing, 3));
  EXPECT_EQ(run_command(kInventory, {kRing}), 8);
  EXPECT_EQ(run_command(kInventory, {77}), 0);  // unchecked
  EXPECT_TRUE(reports.empty());

  // Of the 6 taken, 5 empty slot 0 and 1 comes from slot 1, leaving 2 there.
  EXPECT_EQ(run_command(kDeleteitem, {kRing, 6}), 0);  // the front slot first
  EXPECT_EQ(in_slot(0), Slot(-1, 0));
  EXPECT_EQ(in_slot(1), Slot(kRing, 2));
  // Asking for more than is held takes the 2 that are left, and the tag goes off.
  EXPECT_EQ(run_command(kDeleteitem, {kRing, 99}), 0);
  EXPECT_EQ(held(kRing), 0);
  EXPECT_FALSE(tag_on(kRingHaveTag));
}

TEST_F(ItemCommandsTest, UsingAnItemRequestsItsTextBox) {
  hold({{kScroll, 2}});
  EXPECT_EQ(run_command(kUseitem, {kScroll}), 1);
  EXPECT_EQ(GAMESTATE.want.box, kScrollBox);
  EXPECT_EQ(held(kScroll), 2);  // useitem never takes it
  // Cleared by hand so that the next check proves the slot form makes its own request.
  GAMESTATE.want.box = 0;

  // The slot form consumes one and recomputes the item tags.
  EXPECT_EQ(run_command(kUseiteminslot, {0}), 1);
  EXPECT_EQ(in_slot(0), Slot(kScroll, 1));
  EXPECT_EQ(GAMESTATE.want.box, kScrollBox);
  // One scroll is still held, so the tag goes on here; hold had left it off.
  EXPECT_TRUE(tag_on(kScrollHaveTag));
  EXPECT_EQ(run_command(kUseiteminslot, {0}), 1);
  EXPECT_EQ(in_slot(0), Slot(-1, 0));
  EXPECT_FALSE(tag_on(kScrollHaveTag));
  GAMESTATE.want.box = 0;

  // Both scrolls are gone by now, so slot 0 serves as the empty slot. The request was cleared just
  // above and must still be 0 after all four rows.
  run_cases({
      {"an item with no use", kUseitem, {kRing}, 0},
      {"an empty slot", kUseiteminslot, {0}, 0},
      {"bad id", kUseitem, {6}, 0, {{4, "useitem: invalid item ID 6"}}},
      {"bad slot", kUseiteminslot, {600}, 0, {{4, "useiteminslot: invalid item slot 600"}}},
  });
  EXPECT_EQ(GAMESTATE.want.box, 0);
}

TEST_F(ItemCommandsTest, MoneyCommands) {
  // The result is what the command returns. In this table paymoney alone returns 1, when the
  // payment went through; a refused payment returns 0 and leaves the gold alone.
  struct Step {
    const char* what;
    int32_t cmd, amount, result, gold_after;
  };
  // Each step starts from the gold the step before left, so rows can't be moved freely. Near the
  // limits, paying INT32_MAX from -30 would wrap to 2147483619 in 32 bits and look affordable, so
  // it must be refused. Losing INT32_MIN from 0 stops at INT32_MAX, whereas getting 1 more from
  // there does wrap.
  const Step steps[] = {
      {"get", kGetmoney, 50, 0, 50},
      {"get a negative amount lowers gold", kGetmoney, -80, 0, -30},
      {"set ignores a negative amount", kSetmoney, -5, 0, -30},
      {"set", kSetmoney, 100, 0, 100},
      {"pay more than held", kPaymoney, 101, 0, 100},
      {"pay a negative amount raises gold", kPaymoney, -20, 1, 120},
      {"pay exactly what is held", kPaymoney, 120, 1, 0},
      {"set", kSetmoney, 30, 0, 30},
      {"lose more than held", kLosemoney, 31, 0, 0},
      {"set", kSetmoney, 30, 0, 30},
      {"lose", kLosemoney, 10, 0, 20},
      {"lose a negative amount", kLosemoney, -5, 0, 25},
      // Amounts near the 32-bit limits can't wrap past the checks.
      {"set 0", kSetmoney, 0, 0, 0},
      {"a debt", kGetmoney, -30, 0, -30},
      {"pay the most from a debt", kPaymoney, INT32_MAX, 0, -30},
      {"set 0", kSetmoney, 0, 0, 0},
      {"pay the least amount: more gold than 32 bits hold", kPaymoney, INT32_MIN, 0, 0},
      {"lose the least amount: as much gold as 32 bits hold", kLosemoney, INT32_MIN, 0, INT32_MAX},
      {"get wraps", kGetmoney, 1, 0, INT32_MIN},
      {"set the most", kSetmoney, INT32_MAX, 0, INT32_MAX},
      {"pay the most", kPaymoney, INT32_MAX, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(run_command(s.cmd, {s.amount}), s.result);
    EXPECT_EQ(state_play.gold, s.gold_after);
    // The gold is read a second time through partymoney, so the command and the field must agree,
    // for debts too.
    EXPECT_EQ(run_command(kPartymoney, {}), s.gold_after);
    EXPECT_TRUE(reports.empty());
  }
}

}  // namespace
