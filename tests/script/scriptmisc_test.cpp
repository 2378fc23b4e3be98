/*
 * Calls the script commands for palettes, songs, old sound slots, module start-up and key reading
 * directly, without running a script. The tests write the global state a command reads, make the
 * call, then check the state left behind, the calls noted by a fake music player or the returned
 * key bits. The key tests feed in keyboard, joystick or mouse input and collect script errors
 * through the dialog seam.
 */
#include "script/scriptmisc.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "input/keys.h"
#include "os/workingdir.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "support/fakemusic.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

RGBcolor rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  RGBcolor c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

TEST(ScriptPaletteTest, TweakAddsFourPerUnitClampedOverTheRange) {
  gamedata_run.gamemasterpal[9] = rgb(200, 100, 3);
  gamedata_run.gamemasterpal[10] = rgb(200, 100, 3);
  gamedata_run.gamemasterpal[11] = rgb(200, 100, 3);
  // 20 * 4 = 80 takes 200 to 280, held at 255; -60 * 4 = -240 takes 100 below 0, held at 0; 3 + 4
  // = 7.
  TWEAKPALETTE(20, -60, 1, 10, 11);
  EXPECT_EQ(gamedata_run.gamemasterpal[9].col, rgb(200, 100, 3).col);  // outside first..last
  EXPECT_EQ(gamedata_run.gamemasterpal[10].col, rgb(255, 0, 7).col);
  EXPECT_EQ(gamedata_run.gamemasterpal[11].col, rgb(255, 0, 7).col);
  // Starts from the clamped colour, not the first one: 255 - 40 = 215, 0 + 20 = 20, 7 - 4 = 3.
  TWEAKPALETTE(-10, 5, -1, 10, 10);
  EXPECT_EQ(gamedata_run.gamemasterpal[10].col, rgb(215, 20, 3).col);
  TWEAKPALETTE(INT32_MAX, INT32_MIN, 0, 10, 10);  // no wrap in the sum
  EXPECT_EQ(gamedata_run.gamemasterpal[10].col, rgb(255, 0, 3).col);
}

TEST(ScriptPaletteTest, GreyscaleWeighsTheChannelsAndKeepsAlpha) {
  gamedata_run.gamemasterpal[0] = rgb(255, 0, 0, 17);
  gamedata_run.gamemasterpal[1] = rgb(0, 255, 0);
  gamedata_run.gamemasterpal[2] = rgb(0, 0, 255);
  gamedata_run.gamemasterpal[3] = rgb(255, 255, 255);
  gamedata_run.gamemasterpal[4] = rgb(5, 0, 0);  // 1.5 rounds to even: 2
  gamedata_run.gamemasterpal[255] = rgb(255, 0, 0);
  script_game.retvals[0] = -5;
  script_game.retvals[1] = 4;
  GREYSCALEPAL();
  // Red weighs 0.3: 76.5 rounds to the even 76. The single channels give 76, 150 and 28, together
  // 254, while white gives 255, so the weighted sum is rounded once and not channel by channel.
  EXPECT_EQ(gamedata_run.gamemasterpal[0].col, rgb(76, 76, 76, 17).col);
  EXPECT_EQ(gamedata_run.gamemasterpal[1].col, rgb(150, 150, 150).col);
  EXPECT_EQ(gamedata_run.gamemasterpal[2].col, rgb(28, 28, 28).col);
  EXPECT_EQ(gamedata_run.gamemasterpal[3].col, rgb(255, 255, 255).col);
  EXPECT_EQ(gamedata_run.gamemasterpal[4].col, rgb(2, 2, 2).col);
  script_game.retvals[0] = 300;  // first clamps to 255, last to 0: nothing changes
  script_game.retvals[1] = -5;
  GREYSCALEPAL();
  EXPECT_EQ(gamedata_run.gamemasterpal[255].col, rgb(255, 0, 0).col);
}

class ScriptMusicTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("game");
    workingdir = std::filesystem::absolute("game").string();
    // The files can be empty: the tests look at which name is played, not at the sound.
    write_file_bytes(workingdir + "/song3.ogg", "");
    write_file_bytes(workingdir + "/song4.mid", "");
  }
  fakemusic::FakeMusic audio_;
  FreshFolder folder_;
};

