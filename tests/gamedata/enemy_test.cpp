/*
 * Loads enemy records from the .dt1 lump into EnemyDefinition, saves them back and compares
 * fields, raw words and file bytes. What a load makes of a record depends on three things the
 * fixture sets up: the record size in binsize.bin, the fix bits, and the number of elements in the
 * general data. Without the right fix bits, old words are ignored or old elemental bits are
 * converted. The altered flag and the name functions lead to a second copy of the lump in the
 * temporary folder.
 */
#include "gamedata/enemy.h"

#include "gamedata/binstring.h"
#include "gamedata/smalllumps.h"
#include "gamedatatest.h"
#include "os/folders.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class EnemyTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    // tmpdir is shared by the whole program, so TearDown has to put the old value back.
    saved_tmpdir_ = tmpdir;
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    std::filesystem::create_directories(tmpdir);
    gamedata_game.gen[genNumElements] = 64;
  }
  void TearDown() override {
    tmpdir = saved_tmpdir_;
    GameDataTest::TearDown();
  }
  void write_enemies(const std::string& dt1, int32_t record_bytes = 744, const std::vector<int32_t>& fixes = {4, 18}) {
    GameBuilder game;
    // The twelfth size is that of an enemy record. The loader goes by it, so it must match the
    // length of the records in dt1.
    game.add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, record_bytes}))
        .add_lump("quest.dt1", dt1);
    // Fix 4 makes the dissolve words count and fix 18 makes the stored elemental multipliers
    // count. An empty list leaves the file out, as in an old game.
    if (!fixes.empty()) game.add_lump("fixbits.bin", fixbits_lump(fixes));
    write_game(game);
  }
  std::vector<int32_t> stored(int32_t id, bool altered = false) {
    // Gives the raw words of a record, so that tests can check where a field is stored and not
    // just that it reads back.
    std::vector<int32_t> buf(static_cast<size_t>(enemy_buffer_size()), 0);
    LOADENEMYDATA(buf, id, altered);
    return buf;
  }
  std::string saved_tmpdir_;
};

// Every field set to a value of its own.
EnemyDefinition full_enemy() {
  EnemyDefinition e;
  e.name = "Slime King";
  e.steal_item = 3; e.steal_rate = 40; e.rare_steal_item = 7; e.rare_steal_rate = 5; e.steal_avail = 1;
  e.item = 11; e.item_rate = 50; e.rare_item = 12; e.rare_item_rate = 2;
  e.gold_reward = 900; e.exp_reward = -31000;
  e.dissolve = 4; e.dissolve_time = 30; e.appear = 2; e.appear_time = 9; e.death_sound = -1;
  e.cursor_offset = {-6, 14};
  e.picture = 20; e.pal = 8; e.size = 2;
  for (int32_t s = 0; s < 12; ++s) {
    e.stat[s] = 100 + s;
    e.stat_counter[s] = 200 + s;
  }
  for (int32_t k = 0; k < 64; ++k) {
    // Quarter steps from -3.0 to 12.75 are exact in a float, so the loaded values can be compared
    // for equality.
    e.elemental_damage[k] = 0.25f * static_cast<float>(k) - 3.0f;
    e.spawn_on_element_hit[k] = 300 + k;
    e.elemental_counter[k] = 400 + k;
  }
  e.spawn_count = 3; e.spawn_on_death = 5; e.spawn_on_nonelemental_death = 6; e.spawn_when_alone = 7;
  e.spawn_on_nonelemental_hit = 8; e.spawn_all_elements = true;
  for (int32_t i = 0; i < 5; ++i) {
    e.ai_regular[i] = 10 + i;
    e.ai_weak[i] = 20 + i;
    e.ai_alone[i] = 30 + i;
  }
  e.non_elemental_counter = 17; e.death_attack = 18;
  // The flags set here and those set on the second enemy in the first test do not overlap, so a
  // flag stored in another one's bit would show.
  e.harmed_by_cure = e.is_boss = e.die_without_boss = e.untargetable_by_heroes = e.never_flinch = true;
  e.ignore_for_alone = true;
  return e;
}

