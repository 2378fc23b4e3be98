// Waiting commands over a fake tick loop: each step reads the keys, runs the
// scripts, then lets the test act as the game loop would.
#include "commands/commandtest.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "input/keys.h"
#include "script/fibrerig.h"
#include "script/scriptdata.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/textboxstate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace commandtest;
using namespace scriptasm;

constexpr int32_t kWait = 1, kWaitforall = 2, kWaitforhero = 3, kWaitfornpc = 4, kWaitforkey = 9, kUsedoor = 15,
                  kFightformation = 16, kUsenpc = 35, kWaitforcamera = 42, kWaitfortextbox = 59,
                  kTeleporttomap = 61, kGameover = 73, kSetdeathscript = 74, kRunscriptbyid = 176,
                  kWaitforscancode = 244, kResetgame = 438, kGetcallingscriptid = 568, kDecodetrigger = 691;

// Runs whole scripts built from nodes instead of single commands, since a wait spans several
// ticks. The base is UiTest and not CommandTest, so SetUp repeats the command and error setup.
class ControlCommandsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fibrerig::install_rig();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
    // With this set, waitforkey takes its argument as a new key code; OldScriptsPassOldKeyCodes
    // turns it off for its old-script rows.
    script_game.definitions_3u_or_later = true;
    state_game.gmap.assign(40, 0);
    // Five NPC definitions, so 4 is the last valid number and 5 is out of range.
    state_game.npool[0].assign(5, NpcDefinition{});
  }

  // A new script (ids from 100 up: loaded scripts stay cached) with the given
  // body, started by a trigger and run for its first step.
  int32_t next_id = 100;
  // The trigger goes to the queue and the step runs it. A script that doesn't wait is therefore
  // over when this returns, while a waiting one has begun its wait but not been tested yet. The
  // test's game_loop has also run once by then.
  void start(Node body) {
    Script s;
    s.id = next_id++;
    s.root = body;
    fibrerig::add_script(s);
    TRIGGER_SCRIPT(s.id, 0, false, "test", "", script_play.script_queue, 0);
    step();
  }
  // One tick: keys read, scripts run, then the game loop's part.
  std::function<void()> game_loop = [] {};
  // The order matters: a wait is tested against this tick's keys, and what game_loop changes is
  // first seen by the test in the next step.
  void step() {
    SETKEYS(false);
    fibrerig::run_step();
    game_loop();
  }
  bool running() { return script_play.nowscript >= 0; }
  // Steps until the script ends; the steps taken after its first (limit when it doesn't end).
  int32_t steps_to_end(int32_t limit = 20) {
    // The limit keeps a wait that never ends from looping forever; tests of such waits pass a
    // small limit and expect it back.
    int32_t n = 0;
    while (running() && n < limit) {
      step();
      n++;
    }
    return n;
  }
};

// ---- Ticks ----

TEST_F(ControlCommandsTest, WaitResumesAtItsNthTest) {
  // A wait of 3 is begun by start's step and tested in the next three. 0 and negative counts don't
  // wait at all.
  struct Case {
    int32_t ticks;
    int32_t steps;  // after the one that started it
  };
  for (const Case& c : {Case{3, 3}, Case{1, 1}, Case{0, 0}, Case{-4, 0}}) {
    SCOPED_TRACE(c.ticks);
    start(do_(cmd(kWait, c.ticks)));
    EXPECT_EQ(steps_to_end(), c.steps);
  }
}

// ---- Walkers and the camera ----

