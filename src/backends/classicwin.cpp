/*
 * Runs one X11 window that shows a page of pixels drawn in memory, and collects its input. On the
 * way out, the caller fills the page between lock_page and unlock_and_show, and draw_page converts
 * it into an XImage and sends it to the server. On the way in, pump empties X's queue into the
 * event queue, the key tables, the mouse state and the close-code buffer, and the functions that
 * hand these out pump first. One recursive lock guards all of it, and the display is opened on
 * first need. Joysticks are read from the kernel's device files instead, independent of the
 * window.
 */
#include "backends/classicwin.h"

#include "input/keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace classicwin {

namespace {

// Recursive because a thread that holds the page through lock_page may call other functions here,
// such as set_palette_entry, before it shows the page.
std::recursive_mutex lock;  // every use of the display and the state below
Display* display = nullptr;
Window window = 0;
GC gc = nullptr;
XImage* image = nullptr;  // the window's pixels as the server takes them
Atom wm_delete = 0;
Cursor blank_cursor = 0;
// The depth is 8 or 32 while a window is open; all three are 0 otherwise.
int32_t page_wide = 0, page_high = 0, page_depth = 0;
std::vector<uint8_t> page;  // page_wide * page_high pixels of page_depth / 8 bytes
std::array<uint32_t, 256> palette{};  // 0x00RRGGBB
std::array<bool, 256> keycode_down{};      // by X key code
// An entry counts only while the same key code is set in keycode_down; it is not cleared on
// release.
std::array<int32_t, 256> keycode_scan{};   // the scancode each key code was last seen with
std::deque<int32_t> key_buffer;
std::deque<Event> events;  // events taken from X but not yet handed out
int32_t wheel_position = 0, mouse_buttons = 0;
// The positions for 0x00RRGGBB, replaced by the screen's own when the display opens.
int red_shift = 16, green_shift = 8, blue_shift = 0;

struct KeyPair {
  KeySym sym;
  int32_t scancode;
};
// Keysyms (at the key's first level) and their scancodes. The keypad's keys
// share the cursor block's numbers; the character tells them apart.
constexpr KeyPair kKeys[] = {
    {XK_Escape, SC_ESC}, {XK_1, SC_1}, {XK_2, SC_2}, {XK_3, SC_3}, {XK_4, SC_4}, {XK_5, SC_5},
    {XK_6, SC_6}, {XK_7, SC_7}, {XK_8, SC_8}, {XK_9, SC_9}, {XK_0, SC_0}, {XK_minus, SC_MINUS},
    {XK_equal, SC_EQUALS}, {XK_BackSpace, SC_BACKSPACE}, {XK_Tab, SC_TAB}, {XK_ISO_Left_Tab, SC_TAB},
    {XK_q, SC_Q}, {XK_w, SC_W}, {XK_e, SC_E}, {XK_r, SC_R}, {XK_t, SC_T}, {XK_y, SC_Y}, {XK_u, SC_U},
    {XK_i, SC_I}, {XK_o, SC_O}, {XK_p, SC_P}, {XK_bracketleft, SC_LEFT_BRACKET},
    {XK_bracketright, SC_RIGHT_BRACKET}, {XK_Return, SC_ENTER}, {XK_KP_Enter, SC_ENTER},
    {XK_Control_L, SC_CTRL}, {XK_Control_R, SC_CTRL}, {XK_a, SC_A}, {XK_s, SC_S}, {XK_d, SC_D},
    {XK_f, SC_F}, {XK_g, SC_G}, {XK_h, SC_H}, {XK_j, SC_J}, {XK_k, SC_K}, {XK_l, SC_L},
    {XK_semicolon, SC_SEMICOLON}, {XK_apostrophe, SC_QUOTE}, {XK_grave, SC_BACKQUOTE},
    {XK_Shift_L, SC_LEFT_SHIFT}, {XK_backslash, SC_BACKSLASH}, {XK_z, SC_Z}, {XK_x, SC_X}, {XK_c, SC_C},
    {XK_v, SC_V}, {XK_b, SC_B}, {XK_n, SC_N}, {XK_m, SC_M}, {XK_comma, SC_COMMA}, {XK_period, SC_PERIOD},
    {XK_slash, SC_SLASH}, {XK_KP_Divide, SC_SLASH}, {XK_Shift_R, SC_RIGHT_SHIFT},
    {XK_KP_Multiply, SC_NUMPAD_ASTERISK}, {XK_Alt_L, SC_UNFILTERED_ALT}, {XK_Alt_R, SC_UNFILTERED_ALT},
    {XK_ISO_Level3_Shift, SC_UNFILTERED_ALT}, {XK_space, SC_SPACE}, {XK_Caps_Lock, SC_CAPS_LOCK},
    {XK_F1, SC_F1}, {XK_F2, SC_F2}, {XK_F3, SC_F3}, {XK_F4, SC_F4}, {XK_F5, SC_F5}, {XK_F6, SC_F6},
    {XK_F7, SC_F7}, {XK_F8, SC_F8}, {XK_F9, SC_F9}, {XK_F10, SC_F10}, {XK_Num_Lock, SC_NUM_LOCK},
    {XK_Scroll_Lock, SC_SCROLL_LOCK},
    {XK_Home, SC_HOME}, {XK_KP_Home, SC_HOME}, {XK_KP_7, SC_HOME},
    {XK_Up, SC_UP}, {XK_KP_Up, SC_UP}, {XK_KP_8, SC_UP},
    {XK_Prior, SC_PAGE_UP}, {XK_KP_Prior, SC_PAGE_UP}, {XK_KP_9, SC_PAGE_UP},
    {XK_KP_Subtract, SC_NUMPAD_MINUS},
    {XK_Left, SC_LEFT}, {XK_KP_Left, SC_LEFT}, {XK_KP_4, SC_LEFT},
    {XK_KP_Begin, 76}, {XK_KP_5, 76},
    {XK_Right, SC_RIGHT}, {XK_KP_Right, SC_RIGHT}, {XK_KP_6, SC_RIGHT},
    {XK_KP_Add, SC_NUMPAD_PLUS},
    {XK_End, SC_END}, {XK_KP_End, SC_END}, {XK_KP_1, SC_END},
    {XK_Down, SC_DOWN}, {XK_KP_Down, SC_DOWN}, {XK_KP_2, SC_DOWN},
    {XK_Next, SC_PAGE_DOWN}, {XK_KP_Next, SC_PAGE_DOWN}, {XK_KP_3, SC_PAGE_DOWN},
    {XK_Insert, SC_INSERT}, {XK_KP_Insert, SC_INSERT}, {XK_KP_0, SC_INSERT},
    {XK_Delete, SC_DELETE}, {XK_KP_Delete, SC_DELETE}, {XK_KP_Decimal, SC_DELETE},
    {XK_F11, SC_F11}, {XK_F12, SC_F12}, {XK_Super_L, SC_LEFT_COMMAND_WIN},
    {XK_Super_R, SC_RIGHT_COMMAND_WIN}, {XK_Menu, SC_CONTEXT},
};

// Answers 0 for a keysym that isn't listed; key_down never reports 0 as held.
int32_t scancode_of(KeySym sym) {
  for (const KeyPair& k : kKeys)
    if (k.sym == sym) return k.scancode;
  return 0;
}

bool open_display() {
  if (display) return true;
  // Has to come before the other Xlib calls, since more than one thread may use the display.
  XInitThreads();
  display = XOpenDisplay(nullptr);
  if (!display) return false;
  Bool supported = False;
  // push_key_event relies on this: otherwise auto-repeat sends a release before each press, and
  // every repeat would look like a new key press.
  XkbSetDetectableAutoRepeat(display, True, &supported);  // a held key repeats presses only
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  // Counts the zero bits below the mask: 0xFF0000 gives 16, 0x00FF00 gives 8. A mask of 0 gives 0
  // without looping.
  auto shift_of = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
  };
  red_shift = shift_of(visual->red_mask);
  green_shift = shift_of(visual->green_mask);
  blue_shift = shift_of(visual->blue_mask);
  return true;
}

