// A save keeps the shipped .gen and map 0's save offset while their lumps stay
// one version: each save's caps and caterpillar beside what the lumps on disk
// hold as they are rewritten, replaced and dated between saves.
#include "save/savesections.h"

#include "savetest.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "slices/slices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "gamedata/heroes.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>

namespace fs = std::filesystem;
using namespace RELOAD;

namespace {

class SaveKeptTest : public SaveStateTest {
 protected:
  void SetUp() override {
    SaveStateTest::SetUp();
    gamedata_game.gen[genHighestMap] = 2;
    gamedata_game.gen[genMaxLevel] = 99;
    gamedata_game.gen[genLevelCap] = 40;
    gamedata_game.gen[genDamageCap] = 500;
  }
  void TearDown() override {
    if (state_game.SliceTable.Root) DESTROYGAMESLICES();
    SaveStateTest::TearDown();
  }
};

TEST_F(SaveKeptTest, EachSaveFollowsTheLumpsOnDisk) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const auto old_stamp = fs::file_time_type::clock::now() - std::chrono::hours(5);
  int32_t versions = 0;
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({0, 64, 0, 0, 100})));
  struct Lumps {
    int32_t damage_cap = 9999, level_cap = 99;
    XYPair offset{2, 1};
  } disk;
  // Every version of a lump has the same length: only its time and inode
  // tell versions apart.
  auto bytes_of = [&](const std::string& lump) {
    if (lump == "quest.gen") return gen_lump({{genDamageCap, disk.damage_cap}, {genLevelCap, disk.level_cap}});
    std::vector<int16_t> record(50, 0);
    record[20] = static_cast<int16_t>(disk.offset.x);
    record[21] = static_cast<int16_t>(disk.offset.y);
    return record_lump(50, {record, record});
  };
  std::map<std::string, bool> fresh;
  for (const char* lump : {"quest.gen", "quest.map"}) {
    write_file_bytes(game_file(lump), bytes_of(lump));
    fs::last_write_time(game_file(lump), old_stamp);
  }
  for (int32_t step = 0; step < 600; ++step) {
    const std::string lump = pick(0, 1) ? "quest.gen" : "quest.map";
    const std::string path = game_file(lump);
    if (lump == "quest.gen") {
      disk.damage_cap = pick(0, 1) ? 500 : 9999;
      disk.level_cap = pick(0, 1) ? 40 : 99;
    } else {
      disk.offset = {pick(-1, 3), pick(0, 2)};
    }
    const int32_t op = pick(0, 3);
    if (op == 0) {
      write_file_bytes(path, bytes_of(lump));
      fresh[lump] = true;
    } else if (op == 1 && fresh[lump]) {
      // Again within one time stamp step.
      const auto stamp = fs::last_write_time(path);
      write_file_bytes(path, bytes_of(lump));
      fs::last_write_time(path, stamp);
    } else if (op == 2) {
      write_file_bytes(path, bytes_of(lump));
      fs::last_write_time(path, old_stamp + std::chrono::seconds(++versions));
      fresh[lump] = false;
    } else {
      write_file_bytes(path + ".new", bytes_of(lump));
      fs::rename(path + ".new", path);
      fs::last_write_time(path, old_stamp);
      fresh[lump] = false;
    }
    close_lazily_closed_files();
    HEROX(0) = pick(-100, 300);
    HEROY(0) = pick(-100, 300);
    DocumentPtr doc = make_document(Tree{"rsav"});
    GAMESTATE_STATE_TO_RELOAD(DOCUMENTROOT(doc.get()));
    const std::string at = " step " + std::to_string(step);
    // A cap is saved only where the game's differs from the shipped one; the
    // caterpillar is stored relative to the map's save offset in tiles of 20.
    EXPECT_EQ(EXT::NODEBYPATH(doc.get(), "/state/damage_cap") != nullptr, disk.damage_cap != 500) << at;
    EXPECT_EQ(EXT::NODEBYPATH(doc.get(), "/state/level_cap") != nullptr, disk.level_cap != 40) << at;
    ASSERT_EQ(GETINTEGER(EXT::NODEBYPATH(doc.get(), "/state/caterpillar/hero[0]/x")), HEROX(0) - disk.offset.x * 20)
        << at;
    ASSERT_EQ(GETINTEGER(EXT::NODEBYPATH(doc.get(), "/state/caterpillar/hero[0]/y")), HEROY(0) - disk.offset.y * 20)
        << at;
  }
}

// The portrait is left out of a save while it is the definition's, as
// heroes.reld holds it at that save.
TEST_F(SaveKeptTest, EachSaveComparesThePortraitWithHeroesReldOnDisk) {
  std::mt19937 rng(92);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const auto old_stamp = fs::file_time_type::clock::now() - std::chrono::hours(5);
  int32_t versions = 0;
  gamedata_game.gen[genHighestHero] = 0;
  int32_t sprite = 4;  // the file's portrait of hero 0
  auto lump = [&] {
    HeroDefinition h;
    h.name = "Wren";
    h.portrait_sprite = sprite;
    h.portrait_palette = 2;
    return heroes_reld_lump({{0, h}});
  };
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({0, 64, 0, 0, 100})).add_lump("heroes.reld", lump()));
  const std::string path = game_file("heroes.reld");
  fs::last_write_time(path, old_stamp);
  GAMESTATE.party[0].id = 0;
  GAMESTATE.party[0].portrait_pic = 4;
  GAMESTATE.party[0].portrait_pal = 2;
  bool fresh = false;
  for (int32_t step = 0; step < 400; ++step) {
    sprite = pick(0, 1) ? 4 : 7;
    const int32_t op = pick(0, 3);
    if (op == 0) {
      write_file_bytes(path, lump());
      fresh = true;
    } else if (op == 1 && fresh) {
      // Again within one time stamp step: the same length and time.
      const auto stamp = fs::last_write_time(path);
      write_file_bytes(path, lump());
      fs::last_write_time(path, stamp);
    } else if (op == 2) {
      write_file_bytes(path, lump());
      fs::last_write_time(path, old_stamp + std::chrono::seconds(++versions));
      fresh = false;
    } else {
      continue;  // saved again with the file as it is
    }
    close_lazily_closed_files();
    for (int32_t saves = pick(1, 2); saves > 0; --saves) {
      std::optional<HeroesReldPass> pass;
      if (pick(0, 1)) pass.emplace();  // as a whole save holds one
      DocumentPtr doc = make_document(Tree{"rsav"});
      GAMESTATE_PARTY_TO_RELOAD(DOCUMENTROOT(doc.get()));
      const Node* pic = EXT::NODEBYPATH(doc.get(), "/party/slot[0]/portrait/pic");
      ASSERT_EQ(pic != nullptr, sprite != 4) << "the file's portrait " << sprite << " step " << step;
    }
  }
}

}  // namespace
