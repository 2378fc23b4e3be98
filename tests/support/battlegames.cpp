#include "support/battlegames.h"

#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "support/demogame.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kNoop = 0;
constexpr int32_t kAfterBattle = 1;
constexpr int32_t kWalkaboutVillager = 1;

EnemyDefinition lifeless(const std::string& name) {
  EnemyDefinition e;
  e.name = name;
  e.stat[0] = 0;
  return e;
}

BattleFormation one_enemy(int32_t enemy) {
  BattleFormation f;
  f.music = -2;  // keep the map's music
  f.slots[0] = {enemy, 40, 60};
  return f;
}

FormationSet set_of(int32_t formation) {
  FormationSet set;
  set.frequency = 200;  // more than any countdown: every step on a foe tile
  set.formations.fill(-1);
  set.formations[0] = formation;
  return set;
}

}  // namespace

GameBuilder victory_game() {
  std::vector<std::vector<uint8_t>> foes(10, std::vector<uint8_t>(16, 0));
  foes[5][6] = 1;
  foes[5][7] = 2;
  NpcDefinition shown;
  shown.picture = kWalkaboutVillager;
  shown.tag1 = kVictoryTag;
  MapBuilder map(std::vector<std::string>(10, std::string(16, '.')));
  map.foes(foes).npc_def(shown).npc(0, {9, 2}).gmap(12, kAfterBattle);

  DemoVariant variant;
  variant.maps = {map};
  variant.heroes = {"Wren"};
  variant.gen = {{genStartX, 5},        {genStartY, 5},           {genStartTextbox, 0}, {genDebugMode, 0},
                 {genHighestEnemy, 1},  {genHighestFormation, 1}, {genMaxLevel, 99},    {genLevelCap, 99}};
  GameBuilder game = demo_game(variant);

  EnemyDefinition chest = lifeless("Chest");
  chest.gold_reward = kRewardGold;
  chest.exp_reward = kRewardExp;
  chest.item = 0;
  chest.item_rate = 100;
  BattleFormation won = one_enemy(0);
  won.victory_tag = kVictoryTag;
  const std::string prefix = kDemoArchinym;
  game.add_lump(prefix + ".dt1", dt1_lump({lifeless("Husk"), chest}))
      .add_lump(prefix + ".for", formation_lump({won, one_enemy(1)}))
      .add_lump(prefix + ".efs", formation_set_lump({set_of(0), set_of(1)}));

  Script after;
  after.id = kAfterBattle;
  after.name = "afterbattle";
  after.args = 1;
  after.vars = 1;
  after.root = do_(if_(local(0), then_(cmd(kNoop))));
  ScriptArchive archive;
  archive.scripts = {after};
  add_scripts(game, prefix, archive);
  return game;
}