void free_image() {
  if (image) XDestroyImage(image);  // frees its data too
  image = nullptr;
}

void set_fixed_size(int32_t width, int32_t height) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  hints->flags = PMinSize | PMaxSize;
  // Equal minimum and maximum tell the window manager that the user can't resize the window.
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

// A mapped window can't just set this state itself; it asks the window manager by a message sent
// to the root window.
void set_fullscreen(bool fullscreen) {
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = state;
  ev.xclient.format = 32;
  // 1 adds the state named in the next field, 0 removes it.
  ev.xclient.data.l[0] = fullscreen ? 1 : 0;
  ev.xclient.data.l[1] = static_cast<long>(full);
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

void draw_page() {
  // Also covers an image that could not be created in open_window.
  if (!window || !image) return;
  uint32_t* out = reinterpret_cast<uint32_t*>(image->data);
  size_t count = static_cast<size_t>(page_wide) * page_high;
  // Moves each colour to where the screen wants it. With shifts 16, 8, 0, the value 0x112233 stays
  // as it is; with 0, 8, 16 it becomes 0x332211.
  auto pack = [](uint32_t rgb) {
    return ((rgb >> 16 & 0xFF) << red_shift) | ((rgb >> 8 & 0xFF) << green_shift) | ((rgb & 0xFF) << blue_shift);
  };
  if (page_depth == 8) {
    // Colours are looked up at drawing time, so a changed palette entry recolours the whole page
    // at the next draw, without the page being touched.
    for (size_t i = 0; i < count; i++) out[i] = pack(palette[page[i]]);
  } else {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(page.data());
    // The top byte of a 32-bit pixel is ignored.
    for (size_t i = 0; i < count; i++) out[i] = pack(in[i] & 0xFFFFFF);
  }
  XPutImage(display, window, gc, image, 0, 0, 0, 0, page_wide, page_high);
  XFlush(display);
}

void push_key_event(XKeyEvent& key, bool press) {
  Event e;
  // Index 0 ignores Shift and the locks, so the scancode names the key and not the character:
  // Shift+1 still gives SC_1.
  KeySym sym = XLookupKeysym(&key, 0);
  e.scancode = scancode_of(sym);
  char text[8] = {};
  KeySym produced;
  // XLookupString does apply the modifiers. Keys that produce no text leave the character unset,
  // and the cast keeps codes above 127 from turning negative.
  if (XLookupString(&key, text, sizeof text, &produced, nullptr) > 0) e.character = static_cast<uint8_t>(text[0]);
  e.raw_type = key.type;
  // A repeat is a press of a key that is down already; keys that share a
  // scancode (the keypad and the cursor block) are told apart by key code.
  unsigned code = key.keycode & 255;
  if (press)
    e.type = keycode_down[code] ? EventType::key_repeat : EventType::key_press;
  else
    e.type = EventType::key_release;
  // Updated only after the type was chosen from the old state; the other way round, each press
  // would count as a repeat.
  keycode_down[code] = press;
  keycode_scan[code] = e.scancode;
  events.push_back(e);
}

// Takes every event X has for the window into the queues and states above.
void pump() {
  if (!display || !window) return;
  // XNextEvent blocks on an empty queue, so it is called only while XPending reports something.
  while (XPending(display) > 0) {
    XEvent ev;
    XNextEvent(display, &ev);
    Event e;
    e.raw_type = ev.type;
    switch (ev.type) {
      case KeyPress:
      case KeyRelease:
        push_key_event(ev.xkey, ev.type == KeyPress);
        // Skips the push below the switch, because push_key_event has queued its own event.
        continue;
      case FocusIn:
        e.type = EventType::got_focus;
        break;
      case FocusOut:
        e.type = EventType::lost_focus;
        keycode_down = {};  // releases outside the window are never seen
        break;
      case ButtonPress:
      case ButtonRelease: {
        unsigned b = ev.xbutton.button;
        // X numbers the middle button 2 and the right one 3, while the mask here has left 1, right
        // 2 and middle 4. Other buttons, the wheel's among them, give 0 and leave the mask alone.
        int32_t bit = b == Button1 ? 1 : b == Button3 ? 2 : b == Button2 ? 4 : 0;
        if (ev.type == ButtonPress) {
          mouse_buttons |= bit;
          // X reports a wheel notch as a press and a release of button 4 or 5; counting presses
          // only makes it one step.
          if (b == Button4) wheel_position++;
          if (b == Button5) wheel_position--;
        } else {
          mouse_buttons &= ~bit;
        }
        e.type = EventType::other;
        e.value = static_cast<int32_t>(b);
        break;
      }
      case ClientMessage:
        // Closing is only a request: a code goes into the key buffer, and the window stays open
        // until close_window is called.
        if (static_cast<Atom>(ev.xclient.data.l[0]) == wm_delete) key_buffer.push_back(kCloseButtonCode);
        e.type = EventType::other;
        e.value = static_cast<int32_t>(ev.xclient.data.l[0]);
        break;
      case Expose:
        // count is the number of expose events still to follow, so the page is redrawn once, at
        // the last of them.
        if (ev.xexpose.count == 0) draw_page();
        e.type = EventType::other;
        e.value = ev.xexpose.count;
        break;
      default:
        e.type = EventType::other;
        e.value = static_cast<int32_t>(ev.xany.window);
        break;
    }
    events.push_back(e);
  }
}

// ---- Joysticks
struct Joystick {
  // -1 means not open; read_joystick then tries to open the device.
  int fd = -1;
  int axes_count = 0;
  float axes[8] = {};
  uint32_t buttons = 0;
};
std::array<Joystick, 16> joysticks;

}  // namespace

