/*
 * Checks the lump index against small archives and folders built on disk: names, reads, copies,
 * log lines and open counts. A test typically writes its input into the CaseFolder, builds an
 * index with INDEXLUMPFILE or INDEXUNLUMPEDDIR, finds lumps with LUMPINDEX_FINDLUMP and hands them
 * to the LUMP_ and FILELUMP_ calls. archive_of makes well-formed archives, while entry spells out
 * the bytes of a single one. Lumps belong to their index, so the LumpIndexPtr must outlive
 * pointers taken from it. A LogWatch has to exist before the call whose messages are checked.
 */
#include "formats/lumpindex.h"

#include "formats/lumpfile.h"
#include "os/filelayer.h"
#include "os/folders.h"

#include "support/gamebuilder.h"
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

// With seed 1 the bytes start 1, 8, 15. As 7 is odd, all 256 values occur before the sequence
// repeats, so a read that starts a few bytes off gives different data.
std::string pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// The bytes of an archive of these lumps, written by the fixture builder.
std::string archive_of(const std::vector<std::pair<std::string, std::string>>& lumps) {
  GameBuilder game;
  for (const auto& [name, data] : lumps) game.add_lump(name, data);
  EXPECT_EQ(game.write_rpg("built.rpg"), "");
  std::string archive = read_file_bytes("built.rpg");
  fs::remove("built.rpg");
  return archive;
}

// An archive entry by hand, for names the writer refuses.
std::string entry(const std::string& name, const std::string& data) {
  // The length is two little-endian 16-bit words, high word first: 70000 = 1 * 65536 + 4464 is
  // stored as the words 1 and 4464.
  const auto n = static_cast<uint32_t>(data.size());
  return name + std::string(1, '\0') + le16(static_cast<uint16_t>(n >> 16)) + le16(static_cast<uint16_t>(n)) +
         data;
}

std::vector<std::string> names_of(const LumpIndex& index) {
  std::vector<std::string> names;
  for (auto* lump = static_cast<Lump*>(index.lump_list.first); lump;
       lump = static_cast<Lump*>(DLIST_WALK(index.lump_list, lump, 1)))
    names.push_back(lump->name);
  return names;
}

// The buffer is cut to the count LUMP_READ returns, so a short read shows up as a shorter string.
// The max with 0 keeps a negative result from becoming a huge size_t.
std::string read_all(Lump* lump) {
  std::string out(static_cast<size_t>(lump->length), '\0');
  out.resize(static_cast<size_t>(std::max(0, LUMP_READ(lump, 0, out.data(), lump->length))));
  return out;
}

class LumpIndexTest : public testing::Test {
 protected:
  // TearDown runs before folder_ is destroyed, so handles on files in the folder are closed first.
  void TearDown() override { close_lazily_closed_files(); }
  CaseFolder folder_{"case_"};
};

// The order matters, since tests use kGame[1] and kGame[3] by index. The set includes an empty
// lump and one whose length needs the high 16-bit word.
const std::vector<std::pair<std::string, std::string>> kGame = {
    {"archinym.lmp", "game\n"}, {"heroes.reld", pattern(300, 1)}, {"empty.bin", ""}, {"big.bin", pattern(70000, 2)}};

