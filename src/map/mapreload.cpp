/*
 * Brings lumps rewritten on disk into the running map. TRY_RELOAD_MAP_LUMP works out the map and
 * kind from a file name, compares the lump's hash with the one in state_run.lump_reloading, marks
 * the kind changed and starts its RELOADMAP function if the mode allows. RELOAD_MAP_LUMP does the
 * like for the settings lump, which holds a record per map and so is compared by record. A merge
 * weighs three versions: the lump, the base copy in tmpdir and the live data. MAKE_MAP_BACKUPS
 * must therefore have run for the current map before a merge or a settings comparison.
 */
#include "map/mapreload.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/maplumps.h"
#include "gamedata/npcs.h"
#include "gamedata/tilemaps.h"
#include "gamedata/tilesets.h"
#include "gamedata/zonemap.h"
#include "map/mapentry.h"
#include "map/mapslices.h"
#include "map/walkabouts.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/scriptmisc.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/mapstate.h"
#include "state/npcinstances.h"
#include "util/strings.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

int32_t current_map() { return GAMESTATE.map.current_map; }

std::string backup_file(const char* suffix) { return tmpdir + "mapbackup." + suffix; }

// The current map's saved state of a kind ("_t.tmp", ...) under the prefix map entry uses.
std::string saved_state_file(int32_t map, const std::string& suffix) { return MAPSTATETEMP(map, "map") + suffix; }
void drop_saved_state(int32_t map, const std::string& suffix) {
  const std::string file = saved_state_file(map, suffix);
  if (ISFILE(file)) SAFEKILL(file);
}

std::string flag_text(int32_t flag) { return flag != 0 ? "-1" : "0"; }
void log_reload(const char* procedure, const char* entry, const LumpReloadState& state) {
  const std::string e = entry;
  DEBUGINFO(std::string(procedure) + " " + e + ".dirty=" + flag_text(state.dirty) + " " + e +
            ".changed=" + flag_text(state.changed) + " " + e + ".mode=" + std::to_string(state.mode));
}

// The current map's record of the map-settings lump as gmap holds it once
// GMAP_UPDATES has run (gmap(31) 0 reads as 2).
std::vector<int32_t> settings_record() {
  std::vector<int32_t> record(state_game.gmap.size(), 0);
  // The size is halved because it is in bytes while the record is counted in two-byte words.
  LOADRECORD(record, lumpprefix + ".map", GETBINSIZE(binMAP) / 2, current_map(), true, false);
  if (record.size() > 31 && record[31] == 0) record[31] = 2;
  return record;
}

// Copies the settings record's indices that affect the tiles (or the others) into gmap.
void take_settings(const std::vector<int32_t>& record, bool tile_indices) {
  // The settings reload passes false and the tile reload true, so between them they take each
  // index once, and neither disturbs the other's half.
  for (size_t i = 0; i < state_game.gmap.size() && i < record.size(); ++i)
    if (GMAP_INDEX_AFFECTS_TILES(static_cast<int32_t>(i)) == tile_indices) state_game.gmap[i] = record[i];
}

// The reload a kind's mode calls for. Data the game itself didn't change is
// reloaded unless the mode is "Never"; data it changed only under "Always",
// or merged under "Merge in-game changes" where the kind can merge.
enum class Reload { none, full, merge };
// Unchanged data needs no merge: with dirty 0, mode -1 gives a full reload. With dirty set, mode
// -1 merges walls but leaves zones alone, since their caller passes can_merge as false.
Reload reload_for(const LumpReloadState& state, bool can_merge) {
  if (state.dirty == 0) return state.mode != 0 ? Reload::full : Reload::none;
  if (state.mode == 1) return Reload::full;
  if (state.mode == -1 && can_merge) return Reload::merge;
  return Reload::none;
}
void run(Reload how, void (*reload)(bool)) {
  if (how != Reload::none) reload(how == Reload::merge);
}

// The lump's fields of an NPC placement (what LOADNPCL fills).
bool same_placement(const NpcInstance& a, const NpcInstance& b) {
  // Compares two lists read from lumps, not a live NPC, which may have walked away from its
  // placement.
  return a.x == b.x && a.y == b.y && a.id == b.id && a.dir == b.dir && a.wtog == b.wtog && a.pool == b.pool;
}

