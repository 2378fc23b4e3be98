/*
 * Runs old game data through the upgrade to the current format and compares the resulting lumps,
 * general words, preference bits and log lines. The first test upgrades whole version-0 games;
 * later ones call single parts, where upgrade_format_step(n) takes version n to n + 1. Tests share
 * gamedata_game.gen and the lump files, so each one sets the version and the highest-record words
 * its step depends on before calling it. Results are mostly read back from disk as 16-bit words,
 * after files that are still held open have been closed.
 */
#include "gamedata/historicformats.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/passwords.h"
#include "gamedata/tilemaps.h"
#include "gamedata/upgrade.h"
#include "gamedata/upgrademessages.h"
#include "blockfont.h"
#include "gfxresourcetest.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "support/oldformats.h"
#include "support/olddata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// While alive, error screens (fatal ones too) are recorded and return, so a
// test sees what a fatal error leaves behind.
class ShownErrors {
 public:
  // The hook captures nothing, so it reaches this object's list through the static shown_. That
  // pointer is shared by the class, which means only one ShownErrors may be alive at a time.
  ShownErrors() : saved_(report_hooks) {
    shown_ = &errors_;
    report_hooks.SHOWERROR_INTERNAL = [](CallSite, const char* msg, bool isfatal, bool) {
      shown_->push_back(std::string(isfatal ? "fatal: " : "") + msg);
    };
  }
  ~ShownErrors() {
    report_hooks = saved_;
    shown_ = nullptr;
  }
  // A copy would put the hooks back a second time, and shown_ would still point at the first
  // object's list.
  ShownErrors(const ShownErrors&) = delete;
  ShownErrors& operator=(const ShownErrors&) = delete;
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  static inline std::vector<std::string>* shown_ = nullptr;
  ReportHooks saved_;
  std::vector<std::string> errors_;
};

// The 16-bit words of bytes from byte `from` on.
std::vector<int32_t> words_of(const std::string& bytes, size_t from = 0) {
  std::vector<int32_t> words;
  // Low byte first, then sign-extended: the bytes FB FF give 0xFFFB, stored as -5. An odd byte at
  // the end is dropped, because both bytes of a word must exist.
  for (size_t at = from; at + 1 < bytes.size(); at += 2)
    words.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
  return words;
}

// Default record sizes with one entry replaced, for lumps whose records have another length. The
// kind isn't checked, so it must be below kBinsizeEntries.
std::vector<int32_t> old_sizes_with(int32_t kind, int32_t bytes) {
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < kBinsizeEntries; ++k) sizes.push_back(DEFBINSIZE(k));
  sizes[kind] = bytes;
  return sizes;
}

class HistoricFormatsTest : public GfxResourceTest {
 protected:
  // The base fixture goes first, since the rest builds on its setup. The run flags and general
  // words are globals, so they are set here to give each test the same start whatever ran before
  // it.
  void SetUp() override {
    GfxResourceTest::SetUp();
    use_block_font();
    fs::create_directories("tmp");
    tmpdir = fs::absolute("tmp").string() + "/";
    gamedata_run.full_upgrade = false;
    gamedata_run.time_upgrade = false;
    gamedata_run.upgrade_messages = false;
    reset_gen();
  }
  // Closing comes first because a lump may still be held open after an upgrade, with writes that a
  // direct read of the file could miss. The extension is given with its dot, as in ".map".
  std::string bytes_of(const std::string& ext) const {
    close_lazily_closed_files();
    return read_file_bytes(lumpprefix + ext);
  }
};

// ---- Whole upgrades of version-0 data ------------------------------------------------

