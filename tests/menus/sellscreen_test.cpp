/*
 * Runs the shop's sell screen on a small game written to disk: six items, shop records and stuff
 * lists whose entries set prices, tags, trade items and stock. SellScreenTest writes the lumps
 * with write_shop, fills the inventory, then either steps st_ one tick at a time through open,
 * key_tick and mouse_tick, or plays a whole visit of SELLSTUFF from scripted keys. The lumps must
 * be written before held items are set and the screen opened, as item data is read from them.
 * Results are read back from the global gold, inventory, tags, stock counters and the noted
 * sounds.
 */
#include "menus/sellscreen.h"

#include "../ui/uitest.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/texthelpers.h"
#include "input/keys.h"
#include "menus/shopstock.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/tags.h"
#include "support/fakesound.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kAccept = 10, kCancel = 11, kCursor = 12, kSold = 13, kCantSell = 14;
constexpr int32_t kLeft = 1, kRight = 2;

// Items by id: their names and values (word 46); Key (1) can't be dropped.
enum ItemId : int32_t { kSword, kKey, kRock, kGem, kCursed, kPotion };

// One used inventory slot. Equality lets a test compare the whole inventory in one EXPECT_EQ, so
// an item gone to a wrong slot shows up as well as a wrong count.
struct Held {
  int32_t slot, id, num;
  bool operator==(const Held&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints a slot as {0: 0 x2} in a failed
// comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Held& h) {
  return os << "{" << h.slot << ": " << h.id << " x" << h.num << "}";
}

// A stuff entry with the sell price (word 27), which StuffRecord leaves 0.
struct Entry {
  StuffRecord record;
  int32_t sell_price = 0;
};

StuffRecord item_entry(int32_t id) {
  StuffRecord r;
  r.id = id;
  return r;
}

// stuff_lump's bytes with word 27 of each entry set.
std::string stuff_with_prices(const std::vector<std::vector<Entry>>& shops, int32_t record_bytes) {
  std::vector<std::vector<StuffRecord>> records;
  for (const auto& shop : shops) {
    records.emplace_back();
    for (const Entry& e : shop) records.back().push_back(e.record);
  }
  std::string lump = stuff_lump(records, record_bytes);
  for (size_t n = 0; n < shops.size(); ++n)
    for (size_t i = 0; i < shops[n].size(); ++i) {
      // Shops take 50 entries apiece in the lump, filled or not. With 84-byte entries, entry 2 of
      // shop 1 has its price at (50 + 2) * 84 + 54 = 4422.
      const size_t at = (n * 50 + i) * static_cast<size_t>(record_bytes) + 27 * 2;
      // Taken as unsigned 16 bits and stored low byte first: -50 becomes 0xFFCE, written as CE FF.
      const uint16_t v = static_cast<uint16_t>(shops[n][i].sell_price);
      lump[at] = static_cast<char>(v & 0xFF);
      lump[at + 1] = static_cast<char>(v >> 8);
    }
  return lump;
}

// Owns one screen state and the fake sounds. SetUp gives shops 0 to 3 and 30 inventory slots; a
// test that wants other limits changes them before it opens the screen.
class SellScreenTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    gamedata_game.gen[genHighestItem] = kPotion;
    gamedata_game.gen[genHighestShop] = 3;
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    gamedata_game.gen[genSellSound] = kSold;
    gamedata_game.gen[genCantSellSound] = kCantSell;
    gamedata_game.gen[genLastInventorySlot] = 29;
    GAMESTATE.stock.assign(4, {});
    GAMESTATE.stock_origin.assign(4, {});
    state_play.gold = 100;
    set_inventory({});
    fakesound::calls.clear();
  }
  void TearDown() override {
    // A test may end with the screen open; a page below 0 is taken to mean that there is nothing
    // to close.
    if (st_.page >= 0) sell_screen_close(st_);
    UiTest::TearDown();
  }

  // binsize entry 1 is entry_bytes; shop n's entries in .stf, its last index
  // in .sho (every shop listed has last index = its entry count - 1 unless given).
  void write_shop(const std::vector<std::vector<Entry>>& shops, int32_t entry_bytes = 84,
                  std::vector<int16_t> last = {}) {
    if (last.empty())
      for (const auto& s : shops) last.push_back(static_cast<int16_t>(static_cast<int32_t>(s.size()) - 1));
    // An item record of 240 words, or 480 bytes, which matches the last binsize entry and the size
    // given to item_lump. The words map is applied last, so it can override the defaults; the key
    // uses it for word 73.
    auto item = [](const std::string& name, int32_t value, std::map<int32_t, int32_t> words = {}) {
      std::vector<int32_t> buf(240, 0);
      WRITEBADBINSTRING(name, buf, 0, 8, 0);
      buf[46] = value;
      buf[210] = 9;
      for (auto [w, v] : words) buf[w] = v;
      return buf;
    };
    close_lazily_closed_files();
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin",
                            binsize_lump({616, entry_bytes, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                  .add_lump("quest.itm", item_lump({item("Sword", 7), item("Key", 100, {{73, 2}}), item("Rock", 10),
                                                    item("Gem", 20), item("Cursed", -7), item("Potion", 40)},
                                                   480))
                  .add_lump("quest.sho", shop_lump(last))
                  .add_lump("quest.stf", stuff_with_prices(shops, entry_bytes))
                  .write_rpgdir(workingdir),
              "");
    CLOSE_GENERAL_RELD();
    // The sizes from the previous binsize.bin must be forgotten, or a lump just written with
    // 64-byte entries could be read with a stride of 84.
    CLEAR_BINSIZE_CACHE();
  }
  static void set_inventory(const std::vector<Held>& held) {
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{false, 0, 0, "           ", 0};
    for (const Held& h : held) state_play.inventory[h.slot] = InventorySlot{true, h.id, h.num, "", 0};
    for (int32_t s = 0; s <= inventoryMax; ++s) UPDATE_INVENTORY_CAPTION(s);
  }
  static std::vector<Held> held() {
    std::vector<Held> out;
    for (int32_t i = 0; i <= inventoryMax; ++i)
      if (state_play.inventory[i].used) out.push_back({i, state_play.inventory[i].id, state_play.inventory[i].num});
    return out;
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }
  static std::vector<int32_t> shop_record(int32_t last) {
    std::vector<int32_t> r(20, 0);
    r[16] = last;
    return r;
  }
  void open(int32_t shop, int32_t last) { sell_screen_open(st_, shop, shop_record(last)); }
  // One tick whose keys go down; the tick's result.
  bool key_tick(int32_t scancode) {
    press_now({scancode});
    return sell_screen_tick(st_);
  }
  // One tick with the pointer at (x, y) of the screen and these buttons held
  // (newly held ones count as clicks).
  bool mouse_tick(int32_t x, int32_t y, int32_t buttons, int32_t wheel = 0) {
    uitest::mouse.x = x;
    uitest::mouse.y = y;
    uitest::mouse.wheel = wheel;
    // Releases come first, then a press for buttons that weren't down before. Holding kLeft over
    // two calls gives one press: the second time 1 & ~1 is 0.
    uitest::mouse_up(~buttons & 3);
    uitest::mouse_down(buttons & ~uitest::mouse.buttons);
    press_now({});
    return sell_screen_tick(st_);
  }
  // A whole visit of SELLSTUFF under taps, ending with cancel at last_tick.
  void visit(int32_t shop, int32_t last, const std::vector<uitest::Tap>& keys, int32_t last_tick = 30) {
    // The Esc is needed for SELLSTUFF to return, as it loops by itself until cancelled; the
    // scripted keys must come before last_tick.
    std::vector<TwkkeysTick> ticks = uitest::taps(keys);
    for (const TwkkeysTick& t : uitest::taps({{last_tick, SC_ESC}})) ticks.push_back(t);
    play(ticks);
    SELLSTUFF(shop, shop_record(last));
    // Ends the replay, so that the next visit in the same test can start its own.
    STOP_REPLAYING_INPUT("", 0);
  }

  SellScreenState st_;
  fakesound::FakeSoundRig sound_;
};

