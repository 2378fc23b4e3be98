/*
 * Tests the steps that make an old game's record counts and record sizes agree with its lumps.
 * FIX_RECORD_COUNT measures one lump, pads a partial last record and corrects the count, while
 * FIX_SPRITE_RECORD_COUNT and fix_all_record_counts apply such counting to sprites and to the
 * whole game. UPDATERECORDLENGTH rewrites a lump with longer records and updates its binsize
 * entry, and the lengthen_records functions do so for the whole game. Tests write lumps into the
 * working folder, run a step, then compare bytes, gen words, stated sizes and messages. When a
 * write or move fails, the old lump must still be there.
 */
#include "gamedata/recordcounts.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/sanity.h"
#include "gamedatatest.h"
#include "upgradelog.h"
#include "os/paths.h"
#include "support/filesizelimit.h"
#include "support/olddata.h"
#include "support/spritefiles.h"
#include "util/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// While alive, error screens (fatal ones too) are recorded and return, as
// in the fuzz harness, so a test sees what a fatal error leaves behind.
class ShownErrors {
 public:
  struct Shown {
    std::string text;
    bool fatal;
  };
  ShownErrors() : saved_(report_hooks) {
    shown_ = &errors_;
    // The lambda captures nothing and reaches the list through the static shown_. Because it
    // returns even when isfatal is true, the code under test runs on and must itself report
    // failure to its caller.
    report_hooks.SHOWERROR_INTERNAL = [](CallSite, const char* msg, bool isfatal, bool) {
      shown_->push_back({msg, isfatal});
    };
  }
  ~ShownErrors() {
    report_hooks = saved_;
    shown_ = nullptr;
  }
  // A copy would restore the hooks a second time and null shown_ while the other object was still
  // recording.
  ShownErrors(const ShownErrors&) = delete;
  ShownErrors& operator=(const ShownErrors&) = delete;

  const std::vector<Shown>& errors() const { return errors_; }

 private:
  static inline std::vector<Shown>* shown_ = nullptr;
  ReportHooks saved_;
  std::vector<Shown> errors_;
};

class RecordCountsTest : public GameDataTest {
 protected:
  std::string lump(const std::string& ext) const { return lumpprefix + ext; }
  // Closes the lazily closed files before reading, so that the bytes compared are those on disk.
  std::string bytes_of(const std::string& path) const {
    close_lazily_closed_files();
    return read_file_bytes(path);
  }
  // The binsize entry as the file states it now.
  int32_t stated_size(int32_t kind) {
    // Without dropping the cache, GETBINSIZE could answer from memory and hide an entry that was
    // never written.
    CLEAR_BINSIZE_CACHE();
    return GETBINSIZE(kind);
  }
};

// ---- FIX_RECORD_COUNT ---------------------------------------------------------------

struct CountCase {
  const char* name;
  std::optional<std::string> bytes;  // nullopt: no file
  int32_t record_size;
  // Bytes before the first record. They are left out when records are measured: 4 + 768 + 100
  // bytes with a header of 4 hold one whole record and a partial one.
  int32_t header;
  // Tells what the count means. With 0 it is the index of the last record, with -1 the number of
  // records, so count = records - 1 - offset: a single record gives 0 in the first case and 1 in
  // the second.
  int32_t offset;
  int32_t count_before;
  int32_t count_after;
  int64_t length_after;  // -1: no file
  std::vector<std::string> log_lines;
  std::vector<std::string> messages;
};