TEST_F(HistoricFormatsTest, VersionZeroDataRunsEveryFormatStepWithOrWithoutTheMapLump) {
  for (const bool with_map : {false, true}) {
    SCOPED_TRACE(with_map ? "with .map" : "without .map");
    // Without a fresh directory the second pass would find files that the first one had already
    // upgraded.
    fs::remove_all(workingdir);
    fs::create_directories(workingdir);
    OldGameShape shape;
    shape.version = 0;
    shape.maps = 3;
    shape.textboxes = 2;
    shape.attacks = 2;
    shape.formations = 2;
    const GameBuilder game = old_format_game(shape, with_map);
    write_game(game);
    // The upgrade goes by the general words in memory, so the version-0 words have to be loaded
    // from the lump before it starts.
    LOADGEN(lumpprefix + ".gen");
    LogWatch log;
    UPGRADE(false);
    const std::vector<std::string> lines = rpgfix_lines(log.text());
    std::vector<std::string> wanted = {
        "Ancient Pre-1999 format (1)", "Flushing New Text Data...", "June 18 1999 format (2)",
        "Updating Door Format...", "Enforcing default font", "rpgfix: Upgrading to customisable tile animations",
        " map 0", " map 1", " map 2", "July 8 1999 format (3)", "Zero-out un-used data in .MAP records",
        "Sept 15 2000 format (4)", "Clearing New Attack Bitsets...", "March 31 2001 format (5)",
        "Upgrading 16-color Palette Format...", "Last used palette is 1", "Formation format (6)",
        "Bumping RPG format version number from 6 to 21", "Wiping gen(199...)"};
    if (!with_map) wanted.insert(wanted.begin(), "Wow! Upgrading .RPG file from 1997");
    // Only lines from the wanted list are compared, so other log lines may come between them.
    // Order and repeats still count: a step that runs twice shows up twice in seen and fails the
    // test.
    std::vector<std::string> seen;
    for (const std::string& line : lines)
      if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) seen.push_back(line);
    EXPECT_EQ(seen, wanted) << log.text();
    // The PW1 password went straight to the hash form in format 3.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Updating PW2 password storage format"), 0);
    EXPECT_EQ(gamedata_game.gen[genVersion], 21);
    EXPECT_EQ(STORED_PASSWORD_HASH(), PASSWORDHASH("lockword"));
    // Bit 11 is set by the 1997 conversion, which runs only when the .map lump is missing.
    EXPECT_EQ(PREFBIT(11), !with_map);
    const std::vector<int32_t> map = words_of(bytes_of(".map"));
    const int32_t record_words = GETBINSIZE(binMAP) / 2;
    ASSERT_GE(map.size(), 3u * record_words);
    for (int32_t m = 0; m < 3; ++m) {
      // 1997: word 0 from gen(1 + m); old_game's pattern records otherwise, words 4-19 cleared in format 3.
      if (!with_map) {
        EXPECT_EQ(map[m * record_words], 100 + m);
      }
      // The bound of 20 is cut to the record length, so that a shorter record isn't read into the
      // next one.
      for (int32_t w = 4; w < std::min(20, record_words); ++w) EXPECT_EQ(map[m * record_words + w], 0) << m << " " << w;
      // The words start at byte 7, after the lump's header. The 1800 words are six blocks of 300,
      // and the check below reads the fourth block, words 900 to 1199.
      const std::vector<int32_t> npcs = words_of(read_file_bytes(game_file(std::string("quest.l0") + char('0' + m))), 7);
      ASSERT_EQ(npcs.size(), 1800u);
      for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(npcs[900 + i], with_map ? i % 4 : 2) << m << " " << i;
    }
  }
}

// ---- The element count, the bump, passwords and the wipe ------------------------------

TEST_F(HistoricFormatsTest, ElementCountByFixBitAndValue) {
  struct Case {
    bool fixed;
    int32_t before, after;
    bool notice;
  };
  // With fix bit 20 clear, the count becomes 16 whatever it was. With the bit set, a count of zero
  // or less is reset to 64 with a notice, and a positive one such as 7 is kept.
  for (const Case c : {Case{false, 5, 16, false}, Case{false, 0, 16, false}, Case{true, 0, 64, true},
                       Case{true, -3, 64, true}, Case{true, 7, 7, false}}) {
    // Written again for each case, because the call under test leaves bit 20 set.
    write_game(GameBuilder().add_lump("fixbits.bin", fixbits_lump(c.fixed ? std::vector<int32_t>{20} : std::vector<int32_t>{})));
    gamedata_game.gen[genNumElements] = c.before;
    LogWatch log;
    upgrade_element_count();
    EXPECT_EQ(gamedata_game.gen[genNumElements], c.after) << c.before;
    EXPECT_TRUE(GETFIXBIT(20));
    EXPECT_EQ(log.has("genNumElements was invalid: " + std::to_string(c.before) + ". Resetting to 64"), c.notice)
        << log.text();
  }
}

