/*
 * Checks what happens when an inventory item is used and how its row in the item menu is coloured.
 * The first fixture loads five item definitions and an empty inventory, and its tests look at the
 * return value, the text box number, the emptied flag and what is still held. The second fixture
 * builds on it with a real slice tree, changes the slot, cursor and picked-up item, then reads the
 * resulting colours back from the slices.
 */
#include "menus/itemuse.h"

#include "gamedata/blockfont.h"
#include "menus/menustest.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/inventory.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Items: 0 Potion (attack, used up), 1 Key (text box 3, never dropped),
// 2 Rock (no use), 3 Map (text box 7, used up), 4 Scroll (teaches).
class ItemUseTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    init_slices();
    use_block_font();
    // An item's position in this list is its id. A negative value under 51 names a text box: -7 on
    // Map comes back as box 7.
    write_items({{"Potion", 5, {{51, 1}, {73, 1}}},
                 {"Key", 1, {{51, -3}, {73, 2}}},
                 {"Rock", 9, {}},
                 {"Map", 5, {{51, -7}, {73, 1}}},
                 {"Scroll", 1, {{50, 1}}}});
    set_inventory({});
  }
};

TEST_F(ItemUseTest, ATextBoxItemIsUsedWithoutAPickerAndConsumed) {
  // Each entry is slot, item id, count, so slot 4 holds two Maps. The first use leaves one, and
  // the second clears the slot and reports it emptied.
  set_inventory({{4, 3, 2}});
  UPDATE_INVENTORY_CAPTION(4);
  int32_t box = 0;
  // Starts true so that the false expected below proves the call writes the flag.
  bool emptied = true;
  EXPECT_TRUE(USE_ITEM_IN_SLOT(4, box, emptied));
  EXPECT_EQ(box, 7);
  EXPECT_FALSE(emptied);
  EXPECT_EQ(held(), (std::vector<HeldItem>{{4, 3, 1}}));
  EXPECT_TRUE(sounds().empty());
  EXPECT_TRUE(USE_ITEM_IN_SLOT(4, box, emptied));
  EXPECT_TRUE(emptied);
  EXPECT_TRUE(held().empty());

  // A key item's box: used, never consumed.
  set_inventory({{0, 1, 1}});
  EXPECT_TRUE(USE_ITEM_IN_SLOT(0, box, emptied));
  EXPECT_EQ(box, 3);
  EXPECT_EQ(held(), (std::vector<HeldItem>{{0, 1, 1}}));
}

TEST_F(ItemUseTest, AnItemWithoutAUseIsNotUsed) {
  set_inventory({{0, 2, 1}});
  int32_t box = 0;
  bool emptied = true;
  EXPECT_FALSE(USE_ITEM_IN_SLOT(0, box, emptied));
  EXPECT_FALSE(emptied);
  EXPECT_EQ(box, 0);
  EXPECT_FALSE(USE_ITEM_IN_SLOT(1, box, emptied)) << "an empty slot";
  // Takes an item id rather than a slot; 2 is Rock.
  EXPECT_FALSE(USE_ITEM_BY_ID(2, box, ""));
  EXPECT_TRUE(sounds().empty());
}

// The plank states, read back from the default plank's parts.
class ItemPlankTest : public ItemUseTest {
 protected:
  void SetUp() override {
    ItemUseTest::SetUp();
    root_ = NEWSLICEOFTYPE(slSpecial, nullptr);
    LOAD_SLICE_COLLECTION(root_, 2, 0);
    plank_ = LOOKUPSLICE(SL_PLANK_HOLDER, root_);
    // Gives the cursor somewhere to be other than the plank. It is not attached to root_, so it
    // needs its own delete, while plank_ belongs to root_'s tree.
    other_ = NEWSLICEOFTYPE(slContainer, nullptr);
    st_.m = root_;
    st_.is_plank = &IS_ITEM_PLANK;
    st_.state_callback = &SET_ITEM_PLANK_STATE;
  }
  void TearDown() override {
    DELETESLICE(root_);
    DELETESLICE(other_);
  }
  // Text colour of the name; the rectangle's visibility and background ("-" hidden).
  std::string look() {
    // Relies on child order: rectangle first, name next, count last.
    Slice* rect = plank_->FirstChild;
    Slice* name = rect->NextSibling;
    std::string s = std::to_string(GETTEXTSLICEDATA(name)->col) + " ";
    if (!rect->Visible) return s + "-";
    const RectangleSliceData* r = GETRECTANGLESLICEDATA(rect);
    // A style other than -1 adds a suffix, so no expected string can match it.
    return s + std::to_string(r->bgcol) + (r->style == -1 ? "" : " styled");
  }
  Slice* root_ = nullptr;
  Slice* plank_ = nullptr;
  Slice* other_ = nullptr;
  ItemScreenState st_;
};

TEST_F(ItemPlankTest, StatesByCursorPickUpUseAndDrop) {
  set_inventory({{0, 0, 1}, {1, 2, 1}, {2, 1, 1}});
  struct Case {
    const char* what;
    int32_t slot;
    bool cursor, picked;
    std::string look;
  };
  // Being picked up outranks the cursor: the background is -37 either way, never -35. Slot -1 is a
  // button and looks like a usable item.
  const std::vector<Case> cases = {
      {"usable", 0, false, false, "-25 -"},
      {"usable under the cursor", 0, true, false, "-29 -35"},
      {"unusable", 1, false, false, "-26 -"},
      {"unusable under the cursor", 1, true, false, "-31 -35"},
      {"key item", 2, false, false, "-27 -"},
      {"key item under the cursor", 2, true, false, "-33 -35"},
      {"empty slot", 3, false, false, "-26 -"},
      {"empty slot under the cursor", 3, true, false, "-31 -35"},
      {"picked up, usable", 0, true, true, "-22 -37"},
      {"picked up, unusable, under the cursor", 1, true, true, "-23 -37"},
      {"picked up key item", 2, false, true, "-24 -37"},
      {"a button", -1, false, false, "-25 -"},
      {"a button under the cursor", -1, true, false, "-29 -35"},
  };
  // One plank serves all cases, so each update must also undo the last: the second case shows the
  // rectangle and the third expects it hidden again.
  for (const Case& c : cases) {
    plank_->Extra[0] = c.slot;
    st_.cur = c.cursor ? plank_ : other_;
    st_.selected = c.picked ? plank_ : nullptr;
    UPDATE_ITEM_PLANK(plank_, st_);
    EXPECT_EQ(look(), c.look) << c.what;
    // The count text follows the name.
    EXPECT_EQ(GETTEXTSLICEDATA(plank_->LastChild)->col, GETTEXTSLICEDATA(plank_->FirstChild->NextSibling)->col);
  }
}

TEST_F(ItemPlankTest, AnOutOfBoundsSlotIsLoggedAndShownUnusable) {
  plank_->Extra[0] = 700;
  st_.cur = plank_;
  LogWatch log;
  UPDATE_ITEM_PLANK(plank_, st_);
  EXPECT_TRUE(log.has("update_item_plank: out of bounds slot 700"));
  // Same look as an empty slot under the cursor.
  EXPECT_EQ(look(), "-31 -35");
  UPDATE_ITEM_PLANK(nullptr, st_);
  EXPECT_TRUE(log.has("update_item_plank: null ptr"));
}

}  // namespace