TEST_F(EnemyTest, EveryFieldReadsBackAndTheLumpSavesBackTheSameBytes) {
  EnemyDefinition other;
  other.name = "Bat";
  other.lose_turn_without_mp = other.unescapable = other.flee_instead_of_die = true;
  other.untargetable_by_enemies = other.not_needed_to_win = true;
  const std::string dt1 = dt1_lump({full_enemy(), other});
  write_enemies(dt1);
  EnemyDefinition e;
  LOADENEMYDATA(e, 0, false);
  EXPECT_EQ(e, full_enemy());
  LOADENEMYDATA(e, 1, false);
  EXPECT_EQ(e, other);

  // The buffer definition is loaded afresh for each id, so nothing from one record can leak into
  // the next.
  for (int32_t id : {0, 1}) {
    LOADENEMYDATA(e, id, false);
    SAVEENEMYDATA(e, id, false);
  }
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".dt1"), dt1);
  EXPECT_EQ(dt1.size(), 2u * 744);
}

// A record of random words in every word the format owns and 0 in the rest:
// words 27-52 and the bits of the word-74 set below 54 and above 64 are read
// by nobody (the old elemental bits only without fix 18).
std::vector<int16_t> random_enemy_record(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> w(372, 0);
  for (int32_t i = 17; i < 372; ++i) w[i] = static_cast<int16_t>(rng());
  for (int32_t i = 27; i <= 52; ++i) w[i] = 0;
  w[74] = w[75] = w[76] = 0;
  // The bit set starts at word 74 with 16 bits a word, so bit 54 is bit 6 of word 77. The mask
  // keeps bits 54 to 63, and the next line keeps bit 64.
  w[77] = static_cast<int16_t>(w[77] & 0xFFC0);
  w[78] = static_cast<int16_t>(w[78] & 1);
  // Any non-zero value loads as true, so a value such as 5 could not come back unchanged; 0 and 1
  // can.
  w[371] = static_cast<int16_t>(rng() & 1);
  std::uniform_real_distribution<float> multiplier(-4.0f, 4.0f);
  std::vector<int32_t> floats(2);
  for (int32_t k = 0; k < 64; ++k) {
    // Multipliers are made as real floats and split into two words. Random words could form a NaN,
    // which does not equal itself and would break the comparison after the reload.
    SERSINGLE(floats, 0, multiplier(rng));
    w[239 + 2 * k] = static_cast<int16_t>(floats[0]);
    w[240 + 2 * k] = static_cast<int16_t>(floats[1]);
  }
  const int32_t length = static_cast<int32_t>(rng() % 17);
  w[0] = static_cast<int16_t>(length);
  // Characters are never 0 within the length and always 0 after it, because leftovers behind a
  // short name would not survive a save.
  for (int32_t i = 1; i <= 16; ++i) w[i] = static_cast<int16_t>(i <= length ? 1 + rng() % 255 : 0);
  return w;
}

TEST_F(EnemyTest, RandomRecordsLoadAndSaveBackTheSameBytes) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    const std::string dt1 = record_lump(372, {random_enemy_record(seed)});
    write_enemies(dt1);
    EnemyDefinition e;
    LOADENEMYDATA(e, 0, false);
    // Copied before the save, because saving can change the definition it is given.
    const EnemyDefinition loaded = e;
    SAVEENEMYDATA(e, 0, false);
    close_lazily_closed_files();
    EXPECT_EQ(read_file_bytes(lumpprefix + ".dt1"), dt1);
    LOADENEMYDATA(e, 0, false);
    EXPECT_EQ(e, loaded);
  }
}

