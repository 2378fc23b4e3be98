/*
 * Builds two small battle games by laying a foe map and new enemy, formation and set lumps over
 * demo_game's output. The parts are linked by number: a foe tile names a formation set, the set a
 * formation, and the formation its enemies. The highest ids in the general settings have to agree
 * with the lumps, and both games share the after-battle script that the map names.
 */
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

// Starts with 0 HP; a caller that wants rewards adds them to the result.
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
  // 0 is a real formation id, so the unused entries need -1; a 0 there would name formation 0.
  set.formations.fill(-1);
  set.formations[0] = formation;
  return set;
}

// Map 0 of 16 x 10 tiles: formation set n on the foe tiles (6 + n - 1, 5), an
// NPC on (9, 2) shown while the victory tag is on, "afterbattle" after battles.
MapBuilder foe_field(int32_t sets) {
  std::vector<std::vector<uint8_t>> foes(10, std::vector<uint8_t>(16, 0));
  // Foe tiles count sets from 1, as 0 means no foes, while the set lump counts from 0: tile value
  // 2 at (7, 5) uses the lump's second set.
  for (int32_t n = 1; n <= sets; ++n) foes[5][5 + n] = static_cast<uint8_t>(n);
  NpcDefinition shown;
  shown.picture = kWalkaboutVillager;
  shown.tag1 = kVictoryTag;
  MapBuilder map(std::vector<std::string>(10, std::string(16, '.')));
  map.foes(foes).npc_def(shown).npc(0, {9, 2}).gmap(12, kAfterBattle);
  return map;
}

std::vector<std::pair<int32_t, int32_t>> field_gen() {
  return {{genStartX, 5},       {genStartY, 5},           {genStartTextbox, 0}, {genDebugMode, 0},
          {genHighestEnemy, 1}, {genHighestFormation, 1}, {genMaxLevel, 99},    {genLevelCap, 99}};
}

// The map's after-battle script: noop once when the battle was won.
void add_after_battle_script(GameBuilder& game) {
  Script after;
  after.id = kAfterBattle;
  after.name = "afterbattle";
  after.args = 1;
  // The script's one argument is also its local 0, so it is counted in vars as well.
  after.vars = 1;
  after.root = do_(if_(local(0), then_(cmd(kNoop))));
  ScriptArchive archive;
  archive.scripts = {after};
  add_scripts(game, kDemoArchinym, archive);
}

}  // namespace

GameBuilder duel_game() {
  DemoVariant variant;
  variant.maps = {foe_field(1)};
  variant.heroes = {"Wren"};
  variant.gen = field_gen();
  // field_gen has already listed both as 1. demo_game applies the entries in order and a later one
  // overwrites, so the 0s win and match the single enemy and formation here.
  variant.gen.push_back({genHighestEnemy, 0});
  variant.gen.push_back({genHighestFormation, 0});
  // With maps of its own a variant gets the battle pictures, the attack and Wren's battle stats
  // only when this is set.
  variant.battle = true;
  GameBuilder game = demo_game(variant);

  EnemyDefinition slime;
  slime.name = "Slime";
  slime.pal = 2;
  slime.stat[0] = kDuelSlimeHp;
  slime.stat[2] = kDemoSlimeAtk;
  slime.stat[8] = 20;        // speed: Wren (40) is ready well before them
  slime.ai_regular.fill(1);  // Strike
  slime.gold_reward = kDemoSlimeGold;
  slime.exp_reward = kDemoSlimeExp;
  slime.dissolve_time = 10;
  BattleFormation duel;
  duel.music = -2;
  duel.background = 1;
  duel.slots[0] = {0, 40, 100};
  duel.slots[1] = {0, 110, 80};
  duel.victory_tag = kVictoryTag;
  const std::string prefix = kDemoArchinym;
  // These replace the lumps of the same names that demo_game added for its own battle.
  game.add_lump(prefix + ".dt1", dt1_lump({slime}))
      .add_lump(prefix + ".for", formation_lump({duel}))
      .add_lump(prefix + ".efs", formation_set_lump({set_of(0)}));
  add_after_battle_script(game);
  return game;
}

GameBuilder victory_game() {
  DemoVariant variant;
  variant.maps = {foe_field(2)};
  variant.heroes = {"Wren"};
  variant.gen = field_gen();
  GameBuilder game = demo_game(variant);

  EnemyDefinition chest = lifeless("Chest");
  chest.gold_reward = kRewardGold;
  chest.exp_reward = kRewardExp;
  chest.item = 0;
  chest.item_rate = 100;
  BattleFormation won = one_enemy(0);
  won.victory_tag = kVictoryTag;
  const std::string prefix = kDemoArchinym;
  // The order is the numbering: Husk is enemy 0 and Chest enemy 1, and formations and sets follow
  // suit. Reordering one list means changing the ids in the others.
  game.add_lump(prefix + ".dt1", dt1_lump({lifeless("Husk"), chest}))
      .add_lump(prefix + ".for", formation_lump({won, one_enemy(1)}))
      .add_lump(prefix + ".efs", formation_set_lump({set_of(0), set_of(1)}));
  add_after_battle_script(game);
  return game;
}
