// The party, item, money, formation and game-menu commands end to end: the
// new-game script changes the party (Ash and Cole join, Brin joins and
// leaves, Ash gains levels, Cole gets the helmeted walkabout), gives herbs and
// gold, adds a Slime to formation 0, then builds a menu whose captions read
// all of it back and selects the Slime's item by handle. The leader walks
// left meanwhile, so the caterpillar shows behind it.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/partygame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e2e::lines_with;
using PartyCommandsRunTest = e2e::TarnwickRunTest;

TEST_F(PartyCommandsRunTest, ScriptChangesThePartyAndShowsItsOwnMenu) {
  const std::string text = play(party_game(), e2e::new_game_recording(70, {{SC_LEFT, 15, 29}}), 30);
  EXPECT_EQ(lines_with(text, "Scripterr"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(text, "Play begins on map 0").size(), 1u) << text;
  // Tick 30: Wren, Ash and Cole (helmeted) walk in a line; tick 60: the menu,
  // its cursor on "Slime 3 at 160,120" (preferred slot 3, read back as the
  // Slime's bottom centre).
  expect_golden(1, "partycmds_caterpillar.png");
  expect_golden(2, "partycmds_menu.png");
}

}  // namespace
