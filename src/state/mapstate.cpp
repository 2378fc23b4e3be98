/*
 * Writes the current map's data to one file per kind and reads it back, using the same name scheme
 * for saving, loading and deleting. A load checks its file first; if that is missing or doesn't
 * fit, it normally goes through fall_back to the LOADMAP hook, which reads the map's own lump.
 * Successful loads of settings, NPCs and tile layers then call hooks so that map mode can catch up
 * with the new data. The BITMASK functions run the single-kind ones in bit order.
 */
#include "state/mapstate.h"

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "gamedata/mapbytes.h"
#include "gamedata/maplumps.h"
#include "gamedata/npcs.h"
#include "gamedata/tilemaps.h"
#include "gamedata/zonemap.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/paths.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/npcinstances.h"

using namespace RELOAD;

namespace {

void nothing() {}
void no_lump(int32_t, int32_t) {}
std::string no_command() { return ""; }

struct KindFile {
  int32_t kind;
  const char* suffix;
};
// DELETEMAPSTATE finds its files through this table alone, while the save and load functions spell
// out their suffixes themselves. A suffix changed in one place must change in the other, or
// deleting leaves the snapshot behind.
constexpr KindFile kKinds[] = {{mapstateGmap, "_map.tmp"},    {mapstateNpcl, "_l.reld.tmp"},
                               {mapstateNpcd, "_n.tmp"},      {mapstateTilemap, "_t.tmp"},
                               {mapstatePassmap, "_p.tmp"},   {mapstateZonemap, "_z.tmp"}};

// For example, prefix "map", number 5 and suffix "_t.tmp" give tmpdir followed by "map5_t.tmp".
std::string state_file(int32_t number, const std::string& prefix, const char* suffix) {
  return MAPSTATETEMP(number, prefix) + suffix;
}

// Whether the game has the map whose lumps a fallback would read; the number
// may come from the game's data or a script. Logs a warning when not.
bool map_has_lumps(int32_t number) {
  // The bound is inclusive because the general data holds the last map's number, not a count: with
  // 4 there, maps 0 to 4 pass and 5 is logged.
  if (number >= 0 && number <= gamedata_game.gen[genHighestMap]) return true;
  DEBUG("loadmapstate: map " + std::to_string(number) + " doesn't exist (the last map is " +
        std::to_string(gamedata_game.gen[genHighestMap]) + "); nothing loaded from its lumps");
  return false;
}

// With nofallback set, the test stops before map_has_lumps, so nothing is logged and the data in
// memory stays as it was.
void fall_back(int32_t kind, int32_t number, bool nofallback) {
  if (!nofallback && map_has_lumps(number)) mapstate_hooks.LOADMAP(kind, number);
}

// Loading a saved settings, tile, wall or zone state: the kind carries no
// pending change of the game or the editor.
void clear_reloading_flags(int32_t kind) {
  // NPC kinds end at nullptr and so keep their marks. For the others only dirty and changed are
  // zeroed; the reload mode and the hash stay.
  LumpReloadState* state = kind == mapstateGmap      ? &state_run.lump_reloading.gmap
                           : kind == mapstateTilemap ? &state_run.lump_reloading.maptiles
                           : kind == mapstatePassmap ? &state_run.lump_reloading.passmap
                           : kind == mapstateZonemap ? &state_run.lump_reloading.zonemap
                                                     : nullptr;
  if (state) state->dirty = state->changed = 0;
}

// A tile-map file's width and height; false when it can't be read.
bool tilemap_size(const std::string& file, XYPair& size) {
  // The caller's size is written only on success, so a zeroed pair still reads 0*0 after a
  // failure.
  TilemapInfo info;
  if (!GETTILEMAPINFO(file, info)) return false;
  size = {info.wide, info.high};
  return true;
}

std::string size_text(XYPair size) { return std::to_string(size.x) + "*" + std::to_string(size.y); }

// A size mismatch is a script error of the running command, else a log line.
void report_mismatch(const char* caller, const std::string& file, const std::string& message) {
  if (debug_hooks.interpreter_running())
    debug_hooks.SCRIPTERR(mapstate_hooks.CURRENT_COMMAND_NAME() + message, 4);
  else
    DEBUG(std::string(caller) + "(" + file + "): " + message);
}

// Tiles and walls: the snapshot is loaded only when its size is the current
// map's own lump's. Under "map" number is that map; under any other prefix it
// names a store, which may be loaded on any map.
void load_tile_kind(int32_t kind, int32_t number, const std::string& prefix, bool nofallback) {
  const bool tiles = kind == mapstateTilemap;
  const std::string file = state_file(number, prefix, tiles ? "_t.tmp" : "_p.tmp");
  XYPair saved{}, lump{};
  // Both the file's presence and its header are checked before anything in memory is touched, so
  // with nofallback a bad snapshot leaves the current tiles or walls alone.
  if (!ISFILE(file) || !tilemap_size(file, saved)) return fall_back(kind, number, nofallback);
  // Under "map", number 7 is compared with map 7's lump; under another prefix, 7 is just a store's
  // number and the comparison uses the current map.
  const int32_t map = prefix == "map" ? number : GAMESTATE.map.current_map;
  const std::string lumpfile = MAPLUMPNAME(map, tiles ? "t" : "p");
  // An unreadable lump counts as a mismatch too, and the message then gives the map's size as 0*0.
  if (!tilemap_size(lumpfile, lump) || saved.x != lump.x || saved.y != lump.y) {
    const std::string message = std::string(tiles ? " Tried to load saved tilemap state which is size "
                                                   : "tried to load saved passmap state which is size ") +
                                size_text(saved) + ", while the map is size " + size_text(lump);
    report_mismatch(tiles ? "loadmapstate_tilemap" : "loadmapstate_passmap", file, message);
    return fall_back(kind, number, nofallback);
  }
  // Reached only once the sizes agree, but before the data is read, so the marks are also gone
  // when the read below fails and falls back.
  clear_reloading_flags(kind);
  if (tiles) {
    if (!LOADTILEMAPS(state_game.maplayers, file)) return fall_back(kind, number, nofallback);
  } else {
    LOADTILEMAP(state_game.wallmap, file);
    // No result is taken from LOADTILEMAP here, so success is judged by whether the wall map ended
    // up holding tiles.
    if (!tilemap_has_tiles(state_game.wallmap)) return fall_back(kind, number, nofallback);
  }
  // Only new tile layers need the map slices rebuilt; walls don't. Each fallback has returned by
  // now, so this runs just for a snapshot that was really loaded.
  if (tiles) mapstate_hooks.new_tilemap_loaded();
}

}  // namespace