TEST_F(LumpIndexTest, ArchiveIndexFindsLowerCasedNamesAndReadsInPlace) {
  write_file_bytes("game.rpg", archive_of(kGame));
  LumpIndexPtr index = INDEXLUMPFILE("game.rpg", true);
  ASSERT_TRUE(index);
  EXPECT_NE(index->archive_file, 0);
  EXPECT_EQ(names_of(*index), (std::vector<std::string>{"archinym.lmp", "heroes.reld", "empty.bin", "big.bin"}));
  EXPECT_EQ(LUMPINDEX_FINDLUMP(*index, "HEROES.RELD"), nullptr);
  Lump* heroes = LUMPINDEX_FINDLUMP(*index, "heroes.reld");
  ASSERT_NE(heroes, nullptr);
  // A lumped lump is a stretch of the archive, and its position counts from 1: the first entry
  // takes 22 bytes and the second header 16, so the data is at offset 38, position 39.
  EXPECT_EQ(heroes->kind, LUMPKIND_LUMPED);
  // "ARCHINYM.LMP" 0 length "game\n", then "HEROES.RELD" 0 length
  EXPECT_EQ(static_cast<LumpedLump*>(heroes)->data_position, 13 + 4 + 5 + 12 + 4 + 1);
  for (const auto& [name, data] : kGame) {
    SCOPED_TRACE(name);
    Lump* lump = LUMPINDEX_FINDLUMP(*index, name);
    ASSERT_NE(lump, nullptr);
    EXPECT_EQ(read_all(lump), data);
  }
  char two[2];
  // The archive goes on with the next entry here, so it is the lump's length and not the end of
  // the file that must stop the read.
  EXPECT_EQ(LUMP_READ(heroes, 299, two, 2), 1);  // cut at the lump's end
  EXPECT_EQ(LUMP_READ(heroes, 300, two, 2), 0);

  // Written out as a file, and as a private temporary copy.
  fs::create_directory("out");
  EXPECT_TRUE(LUMP_UNLUMPFILE(LUMPINDEX_FINDLUMP(*index, "big.bin"), "out/"));
  EXPECT_EQ(read_file_bytes("out/big.bin"), kGame[3].second);

  fs::create_directory("tmp");
  // FILELUMP_TEMPFROMLUMP takes its folder from the global tmpdir. The old value is put back right
  // after the call, before ASSERT_NE can leave the test early.
  const std::string saved_tmpdir = tmpdir;
  tmpdir = "tmp/";
  FileLump* copy = FILELUMP_TEMPFROMLUMP(heroes);
  tmpdir = saved_tmpdir;
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->is_temporary);
  // The copy belongs to no index and arrives already open once, so the caller owes one LUMP_CLOSE.
  // The extra LUMP_OPEN below makes the count 2; the first close brings it to 1 and the file
  // stays, the second to 0 and the file goes.
  EXPECT_EQ(copy->owner, nullptr);
  EXPECT_EQ(copy->open_count, 1);
  EXPECT_THAT(copy->file_path, testing::MatchesRegex("tmp/[0-9]+_heroes\\.reld"));
  EXPECT_FALSE(fs::exists("tmp/heroes.reld"));
  EXPECT_EQ(read_file_bytes(copy->file_path), kGame[1].second);
  const std::string path = copy->file_path;
  LUMP_OPEN(copy);
  EXPECT_EQ(read_all(copy), kGame[1].second);
  LUMP_CLOSE(copy);
  EXPECT_TRUE(fs::exists(path));
  LUMP_CLOSE(copy);  // the balancing close: file and handle go
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(LumpIndexTest, IndexWithoutTheArchiveOpenListsButDoesNotRead) {
  write_file_bytes("game.rpg", archive_of(kGame));
  LumpIndexPtr index = INDEXLUMPFILE("game.rpg", false);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->archive_file, 0);
  Lump* lump = LUMPINDEX_FINDLUMP(*index, "heroes.reld");
  ASSERT_NE(lump, nullptr);
  // Lengths are taken from the headers during indexing, so they are known although the data can't
  // be read.
  EXPECT_EQ(lump->length, 300);
  LogWatch log;
  char buffer[8];
  EXPECT_EQ(LUMP_READ(lump, 0, buffer, 8), 0);
  // Nothing to copy from: no file, and no success either.
  fs::create_directory("out");
  EXPECT_FALSE(LUMP_UNLUMPFILE(lump, "out/"));
  EXPECT_FALSE(fs::exists("out/heroes.reld"));
  EXPECT_EQ(log_count("lumped file not open"), 2);
}

