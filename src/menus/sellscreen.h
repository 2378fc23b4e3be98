// The shop's sell screen: the whole inventory in three columns over the screen
// as it was, what the selected item fetches, the money and a short alert after
// each sale; and the shop stuff records ("<prefix>.stf") it reckons from.
#pragma once

#include "util/util.h"
#include "ui/menus.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Words of one stuff record in this engine (CURBINSIZE(binSTF) / 2).
inline constexpr int32_t kStuffWords = 42;

// Fills stuff with the shop's 50 entries, entry e at words e * 42 onward
// (stuff becomes 50 * 42 words): each read at the game's entry size (binsize
// entry 1), cut or padded with zeros to 42 words, word 37 of 0 made e + 1.
// Entry e of shop s starts at byte (s * 50 + e) * size, odd sizes included. A
// size below 2 bytes or a shop below 0 reads nothing; words past the lump's
// end read as 0; a missing lump is logged as the record reader logs it.
void LOADSHOPSTUF(std::vector<int32_t>& stuff, int32_t shop);

// Bit n: inventory slot n can't be sold here. Prices by inventory slot.
using SellUnsellable = std::bitset<608>;
using SellPrices = std::array<int32_t, 601>;

// Prices (half the item's value, or word 27 of the last matching item entry)
// of the used slots 0..LAST_INV_SLOT(), and adds the slots that can't be
// dropped, lack an entry's sell tag or are refused by an entry. Entries 0..last
// at stride words; words outside stuff read as 0.
void SELLSTUFF_REFRESH(int32_t last, int32_t stride, SellUnsellable& unsellable, SellPrices& price,
                       std::span<const int32_t> stuff);
// The info line of slot: "" for an empty slot, CANNOT SELL, or the worth and
// the trade items of the matching item entries, else Worth Nothing.
void SELLSTUFF_INFOSTR(int32_t slot, std::string& info, std::span<const int32_t> stuff,
                       const SellUnsellable& unsellable, const SellPrices& price, int32_t last, int32_t stride);

// Runs the screen modally for the shop; shop_record is its ".sho" record, of
// which word 16 (the last entry, taken as at most 49; below 0: none) is read.
void SELLSTUFF(int32_t shop, const std::vector<int32_t>& shop_record);

// ---- The screen's steps, for SELLSTUFF and its tests -------------------------

struct SellScreenState {
  int32_t shop = 0;
  int32_t last = -1;  // last stuff entry, -1..49
  int32_t stride = kStuffWords;
  std::vector<int32_t> stuff;
  SellUnsellable unsellable;
  SellPrices price{};
  int32_t cursor = 0;     // inventory slot
  int32_t top = 0;        // first shown slot, a multiple of 3
  int32_t page_size = 0;  // slots shown: min(63, LAST_INV_SLOT() + 1)
  RectType list_rect{8, 5, 304, 0};  // in the 320x200 view
  int32_t blink = 0;
  std::string alert;
  int32_t alert_ticks = 0;
  std::string info;
  int32_t drag_anchor = -1;  // top when the drag began; -1 none
  MenuState scroll;          // draws the scrollbar only
  int32_t page = -1;         // the 320x200 view of vpage
  int32_t holdscreen = -1;   // the background restored each tick
  bool quit = false;
};

// Opening: loads and counts the shop's stuff, plays the accept sound, reads
// the keys once.
void sell_screen_open(SellScreenState& st, int32_t shop, const std::vector<int32_t>& shop_record);
// One tick's keys, mouse, view clamp and sale, after SETKEYS; true to leave.
bool sell_screen_tick(SellScreenState& st);
// Sells one item of the cursor's slot (the caller checked it may be sold).
void sell_screen_sell(SellScreenState& st);
void sell_screen_draw(SellScreenState& st);
// Frees the pages, plays the cancel sound, refreshes the item tags.
void sell_screen_close(SellScreenState& st);