bool screen_info(ScreenInfo& info) {
  std::lock_guard guard(lock);
  if (!open_display()) return false;
  int screen = DefaultScreen(display);
  // With a window open the answer describes the page, otherwise the desktop.
  if (window) {
    info.width = page_wide;
    info.height = page_high;
    info.depth = page_depth;
  } else {
    info.width = DisplayWidth(display, screen);
    info.height = DisplayHeight(display, screen);
    info.depth = DefaultDepth(display, screen);
  }
  info.refresh = 60;  // X reports no refresh rate without extensions
  info.driver = "Xlib";
  return true;
}

bool open_window(int32_t width, int32_t height, int32_t depth, bool fullscreen, std::string& error) {
  std::lock_guard guard(lock);
  if (!open_display()) {
    error = "can't open the X display";
    return false;
  }
  int screen = DefaultScreen(display);
  // An open window is kept and resized, so its handle stays valid across mode changes; only the
  // image and the page are made anew below.
  if (!window) {
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0,
                                 BlackPixel(display, screen));
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | FocusChangeMask |
                     ExposureMask | StructureNotifyMask);
    // Without this protocol, the window manager's close button may cut the X connection instead of
    // sending the message that pump handles.
    wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &wm_delete, 1);
    gc = XCreateGC(display, window, 0, nullptr);
    // A single zero bit serves as both the cursor's shape and its mask, so no pixel of it is
    // drawn.
    char none[1] = {0};
    Pixmap empty = XCreateBitmapFromData(display, window, none, 1, 1);
    XColor black{};
    blank_cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
    // Set before mapping, so the window manager knows the fixed size when it first places the
    // window.
    set_fixed_size(width, height);
    XMapWindow(display, window);
  } else {
    set_fixed_size(width, height);
    XResizeWindow(display, window, width, height);
  }
  set_fullscreen(fullscreen);
  // The old image must go before the page size changes, since draw_page walks image and page with
  // the same count.
  free_image();
  page_wide = width;
  page_high = height;
  // Depths other than 8 become 32, so a request for 24 gets four bytes a pixel.
  page_depth = depth == 8 ? 8 : 32;
  // 320 x 200 takes 64000 bytes at depth 8 and 256000 at depth 32, all zero at first. Pointers
  // from an earlier lock_page are invalid afterwards.
  page.assign(static_cast<size_t>(width) * height * (page_depth / 8), 0);
  // Must come from the malloc family, because XDestroyImage releases it with free.
  char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
  image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0, data,
                       width, height, 32, 0);
  // The image owns the data only if it was created; otherwise it is released here.
  if (!image) std::free(data);
  XSync(display, False);
  return true;
}

