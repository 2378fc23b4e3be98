/*
 * Stores items as stacks in numbered slots, and rebuilds a slot's caption whenever its contents
 * change here. The used flag decides whether a slot counts as occupied; id and num have meaning
 * only while it is set. Adding, removing, counting and the room check work on slots up to
 * LAST_INV_SLOT, while single-slot operations accept any slot up to inventoryMax. ROOM_FOR_ITEM
 * repeats the filling order of GETITEM without writing, so a change to one needs the same change
 * in the other.
 */
#include "state/inventory.h"

#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "os/debug.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "util/report.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEquipSlots = 5;
constexpr int32_t kActiveSlots = 4;
constexpr char kEmptyCaption[] = "           ";  // 11 spaces

// An item's own stack size (or the game's default); a negative own value
// counts as 1, so no slot is ever given a count below 1.
int32_t stack_size(int32_t id) { return std::max(GET_ITEM_STACK_SIZE(id), 1); }

bool holds(const InventorySlot& s, int32_t id) { return s.used && s.id == id; }

int32_t item_word(const std::vector<int32_t>& buf, size_t word) { return word < buf.size() ? buf[word] : 0; }

}  // namespace

void GETITEM(int32_t id, int32_t count) {
  const int32_t stack = stack_size(id);
  const int32_t last = LAST_INV_SLOT();
  int32_t remaining = count;
  if (remaining <= 0) return;
  // Existing stacks are topped up before an empty slot is opened. With a stack size of 10 and 7
  // held, adding 5 puts 3 here and leaves 2 for the second loop.
  for (int32_t i = 0; i <= last; ++i) {
    InventorySlot& s = state_play.inventory[i];
    if (!holds(s, id)) continue;
    const int32_t space = stack - s.num;
    // A slot already at or above the stack size is passed over and keeps its count.
    if (space <= 0) continue;
    if (space >= remaining) {
      s.num += remaining;
      UPDATE_INVENTORY_CAPTION(i);
      return;
    }
    s.num = stack;
    UPDATE_INVENTORY_CAPTION(i);
    remaining -= space;
  }
  for (int32_t i = 0; i <= last; ++i) {
    InventorySlot& s = state_play.inventory[i];
    if (s.used) continue;
    s.used = true;
    s.id = id;
    s.num = std::min(remaining, stack);
    remaining -= s.num;
    UPDATE_INVENTORY_CAPTION(i);
    if (remaining == 0) return;
  }
  // Whatever fits nowhere is only logged and not stored; the items already placed stay.
  INVENTORY_OVERFLOW_HANDLER(id, remaining);
}

void DELITEM(int32_t id, int32_t count) {
  const int32_t last = LAST_INV_SLOT();
  count = std::max(count, 0);  // a negative count would add items
  for (int32_t i = 0; i <= last; ++i) {
    InventorySlot& s = state_play.inventory[i];
    if (!holds(s, id)) continue;
    // Removing 5 from stacks of 3 and 4 frees the first slot and leaves 2 in the second. If fewer
    // are held than asked for, all of them go and the shortfall is not reported.
    if (s.num <= count) {
      count -= s.num;
      s.num = 0;
      s.id = 0;
      s.used = false;
    } else {
      s.num -= count;
      count = 0;
    }
    UPDATE_INVENTORY_CAPTION(i);
    if (count == 0) return;
  }
}

bool CONSUMEITEM(int32_t slot) {
  if (slot < 0 || slot > inventoryMax) {
    debugc(errBug, "CONSUMEITEM: inventory slot " + std::to_string(slot) + " is out of range");
    return false;
  }
  InventorySlot& s = state_play.inventory[slot];
  s.num -= 1;
  const bool emptied = s.num <= 0;
  // Only the flag is cleared; id and num stay behind until GETITEM fills the slot again. The flag
  // must change before the caption update, which writes the blank caption for an unused slot.
  if (emptied) s.used = false;
  UPDATE_INVENTORY_CAPTION(slot);
  return emptied;
}

