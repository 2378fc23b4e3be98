/*
 * Runs the game's graphics and input on one classicwin window. GFX_CLASSIC_SETPROCPTRS installs
 * the functions in the shared backend pointers, GFX_CLASSIC_INIT opens the window, and
 * GFX_CLASSIC_PRESENT scales each page into the window's page buffer. PROCESS_EVENTS drains window
 * events into the keypad table and the typed text, which the key and text calls read under
 * input_mutex. Zoom, depth and border determine the window size, and the mouse calls use the same
 * zoom and border offset to convert between window and page pixels.
 */
#include "backends/gfx_classic.h"

#include "backends/backends.h"
#include "backends/classicwin.h"
#include "gfx/allmodex.h"
#include "gfx/blit.h"
#include "input/engineoptions.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/os_posix.h"
#include "util/startup.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Joysticks are read through this pointer, so another reader can be put in its place;
// reset_gfx_classic_state points it back.
bool (*classic_read_joystick)(int32_t n, uint32_t& buttons, float axes[8]) = &classicwin::read_joystick;

namespace {

constexpr int32_t kPageWide = 320, kPageHigh = 200;
// Typed text nobody has taken yet is cut to this many characters, the oldest going first.
constexpr size_t kPendingTextMax = 128;

int32_t zoom = 2;
bool border = false;
int32_t depth = 32;
bool smooth = false;
int32_t screen_wide = 640, screen_high = 400;
int32_t border_offset = 0;
bool initialised = false;
std::string window_title;
// The last palette set. It is sent again after a mode change at depth 8, and colours 8-bit pages
// that come without a palette.
PaletteColor palette_copy[256] = {};
WindowState window_state = {};
// Only -1 shows the pointer, so the start value hides it while the window has focus.
int32_t cursor_visibility = -2;
bool mouse_clipped = false;
// In window pixels, not page pixels, with both ends inside the rectangle.
int32_t clip_xmin = -1, clip_xmax = -1, clip_ymin = -1, clip_ymax = -1;
int32_t last_mouse_x = 0, last_mouse_y = 0, last_mouse_wheel = 0, last_mouse_buttons = 0;
// 0 while a joystick is absent, otherwise the running number it got when it was found.
int32_t joystick_seen[16] = {};
int32_t joysticks_seen = 0;
JoystickInfo joystick_info[16] = {};

// numpad_keys and pending_text: changed by PROCESS_EVENTS on either thread,
// text taken on the main thread.
std::mutex input_mutex;
// 8 while held, 0 when up. Cursor keys sit at their scancodes 71..83, keypad keys 33 higher at
// 104..116.
int32_t numpad_keys[128] = {};
std::string pending_text;

// Works out the window size from zoom, depth and border. Zoom 2 with a border gives 640 x 440 with
// the picture 20 rows down; zoom 1 at 32 bits gives 320 x 240 with it 10 rows down. The border
// setting itself is overwritten at zoom 1 with 32 bits and from zoom 3 up, so the change outlasts
// that zoom.
void CALCULATE_SCREEN_RES() {
  if (zoom == 1 && depth == 32) border = true;
  if (zoom >= 3) border = false;
  screen_wide = kPageWide * zoom;
  // At zoom 1 a 32-bit window is 240 rows: 10 above the picture and 30 below.
  screen_high = zoom == 1 && depth == 32 ? 240 : kPageHigh * zoom + (border ? 20 * zoom : 0);
  border_offset = border ? zoom * 10 : 0;
}

void UPDATE_MOUSE_VISIBILITY() { classicwin::show_mouse(cursor_visibility == -1); }

bool GFX_CLASSIC_SCREENRES(std::string& error) {
  if (!classicwin::open_window(screen_wide, screen_high, depth, window_state.fullscreen == -1, error))
    return false;
  install_exit_hook();
  UPDATE_MOUSE_VISIBILITY();
  return true;
}

void set_library_palette(const PaletteColor* colours) {
  for (int i = 0; i < 256; i++) classicwin::set_palette_entry(i, colours[i].r, colours[i].g, colours[i].b);
}

// Applies changed settings to an open window. Before GFX_CLASSIC_INIT it does nothing, as the
// first opening works out the size from the stored settings anyway. Each successful GFX_ENTER must
// be paired with the GFX_EXIT at the end, so a failed window change is logged rather than returned
// from.
void GFX_CLASSIC_UPDATE_SCREEN_MODE() {
  if (!initialised) return;
  if (!GFX_ENTER()) return;  // reported by GFX_ENTER; the settings wait for the next update
  CALCULATE_SCREEN_RES();
  std::string error;
  if (!GFX_CLASSIC_SCREENRES(error)) DEBUG("gfx_classic: can't change the window: " + error);
  classicwin::set_title(window_title);
  // An 8-bit window gets its colours from the library's palette; at 32 bits the zoom routines are
  // handed palette_copy instead.
  if (depth == 8) set_library_palette(palette_copy);
  GFX_EXIT();
}

void DEBUG_KEY_EVENT(const classicwin::Event& ev, const char* label) {
  if (!input_debugging) return;
  DEBUGINFO(std::string(label) + " scan=" + std::to_string(ev.scancode) + " (" + SCANCODENAME(ev.scancode, false) +
            ") ascii=" + std::to_string(ev.character));
}

// Caller holds input_mutex.
void PROCESS_KEY_EVENT(const classicwin::Event& ev, int32_t value) {
  int32_t sc = ev.scancode;
  // 74 and 78 are not shared between keypad and cursor keys, so IO_CLASSIC_UPDATEKEYS asks the
  // window for them directly.
  bool shared = (sc >= 71 && sc <= 73) || (sc >= 75 && sc <= 77) || (sc >= 79 && sc <= 83);
  if (!shared) return;
  // The character tells the two keys apart: scancode 72 with a character is the keypad's and goes
  // to 105, without one it is the cursor key and stays at 72. The highest index is 83 + 33 = 116,
  // within the table.
  numpad_keys[ev.character ? sc + 33 : sc] = value;
}

// Empties the event queue and the key buffer. Both polling and key updates call it, so input_mutex
// is taken around each change to the shared text and keypad table, and not while waiting events
// are fetched.
void PROCESS_EVENTS() {
  classicwin::Event ev;
  while (classicwin::next_event(ev)) {
    switch (ev.type) {
      case classicwin::EventType::lost_focus:
        if (input_debugging) DEBUGINFO("EVENT_WINDOW_LOST_FOCUS");
        // The pointer is shown whatever cursor_visibility says, so it isn't lost over our window
        // while another has focus; got_focus applies the setting again.
        classicwin::show_mouse(true);
        window_state.focused = 0;
        break;
      case classicwin::EventType::got_focus:
        if (input_debugging) DEBUGINFO("EVENT_WINDOW_GOT_FOCUS");
        UPDATE_MOUSE_VISIBILITY();
        window_state.focused = -1;
        break;
      case classicwin::EventType::key_press: {
        DEBUG_KEY_EVENT(ev, "EVENT_KEY_PRESS");
        std::lock_guard guard(input_mutex);
        if (ev.character) pending_text += static_cast<char>(ev.character);
        PROCESS_KEY_EVENT(ev, 8);
        break;
      }
      case classicwin::EventType::key_repeat: {
        DEBUG_KEY_EVENT(ev, "EVENT_KEY_REPEAT");
        std::lock_guard guard(input_mutex);
        // A repeat adds its character again, but the keypad table is left alone because the press
        // already marked the key as held.
        if (ev.character) pending_text += static_cast<char>(ev.character);
        break;
      }
      case classicwin::EventType::key_release: {
        DEBUG_KEY_EVENT(ev, "EVENT_KEY_RELEASE");
        std::lock_guard guard(input_mutex);
        PROCESS_KEY_EVENT(ev, 0);
        break;
      }
      default:
        if (input_debugging) DEBUGINFO("EVENT " + std::to_string(ev.raw_type) + " " + std::to_string(ev.value));
        break;
    }
  }
  {
    std::lock_guard guard(input_mutex);
    // Keeps the newest text: with 130 characters waiting, the first 2 are dropped.
    if (pending_text.size() > kPendingTextMax) pending_text.erase(0, pending_text.size() - kPendingTextMax);
  }
  int32_t code;
  while (classicwin::key_buffer_next(code))
    if (code == classicwin::kCloseButtonCode || code == 256) POST_TERMINATE_SIGNAL();
  // This looks at key states, not events, so the signal is posted on each call for as long as both
  // keys are held.
  if (classicwin::key_down(SC_UNFILTERED_ALT) && classicwin::key_down(SC_F4)) POST_TERMINATE_SIGNAL();
}

// Changes only the bit of value 8 and keeps the others: 5 becomes 13 when on, and 13 becomes 5
// when off.
int32_t with_bit3(int32_t entry, bool on) { return on ? entry | 8 : entry & ~8; }

// With toggle set, the bit follows whether a lock key is switched on, not whether it is held down.
void VKEY_TO_KEYBITS(int32_t vkey, bool toggle, int32_t& keybits) {
  int32_t mask = toggle ? 1 : 0x8000;
  keybits = with_bit3(keybits, (classicwin::key_state(vkey) & mask) != 0);
}

}  // namespace