// A partial record counts as a whole one once it is padded. For 250 bytes of 80-byte records the
// file grows to 320 and the count becomes 3, the last of four. The "long by 90" in the log
// compares the file with the old count: two records would be 160 bytes. A lump that is missing,
// empty or only a header still counts as one record, and 40000 records are capped at a count of
// 32767 without touching the file.
TEST_F(RecordCountsTest, FixRecordCountMeasuresPadsAndCounts) {
  const std::string formations_250 = old_record_lump(80, 3, 0, 10);
  const std::string formations_150 = old_record_lump(80, 1, 0, 70);
  const CountCase cases[] = {
      {"seven heroes where five were counted", old_record_lump(636, 7), 636, 0, 0, 4, 6, 7 * 636, {},
       {"Adjusting record count for Lumpy lump, 5 -> 7 (diff 2)"}},
      {"250 bytes of 80-byte records", formations_250, 80, 0, 0, 1, 3, 320,
       {"fix_record_count mismatch for Lumpy lump, 250 is not evenly divisible by 80 (file long by 90 bytes)",
        "Expanded Lumpy lump to 320 bytes"},
       {"Adjusting record count for Lumpy lump, 2 -> 4 (diff 2)"}},
      {"150 bytes of 80-byte records", formations_150, 80, 0, 0, 2, 1, 160,
       {"(file short by -90 bytes)", "Expanded Lumpy lump to 160 bytes"},
       {"Adjusting record count for Lumpy lump, 3 -> 2 (diff -1)"}},
      {"a header and whole records", old_record_lump(16, 3, 16), 16, 16, 0, 2, 2, 64, {}, {}},
      {"a header and a partial record", old_record_lump(768, 1, 4, 100), 768, 4, 0, 0, 1, 4 + 2 * 768,
       {"Expanded Lumpy lump to 1536 bytes"}, {"Adjusting record count for Lumpy lump, 1 -> 2 (diff 1)"}},
      {"only the header", old_record_lump(768, 0, 4), 768, 4, 0, 3, 0, 4,
       {"fix*_record_count: quest.lmp (Lumpy) has no records/doesn't exist"},
       {"Adjusting record count for Lumpy lump, 4 -> 1 (diff -3)"}},
      {"an empty lump counted by number", std::string(), 64000, 0, -1, 3, 1, 0, {"has no records"},
       {"Adjusting record count for Lumpy lump, 3 -> 1 (diff -2)"}},
      {"no lump, counted by number", std::nullopt, 64000, 0, -1, 5, 1, -1,
       {"fix_record_count: Lumpy lump quest.lmp does not exist."}, {}},
      {"no lump, counted by last index", std::nullopt, 80, 0, 0, 5, 0, -1, {"does not exist."}, {}},
      {"more records than a 16-bit count holds", std::string(40000, 'x'), 1, 0, 0, 0, 32767, 40000,
       {"holds 40000 records, more than a game can count; counting 32768"},
       {"Adjusting record count for Lumpy lump, 1 -> 32768 (diff 32767)"}},
  };
  const std::string path = lump(".lmp");
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code err;
    // Removed through the overload with an error code, so that a file missing from the previous
    // case does not throw.
    fs::remove(path, err);
    if (c.bytes) write_file_bytes(path, *c.bytes);
    LogWatch watch;
    int32_t count = c.count_before;
    EXPECT_TRUE(FIX_RECORD_COUNT(count, c.record_size, path, "Lumpy", c.header, c.offset, errError));
    EXPECT_EQ(count, c.count_after);
    for (const std::string& line : c.log_lines) EXPECT_TRUE(watch.has(line)) << line;
    EXPECT_EQ(upgrade_log_messages(watch), c.messages);
    // A case whose length_after is not negative must also give bytes, because they are
    // dereferenced in the other branch.
    if (c.length_after < 0) {
      EXPECT_FALSE(fs::exists(path));
    } else {
      // Padding only ever appends zeros.
      const std::string after = bytes_of(path);
      ASSERT_EQ(static_cast<int64_t>(after.size()), c.length_after);
      EXPECT_EQ(after.substr(0, c.bytes->size()), *c.bytes);
      EXPECT_EQ(after.substr(c.bytes->size()), std::string(after.size() - c.bytes->size(), '\0'));
    }
  }
}

// The size comes from the game's data and is used as a divisor, so it has to be turned down before
// any measuring. The count stays at 7 and the call still returns true: the error is shown but is
// not fatal, and the upgrade goes on.
TEST_F(RecordCountsTest, RecordSizeOfZeroOrLessIsACorruptGame) {
  write_file_bytes(lump(".dt1"), old_record_lump(320, 2));
  for (int32_t size : {0, -2}) {
    SCOPED_TRACE(size);
    ShownErrors shown;
    int32_t count = 7;
    EXPECT_TRUE(FIX_RECORD_COUNT(count, size, lump(".dt1"), "Enemies", 0, 0, errError));
    EXPECT_EQ(count, 7);
    ASSERT_EQ(shown.errors().size(), 1u);
    EXPECT_EQ(shown.errors()[0].text, "Game seems to be corrupt, Enemies lump has invalid/no binsize");
    EXPECT_FALSE(shown.errors()[0].fatal);
  }
}

