// Hero definitions read through the kept heroes.reld (its parsed document and
// the fields of clean reads) beside a fresh parse of the file as it is now,
// while the file is rewritten, replaced and removed between reads.
#include "gamedata/heroes.h"

#include "formats/reloadext.h"
#include "gamedatatest.h"
#include "support/herolumps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The log lines a watch saw, without their times.
std::string logged_lines(const LogWatch& log) {
  std::string out;
  std::istringstream lines(log.text());
  for (std::string line; std::getline(lines, line);) out += line.substr(std::min(line.find("  "), line.size())) + "\n";
  return out;
}

class HeroesKeptTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    gamedata_game.gen[genHighestHero] = 40000;
    gamedata_game.gen[genNumElements] = 8;
  }
};

// The hero's fields from heroes.reld as the file is now, else from the ".dt0"
// lump, and what the read logged.
HeroDefinitionFields fresh_read(const std::string& reld, const std::string& dt0, int32_t id, std::string& logged) {
  LogWatch log;
  HeroDefinition hero;
  RELOAD::Doc* doc = fs::exists(reld) ? RELOAD::LOADDOCUMENT(reld, RELOAD::kLoadAll | RELOAD::kLoadQuiet) : nullptr;
  RELOAD::Node* node = doc ? RELOAD::EXT::NODEBYPATH(doc, "/hero[" + std::to_string(id) + "]") : nullptr;
  if (node)
    read_hero_fields(hero, node);
  else
    LOAD_HERO_FROM_OLD_DT0(dt0, hero, id);
  if (doc) RELOAD::FREEDOCUMENT(doc);
  logged = logged_lines(log);
  return hero;
}

TEST_F(HeroesKeptTest, KeptReadsMatchAFreshParseAsTheFileChanges) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::string reld = game_file("heroes.reld");
  const std::string dt0 = lumpprefix + ".dt0";
  const auto old_stamp = fs::file_time_type::clock::now() - std::chrono::hours(5);
  int32_t versions = 0;
  // Names of one length and levels of two digits: many versions have the
  // same size, so only the file's time and inode tell them apart.
  auto lump = [&] {
    std::vector<Tree> heroes;
    const int32_t n = pick(0, 2) ? pick(1, 5) : pick(0, 1);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t id = pick(0, 5) ? i : (pick(0, 1) ? 32767 : 32768);
      std::string name(6, 'a');
      for (char& c : name) c = static_cast<char>('a' + pick(0, 2));
      std::vector<Tree> fields{Tree{"name", name}, Tree{"default_level", pick(10, 12)}};
      if (pick(0, 6) == 0) fields.push_back(Tree{"colour", 3});  // logged at every read
      heroes.push_back(Tree{"hero", id, fields});
    }
    return heroes_reld_lump(heroes);
  };
  auto write_in_place = [&](const std::string& bytes) {
    std::ofstream out(reld, std::ios::binary | std::ios::trunc);
    out << bytes;
  };
  {
    GameBuilder game;
    game.add_lump("heroes.reld", lump());
    std::vector<int32_t> sizes(11, 0);
    sizes[binDT0] = kDt0RecordBytes;
    game.add_lump("binsize.bin", binsize_lump(sizes));
    write_game(game);
  }
  fs::last_write_time(reld, old_stamp);
  bool fresh = false;  // the file was last written just now
  for (int32_t step = 0; step < 600; ++step) {
    const std::string at = " step " + std::to_string(step);
    const int32_t op = pick(0, 9);
    if (op == 0) {
      // Rewritten just now, then again within one time stamp step: the same
      // length and time as the version read before it.
      write_in_place(lump());
      fresh = true;
    } else if (op == 1 && fresh && fs::exists(reld)) {
      const auto stamp = fs::last_write_time(reld);
      const auto size = fs::file_size(reld);
      std::string bytes = lump();
      for (int tries = 0; bytes.size() != size && tries < 50; ++tries) bytes = lump();
      if (bytes.size() != size) continue;
      write_in_place(bytes);
      fs::last_write_time(reld, stamp);
    } else if (op == 2) {
      write_in_place(lump());
      fs::last_write_time(reld, old_stamp + std::chrono::seconds(++versions));
      fresh = false;
    } else if (op == 3) {
      {
        std::ofstream out(reld + ".new", std::ios::binary);
        out << lump();
      }
      fs::rename(reld + ".new", reld);
      fs::last_write_time(reld, old_stamp);
      fresh = false;
    } else if (op == 4 && pick(0, 3) == 0) {
      fs::remove(reld);
      fresh = false;
    }
    for (int32_t reads = pick(1, 3); reads > 0; --reads) {
      const int32_t id = pick(0, 4) ? pick(-1, 6) : (pick(0, 1) ? 32767 : 32768);
      std::string want_log;
      const HeroDefinitionFields want = fresh_read(reld, dt0, id, want_log);
      LogWatch log;
      HeroDefinitionFields got;
      load_hero_fields(got, id);
      ASSERT_TRUE(got == want) << "hero " << id << " read as " << got.name << ", the file has " << want.name << at;
      ASSERT_EQ(logged_lines(log), want_log) << "hero " << id << at;
    }
  }
}

}  // namespace