TEST_F(EnemyTest, PackingKeepsOnlyTheGamesElements) {
  // With eight elements, entries from index 8 up are cleared both in the caller's definition and
  // in the record, while their multipliers are stored as the neutral 1.0. Element 8 had -1.0
  // before, so the change shows.
  gamedata_game.gen[genNumElements] = 8;
  write_enemies(dt1_lump({}));
  EnemyDefinition e = full_enemy();
  // Eighteen characters, two more than the name field holds.
  e.name = "An enemy of twenty";
  // With these flags off, words 74 to 78 must all be 0, so the old elemental bits are seen to be
  // cleared.
  e.harmed_by_cure = e.is_boss = e.die_without_boss = e.untargetable_by_heroes = e.never_flinch = false;
  e.ignore_for_alone = false;
  SAVEENEMYDATA(e, 0, false);
  EXPECT_EQ(e.spawn_on_element_hit[20], 0);
  EXPECT_EQ(e.spawn_on_element_hit[7], 307);
  EXPECT_EQ(e.elemental_counter[8], 0);
  const std::vector<int32_t> buf = stored(0);
  EXPECT_EQ(buf[195], 0);
  EXPECT_EQ(buf[90], 307);
  EXPECT_EQ(buf[127], 0);
  EXPECT_EQ(buf[107], 400);
  EXPECT_EQ(DESERSINGLE(buf, 239 + 2 * 7), e.elemental_damage[7]);
  EXPECT_EQ(DESERSINGLE(buf, 239 + 2 * 8), 1.0f);
  EXPECT_EQ(DESERSINGLE(buf, 239 + 2 * 63), 1.0f);
  EXPECT_EQ(buf[0], 16);
  EXPECT_EQ(READBADBINSTRING(buf, 0, 16, 0), "An enemy of twen");
  for (int32_t w = 27; w <= 52; ++w) EXPECT_EQ(buf[static_cast<size_t>(w)], 0) << w;
  for (int32_t w = 74; w <= 78; ++w) EXPECT_EQ(buf[static_cast<size_t>(w)], 0) << w;

  // One flag, one bit: the first is bit 6 of word 77, the last bit 0 of word 78.
  e = EnemyDefinition();
  e.harmed_by_cure = true;
  SAVEENEMYDATA(e, 0, false);
  EXPECT_EQ(stored(0)[77], 1 << 6);
  EXPECT_EQ(stored(0)[78], 0);
  e.harmed_by_cure = false;
  e.ignore_for_alone = true;
  SAVEENEMYDATA(e, 0, false);
  EXPECT_EQ(stored(0)[77], 0);
  EXPECT_EQ(stored(0)[78], 1);
}

TEST_F(EnemyTest, OldGamesReadOldBitsAndShortRecords) {
  // A 320-byte record of an old game: no fixes, so no dissolve and the old
  // elemental bits.
  std::vector<int16_t> words(160, 0);
  // Words 22 and 23 hold dissolve values, which must load as 0 because fix 4 is missing.
  words[22] = 3;
  words[23] = 40;
  words[74] = 0b0000'0001'0000'0011;  // bits 0, 1 (weak 0, 1), 8 (strong 0)
  words[75] = 0b0000'0010'0000'0011;  // bits 16, 17 (absorb 0, 1), 25 (type 1: element 9)
  words[91] = 2;
  write_enemies(record_lump(160, {words}), 320, {});
  EnemyDefinition e;
  e.appear = 77;
  LOADENEMYDATA(e, 0, false);
  EXPECT_EQ(e.dissolve, 0);
  EXPECT_EQ(e.dissolve_time, 0);
  EXPECT_EQ(e.spawn_count, 2);
  EXPECT_EQ(e.appear, 0);  // past the old record: 0
  // The old bits multiply: weak gives 2, strong 0.12 and absorb -1. Element 0 has all three, so 2
  // * 0.12 * -1 is -0.24, and element 1 is weak and absorbing, so -2. Element 9 has only its type
  // bit, which gives 1.8.
  EXPECT_FLOAT_EQ(e.elemental_damage[0], -0.24f);
  EXPECT_FLOAT_EQ(e.elemental_damage[1], -2.0f);
  EXPECT_FLOAT_EQ(e.elemental_damage[2], 1.0f);
  EXPECT_FLOAT_EQ(e.elemental_damage[9], 1.8f);
  EXPECT_FLOAT_EQ(e.elemental_damage[8], 1.0f);
  EXPECT_FLOAT_EQ(e.elemental_damage[16], 1.0f);

  struct Case {
    bool weak, strong, absorb;
    double want;
  } cases[] = {{false, false, false, 1.0}, {true, false, false, 2.0}, {false, true, false, 0.12},
               {false, false, true, -1.0}, {true, false, true, -2.0}, {true, true, false, 0.24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weak << c.strong << c.absorb);
    EXPECT_DOUBLE_EQ(BACKCOMPAT_ELEMENT_DMG(c.weak, c.strong, c.absorb), c.want);
  }

  // With fix 4 the dissolve words count; a non-zero word 371 is true.
  std::vector<int16_t> full(372, 0);
  full[22] = 3;
  full[371] = 5;
  write_enemies(record_lump(372, {full}), 744, {4});
  LOADENEMYDATA(e, 0, false);
  EXPECT_EQ(e.dissolve, 3);
  EXPECT_TRUE(e.spawn_all_elements);
  EXPECT_FLOAT_EQ(e.elemental_damage[5], 1.0f);  // fix 18 clear: not the stored 0.0
}

