/*
 * Runs the sell screen of a shop and works out what each inventory slot fetches there. Opening
 * loads the shop's entries into one flat word array, from which SELLSTUFF_REFRESH derives a price
 * and a can't-sell bit per slot; the info line and the sale then rely on those two tables. Each
 * tick turns input into a cursor and a scroll position, settles them within the list, and only
 * then sells. A sale changes the inventory, so it recomputes the tables and the info line before
 * returning.
 */
#include "menus/sellscreen.h"

#include "gamedata/binsize.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/item.h"
#include "gamedata/names.h"
#include "gamedata/shop.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "menus/shopstock.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/playtimer.h"
#include "state/tags.h"
#include "text/text.h"
#include "ui/menusounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kShopLastStuffWord = 16;
constexpr int32_t kMaxGold = 2000000000;
constexpr int32_t kAlertTicks = 10;
constexpr int32_t kMaxPageSlots = 63;
constexpr int32_t kClickDistance = 10;  // a button released after moving less is a click

// Stuff record words.
constexpr int32_t wType = 17, wId = 18, wStock = 19, wSellTag = 21, wSellSetTag = 23, wSellType = 26,
                  wSellPrice = 27, wTradeItem = 28, wTradeCount = 29, wStockIdx = 37;
constexpr int32_t kSellAcquire = 1, kSellIncrement = 2, kSellRefuse = 3;
// Item record words.
constexpr int32_t wItemValue = 46, wItemNoDrop = 73;

// UI colours.

// The list's cells in the 320x200 view.
constexpr int32_t kCellX = 20, kCellY = 12, kCellW = 96, kCellH = 8;

bool slot_used(int32_t s) { return s >= 0 && s <= inventoryMax && state_play.inventory[static_cast<size_t>(s)].used; }

// Word w of entry e; 0 outside stuff.
int32_t word(std::span<const int32_t> stuff, int32_t stride, int32_t e, int32_t w) {
  // The product is taken in 64 bits to avoid overflow: entry 2, word 27 at stride 42 is index 111.
  // Only the whole array is bounded, so w must stay below stride or it reads from a later entry.
  const int64_t at = int64_t{e} * stride + w;
  return at >= 0 && at < static_cast<int64_t>(stuff.size()) ? stuff[static_cast<size_t>(at)] : 0;
}

int32_t bounded_last(int32_t last) { return std::min(last, kShopStuffSlots - 1); }

// The bits of the set that slots outside it would use are never set or read.
bool in_set(const SellUnsellable& set, int32_t slot) {
  return slot >= 0 && static_cast<size_t>(slot) < set.size() && set.test(static_cast<size_t>(slot));
}
void add_to_set(SellUnsellable& set, int32_t slot) {
  if (slot >= 0 && static_cast<size_t>(slot) < set.size()) set.set(static_cast<size_t>(slot));
}

// Rounds down for negatives as well: 7 gives 3 and -7 gives -4, where integer division would give
// -3.
int32_t floor_half(int32_t v) { return static_cast<int32_t>(std::floor(v / 2.0)); }

int32_t shown_rows(const SellScreenState& st) { return st.page_size / 3; }

}  // namespace

void LOADSHOPSTUF(std::vector<int32_t>& stuff, int32_t shop) {
  const int64_t size = GETBINSIZE(binSTF);
  const int64_t engine_words = CURBINSIZE(binSTF) / 2;
  stuff.assign(static_cast<size_t>(kShopStuffSlots * engine_words), 0);

  if (size >= 2 && shop >= 0) {
    const int64_t file_words = size / 2;
    const int64_t block = kShopStuffSlots * size;  // at most 50 * 32767 bytes: binsize.bin holds 16 bits
    std::vector<uint8_t> bytes(static_cast<size_t>(block), 0);
    const std::string path = lumpprefix + ".stf";
    int32_t fnum = 0;
    if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) == fileOK) {
      // FILE_GET counts positions from 1: with 84-byte entries a block is 4200 bytes, so shop 2 is
      // read from position 8401.
      int32_t got = 0;
      // Past the end reads nothing: the buffer keeps its zeros.
      FILE_GET(fnum, int64_t{shop} * block + 1, bytes.data(), static_cast<int32_t>(block), &got);
      lazyclose(fnum);
    } else {
      DEBUG("File not found loading record " + std::to_string(shop) + " from " + path);
    }
    // Words the file lacks stay 0 and extra ones are dropped: 64-byte entries fill words 0 to 31
    // of 42.
    const int64_t keep = std::min(file_words, engine_words);
    for (int64_t e = 0; e < kShopStuffSlots; ++e)
      for (int64_t j = 0; j < keep; ++j) {
        // Entries step by the file's size in bytes, not by whole words, so an odd size stays
        // aligned: at 65 bytes, entry 1 starts at byte 65.
        const size_t at = static_cast<size_t>(e * size + 2 * j);
        // Words are little-endian and signed, so the bytes FF FF read as -1.
        stuff[static_cast<size_t>(e * engine_words + j)] = static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
      }
  }
  if (engine_words > wStockIdx)
    for (int32_t e = 0; e < kShopStuffSlots; ++e) {
      int32_t& idx = stuff[static_cast<size_t>(e * engine_words + wStockIdx)];
      if (idx == 0) idx = e + 1;
    }
}

