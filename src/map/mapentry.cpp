/*
 * Switches the game to the current map and holds the loaders that fill its parts from the lumps.
 * PREPARE_MAP saves the map being left while its settings are still in gmap, then loads the new
 * settings, which decide how the later parts are loaded. Tile layers set mapsize, which the zone
 * map and the cropping of the leader's position depend on. NPCs, doors, vehicle and party follow,
 * and the entry script is triggered near the end. The same loaders serve partial reloads and,
 * through the installed hooks, the map-state code.
 */
#include "map/mapentry.h"

#include "gamedata/binsize.h"
#include "gamedata/doors.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/maplumps.h"
#include "gamedata/names.h"
#include "gamedata/scripttables.h"
#include "gamedata/tilemaps.h"
#include "gamedata/tilesets.h"
#include "gamedata/zonemap.h"
#include "formats/recordfile.h"
#include "map/encounters.h"
#include "map/mapgeometry.h"
#include "map/mapslices.h"
#include "map/npcobstruction.h"
#include "map/walkabouts.h"
#include "map/heropathing.h"
#include "map/mapreload.h"
#include "map/vehicles.h"
#include "os/filehelpers.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/scriptlog.h"
#include "script/slicehandles.h"
#include "script/triggers.h"
#include "sprites/tilemapdraw.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/lumpreload.h"
#include "state/mapstate.h"
#include "state/npcinstances.h"
#include "state/tags.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"
#include "script/embedtext.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kSuspendMusicBit = 9;  // gen(44) "ambientmusic"
const std::string kStatePrefix = "map";

// The per-part loaders by map-state kind, for snapshots that fall back to the lumps.
void load_kind(int32_t kind, int32_t map) {
  // Takes a single kind, not a mask; any other value loads nothing.
  switch (kind) {
    case mapstateGmap: return LOADMAP_GMAP(map);
    case mapstateNpcl: return LOADMAP_NPCL(map);
    case mapstateNpcd: return LOADMAP_NPCD(map);
    case mapstateTilemap: return LOADMAP_TILEMAP(map);
    case mapstatePassmap: return LOADMAP_PASSMAP(map);
    case mapstateZonemap: return LOADMAP_ZONEMAP(map);
    default: return;
  }
}

// A kind just loaded from its lump: under the editor the lump's hash is kept,
// against which live preview tells a changed lump; no change by the game or
// the editor is pending. (Only live preview reads the hash.)
void loaded_from_lump(LumpReloadState& state, const std::string& lump, bool clear_dirty = true) {
  if (state_run.spawned_by_editor) state.hash = FILE_HASH64(lump);
  if (clear_dirty) state.dirty = 0;
  state.changed = 0;
}

// What follows new tile layers: the map's size, the layer slices, the leader kept on the map.
void new_tilemap_loaded() {
  const std::vector<TileMap>& layers = state_game.maplayers;
  // Set before the calls below, because CROPPOSITION limits the leader by mapsize. No layers gives
  // size 0, and then nothing is cropped.
  state_game.mapsize = layers.empty() ? XYPair{0, 0} : XYPair{layers[0].wide, layers[0].high};
  UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
  CROPPOSITION(HEROX(0), HEROY(0), kTileSize);
}

void remember_map_left(int32_t map) {
  // gmap must still hold the settings of the map being left, so this has to run before the new
  // map's are loaded.
  if (gmap_word(17) == 1) {
    SAVEMAPSTATE_NPCD(map, kStatePrefix);
    SAVEMAPSTATE_NPCL(map, kStatePrefix);
  }
  if (gmap_word(18) == 1) {
    SAVEMAPSTATE_TILEMAP(map, kStatePrefix);
    SAVEMAPSTATE_PASSMAP(map, kStatePrefix);
    SAVEMAPSTATE_ZONEMAP(map, kStatePrefix);
  }
}

void queue_map_music(bool afterbat) {
  if ((gamedata_game.gen[genSuspendBits] >> kSuspendMusicBit) & 1) return;
  const int32_t music = gmap_word(1);
  // The setting is one higher than the song number: 5 queues song 4, and 0 queues -1. At -1 the
  // music from before the battle comes back after one, while an ordinary entry queues nothing.
  if (music >= 0) QUEUE_MUSIC_CHANGE(music - 1);
  else if (music == -1 && afterbat) QUEUE_MUSIC_CHANGE(GAMESTATE.music_before_battle);
}

void trigger_entry_script(bool afterbat, int32_t map) {
  if (afterbat) {
    // Both branches return on script 0 before setting arguments, so none are set without a
    // triggered script.
    const int32_t script = TRIGGER_OR_DEFAULT(gmap_word(12), gamedata_game.gen[217]);
    if (script == 0) return;
    TRIGGER_SCRIPT(script, 1, false, "afterbattle", "", script_play.script_queue, 0);
    TRIGGER_SCRIPT_ARG(0, GAMESTATE.won_last_battle != 0 ? 1 : 0, "wonbattle");
  } else {
    const int32_t script = TRIGGER_OR_DEFAULT(gmap_word(7), gamedata_game.gen[219]);
    if (script == 0) return;
    TRIGGER_SCRIPT(script, 1, true, "map autorun", "map " + std::to_string(map), script_play.script_queue, 0);
    TRIGGER_SCRIPT_ARG(0, gmap_word(8), "arg");
  }
}