TEST_F(LumpIndexTest, DamagedArchivesAreRefused) {
  const std::string sound = archive_of({{"a.txt", "abc"}, {"last.bin", pattern(40, 3)}});
  // The first entry takes 13 bytes and "LAST.BIN" with its 0 another 9, so the length field is at
  // 22, the 40 data bytes start at 26 and the archive has 66 bytes.
  const size_t last_length_at = 5 + 1 + 4 + 3 + 9;  // offset of LAST.BIN's length field
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Cutting 42 bytes leaves 24, with two of the four length bytes. The patches are written low
  // byte first into a field that has its high word first, so 41 << 16 is read as 41 and 0x00008000
  // as 0x80000000.
  const Case cases[] = {
      {"empty", "", "indexlumpfile: corrupt lump file bad.rpg : garbage"},
      {"ends after a name", "A.TXT" + std::string(1, '\0'), "indexlumpfile: corrupt lump file bad.rpg : garbage"},
      {"length cut short", truncated(sound, 40 + 2), "indexlumpfile: corrupt lump file bad.rpg : garbage"},
      {"last lump cut short", truncated(sound, 1), "bad.rpg: corrupt lump size 40 exceeds source size 65"},
      {"length too large", patched_le32(sound, last_length_at, 41 << 16),
       "bad.rpg: corrupt lump size 41 exceeds source size 66"},
      {"length with bit 31", patched_le32(sound, last_length_at, 0x00008000u),
       "bad.rpg: corrupt lump size 2147483648 exceeds source size 66"},
      {"name of 51 bytes", entry(std::string(51, 'n'), "x"),
       "indexlumpfile: corrupt lump file bad.rpg : lump name too long: '" + std::string(51, 'n') + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes("bad.rpg", c.bytes);
    // The same file name gets new bytes in each round, so a handle kept from the round before is
    // closed first.
    close_lazily_closed_files();
    LogWatch log;
    EXPECT_FALSE(INDEXLUMPFILE("bad.rpg", true));
    EXPECT_THAT(log.text(), HasSubstr(c.message));
  }
  // The unpacker still takes what it can from the archive cut short.
  write_file_bytes("bad.rpg", truncated(sound, 1));
  fs::create_directory("out");
  std::string dest = "out/";
  EXPECT_EQ(UNLUMPFILE_INTERNAL("bad.rpg", "", dest, false, false), "");
  EXPECT_TRUE(fs::exists("out/last.bin"));

  // Names of 50 bytes and an empty name are fine; a missing file is not.
  write_file_bytes("odd.rpg", entry(std::string(50, 'n'), "x") + entry("", "yz"));
  LumpIndexPtr odd = INDEXLUMPFILE("odd.rpg", true);
  ASSERT_TRUE(odd);
  EXPECT_EQ(names_of(*odd), (std::vector<std::string>{std::string(50, 'n'), ""}));
  EXPECT_EQ(read_all(LUMPINDEX_FINDLUMP(*odd, "")), "yz");
  LogWatch log;
  EXPECT_FALSE(INDEXLUMPFILE("missing.rpg", true));
  EXPECT_THAT(log.text(), HasSubstr("indexlumpfile: could not read missing.rpg"));
}

TEST_F(LumpIndexTest, LumpsNotPlainFileNamesAreNotWrittenOut) {
  write_file_bytes("game.rpg", entry("../up.txt", "evil") + entry("sub/x.txt", "evil") + entry("..", "evil") +
                                   entry("", "evil"));
  LumpIndexPtr index = INDEXLUMPFILE("game.rpg", true);
  ASSERT_TRUE(index);
  // From a/out/ the name "../up.txt" leads to a/up.txt, still inside the case folder. The sub
  // folder is made beforehand so that "sub/x.txt" is refused for its name and not for want of a
  // folder.
  fs::create_directories("a/out");
  fs::create_directories("a/out/sub");
  for (const std::string& name : names_of(*index)) {
    SCOPED_TRACE(name);
    LogWatch log;
    EXPECT_FALSE(LUMP_UNLUMPFILE(LUMPINDEX_FINDLUMP(*index, name), "a/out/"));
    EXPECT_THAT(log.text(), HasSubstr("not a plain file name"));
  }
  EXPECT_FALSE(fs::exists("a/up.txt"));
  EXPECT_TRUE(fs::is_empty("a/out/sub"));
  fs::create_directory("tmp");
  const std::string saved_tmpdir = tmpdir;
  tmpdir = "tmp/";
  EXPECT_EQ(FILELUMP_TEMPFROMLUMP(LUMPINDEX_FINDLUMP(*index, "../up.txt")), nullptr);
  tmpdir = saved_tmpdir;
  EXPECT_FALSE(fs::exists("up.txt"));
  EXPECT_TRUE(fs::is_empty("tmp"));
}

TEST_F(LumpIndexTest, DuplicateNamesAreKeptAndTheFirstIsFound) {
  // An archive is just entries in a row, without a header or directory, so two archives joined
  // together are again an archive.
  write_file_bytes("game.rpg", archive_of({{"a.txt", "first"}}) + archive_of({{"a.txt", "second"}}));
  LumpIndexPtr index = INDEXLUMPFILE("game.rpg", true);
  ASSERT_TRUE(index);
  EXPECT_EQ(names_of(*index), (std::vector<std::string>{"a.txt", "a.txt"}));
  EXPECT_EQ(read_all(LUMPINDEX_FINDLUMP(*index, "a.txt")), "first");
  LogWatch log;
  LUMPINDEX_DEBUG(*index);
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("===LumpIndex_debug==="));
  size_t listed = 0;
  for (size_t at = text.find("! a.txt\r\n"); at != std::string::npos; at = text.find("! a.txt\r\n", at + 1))
    ++listed;
  EXPECT_EQ(listed, 2u);
  // Name, 0 and length take 10 bytes, so the first data is at position 11. That entry is 15 bytes
  // long, which puts the second data at 15 + 10 + 1 = 26.
  EXPECT_THAT(text, HasSubstr("  at 11 len 5"));
  EXPECT_THAT(text, HasSubstr("  at 26 len 6"));
  EXPECT_THAT(text, HasSubstr("====================="));
  EXPECT_THAT(text, testing::Not(HasSubstr("error")));

  // A lump chained in the wrong bucket, and an empty index.
  Lump* second = static_cast<Lump*>(index->lump_list.last);
  // Renaming the lump in place leaves it in the bucket chosen for "a.txt", which is what the debug
  // check notices. The old name is put back before the index is destroyed.
  second->name = "b.txt";
  LogWatch wrong;
  LUMPINDEX_DEBUG(*index);
  EXPECT_THAT(wrong.text(), HasSubstr("LumpIndex_debug error: lump in wrong bucket"));
  second->name = "a.txt";
  LumpIndex empty;
  CONSTRUCT_LUMPINDEX(empty);
  LogWatch none;
  LUMPINDEX_DEBUG(empty);
  EXPECT_THAT(none.text(), HasSubstr("===LumpIndex_debug==="));
  EXPECT_THAT(none.text(), testing::Not(HasSubstr("error")));
  DESTRUCT_LUMPINDEX(empty);
}

