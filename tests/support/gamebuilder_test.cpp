/*
 * Builds lumps with the game builder's helpers and reads them back through the engine's own
 * readers, so each round trip passes only if both sides agree on the byte layout. Whole games go
 * through write_rpgdir and write_rpg, then UNLUMP; single lumps go through write_file_bytes to
 * LOADRECORD, XBLOAD, LOADDOCUMENT, the replay code or the palette loader. Files have relative
 * names, so they land in the current folder. Helpers given oversized or out-of-range input return
 * shortened or unchanged bytes and file a report, which ReportCapture picks up.
 */
#include "support/gamebuilder.h"

#include "formats/lumpfile.h"
#include "formats/recordfile.h"
#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gfx/allmodex.h"
#include "gfx/palette16.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "util/util.h"

#include "support/reloadcheck.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using Names = std::vector<std::string>;
using Values = std::vector<int32_t>;

// Directory order is unspecified, so the names are sorted before anything compares them. Through
// the error_code overload a folder that can't be opened gives an empty list instead of an
// exception.
Names listing(const std::string& folder) {
  Names names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One lump of each kind the builder makes, plus plain, binary, empty and
// generated ones.
GameBuilder game_with_every_kind_of_lump() {
  GameBuilder game;
  // The second small.dt0 record has 2 of its 4 values, so padding is exercised too. binary.bin
  // needs its explicit length of 3, because a plain literal starting with \0 would become an empty
  // string. 50 characters is the longest name accepted; 51 is refused in
  // BadLumpNameFailsBeforeAnythingIsWritten.
  game.add_lump("archinym.lmp", "small\nversion 1\n")
      .add_lump("small.dt0", record_lump(4, {{1, 2, 3, 4}, {-1, 32767}}))
      .add_lump("small.pal", bsave_lump({0x1234, -2, 7}))
      .add_lump("general.reld", reload_lump(Tree{"general", {Tree{"version", 21}, Tree{"name", "Small"}}}))
      .add_lump("binary.bin", std::string("\0\xff\x01", 3))
      .add_lump("empty.txt", "")
      .add_lump("generated.txt", [] { return std::string("made when written"); })
      .add_lump(std::string(50, 'n'), "longest name");
  return game;
}

TEST(GameBuilderTest, RpgUnpacksToTheSameFilesAsRpgdir) {
  const GameBuilder game = game_with_every_kind_of_lump();
  ASSERT_EQ(game.write_rpgdir("small.rpgdir"), "");
  ASSERT_EQ(game.write_rpg("small.rpg"), "");

  // lump_names() follows the order of adding, while listing() is sorted, so the names are sorted
  // before the two are compared.
  Names names = game.lump_names();
  std::sort(names.begin(), names.end());
  ASSERT_EQ(listing("small.rpgdir"), names);
  EXPECT_EQ(read_file_bytes("small.rpgdir/binary.bin"), std::string("\0\xff\x01", 3));
  EXPECT_EQ(read_file_bytes("small.rpgdir/generated.txt"), "made when written");
  // Lumps go into the archive in the order added.
  EXPECT_TRUE(read_file_bytes("small.rpg").starts_with(std::string("ARCHINYM.LMP\0", 13)));

  fs::create_directory("unlumped");
  std::string destination = "unlumped";
  // The archive stores names in upper case, as the 13 bytes checked above show (12 letters and a
  // NUL), yet the unpacked listing must match the lower-case names that were added.
  UNLUMP("small.rpg", destination, false, false);
  EXPECT_EQ(listing("unlumped"), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file_bytes("unlumped/" + name), read_file_bytes("small.rpgdir/" + name));
  }
}

