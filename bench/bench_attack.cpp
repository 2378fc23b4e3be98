// LOADATTACKDATA (record form: the buffer, its two record reads and the
// conversion) against the two LOADRECORD calls it makes, on a game of 200
// attacks read in turn. The limit is 2x.
#include "gamedata/attack.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kLimit = 2.0;
constexpr int32_t kAttacks = 200;

void BM_TwoLoadRecords(benchutil::State& state) {
  // The paths are built from the globals on entry, so main must set lumpprefix and workingdir
  // before the run starts.
  const std::string dt6 = lumpprefix + ".dt6", bin = workingdir + "/attack.bin";
  // 40 values from the .dt6 record plus 308 from attack.bin make 348; the subspan below puts the
  // second part at index 40, right after the first.
  std::vector<int32_t> buf(348, 0);
  int32_t id = 0;
  for (auto _ : state) {
    LOADRECORD(buf, dt6, 40, id, true, false);
    LOADRECORD(std::span<int32_t>(buf).subspan(40), bin, 308, id, true, false);
    benchmark::DoNotOptimize(buf.data());
    // Both loops step through ids 0 to 199 and wrap, so the two sides read the same records in the
    // same order.
    id = (id + 1) % kAttacks;
  }
}

void BM_LoadAttackData(benchutil::State& state) {
  AttackDefinition attack;
  int32_t id = 0;
  for (auto _ : state) {
    LOADATTACKDATA(attack, id);
    benchmark::DoNotOptimize(attack);
    id = (id + 1) % kAttacks;
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder;
  if (folder.path().empty()) return 2;
  workingdir = folder.path();
  lumpprefix = workingdir + "/bench";
  gamedata_game.gen[genNumElements] = 64;
  // 616 is twice the 308 values that BM_TwoLoadRecords asks of each attack.bin record.
  SETBINSIZE(binATTACK, 616);
  SETFIXBIT(17, true);
  SETFIXBIT(29, true);

  // Attacks with names, texts, flags and conditions in every part.
  std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
  for (int32_t id = 0; id < kAttacks; ++id) {
    // The mask keeps values within 0 to 32767, so the int16_t cast never turns one negative.
    // Adding id makes the records differ: index 1 holds 31 in attack 0 and 34 in attack 3.
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<int16_t>((i * 31 + static_cast<size_t>(id)) & 0x7FFF);
    buf[24] = 8;
    for (int32_t k = 26; k < 36; ++k) buf[static_cast<size_t>(k)] = 'a' + k - 26;
    buf[37] = buf[73] = 30;
    SAVEATTACKDATA(buf, id);
  }
  // Reads one record back before timing: the 8 stored at index 24 must return as the name's
  // length, or the program ends with status 2.
  AttackDefinition check;
  LOADATTACKDATA(check, 3);
  if (check.name.size() != 8) return 2;

  bench.add("BM_TwoLoadRecords", BM_TwoLoadRecords);
  bench.add("BM_LoadAttackData", BM_LoadAttackData);
  bench.ratio("LOADATTACKDATA / its two LOADRECORD calls", "BM_LoadAttackData", "BM_TwoLoadRecords",
              kLimit);
  bool ok = bench.run();
  close_lazily_closed_files();
  workingdir.clear();
  lumpprefix.clear();
  return ok ? 0 : 1;
}
