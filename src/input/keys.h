// Key numbers (scancodes and control codes), key bits, the keyboard and joystick
// state classes with their auto-repeat timers and control mappings, and the two
// input-state records (live and replay) that the per-tick update fills.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Key numbers
//
// One number space: -9..-1 control codes, 0 no key, 1..127 keyboard keys,
// 128..163 joystick keys (127 + joystick key number 1..36), 180 + n mouse
// button n (only as a result of ANYKEYPRESSED).

enum scancode : int32_t {
  SC_ESC = 1,
  SC_1 = 2, SC_2 = 3, SC_3 = 4, SC_4 = 5, SC_5 = 6, SC_6 = 7, SC_7 = 8, SC_8 = 9, SC_9 = 10, SC_0 = 11,
  SC_MINUS = 12,
  SC_EQUALS = 13,
  SC_BACKSPACE = 14,
  SC_TAB = 15,
  SC_Q = 16, SC_W = 17, SC_E = 18, SC_R = 19, SC_T = 20, SC_Y = 21, SC_U = 22, SC_I = 23, SC_O = 24, SC_P = 25,
  SC_LEFT_BRACKET = 26,
  SC_RIGHT_BRACKET = 27,
  SC_ENTER = 28,
  SC_CTRL = 29,  // either Ctrl key, as the backend reports it
  SC_A = 30, SC_S = 31, SC_D = 32, SC_F = 33, SC_G = 34, SC_H = 35, SC_J = 36, SC_K = 37, SC_L = 38,
  SC_SEMICOLON = 39,
  SC_QUOTE = 40,
  SC_BACKQUOTE = 41,
  SC_LEFT_SHIFT = 42,
  SC_BACKSLASH = 43,
  SC_Z = 44, SC_X = 45, SC_C = 46, SC_V = 47, SC_B = 48, SC_N = 49, SC_M = 50,
  SC_COMMA = 51,
  SC_PERIOD = 52,
  SC_SLASH = 53,
  SC_RIGHT_SHIFT = 54,
  SC_NUMPAD_ASTERISK = 55,
  SC_UNFILTERED_ALT = 56,  // either Alt key, unfiltered
  SC_SPACE = 57,
  SC_CAPS_LOCK = 58,
  SC_F1 = 59, SC_F2 = 60, SC_F3 = 61, SC_F4 = 62, SC_F5 = 63,
  SC_F6 = 64, SC_F7 = 65, SC_F8 = 66, SC_F9 = 67, SC_F10 = 68,
  SC_NUM_LOCK = 69,
  SC_SCROLL_LOCK = 70,
  SC_HOME = 71,
  SC_UP = 72,
  SC_PAGE_UP = 73,
  SC_NUMPAD_MINUS = 74,
  SC_LEFT = 75,
  SC_RIGHT = 77,
  SC_NUMPAD_PLUS = 78,
  SC_END = 79,
  SC_DOWN = 80,
  SC_PAGE_DOWN = 81,
  SC_INSERT = 82,
  SC_DELETE = 83,
  SC_F11 = 87,
  SC_F12 = 88,
  SC_LEFT_COMMAND_WIN = 91,
  SC_RIGHT_COMMAND_WIN = 92,
  SC_CONTEXT = 93,
  SC_F13 = 94, SC_F14 = 95, SC_F15 = 96,
  SC_SHIFT = 97,  // computed: either Shift key
  SC_LEFT_ALT = 98,
  SC_RIGHT_ALT = 99,
  SC_LEFT_CTRL = 100,
  SC_RIGHT_CTRL = 101,
  SC_NUMPAD_SLASH = 102,
  SC_NUMPAD_ENTER = 103,
  SC_NUMPAD_7 = 104, SC_NUMPAD_8 = 105, SC_NUMPAD_9 = 106,
  SC_NUMPAD_4 = 108, SC_NUMPAD_5 = 109, SC_NUMPAD_6 = 110,
  SC_NUMPAD_1 = 112, SC_NUMPAD_2 = 113, SC_NUMPAD_3 = 114,
  SC_NUMPAD_0 = 115,
  SC_NUMPAD_PERIOD = 116,
  SC_PRINT_SCREEN = 117,
  SC_PAUSE = 118,
  SC_ALT = 119,          // computed: filtered Alt (a press is delivered on release)
  SC_ANY_ENTER = 120,    // computed: Enter or Numpad Enter
  SC_COMMAND_WIN = 121,  // computed: either Command/Win key
};