TEST(GameBuilderTest, LaterLumpReplacesOneOfTheSameNameAndGeneratorsRunWhenWritten) {
  std::string motd = "first";
  GameBuilder game;
  // The generator captures motd by reference, so its result depends on when it runs. A.TXT matches
  // a.txt regardless of case: it takes over the first position, the new spelling and the new
  // bytes.
  game.add_lump("a.txt", "old").add_lump("motd.txt", [&] { return motd; }).add_lump("A.TXT", "new");
  EXPECT_EQ(game.lump_names(), (Names{"A.TXT", "motd.txt"}));
  EXPECT_TRUE(game.has_lump("MOTD.txt"));
  EXPECT_FALSE(game.has_lump("b.txt"));
  EXPECT_EQ(game.lump_bytes("a.txt"), "new");
  // A missing lump reads as "", the same as an empty one; has_lump is what tells them apart.
  EXPECT_EQ(game.lump_bytes("b.txt"), "");

  // Changed after the generator was added, so finding "second" on disk proves the text was made
  // during write_rpgdir and not stored earlier.
  motd = "second";
  ASSERT_EQ(game.write_rpgdir("game.rpgdir"), "");
  EXPECT_EQ(listing("game.rpgdir"), (Names{"A.TXT", "motd.txt"}));
  EXPECT_EQ(read_file_bytes("game.rpgdir/motd.txt"), "second");
}

TEST(GameBuilderTest, BadLumpNameFailsBeforeAnythingIsWritten) {
  const Names bad_names = {"", ".", "..", "../escape.txt", "sub/file.txt", "back\\slash", "with space",
                           std::string(51, 'n')};
  for (const std::string& bad : bad_names) {
    SCOPED_TRACE("'" + bad + "'");
    GameBuilder game;
    // The good lump comes first on purpose: a writer that checked names one at a time while
    // writing would already have created the folder or archive before reaching the bad one.
    game.add_lump("good.txt", "fine").add_lump(bad, "bad");
    EXPECT_THAT(game.write_rpgdir("bad.rpgdir"), HasSubstr("bad lump name '" + bad + "'"));
    EXPECT_FALSE(fs::exists("bad.rpgdir"));
    EXPECT_THAT(game.write_rpg("bad.rpg"), HasSubstr("bad lump name"));
    EXPECT_FALSE(fs::exists("bad.rpg"));
  }
  EXPECT_FALSE(fs::exists("../escape.txt"));
}

TEST(GameBuilderTest, RecordLumpReadsBackWithLoadRecord) {
  const std::string lump = record_lump(3, {{1, -2, 3}, {4}, {32767, -32768, 5}});
  // 3 records of 3 words at 2 bytes each make 18 bytes. The one-value record {4} still takes its
  // full 6 bytes, padded with zeros.
  ASSERT_EQ(lump.size(), 3u * 3 * 2);
  write_file_bytes("heroes.dt0", lump);
  const std::vector<Values> expected = {{1, -2, 3}, {4, 0, 0}, {32767, -32768, 5}};
  for (int32_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    // 99 occurs nowhere in the lump, so an element the reader leaves alone can't pass for a zero
    // it read.
    Values got(3, 99);
    EXPECT_TRUE(LOADRECORD(got, "heroes.dt0", 3, r, true, false));
    EXPECT_EQ(got, expected[static_cast<size_t>(r)]);
  }

  // Cut inside the last record: its present values, then zeros.
  write_file_bytes("short.dt0", truncated(lump, 2));
  Values got(3, 99);
  EXPECT_FALSE(LOADRECORD(got, "short.dt0", 3, 2, true, false));
  EXPECT_EQ(got, (Values{32767, -32768, 0}));

  ReportCapture reports;
  // The third value is dropped and reported, leaving one 2-word record of 4 bytes.
  EXPECT_EQ(record_lump(2, {{1, 2, 3}}).size(), 4u);
  EXPECT_THAT(reports.only(), HasSubstr("record 0 has 3 values, more than 2"));
}

