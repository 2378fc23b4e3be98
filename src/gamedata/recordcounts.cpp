#include "gamedata/recordcounts.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/sanity.h"
#include "gamedata/upgrademessages.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "sprites/rgfx.h"
#include "sprites/spritetypes.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// The largest value a gen word keeps.
constexpr int64_t kMaxGenWord = 32767;
// Old bytes the resize pass reads at a time (whole records, at least one).
constexpr int64_t kResizeChunkBytes = 1 << 20;

std::string s(int64_t n) { return std::to_string(n); }

std::string in_workingdir(const std::string& name) { return workingdir + SLASH + name; }

// The file's length (pending writes of an open copy included); -1 when it
// can't be opened.
int64_t lump_length(const std::string& path) {
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) return -1;
  const int64_t length = FILE_LOF(fnum);
  lazyclose(fnum);
  return length;
}

// Appends count zero bytes to path in one write, checked to the close.
bool append_zeros(const std::string& path, int64_t count) {
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ_WRITE, fnum) != 0) return false;
  const std::vector<char> zeros(static_cast<size_t>(count), 0);
  bool ok = FILE_PUT(fnum, FILE_LOF(fnum) + 1, zeros.data(), static_cast<int32_t>(count)) == fileOK;
  ok = FILE_FLUSH(fnum) == fileOK && ok;
  return lazyclose(fnum) == fileOK && ok;
}

SpriteTypeInfo& sprite_type(int32_t sprtype) { return sprite_sizes[sprtype]; }

// Records of record_size bytes in path, a short last one counted; 0 for a
// missing lump or a size below 1.
int64_t records_in(const std::string& path, int32_t record_size) {
  if (record_size < 1 || !ISFILE(path)) return 0;
  return (std::max<int64_t>(lump_length(path), 0) + record_size - 1) / record_size;
}

// The heroes heroes.reld and ".dt0" hold: the highest "hero" node number + 1
// or the ".dt0" records, whichever is more.
int64_t stored_heroes(const std::string& reld) {
  int64_t n = REAL_ISFILE(lumpprefix + ".dt0") ? records_in(lumpprefix + ".dt0", GETBINSIZE(binDT0)) : 0;
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(reld, RELOAD::kLoadQuiet);
  if (!doc) return n;
  if (RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc)) {
    for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(root, "hero"); ch; ch = RELOAD::NEXTSIBLING(ch, "hero")) {
      const int64_t id = RELOAD::GETINTEGER(ch);
      if (id >= 0 && id <= kMaxGenWord) n = std::max(n, id + 1);
    }
  }
  RELOAD::FREEDOCUMENT(doc);
  return n;
}

int32_t& sprite_count_word(int32_t sprtype) { return gamedata_game.gen[sprite_type(sprtype).last_record_word]; }

}  // namespace

void ADJUST_RECORD_COUNT(int32_t& count, int64_t n, const std::string& path, const std::string& label,
                         int32_t offset) {
  const int64_t expected = int64_t{count} + offset + 1;
  if (n < 1) {
    DEBUGINFO("fix*_record_count: " + TRIMPATH(path) + " (" + label + ") has no records/doesn't exist");
    n = 1;
  }
  const int64_t most = kMaxGenWord + 1 + offset;
  if (n > most) {
    DEBUG(label + " lump " + TRIMPATH(path) + " holds " + s(n) + " records, more than a game can count; counting " +
          s(most));
    n = most;
  }
  if (n == expected) return;
  UPGRADE_MESSAGE("Adjusting record count for " + label + " lump, " + s(expected) + " -> " + s(n) + " (diff " +
          s(n - expected) + ")");
  count = static_cast<int32_t>(n - 1 - offset);
}

bool FIX_RECORD_COUNT(int32_t& count, int32_t record_size, const std::string& path, const std::string& label,
                      int32_t header, int32_t offset, errorlevel level) {
  const int64_t expected = int64_t{count} + offset + 1;
  const int64_t length = ISFILE(path) ? lump_length(path) : -1;
  if (length < 0) {
    DEBUGINFO("fix_record_count: " + label + " lump " + TRIMPATH(path) + " does not exist.");
    count = -offset;
    return true;
  }
  if (record_size <= 0) {
    showerror(("Game seems to be corrupt, " + label + " lump has invalid/no binsize").c_str(), false, false);
    return true;
  }
  int64_t data = length - header;
  if (data <= 0) {
    ADJUST_RECORD_COUNT(count, 0, path, label, offset);
    return true;
  }
  if (data % record_size != 0) {
    const int64_t difference = data - int64_t{record_size} * expected;
    const std::string note = (difference < 0 ? "file short by " : "file long by ") + s(difference) + " bytes";
    debugc(level, "fix_record_count mismatch for " + label + " lump, " + s(data) + " is not evenly divisible by " +
                      s(record_size) + " (" + note + ")");
    const int64_t padding = record_size - data % record_size;
    if (!append_zeros(path, padding)) {
      // Put the lump back as it was; the game can't be played half-padded.
      std::error_code err;
      std::filesystem::resize_file(path, static_cast<uintmax_t>(length), err);
      FATALERROR("Impossible to upgrade game: Could not write " + path);
      return false;
    }
    data += padding;
    debugc(level, "Expanded " + label + " lump to " + s(data) + " bytes");
  }
  ADJUST_RECORD_COUNT(count, data / record_size, path, label, offset);
  return true;
}

