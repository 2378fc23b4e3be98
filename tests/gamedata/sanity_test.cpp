/*
 * Runs the checks made on a loaded game against small made-up games and looks at where each
 * problem is reported: the log, an error screen, the future-version screen or a script pop-up. The
 * fixture swaps the last two hooks for recorders that append to shared lists. SetUp empties those
 * lists, but within a test they keep growing, so later counts include earlier calls.
 */
#include "gamedata/sanity.h"

#include "gamedata/maplumps.h"
#include "gamedata/texthelpers.h"
#include "gamedatatest.h"
#include "gfx/drawing.h"
#include "os/folders.h"
#include "os/workingdir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Filled by the recorders below. They are globals and outlive a test, so without the clearing in
// SetUp one test would count another's warnings.
std::vector<std::string> warning_screens;
std::vector<std::string> pop_warnings;

void record_warning_screen(const std::string& text) { warning_screens.push_back(text); }
void record_pop_warning(const std::string& text) { pop_warnings.push_back(text); }

// Record sizes of this engine, with one entry changed.
std::vector<int32_t> sizes_with(int32_t entry, int32_t size) {
  std::vector<int32_t> sizes;
  for (int32_t e = 0; e < kBinsizeEntries; ++e) sizes.push_back(e == entry ? size : CURBINSIZE(e));
  return sizes;
}

class SanityTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    sanity_hooks = {.show_future_warning = record_warning_screen, .POP_WARNING = record_pop_warning};
    warning_screens.clear();
    pop_warnings.clear();
    source_game = "/games/quest.rpg";
    // Version 6 and up must have a binsize.bin, so a test about older games has to lower this
    // itself.
    gamedata_game.gen[genVersion] = 21;
  }
  GameBuilder current_game() {
    GameBuilder game;
    // Entry 0 is replaced by its own size, which leaves the table unchanged.
    game.add_lump("binsize.bin", binsize_lump(sizes_with(0, CURBINSIZE(0))));
    return game;
  }
};

TEST_F(SanityTest, CurrentGamePassesQuietly) {
  // Bit 30 is the highest fix bit accepted without a warning; a later test shows 31 being
  // reported.
  write_game(current_game().add_lump("fixbits.bin", fixbits_lump({0, 30})));
  gamedata_game.gen[genNumElements] = 64;
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(warning_screens.empty());
  EXPECT_TRUE(error_screens.empty());
  EXPECT_EQ(gamedata_game.gen[genNumElements], 64);
}

TEST_F(SanityTest, NewerRecordSizesWarnOncePerGame) {
  LogWatch log;
  // Items of 500 bytes, and fix bit 40 (bit 0 of byte 5).
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump(sizes_with(binITM, 500)))
                 .add_lump("fixbits.bin", bytes({0, 0, 0, 0, 0, 1})));
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(log.has("getbinsize(12) = 500, but curbinsize = 480"));
  EXPECT_TRUE(log.has("Unknown fixbit 40 set"));
  // The item size and the fix bit are two separate findings, each with its own log line, but
  // together they give one warning.
  EXPECT_EQ(log_count("Unsupported RPG file!"), 1);
  ASSERT_EQ(warning_screens.size(), 1u);
  EXPECT_NE(warning_screens[0].find(HILITE("Unsupported RPG File", drawing_hooks.uilook(13))), std::string::npos);
  EXPECT_NE(warning_screens[0].find("be aware that some things might not work right..."), std::string::npos);

  // Another game in the same run gets its own warning.
  source_game = "/games/other.rpg";
  // The files are the same as before. Only source_game differs, and that is enough for a second
  // warning.
  RPG_SANITY_CHECKS();
  EXPECT_EQ(warning_screens.size(), 2u);
}

TEST_F(SanityTest, LongBinsizeFileIsNotCompared) {
  LogWatch log;
  // The 13 known entries take 26 bytes and the added word makes 28. The length alone brings the
  // warning and skips the comparison, so the item size of 900 is not logged.
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump(sizes_with(binITM, 900)) + le16(2)));
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(log.has("binsize.bin length 28"));
  EXPECT_FALSE(log.has("getbinsize("));
  EXPECT_EQ(warning_screens.size(), 1u);
}