// The editor's changes against the base copy go into the game's NPCs; slots
// the editor left alone keep the game's state, and an NPC the editor removed
// stays when the game has since put a different NPC into its slot.
void merge_npc_placements(const std::string& lump, const std::string& base) {
  // The loop below indexes both lists by live slot, so state_play.npc must not hold more than
  // kMaxNpcInstances entries.
  std::vector<NpcInstance> fresh(kMaxNpcInstances), old(kMaxNpcInstances);
  LOADNPCL(lump, fresh);
  LOADNPCL(base, old);
  for (size_t i = 0; i < state_play.npc.size(); ++i) {
    if (same_placement(fresh[i], old[i])) continue;
    // Example: the base has id 3 in a slot and the lump now has 0. If the live slot holds id 8, it
    // stays; if it still holds 3, it is emptied. A non-zero id from the lump replaces whatever the
    // game has put there.
    if (fresh[i].id == 0 && state_play.npc[i].id != old[i].id) continue;
    // The cleaning comes before the assignment, which overwrites the slice pointer too; afterwards
    // the old slice could no longer be reached through this slot.
    CLEANNPCINST(state_play.npc[i]);
    state_play.npc[i] = fresh[i];
  }
}

// These three adapters give reloads without a merge the signature run() expects. The flag can be
// ignored because their callers pass can_merge as false.
void reload_gmap(bool) { RELOADMAP_GMAP_NO_TILESETS(); }
void reload_zonemap(bool) { RELOADMAP_ZONEMAP(); }
void reload_npcd(bool) { RELOADMAP_NPCD(); }

}  // namespace

bool TRY_RELOAD_MAP_LUMP(const std::string& base, const std::string& extension) {
  // Maps 0 to 99: prefix + "." + letter + two digits; maps above 99: the
  // number + "." + letter.
  const int32_t from_extension = extension.size() == 3 ? STR2INT(std::string_view(extension).substr(1), -1) : -1;
  const int32_t from_base = STR2INT(base, -1);
  // Extension "t05" gives map 5 whatever the base is. Base "123" with extension "t" has no digits
  // in the extension, so the base supplies 123. Base "50" with extension "t" gives -1 and is
  // refused, as maps below 100 use the other form.
  const int32_t map = from_extension != -1 || from_base < 100 ? from_extension : from_base;
  if (map < 0) return false;
  const std::string letter = extension.substr(0, 1);
  LumpReloading& lr = state_run.lump_reloading;

  // Another map has no live data to replace, so neither hash nor dirty matters here; only its
  // saved state can be stale.
  if (map != current_map()) {
    const LumpReloadState* state = letter == "t"   ? &lr.maptiles
                                   : letter == "p" ? &lr.passmap
                                   : letter == "e" ? &lr.foemap
                                   : letter == "z" ? &lr.zonemap
                                   : letter == "l" ? &lr.npcl
                                   : letter == "n" ? &lr.npcd
                                                   : nullptr;
    if (!state) return false;
    // The next visit shows the editor's version.
    if (state->mode != 0) drop_saved_state(map, letter == "l" ? "_l.reld.tmp" : "_" + letter + ".tmp");
    return true;
  }

  const int64_t hash = FILE_HASH64(workingdir + SLASH + base + "." + extension);
  // An equal hash means the lump is the one the game last took, so there is nothing to do. The
  // stored hash is left alone here and is updated by the reload itself, so a lump the mode holds
  // back goes on counting as different.
  auto changed = [&](LumpReloadState& state, bool also_when_marked = false) {
    if (hash == state.hash && !(also_when_marked && state.changed != 0)) return false;
    state.changed = -1;
    return true;
  };
  if (letter == "t") {
    // The mark counts as well as the hash, because RELOAD_MAP_LUMP sets it when a tileset field
    // changed while the tile lump itself may be the same.
    if (changed(lr.maptiles, true)) run(reload_for(lr.maptiles, true), &RELOADMAP_TILEMAP_AND_TILESETS);
  } else if (letter == "p") {
    if (changed(lr.passmap)) run(reload_for(lr.passmap, true), &RELOADMAP_PASSMAP);
  } else if (letter == "e") {
    // Foe maps skip reload_for: only mode 1 reloads them, whether or not the game changed them.
    if (changed(lr.foemap) && lr.foemap.mode == 1) RELOADMAP_FOEMAP();
  } else if (letter == "z") {
    if (changed(lr.zonemap)) run(reload_for(lr.zonemap, false), &reload_zonemap);
  } else if (letter == "l") {
    // The dirty flag isn't consulted: mode -1 merges even when it is 0, so slots the editor left
    // alone keep their live NPCs.
    if (changed(lr.npcl) && lr.npcl.mode != 0) RELOADMAP_NPCL(lr.npcl.mode == -1);
  } else if (letter == "n") {
    if (changed(lr.npcd)) run(reload_for(lr.npcd, false), &reload_npcd);
  } else {
    return false;
  }
  return true;
}