TEST_F(RecordCountsTest, PaddingThatCannotBeWrittenPutsTheLumpBackAndEndsTheUpgrade) {
  // A lump already past the size limit, so that not one more byte fits.
  const std::string original = old_record_lump(80, 1 << 14, 0, 10);
  write_file_bytes(lump(".for"), original);
  // Set up only after the lump has been written, as the limit would stop that write as well.
  FileSizeLimit limit;
  ASSERT_LT(limit.limit(), static_cast<int64_t>(original.size()));
  ShownErrors shown;
  int32_t count = 0;
  EXPECT_FALSE(FIX_RECORD_COUNT(count, 80, lump(".for"), "Battle Formations", 0, 0, errError));
  // On failure neither the count nor the lump may be half changed.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bytes_of(lump(".for")), original);
  ASSERT_EQ(shown.errors().size(), 1u);
  EXPECT_EQ(shown.errors()[0].text, "Impossible to upgrade game: Could not write " + lump(".for"));
  EXPECT_TRUE(shown.errors()[0].fatal);
}

// ---- Sprite types --------------------------------------------------------------------

TEST_F(RecordCountsTest, SpriteTypesCountTheirSetFileOrTheirOldLump) {
  struct SpriteCase {
    const char* name;
    int32_t sprtype;
    std::vector<std::pair<std::string, std::string>> files;  // name in the working folder, bytes
    // Each of these words is set to 9 before the call, so an expected 9 means that the call must
    // leave the word alone.
    std::vector<std::pair<int32_t, int32_t>> counts_after;   // gen word, value
    std::string log_line;
  };
  const std::string heroes = reload_lump(rgfx_tree({{0, frameset_spec(32, 40, 4, {0})},
                                                    {1, frameset_spec(32, 40, 4, {0})},
                                                    {2, frameset_spec(32, 40, 4, {0})}}));
  // A backcompat key is the old size class times 1000000 plus the old set number. Key 1000002 is
  // set 2 of the small enemies, so word 27 becomes 2, and 2000004 gives 4 in word 28. No key
  // belongs to the third class, so word 29 becomes 0.
  const std::string enemies = reload_lump(rgfx_tree(
      {{0, frameset_spec(34, 34, 4, {0})}, {1, frameset_spec(50, 50, 4, {0})}},
      {Tree{"backcompat_ids",
            {Tree{"key", 1000000 + 2, {Tree{"idx", 0}}}, Tree{"key", 2000000 + 4, {Tree{"idx", 1}}}}}}));
  // Where a sprite type has both stores, the .rgfx file is the one to count. Old enemy sizes keep
  // their word when enemies.rgfx exists, since type 10 fills them in from the same file. Backdrops
  // are counted by number, so three pages give 3, while tilesets are counted by last index, so two
  // pages give 1.
  const SpriteCase cases[] = {
      {"heroes from heroes.rgfx", 0, {{"heroes.rgfx", heroes}}, {{26, 2}}, ""},
      {"walkabouts from a pt lump with a partial record", 4, {{"quest.pt4", pt_type_lump(4, 2, 100)}}, {{30, 2}},
       "Expanded Walkabout sprites lump to 4800 bytes"},
      {"small enemies without any store", 1, {}, {{27, 0}}, "fix_recordless_lump: "},
      {"old enemy sizes wait for the enemies", 2, {{"enemies.rgfx", enemies}}, {{28, 9}}, ""},
      {"enemies count the old sizes too", 10, {{"enemies.rgfx", enemies}}, {{220, 1}, {27, 2}, {28, 4}, {29, 0}},
       ""},
      {"enemies without enemies.rgfx", 10, {}, {{220, 0}},
       "fix*_record_count: enemies.rgfx (Enemy sprites) has no records/doesn't exist"},
      {"backdrops from three pages", 9, {{"quest.mxs", page_records_lump(3)}}, {{100, 3}}, ""},
      {"no backdrops", 9, {}, {{100, 1}}, "fix_record_count: Backdrops lump quest.mxs does not exist."},
      {"tilesets from two pages", 11, {{"quest.til", page_records_lump(2)}}, {{33, 1}}, ""},
      {"tilestrips are not counted", 12, {{"quest.til", page_records_lump(2)}}, {{33, 9}}, ""},
  };
  for (const SpriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    close_lazily_closed_files();
    // Starts each case with an empty folder, since a store left by an earlier case would be
    // counted too. Open files are closed before that.
    fs::remove_all(workingdir);
    fs::create_directories(workingdir);
    for (const auto& [name, content] : c.files) write_file_bytes(game_file(name), content);
    for (const auto& [word, value] : c.counts_after) gamedata_game.gen[word] = 9;
    LogWatch watch;
    EXPECT_TRUE(FIX_SPRITE_RECORD_COUNT(c.sprtype));
    for (const auto& [word, value] : c.counts_after) EXPECT_EQ(gamedata_game.gen[word], value) << "gen(" << word << ")";
    if (!c.log_line.empty()) {
      EXPECT_TRUE(watch.has(c.log_line)) << c.log_line;
    }
  }
}

