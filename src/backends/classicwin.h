// The window library under the classic backend: a small layer of ours over
// Xlib. One window with a page buffer of 8-bit palette indices or 32-bit
// pixels, a 256-entry palette (8-bit pages are converted when shown), window
// title and handle, desktop size, an event queue of key and focus events, key
// states by engine scancode (1..93, the keypad sharing 71..83 with the cursor
// keys), a key buffer that holds the close button's code, and the mouse.
// Every call is serialised by the layer's own lock (the IO polling thread
// reads keys and the mouse while the main thread presents).
#pragma once

#include <cstdint>
#include <string>

namespace classicwin {

inline constexpr int32_t kCloseButtonCode = 27647;  // 255 + 107 * 256, in the key buffer

struct ScreenInfo {
  int32_t width = 0, height = 0, depth = 0, refresh = 0;
  std::string driver;
};
// The window's size and depth once open, else the desktop's. False without a display.
bool screen_info(ScreenInfo& info);

// Opens the window, or changes the open one, to width x height at depth 8 or
// 32; the window can't be resized by the user. False (error says why) when
// there is no display.
bool open_window(int32_t width, int32_t height, int32_t depth, bool fullscreen, std::string& error);
void close_window();
bool window_open();

// The page buffer (width x height pixels, 1 or 4 bytes each, pitch = width):
// lock gives its address, null when no window is open.
void* lock_page();
// Unlocks and shows the page (8-bit pages through the palette).
void unlock_and_show();
void set_palette_entry(int32_t index, uint8_t red, uint8_t green, uint8_t blue);
void set_title(const std::string& title);
unsigned long window_handle();  // the X window id; 0 when none
void desktop_size(int32_t& width, int32_t& height);

enum class EventType { none, key_press, key_repeat, key_release, got_focus, lost_focus, other };
struct Event {
  EventType type = EventType::none;
  int32_t scancode = 0;   // key events: 1..93, 0 for a key without one
  int32_t character = 0;  // key events: the character it produced (Latin-1), 0 for none
  int32_t raw_type = 0;   // the X event type
  int32_t value = 0;      // other events: their first value (window, button, ...)
};
// The next pending event; false when none is waiting.
bool next_event(Event& event);
bool key_down(int32_t scancode);
// Whether a code is waiting in the key buffer; takes it.
bool key_buffer_next(int32_t& code);
// Windows-style key state of a virtual key: 0x8000 held, 1 toggled on. Known:
// 19 Pause, 44 Print Screen, 101 keypad 5, 144 Num Lock, 145 Scroll Lock.
int32_t key_state(int32_t virtual_key);

// Position in window pixels, wheel position (notches, up counting up) and
// buttons (1 left, 2 right, 4 middle). False while the pointer is outside the window.
bool read_mouse(int32_t& x, int32_t& y, int32_t& wheel, int32_t& buttons);
void move_mouse(int32_t x, int32_t y);
void show_mouse(bool visible);
void confine_mouse(bool confine);

// Joystick n (0..15) from /dev/input/js<n>: buttons as a bit mask, eight
// axes as -1.0..1.0, -1000.0 where the axis doesn't exist (6 and 7: the first hat).
bool read_joystick(int32_t n, uint32_t& buttons, float axes[8]);

}  // namespace classicwin
