/*
 * Builds small games from script lumps and checks what the loaders make of them. One call,
 * LOAD_SCRIPT_TRIGGERS_AND_NAMES(), fills both gamedata_game.trigger_table and script_names, and
 * the name list draws on the triggers as well as on scrnames.lst, so a change to either lump shows
 * in it. SCRIPTNAME() then answers from that list. Other tests cover the wr header, a table save
 * that fails, and the choice of a default trigger.
 */
#include "gamedata/scripttables.h"

#include "gamedatatest.h"
#include "support/filesizelimit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ScriptTablesTest : public GameDataTest {};

TEST_F(ScriptTablesTest, NewHeaderRoundTrips) {
  WrpHeader written{true, "3S", 1, "3U", 3, 600};
  write_game(GameBuilder().add_lump("wr", wrp_header_lump(written)));
  WrpHeader h;
  LOAD_WRP_HEADER(game_file("wr"), h);
  EXPECT_TRUE(h.valid);
  EXPECT_EQ(h.wrenc_version, "3S");
  EXPECT_EQ(h.wrp_format, 1);
  EXPECT_EQ(h.defs_version, "3U");
  EXPECT_EQ(h.wrz_format, 3);
  EXPECT_EQ(h.max_function, 600);

  // Values may also share a line, separated by commas.
  write_game(GameBuilder().add_lump("wr", "Thrushscript\n4A, 2\n3V,5,801\n"));
  LOAD_WRP_HEADER(game_file("wr"), h);
  EXPECT_EQ(h.wrenc_version, "4A");
  EXPECT_EQ(h.wrp_format, 2);
  EXPECT_EQ(h.defs_version, "3V");
  EXPECT_EQ(h.max_function, 801);
}

TEST_F(ScriptTablesTest, OldAndBadHeaders) {
  // The hex escape ends at the x, which is no hex digit, so the bytes after the word are 3, 'x'
  // and 'D'. The number 3 becomes the digit in "3D" and the x is dropped.
  write_game(GameBuilder().add_lump("wr", "Thrushscript\x03xD\n"));
  WrpHeader h;
  LOAD_WRP_HEADER(game_file("wr"), h);
  EXPECT_TRUE(h.valid);
  EXPECT_EQ(h.wrenc_version, "3D");
  EXPECT_EQ(h.wrp_format, 0);
  EXPECT_EQ(h.defs_version, "");
  EXPECT_EQ(h.max_function, 0);

  LogWatch log;
  write_game(GameBuilder().add_lump("wr", "Thrushscrip\n"));
  // h.valid is still true from the load above, so a load that fails has to clear it.
  LOAD_WRP_HEADER(game_file("wr"), h);
  EXPECT_FALSE(h.valid);
  EXPECT_TRUE(log.has("load_wrp_header: bad header 'Thrushscrip'"));
  LOAD_WRP_HEADER(game_file("none"), h);
  EXPECT_FALSE(h.valid);
  EXPECT_TRUE(log.has("load_wrp_header: Could not open " + game_file("none")));
}

