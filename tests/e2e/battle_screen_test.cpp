// The battle screen of the real binary on small games of
// tests/support/battlegames: a battle won through the command menu and
// targeting, and the debug keys, all played from recorded keys.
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
#include <utility>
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

// The duel's ticks: Wren's two turns, the key that ends the victory display.
constexpr int32_t kFirstTurn = 48, kSecondTurn = 115, kVictoryKey = 170, kDuelTicks = 200;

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

// The battle fought to the end by recorded keys, a checkpoint every tick
// (targeting's confirmation writes one more). Right at tick 20 steps onto the
// foe tile. Wren is ready first: Enter takes Strike from his command menu,
// the cursor starts on the first Slime, Right moves it to the second and
// Enter strikes it: its damage number rises while it dissolves. The other
// Slime answers with a strike on Wren. On Wren's next turn Enter, Enter fells
// it; the victory display shows the gold and experience until Space, and the
// map comes back with the NPC the victory tag shows.
TEST_F(BattleScreenTest, ABattleWonByKeysThroughTheMenusAndTargeting) {
  const std::vector<Hold> keys = {{SC_RIGHT, 20, 20},
                                  {SC_ENTER, kFirstTurn, kFirstTurn},
                                  {SC_RIGHT, kFirstTurn + 4, kFirstTurn + 4},
                                  {SC_ENTER, kFirstTurn + 8, kFirstTurn + 8},
                                  {SC_ENTER, kSecondTurn, kSecondTurn},
                                  {SC_ENTER, kSecondTurn + 4, kSecondTurn + 4},
                                  {SC_SPACE, kVictoryKey, kVictoryKey}};
  const std::string text = play(duel_game(), e2e::new_game_recording(kDuelTicks, keys), 1);
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 1u) << text;
  const std::pair<int32_t, const char*> shown[] = {
      {41, "battle_duel_menu.png"},            // Wren's command menu, his turn pointer
      {44, "battle_duel_first_target.png"},    // the cursor on the first Slime
      {48, "battle_duel_second_target.png"},   // and on the second after Right
      {68, "battle_duel_damage.png"},          // the strike's 10 over the dissolving Slime
      {94, "battle_duel_answer.png"},          // the other Slime's 6 over Wren
      {150, "battle_duel_victory.png"},        // the gold and experience of both
      {198, "battle_duel_map.png"},            // the map again, the NPC shown
  };
  for (const auto& [n, golden_name] : shown) {
    SCOPED_TRACE(golden_name);
    expect_golden(n, golden_name);
  }
  EXPECT_EQ(checkpoint_bytes(150), checkpoint_bytes(166)) << "the victory display waits for its key";
}

// The recording ends in the middle of the duel and the window is closed
// (play's SIGTERM): the program ends cleanly, the battle's sprites released
// before the sprite cache goes (no leak reported).
TEST_F(BattleScreenTest, ClosingTheWindowInABattleEndsCleanly) {
  const std::string text = play(duel_game(), e2e::new_game_recording(60, {{SC_RIGHT, 20, 20}}), 10);
  EXPECT_EQ(lines_with(text, "afterbattle").size(), 0u) << "the battle never ended\n" << text;
  EXPECT_EQ(lines_with(text, "sprite cache leak"), std::vector<std::string>{});
}

}  // namespace