void FIX_RECORDLESS_LUMP(const std::string& path, int32_t record_size, int32_t header) {
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ_WRITE, fnum) != 0) {
    DEBUGERROR("Error while opening " + path);
    return;
  }
  const int64_t length = FILE_LOF(fnum);
  if (length - header <= 0) {
    DEBUGINFO("fix_recordless_lump: " + path + " didn't exist or was length " + s(length));
    const int64_t wanted = int64_t{header} + std::max(record_size, 0);
    if (wanted > length) {
      const std::vector<char> zeros(static_cast<size_t>(wanted - length), 0);
      if (FILE_PUT(fnum, length + 1, zeros.data(), static_cast<int32_t>(zeros.size())) != fileOK ||
          FILE_FLUSH(fnum) != fileOK)
        DEBUGERROR("Error while extending " + path);
    }
  }
  lazyclose(fnum);
}

bool FIX_PT_RECORD_COUNT(int32_t sprtype) {
  const SpriteTypeInfo& info = sprite_type(sprtype);
  const int32_t record_size = info.size.x * info.size.y * info.frames / 2;
  const std::string path = lumpprefix + ".pt" + s(sprtype);
  FIX_RECORDLESS_LUMP(path, record_size, 0);
  return FIX_RECORD_COUNT(sprite_count_word(sprtype), record_size, path, info.caption + " sprites", 0, 0, errError);
}

void ADJUST_SPRITESET_RECORD_COUNT(int32_t sprtype, int64_t n) {
  const SpriteTypeInfo& info = sprite_type(sprtype);
  ADJUST_RECORD_COUNT(sprite_count_word(sprtype), n, rgfx_filenames[sprtype], info.caption + " sprites",
                      info.last_record_offset);
}

void FIX_RGFX_RECORD_COUNT(RELOAD::Doc* doc, int32_t sprtype) {
  ADJUST_SPRITESET_RECORD_COUNT(sprtype, RGFX_NUM_SPRITESETS(doc, sprtype));
}

bool FIX_SPRITE_RECORD_COUNT(int32_t sprtype) {
  if (sprtype < 0 || sprtype > kMaxSpriteType) {
    showbug("FIX_SPRITE_RECORD_COUNT: bad sprite type " + s(sprtype));
    return true;
  }
  if (sprtype == 12) return true;  // shares the tilesets' count with type 11
  const std::string rgfx = in_workingdir(rgfx_filenames[sprtype]);
  if (ISFILE(rgfx)) {
    if (sprtype >= 1 && sprtype <= 3) return true;  // counted with type 10, from the same file
    RELOAD::Doc* doc = RGFX_OPEN(rgfx, true, 0);
    FIX_RGFX_RECORD_COUNT(doc, sprtype);
    if (sprtype == 10) {
      for (int32_t old_type = 1; old_type <= 3; ++old_type) FIX_RGFX_RECORD_COUNT(doc, old_type);
    }
    RELOAD::FREEDOCUMENT(doc);
    return true;
  }
  switch (sprtype) {
    case 9:
      return FIX_RECORD_COUNT(gamedata_game.gen[genNumBackdrops], 64000, lumpprefix + ".mxs", "Backdrops", 0, -1,
                              errError);
    case 10:
      ADJUST_SPRITESET_RECORD_COUNT(10, 0);
      return true;
    case 11:
      return FIX_RECORD_COUNT(gamedata_game.gen[genHighestTileset], 64000, lumpprefix + ".til", "Tilesets", 0, 0,
                              errError);
    default:
      return FIX_PT_RECORD_COUNT(sprtype);
  }
}