TEST_F(ScriptTablesTest, TriggersAndNames) {
  write_game(GameBuilder()
                 .add_lump("lookup1.bin", script_table_lump({{7, "walk"}, {0, "dance"}}) + "12345")
                 .add_lump("scrnames.lst", script_table_lump({{7, "walk"}, {9, std::string(40, 'n')}})));
  LOAD_SCRIPT_TRIGGERS_AND_NAMES();
  ASSERT_EQ(gamedata_game.trigger_table.size(), 2u);  // 85 bytes: two records, 5 bytes ignored
  EXPECT_EQ(gamedata_game.trigger_table[0].name, "walk");
  EXPECT_EQ(gamedata_game.trigger_table[0].id, 7);
  EXPECT_EQ(gamedata_game.trigger_table[1].name, "dance");
  EXPECT_EQ(gamedata_game.trigger_table[1].id, 0);
  // One "[none]" entry, then the two triggers, then the two records of scrnames.lst: 1 + 2 + 2 =
  // 5. A trigger is listed under 16384 plus its index in trigger_table, not under its own id, so
  // "dance" at index 1 gets 16385.
  ASSERT_EQ(gamedata_game.script_names.size(), 5u);
  EXPECT_EQ(gamedata_game.script_names[0].id, 0);
  EXPECT_EQ(gamedata_game.script_names[1].id, 16384);
  EXPECT_EQ(gamedata_game.script_names[2].id, 16385);
  EXPECT_EQ(gamedata_game.script_names[2].name, "[dance]");
  EXPECT_EQ(gamedata_game.script_names[4].name, std::string(36, 'n'));  // cut to the record

  EXPECT_EQ(SCRIPTNAME(0), "[none]");
  // Id 7 finds the plain name from scrnames.lst, without brackets; an id that is not in the list
  // comes back as its number.
  EXPECT_EQ(SCRIPTNAME(7), "walk");
  EXPECT_EQ(SCRIPTNAME(16385), "[dance]");
  EXPECT_EQ(SCRIPTNAME(-5), "[id -5]");
  EXPECT_EQ(SCRIPTNAME(1234), "[id 1234]");

  // Lumps gone: the tables shrink to what remains.
  std::filesystem::remove(game_file("scrnames.lst"));
  close_lazily_closed_files();
  LogWatch log;
  LOAD_SCRIPT_TRIGGERS_AND_NAMES();
  EXPECT_EQ(gamedata_game.script_names.size(), 3u);
  EXPECT_TRUE(log.has("scrnames.lst missing"));
  std::filesystem::remove(game_file("lookup1.bin"));
  close_lazily_closed_files();
  LOAD_SCRIPT_TRIGGERS_AND_NAMES();
  EXPECT_TRUE(gamedata_game.trigger_table.empty());
  EXPECT_EQ(gamedata_game.script_names.size(), 1u);
  EXPECT_TRUE(log.has("lookup1.bin missing"));
}

TEST_F(ScriptTablesTest, TableLumpRoundTrips) {
  const std::vector<IdNamePair> entries = {{3, "a"}, {-2, "neg"}, {300, "thirtysix_characters_long_name_here!"}};
  const std::string lump = script_table_lump(entries);
  ASSERT_EQ(lump.size(), 120u);
  write_game(GameBuilder().add_lump("scrnames.lst", lump));
  LOAD_SCRIPT_TRIGGERS_AND_NAMES();
  ASSERT_EQ(gamedata_game.script_names.size(), 4u);
  // Index 0 is "[none]" and this game has no triggers, so record i lands at i + 1.
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(gamedata_game.script_names[i + 1].id, entries[i].id);
    EXPECT_EQ(gamedata_game.script_names[i + 1].name, entries[i].name);
  }
  EXPECT_EQ(script_table_lump({}), "");
}

TEST_F(ScriptTablesTest, AFullDiskKeepsTheOldTable) {
  const std::string lump = script_table_lump({{3, "a"}, {4, "b"}});
  write_game(GameBuilder().add_lump("scrnames.lst", lump));
  const std::string file = game_file("scrnames.lst");
  LogWatch log;
  bool saved = true;
  {
    FileSizeLimit limit;
    // Ten records more than fit: the division drops less than one record of 40 bytes, so the table
    // is sure to be too big. A limit of 4000 bytes would give 110 records, or 4400 bytes.
    const std::vector<IdNamePair> entries(static_cast<size_t>(limit.limit() / 40 + 10),
                                          IdNamePair{9, "filler"});
    saved = SAVE_SCRIPT_TABLE_LUMP(file, entries);
  }
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(file), lump);
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  EXPECT_FALSE(saved);
  EXPECT_TRUE(log.has("save_script_table_lump: couldn't write " + file)) << log.text();
}

TEST_F(ScriptTablesTest, TriggerOrDefault) {
  struct Case {
    int32_t map, dflt, expected;
  };
  // A negative map value gives 0 whatever the default, 0 takes the default, and a positive value
  // is used as it is: (-1, 7) gives 0, (0, 7) gives 7 and (3, 7) gives 3.
  for (const Case& c : {Case{-1, 7, 0}, Case{0, 7, 7}, Case{3, 7, 3}, Case{0, 0, 0}, Case{-9, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.map) + ", " + std::to_string(c.dflt));
    EXPECT_EQ(TRIGGER_OR_DEFAULT(c.map, c.dflt), c.expected);
  }
}

}  // namespace
