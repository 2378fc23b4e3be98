// The kept record sizes (binsize.bin) and fix bits (fixbits.bin) beside a read
// of the file at every look-up, while the files are rewritten (also within one
// time stamp step), replaced, removed, written through SETBINSIZE and
// SETFIXBIT, and the game changes. Changes from outside are reported as the
// live preview reports them.
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"

#include "gamedata/gamedatarecords.h"
#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class BinsizeCompareTest : public GameDataTest {};

// The file's bytes; empty and false without the file.
bool file_bytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || fs::exists(path);
}

// Entry k: the sign-extended word at byte 2k when the file holds it, else
// the size assumed for a missing entry; 0 for an unknown entry.
int32_t plain_binsize(const std::string& path, int32_t k) {
  const int32_t missing[kBinsizeEntries] = {0, 64, 0, 0, 40, 0, 0, 0, 400, 30, 636, 320, 200};
  if (k < 0 || k >= kBinsizeEntries) return 0;
  std::string bytes;
  if (!file_bytes(path, bytes) || bytes.size() / 2 <= static_cast<size_t>(k)) return missing[k];
  const auto lo = static_cast<uint8_t>(bytes[2 * k]), hi = static_cast<uint8_t>(bytes[2 * k + 1]);
  return static_cast<int16_t>(lo | hi << 8);
}

// Bit n % 8 of byte n / 8; false past the end, without the file, or below 0.
bool plain_fixbit(const std::string& path, int32_t n) {
  std::string bytes;
  if (n < 0 || !file_bytes(path, bytes) || static_cast<size_t>(n / 8) >= bytes.size()) return false;
  return (static_cast<uint8_t>(bytes[n / 8]) >> (n % 8) & 1) != 0;
}

// A file of the folder kept changing; op picks how. Returns whether the
// change came from outside (the live preview then reports the file).
struct FileChanger {
  std::mt19937& rng;
  int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

  std::string random_bytes(int32_t length) {
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char& c : bytes) {
      const int32_t kind = pick(0, 5);
      c = static_cast<char>(kind == 0 ? 0 : kind == 1 ? 0xFF : kind == 2 ? 0x80 : pick(0, 255));
    }
    return bytes;
  }
  void write_in_place(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    fs::resize_file(path, bytes.size());
  }
  // 0: rewritten; 1: rewritten to the same length and time; 2: replaced; 3: removed.
  void change(const std::string& path, int32_t op, int32_t max_length) {
    if (op == 0) {
      write_in_place(path, random_bytes(pick(0, max_length)));
    } else if (op == 1 && fs::exists(path)) {
      const auto stamp = fs::last_write_time(path);
      write_in_place(path, random_bytes(static_cast<int32_t>(fs::file_size(path))));
      fs::last_write_time(path, stamp);
    } else if (op == 2) {
      write_file_bytes(path + ".new", random_bytes(pick(0, max_length)));
      fs::rename(path + ".new", path);
    } else if (op == 3) {
      fs::remove(path);
    }
  }
};

// 3000 random steps on the game's file `name`: ops 0-3 change it from outside
// and tell the cache (forget, as the live preview does for a reported file),
// 4-6 write through the engine (set), 7 ends the game and goes on in either of
// two folders; after each step 1-4 look-ups (read) compare with the file.
void run_steps(const char* name, int32_t max_length, void (*forget)(),
               const std::function<void(FileChanger&)>& set,
               const std::function<void(FileChanger&, const std::string& path, const std::string& at)>& read) {
  std::mt19937 rng(91);
  FileChanger files{rng};
  const std::string games[2] = {workingdir, fs::absolute("other").string()};
  fs::create_directories(games[1]);
  for (int32_t step = 0; step < 3000; ++step) {
    const std::string path = workingdir + "/" + name, at = " step " + std::to_string(step);
    const int32_t op = files.pick(0, 9);
    if (op <= 3) {
      files.change(path, op, max_length);
      forget();
    } else if (op <= 6) {
      set(files);
    } else if (op == 7) {
      reset_gamedata_game();
      workingdir = games[files.pick(0, 1)];
      lumpprefix = workingdir + "/quest";
    }
    for (int32_t reads = files.pick(1, 4); reads > 0; --reads) {
      read(files, workingdir + "/" + name, at);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST_F(BinsizeCompareTest, KeptSizesAnswerAsAReadOfTheFileAtEachLookUp) {
  run_steps(
      "binsize.bin", 30, &CLEAR_BINSIZE_CACHE,
      [](FileChanger& files) {
        const int32_t entry = files.pick(0, 12) ? files.pick(0, 12) : (files.pick(0, 1) ? -1 : 13);
        const int32_t size = files.pick(0, 3) ? 2 * files.pick(0, 500) : files.pick(-32768, 32767);
        SETBINSIZE(entry, size);
      },
      [](FileChanger& files, const std::string& path, const std::string& at) {
        const int32_t entry = files.pick(0, 20) ? files.pick(0, 12) : (files.pick(0, 1) ? -1 : 13);
        const int32_t want = plain_binsize(path, entry);
        ASSERT_EQ(GETBINSIZE(entry), want) << "entry " << entry << at;
        if (entry >= 0 && entry < kBinsizeEntries) {
          ASSERT_EQ(DIMBINSIZE(entry), std::max(CURBINSIZE(entry), want) / 2 - 1) << "entry " << entry << at;
        }
      });
}

TEST_F(BinsizeCompareTest, KeptFixBitsAnswerAsAReadOfTheFileAtEachLookUp) {
  run_steps(
      "fixbits.bin", 6, &CLEAR_FIXBITS_CACHE,
      [](FileChanger& files) { SETFIXBIT(files.pick(0, 30), files.pick(0, 1) != 0); },
      [](FileChanger& files, const std::string& path, const std::string& at) {
        const int32_t n = files.pick(0, 20) ? files.pick(0, 50) : -1;
        ASSERT_EQ(GETFIXBIT(n), plain_fixbit(path, n)) << "fix " << n << at;
      });
}

}  // namespace
