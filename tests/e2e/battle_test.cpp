// Battles fought by the real binary: random encounters on a small game of
// tests/support/battlegames, played from recorded keys and checked by the
// checkpoint screenshots and what the after-battle script logged.
//
// TW_UPDATE_GOLDEN=1 writes this run's images as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/battlegames.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using e2e::Hold;
using e2e::lines_with;
using e2e::new_game_recording;

class BattleRunTest : public e2e::TarnwickRunTest {
 protected:
  // The checkpoints that show one colour only: the battle screen (it draws
  // nothing but the victory display yet).
  std::vector<int32_t> plain_checkpoints() const {
    std::vector<int32_t> found;
    for (int32_t n = 0; fs::exists(checkpoint(n)); ++n) {
      const golden::Picture pic = golden::read_picture(checkpoint(n));
      bool plain = !pic.rgba.empty();
      for (size_t i = 4; plain && i < pic.rgba.size(); ++i) plain = pic.rgba[i] == pic.rgba[i % 4];
      if (plain) found.push_back(n);
    }
    return found;
  }
};

// Checkpoints come every tick; checkpoint n shows tick n + 9 or so. Right at
// tick 20 steps onto set 1: its formation is won as it starts, with nothing to
// show and no key, and the tag it sets shows the NPC. The after-battle script
// sees "wonbattle" 1.
TEST_F(BattleRunTest, AFormationWithoutHpIsWonAtOnceWithoutAKey) {
  const std::string text = play(victory_game(), new_game_recording(60, {{SC_RIGHT, 20, 20}}), 1);
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 1u) << text;
  // The battle's ticks (and its fades) after the title's: one run of plain
  // pages, no victory box among them, then the map again.
  std::vector<int32_t> battle;
  for (int32_t n : plain_checkpoints())
    if (n > 15) battle.push_back(n);
  ASSERT_FALSE(battle.empty()) << "no battle screen in the checkpoints";
  EXPECT_EQ(battle.back() - battle.front() + 1, static_cast<int32_t>(battle.size()));
  EXPECT_LE(battle.size(), 8u);
  expect_golden(15, "battle_before.png");       // the hero on his start tile, no NPC
  expect_golden(battle.back() + 3, "battle_won.png");  // one tile on, the NPC shown
}

// Then Right at tick 40 onto set 2: its enemy leaves gold, experience for five
// levels and a herb. Each step of the victory display waits for its key
// (Space at ticks 65, 75 and 85): gold and experience, the level-ups, the
// found herb; then the map again.
TEST_F(BattleRunTest, ARewardingFormationWalksTheVictoryDisplayOnKeys) {
  const std::string text = play(victory_game(), new_game_recording(110, {{SC_RIGHT, 20, 20},
                                                           {SC_RIGHT, 40, 40},
                                                           {SC_SPACE, 65, 65},
                                                           {SC_SPACE, 75, 75},
                                                           {SC_SPACE, 85, 85}}),
                                1);
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 2u) << text;
  expect_golden(45, "battle_gold_and_experience.png");
  EXPECT_EQ(checkpoint_bytes(45), checkpoint_bytes(55));  // still waiting for the key
  expect_golden(60, "battle_level_up.png");
  expect_golden(70, "battle_found_item.png");
  EXPECT_EQ(checkpoint_bytes(60), checkpoint_bytes(65));
  EXPECT_EQ(checkpoint_bytes(70), checkpoint_bytes(75));
  expect_golden(85, "battle_after_rewards.png");  // two tiles on, the NPC shown
}

}  // namespace
