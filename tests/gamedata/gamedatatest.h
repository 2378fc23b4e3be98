// A game's working folder for the game-data tests: lumps from a GameBuilder,
// workingdir, archinym and lumpprefix pointing at it, and every game-data
// module's state reset before and after.
#pragma once

#include "os/workingdir.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/sanity.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A game's working folder "game" with the lumps of archinym "quest"; the test
// program's reset runs before and after every test (tests/support/test_main.cpp).
class GameDataTest : public testing::Test {
 protected:
  void SetUp() override {
    record_error_screens();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
  }

  // Writes the game's lumps into the working folder (replacing files of the
  // same names) and forgets what was read from it before.
  void write_game(const GameBuilder& game) {
    close_lazily_closed_files();
    ASSERT_EQ(game.write_rpgdir(workingdir), "");
    CLOSE_GENERAL_RELD();
    CLOSE_HEROES_RELD();
    CLEAR_BINSIZE_CACHE();
    CLEAR_FIXBITS_CACHE();
  }
  std::string game_file(const std::string& name) const { return workingdir + "/" + name; }

  DebugHooksGuard hooks_guard_;
  FreshFolder folder_;
};
