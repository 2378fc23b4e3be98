/*
 * Packs the used inventory slots to the front, then bubble sorts that packed run by a key chosen
 * from the sort mode. Modes 0 and 1 first store a number in each slot's sortorder; modes 2 and 3
 * compare captions and ids directly. A single flag gathers swaps from both stages and picks the
 * closing sound.
 */
#include "menus/autosort.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "state/gameglobals.h"
#include "state/inventory.h"
#include "ui/menusounds.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Mode 0: by kind of use, then by how the item is kept.
int32_t kind_of_use_key(const std::vector<int32_t>& buf) {
  // Smaller keys sort first. An item with 47, 51 and 50 all zero that fits only slot 2 gets 42,
  // and with buf[73] at 1 ends as 43.
  int32_t base = 50;
  if (buf[47] != 0) {
    base = 0;
  } else if (buf[51] > 0) {
    base = 10;
  } else if (buf[51] < 0) {
    base = 20;
  } else if (buf[50] != 0) {
    base = 30;
  } else if (ITEM_IS_EQUIPPABLE(buf)) {
    for (int32_t slot = 0; slot <= 4; ++slot) {
      if (ITEM_IS_EQUIPPABLE_IN_SLOT(buf, slot)) {
        base = 40 + slot;
        break;
      }
    }
  }
  if (buf[73] == 2) return base;
  if (buf[73] == 1) return base + 1;
  return base + 2;
}

// Unsigned bytes, a prefix first (std::string compares as memcmp does).
bool caption_greater(const std::string& a, const std::string& b) { return a.compare(b) > 0; }

}  // namespace

void INVENTORY_AUTOSORT() {
  bool moved = false;
  const int32_t last = LAST_INV_SLOT();

  // Pack the used slots to the front, keeping their order.
  for (int32_t i = 0; i < last; ++i) {
    if (state_play.inventory[i].used) continue;
    int32_t j = i + 1;
    while (j <= last && !state_play.inventory[j].used) ++j;
    // No used slot is left after i, so the front is already packed.
    if (j > last) break;
    std::swap(state_play.inventory[i], state_play.inventory[j]);
    moved = true;
  }
  // The used slots are now exactly 0 to n - 1, so the sort below never meets an empty one.
  int32_t n = 0;
  while (n <= last && state_play.inventory[n].used) ++n;

  const int32_t mode = gamedata_game.gen[genAutoSortMode];
  if (mode == 0 || mode == 1) {
    std::vector<int32_t> buf;
    for (int32_t i = 0; i < n; ++i) {
      if (mode == 0) {
        LOADITEMDATA(buf, state_play.inventory[i].id);
        state_play.inventory[i].sortorder = kind_of_use_key(buf);
      } else {
        // Larger bit values come first: 3 gives key 0, while 0 gives key 3.
        state_play.inventory[i].sortorder = 3 - ITEM_CAN_BE_USED_BITS(state_play.inventory[i].id);
      }
    }
  }

  // The comparisons are strict, so equal slots keep their order and don't count as moved. A mode
  // outside 0 to 3 only packs.
  auto comes_first = [mode](const InventorySlot& a, const InventorySlot& b) {  // b before a?
    switch (mode) {
      case 0:
      case 1:
        return b.sortorder < a.sortorder;
      case 2:
        return caption_greater(a.text, b.text);
      case 3:
        return b.id < a.id;
      default:
        return false;
    }
  };
  // Each pass carries the smallest remaining slot down to i. With n at 0 or 1 the inner loop never
  // runs.
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = n - 2; j >= i; --j) {
      if (comes_first(state_play.inventory[j], state_play.inventory[j + 1])) {
        std::swap(state_play.inventory[j], state_play.inventory[j + 1]);
        moved = true;
      }
    }
  }
  MENUSOUND(moved ? gamedata_game.gen[genAcceptSound] : gamedata_game.gen[genCancelSound]);
}
