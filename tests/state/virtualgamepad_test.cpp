/*
 * Checks when the on-screen gamepad shows and which key maps reach the backend. The fixture swaps
 * the backend's io_ pointers for recorders and the platform check for a switchable answer, then
 * puts the old pointers and the default hooks back. Tests set game state and general RELOAD nodes,
 * call the function under test, and read the counters and lists filled by the recorders.
 */
#include "state/virtualgamepad.h"

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/backendtable.h"
#include "os/workingdir.h"
#include "state/gamestate.h"
#include "state/menustack.h"
#include "state/textboxstate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the backend was told.
int32_t shows = 0, hides = 0;
std::vector<std::pair<int32_t, int32_t>> remapped;  // button, scancode
void count_show() { ++shows; }
void count_hide() { ++hides; }
void record_remap(int32_t button, int32_t scancode) { remapped.push_back({button, scancode}); }
std::vector<std::pair<int32_t, std::array<int32_t, 12>>> pads;  // player, map
// The map comes as a bare pointer to at least 12 values. They are copied out, so a recorded entry
// stays good after the caller's array is gone.
void record_pad(int32_t player, const int32_t* map) {
  std::array<int32_t, 12> keys{};
  std::copy(map, map + 12, keys.begin());
  pads.push_back({player, keys});
}

bool mobile = true;
bool is_mobile() { return mobile; }
// An open menu that takes input, or none.
void menu_takes_input(bool open) {
  // Clearing first makes the outcome independent of the menu that an earlier table row opened.
  clear_menu_stack();
  if (!open) return;
  // The definition and its state are added as a pair, and top_menu 0 then points at that pair.
  state_play.open_menus.push_back(std::make_unique<MenuDef>());
  state_play.open_menu_states.emplace_back();
  state_play.top_menu = 0;
}

class VirtualGamepadTest : public testing::Test {
 protected:
  void SetUp() override {
    workingdir = ".";
    saved_show_ = io_show_virtual_gamepad;
    saved_hide_ = io_hide_virtual_gamepad;
    saved_remap_ = io_remap_touchscreen_button;
    io_show_virtual_gamepad = &count_show;
    io_hide_virtual_gamepad = &count_hide;
    io_remap_touchscreen_button = &record_remap;
    saved_pad_ = io_remap_android_gamepad;
    io_remap_android_gamepad = &record_pad;
    pads.clear();
    // The counters and lists are globals, so without these resets the calls of an earlier test in
    // the same process would be counted too.
    shows = hides = 0;
    remapped.clear();
    mobile = true;
    // is_mobile reads the global at each call, so a test can still change mobile after SetUp.
    vgamepad_hooks = {.running_on_mobile = &is_mobile};
  }
  void TearDown() override {
    vgamepad_hooks = default_vgamepad_hooks;
    RESET_TEXT_BOX_DISPLAY();
    io_show_virtual_gamepad = saved_show_;
    io_hide_virtual_gamepad = saved_hide_;
    io_remap_touchscreen_button = saved_remap_;
    io_remap_android_gamepad = saved_pad_;
    CLOSE_GENERAL_RELD();
  }
  // Calling this creates the node when it is missing. A test that expects no node has to look it
  // up with GETCHILDBYNAME instead.
  static RELOAD::Node* options() { return RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "mobile_options"); }
  void (*saved_show_)();
  void (*saved_hide_)();
  void (*saved_remap_)(int32_t, int32_t);
  void (*saved_pad_)(int32_t, const int32_t*);
};

TEST_F(VirtualGamepadTest, OnTheDesktopNothingShowsAndTheBackendHearsNothing) {
  EXPECT_FALSE(default_vgamepad_hooks.running_on_mobile());
  mobile = false;
  // Off mobile even a forced show is ignored. The state is then cleared so that the battle flag is
  // tried without it.
  GAMESTATE.vgamepad.force_show = -1;
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  GAMESTATE.vgamepad = {};
  GAMESTATE.vgamepad.in_battle = -1;
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  // Both counters only go up, so a sum of 0 proves that neither function was called.
  EXPECT_EQ(shows + hides, 0);
  EXPECT_FALSE(SHOULD_DISABLE_VIRTUAL_GAMEPAD());
  EXPECT_EQ(RELOAD::GETCHILDBYNAME(GET_GENERAL_RELD(), "mobile_options"), nullptr);
  REMAP_VIRTUAL_GAMEPAD("virtual_gamepad");  // the layout still reaches the backend
  EXPECT_EQ(remapped.size(), 6u);
}

