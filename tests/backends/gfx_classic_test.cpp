/*
 * Checks the classic backend at three depths: settings with no window, joystick reading through an
 * injected function, and a real X window watched over a second connection to the server. Settings
 * live in the backend, not in the fixture, so within a test they add up from one option to the
 * next. In the window test, pictures go in through GFX_CLASSIC_PRESENT and are read back from the
 * server, while input is sent to the window as X events and read through the IO_CLASSIC calls.
 * Those steps depend on the zoom, border and held keys left by the steps before them.
 */
#include "backends/gfx_classic.h"

#include "backends/classicwin.h"
#include "gfx/backendtable.h"
#include "gfx/surface.h"
#include "input/keys.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class GfxClassicTest : public testing::Test {
 protected:
  // The quit flag is global and the window test sets it on purpose, so it is cleared on both sides
  // of a test.
  void SetUp() override { SETQUITFLAG(false); }
  void TearDown() override {
    SETQUITFLAG(false);
  }
  CaseFolder folder_;
};

TEST_F(GfxClassicTest, OptionsBeforeTheWindowOnlyChangeSettings) {
  // The rows run in order on the same settings, and the last four columns are the state after the
  // row: "big" expects zoom 3 because the row before the "z", "3" row's successor left it there.
  // used is 0 for a name not taken, 1 for a name taken without a number and 2 for name and value.
  // A refused value such as 17 still gives 2. Depth 16 ends as 8 and 24 as 32.
  struct Case {
    const char* name;
    const char* value;
    int32_t used;
    int32_t zoom, depth;
    bool border, smooth;
  } cases[] = {
      {"zoom", "17", 2, 2, 32, false, false},   // out of range: kept
      {"z", "3", 2, 3, 32, false, false},
      {"zoom", "big", 1, 3, 32, false, false},  // not a number: kept
      {"z", "", 1, 3, 32, false, false},
      {"depth", "16", 2, 3, 8, false, false},
      {"d", "24", 2, 3, 32, false, false},
      {"border", "", 1, 3, 32, true, false},  // no number: on
      {"b", "0", 2, 3, 32, false, false},
      {"s", "1", 2, 3, 32, false, true},
      {"zoomonly", "1", 0, 3, 32, false, true},  // the engine's, not ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    EXPECT_EQ(GFX_CLASSIC_SETOPTION(c.name, c.value), c.used);
    ClassicGeometry g = classic_geometry();
    EXPECT_EQ(g.zoom, c.zoom);
    EXPECT_EQ(g.depth, c.depth);
    EXPECT_EQ(g.border, c.border);
    EXPECT_EQ(g.smooth, c.smooth);
    EXPECT_EQ(g.screen_wide, 640);  // no window yet: nothing recalculated
  }
}

// ---- Joysticks through a stand-in reader
bool joystick_present = true;
// Answers for joystick 0 while joystick_present is set. The entries of -1000 stand for absent axes
// and are skipped, so values[2], -0.2504, becomes the second axis as -250. The last two values end
// up as hat bits: 1.0 is right and -0.5 is up.
bool fake_joystick(int32_t n, uint32_t& buttons, float axes[8]) {
  if (n != 0 || !joystick_present) return false;
  buttons = 0x5;
  const float values[8] = {0.5f, -1000.0f, -0.2504f, -1000.0f, -1000.0f, -1000.0f, 1.0f, -0.5f};
  std::memcpy(axes, values, sizeof values);
  return true;
}

TEST_F(GfxClassicTest, JoystickStatesAndResults) {
  classic_read_joystick = &fake_joystick;
  joystick_present = true;
  // Without the focus the call answers 3, as the last step shows, and none of the results before
  // it could be seen.
  GFX_CLASSIC_GETWINDOWSTATE()->focused = -1;  // as after GFX_CLASSIC_INIT
  IOJoystickState st{};
  EXPECT_EQ(IO_CLASSIC_GET_JOYSTICK_STATE(16, &st), 1);
  EXPECT_EQ(IO_CLASSIC_GET_JOYSTICK_STATE(1, &st), 1);  // absent
  EXPECT_EQ(IO_CLASSIC_GET_JOYSTICK_STATE(0, &st), -1);  // first sighting
  EXPECT_EQ(st.buttons_down, 5);
  EXPECT_EQ(st.axes[0], 500);
  EXPECT_EQ(st.axes[1], -250);  // the next free axis, rounded
  EXPECT_EQ(st.hats[0], 2 | 4);  // right and up
  ASSERT_NE(st.info, nullptr);
  EXPECT_EQ(st.info->structsize, 9);
  EXPECT_EQ(st.info->num_axes, 2);
  EXPECT_EQ(st.info->num_hats, 1);
  EXPECT_EQ(st.info->num_buttons, 0);
  IOJoystickState again{};
  EXPECT_EQ(IO_CLASSIC_GET_JOYSTICK_STATE(0, &again), 0);
  joystick_present = false;
  EXPECT_EQ(IO_CLASSIC_GET_JOYSTICK_STATE(0, &again), 2);  // lost once
  EXPECT_EQ(IO_CLASSIC_GET_JOYSTICK_STATE(0, &again), 1);
  GFX_CLASSIC_GETWINDOWSTATE()->focused = 0;
  EXPECT_EQ(IO_CLASSIC_GET_JOYSTICK_STATE(0, &again), 3);
}

