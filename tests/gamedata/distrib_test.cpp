/*
 * Loads the distribution details of a game from distrib.reld and compares them with the defaults
 * and with what was saved. The fixture sets the two sources of the default names: the path of the
 * game file gives the package name, and the browse lump gives the game name. Tests write a lump,
 * load it into a DistribState and, for the round trip, turn the state back into a lump.
 */
#include "gamedata/distrib.h"
#include "os/workingdir.h"

#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

class DistribTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    source_game = "/games/My Quest.rpg";
    write_game(GameBuilder().add_lump("browse.txt", browse_lump("My Quest!\x86", "about")));
  }
  static std::string this_year() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 99 becomes "1999".
    return std::to_string(local.tm_year + 1900);
  }
};

TEST_F(DistribTest, DefaultsWithoutTheFile) {
  LogWatch log;
  DistribState d;
  // A leftover value shows that loading resets the state even when there is no file to read.
  d.author = "stale";
  LOAD_DISTRIB_STATE(d);
  EXPECT_TRUE(log.has("distrib doc not found, create it"));
  EXPECT_EQ(d.pkgname, "My Quest");
  EXPECT_EQ(d.gamename, "My Quest!(C)");  // made safe for the built-in font
  EXPECT_EQ(d.author, "");
  EXPECT_EQ(d.license, "COPYRIGHT");
  EXPECT_EQ(d.copyright_year, this_year());
}

TEST_F(DistribTest, GameNameFallsBackOnThePackageName) {
  write_game(GameBuilder().add_lump("browse.txt", browse_lump("", "")));
  DistribState d;
  LOAD_DISTRIB_STATE(d);
  EXPECT_EQ(d.gamename, "My Quest");
}

TEST_F(DistribTest, RoundTripLeavesOutDefaultNames) {
  DistribState d;
  LOAD_DISTRIB_STATE(d);
  d.email = "me@example.org";
  d.copyright_year = "1999";
  const std::string lump = distrib_lump(d);
  write_game(GameBuilder().add_lump("distrib.reld", lump));
  RELOAD::Doc* loaded = RELOAD::LOADDOCUMENT(game_file("distrib.reld"), RELOAD::kLoadAll);
  ASSERT_NE(loaded, nullptr);
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(loaded);
  EXPECT_EQ(RELOAD::NODENAME(root), "distrib");
  EXPECT_EQ(RELOAD::GETCHILDBYNAME(root, "pkgname"), nullptr);
  EXPECT_EQ(RELOAD::GETCHILDBYNAME(root, "gamename"), nullptr);
  // Both names still equal their defaults and are left out, which leaves seven children for the
  // other fields.
  EXPECT_EQ(RELOAD::NUMCHILDREN(root), 7);
  ASSERT_NE(RELOAD::GETCHILDBYNAME(root, "author"), nullptr);  // written even when empty
  RELOAD::FREEDOCUMENT(loaded);

  DistribState back;
  LOAD_DISTRIB_STATE(back);
  EXPECT_EQ(back.pkgname, d.pkgname);
  EXPECT_EQ(back.gamename, d.gamename);
  EXPECT_EQ(back.email, "me@example.org");
  EXPECT_EQ(back.copyright_year, "1999");
  EXPECT_EQ(back.license, "COPYRIGHT");
  // Saving the loaded state again must give identical bytes, which also covers the fields not
  // compared one by one.
  EXPECT_EQ(distrib_lump(back), lump);

  // A package name that differs from the default is written, so it comes back instead of "My
  // Quest".
  d.pkgname = "quest-pkg";
  write_game(GameBuilder().add_lump("distrib.reld", distrib_lump(d)));
  LOAD_DISTRIB_STATE(back);
  EXPECT_EQ(back.pkgname, "quest-pkg");
}

TEST_F(DistribTest, EmptyAndUnexpectedNodes) {
  // The wrong root name is logged but its children are still read. The repeated license and the
  // unknown child check that loading goes on after each of them.
  write_game(GameBuilder().add_lump(
      "distrib.reld", reload_lump(Tree{"distinfo", {Tree{"pkgname", ""}, Tree{"license", "GPL"}, Tree{"license", "MIT"},
                                                    Tree{"colour", "red"}}})));
  LogWatch log;
  DistribState d;
  LOAD_DISTRIB_STATE(d);
  EXPECT_TRUE(log.has("root node is not distrib"));
  EXPECT_TRUE(log.has("in load_distrib_state: unexpected node node:/colour"));
  EXPECT_EQ(d.pkgname, "My Quest");  // empty counts as missing
  EXPECT_EQ(d.license, "MIT");       // the later child wins
}

}  // namespace