TEST_F(RecordCountsTest, MissingPtLumpIsMadeWithOneZeroRecord) {
  // A wrong count to begin with, so that the 0 below must have been written by the call.
  gamedata_game.gen[genHighestSmallEnemySprite] = 4;
  EXPECT_TRUE(FIX_SPRITE_RECORD_COUNT(1));
  EXPECT_EQ(bytes_of(lump(".pt1")), std::string(578, '\0'));
  EXPECT_EQ(gamedata_game.gen[genHighestSmallEnemySprite], 0);
  // With enemies.rgfx the old lumps are left alone.
  fs::remove(lump(".pt1"));
  write_file_bytes(game_file("enemies.rgfx"), reload_lump(rgfx_tree({})));
  EXPECT_TRUE(FIX_SPRITE_RECORD_COUNT(1));
  EXPECT_FALSE(fs::exists(lump(".pt1")));
}

// ---- The count pass ---------------------------------------------------------------------

TEST_F(RecordCountsTest, CountPassBringsEveryCountToItsLump) {
  OldGameShape shape;
  shape.heroes = 3;
  shape.enemies = 4;
  shape.items = 5;
  shape.textboxes = 6;
  shape.formations = 2;
  shape.vehicles = 3;
  shape.master_palettes = 2;
  shape.sprite_sets = 2;
  shape.backdrops = 2;
  shape.tilesets = 3;
  shape.old_sizes = false;
  write_game(old_game(shape));
  LOADGEN(lump(".gen"));
  // The game is written twice. The first one has right counts and supplies the expected values,
  // and the second has the same lumps with stale counts for the pass to correct.
  const auto counted = gamedata_game.gen;
  shape.stale_counts = true;
  write_game(old_game(shape));
  LOADGEN(lump(".gen"));
  // Makes sure the second game's counts really are wrong, as the test would prove nothing
  // otherwise.
  ASSERT_NE(gamedata_game.gen[genHighestItem], counted[genHighestItem]);

  ASSERT_TRUE(fix_all_record_counts());
  for (int32_t word : {26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 55, 56, 79, 80, 81, 82, 83, 84, 100,
                       172, 220}) {
    EXPECT_EQ(gamedata_game.gen[word], counted[word]) << "gen(" << word << ")";
  }
  // Attacks are only ever raised.
  EXPECT_EQ(gamedata_game.gen[genHighestAttack], counted[genHighestAttack] + 1);
}

