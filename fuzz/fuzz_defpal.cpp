// The input as a default-palette file, read with GETDEFAULTPAL and
// LOADDEFAULTPALS (each entry checked against the bytes), and as every lump
// GUESSDEFAULTPALS reads (heroes, enemies, items, attacks, NPC definitions),
// which must only write the table's own entries.
#include "fuzzsupport.h"

#include "gamedata/binsize.h"
#include "gamedata/defpal.h"
#include "gamedata/gen.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  workingdir = fuzz::folder() + "game";
  std::error_code ec;
  std::filesystem::create_directories(workingdir, ec);
  lumpprefix = workingdir + "/fuzz";
  for (const char* name : {"defpal4.bin", "heroes.reld", "fuzz.dt0", "fuzz.dt1", "fuzz.itm", "fuzz.dt6", "fuzz.n00",
                           "binsize.bin"})
    fuzz::write_input(std::string("game/") + name, data, size);
  // Both caches could still answer from the previous input's files, so they are dropped once the
  // new ones are written.
  DEFPAL_CACHE_FORGET();
  CLEAR_BINSIZE_CACHE();
  // The expected entry: a signed little-endian word, with bytes past the end of the input read as
  // 0. With 3 bytes of input, word(1) takes data[2] as its low byte and 0 as its high byte.
  auto word = [&](int64_t i) -> int32_t {
    auto b = [&](int64_t k) -> uint8_t { return k < static_cast<int64_t>(size) ? data[k] : 0; };
    return static_cast<int16_t>(b(2 * i) | b(2 * i + 1) << 8);
  };
  // The last index puts the word at byte 2097152, so for any shorter input the expected answer is
  // 0.
  for (int32_t i : {0, 1, 7, 1000, 1 << 20}) {
    if (GETDEFAULTPAL(4, i) != word(i)) fuzz::finding("GETDEFAULTPAL(4, " + std::to_string(i) + ")");
  }
  // Filled with 99 so that an entry the load skips shows up, unless its word happens to be 99.
  std::vector<int32_t> table(40, 99);
  LOADDEFAULTPALS(4, table);
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] != word(static_cast<int64_t>(i))) fuzz::finding("LOADDEFAULTPALS entry " + std::to_string(i));

  gamedata_game.gen[genHighestHero] = gamedata_game.gen[genHighestEnemy] = gamedata_game.gen[genHighestItem] = gamedata_game.gen[genHighestAttack] = 3;
  gamedata_game.gen[genHighestMap] = 0;
  // The guessed colours aren't compared with anything; the check here is that the table keeps its
  // 30 entries for each type number.
  for (int32_t t = -1; t <= 9; ++t) {
    std::vector<int32_t> guessed(30, 99);
    GUESSDEFAULTPALS(t, guessed);
    if (guessed.size() != 30) fuzz::finding("the guess resized its table");
  }
  // Files still held open are closed before their folder is removed.
  close_lazily_closed_files();
  CLEAR_BINSIZE_CACHE();
  DEFPAL_CACHE_FORGET();
  fuzz::remove_tree(workingdir);
  return 0;
}
