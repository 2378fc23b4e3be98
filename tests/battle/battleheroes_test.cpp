/*
 * Checks how HP and MP are copied between the party and the battle sprites, and how living heroes
 * are counted from either side. Slots without a hero must stay unchanged in both directions.
 */
#include "battle/battleheroes.h"

#include "combatants.h"
#include "state/herolevels.h"

#include <gtest/gtest.h>

namespace {

using BattleHeroesTest = CombatantsTest;

TEST_F(BattleHeroesTest, HpAndMpBetweenPartyAndSprites) {
  for (int32_t s : {0, 2}) {
    GAMESTATE.party[s].id = 0;
    GAMESTATE.party[s].cur = {40, 9, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  }
  for (int32_t s = 0; s < 4; ++s) bs()[s].stat.cur = {};
  IMPORT_BATTLE_HERO_STATS(bs());
  EXPECT_EQ(bs()[0].stat.cur[0], 40);
  EXPECT_EQ(bs()[0].stat.cur[1], 9);
  EXPECT_EQ(bs()[0].stat.cur[2], 0);  // only HP and MP
  EXPECT_EQ(bs()[1].stat.cur[0], 0);  // no hero

  bs()[2].stat.cur[0] = 3;
  bs()[2].stat.cur[1] = 1;
  bs()[2].stat.cur[2] = 99;
  // Slot 1 has no hero, so these 55 HP must not reach the party.
  bs()[1].stat.cur[0] = 55;
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 0);
  EXPECT_EQ(GAMESTATE.party[2].cur[2], 7);
  EXPORT_BATTLE_HERO_STATS(bs());
  EXPECT_EQ(GAMESTATE.party[2].cur[0], 3);
  EXPECT_EQ(GAMESTATE.party[2].cur[1], 1);
  EXPECT_EQ(GAMESTATE.party[2].cur[2], 7);
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 0);
}

TEST_F(BattleHeroesTest, LiveHeroCountBothForms) {
  // A hero whose maximum HP is 0 is alive for the party form only.
  for (int32_t s : {0, 1, 3}) GAMESTATE.party[s].id = 0;
  GAMESTATE.party[0].cur[0] = 5, GAMESTATE.party[0].max[0] = 10;
  GAMESTATE.party[1].cur[0] = 0, GAMESTATE.party[1].max[0] = 0;
  GAMESTATE.party[3].cur[0] = 0, GAMESTATE.party[3].max[0] = 10;
  IMPORT_BATTLE_HERO_STATS(bs());
  // The party form counts slots 0 and 1. The sprite form counts slot 0 alone: slot 1 has no HP,
  // and the 8 HP in slot 2 belong to no hero.
  bs()[2].stat.cur[0] = 8;  // no hero in party slot 2
  EXPECT_EQ(LIVEHEROCOUNT(), 2);
  EXPECT_EQ(LIVEHEROCOUNT(bs()), 1);
}

}  // namespace
