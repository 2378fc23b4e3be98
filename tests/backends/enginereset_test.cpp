// The engine library's reset: between games a game's cached graphics go and
// the running engine stays; the whole reset closes what is open and puts
// every owner's state and hooks back.
#include "backends/enginereset.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/workingdir.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

template <class Table>
bool same_table(const Table& a, const Table& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void no_tick() {}
double still_clock() { return 5.0; }

// A run with pages, hooks installed at start-up, a recording going and a
// game's sprite in the cache.
void start_engine_with_a_game() {
  VPAGES_INIT();
  INSTALL_SPRITE_HOOKS();
  input_hooks.GLOBAL_SETKEYS_HOOK = &no_tick;
  clock_source.monotonic = &still_clock;
  masterpal[7].col = 0xFF102030;
  lumpprefix = "playing.tmp/first";
  Frame* fr = FRAME_NEW(4, 4, 1, true);
  SPRITE_ADD_CACHE(4, 0, fr);
  FRAME_UNLOAD(&fr);  // the cache keeps it
  START_RECORDING_INPUT("keys.twkkeys");
  ASSERT_TRUE(record_state.active);
}

TEST(EngineResetTest, BetweenGamesTheGamesGraphicsGoAndTheEngineStays) {
  start_engine_with_a_game();
  reset_engine_state(ResetScope::game);
  EXPECT_EQ(SPRITE_FETCH_FROM_CACHE(4, 0), nullptr);
  EXPECT_EQ(lumpprefix, "");
  EXPECT_FALSE(vpages.empty());
  EXPECT_EQ(input_hooks.GLOBAL_SETKEYS_HOOK, &no_tick);
  EXPECT_EQ(clock_source.monotonic, &still_clock);
  EXPECT_EQ(masterpal[7].col, 0xFF102030u);
  EXPECT_TRUE(record_state.active) << "a recording of the run goes on into the next game";
}

TEST(EngineResetTest, TheWholeResetIsProgramLoad) {
  start_engine_with_a_game();
  reset_engine_state(ResetScope::process);
  EXPECT_FALSE(record_state.active);
  EXPECT_EQ(record_state.file, -1);
  EXPECT_TRUE(vpages.empty());
  EXPECT_EQ(masterpal[7].col, 0u);
  EXPECT_TRUE(same_table(input_hooks, default_input_hooks));
  EXPECT_TRUE(same_table(pacing_hooks, default_pacing_hooks));
  EXPECT_TRUE(same_table(modex_hooks, default_modex_hooks));
  EXPECT_TRUE(same_table(gfx_backend_hooks, default_gfx_backend_hooks));
  EXPECT_EQ(lumpprefix, "");
}

}  // namespace
