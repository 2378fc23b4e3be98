/*
 * Checks the reading and writing of "key = value" settings at three levels: a list of lines, a
 * named file, and the pair made up of a global file and a game's own file. At the top level a read
 * looks in the game's file before the global one, while a write picks the file by the key's
 * prefix. Which files and prefix apply is held in global variables that must be set before the
 * calls. Most tests write exact bytes, run one operation and compare the value or the resulting
 * bytes.
 */
#include "os/config.h"

#include "os/folders.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using Lines = std::vector<std::string>;

// Puts the configuration globals back as the test found them.
class ConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_global_ = global_config_file;
    saved_game_ = config_file;
    saved_prefix_ = config_prefix;
    // With an error code passed in, a failed removal does not throw.
    std::error_code ec;
    // Tests share these two names, so a file left by one test would be read by the next.
    for (const char* name : {"global.ini", "game.ini"}) fs::remove(name, ec);
  }
  void TearDown() override {
    global_config_file = saved_global_;
    config_file = saved_game_;
    config_prefix = saved_prefix_;
  }
  // A game named demo whose gameconfig.ini is game.ini; the global file is global.ini.
  void load_demo_game() {
    global_config_file = "global.ini";
    config_file = "game.ini";
    config_prefix = "game.game_demo.";
  }

 private:
  std::string saved_global_, saved_game_, saved_prefix_;
};