void SELLSTUFF_REFRESH(int32_t last, int32_t stride, SellUnsellable& unsellable, SellPrices& price,
                       std::span<const int32_t> stuff) {
  last = bounded_last(last);
  // Each item's record is read once per refresh.
  struct ItemWords {
    int32_t value, no_drop;
  };
  std::unordered_map<int32_t, ItemWords> items;
  std::vector<int32_t> buf;
  const int32_t last_slot = std::min(LAST_INV_SLOT(), static_cast<int32_t>(price.size()) - 1);
  for (int32_t i = 0; i <= last_slot; ++i) {
    if (!slot_used(i)) continue;
    const int32_t id = state_play.inventory[static_cast<size_t>(i)].id;
    auto found = items.find(id);
    if (found == items.end()) {
      LOADITEMDATA(buf, id);
      auto w = [&](int32_t k) { return k < static_cast<int32_t>(buf.size()) ? buf[static_cast<size_t>(k)] : 0; };
      found = items.emplace(id, ItemWords{w(wItemValue), w(wItemNoDrop)}).first;
    }
    if (found->second.no_drop == 2) add_to_set(unsellable, i);
    // Half the value is the default, which a type 0 entry with this id replaces. When several
    // match, the last one's price stands, so 30 then 50 gives 50, but a refusal by one of them is
    // not undone by the others.
    price[static_cast<size_t>(i)] = floor_half(found->second.value);
    for (int32_t e = 0; e <= last; ++e) {
      if (word(stuff, stride, e, wId) != id) continue;
      const int32_t tag = word(stuff, stride, e, wSellTag);
      // The tag counts on any entry with this id, while price and refusal come from type 0 alone.
      if (tag != 0 && !ISTAG(tag, 0)) add_to_set(unsellable, i);
      if (word(stuff, stride, e, wType) == 0) {
        price[static_cast<size_t>(i)] = word(stuff, stride, e, wSellPrice);
        if (word(stuff, stride, e, wSellType) == kSellRefuse) add_to_set(unsellable, i);
      }
    }
  }
}

void SELLSTUFF_INFOSTR(int32_t slot, std::string& info, std::span<const int32_t> stuff,
                       const SellUnsellable& unsellable, const SellPrices& price, int32_t last, int32_t stride) {
  info.clear();
  if (!slot_used(slot)) return;
  if (in_set(unsellable, slot)) {
    info = READGLOBALSTRING(75, "CANNOT SELL", 20);
    return;
  }
  const int32_t p = static_cast<size_t>(slot) < price.size() ? price[static_cast<size_t>(slot)] : 0;
  if (p > 0) info = READGLOBALSTRING(77, "Worth", 20) + " " + PRICE_STRING(p);
  const int32_t id = state_play.inventory[static_cast<size_t>(slot)].id;
  last = bounded_last(last);
  for (int32_t e = 0; e <= last; ++e) {
    if (word(stuff, stride, e, wId) != id || word(stuff, stride, e, wType) != 0) continue;
    // The item is stored plus 1, with 0 for no trade, and the count minus 1: item 5 with count 0
    // is one of item 4.
    const int32_t trade = word(stuff, stride, e, wTradeItem);
    if (trade <= 0) continue;
    const int32_t count = word(stuff, stride, e, wTradeCount);
    // With no price the first trade opens the line, and otherwise it is joined to what is there.
    // By the default strings, an unpriced item with a count of 2 reads "Trade for 3 " and the
    // name, and a further trade with count 0 adds " and a " and its name.
    if (info.empty())
      info = READGLOBALSTRING(79, "Trade for", 20) + " ";
    else
      info += " " + (count > 0 ? READGLOBALSTRING(153, "and", 10) : READGLOBALSTRING(81, "and a", 10)) + " ";
    if (count > 0) info += std::to_string(int64_t{count} + 1) + " ";
    info += READITEMNAME(trade - 1);
  }
  if (info.empty()) info = READGLOBALSTRING(82, "Worth Nothing", 20);
}