ClassicGeometry classic_geometry() { return {zoom, depth, screen_wide, screen_high, border_offset, border, smooth}; }

// Returns -1 on success and 0 on failure, with the driver text or the error in info. A call while
// the window is already open skips the opening and only refreshes the window state.
int32_t GFX_CLASSIC_INIT(GfxTerminateFn, const char*, char* info, int32_t infolen) {
  if (!initialised) {
    classicwin::ScreenInfo screen;
    std::string error;
    if (!classicwin::screen_info(screen)) error = "can't open the X display";
    if (error.empty()) {
      DEBUGINFO("gfx_classic: native screensize=" + std::to_string(screen.width) + "*" +
                std::to_string(screen.height) + " bitdepth=" + std::to_string(screen.depth) +
                " refreshrate=" + std::to_string(screen.refresh));
      CALCULATE_SCREEN_RES();
      // The result can be ignored because a failed opening fills error, which is tested next.
      GFX_CLASSIC_SCREENRES(error);
    }
    if (!error.empty()) {
      // Without a display there is no window to fall back on: the next backend is tried.
      if (info && infolen > 0) snprintf(info, static_cast<size_t>(infolen) + 1, "%s", error.c_str());
      return 0;
    }
    initialised = true;
    classicwin::set_title(window_title);
    // Asked a second time because the answer now describes the open window instead of the desktop.
    classicwin::screen_info(screen);
    std::string text = std::to_string(screen.depth) + "bpp, " + std::to_string(screen.refresh) + "Hz, " +
                       screen.driver + " driver";
    // At most infolen characters and a terminator are written, so info needs room for infolen + 1
    // bytes.
    if (info && infolen > 0) snprintf(info, static_cast<size_t>(infolen) + 1, "%s", text.c_str());
  }
  window_state.structsize = 8;
  // Focus is assumed until an event says otherwise; at 0 the joystick call would refuse to read.
  window_state.focused = -1;
  window_state.minimised = 0;
  window_state.mouse_over = 0;
  return -1;
}

