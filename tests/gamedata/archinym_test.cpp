/*
 * Checks how a game's archinym, the base name of its lumps, is found and when a name is refused.
 * The first line of archinym.lmp gives the name, returned in lower case, and the second the
 * version text. If that lump can't be read, a single .gen lump supplies the name instead. A name
 * that isn't a plain file name, or a game with no single .gen lump to fall back on, ends the
 * program with exit code 1, so those cases run in a child process.
 */
#include "gamedata/archinym.h"

#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class ArchinymTest : public GameDataTest {};

TEST_F(ArchinymTest, LumpRoundTripAndVersionLine) {
  const std::string lump = archinym_lump("MyQuest", "TARNWICK wip 20240101(previous)");
  EXPECT_EQ(lump, "MyQuest\r\nTARNWICK wip 20240101(previous)\r\n");
  write_game(GameBuilder().add_lump("archinym.lmp", lump).add_lump("other.gen", gen_lump({})));
  // The lump keeps the capitals of "MyQuest"; lower case is applied on reading.
  EXPECT_EQ(READARCHINYM(workingdir, "game.rpg"), "myquest");
  EXPECT_EQ(READ_ARCHINYM_VERSION(), "TARNWICK wip 20240101(previous)");
}

TEST_F(ArchinymTest, OneLineOrEmptyFirstLine) {
  // A bare "\n" ends the line as well as "\r\n" does, and a missing second line gives an empty
  // version.
  write_game(GameBuilder().add_lump("archinym.lmp", "Solo\n").add_lump("x.gen", gen_lump({})));
  EXPECT_EQ(READ_ARCHINYM_VERSION(), "");
  EXPECT_EQ(READARCHINYM(workingdir, "g"), "solo");

  // An empty first line is returned as an empty name, not treated as an unreadable lump.
  write_game(GameBuilder().add_lump("archinym.lmp", "\r\nv\r\n"));
  EXPECT_EQ(READARCHINYM(workingdir, "g"), "");
}

// The fallback lowers the case of the lump's name and drops its extension, and logs both the
// failure and what it found.
TEST_F(ArchinymTest, FallsBackOnTheOnlyGenLump) {
  write_game(GameBuilder().add_lump("MYQUEST.GEN", gen_lump({})));
  LogWatch log;
  EXPECT_EQ(READARCHINYM(workingdir, "g"), "myquest");
  EXPECT_TRUE(log.has("archinym.lmp unreadable"));
  EXPECT_TRUE(log.has("But found MYQUEST.GEN"));
  EXPECT_EQ(READ_ARCHINYM_VERSION(), "");
}

// Any first line that is a plain file name is the archinym, however odd.
TEST_F(ArchinymTest, OddButPlainNamesAreKept) {
  for (const char* name : {"My Quest", " ", "...", ".hidden", "a.b..c", "caf\xe9", "~", "name\x7f"}) {
    SCOPED_TRACE(name);
    write_game(GameBuilder().add_lump("archinym.lmp", archinym_lump(name, "v")));
    std::string expected = name;
    // Lowers just A to Z, so the byte \xe9 must come back unchanged.
    for (char& c : expected)
      if (c >= 'A' && c <= 'Z') c += 32;
    EXPECT_EQ(READARCHINYM(workingdir, "g"), expected);
  }
}

using ArchinymDeathTest = ArchinymTest;

// The archinym names files in the run's folders (tmpdir + archinym + ".gen",
// lumpprefix): a name that could reach another folder is no game.
TEST_F(ArchinymDeathTest, NameThatIsNoPlainFileNameIsNotAGame) {
  // EXPECT_EXIT takes this as a regular expression to be found in the child's error output, so
  // each dot matches any character.
  const std::string expected = "evil.rpg doesn't appear to be a TARNWICK game: its archinym is not a plain file name";
  // Separators of both kinds, the two special folder names and control characters up to \x1f are
  // refused, while \x7f and "..." are accepted in the test above.
  for (const char* name : {"../../outside/victim", "a/b", "/abs", "a\\b", "..\\up", ".", "..", "tab\there", "\x01",
                           "end\x1f"}) {
    SCOPED_TRACE(name);
    write_game(GameBuilder().add_lump("archinym.lmp", archinym_lump(name, "v")));
    // The default hooks are put back in the child alone, so the error really exits there and the
    // parent's hooks stay as they were.
    EXPECT_EXIT(
        {
          child_output_to_stderr();
          debug_hooks = default_debug_hooks;
          READARCHINYM(workingdir, "evil.rpg");
        },
        testing::ExitedWithCode(1), expected);
  }
  // The name of the only ".gen" file is checked too.
  std::filesystem::remove(game_file("archinym.lmp"));
  // With archinym.lmp gone, the name comes from this file. Where a backslash is an ordinary file
  // name character this is one file in the game's folder, whose name still must be refused.
  std::ofstream(game_file("up\\..\\x.gen")) << "";
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        debug_hooks = default_debug_hooks;
        READARCHINYM(workingdir, "evil.rpg");
      },
      testing::ExitedWithCode(1), expected);
}

TEST_F(ArchinymDeathTest, NotAGameWithoutOneGenLump) {
  const std::string expected = "lost.rpg doesn't appear to be a TARNWICK game: doesn't contain crucial data files";
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        debug_hooks = default_debug_hooks;
        READARCHINYM(workingdir, "lost.rpg");
      },
      testing::ExitedWithCode(1), expected);
  // With two candidates neither is chosen: the result is the same error as with none.
  write_game(GameBuilder().add_lump("a.gen", gen_lump({})).add_lump("b.gen", gen_lump({})));
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        debug_hooks = default_debug_hooks;
        READARCHINYM(workingdir, "lost.rpg");
      },
      testing::ExitedWithCode(1), expected);
}

}  // namespace