// A door within the map or a loaded game while riding: the party keeps the
// vehicle's height and speed.
void keep_riding() {
  const int32_t elevation = state_play.vstate.definition.elevation;
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) HEROZ(rank) = elevation;
  const int32_t ridden = state_play.vstate.npc;
  // The ridden NPC is raised along with the heroes; the range test guards the array when no valid
  // NPC index is stored.
  if (ridden >= 0 && ridden < kMaxNpcInstances) state_play.npc[ridden].z = elevation;
  const int32_t speed = state_play.vstate.definition.speed;
  // A vehicle speed of 3 stands for 10 pixels a tick; other values are used as they are.
  CHANGE_HERO_SPEED(0, speed == 3 ? 10 : speed);
}

}  // namespace

void PREPARE_MAP(bool afterbat, bool afterload) {
  GameMapState& map = GAMESTATE.map;
  const int32_t current = map.current_map;
  SCRIPT_LOG_OUT("\nLoading map " + std::to_string(current) +
                             (afterbat ? " (reloading after a battle)" : ""));
  // A negative last_map means there is no map to remember. After a battle last_map is normally the
  // current map itself, so its state is saved here and can be read back below.
  if (map.last_map >= 0) remember_map_left(map.last_map);
  if (state_run.spawned_by_editor) MAKE_MAP_BACKUPS();
  map.last_map = current;

  // Comes first among the loads, since the music, the choice of loader, the name display and the
  // scripts below all read gmap.
  LOADMAPSTATE_GMAP(current, kStatePrefix, false);
  queue_map_music(afterbat);
  map.map_name = GETMAPNAME(current);
  // From 2 up the layers come straight from the lumps; lower values go through the map-state
  // loaders. In both branches the tile layers precede the zone map.
  if (gmap_word(18) >= 2) {
    LOADMAP_TILEMAP(current);
    LOADMAP_PASSMAP(current);
    LOADMAP_ZONEMAP(current);
  } else {
    LOADMAPSTATE_TILEMAP(current, kStatePrefix, false);
    LOADMAPSTATE_PASSMAP(current, kStatePrefix, false);
    LOADMAPSTATE_ZONEMAP(current, kStatePrefix, false);
  }
  // The foe map has no remembered state here, so it is read from its lump on every entry.
  LOADMAP_FOEMAP(current);
  if (!afterbat || GET_GEN_BOOL("/mouse/move_hero/cancel_on_battle", true))
    CANCEL_HERO_PATHFINDING(0, true);

  // A battle leaves slices and NPCs in place; rebuilding them would put moved NPCs back.
  if (!afterbat) {
    RECREATE_MAP_SLICES();
    GAMESTATE.map_name_display = map.map_name;
    EMBEDTEXT(GAMESTATE.map_name_display);
    GAMESTATE.map_name_ticks = gmap_word(4);
    if (gmap_word(17) >= 2) {
      LOADMAP_NPCD(current);
      LOADMAP_NPCL(current);
    } else {
      LOADMAPSTATE_NPCD(current, kStatePrefix, false);
      LOADMAPSTATE_NPCL(current, kStatePrefix, false);
    }
  }
  DESERDOORS(lumpprefix + ".dox", map.door, current);
  // same_map keeps the party on its vehicle, here and in keep_riding below, so it may be cleared
  // only after both.
  if (!afterbat && !map.same_map) FORCEDISMOUNT();
  if (!afterbat && !afterload) RESETCATERPILLAR();
  if (afterload) {
    // Set directly so that the trail isn't re-spaced.
    state_game.herow[0].xgo = state_game.herow[0].ygo = 0;
    // A loaded game starts the leader at walking speed 4; keep_riding below replaces it when a
    // vehicle is in use.
    state_game.herow[0].speed = 4;
  }
  if (state_play.vstate.active && map.same_map) keep_riding();
  state_play.text_box_display.speaker_npc = -1;
  if (!afterbat && gamedata_game.gen[genCameraMode] == 4 && !VALID_PLOTSLICE(gamedata_game.gen[genCameraArg1], 0))
    gamedata_game.gen[genCameraMode] = gamedata_game.gen[genCameraArg1] = 0;
  // Runs after NPCs, doors and party are in place. The zone updates and the pathing check follow
  // it.
  trigger_entry_script(afterbat, current);
  map.same_map = 0;

  for (int32_t rank = 0; rank < CATERPILLAR_SIZE(); ++rank) UPDATE_HERO_ZONES(rank);
  for (int32_t i = 0; i < kMaxNpcInstances; ++i)
    if (state_play.npc[i].id >= 1) UPDATE_NPC_ZONES(i);
  // The cancel further up covers only the leader's mouse pathing; this one covers the other ranks
  // and pathing started by other means.
  CHECK_PATHFINDING_FOR_MAP_CHANGE();
}

