/*
 * Checks when the on-keypress trigger puts a script on the queue and which script it picks. The
 * fixture sets up a default script and a script that waits for a key; each check then fakes input,
 * calls the trigger and reads the queue. Input has to be polled before the trigger runs, since
 * that is what it judges.
 */
#include "script/triggers.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "os/workingdir.h"
#include "script/fibrerig.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace fibrerig;
using namespace scriptasm;

constexpr int32_t kOnKeyScript = 5;
constexpr int32_t kWaitForKey = 9;

class OnKeypressTriggerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    install_rig();
    std::filesystem::create_directories("game");
    workingdir = std::filesystem::absolute("game").string();
    // All zeros means the map names no script of its own, so the default applies.
    state_game.gmap.assign(20, 0);
    gamedata_game.gen[genDefaultKeypressScript] = kOnKeyScript;
    // waitforkey: waits until the test ends.
    INSTALL_SCRIPT_COMMAND(kWaitForKey, "waitforkey", [](int32_t) { SCRIPT_START_WAITING(script_game.retvals[0], 0); });
    // The condition does nothing, so the wait isn't ended by it and the script stays on this
    // command.
    INSTALL_WAIT_CONDITION(kWaitForKey, [](int32_t) {});
    Script waiter;
    waiter.id = 6;
    waiter.root = do_(cmd(kWaitForKey, -1));
    add_script(waiter);
  }
};

TEST_F(OnKeypressTriggerTest, HeldKeysQueueTheOnKeypressScriptUnlessTheTopScriptWaitsForAKey) {
  struct Case {
    const char* name;
    bool space, mouse, initmouse, click_keys, waiting_for_key;
    bool queued;
  };
  const Case cases[] = {
      {"a held key", true, false, false, false, false, true},
      {"nothing held", false, false, false, false, false, false},
      {"a key while waitforkey waits", true, false, false, false, true, false},
      {"a mouse button alone", false, true, false, false, false, false},
      {"a mouse button after initmouse", false, true, true, false, false, true},
      {"a mouse button with click keys on", false, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the queue and running scripts left by the previous case, as the size check below
    // counts from empty.
    RESETINTERPRETER();
    GAMESTATE.mouse_is_keypress = c.initmouse ? -1 : 0;
    SET_GEN_BOOL("/mouse/click_keys", c.click_keys);
    if (c.waiting_for_key) {
      TRIGGER_SCRIPT(6, 0, false, "test", "", script_play.script_queue, 0);
      // The queued script has to run one step to become the top script and reach its wait; the
      // assertion proves it did.
      run_step();
      ASSERT_EQ(script_play.script_calls[script_play.nowscript].curvalue, kWaitForKey);
    }
    // A fresh mouse releases any button held in the case before.
    uitest::mouse = uitest::FakeMouse{};
    if (c.mouse) uitest::mouse_down(1);
    // Cases without a key still poll the input, so that the mouse state is picked up and an
    // earlier space is dropped.
    if (c.space) press_now({SC_SPACE});
    else SETKEYS(true);
    TRIGGER_ONKEYPRESS_SCRIPT();
    EXPECT_EQ(GAMESTATE.click_keys != 0, c.click_keys);
    ASSERT_EQ(script_play.script_queue.size(), c.queued ? 1u : 0u);
    if (c.queued) {
      EXPECT_EQ(script_play.script_queue[0]->script_id, kOnKeyScript);
      EXPECT_EQ(script_play.script_queue[0]->trigger_type, "on-key");
      EXPECT_EQ(script_play.script_queue[0]->argc, 1);
      EXPECT_EQ(script_play.script_queue[0]->double_trigger_check, -1);
    }
  }
}

TEST_F(OnKeypressTriggerTest, TheMapsOwnScriptComesBeforeTheGamesDefault) {
  // With 8 here and 5 as the default, the queued id shows which one won.
  state_game.gmap[15] = 8;
  press_now({SC_SPACE});
  TRIGGER_ONKEYPRESS_SCRIPT();
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  EXPECT_EQ(script_play.script_queue[0]->script_id, 8);
  // Empties the queue, so the last check sees only what the second trigger adds.
  DEQUEUE_SCRIPTS();
  // Unlike 0, which falls back to the default, -1 also keeps the default from running.
  state_game.gmap[15] = -1;  // none on this map
  press_now({SC_SPACE});
  TRIGGER_ONKEYPRESS_SCRIPT();
  EXPECT_TRUE(script_play.script_queue.empty());
}

}  // namespace
