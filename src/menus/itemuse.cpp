/*
 * Uses items outside battle and decides how the item screen's planks look. A use goes from the
 * slot to the item's record, whose words choose teaching, an attack or a text box, and one is
 * consumed only after the use has succeeded. For the look, UPDATE_ITEM_PLANK turns slot, cursor
 * and selection into a state from 0 to 8, with item data cached in the screen's record, and
 * SET_ITEM_PLANK_STATE applies that state to one part of a plank.
 */
#include "menus/itemuse.h"

#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "menus/oobtarget.h"
#include "os/debug.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/gameglobals.h"
#include "state/inventory.h"
#include "ui/menusounds.h"

#include <string>
#include <vector>

namespace {

std::string pad_to(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

bool USE_ITEM_BY_ID(int32_t item_id, int32_t& textbox, const std::string& caption) {
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, item_id);
  const std::string shown = caption.empty() ? READBADBINSTRING(buf, 0, 8, 0) : caption;
  // Words 50 and 51 hold a number plus one, so 1 stands for number 0 and 0 for none. Teaching is
  // tested first and wins when both are set.
  if (buf[50] >= 1) {
    MENUSOUND(gamedata_game.gen[genAcceptSound]);
    return MENU_ATTACK_TARG_PICKER(-1, buf[50] - 1, -1, shown, 0, true);
  }
  if (buf[51] >= 1) {
    MENUSOUND(gamedata_game.gen[genAcceptSound]);
    return MENU_ATTACK_TARG_PICKER(buf[51] - 1, -1, -1, shown, 0, true);
  }
  // A value of -5 asks for text box 5; the other outcomes leave textbox untouched here.
  if (buf[51] < 0) {
    textbox = -buf[51];
    return true;
  }
  return false;
}

bool USE_ITEM_IN_SLOT(int32_t slot, int32_t& textbox, bool& emptied) {
  emptied = false;
  if (slot < 0 || slot > inventoryMax || !state_play.inventory[slot].used) return false;
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, state_play.inventory[slot].id);
  const std::string name = READBADBINSTRING(buf, 0, 8, 0);
  const bool consumed = buf[73] == 1;
  const int32_t attack = buf[51] - 1;
  const bool is_attack = buf[51] >= 1 && buf[50] <= 0;

  const bool used = USE_ITEM_BY_ID(state_play.inventory[slot].id, textbox, state_play.inventory[slot].text);
  if (used && consumed && CONSUMEITEM(slot)) {
    // The slot is empty by now, so the name read before the use builds the caption, with a count
    // of 0. An item that teaches skips this.
    if (is_attack && !state_play.inventory[slot].used) {
      MENU_ATTACK_TARG_PICKER(attack, -1, -1, pad_to(name, 8) + "\x01" + " 0", 0, false);
      MENUSOUND(gamedata_game.gen[genCancelSound]);
    }
    emptied = true;
  }
  return used;
}

bool IS_ITEM_PLANK(Slice* sl) {
  if (!sl) {
    DEBUG("is_item_plank: null slice ptr");
    return false;
  }
  return sl->Lookup == SL_PLANK_HOLDER || sl->Lookup == SL_ITEM_EXITBUTTON || sl->Lookup == SL_ITEM_SORTBUTTON ||
         sl->Lookup == SL_ITEM_TRASHBUTTON;
}

const ItemPlankLook& ITEM_PLANK_LOOK(ItemScreenState& st, int32_t id) {
  // Use the returned reference before the next call: a higher id can resize st.looks and move its
  // entries, and ids out of range share scratch.
  static ItemPlankLook scratch;
  ItemPlankLook* look = &scratch;
  if (id >= 0 && id <= 32767) {
    if (st.looks.size() <= static_cast<size_t>(id)) st.looks.resize(static_cast<size_t>(id) + 1);
    look = &st.looks[static_cast<size_t>(id)];
    if (look->loaded) return *look;
  }
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, id);
  look->loaded = true;
  look->undroppable = buf[73] == 2;
  look->usable = buf[50] > 0 || buf[51] > 0 || buf[51] < 0;
  look->name = READBADBINSTRING(buf, 0, 8, 0);
  return *look;
}

void UPDATE_ITEM_PLANK(Slice* plank, ItemScreenState& state) {
  if (!plank) {
    DEBUG("update_item_plank: null ptr");
    return;
  }
  const int32_t slot = plank->Extra[0];
  const bool cursor = state.cur == plank;
  const bool picked = state.selected == plank;
  bool usable = false, undroppable = false;
  if (slot < 0) {
    usable = true;
  } else if (slot > inventoryMax) {
    DEBUG("update_item_plank: out of bounds slot " + std::to_string(slot));
  } else if (state_play.inventory[slot].used) {
    const ItemPlankLook& look = ITEM_PLANK_LOOK(state, state_play.inventory[slot].id);
    undroppable = look.undroppable;
    usable = look.usable;
  }
  // Without a pick, an empty slot gives 2, or 3 under the cursor. For a picked plank the later
  // tests win, so an undroppable item gives 8 even when it isn't usable.
  int32_t st = 0;
  if (cursor && usable && !undroppable) st = 1;
  if (!cursor && !usable && !undroppable) st = 2;
  if (cursor && !usable && !undroppable) st = 3;
  if (!cursor && undroppable) st = 4;
  if (cursor && undroppable) st = 5;
  if (picked) {
    st = 6;
    if (!usable) st = 7;
    if (undroppable) st = 8;
  }
  SET_PLANK_STATE(state, plank, st);
}

void SET_ITEM_PLANK_STATE(Slice* part, int32_t state) {
  if (!part || state < 0 || state > 8) return;
  static constexpr int32_t text_colours[9] = {-25, -29, -26, -31, -27, -33, -22, -23, -24};
  if (part->SliceType == slText) {
    CHANGETEXTSLICE(part, "\x01\xff", text_colours[state]);
  } else if (part->SliceType == slRectangle) {
    part->Visible = -1;
    // States 0, 2 and 4 have neither cursor nor pick, so the rectangle is hidden; 1, 3 and 5 share
    // one colour pair and 6 to 8 another.
    if (state == 0 || state == 2 || state == 4) part->Visible = 0;
    else if (state <= 5) CHANGERECTANGLESLICE(part, -2, -35);
    else CHANGERECTANGLESLICE(part, -2, -37);
  }
}
