// A shop's own menu: its name in a box and, below it, the services the shop
// offers (Buy, Sell, Hire, Inn, Equip, Save, Map, Team, in that order) and
// Exit. Drawn on the 320x200 view centred in the page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Runs shop (record number in ".sho") until the player leaves. A shop that
// offers nothing returns at once, silently; one that offers one service runs
// it at once and closes after it.
void SHOP(int32_t shop);

// Test seam: when set, SHOP hands the shop number to it instead of running
// the menu (for its callers' tests).
extern void (*shop_menu_seam)(int32_t shop);
void reset_shop_state();

// ---- One run, a tick at a time (SHOP, the tests and the benchmark) ----

inline constexpr int32_t kShopRecordWords = 20;   // a ".sho" record
inline constexpr int32_t kShopBufferWords = 41;   // what the buy and sell screens are handed
inline constexpr int32_t kShopServices = 8;
enum ShopEntryKind : int32_t {
  shopBuy = 0, shopSell = 1, shopHire = 2, shopInn = 3, shopEquip = 4, shopSave = 5, shopMap = 6, shopTeam = 7,
  shopExit = 8,
};

struct ShopMenu {
  int32_t shop = 0;
  std::vector<int32_t> record;           // kShopBufferWords; words 20 on stay 0
  std::string name;                      // at most 15 characters
  std::array<std::string, 11> captions;  // entries 0..exit
  std::array<int32_t, 11> kinds{};
  int32_t services = 0;                  // offered services; Exit is entry `services`
  bool autopick = false;                 // exactly one service: run it at once
  int32_t cursor = 0;                    // entry under the cursor
  int32_t top = 0;                       // first row shown (all rows show)
  int32_t tog = 0;                       // flips every tick
  int32_t background = -1;               // the screen as it was when the shop opened
  int32_t page = -1;                     // the 320x200 view
};

// Reads the record and lays out the entries; false when the shop offers
// nothing (then nothing was shown or played and nothing needs closing).
// Otherwise plays the accept sound and takes the pages.
bool shop_menu_open(ShopMenu& m, int32_t shop);
// One tick: input, the chosen service, the drawing and the tick's wait.
// True when the player leaves.
bool shop_menu_tick(ShopMenu& m);
// Frees the pages and runs the item tags and party updates.
void shop_menu_close(ShopMenu& m);