TEST_F(ScriptMusicTest, TheCurrentSongGoesOnAndEveryCallCancelsAQueuedChange) {
  using fakemusic::calls;
  EXPECT_EQ(script_run.current_song, -1);
  WRAPPEDSONG(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"play song3.ogg"}));
  EXPECT_EQ(script_run.current_song, 3);
  // Stands for a song change still waiting; the next call must drop it even though it restarts
  // nothing.
  GAMESTATE.music_change_delay = 2;
  WRAPPEDSONG(3);  // already playing: not restarted
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(GAMESTATE.music_change_delay, 0);
  WRAPPEDSONG(4);
  WRAPPEDSONG(9);  // no file: nothing plays, but it is the current song
  EXPECT_EQ(script_run.current_song, 9);
  GAMESTATE.music_change_delay = 2;
  STOPSONG();
  EXPECT_EQ(script_run.current_song, -1);
  EXPECT_EQ(GAMESTATE.music_change_delay, 0);
  WRAPPEDSONG(4);  // after a stop the same song starts again
  // Song 9 adds no entry, not even a stop; the one stop comes from STOPSONG.
  EXPECT_EQ(calls, (std::vector<std::string>{"play song3.ogg", "play song4.mid", "stop",
                                             "play song4.mid"}));
}

TEST(OldSoundSlotsTest, IdsPassUntilAScriptFillsASlot) {
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(5), 5);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(8), 8);
  FILL_OLD_SOUND_SLOT(8, 3);  // no such slot: ignored, and the flag stays off
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(5), 5);
  // The first accepted fill switches ids from passing through to slot lookup: slot 2 gives 11, the
  // empty slot 5 gives -1, and ids that name no slot, such as 8 and -1, give 0.
  FILL_OLD_SOUND_SLOT(2, 11);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(2), 11);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(5), -1);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(8), 0);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(-1), 0);
  // A slot filled with 0 is not empty: it reads 0 where an empty one reads -1.
  FILL_OLD_SOUND_SLOT(5, 0);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(5), 0);
  EMPTY_OLD_SOUND_SLOT(2);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(2), -1);
  EXPECT_TRUE(script_run.old_sound_slots_used);  // never cleared by emptying
}

TEST(ScriptModuleTest, StartUpMakesTheTablesAndNoSongAndExitFreesThem) {
  // A left-over song, which start-up has to replace with -1, the value for no song.
  script_run.current_song = 4;
  state_play.timers.clear();
  slices_run.plotslices.clear();
  SCRIPT_COMMANDS_STARTUP();
  EXPECT_EQ(script_run.current_song, -1);
  EXPECT_EQ(plotslices_last(), 64);
  ASSERT_EQ(state_play.timers.size(), 16u);
  EXPECT_EQ(state_play.timers[15].speed, 0);
  EXPECT_TRUE(state_play.timers[15].args.empty());
  SCRIPT_COMMANDS_SHUTDOWN();
  EXPECT_TRUE(state_play.timers.empty());
}

// ---- SCRIPT_KEYVAL ----

class ScriptKeyvalTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gamedata_game.gen[genDebugMode] = 1;  // level-4 reports reach the seam
    reports.clear();
    // The lambda captures nothing, so reports has to be static; that also makes it outlast a test,
    // hence the clear above.
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) {
      reports.push_back(std::to_string(level) + " " + msg);
    };
  }
  static inline std::vector<std::string> reports;
};

TEST_F(ScriptKeyvalTest, NumpadAndNavigationKeysStandForEachOther) {
  struct Case {
    int32_t pressed, asked;
    bool no_alias_bit;  // preference bit 24
    bool held;
  };
  // With bit 24 set a key no longer answers for its partner: pairs that read as held without the
  // bit turn to not held.
  const Case cases[] = {
      {SC_NUMPAD_8, SC_UP, false, true},     {SC_UP, SC_NUMPAD_8, false, true},
      {SC_UP, SC_NUMPAD_8, true, false},     {SC_HOME, SC_NUMPAD_7, false, true},
      {SC_NUMPAD_PERIOD, SC_DELETE, false, true}, {SC_INSERT, SC_NUMPAD_0, false, true},
      {SC_NUMPAD_5, 76, false, true},        {SC_SLASH, SC_NUMPAD_SLASH, false, true},
      {SC_NUMPAD_SLASH, SC_SLASH, false, true}, {SC_SLASH, SC_NUMPAD_SLASH, true, false},
      {SC_NUMPAD_ENTER, SC_ENTER, false, true}, {SC_ENTER, SC_NUMPAD_ENTER, false, true},
      {SC_PAUSE, SC_NUM_LOCK, false, true},  {SC_NUMPAD_7 + 3, SC_NUMPAD_MINUS, false, true},
      {SC_NUMPAD_MINUS, SC_NUMPAD_7 + 3, false, false},  // 74 reads 107, but 107 has no partner of its own
      {SC_A, SC_NUMPAD_8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pressed << " asked as " << c.asked << (c.no_alias_bit ? " bit 24" : ""));
    SETPREFBIT(24, c.no_alias_bit);
    press_now({c.pressed});
    EXPECT_EQ((SCRIPT_KEYVAL(c.asked) & 1) != 0, c.held);
    STOP_REPLAYING_INPUT("", 1);
  }
}