TEST_F(RecordCountsTest, CountPassRaisesAttacksToTheDt6Records) {
  struct AttackCase {
    const char* name;
    std::optional<int32_t> dt6_bytes;
    int32_t before, after;
    std::vector<std::string> messages;
  };
  // The 250 bytes round up to four records, so the last index is 3 while the message gives the
  // number, 4. A count of 5 is already higher and is kept, and without a .dt6 there is nothing to
  // compare with.
  const AttackCase cases[] = {
      {"a partial record counts", 250, 1, 3, {"Increasing number of attacks from 2 to 4"}},
      {"never lowered", 250, 5, 5, {}},
      {"no .dt6", std::nullopt, 2, 2, {}},
  };
  for (const AttackCase& c : cases) {
    SCOPED_TRACE(c.name);
    close_lazily_closed_files();
    fs::remove_all(workingdir);
    fs::create_directories(workingdir);
    if (c.dt6_bytes) write_file_bytes(lump(".dt6"), std::string(static_cast<size_t>(*c.dt6_bytes), '\1'));
    gamedata_game.gen[genVersion] = 21;
    gamedata_game.gen[genHighestAttack] = c.before;
    LogWatch watch;
    ASSERT_TRUE(fix_all_record_counts());
    EXPECT_EQ(gamedata_game.gen[genHighestAttack], c.after);
    // The empty folder makes other counts change and log as well, so only the messages about
    // attacks are compared.
    std::vector<std::string> attack_messages;
    for (const std::string& m : upgrade_log_messages(watch))
      if (m.find("attacks") != std::string::npos) attack_messages.push_back(m);
    EXPECT_EQ(attack_messages, c.messages);
  }
}

TEST_F(RecordCountsTest, CountPassConditions) {
  // Heroes kept in heroes.reld are not counted from ".dt0".
  write_file_bytes(game_file("heroes.reld"), "");
  write_file_bytes(lump(".dt0"), old_record_lump(636, 4));
  // Data older than version 5 has 100 palettes whatever ".pal" holds.
  write_file_bytes(lump(".pal"), old_record_lump(16, 3, 16));
  gamedata_game.gen[genVersion] = 4;
  gamedata_game.gen[genHighestHero] = 1;
  // With timing on, the pass announces itself, and that message has to come before those of the
  // single lumps.
  gamedata_run.time_upgrade = true;
  LogWatch watch;
  ASSERT_TRUE(fix_all_record_counts());
  EXPECT_EQ(gamedata_game.gen[genHighestHero], 1);
  EXPECT_EQ(gamedata_game.gen[genHighestPalette], 99);
  ASSERT_FALSE(upgrade_log_messages(watch).empty());
  EXPECT_EQ(upgrade_log_messages(watch)[0], "Updating record counts");

  // With heroes.reld gone and the version at 5, both exceptions end. The four records of ".dt0"
  // give a highest hero of 3, and the three palettes after the 16-byte header give 2.
  fs::remove(game_file("heroes.reld"));
  gamedata_game.gen[genVersion] = 5;
  ASSERT_TRUE(fix_all_record_counts());
  EXPECT_EQ(gamedata_game.gen[genHighestHero], 3);
  EXPECT_EQ(gamedata_game.gen[genHighestPalette], 2);
}

