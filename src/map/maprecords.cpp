/*
 * Defines the two shared records; a reset assigns a freshly default-constructed one.
 */
#include "map/maprecords.h"

MapGame map_game;
MapRun map_run;

void reset_map_game() { map_game = MapGame{}; }
void reset_map_run() { map_run = MapRun{}; }
