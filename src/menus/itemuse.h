// Using items outside battle, and the look of the item screen's planks.
#pragma once

#include "ui/planks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Slice;
namespace RELOAD {
struct Doc;
}
struct FreeReloadDoc {
  void operator()(RELOAD::Doc* doc) const;
};

// What the item screen's planks show of one item definition, read once per rebuild.
struct ItemPlankLook {
  bool loaded = false;
  bool usable = false;       // teaches or has a use outside battle
  bool undroppable = false;  // word 73 is 2
  std::string name;
};

// The item screen's record: the plank menu's state and the screen's own.
struct ItemScreenState : PlankState {
  bool refresh = false;        // rebuild the planks at the end of this tick
  int32_t textbox = 0;         // a used item's text box; 1 or more ends the screen
  Slice* selected = nullptr;   // the item plank picked first (to swap, use or discard)
  Slice* prevcursor = nullptr; // the cursor before this tick's keyboard step
  bool quit = false;
  bool keepcursor = false;     // at the next rebuild keep the cursor where it was on screen
  int32_t useagain = 0;        // -1: run the use action again next tick
  std::vector<ItemPlankLook> looks;  // by item id; emptied at every rebuild
  // The planks the last rebuild left under the item list, in order, which the
  // next one fills in again, and the saved form of the template they are
  // copies of. Empty when the next rebuild copies every plank anew.
  std::vector<Slice*> planks;
  std::unique_ptr<RELOAD::Doc, FreeReloadDoc> plank_form;
};

// The look of item id, from st.looks or read into it (ids outside 0..32767 are read each time).
const ItemPlankLook& ITEM_PLANK_LOOK(ItemScreenState& st, int32_t id);

// The item's use: teach (word 50) before an attack (word 51 > 0) through the
// target picker, or a text box (word 51 < 0) written to textbox. An empty
// caption is the item's name. True when the item was used.
bool USE_ITEM_BY_ID(int32_t item_id, int32_t& textbox, const std::string& caption);
// The item of inventory slot (a valid one): used as above, one consumed when
// word 73 is 1; emptied tells whether that took the last one (after an attack
// the picker shows the party once more, view only).
bool USE_ITEM_IN_SLOT(int32_t slot, int32_t& textbox, bool& emptied);

// Plank states 0..8 by cursor, picked-up, usable and undroppable; extra0 is
// the plank's inventory slot (negative: none).
void UPDATE_ITEM_PLANK(Slice* plank, ItemScreenState& state);
// The state callback: recolours a text part, shows or hides and recolours a
// rectangle part.
void SET_ITEM_PLANK_STATE(Slice* part, int32_t state);
// A plank holder or one of the three buttons.
bool IS_ITEM_PLANK(Slice* sl);
