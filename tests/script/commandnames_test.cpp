/*
 * Checks which name COMMANDNAME gives for a command id: the one in the game's commands.bin, else a
 * built-in one, else "cmd" and the id. The tests write small tables into tmpdir, some of them
 * damaged, and ask for names. Answers are cached, including the fallback ones, so a test that
 * replaces the table must also change the cache key before it asks for the same id again. The last
 * test fills the cache and deletes the table, so that the name returned shows whether an entry was
 * kept or overwritten.
 */
#include "script/commandnames.h"

#include "os/filelayer.h"
#include "os/folders.h"
#include "script/scripttest.h"
#include "os/workingdir.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using scriptasm::commands_bin_lump;

class CommandNamesTest : public ::testing::Test {
 protected:
  scripttest::ScriptFolders folders;
  void write_commands_bin(const std::string& bytes) {
    // An earlier lookup may have left the file open, so it is closed before its bytes are
    // replaced.
    close_lazily_closed_files();
    write_file_bytes(tmpdir + "commands.bin", bytes);
  }
  // A new key, as a reload of the scripts gives: cached names are forgotten.
  void new_cache_key() { game_data_cache_key += "x"; }
};

TEST_F(CommandNamesTest, BuiltInNamesThenCmdAndId) {
  // INT32_MIN has no positive counterpart in 32 bits, so its digits can't be made by negating it
  // as an int32_t.
  const std::map<int32_t, std::string> cases = {
      {0, "noop"},         {1, "wait"},     {14, "cmd14"},   {92, "cmd92"},   {237, "cmd237"},
      {437, "lookupslice"}, {438, "cmd438"}, {600, "cmd600"}, {-5, "cmd-5"},   {INT32_MIN, "cmd-2147483648"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(COMMANDNAME(id), name) << id;
}

TEST_F(CommandNamesTest, TheGamesCommandsBinComesFirst) {
  write_commands_bin(commands_bin_lump({{0, "zero"}, {14, "fourteen"}, {600, "sixhundred"}}));
  EXPECT_EQ(COMMANDNAME(600), "sixhundred");
  EXPECT_EQ(COMMANDNAME(14), "fourteen");
  EXPECT_EQ(COMMANDNAME(0), "zero");
  EXPECT_EQ(COMMANDNAME(1), "wait");      // no entry in the table
  EXPECT_EQ(COMMANDNAME(601), "cmd601");  // past the table's count
  EXPECT_EQ(COMMANDNAME(-1), "cmd-1");
}

TEST_F(CommandNamesTest, NameRecordsAndFormats) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;
  };
  const std::string sixty(60, 'n');
  const Case cases[] = {
      {"format 1 is ignored", commands_bin_lump({{600, "newer"}}, 1, {}), "cmd600"},
      {"format -1 is read", commands_bin_lump({{600, "older"}}, -1, {}), "older"},
      {"a 60-character name gives its first 50", commands_bin_lump({{600, sixty}}), std::string(50, 'n')},
      {"a negative length gives an empty name", commands_bin_lump({{600, "abc"}}, 0, {{600, -3}}), ""},
      {"a length past the file's end", commands_bin_lump({{600, "abc"}}, 0, {{600, 40}}), std::string("abc") + std::string(37, '\0')},
      {"a file cut inside its header", std::string("\x06\x00", 2), "cmd600"},
      // Table at byte 6 with 601 entries; entry 600 holds -2.
      {"a negative name offset", [] {
         // Six header bytes, then two bytes for each of the 601 entries.
         std::string b(6 + 2 * 601, '\0');
         b[0] = 6;
         // 601 is 0x0259, stored low byte first as 0x59, 0x02.
         b[4] = static_cast<char>(601 & 0xff);
         b[5] = static_cast<char>(601 >> 8);
         // Entry 600 starts at byte 6 + 2 * 600 = 1206. Its bytes fe ff read as a signed 16-bit
         // value give -2.
         b[6 + 1200] = static_cast<char>(0xfe);
         b[6 + 1201] = static_cast<char>(0xff);
         return b;
       }(), "cmd600"},
      {"an empty file", "", "cmd600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_commands_bin(c.bytes);
    // Every case asks for id 600, so without a new key a later case would get an earlier one's
    // cached answer.
    new_cache_key();
    EXPECT_EQ(COMMANDNAME(600), c.name);
  }
}

TEST_F(CommandNamesTest, CachedNamesLastUntilTheCacheKeyChanges) {
  write_commands_bin(commands_bin_lump({{600, "first"}}));
  EXPECT_EQ(COMMANDNAME(600), "first");
  write_commands_bin(commands_bin_lump({{600, "second"}}));
  // The file already says "second", so this name can only come from the cache.
  EXPECT_EQ(COMMANDNAME(600), "first");
  new_cache_key();
  EXPECT_EQ(COMMANDNAME(600), "second");
}

// With every entry in use, a name goes to the entry its id selects; a negative
// id selects one of the 32 as well and leaves the cache's tag alone.
TEST_F(CommandNamesTest, AFullCacheStoresByTheIdsNonNegativeModulo) {
  std::map<int32_t, std::string> names;
  for (int32_t id = 0; id < kCommandNameCacheSize; id++) names[id] = "game" + std::to_string(id);
  write_commands_bin(commands_bin_lump(names));
  // Asking for ids 0 to 31 once each puts every one into its own entry.
  for (int32_t id = 0; id < kCommandNameCacheSize; id++) ASSERT_EQ(COMMANDNAME(id), names[id]);
  // With the table gone, a "game" name proves a cached entry, and a built-in or "cmd" name proves
  // that the entry was lost.
  std::filesystem::remove(tmpdir + "commands.bin");
  close_lazily_closed_files();

  // In C++ -1 % 32 is -1, which would index before the first entry. The non-negative modulo is 31.
  EXPECT_EQ(COMMANDNAME(-1), "cmd-1");  // into the entry of id 31
  EXPECT_EQ(COMMANDNAME(5), "game5");   // the rest still cached
  EXPECT_EQ(COMMANDNAME(30), "game30");
  // "cmd-1" displaced "game31", so the lookup falls back to the built-in name.
  EXPECT_EQ(COMMANDNAME(31), "rankincaterpillar");
  EXPECT_EQ(COMMANDNAME(-32), "cmd-32");  // into the entry of id 0
  EXPECT_EQ(COMMANDNAME(1), "game1");
  // "cmd-32" took this entry, so "game0" is gone and the built-in name answers.
  EXPECT_EQ(COMMANDNAME(0), "noop");
}

}  // namespace
