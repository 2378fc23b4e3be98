// The SDL2 backend's events, keyboard, typed text, clipboard and mouse.
#include "backends/gfx_sdl2.h"

#include "backends/gfx_sdl2_internal.h"
#include "input/keys.h"
#include "os/debug.h"
#include "util/encodings.h"
#include "util/strings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace gfx_sdl2;

namespace gfx_sdl2 {

// ===========================================================================
// Events, keyboard, text and mouse
// ===========================================================================

// ---- Key translation

constexpr int32_t kNumSdlScancodes = 513;  // SDL scancodes 0..512

struct ScanPair {
  int sdl;
  int32_t engine;
};

// SDL scancodes with an engine scancode. Every other one (UNKNOWN, POWER, HELP,
// UNDO and CLEAR among them) is 0: ignored.
constexpr ScanPair kScanPairs[] = {
    {SDL_SCANCODE_A, SC_A}, {SDL_SCANCODE_B, SC_B}, {SDL_SCANCODE_C, SC_C},
    {SDL_SCANCODE_D, SC_D}, {SDL_SCANCODE_E, SC_E}, {SDL_SCANCODE_F, SC_F},
    {SDL_SCANCODE_G, SC_G}, {SDL_SCANCODE_H, SC_H}, {SDL_SCANCODE_I, SC_I},
    {SDL_SCANCODE_J, SC_J}, {SDL_SCANCODE_K, SC_K}, {SDL_SCANCODE_L, SC_L},
    {SDL_SCANCODE_M, SC_M}, {SDL_SCANCODE_N, SC_N}, {SDL_SCANCODE_O, SC_O},
    {SDL_SCANCODE_P, SC_P}, {SDL_SCANCODE_Q, SC_Q}, {SDL_SCANCODE_R, SC_R},
    {SDL_SCANCODE_S, SC_S}, {SDL_SCANCODE_T, SC_T}, {SDL_SCANCODE_U, SC_U},
    {SDL_SCANCODE_V, SC_V}, {SDL_SCANCODE_W, SC_W}, {SDL_SCANCODE_X, SC_X},
    {SDL_SCANCODE_Y, SC_Y}, {SDL_SCANCODE_Z, SC_Z},
    {SDL_SCANCODE_1, SC_1}, {SDL_SCANCODE_2, SC_2}, {SDL_SCANCODE_3, SC_3},
    {SDL_SCANCODE_4, SC_4}, {SDL_SCANCODE_5, SC_5}, {SDL_SCANCODE_6, SC_6},
    {SDL_SCANCODE_7, SC_7}, {SDL_SCANCODE_8, SC_8}, {SDL_SCANCODE_9, SC_9},
    {SDL_SCANCODE_0, SC_0},
    {SDL_SCANCODE_RETURN, SC_ENTER},
    {SDL_SCANCODE_ESCAPE, SC_ESC},
    {SDL_SCANCODE_BACKSPACE, SC_BACKSPACE},
    {SDL_SCANCODE_TAB, SC_TAB},
    {SDL_SCANCODE_SPACE, SC_SPACE},
    {SDL_SCANCODE_MINUS, SC_MINUS}, {SDL_SCANCODE_EQUALS, SC_EQUALS},
    {SDL_SCANCODE_LEFTBRACKET, SC_LEFT_BRACKET}, {SDL_SCANCODE_RIGHTBRACKET, SC_RIGHT_BRACKET},
    {SDL_SCANCODE_BACKSLASH, SC_BACKSLASH},
    {SDL_SCANCODE_SEMICOLON, SC_SEMICOLON}, {SDL_SCANCODE_APOSTROPHE, SC_QUOTE},
    {SDL_SCANCODE_GRAVE, SC_BACKQUOTE},
    {SDL_SCANCODE_COMMA, SC_COMMA}, {SDL_SCANCODE_PERIOD, SC_PERIOD},
    {SDL_SCANCODE_SLASH, SC_SLASH},
    {SDL_SCANCODE_CAPSLOCK, SC_CAPS_LOCK},
    {SDL_SCANCODE_F1, SC_F1}, {SDL_SCANCODE_F2, SC_F2}, {SDL_SCANCODE_F3, SC_F3},
    {SDL_SCANCODE_F4, SC_F4}, {SDL_SCANCODE_F5, SC_F5}, {SDL_SCANCODE_F6, SC_F6},
    {SDL_SCANCODE_F7, SC_F7}, {SDL_SCANCODE_F8, SC_F8}, {SDL_SCANCODE_F9, SC_F9},
    {SDL_SCANCODE_F10, SC_F10}, {SDL_SCANCODE_F11, SC_F11}, {SDL_SCANCODE_F12, SC_F12},
    {SDL_SCANCODE_PRINTSCREEN, SC_PRINT_SCREEN},
    {SDL_SCANCODE_SCROLLLOCK, SC_SCROLL_LOCK},
    {SDL_SCANCODE_PAUSE, SC_PAUSE},
    {SDL_SCANCODE_INSERT, SC_INSERT}, {SDL_SCANCODE_HOME, SC_HOME},
    {SDL_SCANCODE_PAGEUP, SC_PAGE_UP},
    {SDL_SCANCODE_DELETE, SC_DELETE}, {SDL_SCANCODE_END, SC_END},
    {SDL_SCANCODE_PAGEDOWN, SC_PAGE_DOWN},
    {SDL_SCANCODE_RIGHT, SC_RIGHT}, {SDL_SCANCODE_LEFT, SC_LEFT},
    {SDL_SCANCODE_DOWN, SC_DOWN}, {SDL_SCANCODE_UP, SC_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, SC_NUM_LOCK},
    {SDL_SCANCODE_KP_DIVIDE, SC_NUMPAD_SLASH}, {SDL_SCANCODE_KP_MULTIPLY, SC_NUMPAD_ASTERISK},
    {SDL_SCANCODE_KP_MINUS, SC_NUMPAD_MINUS}, {SDL_SCANCODE_KP_PLUS, SC_NUMPAD_PLUS},
    {SDL_SCANCODE_KP_ENTER, SC_NUMPAD_ENTER},
    {SDL_SCANCODE_KP_1, SC_NUMPAD_1}, {SDL_SCANCODE_KP_2, SC_NUMPAD_2},
    {SDL_SCANCODE_KP_3, SC_NUMPAD_3}, {SDL_SCANCODE_KP_4, SC_NUMPAD_4},
    {SDL_SCANCODE_KP_5, SC_NUMPAD_5}, {SDL_SCANCODE_KP_6, SC_NUMPAD_6},
    {SDL_SCANCODE_KP_7, SC_NUMPAD_7}, {SDL_SCANCODE_KP_8, SC_NUMPAD_8},
    {SDL_SCANCODE_KP_9, SC_NUMPAD_9},
    {SDL_SCANCODE_KP_0, SC_NUMPAD_0}, {SDL_SCANCODE_KP_PERIOD, SC_NUMPAD_PERIOD},
    {SDL_SCANCODE_APPLICATION, SC_CONTEXT},
    {SDL_SCANCODE_KP_EQUALS, SC_EQUALS},  // the same as the main "=" key
    {SDL_SCANCODE_F13, SC_F13}, {SDL_SCANCODE_F14, SC_F14}, {SDL_SCANCODE_F15, SC_F15},
    {SDL_SCANCODE_MENU, SC_CONTEXT},
    {SDL_SCANCODE_SYSREQ, SC_PRINT_SCREEN},
    {SDL_SCANCODE_LCTRL, SC_LEFT_CTRL}, {SDL_SCANCODE_RCTRL, SC_RIGHT_CTRL},
    {SDL_SCANCODE_LSHIFT, SC_LEFT_SHIFT}, {SDL_SCANCODE_RSHIFT, SC_RIGHT_SHIFT},
    {SDL_SCANCODE_LALT, SC_LEFT_ALT}, {SDL_SCANCODE_RALT, SC_RIGHT_ALT},
    {SDL_SCANCODE_LGUI, SC_LEFT_COMMAND_WIN}, {SDL_SCANCODE_RGUI, SC_RIGHT_COMMAND_WIN},
    {SDL_SCANCODE_MODE, SC_RIGHT_ALT},
};

constexpr std::array<int32_t, kNumSdlScancodes> build_scantrans() {
  std::array<int32_t, kNumSdlScancodes> table{};
  for (const ScanPair& p : kScanPairs) table[p.sdl] = p.engine;
  return table;
}

// Engine scancode of each SDL scancode, 0 = not mapped.
constexpr std::array<int32_t, kNumSdlScancodes> scantrans = build_scantrans();

// ---- Module state

// Per engine scancode: bit value 1 held, 2 went down since the engine last read
// the keys.
int32_t keybdstate[128] = {};

// Typed text since the engine last read it, as 16-bit units: decoded from SDL's
// UTF-8 and composed (Latin-1 where a character has a Latin-1 form) as each
// event arrives. Bounded: what is typed beyond it before a read is dropped.
constexpr size_t kMaxTypedUnits = 1024;
std::vector<uint16_t> input_buffer;

XYPair lastmousepos{0, 0};  // window pixels
int32_t mouseclicks = 0;    // SDL buttons pressed since the last read; bit n-1 = button n
int32_t mousewheel = 0;     // running total, 120 per notch
bool mouse_clipped = false; // confined (SDL relative mouse mode)
int32_t mouse_clip_rect[4] = {-1, -1, -1, -1};       // x1, y1, x2, y2 in window pixels
int32_t remembered_mouserect[4] = {-1, -1, -1, -1};  // x1, y1, x2, y2 in page pixels; x1 -1 none
int32_t cursor_visibility = -2;  // -2 the backend's default, -1 shown, 0 hidden
bool forced_mouse_clipping = false;

// The window has the input focus, the pointer is over it: taken from SDL's window
// flags when the window is made and kept by its focus and enter/leave events.
// Atomic like the quit and resize requests the pump posts, so that a reader on
// another thread sees whole values.
std::atomic<bool> input_focused{false};
std::atomic<bool> mouse_over_window{false};

void clear_key_state() {
  for (int32_t& k : keybdstate) k = 0;
}

void window_created() {
  const uint32_t flags = SDL_GetWindowFlags(mainwindow);
  input_focused.store((flags & SDL_WINDOW_INPUT_FOCUS) != 0);
  mouse_over_window.store((flags & SDL_WINDOW_MOUSE_FOCUS) != 0);
}

void window_destroyed() {
  input_focused.store(false);
  mouse_over_window.store(false);
  mouse_clipped = false;  // relative mode ends with the window
}

std::string key_name(int32_t key) { return SCANCODENAME(key, false); }

// ---- Page <-> window positions

int32_t to_int32(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;  // NaN too
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace gfx_sdl2

XYPair WINDOWPOS_TO_PIXELPOS(XYPair windowpos, bool clamp) {
  XYPair origin;
  double ratio;
  GET_IMAGE_ORIGIN_AND_RATIO(origin, ratio);
  XYPair pos{0, 0};
  if (ratio > 0) {
    pos.x = to_int32(std::floor((static_cast<double>(windowpos.x) - origin.x) / ratio));
    pos.y = to_int32(std::floor((static_cast<double>(windowpos.y) - origin.y) / ratio));
  }
  if (clamp) {
    pos.x = BOUND(pos.x, 0, framesize.x - 1);
    pos.y = BOUND(pos.y, 0, framesize.y - 1);
  }
  return pos;
}

XYPair PIXELPOS_TO_WINDOWPOS(XYPair pagepos) {
  XYPair origin;
  double ratio;
  GET_IMAGE_ORIGIN_AND_RATIO(origin, ratio);
  const int32_t half = to_int32(std::nearbyint(ratio / 2));
  return {to_int32(origin.x + std::nearbyint(pagepos.x * ratio) + half),
          to_int32(origin.y + std::nearbyint(pagepos.y * ratio) + half)};
}

namespace gfx_sdl2 {

// ---- Key combinations

// Alt+Enter toggles full screen (the keypad Enter doesn't), Alt+F4 asks to quit.
void KEYCOMBOS_LOGIC(const SDL_KeyboardEvent& key) {
  if (!(key.keysym.mod & (KMOD_LALT | KMOD_RALT))) return;
  if (key.keysym.sym == SDLK_RETURN) {
    GFX_SDL2_SETWINDOWED(windowed ? 0 : -1);
    POST_EVENT(1, windowed ? 0 : -1, 0);
  } else if (key.keysym.sym == SDLK_F4) {
    POST_TERMINATE_SIGNAL();
  }
}

// The event's scancode as a plain number: an event made by a program may hold
// any value, and one outside SDL_Scancode's range must not be read as one.
int32_t raw_scancode(const SDL_KeyboardEvent& key) {
  int32_t raw;
  static_assert(sizeof raw == sizeof key.keysym.scancode);
  std::memcpy(&raw, &key.keysym.scancode, sizeof raw);
  return raw;
}

void log_key_event(const char* what, const SDL_KeyboardEvent& key, int32_t twk, int32_t prev) {
  DEBUGINFO(std::string(what) + " scan=" + std::to_string(raw_scancode(key)) +
            " key=" + std::to_string(key.keysym.sym) + " -> twk=" + std::to_string(twk) + " (" +
            key_name(twk) + ") prev_keystate=" + std::to_string(prev));
}

// ---- Text

// The text of one SDL_TEXTINPUT event: at most 32 bytes, not necessarily
// terminated when the event was made by a program.
void add_typed_text(const char* utf8, size_t capacity) {
  char text[SDL_TEXTINPUTEVENT_TEXT_SIZE + 1];
  const size_t n = strnlen(utf8, capacity < sizeof text - 1 ? capacity : sizeof text - 1);
  std::memcpy(text, utf8, n);
  text[n] = '\0';
  auto units = utf8_decode(text);
  if (!units) {
    DEBUG("io_sdl2_textinput: utf8_decode failed");
    return;
  }
  std::vector<uint16_t> composed(units->size());
  const int64_t count =
      compose_units(units->data(), composed.data(), static_cast<int64_t>(composed.size()));
  for (int64_t i = 0; i < count && input_buffer.size() < kMaxTypedUnits; ++i)
    input_buffer.push_back(composed[i]);
}

// ---- Mouse

// SDL's buttons to the engine's: left 1, right 2, middle 4; others dropped.
int32_t FIX_BUTTONS(int32_t sdlbuttons) {
  int32_t out = 0;
  if (sdlbuttons & SDL_BUTTON_LMASK) out |= 1;
  if (sdlbuttons & SDL_BUTTON_RMASK) out |= 2;
  if (sdlbuttons & SDL_BUTTON_MMASK) out |= 4;
  return out;
}

// Polls the pointer into lastmousepos and answers SDL's buttons held; 0 and
// the position kept while the pointer is not over the window.
int32_t UPDATE_MOUSE() {
  if (!mainwindow || !mouse_over_window.load()) return 0;
  int x = 0, y = 0;
  uint32_t buttons;
  if (mouse_clipped) {
    buttons = gfx_sdl2_hooks.GetRelativeMouseState(&x, &y);
    lastmousepos.x += x;
    lastmousepos.y += y;
    // As BOUND: the upper limit first.
    if (lastmousepos.x > mouse_clip_rect[2]) lastmousepos.x = mouse_clip_rect[2];
    else if (lastmousepos.x < mouse_clip_rect[0]) lastmousepos.x = mouse_clip_rect[0];
    if (lastmousepos.y > mouse_clip_rect[3]) lastmousepos.y = mouse_clip_rect[3];
    else if (lastmousepos.y < mouse_clip_rect[1]) lastmousepos.y = mouse_clip_rect[1];
  } else {
    buttons = SDL_GetMouseState(&x, &y);
    lastmousepos = {x, y};
  }
  return static_cast<int32_t>(buttons);
}

// Confines the pointer to the page rectangle (page pixels); x1 -1 frees it.
void INTERNAL_SET_MOUSERECT(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!mouse_clipped && x1 >= 0) {
    mouse_clipped = true;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    lastmousepos = {x, y};
    // Motion from before the confinement must not move the confined position.
    gfx_sdl2_hooks.GetRelativeMouseState(nullptr, nullptr);
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
      DEBUGINFO(std::string("SDL_SetRelativeMouseMode: ") + SDL_GetError());
  } else if (mouse_clipped && x1 == -1) {
    mouse_clipped = false;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    if (mainwindow) SDL_WarpMouseInWindow(mainwindow, lastmousepos.x, lastmousepos.y);
  }
  const XYPair a = PIXELPOS_TO_WINDOWPOS({x1, y1});
  const XYPair b = PIXELPOS_TO_WINDOWPOS({x2, y2});
  mouse_clip_rect[0] = a.x;
  mouse_clip_rect[1] = a.y;
  mouse_clip_rect[2] = b.x;
  mouse_clip_rect[3] = b.y;
}

bool window_has_focus() { return input_focused.load(); }
bool pointer_over_window() { return mouse_over_window.load(); }

// The remembered rectangle again, when there is one.
void reapply_mouserect() {
  if (remembered_mouserect[0] != -1)
    INTERNAL_SET_MOUSERECT(remembered_mouserect[0], remembered_mouserect[1],
                           remembered_mouserect[2], remembered_mouserect[3]);
}

// Shown when asked for, or by default while windowed.
void UPDATE_MOUSE_VISIBILITY() {
  const bool show = cursor_visibility == -1 || (cursor_visibility == -2 && windowed);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ---- The event pump

void GFX_SDL2_PROCESS_EVENTS() {
  SDL_Event ev;
  while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (ev.type) {
      case SDL_QUIT:
        if (debugging_io) DEBUGINFO("SDL_QUIT");
        POST_TERMINATE_SIGNAL();
        break;
      case SDL_KEYDOWN: {
        KEYCOMBOS_LOGIC(ev.key);
        const int32_t key = sdl2_scantrans(raw_scancode(ev.key));
        if (debugging_io) log_key_event("SDL_KEYDOWN", ev.key, key, keybdstate[key]);
        if (key != 0 && !ev.key.repeat) {
          if (keybdstate[key] == 0) keybdstate[key] |= 2;
          keybdstate[key] |= 1;
        }
        break;
      }
      case SDL_KEYUP: {
        const int32_t key = sdl2_scantrans(raw_scancode(ev.key));
        if (debugging_io) log_key_event("SDL_KEYUP", ev.key, key, keybdstate[key]);
        // The new-press bit stays: a press and release within one tick is
        // still a press.
        if (key != 0) keybdstate[key] &= ~1;
        break;
      }
      case SDL_TEXTINPUT:
        add_typed_text(ev.text.text, sizeof ev.text.text);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (debugging_io)
          DEBUGINFO("SDL_CONTROLLERDEVICEADDED joynum=" + std::to_string(ev.cdevice.which));
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (debugging_io)
          DEBUGINFO("SDL_CONTROLLERDEVICEREMOVED instance_id=" + std::to_string(ev.cdevice.which));
        break;
      case SDL_JOYDEVICEADDED:
        if (debugging_io) {
          const char* name = SDL_JoystickNameForIndex(ev.jdevice.which);
          DEBUGINFO("SDL_JOYDEVICEADDED joynum=" + std::to_string(ev.jdevice.which) + " " +
                    (name ? name : "(NULL)"));
        }
        break;
      case SDL_JOYDEVICEREMOVED:
        if (debugging_io)
          DEBUGINFO("SDL_JOYDEVICEREMOVED instance_id=" + std::to_string(ev.jdevice.which));
        break;
      case SDL_CONTROLLERBUTTONDOWN: {
        const bool ok = SDL2_JOY_BUTTON_PRESS(ev.cbutton.button, ev.cbutton.which);
        if (debugging_io)
          DEBUGINFO("SDL_CONTROLLERBUTTONDOWN instance_id=" + std::to_string(ev.cbutton.which) +
                    " sdlbtn=" + std::to_string(ev.cbutton.button) + " ok=" + bool_text(ok));
        break;
      }
      case SDL_JOYBUTTONDOWN: {
        const int32_t n = INSTANCE_TO_JOYNUM(ev.jbutton.which);
        bool ok = false;
        if (n >= 0 && !joystick_info[n].is_gamecontroller) {
          ok = true;
          if (ev.jbutton.button < 32) joybuttons_pressed[n] |= 1 << ev.jbutton.button;
        }
        if (debugging_io)
          DEBUGINFO("SDL_JOYBUTTONDOWN instance_id=" + std::to_string(ev.jbutton.which) +
                    " joynum=" + std::to_string(n) +
                    " sdlbtn=" + std::to_string(ev.jbutton.button) + " ok=" + bool_text(ok));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button >= 1 && ev.button.button <= 32)
          mouseclicks |= static_cast<int32_t>(1u << (ev.button.button - 1));
        if (debugging_io)
          DEBUGINFO("SDL_MOUSEBUTTONDOWN mouse " + std::to_string(ev.button.which) + " button " +
                    std::to_string(ev.button.button) + " at " +
                    size_text({ev.button.x, ev.button.y}));
        break;
      case SDL_MOUSEBUTTONUP:
        if (debugging_io)
          DEBUGINFO("SDL_MOUSEBUTTONUP   mouse " + std::to_string(ev.button.which) + " button " +
                    std::to_string(ev.button.button) + " at " +
                    size_text({ev.button.x, ev.button.y}));
        break;
      case SDL_MOUSEWHEEL:
        if (debugging_io)
          DEBUGINFO("SDL_MOUSEWHEEL " + size_text({ev.wheel.x, ev.wheel.y}) +
                    " mouse=" + std::to_string(ev.wheel.which));
        mousewheel += ev.wheel.y * 120;
        break;
      case SDL_WINDOWEVENT:
        if (debugging_io) DEBUGINFO("SDL_WINDOWEVENT event=" + std::to_string(ev.window.event));
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: input_focused.store(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: input_focused.store(false); break;
          case SDL_WINDOWEVENT_ENTER: mouse_over_window.store(true); break;
          case SDL_WINDOWEVENT_LEAVE: mouse_over_window.store(false); break;
          // Any size change, the user's or the display server's: the picture
          // follows the window's new size.
          case SDL_WINDOWEVENT_SIZE_CHANGED: SET_VIEWPORT(); break;
          case SDL_WINDOWEVENT_RESIZED: {
            const int32_t w = ev.window.data1, h = ev.window.data2;
            if (debugging_io)
              DEBUGINFO("SDL_WINDOWEVENT_RESIZED: w=" + std::to_string(w) +
                        " h=" + std::to_string(h));
            if (resizable) {
              // Rounded up to whole page pixels.
              const XYPair request{(w + zoom - 1) / zoom, (h + zoom - 1) / zoom};
              if (request.x < 1 || request.y < 1 || !window_fits(request, zoom)) {
                DEBUGINFO("SDL_WINDOWEVENT_RESIZED: ignored window size " + size_text({w, h}));
              } else {
                resize_request.store(pack_size(request));
                user_resized_page = request;
                if (request != framesize) resize_pending.store(true, std::memory_order_release);
              }
            }
            break;
          }
          default: break;
        }
        break;
      default:  // mouse motion is polled instead
        break;
    }
  }
}

// The pump: run after every present and palette change, and by the engine's
// key waits. The readers (io_keybits, io_textinput, io_mousebits) don't pump.
void UPDATE_STATE() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_PumpEvents();
  UPDATE_MOUSE();
  GFX_SDL2_PROCESS_EVENTS();
}

void input_status(GfxSdl2Status& s) {
  s.mousepos = lastmousepos;
  s.mouse_clipped = mouse_clipped;
  for (int i = 0; i < 4; ++i) s.mouse_clip_rect[i] = mouse_clip_rect[i];
  s.cursor_visibility = cursor_visibility;
  s.pending_text = input_buffer.size();
}

void reset_input_state() {
  clear_key_state();
  input_buffer.clear();
  lastmousepos = {0, 0};
  mouseclicks = 0;
  mousewheel = 0;
  mouse_clipped = false;
  for (int i = 0; i < 4; ++i) mouse_clip_rect[i] = remembered_mouserect[i] = -1;
  cursor_visibility = -2;
  forced_mouse_clipping = false;
  input_focused.store(false);
  mouse_over_window.store(false);
}

}  // namespace gfx_sdl2