void sell_screen_open(SellScreenState& st, int32_t shop, const std::vector<int32_t>& shop_record) {
  st = SellScreenState{};
  st.shop = shop;
  const int32_t last_word = kShopLastStuffWord < static_cast<int32_t>(shop_record.size())
                                ? shop_record[static_cast<size_t>(kShopLastStuffWord)]
                                : -1;
  // A damaged record must not reach past the shop's 50 entries.
  st.last = std::clamp(last_word, -1, kShopStuffSlots - 1);
  // Must be the same width LOADSHOPSTUF lays the entries out with, or word would read across
  // entries.
  st.stride = CURBINSIZE(binSTF) / 2;
  st.page = COMPATPAGE();
  st.holdscreen = DUPLICATEPAGE(st.page);
  LOADSHOPSTUF(st.stuff, shop);
  for (int32_t e = 0; e <= st.last; ++e) {
    const int32_t stock = word(st.stuff, st.stride, e, wStock);
    // Below -1 is neither finite nor infinite: the stuff list gives it no
    // stock node, which reads as 0, and both screens must agree.
    INITIALIZE_STOCK(shop, word(st.stuff, st.stride, e, wStockIdx) - 1, word(st.stuff, st.stride, e, wType),
                     word(st.stuff, st.stride, e, wId), stock < -1 ? 0 : stock);
  }
  const int32_t last_slot = LAST_INV_SLOT();
  st.page_size = std::min(kMaxPageSlots, last_slot + 1);
  st.list_rect = {8, 5, 304, shown_rows(st) * 8 + 10};
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SELLSTUFF_REFRESH(st.last, st.stride, st.unsellable, st.price, st.stuff);
  st.scroll.first = 0;
  // The scrollbar counts rows rather than slots, and size is one less than the rows shown: a last
  // slot of 98 gives last 32 and size 20.
  st.scroll.last = last_slot / 3;
  st.scroll.size = shown_rows(st) - 1;
  st.scroll.top = 0;
  SELLSTUFF_INFOSTR(st.cursor, st.info, st.stuff, st.unsellable, st.price, st.last, st.stride);
  SHOW_VIRTUAL_GAMEPAD();
  SETKEYS();
}

void sell_screen_sell(SellScreenState& st) {
  const int32_t s = st.cursor;
  if (!slot_used(s)) return;
  const int32_t id = state_play.inventory[static_cast<size_t>(s)].id;
  MENUSOUND(gamedata_game.gen[genSellSound]);
  st.alert = READGLOBALSTRING(84, "Sold", 10) + " " + READITEMNAME(id);
  st.alert_ticks = kAlertTicks;
  // Added in 64 bits and then clamped, so 1999999990 plus 50 ends at 2000000000 and a negative
  // price can't take gold below 0.
  const int64_t money = int64_t{state_play.gold} + st.price[static_cast<size_t>(s)];
  state_play.gold = static_cast<int32_t>(std::clamp<int64_t>(money, 0, kMaxGold));
  for (int32_t e = 0; e <= st.last; ++e) {
    auto w = [&](int32_t k) { return word(st.stuff, st.stride, e, k); };
    // Each matching entry takes effect, not just the first: with two of them, both tags are
    // handled and both trades are given.
    if (w(wType) != 0 || w(wId) != id) continue;
    SETTAG(w(wSellSetTag), kTagSetBySign);
    if (w(wTradeItem) > 0) GETITEM(w(wTradeItem) - 1, w(wTradeCount) + 1);
    const int32_t sell_type = w(wSellType);
    const int32_t k = w(wStockIdx) - 1;
    if (sell_type > 0 && shop_stock_in_bounds(st.shop, k)) {
      int32_t& counter = GAMESTATE.stock[static_cast<size_t>(st.shop)][static_cast<size_t>(k)];
      if (sell_type == kSellAcquire) counter = -1;
      // Type 1 has just set the counter to -1. Type 2 raises only a positive one, so 3 becomes 4
      // while 0 and -1 stay as they are, and it stops at the largest int32_t.
      if (counter > 0 && sell_type == kSellIncrement && counter < std::numeric_limits<int32_t>::max()) ++counter;
    }
  }
  // Consumed after the loop, so trade items are added while the sold one still holds its slot. The
  // refresh must follow both, because prices are kept by slot.
  CONSUMEITEM(s);
  EVALITEMTAGS();
  SELLSTUFF_REFRESH(st.last, st.stride, st.unsellable, st.price, st.stuff);
  SELLSTUFF_INFOSTR(st.cursor, st.info, st.stuff, st.unsellable, st.price, st.last, st.stride);
}