TEST_F(HistoricFormatsTest, PasswordStorageByFormWord) {
  struct Case {
    int32_t form;
    const char* message;  // "" none
  };
  // The form word selects the conversion: below 256 the PW2 words are read, at 256 the PW3 words,
  // and from 257 on nothing is touched.
  for (const Case c : {Case{255, "Updating PW2 password storage format"}, Case{0, "Updating PW2 password storage format"},
                       Case{256, "Updating PW3 password storage format"}, Case{257, ""}, Case{300, ""}}) {
    reset_gen();
    put_gen_words(c.form == 256 ? pw3_words("gatekey", 12) : pw2_words("gatekey", 12));
    // Set after the password words, so that the case's own form wins over any value they bring
    // along.
    gamedata_game.gen[genPassword0] = c.form;
    // A marker value: if a conversion ran by mistake on a form of 257 or more, it would be
    // overwritten.
    if (c.form >= 257) gamedata_game.gen[genPassword2] = 1234;
    LogWatch log;
    upgrade_password_storage();
    EXPECT_EQ(rpgfix_lines(log.text()), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.form;
    if (c.form >= 257) {
      EXPECT_EQ(gamedata_game.gen[genPassword0], c.form);
      EXPECT_EQ(gamedata_game.gen[genPassword2], 1234);
    } else {
      EXPECT_EQ(gamedata_game.gen[genPassword0], kPasswordHashForm);
      EXPECT_EQ(STORED_PASSWORD_HASH(), PASSWORDHASH("gatekey")) << c.form;
    }
  }
}

TEST_F(HistoricFormatsTest, TheUpperWordsAreWipedOnceAndLaterVersionsOnlyBump) {
  // Only bit 20 is set, so bit 24 is clear and the first wipe runs. That wipe sets bit 24, which
  // is why the second call leaves the 5 in word 300 alone.
  write_game(GameBuilder().add_lump("fixbits.bin", fixbits_lump({20})));
  // Filled from 190 so that both sides of the border hold data: word 198 must survive and word 199
  // is the first one wiped.
  for (int32_t i = 190; i < kGenSize; ++i) gamedata_game.gen[i] = i;
  wipe_upper_general_words();
  EXPECT_EQ(gamedata_game.gen[198], 198);
  EXPECT_TRUE(std::all_of(gamedata_game.gen.begin() + 199, gamedata_game.gen.end(), [](int32_t w) { return w == 0; }));
  EXPECT_TRUE(GETFIXBIT(24));
  gamedata_game.gen[300] = 5;
  wipe_upper_general_words();
  EXPECT_EQ(gamedata_game.gen[300], 5);

  // Versions 6 and 20 are past the format steps, so they give one bump line and nothing else.
  // Version 21 is current, and 25 must not be lowered.
  for (const int32_t version : {6, 20, 21, 25}) {
    gamedata_game.gen[genVersion] = version;
    LogWatch log;
    ASSERT_TRUE(upgrade_historic_formats());
    const std::vector<std::string> lines = rpgfix_lines(log.text());
    if (version < 21)
      EXPECT_EQ(lines, std::vector<std::string>{"Bumping RPG format version number from " + std::to_string(version) +
                                                " to 21"});
    else
      EXPECT_EQ(lines, std::vector<std::string>{});
    EXPECT_EQ(gamedata_game.gen[genVersion], std::max(version, 21));
  }
}

// ---- Format steps -----------------------------------------------------------------------

TEST_F(HistoricFormatsTest, Format1ClearsTheListedTextBoxPositionsAndKeepsEveryOtherByte) {
  // The step has to follow the record length given in binsize.bin: the same bytes are cleared
  // within each record, whether it has 400 or 422 bytes.
  for (const int32_t record_bytes : {400, 422}) {
    SCOPED_TRACE(record_bytes);
    const std::string before = old_say_lump(3, record_bytes);
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump(old_sizes_with(binSAY, record_bytes)))
                   .add_lump("quest.say", before));
    gamedata_game.gen[genHighestTextbox] = 2;
    gamedata_game.gen[genHighestHero] = 3;
    gamedata_game.gen[genVersion] = 0;
    ASSERT_TRUE(upgrade_format_step(0));
    EXPECT_EQ(gamedata_game.gen[genVersion], 1);
    const std::string after = bytes_of(".say");
    ASSERT_EQ(after.size(), before.size());
    const std::vector<uint8_t> mask = format1_cleared_mask(record_bytes);
    for (size_t b = 0; b < after.size(); ++b) {
      const uint8_t m = mask[b % record_bytes];
      // Mask bits that are set are the ones cleared: with a mask of 0x0F, a byte 0x5A becomes
      // 0x50. The mask covers one record and is applied anew to each.
      ASSERT_EQ(static_cast<uint8_t>(after[b]), static_cast<uint8_t>(before[b]) & ~m)
          << "record " << b / record_bytes << " byte " << b % record_bytes;
    }
    // The fixture holds data where format 1 clears.
    EXPECT_NE(static_cast<uint8_t>(before[331]), 0);
    // If these bytes were zero beforehand, the comparison above would pass even when the step
    // cleared nothing.
    EXPECT_NE(static_cast<uint8_t>(before[348]) & 0x0F, 0);
  }
}