void close_window() {
  std::lock_guard guard(lock);
  if (!display) return;
  // Everything made on the display is released before the connection closes. The palette and open
  // joysticks are kept for the next window.
  free_image();
  if (blank_cursor) XFreeCursor(display, blank_cursor);
  if (gc) XFreeGC(display, gc);
  if (window) XDestroyWindow(display, window);
  blank_cursor = 0;
  gc = nullptr;
  window = 0;
  XCloseDisplay(display);
  display = nullptr;
  page.clear();
  page_wide = page_high = page_depth = 0;
  keycode_down = {};
  key_buffer.clear();
  events.clear();
  wheel_position = mouse_buttons = 0;
}

bool window_open() {
  std::lock_guard guard(lock);
  return window != 0;
}

void* lock_page() {
  // Other threads' calls into this module wait until the page is shown, so the drawing time is
  // also their waiting time.
  lock.lock();  // held until unlock_and_show
  if (!window) {
    // A null answer holds no lock, so unlock_and_show may be called only after a non-null one, and
    // on the same thread.
    lock.unlock();
    return nullptr;
  }
  return page.data();
}

void unlock_and_show() {
  draw_page();
  lock.unlock();
}

void set_palette_entry(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
  std::lock_guard guard(lock);
  // Packs to 0x00RRGGBB: 0x11, 0x22, 0x33 give 0x112233. An index outside 0 to 255 is ignored, and
  // nothing is redrawn here.
  if (index >= 0 && index < 256) palette[index] = uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

void set_title(const std::string& title) {
  std::lock_guard guard(lock);
  if (!window) return;
  // The old-style name is for window managers that don't know _NET_WM_NAME, which carries the same
  // bytes marked as UTF-8.
  XStoreName(display, window, title.c_str());
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XFlush(display);
}

unsigned long window_handle() {
  std::lock_guard guard(lock);
  return window;
}

void desktop_size(int32_t& width, int32_t& height) {
  std::lock_guard guard(lock);
  // Both stay 0 when the display can't be opened.
  width = height = 0;
  if (!open_display()) return;
  width = DisplayWidth(display, DefaultScreen(display));
  height = DisplayHeight(display, DefaultScreen(display));
}

bool next_event(Event& event) {
  std::lock_guard guard(lock);
  pump();
  if (events.empty()) return false;
  event = events.front();
  events.pop_front();
  return true;
}

bool key_down(int32_t scancode) {
  std::lock_guard guard(lock);
  pump();
  // Keys missing from kKeys are stored with scancode 0, so 0 must not be searched for.
  if (scancode <= 0) return false;
  // Several key codes can share a scancode: cursor left and keypad 4 both count as SC_LEFT, which
  // stays down until both are released.
  for (size_t code = 0; code < keycode_down.size(); code++)
    if (keycode_down[code] && keycode_scan[code] == scancode) return true;
  return false;
}

bool key_buffer_next(int32_t& code) {
  std::lock_guard guard(lock);
  pump();
  if (key_buffer.empty()) return false;
  code = key_buffer.front();
  key_buffer.pop_front();
  return true;
}

// Asks the server directly instead of using the tables that pump fills. Lock lights answer 1 when
// on, held keys 0x8000, and other key numbers 0.
int32_t key_state(int32_t virtual_key) {
  std::lock_guard guard(lock);
  if (!display) return 0;
  auto indicator = [](const char* name) {
    Atom atom = XInternAtom(display, name, False);
    Bool on = False;
    XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr);
    return on ? 1 : 0;
  };
  auto held = [](KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    // No key of the current layout gives this keysym; going on would test bit 0 of the map.
    if (!code) return 0;
    char keymap[32];
    XQueryKeymap(display, keymap);
    // The map has one bit for each key code: code 77 is bit 5 of byte 9.
    return keymap[code / 8] & (1 << (code % 8)) ? 0x8000 : 0;
  };
  switch (virtual_key) {
    case 144: return indicator("Num Lock");
    case 145: return indicator("Scroll Lock");
    // The keypad's middle key carries either keysym, depending on the layout, so both are asked
    // for.
    case 101: return held(XK_KP_Begin) | held(XK_KP_5);
    case 44: return held(XK_Print);
    case 19: return held(XK_Pause);
    default: return 0;
  }
}

