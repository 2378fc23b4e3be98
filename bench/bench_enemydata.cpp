// readenemydata of all 107 words of 100 enemies in the working copy
// "dt1.tmp", through the dispatcher, against a loop of 2-byte preads of the
// same words on one open descriptor; exits with status 1 above 2x. The file
// stays open between calls through the file-open layer's lazy close.
#include "benchutil.h"
#include "commands/commands.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int32_t kEnemies = 100, kWords = 107, kReadEnemyData = 230;

// Distance between two enemies in the file. set_up must fill it in before BM_Pread computes
// offsets.
int32_t record_bytes = 0;
int fd = -1;

bool set_up(const std::string& folder) {
  workingdir = folder;
  lumpprefix = folder + "/bench";
  tmpdir = folder + "/";
  // Drops sizes cached earlier, so that the record size asked for next belongs to the folder just
  // set.
  CLEAR_BINSIZE_CACHE();
  record_bytes = GETBINSIZE(binDT1);
  std::vector<char> bytes(static_cast<size_t>(record_bytes) * kEnemies);
  // A repeating byte pattern that makes the words differ. The first bytes are 3 and 10, so word 0
  // of enemy 0 is 3 + 10 * 256 = 2563.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  {
    // The inner block closes the stream, which flushes it, before the file is opened for reading
    // below.
    std::ofstream out(tmpdir + "dt1.tmp", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  // This is the highest index and not a count: 99 for enemies 0 to 99.
  gamedata_game.gen[genHighestEnemy] = kEnemies - 1;
  INSTALL_SCRIPT_COMMANDS();
  fd = open((tmpdir + "dt1.tmp").c_str(), O_RDONLY);
  return fd >= 0;
}

void BM_ReadEnemyData(benchutil::State& state) {
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t e = 0; e < kEnemies; ++e) {
      for (int32_t w = 0; w < kWords; ++w) {
        // The arguments are set again for each call, enemy first and then word, and this cost is
        // part of the measured time.
        script_game.retvals[0] = e;
        script_game.retvals[1] = w;
        SCRIPT_FUNCTIONS(kReadEnemyData, 2);
        sum += script_game.script_return_value;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Pread(benchutil::State& state) {
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t e = 0; e < kEnemies; ++e) {
      for (int32_t w = 0; w < kWords; ++w) {
        unsigned char b[2] = {0, 0};
        // Word 5 of enemy 2 lies at 2 * record_bytes + 10. The cast comes before the product, so
        // the offset is computed in off_t.
        if (pread(fd, b, 2, static_cast<off_t>(e) * record_bytes + 2 * w) != 2) state.SkipWithError("short read");
        // Joins the bytes low one first and extends the sign: FF FF becomes -1.
        sum += static_cast<int16_t>(b[0] | (b[1] << 8));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first in main and so destroyed last, after the files in it have been closed below.
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);
  if (folder.path().empty() || !set_up(folder.path())) {
    std::fprintf(stderr, "bench_enemydata: couldn't set up the working copy\n");
    return 1;
  }
  benchutil::Bench bench(argc, argv);
  bench.add("BM_Pread", BM_Pread);
  bench.add("BM_ReadEnemyData", BM_ReadEnemyData);
  bench.ratio("readenemydata / pread", "BM_ReadEnemyData", "BM_Pread", 2.0);
  const bool ok = bench.run();
  close(fd);
  // Closes what the lazy close still holds open from the timed reads, while the folder exists.
  close_lazily_closed_files();
  return ok ? 0 : 1;
}
