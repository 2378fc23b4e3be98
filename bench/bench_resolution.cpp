// BATTLE_ATTACK_DO_INFLICT of one attack on 8 enemies (tags, the hit, the
// side-effect checks, spawning, counterattacks off by the provoke rule, the
// costs at the first target) against 8 plain INFLICT calls on the same
// records. The attack deals 0 so every round does the same work. Limit 3x.
#include "battle/battlerecords.h"
#include "battle/inflict.h"
#include "battle/resolution.h"
#include "gamedata/gen.h"
#include "gamedata/uilook.h"
#include "state/gamestate.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr double kLimit = 3.0;
constexpr int32_t kTargets = 8;
constexpr int32_t kProvokeNever = 2;

struct Records {
  std::unique_ptr<BattleState> bat = std::make_unique<BattleState>();
  std::unique_ptr<BattleSprites> bslot = std::make_unique<BattleSprites>();
  BattleFormation formdata;
  AttackDefinition attack;

  Records() {
    attack.name = "Bench";
    attack.aim_math = 3;  // always hits
    attack.damage_math = 3;
    attack.allow_zero_damage = true;
    attack.elements[2] = true;
    attack.counterattack_provoke = kProvokeNever;
    attack.transmog_enemy = -1;
    bat->acting = 0;
    bat->hero_turn = -1;
    bat->atk.id = 0;
    for (int32_t slot = 0; slot < kCombatants; ++slot) {
      BattleSprite& s = (*bslot)[slot];
      s.vis = -1;
      s.consume_item = -1;
      s.spell_level = -1;
      s.revenge = s.thankvenge = s.last_attacker = -1;
      s.stat.cur.sta.fill(1000);
      s.stat.max.sta.fill(1000);
      s.element_damage.fill(1.0f);
      if (slot >= kFirstEnemySlot) formdata.slots[slot - kFirstEnemySlot].id = 0;
    }
    (*bslot)[0].stat.cur[2] = 0;  // ATK 0: the amount is 0
  }
};

void BM_PlainInflict(benchutil::State& state) {
  Records r;
  BattleSprites& bslot = *r.bslot;
  for (auto _ : state) {
    for (int32_t t = kFirstEnemySlot; t < kFirstEnemySlot + kTargets; ++t) {
      int32_t h = 0, targstat = 0;
      benchmark::DoNotOptimize(INFLICT(h, targstat, 0, t, bslot[0], bslot[t], r.attack, kTargets));
    }
    benchmark::DoNotOptimize(bslot.data());
  }
}

void BM_DoInflict(benchutil::State& state) {
  Records r;
  for (auto _ : state) {
    r.bat->costs_paid = 0;
    for (int32_t t = kFirstEnemySlot; t < kFirstEnemySlot + kTargets; ++t)
      BATTLE_ATTACK_DO_INFLICT(t, kTargets, r.attack, *r.bat, *r.bslot, r.formdata);
    benchmark::DoNotOptimize(r.bslot->data());
  }
  if (r.bat->atk.id != 0 || (*r.bslot)[4].harm.text != "0") state.SkipWithError("the attack didn't land as set up");
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  gamedata_game.gen[genNumElements] = 8;
  gamedata_game.gen[genDamageShowTicks] = 7;
  gamedata_run.uilook[38] = 38;
  GAMESTATE.party[0].id = 0;  // a living hero, or the attack is abandoned
  bench.add("BM_PlainInflict", BM_PlainInflict);
  bench.add("BM_DoInflict", BM_DoInflict);
  bench.ratio("BATTLE_ATTACK_DO_INFLICT on 8 targets / 8 INFLICT calls", "BM_DoInflict", "BM_PlainInflict", kLimit);
  return bench.run() ? 0 : 1;
}