// ---- Stuff lists ---------------------------------------------------------------

TEST_F(SellScreenTest, StuffEntriesAreRestridedToTheEngineSize) {
  StuffRecord a = item_entry(kGem);
  a.name = "Gem";
  a.sell_set_tag = 9;
  a.sell_trade_item = 4;
  a.sell_trade_count = 2;
  StuffRecord b = item_entry(kRock);
  b.type = 1;
  b.stockidx = 5;
  for (int32_t bytes : {64, 84}) {
    SCOPED_TRACE(testing::Message() << bytes << "-byte entries");
    write_shop({{{item_entry(kSword)}}, {{a}, {b}}}, bytes);
    // Starts with a wrong size and junk contents: the load must resize to 50 entries of 42 words
    // and leave no 99 behind.
    std::vector<int32_t> stuff(7, 99);
    LOADSHOPSTUF(stuff, 1);
    ASSERT_EQ(stuff.size(), 50u * 42);
    EXPECT_EQ(READBADBINSTRING(stuff, 0, 16, 0), "Gem");
    EXPECT_EQ(stuff[18], kGem);
    EXPECT_EQ(stuff[23], 9);
    EXPECT_EQ(stuff[28], 4);
    EXPECT_EQ(stuff[29], 2);
    EXPECT_EQ(stuff[19], -1) << "stock";
    EXPECT_EQ(stuff[42 + 17], 1);
    EXPECT_EQ(stuff[42 + 18], kRock);
    // Entry 1 sets 5 in word 37, which survives with 84-byte entries. A 64-byte entry ends at word
    // 31, so the word gets its default there, 1 + 1 = 2.
    for (int32_t e = 0; e < 50; ++e) {
      SCOPED_TRACE(e);
      // A 64-byte entry has no word 37 of its own.
      EXPECT_EQ(stuff[e * 42 + 37], e == 1 && bytes == 84 ? 5 : e + 1) << "stock index + 1, defaulted";
      for (int32_t w = 32; w < 42 && bytes == 64; ++w) {
        if (w == 37) continue;
        ASSERT_EQ(stuff[e * 42 + w], 0) << "word " << w;
      }
    }
    // Entry a's default stock is -1, so 0 here shows that missing entries are zero-filled and
    // don't take StuffRecord's defaults.
    EXPECT_EQ(stuff[2 * 42 + 19], 0) << "an entry the lump leaves out";
  }
}

