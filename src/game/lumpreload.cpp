#include "game/lumpreload.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "game/game.h"
#include "game/livepreview.h"
#include "game/shellrecords.h"
#include "game/windowsettings.h"
#include "game/workingcopies.h"
#include "gamedata/binsize.h"
#include "gamedata/defpal.h"
#include "gamedata/doors.h"
#include "gamedata/enemy.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/mapbytes.h"
#include "gamedata/masterpal.h"
#include "gamedata/names.h"
#include "gamedata/scripttables.h"
#include "gamedata/tagnames.h"
#include "gamedata/tilesets.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "map/mapreload.h"
#include "map/vehicles.h"
#include "os/debug.h"
#include "os/fontdata.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "audio/music.h"
#include "script/scriptdata.h"
#include "script/scriptmisc.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/lumpreload.h"
#include "state/menustack.h"
#include "state/party.h"
#include "text/font.h"
#include "util/report.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Changed lumps with these extensions need nothing from a running game (door
// links and names among them; 16-colour palettes come with the editor's "PAL"
// message). The set is built on the first pass.
constexpr const char* kIgnoredExtensions[] = {"mn", "tmn", "d", "dor", "pal", "sng", "efs"};

// Indices of gen that the game itself keeps while running (suspend bits, the
// camera, the backdrops, the play time, ...): a changed ".gen" never overrides them.
bool run_time_gen_index(int32_t i) { return (i >= 44 && i <= 54) || i == 58 || i == 60; }
bool window_gen_index(int32_t i) {
  return i == 194 || i == 195 || i == 208 || i == 209 || i == 213 || i == 235;
}

// XBLOAD's own checks first, so that a lump it would refuse is reported by it
// (fatal) and nothing is taken from the array it left alone.
bool load_bsave(const std::string& path, std::span<int32_t> array, const std::string& errmsg) {
  std::string bytes;
  const bool loadable = ISFILE(path) && read_lump_bytes(path, bytes) && !bytes.empty() &&
                        static_cast<uint8_t>(bytes[0]) == 0xFD;
  XBLOAD(path, array, errmsg);
  return loadable;
}

void rebuild_inventory_captions() {
  for (int32_t slot = 0; slot <= LAST_INV_SLOT(); ++slot) UPDATE_INVENTORY_CAPTION(slot);
}

void reload_font() {
  std::vector<int32_t> font(kFontArrayLength, 0);
  if (load_bsave(lumpprefix + ".fnt", font, "Font not loaded")) SETFONT(font);
}

void reload_master_palette() {
  LOADPALETTE(gamedata_run.gamemasterpal, GAMESTATE.current_master_palette);
  SETPAL(gamedata_run.gamemasterpal);
}

void reload_scripts_lump() {
  state_run.lump_reloading.scripts.changed = -1;
  if (state_run.lump_reloading.scripts.mode == 1) RELOAD_SCRIPTS(false);
}

// The kept default palettes are re-read from their files ("defpal" + type +
// ".bin") on the next look-up; the lump itself stays queued, as nothing else
// needs doing.
void forget_default_palettes(const std::string& name) {
  if (name.starts_with("defpal") && JUSTEXTENSION(name) == "bin") DEFPAL_CACHE_FORGET();
}