bool UPDATERECORDLENGTH(const std::string& path, int32_t kind, int32_t header, bool keep_size) {
  const int32_t old_size = GETBINSIZE(kind);
  const int32_t new_size = CURBINSIZE(kind);
  if (old_size >= new_size) return true;
  UPGRADE_MESSAGE(TRIMPATH(path) + " record size = " + s(new_size));

  if (old_size >= 1 && ISFILE(path)) {
    const std::string temp = path + ".resize.tmp";
    if (!renamefile(path, temp)) {
      FATALERROR("Impossible to upgrade game: Could not move " + path);
      return false;
    }
    int32_t in = 0, out = 0;
    // Puts the old lump back under its name and ends the upgrade.
    auto give_up = [&](const std::string& what) {
      if (in) lazyclose(in);
      if (out) lazyclose(out);
      KILLFILE(path);
      if (!renamefile(temp, path)) DEBUGERROR("Could not move " + temp + " back to " + path);
      FATALERROR("Impossible to upgrade game: " + what);
      return false;
    };
    if (OPENFILE(temp, FOR_BINARY | ACCESS_READ, in) != 0) {
      in = 0;
      return give_up("Could not open " + path + "[.resize.tmp]");
    }
    if (OPENFILE(path, FOR_BINARY | ACCESS_WRITE, out) != 0) {
      out = 0;
      return give_up("Could not open " + path + "[.resize.tmp]");
    }
    const std::string could_not_write = "Could not write " + path;

    const int64_t length = FILE_LOF(in);
    const int64_t header_bytes = std::clamp<int64_t>(length, 0, std::max(header, 0));
    const int64_t data = length - header_bytes;
    int64_t records = data / old_size;
    if (data % old_size != 0) {
      DEBUGINFO("updaterecordslength: last record of " + TRIMPATH(path) + " is " + s(data % old_size) +
                " bytes, expected " + s(old_size) + ". Extending.");
      ++records;
    }

    std::vector<char> old_bytes(static_cast<size_t>(std::max(header_bytes, int64_t{1})));
    if (header_bytes > 0) {
      int32_t got = 0;
      if (FILE_GET(in, 1, old_bytes.data(), static_cast<int32_t>(header_bytes), &got) != fileOK ||
          got != header_bytes || FILE_PUT(out, 1, old_bytes.data(), static_cast<int32_t>(header_bytes)) != fileOK)
        return give_up(could_not_write);
    }

    // Record i is read at byte header + i * old_size; its whole words are kept.
    const int64_t kept = old_size / 2 * 2;
    const int64_t chunk_records = std::max<int64_t>(1, kResizeChunkBytes / old_size);
    std::vector<char> new_bytes;
    for (int64_t first = 0; first < records; first += chunk_records) {
      const int64_t n = std::min(chunk_records, records - first);
      const int64_t start = header_bytes + first * old_size;
      const int64_t want = std::min(n * old_size, length - start);
      old_bytes.resize(static_cast<size_t>(want));
      int32_t got = 0;
      if (FILE_GET(in, start + 1, old_bytes.data(), static_cast<int32_t>(want), &got) != fileOK || got != want)
        return give_up(could_not_write);
      new_bytes.assign(static_cast<size_t>(n * new_size), 0);
      for (int64_t r = 0; r < n; ++r) {
        const int64_t from = r * old_size;
        const int64_t count = std::clamp<int64_t>(want - from, 0, kept);
        std::copy_n(old_bytes.data() + from, count, new_bytes.data() + r * new_size);
      }
      if (FILE_PUT(out, header_bytes + first * new_size + 1, new_bytes.data(),
                   static_cast<int32_t>(new_bytes.size())) != fileOK)
        return give_up(could_not_write);
    }
    if (FILE_FLUSH(out) != fileOK) return give_up(could_not_write);
    lazyclose(in);
    in = 0;
    const int32_t closed = lazyclose(out);
    out = 0;
    if (closed != fileOK) return give_up(could_not_write);
    KILLFILE(temp);
  }

  if (!keep_size) SETBINSIZE(kind, new_size);
  return true;
}

// ---- The passes -------------------------------------------------------------------------