// ---- A real window (run under xvfb-run by its own CTest entry)

// The test's own connection to the X server, reading back what the window shows.
struct XProbe {
  // Closed by the destructor if it was opened. The other members use d unchecked, so a test must
  // assert it first.
  Display* d = XOpenDisplay(nullptr);
  ~XProbe() {
    if (d) XCloseDisplay(d);
  }
  Window win() const { return static_cast<Window>(classicwin::window_handle()); }
  // A failed read gives a value with bits above the low 24, which cannot equal a masked colour, so
  // it shows up as a mismatch.
  uint32_t pixel(int x, int y) {
    XImage* img = XGetImage(d, win(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xDEADBEEF;
    uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  // Sends the event to the window itself, so the test needs no keyboard focus. XSync returns after
  // the server has handled the request, which puts the event in the backend's queue before the
  // next poll.
  void key(KeySym sym, bool press, unsigned state = 0) {
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = d;
    ev.xkey.window = win();
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.keycode = XKeysymToKeycode(d, sym);
    ev.xkey.state = state;
    ev.xkey.same_screen = True;
    XSendEvent(d, win(), False, press ? KeyPressMask : KeyReleaseMask, &ev);
    XSync(d, False);
  }
  void button(unsigned b, bool press) {
    XEvent ev{};
    ev.xbutton.type = press ? ButtonPress : ButtonRelease;
    ev.xbutton.display = d;
    ev.xbutton.window = win();
    ev.xbutton.button = b;
    ev.xbutton.same_screen = True;
    XSendEvent(d, win(), False, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    XSync(d, False);
  }
  void close_button() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win();
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, win(), False, NoEventMask, &ev);
    XSync(d, False);
  }
  void warp(int x, int y) {
    XWarpPointer(d, None, win(), 0, 0, 0, 0, x, y);
    XSync(d, False);
  }
  XYPair pointer() {
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    XQueryPointer(d, win(), &root, &child, &rx, &ry, &x, &y, &mask);
    return {x, y};
  }
};

RGBPalette test_palette() {
  RGBPalette pal{};
  for (int i = 0; i < 256; i++) {
    pal.col[i].r = static_cast<uint8_t>(i);
    pal.col[i].g = static_cast<uint8_t>(255 - i);
    pal.col[i].b = static_cast<uint8_t>(i * 7);
  }
  return pal;
}
uint32_t rgb(const RGBcolor& c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

struct Page {
  Surface* surf = nullptr;
  Page() { surfaceCreate_SW(320, 200, SF_8bit, SU_Def, &surf); }
  ~Page() { surfaceDestroy_SW(&surf); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
};

// The picture of an 8-bit page as it shows at zoom in window rows from offset on.
void expect_picture(XProbe& x, const Page& page, const RGBPalette& pal, int zoom, int offset) {
  // Corners, direct neighbours and inner points. Both ends of a zoomed pixel are read: at zoom 3,
  // page pixel (1, 0) covers window columns 3 to 5, so columns 3 and 5 are compared.
  const int points[][2] = {{0, 0}, {1, 0}, {0, 1}, {319, 199}, {160, 100}, {37, 151}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << "page pixel " << p[0] << "," << p[1] << " zoom " << zoom);
    uint32_t want = rgb(pal.col[page.surf->pixels8[p[1] * 320 + p[0]]]);
    EXPECT_EQ(x.pixel(p[0] * zoom, offset + p[1] * zoom), want);
    EXPECT_EQ(x.pixel(p[0] * zoom + zoom - 1, offset + p[1] * zoom + zoom - 1), want);
  }
}

TEST_F(GfxClassicTest, PresentsToARealWindowAndReadsItsInput) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  char info[80] = {};
  ASSERT_EQ(GFX_CLASSIC_INIT(nullptr, "", info, 79), -1) << info;
  EXPECT_NE(std::string(info).find("bpp, "), std::string::npos) << info;
  XProbe x;
  ASSERT_NE(x.d, nullptr);
  ASSERT_NE(x.win(), 0u);

  Page page;
  for (int y = 0; y < 200; y++)
    for (int i = 0; i < 320; i++) page.surf->pixels8[y * 320 + i] = static_cast<uint8_t>((i * 3 + y * 5) & 255);
  RGBPalette pal = test_palette();
  // The start settings: 640 x 400, 32-bit, no border.
  EXPECT_EQ(GFX_CLASSIC_PRESENT(page.surf, &pal), 0);
  EXPECT_EQ(GFX_CLASSIC_GETWINDOWSTATE()->windowsize, (XYPair{640, 400}));
  expect_picture(x, page, pal, 2, 0);

  struct Mode {
    const char* option;
    const char* value;
    int32_t wide, high, offset, depth;
  } modes[] = {
      {"depth", "8", 640, 400, 0, 8},   // an 8-bit window through the palette
      {"zoom", "1", 320, 200, 0, 8},
      {"depth", "32", 320, 240, 10, 32},  // zoom 1 at 32 bits: the border comes on
      {"zoom", "2", 640, 440, 20, 32},    // and stays on at zoom 2
      {"border", "0", 640, 400, 0, 32},
      {"zoom", "3", 960, 600, 0, 32},
  };
  // Each mode changes one option on top of the previous ones, so the order matters. With the
  // border the height is 200 * zoom plus the offset above and below: at zoom 2, 400 + 2 * 20 =
  // 440.
  for (const Mode& m : modes) {
    SCOPED_TRACE(std::string(m.option) + " " + m.value);
    GFX_CLASSIC_SETOPTION(m.option, m.value);
    ClassicGeometry g = classic_geometry();
    EXPECT_EQ(g.screen_wide, m.wide);
    EXPECT_EQ(g.screen_high, m.high);
    EXPECT_EQ(g.border_offset, m.offset);
    EXPECT_EQ(g.depth, m.depth);
    EXPECT_EQ(GFX_CLASSIC_PRESENT(page.surf, &pal), 0);
    expect_picture(x, page, pal, g.zoom, m.offset);
    if (m.offset > 0) {
      EXPECT_EQ(x.pixel(5, m.offset - 1), 0u);  // the border is black
      EXPECT_EQ(x.pixel(5, m.offset + 200 * g.zoom), 0u);
    }
  }

  // Keys: the cursor key and keypad 8 (Num Lock on gives it a character) are told apart.
  GFX_CLASSIC_SETOPTION("zoom", "2");
  GFX_CLASSIC_SETOPTION("border", "1");
  int32_t keybd[128] = {};
  // None of these keys is released before the read. One Enter must set both the main and the
  // keypad entry, and the same holds for slash; one Alt must set the left, right and combined
  // entries.
  x.key(XK_Up, true);
  x.key(XK_KP_Up, true, Mod2Mask);
  x.key(XK_Return, true);
  x.key(XK_slash, true);
  x.key(XK_a, true);
  x.key(XK_b, true);
  x.key(XK_Alt_L, true);
  IO_CLASSIC_UPDATEKEYS(keybd);
  for (int sc : {SC_UP, SC_NUMPAD_8, SC_ENTER, SC_NUMPAD_ENTER, SC_SLASH, SC_NUMPAD_SLASH, SC_A, SC_B,
                 SC_UNFILTERED_ALT, SC_LEFT_ALT, SC_RIGHT_ALT})
    EXPECT_EQ(keybd[sc] & 8, 8) << sc;
  EXPECT_EQ(keybd[SC_DOWN] & 8, 0);
  uint16_t text[8] = {};
  IO_CLASSIC_TEXTINPUT(text, 8);  // Enter gives CR
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(text)), u"8\r/ab");
  x.key(XK_Up, false);
  x.key(XK_KP_Up, false, Mod2Mask);
  IO_CLASSIC_UPDATEKEYS(keybd);
  EXPECT_EQ(keybd[SC_UP] & 8, 0);
  EXPECT_EQ(keybd[SC_NUMPAD_8] & 8, 0);
  EXPECT_EQ(keybd[SC_ENTER] & 8, 8);

