/*
 * Reads one shop's record for its last stuff index, then turns each stuff record up to that index
 * into a slot node on the caller's list. Every slot holds one hero or item node with its name,
 * stock and price terms. Heroes get only hiring terms, while items get both buying and selling
 * terms. The trade helper adds the barter goods under either kind of terms.
 */
#include "gamedata/shop.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "os/debug.h"
#include "os/workingdir.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int32_t kShopWords = 20;
constexpr int32_t kLastStuffWord = 16;
// Indexed by word 26 of an item's record, so the order is the stored numbering: 0 is normal and 3
// is refuse.
constexpr const char* kSellTypes[] = {"normal", "acquire", "increment", "refuse"};

}  // namespace

void APPEND_TRADE_NODE(RELOAD::Node* parent, int32_t itemplus1, int32_t countminus1) {
  if (itemplus1 <= 0) return;
  // The stored item is an id plus one, so a zeroed word means no trade. For example, 5 and 0 give
  // item 4 with count 1. Widening to 64 bits first keeps the sums from overflowing.
  RELOAD::Node* trade = RELOAD::APPENDCHILDNODE(parent, "trade", int64_t{itemplus1} - 1);
  RELOAD::APPENDCHILDNODE(trade, "count", int64_t{countminus1} + 1);
}

void LOAD_SHOP_STUFF(int32_t shop, RELOAD::Node* stuff_list) {
  if (!stuff_list) return;
  if (RELOAD::NUMCHILDREN(stuff_list) > 0) DEBUG("WARNING: load_shop_stuff, stuff_list node should start empty");

  std::array<int32_t, kShopWords> shopbuf{};
  LOADRECORD(shopbuf, lumpprefix + ".sho", kShopWords, shop, true, false);
  // A damaged shop must not read the next shops' stuff.
  const int32_t last = std::min(shopbuf[kLastStuffWord], kShopStuffSlots - 1);

  const std::string stf = lumpprefix + ".stf";
  std::vector<int32_t> buf;
  for (int32_t i = 0; i <= last; ++i) {
    // Stuff 3 of shop 2 is record 2 * 50 + 3 = 103.
    load_binsized_record(buf, stf, binSTF, shop * kShopStuffSlots + i, true);
    // Words past the end of a short record read as 0.
    auto w = [&](int32_t k) { return k < static_cast<int32_t>(buf.size()) ? buf[static_cast<size_t>(k)] : 0; };
    RELOAD::Node* slot = RELOAD::APPENDCHILDNODE(stuff_list, "stuff_slot", int64_t{i});
    const bool hero = w(17) == 1;
    RELOAD::Node* thing = RELOAD::APPENDCHILDNODE(slot, hero ? "hero" : "item", int64_t{w(18)});
    RELOAD::Node* buy = nullptr;
    RELOAD::Node* sell = nullptr;
    if (hero) {
      // Word 26 has two uses: a hero's level here, and an item's sell type further down. A
      // negative level adds no node.
      if (w(26) >= 0) RELOAD::APPENDCHILDNODE(thing, "level", int64_t{w(26)});
      buy = RELOAD::APPENDCHILDNODE(thing, "hire");
    } else {
      buy = RELOAD::APPENDCHILDNODE(thing, "buy");
      sell = RELOAD::APPENDCHILDNODE(thing, "sell");
    }
    RELOAD::APPENDCHILDNODE(thing, "name", READBADBINSTRING(buf, 0, 16, 0));
    if (w(19) >= 0)
      RELOAD::APPENDCHILDNODE(thing, "stock", int64_t{w(19)});
    else if (w(19) == -1)
      RELOAD::APPENDCHILDNODE(thing, "infinite");
    // A stored 0 means the slot's own stock: slot 3 becomes 4 and is written as 3. A stored 7 is
    // written as 6.
    const int32_t stockidx = w(37) == 0 ? i + 1 : w(37);
    RELOAD::APPENDCHILDNODE(thing, "stockidx", int64_t{stockidx} - 1);

    RELOAD::APPENDCHILDNODE(buy, "require_tag", int64_t{w(20)});
    RELOAD::APPENDCHILDNODE(buy, "set_tag", int64_t{w(22)});
    RELOAD::APPENDCHILDNODE(buy, "price", int64_t{w(24)});
    APPEND_TRADE_NODE(buy, w(25), w(30));
    APPEND_TRADE_NODE(buy, w(31), w(32));
    APPEND_TRADE_NODE(buy, w(33), w(34));
    APPEND_TRADE_NODE(buy, w(35), w(36));
    // Null for heroes, which have no selling terms.
    if (sell) {
      RELOAD::APPENDCHILDNODE(sell, "require_tag", int64_t{w(21)});
      RELOAD::APPENDCHILDNODE(sell, "set_tag", int64_t{w(23)});
      APPEND_TRADE_NODE(sell, w(28), w(29));
      if (w(26) >= 0 && w(26) <= 3) RELOAD::APPENDCHILDNODE(sell, "sell_type", std::string(kSellTypes[w(26)]));
    }
  }
}
