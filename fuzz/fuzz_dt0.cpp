// A ".dt0" lump read at the record size the input's first two bytes give (a
// signed 16-bit value, as binsize.bin holds it): every record loads, and what
// a loaded hero writes loads back into a hero that writes the same bytes. The
// lump's first bytes read as the two stat rows of the old hero record (at
// level 0 and at the top level) write back as they were.
#include "fuzzsupport.h"

#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/fileio.h"
#include "os/workingdir.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

constexpr int32_t kRecords = 4;

std::string file_bytes(const std::string& path) {
  close_lazily_closed_files();
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stat rows read from an open file at its start and written into an
// empty one: the bytes read, or all of them when the lump is shorter.
void stat_rows(const std::string& lump, const std::string& copy) {
  int32_t in = 0;
  if (OPENFILE(lump, FOR_BINARY | ACCESS_READ, in) != 0) return;
  int32_t at_zero[kHeroStats] = {}, at_max[kHeroStats] = {};
  LOADSTATS2(in, at_zero, at_max);
  lazyclose(in);
  int32_t out = 0;
  if (OPENFILE(copy, FOR_BINARY | ACCESS_WRITE, out) != 0) fuzz::finding("can't write " + copy);
  SAVESTATS2(out, at_zero, at_max);
  lazyclose(out);
  const std::string read = file_bytes(lump).substr(0, 4 * kHeroStats);
  const std::string written = file_bytes(copy);
  if (written.size() != 4 * kHeroStats) fuzz::finding("the stat rows wrote " + std::to_string(written.size()) + " bytes");
  if (written.compare(0, read.size(), read) != 0) fuzz::finding("the stat rows changed by a read and a write");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::fresh_game_folder("x");
  fuzz::write_input("game/x.dt0", data + 2, size - 2);
  reset_gen();
  gamedata_game.gen[genHighestHero] = kRecords - 1;
  gamedata_game.gen[genNumElements] = data[0] % 70;  // now and then more than a hero holds
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  SETBINSIZE(binDT0, static_cast<int16_t>(data[0] | data[1] << 8));
  SETFIXBIT(15, true);

  const std::string once = workingdir + "/once.dt0";
  const std::string twice = workingdir + "/twice.dt0";
  for (int32_t id = 0; id < kRecords; ++id) {
    HeroDefinition hero;
    LOADHERODATA(hero, id);
    SAVE_HERO_AS_OLD_DT0(once, hero, id);
    HeroDefinition again;
    LOAD_HERO_FROM_OLD_DT0(once, again, id);
    SAVE_HERO_AS_OLD_DT0(twice, again, id);
  }
  if (file_bytes(once) != file_bytes(twice)) fuzz::finding("changed by a write and a load");
  stat_rows(workingdir + "/x.dt0", workingdir + "/stats.dt0");
  return 0;
}