bool sell_screen_tick(SellScreenState& st) {
  st.blink ^= 1;
  bool leave = false, sell = false;
  const int32_t remembered = st.cursor;
  const int32_t last_slot = LAST_INV_SLOT();
  // One row less than a page, so that a row stays in view across a jump: 60 slots for a page of
  // 63. The jumps may overshoot, which the clamp below settles.
  const int32_t jump = st.page_size - 3;

  if (KEYVAL(CC_UP) > 1 && st.cursor > 2) {
    st.cursor -= 3;
    if (st.cursor < st.top) st.top -= 3;
  }
  if (KEYVAL(CC_DOWN) > 1 && st.cursor <= last_slot - 3) {
    st.cursor += 3;
    if (st.cursor >= st.top + st.page_size) st.top += 3;
  }
  // Left and right wrap within the row: left from 6 goes through 9 to 8, and right from 8 goes
  // through 9 to 6.
  if (KEYVAL(CC_LEFT) > 1) {
    if (st.cursor % 3 == 0) st.cursor += 3;
    st.cursor -= 1;
  }
  if (KEYVAL(CC_RIGHT) > 1) {
    st.cursor += 1;
    if (st.cursor % 3 == 0) st.cursor -= 3;
  }
  if (KEYVAL(SC_PAGE_UP) > 1) {
    st.cursor -= jump;
    st.top -= jump;
  }
  if (KEYVAL(SC_PAGE_DOWN) > 1) {
    st.cursor += jump;
    st.top += jump;
  }
  if (KEYVAL(SC_HOME) > 1) st.cursor = st.top = 0;
  if (KEYVAL(SC_END) > 1) {
    st.cursor = last_slot;
    st.top = st.cursor - st.page_size + 1;
  }
  if (KEYVAL(CC_CANCEL) > 1) leave = true;
  if (KEYVAL(CC_USE) > 1) sell = true;

  if (GET_GEN_BOOL("/mouse/mouse_menus")) {
    const MouseState& mouse = READMOUSE();
    // The list is drawn on the 320x200 view, which a larger page centres.
    const auto [mx, my] = MOUSE_IN_COMPAT_VIEW(mouse);
    const bool left_click = (mouse.release & kLeftButton) && mouse.drag_dist < kClickDistance;
    const bool dragging_left = mouse.dragging & kLeftButton;
    const RectType& r = st.list_rect;
    if (mx >= r.x && mx < r.x + r.wide && my >= r.y && my < r.y + r.high) {
      int32_t hovered = -1;
      if (mx >= kCellX && mx < kCellX + 3 * kCellW && my >= kCellY) {
        // With top at 0, a pointer at 130, 30 is in row 2, column 1, which is slot 7.
        const int32_t row = (my - kCellY) / kCellH, col = (mx - kCellX) / kCellW;
        const int32_t i = st.top + row * 3 + col;
        if (row < shown_rows(st) && i <= last_slot) hovered = i;
      }
      if (hovered >= 0 && left_click) {
        if (hovered == st.cursor)
          sell = true;
        else
          st.cursor = hovered;
      }
      if (dragging_left) {
        if (st.drag_anchor < 0) st.drag_anchor = st.top;
        if (mouse.drag_dist > kClickDistance) {
          // Scrolling is reckoned from top as it was when the drag began, so it does not add up
          // tick by tick: 24 pixels upward is 3 rows, or 9 slots further down the list.
          const int32_t rows = static_cast<int32_t>(std::nearbyint((mouse.clickstart_y - mouse.y) / 8.0));
          st.top = st.drag_anchor + 3 * rows;
        }
      }
      st.top += 9 * mouse.wheel_clicks;
    } else if (left_click) {
      leave = true;
    }
    if ((mouse.release & kRightButton) && mouse.drag_dist < kClickDistance) leave = true;
    if (!dragging_left) st.drag_anchor = -1;
  }

  // Top is settled first, then the cursor follows in steps of 3 so that it keeps its column. Keys
  // and mouse may leave both outside the list until here, so the code above must not index with
  // them.
  st.top = std::clamp(st.top, 0, std::max(0, last_slot - st.page_size + 1));
  while (st.cursor < st.top) st.cursor += 3;
  while (st.cursor > st.top + st.page_size - 1) st.cursor -= 3;
  st.scroll.top = st.top / 3;

  if (st.cursor != remembered) {
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    SELLSTUFF_INFOSTR(st.cursor, st.info, st.stuff, st.unsellable, st.price, st.last, st.stride);
  }
  if (sell && slot_used(st.cursor)) {
    if (!in_set(st.unsellable, st.cursor))
      sell_screen_sell(st);
    else
      MENUSOUND(gamedata_game.gen[genCantSellSound]);
  }
  st.quit = leave;
  return leave;
}