int32_t COUNTITEM(int32_t id) {
  const int32_t last = LAST_INV_SLOT();
  int32_t total = 0;
  for (int32_t i = 0; i <= last; ++i)
    if (holds(state_play.inventory[i], id)) total += state_play.inventory[i].num;
  return total;
}

int32_t COUNT_EQUIPPED_ITEM(int32_t id) {
  int32_t total = 0;
  for (int32_t p = 0; p < kActiveSlots; ++p) {
    const HeroState& hero = GAMESTATE.party[p];
    if (hero.id < 0) continue;
    // Counts equipment places, not heroes, so one hero wearing the item twice adds 2.
    for (int32_t e = 0; e < kEquipSlots; ++e) total += hero.equip[e].id == id;
  }
  return total;
}

bool ROOM_FOR_ITEM(int32_t id, int32_t count) {
  const int32_t stack = stack_size(id);
  const int32_t last = LAST_INV_SLOT();
  if (count <= 0) return true;
  for (int32_t i = 0; i <= last; ++i) {
    const InventorySlot& s = state_play.inventory[i];
    if (!holds(s, id)) continue;
    const int32_t space = stack - s.num;
    if (space <= 0) continue;
    if (space >= count) return true;
    // With a stack size of 10, a slot holding 7 lowers a count of 15 to 12, which then needs two
    // empty slots.
    count -= space;
  }
  for (int32_t i = 0; i <= last; ++i) {
    if (state_play.inventory[i].used) continue;
    if (count <= stack) return true;
    count -= stack;
  }
  return false;
}

void INVENTORY_OVERFLOW_HANDLER(int32_t id, int32_t count) {
  DEBUG("Didn't have room for " + READITEMNAME(id) + "x" + std::to_string(count));
}

namespace {

// Appends the slot's count text: "   " for a single item the count display
// hides, else \x01 and the count right-aligned in 2 (wider counts whole).
void append_slot_number(std::string& out, const InventorySlot& slot) {
  if (slot.num == 1) {
    const int32_t mode = gamedata_game.gen[genItemCountDisplay];
    // Mode 1 hides the count of any single item, mode 2 only that of items that don't stack.
    if (mode == 1 || (mode == 2 && GET_ITEM_STACK_SIZE(slot.id) <= 1)) {
      out.append(3, ' ');
      return;
    }
  }
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, slot.num).ptr;
  out.push_back('\x01');
  // A count of 5 becomes the marker, a space and the digit: three characters, as wide as the
  // blanks used for a hidden count.
  if (end - digits < 2) out.push_back(' ');
  out.append(digits, end);
}

}  // namespace

std::string INVENTORY_SLOT_NUMBER_STR(const InventorySlot& slot) {
  std::string text;
  append_slot_number(text, slot);
  return text;
}

// The name padded to 8 (a longer one whole), then the count text; composed in
// the slot's own string.
void UPDATE_INVENTORY_CAPTION(int32_t slot, ItemNames& names) {
  if (slot < 0 || slot > inventoryMax) return;
  InventorySlot& s = state_play.inventory[slot];
  if (!s.used) {
    s.text = kEmptyCaption;
    return;
  }
  s.text = names.of(s.id);
  // Eight characters of name and three of count match the 11 spaces of an empty slot, so columns
  // line up unless a name or count is longer.
  if (s.text.size() < 8) s.text.append(8 - s.text.size(), ' ');
  append_slot_number(s.text, s);
}

void UPDATE_INVENTORY_CAPTION(int32_t slot) {
  ItemNames names;
  UPDATE_INVENTORY_CAPTION(slot, names);
}

bool ITEM_CAN_BE_DISCARDED(int32_t id) {
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, id);
  // A record too short to hold word 73 reads as 0, so the item can be discarded.
  return item_word(buf, 73) != 2;
}

int32_t ITEM_CAN_BE_USED_BITS(int32_t id) {
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, id);
  int32_t bits = 0;
  // Word 51 counts when it is negative too, unlike words 50 and 47. An item that passes both tests
  // returns 3.
  if (item_word(buf, 50) > 0 || item_word(buf, 51) != 0) bits |= 2;
  if (item_word(buf, 47) > 0) bits |= 1;
  return bits;
}
