/*
 * Checks the lump archive code in both directions: files are packed, unpacked, tested for and
 * copied, and the results are compared byte by byte. An archive is a plain run of entries with no
 * header, each a name ended by a 0 byte, a 4-byte length and the data, so the helpers build
 * damaged or repeated entries by joining strings. The writer upper-cases names and the reader
 * lower-cases them on extraction. Damage stops the reader with a reason but keeps what came before
 * it, while a destination that can't be opened costs just that lump. Cases that end the program
 * run in a child process, and the folder it leaves is examined afterwards.
 */
#include "formats/lumpfile.h"

#include "os/fileio.h"
#include "os/filelayer.h"

#include "support/gamebuilder.h"
#include "support/testutil.h"
#include "util/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using Names = std::vector<std::string>;

// The 4-byte length field: high 16-bit word first, each word little-endian.
std::string pdp(uint32_t n) { return le16(static_cast<uint16_t>(n >> 16)) + le16(static_cast<uint16_t>(n)); }

// bytes with the length field at offset set to n.
std::string with_length(std::string bytes, size_t offset, uint32_t n) {
  // Swapping the two 16-bit halves turns a little-endian 32-bit store into the field's layout:
  // 1000 is 0x000003E8, swapped 0x03E80000, stored as 00 00 E8 03.
  return patched_le32(std::move(bytes), offset, n << 16 | n >> 16);
}

// One archive entry laid out by hand, for names that the writer refuses (or
// would upper-case) and for the writer's own expected output.
std::string entry(const std::string& name, const std::string& data) {
  // An entry takes name length + 5 + data length bytes, so A.TXT with "abc" takes 13. The offsets
  // and archive sizes expected further down are sums of this.
  return name + std::string(1, '\0') + pdp(static_cast<uint32_t>(data.size())) + data;
}

// The bytes of a lumped archive of these lumps, in order, written by the
// fixture builder (names upper-cased). Concatenate two for a repeated name.
std::string archive_of(std::initializer_list<std::pair<std::string, std::string>> lumps) {
  // Goes through a file in the current folder and removes it again, so built.rpg doesn't show up
  // in a later listing or get in the way of a second call in the same expression.
  GameBuilder game;
  for (const auto& [name, data] : lumps) game.add_lump(name, data);
  EXPECT_EQ(game.write_rpg("built.rpg"), "");
  std::string archive = read_file_bytes("built.rpg");
  fs::remove("built.rpg");
  return archive;
}

// The i / 509 term shifts the values slowly, so the 256-byte cycle of i * 31 doesn't repeat
// exactly and a chunk copied to the wrong place is noticed.
std::string pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed + i / 509) & 0xFF);
  return s;
}