// A hero count beyond what heroes.reld and ".dt0" hold would have every hero
// pass write blank heroes up to it: it comes down to the stored heroes.
TEST_F(RecordCountsTest, CountPassBoundsTheHeroesByTheStoredOnes) {
  struct HeroCase {
    const char* name;
    std::optional<Tree> reld;         // nullopt: no heroes.reld
    std::optional<int32_t> dt0_bytes;  // nullopt: no ".dt0" (records of 636 bytes)
    int32_t before, after;
  };
  // The highest valid id is 2. A negative id is passed over, and so is the 90, because its node is
  // not a "hero".
  const Tree two_of_three{"heroes", {Tree{"hero", 0}, Tree{"hero", 2}, Tree{"hero", -4}, Tree{"odd", 90}}};
  // The limit is the higher of the two stores. For 636 * 4 + 10 bytes ".dt0" has five records, the
  // last being 4, which beats the 2 of heroes.reld. The count only ever comes down: 1 stays 1
  // although hero 2 is stored.
  const HeroCase cases[] = {
      {"no store at all holds one hero", std::nullopt, std::nullopt, 28783, 0},
      {"heroes.reld's highest hero", two_of_three, std::nullopt, 28783, 2},
      {".dt0 holds more (a short last record counts)", two_of_three, 636 * 4 + 10, 28783, 4},
      {"an empty document holds one", Tree{"heroes"}, std::nullopt, 500, 0},
      {"a count within the stores is kept", two_of_three, std::nullopt, 1, 1},
  };
  for (const HeroCase& c : cases) {
    SCOPED_TRACE(c.name);
    close_lazily_closed_files();
    fs::remove_all(workingdir);
    fs::create_directories(workingdir);
    // Only the eleventh entry matters here. It states the 636 bytes by which ".dt0" is measured.
    write_file_bytes(workingdir + "/binsize.bin", binsize_lump({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 636}));
    CLEAR_BINSIZE_CACHE();
    if (c.reld) write_file_bytes(game_file("heroes.reld"), reload_lump(*c.reld));
    if (c.dt0_bytes) write_file_bytes(lump(".dt0"), std::string(static_cast<size_t>(*c.dt0_bytes), '\1'));
    gamedata_game.gen[genVersion] = 21;
    gamedata_game.gen[genHighestHero] = c.before;
    ASSERT_TRUE(fix_all_record_counts());
    EXPECT_EQ(gamedata_game.gen[genHighestHero], c.after);
  }
}

// ---- UPDATERECORDLENGTH ------------------------------------------------------------------

struct LengthCase {
  const char* name;
  int32_t kind;
  int32_t old_size;      // stated in binsize.bin
  std::optional<std::string> bytes;  // nullopt: no lump
  int32_t header;
  // Leaves the binsize entry as it was. The ".n" lumps of all maps share one entry, so changing it
  // after the first map would make the other maps' lumps look long enough already, and they would
  // be skipped.
  bool keep_size;
  std::string expected;  // the lump afterwards
  int32_t stated_after;
  std::vector<std::string> messages;
  std::string log_line;
};

// The size stated in binsize.bin is compared with the current one, and only a smaller size leads
// to any change. Every record is then copied to its new place with its own bytes first. In the
// 64-byte case a last record of 10 bytes is first completed to 64, then lengthened to 84 like the
// rest. A size of 0 or less can't locate records, so the lump is left alone and just the entry is
// corrected.
TEST_F(RecordCountsTest, UpdateRecordLengthLengthensEveryRecord) {
  const LengthCase cases[] = {
      {"three records of 20 bytes", binSONGDATA, 20, old_record_lump(20, 3), 0, false,
       lengthened_record_lump(20, 3, 32), 32, {"quest.lmp record size = 32"}, ""},
      {"a 7-byte header kept, size entry left alone", binN, 30, old_record_lump(30, 2, 7), 7, true,
       lengthened_record_lump(30, 2, 38, 7), 30, {"quest.lmp record size = 38"}, ""},
      {"a short last record completed", binSTF, 64, old_record_lump(64, 2, 0, 10), 0, false,
       lengthened_record_lump(64, 2, 84, 0, 10), 84, {"quest.lmp record size = 84"},
       "updaterecordslength: last record of quest.lmp is 10 bytes, expected 64. Extending."},
      {"an odd size keeps every record in place", binSAY, 21, old_record_lump(21, 3, 0, 5), 0, false,
       lengthened_record_lump(21, 3, 422, 0, 5), 422, {"quest.lmp record size = 422"}, "is 5 bytes, expected 21"},
      {"a negative size rewrites nothing", binSAY, -2, old_record_lump(20, 2), 0, false, old_record_lump(20, 2), 422,
       {"quest.lmp record size = 422"}, ""},
      {"a size of 0 rewrites nothing", binATTACK, 0, old_record_lump(20, 2), 0, false, old_record_lump(20, 2), 616,
       {"quest.lmp record size = 616"}, ""},
      {"no lump, only the size", binITM, 200, std::nullopt, 0, false, "", 480, {"quest.lmp record size = 480"}, ""},
      {"the same size", binSAY, 422, old_record_lump(422, 2), 0, false, old_record_lump(422, 2), 422, {}, ""},
      {"a larger size never shrinks", binSAY, 500, old_record_lump(500, 2), 0, false, old_record_lump(500, 2), 500, {},
       ""},
  };
  const std::string path = lump(".lmp");
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    close_lazily_closed_files();
    std::error_code err;
    fs::remove(path, err);
    std::vector<int32_t> sizes;
    // Every other entry states its current size, so the kind under test is the only one out of
    // date.
    for (int32_t k = 0; k < kBinsizeEntries; ++k) sizes.push_back(k == c.kind ? c.old_size : CURBINSIZE(k));
    write_file_bytes(game_file("binsize.bin"), binsize_lump(sizes));
    CLEAR_BINSIZE_CACHE();
    if (c.bytes) write_file_bytes(path, *c.bytes);
    LogWatch watch;
    EXPECT_TRUE(UPDATERECORDLENGTH(path, c.kind, c.header, c.keep_size));
    EXPECT_EQ(upgrade_log_messages(watch), c.messages);
    if (!c.log_line.empty()) {
      EXPECT_TRUE(watch.has(c.log_line)) << c.log_line;
    }
    if (c.bytes) {
      EXPECT_EQ(bytes_of(path), c.expected);
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
    // The temporary file must be gone after each case, whether or not the lump was rewritten.
    EXPECT_FALSE(fs::exists(path + ".resize.tmp"));
    EXPECT_EQ(stated_size(c.kind), c.stated_after);
  }
}