// One row of the general pass's table: true when the lump was handled.
bool reload_anywhere(const std::string& name) {
  const std::string base = TRIMEXTENSION(name);
  const std::string ext = JUSTEXTENSION(name);
  if (shell_run.ignored_lump_extensions.contains(ext)) return true;
  if (ext == "gen") {
    RELOAD_GEN();
    return true;
  }
  if (name == "general.reld") {
    RELOAD_GENERAL_RELD();
    return true;
  }
  if (name == "binsize.bin") {
    CLEAR_BINSIZE_CACHE();
    showbug("Received binsize.bin modification, should not happen!");
    return true;
  }
  if (name == "fixbits.bin") {
    CLEAR_FIXBITS_CACHE();
    showbug("Received fixbits.bin modification, should not happen!");
    return true;
  }
  if (name == "palettes.bin") {
    reload_master_palette();
    return true;
  }
  if (name == "uicolors.bin") return true;
  if (name == "menus.bin") {
    game_data_cache_key = std::to_string(RANDINT(2147483647));
    return false;
  }
  if (TRY_RELOAD_GFX_LUMP(name, ext)) return true;
  if (ext == "fnt") {
    reload_font();
    return true;
  }
  if (TRY_RELOAD_MUSIC_LUMP(base, ext)) return true;
  if (TRY_RELOAD_SFX_LUMP(base)) return true;
  if (name == "heroes.reld") {
    RELOAD_HEROES_RELD();
    return true;
  }
  if (ext == "dt0") return true;
  if (ext == "itm") {
    rebuild_inventory_captions();
    LOAD_SPECIAL_TAG_CACHES();
    return true;
  }
  if (ext == "stt") {
    LOADGLOBALSTRINGS();
    GETSTATNAMES(gamedata_game.statnames);
    return true;
  }
  if (name == "browse.txt") return true;
  if (ext == "veh") {
    RELOAD_VEHICLE();
    return true;
  }
  if (ext == "wrp") {
    reload_scripts_lump();
    return true;
  }
  if (name == "scrnames.lst" || name == "lookup1.bin") {
    LOAD_SCRIPT_TRIGGERS_AND_NAMES();
    return true;
  }
  forget_default_palettes(name);
  return false;
}

// The map pass's handling of what the general pass left.
void reload_on_map(const std::string& name) {
  const std::string base = TRIMEXTENSION(name);
  const std::string ext = JUSTEXTENSION(name);
  if (ext == "map") return RELOAD_MAP_LUMP();
  if (ext == "dox") return DESERDOORS(lumpprefix + ".dox", GAMESTATE.map.door, GAMESTATE.map.current_map);
  if (TRY_RELOAD_MAP_LUMP(base, ext)) return;
  if (ext == "tap") return RELOADTILEANIMATIONS(gamedata_game.tilesets, state_game.gmap);
  // Changes scripts made to the working copies are lost.
  if (ext == "dt1" || ext == "for") {
    refresh_working_copy(ext);
    return;
  }
  DEBUGINFO("did not reload " + name);
}

}  // namespace

