// A shop's buy and hire screen: the state record its pieces share, the
// purchase rules, the slice tree built in code, the info panel and the modal
// screen with its list of the shop's things.
#pragma once

#include "formats/reload.h"
#include "gamedata/menudef.h"
#include "ui/menus.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Slice;

// ---- The state record -------------------------------------------------------------------
// The slices belong to the tree under root (the record only points to them);
// they and the info panel are protected, so the slice editor without full
// access can neither delete them nor change their type.

struct BUYSTUFF_STATE {
  int32_t shop_id = 0;
  int32_t shoptype = 0;  // 0 buy items, 1 hire heroes
  RELOAD::Node* stuff_list = nullptr;  // root of the shop's stuff document
  RELOAD::Node* thing = nullptr;       // "item" or "hero" under the cursor; null before any entry
  int32_t thing_slot = 0;              // that entry's "stuff_slot" value
  // Slices
  Slice* root = nullptr;
  Slice* money_sl = nullptr;
  Slice* info_sl = nullptr;
  Slice* party_sl = nullptr;
  std::array<Slice*, 4> party_box_sl{};
  std::array<Slice*, 4> party_sprite_sl{};  // Extra[0]: animate flag (non-zero animates)
  Slice* price_box_sl = nullptr;
  Slice* price_sl = nullptr;
  Slice* alert_box_sl = nullptr;
  Slice* alert_sl = nullptr;
  int32_t alert_ticks = 0;  // ticks the alert line is still shown
  Slice* hire_box_sl = nullptr;
  Slice* hire_sprite_sl = nullptr;
  Slice* portrait_box_sl = nullptr;
  Slice* portrait_sl = nullptr;
  // Animation
  int32_t tog = 0;   // 0/1, flipped every tick
  int32_t walk = 0;  // 0..15, advanced every second tick
  // The info text; info_state stays inactive (no cursor)
  MenuDef info_menu;
  MenuState info_state;
  // The thing node of each list entry: a list item's data indexes this.
  std::vector<RELOAD::Node*> list_things;
};

// Shows text on the alert line for that many ticks (the box 16 wider than the text).
void BUYSTUFF_SET_ALERT(BUYSTUFF_STATE& st, const std::string& text, int32_t ticks);

// ---- Purchase rules ---------------------------------------------------------------------
// Stock counters are GAMESTATE.stock[shop][index]: a (shop, index) without a
// counter is never read as stock nor written.

// The counter of (shop, stock index), or null when there is none.
int32_t* buystuff_stock_counter(int32_t shop, int32_t stockidx);

// Whether a "stuff_slot" is listed: stock left (initialising its counter) and
// its purchase node's require_tag passes.
bool BUYSTUFF_CAN_SHOW(RELOAD::Node* slot, BUYSTUFF_STATE& st);
// Whether the thing can be taken now (room, money, trade-ins); with alert a
// refusal plays the refusal sound and shows its reason.
bool BUYSTUFF_CAN_BUY(RELOAD::Node* thing, BUYSTUFF_STATE& st, bool alert);
// Buys or hires the thing (checked by BUYSTUFF_CAN_BUY first). The stock
// index is the thing's "stockidx", else default_stockidx. Money is taken in
// 64 bits and kept within 0..2,000,000,000.
void BUYSTUFF_DO_PURCHASE(BUYSTUFF_STATE& st, RELOAD::Node* thing, int32_t default_stockidx);

// ---- Layout and info panel ------------------------------------------------------------

// Builds the screen's tree under a new root the size of the 320x200 drawing
// page and fills the record's slice fields; the caller deletes root.
void BUYSTUFF_MAKE_SLICES(BUYSTUFF_STATE& st);
// Empties info_menu and places it over info_sl.
void BUYSTUFF_INIT_INFO_MENU(BUYSTUFF_STATE& st);
// The money line, the info text, the party row, hire sprite and portrait and
// the price line for the entry whose thing node this is.
void BUYSTUFF_REFRESH_SELECTED(BUYSTUFF_STATE& st, RELOAD::Node* thing);

// ---- The screen ---------------------------------------------------------------------

// Rebuilds the list from the stuff document, then the party row and the
// info panel (or the empty state).
void BUYSTUFF_REFRESH_MENU(BUYSTUFF_STATE& st, MenuDef& menu, MenuState& state);
void BUYSTUFF_REFRESH_EMPTY(BUYSTUFF_STATE& st);

// Everything the running screen owns besides the record.
struct BuyScreen {
  BUYSTUFF_STATE st;
  RELOAD::Doc* doc = nullptr;
  MenuDef list;
  MenuState list_state;
  int32_t page = -1;        // the 320x200 drawing view
  int32_t background = -1;  // what was on screen on opening
  std::array<int32_t, 16> walk_frame{};
  Slice* info_panel = nullptr;  // null when the tree lacks one
  bool rebuild = false;
};

// The steps of BUYSTUFF, for tests and benchmarks. OPEN makes everything and
// plays the opening sound; TICK runs one tick's logic after SETKEYS (the play
// timer, mouse, keys, alert, F8, purchase, rebuild, animation) and answers true
// when the screen is to close; DRAW draws the tick onto the drawing page;
// CLOSE frees everything and runs the tag and party updates.
void BUYSTUFF_OPEN(BuyScreen& bs, int32_t shop, int32_t kind);
bool BUYSTUFF_TICK(BuyScreen& bs);
void BUYSTUFF_DRAW(BuyScreen& bs);
void BUYSTUFF_CLOSE(BuyScreen& bs);

// Runs the screen modally: kind 0 buys items, 1 hires heroes, anything else
// lists nothing. shop_record (the caller's copy of the shop's record) is not read.
void BUYSTUFF(int32_t shop, int32_t kind, const std::vector<int32_t>& shop_record);

// Test seam: the slice editor F8 opens on the root (SLICE_EDITOR without full
// access by default).
using BuyScreenEditorFn = void (*)(Slice*& root);
extern BuyScreenEditorFn buystuff_editor_seam;
void reset_buyscreen_state();