TEST_F(SellScreenTest, StuffOfAShopPastTheLumpOrOfBadSizesIsZeroButTheStockIndex) {
  write_shop({{{item_entry(kSword)}}});
  std::vector<int32_t> stuff;
  // True if the 50 entries hold nothing but their default counter numbers, 1 to 50 in word 37.
  auto only_stock_indexes = [&] {
    for (int32_t e = 0; e < 50; ++e)
      for (int32_t w = 0; w < 42; ++w)
        if (stuff[e * 42 + w] != (w == 37 ? e + 1 : 0)) return false;
    return true;
  };
  LOADSHOPSTUF(stuff, 3);
  EXPECT_TRUE(only_stock_indexes()) << "past the lump's end";
  LOADSHOPSTUF(stuff, -1);
  EXPECT_TRUE(only_stock_indexes()) << "a negative shop";

  // None of these sizes holds a whole 2-byte word, so there is nothing to read even though the
  // lump exists. The lump itself is written with 84-byte entries each time, and just the recorded
  // size is changed after that.
  for (int32_t bytes : {0, -2, 1}) {
    SCOPED_TRACE(testing::Message() << "entry size " << bytes);
    write_shop({{{item_entry(kSword)}}}, 84);
    SETBINSIZE(binSTF, bytes);
    ASSERT_EQ(GETBINSIZE(binSTF), bytes);
    LOADSHOPSTUF(stuff, 0);
    ASSERT_EQ(stuff.size(), 50u * 42);
    EXPECT_TRUE(only_stock_indexes());
  }

  write_shop({{{item_entry(kSword)}}});
  // A missing file gives the same list as a missing record, plus one log line that names the
  // record, here 2.
  std::filesystem::remove(workingdir + "/quest.stf");
  LOADSHOPSTUF(stuff, 2);
  EXPECT_TRUE(only_stock_indexes());
  EXPECT_EQ(log_count("File not found loading record 2 from " + lumpprefix + ".stf"), 1);
}

TEST_F(SellScreenTest, OddEntrySizesKeepEachEntryAtItsOwnByte) {
  // 63-byte entries: entry e of shop s at byte (s * 50 + e) * 63, 31 words read.
  write_shop({{}});
  std::string lump(2 * 50 * 63, '\0');
  // Entry 0 of shop 1 starts at 50 * 63 = 3150. A reader that rounded the stride down to 62 would
  // be 50 bytes short there and read other numbers.
  for (int32_t r = 0; r < 100; ++r) {
    const size_t at = static_cast<size_t>(r) * 63;
    lump[at + 18 * 2] = static_cast<char>(r);  // word 18: the record number
    lump[at + 30 * 2] = 7;                     // word 30, the last one read
  }
  write_file_bytes(workingdir + "/quest.stf", lump);
  close_lazily_closed_files();
  SETBINSIZE(binSTF, 63);
  std::vector<int32_t> stuff;
  LOADSHOPSTUF(stuff, 1);
  for (int32_t e = 0; e < 50; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(stuff[e * 42 + 18], 50 + e);
    EXPECT_EQ(stuff[e * 42 + 30], 7);
    // Word 31 would take byte 62 and the first byte of the next entry, so it's left at 0.
    EXPECT_EQ(stuff[e * 42 + 31], 0);
  }
}