const MapStateHooks default_mapstate_hooks = {
    .GMAP_UPDATES = nothing,
    .VISNPC = nothing,
    .RESET_NPC_GRAPHICS = nothing,
    .new_tilemap_loaded = nothing,
    .LOADMAP = no_lump,
    .CURRENT_COMMAND_NAME = no_command,
};
// A copy rather than a reference, so installing hooks leaves the defaults intact for
// reset_mapstate_hooks to restore.
MapStateHooks mapstate_hooks = default_mapstate_hooks;

void reset_mapstate_hooks() { mapstate_hooks = default_mapstate_hooks; }

std::string MAPSTATETEMP(int32_t number, const std::string& prefix) {
  return tmpdir + prefix + std::to_string(number);
}

// ---- Saving

void SAVEMAPSTATE_GMAP(int32_t number, const std::string& prefix) {
  // With no settings loaded no file is written, and a snapshot already stored under this name is
  // left as it is.
  if (state_game.gmap.empty()) return;
  std::string bytes;
  bytes.reserve(state_game.gmap.size() * 4);
  // Each setting becomes two 16-bit words, low half first: 70000 is written as 4464 and then 1,
  // since 1 * 65536 + 4464 = 70000.
  for (int32_t v : state_game.gmap) {
    append_word(bytes, v);
    append_word(bytes, v >> 16);
  }
  save_lump_bytes(state_file(number, prefix, "_map.tmp"), bytes);
}