TEST_F(ControlCommandsTest, WaitforheroEndsAtTheFirstTestAfterTheHeroStops) {
  // start's game_loop brings xgo to 1, the first counted step tests 1 and brings it to 0, and the
  // second tests 0 and ends the wait.
  state_game.herow[1].xgo = 2;
  game_loop = [] {
    if (state_game.herow[1].xgo > 0) state_game.herow[1].xgo--;
  };
  start(do_(setvar(global(0), cmd(kWaitforhero, 1))));
  EXPECT_EQ(steps_to_end(), 2);

  // Pathing keeps the leader walking; a follower's path counts only while the
  // caterpillar is suspended.
  game_loop = [] {};
  GAMESTATE.hero_pathing[0].mode = 2;
  start(do_(cmd(kWaitforhero, 0)));
  EXPECT_EQ(steps_to_end(3), 3);
  GAMESTATE.hero_pathing[0].mode = 0;
  step();
  EXPECT_FALSE(running());
  // The caterpillar isn't suspended yet, so this path is ignored. The count is still 1 and not 0,
  // because the command begins its wait first and the hero is looked at from the next step on.
  GAMESTATE.hero_pathing[2].mode = 1;
  start(do_(cmd(kWaitforhero, 2)));
  EXPECT_EQ(steps_to_end(), 1);
  // Bit 5 marks the caterpillar as suspended. The path of rank 2 is unchanged, so this bit alone
  // makes the same script wait.
  gamedata_game.gen[genSuspendBits] = 1 << 5;
  start(do_(cmd(kWaitforhero, 2)));
  EXPECT_EQ(steps_to_end(3), 3);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ControlCommandsTest, WaitforheroRefusesARankOutside0To3) {
  // A refused rank begins no wait: the error is reported and the script runs to its end within
  // start.
  start(do_(cmd(kWaitforhero, 4)));
  EXPECT_FALSE(running());
  EXPECT_EQ(reports, (std::vector<Report>{{4, "waitforhero: invalid hero caterpillar party rank 4"}}));
}

TEST_F(ControlCommandsTest, WaitforallCountsNpcsOnlyUnderAnOverrideUnlessTheyAreSuspended) {
  // An id is the definition number plus 1, and 0 marks an empty slot.
  state_play.npc[7].id = 1;
  state_play.npc[7].xgo = 20;  // walking on its own
  start(do_(cmd(kWaitforall, 0)));
  EXPECT_EQ(steps_to_end(), 1);

  gamedata_game.gen[genSuspendBits] = 1;  // NPCs suspended: now it counts
  start(do_(cmd(kWaitforall, 0)));
  EXPECT_EQ(steps_to_end(3), 3);
  state_play.npc[7].xgo = 0;
  step();
  EXPECT_FALSE(running());

  gamedata_game.gen[genSuspendBits] = 0;
  state_play.npc[7].movement_override.mode = 2;
  start(do_(cmd(kWaitforall, 0)));
  EXPECT_EQ(steps_to_end(3), 3);
  state_play.npc[7].id = 0;  // an empty slot's override doesn't count
  step();
  EXPECT_FALSE(running());

  // Mode 3, a running focus, holds the wait and mode 1 doesn't, so changing only the mode releases
  // it.
  gamedata_game.gen[genCameraMode] = 3;
  start(do_(cmd(kWaitforall, 0)));
  EXPECT_EQ(steps_to_end(3), 3);
  gamedata_game.gen[genCameraMode] = 1;
  step();
  EXPECT_FALSE(running());
  // The highest rank, the y axis and a negative distance have to count too.
  state_game.herow[3].ygo = -20;
  start(do_(cmd(kWaitforall, 0)));
  EXPECT_EQ(steps_to_end(3), 3);
}

TEST_F(ControlCommandsTest, WaitforcameraWaitsWhileTheCameraMovesByItself) {
  gamedata_game.gen[genCameraMode] = 2;
  // Already runs in start's step, after the wait has begun, so the first counted step finds the
  // camera at rest.
  game_loop = [] { gamedata_game.gen[genCameraMode] = 0; };
  start(do_(cmd(kWaitforcamera, 0)));
  EXPECT_EQ(steps_to_end(), 1);
}