TEST_F(LumpIndexTest, FolderIndexOpensReadsAndCopiesLooseFiles) {
  fs::create_directories("game/sub");
  write_file_bytes("game/a.bin", pattern(100, 4));
  write_file_bytes("game/.hidden", "h");
  LumpIndexPtr index = INDEXUNLUMPEDDIR("game/");
  ASSERT_TRUE(index);
  EXPECT_EQ(names_of(*index), std::vector<std::string>{"a.bin"});
  Lump* lump = LUMPINDEX_FINDLUMP(*index, "a.bin");
  ASSERT_NE(lump, nullptr);
  EXPECT_EQ(lump->kind, LUMPKIND_FILE);
  EXPECT_EQ(lump->length, 100);
  char buffer[4];
  {
    LogWatch log;
    EXPECT_EQ(LUMP_READ(lump, 0, buffer, 4), 0);
    EXPECT_THAT(log.text(), HasSubstr("open FileLump before read"));
  }
  // Opens are counted: both share one file number, the first close keeps it and the second sets it
  // to 0.
  LUMP_OPEN(lump);
  LUMP_OPEN(lump);
  const int32_t file = static_cast<FileLump*>(lump)->file_number;
  EXPECT_NE(file, 0);
  EXPECT_EQ(read_all(lump), pattern(100, 4));
  LUMP_CLOSE(lump);
  EXPECT_EQ(static_cast<FileLump*>(lump)->file_number, file);
  LUMP_CLOSE(lump);
  EXPECT_EQ(static_cast<FileLump*>(lump)->file_number, 0);

  // Written out with its bytes (not as an empty file), but never over itself.
  fs::create_directory("out");
  EXPECT_TRUE(LUMP_UNLUMPFILE(lump, "out/"));
  EXPECT_EQ(read_file_bytes("out/a.bin"), pattern(100, 4));
  EXPECT_EQ(lump->open_count, 0);
  // Here the target would be the source itself, so the call fails and the bytes stay as they were.
  EXPECT_FALSE(LUMP_UNLUMPFILE(lump, "game/"));
  EXPECT_EQ(read_file_bytes("game/a.bin"), pattern(100, 4));

  // A loose file is its own temporary copy: given its path, never deleted.
  FileLump* same = FILELUMP_TEMPFROMLUMP(lump);
  // No copy is made: the same lump comes back opened once more, and the caller balances that with
  // LUMP_CLOSE.
  EXPECT_EQ(same, lump);
  EXPECT_EQ(same->file_path, "game/a.bin");
  LUMP_CLOSE(same);
  EXPECT_TRUE(fs::exists("game/a.bin"));

  // Destroyed while open: logged, closed anyway.
  LUMP_OPEN(lump);
  LogWatch log;
  index.reset();
  EXPECT_THAT(log.text(), HasSubstr("a.bin at destruction had nonzero opencount 1"));
}