// Files in a folder, by name.
std::vector<std::string> listing(const std::string& folder) {
  // Directory iteration has no set order, so the names are sorted by byte value; expected lists
  // have to be written in that order, with "..." before "..x" and both before letters.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the reader's reason for stopping, or "" when it got to the end. An empty mask takes
// every lump. The folder is created here because the unpack doesn't make it.
std::string unlump_to(const std::string& archive, const std::string& folder, const std::string& mask = "") {
  fs::create_directories(folder);
  std::string dest = folder;
  return UNLUMPFILE_INTERNAL(archive, mask, dest, false, false);
}

// Each case in a folder of its own, also when the cases share one process.
class LumpFileTest : public testing::Test {
 protected:
  // Runs before folder_ is destroyed, so the files are closed while their paths still lead to this
  // case's folder.
  void TearDown() override {
    close_lazily_closed_files();  // they are known by relative paths
  }
  CaseFolder folder_{"case_"};
};

// ---- Writing ----------------------------------------------------------------

TEST_F(LumpFileTest, WriterLayoutIsByteExact) {
  fs::create_directory("src");
  write_file_bytes("src/a.txt", "abc");
  EXPECT_EQ(LUMPFILES({"a.txt"}, "game.rpg", "src/"), "");
  EXPECT_EQ(read_file_bytes("game.rpg"),
            bytes({0x41, 0x2E, 0x54, 0x58, 0x54, 0x00, 0x00, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63}));

  // 0x12345 needs both words of the length: the high word 0x0001 is stored as 01 00 and the low
  // word 0x2345 as 45 23. Name, 0 byte and length make up the 12 bytes compared.
  write_file_bytes("src/big.bin", std::string(0x12345, 'z'));
  EXPECT_EQ(LUMPFILES({"big.bin"}, "big.rpg", "src/"), "");
  EXPECT_EQ(read_file_bytes("big.rpg").substr(0, 12), "BIG.BIN" + bytes({0, 0x01, 0x00, 0x45, 0x23}));
}

TEST_F(LumpFileTest, RoundTripThroughWriterAndReader) {
  fs::create_directory("src");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"x.bin", pattern(100, 1)},          {"ARCHINYM.LMP", "game\nv1\n"},
      {"t.tmp", "scratch"},                {"Browse.txt", "About"},
      {"empty.dat", ""},                   {"large.bin", pattern(2500000, 2)},  // several copy chunks
      {"heroes.reld", pattern(70000, 3)},
  };
  Names names;
  for (const auto& [name, data] : files) {
    write_file_bytes("src/" + name, data);
    names.push_back(name);
  }
  // Drops t.tmp and brings the browse and archinym lumps to the front; the others keep their
  // relative order, which the repacking at the end of this case relies on.
  FIXLUMPORDER(names);
  EXPECT_EQ(names[0], "Browse.txt");
  EXPECT_EQ(names[1], "ARCHINYM.LMP");
  EXPECT_EQ(LUMPFILES(names, "game.rpg", "src/"), "");
  EXPECT_EQ(read_file_bytes("game.rpg").substr(0, 11), "BROWSE.TXT" + std::string(1, '\0'));

  // The stored names are upper case by now, whatever the case of the source files.
  EXPECT_TRUE(ISLUMPFILE("game.rpg", "HEROES.RELD"));
  EXPECT_FALSE(ISLUMPFILE("game.rpg", "t.tmp"));

  fs::create_directory("out");
  std::string dest = "out";
  // Unpacks into a folder that exists; the missing slash is added to the caller's own string.
  UNLUMP("game.rpg", dest, true, false);
  EXPECT_EQ(dest, "out/");
  for (const auto& [name, data] : files) {
    SCOPED_TRACE(name);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "t.tmp") {
      EXPECT_FALSE(fs::exists("out/" + lower));
    } else {
      EXPECT_TRUE(fs::exists("out/" + lower));
      EXPECT_EQ(read_file_bytes("out/" + lower), data);
    }
  }
  // The count also catches stray files that the loop, which looks up expected names, would miss.
  EXPECT_EQ(listing("out").size(), files.size() - 1);

  // Packing the unpacked folder again gives the same archive.
  Names again = {"browse.txt", "archinym.lmp", "x.bin", "empty.dat", "large.bin", "heroes.reld"};
  // Equal bytes require the same lump order as in the first archive, so this list follows what
  // FIXLUMPORDER produced. The lower-case names make no difference, as the writer upper-cases
  // them.
  EXPECT_EQ(LUMPFILES(again, "again.rpg", "out/"), "");
  EXPECT_EQ(read_file_bytes("again.rpg"), read_file_bytes("game.rpg"));
}

TEST_F(LumpFileTest, WriterSkipsBadNamesAndStopsAtAMissingSource) {
  fs::create_directory("src");
  write_file_bytes("src/a.txt", "1");
  write_file_bytes("src/b.txt", "22");
  write_file_bytes("src/bad name.txt", "x");
  {
    LogWatch log;
    // A bad name is logged and passed over, and the result stays "", so a caller learns of the
    // skipped lump from the log alone.
    EXPECT_EQ(LUMPFILES({"a.txt", "bad name.txt", "b.txt"}, "game.rpg", "src/"), "");
    EXPECT_EQ(read_file_bytes("game.rpg"), entry("A.TXT", "1") + entry("B.TXT", "22"));
    EXPECT_THAT(log.text(), HasSubstr("lumpfiles: bad lump name 'BAD NAME.TXT'. Ignoring and continuing"));
  }
  // One character above the limit of 50, so this lump is skipped like the one with a space.
  const std::string long_name = std::string(47, 'n') + ".txt";  // 51 characters
  write_file_bytes("src/" + long_name, "x");
  EXPECT_EQ(LUMPFILES({long_name, "a.txt"}, "game.rpg", "src/"), "");
  EXPECT_EQ(read_file_bytes("game.rpg"), entry("A.TXT", "1"));

  // A source that can't be opened ends the packing, unlike a bad name. The archive stays behind
  // with the entries written before it: A.TXT is there, B.TXT isn't.
  EXPECT_EQ(LUMPFILES({"a.txt", "missing.txt", "b.txt"}, "game.rpg", "src/"),
            "Failed to open src/MISSING.TXT for lumping");
  EXPECT_EQ(read_file_bytes("game.rpg"), entry("A.TXT", "1"));
  // An empty name isn't skipped as a bad one: it makes the path "src/", which is a folder, and the
  // packing stops there.
  EXPECT_EQ(LUMPFILES({"a.txt", ""}, "game.rpg", "src/"), "Failed to open src/ for lumping");

  LogWatch log;
  EXPECT_EQ(LUMPFILES({"a.txt"}, "no/such/dir/game.rpg", "src/"),
            "Could not write to destination file no/such/dir/game.rpg");
  EXPECT_THAT(log.text(), HasSubstr("lumpfiles: Could not write to destination file no/such/dir/game.rpg"));
}