void SAVEMAPSTATE_NPCL(int32_t number, const std::string& prefix) {
  SAVE_NPC_INSTANCES(state_file(number, prefix, "_l.reld.tmp"), state_play.npc);
}

void SAVEMAPSTATE_NPCD(int32_t number, const std::string& prefix) {
  SAVENPCD(state_file(number, prefix, "_n.tmp"), state_game.npool[0]);
}

void SAVEMAPSTATE_TILEMAP(int32_t number, const std::string& prefix) {
  SAVETILEMAPS(state_game.maplayers, state_file(number, prefix, "_t.tmp"));
}

void SAVEMAPSTATE_PASSMAP(int32_t number, const std::string& prefix) {
  SAVETILEMAP(state_game.wallmap, state_file(number, prefix, "_p.tmp"));
}

void SAVEMAPSTATE_ZONEMAP(int32_t number, const std::string& prefix) {
  SAVEZONEMAP(state_game.zonemap, state_file(number, prefix, "_z.tmp"));
}

// The mask is tested bit by bit: 10 saves the NPC instances (2) and the tile layers (8), and -1
// has all bits set, so it saves every kind.
void SAVEMAPSTATE_BITMASK(int32_t number, int32_t mask, const std::string& prefix) {
  if (mask & mapstateGmap) SAVEMAPSTATE_GMAP(number, prefix);
  if (mask & mapstateNpcl) SAVEMAPSTATE_NPCL(number, prefix);
  if (mask & mapstateNpcd) SAVEMAPSTATE_NPCD(number, prefix);
  if (mask & mapstateTilemap) SAVEMAPSTATE_TILEMAP(number, prefix);
  if (mask & mapstatePassmap) SAVEMAPSTATE_PASSMAP(number, prefix);
  if (mask & mapstateZonemap) SAVEMAPSTATE_ZONEMAP(number, prefix);
}

// ---- Loading

void LOADMAPSTATE_GMAP(int32_t number, const std::string& prefix, bool nofallback) {
  const std::string file = state_file(number, prefix, "_map.tmp");
  std::string bytes;
  if (!ISFILE(file) || !read_lump_bytes(file, bytes)) return fall_back(mapstateGmap, number, nofallback);
  // The length must match exactly, 4 bytes a setting: 10 settings need 40 bytes. A snapshot of
  // another length is refused whole, never applied in part.
  if (bytes.size() != state_game.gmap.size() * 4) {
    DEBUG("loadmapstate_gmap(" + file + "): " + std::to_string(bytes.size()) + " bytes where the settings take " +
          std::to_string(state_game.gmap.size() * 4));
    return fall_back(mapstateGmap, number, nofallback);
  }
  clear_reloading_flags(mapstateGmap);
  // Joins the two halves again. The mask matters when a low half comes back negative: 40000 read
  // as -25536 would otherwise fill the upper 16 bits with ones. Shifting as unsigned keeps a
  // negative setting's high half well defined.
  for (size_t i = 0; i < state_game.gmap.size(); ++i)
    state_game.gmap[i] = static_cast<int32_t>((static_cast<uint32_t>(lump_word(bytes, 4 * i + 2)) << 16) |
                                   (static_cast<uint32_t>(lump_word(bytes, 4 * i)) & 0xFFFF));
  // Called after the whole array is filled, so the hook sees no mixture of old and new settings.
  mapstate_hooks.GMAP_UPDATES();
}