bool fix_all_record_counts() {
  if (gamedata_run.time_upgrade) UPGRADE_MESSAGE("Updating record counts");
  for (int32_t sprtype = 0; sprtype <= kMaxSpriteType; ++sprtype) {
    if (!FIX_SPRITE_RECORD_COUNT(sprtype)) return false;
  }

  // Heroes: the ".dt0" records (a missing lump holds one) unless heroes.reld
  // holds them; then no more than the two hold.
  const std::string heroes_reld = in_workingdir("heroes.reld");
  if (REAL_ISFILE(heroes_reld)) {
    // Later passes visit, and write, every hero counted.
    const int64_t stored = stored_heroes(heroes_reld);
    if (int64_t{gamedata_game.gen[genHighestHero]} + 1 > std::max<int64_t>(stored, 1))
      ADJUST_RECORD_COUNT(gamedata_game.gen[genHighestHero], stored, heroes_reld, "Heroes", 0);
  } else if (!FIX_RECORD_COUNT(gamedata_game.gen[genHighestHero], GETBINSIZE(binDT0), lumpprefix + ".dt0", "Heroes", 0,
                               0, errError)) {
    return false;
  }

  struct Row {
    const char* label;
    std::string path;
    int32_t word;
    int32_t record_size;
    int32_t header;
    errorlevel level;
  };
  std::vector<Row> rows = {
      {"Enemies", lumpprefix + ".dt1", genHighestEnemy, GETBINSIZE(binDT1), 0, errError},
      {"Battle Formations", lumpprefix + ".for", genHighestFormation, 80, 0, errError},
  };
  if (gamedata_game.gen[genVersion] >= 5)
    rows.push_back({"16-color Palettes", lumpprefix + ".pal", genHighestPalette, 16, 16, errError});
  rows.insert(rows.end(), {
      {"Text Boxes", lumpprefix + ".say", genHighestTextbox, GETBINSIZE(binSAY), 0, errError},
      {"Vehicles", lumpprefix + ".veh", genHighestVehicle, 80, 0, errError},
      {"Tag names", lumpprefix + ".tmn", genHighestTagName, 42, 0, errError},
      {"Menus", in_workingdir("menus.bin"), genHighestMenu, GETBINSIZE(binMENUS), 0,
       GETBINSIZE(binMENUS) > 52 ? errDebug : errInfo},
      {"Menu Items", in_workingdir("menuitem.bin"), genHighestMenuItem, GETBINSIZE(binMENUITEM), 0, errError},
      {"Items", lumpprefix + ".itm", genHighestItem, GETBINSIZE(binITM), 0, errError},
      {"Master Palettes", in_workingdir("palettes.bin"), genHighestMasterPalette, 768, 4, errError},
      {"Songs", in_workingdir("songdata.bin"), genHighestSong, GETBINSIZE(binSONGDATA), 0, errError},
  });
  if (gamedata_game.gen[genVersion] < 5) gamedata_game.gen[genHighestPalette] = 99;
  for (const Row& row : rows) {
    if (!FIX_RECORD_COUNT(gamedata_game.gen[row.word], row.record_size, row.path, row.label, row.header, 0, row.level))
      return false;
  }

  // Attacks: raised to the ".dt6" records (80 bytes each, a short last one counted).
  const std::string dt6 = lumpprefix + ".dt6";
  const int64_t attacks = std::min(records_in(dt6, 80), kMaxGenWord + 1);
  if (int64_t{gamedata_game.gen[genHighestAttack]} + 1 < attacks) {
    UPGRADE_MESSAGE("Increasing number of attacks from " + s(int64_t{gamedata_game.gen[genHighestAttack]} + 1) +
                    " to " + s(attacks));
    gamedata_game.gen[genHighestAttack] = static_cast<int32_t>(attacks - 1);
  }
  return true;
}

bool lengthen_records_through_menus() {
  const std::pair<std::string, int32_t> rows[] = {
      {in_workingdir("attack.bin"), binATTACK},    {lumpprefix + ".stf", binSTF},
      {in_workingdir("songdata.bin"), binSONGDATA}, {in_workingdir("sfxdata.bin"), binSFXDATA},
      {lumpprefix + ".map", binMAP},                {in_workingdir("menus.bin"), binMENUS},
      {in_workingdir("menuitem.bin"), binMENUITEM},
  };
  for (const auto& [path, kind] : rows) {
    if (!UPDATERECORDLENGTH(path, kind, 0, false)) return false;
  }
  return true;
}

bool lengthen_records_after_menus() {
  const std::pair<std::string, int32_t> rows[] = {
      {lumpprefix + ".say", binSAY},
      {lumpprefix + ".dt0", binDT0},
      {lumpprefix + ".dt1", binDT1},
      {lumpprefix + ".itm", binITM},
  };
  for (const auto& [path, kind] : rows) {
    if (!UPDATERECORDLENGTH(path, kind, 0, false)) return false;
  }
  // Every map's NPC definitions share one size entry: it changes once all
  // were converted from the same old size, and never downward.
  for (int32_t map = 0; map <= gamedata_game.gen[genHighestMap]; ++map) {
    if (!UPDATERECORDLENGTH(MAPLUMPNAME(map, "n"), binN, 7, true)) return false;
  }
  if (GETBINSIZE(binN) < CURBINSIZE(binN)) SETBINSIZE(binN, CURBINSIZE(binN));
  return UPDATERECORDLENGTH(in_workingdir("uicolors.bin"), binUICOLORS, 0, false);
}