// Zoom, depth, title and palette are kept, so a later GFX_CLASSIC_INIT opens the window with the
// same settings.
void GFX_CLASSIC_CLOSE() {
  classicwin::close_window();
  initialised = false;
}

int32_t GFX_CLASSIC_GETVERSION() { return 1; }

// Expects 256 colours. The copy is taken at either depth, since 32-bit windows need it for
// converting 8-bit pages.
void GFX_CLASSIC_SETPAL(const RGBcolor* pal) {
  if (!pal) return;
  if (depth == 8) set_library_palette(pal);
  std::memcpy(palette_copy, pal, sizeof palette_copy);
}

int32_t GFX_CLASSIC_SCREENSHOT(const char*) { return 0; }

void GFX_CLASSIC_SETWINDOWED(int32_t windowed) {
  int32_t fullscreen = windowed ? 0 : -1;
  // Leaving early when nothing changes spares the window a needless mode change.
  if (fullscreen == window_state.fullscreen) return;
  window_state.fullscreen = fullscreen;
  GFX_CLASSIC_UPDATE_SCREEN_MODE();
}

void GFX_CLASSIC_WINDOWTITLE(const char* title) {
  // Kept so that the title can be set again whenever the window is opened or changed.
  window_title = title ? title : "";
  classicwin::set_title(window_title);
}

// The caller gets a pointer to the state held here, not a copy, so later events and mouse reads
// change what it sees. Size and zoom are filled in only by this call.
WindowState* GFX_CLASSIC_GETWINDOWSTATE() {
  window_state.windowsize = XYPair{screen_wide, screen_high};
  window_state.zoom = zoom;
  return &window_state;
}

