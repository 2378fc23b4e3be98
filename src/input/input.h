// The per-tick input update (SETKEYS) and everything the program reads input
// through: key and control-code queries, typed text, the mouse record, joysticks,
// the modal key waits, and the IO polling thread for backends that can't queue
// events.
#pragma once

#include "input/keys.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Settings and flags

extern bool numpad_remapping_enabled;    // numpad keys also answer for arrows etc.; true at start
extern bool disable_native_text_input;   // typed text from the engine's US-layout table
extern bool native_text_input_explicit;  // a native-keyboard option chose the setting
extern bool joysticks_disabled;          // -nojoy: joystick keys stay as they are (0)
// Set by the input replayer while a replay runs (not while paused): key,
// joystick, text and clear queries then use replay_input.
extern bool input_replay_active;
// Set by the input recorder while a recording runs: SETKEYS records each tick.
extern bool input_record_active;

// ---------------------------------------------------------------------------
// Links to later modules, installed by them. The defaults behave as a program
// without them.

struct InputHooks {
  void (*ALLMODEX_CONTROLS)();    // the engine hot keys, once per SETKEYS; default none
  void (*GLOBAL_SETKEYS_HOOK)();  // the game's per-tick hook at the end of SETKEYS; default none
  void (*EXIT_GRACEFULLY)(bool fade);  // saves and ends the program (exit code 0); default EXITPROGRAM
  bool (*PREFBIT)(int32_t n);          // the game's general preference bit n; default false
  int32_t (*current_font_type)();      // character set of the current font: 0 ASCII, 1 Latin-1; default 0
};
extern InputHooks input_hooks;
extern const InputHooks default_input_hooks;

// Installs this module into the backend layer (the polled defaults of
// io_keybits and io_mousebits) and the engine start-up (polling thread, cursor
// visibility, native text input, numpad remapping). Call before a backend loads.
void INSTALL_INPUT_HOOKS();

// Back to the state at program load: both input states, the mouse record,
// settings, flags, polled state and hooks. For tests sharing one process; only
// while no polling thread runs.
void reset_input_state();

// ---------------------------------------------------------------------------
// The per-tick update and key queries

// Reads keyboard, joysticks, text and mouse into live_input (and the replayed
// tick into replay_input), runs the hot keys and the recorder, then the game's
// per-tick hook. A screen that wants typed text passes true every tick.
void SETKEYS(bool enable_inputtext = false);

// Key bits (1 held, 2 pressed or repeated this tick, 4 newly pressed) of a
// scancode or control code -9..163, with numpad aliasing. Bad codes are
// reported and give 0.
int32_t KEYVAL(int32_t key);
int32_t KEYVAL_OR_NUMPAD_EX(int32_t key, int32_t repeat_wait, int32_t repeat_rate, bool real_keys);
// The core query without numpad aliasing. A wait and rate of 0 mean the
// state's own; real_keys reads live_input even while replaying.
int32_t KEYVAL_EX(int32_t key, int32_t repeat_wait, int32_t repeat_rate, bool real_keys);
// The numpad key that also counts for key, or 0.
int32_t NUMPAD_ALIAS_KEY(int32_t key, bool real_keys);
// KEYVAL of the physical keyboard, also while replaying.
int32_t REAL_KEYVAL(int32_t key);
// Pressed this tick with repeat wait and rate both ms.
bool SLOWKEY(int32_t key, int32_t ms);
// Keyboard key 0..127 keeps only bit 0 (others are ignored); optionally its
// held time becomes 0. CLEARKEY acts on the state in use, REAL_CLEARKEY on live_input.
void CLEARKEY(int32_t key, bool clear_keydown_time = false);
void REAL_CLEARKEY(int32_t key, bool clear_keydown_time = false);
// All keys, control codes and the left, right and middle clicks of the state in use.
void CLEARKEYS();
// CLEARKEYS, and every keyboard key and joystick button held now reads as up
// (no press, no repeat) until it is released or pressed anew, and mouse
// buttons held now go unseen (their release too) until all are up: what was
// held as one screen ended doesn't act on the next.
void hold_keys_until_release();

// Keyboard control mappings of the state in use.
void GET_KEY_MAPPINGS(std::vector<KeyMapping>& out);
void SET_KEY_MAPPINGS(const std::vector<KeyMapping>& mappings);
// Disables every row of device (-2 keyboard, -1 each joystick, 0..3 one
// joystick) whose ccode or scancode is code.
void DELETE_KEY_MAPPINGS(int32_t code, int32_t device);
// Default keyboard mapping without the Ctrl and Alt rows.
void SET_BASIC_KEY_MAPPINGS();
// One device's control code -9..-2: device -2 the union, -1 the OR of the
// joysticks, 0..3 one joystick, others 0.
int32_t DEVICE_CARRAY(int32_t code, int32_t device);
// Repeat settings of the state in use; a rate that is not positive means no repeats.
void SETKEYREPEAT(int32_t repeat_wait, int32_t repeat_rate);

