/*
 * Builds shop lumps from records, runs LOAD_SHOP_STUFF() on the root of one document and compares
 * the resulting node tree as text. load() empties the root and loads a shop, and write_children()
 * turns the nodes into a single line, so one string checks names, values, nesting and order
 * together. A change in the order in which nodes are added therefore fails these tests too.
 */
#include "gamedata/shop.h"

#include "formats/reloadext.h"
#include "gamedatatest.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class ShopTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    doc_ = make_document(Tree{"stuff_list"});
  }
  // last[i] is the index of shop i's last slot, so -1 means an empty shop and 2 means three slots;
  // stuff[i] holds that shop's records.
  void write_shops(const std::vector<int16_t>& last, const std::vector<std::vector<StuffRecord>>& stuff) {
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump({616, 84}))
                   .add_lump("quest.sho", shop_lump(last))
                   .add_lump("quest.stf", stuff_lump(stuff)));
  }
  // The list's tree as one line: name=value(children) ...
  std::string load(int32_t shop) {
    RELOAD::Node* list = RELOAD::DOCUMENTROOT(doc_.get());
    // The document lives for the whole test and LOAD_SHOP_STUFF() appends, so the slots of an
    // earlier load must go first.
    RELOAD::FREECHILDREN(list);
    LOAD_SHOP_STUFF(shop, list);
    std::ostringstream out;
    write_children(out, list);
    return out.str();
  }
  static void write_children(std::ostringstream& out, RELOAD::Node* node) {
    bool first = true;
    for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(node); ch; ch = RELOAD::NEXTSIBLING(ch)) {
      if (!first) out << " ";
      first = false;
      out << RELOAD::NODENAME(ch);
      if (RELOAD::NODETYPE(ch) == RELOAD::ntString) out << "=\"" << RELOAD::GETSTRING(ch) << "\"";
      else if (RELOAD::NODETYPE(ch) != RELOAD::ntNull) out << "=" << RELOAD::GETINTEGER(ch);
      if (RELOAD::NUMCHILDREN(ch) > 0) {
        out << "(";
        write_children(out, ch);
        out << ")";
      }
    }
  }
  DocumentPtr doc_;
};

TEST_F(ShopTest, ItemsAndHeroesBecomeStuffSlots) {
  StuffRecord sword;
  sword.name = "Sword";
  sword.id = 4;
  sword.stock = 0;
  sword.buy_tag = 5;
  sword.sell_tag = -6;
  sword.buy_set_tag = 7;
  sword.sell_set_tag = 8;
  sword.price = 120;
  // Each pair is an item number plus one and a count less one, with 0 in the first place for no
  // item: (6, 2) loads as trade=5(count=3). sell_trade_item and sell_trade_count work the same
  // way.
  sword.trade = {6, 2, 0, 9, 3, 0, 10, 4};  // (6, 2), (0, 9) none, (3, 0), (10, 4)
  sword.sell_trade_item = 2;
  sword.sell_trade_count = 1;
  sword.sell_type_or_level = 2;
  StuffRecord hero;
  hero.name = "Bob";
  hero.type = 1;
  hero.id = 3;
  hero.stock = -2;
  hero.sell_type_or_level = 7;
  hero.stockidx = 8;
  StuffRecord odd;
  odd.sell_type_or_level = 4;
  odd.stock = -1;
  write_shops({-1, 2}, {{}, {sword, hero, odd}});

  // A stockidx is stored one above its value, so 8 loads as 7, while 0 falls back to the slot's
  // own index, as in slot 2. Stock -1 becomes the infinite node and -2 gives no stock node at all.
  // Sell type 4 has no name and adds no sell_type.
  EXPECT_EQ(load(1),
            "stuff_slot=0(item=4(buy(require_tag=5 set_tag=7 price=120 trade=5(count=3) trade=2(count=1) "
            "trade=9(count=5)) sell(require_tag=-6 set_tag=8 trade=1(count=2) sell_type=\"increment\") "
            "name=\"Sword\" stock=0 stockidx=0)) "
            "stuff_slot=1(hero=3(level=7 hire(require_tag=0 set_tag=0 price=0) name=\"Bob\" stockidx=7)) "
            "stuff_slot=2(item=0(buy(require_tag=0 set_tag=0 price=0) sell(require_tag=0 set_tag=0) name=\"\" "
            "infinite stockidx=2))");
  EXPECT_EQ(load(0), "");
}

TEST_F(ShopTest, SlotCountAndWarnings) {
  StuffRecord herb;
  herb.name = "Herb";
  herb.type = 1;
  herb.sell_type_or_level = -1;  // no level, no sell node
  write_shops({0, 120}, {{herb}, {}});
  EXPECT_EQ(load(0), "stuff_slot=0(hero=0(hire(require_tag=0 set_tag=0 price=0) name=\"Herb\" infinite stockidx=0))");

  // A corrupt last-stuff word stops at the shop's own 50 records.
  RELOAD::Node* list = RELOAD::DOCUMENTROOT(doc_.get());
  RELOAD::FREECHILDREN(list);
  LOAD_SHOP_STUFF(1, list);
  EXPECT_EQ(RELOAD::NUMCHILDREN(list), 50);
  EXPECT_EQ(RELOAD::GETINTEGER(RELOAD::CHILDBYINDEX(list, 49)), 49);

  LogWatch log;
  // The 50 slots stay and the new one is added after them, so the warning doesn't stop the load.
  LOAD_SHOP_STUFF(0, list);
  EXPECT_TRUE(log.has("WARNING: load_shop_stuff, stuff_list node should start empty"));
  EXPECT_EQ(RELOAD::NUMCHILDREN(list), 51);

  // A missing shop lump: one slot from a zero record.
  std::filesystem::remove(lumpprefix + ".sho");
  close_lazily_closed_files();
  EXPECT_EQ(load(3), "stuff_slot=0(item=0(buy(require_tag=0 set_tag=0 price=0) sell(require_tag=0 set_tag=0 "
                     "sell_type=\"normal\") name=\"\" stock=0 stockidx=0))");
}

}  // namespace