TEST_F(ControlCommandsTest, WaitfornpcEndsWhenTheNpcStopsDisappearsOrTheMapChanges) {
  state_play.npc[0].id = 3;  // definition 2
  state_play.npc[0].xgo = 2;
  game_loop = [] {
    if (state_play.npc[0].xgo > 0) state_play.npc[0].xgo--;
  };
  start(do_(cmd(kWaitfornpc, 2)));
  EXPECT_EQ(steps_to_end(), 2);

  game_loop = [] {};
  state_play.npc[0].xgo = 20;
  // Negative references name an instance, -1 being slot 0, while 0 and up name a definition.
  start(do_(cmd(kWaitfornpc, -1)));  // the instance itself
  EXPECT_EQ(steps_to_end(2), 2);
  // The script above is still waiting. Without the reset it would remain beside the next one, and
  // running() could answer for the wrong script.
  RESETINTERPRETER();
  start(do_(cmd(kWaitfornpc, 2)));  // the first instance of definition 2
  EXPECT_EQ(steps_to_end(2), 2);
  state_play.npc[0].id = 0;  // gone
  step();
  EXPECT_FALSE(running());

  state_play.npc[0].id = 3;
  start(do_(cmd(kWaitfornpc, 2)));
  // The NPC exists again and its xgo is still 20, so only the change of map can end this wait.
  GAMESTATE.map.current_map = 4;
  step();
  EXPECT_FALSE(running());

  // A definition without an instance, and references out of range: no wait.
  for (int32_t ref : {4, 5, -301}) {
    SCOPED_TRACE(ref);
    // 4 is a valid definition that no NPC has, 5 lies past the five definitions, and -301 names an
    // instance slot that doesn't exist.
    start(do_(cmd(kWaitfornpc, ref)));
    EXPECT_FALSE(running());
  }
  EXPECT_TRUE(reports.empty());
}

// ---- Keys ----

TEST_F(ControlCommandsTest, WaitforkeyForAnyKeyAnswersTheScancode) {
  // Tick 0 is start's own step, so a tap at tick 3 is read in the third counted step.
  play(uitest::taps({{3, SC_A}}));
  start(do_(setvar(global(0), cmd(kWaitforkey, -1))));
  EXPECT_EQ(steps_to_end(), 3);
  EXPECT_EQ(script_play.script_globals[0], SC_A);

  // Alt alone counts, and wins over a key pressed with it.
  play({{2, 55, {{SC_UNFILTERED_ALT, 7}, {SC_B, 7}}}});
  start(do_(setvar(global(0), cmd(kWaitforkey, -1))));
  steps_to_end();
  EXPECT_EQ(script_play.script_globals[0], SC_UNFILTERED_ALT);
}

TEST_F(ControlCommandsTest, WaitforkeyForAnyKeyTakesAClickOnlyWithClickKeys) {
  for (bool click_keys : {false, true}) {
    SCOPED_TRACE(click_keys);
    RESETINTERPRETER();
    GAMESTATE.click_keys = click_keys ? -1 : 0;
    start(do_(setvar(global(0), cmd(kWaitforkey, -1))));
    // The argument is a mask: 2 is bit 1, which gives the scancode 180 + 1 = 181.
    uitest::mouse_down(2);  // the right button: 180 + its bit number
    step();
    uitest::mouse_up(2);
    step();
    step();
    EXPECT_EQ(running(), !click_keys);
    if (click_keys) {
      EXPECT_EQ(script_play.script_globals[0], 181);
    }
  }
}

