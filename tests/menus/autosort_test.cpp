#include "menus/autosort.h"

#include "../state/itemgame.h"
#include "gamedata/gen.h"
#include "state/inventory.h"
#include "support/fakesound.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kAccept = 10, kCancel = 11;

// Items: 0 Potion (attack outside battle, used up), 1 Key (text box, never
// discarded), 2 Sword (weapon), 3 Bomb (battle use), 4 Scroll (teaches),
// 5 rock (nothing; lower case), 6 Helm (armour slot 1).
class AutosortTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    write_items({{"Potion", 5, {{51, 5}, {73, 1}}},
                 {"Key", 1, {{51, -3}, {73, 2}}},
                 {"Sword", 1, {{49, 1}}},
                 {"Bomb", 1, {{47, 1}}},
                 {"Scroll", 1, {{50, 3}}},
                 {"rock", 9, {}},
                 {"Helm", 1, {{49, 2}}}});
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genItemCountDisplay] = 0;
    gamedata_game.gen[genLastInventorySlot] = 11;  // slots 0..11
  }
  // A gap at 1, two Potion stacks, and a slot past the last usable one.
  static void lay_out() {
    set_inventory({{0, 5, 1}, {2, 6, 1}, {3, 0, 2}, {4, 3, 1}, {5, 4, 1}, {6, 1, 1}, {7, 2, 1}, {8, 0, 1},
                   {13, 5, 9}});
    for (int32_t s = 0; s <= inventoryMax; ++s) UPDATE_INVENTORY_CAPTION(s);
  }
  fakesound::FakeSoundRig sound_;
};

TEST_F(AutosortTest, EveryModeOrdersThePackedSlotsStably) {
  struct Case {
    int32_t mode;
    std::vector<HeldItem> after;
  };
  const std::vector<Case> cases = {
      // kind of use: battle, attack, text box, teach, weapon, armour, other
      {0, {{0, 3, 1}, {1, 0, 2}, {2, 0, 1}, {3, 1, 1}, {4, 4, 1}, {5, 2, 1}, {6, 6, 1}, {7, 5, 1}, {13, 5, 9}}},
      // usable outside battle first, then battle only, then neither
      {1, {{0, 0, 2}, {1, 4, 1}, {2, 1, 1}, {3, 0, 1}, {4, 3, 1}, {5, 5, 1}, {6, 6, 1}, {7, 2, 1}, {13, 5, 9}}},
      // captions in byte order: capitals first, a count of 1 before 2
      {2, {{0, 3, 1}, {1, 6, 1}, {2, 1, 1}, {3, 0, 1}, {4, 0, 2}, {5, 4, 1}, {6, 2, 1}, {7, 5, 1}, {13, 5, 9}}},
      {3, {{0, 0, 2}, {1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {5, 4, 1}, {6, 5, 1}, {7, 6, 1}, {13, 5, 9}}},
      // packing only, for 4 and any other value
      {4, {{0, 5, 1}, {1, 6, 1}, {2, 0, 2}, {3, 3, 1}, {4, 4, 1}, {5, 1, 1}, {6, 2, 1}, {7, 0, 1}, {13, 5, 9}}},
      {77, {{0, 5, 1}, {1, 6, 1}, {2, 0, 2}, {3, 3, 1}, {4, 4, 1}, {5, 1, 1}, {6, 2, 1}, {7, 0, 1}, {13, 5, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    gamedata_game.gen[genAutoSortMode] = c.mode;
    lay_out();
    fakesound::calls.clear();
    INVENTORY_AUTOSORT();
    EXPECT_EQ(held(), c.after);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kAccept});
    // Captions travel with their records.
    for (int32_t s = 0; s <= 11; ++s) {
      const std::string caption = state_play.inventory[s].text;
      UPDATE_INVENTORY_CAPTION(s);
      EXPECT_EQ(state_play.inventory[s].text, caption) << s;
    }
    // Sorted already: nothing moves, the cancel sound.
    fakesound::calls.clear();
    INVENTORY_AUTOSORT();
    EXPECT_EQ(held(), c.after);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kCancel});
  }
}

TEST_F(AutosortTest, AFullInventoryIsSortedOverAllItsSlots) {
  gamedata_game.gen[genAutoSortMode] = 3;
  std::vector<HeldItem> full, want;
  for (int32_t s = 0; s <= 11; ++s) full.push_back({s, 6 - s % 7, 1});
  set_inventory(full);
  INVENTORY_AUTOSORT();
  const std::vector<HeldItem> after = held();
  ASSERT_EQ(after.size(), 12u);
  for (size_t i = 1; i < after.size(); ++i) EXPECT_LE(after[i - 1].id, after[i].id);
}

}  // namespace
