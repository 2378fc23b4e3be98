// UNLUMP of a 50 MB archive of 500 lumps into a folder, against
// std::filesystem::copy_file of the same bytes as one file in the same run;
// prints the ratio of the mean times and exits with status 1 above 1.5. Two
// floors show what creating the 500 files costs by itself: plain
// open/write/close of each lump from memory (no archive read at all), and
// plain pread from the archive plus write.
#include "formats/lumpfile.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLumps = 500;
constexpr size_t kLumpSize = 100000;  // 500 x 100000 = 50 MB of data
constexpr const char* kArchive = "game.rpg";
// In the archive each lump follows its name "LUMPnnn.BIN", a 0 and 4 length bytes.
constexpr off_t kLumpHeader = 16;

int64_t archive_size = 0;

struct Timing {
  double seconds = 0;
  int64_t runs = 0;
  double mean() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
Timing unlump_time, copy_time, memory_floor_time, pread_floor_time;

// Works in root (empty: it could not be made) from now on and makes the
// source files and the archive there; false on failure.
bool make_fixture(const std::string& root) {
  if (root.empty() || chdir(root.c_str()) != 0) return false;
  std::error_code ec;
  fs::create_directory("src", ec);
  fs::create_directory("unpacked", ec);
  if (ec) return false;

  std::vector<std::string> names;
  std::string data(kLumpSize, '\0');
  uint32_t x = 2463534242u;
  for (int i = 0; i < kLumps; ++i) {
    for (char& c : data) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
    char name[32];
    std::snprintf(name, sizeof name, "lump%03d.bin", i);
    std::ofstream("src/" + std::string(name), std::ios::binary).write(data.data(), kLumpSize);
    names.push_back(name);
  }
  if (!LUMPFILES(names, kArchive, "src/").empty()) return false;
  archive_size = static_cast<int64_t>(fs::file_size(kArchive, ec));
  if (ec) return false;

  // One unpacking checked against its source before timing anything.
  std::string dest = "unpacked";
  UNLUMP(kArchive, dest, false, false);
  std::ifstream a("src/lump499.bin", std::ios::binary), b("unpacked/lump499.bin", std::ios::binary);
  std::string sa((std::istreambuf_iterator<char>(a)), {}), sb((std::istreambuf_iterator<char>(b)), {});
  return sa.size() == kLumpSize && sa == sb;
}

void BM_CopyFile(benchmark::State& state) {
  for (auto _ : state) {
    std::error_code ec;
    fs::remove("copy.rpg", ec);  // a fresh destination, as for the unpacking
    const auto t0 = Clock::now();
    fs::copy_file(kArchive, "copy.rpg", ec);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    copy_time.seconds += seconds;
    ++copy_time.runs;
    if (ec) state.SkipWithError("copy_file failed");
  }
  state.SetBytesProcessed(state.iterations() * archive_size);
}

void BM_Unlump(benchmark::State& state) {
  for (auto _ : state) {
    // A game is unpacked into a fresh working folder.
    std::error_code ec;
    fs::remove_all("unpacked", ec);
    fs::create_directory("unpacked", ec);
    const auto t0 = Clock::now();
    std::string dest = "unpacked";
    UNLUMP(kArchive, dest, false, false);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    unlump_time.seconds += seconds;
    ++unlump_time.runs;
  }
  state.SetBytesProcessed(state.iterations() * archive_size);
}

// The 500 lump files made with plain system calls: from_archive reads each
// lump with pread first, otherwise it is written from memory.
bool plain_files(bool from_archive, const std::vector<char>& lumps) {
  const int in = from_archive ? ::open(kArchive, O_RDONLY | O_CLOEXEC) : -1;
  if (from_archive && in < 0) return false;
  std::vector<char> buffer(kLumpSize);
  bool ok = true;
  for (int i = 0; i < kLumps && ok; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "unpacked/lump%03d.bin", i);
    const char* data = lumps.data() + static_cast<size_t>(i) * kLumpSize;
    if (from_archive) {
      const off_t at = (i + 1) * kLumpHeader + i * static_cast<off_t>(kLumpSize);
      ok = ::pread(in, buffer.data(), kLumpSize, at) == static_cast<ssize_t>(kLumpSize);
      data = buffer.data();
    }
    const int out = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ok = ok && out >= 0 && ::write(out, data, kLumpSize) == static_cast<ssize_t>(kLumpSize);
    if (out >= 0) ok = ::close(out) == 0 && ok;
  }
  if (in >= 0) ::close(in);
  return ok;
}

void run_floor(benchmark::State& state, bool from_archive, Timing& timing) {
  std::vector<char> lumps;
  if (!from_archive) {
    // The lumps as they lie in the archive, read before timing.
    lumps.resize(static_cast<size_t>(kLumps) * kLumpSize);
    std::ifstream in(kArchive, std::ios::binary);
    for (int i = 0; i < kLumps; ++i) {
      in.ignore(kLumpHeader);
      in.read(lumps.data() + static_cast<size_t>(i) * kLumpSize, kLumpSize);
    }
    if (!in) state.SkipWithError("could not read the archive");
  }
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all("unpacked", ec);
    fs::create_directory("unpacked", ec);
    const auto t0 = Clock::now();
    const bool ok = plain_files(from_archive, lumps);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timing.seconds += seconds;
    ++timing.runs;
    if (!ok) state.SkipWithError("plain file writes failed");
  }
  state.SetBytesProcessed(state.iterations() * archive_size);
}

void BM_FloorFromMemory(benchmark::State& state) { run_floor(state, false, memory_floor_time); }
void BM_FloorPreadWrite(benchmark::State& state) { run_floor(state, true, pread_floor_time); }

// Manual time: clearing the destination before each run is not measured.
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Unlump)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FloorFromMemory)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FloorPreadWrite)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchutil::TempFolder root;  // the run's files, removed at the end
  const bool ready = make_fixture(root.path());
  if (ready) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!ready) {
    std::fprintf(stderr, "bench_unlump: could not build the test archive\n");
    return 1;
  }
  // The floors are reported only; exit status 1 when UNLUMP misses its limit.
  std::printf("\nratios\n");
  const bool fast_enough =
      benchutil::print_ratio("UNLUMP / copy_file", unlump_time.mean(), copy_time.mean(), 1.5);
  benchutil::print_ratio("500 plain files from memory / copy_file", memory_floor_time.mean(),
                         copy_time.mean());
  benchutil::print_ratio("  with pread from the archive / copy_file", pread_floor_time.mean(),
                         copy_time.mean());
  return fast_enough ? 0 : 1;
}