TEST_F(HistoricFormatsTest, Format2MovesDoorsSetsTheFontAndTileAnimationsAndTile158) {
  struct Case {
    const char* name;
    bool with_dor;
    bool bad_header;
  };
  for (const Case c : {Case{"with .dor", true, false}, Case{"without .dor", false, false}, Case{"bad .dor", true, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(workingdir);
    fs::create_directories(workingdir);
    GameBuilder game;
    game.add_lump("quest.t00", old_tile_layer_lump(20, 12)).add_lump("quest.t01", old_tile_layer_lump(16, 10));
    if (c.with_dor) game.add_lump("quest.dor", old_dor_lump(c.bad_header));
    write_game(game);
    gamedata_game.gen[genVersion] = 1;
    gamedata_game.gen[genHighestMap] = 1;
    gamedata_game.gen[genHighestTileset] = 2;
    // The bad header case ends in a fatal error, which has to return here for the test to go on.
    ShownErrors shown;
    const bool ok = upgrade_format_step(1);
    if (c.bad_header) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(shown.errors(), std::vector<std::string>{"fatal: No doors (bad header)"});
      EXPECT_FALSE(fs::exists(lumpprefix + ".dox"));
      // The step stopped at the doors, so there is no converted data for the checks below.
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(gamedata_game.gen[genVersion], 2);
    const std::vector<int32_t> dox = words_of(bytes_of(".dox"));
    ASSERT_EQ(dox.size(), 6000u);
    const std::vector<int16_t> dor = old_dor_words();
    // Without a .dor lump the step still writes a full .dox, with all 6000 words zero.
    for (size_t i = 0; i < 6000; ++i) ASSERT_EQ(dox[i], c.with_dor ? dor[i] : 0) << i;

    std::vector<int32_t> font;
    GETDEFAULTFONT(font);
    std::vector<int32_t> saved(1024, 0);
    XBLOAD(lumpprefix + ".fnt", saved, "no font");
    // Both sides are cut to 16 bits, so a word loaded as negative equals the same bits held as a
    // positive number.
    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(saved[i] & 0xFFFF, font[i] & 0xFFFF) << i;

    const std::vector<int32_t> tap = words_of(bytes_of(".tap"));
    // Highest tileset 2 means three records, each with two patterns of 20 words. The second
    // pattern of tileset 2 starts at word 40 * 2 + 20 = 100.
    ASSERT_EQ(tap.size(), 3u * 40);
    const std::vector<int32_t> pattern = {112, 0, 5, 3, 5, 4, 0, 0, 0, 0, 0, 3, 1, 3, 1, 0, 0, 0, 0, 0};
    for (size_t t = 0; t < 3; ++t)
      for (size_t p = 0; p < 2; ++p)
        EXPECT_EQ(std::vector<int32_t>(tap.begin() + 40 * t + 20 * p, tap.begin() + 40 * t + 20 * p + 20), pattern);

    for (const auto& [name, wide, high] : {std::tuple{"quest.t00", 20, 12}, std::tuple{"quest.t01", 16, 10}}) {
      TileMap before, after;
      // The step changed the tile layers in place, so an untouched copy is written under another
      // name for the comparison. Writing it leaves the upgraded lumps where they are.
      write_game(GameBuilder().add_lump("original", old_tile_layer_lump(wide, high)));
      LOADTILEMAP(before, game_file("original"));
      LOADTILEMAP(after, game_file(name));
      ASSERT_EQ(after.data.size(), before.data.size());
      for (size_t i = 0; i < after.data.size(); ++i)
        ASSERT_EQ(after.data[i], before.data[i] == 158 ? 206 : before.data[i]) << name << " " << i;
    }
  }
}

TEST_F(HistoricFormatsTest, Format3ClearsMapGarbageOnlyWhereThereIsSomeAndConvertsPw1) {
  const int32_t words = DEFBINSIZE(binMAP) / 2;
  std::vector<std::vector<int16_t>> records(3, std::vector<int16_t>(words, 0));
  // Each word holds its index plus one, so words outside 4 to 19 also have values that a too wide
  // clearing would destroy.
  for (int32_t w = 0; w < words; ++w) records[0][w] = static_cast<int16_t>(w + 1);  // garbage in 4..19
  records[1][0] = 7;                                                              // clean
  // Word 19 is the last one in the cleared range, and a single nonzero word is enough for the
  // record to count as garbage.
  records[2][19] = -1;                                                            // one garbage word
  write_game(GameBuilder().add_lump("quest.map", record_lump(words, records)));
  put_gen_words(pw1_words("oldlock", 21));
  gamedata_game.gen[genVersion] = 2;
  gamedata_game.gen[genHighestMap] = 3;  // map 3 has no record: read as zeros, not written
  LogWatch log;
  ASSERT_TRUE(upgrade_format_step(2));
  EXPECT_EQ(gamedata_game.gen[genVersion], 3);
  const std::vector<int32_t> map = words_of(bytes_of(".map"));
  // Still three records: the missing record of map 3 must not be added to the lump.
  ASSERT_EQ(map.size(), 3u * words);
  for (int32_t w = 0; w < words; ++w) {
    EXPECT_EQ(map[w], w >= 4 && w <= 19 ? 0 : w + 1) << w;
    EXPECT_EQ(map[words + w], records[1][w]);
    EXPECT_EQ(map[2 * words + w], 0);
  }
  EXPECT_TRUE(log.has("general map data garbage found and cleared for map 0"));
  EXPECT_FALSE(log.has("general map data garbage found and cleared for map 1"));
  EXPECT_TRUE(log.has("general map data garbage found and cleared for map 2"));
  EXPECT_EQ(gamedata_game.gen[genPassword0], kPasswordHashForm);
  EXPECT_EQ(STORED_PASSWORD_HASH(), PASSWORDHASH("oldlock"));

  // Refused on version 3 data.
  write_game(GameBuilder().add_lump("quest.map", record_lump(words, records)));
  LogWatch refused;
  ZERO_OUT_PRE_JULY_8_1999_GENERAL_MAP_DATA_GARBAGE();
  EXPECT_TRUE(refused.has("Sanity test: zero_out_pre_july_8_1999_general_map_data_garbage() is unsafe on games "
                          "newer than July 8 1999"));
  // The garbage was written anew and word 4 still holds 4 + 1 = 5, so the refused call changed
  // nothing there.
  EXPECT_EQ(words_of(bytes_of(".map"))[4], 5);
}

TEST_F(HistoricFormatsTest, Format4MovesBit60ToWord18AndClearsTheNewBits) {
  write_game(GameBuilder().add_lump("quest.dt6", old_dt6_lump(3)));
  const std::vector<int32_t> before = words_of(bytes_of(".dt6"));
  gamedata_game.gen[genVersion] = 3;
  gamedata_game.gen[genHighestAttack] = 2;
  // Bits 6 and 7 must be cleared by the step. Bit 8 is set as well, to show that the clearing ends
  // there.
  SETPREFBIT(6, true);
  SETPREFBIT(7, true);
  SETPREFBIT(8, true);
  ASSERT_TRUE(upgrade_format_step(3));
  EXPECT_EQ(gamedata_game.gen[genVersion], 4);
  const std::vector<int32_t> after = words_of(bytes_of(".dt6"));
  ASSERT_EQ(after.size(), before.size());
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t w = 0; w < 40; ++w) {
      int32_t want = before[40 * r + w];
      if (w == 18) want = r % 2 == 0 ? 1 : 0;  // bit 60 set in even records
      // The cast is needed because words_of gives signed words: 0xFFFB is read back as -5.
      if (w == 20) want = static_cast<int16_t>(0xFFFB);
      if (w == 21) want = 0x001F;
      if (w == 22) want = 0;
      // The attack bits start at word 20, so bit 60 = 3 * 16 + 12 is bit 12 of word 23, and bit 59
      // is bit 11, or 0x0800. Bit 60 is gone from here because its value now stands in word 18.
      if (w == 23) want = 0x0800;  // bit 59 alone kept
      EXPECT_EQ(after[40 * r + w], want) << r << " " << w;
    }
  }
  EXPECT_FALSE(PREFBIT(6));
  EXPECT_FALSE(PREFBIT(7));
  EXPECT_TRUE(PREFBIT(8));
}