// ---- Prices, unsellable slots and the info line ------------------------------------

TEST_F(SellScreenTest, PricesUnsellableSlotsAndInfoLines) {
  auto entry = [](int32_t id, int32_t price, std::function<void(StuffRecord&)> more = nullptr) {
    Entry e{item_entry(id), price};
    if (more) more(e.record);
    return e;
  };
  // The item is stored plus 1, with 0 for no trade, and the count less 1: trade(kGem, 2) stands
  // for three gems.
  auto trade = [](int32_t item, int32_t count_minus_1) {
    return [=](StuffRecord& r) {
      r.sell_trade_item = item + 1;
      r.sell_trade_count = count_minus_1;
    };
  };
  auto worth = [](int32_t n) { return "Worth " + PRICE_STRING(n); };
  struct Case {
    const char* what;
    int32_t item;
    std::vector<Entry> entries;
    int32_t last;  // the shop's last entry
    int32_t price;
    bool unsellable;
    std::string info;
  };
  // Without a matching price the item's value counts: 7 / 2 = 3.5 gives 3, and -7 / 2 = -3.5 gives
  // -4, down and not towards zero. A refusal replaces the info text but leaves the computed price.
  const std::vector<Case> cases = {
      {"half the value, rounded down", kSword, {}, -1, 3, false, worth(3)},
      {"a negative value rounds down", kCursed, {}, -1, -4, false, "Worth Nothing"},
      {"an entry's price 0", kSword, {entry(kSword, 0)}, 0, 0, false, "Worth Nothing"},
      {"price 0 and a trade item", kSword, {entry(kSword, 0, trade(kRock, 0))}, 0, 0, false, "Trade for Rock"},
      {"the later entry's price wins, both trades named", kSword,
       {entry(kSword, 5, trade(kGem, 2)), entry(kSword, 9, trade(kRock, 0))}, 1, 9, false,
       worth(9) + " and 3 Gem and a Rock"},
      {"trade first, then several", kSword, {entry(kSword, 0, trade(kGem, 0)), entry(kSword, 0, trade(kRock, 1))},
       1, 0, false, "Trade for Gem and 2 Rock"},
      {"another item's entry", kSword, {entry(kRock, 50)}, 0, 3, false, worth(3)},
      {"an entry past the last one", kSword, {entry(kRock, 50), entry(kSword, 50)}, 0, 3, false, worth(3)},
      {"a key item", kKey, {}, -1, 50, true, "CANNOT SELL"},
      {"refused", kSword, {entry(kSword, 4, [](StuffRecord& r) { r.sell_type_or_level = 3; })}, 0, 4, true,
       "CANNOT SELL"},
      {"the sell tag is off", kSword, {entry(kSword, 4, [](StuffRecord& r) { r.sell_tag = 20; })}, 0, 4, true,
       "CANNOT SELL"},
      {"the sell tag is on", kSword, {entry(kSword, 4, [](StuffRecord& r) { r.sell_tag = 21; })}, 0, 4, false,
       worth(4)},
      {"a hero entry's tag counts, its price doesn't", kSword,
       {entry(kSword, 40, [](StuffRecord& r) {
         r.type = 1;
         r.sell_tag = 20;
       })},
       0, 3, true, "CANNOT SELL"},
      {"a hero entry without tag", kSword, {entry(kSword, 40, [](StuffRecord& r) { r.type = 1; })}, 0, 3, false,
       worth(3)},
  };
  SETTAG(21, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_shop({c.entries}, 84, {static_cast<int16_t>(c.last)});
    std::vector<int32_t> stuff;
    LOADSHOPSTUF(stuff, 0);
    set_inventory({{4, c.item, 2}});
    SellUnsellable unsellable;
    SellPrices price{};
    SELLSTUFF_REFRESH(c.last, kStuffWords, unsellable, price, stuff);
    EXPECT_EQ(price[4], c.price);
    EXPECT_EQ(unsellable.test(4), c.unsellable);
    EXPECT_EQ(unsellable.count(), c.unsellable ? 1u : 0u) << "only the used slot";
    // Junk text, so that the calls are seen to replace the string, for the empty slot too.
    std::string info = "old";
    SELLSTUFF_INFOSTR(4, info, stuff, unsellable, price, c.last, kStuffWords);
    EXPECT_EQ(info, c.info);
    SELLSTUFF_INFOSTR(5, info, stuff, unsellable, price, c.last, kStuffWords);
    EXPECT_EQ(info, "") << "an empty slot";
  }
}

