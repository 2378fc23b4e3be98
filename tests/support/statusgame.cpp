#include "support/statusgame.h"

#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "support/demogame.h"
#include "support/herolumps.h"

#include <utility>
#include <vector>

GameBuilder status_game() {
  DemoVariant variant;
  variant.heroes = {"Wren"};
  variant.gen = {{genNumElements, 8}};
  GameBuilder game = demo_game(variant);
  const auto saved_gen = gen;
  for (const auto& [index, value] : variant.gen) gen[index] = value;

  // Element 0 is fire (weak), 1 ice (absorbed); stat 8 is SPEED.
  HeroDefinition wren = status_hero("Wren", {8}, {{0, 1.5f}, {1, -0.5f}});
  wren.walkabout_sprite = 0;
  wren.default_level = 1;
  const std::pair<int32_t, int32_t> stats[] = {{0, 50}, {1, 12}, {2, 9}, {3, 7}, {4, 6}, {8, 40}};
  for (const auto& [stat, value] : stats) wren.stats_at_zero[stat] = wren.stats_at_max[stat] = value;
  wren.bits[kHeroBitRenameOnStatus / 16] |= 1 << (kHeroBitRenameOnStatus % 16);
  game.add_lump("heroes.reld", heroes_reld_lump({{0, wren}}));
  gen = saved_gen;
  return game;
}