void GFX_CLASSIC_GET_SCREEN_SIZE(int32_t* wide, int32_t* high) {
  int32_t w = 0, h = 0;
  classicwin::desktop_size(w, h);
  if (wide) *wide = w;
  if (high) *high = h;
}

// Returns how many arguments were used: 0 for an unknown option, 1 for the name alone, 2 when the
// value is a number. "zoom" with "3" sets zoom 3 and returns 2, while "zoom" with "20" keeps the
// old zoom and also returns 2.
int32_t GFX_CLASSIC_SETOPTION(const char* name, const char* value) {
  std::string opt = name ? name : "";
  // The fallback of -1 makes a border or smooth switch without a number count as on.
  int32_t v = STR2INT(value ? value : "", -1);
  bool update = true;
  if (opt == "zoom" || opt == "z") {
    if (v >= 1 && v <= 16) zoom = v;
  } else if (opt == "depth" || opt == "d") {
    depth = v == 24 || v == 32 ? 32 : 8;
  } else if (opt == "border" || opt == "b") {
    border = v == 1 || v == -1;
  } else if (opt == "smooth" || opt == "s") {
    smooth = v == 1 || v == -1;
    // Smoothing is read afresh for each page, so the window needs no update.
    update = false;
  } else {
    return 0;
  }
  int32_t parsed;
  int32_t used = PARSE_INT(value ? value : "", &parsed) ? 2 : 1;
  if (update) GFX_CLASSIC_UPDATE_SCREEN_MODE();
  return used;
}

const char* GFX_CLASSIC_DESCRIBE_OPTIONS() {
  return TW_ZOOM_OPTION_HELP
         "-b -border [0|1]    Add a letterbox border (default off)\r\n"
         "-d -depth [8|32]    Set color bit-depth (default 8-bit)\r\n"
         "-s -smooth          Enable smoothing filter for zoom modes (default off)";
}

// Scales one page into the window and shows it. It returns 0 whether or not the page was shown;
// failures go to the debug log or pass silently.
int32_t GFX_CLASSIC_PRESENT(Surface* surf, RGBPalette* pal) {
  if (!surf || !initialised) return 0;
  // Only this direction needs a switch: 8-bit pages can be converted for a 32-bit window.
  if (surf->format == SF_32bit && depth != 32) {
    DEBUGINFO("gfx_classic_present: switching to 32 bit mode");
    depth = 32;
    std::string error;
    if (!GFX_CLASSIC_SCREENRES(error)) DEBUG("gfx_classic: can't change the window: " + error);
  }
  // The window holds a 320 x 200 picture; a larger page would run off its buffer.
  if (surf->width * zoom > screen_wide || surf->height * zoom + border_offset > screen_high) {
    DEBUG("gfx_classic_present: can't show a " + std::to_string(surf->width) + "*" + std::to_string(surf->height) +
          " page");
    return 0;
  }
  if (surf->format == SF_8bit) GFX_CLASSIC_SETPAL(pal ? pal->col : palette_copy);
  // The zoom routines read packed rows.
  size_t bpp = surf->format == SF_8bit ? 1 : 4;
  std::vector<uint8_t> packed;
  const void* src = surf->pixels;
  // Pitch counts pixels, hence the factor bpp in the copy. With width 320 and pitch 336, the last
  // 16 pixels of each row are left behind.
  if (surf->pitch != surf->width) {
    packed.resize(static_cast<size_t>(surf->width) * surf->height * bpp);
    for (int32_t y = 0; y < surf->height; y++)
      std::memcpy(&packed[y * surf->width * bpp],
                  static_cast<const uint8_t*>(surf->pixels) + static_cast<size_t>(y) * surf->pitch * bpp,
                  surf->width * bpp);
    src = packed.data();
  }
  // Once an address is returned, the path must end in unlock_and_show.
  void* buffer = classicwin::lock_page();
  if (!buffer) return 0;
  int32_t pitch = surf->width * zoom;
  // Counted in pixels, as the typed pointers below scale it to bytes. Zoom 2 with a border skips
  // 20 * 640 = 12800 pixels.
  size_t row = static_cast<size_t>(border_offset) * screen_wide;
  if (surf->format == SF_8bit) {
    if (depth == 8)
      smoothzoom_8(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(buffer) + row, surf->width,
                   surf->height, pitch, zoom, smooth, palette_copy);
    else
      smoothzoom_8_to_32(static_cast<const uint8_t*>(src), static_cast<RGBcolor*>(buffer) + row, surf->width,
                         surf->height, pitch, zoom, smooth, palette_copy);
  } else {
    smoothzoom_32(static_cast<const RGBcolor*>(src), static_cast<RGBcolor*>(buffer) + row, surf->width,
                  surf->height, pitch, zoom, smooth, palette_copy);
  }
  classicwin::unlock_and_show();
  return 0;
}

