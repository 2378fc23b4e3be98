/*
 * Checks the battle's debug keys, the debug menu and the text dump of the battle slots. Keys go
 * through CHECK_BATTLE_DEBUG_KEYS, which acts on the battle state, sprites and formation that the
 * fixture holds; the menu reaches actions by their captions. SetUp builds the battle's slice tree
 * and TearDown deletes it. Two tests play recorded key ticks instead of a single press, because
 * the menu and the slice editor read input of their own while open.
 */
#include "battle/battledebug.h"
#include "battle/battleslices.h"
#include "battle/bmod.h"
#include "input/input.h"
#include "input/keys.h"
#include "state/gamestate.h"

#include "battletest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BattleDebugTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The menu remembers its last choice beyond one opening, so it is reset here to make each test
    // start at the top.
    reset_battle_debug_menu();
    SETUP_BATTLE_SLICES(bat);
  }
  void TearDown() override {
    DELETESLICE(bat.root);
    BattleTest::TearDown();
  }
  // Presses the keys and runs one check on them; the results stay in bat and bslot, so later calls
  // build on earlier ones.
  void keys(std::vector<int32_t> scancodes) {
    press_now(scancodes);
    CHECK_BATTLE_DEBUG_KEYS(bat, bslot, formdata);
  }
  BattleState bat;
  BattleSprites bslot;
  BattleFormation formdata;
};

TEST_F(BattleDebugTest, F5AloneGivesExperienceAndWithShiftOrCtrlFlees) {
  struct Case {
    std::vector<int32_t> keys;
    int32_t exper, flee;
  };
  // Recorded input holds the computed either-Shift key as the keyboard state had it.
  const Case cases[] = {{{SC_F5}, 1000000, 0},
                        {{SC_LEFT_SHIFT, SC_SHIFT, SC_F5}, 0, 11},
                        {{SC_CTRL, SC_F5}, 0, 11},
                        {{SC_CTRL, SC_RIGHT_SHIFT, SC_SHIFT, SC_F5}, 0, 11},
                        {{SC_LEFT_SHIFT, SC_SHIFT}, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    bat.rewards.exper = 0;
    bat.flee = 0;
    keys(c.keys);
    EXPECT_EQ(bat.rewards.exper, c.exper);
    EXPECT_EQ(bat.flee, c.flee);
  }
}

TEST_F(BattleDebugTest, DisplaySwitchesAndTheTagDebuggerCycle) {
  keys({SC_F10});
  EXPECT_EQ(bat.debug_display, 1);
  keys({SC_F11});
  EXPECT_EQ(bat.debug_display, 2);
  // F11 pressed while its own display is on switches it off.
  keys({SC_F11});
  EXPECT_EQ(bat.debug_display, 0);
  GAMESTATE.debug_tags = 0;
  std::vector<int32_t> modes;
  for (int32_t i = 0; i < 3; ++i) {
    keys({SC_F4});
    modes.push_back(GAMESTATE.debug_tags);
  }
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 0}));
}

TEST_F(BattleDebugTest, F7KillsOnlyTheEnemiesHeroesMayTarget) {
  for (int32_t slot : {4, 5}) {
    bslot[slot].vis = -1;
    bslot[slot].stat.cur[0] = bslot[slot].stat.max[0] = 10;
    bslot[slot].death_ticks = 8;
    // Formation slots count from the first enemy, so battle slots 4 and 5 are entries 0 and 1.
    formdata.slots[slot - kFirstEnemySlot].id = 0;
  }
  bslot[5].untargetable_by_heroes = -1;
  keys({SC_F7});
  EXPECT_EQ(bslot[4].stat.cur[0], 0);
  // The dissolve lasts for the enemy's own death_ticks, 8.
  EXPECT_EQ(bslot[4].dissolve, 8);
  EXPECT_EQ(bslot[5].stat.cur[0], 10);
}

