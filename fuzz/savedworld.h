// What a save or load touches, put back to a new game's state between fuzz
// inputs: the run's state, the script layer's slices, globals, strings, bits,
// the inventory, the NPC instances and the camera (the fuzz games have three
// shops).
#pragma once

#include "fuzzsupport.h"
#include "gamedata/gen.h"
#include "os/filehelpers.h"
#include "os/workingdir.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/npcinstances.h"
#include "state/plotstr.h"
#include "state/tags.h"
#include "state/vehiclestate.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace fuzz {

// The fuzz games' sizes and caps that saves read.
inline void saved_world_settings() {
  reset_gen();
  gamedata_game.gen[genHighestMap] = 3;
  gamedata_game.gen[genMaxLevel] = 99;
  gamedata_game.gen[genLevelCap] = 99;
  gamedata_game.gen[genNumElements] = 8;
  gamedata_game.gen[genHighestShop] = 2;
  gamedata_game.gen[genHighestVehicle] = 2;
}

// The game's folder under the fuzz folder, with its .gen written from the
// settings.
inline void make_game_folder(void (*settings)()) {
  workingdir = folder() + "game";
  lumpprefix = workingdir + "/x";
  std::filesystem::create_directories(workingdir);
  settings();
  XBSAVE(lumpprefix + ".gen", gamedata_game.gen, 1000);
}

inline void reset_saved_world() {
  // The NPC instances' slices live in the game's tree: they go first.
  CLEANNPCL(state_play.npc);
  if (state_game.SliceTable.Root) DESTROYGAMESLICES();
  RESET_PLOTSLICES();
  reset_gamestate();
  GAMESTATE.stock.assign(3, {});
  GAMESTATE.stock_origin.assign(3, {});
  reset_vehiclestate();
  std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
  RESET_PLOTSTRINGS();
  state_play.tags.fill(0);
  state_play.onetime.fill(0);
  for (InventorySlot& slot : state_play.inventory) slot = InventorySlot{};
  RESET_CAMERA();
  state_play.gold = 0;
  SETUPGAMESLICES();
}

}  // namespace fuzz
