/*
 * Takes a game through its upgrade steps in a fixed order and writes the general data back last.
 * The steps share the gen words and the lumps in workingdir, and later ones rely on what earlier
 * ones put in place, such as record counts and sizes. Facts about the game as it arrived are
 * gathered first and handed to the steps that need them. A fatal failure ends the run before the
 * final save, but lumps already changed stay changed.
 */
#include "gamedata/upgrade.h"

#include "formats/reload.h"
#include "gamedata/archinym.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/historicformats.h"
#include "gamedata/missinglumps.h"
#include "gamedata/onetimefixes.h"
#include "gamedata/recordcounts.h"
#include "gamedata/sanity.h"
#include "gamedata/uicolorupgrade.h"
#include "gamedata/upgrademessages.h"
#include "gfx/pacing.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "sprites/spritecache.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// ---- The driver's own steps ----------------------------------------------------------

void log_version_lines(RELOAD::Node* root, const EngineVersion& editor) {
  // Either version may be unknown: a missing editor version still gets a log line, a missing
  // upgrader version gets none.
  const EngineVersion upgrader = READ_ENGINE_VERSION_NODE(RELOAD::GETCHILDBYNAME(root, "automatic_upgrader_version"));
  if (editor.known)
    DEBUGINFO("Last edited by: [[" + editor.long_version + "]] branch_rev " + std::to_string(editor.branch_revision));
  else
    DEBUGINFO("No detailed editor version info.");
  if (upgrader.known) DEBUGINFO("Upgraded by: " + upgrader.long_version);
  DEBUGINFO("archinym creation info: " + READ_ARCHINYM_VERSION());
}

// gen words are stored as 16 bits: a value out of range would come back as
// another number, so it is stored at the nearest end instead (logged).
void cap_gen_words() {
  constexpr int32_t lo = std::numeric_limits<int16_t>::min();
  constexpr int32_t hi = std::numeric_limits<int16_t>::max();
  for (int32_t i = 0; i < kGenSize; ++i) {
    if (gamedata_game.gen[i] >= lo && gamedata_game.gen[i] <= hi) continue;
    // 40000 becomes 32767 and -40000 becomes -32768. Cut to 16 bits instead, 40000 would read back
    // as -25536.
    const int32_t capped = gamedata_game.gen[i] < lo ? lo : hi;
    DEBUG("gen(" + std::to_string(i) + ") = " + std::to_string(gamedata_game.gen[i]) +
          " doesn't fit in 16 bits; saved as " + std::to_string(capped));
    gamedata_game.gen[i] = capped;
  }
}

}  // namespace

void UPGRADE(bool show_messages) {
  // 1. Message state and what is kept for the whole call.
  gamedata_run.upgrade_messages = show_messages;
  // Cleared ahead of the first UPGRADE_MESSAGE: the flag makes that message set up the console,
  // and a last message time of 0 means there is no earlier message to time.
  gamedata_run.upgrade_console_started = false;
  gamedata_run.upgrade_last_message_time = 0;
  gamedata_run.upgrade_wasted_time = 0;
  gamedata_run.upgrade_start_time = TIMER();
  // Taken before any step runs, because the UI colour step and the one-time fixes decide by the
  // version the game came with, whatever gen holds by then.
  const int32_t start_version = gamedata_game.gen[genVersion];
  std::vector<RGBcolor> palette(256, RGBcolor{});

  // 2.
  if (!DIRISWRITEABLE(workingdir)) {
    FATALERROR("Upgrade failure: " + workingdir + " not writeable");
    // Should FATALERROR return, this keeps the steps from starting on a folder they can't write
    // to.
    return;
  }
  // 3.
  DEBUGINFO(gamedata_run.full_upgrade ? "Full game data upgrade..." : "Partial game data upgrade...");
  // 4.
  RELOAD::Node* general_root = GET_GENERAL_RELD();
  const EngineVersion editor = READ_LAST_EDITOR_VERSION();
  log_version_lines(general_root, editor);
  // 5.
  SPRITE_EMPTY_CACHE();
  // Looked up early so that create_missing_default_menu learns whether the game arrived with this
  // lump, whatever the steps in between write.
  const bool had_sound_effects = ISFILE(workingdir + SLASH + "sfxdata.bin");
  // 6.
  if (!fix_all_record_counts()) return;
  // 7.
  if (gamedata_game.gen[genVersion] == 0 && !ISFILE(lumpprefix + ".map")) {
    UPGRADE_MESSAGE("Wow! Upgrading .RPG file from 1997");
    UPGRADE_1997();
  }
  // 8.
  CHECK_MAP_COUNT();
  if (gamedata_game.gen[genHighestMap] < 0) return;  // "Game has no maps!" was fatal
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind) SETBINSIZE(kind, GETBINSIZE(kind));
  // 9.
  if (!upgrade_historic_formats()) return;  // a bad ".dor" or old ".pal" was fatal
  upgrade_password_storage();
  wipe_upper_general_words();
  // 10.
  if (!create_missing_archinym()) return;
  UPDATE_GENERAL_DATA();
  create_missing_font();
  if (!create_missing_vehicles()) return;
  create_missing_attack_data();
  create_missing_song_data();
  create_missing_palettes(palette);
  // 11.
  apply_general_data_defaults();
  create_missing_shop_stuff();
  if (!lengthen_records_through_menus()) return;
  create_missing_default_menu(had_sound_effects);
  // 12.
  if (!lengthen_records_after_menus()) return;
  // 13.
  upgrade_ui_colours_and_sprites(start_version, palette);
  // 14.
  RUN_ONE_TIME_FIXES({.start_version = start_version,
                      .editor_branch_revision = editor.known ? editor.branch_revision : 0,
                      .general_root = general_root});
  // 15.
  if (gamedata_run.time_upgrade) {
    // With time_upgrade set, this message also logs how long the previous one's work took, so it
    // comes before the totals.
    UPGRADE_MESSAGE("Upgrades complete.");
    DEBUGINFO("Total upgrade time = " + format_upgrade_seconds(TIMER() - gamedata_run.upgrade_start_time, 3) +
              "s, time wasted on messages = " + format_upgrade_seconds(gamedata_run.upgrade_wasted_time, 3) + "s");
  }
  // 16.
  gamedata_game.gen[genUpgradeClear] = 0;
  // Has to follow the steps that set gen words and precede XBSAVE, so that the capped values are
  // the ones written.
  cap_gen_words();
  XBSAVE(lumpprefix + ".gen", gamedata_game.gen, 1000);
  WRITE_GENERAL_RELD();
}

void UPGRADE_HERO_BATTLE_MENU_ITEM(RELOAD::Node* item) {
  if (!item) return;
  // Only absent children are added, so a second call on the same node changes nothing.
  if (!RELOAD::GETCHILDBYNAME(item, "caption")) RELOAD::SETCHILDNODE(item, "caption", std::string());
  for (const char* name : {"color", "enable_tag1", "enable_tag2", "hide_disabled"})
    if (!RELOAD::GETCHILDBYNAME(item, name)) RELOAD::SETCHILDNODE(item, name, int64_t{0});
}
