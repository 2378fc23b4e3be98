/*
 * Drives the on-screen keyboard with scripted scancodes and checks the string it returns, then
 * checks how ArrowSet key bindings are built from gamepad nodes. A script of tick and scancode
 * pairs goes to play() before GAMEPAD_VIRTUAL_KEYBOARD is called; that call runs until DONE is
 * confirmed or the quit flag is set, so a script has to lead to one of the two. The on_tick hook
 * lets a test sample the page or set the flag while the call runs. The general RELOAD document and
 * the quit flag outlive a call, so the fixture resets both after a test.
 */
#include "ui/virtualkeyboard.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/general.h"
#include "gamedata/uilook.h"
#include "gfx/backendtable.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uitest;

// The DEL button's background, left of its caption: the keyboard box is
// centred 10 pixels below the screen's middle, the button column 10 in from
// its right edge.
constexpr int32_t kDelX = 212, kDelY = 126;
int32_t del_lit_ticks = 0;
void count_del_flash(int32_t tick) {
  const int32_t c = VPAGE_FRAME(vpage)->image[kDelY * VPAGE_FRAME(vpage)->pitch + kDelX];
  // Ticks from 14 on don't count: the script's LEFT at tick 20 puts the cursor on DEL itself,
  // which has nothing to do with the flash being measured.
  if (tick < 14 && (c == 7 || c == 8)) ++del_lit_ticks;  // "Highlight A" or "B"
}
void quit_at_tick_6(int32_t tick) {
  if (tick == 6) SETQUITFLAG(true);
}

class VirtualKeyboardTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    workingdir = ".";
    // Rectangle slices read the game's UI colours.
    for (size_t role = 0; role < gamedata_run.uilook.size(); ++role) gamedata_run.uilook[role] = small_uilook(static_cast<int32_t>(role));
  }
  void TearDown() override {
    // Tests below add gamepad nodes to the general document and one leaves the quit flag set;
    // either would change what the next test sees.
    CLOSE_GENERAL_RELD();
    SETQUITFLAG(false);
    UiTest::TearDown();
  }
};

