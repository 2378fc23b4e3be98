// Every folder's records after a game: the demo game is loaded as the shell
// loads it, played for a while under recorded keys, saved, and ended as the
// shell ends a game for the next one; then each game record must equal a
// fresh one. The whole reset then starts the run records afresh too.
#include "battle/battlerecords.h"
#include "game/game.h"
#include "game/gamereset.h"
#include "game/gfxhooks.h"
#include "game/shellrecords.h"
#include "gamedata/gamedatarecords.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/keys.h"
#include "input/replay.h"
#include "map/mapentry.h"
#include "map/maprecords.h"
#include "menus/menusrecords.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "save/saverecords.h"
#include "script/scriptrecords.h"
#include "sliceedit/sliceeditrecords.h"
#include "slices/slices.h"
#include "slices/slicesrecords.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/roster.h"
#include "state/staterecords.h"
#include "support/demogame.h"
#include "support/fakebackend.h"
#include "support/gamebuilder.h"
#include "support/shellgames.h"
#include "support/testutil.h"
#include "ui/uirecords.h"
#include "util/clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

double now_s = 100.0;
double fake_clock() { return now_s; }
void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }

// Preference bits: 1 the caterpillar, 11 no title screen, 12 no load menu.
constexpr int32_t kPrefWords = (1 << 1) | (1 << 11) | (1 << 12);

class FreshRecordsTest : public testing::Test {
 protected:
  void SetUp() override {
    INSTALL_GAME_GRAPHICS_HOOKS();
    INSTALL_MAP_HOOKS();
    now_s = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    INSTALL_REPLAY_HOOKS();
    load_fake_backend(fake_);
    VPAGES_INIT();
    folders_.emplace();
    init_slices();
  }

  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};

TEST_F(FreshRecordsTest, AGamePlayedSavedAndEndedLeavesEveryGameRecordFresh) {
  DemoVariant variant;
  variant.heroes = {"Wren", "Ash"};
  variant.battle = true;
  variant.gen = {{genPrefBits1, kPrefWords}};
  ASSERT_EQ(demo_game(variant).write_rpg("fresh.rpg"), "");
  SELECT_AND_LOAD_GAME({fs::absolute("fresh.rpg").string()});
  ASSERT_FALSE(source_game.empty());

  // The opening box is read away, then the party walks right and down.
  std::vector<TwkkeysTick> keys;
  for (int32_t t = 0; t < 60; ++t) keys.push_back({t, 55});
  auto hold = [&](int32_t scancode, int32_t from, int32_t to) {
    const auto sc = static_cast<uint8_t>(scancode);
    keys[static_cast<size_t>(from)].keys.push_back({sc, 7});
    for (int32_t t = from + 1; t <= to; ++t) keys[static_cast<size_t>(t)].keys.push_back({sc, 1});
    keys[static_cast<size_t>(to + 1)].keys.push_back({sc, 0});
  };
  hold(SC_ENTER, 2, 3);
  hold(SC_RIGHT, 8, 25);
  hold(SC_DOWN, 30, 45);
  write_file_bytes("keys.twkkeys", twkkeys_lump(keys));
  START_REPLAYING_INPUT("keys.twkkeys", 1);
  ASSERT_TRUE(START_OF_PLAY());
  ADDHERO(1, 1, -1, false);
  for (int32_t t = 0; t < 55; ++t) {
    ASSERT_TRUE(MAIN_LOOP_TICK()) << "the game ended at tick " << t;
    END_TICK_WAIT();
  }
  gold += 7;
  script_globals[5] = 3;  // as a script of the game would
  ASSERT_TRUE(SAVEGAME(1, ""));

  // What the game left in the records that play and saving touch.
  EXPECT_NE(state_play, StatePlay{});
  EXPECT_NE(state_game, StateGame{});
  EXPECT_NE(gamedata_game, GamedataGame{});
  EXPECT_NE(script_game, ScriptGame{});
  EXPECT_NE(save_game, SaveGame{});
  EXPECT_NE(map_game, MapGame{}) << "the text box's choice flash";

  // Ended with another game to run, as RUNGAME ends one.
  GAMESTATE.want.rungame = fs::absolute("fresh.rpg").string();
  GAMESTATE.game_running = -1;
  RESET_GAME_FINAL_CLEANUP();
  EXPECT_EQ(state_play, StatePlay{});
  EXPECT_EQ(state_game, StateGame{});
  EXPECT_EQ(gamedata_game, GamedataGame{});
  EXPECT_EQ(script_game, ScriptGame{});
  EXPECT_EQ(save_game, SaveGame{});
  EXPECT_EQ(map_game, MapGame{});
  EXPECT_EQ(slices_game, SlicesGame{});
  EXPECT_EQ(menus_game, MenusGame{});
  EXPECT_EQ(shell_game, ShellGame{});

  // The whole reset starts what the run keeps afresh as well.
  reset_game_layer_state(ResetScope::process);
  EXPECT_EQ(GAMESTATE, GameState{});
  EXPECT_EQ(state_run, StateRun{});
  EXPECT_EQ(gamedata_run, GamedataRun{});
  EXPECT_EQ(script_run, ScriptRun{});
  EXPECT_EQ(save_run, SaveRun{});
  EXPECT_EQ(map_run, MapRun{});
  EXPECT_EQ(slices_run, SlicesRun{});
  EXPECT_EQ(sliceedit_run, SliceeditRun{});
  EXPECT_EQ(battle_run, BattleRun{});
  EXPECT_EQ(menus_run, MenusRun{});
  EXPECT_EQ(ui_run, UiRun{});
  EXPECT_EQ(shell_run, ShellRun{});
}

}  // namespace
