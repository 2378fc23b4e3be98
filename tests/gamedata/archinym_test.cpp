#include "gamedata/archinym.h"

#include "gamedatatest.h"

#include <gtest/gtest.h>

namespace {

class ArchinymTest : public GameDataTest {};

TEST_F(ArchinymTest, LumpRoundTripAndVersionLine) {
  const std::string lump = archinym_lump("MyQuest", "TARNWICK wip 20240101(previous)");
  EXPECT_EQ(lump, "MyQuest\r\nTARNWICK wip 20240101(previous)\r\n");
  write_game(GameBuilder().add_lump("archinym.lmp", lump).add_lump("other.gen", gen_lump({})));
  EXPECT_EQ(READARCHINYM(workingdir, "game.rpg"), "myquest");
  EXPECT_EQ(READ_ARCHINYM_VERSION(), "TARNWICK wip 20240101(previous)");
}

TEST_F(ArchinymTest, OneLineOrEmptyFirstLine) {
  write_game(GameBuilder().add_lump("archinym.lmp", "Solo\n").add_lump("x.gen", gen_lump({})));
  EXPECT_EQ(READ_ARCHINYM_VERSION(), "");
  EXPECT_EQ(READARCHINYM(workingdir, "g"), "solo");

  write_game(GameBuilder().add_lump("archinym.lmp", "\r\nv\r\n"));
  EXPECT_EQ(READARCHINYM(workingdir, "g"), "");
}

TEST_F(ArchinymTest, FallsBackOnTheOnlyGenLump) {
  write_game(GameBuilder().add_lump("MYQUEST.GEN", gen_lump({})));
  LogWatch log;
  EXPECT_EQ(READARCHINYM(workingdir, "g"), "myquest");
  EXPECT_TRUE(log.has("archinym.lmp unreadable"));
  EXPECT_TRUE(log.has("But found MYQUEST.GEN"));
  EXPECT_EQ(READ_ARCHINYM_VERSION(), "");
}

using ArchinymDeathTest = ArchinymTest;

TEST_F(ArchinymDeathTest, NotAGameWithoutOneGenLump) {
  const std::string expected = "lost.rpg doesn't appear to be an TARNWICK game: doesn't contain crucial data files";
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        debug_hooks = default_debug_hooks;
        READARCHINYM(workingdir, "lost.rpg");
      },
      testing::ExitedWithCode(1), expected);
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
