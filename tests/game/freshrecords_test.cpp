// Every folder's records after a game: the demo game is loaded as the shell
// loads it, played for a while under recorded keys, saved, and ended as the
// shell ends a game for the next one; then each game record must equal a
// fresh one. The whole reset then starts the run records afresh too.
#include "battle/battlerecords.h"
#include "game/game.h"
#include "game/gamereset.h"
#include "game/shellrecords.h"
#include "gamedata/gamedatarecords.h"
#include "input/keys.h"
#include "map/maprecords.h"
#include "menus/menusrecords.h"
#include "os/workingdir.h"
#include "playedgame.h"
#include "save/savegame.h"
#include "save/saverecords.h"
#include "script/scriptrecords.h"
#include "sliceedit/sliceeditrecords.h"
#include "slices/slicesrecords.h"
#include "state/gamestate.h"
#include "state/roster.h"
#include "state/staterecords.h"
#include "support/demogame.h"
#include "ui/uirecords.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class FreshRecordsTest : public PlayedGameTest {
 protected:
  void play_and_save();
};

void FreshRecordsTest::play_and_save() {
  DemoVariant variant;
  variant.heroes = {"Wren", "Ash"};
  variant.battle = true;
  variant.gen = {{genPrefBits1, 1 << 1}};  // the caterpillar
  start(demo_game(variant));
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
  play(keys);
  ADDHERO(1, 1, -1, false);
  for (int32_t t = 0; t < 55; ++t) {
    ASSERT_TRUE(MAIN_LOOP_TICK()) << "the game ended at tick " << t;
    END_TICK_WAIT();
  }
  state_play.gold += 7;
  script_play.script_globals[5] = 3;  // as a script of the game would
  ASSERT_TRUE(SAVEGAME(1, ""));
}

TEST_F(FreshRecordsTest, AGamePlayedSavedAndEndedLeavesEveryGameRecordFresh) {
  play_and_save();
  if (HasFatalFailure()) return;

  // What the game left in the records that play and saving touch.
  EXPECT_NE(state_play, StatePlay{});
  EXPECT_NE(state_game, StateGame{});
  EXPECT_NE(gamedata_game, GamedataGame{});
  EXPECT_NE(save_game, SaveGame{});
  EXPECT_NE(map_game, MapGame{}) << "the text box's choice flash";
  EXPECT_NE(script_play, ScriptPlay{}) << "the globals";

  // Ended with another game to run, as RUNGAME ends one.
  GAMESTATE.want.rungame = fs::absolute("played.rpg").string();
  GAMESTATE.game_running = -1;
  // GAMESTATE's game part goes; its run part (but the game parts of the
  // requests and the trigger log inside it) stays as it was.
  GameStateRun run_kept = GAMESTATE;
  static_cast<GameRequestsGame&>(run_kept.want) = GameRequestsGame{};
  static_cast<TriggerLogGame&>(run_kept.script_log) = TriggerLogGame{};
  EXPECT_NE(static_cast<const GameStateGame&>(GAMESTATE), GameStateGame{});
  EXPECT_NE(run_kept, GameStateRun{});
  RESET_GAME_FINAL_CLEANUP();
  EXPECT_EQ(static_cast<const GameStateGame&>(GAMESTATE), GameStateGame{});
  EXPECT_EQ(static_cast<const GameStateRun&>(GAMESTATE), run_kept);
  EXPECT_EQ(state_play, StatePlay{});
  EXPECT_EQ(script_play, ScriptPlay{});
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

// The restart after a game over starts what a playthrough holds afresh: the
// play records and the party slots.
TEST_F(FreshRecordsTest, ARestartAfterAGameOverLeavesThePlayRecordsFresh) {
  play_and_save();
  if (HasFatalFailure()) return;
  EXPECT_NE(state_play, StatePlay{});
  EXPECT_NE(script_play, ScriptPlay{}) << "the globals";
  ASSERT_NE(GAMESTATE.party[0], HeroState{});

  RESETGAME();
  EXPECT_EQ(state_play, StatePlay{});
  EXPECT_EQ(script_play, ScriptPlay{});
  for (const HeroState& hero : GAMESTATE.party) EXPECT_EQ(hero, HeroState{});
  ASSERT_NE(state_game.SliceTable.Root, nullptr) << "a new tree for the next playthrough";
}

}  // namespace