void RELOAD_MAP_LUMP() {
  LumpReloadState& state = state_run.lump_reloading.gmap;
  std::vector<int32_t> mask(static_cast<size_t>(std::max(0, DIMBINSIZE(binMAP) + 1)), 0);
  // Indices that affect tiles get 0 to leave them out of this comparison; the loop at the end
  // checks them against the live gmap instead.
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = GMAP_INDEX_AFFECTS_TILES(static_cast<int32_t>(i)) ? 0 : -1;
  std::vector<int32_t> differences;
  if (!COMPARE_FILES_BY_RECORD(differences, lumpprefix + ".map", backup_file("map"), GETBINSIZE(binMAP) / 2, mask)) {
    DEBUG("reload_MAP_lump: couldn't compare!");
    return;
  }
  if (state.mode != 0)
    for (size_t map = 0; map < differences.size(); ++map)
      if (differences[map] != 0) drop_saved_state(static_cast<int32_t>(map), "_map.tmp");
  const int32_t current = current_map();
  // The current map may lie beyond the compared records, so its number is checked before it is
  // used as an index.
  if (current >= 0 && static_cast<size_t>(current) < differences.size() && differences[current] != 0) {
    state.changed = -1;
    run(reload_for(state, false), &reload_gmap);
  }
  // A changed tileset field waits for the next tile reload.
  const std::vector<int32_t> record = settings_record();
  for (size_t i = 0; i < record.size() && i < state_game.gmap.size(); ++i) {
    if (GMAP_INDEX_AFFECTS_TILES(static_cast<int32_t>(i)) && record[i] != state_game.gmap[i]) {
      DEBUGINFO("reload_MAP_lump: layers changed");
      // Only a mark is set, as new tilesets must arrive together with the tiles. One differing
      // field is enough, hence the break.
      state_run.lump_reloading.maptiles.changed = -1;
      break;
    }
  }
}

void RELOADMAP_GMAP_NO_TILESETS() {
  log_reload("RELOADMAP_GMAP_NO_TILESETS", "gmap", state_run.lump_reloading.gmap);
  take_settings(settings_record(), false);
  // Runs after the new settings are in gmap, since it works on what gmap holds.
  GMAP_UPDATES();
  drop_saved_state(current_map(), "_map.tmp");
  // gmap(1) is the song number plus one: 5 plays song 4, 0 stops the music, and a negative value
  // leaves the current music playing.
  const int32_t music = state_game.gmap.size() > 1 ? state_game.gmap[1] : 0;
  if (music > 0) WRAPPEDSONG(music - 1);
  else if (music == 0) STOPSONG();
}

void RELOADMAP_TILEMAP_AND_TILESETS(bool merge) {
  LumpReloadState& state = state_run.lump_reloading.maptiles;
  log_reload("RELOADMAP_TILEMAP_AND_TILESETS", "maptiles", state);
  // Dropped ahead of the size check, so that even a refused reload leaves no old tiles to be
  // restored when the map is entered again.
  drop_saved_state(current_map(), "_t.tmp");
  // Returning before the hash is stored keeps the lump counted as changed, so a later notice about
  // it is tried again.
  if (!TILEMAP_IS_SAME_SIZE("t", "tilemaps")) return;
  const std::string lump = MAPLUMPNAME(current_map(), "t");
  state.hash = FILE_HASH64(lump);
  // The base copy follows every change taken from the lump, so that a later
  // merge takes only what the editor changed since.
  if (merge ? MERGETILEMAPS(state_game.maplayers, lump, backup_file("t")) : LOADTILEMAPS(state_game.maplayers, lump))
    WRITEABLECOPYFILE(lump, backup_file("t"));
  // The tile-related settings must be in gmap before LOADMAPTILESETS reads it. The layer slices
  // are matched to the new layer count next, so that the final refresh finds a slice for each
  // layer to hand its tileset to.
  take_settings(settings_record(), true);
  UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
  LOADMAPTILESETS(gamedata_game.tilesets, state_game.gmap, false);
  REFRESH_MAP_SLICE_TILESETS();
}