TEST(GameBuilderTest, BsaveLumpReadsBackWithXbload) {
  write_file_bytes("whole.bsv", bsave_lump({0x1234, -2, 32767, -32768}));
  Values got(6, 99);
  XBLOAD("whole.bsv", got, "whole.bsv won't load");
  // XBLOAD touches just the words it loads: four arrive, and the last two elements keep their 99.
  EXPECT_EQ(got, (Values{0x1234, -2, 32767, -32768, 99, 99}));

  // The second argument limits the load to 4 bytes, which is two words, so the 7 doesn't reach the
  // array.
  write_file_bytes("part.bsv", bsave_lump({5, 6, 7}, 4));
  got.assign(4, 99);
  XBLOAD("part.bsv", got, "part.bsv won't load");
  EXPECT_EQ(got, (Values{5, 6, 99, 99}));
}

TEST(GameBuilderTest, ReloadLumpReadsBackAsTheTreeBuiltWithTheNodeApi) {
  // Covers what could get lost on the way: an integer beyond 32 bits, a byte above 127, a NUL
  // inside a string (hence the explicit length), a node with both a value and children, two
  // siblings named hp, and a node with nothing in it.
  const Tree tree{"game",
                  {Tree{"id", 7}, Tree{"big", int64_t{1} << 40}, Tree{"neg", -300}, Tree{"speed", 2.5},
                   Tree{"title", "Tarn \xe9"}, Tree{"raw", std::string("a\0b", 3)},
                   Tree{"hero", 1, {Tree{"name", "Bob"}, Tree{"stats", {Tree{"hp", 10}, Tree{"hp", 12}}}}},
                   Tree{"empty"}}};

  // The same tree made by hand through the node API, as a reference that doesn't depend on Tree.
  // root points into this document, so expected has to outlive the comparisons below.
  DocumentPtr expected(RELOAD::CREATEDOCUMENT());
  RELOAD::Node* root = RELOAD::CREATENODE(expected.get(), "game");
  RELOAD::SETROOTNODE(expected.get(), root);
  RELOAD::APPENDCHILDNODE(root, "id", 7);
  RELOAD::APPENDCHILDNODE(root, "big", int64_t{1} << 40);
  RELOAD::APPENDCHILDNODE(root, "neg", -300);
  RELOAD::APPENDCHILDNODE(root, "speed", 2.5);
  RELOAD::APPENDCHILDNODE(root, "title", std::string("Tarn \xe9"));
  RELOAD::APPENDCHILDNODE(root, "raw", std::string("a\0b", 3));
  RELOAD::Node* hero = RELOAD::APPENDCHILDNODE(root, "hero", 1);
  RELOAD::APPENDCHILDNODE(hero, "name", std::string("Bob"));
  RELOAD::Node* stats = RELOAD::APPENDCHILDNODE(hero, "stats");
  RELOAD::APPENDCHILDNODE(stats, "hp", 10);
  RELOAD::APPENDCHILDNODE(stats, "hp", 12);
  RELOAD::APPENDCHILDNODE(root, "empty");

  DocumentPtr built = make_document(tree);
  ASSERT_TRUE(built);
  EXPECT_TRUE(tree_links_agree(built.get()));
  EXPECT_TRUE(RELOAD::EXT::COMPARENODES(RELOAD::DOCUMENTROOT(built.get()), root, true, true));

  write_file_bytes("game.reld", reload_lump(tree));
  // The file must give an equal tree whether or not kLoadAll is passed.
  for (int32_t options : {RELOAD::kLoadAll, 0}) {
    SCOPED_TRACE(options);
    DocumentPtr loaded(RELOAD::LOADDOCUMENT("game.reld", options));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(RELOAD::EXT::COMPARENODES(RELOAD::DOCUMENTROOT(loaded.get()), root, true, true));
    EXPECT_TRUE(tree_links_agree(loaded.get()));
  }
}