// Where rules compete, a row switches on several at once, and the wanted value tells which one
// wins. "show beats disable" sets both and wants true, while "disabled" is also in battle and
// wants false.
TEST_F(VirtualGamepadTest, TheFirstRuleThatAppliesDecides) {
  struct Case {
    const char* name;
    VirtualGamepadState vg;
    bool disable, hide_when_suspended, suspended, touch, tb, tb_choice, menu;
    bool want;
  };
  const Case cases[] = {
      {"nothing special", {}, false, false, false, false, false, false, false, true},
      {"hide beats show", {0, -1, -1}, false, false, false, false, false, false, false, false},
      {"show beats disable", {0, 0, -1}, true, false, false, false, false, false, false, true},
      {"disabled", {-1}, true, false, false, false, false, false, false, false},
      {"script keys while suspended", {0, 0, 0, 9}, false, true, true, false, false, false, false, true},
      {"battle", {-1}, false, true, true, false, false, false, false, true},
      {"touch text box", {}, false, false, false, true, true, false, false, false},
      {"touch text box with a choice", {}, false, false, false, true, true, true, false, true},
      {"touch text box, menu lets controls through", {}, false, false, false, true, true, false, true, true},
      {"text box without touch text boxes", {}, false, false, false, false, true, false, false, true},
      {"suspended, hide option", {}, false, true, true, false, false, false, false, false},
      {"suspended, hide option, a text box", {}, false, true, true, false, true, false, false, true},
      {"suspended, hide option, a menu", {}, false, true, true, false, false, false, true, true},
      {"suspended without the option", {}, false, false, true, false, false, false, false, true},
      {"option without suspension", {}, false, true, false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The nodes below are added but not removed, so each row needs a fresh document or it would
    // inherit the options of the rows before it.
    CLOSE_GENERAL_RELD();
    // This node is written without a value: its presence is enough to disable the gamepad.
    if (c.disable) RELOAD::SETCHILDNODE(options(), "disable_virtual_gamepad");
    if (c.hide_when_suspended) RELOAD::SETCHILDNODE(options(), "hide_virtual_gamepad_when_suspendplayer", int64_t{1});
    // Written for both outcomes, so a suspended row does not leave the next one suspended.
    gamedata_game.gen[44] = c.suspended ? 2 : 0;
    // Clicks advance text boxes: the desktop's way to touch them.
    if (c.touch) RELOAD::SETCHILDNODE(RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "mouse"), "click_textboxes", int64_t{1});
    // Settings that were read before may be kept, so the change is announced after the last node
    // is in place and before the state is worked out.
    general_reld_changed();
    state_play.text_box_display.on_screen = c.tb ? -1 : 0;
    state_play.text_box_display.definition.has_choices = c.tb_choice;
    menu_takes_input(c.menu);
    // The whole struct is replaced, because the calculation itself uses up script ticks and must
    // not start from an earlier row's remainder.
    GAMESTATE.vgamepad = c.vg;
    EXPECT_EQ(CALC_VIRTUAL_GAMEPAD_STATE(), c.want);
  }
}

// The player is suspended and the hide option is on, so only the ticks can keep the gamepad shown.
// Each calculation uses one up: three calls take 3 down to 0 and return true, and the last two
// return false and leave the count at 0 instead of going below it.
TEST_F(VirtualGamepadTest, ScriptKeysKeepItShownWhileTheyCountDown) {
  RELOAD::SETCHILDNODE(options(), "hide_virtual_gamepad_when_suspendplayer", int64_t{1});
  gamedata_game.gen[44] = 2;
  GAMESTATE.vgamepad.script_keys_ticks = 3;
  std::vector<bool> seen;
  for (int i = 0; i < 5; ++i) seen.push_back(CALC_VIRTUAL_GAMEPAD_STATE());
  EXPECT_EQ(seen, std::vector<bool>({true, true, true, false, false}));
  EXPECT_EQ(GAMESTATE.vgamepad.script_keys_ticks, 0);
}

// Four updates give two notices. The first shows the gamepad and stores -1 in last_shown, so the
// second has nothing to report; after force_hide the third hides it and stores 0, and the fourth
// is silent again.
TEST_F(VirtualGamepadTest, TheBackendIsToldOnlyOfChanges) {
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(GAMESTATE.vgamepad.last_shown, -1);
  GAMESTATE.vgamepad.force_hide = -1;
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(GAMESTATE.vgamepad.last_shown, 0);
}