TEST_F(LumpFileTest, FixLumpOrder) {
  Names names = {"x.bin", "ARCHINYM.LMP", "t.tmp", "Browse.txt"};
  FIXLUMPORDER(names);
  EXPECT_EQ(names, (Names{"Browse.txt", "ARCHINYM.LMP", "x.bin"}));

  // The .tmp ending is recognised in any case, and its entry is removed before the positions are
  // settled.
  names = {"a.TMP", "archinym.lmp"};  // a single kept entry: archinym can't be second
  FIXLUMPORDER(names);
  EXPECT_EQ(names, (Names{"archinym.lmp"}));
  names = {};
  FIXLUMPORDER(names);
  EXPECT_TRUE(names.empty());
}

// ---- Masks ------------------------------------------------------------------

TEST_F(LumpFileTest, MatchMaskRules) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  // A * followed by more mask needs at least one character, so "ab" fails a*b and ".txt" fails
  // *.txt, while a * at the end may match nothing. The rest of the mask has to reach the name's
  // end: for "axbxb" against a*b the star must take "xbx", not stop at the first b. In "abcdd"
  // against a*c? one d is left over, so it fails.
  const Case cases[] = {
      {"anything", "", true},       {"", "", true},
      {"a", "a*", true},            {"", "*", true},
      {"abc", "*", true},           {"", "?", false},
      {"a", "?", true},             {"ab", "?", false},
      {".txt", "*.txt", false},     {"a.txt", "*.txt", true},
      {"a.txt.txt", "*.txt", true}, {"a.txtx", "*.txt", false},
      {"ab", "a*b", false},         {"axb", "a*b", true},
      {"axxb", "a*b", true},        {"axbxb", "a*b", true},
      {"axbx", "a*b", false},       {"abc", "abc", true},
      {"abc", "ab", false},         {"ab", "abc", false},
      {"abc", "a?c", true},         {"ac", "a?c", false},
      {"abc", "ab**", true},        {"ab", "ab**", true},
      {"heroes.reld", "*.reld", true}, {"HEROES.RELD", "heroes.reld", false},  // bytes, case kept
      {"aab", "*ab", true},         {"ab", "*ab", false},
      {"xaybz", "*a*b?", true},     {"ayb", "*a*b", false},
      {"abcd", "a*c?", true},       {"abcdd", "a*c?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.name << "' vs mask '" << c.mask << "'");
    EXPECT_EQ(MATCHMASK(c.name, c.mask), c.match);
  }
}

TEST_F(LumpFileTest, MasksPickLumpsAndAPlainNameStopsAtItsMatch) {
  // A plain name stops reading at its lump: the damage after it goes unseen.
  write_file_bytes("game.rpg", archive_of({{"A.GEN", "g"}, {"HEROES.RELD", "h"}, {"ITEMS.RELD", "i"}, {"B.TXT", "b"}}) +
                                   std::string(60, 'Q'));
  LogWatch log;
  std::string dest = "one";
  fs::create_directory("one");
  // The name is given in mixed case and still finds the lump, although MATCHMASK itself compares
  // case.
  UNLUMPFILE("game.rpg", "Heroes.Reld", dest, false, false);
  EXPECT_EQ(listing("one"), (Names{"heroes.reld"}));
  EXPECT_THAT(log.text(), Not(HasSubstr("corrupt")));

  // With a wildcard a later lump might match too, so reading goes on past the two matches into the
  // 60 Q bytes, which are too long for a name. The lumps extracted up to there stay.
  EXPECT_THAT(unlump_to("game.rpg", "many", "*.RELD"), HasSubstr("lump name length"));
  EXPECT_EQ(listing("many"), (Names{"heroes.reld", "items.reld"}));
}

