// Zones, doors, walls and vehicles: reading and editing the current map's
// zones and their extra data, where doors stand and lead, wall tests for a
// hero or a box, sliding a slice against the walls, and boarding or leaving
// a vehicle.
#include "commands/commands.h"

#include "gamedata/texthelpers.h"
#include "gamedata/zonemap.h"
#include "map/doors.h"
#include "map/mapgeometry.h"
#include "map/vehicles.h"
#include "map/wallmap.h"
#include "os/debug.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/slicehandles.h"
#include "script/validators.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/lumpreload.h"
#include "state/npcrefs.h"
#include "state/plotstr.h"
#include "state/vehiclestate.h"
#include "util/util.h"

#include <string>
#include <vector>

namespace {

// Used only in writezone's error text. WRITEZONETILE applies the limit itself, so this number has
// to agree with it.
constexpr int32_t kZonesPerTile = 15;
constexpr int32_t kMaxScriptZone = 65534;

std::string tile_text(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// Must pass before its argument is used as an index into a zone's extra array, since the indexing
// itself checks nothing.
bool valid_extra(int32_t n) { return BOUND_ARG(n, 0, 2, "extra data number", nullptr, 5); }

// ---- Zones ----

void readzone(int32_t) {
  // The tile is only looked at when the zone id passes. On either failure the return value stays
  // as it was.
  if (!VALID_ZONE(script_game.retvals[0]) || !VALID_TILE_POS(script_game.retvals[1], script_game.retvals[2])) return;
  script_game.script_return_value = script_truth(
      CHECKZONEATTILE(state_game.zonemap, script_game.retvals[0], script_game.retvals[1], script_game.retvals[2]));
}

void writezone(int32_t) {
  const int32_t id = script_game.retvals[0], x = script_game.retvals[1], y = script_game.retvals[2];
  if (!VALID_ZONE(id) || !VALID_TILE_POS(x, y)) return;
  // Success is assumed first; the branch for a refused write below turns the answer back to 0.
  script_game.script_return_value = 1;
  // A nonzero fourth argument puts the tile into the zone, and 0 takes it out.
  const bool written = WRITEZONETILE(state_game.zonemap, id, x, y, script_game.retvals[3] != 0);
  // Marks the zone map as changed by the script. It is set after every attempt that passed the
  // checks, even when the write was refused.
  state_run.lump_reloading.zonemap.dirty = -1;
  if (!written) {
    script_game.script_return_value = 0;
    SCRIPTERR("writezone: the maximum number of zones, " + std::to_string(kZonesPerTile) + ", already overlap at " +
                  tile_text(x, y) + "; attempt to add another failed",
              5);
  }
}

// The third argument selects the answer: -1 asks how many zones overlap here, and 0 upward picks
// one of them. With zones 4 and 9 listed in that order, -1 gives 2 and 1 gives 9, while 2 leaves
// the return value alone without an error.
void zoneatspot(int32_t) {
  const int32_t x = script_game.retvals[0], y = script_game.retvals[1], count = script_game.retvals[2];
  if (!VALID_TILE_POS(x, y)) return;
  std::vector<int32_t> zones;
  GETZONESATTILE(state_game.zonemap, zones, x, y, kMaxScriptZone);
  // Made signed so that comparing it with a negative count works as expected.
  const int32_t n = static_cast<int32_t>(zones.size());
  if (count == -1) {
    script_game.script_return_value = n;
  } else if (count < -1) {
    SCRIPTERR("zone at spot: bad 'count' argument " + std::to_string(count), 5);
  } else if (count < n) {
    // The earlier branches have taken all negative counts, so the index lies between 0 and n - 1.
    script_game.script_return_value = zones[static_cast<size_t>(count)];
  }
}

void zonenumtiles(int32_t) {
  // The check guards the dereference: GETZONEINFO's result is used without a null test.
  if (VALID_ZONE(script_game.retvals[0]))
    script_game.script_return_value = GETZONEINFO(state_game.zonemap, script_game.retvals[0])->numtiles;
}

void getzonename(int32_t) {
  // Both checks run into their own variables, not in one && expression, so a script with two bad
  // arguments has both of them examined in a single call.
  const bool str_ok = VALID_PLOTSTR(script_game.retvals[0], 4);
  const bool zone_ok = VALID_ZONE(script_game.retvals[1]);
  if (str_ok && zone_ok)
    state_play.plotstr[static_cast<size_t>(script_game.retvals[0])].str =
        GETZONEINFO(state_game.zonemap, script_game.retvals[1])->name;
}

void getzoneextra(int32_t) {
  // As in getzonename, a bad zone doesn't keep the extra data number from being checked.
  const bool zone_ok = VALID_ZONE(script_game.retvals[0]);
  const bool extra_ok = valid_extra(script_game.retvals[1]);
  if (zone_ok && extra_ok) {
    script_game.script_return_value =
        GETZONEINFO(state_game.zonemap, script_game.retvals[0])->extra[static_cast<size_t>(script_game.retvals[1])];
  }
}

void setzoneextra(int32_t) {
  const bool zone_ok = VALID_ZONE(script_game.retvals[0]);
  const bool extra_ok = valid_extra(script_game.retvals[1]);
  if (!zone_ok || !extra_ok) return;
  GETZONEINFO(state_game.zonemap, script_game.retvals[0])->extra[static_cast<size_t>(script_game.retvals[1])] =
      script_game.retvals[2];
  // Extra data belongs to the zone map, so changing it has to mark the map just as writezone does.
  state_run.lump_reloading.zonemap.dirty = -1;
}

// ---- Doors ----

// doorx (axis 0) and doory (axis 1).
void door_position(int axis) {
  // Set before the checks so that every early return answers -1. Zero wouldn't do, because it is
  // also a coordinate.
  script_game.script_return_value = -1;
  DoorRecord door;
  // The record has to be filled before VALID_DOOR can judge it, so the order of these two checks
  // matters.
  if (!GET_DOOR_ON_MAP(door, script_game.retvals[0], script_game.retvals[1])) return;
  if (!VALID_DOOR(door, script_game.retvals[0])) return;
  script_game.script_return_value = axis == 0 ? door.x : door.y;
}
void doorx(int32_t) { door_position(0); }
void doory(int32_t) { door_position(1); }

void doorexists(int32_t) {
  DoorRecord door;
  // Doesn't use VALID_DOOR, because a door that doesn't exist is an ordinary answer here. When no
  // record is found, the return value is left alone.
  if (GET_DOOR_ON_MAP(door, script_game.retvals[0], script_game.retvals[1]))
    script_game.script_return_value = script_truth(door.exists);
}

// Shared first half of the two destination commands. It sets the answer to -1, and the caller may
// read link only after a true result. A map of -1 skips VALID_MAP and goes to FIND_DOORLINK as it
// is.
bool door_link(DoorLink& link) {
  script_game.script_return_value = -1;
  const int32_t map = script_game.retvals[1];
  if (map != -1 && !VALID_MAP(map)) return false;
  return FIND_DOORLINK(link, script_game.retvals[0], map);
}
void doordestinationid(int32_t) {
  DoorLink link;
  if (door_link(link)) script_game.script_return_value = link.dest_door;
}
void doordestinationmap(int32_t) {
  DoorLink link;
  if (door_link(link)) script_game.script_return_value = link.dest_map;
}

void dooratspot(int32_t) {
  script_game.script_return_value = FIND_DOOR(XYPair{script_game.retvals[0], script_game.retvals[1]});
}

// ---- Walls ----

void checkherowall(int32_t) {
  // Checked before the rank is used to look up the hero's tile below.
  if (!VALID_HERO_CATERPILLAR_RANK(script_game.retvals[0])) return;
  int32_t xgo = 0, ygo = 0;
  // Turns the direction argument into a step in xgo and ygo. A direction it refuses ends the
  // command with the return value untouched.
  if (!tile_step_go(script_game.retvals[1], xgo, ygo)) return;
  script_game.script_return_value =
      script_truth(WRAPPASS(HEROTX(script_game.retvals[0]), HEROTY(script_game.retvals[0]), xgo, ygo, false, false));
}

// 623 and 624 share the body.
void checkwallcollision(int32_t cmdid) {
  const int32_t w = script_game.retvals[2], h = script_game.retvals[3];
  // Zero is allowed for either side; only negative sizes are refused.
  if (w < 0 || h < 0) return REPORTERR("negative width or height not allowed", 5);
  const XYPair start{script_game.retvals[0], script_game.retvals[1]};
  // Starts equal to start; the call below moves it to where the box comes to rest.
  XYPair end = start;
  // The last argument is clamped rather than refused, so 150 acts as 100.
  SLIDING_WALLMAP_COLLISION(start, end, XYPair{w, h}, XYPair{script_game.retvals[4], script_game.retvals[5]}, false,
                            true, BOUND(script_game.retvals[6], 0, 100));
  // The answer is the distance moved, not a position. From 100,50 to 112,50, command 623 gives 12
  // and 624 gives 0. Each call works out the collision afresh and moves nothing.
  script_game.script_return_value = cmdid == 623 ? end.x - start.x : end.y - start.y;
}

void moveslicewithwallchecking(int32_t) {
  if (!VALID_PLOTSLICE(script_game.retvals[0], 5)) return;
  Slice* sl = plotslices_entry(script_game.retvals[0]);
  // ScreenX and ScreenY are derived values and may lag behind a change to the slice or its
  // parents, so they are refreshed before being read.
  REFRESHSLICESCREENPOS(sl);
  // Adding the camera turns a screen position into a map position, which the wall test needs:
  // ScreenX 40 with the camera at 200 is 240 on the map.
  const XYPair start{sl->ScreenX + state_play.camera.x, sl->ScreenY + state_play.camera.y};
  XYPair end = start;
  script_game.script_return_value = SLIDING_WALLMAP_COLLISION(start, end, XYPair{sl->Width, sl->Height},
                                                  XYPair{script_game.retvals[1], script_game.retvals[2]}, false, true,
                                                  BOUND(script_game.retvals[3], 0, 100));
  // Only the difference is applied, because X and Y are relative to the slice's parent while start
  // and end are on the map. Moving from 240 to 246 adds 6 to X, wherever the parent stands.
  sl->X += end.x - start.x;
  sl->Y += end.y - start.y;
}

// ---- Vehicles ----

void dismountvehicle(int32_t) { FORCEDISMOUNT(); }

void mountvehicle(int32_t) {
  const int32_t n = GET_VALID_NPC(script_game.retvals[0], 5);
  // Index 0 is a usable NPC, so only a negative result means that the reference was refused.
  if (n >= 0) FORCEMOUNTVEHICLE(n);
}

// Does nothing unless a ride is active (VEHICLE_GRACEFUL_DISMOUNT checks).
void dismountvehiclegracefully(int32_t) { VEHICLE_GRACEFUL_DISMOUNT(); }

}  // namespace

// Registers the commands together with their names. Numbers 623 and 624 must stay tied to their
// present axes, because checkwallcollision chooses its answer by the number it is passed.
void install_zone_commands() {
  struct Row {
    int32_t id;
    const char* name;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {34, "dismountvehicle", &dismountvehicle},
      {258, "checkherowall", &checkherowall},
      {480, "readzone", &readzone},
      {481, "writezone", &writezone},
      {482, "zoneatspot", &zoneatspot},
      {483, "zonenumtiles", &zonenumtiles},
      {487, "getzonename", &getzonename},
      {488, "getzoneextra", &getzoneextra},
      {489, "setzoneextra", &setzoneextra},
      {521, "doorx", &doorx},
      {522, "doory", &doory},
      {523, "doordestinationid", &doordestinationid},
      {524, "doordestinationmap", &doordestinationmap},
      {525, "doorexists", &doorexists},
      {550, "dooratspot", &dooratspot},
      {623, "checkwallcollisionx", &checkwallcollision},
      {624, "checkwallcollisiony", &checkwallcollision},
      {625, "moveslicewithwallchecking", &moveslicewithwallchecking},
      {665, "mountvehicle", &mountvehicle},
      {710, "dismountvehiclegracefully", &dismountvehiclegracefully},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, row.name, row.body);
}
