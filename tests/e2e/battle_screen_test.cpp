// The battle screen of the real binary: a living enemy fought on a small game
// of tests/support/battlegames, the debug keys played from recorded keys.
//
// TW_UPDATE_GOLDEN=1 writes this run's images as the new goldens.
#include "e2e/e2eutil.h"
#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "input/keys.h"
#include "support/battlegames.h"
#include "support/demogame.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using e2e::Hold;
using e2e::lines_with;

// victory_game() with a living enemy in formation 0 (foe tile (6, 5)): a
// Rat with 50 HP that has no attack, so the battle waits for the party.
GameBuilder rat_game() {
  GameBuilder game = victory_game();
  EnemyDefinition rat;
  rat.name = "Rat";
  rat.stat[0] = 50;
  rat.stat[8] = 1;  // speed
  rat.dissolve_time = 6;
  BattleFormation f;
  f.music = -2;
  f.slots[0] = {0, 40, 60};
  f.victory_tag = kVictoryTag;
  const std::string prefix = kDemoArchinym;
  game.add_lump(prefix + ".dt1", dt1_lump({rat})).add_lump(prefix + ".for", formation_lump({f}));
  return game;
}

class BattleScreenTest : public e2e::TarnwickRunTest {};

// Right at tick 20 starts the battle; the screen shows the backdrop and Wren's
// row (ready and HP meters, name and HP). Shift+F5 at tick 40 runs away at once: the
// after-battle script sees no win and the victory tag stays off.
TEST_F(BattleScreenTest, ShiftF5RunsAwayAtOnce) {
  const std::string text = play(rat_game(),
                                e2e::new_game_recording(70, {{SC_RIGHT, 20, 20},
                                                             {SC_LEFT_SHIFT, 39, 41},
                                                             {SC_SHIFT, 39, 41},
                                                             {SC_F5, 40, 40}}),
                                1);
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 0u) << text;
  expect_golden(28, "battle_screen_rat.png");
  expect_golden(60, "battle_screen_fled.png");  // on the foe tile, no NPC
}

// F7 at tick 40 kills the Rat: it fades, the battle is won (the victory
// tag shows the NPC) and the after-battle script sees the win.
TEST_F(BattleScreenTest, F7KillsTheEnemies) {
  const std::string text =
      play(rat_game(), e2e::new_game_recording(80, {{SC_RIGHT, 20, 20}, {SC_F7, 40, 40}}), 1);
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 1u) << text;
  expect_golden(28, "battle_screen_rat.png");  // the same battle page before the key
  expect_golden(70, "battle_screen_won.png");  // the NPC shown
}

}  // namespace
