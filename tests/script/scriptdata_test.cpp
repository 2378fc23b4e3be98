/*
 * Writes assembled script lumps to disk, loads them with LOADSCRIPT and compares the resulting
 * ScriptData records with what the assembler was given. A refused file shows as a null result plus
 * exact entries in script_reports, which the table-driven tests clear between rows. After the
 * header, code and string checks come the search order of files, unpacking an archive with
 * LOAD_WRP, and the script cache. The cache's totals, cached_code_words and idle_code_words, live
 * in the shared script_game, so they carry over from one load to the next within a test.
 */
#include "script/scriptdata.h"

#include "gamedata/scripttables.h"
#include "os/filelayer.h"
#include "script/scriptstate.h"
#include "scripttest.h"
#include "support/gamebuilder.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace scriptasm;
using scripttest::script_reports;
using scripttest::ScriptReport;

// Puts a script file where LOADSCRIPT looks and loads it with its code. A loaded id is answered
// from the cache, so a test that writes the same id again must call reset_scriptdata_state first,
// or it gets the earlier record back.
class ScriptDataTest : public testing::Test {
 protected:
  scripttest::ScriptFolders folders;

  // Writes the lump as the run folder's "<id>.wrz" and loads it with its code.
  ScriptData* load(int32_t id, const std::string& bytes, const char* ext = ".wrz") {
    write_file_bytes(tmpdir + std::to_string(id) + ext, bytes);
    return LOADSCRIPT(id, true);
  }
};

// A small script with arguments, locals, a loop and a string constant.
Script sample_script(int32_t id = 5) {
  return Script{.id = id,
                .vars = 3,
                .args = 1,
                .root = do_(for_(local(1), 1, local(0), 1, do_(inc(local(2), local(1)))),
                            cmd(210, text("hello, world")), return_(local(2)))};
}

TEST_F(ScriptDataTest, AssembledScriptLoadsWordForWord) {
  const Script s = sample_script();
  int32_t table = 0;
  const std::vector<int32_t> words = code_words(s, &table);
  ScriptData* data = load(5, assemble(s));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(script_reports.empty());
  EXPECT_EQ(data->id, 5);
  EXPECT_EQ(data->headerlen, 18);
  EXPECT_EQ(data->version, 3);
  EXPECT_EQ(data->vars, 3);
  EXPECT_EQ(data->args, 1);
  EXPECT_EQ(data->strtable, table);
  ASSERT_EQ(data->size, static_cast<int32_t>(words.size()));
  EXPECT_EQ(std::vector<int32_t>(data->code.get(), data->code.get() + data->size), words);
  EXPECT_NE(data->hash, 0);
  // The root: do with three statements; for's variable is local 1's id,
  // and the command's argument the text's offset in the table.
  EXPECT_EQ(words[0], 2);
  EXPECT_EQ(words[2], 3);
  // A node is its kind, its id and its argument count, followed by one index per argument, counted
  // in words from the start of the code. The first argument of a node is therefore found through
  // node + 3, and words[4] is the root's second statement. A number node is shorter: its value
  // directly follows the kind.
  const int32_t for_node = words[3], var_node = words[for_node + 3];
  EXPECT_EQ(words[for_node + 1], 7);
  EXPECT_EQ(words[var_node], 1);
  EXPECT_EQ(words[var_node + 1], -2);
  const int32_t text_node = words[words[4] + 3];
  EXPECT_EQ(SCRIPT_STRING_CONSTANT(*data, words[text_node + 1]), "hello, world");
  // Cached: the same record, read once.
  EXPECT_EQ(LOADSCRIPT(5, true), data);
  EXPECT_EQ(script_game.loaded_script_count, 1);
  EXPECT_EQ(script_game.cached_code_words, data->size);
  // No reference has been taken yet, so the script's words count as idle as well as cached.
  EXPECT_EQ(script_game.idle_code_words, data->size);
}

