/*
 * Fills in the UI colours and default sprite palettes that older game data lacks, then moves old
 * sprite and backdrop lumps into sprite-set files. Order matters for the colours: records are
 * added to "uicolors.bin" up to the highest master palette before the shadow step loads them back
 * one by one. Both colour steps use the caller's palette as scratch space and overwrite it. Lumps
 * are converted only in a full upgrade.
 */
#include "gamedata/uicolorupgrade.h"

#include "gamedata/binsize.h"
#include "gamedata/defpal.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/sanity.h"
#include "gamedata/uicolors.h"
#include "gamedata/upgrademessages.h"
#include "gfx/quantize.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "sprites/spritecache.h"
#include "sprites/spriteconvert.h"
#include "sprites/spritetypes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int32_t kGuessedUiColorsFrom = 8;   // versions below had fixed UI colours
constexpr int32_t kPrefBitVersion18 = 39;
constexpr int32_t kPrefBitBefore = 18;
constexpr int32_t kBackdropSpriteType = 9;
// The full upgrade's conversions, in order.
constexpr std::array<int32_t, 7> kConvertedTypes = {0, 10, 4, 5, 6, 8, 7};

// The highest palette the loops visit; gen words are 16-bit, so this is small.
int32_t last_master_palette() { return gamedata_game.gen[genHighestMasterPalette]; }

// Whole records of "uicolors.bin"; 0 without the file or a record size.
int64_t uicolor_records() {
  const int32_t record_bytes = GETBINSIZE(binUICOLORS);
  if (record_bytes <= 0) return 0;
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(workingdir + SLASH + "uicolors.bin", ec);
  if (ec) return 0;
  // The division drops a partial record at the end: 250 bytes of 100-byte records count as 2, so
  // record 2 is treated as missing.
  return static_cast<int64_t>(bytes / static_cast<uintmax_t>(record_bytes));
}

std::string rgfx_file(int32_t sprtype) { return workingdir + SLASH + rgfx_filenames[sprtype]; }

std::string pt_lump_path(int32_t number) { return lumpprefix + ".pt" + std::to_string(number); }

}  // namespace

void add_default_ui_colours(int32_t start_version, std::vector<RGBcolor>& palette) {
  // The count is also the index of the first missing record. With 3 records and a highest palette
  // of 5, the loop writes 3, 4 and 5 and leaves 0 to 2 alone.
  const int64_t have = uicolor_records();
  const int32_t last = last_master_palette();
  if (have >= int64_t{last} + 1) return;
  UPGRADE_MESSAGE("Adding default UI colors...");
  for (int32_t i = static_cast<int32_t>(have); i <= last; ++i) {
    UiColorTable colors{};
    BoxStyleTable boxes{};
    LOADPALETTE(palette.data(), i);
    if (start_version >= kGuessedUiColorsFrom) {
      GUESSDEFAULTUICOLORS(palette.data(), colors);
      GUESSDEFAULTBOXSTYLES(palette.data(), boxes, false);
    } else {
      OLDDEFAULTUICOLORS(palette.data(), colors, boxes);
    }
    SAVEUICOLORS(colors, boxes, i);
  }
}

void fill_vehicle_shadow_colours(std::vector<RGBcolor>& palette) {
  const int32_t last = last_master_palette();
  for (int32_t i = 0; i <= last; ++i) {
    UiColorTable colors{};
    BoxStyleTable boxes{};
    LOADPALETTE(palette.data(), i);
    LOADUICOLORS(colors, boxes, i, palette.data());
    // 0 counts as not yet set. The search below starts at index 1, so its result isn't 0 and a
    // later run skips this palette.
    if (colors[uiVehicleShadow] != 0) continue;
    colors[uiVehicleShadow] = NEARCOLOR(palette.data(), 0, 1);
    SAVEUICOLORS(colors, boxes, i);
  }
}

void rewrite_default_palettes() {
  for (int32_t t = 0; t < kDefpalTypes; ++t) {
    // Entries past the type's last record are kept: the file is never cut.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(workingdir + SLASH + "defpal" + std::to_string(t) + ".bin", ec);
    const int64_t held = ec ? 0 : static_cast<int64_t>(bytes / 2);
    // The larger end wins: with a last record of 10 and a 600-byte file, held is 300 and last
    // becomes 299. A missing file gives -1 here, which leaves the choice to the gen word.
    const int32_t last = static_cast<int32_t>(
        std::max<int64_t>(gamedata_game.gen[sprite_sizes[t].last_record_word], std::min<int64_t>(held, 32768) - 1));
    std::vector<int32_t> table(static_cast<size_t>(std::max(0, last + 1)), 0);
    LOADDEFAULTPALS(t, table);
    SAVEDEFAULTPALS(t, table, last);
  }
}

void TRY_UPGRADE_PT(int32_t sprtype) {
  const std::string target = rgfx_file(sprtype);
  // An existing target skips only the conversion; old lumps still lying beside it are deleted
  // below.
  if (!REAL_ISFILE(target)) {
    UPGRADE_MESSAGE("Converting sprites to " + rgfx_filenames[sprtype]);
    CONVERT_PT_TO_RGFX(sprtype);
  }
  std::vector<int32_t> numbers;
  // Type 10 covers three old lumps, while another type has just the lump of its own number.
  if (sprtype == 10) numbers = {1, 2, 3};
  else numbers = {sprtype};
  // Success is judged by the file being there. Without it the old lumps stay, so a later full
  // upgrade can try again.
  if (!REAL_ISFILE(target)) {
    DEBUG("Old sprite lumps of " + rgfx_filenames[sprtype] + " kept: the conversion didn't write it");
    return;
  }
  for (int32_t n : numbers) SAFEKILL(pt_lump_path(n));
}

void try_upgrade_backdrops() {
  const std::string target = rgfx_file(kBackdropSpriteType);
  const std::string mxs = lumpprefix + ".mxs";
  if (!REAL_ISFILE(target)) {
    UPGRADE_MESSAGE("Converting backdrops to backdrops.rgfx");
    CONVERT_MXS_TO_RGFX(mxs, target, kBackdropSpriteType);
  }
  if (!REAL_ISFILE(target)) {
    DEBUG("The .mxs lump kept: the conversion didn't write backdrops.rgfx");
    return;
  }
  SAFEKILL(mxs);
}

void upgrade_ui_colours_and_sprites(int32_t start_version, std::vector<RGBcolor>& palette) {
  add_default_ui_colours(start_version, palette);
  fill_vehicle_shadow_colours(palette);
  rewrite_default_palettes();
  if (gamedata_run.full_upgrade) {
    for (int32_t t : kConvertedTypes) TRY_UPGRADE_PT(t);
    try_upgrade_backdrops();
    // Drops sprites cached up to now, so that later loads use the files as the conversions left
    // them.
    SPRITE_EMPTY_CACHE();
  }
  if (start_version < kPrefBitBefore) SETPREFBIT(kPrefBitVersion18, true);
}