// ---- Selling ---------------------------------------------------------------------

TEST_F(SellScreenTest, SellingPaysSetsTagsGivesTradeItemsAndGrowsStock) {
  // Two item entries match the sword, and both take effect on one sale: their tags, trade and
  // stock rules apply, while the price comes from the later one, 50.
  Entry acquire{item_entry(kSword), 30};
  acquire.record.sell_type_or_level = 1;
  acquire.record.sell_set_tag = 30;
  acquire.record.stock = 3;
  Entry increment{item_entry(kSword), 50};
  increment.record.sell_type_or_level = 2;
  increment.record.sell_set_tag = -31;
  increment.record.sell_trade_item = kGem + 1;
  increment.record.sell_trade_count = 1;
  increment.record.stock = 0;
  Entry hero_entry{item_entry(kSword), 99};
  hero_entry.record.type = 1;
  hero_entry.record.sell_type_or_level = 2;
  hero_entry.record.stock = 2;
  write_shop({{}, {acquire, increment, hero_entry}});
  SETTAG(31, 1);
  // Slot 3 already has nine gems and takes no more, so the two given go to slot 1, the first free
  // one.
  set_inventory({{0, kSword, 2}, {3, kGem, 9}});
  state_play.gold = 1999999990;

  visit(1, 2, {{2, SC_ENTER}});
  EXPECT_EQ(state_play.gold, 2000000000) << "capped";
  EXPECT_EQ(held(), (std::vector<Held>{{0, kSword, 1}, {1, kGem, 2}, {3, kGem, 9}}))
      << "one sword sold, two gems given";
  EXPECT_TRUE(ISTAG(30, 0));
  EXPECT_FALSE(ISTAG(31, 0));
  // Counters hold the stock plus 1, with 0 for not set up and -1 for unlimited. The second entry's
  // stock 0 starts as 1, and the sale makes it 2.
  EXPECT_EQ(GAMESTATE.stock[1][0], -1) << "acquire: unlimited";
  EXPECT_EQ(GAMESTATE.stock[1][1], 2) << "increment: sold out (1) becomes one in stock";
  EXPECT_EQ(GAMESTATE.stock[1][2], 3) << "a hero entry's stock stays";
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kSold, kCancel}));

  // Unlimited stays unlimited under increment; the alert and info follow the sale.
  GAMESTATE.stock[1][1] = -1;
  state_play.gold = 5;
  visit(1, 2, {{2, SC_ENTER}, {4, SC_ENTER}});
  // The hand-set -1 must outlast both opening and sale: a counter already set up isn't filled
  // again from the entry's stock.
  EXPECT_EQ(GAMESTATE.stock[1][1], -1);
  EXPECT_EQ(state_play.gold, 55) << "the second use finds the slot empty";
  EXPECT_EQ(held(), (std::vector<Held>{{1, kGem, 4}, {3, kGem, 9}}));
}

TEST_F(SellScreenTest, GoldNeverDropsBelowZeroAndUnsellableSlotsAreRefused) {
  Entry negative{item_entry(kRock), -50};
  write_shop({{negative}});
  set_inventory({{0, kRock, 1}, {1, kKey, 1}});
  state_play.gold = 20;
  // Enter sells the rock at 20 - 50 = -30, held at 0. Right goes to the key, which is refused, and
  // left returns to the slot now empty, where Enter makes no sound.
  visit(0, 0, {{2, SC_ENTER}, {4, SC_RIGHT}, {6, SC_ENTER}, {8, SC_LEFT}, {10, SC_ENTER}});
  EXPECT_EQ(state_play.gold, 0);
  EXPECT_EQ(held(), (std::vector<Held>{{1, kKey, 1}}));
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kSold, kCursor, kCantSell, kCursor, kCancel}))
      << "the key is refused; the empty slot does nothing";
}

