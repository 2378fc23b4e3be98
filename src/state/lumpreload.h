// The live-preview reload bookkeeping of the current map's data and the
// game's scripts: per kind the chosen reload mode, whether the game itself
// changed the data (dirty, set by the script commands that edit map data) and
// whether the editor changed its lump. True is -1.
#pragma once

#include <cstdint>

// Reload modes: -1 merge in-game changes, 0 never, 1 always, 2 only if the
// game hasn't changed the data.
struct LumpReloadState {
  int32_t mode = 1;
  int32_t dirty = 0;
  int32_t changed = 0;
  int64_t hash = 0;
};

struct LumpReloading {
  LumpReloadState gmap, maptiles, passmap, foemap, zonemap;
  LumpReloadState npcl{.mode = -1};
  LumpReloadState npcd, scripts;
};
extern LumpReloading lump_reloading;

// Every entry back to its initial mode, nothing dirty or changed.
void RESET_LUMP_RELOADING();