TEST(GameBuilderTest, DamagedCopiesOfALumpAreRefusedByTheReader) {
  const std::string lump = reload_lump(Tree{"root", {Tree{"a", 1}, Tree{"b", "text"}}});
  ASSERT_GT(lump.size(), 13u);

  EXPECT_EQ(truncated(lump, 3), lump.substr(0, lump.size() - 3));
  // Cutting off more bytes than there are gives an empty string.
  EXPECT_EQ(truncated(lump, lump.size() + 1), "");
  // Without a mask, flipped inverts all 8 bits of the byte at the offset and leaves the others as
  // they were.
  const std::string bad_magic = flipped(lump, 0);
  ASSERT_EQ(bad_magic.size(), lump.size());
  EXPECT_EQ(static_cast<uint8_t>(bad_magic[0]), static_cast<uint8_t>(lump[0]) ^ 0xFF);
  EXPECT_EQ(bad_magic.substr(1), lump.substr(1));
  EXPECT_EQ(flipped(lump, 5, 0x01)[5], static_cast<char>(lump[5] ^ 0x01));

  ReportCapture reports;
  // 13 header bytes and the start of the root node.
  write_file_bytes("short.reld", truncated(lump, lump.size() - 16));
  EXPECT_FALSE(DocumentPtr(RELOAD::LOADDOCUMENT("short.reld", RELOAD::kLoadAll)));
  write_file_bytes("bad_magic.reld", bad_magic);
  EXPECT_FALSE(DocumentPtr(RELOAD::LOADDOCUMENT("bad_magic.reld", RELOAD::kLoadAll)));

  // Drops whatever the two refused loads reported, so that only() sees the report from flipped
  // alone. Offset lump.size() is one past the last byte and changes nothing.
  reports.clear();
  EXPECT_EQ(flipped(lump, lump.size()), lump);
  EXPECT_THAT(reports.only(), HasSubstr("past the end"));
}

TEST(GameBuilderTest, TwkkeysLumpReplaysTickByTick) {
  const std::string lump =
      twkkeys_lump({{0, 30, {{SC_A, 7}, {SC_B, 1}}, "hi"}, {2, 40, {{SC_A, 0}}}}, 2.5e9);
  // 12 bytes of text, the 32-bit number 4 and the seed 2.5e9 as a double, both little-endian, make
  // up the 24-byte header.
  EXPECT_EQ(lump.substr(0, 24), "TARNWICKkeys" + bytes({4, 0, 0, 0, 0, 0, 0, 0x20, 0x5f, 0xa0, 0xe2, 0x41}));
  write_file_bytes("in.twkkeys", lump);

  // Cleanup sits in a destructor because a failed ASSERT returns from the test early, and replay,
  // input and hook state are global and would leak into later tests.
  struct ReplayReset {
    ~ReplayReset() {
      STOP_REPLAYING_INPUT("", errInfo);
      reset_replay_state();
      reset_input_state();
      modex_hooks.STOP_RECORDING_INPUT = default_modex_hooks.STOP_RECORDING_INPUT;
      close_lazily_closed_files();
    }
  } reset;
  START_REPLAYING_INPUT("in.twkkeys", 1);
  ASSERT_TRUE(replay_state.active);
  EXPECT_EQ(replay_state.length_ticks, 2);
  EXPECT_EQ(replay_state.length_ms, 80);
  // The replay has to seed the generator from the file: its first number must equal the one drawn
  // after reseeding with 2.5e9 by hand.
  const double replayed = RANDO();
  RESEED_PRNG(2.5e9);
  EXPECT_EQ(replayed, RANDO());

  struct Tick {
    int32_t a, b, ms;
    std::string text;
  };
  // Entries hold key changes, not whole states. On tick 1 both keys keep their values while the
  // text is empty and the time is 1 ms; on tick 2 SC_A drops to 0 and SC_B, which isn't mentioned,
  // stays 1.
  const Tick want[] = {{7, 1, 30, "hi"}, {7, 1, 1, ""}, {0, 1, 40, ""}};  // tick 1 is idle
  for (const Tick& w : want) {
    REPLAY_INPUT_TICK();
    SCOPED_TRACE("tick " + std::to_string(replay_state.tick));
    EXPECT_EQ(replay_input.kb.keybits[SC_A], w.a);
    EXPECT_EQ(replay_input.kb.keybits[SC_B], w.b);
    EXPECT_EQ(replay_input.elapsed_ms, w.ms);
    EXPECT_EQ(replay_input.kb.inputtext, w.text);
  }
  // One call past the last recorded tick is what ends the replay.
  REPLAY_INPUT_TICK();
  EXPECT_FALSE(replay_state.active);

  ReportCapture reports;
  // Text is cut to 255 bytes: 24 for the header, 7 for the rest of the tick and 255 of text.
  EXPECT_EQ(twkkeys_lump({{0, 1, {}, std::string(256, 'x')}}).size(), 24u + 7 + 255);
  EXPECT_THAT(reports.only(), HasSubstr("tick 0 has 256 bytes of text"));
}