// The first key whose bits reach level (1 down, 2 pressed or repeated, 4 new
// press): keyboard 1..127 (not raw Alt or lock keys), then joystick scancodes,
// then mouse buttons as 180 + n; 0 for none.
int32_t ANYKEYPRESSED(bool check_joysticks, bool check_mouse, int32_t level);
// Modal wait for a key: its scancode (180 + n for a mouse button), 200 after
// a resize when return_on_resize, or 0 never.
int32_t WAITFORANYKEY(bool return_on_resize, int32_t level);
// Modal wait until nothing is held (or a quit is requested).
void WAITFORKEYRELEASE();
// Polled check during long script runs, outside SETKEYS: true when a key or
// button was pressed (consuming it; a live press ends a replay or a
// recording), or while replaying when the replayed tick has a new key press
// not yet cleared; also the quit chord and quit request.
bool INTERRUPTING_KEYPRESS();

// ---------------------------------------------------------------------------
// Text input

// The text typed this tick; SETKEYS stores it in live_input.kb.inputtext.
std::string READ_INPUTTEXT();
// The text of this tick (the replayed text while replaying).
std::string GETINPUTTEXT();
// Text made from this tick's key presses through the US-layout table (with
// the engine's extra characters on Alt).
std::string GET_ASCII_INPUTTEXT();
void SHOW_VIRTUAL_KEYBOARD();
void HIDE_VIRTUAL_KEYBOARD();

// ---------------------------------------------------------------------------
// Mouse

// Button masks: bit n is button n (0 left, 1 right, 2 middle), 16 looked at.
struct MouseState {
  int32_t x, y;           // screen pixels
  int32_t lastx, lasty;   // at the previous update
  int32_t moved;          // -1 when the position changed
  int32_t movedist;       // distance moved since the previous update, rounded
  int32_t active;         // -1 while the window has the focus and the pointer
  int32_t clicks;         // buttons newly pressed
  int32_t buttons;        // buttons held
  int32_t release;        // buttons released
  int32_t lastbuttons;    // buttons at the previous update
  int32_t wheel;          // the negated wheel total of the backend, 120 per notch
  int32_t wheel_delta;    // change of wheel
  int32_t wheel_clicks;   // change in whole notches
  int32_t dragging;       // the one button being dragged, or 0
  int32_t drag_dist;      // sum of movedist since the drag began
  int32_t clickstart_x, clickstart_y;  // position at the last new click
  int32_t left_click_age;  // updates in a row with the left button held or released
};

// The per-tick update; SETKEYS calls it.
void UPDATE_MOUSE_STATE();
// The mouse record as the last SETKEYS left it.
MouseState& READMOUSE();
// The pointer's position on the 320x200 view that a larger page centres
// (compat_view_offset): what screens drawn on that view test their rectangles with.
XYPair MOUSE_IN_COMPAT_VIEW(const MouseState& mouse);
// Clears the buttons of mask in clicks, release and dragging.
void CLEARCLICK(MouseState& mouse, int32_t mask);
// Confines the pointer to the rectangle; all four -1 frees it.
void MOUSERECT(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
void MOVEMOUSE(int32_t x, int32_t y);
// -2 backend default, -1 shown, 0 hidden; anything else is a reported bug.
void SETCURSORVISIBILITY(int32_t visibility);
int32_t GETCURSORVISIBILITY();
void SHOWMOUSECURSOR();
void HIDEMOUSECURSOR();
void DEFAULTMOUSECURSOR();
bool HAVEMOUSE();
// Confinement kept wanted while Scroll Lock freed the pointer (classic backend
// only): the hot key asks and suspends, the next click confines again.
bool mouse_confinement_wanted();
void suspend_mouse_confinement();

// ---------------------------------------------------------------------------
// Joysticks and the on-screen gamepad

// Key bits of joystick key 0..36 of joystick 0..3. A bad key is reported, a bad
// joystick number gives 0 silently.
int32_t JOYKEYVAL(int32_t key, int32_t joynum, int32_t repeat_wait, int32_t repeat_rate, bool real_keys);
// Axis 0..7 position -1000..1000; 0 for bad numbers or axes the device lacks.
int32_t JOYSTICK_AXIS(int32_t axis, int32_t joynum);
// The backend's description of the joystick, or null.
JoystickInfo* JOYSTICK_INFO(int32_t joynum);
int32_t NUM_JOYSTICKS();
// The on-screen gamepad of touch devices; the backend decides what to show.
void SHOW_VIRTUAL_GAMEPAD();
void HIDE_VIRTUAL_GAMEPAD();
// gamepad_map: 12 scancodes up, right, down, left, A, B, X, Y, L1, R1, L2, R2.
void REMAP_ANDROID_GAMEPAD(int32_t player, const int32_t* gamepad_map);
void REMAP_TOUCHSCREEN_BUTTON(int32_t button, int32_t scancode);

// ---------------------------------------------------------------------------
// The IO polling thread and the polled defaults
//
// For backends that only report what is down when asked: the thread samples
// keys and mouse buttons every 15 ms under gfxmutex and accumulates presses;
// IO_AMX_KEYBITS and IO_AMX_MOUSEBITS hand them over (called inside a
// graphics-mutex section as io_keybits and io_mousebits).

// The thread's body; returns once pollthread_stop is set.
void POLLINGTHREAD();
void IO_AMX_KEYBITS(int32_t* keybd);
void IO_AMX_MOUSEBITS(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks);
// Forgets the clicks and button state the thread accumulated.
void reset_polled_mouse();
