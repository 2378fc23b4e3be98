// The live-preview reload bookkeeping of the current map's data and the
// game's scripts: per kind the chosen reload mode, whether the game itself
// changed the data (dirty, set by the script commands that edit map data),
// whether the editor changed its lump, and the hash of the lump as last
// loaded. True is -1. The modes are chosen once for the run (the live-preview
// menu changes them); map entry and loading saved map states clear the marks.
// The record is a field of state_run (state/staterecords.h): its modes last
// the run, its marks are forgotten by every game reset.
#pragma once

#include <cstdint>

// Reload modes.
enum LumpReloadMode : int32_t {
  reloadMerge = -1,        // apply the editor's changes on top of the game's own
  reloadNever = 0,         // keep what the game has
  reloadAlways = 1,        // reload, discarding changes the game made
  reloadIfUnchanged = 2,   // reload only if the game hasn't changed the data
};

struct LumpReloadState {
  int32_t mode = reloadAlways;
  int32_t dirty = 0;
  int32_t changed = 0;
  int64_t hash = 0;  // FILE_HASH64 of the lump as last loaded (under the editor)
  bool operator==(const LumpReloadState&) const = default;
};

struct LumpReloading {
  LumpReloadState gmap, maptiles, passmap, foemap, zonemap;
  LumpReloadState npcl{.mode = reloadMerge};
  LumpReloadState npcd, scripts;
  bool operator==(const LumpReloading&) const = default;
};

// Between games: the modes stay for the run; marks and hashes go.
void forget_lump_reload_marks();

#include "state/staterecords.h"  // lump_reloading: needs the types above