void LOADMAPSTATE_NPCL(int32_t number, const std::string& prefix, bool nofallback) {
  const std::string file = state_file(number, prefix, "_l.reld.tmp");
  // The document is opened here, not by the file-name form of LOAD_NPC_INSTANCES, because that one
  // reports an error and returns nothing, which would leave no way to choose the fallback.
  Doc* doc = ISFILE(file) ? LOADDOCUMENT(file, kLoadAll) : nullptr;
  if (!doc) return fall_back(mapstateNpcl, number, nofallback);
  LOAD_NPC_INSTANCES(DOCUMENTROOT(doc), state_play.npc);
  FREEDOCUMENT(doc);
  mapstate_hooks.VISNPC();
}

void LOADMAPSTATE_NPCD(int32_t number, const std::string& prefix, bool nofallback) {
  const std::string file = state_file(number, prefix, "_n.tmp");
  if (!ISFILE(file)) return fall_back(mapstateNpcd, number, nofallback);
  LOADNPCD(file, state_game.npool[0]);
  // Instances already on the map refer to these definitions by id, so replacing the definitions
  // calls for their visibility and graphics to be worked out again.
  mapstate_hooks.VISNPC();
  mapstate_hooks.RESET_NPC_GRAPHICS();
}

void LOADMAPSTATE_TILEMAP(int32_t number, const std::string& prefix, bool nofallback) {
  load_tile_kind(mapstateTilemap, number, prefix, nofallback);
}

void LOADMAPSTATE_PASSMAP(int32_t number, const std::string& prefix, bool nofallback) {
  load_tile_kind(mapstatePassmap, number, prefix, nofallback);
}

void LOADMAPSTATE_ZONEMAP(int32_t number, const std::string& prefix, bool nofallback) {
  const std::string file = state_file(number, prefix, "_z.tmp");
  if (!ISFILE(file)) return fall_back(mapstateZonemap, number, nofallback);
  const XYPair size = state_game.mapsize;
  clear_reloading_flags(mapstateZonemap);
  // The zone map is replaced before its size can be compared, unlike tiles and walls, whose sizes
  // are read from the file beforehand. From here on the previous zones are gone.
  LOADZONEMAP(state_game.zonemap, file);
  if (state_game.zonemap.wide == size.x && state_game.zonemap.high == size.y) return;
  report_mismatch("loadmapstate_zonemap", file,
                  "tried to load saved zonemap state which is size " +
                      size_text({state_game.zonemap.wide, state_game.zonemap.high}) + ", while the map is size " +
                      size_text(size));
  // fall_back isn't enough here: when it declines, it leaves the wrongly sized zones in place. So
  // a 40*30 snapshot on a 50*30 map ends either with the lump's zones or with an empty 50*30 zone
  // map.
  if (!nofallback && map_has_lumps(number))
    mapstate_hooks.LOADMAP(mapstateZonemap, number);
  else
    CLEANZONEMAP(state_game.zonemap, size.x, size.y);
}

// Each kind decides on its own fallback, so one missing file doesn't keep the other chosen kinds
// from loading.
void LOADMAPSTATE_BITMASK(int32_t number, int32_t mask, const std::string& prefix, bool nofallback) {
  if (mask & mapstateGmap) LOADMAPSTATE_GMAP(number, prefix, nofallback);
  if (mask & mapstateNpcl) LOADMAPSTATE_NPCL(number, prefix, nofallback);
  if (mask & mapstateNpcd) LOADMAPSTATE_NPCD(number, prefix, nofallback);
  if (mask & mapstateTilemap) LOADMAPSTATE_TILEMAP(number, prefix, nofallback);
  if (mask & mapstatePassmap) LOADMAPSTATE_PASSMAP(number, prefix, nofallback);
  if (mask & mapstateZonemap) LOADMAPSTATE_ZONEMAP(number, prefix, nofallback);
}

void DELETEMAPSTATE(int32_t number, int32_t mask, const std::string& prefix) {
  for (const KindFile& k : kKinds)
    if (mask & k.kind) {
      const std::string file = state_file(number, prefix, k.suffix);
      // A chosen kind may have no file, for instance settings that were empty when saved, so
      // absence is passed over quietly.
      if (ISFILE(file)) SAFEKILL(file);
    }
}
