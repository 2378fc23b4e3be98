// The array patcher on a small array under recorded keys, and the formation
// tester over the victory game's foe field: the rows for the set under the
// leader or for all, the remembered cursor, and a formation fought at once.
#include "game/debugtools.h"

#include "playedgame.h"
#include "../ui/uitest.h"
#include "game/game.h"
#include "game/gfxhooks.h"
#include "gamedata/gen.h"
#include "gamedata/menudef.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "map/mapentry.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/tags.h"
#include "support/battlegames.h"
#include "support/fakebackend.h"
#include "support/shellgames.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using PatchArrayTest = uitest::UiTest;

TEST_F(PatchArrayTest, RowsEditTheIndexTheValueAndTheBits) {
  // Ticks from 1 (the screen reads keys once before its first tick).
  play(uitest::taps({{1, SC_RIGHT},
                     {3, SC_RIGHT},
                     {5, SC_RIGHT},  // past the last element: round to 0
                     {7, SC_LEFT},   // and back round to 2
                     {9, SC_LEFT},   // element 1
                     {11, SC_DOWN},
                     {13, SC_LEFT},  // value -1 -> -2
                     {15, SC_A},     // row 1: not a bit key
                     {17, SC_DOWN},
                     {19, SC_A},     // bit 10
                     {21, SC_0},     // bit 0
                     {23, SC_DOWN},  // already the last row
                     {25, SC_F},     // bit 15: the word stays 16-bit
                     {27, SC_ESC}}));
  std::array<int32_t, 3> arr = {5, -1, 0};
  PATCHARRAY(arr, "arr");
  // -2 = 0xFFFE; ^ bit 10 = 0xFBFE; ^ bit 0 = 0xFBFF; ^ bit 15 = 0x7BFF.
  EXPECT_EQ(arr, (std::array<int32_t, 3>{5, 0x7BFF, 0}));
}

TEST_F(PatchArrayTest, ToggledBitsKeepTheElementSixteenBit) {
  play(uitest::taps({{1, SC_DOWN}, {3, SC_DOWN}, {5, SC_F}, {7, SC_ESC}}));
  std::array<int32_t, 1> arr = {32767};
  PATCHARRAY(arr, "gen");
  EXPECT_EQ(arr[0], -1) << "32767 with bit 15 set is the word 0xFFFF";
}

// Foe tiles: (6, 5) set 1 (formation 0, a lifeless Husk: won at once, victory
// tag kVictoryTag), (7, 5) set 2 (formation 1, a Chest); the start tile
// (5, 5) has none.
class FormationTesterTest : public PlayedGameTest {
 protected:
  void SetUp() override {
    PlayedGameTest::SetUp();
    start(victory_game());
  }
  void stand_on(int32_t x, int32_t y) { SET_HEROPOS(0, {x * 20, y * 20}); }
  static std::vector<std::string> rows(bool all) {
    MenuDef menu;
    build_formation_testing_menu(menu, all);
    std::vector<std::string> out;
    for (const MenuDefItem* item : menu.items) out.push_back(item->caption + " @" + std::to_string(item->data));
    return out;
  }
  // Runs the tester with these taps (from tick 1).
  void run(const std::vector<uitest::Tap>& list, bool all = false) {
    play(uitest::taps(list));
    BATTLE_FORMATION_TESTING_MENU(all);
  }
};

TEST_F(FormationTesterTest, RowsForTheSetUnderTheLeaderOrForAll) {
  stand_on(6, 5);
  EXPECT_EQ(rows(false), (std::vector<std::string>{"Formation set: 1 freq=200 @-1", "0: Husk @0"}));
  stand_on(7, 5);
  EXPECT_EQ(rows(false), (std::vector<std::string>{"Formation set: 2 freq=200 @-1", "1: Chest @1"}));
  stand_on(5, 5);
  EXPECT_EQ(rows(false), (std::vector<std::string>{"Formation set: None @-1"}));
  EXPECT_EQ(rows(true), (std::vector<std::string>{"0: Husk @0", "1: Chest @1"}));

  MenuDef menu;
  BATTLE_FORMATION_TESTING_MENU_ADD(menu, -1);
  EXPECT_TRUE(menu.items.empty()) << "a negative formation adds nothing";
}

TEST_F(FormationTesterTest, TheCursorLastsForTheSameSetAndAFormationIsFought) {
  stand_on(6, 5);
  run({{1, SC_UP}, {3, SC_ESC}});  // opened on the first formation row; up to the caption
  run({{1, SC_ENTER}});            // the same set: still on the caption, which closes
  EXPECT_EQ(ISTAG(kVictoryTag, 0), 0) << "no battle was fought";
  EXPECT_EQ(GAMESTATE.fade_in_queued, 0);

  stand_on(5, 5);
  run({{1, SC_ENTER}});  // "Formation set: None" closes too
  EXPECT_EQ(ISTAG(kVictoryTag, 0), 0);

  stand_on(6, 5);
  state_game.death_pending = true;
  run({{1, SC_ENTER}});  // another set than last time: on formation 0 again
  EXPECT_NE(ISTAG(kVictoryTag, 0), 0) << "formation 0 was fought and won";
  EXPECT_EQ(GAMESTATE.won_last_battle, -1);
  EXPECT_FALSE(state_game.death_pending);
  EXPECT_NE(GAMESTATE.fade_in_queued, 0);
  EXPECT_EQ(GAMESTATE.fade_in_delay, 1);
  EXPECT_EQ(HEROPOS(0), (XYPair{120, 100})) << "the map entered again as after a battle";
}

}  // namespace
