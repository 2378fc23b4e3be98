// One map-mode main-loop tick (as bench_mainloop's, with a present that does
// nothing) while the value display shows a 1 MiB string (a script's showstring,
// set once and left alone), against the same tick showing a 16-byte string:
//   1 MiB string's tick  <= 1 ms more than the 16-byte string's
// (A tick after a change lays the whole string out again, as every tick did
// before the layout was kept: not timed here, its tens of megabytes would
// evict what the other two ticks keep in the caches.)
#include "game/game.h"

#include "game/shellrecords.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "os/fontdata.h"
#include "slices/slices.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "text/font.h"
#include "ui/dialogs.h"
#include "benchutil.h"
#include "screenbench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

int32_t present_nothing(Surface*, RGBPalette*) { return 0; }

std::string short_string, long_string;

// Each benchmark keeps its own layout between its batches, as a game showing
// one string all along does: the two take turns, and each would otherwise
// find the other's string laid out.
ValueDisplayLayout short_kept, long_kept;

void ticks(benchutil::State& state, const std::string& shown, ValueDisplayLayout& kept) {
  GAMESTATE.shown_string = shown;
  std::swap(shell_game.value_display, kept);
  for (auto _ : state) {
    if (!MAIN_LOOP_TICK()) state.SkipWithError("the loop ended");
    benchmark::ClobberMemory();
  }
  std::swap(shell_game.value_display, kept);
}

void BM_TickShortString(benchutil::State& state) { ticks(state, short_string, short_kept); }
void BM_TickLongString(benchutil::State& state) { ticks(state, long_string, long_kept); }

// Pixels of the Text colour in the page's bottom rows after a tick.
int64_t text_pixels(const std::string& shown) {
  GAMESTATE.shown_string = shown;
  if (!MAIN_LOOP_TICK()) return 0;
  const Frame* fr = VPAGE_FRAME(vpage);
  int64_t n = 0;
  for (int32_t y = fr->h - 10; y < fr->h; ++y)
    for (int32_t x = 0; x < fr->w; ++x) n += fr->image[y * fr->pitch + x] == gamedata_run.uilook[uiText];
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  screenbench::start_graphics();
  gfx_present = &present_nothing;
  vpage = 0;
  ui_run.dpage = 1;
  SETUPGAMESLICES();
  short_string = benchutil::words(16);
  long_string = benchutil::words(size_t{1} << 20);
  for (const std::string* s : {&short_string, &long_string}) {
    if (text_pixels(*s) == 0) {
      std::fprintf(stderr, "bench_valuedisplay: a tick drew no value display\n");
      return 2;
    }
  }

  bench.add("BM_TickShortString", BM_TickShortString);
  bench.add("BM_TickLongString", BM_TickLongString);
  bench.ratio("1 MiB value display's tick / 16-byte one's", "BM_TickLongString", "BM_TickShortString");
  bool ok = bench.run();
  // The long string's tick against the short one's: a difference in time.
  const double short_s = bench.seconds("BM_TickShortString");
  const double long_s = bench.seconds("BM_TickLongString");
  if (short_s > 0 && long_s > 0) {
    const double more_ms = (long_s - short_s) * 1000;
    const bool met = more_ms <= 1.0;
    ok &= met;
    std::printf("%-28s %.3f ms, 16-byte %.3f ms: %.3f ms more  (limit 1 ms)  %s\n", "TickLongString", long_s * 1000,
                short_s * 1000, more_ms, met ? "ok" : "TOO SLOW");
  }
  DESTROYGAMESLICES();
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
