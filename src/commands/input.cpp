// Input commands: key bits of the keyboard and the controls, the mouse
// (buttons, position, confinement, pointer), joysticks 0..15, typed text, the
// on-screen keyboards and the on-screen gamepad's overrides. They read the
// state SETKEYS left for this tick; only the two keyboards wait.
#include "commands/commands.h"

#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "input/keys.h"
#include "menus/touchkeyboard.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptmisc.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/controls.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "state/rename.h"
#include "state/virtualgamepad.h"
#include "ui/virtualkeyboard.h"
#include "util/strings.h"
#include "util/util.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Answers script questions about input and changes a few input settings, with arguments in
// script_game.retvals and results in script_return_value or a plot string. The key commands are
// four readings of one bit set from script_key_bits, and the mouse button commands share
// mouse_bit. Joystick details go through joystick_info, whose null leaves the result unwritten.
// Both text entry commands edit a plot string in place, and the on-screen gamepad is steered by
// two override flags that are set as a pair.
constexpr int32_t kLowestKey = -9, kHighestKey = 163;

// ---- Keyboard and controls ----

int32_t script_key_bits() {
  // Comes before the key is read, so each key command also registers that scripts are using keys.
  // The second argument is 0 when left out.
  A_SCRIPT_WANTS_KEYS();
  return SCRIPT_KEYVAL(script_game.retvals[0], GET_OPTIONAL_ARG(1, 0));
}

// Keeps the two low bits and drops the one worth 4, so scripts see 0 to 3: a raw 5 reads as 1 and
// a raw 6 as 2.
void keyval(int32_t) { script_game.script_return_value = script_key_bits() & 3; }
void keyispressed(int32_t) { script_game.script_return_value = script_truth(script_key_bits() != 0); }
// True as soon as a bit above the lowest is set: raw 1 is false, while 2, 3 and 4 are true.
void newkeypress(int32_t) { script_game.script_return_value = script_truth(script_key_bits() > 1); }
// Looks at the bit worth 4 alone, so a raw 2 counts for newkeypress but not here.
void newkeypressnorepeat(int32_t) { script_game.script_return_value = script_truth((script_key_bits() & 4) != 0); }

void getkeyname(int32_t) {
  const int32_t id = script_game.retvals[0], key = script_game.retvals[1];
  // The id indexes plotstr below, so it is checked before anything else.
  if (!VALID_PLOTSTR(id, 4)) return;
  // Negative codes down to -9 are accepted besides the ordinary ones.
  if (!BOUND_ARG(key, kLowestKey, kHighestKey, "keyboard scancode", nullptr, 4)) return;
  state_play.plotstr[id].str = SCANCODENAME(key, script_game.retvals[2] != 0);
}

// ---- Mouse ----

// Whether button is set in field; buttons above limit and negative ones
// never are. The mask of button 31 is the sign bit alone, so the test is done
// on the unsigned bits.
bool mouse_bit(int32_t field, int32_t button, int32_t limit) {
  // Also keeps the shift below within 0..31; shifting a 32-bit value by a negative count or by 32
  // and more is undefined.
  if (button > limit || button < 0) return false;
  // Button 2 gives the mask 4, which is set in a field of 6 and not in a field of 3.
  return (static_cast<uint32_t>(field) & (uint32_t{1} << button)) != 0;
}

void initmouse(int32_t) {
  script_game.script_return_value = script_truth(HAVEMOUSE());
  // The system pointer is hidden whether or not a mouse was found; showmousepointer brings it
  // back.
  HIDEMOUSECURSOR();
  GAMESTATE.mouse_is_keypress = -1;
}
void mousepixelx(int32_t) { script_game.script_return_value = READMOUSE().x; }
void mousepixely(int32_t) { script_game.script_return_value = READMOUSE().y; }
void mousebutton(int32_t) {
  // Held buttons may be asked for up to 31, the whole word. The click and release commands stop at
  // button 4.
  script_game.script_return_value = script_truth(mouse_bit(READMOUSE().buttons, script_game.retvals[0], 31));
}
void mousebuttonpressed(int32_t) {
  script_game.script_return_value = script_truth(mouse_bit(READMOUSE().clicks, script_game.retvals[0], 4));
}
void mousebuttonreleased(int32_t) {
  script_game.script_return_value = script_truth(mouse_bit(READMOUSE().release, script_game.retvals[0], 4));
}