TEST_F(SanityTest, MissingBinsizeIsCorruptFromVersion6) {
  // No game is written in this test, so binsize.bin is absent. Version 5 may lack it, while from
  // version 6 its absence is an error and not a sign of a newer game.
  gamedata_game.gen[genVersion] = 5;
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(error_screens.empty());
  EXPECT_TRUE(warning_screens.empty());

  gamedata_game.gen[genVersion] = 6;
  RPG_SANITY_CHECKS();
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("This game is corrupt: binsize.bin lump is missing."), std::string::npos);
  EXPECT_TRUE(warning_screens.empty());
}

TEST_F(SanityTest, FixbitFilesAreExaminedToTheirLastByte) {
  // Three full bytes are bits 0 to 23, all of them known.
  write_game(current_game().add_lump("fixbits.bin", bytes({0xFF, 0xFF, 0xFF})));
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(warning_screens.empty());

  LogWatch log;
  // The top bit of byte 3 is bit 3 * 8 + 7 = 31, the first unknown one. It is also the last bit in
  // the file, so a loop that ended early would miss it.
  write_game(current_game().add_lump("fixbits.bin", bytes({0, 0, 0, 0x80})));
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(log.has("Unknown fixbit 31 set"));
  EXPECT_EQ(warning_screens.size(), 1u);
}

TEST_F(SanityTest, TooManyElementsAreCut) {
  write_game(current_game());
  gamedata_game.gen[genNumElements] = 65;
  RPG_SANITY_CHECKS();
  EXPECT_EQ(gamedata_game.gen[genNumElements], 64);
  EXPECT_EQ(warning_screens.size(), 1u);
}

TEST_F(SanityTest, ScriptArchiveHeader) {
  // tmpdir is shared by the whole program, so it is put back at the end of the test.
  const std::string saved_tmpdir = tmpdir;
  tmpdir = std::filesystem::absolute("tmp").string() + "/";
  std::filesystem::create_directories(tmpdir);

  LogWatch log;
  // Every number is exactly at its supported limit: 1, 3 and 724.
  write_game(current_game().add_lump("quest.wrp", wrp_lump(WrpHeader{true, "3S", 1, "3U", 3, 724})));
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(pop_warnings.empty());

  // The encoder version and the highest function number change, the latter to 725, one above the
  // limit.
  write_game(current_game().add_lump("quest.wrp", wrp_lump(WrpHeader{true, "3T", 1, "3U", 3, 725})));
  RPG_SANITY_CHECKS();
  EXPECT_TRUE(log.has("Future WR format: wrenc ver='3T' defs ver='3U' wrp ver=1 (supported=1) wrz ver=3 "
                      "(supported=3) max func=725 (supported=724)"));
  ASSERT_EQ(pop_warnings.size(), 1u);
  EXPECT_EQ(pop_warnings[0].rfind("This game has scripts that are not supported in this version of the TARNWICK.", 0), 0u);

  GameBuilder bad;
  bad.add_lump("wr", "not a header\n");
  // This replaces the archive with one that has no usable header, which must be reported as
  // corrupt and not as a newer format.
  ASSERT_EQ(bad.write_rpg(game_file("quest.wrp")), "");
  close_lazily_closed_files();
  RPG_SANITY_CHECKS();
  ASSERT_EQ(pop_warnings.size(), 2u);
  EXPECT_EQ(pop_warnings[1], "The scripts in this game appear to be corrupt.");
  // Script problems have their own pop-up and don't raise the future-version screen.
  EXPECT_TRUE(warning_screens.empty());
  tmpdir = saved_tmpdir;
}

TEST_F(SanityTest, FutureWarningCanBeCalledDirectly) {
  // The limit of one warning per game lies in the function itself, so direct calls are held to it
  // as well.
  FUTURE_RPG_WARNING();
  FUTURE_RPG_WARNING();
  EXPECT_EQ(warning_screens.size(), 1u);
}

