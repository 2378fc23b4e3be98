// The command npcatpixel run through the dispatcher over a map with all 300
// NPC slots enabled (copy -1: every slot tested, the matches counted),
// against a plain loop of the same 300 rectangle tests on the same positions
// in the same run (limit 3x).
#include "commands/commands.h"
#include "gamedata/npcs.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "state/currentmap.h"

#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

constexpr double kLimitAgainstPlainLoop = 3.0;
constexpr int32_t kNpcatpixel = 165;

struct Point {
  int32_t x, y;
};
std::vector<Point> positions;  // the NPCs' pixels, as a plain array

// Pixels asked about: a spread over a 40 x 40 tile map.
constexpr Point kProbes[] = {{25, 40}, {410, 333}, {799, 799}, {0, 0}, {123, 456}, {640, 20}, {305, 611}, {77, 790}};

int32_t plain_count(Point p) {
  int32_t found = 0;
  for (const Point& n : positions)
    if (n.x > p.x - 20 && n.x <= p.x && n.y > p.y - 20 && n.y <= p.y) found++;
  return found;
}

int32_t command_count(Point p) {
  script_game.retvals[0] = p.x;
  script_game.retvals[1] = p.y;
  script_game.retvals[2] = -1;
  SCRIPT_FUNCTIONS(kNpcatpixel, 3);
  return script_game.script_return_value;
}

void BM_PlainRectangleLoop(benchutil::State& state) {
  for (auto _ : state)
    for (const Point& p : kProbes) benchmark::DoNotOptimize(plain_count(p));
}

void BM_Npcatpixel(benchutil::State& state) {
  for (auto _ : state)
    for (const Point& p : kProbes) benchmark::DoNotOptimize(command_count(p));
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  INSTALL_SCRIPT_COMMANDS();
  uint32_t seed = 12345;
  for (int32_t i = 0; i < kMaxNpcInstances; i++) {
    seed = seed * 1103515245u + 12345u;
    NpcInstance& n = state_play.npc[i];
    n.id = 1;
    n.x = static_cast<int32_t>((seed >> 8) % 800);
    n.y = static_cast<int32_t>((seed >> 4) % 800);
    // Some NPCs cover the probed pixels, so the counts aren't all 0.
    if (i % 37 == 0) {
      const Point& p = kProbes[(i / 37) % std::size(kProbes)];
      n.x = p.x - i % 20;
      n.y = p.y - i % 13;
    }
    positions.push_back({n.x, n.y});
  }
  // The command and the baseline must agree before either is timed.
  for (const Point& p : kProbes) {
    if (command_count(p) != plain_count(p)) {
      std::fprintf(stderr, "npcatpixel and the baseline disagree at %d,%d\n", p.x, p.y);
      return 2;
    }
  }
  bench.add("BM_PlainRectangleLoop", BM_PlainRectangleLoop);
  bench.add("BM_Npcatpixel", BM_Npcatpixel);
  bench.ratio("npcatpixel over 300 NPCs / a plain loop of 300 rectangle tests", "BM_Npcatpixel",
              "BM_PlainRectangleLoop", kLimitAgainstPlainLoop);
  return bench.run() ? 0 : 1;
}
