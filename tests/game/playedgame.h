// A game built by tests/support loaded as the shell loads one and play
// started in this process (no title screen, no load menu), on the fake
// backend with a simulated clock; modal screens then run under recorded input.
#pragma once

#include "../ui/uitest.h"
#include "game/game.h"
#include "game/gfxhooks.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/replay.h"
#include "map/mapentry.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "support/fakebackend.h"
#include "support/gamebuilder.h"
#include "support/shellgames.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

class PlayedGameTest : public testing::Test {
 protected:
  void SetUp() override {
    INSTALL_GAME_GRAPHICS_HOOKS();
    INSTALL_MAP_HOOKS();
    uitest::now_s = 100.0;
    clock_source.monotonic = &uitest::fake_clock;
    pacing_hooks.sleep_ms = &uitest::fake_sleep;
    INSTALL_REPLAY_HOOKS();
    fake_ = FakeBackend{};
    load_fake_backend(fake_);
    VPAGES_INIT();
    folders_.emplace();
    init_slices();
  }
  // Loads the game and starts play; the start of play's own fade-in is
  // forgotten, and a screen still running after 3000 ticks ends the program.
  void start(const GameBuilder& game) {
    ASSERT_EQ(game.write_rpg("played.rpg"), "");
    SELECT_AND_LOAD_GAME({std::filesystem::absolute("played.rpg").string()});
    gamedata_game.gen[genPrefBits1] |= (1 << 11) | (1 << 12);  // no title screen, no load menu
    ASSERT_TRUE(START_OF_PLAY());
    GAMESTATE.fade_in_queued = 0;
    input_hooks.GLOBAL_SETKEYS_HOOK = &uitest::tick_limit;
    uitest::ticks_seen = 0;
  }
  // Replays the ticks from the next SETKEYS on.
  static void play(const std::vector<TwkkeysTick>& ticks) {
    write_file_bytes("keys.twkkeys", twkkeys_lump(ticks));
    START_REPLAYING_INPUT("keys.twkkeys", 1);
    ASSERT_TRUE(input_replay_active);
  }

  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};