TEST_F(LumpIndexTest, NullLumpsAreLogged) {
  LogWatch log;
  char buffer[2];
  EXPECT_EQ(LUMP_READ(nullptr, 0, buffer, 2), 0);
  EXPECT_FALSE(LUMP_UNLUMPFILE(nullptr, "out/"));
  EXPECT_EQ(log_count("Null lump error"), 2);
}

TEST_F(LumpIndexTest, CursorSeeksAndReadsWithinTheLump) {
  write_file_bytes("game.rpg", archive_of({{"hundred.bin", pattern(100, 5)}}));
  LumpIndexPtr index = INDEXLUMPFILE("game.rpg", true);
  ASSERT_TRUE(index);
  FileWrapper* cursor = FILEWRAPPER_OPEN(LUMPINDEX_FINDLUMP(*index, "hundred.bin"));
  struct Seek {
    int32_t offset, whence, expected;
  };
  // Whence 0 counts from the start, 1 from the position and 2 from the end, and results are held
  // within 0 to 100. The rows share one cursor, so their order matters: 5 with whence 1 gives 15
  // only because the row before left 10.
  const Seek seeks[] = {{-5, 2, 95}, {500, 0, 100}, {-1, 0, 0}, {10, 0, 10}, {5, 1, 15}, {-50, 1, 0},
                        {7, 9, 0},   {3, 2, 100}};
  for (const Seek& s : seeks) {
    SCOPED_TRACE(std::to_string(s.offset) + " whence " + std::to_string(s.whence));
    EXPECT_EQ(FILEWRAPPER_SEEK(cursor, s.offset, s.whence), s.expected);
    EXPECT_EQ(cursor->position, s.expected);
  }
  char buffer[40];
  FILEWRAPPER_SEEK(cursor, 94, 0);
  // Items of 4 bytes are asked for with 6 bytes left. The result counts whole items, 1, yet all 6
  // bytes are delivered and the position moves to the end.
  EXPECT_EQ(FILEWRAPPER_READ(cursor, buffer, 4, 10), 1);
  EXPECT_EQ(cursor->position, 100);
  EXPECT_EQ(std::string(buffer, 6), pattern(100, 5).substr(94));
  FILEWRAPPER_SEEK(cursor, 0, 0);
  // A zero size or count returns 0 and doesn't move the cursor, which is why the 6 bytes read next
  // end at position 6.
  EXPECT_EQ(FILEWRAPPER_READ(cursor, buffer, 0, 10), 0);
  EXPECT_EQ(FILEWRAPPER_READ(cursor, buffer, 4, 0), 0);
  EXPECT_EQ(FILEWRAPPER_READ(cursor, buffer, 3, 2), 2);
  EXPECT_EQ(cursor->position, 6);
  FILEWRAPPER_CLOSE(cursor);
}

}  // namespace