TEST_F(EnemyTest, MoreElementsThanTheArraysHoldStopAt64) {
  write_enemies(dt1_lump({full_enemy()}));
  // Far more elements than the arrays' 64. Both loading and saving must stop at 64 or they would
  // run past the arrays.
  gamedata_game.gen[genNumElements] = 500;
  EnemyDefinition e;
  LOADENEMYDATA(e, 0, false);
  EXPECT_EQ(e, full_enemy());
  // Id 1 lies just past the single record, so this save also makes the lump longer.
  SAVEENEMYDATA(e, 1, false);
  EXPECT_EQ(stored(1), stored(0));
}

TEST_F(EnemyTest, AlteredCopyNamesAndRenames) {
  write_enemies(dt1_lump({full_enemy()}));
  // The copy has the full enemy at id 1 and a blank one at id 0, the reverse of the game's lump,
  // so a name shows which file it came from.
  write_file_bytes(tmpdir + "dt1.tmp", dt1_lump({EnemyDefinition(), full_enemy()}));
  EXPECT_EQ(READENEMYNAME(1), "Slime King");
  EXPECT_EQ(READENEMYNAME(0), "");
  WRITEENEMYNAME(1, "Slime Queen");
  EXPECT_EQ(READENEMYNAME(1), "Slime Queen");
  EnemyDefinition e;
  LOADENEMYDATA(e, 0, false);
  EXPECT_EQ(e.name, "Slime King");  // the game's own lump is untouched

  // Obsolete data is refused.
  write_enemies(dt1_lump({full_enemy()}), 744, {4});
  const std::string before = read_file_bytes(tmpdir + "dt1.tmp");
  LogWatch log;
  WRITEENEMYNAME(1, "Nope");
  EXPECT_TRUE(log.has("WRITEENEMYNAME: doesn't support obsolete .rpgs"));
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(tmpdir + "dt1.tmp"), before);
}

TEST_F(EnemyTest, MissingFileReadsAsAnUnnamedEnemy) {
  write_enemies(dt1_lump({}));
  std::filesystem::remove(lumpprefix + ".dt1");
  LogWatch log;
  // Starts from a full definition so that fields the load did not reset would keep their old
  // values.
  EnemyDefinition e = full_enemy();
  LOADENEMYDATA(e, 4, false);
  EXPECT_TRUE(log.has("File not found loading record 4 from " + lumpprefix + ".dt1"));
  EXPECT_EQ(e.name, "");
  EXPECT_EQ(e.stat, (std::array<int32_t, 12>{}));
  EXPECT_EQ(e.pal, 0);
}

TEST_F(EnemyTest, NonElementalElementsFromGeneralData) {
  // Element 3 is marked, and element 70 is outside the 64 flags and must be ignored. Element 5 has
  // no child and element 9 has a 0, so both stay unmarked.
  write_game(GameBuilder().add_lump(
      "general.reld",
      general_reld_lump({Tree{"elementals",
                              {Tree{"element", 3, {Tree{"non_elemental", 1}}}, Tree{"element", 70, {Tree{"non_elemental", 1}}},
                               Tree{"element", 5}, Tree{"colour", 2}, Tree{"element", 9, {Tree{"non_elemental", 0}}}}}})));
  std::array<int32_t, 64> flags;
  flags.fill(7);
  LogWatch log;
  LOAD_NON_ELEMENTAL_ELEMENTS(flags);
  std::array<int32_t, 64> want{};
  // A marked element is -1, the others 0; the 7s put in beforehand must all be gone.
  want[3] = -1;
  EXPECT_EQ(flags, want);
  EXPECT_TRUE(log.has("in load_non_elemental_elements: unexpected node elementals:/colour"));

  // Without an "elementals" node nothing is marked.
  write_game(GameBuilder().add_lump("general.reld", general_reld_lump({})));
  // The array still has the -1 from the previous load, so this also checks that it is cleared.
  LOAD_NON_ELEMENTAL_ELEMENTS(flags);
  EXPECT_EQ(flags, (std::array<int32_t, 64>{}));
}

}  // namespace
