// Items, the inventory and the party's money from scripts: giving and
// taking, slot reads and writes (a write past the stack size spills the rest
// into other slots), using items as the item screen would, and gold.
#include "commands/commands.h"
#include "commands/partycommon.h"

#include "gamedata/item.h"
#include "gamedata/texthelpers.h"
#include "map/textbox.h"
#include "menus/itemuse.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

InventorySlot& inv(int32_t slot) { return state_play.inventory[static_cast<size_t>(slot)]; }

void empty_slot(InventorySlot& s) {
  s.used = false;
  s.id = 0;
  s.num = 0;
}

// The slot's caption, then the item tags and what follows tags.
void slot_changed(int32_t slot) {
  UPDATE_INVENTORY_CAPTION(slot);
  refresh_item_tags();
}

// A used item's text box goes up now when text boxes are immediate.
void show_requested_box(int32_t box) {
  GameRequests& want = GAMESTATE.want;
  if (box > 0) want.box = box;
  if (IMMEDIATE_SHOWTEXTBOX() && want.box > 0) {
    const int32_t shown = want.box;
    want.box = 0;
    LOADSAY(shown);
  }
}

void getitem(int32_t) {
  if (!VALID_ITEM(script_game.retvals[0]) || script_game.retvals[1] <= 0) return;
  GETITEM(script_game.retvals[0], script_game.retvals[1]);
  refresh_item_tags();
}

void deleteitem(int32_t) {
  if (!VALID_ITEM(script_game.retvals[0]) || script_game.retvals[1] <= 0) return;
  DELITEM(script_game.retvals[0], script_game.retvals[1]);
  refresh_item_tags();
}

void inventory_count(int32_t) { script_game.script_return_value = COUNTITEM(script_game.retvals[0]); }

void getiteminslot(int32_t) {
  if (!VALID_ITEM_SLOT(script_game.retvals[0])) return;
  const InventorySlot& s = inv(script_game.retvals[0]);
  script_game.script_return_value = s.used ? s.id : -1;
}

void getitemcountinslot(int32_t) {
  if (!VALID_ITEM_SLOT(script_game.retvals[0])) return;
  const InventorySlot& s = inv(script_game.retvals[0]);
  script_game.script_return_value = s.used ? s.num : 0;
}

void setiteminslot(int32_t) {
  const int32_t slot = script_game.retvals[0], id = script_game.retvals[1];
  if (!VALID_ITEM_SLOT(slot)) return;
  InventorySlot& s = inv(slot);
  if (id == -1) {
    empty_slot(s);
  } else if (VALID_ITEM(id)) {
    s.id = id;
    if (s.num <= 0 || !s.used) s.num = 1;
    s.used = true;
    const int32_t stack = GET_ITEM_STACK_SIZE(id);
    if (s.num > stack) {
      const int32_t excess = s.num - stack;
      s.num = stack;
      GETITEM(id, excess);
    }
  }
  slot_changed(slot);
}

void setitemcountinslot(int32_t) {
  const int32_t slot = script_game.retvals[0], count = script_game.retvals[1];
  if (!VALID_ITEM_SLOT(slot)) return;
  InventorySlot& s = inv(slot);
  if (count == 0) {
    empty_slot(s);
  } else if (!s.used) {
    SCRIPTERR("set item count in slot: can't set count for empty slot " + std::to_string(slot), 4);
  } else if (BOUND_ARG(count, 1, GET_ITEM_STACK_SIZE(s.id), "item count", nullptr, 4)) {
    s.num = count;
  }
  slot_changed(slot);
}

void getitemmaxstacksize(int32_t) {
  if (VALID_ITEM(script_game.retvals[0])) script_game.script_return_value = GET_ITEM_STACK_SIZE(script_game.retvals[0]);
}

void useitem(int32_t) {
  if (!VALID_ITEM(script_game.retvals[0])) return;
  int32_t box = 0;
  if (USE_ITEM_BY_ID(script_game.retvals[0], box, "")) script_game.script_return_value = 1;
  show_requested_box(box);
}

void useiteminslot(int32_t) {
  if (!VALID_ITEM_SLOT(script_game.retvals[0])) return;
  int32_t box = 0;
  bool emptied = false;
  if (USE_ITEM_IN_SLOT(script_game.retvals[0], box, emptied)) script_game.script_return_value = 1;
  EVALITEMTAGS();
  show_requested_box(box);
}

// getmoney adds unchecked (gold wraps as a 32-bit number does). losemoney and
// paymoney work out gold - amount in 64 bits, so a huge amount can't wrap past
// their checks: losemoney keeps the result within 0..INT32_MAX, paymoney pays
// only when the result lies there.
void getmoney(int32_t) {
  state_play.gold =
      static_cast<int32_t>(static_cast<uint32_t>(state_play.gold) + static_cast<uint32_t>(script_game.retvals[0]));
}

int64_t money_left() { return static_cast<int64_t>(state_play.gold) - script_game.retvals[0]; }

void losemoney(int32_t) { state_play.gold = static_cast<int32_t>(std::clamp<int64_t>(money_left(), 0, INT32_MAX)); }

void paymoney(int32_t) {
  const int64_t left = money_left();
  if (left < 0 || left > INT32_MAX) return;
  state_play.gold = static_cast<int32_t>(left);
  script_game.script_return_value = 1;
}

void partymoney(int32_t) { script_game.script_return_value = state_play.gold; }

void setmoney(int32_t) {
  if (script_game.retvals[0] >= 0) state_play.gold = script_game.retvals[0];
}

}  // namespace

void install_item_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {17, &getitem},          {18, &deleteitem},           {82, &inventory_count},
      {440, &getiteminslot},   {441, &setiteminslot},       {442, &getitemcountinslot},
      {443, &setitemcountinslot}, {547, &getitemmaxstacksize}, {490, &useitem},
      {491, &useiteminslot},   {20, &getmoney},             {21, &losemoney},
      {22, &paymoney},         {249, &partymoney},          {250, &setmoney},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