void sell_screen_draw(SellScreenState& st) {
  const int32_t page = st.page;
  COPYPAGE(st.holdscreen, page);
  EDGEBOXSTYLE(st.list_rect, 0, page, false, false);
  DRAW_SCROLLBAR(st.scroll, st.list_rect, 0, page, 2);
  const int32_t last_slot = std::min(LAST_INV_SLOT(), inventoryMax);
  for (int32_t i = st.top; i < st.top + st.page_size && i <= last_slot; ++i) {
    const bool unsellable = in_set(st.unsellable, i);
    if (i == st.cursor)
      TEXTCOLOR(gamedata_run.uilook[unsellable ? uiMoney : uiSelected + st.blink], gamedata_run.uilook[uiHighlightB]);
    else
      TEXTCOLOR(gamedata_run.uilook[unsellable ? uiDisabledItem : uiMenuItem], 0);
    // The column comes from i alone, which works while top is a multiple of 3: with top 3, slot 7
    // lands in column 1 of row 1, at 116, 20.
    PRINTSTR(state_play.inventory[static_cast<size_t>(i)].text, kCellX + kCellW * (i % 3),
             kCellY + kCellH * ((i - st.top) / 3), page, false, 0);
  }
  CENTERBOX(160, 192, 312, 14, 4, page);
  EDGEPRINT(st.info, 160 - TEXTWIDTH(st.info, 1) / 2, 187, gamedata_run.uilook[uiText], page);
  const std::string money = PRICE_STRING(state_play.gold);
  EDGEPRINT(money, 320 - 10 - TEXTWIDTH(money, 1), 1, gamedata_run.uilook[uiMoney], page);
  if (st.alert_ticks > 0) {
    // Counted down by drawing, so the screen must be drawn once per tick for the alert to last
    // kAlertTicks ticks.
    --st.alert_ticks;
    CENTERBOX(160, 178, TEXTWIDTH(st.alert, 0) + 8, 14, 4, page);
    EDGEPRINT(st.alert, 160 - TEXTWIDTH(st.alert, 1) / 2, 173, gamedata_run.uilook[uiSelected + st.blink], page);
  }
}

void sell_screen_close(SellScreenState& st) {
  FREEPAGE(st.holdscreen);
  FREEPAGE(st.page);
  st.holdscreen = st.page = -1;
  MENUSOUND(gamedata_game.gen[genCancelSound]);
  // A sale evaluates the item tags but leaves TAG_UPDATES to this point, once, on leaving.
  EVALITEMTAGS();
  TAG_UPDATES(true);
}

void SELLSTUFF(int32_t shop, const std::vector<int32_t>& shop_record) {
  SellScreenState st;
  sell_screen_open(st, shop, shop_record);
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    PLAYTIMER();
    // A leaving tick breaks out before drawing, so a sale made in it shows no alert.
    if (sell_screen_tick(st)) break;
    sell_screen_draw(st);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  sell_screen_close(st);
}