// ---- Loaders -------------------------------------------------------------------------

void LOADMAP_BITMASK(int32_t map, int32_t mask) {
  // The order is fixed whatever the mask: the zone map comes after the tile layers because without
  // a lump it is made to the size they set.
  for (int32_t kind : {mapstateGmap, mapstateNpcl, mapstateNpcd, mapstateTilemap, mapstatePassmap, mapstateZonemap})
    if (mask & kind) load_kind(kind, map);
}

void LOADMAP_GMAP(int32_t map) {
  // Cleared first so that words the record doesn't cover read 0 instead of keeping the previous
  // map's values. The binsize is in bytes and halved to words.
  std::fill(state_game.gmap.begin(), state_game.gmap.end(), 0);
  LOADRECORD(state_game.gmap, lumpprefix + ".map", GETBINSIZE(binMAP) / 2, map, true, false);
  state_run.lump_reloading.gmap.dirty = state_run.lump_reloading.gmap.changed = 0;
  GMAP_UPDATES();
}

void GMAP_UPDATES() {
  // The size test keeps a shorter gmap from being indexed past its end.
  if (state_game.gmap.size() > 31 && state_game.gmap[31] == 0) state_game.gmap[31] = 2;
  REFRESH_MAP_SLICE();
  LOADMAPTILESETS(gamedata_game.tilesets, state_game.gmap, false);
  REFRESH_MAP_SLICE_TILESETS();
}

void LOADMAP_TILEMAP(int32_t map) {
  const std::string lump = MAPLUMPNAME(map, "t");
  LOADTILEMAPS(state_game.maplayers, lump);
  loaded_from_lump(state_run.lump_reloading.maptiles, lump);
  new_tilemap_loaded();
}

void LOADMAP_PASSMAP(int32_t map) {
  const std::string lump = MAPLUMPNAME(map, "p");
  LOADTILEMAP(state_game.wallmap, lump);
  loaded_from_lump(state_run.lump_reloading.passmap, lump);
}

void LOADMAP_FOEMAP(int32_t map) {
  const std::string lump = MAPLUMPNAME(map, "e");
  LOADTILEMAP(state_game.foemap, lump);
  loaded_from_lump(state_run.lump_reloading.foemap, lump);
}

void LOADMAP_ZONEMAP(int32_t map) {
  const std::string lump = MAPLUMPNAME(map, "z");
  // The empty map takes its size from mapsize, so the tile layers of this map must have been
  // loaded before.
  if (ISFILE(lump)) LOADZONEMAP(state_game.zonemap, lump);
  else CLEANZONEMAP(state_game.zonemap, state_game.mapsize.x, state_game.mapsize.y);
  loaded_from_lump(state_run.lump_reloading.zonemap, lump);
}

void LOADMAP_NPCD(int32_t map) {
  const std::string lump = MAPLUMPNAME(map, "n");
  LOADNPCD(lump, state_game.npool[0]);
  loaded_from_lump(state_run.lump_reloading.npcd, lump);
  VISNPC();
  RESET_NPC_GRAPHICS();
}

void LOADMAP_NPCL(int32_t map) {
  const std::string lump = MAPLUMPNAME(map, "l");
  LOADNPCL(lump, state_play.npc);
  // Unlike the other loaders this leaves dirty as it was and clears only changed.
  loaded_from_lump(state_run.lump_reloading.npcl, lump, false);
  VISNPC();
}

void UNLOAD_MAP_DATA() {
  UNLOADMAPTILESETS(gamedata_game.tilesets);
  // Lets the layer slices follow the tileset change before the layers themselves are unloaded.
  REFRESH_MAP_SLICE_TILESETS();
  UNLOADTILEMAPS(state_game.maplayers);
  UNLOADTILEMAP(state_game.wallmap);
  UNLOADTILEMAP(state_game.foemap);
  DELETEZONEMAP(state_game.zonemap);
}

// ---- Wiring --------------------------------------------------------------------------

void INSTALL_MAP_HOOKS() {
  // Must run before code in the lower layers calls through these tables. The two file-local
  // functions, load_kind and new_tilemap_loaded, can be reached from outside only by the pointers
  // set here.
  game_hooks.SETUPMAPSLICES = &SETUPMAPSLICES;
  game_hooks.CREATE_HERO_SLICES = &CREATE_HERO_SLICES;
  game_hooks.VISHERO = &VISHERO;
  tag_hooks.VISNPC = &VISNPC;
  control_hooks.SET_WALKABOUT_FRAME = &SET_WALKABOUT_FRAME;

  mapstate_hooks.GMAP_UPDATES = &GMAP_UPDATES;
  mapstate_hooks.VISNPC = &VISNPC;
  mapstate_hooks.RESET_NPC_GRAPHICS = &RESET_NPC_GRAPHICS;
  mapstate_hooks.new_tilemap_loaded = &new_tilemap_loaded;
  mapstate_hooks.LOADMAP = &load_kind;
}