void IO_CLASSIC_INIT() {}
void IO_CLASSIC_POLLKEYEVENTS() { PROCESS_EVENTS(); }
void IO_CLASSIC_WAITPROCESSING() {}

// Refreshes bit 3 of the key entries and leaves their other bits alone. Events are processed first
// so that the keypad table is current.
void IO_CLASSIC_UPDATEKEYS(int32_t* keybd) {
  PROCESS_EVENTS();
  for (int32_t sc = 1; sc <= 93; sc++) {
    bool direct = sc <= 70 || sc == 74 || sc == 78 || sc >= 84;
    if (direct) keybd[sc] = with_bit3(keybd[sc], classicwin::key_down(sc));
  }
  {
    std::lock_guard guard(input_mutex);
    for (int32_t sc = 71; sc <= 83; sc++)
      if (sc != 74 && sc != 78) keybd[sc] = with_bit3(keybd[sc], numpad_keys[sc] & 8);
    // 109 is 76 + 33, the keypad 5, which is read by its virtual key further down.
    for (int32_t sc = 104; sc <= 116; sc++)
      if (sc != 109) keybd[sc] = with_bit3(keybd[sc], numpad_keys[sc] & 8);
  }
  // From here entries are derived from others, so the loops must have run first. Left and right
  // Alt receive the same state, and so do left and right Ctrl.
  keybd[SC_SHIFT] = with_bit3(keybd[SC_SHIFT], (keybd[SC_LEFT_SHIFT] | keybd[SC_RIGHT_SHIFT]) & 8);
  keybd[SC_LEFT_ALT] = with_bit3(keybd[SC_LEFT_ALT], keybd[SC_UNFILTERED_ALT] & 8);
  keybd[SC_RIGHT_ALT] = with_bit3(keybd[SC_RIGHT_ALT], keybd[SC_UNFILTERED_ALT] & 8);
  keybd[SC_LEFT_CTRL] = with_bit3(keybd[SC_LEFT_CTRL], keybd[SC_CTRL] & 8);
  keybd[SC_RIGHT_CTRL] = with_bit3(keybd[SC_RIGHT_CTRL], keybd[SC_CTRL] & 8);
  keybd[SC_NUMPAD_SLASH] = with_bit3(keybd[SC_NUMPAD_SLASH], keybd[SC_SLASH] & 8);
  keybd[SC_NUMPAD_ENTER] = with_bit3(keybd[SC_NUMPAD_ENTER], keybd[SC_ENTER] & 8);
  VKEY_TO_KEYBITS(145, true, keybd[SC_SCROLL_LOCK]);
  VKEY_TO_KEYBITS(101, false, keybd[SC_NUMPAD_5]);
  VKEY_TO_KEYBITS(144, true, keybd[SC_NUM_LOCK]);
  VKEY_TO_KEYBITS(44, false, keybd[SC_PRINT_SCREEN]);
  VKEY_TO_KEYBITS(19, false, keybd[SC_PAUSE]);
}

// Hands over at most size - 1 characters and a closing 0; the rest waits for the next call. With
// size 4 and "hello" pending, the buffer gets "hel" and "lo" stays.
void IO_CLASSIC_TEXTINPUT(uint16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  std::lock_guard guard(input_mutex);
  size_t n = std::min(pending_text.size(), static_cast<size_t>(size - 1));
  // Going through uint8_t stops sign extension: 0xE9 arrives as 0x00E9, not 0xFFE9.
  for (size_t i = 0; i < n; i++) buffer[i] = static_cast<uint8_t>(pending_text[i]);
  buffer[n] = 0;
  pending_text.erase(0, n);
}

char* IO_CLASSIC_GET_CLIPBOARD_TEXT() {
  return os_get_clipboard_text(reinterpret_cast<void*>(classicwin::window_handle()));
}