void putmouse(int32_t) {
  const XYPair size = GET_RESOLUTION();
  // Positions off the screen go to the nearest edge: on a screen 320 wide, x 500 becomes 319 and x
  // -20 becomes 0.
  MOVEMOUSE(BOUND(script_game.retvals[0], 0, size.x - 1), BOUND(script_game.retvals[1], 0, size.y - 1));
}

void mouseregion(int32_t) {
  int32_t xmin = script_game.retvals[0], xmax = script_game.retvals[1], ymin = script_game.retvals[2],
          ymax = script_game.retvals[3];
  // All four must be -1 to lift the confinement. A single -1 among other numbers is treated as a
  // coordinate and becomes 0.
  if (xmin == -1 && xmax == -1 && ymin == -1 && ymax == -1) {
    MOUSERECT(-1, -1, -1, -1);
    return;
  }
  const XYPair size = GET_RESOLUTION();
  xmin = BOUND(xmin, 0, size.x - 1);
  // The lower limit is the xmin clamped just before, so the region can't turn inside out. At a
  // width of 320, xmin 400 and xmax 100 both end as 319. ymin and ymax depend on the same order.
  xmax = BOUND(xmax, xmin, size.x - 1);
  ymin = BOUND(ymin, 0, size.y - 1);
  ymax = BOUND(ymax, ymin, size.y - 1);
  MOUSERECT(xmin, xmax, ymin, ymax);
}

void showmousepointer(int32_t) {
  SHOWMOUSECURSOR();
  // Showing the pointer also lifts any confinement set by mouseregion; hidemousepointer leaves it
  // in force.
  MOUSERECT(-1, -1, -1, -1);
}
void hidemousepointer(int32_t) { HIDEMOUSECURSOR(); }

// ---- Joysticks ----

// The record of a valid joystick that has one (only 0..3 can).
const JoystickInfo* joystick_info(int32_t joystick) {
  // Null therefore means either an invalid joystick or a valid one without a record, and callers
  // treat both alike.
  if (!VALID_JOYSTICK(joystick)) return nullptr;
  return JOYSTICK_INFO(joystick);
}

void joystickbutton(int32_t) {
  const int32_t button = script_game.retvals[0], joystick = script_game.retvals[1];
  // Buttons count from 1 here, unlike mouse buttons, which count from 0. The joystick is checked
  // only once the button has passed.
  if (!BOUND_ARG(button, 1, 32, "button number 1-32", nullptr, 4) || !VALID_JOYSTICK(joystick)) return;
  script_game.script_return_value = script_truth(JOYKEYVAL(button, joystick, 0, 0, false) > 0);
}