// Control codes, usable wherever a scancode is accepted.
enum ccode : int32_t {
  CC_ANY = -1,
  CC_UP = -2,
  CC_DOWN = -3,
  CC_LEFT = -4,
  CC_RIGHT = -5,
  CC_USE = -6,
  CC_MENU = -7,
  CC_FLEE = -8,
  CC_CANCEL = -9,
};

constexpr int32_t kMaxKeyboardKey = 127;  // keyboard scancodes 0..127
constexpr int32_t kMaxJoystickKey = 36;   // joystick keys 0..36 (0 never set)
constexpr int32_t kNumJoysticks = 4;      // joysticks 0..3
constexpr int32_t kFirstJoystickScancode = 128;
constexpr int32_t kLastJoystickScancode = 163;

// The bits of one key's state word (its "keybits"). A value above 1 is a press
// or repeat this tick, 4 or more a new press, nonzero down or pressed.
constexpr int32_t KEYBIT_DOWN = 1;      // held now
constexpr int32_t KEYBIT_PRESSED = 2;   // new press this tick, or (in query results) an auto-repeat
constexpr int32_t KEYBIT_NEWPRESS = 4;  // new press this tick, never an auto-repeat
constexpr int32_t KEYBIT_RAWDOWN = 8;   // only inside updates: down now, before conversion

// ---------------------------------------------------------------------------
// Joystick records exchanged with backends (plain C layout)

// A backend's description of one joystick; the engine reads is_gamecontroller
// and num_axes.
struct JoystickInfo {
  int32_t structsize;         // 9, the number of members
  int32_t instance_id;        // the backend's id of the open device; -1 none or lost
  uint8_t guid[16];
  char name[80];              // NUL-terminated
  int32_t is_gamecontroller;  // -1: a game controller (axes 4 and 5 are triggers, no hats)
  int32_t num_buttons;        // at most 32
  int32_t num_axes;           // at most 8
  int32_t num_hats;           // at most 4
  int32_t num_balls;
};

// One joystick as the backend reports it each tick (io_get_joystick_state).
struct IOJoystickState {
  int32_t structsize;    // fields the caller knows: the engine sets 6 before every read
  int32_t buttons_down;  // bit b: button b held (joystick key b + 1)
  int32_t buttons_new;   // bit b: button b pressed since the previous read
  int32_t axes[8];       // -1000..1000, 0 at rest; 0/1 first stick, 2/3 second, 4/5 triggers
  int32_t hats[4];       // bit 0 left, 1 right, 2 up, 3 down
  JoystickInfo* info;    // the backend's record, or null; owned by the backend
};

// ---------------------------------------------------------------------------
// Device classes

// One row of a control mapping.
struct KeyMapping {
  int32_t scancode;  // a key of the device (a joystick key number on joysticks)
  int32_t ccode;     // -2..-9, or 0 for a disabled row
  bool operator==(const KeyMapping&) const = default;
};

// Key bits of the control codes -9..-2, indexed by the code itself.
struct ControlArray {
  int32_t bits[8] = {};
  // ccode must be -9..-2.
  int32_t& operator[](int32_t code) { return bits[code + 9]; }
  int32_t operator[](int32_t code) const { return bits[code + 9]; }
  void clear() {
    for (int32_t& b : bits) b = 0;
  }
  // True for -9..-2.
  static bool valid(int32_t code) { return code >= -9 && code <= -2; }
};

struct InputState;

// Key bits, held times and the control mapping of one device. Copies are deep.
class KEYARRAY {
 public:
  virtual ~KEYARRAY() = default;

  std::vector<int32_t> keybits;     // 0..maxkey
  std::vector<int32_t> keydown_ms;  // 0..maxkey: how long each key has been held
  int32_t arrow_keydown_ms = 0;     // the largest held time of the four direction keys
  std::vector<KeyMapping> mappings;
  ControlArray carray;              // this device's control codes

  // Fills mappings with the device's default mapping.
  virtual void INIT_CONTROLS() = 0;
  virtual void UPDATE_ARROW_KEYDOWN_TIME() = 0;
  // Key bits of one of the device's keys with auto-repeat; 0 for a key outside
  // the device. A wait or rate of 0 means the state's own.
  virtual int32_t KEYVAL(int32_t key, int32_t repeat_wait, int32_t repeat_rate, const InputState& st) const = 0;

