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
  // The checkpoints after `from` that differ both from checkpoint `from` and
  // from the last one: the leaving of the map, the battle and the way back.
  std::vector<int32_t> changed_checkpoints(int32_t from) const {
    int32_t last = from;
    while (fs::exists(checkpoint(last + 1))) ++last;
    const std::string before = checkpoint_bytes(from), after = checkpoint_bytes(last);
    std::vector<int32_t> found;
    for (int32_t n = from + 1; n < last; ++n) {
      const std::string page = checkpoint_bytes(n);
      if (page != before && page != after) found.push_back(n);
    }
    return found;
  }
};

// Checkpoints come every tick; checkpoint n shows tick n + 9 or so. Right at
// tick 20 steps onto set 1: its formation is won as soon as its lifeless enemy
// has faded, with no key, and the tag it sets shows the NPC. The after-battle script
// sees "wonbattle" 1.
TEST_F(BattleRunTest, AFormationWithoutHpIsWonAtOnceWithoutAKey) {
  const std::string text = play(victory_game(), new_game_recording(60, {{SC_RIGHT, 20, 20}}), 1);
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 1u) << text;
  // The battle's ticks (its enemy's death fade and the fades) after the
  // title's: one run of pages, then the map again.
  const std::vector<int32_t> battle = changed_checkpoints(15);
  ASSERT_FALSE(battle.empty()) << "no battle screen in the checkpoints";
  EXPECT_EQ(battle.back() - battle.front() + 1, static_cast<int32_t>(battle.size()));
  EXPECT_LE(battle.size(), 30u);
  expect_golden(15, "battle_before.png");       // the hero on his start tile, no NPC
  expect_golden(battle.back() + 3, "battle_won.png");  // one tile on, the NPC shown
}

// Then Right at tick 60 onto set 2 (after the first battle's death fade): its
// enemy leaves gold, experience for five levels and a herb. Each step of the
// victory display waits for its key (Space at ticks 95, 110 and 125): gold and
// experience, the level-ups, the found herb; then the map again.
TEST_F(BattleRunTest, ARewardingFormationWalksTheVictoryDisplayOnKeys) {
  const std::string text = play(victory_game(), new_game_recording(160, {{SC_RIGHT, 20, 20},
                                                           {SC_RIGHT, 60, 60},
                                                           {SC_SPACE, 95, 95},
                                                           {SC_SPACE, 110, 110},
                                                           {SC_SPACE, 125, 125}}),
                                1);
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 2u) << text;
  expect_golden(80, "battle_gold_and_experience.png");
  EXPECT_EQ(checkpoint_bytes(80), checkpoint_bytes(85));  // still waiting for the key
  expect_golden(90, "battle_level_up.png");
  expect_golden(105, "battle_found_item.png");
  EXPECT_EQ(checkpoint_bytes(90), checkpoint_bytes(100));
  EXPECT_EQ(checkpoint_bytes(105), checkpoint_bytes(112));
  expect_golden(140, "battle_after_rewards.png");  // two tiles on, the NPC shown
}

}  // namespace
