// GETDEFAULTPAL's kept files beside opening the type's file at every look-up,
// on files of random lengths (odd, empty, past the kept part), with files
// saved, forgotten after a change, and a second game's folder.
#include "gamedata/defpal.h"

#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using DefpalCompareTest = GameDataTest;

// The word at byte 2i of the working folder's file (0 past its end), -1
// without the file; sprite numbers below 0 have no default either.
int32_t plain_default(int32_t t, int32_t i) {
  if (t < 0 || t > 8) return -1;
  std::ifstream in(workingdir + "/defpal" + std::to_string(t) + ".bin", std::ios::binary);
  if (!in || i < 0) return -1;
  unsigned char b[2] = {0, 0};
  in.seekg(int64_t{i} * 2);
  in.read(reinterpret_cast<char*>(b), 2);
  return static_cast<int16_t>(b[0] | b[1] << 8);
}

TEST_F(DefpalCompareTest, KeptFilesAnswerAsAReadOfTheFileAtEachLookUp) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::string games[2] = {workingdir, std::filesystem::absolute("other").string()};
  std::filesystem::create_directories(games[1]);
  std::vector<int32_t> lengths(9, 0);
  auto write_file = [&](int32_t t) {
    // Mostly short; now and then past the first megabyte the look-up keeps.
    const int32_t length = pick(0, 3) ? pick(0, 21) : (1 << 20) + pick(-3, 3);
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char& c : bytes) c = static_cast<char>(pick(0, 255));
    write_file_bytes(workingdir + "/defpal" + std::to_string(t) + ".bin", bytes);
    lengths[static_cast<size_t>(t)] = length;
  };
  for (int32_t step = 0; step < 400; ++step) {
    const std::string at = " step " + std::to_string(step);
    const int32_t op = pick(0, 9);
    const int32_t t = pick(0, 8);
    if (op == 0) {
      write_file(t);
      DEFPAL_CACHE_FORGET();  // as the live preview does for a changed file
    } else if (op == 1) {
      std::vector<int32_t> table(static_cast<size_t>(pick(0, 12)));
      for (int32_t& v : table) v = pick(-32768, 32767);
      ASSERT_TRUE(SAVEDEFAULTPALS(t, table, pick(-1, 14))) << at;
      lengths[static_cast<size_t>(t)] = static_cast<int32_t>(std::filesystem::file_size(workingdir + "/defpal" + std::to_string(t) + ".bin"));
    } else if (op == 2) {
      std::filesystem::remove(workingdir + "/defpal" + std::to_string(t) + ".bin");
      DEFPAL_CACHE_FORGET();
    } else if (op == 3) {
      // Another game: its folder and prefix.
      workingdir = games[pick(0, 1)];
      lumpprefix = workingdir + "/quest";
    }
    close_lazily_closed_files();
    for (int32_t k = 0; k < 20; ++k) {
      const int32_t ty = pick(0, 20) ? pick(0, 8) : (pick(0, 1) ? -1 : 9);
      const int32_t words = (lengths[static_cast<size_t>(std::clamp(ty, 0, 8))] + 1) / 2;
      int32_t i = pick(-1, words + 1);
      if (pick(0, 5) == 0) i = (1 << 19) + pick(-2, 1);  // around the kept part's end
      ASSERT_EQ(GETDEFAULTPAL(ty, i), plain_default(ty, i)) << "type " << ty << " sprite " << i << at;
    }
  }
}

}  // namespace