TEST_F(ControlCommandsTest, WaitforkeyForOneKey) {
  struct Case {
    const char* what;
    int32_t asked;
    int32_t pressed;
    bool ends;
  };
  const Case cases[] = {
      {"the key itself", SC_B, SC_B, true},
      {"another key", SC_B, SC_C, false},
      {"Alt for the cancel control", CC_CANCEL, SC_UNFILTERED_ALT, true},
      {"Alt for the menu control", CC_MENU, SC_UNFILTERED_ALT, true},
      {"Alt for the use control", CC_USE, SC_UNFILTERED_ALT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RESETINTERPRETER();
    play(uitest::taps({{2, c.pressed}}));
    // Global 1 is set only once the wait is over and so tells whether it ended. Global 0 takes the
    // command's result, which for a wait on a given key is 0 and not the key pressed.
    start(do_(setvar(global(0), cmd(kWaitforscancode, c.asked)), setvar(global(1), 1)));
    // Cleared after the first step, since the row before may have left a 1. The tap at tick 2
    // falls within the four steps that follow.
    script_play.script_globals[1] = 0;
    steps_to_end(4);
    EXPECT_EQ(script_play.script_globals[1], c.ends ? 1 : 0);
    if (c.ends) {
      EXPECT_EQ(script_play.script_globals[0], 0);
    }
  }
}

TEST_F(ControlCommandsTest, OldScriptsPassOldKeyCodes) {
  struct Case {
    const char* what;
    bool old_scripts;
    int32_t id, key;
    int32_t pressed;    // a key that ends the wait
    int32_t result;
    std::vector<Report> reports;
  };
  const std::string wrongly =
      "You wrongly passed a scancode (eg. key:space) to the 'wait for key' command. This was equivalent to 'anykey', "
      "but 'wait for key' now genuinely supports scancodes. if you reimport your scripts, this will wait for that "
      "key instead of for anykey.";
  // For old scripts waitforkey translates its number: 99 means any key, so the result is the key
  // pressed, and 3 becomes a control, so the result is 0. A scancode also waits for any key, but
  // with an error. waitforscancode doesn't translate.
  const Case cases[] = {
      {"99 is any key", true, kWaitforkey, 99, SC_D, SC_D, {}},
      {"3 is control -5", true, kWaitforkey, 3, SC_RIGHT, 0, {}},
      {"a scancode is any key, reported", true, kWaitforkey, SC_SPACE, SC_D, SC_D, {{5, wrongly}}},
      {"waitforscancode keeps 99", true, kWaitforscancode, 99, 99, 0, {}},
      {"new scripts keep 99", false, kWaitforkey, 99, 99, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RESETINTERPRETER();
    script_game.definitions_3u_or_later = !c.old_scripts;
    play(uitest::taps({{2, c.pressed}}));
    start(do_(setvar(global(0), cmd(c.id, c.key))));
    // Checked right after the first step, because the old code is translated and reported when the
    // wait begins, not when it ends.
    EXPECT_EQ(reports, c.reports);
    // Neither 0 nor a key of these rows, so the value found later must have been written when the
    // wait ended.
    script_play.script_globals[0] = -77;
    steps_to_end(4);
    EXPECT_EQ(script_play.script_globals[0], c.result);
    reports.clear();
  }
}

TEST_F(ControlCommandsTest, KeysOutsideTheRangeAreRefused) {
  // Refused before a wait begins, so the script is over within start. Both errors are still there
  // at the end because start doesn't clear reports.
  for (int32_t k : {-10, 164}) {
    start(do_(cmd(kWaitforscancode, k)));
    EXPECT_FALSE(running());
  }
  EXPECT_EQ(reports, (std::vector<Report>{{5, "Unrecognised scancode -10"}, {5, "Unrecognised scancode 164"}}));
}

TEST_F(ControlCommandsTest, AClickAdvancingATextBoxEndsAKeyWait) {
  // Q is never pressed, so the click alone has to end the wait. It counts when the button is let
  // go, with this setting on and a box on screen.
  SET_GEN_BOOL("/mouse/click_textboxes", true);
  state_play.text_box_display.on_screen = -1;
  start(do_(setvar(global(0), cmd(kWaitforkey, SC_Q))));
  step();
  EXPECT_TRUE(running());
  uitest::mouse_down(1);
  step();
  uitest::mouse_up(1);
  step();  // released this tick
  EXPECT_FALSE(running());
}

// ---- Text boxes ----

TEST_F(ControlCommandsTest, WaitfortextboxEndsWhenTheBoxClosesOrAdvancingIsSuspended) {
  state_play.text_box_display.on_screen = -1;
  start(do_(cmd(kWaitfortextbox, 0)));
  EXPECT_EQ(steps_to_end(2), 2);
  state_play.text_box_display.on_screen = 0;
  step();
  EXPECT_FALSE(running());

  state_play.text_box_display.on_screen = -1;
  start(do_(cmd(kWaitfortextbox, 0)));
  // Bit 7 suspends advancing. The box stays on screen, so this bit alone ends the wait; otherwise
  // the script could hang on a box that can't be advanced.
  gamedata_game.gen[genSuspendBits] = 1 << 7;
  step();
  EXPECT_FALSE(running());
  start(do_(cmd(kWaitfortextbox, 0)));  // suspended already: no wait
  EXPECT_FALSE(running());
}

// ---- Requests to the game loop ----

TEST_F(ControlCommandsTest, RequestsEndTheirWaitAtTheTestAfterTheGameLoopActed) {
  struct Case {
    const char* what;
    Node command;
    std::function<bool()> requested;  // read by the game loop after the step that ran the command
  };
  state_play.npc[4].id = 2;
  // Doors and NPCs are stored plus 1, so that 0 can mean no request: door 6 becomes 7, and the NPC
  // in slot 4, the first of definition 1, becomes 5. Teleporting sets the map and moves the hero
  // within the command, tile (3, 4) becoming pixel (60, 80), and leaves a flag for the game loop.
  const Case cases[] = {
      {"usedoor", cmd(kUsedoor, 6),
       [] { return GAMESTATE.want.usedoor == 7 && GAMESTATE.want.door_fade == -1; }},
      {"usedoor without fade", cmd(kUsedoor, 0, 0),
       [] { return GAMESTATE.want.usedoor == 1 && GAMESTATE.want.door_fade == 0; }},
      {"usenpc", cmd(kUsenpc, 1), [] { return GAMESTATE.want.usenpc == 5; }},
      {"teleporttomap", cmd(kTeleporttomap, 2, 3, 4),
       [] {
         return GAMESTATE.want.teleport == -1 && GAMESTATE.map.current_map == 2 && HEROX(0) == 60 && HEROY(0) == 80;
       }},
  };
  gamedata_game.gen[genHighestMap] = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GAMESTATE.want = GameRequests{};
    bool seen = false;
    // Looks at the request first and then clears it, which lets the wait end at the next test. It
    // holds references to seen and c, so it must not run after this row.
    game_loop = [&] {
      if (!seen) seen = c.requested();
      GAMESTATE.want = GameRequests{};
    };
    // The 5 is there to be overwritten: the 0 checked below can then only be the command's result.
    start(do_(setvar(global(0), 5), setvar(global(0), c.command)));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(running());
    step();
    EXPECT_FALSE(running());
    EXPECT_EQ(script_play.script_globals[0], 0);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(ControlCommandsTest, RefusedRequestsDoNotWait) {
  gamedata_game.gen[genHighestMap] = 2;
  gamedata_game.gen[genHighestFormation] = 9;
  // All four run in one step. The bad map and the definition without an NPC give 0, the bad
  // formations -1, which a script can tell from the 0 of a lost battle. Only the teleport reports
  // an error.
  start(do_(setvar(global(0), cmd(kTeleporttomap, 3, 0, 0)), setvar(global(1), cmd(kUsenpc, 3)),
            setvar(global(2), cmd(kFightformation, 10)), setvar(global(3), cmd(kFightformation, -1))));
  EXPECT_FALSE(running());
  EXPECT_EQ((std::vector<int32_t>{script_play.script_globals[0], script_play.script_globals[1],
                                  script_play.script_globals[2], script_play.script_globals[3]}),
            (std::vector<int32_t>{0, 0, -1, -1}));
  EXPECT_EQ(GAMESTATE.want.teleport, 0);
  EXPECT_EQ(GAMESTATE.want.usenpc, 0);
  EXPECT_EQ(GAMESTATE.want.battle, 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, "teleporttomap: invalid map number 3"}}));
}