// ===========================================================================
// Members: events, keyboard, text and mouse
// ===========================================================================

int32_t sdl2_scantrans(int32_t sdl_scancode) {
  if (sdl_scancode < 0 || sdl_scancode >= kNumSdlScancodes) return 0;
  return scantrans[sdl_scancode];
}

void IO_SDL2_INIT() {}
void IO_SDL2_POLLKEYEVENTS() { UPDATE_STATE(); }
void IO_SDL2_WAITPROCESSING() { UPDATE_STATE(); }

void IO_SDL2_KEYBITS(int32_t* keys) {
  if (!keys) return;
  // Num Lock and Caps Lock report the lock state, not the key.
  const SDL_Keymod mod = SDL_GetModState();
  keybdstate[SC_NUM_LOCK] = (keybdstate[SC_NUM_LOCK] & 2) | (mod & KMOD_NUM ? 1 : 0);
  keybdstate[SC_CAPS_LOCK] = (keybdstate[SC_CAPS_LOCK] & 2) | (mod & KMOD_CAPS ? 1 : 0);
  std::string logline;
  for (int32_t sc = 0; sc <= kMaxKeyboardKey; ++sc) {
    keys[sc] = keybdstate[sc] & 3;
    keybdstate[sc] &= 1;
    if (debugging_io && keys[sc])
      logline += "  key[" + std::to_string(sc) + "](" + key_name(sc) +
                 ")=" + std::to_string(keys[sc]);
  }
  if (!logline.empty()) DEBUGINFO("io_sdl2_keybits returning:" + logline);
  keys[SC_SHIFT] = keys[SC_LEFT_SHIFT] | keys[SC_RIGHT_SHIFT];
  keys[SC_UNFILTERED_ALT] = keys[SC_LEFT_ALT] | keys[SC_RIGHT_ALT];
  keys[SC_CTRL] = keys[SC_LEFT_CTRL] | keys[SC_RIGHT_CTRL];
}

