/*
 * Takes the leader from a door tile to the door's destination. CHECKDOORS finds the door underfoot
 * and hands it to USEDOOR, which picks a link through FIND_DOORLINK, rewrites the shared map
 * state, places the leader and has PREPARE_MAP set up the map. Tags are tested at the moment of
 * use, so one door can lead to different places as the game goes on.
 */
#include "map/doors.h"

#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/uilook.h"
#include "map/mapentry.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "sprites/tilemapdraw.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "util/report.h"
#include "util/strings.h"

#include <array>
#include <string>

namespace {

constexpr int32_t kSuspendDoorsBit = 10;  // gen(44)
constexpr int32_t kDoorFadeMs = 500;

bool valid_door(int32_t door) { return door >= 0 && door < kDoorsPerMap; }

}  // namespace

int32_t FIND_DOOR(XYPair pos) {
  const auto& doors = GAMESTATE.map.door;
  for (int32_t i = 0; i < kDoorsPerMap; ++i) {
    if (doors[i].exists && doors[i].x == pos.x && doors[i].y == pos.y) return i;
  }
  return -1;
}

int32_t FIND_DOORLINK_ID(int32_t door, const DoorRecord& record, std::span<const DoorLink> links) {
  if (!record.exists) return -1;
  for (size_t i = 0; i < links.size(); ++i) {
    const DoorLink& link = links[i];
    // Order in the list decides between links whose tags hold, so a link placed after one that
    // holds is not reached.
    if (link.source_door == door && ISTAG(link.tag1, -1) && ISTAG(link.tag2, -1)) return static_cast<int32_t>(i);
  }
  return -1;
}

bool FIND_DOORLINK(DoorLink& link, int32_t door, int32_t map) {
  if (map == -1) map = GAMESTATE.map.current_map;
  if (!valid_door(door)) {
    DEBUG("Tried to lookup out-of-range door " + std::to_string(door) + " on map " + std::to_string(map));
    return false;
  }
  DoorRecord record;
  // The current map's doors are already in memory; for another map just the one record is read.
  if (map == GAMESTATE.map.current_map) record = GAMESTATE.map.door[door];
  else if (!READ_ONE_DOOR(record, map, door)) return false;
  if (!record.exists) return false;

  std::array<DoorLink, kDoorLinksPerMap> links{};
  DESERDOORLINKS(MAPLUMPNAME(map, "d"), links);
  const int32_t found = FIND_DOORLINK_ID(door, record, links);
  if (found < 0) return false;
  // The caller's link is written on success alone and keeps its old contents on every false
  // return.
  link = links[found];
  return true;
}

void USEDOOR(int32_t door, int32_t fade) {
  DoorLink link;
  if (!FIND_DOORLINK(link, door)) return;
  GameMapState& map = GAMESTATE.map;
  // The destination indexes the destination map's door array: a bad one is the game's data error.
  if (!valid_door(link.dest_door)) {
    debugc(errError, "Door " + std::to_string(door) + " on map " + std::to_string(map.current_map) +
                         " links to out-of-range door " + std::to_string(link.dest_door));
    return;
  }
  // This must compare before current_map is overwritten on the next line, or every door would seem
  // to stay on the same map.
  map.same_map = link.dest_map == map.current_map ? -1 : 0;
  map.current_map = link.dest_map;
  // The destination's doors replace the current ones already here, because the leader's new
  // position comes from the destination door's record.
  DESERDOORS(lumpprefix + ".dox", map.door, map.current_map);
  const DoorRecord& dest = map.door[link.dest_door];
  SET_HEROPOS(0, {dest.x * kTileSize, dest.y * kTileSize});
  if (fade) {
    // The fade-out runs before PREPARE_MAP; the fade-in is just queued for later.
    FADEOUT(gamedata_run.uilook[uiFadeoutDoor], kDoorFadeMs);
    GAMESTATE.fade_in_queued = -1;
    GAMESTATE.fade_in_delay = 1;
    GAMESTATE.fade_in_script_arg = 0;
  }
  PREPARE_MAP(false, false);
  GAMESTATE.random_battle_countdown = RANGE(100, 60);
}

void CHECKDOORS() {
  if (state_play.vstate.active && !state_play.vstate.definition.uses_doors) return;
  if (READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, kSuspendDoorsBit)) return;
  const int32_t door = FIND_DOOR({HEROTX(0), HEROTY(0)});
  if (door >= 0) USEDOOR(door, -1);
}
