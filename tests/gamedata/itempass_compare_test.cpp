// Item records and names taken from a pass's whole copy of the item lump,
// beside each read from the file, on lumps of random lengths and record sizes
// and with records saved during the pass.
#include "gamedata/item.h"

#include "gamedata/names.h"
#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>

namespace {

class ItemPassCompareTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    gamedata_game.gen[genNumElements] = 64;
  }
};

struct Read {
  std::vector<int32_t> buf;
  std::string name, logged;
  bool operator==(const Read&) const = default;
};

Read read_item(int32_t id) {
  LogWatch log;
  Read r;
  LOADITEMDATA(r.buf, id);
  r.name = READITEMNAME(id);
  // The lines without their times.
  std::istringstream lines(log.text());
  for (std::string line; std::getline(lines, line);) r.logged += line.substr(std::min(line.find("  "), line.size())) + "\n";
  return r;
}

TEST_F(ItemPassCompareTest, RecordsAndNamesFromThePassMatchReadsFromTheFile) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int32_t round = 0; round < 60; ++round) {
    const std::string at = " round " + std::to_string(round);
    // Record sizes below, at and above the engine's, odd ones and none; lumps
    // cut inside a record, empty or missing.
    const int32_t sizes[] = {0, 1, 2, 21, 200, 479, 480, 481, 600};
    const int32_t record_bytes = sizes[pick(0, 8)];
    const int32_t records = pick(0, 6);
    std::string lump(static_cast<size_t>(std::max(0, records * record_bytes + pick(-3, 3))), '\0');
    for (char& c : lump) c = static_cast<char>(pick(0, 3) ? pick('a', 'c') : pick(0, 255));
    gamedata_game.gen[genHighestItem] = pick(-1, records + 1);
    GameBuilder game;
    game.add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, record_bytes}));
    if (pick(0, 9)) game.add_lump("quest.itm", lump);
    write_game(game);

    // The reads a pass gives, then the same reads from the file in that order.
    std::vector<std::pair<int32_t, int32_t>> steps;  // id, 1 to save it before reading
    for (int32_t n = pick(1, 12); n > 0; --n) steps.push_back({pick(-1, records + 1), pick(0, 5) == 0});
    auto run = [&](bool in_pass) {
      std::vector<Read> reads;
      std::optional<ItemLumpPass> pass;
      if (in_pass) pass.emplace();
      std::mt19937 saves(static_cast<uint32_t>(round));
      for (const auto& [id, save] : steps) {
        if (save && id >= 0) {
          std::vector<int32_t> buf(static_cast<size_t>(item_buffer_size()));
          for (int32_t& w : buf) w = static_cast<int16_t>(('a' + saves() % 3) | ('a' + saves() % 3) << 8);
          SAVEITEMDATA(buf, id);
        }
        reads.push_back(read_item(id));
      }
      return reads;
    };
    const std::string path = game_file("quest.itm");
    const bool had = std::filesystem::exists(path);
    const std::string before = had ? read_file_bytes(path) : std::string();
    const std::vector<Read> in_pass = run(true);
    // The same lump again for the reads from the file.
    close_lazily_closed_files();
    if (had)
      write_file_bytes(path, before);
    else
      std::filesystem::remove(path);
    close_lazily_closed_files();
    const std::vector<Read> from_file = run(false);
    ASSERT_EQ(in_pass.size(), from_file.size());
    // Names kept by an ItemNames, with a pass or without, as READITEMNAME
    // reads each from the file.
    for (const bool with_pass : {true, false}) {
      std::optional<ItemLumpPass> pass;
      if (with_pass) pass.emplace();
      ItemNames names;
      for (int32_t k = 0; k < 12; ++k) {
        const int32_t id = pick(-1, records + 1);
        std::string want;
        {
          if (with_pass) pass.reset();
          want = READITEMNAME(id);
          if (with_pass) pass.emplace();
        }
        EXPECT_EQ(names.of(id), want) << "item " << id << (with_pass ? " in a pass" : "") << at;
      }
    }
    for (size_t i = 0; i < in_pass.size(); ++i) {
      EXPECT_EQ(in_pass[i].buf, from_file[i].buf) << "read " << i << " of item " << steps[i].first << at;
      EXPECT_EQ(in_pass[i].name, from_file[i].name) << "read " << i << at;
      EXPECT_EQ(in_pass[i].logged, from_file[i].logged) << "read " << i << at;
    }
  }
}

}  // namespace
