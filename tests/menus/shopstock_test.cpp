/*
 * Checks how INITIALIZE_STOCK turns the stock number of a shop's definition into a saved counter,
 * and how it adjusts that counter when the definition changes later. A counter is the stock plus
 * one: 0 means not set up yet, 1 sold out and -1 infinite. Next to it an origin keeps the type, id
 * and stock last seen, which is what a new definition is compared with. The function takes plain
 * values or a stuff slot node, and both ways lead to the same counters.
 */
#include "menus/shopstock.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/gen.h"
#include "state/gamestate.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kShops = 3;  // shops 0..2

class ShopStockTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    // This holds the number of the last shop, not how many there are, so three shops give 2, while
    // both arrays need three rows.
    gamedata_game.gen[genHighestShop] = kShops - 1;
    GAMESTATE.stock.assign(kShops, {});
    GAMESTATE.stock_origin.assign(kShops, {});
  }
  static int32_t& counter(int32_t shop, int32_t k) { return GAMESTATE.stock[shop][k]; }
  static ShopStockOrigin& origin(int32_t shop, int32_t k) { return GAMESTATE.stock_origin[shop][k]; }
};

struct Definition {
  int32_t type, id, stock;
};

struct StockCase {
  const char* name;
  int32_t counter_before;
  ShopStockOrigin origin_before;
  Definition now;
  int32_t counter_after;
  ShopStockOrigin origin_after;
};

void expect_origin(const ShopStockOrigin& got, const ShopStockOrigin& want) {
  EXPECT_EQ(got.orig_type, want.orig_type);
  EXPECT_EQ(got.orig_id, want.orig_id);
  EXPECT_EQ(got.orig_stock, want.orig_stock);
}

TEST_F(ShopStockTest, CountersFollowTheirDefinitions) {
  // A default origin has type -1, which none of the definitions here use, and stands for a counter
  // whose definition was never noted.
  const ShopStockOrigin none{};
  // A changed stock moves the counter by the difference: 2 + (5 - 3) = 4. For stock 5 down to 1, 4
  // + (1 - 5) gives 0, which would read as not set up, so the result is held at 1. A changed type
  // or id means other goods, and the counter starts again at stock plus one.
  const StockCase cases[] = {
      {"stock 3 gives 4", 0, none, {0, 7, 3}, 4, {0, 7, 3}},
      {"infinite gives -1", 0, none, {0, 7, -1}, -1, {0, 7, -1}},
      {"stock 0 gives 1", 0, none, {0, 7, 0}, 1, {0, 7, 0}},
      {"sold out stays 1", 1, {0, 7, 0}, {0, 7, 0}, 1, {0, 7, 0}},
      {"unchanged keeps the counter", 2, {0, 7, 3}, {0, 7, 3}, 2, {0, 7, 3}},
      {"2 of stock 3 becomes 4 with stock 5", 2, {0, 7, 3}, {0, 7, 5}, 4, {0, 7, 5}},
      {"4 of stock 5 becomes 1 with stock 1", 4, {0, 7, 5}, {0, 7, 1}, 1, {0, 7, 1}},
      {"changed id starts over", 2, {0, 7, 3}, {0, 8, 3}, 4, {0, 8, 3}},
      {"changed type starts over", 2, {0, 7, 3}, {1, 7, 3}, 4, {1, 7, 3}},
      {"finite made infinite", 2, {0, 7, 3}, {0, 7, -1}, -1, {0, 7, -1}},
      {"infinite made finite", -1, {0, 7, -1}, {0, 7, 2}, 3, {0, 7, 2}},
      {"a counter without origin keeps its value", 3, none, {1, 4, 9}, 3, {1, 4, 9}},
  };
  for (const StockCase& c : cases) {
    SCOPED_TRACE(c.name);
    counter(1, 6) = c.counter_before;
    origin(1, 6) = c.origin_before;
    EXPECT_EQ(INITIALIZE_STOCK(1, 6, c.now.type, c.now.id, c.now.stock), c.counter_after);
    EXPECT_EQ(counter(1, 6), c.counter_after);
    expect_origin(origin(1, 6), c.origin_after);
  }
}