TEST_F(HistoricFormatsTest, Format5FindsTheLastUsedPaletteAndWritesTheHeaderedLump) {
  // Palette b is zero except for its last word, so a search that skipped part of a palette would
  // take it for unused.
  const OldPalette zero{}, a{1, 2, 3, 4, 5, 6, 7, 8}, b{0, 0, 0, 0, 0, 0, 0, -9};
  struct Case {
    const char* name;
    std::vector<OldPalette> palettes;
    int32_t trailing_zero;
    int32_t highest;  // gen(38) before
    int32_t last;
  };
  const Case cases[] = {
      {"all zero", {zero, zero}, 2, 3, 3},
      {"only palette 0", {a}, 3, 3, 0},
      {"trailing zeros", {a, b}, 4, 5, 1},
      {"gen(38) past the file", {a, b}, 0, 40, 1},
      {"gen(38) past the buffer", {a}, 0, 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_game(GameBuilder().add_lump("quest.pal", old_bsave_pal_lump(c.palettes, c.trailing_zero)));
    gamedata_game.gen[genVersion] = 4;
    gamedata_game.gen[genHighestPalette] = c.highest;
    // Cleared first, so that the check below proves the step itself sets it.
    SETPREFBIT(28, false);
    LogWatch log;
    ASSERT_TRUE(upgrade_format_step(4));
    EXPECT_EQ(gamedata_game.gen[genVersion], 5);
    EXPECT_EQ(gamedata_game.gen[genHighestPalette], c.last);
    EXPECT_TRUE(log.has("rpgfix:Last used palette is " + std::to_string(c.last))) << log.text();
    EXPECT_TRUE(PREFBIT(28));
    const std::vector<int32_t> pal = words_of(bytes_of(".pal"));
    // An 8-word header comes before last + 1 palettes of 8 words: with last = 1 that makes 8 * 3 =
    // 24 words. Palette i therefore starts at word 8 * (i + 1).
    ASSERT_EQ(pal.size(), 8u * (c.last + 2));
    EXPECT_EQ(std::vector<int32_t>(pal.begin(), pal.begin() + 8), (std::vector<int32_t>{4444, c.last, 0, 0, 0, 0, 0, 0}));
    for (int32_t i = 0; i <= c.last; ++i)
      for (int32_t k = 0; k < 8; ++k)
        ASSERT_EQ(pal[8 * (i + 1) + k], i < static_cast<int32_t>(c.palettes.size()) ? c.palettes[i][k] : 0) << i;
  }
}

TEST_F(HistoricFormatsTest, Format5WithoutAUsableOldPaletteLumpIsFatal) {
  source_game = "/games/old.rpg";
  // The missing lump has to be tried first, since a quest.pal written by the other pass would
  // still be there.
  for (const bool present : {false, true}) {
    write_game(GameBuilder());
    // Forty bytes of value 1 don't form a valid header, so the lump exists but is refused with the
    // longer message.
    if (present) write_game(GameBuilder().add_lump("quest.pal", std::string(40, '\1')));
    gamedata_game.gen[genVersion] = 4;
    ShownErrors shown;
    EXPECT_FALSE(upgrade_format_step(4));
    EXPECT_EQ(shown.errors(), std::vector<std::string>{std::string("fatal: 16-color palettes missing from /games/old.rpg") +
                                                       (present ? " (bad header)" : "")});
  }
  // source_game is a global, emptied here so that the path doesn't reach later tests.
  source_game.clear();
}

TEST_F(HistoricFormatsTest, Format6ClearsFormationWords34And35) {
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? ".for present" : ".for missing");
    fs::remove_all(workingdir);
    fs::create_directories(workingdir);
    write_game(present ? GameBuilder().add_lump("quest.for", old_for_lump(2)) : GameBuilder());
    // For a missing .for, the step is expected to create both records of 40 words, filled with
    // zeros.
    const std::vector<int32_t> before = present ? words_of(bytes_of(".for")) : std::vector<int32_t>(80, 0);
    gamedata_game.gen[genVersion] = 5;
    gamedata_game.gen[genHighestFormation] = 1;
    ASSERT_TRUE(upgrade_format_step(5));
    EXPECT_EQ(gamedata_game.gen[genVersion], 6);
    const std::vector<int32_t> after = words_of(bytes_of(".for"));
    ASSERT_EQ(after.size(), 80u);
    // Over two records this covers words 34, 35, 74 and 75; all others must be unchanged.
    for (int32_t w = 0; w < 80; ++w) EXPECT_EQ(after[w], w % 40 == 34 || w % 40 == 35 ? 0 : before[w]) << w;
  }
}

TEST_F(HistoricFormatsTest, The1997ConversionGivesMapsPast498NoWord) {
  write_game(GameBuilder());
  gamedata_game.gen[genHighestMap] = 500;
  // Map m takes its first word from general word m + 1. Each word holds its own index, so map 0
  // gets 1 and map 498 gets 499.
  for (int32_t i = 1; i < kGenSize; ++i) gamedata_game.gen[i] = i;
  LogWatch log;
  UPGRADE_1997();
  const int32_t words = GETBINSIZE(binMAP) / 2;
  const std::vector<int32_t> map = words_of(bytes_of(".map"));
  ASSERT_EQ(map.size(), 501u * words);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[498 * words], 499);
  // Map 499 would need general word 500, which the conversion doesn't hand out, so this record and
  // the next one start with zero.
  EXPECT_EQ(map[499 * words], 0);
  EXPECT_EQ(map[500 * words], 0);
  // The last word handed to a map is cleared after it has been moved.
  EXPECT_EQ(gamedata_game.gen[499], 0);
  EXPECT_TRUE(log.has("maps from 499 on have no general data word")) << log.text();
  EXPECT_TRUE(PREFBIT(11));
}

}  // namespace