TEST_F(VirtualGamepadTest, LayoutsMapTheirButtonsAndClearTheRest) {
  using Remaps = std::vector<std::pair<int32_t, int32_t>>;
  // No "mobile_options": Enter and Esc, then no keys; the layout is made.
  REMAP_VIRTUAL_GAMEPAD("virtual_gamepad");
  // All six buttons are sent, in order, with 0 for those the layout leaves out, so no key of an
  // earlier layout can linger.
  EXPECT_EQ(remapped, Remaps({{0, 28}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
  EXPECT_NE(RELOAD::GETCHILDBYNAME(options(), "virtual_gamepad"), nullptr);
  EXPECT_EQ(shows, 1);  // and the display is brought up to date

  // Buttons are numbered by counting the "button" children alone. The "note" with 99 takes no
  // number, so 72 lands on button 2 and not 3.
  RELOAD::Node* battle = RELOAD::SETCHILDNODE(options(), "virtual_gamepad_battle");
  RELOAD::APPENDCHILDNODE(battle, "button", int64_t{57});
  RELOAD::APPENDCHILDNODE(battle, "note", int64_t{99});
  RELOAD::APPENDCHILDNODE(battle, "button", int64_t{1});
  RELOAD::APPENDCHILDNODE(battle, "button", int64_t{72});
  remapped.clear();
  REMAP_VIRTUAL_GAMEPAD("virtual_gamepad_battle");
  EXPECT_EQ(remapped, Remaps({{0, 57}, {1, 1}, {2, 72}, {3, 0}, {4, 0}, {5, 0}}));
}

// UP fills index 0, A index 4 and R2 index 11, and names that are missing give 0. The second
// argument decides whether directions are read: with false, UP's 72 is dropped while A and R2
// stay.
TEST_F(VirtualGamepadTest, GamepadMapsReadTheirButtons) {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "gamepad");
  RELOAD::SETCHILDNODE(node, "UP", int64_t{72});
  RELOAD::SETCHILDNODE(node, "A", int64_t{28});
  RELOAD::SETCHILDNODE(node, "R2", int64_t{130});
  EXPECT_EQ(GAMEPADMAP_FROM_RELOAD(node, true).keys,
            (std::array<int32_t, 12>{72, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 130}));
  EXPECT_EQ(GAMEPADMAP_FROM_RELOAD(node, false).keys,
            (std::array<int32_t, 12>{0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 130}));
  // This document is separate from the general one that TearDown closes, so the test frees it,
  // after the last use of node.
  RELOAD::FREEDOCUMENT(doc);
}

// Four calls carry the shared map to players 0 to 3, then one more carries player 2's own map,
// which makes five. The own map replaces the shared one whole: A's 28 is not merged in, and here
// UP is read.
TEST_F(VirtualGamepadTest, ResetGivesEveryPlayerTheGameMapAndMultiplayerEntriesTheirOwn) {
  RELOAD::Node* pad = RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "gamepad");
  RELOAD::SETCHILDNODE(pad, "UP", int64_t{72});  // directions of the shared map are not read
  RELOAD::SETCHILDNODE(pad, "A", int64_t{28});
  RELOAD::Node* multi = RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "multiplayer_gamepads");
  RELOAD::Node* two = RELOAD::APPENDCHILDNODE(multi, "player", int64_t{2});
  RELOAD::SETCHILDNODE(two, "UP", int64_t{17});
  RELOAD::SETCHILDNODE(two, "B", int64_t{57});
  // Player ids start at 0, so 4 is one past the last and gets a log line instead of a map.
  RELOAD::APPENDCHILDNODE(multi, "player", int64_t{4});
  RELOAD::APPENDCHILDNODE(multi, "keyboard", int64_t{1});
  LogWatch log;
  RESET_GAMEPADS();
  const std::array<int32_t, 12> shared{0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0};
  const std::array<int32_t, 12> own{17, 0, 0, 0, 0, 57, 0, 0, 0, 0, 0, 0};
  // An assertion that ends the test, since pads[4] below would be out of range with fewer entries.
  ASSERT_EQ(pads.size(), 5u);
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(pads[p], std::make_pair(p, shared));
  EXPECT_EQ(pads[4], std::make_pair(2, own));
  EXPECT_TRUE(log.has("Ignore invalid multiplayer_gamepads.player id of 4"));
  EXPECT_TRUE(log.has("unexpected node multiplayer_gamepads:/keyboard"));
}

// Each player is still sent a map, all zeros, so the backend is not left with keys from before.
TEST_F(VirtualGamepadTest, ResetWithoutGamepadNodesClearsTheMapsAndAddsTheMultiplayerNode) {
  EXPECT_EQ(GET_GEN_INT("/multiplayer_gamepads"), 0);  // read (and kept) while missing
  RESET_GAMEPADS();
  ASSERT_EQ(pads.size(), 4u);
  for (const auto& [player, keys] : pads) EXPECT_EQ(keys, (std::array<int32_t, 12>{}));
  EXPECT_NE(RELOAD::GETCHILDBYNAME(GET_GENERAL_RELD(), "multiplayer_gamepads"), nullptr);
  // The setting reads the node now, not the kept missing one and its default.
  LogWatch log;
  // The value is 0 with or without the node, so the log is what tells the two reads apart.
  EXPECT_EQ(GET_GEN_INT("/multiplayer_gamepads"), 0);
  EXPECT_FALSE(log.has("no default")) << log.text();
}

}  // namespace