TEST(GameBuilderTest, PalLumpsReadBackWithThePaletteReader) {
  std::vector<PalRecord> palettes(3);
  // Gives the three palettes different bytes. The largest value, 2 * 100 + 15 * 10 + 5 = 355,
  // wraps to 99 in a byte.
  for (size_t n = 0; n < palettes.size(); ++n)
    for (size_t i = 0; i < 16; ++i) palettes[n][i] = static_cast<uint8_t>(n * 100 + i * 10 + 5);
  struct Layout {
    const char* name;
    std::string lump;
    int32_t count, headersize;
  };
  // The old layout reports 100 palettes although three were given; the current one reports the
  // true count.
  const Layout layouts[] = {{"current", pal_lump(palettes), 3, 16}, {"old", old_pal_lump(palettes), 100, 7}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const std::string file = std::string(l.name) + ".pal";
    write_file_bytes(file, l.lump);
    LogWatch log;
    int32_t fh = 0, count = 0, headersize = 0;
    ASSERT_TRUE(OPEN_PAL_AND_READ_HEADER(file, fh, count, headersize));
    lazyclose(fh);
    EXPECT_EQ(count, l.count);
    EXPECT_EQ(headersize, l.headersize);
    EXPECT_FALSE(log.has("Mismatched")) << log.text();
    for (size_t n = 0; n < palettes.size(); ++n) {
      SCOPED_TRACE(n);
      Palette16* pal = PALETTE16_LOAD_PAL_UNCACHED(file, static_cast<int32_t>(n));
      ASSERT_NE(pal, nullptr);
      EXPECT_EQ(std::vector<uint8_t>(pal->col, pal->col + pal->numcolors),
                std::vector<uint8_t>(palettes[n].begin(), palettes[n].end()));
      PALETTE16_UNLOAD(&pal);
    }
  }
  close_lazily_closed_files();

  ReportCapture reports;
  // One palette over the limit is left out: a 16-byte header and 16 bytes for each of 32768
  // palettes.
  EXPECT_EQ(pal_lump(std::vector<PalRecord>(32769)).size(), 16u + 16 * 32768);
  EXPECT_THAT(reports.only(), HasSubstr("32769 palettes, more than 32768"));
}

TEST(GameBuilderTest, FieldsAreLittleEndianAndPatchesStayInsideTheBytes) {
  EXPECT_EQ(le16(0xBEEF), bytes({0xEF, 0xBE}));
  EXPECT_EQ(le32(0x01020304), bytes({4, 3, 2, 1}));
  // The value's bytes are ASCII digits, so the order shows in the text: 0x31323334 is stored as 34
  // 33 32 31, "4321", over "bcde".
  EXPECT_EQ(patched_le32("abcdef", 1, 0x31323334), "a4321f");
  EXPECT_EQ(patched_le16("abc", 1, 0x3039), "a90");

  ReportCapture reports;
  // Four bytes at offset 3 would end at 7 in a 6-byte string, so nothing is patched, not even the
  // part that would fit.
  EXPECT_EQ(patched_le32("abcdef", 3, 0), "abcdef");
  EXPECT_THAT(reports.only(), HasSubstr("past the end"));
}

}  // namespace
