/*
 * Gives the record length of each lump kind and reads records by it. GETBINSIZE fills a per-game
 * cache on first use, from binsize.bin laid over built-in defaults, and serves from it until
 * CLEAR_BINSIZE_CACHE drops the loaded flag. load_binsized_record sizes its buffer by DIMBINSIZE
 * but reads by GETBINSIZE, so records shorter or longer than this engine's both fit.
 */
#include "gamedata/binsize.h"

#include "formats/recordfile.h"
#include "gamedata/gamedatarecords.h"
#include "os/workingdir.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/paths.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int32_t, kBinsizeEntries> kCurrent = {616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480};
// In the order of BinsizeEntry, like kCurrent. With a 0, load_binsized_record reads nothing until
// the file states a size.
constexpr std::array<int32_t, kBinsizeEntries> kMissing = {0, 64, 0, 0, 40, 0, 0, 0, 400, 30, 636, 320, 200};

bool known(int32_t entry) { return entry >= 0 && entry < kBinsizeEntries; }

std::string binsize_path() { return workingdir + SLASH + "binsize.bin"; }

}  // namespace

int32_t CURBINSIZE(int32_t entry) { return known(entry) ? kCurrent[entry] : 0; }
int32_t DEFBINSIZE(int32_t entry) { return known(entry) ? kMissing[entry] : 0; }

void LOAD_BINSIZE_CACHE() {
  // Defaults go in first, so entries a short or missing file lacks keep them: a 6-byte file
  // replaces entries 0 to 2 only.
  for (int32_t k = 0; k < kBinsizeEntries; ++k) gamedata_game.binsize_cache[k] = DEFBINSIZE(k);
  int32_t fnum;
  if (OPENFILE(binsize_path(), FOR_BINARY | ACCESS_READ, fnum) == 0) {
    int64_t n = FILE_LOF(fnum) / 2;
    for (int32_t k = 0; k < std::min<int64_t>(kBinsizeEntries, n); ++k)
      gamedata_game.binsize_cache[k] = READSHORT(fnum, 1 + 2 * k);
    lazyclose(fnum);
  }
  // Set even when the file didn't open, so the defaults stand without a new attempt at each call.
  gamedata_game.binsize_cache_loaded = true;
}

void CLEAR_BINSIZE_CACHE() { gamedata_game.binsize_cache_loaded = false; }

int32_t GETBINSIZE(int32_t entry) {
  if (!known(entry)) {
    debugc(errShowBug, "GETBINSIZE: Request for unknown binsize entry " + std::to_string(entry));
    return 0;
  }
  if (!gamedata_game.binsize_cache_loaded) LOAD_BINSIZE_CACHE();
  return gamedata_game.binsize_cache[entry];
}

int32_t DIMBINSIZE(int32_t entry) { return std::max(CURBINSIZE(entry), GETBINSIZE(entry)) / 2 - 1; }

void SETBINSIZE(int32_t entry, int32_t size) {
  if (!known(entry)) {
    debugc(errShowBug, "SETBINSIZE: Unknown binsize entry " + std::to_string(entry));
    return;
  }
  int32_t fnum;
  if (OPENFILE(binsize_path(), FOR_BINARY | ACCESS_READ_WRITE, fnum) != 0) {
    showerror(("Failed to write binsize.bin(" + std::to_string(entry) +
               "), this will definitely cause data corruption!!").c_str(), false, false);
    return;
  }
  // Entries the file lacked up to this one are written as the sizes they stood
  // for, so that the file reads as the cache does.
  for (int64_t k = FILE_LOF(fnum) / 2; k < entry; ++k) WRITESHORT(fnum, 1 + 2 * k, DEFBINSIZE(static_cast<int32_t>(k)));
  // File positions count from 1, so entry 10 goes to byte 21; in a 16-byte file the loop has just
  // put 400 and 30 at bytes 17 and 19.
  WRITESHORT(fnum, 1 + 2 * entry, size);
  lazyclose(fnum);
  // Cut to 16 bits to match the file: 40000 is kept as -25536.
  gamedata_game.binsize_cache[entry] = static_cast<int16_t>(size);
}

int64_t records_in_lump(int64_t file_length, int32_t record_size) {
  if (record_size <= 0 || file_length <= 0) return 0;
  return file_length / record_size;
}

bool load_binsized_record(std::vector<int32_t>& buf, const std::string& path, int32_t entry,
                          int32_t record, bool expect_exists) {
  // Zeroed before the tests, so a false return leaves no earlier record in buf.
  buf.assign(static_cast<size_t>(std::max(DIMBINSIZE(entry) + 1, 0)), 0);
  int32_t words = GETBINSIZE(entry) / 2;
  if (words < 1 || record < 0) return false;
  return LOADRECORD(buf, path, words, record, expect_exists, false);
}
