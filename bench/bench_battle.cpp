// One active-time battle tick without drawing (ACTIVE_MODE_STATE_MACHINE: the
// meters of 12 combatants, the delays of a full 16-entry queue, the due-attack
// search and the turn hand-out) against a plain loop doing the same meter and
// delay arithmetic over 12 structs and 16 queue records. Limit 10x.
#include "battle/attackqueue.h"
#include "battle/battlehooks.h"
#include "battle/battletime.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace {

constexpr double kTickLimit = 10.0;
constexpr int32_t kLongDelay = 1 << 30;  // never due within a run

struct Combatant {
  std::array<int32_t, 16> cur{}, max{};
  int32_t poison_repeat = 0, regen_repeat = 0, ready_meter = 0, ready = 0, attack = 0, dissolve = 0;
};
struct Entry {
  int32_t used = -1, attacker = 0, delay = kLongDelay, turn_delay = 0, blocking = 0;
};

void BM_PlainMeters(benchutil::State& state) {
  std::array<Combatant, 12> units;
  std::array<Entry, 16> queue;
  for (int32_t i = 0; i < 12; ++i) {
    units[i].cur.fill(1000);
    units[i].max.fill(1000);
    units[i].cur[8] = 0;
  }
  for (int32_t i = 0; i < 16; ++i) queue[i].attacker = i % 12;
  for (auto _ : state) {
    for (Combatant& u : units) {
      const int32_t step = std::max(u.cur[8], 7);
      if (u.cur[12] < u.max[12]) u.poison_repeat += step;
      if (u.cur[13] < u.max[13]) u.regen_repeat += step;
      if (u.attack == 0 && u.dissolve == 0 && u.cur[14] == u.max[14] && u.ready != -1) {
        u.ready_meter = std::min(1000, u.ready_meter + u.cur[8]);
        if (u.ready_meter == 1000) u.ready = -1;
      }
    }
    for (Entry& e : queue)
      if (e.used && e.turn_delay < 1 && e.attacker >= 0 && units[e.attacker].cur[14] >= units[e.attacker].max[14])
        e.delay = std::max(0, e.delay - 1);
    benchmark::DoNotOptimize(units.data());
    benchmark::DoNotOptimize(queue.data());
  }
}

void BM_BattleTick(benchutil::State& state) {
  auto bat = std::make_unique<BattleState>();
  auto bslot = std::make_unique<BattleSprites>();
  BattleFormation formdata;
  bat->atk.id = -1;
  bat->hero_turn = -1;
  bat->enemy_turn = -1;
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    BattleSprite& s = (*bslot)[slot];
    s.stat.cur.sta.fill(1000);
    s.stat.max.sta.fill(1000);
    s.stat.cur[8] = 0;  // meters stay below full, so every tick does the same work
  }
  TargetList t;
  t.fill(-1);
  t[0] = 4;
  CLEAR_ATTACK_QUEUE();
  for (int32_t i = 0; i < 16; ++i) QUEUE_ATTACK(0, i % 12, kLongDelay, 0, t, 0, false);
  for (auto _ : state) {
    ACTIVE_MODE_STATE_MACHINE(*bat, *bslot, formdata);
    benchmark::DoNotOptimize(bslot->data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  bench.add("BM_PlainMeters", BM_PlainMeters);
  bench.add("BM_BattleTick", BM_BattleTick);
  bench.ratio("battle tick / plain meter loop", "BM_BattleTick", "BM_PlainMeters", kTickLimit);
  return bench.run() ? 0 : 1;
}