void IO_CLASSIC_SET_CLIPBOARD_TEXT(const char* text) {
  os_set_clipboard_text(reinterpret_cast<void*>(classicwin::window_handle()), text ? text : "");
}

void IO_CLASSIC_SHOW_VIRTUAL_KEYBOARD() {}
void IO_CLASSIC_HIDE_VIRTUAL_KEYBOARD() {}

void IO_CLASSIC_SETMOUSEVISIBILITY(int32_t visibility) {
  cursor_visibility = visibility;
  UPDATE_MOUSE_VISIBILITY();
}

// Reports the mouse in page pixels. While the pointer is outside the window, the last position,
// wheel and buttons are repeated.
void IO_CLASSIC_GETMOUSE(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons) {
  int32_t mx, my, mwheel, mbuttons;
  if (classicwin::read_mouse(mx, my, mwheel, mbuttons)) {
    window_state.mouse_over = -1;
    if (mouse_clipped) {
      int32_t cx = BOUND(mx, clip_xmin, clip_xmax), cy = BOUND(my, clip_ymin, clip_ymax);
      // The pointer is moved only when it has left the rectangle, and the clamped position is
      // reported straight away.
      if (cx != mx || cy != my) classicwin::move_mouse(cx, cy);
      mx = cx;
      my = cy;
    }
    last_mouse_x = mx / zoom;
    // With zoom 2 and offset 20, window row 60 is page row 20. Rows in the border above the
    // picture come out negative: row 10 gives -5.
    last_mouse_y = (my - border_offset) / zoom;
    last_mouse_wheel = mwheel * 120;
    last_mouse_buttons = mbuttons;
  } else {
    window_state.mouse_over = 0;
  }
  if (x) *x = last_mouse_x;
  if (y) *y = last_mouse_y;
  if (wheel) *wheel = last_mouse_wheel;
  if (buttons) *buttons = last_mouse_buttons;
}

// The reverse of the conversion in IO_CLASSIC_GETMOUSE, landing on the top left of the zoomed
// pixel: at zoom 2 and offset 20, (50, 20) goes to (100, 60).
void IO_CLASSIC_SETMOUSE(int32_t x, int32_t y) { classicwin::move_mouse(x * zoom, y * zoom + border_offset); }

void IO_CLASSIC_MOUSERECT(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  clip_xmin = xmin * zoom;
  // The limit includes the whole zoomed pixel: at zoom 2, xmax 319 gives 639, not 638.
  clip_xmax = (xmax + 1) * zoom - 1;
  clip_ymin = ymin * zoom + border_offset;
  clip_ymax = (ymax + 1) * zoom - 1 + border_offset;
  // A negative xmin releases the mouse.
  mouse_clipped = xmin >= 0;
  classicwin::confine_mouse(mouse_clipped);
}

// Returns 0 for a normal read, -1 for the first read of a newly found joystick, 1 when there is
// none or n is out of range, 2 once when a known one disappears, and 3 without focus.
int32_t IO_CLASSIC_GET_JOYSTICK_STATE(int32_t n, IOJoystickState* state) {
  if (window_state.focused == 0) return 3;
  if (n > 15 || n < 0) return 1;
  uint32_t buttons = 0;
  float axes[8];
  if (!classic_read_joystick(n, buttons, axes)) {
    if (joystick_seen[n] != 0) {
      joystick_seen[n] = 0;
      return 2;
    }
    return 1;
  }
  JoystickInfo& info = joystick_info[n];
  // Cleared on each read because the axis count is built up again below.
  info = JoystickInfo{};
  info.structsize = 9;
  // Points into joystick_info, so the caller doesn't own it and the next read of this joystick
  // rewrites it.
  state->info = &info;
  int32_t next_axis = 0;
  for (int i = 0; i < 8; i++) {
    if (axes[i] == -1000.0f) continue;
    if (input_debugging) DEBUGINFO("ax " + std::to_string(i) + " " + std::to_string(axes[i]));
    if (i < 6) {
      // Existing axes are packed together: if axis 2 is missing, axis 3 lands in slot 2. A reading
      // of 0.5 is stored as 500.
      state->axes[next_axis++] = static_cast<int32_t>(std::lrint(axes[i] * 1000.0));
      info.num_axes++;
    } else {
      // Axis 6 sets 2 when positive and 1 when negative, axis 7 sets 8 and 4. Bits are only added,
      // so hats[0] has to be clear on entry.
      if (axes[i] > 0) state->hats[0] |= 1 << (2 * (i - 6) + 1);
      if (axes[i] < 0) state->hats[0] |= 1 << (2 * (i - 6));
      info.num_hats = 1;
    }
  }
  state->buttons_down = static_cast<int32_t>(buttons);
  if (joystick_seen[n] == 0) {
    // Counting starts at 1, which leaves 0 to mean absent.
    joystick_seen[n] = ++joysticks_seen;
    return -1;
  }
  return 0;
}