// The lump is 400 * 4096 bytes and would grow to 422 * 4096, so writing the new one hits the
// limit. The old lump has to come back under its own name, and the entry must still say 400. If it
// already said 422, the old records would be read at the wrong places.
TEST_F(RecordCountsTest, UpdateRecordLengthThatCannotWritePutsTheOldLumpBack) {
  write_file_bytes(game_file("binsize.bin"), old_binsize_lump(13));
  const std::string original = old_record_lump(400, 1 << 12);
  write_file_bytes(lump(".say"), original);
  FileSizeLimit limit;
  ASSERT_LT(limit.limit(), static_cast<int64_t>(original.size()));
  ShownErrors shown;
  EXPECT_FALSE(UPDATERECORDLENGTH(lump(".say"), binSAY, 0, false));
  EXPECT_EQ(bytes_of(lump(".say")), original);
  EXPECT_FALSE(fs::exists(lump(".say.resize.tmp")));
  EXPECT_EQ(stated_size(binSAY), 400);
  ASSERT_EQ(shown.errors().size(), 1u);
  EXPECT_EQ(shown.errors()[0].text, "Impossible to upgrade game: Could not write " + lump(".say"));
  EXPECT_TRUE(shown.errors()[0].fatal);
}

TEST_F(RecordCountsTest, UpdateRecordLengthThatCannotMoveTheLumpLeavesIt) {
  write_file_bytes(game_file("binsize.bin"), old_binsize_lump(13));
  write_file_bytes(lump(".say"), old_record_lump(400, 2));
  // A folder in the way of the temporary name.
  fs::create_directories(lump(".say.resize.tmp") + "/in_the_way");
  ShownErrors shown;
  EXPECT_FALSE(UPDATERECORDLENGTH(lump(".say"), binSAY, 0, false));
  EXPECT_EQ(bytes_of(lump(".say")), old_record_lump(400, 2));
  // The entry is changed only after the lump, so a failed move leaves the two in agreement.
  EXPECT_EQ(stated_size(binSAY), 400);
  ASSERT_EQ(shown.errors().size(), 1u);
  EXPECT_EQ(shown.errors()[0].text, "Impossible to upgrade game: Could not move " + lump(".say"));
}

using RecordCountsDeathTest = RecordCountsTest;

// No ShownErrors is alive here, so the fatal error follows its real path and ends the process with
// code 1. The two tests above show what is left behind when it returns instead.
TEST_F(RecordCountsDeathTest, FailedMoveEndsTheProgram) {
  write_file_bytes(game_file("binsize.bin"), old_binsize_lump(13));
  write_file_bytes(lump(".say"), old_record_lump(400, 2));
  fs::create_directories(lump(".say.resize.tmp") + "/in_the_way");
  // The block runs in a child process, so the hooks it changes stay as they were in the test
  // itself. The expected text is matched against the child's stderr, which is why its output is
  // sent there first.
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        debug_hooks = default_debug_hooks;
        UPDATERECORDLENGTH(lump(".say"), binSAY, 0, false);
      },
      testing::ExitedWithCode(1), "Impossible to upgrade game: Could not move");
}