TEST_F(ScriptKeyvalTest, SixKeysAlsoReadEveryJoystick) {
  struct Case {
    int32_t key, control;
    bool no_joystick_bit;  // preference bit 47
    bool held;
  };
  // The number pad's 8 stands for the up key on the keyboard but does not pick up the joystick's
  // up, and ESC goes with CC_MENU, not CC_CANCEL.
  const Case cases[] = {
      {SC_UP, CC_UP, false, true},     {SC_DOWN, CC_DOWN, false, true},  {SC_LEFT, CC_LEFT, false, true},
      {SC_RIGHT, CC_RIGHT, false, true}, {SC_ENTER, CC_USE, false, true}, {SC_ESC, CC_MENU, false, true},
      {SC_UP, CC_UP, true, false},     {SC_NUMPAD_8, CC_UP, false, false}, {SC_ESC, CC_CANCEL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << (c.no_joystick_bit ? " bit 47" : ""));
    SETPREFBIT(47, c.no_joystick_bit);
    // Has to come before the joystick is written, as it clears the controls left by the case
    // before. The last case relies on that: CC_MENU was set on this same joystick earlier.
    SETKEYS(false);
    live_input.joys[2].carray[c.control] = 1;  // the third joystick holds the control
    EXPECT_EQ((SCRIPT_KEYVAL(c.key) & 1) != 0, c.held);
  }
}

TEST_F(ScriptKeyvalTest, WithClickKeysTheMouseButtonsCountAsControls) {
  struct Case {
    int32_t key;
    bool click_keys;
    int32_t mask;      // the button pressed this tick
    bool new_click;    // pressed this tick, not only held
    int32_t expected;  // the mouse's share of the bits
  };
  // Button 1 counts as CC_USE, 2 as both CC_CANCEL and CC_MENU, and CC_ANY takes button 4 here. A
  // new press gives 7, a held one just bit 0. A real key such as SC_SPACE gets nothing from the
  // mouse.
  const Case cases[] = {
      {CC_USE, true, 1, true, 7},  {CC_USE, true, 1, false, 1}, {CC_USE, true, 2, true, 0},
      {CC_CANCEL, true, 2, true, 7}, {CC_MENU, true, 2, true, 7}, {CC_ANY, true, 4, true, 7},
      {CC_USE, false, 1, true, 0}, {SC_SPACE, true, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " mask " << c.mask << (c.click_keys ? " click keys" : ""));
    GAMESTATE.click_keys = c.click_keys ? -1 : 0;
    uitest::mouse = uitest::FakeMouse{};
    // A tick with the button up comes first, so the next one sees a new press.
    SETKEYS(false);
    uitest::mouse_down(c.mask);
    SETKEYS(false);
    if (!c.new_click) SETKEYS(false);  // still held, no longer new
    EXPECT_EQ(SCRIPT_KEYVAL(c.key) & 7, c.expected);
  }
}

TEST_F(ScriptKeyvalTest, KeysOutsideTheRangeAreReportedAndRead0) {
  press_now({SC_ESC});
  EXPECT_NE(SCRIPT_KEYVAL(CC_CANCEL), 0);  // -9 is a key
  // Checked before the bad keys, so the two reports below belong to 164 and -10.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(SCRIPT_KEYVAL(164), 0);
  EXPECT_EQ(SCRIPT_KEYVAL(-10), 0);
  EXPECT_EQ(reports, (std::vector<std::string>{"4 (no command): invalid scancode keyval(164)",
                                               "4 (no command): invalid scancode keyval(-10)"}));
}

}  // namespace