bool GFX_CLASSIC_SETPROCPTRS() {
  gfx_init = &GFX_CLASSIC_INIT;
  gfx_close = &GFX_CLASSIC_CLOSE;
  gfx_getversion = &GFX_CLASSIC_GETVERSION;
  gfx_setpal = &GFX_CLASSIC_SETPAL;
  gfx_screenshot = &GFX_CLASSIC_SCREENSHOT;
  gfx_setwindowed = &GFX_CLASSIC_SETWINDOWED;
  gfx_windowtitle = &GFX_CLASSIC_WINDOWTITLE;
  gfx_getwindowstate = &GFX_CLASSIC_GETWINDOWSTATE;
  gfx_get_screen_size = &GFX_CLASSIC_GET_SCREEN_SIZE;
  gfx_setoption = &GFX_CLASSIC_SETOPTION;
  gfx_describe_options = &GFX_CLASSIC_DESCRIBE_OPTIONS;
  gfx_present = &GFX_CLASSIC_PRESENT;
  io_init = &IO_CLASSIC_INIT;
  io_pollkeyevents = &IO_CLASSIC_POLLKEYEVENTS;
  io_waitprocessing = &IO_CLASSIC_WAITPROCESSING;
  // These two take the hooks' values at the moment of the call, so the hooks must be set
  // beforehand.
  io_keybits = gfx_backend_hooks.IO_AMX_KEYBITS;
  io_mousebits = gfx_backend_hooks.IO_AMX_MOUSEBITS;
  io_updatekeys = &IO_CLASSIC_UPDATEKEYS;
  io_textinput = &IO_CLASSIC_TEXTINPUT;
  io_get_clipboard_text = &IO_CLASSIC_GET_CLIPBOARD_TEXT;
  io_set_clipboard_text = &IO_CLASSIC_SET_CLIPBOARD_TEXT;
  io_show_virtual_keyboard = &IO_CLASSIC_SHOW_VIRTUAL_KEYBOARD;
  io_hide_virtual_keyboard = &IO_CLASSIC_HIDE_VIRTUAL_KEYBOARD;
  io_setmousevisibility = &IO_CLASSIC_SETMOUSEVISIBILITY;
  io_getmouse = &IO_CLASSIC_GETMOUSE;
  io_setmouse = &IO_CLASSIC_SETMOUSE;
  io_mouserect = &IO_CLASSIC_MOUSERECT;
  io_get_joystick_state = &IO_CLASSIC_GET_JOYSTICK_STATE;
  return true;
}

// The values repeat the initialisers at the top and must be kept in step with them. The window is
// closed first, and the lock covers what the IO thread shares through input_mutex.
void reset_gfx_classic_state() {
  classicwin::close_window();
  zoom = 2;
  border = false;
  depth = 32;
  smooth = false;
  screen_wide = 640;
  screen_high = 400;
  border_offset = 0;
  initialised = false;
  window_title.clear();
  std::memset(palette_copy, 0, sizeof palette_copy);
  window_state = WindowState{};
  cursor_visibility = -2;
  mouse_clipped = false;
  clip_xmin = clip_xmax = clip_ymin = clip_ymax = -1;
  last_mouse_x = last_mouse_y = last_mouse_wheel = last_mouse_buttons = 0;
  std::memset(joystick_seen, 0, sizeof joystick_seen);
  joysticks_seen = 0;
  std::memset(joystick_info, 0, sizeof joystick_info);
  std::lock_guard guard(input_mutex);
  std::memset(numpad_keys, 0, sizeof numpad_keys);
  pending_text.clear();
  classic_read_joystick = &classicwin::read_joystick;
}