void RELOADMAP_PASSMAP(bool merge) {
  LumpReloadState& state = state_run.lump_reloading.passmap;
  log_reload("RELOADMAP_PASSMAP", "passmap", state);
  drop_saved_state(current_map(), "_p.tmp");
  if (!TILEMAP_IS_SAME_SIZE("p", "wallmap")) return;
  const std::string lump = MAPLUMPNAME(current_map(), "p");
  state.hash = FILE_HASH64(lump);
  // Only a merge can clear this. The base copy then stays as it was, and the editor's changes
  // still show up as changes in a later merge.
  bool taken = true;
  if (merge) taken = MERGETILEMAP(state_game.wallmap, lump, backup_file("p"));
  else LOADTILEMAP(state_game.wallmap, lump);
  if (taken) WRITEABLECOPYFILE(lump, backup_file("p"));
}

// Always a full load: foe maps have no base copy to merge against.
void RELOADMAP_FOEMAP() {
  LumpReloadState& state = state_run.lump_reloading.foemap;
  log_reload("RELOADMAP_FOEMAP", "foemap", state);
  if (!TILEMAP_IS_SAME_SIZE("e", "foemap")) return;
  const std::string lump = MAPLUMPNAME(current_map(), "e");
  LOADTILEMAP(state_game.foemap, lump);
  state.hash = FILE_HASH64(lump);
}

void RELOADMAP_ZONEMAP() {
  LumpReloadState& state = state_run.lump_reloading.zonemap;
  log_reload("RELOADMAP_ZONEMAP", "zonemap", state);
  drop_saved_state(current_map(), "_z.tmp");
  const std::string lump = MAPLUMPNAME(current_map(), "z");
  // A missing lump is valid and means a map without zones, so the live zone map is emptied at the
  // map's size. The stored hash is left unchanged in that case.
  if (ISFILE(lump)) {
    LOADZONEMAP(state_game.zonemap, lump);
    state.hash = FILE_HASH64(lump);
  } else {
    CLEANZONEMAP(state_game.zonemap, state_game.mapsize.x, state_game.mapsize.y);
  }
}

void RELOADMAP_NPCL(bool merge) {
  LumpReloadState& state = state_run.lump_reloading.npcl;
  drop_saved_state(current_map(), "_l.reld.tmp");
  const std::string lump = MAPLUMPNAME(current_map(), "l");
  state.hash = FILE_HASH64(lump);
  if (merge) merge_npc_placements(lump, backup_file("l"));
  else LOADNPCL(lump, state_play.npc);
  // The base copy is renewed only after the merge has read it; copied earlier, it would equal the
  // lump and the merge would find no changes.
  WRITEABLECOPYFILE(lump, backup_file("l"));
  VISNPC();
}

void RELOADMAP_NPCD() {
  LumpReloadState& state = state_run.lump_reloading.npcd;
  drop_saved_state(current_map(), "_n.tmp");
  const std::string lump = MAPLUMPNAME(current_map(), "n");
  state.hash = FILE_HASH64(lump);
  // Only pool 0 is replaced, the pool filled from the map's own lump. The visibility and graphics
  // updates follow because they depend on the definitions.
  LOADNPCD(lump, state_game.npool[0]);
  VISNPC();
  RESET_NPC_GRAPHICS();
}

bool TILEMAP_IS_SAME_SIZE(const std::string& letter, const std::string& description) {
  TilemapInfo info;
  // A lump whose size can't be read is treated like one of the wrong size: the player is notified
  // and the caller leaves the live data as it is.
  if (GETTILEMAPINFO(MAPLUMPNAME(current_map(), letter), info) && info.wide == state_game.mapsize.x &&
      info.high == state_game.mapsize.y)
    return true;
  // The engine's modal notification (the dialogs' own, installed in the debug
  // hooks), which tests answer themselves.
  debug_hooks.NOTIFICATION("Could not reload " + description +
                               " because the map size has changed. The map must be reloaded. You can do so by "
                               "pressing F5 to access the Live Preview Debug Menu and selecting 'Reload map'.",
                           0);
  return false;
}

// The copies' names carry no map number, so this has to run for each map entered; otherwise a
// merge would compare against another map's data. Foe maps, zones and NPC definitions get no copy
// because their reloads never merge.
void MAKE_MAP_BACKUPS() {
  for (const char* letter : {"t", "p", "l"}) WRITEABLECOPYFILE(MAPLUMPNAME(current_map(), letter), backup_file(letter));
  WRITEABLECOPYFILE(lumpprefix + ".map", backup_file("map"));
}
