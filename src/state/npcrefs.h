// What scripts name NPCs and doors by. An NPC reference -300..-1 is instance
// slot -ref - 1; 0 and above a definition id, standing for the live instances
// of that definition in a pool (0 the map's, 1 the global ones); below -300
// no NPC. Doors are 0..99 on a map. Reports go through REPORTERR, which
// begins them with the running command's name.
#pragma once

#include "gamedata/doors.h"

#include <cstdint>

// The instance slot 0..299, or -1; never reports. A definition id matches
// only live instances (id = ref + 1) of pool, copy counting matches from 0.
int32_t GETNPCREF(int32_t ref, int32_t copy = 0, int32_t pool = 0);
// As GETNPCREF for copy 0, but an empty slot or no match is reported at
// errlvl; a disabled instance is found by its slot.
int32_t GET_VALID_NPC(int32_t ref, int32_t errlvl, int32_t pool = 0);
// The definition id and pool a reference or id stands for (a pool of -1 is
// 0; a pool only goes with an id); false reported at level 5.
bool GET_VALID_NPC_ID_POOL(int32_t ref, int32_t pool, int32_t& out_id, int32_t& out_pool);

// Door doorid of map (-1 or the current map: GAMESTATE's doors; a door
// outside 0..99 is false without a message), else read from the game's door
// data after the map number is checked.
bool GET_DOOR_ON_MAP(DoorRecord& door, int32_t doorid, int32_t map);
// The door exists; else reported at level 5 (naming doorid when >= 0).
bool VALID_DOOR(const DoorRecord& door, int32_t doorid);