TEST_F(ConfigTest, KeyMatching) {
  struct Case {
    const char* line;
    bool matches;
    const char* value;
  };
  // Case is ignored and spaces around the first "=" are dropped, so "a = b" survives as a value. A
  // space before the key, or a tab between key and "=", prevents a match.
  const Case cases[] = {
      {"GFX.Backend=sdl2", true, "sdl2"},
      {"gfx.backend   =   sdl2  ", true, "sdl2"},
      {"gfx.backend = a = b", true, "a = b"},
      {"gfx.backend =", true, ""},
      {"gfx.backend=\tx", true, "\tx"},  // only spaces are trimmed
      {" gfx.backend = sdl2", false, ""},
      {"gfx.backendx = 1", false, ""},
      {"gfx.backend\t= 1", false, ""},
      {"gfx.backend", false, ""},
      {"gfx.back", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The marker shows that the output string is left alone when the line does not match.
    std::string value = "untouched";
    EXPECT_EQ(INI_KEY_MATCH(c.line, "gfx.backend", value), c.matches);
    EXPECT_EQ(value, c.matches ? c.value : "untouched");
  }
}

TEST_F(ConfigTest, LineLevelReadAndWrite) {
  Lines lines = {"# not a comment, just a line", "a.b = first", "A.B=second", "c = 3"};
  EXPECT_EQ(READ_INI_STR(lines, "a.b", "def"), "first");
  EXPECT_EQ(READ_INI_STR(lines, "zz", "def"), "def");
  EXPECT_EQ(READ_INI_STR(Lines{}, "a.b", "def"), "def");

  // A write replaces every matching line, using the key as spelt in the call, so "A.B=second" also
  // becomes "a.b = new". A read stops at the first match, and a key that is not found is appended.
  WRITE_INI_VALUE(lines, "a.b", "new");
  EXPECT_EQ(lines, (Lines{"# not a comment, just a line", "a.b = new", "a.b = new", "c = 3"}));
  WRITE_INI_VALUE(lines, "Gfx.Margin", "3");
  EXPECT_EQ(lines.back(), "Gfx.Margin = 3");
  EXPECT_EQ(lines.size(), 5u);
}

TEST_F(ConfigTest, EmptyKeysAreRefused) {
  // This line has an empty key, so getting "def" shows that the empty key is refused rather than
  // looked up.
  Lines lines = {"= x"};
  EXPECT_EQ(READ_INI_STR(lines, "", "def"), "def");
  WRITE_INI_VALUE(lines, "", "y");
  EXPECT_EQ(lines, Lines{"= x"});
  EXPECT_THAT(log_text(), HasSubstr("READ_INI_STR: Can't read empty key from ini file"));
  EXPECT_THAT(log_text(), HasSubstr("WRITE_INI_VALUE: Can't write empty key to ini file"));

  // The file is still rewritten: a missing one is created empty.
  WRITE_INI_VALUE("created.ini", "", "y");
  EXPECT_TRUE(fs::exists("created.ini"));
  EXPECT_EQ(read_file_bytes("created.ini"), "");
}

TEST_F(ConfigTest, WritingAFileRewritesEveryLineWithCRLF) {
  // Mixes \n, a lone \r, \r\n and a last line without an end. Each of them separates lines, and
  // all lines are written back with \r\n, including ones that hold no key.
  write_file_bytes("c.ini", "junk line\nkey = 1\rother = x\r\nKEY=2");
  WRITE_INI_VALUE("c.ini", "key", "9");
  EXPECT_EQ(read_file_bytes("c.ini"), "junk line\r\nkey = 9\r\nother = x\r\nkey = 9\r\n");
  EXPECT_FALSE(fs::exists("c.ini.tmp"));

  WRITE_INI_VALUE("c.ini", "gfx.margin", 3);
  EXPECT_EQ(read_file_bytes("c.ini"), "junk line\r\nkey = 9\r\nother = x\r\nkey = 9\r\ngfx.margin = 3\r\n");
  EXPECT_EQ(READ_INI_STR("c.ini", "Key", ""), "9");
  EXPECT_EQ(READ_INI_INT("c.ini", "gfx.margin", -1), 3);

  WRITE_INI_VALUE("new.ini", "a", std::string("b"));
  EXPECT_EQ(read_file_bytes("new.ini"), "a = b\r\n");
}

TEST_F(ConfigTest, MissingFilesReadAsEmpty) {
  EXPECT_EQ(READ_INI_STR("absent.ini", "k", "def"), "def");
  EXPECT_EQ(READ_INI_INT("absent.ini", "k", 42), 42);
  EXPECT_EQ(READ_INI_DOUBLE("absent.ini", "k", 0.5), 0.5);
  EXPECT_EQ(READ_INI_PREFIXED_STR("absent.ini", "k", "def"), "def");
  EXPECT_FALSE(fs::exists("absent.ini"));
  // A missing file is an ordinary case for a reader: the default is returned, nothing is logged
  // and no file is created.
  EXPECT_THAT(log_text(), testing::Not(HasSubstr("absent.ini")));
}

TEST_F(ConfigTest, NumbersInValues) {
  write_file_bytes("n.ini",
                   "int = -12\nbad = 12x\nd1 = 2.5\nd2 = -1e3\nd3 = 3.5abc\nd4 = abc\nd5 =\nd6 = +.25\n"
                   "d7 = 1e999\nd8 = inf\n");
  EXPECT_EQ(READ_INI_INT("n.ini", "int", 0), -12);
  // An integer must fill the whole value, so "12x" gives the default.
  EXPECT_EQ(READ_INI_INT("n.ini", "bad", 7), 7);
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d1", 0), 2.5);
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d2", 0), -1000);
  // Doubles are read from the leading part of the value, so "3.5abc" gives 3.5. Text with no
  // number in front, such as "abc" or "inf", gives 0 and not the default; only an empty value
  // gives the default. A number too large becomes infinity.
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d3", 0), 3.5);
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d4", 9), 0);
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d5", 9), 9);
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d6", 0), 0.25);
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d7", 0), HUGE_VAL);
  EXPECT_EQ(READ_INI_DOUBLE("n.ini", "d8", 9), 0);
}

TEST_F(ConfigTest, DoublesAreWrittenWithUpTo16Digits) {
  struct Case {
    double value;
    const char* text;
  };
  // The sum 0.1 + 0.2 is stored as about 0.30000000000000004, which needs 17 digits, so with 16 it
  // is written as "0.3".
  for (Case c : {Case{0.1, "0.1"}, Case{2.5, "2.5"}, Case{-3, "-3"}, Case{1.0 / 3, "0.3333333333333333"},
                 Case{0.1 + 0.2, "0.3"}, Case{1e20, "1e+20"}, Case{123456.75, "123456.75"}}) {
    SCOPED_TRACE(c.text);
    WRITE_INI_VALUE("d.ini", "v", c.value);
    EXPECT_EQ(read_file_bytes("d.ini"), std::string("v = ") + c.text + "\r\n");
    // Compared with a tolerance of a few units in the last place, because the 0.3 read back is not
    // the exact sum that was written.
    EXPECT_DOUBLE_EQ(READ_INI_DOUBLE("d.ini", "v", -1), c.value);
  }
}

TEST_F(ConfigTest, PrefixedLookUpPrefersTheMostSpecificKey) {
  config_prefix = "game.game_demo.";
  // Ordered from most to least specific; the position in this list is the precedence the test
  // expects.
  const Lines candidates = {"game.game_demo.gfx.fullscreen", "game.game_demo.fullscreen", "game.gfx.fullscreen",
                            "game.fullscreen", "gfx.fullscreen", "fullscreen"};
  // Each candidate wins while the ones before it are absent.
  for (size_t winner = 0; winner < candidates.size(); ++winner) {
    SCOPED_TRACE(candidates[winner]);
    std::string text = "unrelated = 0\n";
    // Runs from the last candidate down to the winner, so the winner stands last in the file. For
    // winner 4 it writes v5 and then v4 and expects "v4", which shows that precedence and not line
    // order decides.
    for (size_t i = candidates.size(); i-- > winner;) text += candidates[i] + " = v" + std::to_string(i) + "\n";
    write_file_bytes("p.ini", text);
    EXPECT_EQ(READ_INI_PREFIXED_STR("p.ini", "gfx.fullscreen", "def"), "v" + std::to_string(winner));
  }
  write_file_bytes("p.ini", "unrelated = 0\n");
  EXPECT_EQ(READ_INI_PREFIXED_STR("p.ini", "gfx.fullscreen", "def"), "def");

  // A key without "." and a deeper one.
  write_file_bytes("p.ini", "game.margin = 1\nmargin = 2\na.c = 3\n");
  EXPECT_EQ(READ_INI_PREFIXED_STR("p.ini", "margin", "def"), "1");
  // "a.b.c" is found under "a.c", with its middle part dropped.
  EXPECT_EQ(READ_INI_PREFIXED_STR("p.ini", "a.b.c", "def"), "3");
  config_prefix = "";
  EXPECT_EQ(READ_INI_PREFIXED_STR("p.ini", "margin", "def"), "2");
}

TEST_F(ConfigTest, GameKeysGoToTheGamesFile) {
  load_demo_game();
  write_file_bytes("global.ini", "sliceedit.show_sizes = global\n");
  // The key begins with config_prefix, so the prefix is cut off and the rest is written to the
  // game's file.
  WRITE_CONFIG("game.game_demo.sliceedit.show_sizes", "yes");
  EXPECT_EQ(read_file_bytes("game.ini"), "sliceedit.show_sizes = yes\r\n");
  EXPECT_EQ(read_file_bytes("global.ini"), "sliceedit.show_sizes = global\n");
  EXPECT_EQ(READ_CONFIG_STR("sliceedit.show_sizes", "def"), "yes");
  EXPECT_TRUE(READ_CONFIG_BOOL("sliceedit.show_sizes", false));

  // Other keys, whole, into the global file.
  WRITE_CONFIG("gfx.margin", 4);
  // This key begins with "game." but not with the full prefix, so it goes to the global file
  // uncut. Doubles written at this level get three decimals, hence "2.500".
  WRITE_CONFIG("game.gfx.zoom", 2.5);
  EXPECT_EQ(read_file_bytes("global.ini"),
            "sliceedit.show_sizes = global\r\ngfx.margin = 4\r\ngame.gfx.zoom = 2.500\r\n");
  EXPECT_EQ(READ_CONFIG_INT("gfx.margin", 0), 4);
  EXPECT_EQ(READ_CONFIG_STR("gfx.zoom", ""), "2.500");
  EXPECT_EQ(READ_CONFIG_INT("absent.key", -7), -7);
  EXPECT_TRUE(READ_CONFIG_BOOL("absent.key", true));
}

TEST_F(ConfigTest, ANulValueInTheGamesFileCountsAsAbsent) {
  load_demo_game();
  // The NUL is added as a character because a string built from a literal would end at it.
  write_file_bytes("game.ini", std::string("gfx.backend = ") + '\0' + "\n");
  write_file_bytes("global.ini", "gfx.backend = sdl2\n");
  EXPECT_EQ(READ_CONFIG_STR("gfx.backend", "def"), "sdl2");
  write_file_bytes("game.ini", "gfx.backend = classic\n");
  EXPECT_EQ(READ_CONFIG_STR("gfx.backend", "def"), "classic");
}

TEST_F(ConfigTest, WithoutAGameEverythingIsGlobal) {
  global_config_file = "global.ini";
  config_file = "";
  config_prefix = "game.";
  WRITE_CONFIG("game.gfx.backend", "classic");
  WRITE_CONFIG("gfx.backend", "sdl2");
  EXPECT_EQ(read_file_bytes("global.ini"), "game.gfx.backend = classic\r\ngfx.backend = sdl2\r\n");
  // The key with the prefix wins over the plain "gfx.backend" in the same file.
  EXPECT_EQ(READ_CONFIG_STR("gfx.backend", ""), "classic");

  // A game's key without its file falls back to the global file, logged.
  config_prefix = "game.game_demo.";
  // The key matches the game's prefix but config_file is empty, so the whole key, prefix included,
  // is written to the global file.
  WRITE_CONFIG("game.game_demo.x", "1");
  EXPECT_THAT(read_file_bytes("global.ini"), HasSubstr("game.game_demo.x = 1\r\n"));
  EXPECT_THAT(log_text(), HasSubstr("! write_config: config_file isn't set!"));
}

TEST_F(ConfigTest, GlobalConfigFileIsBesideTheProgramWhenOneIsThere) {
  fs::create_directories("app");
  fs::create_directories("settings");
  // The fixture does not cover these two folders, so the test saves and restores them itself.
  std::string saved_app = app_dir, saved_settings = settings_dir;
  app_dir = "app/";
  settings_dir = "settings";
  SET_GLOBAL_CONFIG_FILE();
  EXPECT_EQ(global_config_file, "settings/tarnwick_config.ini");
  // An empty file is enough: its presence alone moves the choice from the settings folder to the
  // program's folder.
  write_file_bytes("app/tarnwick_config.ini", "");
  SET_GLOBAL_CONFIG_FILE();
  EXPECT_EQ(global_config_file, "app/tarnwick_config.ini");
  app_dir = saved_app;
  settings_dir = saved_settings;
}

}  // namespace
