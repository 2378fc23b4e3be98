// What a save or load touches, put back to a new game's state between fuzz
// inputs: the run's state, the script layer's slices, globals, strings, bits,
// the inventory, the NPC instances and the camera (the fuzz games have three
// shops).
#pragma once

#include "script/plotstr.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/npcinstances.h"
#include "state/tags.h"
#include "state/vehiclestate.h"

#include <algorithm>
#include <iterator>

namespace fuzz {

inline void reset_saved_world() {
  if (SliceTable.Root) DESTROYGAMESLICES();
  RESET_PLOTSLICES();
  reset_gamestate();
  GAMESTATE.stock.assign(3, {});
  GAMESTATE.stock_origin.assign(3, {});
  reset_vehiclestate();
  std::fill(std::begin(script_globals), std::end(script_globals), 0);
  RESET_PLOTSTRINGS();
  tags.fill(0);
  onetime.fill(0);
  for (InventorySlot& slot : inventory) slot = InventorySlot{};
  CLEANNPCL(npc);
  RESET_CAMERA();
  gold = 0;
  SETUPGAMESLICES();
}

}  // namespace fuzz