TEST_F(ControlCommandsTest, FightformationAnswersTheBattlesOutcome) {
  gamedata_game.gen[genHighestFormation] = 9;
  for (int32_t won : {-1, 0}) {
    SCOPED_TRACE(won);
    game_loop = [won] {
      // Formation 9 is requested as 10. The outcome has to be stored before the next test, when
      // the cleared request ends the wait and the result is taken from it: -1 becomes 1 and 0
      // stays 0.
      if (GAMESTATE.want.battle == 10) GAMESTATE.won_last_battle = won;
      GAMESTATE.want.battle = 0;
    };
    start(do_(setvar(global(0), cmd(kFightformation, 9))));
    steps_to_end();
    EXPECT_EQ(script_play.script_globals[0], won ? 1 : 0);
  }
}

TEST_F(ControlCommandsTest, GameoverAndResetgameWaitUntilTheGameResets) {
  start(do_(cmd(kGameover)));
  // The flag is up after the first step, but nothing in these steps ends the wait: the script
  // stays until RESETINTERPRETER drops it.
  EXPECT_EQ(GAMESTATE.gameover, -1);
  EXPECT_EQ(steps_to_end(5), 5);
  RESETINTERPRETER();

  // A leftover argument: a reset without arguments has to empty the list instead of passing the 9
  // on.
  GAMESTATE.want.script_args = {9};
  start(do_(cmd(kResetgame)));
  EXPECT_EQ(GAMESTATE.want.resetgame, -1);
  EXPECT_TRUE(GAMESTATE.want.script_args.empty());
  EXPECT_EQ(steps_to_end(5), 5);
  RESETINTERPRETER();
  start(do_(cmd(kResetgame, 4, 5, 6)));
  EXPECT_EQ(GAMESTATE.want.script_args, (std::vector<int32_t>{4, 5, 6}));
  EXPECT_TRUE(reports.empty());
}