void joystickaxis(int32_t) {
  const int32_t axis = script_game.retvals[0], multiplier = script_game.retvals[1], joystick = script_game.retvals[2];
  if (!VALID_JOYSTICK(joystick)) return;
  // Worked out in floating point so small multipliers keep their precision until the end. An axis
  // of 500 with multiplier 3 gives 1.5, rounded to 2; in the default rounding mode halves go to
  // the even number, so multiplier 5 gives 2.5 and also 2.
  const double scaled = std::nearbyint(JOYSTICK_AXIS(axis, joystick) / 1000.0 * multiplier);
  // Clamped while still a double, because converting a double outside the int32 range is
  // undefined.
  script_game.script_return_value =
      static_cast<int32_t>(BOUND(scaled, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

void joystickname(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!VALID_PLOTSTR(id, 5)) return;
  // Emptied first, so a joystick without a record leaves an empty string and not the previous
  // name.
  state_play.plotstr[id].str.clear();
  if (const JoystickInfo* info = joystick_info(script_game.retvals[1])) {
    // The length is limited to the array, so a name that fills it without a terminating zero is
    // still read within bounds.
    state_play.plotstr[id].str.assign(info->name, strnlen(info->name, sizeof info->name));
  }
}

void joystickbuttoncount(int32_t) {
  // Without a record the return value stays untouched; the axis and hat counts work the same way.
  if (const JoystickInfo* info = joystick_info(script_game.retvals[0]))
    script_game.script_return_value = info->num_buttons;
}
void joystickaxiscount(int32_t) {
  if (const JoystickInfo* info = joystick_info(script_game.retvals[0]))
    script_game.script_return_value = info->num_axes;
}
void joystickhatcount(int32_t) {
  if (const JoystickInfo* info = joystick_info(script_game.retvals[0]))
    script_game.script_return_value = info->num_hats;
}

// ---- Typed text, on-screen keyboards and the on-screen gamepad ----

void getinputtext(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!VALID_PLOTSTR(id, 4)) return;
  // Refused with an error while text input is off, and the plot string keeps its contents.
  if (!GAMESTATE.text_input_enabled) {
    SCRIPTERR("'get input text' needs to be enabled with 'enable input text'", 5);
    return;
  }
  state_play.plotstr[id].str = GETINPUTTEXT();
}

// The touch keyboard edits the register with the gamepad hidden (and known
// to be hidden, so it comes back when the rules want it); the display is
// decided again afterwards.
void touch_entry(std::string& text, int32_t maxlen) {
  HIDE_VIRTUAL_GAMEPAD();
  GAMESTATE.vgamepad.last_shown = 0;
  // The current text goes in as the starting text and the result replaces it. As text is a
  // reference to the plot string, nothing needs copying back.
  text = TOUCH_VIRTUAL_KEYBOARD(text, maxlen, "");
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
}

void virtualkeyboardentry(int32_t) {
  const int32_t id = script_game.retvals[0], maxlen = script_game.retvals[1], player = script_game.retvals[2];
  if (!VALID_PLOTSTR(id, 4)) return;
  // Both keyboards work on this one string, so the command behaves alike on either platform from
  // the script's side.
  std::string& text = state_play.plotstr[id].str;
  if (rename_hooks.running_on_mobile()) {
    // The player argument matters only to the gamepad keyboard and is unused on this path.
    touch_entry(text, maxlen);
  } else {
    text = GAMEPAD_VIRTUAL_KEYBOARD(text, maxlen, player);
  }
}

void touchkeyboardentry(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!VALID_PLOTSTR(id, 4)) return;
  // Goes to the touch keyboard on every platform, without the check virtualkeyboardentry makes.
  touch_entry(state_play.plotstr[id].str, script_game.retvals[1]);
}

// Writes both flags together so that an earlier hide can't linger beside a new show, then applies
// them at once. The callers pass -1 for at most one of them; with both 0 neither override is in
// force.
void set_gamepad_overrides(int32_t hide, int32_t show) {
  GAMESTATE.vgamepad.force_hide = hide;
  GAMESTATE.vgamepad.force_show = show;
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
}
void hidevirtualgamepad(int32_t) { set_gamepad_overrides(-1, 0); }
void showvirtualgamepad(int32_t) { set_gamepad_overrides(0, -1); }
void autovirtualgamepad(int32_t) { set_gamepad_overrides(0, 0); }

}  // namespace

// Binds each id to its handler. A new command needs a row here to be reachable from scripts.
void install_input_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {30, &keyval},
      {159, &initmouse},
      {160, &mousepixelx},
      {161, &mousepixely},
      {162, &mousebutton},
      {163, &putmouse},
      {164, &mouseregion},
      {235, &keyispressed},
      {242, &joystickbutton},
      {243, &joystickaxis},
      {492, &mousebuttonpressed},
      {531, &getinputtext},
      {556, &virtualkeyboardentry},
      {576, &hidevirtualgamepad},
      {577, &showvirtualgamepad},
      {578, &autovirtualgamepad},
      {599, &touchkeyboardentry},
      {601, &showmousepointer},
      {602, &hidemousepointer},
      {646, &mousebuttonreleased},
      {676, &newkeypress},
      {677, &newkeypressnorepeat},
      {678, &joystickname},
      {679, &joystickbuttoncount},
      {680, &joystickaxiscount},
      {681, &joystickhatcount},
      {692, &getkeyname},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
