// 1,000,000 built-in command dispatches through SCRIPT_FUNCTIONS (result
// cleared, id checked, the table's body called) against a loop of indirect
// calls of the same bodies through a plain array; exits with status 1 above
// 1.5. The bodies are integer commands on script_game.retvals, as most commands are.
#include "benchutil.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int32_t kDispatches = 1000000;
// A power of two, so that masking with kIdPattern - 1 wraps the index: dispatch 1025 uses entry 1.
constexpr int32_t kIdPattern = 1024;

// With the operands 40 and 2 the first three bodies give 42, 38 and 40. They write just the
// result, so the operands hold for the whole run.
void add_body(int32_t) { script_game.script_return_value = script_game.retvals[0] + script_game.retvals[1]; }
void sub_body(int32_t) { script_game.script_return_value = script_game.retvals[0] - script_game.retvals[1]; }
void max_body(int32_t) {
  script_game.script_return_value =
      script_game.retvals[0] > script_game.retvals[1] ? script_game.retvals[0] : script_game.retvals[1];
}
// Adds to the result already there. After the dispatcher's clearing that gives the id itself,
// while in the plain loop it builds on the previous call's result; the two sums are not compared.
void id_body(int32_t id) { script_game.script_return_value += id; }

std::array<ScriptCommandBody, kScriptCommandCount> plain_table{};
std::array<int32_t, kIdPattern> ids{};

void set_up() {
  constexpr ScriptCommandBody bodies[] = {&add_body, &sub_body, &max_body, &id_body};
  constexpr int32_t command_ids[] = {7, 81, 266, 530, 611, 702};
  uint32_t seed = 12345;
  // Fills each entry first, so no slot of the table is left null.
  for (int32_t i = 0; i < kScriptCommandCount; i++) plain_table[i] = &add_body;
  // Puts the same body under the same id in both tables. The four bodies repeat over six ids, so
  // 530 gets id_body and 611 starts again with add_body.
  for (size_t k = 0; k < std::size(command_ids); k++) {
    INSTALL_SCRIPT_COMMAND(command_ids[k], nullptr, bodies[k % std::size(bodies)]);
    plain_table[command_ids[k]] = bodies[k % std::size(bodies)];
  }
  for (int32_t& id : ids) {
    // The fixed seed gives both loops the same ids in each run. Unsigned arithmetic wraps, and the
    // upper bits are used because the low bits of such a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    id = command_ids[(seed >> 16) % std::size(command_ids)];
  }
  script_game.retvals[0] = 40;
  script_game.retvals[1] = 2;
}

void BM_Dispatch(benchutil::State& state) {
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t i = 0; i < kDispatches; i++) {
      SCRIPT_FUNCTIONS(ids[i & (kIdPattern - 1)], 2);
      sum += script_game.script_return_value;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_IndirectCalls(benchutil::State& state) {
  ScriptCommandBody* table = plain_table.data();
  // Hides the pointer's value from the optimiser, which could otherwise see through the table and
  // replace the indirect calls.
  benchmark::DoNotOptimize(table);
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t i = 0; i < kDispatches; i++) {
      const int32_t id = ids[i & (kIdPattern - 1)];
      table[id](id);
      sum += script_game.script_return_value;
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  set_up();
  bench.add("BM_IndirectCalls", BM_IndirectCalls);
  bench.add("BM_Dispatch", BM_Dispatch);
  bench.ratio("SCRIPT_FUNCTIONS / indirect calls", "BM_Dispatch", "BM_IndirectCalls", 1.5);
  return bench.run() ? 0 : 1;
}
