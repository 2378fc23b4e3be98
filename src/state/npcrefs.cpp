/*
 * Turns the numbers scripts use for NPCs and doors into slots, definitions and records. An NPC
 * number of 0 or more is a definition id, while a negative one names a slot directly, -1 being
 * slot 0. Instances store their definition id plus one, hence the subtractions throughout.
 * GETNPCREF fails silently with -1, whereas the GET_VALID functions report an error.
 */
#include "state/npcrefs.h"

#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "os/debug.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"

#include <cstdlib>
#include <string>

namespace {


std::string str(int32_t n) { return std::to_string(n); }

bool valid_pool(int32_t pool) { return pool == 0 || pool == 1; }
// The pool's last definition id (-1 for an empty pool); pool must be 0 or 1.
int32_t last_npc_id(int32_t pool) { return static_cast<int32_t>(state_game.npool[pool].size()) - 1; }

}  // namespace

int32_t GETNPCREF(int32_t ref, int32_t copy, int32_t pool) {
  // -300 gives slot 299 and -301 gives -1. The slot may be empty; that isn't checked here.
  if (ref < 0) return ref >= -kMaxNpcInstances ? -ref - 1 : -1;
  if (!valid_pool(pool) || ref > last_npc_id(pool)) return -1;
  int32_t found = 0;
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    if (state_play.npc[i].id - 1 != ref || state_play.npc[i].pool != pool) continue;
    // copy counts from 0, so 1 picks the second match in slot order.
    if (found == copy) return i;
    ++found;
  }
  return -1;
}

int32_t GET_VALID_NPC(int32_t ref, int32_t errlvl, int32_t pool) {
  if (ref < 0) {
    const int32_t slot = -ref - 1;
    if (slot >= kMaxNpcInstances) {
      REPORTERR("invalid NPC reference " + str(ref), errlvl);
      return -1;
    }
    // Only 0 is refused, so a disabled NPC, whose id is negative, can still be reached by
    // reference.
    if (state_play.npc[slot].id == 0) {
      REPORTERR("invalid NPC reference " + str(ref) + " (maybe the NPC was deleted?)", errlvl);
      return -1;
    }
    return slot;
  }
  for (int32_t i = 0; i < kMaxNpcInstances; ++i)
    if (state_play.npc[i].id - 1 == ref && state_play.npc[i].pool == pool) return i;
  REPORTERR("invalid npc reference; no NPCs of ID " + str(ref) + " from pool " + str(pool) + " exist", errlvl);
  return -1;
}

bool GET_VALID_NPC_ID_POOL(int32_t ref, int32_t pool, int32_t& out_id, int32_t& out_pool) {
  constexpr int32_t kLevel = 5;
  if (ref >= 0) {
    // -1 means no pool was given: an id then uses pool 0, while a reference takes the pool from
    // its instance.
    if (pool == -1) pool = 0;
    if (!valid_pool(pool)) {
      REPORTERR("invalid NPC pool " + str(pool), kLevel);
      return false;
    }
    if (ref > last_npc_id(pool)) {
      REPORTERR("invalid NPC ID " + str(ref), kLevel);
      return false;
    }
    out_id = ref;
    out_pool = pool;
    return true;
  }
  if (pool != -1) {
    REPORTERR("npc pool argument is only allowed when using an NPC ID, but an NPC reference was used", kLevel);
    return false;
  }
  const int32_t slot = GET_VALID_NPC(ref, kLevel, 0);
  if (slot < 0) return false;
  const NpcInstance& inst = state_play.npc[slot];
  // A disabled NPC's id is negated, so 5 and -5 both lead to definition 4.
  const int32_t id = std::abs(inst.id) - 1;
  out_pool = inst.pool;
  // A pool outside 0..1 has no definitions at all.
  if (!valid_pool(inst.pool) || id > last_npc_id(inst.pool)) {
    REPORTERR("NPC reference " + str(ref) + " is for a disabled NPC with invalid ID " + str(inst.id) +
                  " (the map must be incompletely loaded)",
              kLevel);
    return false;
  }
  out_id = id;
  return true;
}

bool GET_DOOR_ON_MAP(DoorRecord& door, int32_t doorid, int32_t map) {
  // The current map's doors come from memory, other maps' through READ_ONE_DOOR.
  if (map == -1 || map == GAMESTATE.map.current_map) {
    if (doorid < 0 || doorid >= kDoorsPerMap) return false;
    door = GAMESTATE.map.door[doorid];
    return true;
  }
  if (!BOUND_ARG(map, 0, gamedata_game.gen[genHighestMap], "map number", nullptr, 5)) return false;
  return READ_ONE_DOOR(door, map, doorid);
}

bool VALID_DOOR(const DoorRecord& door, int32_t doorid) {
  if (door.exists) return true;
  std::string msg = "invalid (non-existent) door object";
  // A negative doorid leaves the number out of the message.
  if (doorid >= 0) msg += " id " + str(doorid);
  REPORTERR(msg, 5);
  return false;
}