TEST_F(LumpFileTest, VerboseListsEachLump) {
  write_file_bytes("game.rpg", archive_of({{"a.txt", "abc"}}) + entry("b.bin", "12"));  // b.bin not upper-cased
  fs::create_directory("out");
  std::string dest = "out";
  testing::internal::CaptureStdout();
  EXPECT_EQ(UNLUMPFILE_INTERNAL("game.rpg", "", dest, false, true), "");
  // Positions count from 1 and point at the data: A.TXT has 5 + 1 + 4 bytes before it, so its data
  // is at 11 and ends at 13, and b.bin's is at 13 + 10 + 1 = 24. The renaming is mentioned just
  // where the stored name differs from its lower-case form.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "lump 'A.TXT'\t at 11\t len 3\t (renamed to 'a.txt')\n"
            "lump 'b.bin'\t at 24\t len 2\n");
  EXPECT_EQ(read_file_bytes("out/a.txt"), "abc");
}

// ---- Damaged archives -------------------------------------------------------

TEST_F(LumpFileTest, DamagedArchivesStopTheReaderWithAReason) {
  const std::string good = archive_of({{"a.txt", "abc"}});  // 13 bytes, extracted before the damage
  // The first entry ends at 13 and "B" and its 0 byte take two more, so the length field starts at
  // offset 15; with three data bytes the archive has 22 bytes.
  const std::string with_b = archive_of({{"a.txt", "abc"}, {"B", "xyz"}});  // B's length at 15
  const std::string with_tail = archive_of({{"a.txt", "abc"}, {"TAIL", ""}});
  const std::string name51(51, 'x');
  struct Case {
    const char* what;
    std::string archive;
    std::string reason;  // "" when reading reaches the end
  };
  // The number after @ is the 13 good bytes + the name's length + 2: 66 for 51 characters, 15 for
  // an empty name, and 79 for the 64 bytes at which the search for a 0 gives up. Names are shown
  // in lower case. A tail too short to hold a full name and length field counts as the archive's
  // end, not as damage, hence the empty reasons.
  const Case cases[] = {
      {"empty archive", "", ""},
      {"51-character name", good + entry(name51, "z"),
       "lump name length not in range 1--50: '" + name51 + "' @ 66"},
      {"64 bytes without a 0", good + std::string(70, 'y'),
       "lump name length not in range 1--50: '" + std::string(64, 'y') + "' @ 79"},
      {"0 byte where a name starts", good + std::string(1, '\0') + "junk",
       "lump name length not in range 1--50: '' @ 15"},
      {"slash", good + entry("a/b", "z"), "unallowable lump name 'a/b'"},
      {"backslash", good + entry("..\\B", "z"), "unallowable lump name '..\\b'"},
      {"parent folder", good + entry("../EVIL.TXT", "z"), "unallowable lump name '../evil.txt'"},
      {"dot dot", good + entry("..", "z"), "unallowable lump name '..'"},
      {"dot", good + entry(".", "z"), "unallowable lump name '.'"},
      {"control byte", good + entry("a\tb", "z"), "unallowable lump name 'a\tb'"},
      {"length above the archive", with_length(with_b, 15, 1000),
       "bad lump size 1000 exceeds source size 22 (maybe the file is cut short)"},
      {"length with bit 31", with_length(with_b, 15, 0x80000000u),
       "bad lump size 2147483648: lengths above 2147483647 are not allowed"},
      {"all ones length", with_length(with_b, 15, 0xFFFFFFFFu),
       "bad lump size 4294967295: lengths above 2147483647 are not allowed"},
      {"short garbage tail", good + "xy", ""},
      {"name at the end without a length", truncated(with_tail, 4), ""},
      {"length field cut short", truncated(with_tail, 1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes("game.rpg", c.archive);
    // Without this, an a.txt left by the previous case could pass for one extracted in this case.
    fs::remove_all("out");
    EXPECT_EQ(unlump_to("game.rpg", "out"), c.reason);
    if (c.archive.empty()) {
      EXPECT_TRUE(listing("out").empty());
    } else {
      EXPECT_EQ(listing("out"), (Names{"a.txt"}));
      EXPECT_EQ(read_file_bytes("out/a.txt"), "abc");
    }
  }
  // The current folder is the parent of out, so a name that climbed out with ../ would have left
  // its file here.
  EXPECT_FALSE(fs::exists("evil.txt"));
  EXPECT_FALSE(fs::exists("b"));
}

TEST_F(LumpFileTest, NamesWithDotsInsideAreFilesOfTheFolder) {
  write_file_bytes("game.rpg",
                   archive_of({{"a..b.txt", "1"}, {"..x", "2"}, {"y..", "3"}, {"...", "4"}, {"c.txt", "5"}}));
  // The names "." and ".." are refused as a whole; dots elsewhere, even three alone, make ordinary
  // file names. The lump after them shows that reading went on.
  EXPECT_EQ(unlump_to("game.rpg", "out"), "");
  EXPECT_EQ(listing("out"), (Names{"...", "..x", "a..b.txt", "c.txt", "y.."}));
  EXPECT_EQ(read_file_bytes("out/a..b.txt"), "1");
  EXPECT_EQ(read_file_bytes("out/..."), "4");
  EXPECT_EQ(read_file_bytes("out/c.txt"), "5");
}

TEST_F(LumpFileTest, CutShortLastLumpKeepsItsLengthWithAZeroTail) {
  // Declared 10 bytes, 4 present; 10 doesn't exceed the archive's 27 bytes.
  write_file_bytes("game.rpg", truncated(archive_of({{"A.TXT", "abc"}, {"B.BIN", "wxyz" + std::string(6, '-')}}), 6));
  LogWatch log;
  std::string dest = "out";
  fs::create_directory("out");
  UNLUMP("game.rpg", dest, false, false);
  // The length check uses the whole archive's size, so 10 passes against 27 though just 4 data
  // bytes are left. The lump is written at its declared length and reported as cut short, not as
  // corruption.
  EXPECT_EQ(read_file_bytes("out/a.txt"), "abc");
  EXPECT_EQ(read_file_bytes("out/b.bin"), "wxyz" + std::string(6, '\0'));
  EXPECT_THAT(log.text(), Not(HasSubstr("corrupt")));
  EXPECT_THAT(log.text(), HasSubstr("out/b.bin is cut short: 4 of 10 bytes present"));
}

TEST_F(LumpFileTest, CorruptionIsLoggedOrShownWithAdvice) {
  write_file_bytes("game.rpg", archive_of({{"A.TXT", "abc"}}) + entry("a/b", "z"));
  fs::create_directory("out");
  std::string dest = "out";
  {
    // Each call has its own block and log, so the text of one call can't satisfy or spoil the
    // checks of the other. Without error display the entry is a bare log line; with it the advice
    // is added.
    LogWatch log;
    UNLUMPFILE("game.rpg", "", dest, false, false);
    EXPECT_THAT(log.text(), HasSubstr("! game.rpg appears to be corrupt: unallowable lump name 'a/b'"));
    EXPECT_THAT(log.text(), Not(HasSubstr("fresh copy")));
  }
  {
    LogWatch log;
    UNLUMP("game.rpg", dest, true, false);
    EXPECT_THAT(log.text(), HasSubstr("ERROR: game.rpg appears to be corrupt: unallowable lump name 'a/b'"));
    // Advice that names no tool this program lacks.
    EXPECT_THAT(log.text(), HasSubstr("'a/b'\r\nIt might be possible to ignore this error. Otherwise, get a fresh "
                                      "copy of the game"));
    EXPECT_THAT(log.text(), Not(HasSubstr("unlump'")));
  }
  LogWatch log;
  // An archive that can't be opened goes through the same report as a damaged one, with the failed
  // open as its reason.
  UNLUMP("missing.rpg", dest, false, false);
  EXPECT_THAT(log.text(), HasSubstr("missing.rpg appears to be corrupt: Can't open file"));
}

TEST_F(LumpFileTest, UnwritableDestinationSkipsTheLumpAndGoesOn) {
  write_file_bytes("game.rpg", archive_of({{"A.TXT", "abc"}, {"B.TXT", "bb"}}));
  fs::create_directories("out/a.txt");  // a folder where the file should go
  LogWatch log;
  // The result is still "": a blocked destination isn't damage to the archive, so b.txt after it
  // is extracted as usual.
  EXPECT_EQ(unlump_to("game.rpg", "out"), "");
  EXPECT_EQ(read_file_bytes("out/b.txt"), "bb");
  EXPECT_THAT(log.text(), HasSubstr("unlumpfile(game.rpg): out/a.txt not writable, skipping"));
  EXPECT_THAT(log.text(), Not(HasSubstr("(file already exists)")));

  LogWatch shown;
  std::string dest = "out";
  UNLUMP("game.rpg", dest, true, false);
  EXPECT_THAT(shown.text(), HasSubstr("Could not unlump out/a.txt (file not writeable) from game.rpg. "
                                      "Some game data will be missing."));
}

TEST_F(LumpFileTest, OpenFailuresAreReportedInArchiveOrder) {
  // Lumps are copied while later ones are opened: the reports still come one
  // per lump, in archive order.
  write_file_bytes("game.rpg", archive_of({{"A.TXT", pattern(300000, 1)}, {"B.TXT", "b"}, {"C.TXT", "c"}}));
  LogWatch log;
  std::string dest = "nowhere";  // no such folder
  // All three lumps fail to open, yet the result is "" because the archive itself was read to its
  // end.
  EXPECT_EQ(UNLUMPFILE_INTERNAL("game.rpg", "", dest, false, false), "");
  const std::string text = log.text();
  const size_t a = text.find("nowhere/a.txt not writable"), b = text.find("nowhere/b.txt not writable"),
               c = text.find("nowhere/c.txt not writable");
  // Testing c alone is enough: npos is the largest size_t, so if a or b were missing, a < b or b <
  // c would fail.
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_FALSE(fs::exists("nowhere"));
}

TEST_F(LumpFileTest, ExistingFilesAndRepeatedNamesAreOverwrittenInOrder) {
  fs::create_directory("out");
  // Extraction has to cut an existing file down, or 4999 old bytes would follow the single new
  // one.
  write_file_bytes("out/a.txt", std::string(5000, 'o'));  // longer than any lump of that name
  write_file_bytes("game.rpg",
                   archive_of({{"A.TXT", "1"}, {"BIG.BIN", pattern(700000, 2)}, {"C.TXT", "c"}}) +
                       archive_of({{"C.TXT", "cc"}, {"BIG.BIN", pattern(600000, 3)}, {"D.TXT", ""}}));
  // The second BIG.BIN is shorter than the first, so a copy finishing out of order, or a file not
  // cut down, would show in the size. D.TXT has no data and still gets a file.
  EXPECT_EQ(unlump_to("game.rpg", "out"), "");
  EXPECT_EQ(read_file_bytes("out/a.txt"), "1");
  EXPECT_EQ(read_file_bytes("out/big.bin"), pattern(600000, 3));  // the later lump of a name wins
  EXPECT_EQ(read_file_bytes("out/c.txt"), "cc");
  EXPECT_TRUE(fs::exists("out/d.txt"));
  EXPECT_EQ(read_file_bytes("out/d.txt"), "");
}

TEST_F(LumpFileTest, AFailedWriteEndsTheProgramAndLeavesNoLaterLump) {
  GameBuilder game;
  game.add_lump("A.TXT", pattern(1000, 1)).add_lump("BIG.BIN", pattern(300000, 2));
  for (char c = 'c'; c <= 'k'; ++c) game.add_lump(std::string(1, c) + ".txt", pattern(5000, c));
  ASSERT_EQ(game.write_rpg("game.rpg"), "");
  fs::create_directory("out");
  // The body runs in a child process, so the file size limit and ignored signal don't touch this
  // one. With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
  // child. Of the lumps, BIG.BIN with 300000 bytes is the one above 200000. The exit with 0 is
  // reached if UNLUMP returns, and then fails the expected code 3.
  EXPECT_EXIT(
      {
        set_exit_hook_slot(nullptr);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 200000;  // files can't grow past 200000 bytes
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string dest = "out";
        UNLUMP("game.rpg", dest, false, false);
        std::exit(0);
      },
      testing::ExitedWithCode(3), "runtime error 3 .* of lumpfile::extract_lump");
  // As if extracted one by one: nothing after the lump that failed.
  EXPECT_EQ(listing("out"), (Names{"a.txt", "big.bin"}));
  EXPECT_EQ(read_file_bytes("out/a.txt"), pattern(1000, 1));
}

// The filter of the unpack that ends the program while the big lump is copied.
int32_t fatal_at_c_txt(const std::string& path, bool, bool) {
  // The hook sees the destination path, whose name is already in lower case, so C.TXT is met as
  // "out/c.txt".
  return path.ends_with("c.txt") ? 99 : filterPlain;  // 99: no action, a fatal error
}
// Makes the open of this file fail in an ordinary way. With errors shown that leads to the error
// screen, where quit_requested then ends the program.
int32_t c_txt_missing(const std::string& path, bool, bool) {
  return path.ends_with("c.txt") ? filterNotFound : filterPlain;
}
bool quit_requested() { return true; }

TEST_F(LumpFileTest, AProgramEndWhileCopyingLeavesTheFolderAsOneByOne) {
  // A fatal error while BIG.BIN is still being copied: the program ends only
  // after the copies in flight are done, so every earlier lump is whole.
  const std::string big = pattern(size_t{24} << 20, 5);
  // 24 MiB, so that the copy is likely to be still running when the open of c.txt ends the
  // program.
  write_file_bytes("game.rpg", archive_of({{"BIG.BIN", big}, {"B.TXT", "b"}, {"C.TXT", "c"}, {"D.TXT", "d"}}));
  struct Case {
    const char* what;
    OpenFileFilter filter;
    bool show_errors;  // with the error screen, where the player asked to quit
  };
  const Case cases[] = {
      {"filter answers no action", &fatal_at_c_txt, false},
      {"quit at the error screen", &c_txt_missing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("out");
    fs::create_directory("out");
    // The hooks are set in the child process and vanish with it, so the second case starts without
    // the first one's filter.
    EXPECT_EXIT(
        {
          record_error_screens();
          debug_hooks.GETQUITFLAG = &quit_requested;
          set_openfile_hook(c.filter, true, true, nullptr);
          std::string dest = "out";
          UNLUMP("game.rpg", dest, c.show_errors, false);
          std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    // B.TXT comes before the lump that ended the program, so it must be there along with BIG.BIN;
    // C.TXT and D.TXT must not.
    EXPECT_EQ(listing("out"), (Names{"b.txt", "big.bin"}));
    // Compared as a bool, so a mismatch doesn't print two strings of 24 MiB.
    EXPECT_TRUE(read_file_bytes("out/big.bin") == big);
    EXPECT_EQ(read_file_bytes("out/b.txt"), "b");
  }
}

// ---- Testing and copying ----------------------------------------------------

TEST_F(LumpFileTest, IsLumpFile) {
  const std::string good = archive_of({{"A.TXT", "abc"}}) + entry("MY LUMP.TXT", "x");  // the writer refuses spaces
  write_file_bytes("empty.rpg", "");
  write_file_bytes("game.rpg", good);
  // An empty mask accepts the first proper lump, so a file without any lump fails even that.
  EXPECT_FALSE(ISLUMPFILE("empty.rpg", ""));
  EXPECT_TRUE(ISLUMPFILE("game.rpg", ""));
  EXPECT_TRUE(ISLUMPFILE("game.rpg", "My Lump.txt"));  // a space, which the writer refuses
  EXPECT_TRUE(ISLUMPFILE("game.rpg", "*.TXT"));
  EXPECT_FALSE(ISLUMPFILE("game.rpg", "b.txt"));

  struct Case {
    const char* what;
    std::string archive;
    const char* logged;
  };
  // The good part is 13 + 17 = 30 bytes, and the appended entry for "B" without data adds 6, which
  // gives the source size of 36. Offset 2 within that entry is its length field, after the name
  // and the 0 byte.
  const Case cases[] = {
      {"long name", good + std::string(51, 'n') + std::string(1, '\0') + pdp(0),
       "islumpfile: corrupt lump file bad.rpg : lump name too long: '"},
      {"bad character", good + entry("a+b", "z"), "corrupt lump file bad.rpg : unallowable lump name 'a+b'"},
      {"length too large", good + with_length(archive_of({{"B", ""}}), 2, 500),
       "bad.rpg: corrupt lump size 500 exceeds source size 36"},
      {"bit 31", good + with_length(archive_of({{"B", ""}}), 2, 0x80000001u),
       "bad.rpg: corrupt lump size 2147483649: lengths above"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes("bad.rpg", c.archive);
    LogWatch log;
    // No lump is called zzz, so the search reads on into the damage. The same archive still
    // answers true for a.txt, because the search ends at that match.
    EXPECT_FALSE(ISLUMPFILE("bad.rpg", "zzz"));
    EXPECT_THAT(log.text(), HasSubstr(c.logged));
    EXPECT_TRUE(ISLUMPFILE("bad.rpg", "a.txt"));  // found before the damage
  }
  LogWatch log;
  EXPECT_FALSE(ISLUMPFILE("missing.rpg", ""));
  EXPECT_THAT(log.text(), HasSubstr("islumpfile: Can't open missing.rpg"));
}

TEST_F(LumpFileTest, CopyLumpFromAnArchive) {
  write_file_bytes("game.rpg", archive_of({{"GAME.GEN", "gen"}, {"HEROES.RELD", "h"}, {"MAP.RELD", "m"}}));
  fs::create_directory("dest");
  std::string dest = "dest";
  COPYLUMP("game.rpg", "heroes.RELD", dest, false);
  EXPECT_EQ(dest, "dest/");
  EXPECT_EQ(listing("dest"), (Names{"heroes.reld"}));
  // In an archive a mask copies all the lumps it matches, where in a folder it takes a single
  // file.
  COPYLUMP("game.rpg", "*.reld", dest, false);
  EXPECT_EQ(listing("dest"), (Names{"heroes.reld", "map.reld"}));
  COPYLUMP("game.rpg", "missing.bin", dest, false);  // not in the archive: nothing, no report
  EXPECT_EQ(listing("dest").size(), 2u);
}

TEST_F(LumpFileTest, CopyLumpFromAFolder) {
  fs::create_directory("game.rpgdir");
  write_file_bytes("game.rpgdir/Game.GEN", "gen");
  write_file_bytes("game.rpgdir/heroes.reld", "h");
  fs::create_directory("dest");
  std::string dest = "dest/";
  // The file is found whatever its case and is written under a lower-case name, as Game.GEN
  // becomes game.gen below.
  COPYLUMP("game.rpgdir", "HEROES.RELD", dest, false);
  EXPECT_EQ(read_file_bytes("dest/heroes.reld"), "h");
  COPYLUMP("game.rpgdir/", "*.gen", dest, true);  // a mask takes the first match
  EXPECT_EQ(read_file_bytes("dest/game.gen"), "gen");
  EXPECT_EQ(dest, "dest/");

  LogWatch quiet;
  // The last argument decides whether a file missing from a folder is passed over in silence or
  // logged; in both cases the destination gains nothing.
  COPYLUMP("game.rpgdir", "missing.bin", dest, true);
  EXPECT_EQ(quiet.text(), "");
  LogWatch log;
  COPYLUMP("game.rpgdir", "missing.bin", dest, false);  // tried, and the failed copy logged
  EXPECT_THAT(log.text(), HasSubstr("missing.bin"));
  EXPECT_EQ(listing("dest"), (Names{"game.gen", "heroes.reld"}));
}

TEST_F(LumpFileTest, ReadLumpSizeIsPdpEndian) {
  write_file_bytes("len.bin", pdp(0x00012345) + pdp(0x7FFFFFFF));
  ASSERT_EQ(read_file_bytes("len.bin"), bytes({0x01, 0x00, 0x45, 0x23, 0xFF, 0x7F, 0xFF, 0xFF}));
  int32_t fnum = 0;
  ASSERT_EQ(OPENFILE("len.bin", FOR_BINARY | ACCESS_READ, fnum), 0);
  EXPECT_EQ(READ_LUMP_SIZE(fnum), 0x00012345);
  EXPECT_EQ(READ_LUMP_SIZE(fnum), 0x7FFFFFFF);
  // A length of 0 is also what an empty lump has, so the value alone doesn't tell a caller that
  // the file has ended.
  EXPECT_EQ(READ_LUMP_SIZE(fnum), 0);  // nothing left: missing bytes read as 0
  FILE_CLOSE(fnum);
}

}  // namespace