TEST_F(SellScreenTest, OpeningSetsUpEveryCounterAndBadStockIndexesTouchNothing) {
  Entry a{item_entry(kSword), 1};
  a.record.stock = 4;
  Entry shared{item_entry(kRock), 1};
  shared.record.stockidx = 1;  // shares entry 0's counter... with another id
  Entry far{item_entry(kGem), 1};
  far.record.stockidx = 51;  // index 50: no counter
  // Type 1 would make the stock unlimited on a sale, so selling the gem also tries the missing
  // counter, not just opening.
  far.record.sell_type_or_level = 1;
  Entry crafted{item_entry(kPotion), 1};
  crafted.record.stock = -5;  // neither finite nor infinite
  write_shop({{a, shared, far, crafted}});
  set_inventory({{0, kGem, 1}});
  // Counter 0 is first set to 4 + 1 = 5 for the sword; then the rock's entry, which names the same
  // counter, sets it to its own unlimited -1.
  visit(0, 3, {{2, SC_ENTER}});
  EXPECT_EQ(GAMESTATE.stock[0][0], -1) << "entry 1 re-initialised the shared counter as its own";
  EXPECT_EQ(GAMESTATE.stock[0][3], 1) << "a stock below -1 counts as 0, as the stuff list has it";
  EXPECT_EQ(GAMESTATE.stock_origin[0][3].orig_stock, 0);
  EXPECT_EQ(state_play.gold, 101) << "the sale itself happened";
  for (int32_t k = 4; k < kStockEntries; ++k) ASSERT_EQ(GAMESTATE.stock[0][k], 0);
  EXPECT_EQ(log_count("initialize_stock: shop 0 stock index 50 has no stock counter"), 1);

  // A shop beyond the counters' rows sells but counts nothing.
  write_shop({{}, {}, {}, {}, {far}});
  set_inventory({{0, kGem, 1}});
  visit(4, 0, {{2, SC_ENTER}});
  EXPECT_EQ(held(), std::vector<Held>{});
  EXPECT_EQ(GAMESTATE.stock.size(), 4u);

  // A last index above 49 reads 50 entries, not the next shop's.
  write_shop({{a}, {a}}, 84, {200, 0});
  LogWatch log;
  // Both shops have one entry in the lump. Entry 49 of shop 0 is left zero, so its counter becomes
  // 0 + 1 = 1, while shop 1's counter 0 stays at 0.
  visit(0, 200, {});
  EXPECT_EQ(GAMESTATE.stock[0][49], 1) << "entry 49, stock 0";
  EXPECT_EQ(GAMESTATE.stock[1][0], 0);
  EXPECT_FALSE(log.has("stock index")) << log.text();
}

// ---- Keys and mouse ------------------------------------------------------------

TEST_F(SellScreenTest, KeysMoveInThreeColumnsAndPagesKeepTheCursorInView) {
  write_shop({{}});
  // 600 slots make 200 rows of three. The page has 21 rows, so the last page starts at slot 600 -
  // 63 = 537.
  gamedata_game.gen[genLastInventorySlot] = 599;
  struct Move {
    const char* what;
    int32_t cursor, top;  // before
    int32_t key;
    int32_t want_cursor, want_top;
  };
  const Move moves[] = {
      {"right on the last column wraps", 5, 0, SC_RIGHT, 3, 0},
      {"left on the first column wraps", 3, 0, SC_LEFT, 5, 0},
      {"right moves on", 3, 0, SC_RIGHT, 4, 0},
      {"up from the first row stays", 1, 0, SC_UP, 1, 0},
      {"up scrolls", 9, 9, SC_UP, 6, 6},
      {"down scrolls at the page's end", 61, 0, SC_DOWN, 64, 3},
      {"down from the last row stays", 598, 537, SC_DOWN, 598, 537},
      {"page up near the top keeps the column in the first row", 7, 0, SC_PAGE_UP, 1, 0},
      {"page down moves by the page less a row", 4, 0, SC_PAGE_DOWN, 64, 60},
      {"page down at the end steps back into view by rows", 590, 537, SC_PAGE_DOWN, 599, 537},
      {"home", 300, 270, SC_HOME, 0, 0},
      {"end shows the last page", 4, 0, SC_END, 599, 537},
  };
  open(0, -1);
  EXPECT_EQ(st_.page_size, 63);
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    // Cursor and top are set by hand before each key, so the moves don't depend on each other.
    // Page down adds 63 - 3 = 60; from 590 that is 650, brought back by 17 rows to 599.
    st_.cursor = m.cursor;
    st_.top = m.top;
    EXPECT_FALSE(key_tick(m.key));
    EXPECT_EQ(st_.cursor, m.want_cursor);
    EXPECT_EQ(st_.top, m.want_top);
    EXPECT_EQ(st_.scroll.top, m.want_top / 3);
  }
  EXPECT_TRUE(key_tick(SC_ESC));
}