  // Alt+F4 and the close button ask to quit.
  EXPECT_FALSE(GETQUITFLAG());
  x.key(XK_F4, true);
  IO_CLASSIC_UPDATEKEYS(keybd);
  EXPECT_TRUE(GETQUITFLAG());
  SETQUITFLAG(false);
  // F4 and Alt go up first and the flag is already cleared, so the next quit request can come from
  // the close button alone.
  x.key(XK_F4, false);
  x.key(XK_Alt_L, false);
  x.close_button();
  IO_CLASSIC_POLLKEYEVENTS();
  EXPECT_TRUE(GETQUITFLAG());

  // The mouse at zoom 2 with the border: window row 20 is engine row 0.
  x.warp(11, 20 + 2 * 5 + 1);
  x.button(Button1, true);
  x.button(Button4, true);
  int32_t mx = -1, my = -1, wheel = 0, buttons = 0;
  IO_CLASSIC_GETMOUSE(&mx, &my, &wheel, &buttons);
  EXPECT_EQ(mx, 5);
  EXPECT_EQ(my, 5);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(wheel, 120);
  EXPECT_EQ(GFX_CLASSIC_GETWINDOWSTATE()->mouse_over, -1);
  IO_CLASSIC_SETMOUSE(0, 0);
  EXPECT_EQ(x.pointer(), (XYPair{0, 20}));
  IO_CLASSIC_MOUSERECT(10, 19, 10, 19);  // window x 20..39, rows 40..59
  x.warp(100, 100);
  // The pointer was sent to (100, 100), outside the rectangle, and must come back to its last
  // pixel, 19 in both directions.
  IO_CLASSIC_GETMOUSE(&mx, &my, &wheel, &buttons);
  EXPECT_EQ(mx, 19);
  EXPECT_EQ(my, 19);
  IO_CLASSIC_MOUSERECT(-1, -1, -1, -1);

  GFX_CLASSIC_CLOSE();
  EXPECT_FALSE(classicwin::window_open());
}

}  // namespace