TEST_F(BattleDebugTest, TheMenuListsTheCaptionsAndRunsOnlyTheChosenOne) {
  DebugMenuDef menu;
  // One function both lists and runs. While the menu is being built it collects captions; with
  // chosen set it runs the entry of that caption, so the text given below must match exactly.
  START_BUILDING_MENU(menu);
  BATTLE_DEBUG_MENU_FUNCTIONS(menu, bat, bslot, formdata);
  ASSERT_TRUE(menu.captions);
  const std::vector<std::string>& c = *menu.captions;
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[0], "Tag debugger (F4)");
  EXPECT_EQ(c[4], "Switch to turn-based battles (F6)");
  EXPECT_EQ(c[6], "Debug menu (F8)");
  EXPECT_EQ(c[7].rfind("View g_debug.txt", 0), 0u);
  // Just the start and the last 9 characters of this caption are compared, not what stands between
  // them.
  EXPECT_EQ(c[7].substr(c[7].size() - 9), " (S/C-F8)");
  EXPECT_EQ(c[11], "Dump battle slots info");
  EXPECT_EQ(bat.rewards.exper, 0);  // building runs nothing
  menu.chosen = "Give million experience (F5)";
  BATTLE_DEBUG_MENU_FUNCTIONS(menu, bat, bslot, formdata);
  EXPECT_EQ(bat.rewards.exper, 1000000);
  EXPECT_EQ(bat.flee, 0);
  EXPECT_EQ(bat.debug_display, 0);
}

// Both openings draw on one recording. Without the memory, the Down at tick 8 would lead from the
// top to the second entry and flee would stay 0.
TEST_F(BattleDebugTest, TheMenuReopensOnTheEntryChosenLast) {
  // Down twice to "Give million experience (F5)", then Enter; the second
  // opening starts there: Down once is "Run instantly".
  play(uitest::taps({{1, SC_DOWN}, {3, SC_DOWN}, {5, SC_ENTER}, {8, SC_DOWN}, {10, SC_ENTER}}));
  BATTLE_DEBUG_MENU(bat, bslot, formdata);
  EXPECT_EQ(bat.rewards.exper, 1000000);
  BATTLE_DEBUG_MENU(bat, bslot, formdata);
  EXPECT_EQ(bat.flee, 11);
}

TEST_F(BattleDebugTest, TheDumpSkipsAbsentSlotsAndReadyLinesInTurnMode) {
  bslot[0].name = "Ann";
  bslot[0].vis = -1;
  bslot[0].stat.cur[0] = 5;
  // The sprite holds the attack plus one, so 3 is dumped as 2.
  bslot[0].attack = 3;
  bslot[1].stat.cur[0] = 0;  // a dead hero, faded: absent
  bslot[6].bequesting = -1;  // a dead enemy still bequesting: shown
  // Formation entry 2 belongs to battle slot 4 + 2 = 6.
  formdata.slots[2].id = 7;
  bat.turn.mode = turnACTIVE;
  const std::string active = BSLOT_DUMP_TEXT(bat, bslot, formdata);
  // rfind from position 0 can match at the very start alone, so this tests for a prefix.
  EXPECT_EQ(active.rfind("----Dumping heroes & enemies bslot state----\nSlot 0 (hero)\n name = Ann\n vis = -1\n"
                         " dissolve = 0\n fleeing = NO\n bequesting = NO\n attack = 2\n ready_meter = 0\n"
                         " ready = 0\n Stats:  ",
                         0),
            0u)
      << active;
  EXPECT_EQ(active.find("Slot 1 "), std::string::npos);
  EXPECT_NE(active.find("\nSlot 6 (enemy)\n orig. formation enemy = 7\n"), std::string::npos);
  bat.turn.mode = turnTURN;
  EXPECT_EQ(BSLOT_DUMP_TEXT(bat, bslot, formdata).find("ready_meter"), std::string::npos);
}

// The slice editor shows the battle's tree under a draw root of its own.
TEST_F(BattleDebugTest, ShiftF4EditsTheBattleSlicesUnderTheEditorsDrawRoot) {
  // Static so that the lambda below can reach them without captures. Both are set again here,
  // since statics keep their values between runs.
  static Slice* root;
  static bool parented;
  root = bat.root;
  parented = false;
  uitest::on_tick = [](int32_t) { parented = parented || root->Parent != nullptr; };
  std::vector<TwkkeysTick> ticks = {{0, 55, {{SC_LEFT_SHIFT, 7}, {SC_SHIFT, 7}, {SC_F4, 7}}},
                                    {1, 55, {{SC_LEFT_SHIFT, 0}, {SC_SHIFT, 0}, {SC_F4, 0}}}};
  for (const TwkkeysTick& t : uitest::taps({{3, SC_ESC}})) ticks.push_back(t);
  play(ticks);
  // Takes the first recorded tick into the key state, so that the check sees Shift+F4; the Esc at
  // tick 3 then leaves the editor.
  SETKEYS(true);
  CHECK_BATTLE_DEBUG_KEYS(bat, bslot, formdata);
  STOP_REPLAYING_INPUT("", 0);
  EXPECT_TRUE(parented);
  // The tree must come back without a parent, since TearDown deletes it from its own root.
  EXPECT_EQ(bat.root->Parent, nullptr);
}

}  // namespace