bool read_mouse(int32_t& x, int32_t& y, int32_t& wheel, int32_t& buttons) {
  std::lock_guard guard(lock);
  if (!window) return false;
  pump();
  Window root, child;
  int root_x, root_y, win_x, win_y;
  unsigned int mask;
  if (!XQueryPointer(display, window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask)) return false;
  // A pointer outside the page counts as no reading, and the caller's variables keep their values.
  if (win_x < 0 || win_y < 0 || win_x >= page_wide || win_y >= page_high) return false;
  x = win_x;
  y = win_y;
  // A running total since the window was opened, not the change since the last call.
  wheel = wheel_position;
  buttons = mouse_buttons;
  return true;
}

void move_mouse(int32_t x, int32_t y) {
  std::lock_guard guard(lock);
  if (!window) return;
  // With None as the source, the pointer moves wherever it was; x and y count from the window's
  // corner.
  XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
  XFlush(display);
}

void show_mouse(bool visible) {
  std::lock_guard guard(lock);
  if (!window) return;
  if (visible)
    XUndefineCursor(display, window);
  else
    XDefineCursor(display, window, blank_cursor);
  XFlush(display);
}

void confine_mouse(bool confine) {
  std::lock_guard guard(lock);
  if (!window) return;
  // Passing the window as the confining one is what holds the pointer inside; the mouse events
  // still reach this program as usual.
  if (confine)
    XGrabPointer(display, window, True, 0, GrabModeAsync, GrabModeAsync, window, None, CurrentTime);
  else
    XUngrabPointer(display, CurrentTime);
  XFlush(display);
}

