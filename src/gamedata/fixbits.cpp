/*
 * Reads and sets single bits of the working folder's fixbits.bin. GETFIXBIT answers from a cache
 * in gamedata_game that is filled on first use, while SETFIXBIT changes the file itself and then
 * marks the cache stale. After the file or workingdir changes by other means, CLEAR_FIXBITS_CACHE
 * must be called before the next lookup.
 */
#include "gamedata/fixbits.h"

#include "gamedata/gamedatarecords.h"
#include "os/workingdir.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/paths.h"

#include <vector>

namespace {

std::string fixbits_path() { return workingdir + SLASH + "fixbits.bin"; }

}  // namespace

void LOAD_FIXBITS_CACHE() {
  std::vector<uint8_t>& cache = gamedata_game.fixbits_cache;
  cache.clear();
  int32_t fnum;
  if (OPENFILE(fixbits_path(), FOR_BINARY | ACCESS_READ, fnum) == 0) {
    int64_t length = FILE_LOF(fnum);
    cache.assign(static_cast<size_t>(length > 0 ? length : 0), 0);
    int32_t got = 0;
    const int32_t size = static_cast<int32_t>(cache.size());
    if (!cache.empty() && (FILE_GET(fnum, 1, cache.data(), size, &got) != fileOK || got < size))
      showerror("Couldn't read fixbits! Data will load corrupted", false, false);
    lazyclose(fnum);
  }
  // Set even when the file couldn't be opened: bits then read as false and lookups don't retry the
  // file.
  gamedata_game.fixbits_cache_loaded = true;
}

void CLEAR_FIXBITS_CACHE() { gamedata_game.fixbits_cache_loaded = false; }

bool GETFIXBIT(int32_t n) {
  if (n < 0) {
    debugc(errShowBug, "GETFIXBIT: Bad fixbit " + std::to_string(n));
    return false;
  }
  if (!gamedata_game.fixbits_cache_loaded) LOAD_FIXBITS_CACHE();
  size_t byte = static_cast<size_t>(n) / 8;
  // Bit 18 is bit 2 of byte 2. Bits past the end of the file count as unset.
  return byte < gamedata_game.fixbits_cache.size() && (gamedata_game.fixbits_cache[byte] >> (n % 8) & 1) != 0;
}

void SETFIXBIT(int32_t n, bool value) {
  if (n > sizefixbits || n < 0) {
    FATALBUG("setfixbit(" + std::to_string(n) + "): sizefixbits wrong!");
    return;
  }
  const std::string path = fixbits_path();
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ_WRITE, fnum) != 0) {
    FATALERROR("Impossible to upgrade game: Could not write " + path);
    return;
  }
  // The byte must exist before it is read. Positions count from 1, so bit 18 needs 3 bytes and is
  // at position 3.
  EXTENDFILE(fnum, n / 8 + 1);
  int32_t byte = READBYTE(fnum, 1 + n / 8);
  if (value)
    byte |= 1 << (n % 8);
  else
    byte &= ~(1 << (n % 8));
  WRITEBYTE(fnum, byte, 1 + n / 8);
  lazyclose(fnum);
  CLEAR_FIXBITS_CACHE();
}