TEST_F(SellScreenTest, MouseClicksDragsAndWheelOnAWindowTwiceTheView) {
  write_shop({{}});
  gamedata_game.gen[genLastInventorySlot] = 599;
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  fake_.supports_variable_resolution = [] { return int32_t{-1}; };
  load_fake_backend(fake_);
  io_mousebits = &uitest::fake_mousebits;
  SET_RESOLUTION(640, 400);
  ASSERT_EQ(vpages[vpage]->w, 640);
  // The 320 x 200 view is centred: (640 - 320) / 2 = 160 and (400 - 200) / 2 = 100.
  const int32_t ox = 160, oy = 100;  // the view's place on the page
  set_inventory({{0, kSword, 1}, {4, kRock, 3}});
  open(0, -1);

  // A click on slot 4 (column 1, row 1) moves the cursor; a second one sells.
  auto cell = [&](int32_t slot) { return XYPair{ox + 20 + 96 * (slot % 3) + 4, oy + 12 + 8 * (slot / 3) + 3}; };
  // Slot 4 lies in column 1, row 1, so the pointer goes to x 160 + 20 + 96 + 4 = 280 and y 100 +
  // 12 + 8 + 3 = 123.
  XYPair c4 = cell(4);
  mouse_tick(c4.x, c4.y, kLeft);
  EXPECT_EQ(st_.cursor, 0) << "a press alone does nothing";
  mouse_tick(c4.x, c4.y, 0);
  EXPECT_EQ(st_.cursor, 4);
  mouse_tick(c4.x, c4.y, kLeft);
  mouse_tick(c4.x, c4.y, 0);
  EXPECT_EQ(held(), (std::vector<Held>{{0, kSword, 1}, {4, kRock, 2}}));

  // Dragging by rows: top = anchor + 3 * round((start y - y) / 8), halves to even.
  const struct {
    // 12 / 8 = 1.5 and 20 / 8 = 2.5 both round to 2 rows, top 6; 28 / 8 = 3.5 rounds to 4, top 12.
    // Dragging down from the top gives a negative value, held at 0.
    int32_t dy;  // pointer moved up by
    int32_t top;
  } drags[] = {{12, 6}, {20, 6}, {28, 12}, {40, 15}, {-12, 0}};
  for (const auto& d : drags) {
    SCOPED_TRACE(testing::Message() << "dragged up " << d.dy);
    st_.top = 0;
    st_.cursor = 0;
    const XYPair start = cell(30);
    mouse_tick(start.x, start.y, kLeft);
    // The first tick is just a press; a second with the button still held starts the drag and
    // notes the top in drag_anchor, where -1 means no drag.
    mouse_tick(start.x, start.y, kLeft);  // the drag begins
    EXPECT_EQ(st_.drag_anchor, 0);
    mouse_tick(start.x, start.y - d.dy, kLeft);
    EXPECT_EQ(st_.top, d.top);
    mouse_tick(start.x, start.y - d.dy, 0);
    EXPECT_EQ(st_.top, d.top) << "the release after a drag is no click";
    EXPECT_EQ(st_.drag_anchor, -1);
    EXPECT_EQ(st_.cursor, d.top) << "the cursor stepped into view by rows";
  }

  // The wheel scrolls 9 slots a notch (the backend's negative total is down).
  st_.top = 0;
  mouse_tick(c4.x, c4.y, 0, -120);
  EXPECT_EQ(st_.top, 9);
  // The wheel value is a running total, so the same -120 again is no movement.
  mouse_tick(c4.x, c4.y, 0, -120);
  EXPECT_EQ(st_.top, 9) << "no new notch";
  st_.top = 0;

  // Leaving: a click outside the list, or a right click anywhere.
  EXPECT_FALSE(mouse_tick(ox + 4, oy + 150, kLeft));
  // The release is what leaves, so the press returns false. The true result tells the caller to
  // leave; the state itself can still be ticked, as the next lines do.
  EXPECT_TRUE(mouse_tick(ox + 4, oy + 150, 0));
  EXPECT_FALSE(mouse_tick(c4.x, c4.y, kRight));
  EXPECT_TRUE(mouse_tick(c4.x, c4.y, 0));
  // The view's own coordinates are outside the list on this window.
  EXPECT_FALSE(mouse_tick(24, 15, kLeft));
  // On a 320 x 200 page (24, 15) would be slot 0; here it's in the border, so the click leaves,
  // which shows that the view's offset is taken into account.
  EXPECT_TRUE(mouse_tick(24, 15, 0));

  SET_GEN_BOOL("/mouse/mouse_menus", false);
  EXPECT_FALSE(mouse_tick(ox + 4, oy + 150, kLeft));
  EXPECT_FALSE(mouse_tick(ox + 4, oy + 150, 0)) << "the mouse is off";
  // Closed while the page still has the size it was opened at; the resolution is put back after
  // that.
  sell_screen_close(st_);
  SET_RESOLUTION(320, 200);
}

