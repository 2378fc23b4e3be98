// The preview of old slot 31 (the 32nd) of a full 32-slot old save file
// against one pread of that slot's 60000 bytes from the same open file
// (limit 2x): the preview reads its slot up to the last word it shows, never
// the whole file, through the file it keeps open (a stat a call checks that
// the path still names it).
#include "gamedata/gen.h"
#include "os/workingdir.h"
#include "save/oldsave.h"
#include "save/savegame.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPreviewLimit = 2.0;
constexpr int32_t kSlots = 32;
constexpr int32_t kSlot = kSlots - 1;

void put_word(std::string& bytes, size_t word, int32_t value) {
  bytes[2 * word] = static_cast<char>(value & 0xff);
  bytes[2 * word + 1] = static_cast<char>((value >> 8) & 0xff);
}

// Every slot used: four heroes with stats and names, the picture block set.
std::string full_file() {
  std::string bytes(static_cast<size_t>(kSlots * kOldSlotBytes), '\0');
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    const size_t a = static_cast<size_t>(slot) * 30000, b = a + 15000;
    put_word(bytes, a, kOldUsedVersion);
    put_word(bytes, a + 1, slot % 5);
    put_word(bytes, a + 34 + 52, 3);
    for (int32_t n = 0; n < 4; ++n) {
      put_word(bytes, a + 2763 + n, n + 1);
      for (int32_t s = 0; s < 12; ++s) {
        put_word(bytes, a + 3305 + 28 * n + s, 10 + s);
        put_word(bytes, a + 3305 + 28 * n + 14 + s, 20 + s);
      }
      for (int32_t c = 0; c < 8; ++c) put_word(bytes, a + 11259 + 17 * n + c, 'a' + c);
      for (int32_t k = 0; k < 5; ++k) put_word(bytes, b + 6061 + 6 * n + k, k + 1);
    }
    put_word(bytes, b + 6060, kOldPictureMagic);
  }
  return bytes;
}

void BM_PreadSlot(benchutil::State& state) {
  const int fd = ::open(save_run.old_savefile.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> buffer(static_cast<size_t>(kOldSlotBytes));
  for (auto _ : state) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(kSlot * kOldSlotBytes));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer.data());
  }
  ::close(fd);
}

void BM_OldPreview(benchutil::State& state) {
  for (auto _ : state) {
    SlotPreview preview;
    OLD_GET_SAVE_SLOT_PREVIEW(kSlot, preview);
    if (!preview.valid) state.SkipWithError("the slot has no preview");
    benchmark::DoNotOptimize(preview.leader_lev);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder;
  if (folder.path().empty()) return 2;
  workingdir = folder.path();
  lumpprefix = workingdir + "/bench";
  gamedata_game.gen[genHighestHero] = 3;
  save_run.old_savefile = workingdir + "/bench.sav";
  {
    const std::string bytes = full_file();
    std::ofstream out(save_run.old_savefile, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return 2;
  }
  SlotPreview check;
  OLD_GET_SAVE_SLOT_PREVIEW(kSlot, check);
  if (!check.valid || check.leader_name != "abcdefgh" || check.hero[3].battle_pic != 1) return 2;

  bench.add("BM_PreadSlot", BM_PreadSlot);
  bench.add("BM_OldPreview", BM_OldPreview);
  bench.ratio("old slot 32 preview / pread of its 60000 bytes", "BM_OldPreview", "BM_PreadSlot", kPreviewLimit);
  return bench.run() ? 0 : 1;
}