// A game whose maps first..last have the lumps of these letters.
GameBuilder maps(GameBuilder game, int32_t first, int32_t last, const std::string& letters = "tpelnd") {
  for (int32_t map = first; map <= last; ++map)
    for (char letter : letters) {
      // MAPLUMPNAME returns a full path, while the builder takes bare lump names, so everything up
      // to the last slash is dropped.
      std::string name = MAPLUMPNAME(map, std::string(1, letter));
      game.add_lump(name.substr(name.rfind('/') + 1), "x");
    }
  return game;
}

TEST_F(SanityTest, MapCount) {
  // Maps 0 to 4 are complete and map 5 has only its "t" lump. That lump alone makes it count as a
  // map, and each of its other five is reported missing.
  write_game(maps(maps(GameBuilder(), 0, 4), 5, 5, "t"));
  gamedata_game.gen[genHighestMap] = 2;
  LogWatch log;
  CHECK_MAP_COUNT();
  EXPECT_EQ(gamedata_game.gen[genHighestMap], 5);
  ASSERT_EQ(error_screens.size(), 5u);
  const char* captions[] = {"passmap", "foemap", "NPC instances", "NPC definitions", "door links"};
  for (size_t k = 0; k < 5; ++k)
    EXPECT_NE(error_screens[k].find(std::string("map 5 ") + captions[k] + " is missing!"), std::string::npos);
  EXPECT_TRUE(log.has("rpgfix:Fixed number of maps from 3 to 6")) << log.text();
}

TEST_F(SanityTest, MapCountStopsAtTheFirstGap) {
  // Lumps of a map 3 left over in the working directory would fill the gap that this test needs.
  std::filesystem::remove_all(workingdir);
  write_game(maps(maps(GameBuilder(), 0, 2), 4, 4));
  gamedata_game.gen[genHighestMap] = 2;
  LogWatch log;
  CHECK_MAP_COUNT();
  // Map 4 exists but comes after the missing map 3, so the highest map stays 2 and nothing is
  // logged as fixed.
  EXPECT_EQ(gamedata_game.gen[genHighestMap], 2);
  EXPECT_FALSE(log.has("rpgfix:")) << log.text();
  EXPECT_TRUE(error_screens.empty());
}

TEST_F(SanityTest, MapLumpNames) {
  EXPECT_EQ(MAPLUMPNAME(5, "t"), lumpprefix + ".t05");
  EXPECT_EQ(MAPLUMPNAME(99, "d"), lumpprefix + ".d99");
  // Two digits fit in the extension up to map 99. From 100 on, the number becomes the file name,
  // in the working directory. A negative map still gets a name, along with an error.
  EXPECT_EQ(MAPLUMPNAME(100, "t"), workingdir + "/100.t");
  EXPECT_EQ(MAPLUMPNAME(-3, "t"), lumpprefix + ".t-3");
  EXPECT_FALSE(error_screens.empty());
}

using SanityDeathTest = SanityTest;

TEST_F(SanityDeathTest, GameWithoutMapsEndsTheProgram) {
  // The block runs in a child process, so neither its exit nor the changed debug hooks reach other
  // tests. The message is matched against the child's stderr, which is why its output is sent
  // there first.
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        debug_hooks = default_debug_hooks;
        CHECK_MAP_COUNT();
      },
      testing::ExitedWithCode(1), "Game has no maps!");
}

TEST(CommonSetOption, UpgradeModes) {
  // The return value is the number of arguments used up, with 0 for an option that isn't
  // recognized. Names are case-sensitive, so this spelling must leave the flag unset, which can
  // only be checked before the correct one sets it.
  EXPECT_EQ(COMMON_SETOPTION("Full-Upgrade", ""), 0);
  EXPECT_FALSE(gamedata_run.full_upgrade);
  EXPECT_EQ(COMMON_SETOPTION("full-upgrade", "next"), 1);
  EXPECT_TRUE(gamedata_run.full_upgrade);
  EXPECT_FALSE(gamedata_run.time_upgrade);
  EXPECT_EQ(COMMON_SETOPTION("time-upgrade", ""), 1);
  EXPECT_TRUE(gamedata_run.time_upgrade);
  EXPECT_EQ(COMMON_SETOPTION("upgrade", ""), 0);
}

}  // namespace