TEST_F(ShopStockTest, OutsideTheArraysNothingIsTouchedAndEachPairIsLoggedOnce) {
  const int32_t past_last_shop = gamedata_game.gen[genHighestShop] + 1;
  const struct {
    int32_t shop, index;
  } bad[] = {{0, -1}, {0, 50}, {-1, 0}, {past_last_shop, 0}};
  for (const auto& b : bad) {
    SCOPED_TRACE("shop " + std::to_string(b.shop) + " index " + std::to_string(b.index));
    // With a finite stock of 3, the answer -1 can only mean a refusal. The second call is there to
    // show that the message isn't repeated.
    EXPECT_EQ(INITIALIZE_STOCK(b.shop, b.index, 0, 1, 3), -1);
    EXPECT_EQ(INITIALIZE_STOCK(b.shop, b.index, 0, 1, 3), -1);
    EXPECT_EQ(log_count("initialize_stock: shop " + std::to_string(b.shop) + " stock index " +
                        std::to_string(b.index) + " has no stock counter"),
              1);
  }
  for (int32_t shop = 0; shop < kShops; ++shop)
    for (int32_t k = 0; k < kStockEntries; ++k) {
      ASSERT_EQ(counter(shop, k), 0);
      ASSERT_EQ(origin(shop, k).orig_type, -1);
    }
  // Rows of stock without a row of stock_origin (an old save grows only stock).
  GAMESTATE.stock.resize(kShops + 1);
  EXPECT_EQ(INITIALIZE_STOCK(kShops, 0, 0, 1, 3), -1);
  EXPECT_EQ(GAMESTATE.stock[kShops][0], 0);
}

TEST_F(ShopStockTest, StuffSlotNodesReadAsTheirDefinition) {
  struct NodeCase {
    const char* name;
    Tree slot;
    int32_t index;
    Definition def;
  };
  const NodeCase cases[] = {
      {"item with stockidx and stock",
       Tree{"stuff_slot", 2, {Tree{"item", 5, {Tree{"stock", 3}, Tree{"stockidx", 9}}}}},
       9,
       {0, 5, 3}},
      {"hero, infinite", Tree{"stuff_slot", 4, {Tree{"hero", 2, {Tree{"infinite"}, Tree{"stockidx", 4}}}}}, 4,
       {1, 2, -1}},
      {"missing stockidx is the slot's value", Tree{"stuff_slot", 11, {Tree{"item", 6, {Tree{"stock", 1}}}}}, 11,
       {0, 6, 1}},
      {"neither stock nor infinite is 0", Tree{"stuff_slot", 3, {Tree{"item", 8, {Tree{"stockidx", 3}}}}}, 3,
       {0, 8, 0}},
  };
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    GAMESTATE.stock.assign(kShops, {});
    GAMESTATE.stock_origin.assign(kShops, {});
    DocumentPtr doc = make_document(c.slot);
    const int32_t got = INITIALIZE_STOCK(2, RELOAD::DOCUMENTROOT(doc.get()));
    const int32_t want = c.def.stock >= 0 ? c.def.stock + 1 : -1;
    EXPECT_EQ(got, want);
    EXPECT_EQ(counter(2, c.index), want);
    expect_origin(origin(2, c.index), {c.def.type, c.def.id, c.def.stock});
  }
  // The node form and the values form share one counter.
  DocumentPtr doc = make_document(Tree{"stuff_slot", 0, {Tree{"item", 5, {Tree{"stock", 3}}}}});
  counter(0, 0) = 2;
  origin(0, 0) = {0, 5, 3};
  EXPECT_EQ(INITIALIZE_STOCK(0, RELOAD::DOCUMENTROOT(doc.get())), 2);
  // The node call left 2 alone, as its stock of 3 equals the origin's. Stock 4 given by values
  // then finds the same counter and makes it 2 + (4 - 3) = 3.
  EXPECT_EQ(INITIALIZE_STOCK(0, 0, 0, 5, 4), 3);

  EXPECT_EQ(INITIALIZE_STOCK(0, nullptr), -1);
  // The stockidx of 50 wins over the slot's own 0, which would have been a valid index, and so the
  // node is refused.
  DocumentPtr far = make_document(Tree{"stuff_slot", 0, {Tree{"item", 5, {Tree{"stockidx", 50}}}}});
  EXPECT_EQ(INITIALIZE_STOCK(0, RELOAD::DOCUMENTROOT(far.get())), -1);
}

}  // namespace
