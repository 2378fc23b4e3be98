// UNLUMP of a 50 MB archive of 500 lumps into a folder, against
// std::filesystem::copy_file of the same bytes as one file, run in turns, in a
// memory file system (/dev/shm when there is one); exits with status 1 above
// 1.5. UNLUMP's two workers make its ratio depend on free cores. Two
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

std::vector<char> archive_lumps;  // the lumps as they lie in the archive, for the floor from memory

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
  archive_lumps.resize(static_cast<size_t>(kLumps) * kLumpSize);
  std::ifstream in(kArchive, std::ios::binary);
  for (int i = 0; i < kLumps; ++i) {
    in.ignore(kLumpHeader);
    in.read(archive_lumps.data() + static_cast<size_t>(i) * kLumpSize, kLumpSize);
  }
  if (!in) return false;

  // One unpacking checked against its source before timing anything.
  std::string dest = "unpacked";
  UNLUMP(kArchive, dest, false, false);
  std::ifstream a("src/lump499.bin", std::ios::binary), b("unpacked/lump499.bin", std::ios::binary);
  std::string sa((std::istreambuf_iterator<char>(a)), {}), sb((std::istreambuf_iterator<char>(b)), {});
  return sa.size() == kLumpSize && sa == sb;
}

void BM_CopyFile(benchutil::State& state) {
  for (auto _ : state) {
    std::error_code ec;
    fs::remove("copy.rpg", ec);  // a fresh destination, as for the unpacking
    const auto t0 = Clock::now();
    fs::copy_file(kArchive, "copy.rpg", ec);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    if (ec) state.SkipWithError("copy_file failed");
  }
}

void BM_Unlump(benchutil::State& state) {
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
  }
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

void run_floor(benchutil::State& state, bool from_archive) {
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all("unpacked", ec);
    fs::create_directory("unpacked", ec);
    const auto t0 = Clock::now();
    const bool ok = plain_files(from_archive, archive_lumps);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    if (!ok) state.SkipWithError("plain file writes failed");
  }
}

// Each run times itself: clearing the destination before it is not measured.
void BM_FloorFromMemory(benchutil::State& state) { run_floor(state, false); }
void BM_FloorPreadWrite(benchutil::State& state) { run_floor(state, true); }

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder root(benchutil::TempFolder::kInMemory);  // the run's files
  const bool ready = make_fixture(root.path());
  if (!ready) {
    std::fprintf(stderr, "bench_unlump: could not build the test archive\n");
    return 1;
  }
  bench.add("BM_CopyFile", BM_CopyFile);
  bench.add("BM_Unlump", BM_Unlump);
  bench.add("BM_FloorFromMemory", BM_FloorFromMemory);
  bench.add("BM_FloorPreadWrite", BM_FloorPreadWrite);
  // The floors are reported only; exit status 1 when UNLUMP misses its limit.
  bench.ratio("UNLUMP / copy_file", "BM_Unlump", "BM_CopyFile", 1.5);
  bench.ratio("500 plain files from memory / copy_file", "BM_FloorFromMemory", "BM_CopyFile");
  bench.ratio("  with pread from the archive / copy_file", "BM_FloorPreadWrite", "BM_CopyFile");
  bool ok = bench.run();
  return ok ? 0 : 1;
}