void TRY_RELOAD_LUMPS_ANYWHERE() {
  if (shell_run.general_pass_running) return;
  shell_run.general_pass_running = true;
  if (shell_run.ignored_lump_extensions.empty())
    shell_run.ignored_lump_extensions.insert(std::begin(kIgnoredExtensions), std::end(kIgnoredExtensions));
  RECEIVE_FILE_UPDATES();  // may queue lumps, or end the program
  for (size_t i = 0; i < state_game.changed_lumps.size();) {
    const std::string name = state_game.changed_lumps[i];
    if (reload_anywhere(name))
      state_game.changed_lumps.erase(state_game.changed_lumps.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  shell_run.general_pass_running = false;
}

void TRY_TO_RELOAD_LUMPS_ONMAP() {
  TRY_RELOAD_LUMPS_ANYWHERE();
  // A screen one of these shows may run the general pass in between: it leaves
  // map lumps where they are, so each entry is looked up again to be removed.
  while (!state_game.changed_lumps.empty()) {
    const std::string name = state_game.changed_lumps.front();
    reload_on_map(name);
    auto it = std::find(state_game.changed_lumps.begin(), state_game.changed_lumps.end(), name);
    if (it != state_game.changed_lumps.end()) state_game.changed_lumps.erase(it);
  }
}

void GLOBAL_SETKEYS_HOOK() {
  if (GAMESTATE.game_running != 0 && state_run.spawned_by_editor) TRY_RELOAD_LUMPS_ANYWHERE();
}

bool TRY_RELOAD_GFX_LUMP(const std::string& name, const std::string& extension) {
  if (extension == "til") {
    SPRITE_UPDATE_CACHE(11);
    return true;
  }
  if (extension == "mxs") {
    SPRITE_UPDATE_CACHE(9);
    return true;
  }
  if (name == "enemies.rgfx") {
    for (int32_t sprtype : {1, 2, 3, 10}) SPRITE_UPDATE_CACHE(sprtype);
    return true;
  }
  if (extension == "rgfx") {
    auto it = std::find(rgfx_filenames.begin(), rgfx_filenames.end(), name);
    if (it == rgfx_filenames.end()) return false;
    SPRITE_UPDATE_CACHE(static_cast<int32_t>(it - rgfx_filenames.begin()));
    return true;
  }
  if (extension.starts_with("pt")) {
    int32_t sprtype = 0;
    if (!PARSE_INT(std::string_view(extension).substr(2), &sprtype)) return false;
    // Another number names no cached sprites (and would overflow the cache keys).
    if (sprtype >= kMinSpriteType && sprtype <= kMaxSpriteType) SPRITE_UPDATE_CACHE(sprtype);
    return true;
  }
  return false;
}

bool TRY_RELOAD_MUSIC_LUMP(const std::string& base, const std::string& extension) {
  // Old songs are the archive prefix with the song number as extension; newer
  // ones "song" + the number, with any extension.
  int32_t song = STR2INT(extension, -1);
  if (song == -1 && base.starts_with("song")) song = STR2INT(std::string_view(base).substr(4), 0);
  if (song == -1) return false;
  // The song playing restarts on its new data. WRAPPEDSONG (not a bare play)
  // keeps script_run.current_song naming it: STOPSONG cleared it.
  if (song == script_run.current_song) {
    STOPSONG();
    WRAPPEDSONG(song);
  }
  return true;
}

bool TRY_RELOAD_SFX_LUMP(const std::string& base) {
  if (!base.starts_with("sfx")) return false;
  FREESFX(STR2INT(std::string_view(base).substr(3), 0));
  return true;
}

void RELOAD_GEN() {
  std::array<int32_t, kGenSize> fresh{};
  if (!load_bsave(lumpprefix + ".gen", fresh, "reload lumps: .gen unreadable")) return;
  GameState& gs = GAMESTATE;
  // A script that switched master palettes keeps its palette on screen.
  const int32_t old_palette = gamedata_game.gen[genMasterPalette];
  if (fresh[genMasterPalette] != old_palette && gs.current_master_palette == old_palette) {
    gs.current_master_palette = fresh[genMasterPalette];
    LOAD_MASTER_AND_UICOL(fresh[genMasterPalette]);
    SETPAL(gamedata_run.gamemasterpal);
  }
  bool window_changed = false;
  for (int32_t i = 0; i < kGenSize; ++i) {
    if (fresh[i] == gamedata_game.gen[i] || run_time_gen_index(i)) continue;
    gamedata_game.gen[i] = fresh[i];
    if (window_gen_index(i)) window_changed = true;
    if (i == genTickMilliseconds) {
      SET_SPEEDCONTROL(gamedata_game.gen[i]);
      SET_ANIMATION_FRAMERATE(gamedata_game.gen[i]);
    }
    if (i == genItemCountDisplay) rebuild_inventory_captions();
  }
  if (window_changed) APPLY_GAME_WINDOW_SETTINGS();
  state_game.menu_cursor_memory.resize(static_cast<size_t>(std::max(0, gamedata_game.gen[genHighestMenu])) + 1, 0);
}

void RELOAD_GENERAL_RELD() {
  CLOSE_GENERAL_RELD();
  general_reld_changed();
  LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, GAMESTATE.current_master_palette, gamedata_run.gamemasterpal);
  LOAD_NON_ELEMENTAL_ELEMENTS(GAMESTATE.non_elemental);
}

void RELOAD_HEROES_RELD() {
  // The hero reader's kept parse goes too: LOADHERODATA reads the new file.
  CLOSE_HEROES_RELD();
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(workingdir + SLASH + "heroes.reld", RELOAD::kLoadAll);
  if (!doc) return;
  for (HeroState& slot : GAMESTATE.party) {
    if (slot.id < 0) continue;
    const std::string id = std::to_string(slot.id);
    RELOAD::Node* node = RELOAD::EXT::NODEBYPATH(doc, "/hero[" + id + "]");
    if (!node) {
      DEBUG("reload_heroes_reld: missing hero ID " + id);
      continue;
    }
    HeroDefinition hero;
    LOAD_HERO_FROM_RELOAD(hero, node, slot.id);
    UPDATE_HERO_STATE(slot, hero);
  }
  RELOAD::FREEDOCUMENT(doc);
  LOAD_SPECIAL_TAG_CACHES();
}