void IO_SDL2_UPDATEKEYS(int32_t*) {}
void IO_SDL2_ENABLE_TEXTINPUT(int32_t) {}

void IO_SDL2_TEXTINPUT(uint16_t* buffer, int32_t size) {
  if (buffer && size > 0) {
    const size_t n = std::min(input_buffer.size(), static_cast<size_t>(size - 1));
    std::copy(input_buffer.begin(), input_buffer.begin() + n, buffer);
    buffer[n] = 0;
  }
  input_buffer.clear();  // what didn't fit is dropped
}

char* IO_SDL2_GET_CLIPBOARD_TEXT() {
  char* text = SDL_GetClipboardText();
  if (!text) return nullptr;
  char* copy = strdup(text);  // the caller frees with free(), SDL's copy needs SDL_free
  SDL_free(text);
  return copy;
}

void IO_SDL2_SET_CLIPBOARD_TEXT(const char* text) {
  if (SDL_SetClipboardText(text ? text : "") != 0)
    LOG_ERROR("SDL_SetClipboardText(text)", "IO_SDL2_SET_CLIPBOARD_TEXT");
}

void IO_SDL2_SHOW_VIRTUAL_KEYBOARD() {}
void IO_SDL2_HIDE_VIRTUAL_KEYBOARD() {}
void IO_SDL2_SHOW_VIRTUAL_GAMEPAD() {}
void IO_SDL2_HIDE_VIRTUAL_GAMEPAD() {}
void IO_SDL2_REMAP_ANDROID_GAMEPAD(int32_t, const int32_t*) {}
void IO_SDL2_REMAP_TOUCHSCREEN_BUTTON(int32_t, int32_t) {}
int32_t IO_SDL2_RUNNING_ON_CONSOLE() { return 0; }
int32_t IO_SDL2_RUNNING_ON_OUYA() { return 0; }