// ---- The resize pass ---------------------------------------------------------------------

TEST_F(RecordCountsTest, ResizePassLengthensAGameAtTheOldSizes) {
  OldGameShape shape;
  shape.maps = 3;
  shape.npcs_per_map = 2;
  shape.heroes = 2;
  shape.enemies = 2;
  shape.items = 3;
  shape.textboxes = 2;
  shape.shops_stuff = 2;
  write_game(old_game(shape));
  LOADGEN(lump(".gen"));
  LogWatch watch;
  // The two halves are called in this order on one game, and one watch covers both, so the list of
  // messages below also fixes the order across them.
  ASSERT_TRUE(lengthen_records_through_menus());
  ASSERT_TRUE(lengthen_records_after_menus());

  struct Lengthened {
    std::string path;
    int32_t kind;
    int32_t records;
    int32_t header;
  };
  // The record numbers must match the shape set above, as the expected bytes are built from them.
  // The three ".n" lumps are added in the loop, each with two NPC definitions behind a 7-byte
  // header.
  std::vector<Lengthened> lumps = {{lump(".dt0"), binDT0, 2, 0}, {lump(".dt1"), binDT1, 2, 0},
                                   {lump(".itm"), binITM, 3, 0}, {lump(".say"), binSAY, 2, 0},
                                   {lump(".stf"), binSTF, 2, 0}, {lump(".map"), binMAP, 3, 0}};
  for (int32_t map = 0; map < 3; ++map) lumps.push_back({MAPLUMPNAME(map, "n"), binN, 2, 7});
  for (const Lengthened& l : lumps) {
    SCOPED_TRACE(l.path);
    EXPECT_EQ(bytes_of(l.path), lengthened_record_lump(DEFBINSIZE(l.kind), l.records, CURBINSIZE(l.kind), l.header));
  }
  // Goes through every entry, not only those of the lumps compared above. The shared entry for
  // ".n" lumps must have been updated too, once all maps were done.
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind) EXPECT_EQ(stated_size(kind), CURBINSIZE(kind)) << kind;
  // Each lump reports its new size once, and the ".n" lumps do so map by map.
  const std::vector<std::string> expected = {
      "attack.bin record size = 616", "quest.stf record size = 84",   "songdata.bin record size = 32",
      "sfxdata.bin record size = 34", "quest.map record size = 760",  "menus.bin record size = 56",
      "menuitem.bin record size = 68", "quest.say record size = 422", "quest.dt0 record size = 858",
      "quest.dt1 record size = 744",  "quest.itm record size = 480",  "quest.n00 record size = 38",
      "quest.n01 record size = 38",   "quest.n02 record size = 38",   "uicolors.bin record size = 126"};
  EXPECT_EQ(upgrade_log_messages(watch), expected);
}

// A game may state more than the current 38 bytes for an NPC definition. With 50, both the entry
// and the lump must stay as they are, since cutting records down would lose the bytes past 38.
TEST_F(RecordCountsTest, ResizePassNeverLowersTheNpcSize) {
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < kBinsizeEntries; ++k) sizes.push_back(k == binN ? 50 : CURBINSIZE(k));
  write_file_bytes(game_file("binsize.bin"), binsize_lump(sizes));
  write_file_bytes(MAPLUMPNAME(0, "n"), old_record_lump(50, 2, 7));
  // The highest map is an index, so 0 means one map, the one whose ".n" lump was just written.
  gamedata_game.gen[genHighestMap] = 0;
  ASSERT_TRUE(lengthen_records_after_menus());
  EXPECT_EQ(stated_size(binN), 50);
  EXPECT_EQ(bytes_of(MAPLUMPNAME(0, "n")), old_record_lump(50, 2, 7));
}

}  // namespace