bool read_joystick(int32_t n, uint32_t& buttons, float axes[8]) {
  std::lock_guard guard(lock);
  if (n < 0 || n >= 16) return false;
  Joystick& js = joysticks[n];
  // Opened at the first read and tried again on each call while absent, so a stick plugged in
  // later is found.
  if (js.fd < 0) {
    std::string path = "/dev/input/js" + std::to_string(n);
    js = Joystick{};
    // Non-blocking, so the loop below ends once the queued events are used up instead of waiting
    // for the next movement.
    js.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (js.fd < 0) return false;
    unsigned char count = 0;
    // If the count can't be read it stays 0, and all eight axes are then reported as absent.
    if (ioctl(js.fd, JSIOCGAXES, &count) == 0) js.axes_count = count < 8 ? count : 8;
  }
  js_event ev;
  ssize_t got;
  while ((got = read(js.fd, &ev, sizeof ev)) == static_cast<ssize_t>(sizeof ev)) {
    // After opening, the driver sends the current state as events with the init flag; dropping the
    // flag lets them set the starting values like normal changes.
    int type = ev.type & ~JS_EVENT_INIT;
    if (type == JS_EVENT_BUTTON && ev.number < 32) {
      if (ev.value)
        js.buttons |= 1u << ev.number;
      else
        js.buttons &= ~(1u << ev.number);
    } else if (type == JS_EVENT_AXIS && ev.number < 8) {
      // Scales to about -1.0 to 1.0: 32767 gives 1.0 and 16384 about 0.5.
      js.axes[ev.number] = ev.value / 32767.0f;
    }
  }
  // EAGAIN only means that no more events are queued. On another error the record returns to fd
  // -1, so the next call opens the device afresh.
  if (got < 0 && errno != EAGAIN) {  // unplugged
    close(js.fd);
    js = Joystick{};
    return false;
  }
  buttons = js.buttons;
  // -1000 marks an axis the device doesn't have: with two axes, entries 2 to 7 get it.
  for (int i = 0; i < 8; i++) axes[i] = i < js.axes_count ? js.axes[i] : -1000.0f;
  return true;
}

}  // namespace classicwin