void IO_SDL2_MOUSEBITS(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks) {
  const int32_t held = UPDATE_MOUSE();
  const XYPair pos = WINDOWPOS_TO_PIXELPOS(lastmousepos, true);
  if (x) *x = pos.x;
  if (y) *y = pos.y;
  if (wheel) *wheel = mousewheel;
  // A click shorter than a tick still counts as held once.
  if (clicks) *clicks = FIX_BUTTONS(mouseclicks);
  if (buttons) *buttons = FIX_BUTTONS(held | mouseclicks);
  mouseclicks = 0;
}

void IO_SDL2_GETMOUSE(int32_t*, int32_t*, int32_t*, int32_t*) {}

void IO_SDL2_SETMOUSE(int32_t x, int32_t y) {
  const XYPair pos = PIXELPOS_TO_WINDOWPOS({x, y});
  if (mouse_clipped) {
    lastmousepos = pos;  // SDL's pointer is held by relative mode
  } else if (mainwindow && input_focused.load()) {
    SDL_WarpMouseInWindow(mainwindow, pos.x, pos.y);
    SDL_PumpEvents();
  }
}

void IO_SDL2_MOUSERECT(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  remembered_mouserect[0] = xmin;
  remembered_mouserect[1] = ymin;
  remembered_mouserect[2] = xmax;
  remembered_mouserect[3] = ymax;
  if (xmin == -1 && forced_mouse_clipping)
    INTERNAL_SET_MOUSERECT(0, 0, framesize.x - 1, framesize.y - 1);
  else
    INTERNAL_SET_MOUSERECT(xmin, ymin, xmax, ymax);
}

void IO_SDL2_SETMOUSEVISIBILITY(int32_t visibility) {
  cursor_visibility = visibility;
  UPDATE_MOUSE_VISIBILITY();
}

void SET_FORCED_MOUSE_CLIPPING(bool on) {
  if (on == forced_mouse_clipping) return;
  forced_mouse_clipping = on;
  if (on) {
    if (!mouse_clipped) INTERNAL_SET_MOUSERECT(0, 0, framesize.x - 1, framesize.y - 1);
  } else {
    IO_SDL2_MOUSERECT(remembered_mouserect[0], remembered_mouserect[2], remembered_mouserect[1],
                      remembered_mouserect[3]);
  }
}