TEST_F(VirtualKeyboardTest, GridButtonsAndLimits) {
  struct Case {
    const char* name;
    std::string start;
    int32_t maxlen;
    std::vector<Tap> keys;
    std::string want;
  };
  // The grid is 13 characters wide, so DOWN from "B" (index 1) gives "O" (index 14). Indexes 78
  // and 90 are the two ends of the bottom row, 6 * 13 and 6 * 13 + 12. The button column sits
  // between the last and first columns: LEFT twice from column 0 reaches column 12.
  const std::string ch = kVirtualKeyboardChars;
  const Case cases[] = {
      {"letters, moves and DONE",
       "",
       -1,
       {{2, SC_ENTER}, {4, SC_RIGHT}, {6, SC_SPACE}, {8, SC_DOWN}, {10, SC_CTRL}, {12, SC_LEFT}, {14, SC_LEFT},
        {16, SC_DOWN}, {18, SC_ENTER}},
       "ABO"},
      {"rows and columns wrap through the button column",
       "x",
       -1,
       {{2, SC_UP}, {4, SC_ENTER}, {6, SC_LEFT}, {8, SC_RIGHT}, {10, SC_ENTER}, {12, SC_LEFT}, {14, SC_LEFT},
        {16, SC_ENTER}, {18, SC_RIGHT}, {20, SC_DOWN}, {22, SC_ENTER}},
       "x" + ch.substr(78, 1) + ch.substr(78, 1) + ch.substr(90, 1)},
      {"full text: confirm adds nothing, DEL removes",
       "12345678",
       8,
       {{2, SC_ENTER}, {4, SC_LEFT}, {6, SC_ENTER}, {8, SC_DOWN}, {10, SC_ENTER}},
       "1234567"},
      {"cancel removes the last character", "ab", -1, {{2, SC_ESC}, {4, SC_LEFT}, {6, SC_DOWN}, {8, SC_ENTER}}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(taps(c.keys));
    EXPECT_EQ(GAMEPAD_VIRTUAL_KEYBOARD(c.start, c.maxlen, -1), c.want);
    // Ends this case's script before the next one is played.
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(VirtualKeyboardTest, CancelOnEmptyTextFlashesDelForFiveTicks) {
  del_lit_ticks = 0;
  on_tick = &count_del_flash;
  play(taps({{3, SC_ESC}, {20, SC_LEFT}, {22, SC_DOWN}, {24, SC_ENTER}}));
  EXPECT_EQ(GAMEPAD_VIRTUAL_KEYBOARD("", 4, -1), "");
  EXPECT_EQ(del_lit_ticks, 5);
}

TEST_F(VirtualKeyboardTest, QuittingReturnsTheTextSoFar) {
  on_tick = &quit_at_tick_6;
  // There is no DONE in this script; the flag set at tick 6 is what ends the call, after "A" was
  // typed at tick 2.
  play(taps({{2, SC_ENTER}}));
  EXPECT_EQ(GAMEPAD_VIRTUAL_KEYBOARD("q", -1, -1), "qA");
}

TEST_F(VirtualKeyboardTest, ArrowsetFromGamepadNodes) {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* bare = RELOAD::CREATENODE(doc, "gamepad");
  // A stored 0 counts as unassigned, so this node gets the default confirm just like one without
  // "A".
  RELOAD::SETCHILDNODE(bare, "A", 0);
  {
    LogWatch log;
    const ArrowSet a = ARROWSET_FROM_RELOAD(bare);
    EXPECT_EQ(a.up, 72);
    EXPECT_EQ(a.left, 75);
    EXPECT_EQ(a.confirm, 28);
    EXPECT_EQ(a.confirm2, 0);
    EXPECT_EQ(a.confirm3, 0);
    EXPECT_EQ(a.cancel, 1);
    EXPECT_EQ(a.cancel2, 0);
    EXPECT_TRUE(log.has("WARNING: gamepad node has no confirm, using default"));
    EXPECT_TRUE(log.has("WARNING: gamepad node has no cancel, using default"));
  }
  RELOAD::FREEDOCUMENT(doc);

  RELOAD::Node* root = GET_GENERAL_RELD();
  RELOAD::Node* pad = RELOAD::SETCHILDNODE(root, "gamepad");
  // "B" is left out on purpose: with "X" assigned, cancel stays 0 instead of taking the default,
  // and cancel2 carries the key.
  for (auto [name, v] : {std::pair{"UP", 130}, {"RIGHT", 131}, {"DOWN", 132}, {"LEFT", 133}, {"A", 134}, {"X", 136}})
    RELOAD::SETCHILDNODE(pad, name, v);
  RELOAD::Node* p2 = RELOAD::APPENDCHILDNODE(RELOAD::SETCHILDNODE(root, "multiplayer_gamepads"), "player", 2);
  RELOAD::SETCHILDNODE(p2, "A", 140);
  RELOAD::SETCHILDNODE(p2, "B", 141);

  const ArrowSet p0 = ARROWSET_FOR_MULTIPLAYER_GAMEPAD(0);
  EXPECT_EQ(std::vector<int32_t>({p0.up, p0.right, p0.down, p0.left, p0.confirm, p0.cancel, p0.cancel2}),
            std::vector<int32_t>({130, 131, 132, 133, 134, 0, 136}));
  // Player 2's node assigns no directions, so those keep the default scancodes beside its own A
  // and B.
  const ArrowSet two = ARROWSET_FOR_MULTIPLAYER_GAMEPAD(2);
  EXPECT_EQ(two.up, 72);
  EXPECT_EQ(two.confirm, 140);
  EXPECT_EQ(two.cancel, 141);
  for (int32_t player : {1, 4, -1}) {
    SCOPED_TRACE(player);
    LogWatch log;
    // A confirm2 of 57 marks the full default set; a set built from a bare gamepad node has 0
    // there, as checked above.
    EXPECT_EQ(ARROWSET_FOR_MULTIPLAYER_GAMEPAD(player).confirm2, 57);
    EXPECT_TRUE(log.has("failed to find node for player " + std::to_string(player) + ". using default arrowset"));
  }
}

TEST_F(VirtualKeyboardTest, PlayersGamepadDrivesTheKeyboard) {
  // The node assigns no directions, so the arrow keys still move the cursor. If Enter typed as
  // well, the first result would be "AA": one letter from Enter, one from Z, one removed by X, one
  // more from Z.
  RELOAD::Node* pad = RELOAD::SETCHILDNODE(GET_GENERAL_RELD(), "gamepad");
  RELOAD::SETCHILDNODE(pad, "A", int64_t{SC_Z});
  RELOAD::SETCHILDNODE(pad, "B", int64_t{SC_X});
  // Player 0's "A" types, Enter doesn't; player 9 falls back to the defaults.
  play(taps({{2, SC_ENTER}, {4, SC_Z}, {6, SC_X}, {8, SC_Z}, {10, SC_LEFT}, {12, SC_DOWN}, {14, SC_Z}}));
  EXPECT_EQ(GAMEPAD_VIRTUAL_KEYBOARD("", -1, 0), "A");
  STOP_REPLAYING_INPUT("", 0);
  LogWatch log;
  play(taps({{2, SC_ENTER}, {4, SC_LEFT}, {6, SC_DOWN}, {8, SC_ENTER}}));
  EXPECT_EQ(GAMEPAD_VIRTUAL_KEYBOARD("", -1, 9), "A");
  EXPECT_TRUE(log.has("WARNING: gamepad_virtual_keyboard: can't get arrowset for multi_player 9"));
}

TEST_F(VirtualKeyboardTest, UnassignedFieldsNeverReportAPress) {
  press_now({SC_ENTER, SC_ESC, SC_UP});
  // A zero field means no key. It must stay silent even while real keys are held down.
  ArrowSet none{0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(KEYVAL_ARROWSET_UP(none) || KEYVAL_ARROWSET_CONFIRM(none) || KEYVAL_ARROWSET_CANCEL(none));
  const ArrowSet def = DEFAULT_ARROWSET();
  EXPECT_TRUE(KEYVAL_ARROWSET_UP(def) && KEYVAL_ARROWSET_CONFIRM(def) && KEYVAL_ARROWSET_CANCEL(def));
  EXPECT_FALSE(KEYVAL_ARROWSET_DOWN(def));
}

}  // namespace