// Every waiting command of the wait table, each made to wait with 0 / 0 by a
// stand-in body: its installed rule ends the wait at the next test, never ends
// it here, or, for a command without a rule, reports and ends it.
TEST_F(ControlCommandsTest, EveryCommandOfTheWaitTableHasItsRule) {
  enum Rule { kNextTest, kNever, kNone };
  struct Case {
    int32_t id;
    Rule rule;
  };
  // Nothing moves, no box is open and no request is pending here, so the rules that look at the
  // game are met at the next test. The key waits get no input and stay.
  const Case cases[] = {
      {kWait, kNextTest},       {kWaitforall, kNextTest},      {kWaitforhero, kNextTest},
      {kWaitfornpc, kNextTest}, {kWaitforkey, kNever},         {kUsedoor, kNextTest},
      {kFightformation, kNextTest}, {kUsenpc, kNextTest},     {kWaitforcamera, kNextTest},
      {kWaitfortextbox, kNextTest}, {kTeleporttomap, kNextTest}, {76, kNextTest},  // fadescreenin
      {kGameover, kNever},      {234, kNever},  // loadmenu
      {kWaitforscancode, kNever}, {kResetgame, kNever},
      {620, kNever},  // run a game: the main loop ends the game first
      {174, kNone},   // loadfromslot: its load resets the scripts first
      {5, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    reports.clear();
    // Replaces the command's body but not its wait rule, so commands that would load or reset
    // something can be tested too. SetUp installs the real bodies again for the next test.
    INSTALL_SCRIPT_COMMAND(c.id, nullptr, [](int32_t) { SCRIPT_START_WAITING(0, 0); });
    start(do_(cmd(c.id)));
    ASSERT_TRUE(running());
    const int32_t steps = steps_to_end(3);
    switch (c.rule) {
      case kNextTest:
        EXPECT_EQ(steps, 1);
        EXPECT_TRUE(reports.empty());
        break;
      case kNever:
        EXPECT_EQ(steps, 3);
        EXPECT_TRUE(reports.empty());
        break;
      case kNone:
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(reports, (std::vector<Report>{{8, "illegal wait substate " + std::to_string(c.id)}}));
        break;
    }
    // The kNever rows leave their script waiting, and it would still be there when the next row
    // starts its own.
    RESETINTERPRETER();
  }
}

// ---- Scripts ----

TEST_F(ControlCommandsTest, RunscriptbyidPassesTheArgumentsShiftedByOne) {
  Script callee;
  callee.id = 21;
  // Both variables are filled from arguments. The id 21 isn't handed on, so local 0 is 7 and local
  // 1 is 8: 7 * 10 + 8 = 78.
  callee.vars = 2;
  callee.args = 2;
  callee.root = do_(return_(add(multiply(local(0), 10), local(1))));
  fibrerig::add_script(callee);
  // The called script runs within the caller's step, so all three results are there after start.
  // Ids 0 and 22 can't be loaded and give -1.
  start(do_(setvar(global(0), cmd(kRunscriptbyid, 21, 7, 8)), setvar(global(1), cmd(kRunscriptbyid, 0, 7)),
            setvar(global(2), cmd(kRunscriptbyid, 22))));
  EXPECT_FALSE(running());
  EXPECT_EQ(script_play.script_globals[0], 78);
  EXPECT_EQ(script_play.script_globals[1], -1);
  EXPECT_EQ(script_play.script_globals[2], -1);
  // 22 doesn't exist: the loader's report, then the command's.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (Report{6, "run script by id failed loading 0"}));
  EXPECT_EQ(reports.back(), (Report{6, "run script by id failed loading 22"}));
}

TEST_F(ControlCommandsTest, GetcallingscriptidLooksUpTheRunningFibreOnly) {
  Script callee;
  callee.id = 31;
  // Depth 1 is the caller and depth 2 the caller's caller. Only two scripts are on the fibre, so
  // depth 2 gives 0.
  callee.root = do_(setvar(global(0), cmd(kGetcallingscriptid, 1)), setvar(global(1), cmd(kGetcallingscriptid, 2)));
  fibrerig::add_script(callee);
  // The outer script has no caller, so its own depth 1 gives 0 without an error. Depth 0 is
  // refused and reported.
  start(do_(setvar(global(2), cmd(kGetcallingscriptid, 1)), call(31), setvar(global(3), cmd(kGetcallingscriptid, 0))));
  EXPECT_EQ(script_play.script_globals[0], next_id - 1);  // the caller
  EXPECT_EQ(script_play.script_globals[1], 0);
  EXPECT_EQ(script_play.script_globals[2], 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, "get calling script id: expected a depth of at least 1"}}));
}

TEST_F(ControlCommandsTest, DeathScriptAndTriggers) {
  EXPECT_EQ(commandtest::run_command(kSetdeathscript, {7}), 0);
  EXPECT_EQ(gamedata_game.gen[genGameOverScript], 7);
  // A negative id is stored as 0, which also removes the 7 set before.
  commandtest::run_command(kSetdeathscript, {-5});
  EXPECT_EQ(gamedata_game.gen[genGameOverScript], 0);
  EXPECT_EQ(commandtest::run_command(kDecodetrigger, {100}), 100);
  EXPECT_EQ(commandtest::run_command(kDecodetrigger, {16384 + 3}), 16384 + 3);  // beyond the empty trigger table
  EXPECT_TRUE(reports.empty());
}

}  // namespace