// ---- Drawing ---------------------------------------------------------------------

TEST_F(SellScreenTest, LayoutShowsTheListTheMoneyTheInfoAndTheAlert) {
  write_shop({{}});
  set_inventory({{0, kSword, 1}, {1, kKey, 1}, {2, kRock, 5}});
  state_play.gold = 7;
  // Colour 5 marks what the screen didn't paint; the checks below read it back outside the boxes
  // and around the money.
  CLEARPAGE(vpage, 5);
  open(0, -1);
  // 30 slots fit in 10 rows, so one page takes them and the list shrinks to 10 * 8 + 10 = 90 high
  // with no scrollbar.
  EXPECT_EQ(st_.page_size, 30);
  EXPECT_EQ(st_.list_rect.high, 10 * 8 + 10);
  sell_screen_draw(st_);
  // Slot 0 is the cursor: "Selected" (blink 0) on "Highlight B" behind its spaces.
  EXPECT_EQ(uitest::page_pic(vpage, 20, 12, 1, 1), "3");
  EXPECT_EQ(uitest::page_pic(vpage, 20 + 8 * 6, 12, 1, 1), "8");
  EXPECT_EQ(uitest::page_pic(vpage, 116, 12, 1, 1), "2") << "the key is greyed";
  EXPECT_EQ(uitest::page_pic(vpage, 212, 12, 1, 1), "1");
  EXPECT_EQ(uitest::page_pic(vpage, 8, 5, 1, 1), "1") << "the list box's edge";
  EXPECT_EQ(uitest::page_pic(vpage, 309, 14, 1, 1), "9") << "no scrollbar for 10 rows";
  EXPECT_EQ(uitest::page_pic(vpage, 4, 4, 1, 1), "5") << "the background outside the boxes";
  const std::string money = PRICE_STRING(7);
  const int32_t money_x = 310 - TEXTWIDTH(money, 1);
  // The edged font's glyphs carry their edge (UI colour 14) within the width.
  EXPECT_EQ(uitest::page_pic(vpage, money_x - 1, 3, 3, 1), "5EG") << "right-aligned at 310";
  EXPECT_EQ(uitest::page_pic(vpage, 309, 3, 3, 1), "GE5");

  // Selling shows the alert for 10 ticks.
  press_now({SC_ENTER});
  sell_screen_tick(st_);
  EXPECT_EQ(st_.alert, "Sold Sword");
  // The countdown runs in the drawing: ten draws bring alert_ticks to 0, and the eleventh paints
  // no alert.
  for (int32_t t = 0; t < 10; ++t) sell_screen_draw(st_);
  EXPECT_EQ(st_.alert_ticks, 0);
  sell_screen_draw(st_);
  EXPECT_EQ(uitest::page_pic(vpage, 160, 176, 1, 1), "5") << "the alert is gone";

  gamedata_game.gen[genLastInventorySlot] = 599;
  // The page size is worked out on opening, so the new slot limit needs the screen closed and
  // opened again.
  sell_screen_close(st_);
  open(0, -1);
  sell_screen_draw(st_);
  EXPECT_EQ(st_.page_size, 63);
  EXPECT_NE(uitest::page_pic(vpage, 309, 14, 1, 1), "9") << "the scrollbar";
}

}  // namespace