TEST_F(ScriptDataTest, HeaderFieldsByHeaderLength) {
  struct Case {
    const char* name;
    int32_t headerlen, version, vars, args;
    // expected
    int32_t want_version, want_vars, want_args, want_parent, want_nestdepth, want_nonlocals;
    bool want_strtable;
  };
  // The header length decides which fields exist, and a field without room gets a default. With 4
  // bytes the argument count becomes kScriptArgsUnknown; with 6 the version reads as 0, so the
  // code is 16-bit although the row asks for version 3. Arguments are limited by the vars actually
  // kept: 10 arguments with 4 vars give 4, and negative counts give 0.
  const Case cases[] = {
      {"4: no args field", 4, 0, 2, 1, 0, 2, kScriptArgsUnknown, 0, 0, 0, false},
      {"6: no version, 16-bit", 6, 3, 2, 1, 0, 2, 1, 0, 0, 0, false},
      {"8: version, no string table", 8, 1, 2, 1, 1, 2, 1, 0, 0, 0, false},
      {"10: 16-bit string-table offset", 10, 2, 2, 1, 2, 2, 1, 0, 0, 0, true},
      {"11: no string table", 11, 2, 2, 1, 2, 2, 1, 0, 0, 0, false},
      {"12: 32-bit string-table offset", 12, 2, 2, 1, 2, 2, 1, 0, 0, 0, true},
      {"18: every field", 18, 3, 2, 1, 3, 2, 1, 9, 2, 4, true},
      {"vars clamped to 256", 18, 3, 300, 1, 3, 256, 1, 9, 2, 4, true},
      {"args clamped to vars", 18, 3, 4, 10, 3, 4, 4, 9, 2, 4, true},
      {"negative vars and args", 18, 3, -3, -1, 3, 0, 0, 9, 2, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scriptdata_state();
    script_reports.clear();
    // Parent 9, nestdepth 2 and nonlocals 4 are asked for in each row, so a 0 read back shows that
    // the header was too short to carry them.
    Script s{.id = 7, .vars = c.vars, .args = c.args, .version = c.version, .headerlen = c.headerlen,
             .parent = 9, .nestdepth = 2, .nonlocals = 4, .root = do_(cmd(1, text("abc")), global(3))};
    ScriptData* data = load(7, assemble(s));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(script_reports.empty());
    EXPECT_EQ(data->version, c.want_version);
    EXPECT_EQ(data->vars, c.want_vars);
    EXPECT_EQ(data->args, c.want_args);
    EXPECT_EQ(data->parent, c.want_parent);
    EXPECT_EQ(data->nestdepth, c.want_nestdepth);
    EXPECT_EQ(data->nonlocals, c.want_nonlocals);
    const int32_t word_size = c.want_version == 0 ? 2 : 4;
    // The expected words follow the version the loader should see, which in the 6-byte row differs
    // from the one asked for.
    Script as_read = s;
    as_read.version = c.want_version;
    int32_t table = 0;
    const std::vector<int32_t> words = code_words(as_read, &table);
    // The size covers everything behind the header, string table included, in words of the file's
    // own width.
    EXPECT_EQ(data->size, static_cast<int32_t>(assemble(s).size() - c.headerlen) / word_size);
    EXPECT_EQ(data->strtable, c.want_strtable ? table : 0);
    if (c.want_version != 0 && c.want_strtable) {
      EXPECT_EQ(SCRIPT_STRING_CONSTANT(*data, words[words[words[3] + 3] + 1]), "abc");
    }
  }
}

TEST_F(ScriptDataTest, DamagedScriptsAreRefusedWithTheirLevelAndMessage) {
  struct Case {
    const char* name;
    Bad bad;
    bool loads;
    std::vector<ScriptReport> reports;
  };
  // The rows that load expect an empty report list. An odd trailing byte makes no whole word, so
  // the size stays that of the intact script.
  const Case cases[] = {
      {"short file", Bad::short_file, false, {{7, "script 5 corrupt (too short: 9 bytes)"}}},
      {"header length 3", Bad::headerlen_below_4, false, {{7, "script 5 is corrupt (header length 3)"}}},
      {"version 4", Bad::version_4, false, {{7, "script 5 is in an unsupported format"}}},
      {"nestdepth 5", Bad::nestdepth_5, false,
       {{8, "Corrupt or unsupported script data with nestdepth=5; should be impossible"}}},
      {"string table past the end", Bad::strtable_outside, false, {{7, "Script 5 corrupt; bad string table offset"}}},
      {"root not do", Bad::root_not_do, false, {{7, "Script 5 corrupt; does not start with do()"}}},
      {"odd trailing byte", Bad::odd_trailing_byte, true, {}},
      // Nodes below the root are checked as the interpreter descends.
      {"argument index past the code", Bad::index_past_code, true, {}},
      {"argc of the last node past the code", Bad::argc_past_code, true, {}},
  };
  const Script s = sample_script();
  const int32_t size = static_cast<int32_t>(code_words(s).size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scriptdata_state();
    script_reports.clear();
    ScriptData* data = load(5, assemble_bad(s, c.bad));
    EXPECT_EQ(data != nullptr, c.loads);
    EXPECT_EQ(script_reports, c.reports);
    if (data) {
      EXPECT_EQ(data->size, size);
    }
  }
}

TEST_F(ScriptDataTest, RootMustBeADoBlockWithinTheCode) {
  struct Case {
    const char* name;
    std::vector<int16_t> words;
    bool loads;
  };
  // The root needs its three leading words, and its argument indexes must lie inside the code. {2,
  // 0, 1} promises an index at word 3, but its last word is word 2.
  const Case cases[] = {
      {"do with no arguments", {2, 0, 0}, true},
      {"argc -1", {2, 0, -1}, false},
      {"a flow other than do", {2, 4, 0}, false},
      {"argc past the code", {2, 0, 1}, false},
      {"one word", {2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scriptdata_state();
    script_reports.clear();
    // 16-bit code after a 10-byte header.
    std::string bytes = le16(10) + le16(0) + le16(0) + le16(0) + le16(0);
    for (int16_t w : c.words) bytes += le16(static_cast<uint16_t>(w));
    ScriptData* data = load(5, bytes);
    EXPECT_EQ(data != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_EQ(script_reports, (std::vector<ScriptReport>{{7, "Script 5 corrupt; does not start with do()"}}));
      // The record stays cached without code; the next load checks the file again.
      ScriptData* cached = SCRIPTCACHE_FIND(5);
      ASSERT_NE(cached, nullptr);
      EXPECT_EQ(cached->code, nullptr);
      EXPECT_EQ(LOADSCRIPT(5, true), nullptr);
      EXPECT_EQ(script_reports.size(), 2u);
      EXPECT_EQ(script_game.cached_code_words, 0);
    }
  }
}

TEST_F(ScriptDataTest, SixteenBitWordsAreSignExtended) {
  const Script s{.id = 5, .version = 0, .headerlen = 8, .root = do_(num(-1), num(32767), num(-32768))};
  ScriptData* data = load(5, assemble(s));
  ASSERT_NE(data, nullptr);
  // The root's argument indexes are words 3 to 5, and + 1 steps over each number's kind to its
  // value. Widening without the sign would turn the first into 65535.
  EXPECT_EQ(data->code[data->code[3] + 1], -1);  // 0xFFFF
  EXPECT_EQ(data->code[data->code[4] + 1], 32767);
  EXPECT_EQ(data->code[data->code[5] + 1], -32768);
}

TEST_F(ScriptDataTest, StringTableOffsetAtTheFileEndPasses) {
  const Script s{.id = 5, .root = do_(num(1))};
  std::string bytes = assemble(s);
  // The 32-bit string table offset sits at byte 8 of the header and counts bytes from the start of
  // the file, while data->strtable counts words of code. The file's size thus becomes data->size,
  // one past the last word, which is the largest offset still accepted.
  bytes = patched_le32(bytes, 8, static_cast<uint32_t>(bytes.size()));
  ScriptData* data = load(5, bytes);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->strtable, data->size);
  // A string table that starts at the end holds no string.
  EXPECT_EQ(SCRIPT_STRING_CONSTANT(*data, 0), "");
  EXPECT_EQ(script_reports, (std::vector<ScriptReport>{{7, "script data corrupt: illegal string offset"}}));
}

TEST_F(ScriptDataTest, StringConstantsOutsideTheCodeAreRefused) {
  const Script s{.id = 5, .root = do_(cmd(1, text("abcdefgh")), cmd(1, text("xy")))};
  int32_t table = 0;
  const std::vector<int32_t> words = code_words(s, &table);
  ScriptData* data = load(5, assemble(s));
  ASSERT_NE(data, nullptr);
  // "abcdefgh": length word and two words; "xy" follows at offset 3.
  EXPECT_EQ(SCRIPT_STRING_CONSTANT(*data, 0), "abcdefgh");
  EXPECT_EQ(SCRIPT_STRING_CONSTANT(*data, 3), "xy");
  EXPECT_TRUE(script_reports.empty());
  struct Case {
    const char* name;
    int32_t offset;
    int32_t patch_word = -1, patch_value = 0;
  };
  // The table holds five words: 8 and two words of text at offsets 0 to 2, then 2 and one word of
  // text at 3 and 4. Offset 5 is thus the first word past the code, and -(table + 1) lands on word
  // -1. A length of 5 at offset 3 needs two words where one is left, and a length of 100 just
  // before the table runs on into it. The two extreme offsets are refused as well, although adding
  // 2147483647 to a positive table start would overflow 32 bits.
  const Case cases[] = {
      {"negative offset before the code", -(table + 1)},
      {"negative offset whose string runs into the table", -1, table - 1, 100},
      {"far negative offset", -2147483647 - 1},
      {"offset past the code", 5},
      {"huge offset", 2147483647},
      {"length word negative", 3, table + 3, -4},
      {"length runs past the code", 3, table + 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_reports.clear();
    int32_t saved = 0;
    if (c.patch_word >= 0) {
      saved = data->code[c.patch_word];
      data->code[c.patch_word] = c.patch_value;
    }
    EXPECT_EQ(SCRIPT_STRING_CONSTANT(*data, c.offset), "");
    EXPECT_EQ(script_reports, (std::vector<ScriptReport>{{7, "script data corrupt: illegal string offset"}}));
    // Later rows and the checks after the loop read the same record, so the patch must not stay.
    if (c.patch_word >= 0) data->code[c.patch_word] = saved;
  }
  // A negative offset whose string lies inside the code is valid: a zero
  // word just before the table is an empty string.
  script_reports.clear();
  const int32_t before_table = data->code[table - 1];
  data->code[table - 1] = 0;
  EXPECT_EQ(SCRIPT_STRING_CONSTANT(*data, -1), "");
  EXPECT_TRUE(script_reports.empty());
  data->code[table - 1] = before_table;
  // By state slot: the script its call record loaded.
  script_play.script_calls[2].scr = data;
  EXPECT_EQ(SCRIPT_STRING_CONSTANT(2, 3), "xy");
  script_play.script_calls[2].scr = nullptr;
}

TEST_F(ScriptDataTest, LumpsAreLookedForInOrder) {
  // The three files differ in their number of vars, which tells afterwards which one was loaded.
  const std::string wrz = assemble(Script{.id = 5, .vars = 1, .root = do_()});
  const std::string wrx = assemble(Script{.id = 5, .vars = 2, .root = do_()});
  const std::string loose = assemble(Script{.id = 5, .vars = 3, .root = do_()});
  struct Case {
    const char* name;
    bool has_wrz, has_wrx, has_loose;
    int32_t want_vars;  // 0: none found
  };
  const Case cases[] = {
      {"run folder's .wrz first", true, true, true, 1},
      {"then its .wrx", false, true, true, 2},
      {"then the working folder's .wrx", false, false, true, 3},
      {"none", false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scriptdata_state();
    script_reports.clear();
    close_lazily_closed_files();
    std::filesystem::remove(tmpdir + "5.wrz");
    std::filesystem::remove(tmpdir + "5.wrx");
    std::filesystem::remove(workingdir + "/5.wrx");
    if (c.has_wrz) write_file_bytes(tmpdir + "5.wrz", wrz);
    if (c.has_wrx) write_file_bytes(tmpdir + "5.wrx", wrx);
    if (c.has_loose) write_file_bytes(workingdir + "/5.wrx", loose);
    ScriptData* data = LOADSCRIPT(5, true);
    if (c.want_vars == 0) {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(script_reports,
                (std::vector<ScriptReport>{{7, "script 5 [id 5] does not exist. (Maybe it was renamed, and the script "
                                               "trigger needs to be updated?)"}}));
    } else {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->vars, c.want_vars);
    }
  }
  // Without complaint a missing lump is only 0.
  script_reports.clear();
  EXPECT_EQ(LOADSCRIPT_OPEN_SCRIPT(6, false), 0);
  EXPECT_TRUE(script_reports.empty());
}

TEST_F(ScriptDataTest, HeaderOnlyLoadReadsTheCodeLater) {
  write_file_bytes(tmpdir + "5.wrz", assemble(sample_script()));
  // With false only the header is read: the record is cached, but it has no code, a hash of 0 and
  // no share in the word count. The full load must fill this same record instead of making a
  // second one, so a pointer taken now stays good.
  ScriptData* data = LOADSCRIPT(5, false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->code, nullptr);
  EXPECT_EQ(data->hash, 0);
  EXPECT_EQ(script_game.cached_code_words, 0);
  EXPECT_EQ(LOADSCRIPT(5, true), data);
  EXPECT_NE(data->code, nullptr);
  EXPECT_EQ(script_game.cached_code_words, data->size);
}

// ---- The archive

TEST_F(ScriptDataTest, ArchiveUnpacksOnlyTheScriptLumps) {
  ScriptArchive archive;
  archive.scripts = {Script{.id = 3, .root = do_()}, Script{.id = 12, .root = do_(), .wrx = true}};
  archive.command_names = {{0, "noop"}};
  // None of these is a number followed by exactly .wrz or .wrx: "abc.wrz" has no number,
  // "3.wrz.bak" goes on after the extension, and ".wrz" has nothing before it.
  archive.extra_lumps = {{"keepalive.tmp", "x"}, {"lockfile.lock", "y"}, {"abc.wrz", "z"}, {"3.wrz.bak", "w"},
                         {".wrz", "v"}};
  write_file_bytes(lumpprefix + ".wrp", wrp_archive(archive));
  LogWatch log;
  LOAD_WRP();
  std::vector<std::string> unpacked;
  for (const auto& entry : std::filesystem::directory_iterator(tmpdir)) unpacked.push_back(entry.path().filename());
  // Directory entries come in no fixed order. Sorted as text, "12.wrx" stands before "3.wrz".
  std::sort(unpacked.begin(), unpacked.end());
  EXPECT_EQ(unpacked, (std::vector<std::string>{"12.wrx", "3.wrz", "commands.bin", "wr"}));
  for (const char* skipped : {"keepalive.tmp", "lockfile.lock", "abc.wrz", "3.wrz.bak", ".wrz"}) {
    EXPECT_TRUE(log.has(std::string("load_wrp: skipped lump ") + skipped)) << skipped;
  }
  EXPECT_TRUE(log.has("scrdefs.wrd version: 3V"));
  EXPECT_TRUE(script_game.definitions_3u_or_later);
  EXPECT_NE(LOADSCRIPT(12, true), nullptr);
}

TEST_F(ScriptDataTest, DefinitionsVersionComparesBytewise) {
  struct Case {
    const char* defs;
    bool want;
  };
  // The header's reader trims blanks at the ends, so "3U" sorts before "3U ".
  const Case cases[] = {{"3T", false}, {"3U", false}, {"3U X", true}, {"3V", true}, {"4", true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defs);
    ScriptArchive archive;
    archive.header.defs_version = c.defs;
    write_file_bytes(lumpprefix + ".wrp", wrp_archive(archive));
    LOAD_WRP();
    // The first differing byte decides: "3T" falls short at its second byte, while "4" is already
    // past at its first, though it is the shorter text.
    EXPECT_EQ(script_game.definitions_3u_or_later, c.want);
  }
  // No archive: nothing unpacked, no definitions.
  std::filesystem::remove(lumpprefix + ".wrp");
  LogWatch log;
  LOAD_WRP();
  EXPECT_FALSE(script_game.definitions_3u_or_later);
  // Matching the line end as well shows that nothing follows the colon; both kinds of line ending
  // are accepted.
  EXPECT_TRUE(log.has("scrdefs.wrd version: \n") || log.has("scrdefs.wrd version: \r"));
}

TEST_F(ScriptDataTest, GameGetsTheArchiveAndTheScriptTables) {
  GameBuilder game;
  ScriptArchive archive;
  archive.scripts = {Script{.id = 3, .name = "walk", .root = do_()}, Script{.id = 4, .root = do_()}};
  add_scripts(game, "game", archive, {{3, "onwalk"}});
  ASSERT_EQ(game.write_rpgdir(workingdir), "");
  LOAD_SCRIPT_TRIGGERS_AND_NAMES();
  EXPECT_EQ(SCRIPTNAME(3), "walk");
  // 16384 is no script's own id here; it is answered with the name given to the trigger, whose
  // table entry leads to script 3.
  EXPECT_EQ(SCRIPTNAME(16384), "onwalk");
  ASSERT_EQ(gamedata_game.trigger_table.size(), 1u);
  EXPECT_EQ(gamedata_game.trigger_table[0].id, 3);
  LOAD_WRP();
  EXPECT_NE(LOADSCRIPT(4, true), nullptr);
}

// ---- The cache

TEST_F(ScriptDataTest, CacheFreesIdleScriptsOldestAndLargestFirst) {
  // Scripts 1..3 idle with ages 0, -10, -10 (3 the larger), 4 in use, 5 stale.
  for (int32_t id = 1; id <= 5; ++id) {
    // Scripts 2 and 3 get the same age below, so the 100 numbers in script 3 leave size as the
    // difference between them.
    std::vector<Node> body(id == 3 ? 100 : 1, num(0));
    Script s{.id = id, .root = flow(flowDo, body)};
    ASSERT_NE(load(id, assemble(s)), nullptr);
  }
  script_game.script_use_counter = 20;
  SCRIPTCACHE_FIND(1)->lastuse = 20;
  SCRIPTCACHE_FIND(2)->lastuse = 10;
  SCRIPTCACHE_FIND(3)->lastuse = 10;
  SCRIPTCACHE_FIND(4)->lastuse = 0;
  script_add_reference(*SCRIPTCACHE_FIND(4));
  ScriptData* stale = SCRIPTCACHE_FIND(5);
  stale->id = -5;
  const int32_t in_use = SCRIPTCACHE_FIND(4)->size;
  // The reference takes script 4's words out of the idle total, while they still count as cached.
  EXPECT_EQ(script_game.idle_code_words, script_game.cached_code_words - in_use);

  auto listed = SORT_SCRIPTS(&FREESCRIPTS_SCRIPT_SCORER, false);
  std::vector<int32_t> order;
  for (const auto& [script, score] : listed) order.push_back(script->id);
  // The negative id puts the stale script first. Scripts 3 and 2 were last used 10 ticks of the
  // counter before script 1, and 3 goes ahead of 2 for its size. Script 4 is the oldest by
  // lastuse, yet its reference puts it last.
  EXPECT_EQ(order, (std::vector<int32_t>{-5, 3, 2, 1, 4}));

  // Free down to what script 1 holds: the stale, 3 and 2 go.
  FREESCRIPTS(SCRIPTCACHE_FIND(1)->size);
  // The limit applies to idle words, not to all cached ones. Script 4 is still held and does not
  // count against it; otherwise script 1 would have had to go too.
  EXPECT_EQ(script_game.loaded_script_count, 2);
  EXPECT_NE(SCRIPTCACHE_FIND(1), nullptr);
  EXPECT_EQ(SCRIPTCACHE_FIND(2), nullptr);

  // Freeing all refuses the one in use with a bug report.
  record_error_screens();
  FREESCRIPTS(0);
  EXPECT_EQ(script_game.loaded_script_count, 1);
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("DELETE_SCRIPTDATA: nonzero refcount=1 for [id 4]"), std::string::npos);
  ScriptData* four = SCRIPTCACHE_FIND(4);
  DEREF_SCRIPT(four);
  // Dropping the last reference does not free the script. Its words return to the idle total and
  // the pointer stays usable until the next FREESCRIPTS(0) removes the record.
  EXPECT_EQ(script_game.idle_code_words, four->size);
  FREESCRIPTS(0);
  EXPECT_EQ(script_game.loaded_script_count, 0);
  EXPECT_EQ(script_game.cached_code_words, 0);
  EXPECT_EQ(script_game.idle_code_words, 0);
}

}  // namespace
