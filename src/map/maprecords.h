// Map mode's module state: what one game uses (MapGame) and the formation
// cursor the run keeps (MapRun).
#pragma once

#include "util/util.h"

#include <cstdint>

struct MapGame {
  int32_t choice_flash = 0;         // flipped by every UPDATE_TEXTBOX: the selected choice's UI colour 3 or 4
  XYPair dismount_target = {0, 0};  // the glide target (pixels) of a dismount's `ahead` phase
  bool operator==(const MapGame&) const = default;
};
extern MapGame map_game;

struct MapRun {
  int32_t randomformationcursor = 0;  // where RANDOM_FORMATION stands among a set's 20 slots, shared by all sets
  bool operator==(const MapRun&) const = default;
};
extern MapRun map_run;

void reset_map_game();
void reset_map_run();