  // Re-creates the arrays as 0..maxkey, all zero, then INIT_CONTROLS.
  void INIT(int32_t maxkey);
  // Every key keeps only bit 0; every held time becomes 0.
  void CLEARKEYS();
  // The stored bits of key, plus bit 1 when an auto-repeat falls in this tick.
  // A rate that is still not positive after defaulting never repeats.
  int32_t KEY_REPEATING(int32_t key, bool use_arrow_timer, int32_t repeat_wait, int32_t repeat_rate,
                        const InputState& st) const;
  // Advances the held times by st.elapsed_ms.
  void UPDATE_KEYDOWN_TIMES(const InputState& st);
  // ORs this device's mapped key bits into c; rows with a code outside -9..-2 are skipped.
  void CALC_CARRAY(ControlArray& c, const InputState& st, int32_t repeat_wait, int32_t repeat_rate) const;
  int32_t maxkey() const { return static_cast<int32_t>(keybits.size()) - 1; }
};

class KEYBOARDSTATE : public KEYARRAY {
 public:
  bool delayed_alt_keydown = false;  // an Alt press is being withheld until release
  std::string inputtext;             // text typed this tick, 8-bit characters

  KEYBOARDSTATE();
  void INIT_CONTROLS() override;
  void UPDATE_ARROW_KEYDOWN_TIME() override;
  // Lock keys (Caps, Num, Scroll) never repeat.
  int32_t KEYVAL(int32_t key, int32_t repeat_wait, int32_t repeat_rate, const InputState& st) const override;
  // Reads the backend's key bits (inside the graphics-mutex section) and derives
  // the combined keys, the Alt filter and the new-press bits.
  void UPDATE_KEYBITS();
  // Keys cleared, default mapping, no withheld Alt, no text.
  void RESET();
};

class JOYSTICKSTATE : public KEYARRAY {
 public:
  IOJoystickState state{};       // the last record read; copies share its backend-owned info
  int32_t axis_threshold = 500;  // distance from centre at which a stick or trigger counts

  JOYSTICKSTATE();
  void INIT_CONTROLS() override;
  void UPDATE_ARROW_KEYDOWN_TIME() override;
  int32_t KEYVAL(int32_t key, int32_t repeat_wait, int32_t repeat_rate, const InputState& st) const override;
  // The per-tick read of joystick joynum (0..3) into key bits.
  void UPDATE_KEYBITS(int32_t joynum);
};

// One keyboard and four joysticks with the shared repeat settings.
struct InputState {
  int32_t elapsed_ms = 0;    // milliseconds since the previous tick, 0..255
  int32_t repeat_wait = 500;  // ms a key is held before it repeats
  int32_t repeat_rate = 55;   // ms between repeats; not positive: no repeats
  KEYBOARDSTATE kb;
  JOYSTICKSTATE joys[kNumJoysticks];
  ControlArray carray;        // the union of all devices' control codes

  // c = the OR of every device's control codes with the given repeat.
  void CALC_CARRAY(ControlArray& c, int32_t repeat_wait, int32_t repeat_rate) const;
  // Recomputes every device's carray and the union with the default repeat.
  void UPDATE_CARRAY();
};

// The live state (filled from the backend every tick) and the replay state
// (filled by the input replayer); program-lifetime.
extern InputState live_input;
extern InputState replay_input;

// ---------------------------------------------------------------------------
// Free functions

// Joystick key number of a joystick scancode 128..163; any other value is
// reported (a shown error) and gives 0.
int32_t KEYBD_TO_JOY_SCANCODE(int32_t sc);
// Turns entries whose bit 3 holds the raw down-now state into key bits: a key
// down now and not before gains bit 1; bit 0 becomes the new down state.
void KEYSTATE_CONVERT_BIT3_TO_KEYBITS(std::span<int32_t> keys);
// Sets bit 3 of the direction keys that a stick at (x, y) points to, when its
// distance from centre reaches threshold. Each direction covers 120 degrees.
void JOY_AXES_TO_BUTTONS(int32_t x, int32_t y, int32_t& up, int32_t& down, int32_t& left, int32_t& right,
                         int32_t threshold);
