/*
 * Drives the SDL2 backend through its public calls and compares what comes out: window sizes,
 * pixels read back from the renderer, log lines and the status snapshot. Most cases run on SDL's
 * dummy video driver, with hooks around window, renderer and full-screen calls that record or fail
 * on demand; a few open a real X11 window. The backend's state is global, so loops that need a
 * fresh start call reset_gfx_sdl2_state() and then SetUp() again. Input cases push SDL events,
 * pump them with IO_SDL2_POLLKEYEVENTS and then read keys, text, mouse or joysticks as an engine
 * tick would.
 */
#include "backends/gfx_sdl2.h"

#include "backends/backends.h"
#include "gfx/blit.h"
#include "input/keys.h"
#include "gfx/surface.h"
#include "os/os_posix.h"

#include "support/testutil.h"

#include <SDL.h>
#include <lodepng.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Pages and palettes

// Neighbouring pixels differ, so a scaling off by one pixel shows.
uint8_t pattern8(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13); }
// Red follows the column, green the row and blue both, so a swapped channel or a shifted row shows
// as a wrong colour. Pixel (1, 1) is 0xFF030503.
uint32_t pattern32(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((x * 3) & 255) << 16 |
         static_cast<uint32_t>((y * 5) & 255) << 8 | static_cast<uint32_t>((x + 2 * y) & 255);
}

// The shift turns the palette round: entry i of make_palette(40) is entry i + 40 of the plain one,
// wrapping at 256. Entry 0 is then red 40, green 215 and blue 40 * 37 mod 256 = 200. Two palettes
// on the same page therefore give different pictures.
RGBPalette make_palette(int shift = 0) {
  RGBPalette pal;
  for (int i = 0; i < 256; ++i) {
    int v = (i + shift) & 255;
    pal.col[i].r = static_cast<uint8_t>(v);
    pal.col[i].g = static_cast<uint8_t>(255 - v);
    pal.col[i].b = static_cast<uint8_t>(v * 37);
    pal.col[i].a = 255;
  }
  return pal;
}

// Leaves alpha out, because the screen values it is compared with are masked to 24 bits too.
uint32_t rgb(RGBcolor c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

// Owns a Surface made by the software procedures.
struct Page {
  // Stays null if the creation fails to set it, which the destructor checks for. Copying is
  // deleted because two owners would destroy the same surface.
  Surface* surf = nullptr;
  Page(int w, int h, SurfaceFormat format) {
    surfaceCreate_SW(w, h, format, SU_Def, &surf);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y);
  }
  ~Page() {
    if (surf) surfaceDestroy_SW(&surf);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  // The pitch counts pixels, not bytes, in both formats, since it indexes pixels8 and pixels32
  // alike.
  void set(int x, int y) {
    if (surf->format == SF_8bit)
      surf->pixels8[y * surf->pitch + x] = pattern8(x, y);
    else
      surf->pixels32[y * surf->pitch + x].col = pattern32(x, y);
  }
};

// The colour a page pixel shows (8-bit pages through pal).
uint32_t expected_rgb(const Surface* surf, const RGBPalette& pal, int x, int y) {
  // Uses the pitch, not the width, so it also works for a view into a larger page.
  if (surf->format == SF_8bit) return rgb(pal.col[surf->pixels8[y * surf->pitch + x]]);
  return surf->pixels32[y * surf->pitch + x].col & 0xFFFFFF;
}

struct Screen {
  std::vector<uint32_t> pixels;
  XYPair size{0, 0};
  // Does no range check: the caller first makes sure of the size. The mask drops alpha, which the
  // renderer may fill in as it likes.
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * size.x + x] & 0xFFFFFF; }
};

Screen read_screen() {
  Screen s;
  // A failed read records a failure but still returns, so callers assert the size before they
  // index the pixels.
  EXPECT_TRUE(gfx_sdl2_read_screen(s.pixels, s.size));
  return s;
}

// Window pixel (X, Y) shows page pixel (X / zoom, Y / zoom) and the output
// beyond the zoomed page is black; the first mismatch fails the test.
void expect_zoomed(const Screen& screen, const Surface* surf, const RGBPalette& pal, int zoom) {
  // These assertions end this helper, not the test that called it. They also keep the loops from
  // comparing a screen that is too small for the page.
  ASSERT_GE(screen.size.x, surf->width * zoom);
  ASSERT_GE(screen.size.y, surf->height * zoom);
  for (int y = 0; y < screen.size.y; ++y)
    for (int x = 0; x < screen.size.x; ++x) {
      bool inside = x < surf->width * zoom && y < surf->height * zoom;
      // Integer division picks the page pixel: at zoom 3, window pixel (4, 2) shows page pixel (1,
      // 0). Past the zoomed page black is wanted, so leftovers of an earlier, larger picture fail
      // here.
      uint32_t want = inside ? expected_rgb(surf, pal, x / zoom, y / zoom) : 0;
      if (screen.at(x, y) != want) {
        ADD_FAILURE() << "window pixel " << x << "," << y << " is " << std::hex << screen.at(x, y)
                      << ", want " << want;
        // One mismatch is enough. A wrong scale would otherwise report nearly the whole window
        // pixel by pixel.
        return;
      }
    }
}

// Writes the screen as an RGBA PNG and answers whether it was written.
bool write_png(const Screen& screen, const std::string& path) {
  std::vector<unsigned char> rgba;
  rgba.reserve(screen.pixels.size() * 4);
  for (uint32_t p : screen.pixels) {
    rgba.push_back(static_cast<unsigned char>(p >> 16));
    rgba.push_back(static_cast<unsigned char>(p >> 8));
    rgba.push_back(static_cast<unsigned char>(p));
    // Alpha is written as opaque whatever the screen held, so the picture looks in a viewer as it
    // did in the window. lodepng answers 0 for success.
    rgba.push_back(255);
  }
  return lodepng_encode32_file(path.c_str(), rgba.data(), screen.size.x, screen.size.y) == 0;
}

XYPair window_size() {
  int w = 0, h = 0;
  SDL_GetWindowSize(gfx_sdl2_window(), &w, &h);
  return {w, h};
}

// ---- Fault injection through the SDL hooks

struct CreateCall {
  int x, y, w, h;
  uint32_t flags;
};
// Filled before a failure is decided, so refused attempts count as well. Tests read from it how
// many sizes were tried and with which position and flags.
std::vector<CreateCall> create_calls;
// The start value is far above the sizes used here, so there is no limit until a test lowers it.
int largest_window_side = 1 << 30;  // larger windows fail with "No video mode large enough"
const char* window_error = nullptr;  // every window fails with this text
int renderer_failures = 0;           // the first n renderers fail
int fullscreen_failures = 0;
bool slave = false;

// The wording of the error steers the backend. "No video mode large enough" makes it try again at
// a smaller zoom, while other text ends the start at once. The size limit must therefore produce
// the first kind.
SDL_Window* recording_create_window(const char* title, int x, int y, int w, int h,
                                    uint32_t flags) {
  create_calls.push_back({x, y, w, h, flags});
  if (window_error) {
    SDL_SetError("%s", window_error);
    return nullptr;
  }
  if (w > largest_window_side || h > largest_window_side) {
    SDL_SetError("No video mode large enough for %dx%d", w, h);
    return nullptr;
  }
  return SDL_CreateWindow(title, x, y, w, h, flags);
}
// Counts down, then hands over to SDL. One failure lets the second attempt succeed; two failures
// use up both the normal and the software attempt.
SDL_Renderer* failing_create_renderer(SDL_Window* window, int index, uint32_t flags) {
  if (renderer_failures > 0) {
    --renderer_failures;
    SDL_SetError("no renderer for you");
    return nullptr;
  }
  return SDL_CreateRenderer(window, index, flags);
}
// Fails before SDL is called, so the real window is untouched and the test can check that the
// backend's own state did not move either.
int failing_set_fullscreen(SDL_Window* window, uint32_t flags) {
  if (fullscreen_failures > 0) {
    --fullscreen_failures;
    SDL_SetError("the display said no");
    return -1;
  }
  return SDL_SetWindowFullscreen(window, flags);
}
bool is_slave() { return slave; }

// The default of 511 leaves one byte of the buffer for the terminator. The result is returned
// unchecked because several cases expect 0.
int32_t init(std::string* info_out = nullptr, int32_t infolen = 511) {
  char info[512] = {};
  int32_t ok = GFX_SDL2_INIT(nullptr, "CLASSIC_PROGRAM_ICON", info, infolen);
  if (info_out) *info_out = info;
  return ok;
}

// Stands in for the bug reporter, since many cases provoke errors on purpose.
bool no_bug_report(const std::string&) { return false; }

// Base of the window tests. The guards are members, so the dummy driver is chosen before SetUp
// runs and before SDL starts. SetUp is also called by hand in the middle of tests, which is why it
// puts each switch back itself and does not rely on the start values of the globals.
class GfxSdl2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    create_calls.clear();
    largest_window_side = 1 << 30;
    window_error = nullptr;
    renderer_failures = 0;
    fullscreen_failures = 0;
    slave = false;
    gfx_sdl2_hooks.CreateWindow = &recording_create_window;
    gfx_sdl2_hooks.CreateRenderer = &failing_create_renderer;
    gfx_sdl2_hooks.SetWindowFullscreen = &failing_set_fullscreen;
    gfx_sdl2_hooks.running_as_slave = &is_slave;
    debug_hooks.SEND_BUG_REPORT = &no_bug_report;
  }
  void TearDown() override {
    // The software fallback leaves this hint set, and hints belong to the whole process. Cleared
    // here, it cannot decide the renderer of the next test.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
  }

  EnvGuard driver_{"SDL_VIDEODRIVER", "dummy"};
  FreshFolder folder_;
  DebugHooksGuard hooks_guard_;
};

// ---- Start-up and shut-down

TEST_F(GfxSdl2Test, InitOpensA640By400WindowDescribesSdlAndCloseShutsItDown) {
  std::string info;
  ASSERT_EQ(init(&info), 1);
  // rfind with position 0 can match at the start alone, so this tests a prefix. The same form is
  // used for the error texts below.
  EXPECT_EQ(info.rfind("SDL 2.", 0), 0u) << info;
  EXPECT_NE(info.find(" joysticks) Driver:dummy (Drivers:"), std::string::npos) << info;
  // The second search starts at the driver list, so the "dummy" of "Driver:dummy" before it cannot
  // satisfy the check.
  EXPECT_NE(info.find(" dummy", info.find("(Drivers:")), std::string::npos) << info;
  EXPECT_EQ(info.back(), ')');

  GfxSdl2Status s = gfx_sdl2_status();
  EXPECT_TRUE(s.has_window);
  EXPECT_EQ(s.framesize, (XYPair{320, 200}));
  EXPECT_EQ(s.zoom, 2);
  EXPECT_EQ(s.texture_size, (XYPair{320, 200}));
  EXPECT_EQ(window_size(), (XYPair{640, 400}));
  EXPECT_EQ(log_count("setvideomode zoom=2 w*h = 640,400"), 1);
  ASSERT_EQ(create_calls.size(), 1u);
  // Without a zoom option the position is left to SDL. A zoom chosen before the start asks for a
  // centred window instead, which has its own test.
  EXPECT_EQ(create_calls[0].x, static_cast<int>(SDL_WINDOWPOS_UNDEFINED));
  EXPECT_EQ(create_calls[0].flags, 0u);
  EXPECT_NE(os_hooks.get_clipboard, nullptr);
  EXPECT_NE(os_hooks.screen_size, nullptr);

  // Closing must also take the OS hooks back. If they stayed, clipboard and screen questions would
  // still be sent to an SDL that has been shut down.
  GFX_SDL2_CLOSE();
  s = gfx_sdl2_status();
  EXPECT_FALSE(s.video_running);
  EXPECT_FALSE(s.has_window);
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_EQ(os_hooks.get_clipboard, nullptr);
  EXPECT_EQ(os_hooks.set_clipboard, nullptr);
  EXPECT_EQ(os_hooks.screen_size, nullptr);
  EXPECT_EQ(os_hooks.usable_area, nullptr);
}

TEST_F(GfxSdl2Test, InfoIsCutToTheBufferSize) {
  std::string info;
  // The length counts characters without the terminator: 5 gives the five characters of "SDL 2",
  // so the buffer has to hold one byte more.
  ASSERT_EQ(init(&info, 5), 1);
  EXPECT_EQ(info, "SDL 2");
}

TEST_F(GfxSdl2Test, SdlThatCannotStartGivesTheReasonAndTheVersion) {
  // Replaces the fixture's "dummy" for this test. The start has to fail inside SDL itself, before
  // a window is tried.
  EnvGuard bad{"SDL_VIDEODRIVER", "no-such-driver"};
  std::string info;
  EXPECT_EQ(init(&info), 0);
  EXPECT_EQ(info.rfind("Can't start SDL (gfx_sdl2): ", 0), 0u) << info;
  EXPECT_NE(info.find("\nSDL 2."), std::string::npos) << info;
  EXPECT_FALSE(gfx_sdl2_status().video_running);
}

// Unasked, SDL falls back on a driver that draws into memory when no display
// answers: the start fails and says so. Asked for, such a driver starts.
TEST_F(GfxSdl2Test, NoDisplayFailsTheStartUnlessADriverWasChosen) {
  if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "a KMS display may answer here";
  EnvGuard no_x{"DISPLAY", nullptr};
  EnvGuard no_wayland{"WAYLAND_DISPLAY", nullptr};
  {
    EnvGuard unset{"SDL_VIDEODRIVER", nullptr};
    std::string info;
    testing::internal::CaptureStderr();
    EXPECT_EQ(init(&info), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(info.rfind("no display: SDL could start only its \"", 0), 0u) << info;
    EXPECT_NE(info.find("\nSDL 2."), std::string::npos) << info;
    // The newline put in front of err lets a single search find the message on the first line as
    // well as on a later one.
    EXPECT_NE(("\n" + err).find("\nno display: "), std::string::npos) << err;  // SDL may write lines too
    EXPECT_FALSE(gfx_sdl2_status().video_running);
    // A refused start leaves no SDL subsystem running, and the check below shows that it is
    // refused before a window is created.
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_TRUE(create_calls.empty());
  }
  // (Not "offscreen": its window loads EGL, whose leaks LeakSanitizer reports.)
  EnvGuard chosen{"SDL_VIDEODRIVER", "dummy"};
  std::string info;
  ASSERT_EQ(init(&info), 1);
  EXPECT_NE(info.find("Driver:dummy"), std::string::npos) << info;
}

TEST_F(GfxSdl2Test, TooLargeZoomIsLoweredStepByStepUntilAWindowOpens) {
  // At zoom 16 the window would be 5120 by 3200. With sides limited to 1000, zoom 4 still asks for
  // 1280, and zoom 3 with 960 by 600 is the first that fits. Zooms 16 down to 3 make 14 attempts,
  // of which 13 fail and log a retry.
  EXPECT_EQ(GFX_SDL2_SETOPTION("zoom", "16"), 2);
  largest_window_side = 1000;
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(gfx_sdl2_status().zoom, 3);
  EXPECT_EQ(window_size(), (XYPair{960, 600}));
  EXPECT_EQ(create_calls.size(), 14u);  // zoom 16 down to 3
  EXPECT_EQ(log_count("Failed to open display (windowed = -1) (retrying with smaller zoom): "
                      "No video mode large enough for 5120x3200"),
            1);
  EXPECT_EQ(log_count("(retrying with smaller zoom)"), 13);
}

TEST_F(GfxSdl2Test, NoWindowAtAnyZoomFailsTheStartAndShutsSdlDown) {
  struct Case {
    const char* error;
    size_t attempts;
    const char* logged;
  };
  // The first error is about size, so zoom 1 is tried after zoom 2 and the last message has no
  // retry note. The second has nothing to do with size, so a smaller window is not tried.
  const Case cases[] = {
      {"No video mode large enough", 2,
       "Failed to open display (windowed = -1): No video mode large enough"},
      {"display is on fire", 1, "Failed to open display (windowed = -1): display is on fire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FreshFolder folder;
    create_calls.clear();
    window_error = c.error;
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(create_calls.size(), c.attempts);  // zoom 2, then 1 for the mode error
    EXPECT_EQ(log_count(c.logged), 1);
    EXPECT_FALSE(gfx_sdl2_status().video_running);
    EXPECT_EQ(os_hooks.get_clipboard, nullptr);
    // Each case needs a backend that has not started, and SetUp then puts the hooks and switches
    // back, window_error among them.
    reset_gfx_sdl2_state();
    SetUp();
  }
}

TEST_F(GfxSdl2Test, RendererFailureFallsBackToTheSoftwareRendererOnce) {
  // Just the first renderer fails. The second attempt goes through to SDL, by then with the hint
  // set to "software", and the start still succeeds.
  renderer_failures = 1;
  ASSERT_EQ(init(), 1);
  // The context is empty, so two blanks follow "Error:".
  EXPECT_EQ(log_count("Error:  SDL_CreateRenderer failed; falling back to software renderer: "
                      "no renderer for you"),
            1);
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_RENDER_DRIVER), "software");
  EXPECT_EQ(gfx_sdl2_status().renderer_name, "software");
}

TEST_F(GfxSdl2Test, NoRendererAtAllFailsTheStart) {
  // The software attempt fails as well. The window already exists at this point, so the start has
  // to undo it and stop SDL before it answers 0.
  renderer_failures = 2;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(log_count("Error: RECREATE_WINDOW mainrenderer =0: no renderer for you"), 1);
  EXPECT_FALSE(gfx_sdl2_status().video_running);
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST_F(GfxSdl2Test, ZoomOptionBeforeStartCentresTheFirstWindowUnlessRunningForTheEditor) {
  for (bool as_slave : {false, true}) {
    SCOPED_TRACE(as_slave ? "slave" : "standalone");
    slave = as_slave;
    create_calls.clear();
    // Set before there is a window, the zoom leaves a request to centre, and the window's creation
    // uses it up. As a slave the request is used up too, but the position stays undefined so that
    // the editor can place the window.
    EXPECT_EQ(GFX_SDL2_SETOPTION("zoom", "3"), 2);
    EXPECT_TRUE(gfx_sdl2_status().recenter_pending);
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(window_size(), (XYPair{960, 600}));
    ASSERT_EQ(create_calls.size(), 1u);
    int want = as_slave ? SDL_WINDOWPOS_UNDEFINED : SDL_WINDOWPOS_CENTERED;
    EXPECT_EQ(create_calls[0].x, want);
    EXPECT_EQ(create_calls[0].y, want);
    EXPECT_FALSE(gfx_sdl2_status().recenter_pending);
    reset_gfx_sdl2_state();
    SetUp();
  }
}

// ---- Options

TEST_F(GfxSdl2Test, OptionsTable) {
  // used tells the caller how many arguments were taken: 0 for a name that is not the backend's, 1
  // for the name alone and 2 for name and value. A number out of range still counts as 2 and
  // changes nothing.
  struct Case {
    const char* name;
    const char* value;
    int32_t used;
    int32_t zoom;
    int32_t smooth;
  };
  // Each case starts from zoom 2, smoothing off.
  const Case cases[] = {
      {"zoom", "4", 2, 4, 0},  {"z", "16", 2, 16, 0},  {"z", "1", 2, 1, 0},
      {"z", "17", 2, 2, 0},    {"z", "0", 2, 2, 0},    {"zoom", "-3", 2, 2, 0},
      {"z", "2", 2, 2, 0},     {"z", "abc", 1, 2, 0},  {"z", "", 1, 2, 0},
      {"smooth", "0", 2, 2, 0}, {"smooth", "1", 2, 2, 1}, {"s", "-1", 2, 2, 1},
      {"s", "next", 1, 2, 1},  {"s", "5", 2, 2, 0},    {"Zoom", "3", 0, 2, 0},
      {"width", "640", 0, 2, 0}, {"zoomonly", "3", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    reset_gfx_sdl2_state();
    EXPECT_EQ(GFX_SDL2_SETOPTION(c.name, c.value), c.used);
    GfxSdl2Status s = gfx_sdl2_status();
    EXPECT_EQ(s.zoom, c.zoom);
    EXPECT_EQ(s.smooth, c.smooth);
    EXPECT_FALSE(s.resize_pending);  // no page size yet: nothing to hand back
  }
}

TEST_F(GfxSdl2Test, SmoothZoomIsTheZoomUpToFourThenThree) {
  // Up to 4 the smoothing step does the whole zoom. Above that it does a factor of 3 and the
  // renderer scales the rest: at zoom 6, a texture of three times the page is doubled into the
  // window.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {3, 3}, {4, 4}, {5, 3}, {6, 3}, {16, 3}};
  for (auto [z, smoothzoom] : cases) {
    SCOPED_TRACE(z);
    reset_gfx_sdl2_state();
    GFX_SDL2_SETOPTION("z", std::to_string(z).c_str());
    EXPECT_EQ(gfx_sdl2_status().smoothzoom, smoothzoom);
  }
}

TEST_F(GfxSdl2Test, InputDebugSwitchTurnsOnItsLogLines) {
  ASSERT_EQ(init(), 1);
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);
  EXPECT_EQ(log_count("set_window_size"), 0);
  // Answers 0 although the switch takes effect, so a caller sees the option as not used up. The
  // next test class passes the name without the dash.
  EXPECT_EQ(GFX_SDL2_SETOPTION("-input-debug", ""), 0);
  EXPECT_TRUE(gfx_sdl2_status().input_debugging);
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 4);
  EXPECT_EQ(log_count("set_window_size 320,200 x4"), 1);
  GFX_SDL2_SETWINDOWED(0);
  EXPECT_EQ(log_count("setwindowed 0"), 1);
}

TEST_F(GfxSdl2Test, DescribeOptionsText) {
  EXPECT_STREQ(GFX_SDL2_DESCRIBE_OPTIONS(),
               "-z -zoom [1...16]   Scale screen to 1,2, ... up to 16x normal size (default: sized to the "
               "share of the screen the game asks for; 2x until a game is loaded)\r\n"
               "-s -smooth          Enable smoothing filter for zoom modes (default off)");
}

// ---- Presentation

TEST_F(GfxSdl2Test, PresentsPagesAtZoomOneAndThree) {
  struct Case {
    SurfaceFormat format;
    int zoom;
  };
  // Both formats at zoom 1 and 3, so neither case stays at the start zoom of 2 and the window
  // really has to change.
  const Case cases[] = {{SF_8bit, 1}, {SF_8bit, 3}, {SF_32bit, 1}, {SF_32bit, 3}};
  const RGBPalette pal = make_palette();
  for (const Case& c : cases) {
    SCOPED_TRACE((c.format == SF_8bit ? "8-bit zoom " : "32-bit zoom ") + std::to_string(c.zoom));
    ASSERT_EQ(init(), 1);
    GFX_SDL2_SET_WINDOW_SIZE({320, 200}, c.zoom);
    EXPECT_FALSE(gfx_sdl2_status().resize_pending);  // the page size did not change
    Page page(320, 200, c.format);
    // The call takes a palette that is not const, so it gets a copy, and the comparison uses pal,
    // which the backend cannot have changed.
    RGBPalette p = pal;
    EXPECT_EQ(GFX_SDL2_PRESENT(page.surf, &p), -1);
    EXPECT_EQ(gfx_sdl2_status().last_bitdepth, c.format == SF_8bit ? 8 : 32);
    EXPECT_EQ(window_size(), (XYPair{320 * c.zoom, 200 * c.zoom}));
    expect_zoomed(read_screen(), page.surf, pal, c.zoom);
    reset_gfx_sdl2_state();
    SetUp();
  }
}

TEST_F(GfxSdl2Test, EightBitPageWithoutPaletteKeepsTheLastOne) {
  ASSERT_EQ(init(), 1);
  RGBPalette pal = make_palette(40);
  Page page(320, 200, SF_8bit);
  GFX_SDL2_PRESENT(page.surf, &pal);
  // Pixel 0 was palette index 0. Changing it proves that the second call shows the new page and
  // not the first one again, while the colours must still come from the palette with shift 40.
  page.surf->pixels8[0] = 1;
  GFX_SDL2_PRESENT(page.surf, nullptr);
  expect_zoomed(read_screen(), page.surf, pal, 2);
}

TEST_F(GfxSdl2Test, ViewsWithARowPitchShowTheirOwnPixels) {
  const RGBPalette pal = make_palette();
  for (SurfaceFormat format : {SF_8bit, SF_32bit}) {
    for (int smoothing : {0, 1}) {
      SCOPED_TRACE(std::to_string(format) + " smooth " + std::to_string(smoothing));
      GFX_SDL2_SETOPTION("smooth", smoothing ? "1" : "0");
      ASSERT_EQ(init(), 1);
      Page base(400, 260, format);
      Surface* view = nullptr;
      // The view is 320 by 200 but keeps the 400 pixels per row of its base. Code that stepped by
      // the width would slip 80 pixels further with each row. Smoothing is covered too because its
      // pages pass through an extra buffer.
      ASSERT_EQ(surfaceCreateView_SW(base.surf, 30, 20, 320, 200, &view), 0);
      ASSERT_EQ(view->pitch, 400);
      RGBPalette p = pal;
      EXPECT_EQ(GFX_SDL2_PRESENT(view, &p), -1);
      Screen screen = read_screen();
      ASSERT_EQ(screen.size, (XYPair{640, 400}));
      // Smoothing keeps flat areas; compare where both neighbours in a 2x2
      // block agree: pixel (2x, 2y) always shows page pixel (x, y).
      for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 320; x += 5)
          ASSERT_EQ(screen.at(2 * x, 2 * y), expected_rgb(view, pal, x, y)) << x << "," << y;
      // The view goes before base, whose pixels it shows. base itself is destroyed at the end of
      // the loop body.
      surfaceDestroy_SW(&view);
      reset_gfx_sdl2_state();
      SetUp();
    }
  }
}

TEST_F(GfxSdl2Test, SmoothingAtZoomSixUsesATextureOfThreeTimesThePage) {
  // Both options come before the start, so the first texture already has the smoothed size of 3 *
  // 320 by 3 * 200, while the window has the full zoom: 6 * 320 by 6 * 200.
  GFX_SDL2_SETOPTION("z", "6");
  GFX_SDL2_SETOPTION("s", "1");
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(gfx_sdl2_status().texture_size, (XYPair{960, 600}));
  EXPECT_EQ(window_size(), (XYPair{1920, 1200}));

  const RGBPalette pal = make_palette();
  Page page(320, 200, SF_8bit);
  RGBPalette p = pal;
  ASSERT_EQ(GFX_SDL2_PRESENT(page.surf, &p), -1);
  GfxSdl2Status s = gfx_sdl2_status();
  EXPECT_EQ(s.wrap_size, (XYPair{960, 600}));
  EXPECT_EQ(s.wrap_bitdepth, 8);

  // The software smooth zoom by 3, then SDL doubles every pixel.
  std::vector<uint8_t> zoomed(960 * 600);
  // Repeats the backend's smoothing as the reference. It works on palette indices, so the palette
  // is applied to its result and not before it. The row length is 320 * 3 = 960.
  smoothzoom_8(page.surf->pixels8, zoomed.data(), 320, 200, 960, 3, 1, nullptr);
  Screen screen = read_screen();
  ASSERT_EQ(screen.size, (XYPair{1920, 1200}));
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1920; ++x)
      if (screen.at(x, y) != rgb(pal.col[zoomed[(y / 2) * 960 + x / 2]]))
        FAIL() << "window pixel " << x << "," << y;
}

TEST_F(GfxSdl2Test, SmoothingSwitchedOnAfterStartStillShowsTheWholePage) {
  ASSERT_EQ(init(), 1);
  GFX_SDL2_SETOPTION("smooth", "1");
  Page page(320, 200, SF_32bit);
  const RGBPalette pal = make_palette();
  // The texture was made for 320 by 200 and has to grow to 640 by 400 before the copy. The last
  // pixel is checked because a texture of the old size could not hold the whole smoothed page.
  ASSERT_EQ(GFX_SDL2_PRESENT(page.surf, nullptr), -1);
  EXPECT_EQ(gfx_sdl2_status().texture_size, (XYPair{640, 400}));
  Screen screen = read_screen();
  ASSERT_EQ(screen.size, (XYPair{640, 400}));
  EXPECT_EQ(screen.at(639, 399), expected_rgb(page.surf, pal, 319, 199));
  EXPECT_EQ(screen.at(0, 0), expected_rgb(page.surf, pal, 0, 0));
}

TEST_F(GfxSdl2Test, PageOfANewSizeResizesTheWindowAndTextureFirst) {
  ASSERT_EQ(init(), 1);
  const RGBPalette pal = make_palette();
  // The backend follows the page without being told first: texture, copy buffer and window take
  // the new size at the current zoom, 400 * 2 by 300 * 2. No resize is reported, since that answer
  // is for sizes that the user asked for.
  Page page(400, 300, SF_8bit);
  RGBPalette p = pal;
  EXPECT_EQ(GFX_SDL2_PRESENT(page.surf, &p), -1);
  GfxSdl2Status s = gfx_sdl2_status();
  EXPECT_EQ(s.framesize, (XYPair{400, 300}));
  EXPECT_EQ(s.texture_size, (XYPair{400, 300}));
  EXPECT_EQ(s.wrap_size, (XYPair{400, 300}));
  EXPECT_EQ(window_size(), (XYPair{800, 600}));
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(nullptr), 0);  // the engine chose this size itself
  expect_zoomed(read_screen(), page.surf, pal, 2);
}

TEST_F(GfxSdl2Test, BadPagesAreRefusedWithoutCrashing) {
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(GFX_SDL2_PRESENT(nullptr, nullptr), 0);
  // A surface with no size and no pixels must be turned away before its pixels are read.
  Surface empty{};
  EXPECT_EQ(GFX_SDL2_PRESENT(&empty, nullptr), 0);
  Page wide(10000, 2, SF_8bit);  // 20000 window pixels wide at zoom 2
  EXPECT_EQ(GFX_SDL2_PRESENT(wide.surf, nullptr), 0);
  EXPECT_EQ(log_count("gfx_sdl2_present: can't show a page of 10000,2 at zoom 2"), 1);
  // The refusal comes before the size is stored, so the next good page still finds the old layout
  // intact.
  EXPECT_EQ(gfx_sdl2_status().framesize, (XYPair{320, 200}));
}

TEST_F(GfxSdl2Test, PresentWithoutAWindowFailsAtTheLock) {
  // There is no init here, so there is no texture either. The failure is expected at the first SDL
  // call that needs one, and the logged text names it.
  Page page(320, 200, SF_32bit);
  EXPECT_EQ(GFX_SDL2_PRESENT(page.surf, nullptr), 0);
  EXPECT_EQ(log_count("Error: PRESENT_INTERNAL2 SDL_LockTexture(maintexture, 0, @texpixels, "
                      "@texpitch): "),
            1);
}

TEST_F(GfxSdl2Test, SetpalReshowsTheLastEightBitPageWithoutCopyingItAgain) {
  ASSERT_EQ(init(), 1);
  Page page(320, 200, SF_8bit);
  RGBPalette first = make_palette();
  GFX_SDL2_PRESENT(page.surf, &first);
  // Remembers what was presented, because the page is wiped in the next step. If the palette call
  // read the page again, the screen would show index 0 everywhere.
  std::vector<uint8_t> shown(page.surf->pixels8, page.surf->pixels8 + 320 * 200);
  std::memset(page.surf->pixels8, 0, 320 * 200);  // not presented: must not show

  RGBPalette second = make_palette(99);
  GFX_SDL2_SETPAL(second.col);
  Screen screen = read_screen();
  ASSERT_EQ(screen.size, (XYPair{640, 400}));
  for (int y = 0; y < 200; y += 3)
    for (int x = 0; x < 320; x += 3)
      ASSERT_EQ(screen.at(2 * x + 1, 2 * y + 1), rgb(second.col[shown[y * 320 + x]]));
  EXPECT_EQ(log_count("gfx_sdl2_setpal called after a 32bit present"), 0);
}

TEST_F(GfxSdl2Test, SetpalBeforeAnyPresentOrAfterA32BitOneOnlyLogs) {
  ASSERT_EQ(init(), 1);
  RGBPalette pal = make_palette();
  // With nothing presented yet there is no 8-bit page to show again, so the call just logs. The
  // message is the same as after a 32-bit page, which is why the count goes from 1 to 2.
  GFX_SDL2_SETPAL(pal.col);
  EXPECT_EQ(log_count("gfx_sdl2_setpal called after a 32bit present"), 1);
  Page page(320, 200, SF_32bit);
  GFX_SDL2_PRESENT(page.surf, nullptr);
  GFX_SDL2_SETPAL(pal.col);
  EXPECT_EQ(log_count("gfx_sdl2_setpal called after a 32bit present"), 2);
  // The 32-bit picture must still be there unchanged after the palette call.
  expect_zoomed(read_screen(), page.surf, pal, 2);
}

// ---- Window size, full screen, resizing

TEST_F(GfxSdl2Test, SetWindowSizeActsOnlyForANewZoomOneToSixteen) {
  ASSERT_EQ(init(), 1);
  GFX_SDL2_SET_WINDOW_SIZE({400, 300}, 2);  // current zoom: nothing, not even the size
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 0);
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 17);
  EXPECT_EQ(gfx_sdl2_status().framesize, (XYPair{320, 200}));
  EXPECT_EQ(window_size(), (XYPair{640, 400}));
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(nullptr), 0);
  EXPECT_EQ(log_count("recenter_window_hint()"), 0);

  // A new zoom makes the call act, and then the page size is taken as well: 400 * 3 by 300 * 3.
  // The new page size is also left for the engine to fetch through GFX_SDL2_GET_RESIZE, once.
  GFX_SDL2_SET_WINDOW_SIZE({400, 300}, 3);
  EXPECT_EQ(window_size(), (XYPair{1200, 900}));
  GfxSdl2Status s = gfx_sdl2_status();
  EXPECT_EQ(s.texture_size, (XYPair{400, 300}));
  EXPECT_EQ(s.zoom, 3);
  EXPECT_TRUE(s.recenter_pending);
  EXPECT_EQ(log_count("recenter_window_hint()"), 1);
  XYPair got{0, 0};
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(&got), -1);
  EXPECT_EQ(got, (XYPair{400, 300}));
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(&got), 0);  // handed over once

  // Too large for SDL at that zoom: refused whole.
  GFX_SDL2_SET_WINDOW_SIZE({2000, 300}, 9);
  EXPECT_EQ(gfx_sdl2_status().zoom, 3);
  EXPECT_EQ(log_count("gfx_sdl2_set_window_size: refused page size 2000,300 at zoom 9"), 1);
}

// ---- Window placement

TEST(WindowPlacement, TheProgramsWindowKeepsItsCentreTheUsersItsCornerBothStayOnTheArea) {
  const RectType screen{0, 0, 1280, 800};
  const RectType below_panel{0, 30, 1280, 770};  // a panel along the top
  // Rectangles are x, y, width, height. before is the window before the resize; after has the new
  // size, still at the old corner.
  struct Case {
    const char* name;
    RectType before, after, usable;
    XYPair by_program, by_user;  // where it goes when placed by the program, by the user
  };
  // By the program the centre is kept: with 640 by 400 at (320, 230), growing to 960 by 600 gives
  // (160, 130). By the user the corner is kept, but 230 + 600 passes 800, so the window is centred
  // on the area at (160, 100). A window that was already past the edge is left to its rule, as in
  // the last row. One wider than the area starts at the area's left edge.
  const Case cases[] = {
      {"grows and still fits", {100, 80, 640, 400}, {100, 80, 960, 600}, screen, {160, 100}, {100, 80}},
      {"centred, grows to the area's size", {320, 200, 640, 400}, {320, 200, 960, 600}, screen, {160, 100}, {320, 200}},
      {"centred, shrinks", {160, 100, 960, 600}, {160, 100, 640, 400}, screen, {320, 200}, {160, 100}},
      {"odd growth and back", {320, 200, 641, 401}, {320, 200, 960, 600}, screen, {161, 101}, {320, 200}},
      {"grows past the bottom", {320, 230, 640, 400}, {320, 230, 960, 600}, screen, {160, 130}, {160, 100}},
      {"grows past the right", {600, 100, 640, 400}, {600, 100, 960, 600}, screen, {160, 100}, {160, 100}},
      {"under a panel", {320, 200, 640, 430}, {320, 200, 960, 630}, below_panel, {160, 100}, {160, 100}},
      {"larger than the area", {320, 200, 640, 400}, {320, 200, 1600, 600}, screen, {0, 100}, {0, 100}},
      {"on a second display", {2400, 600, 640, 400}, {2400, 600, 960, 600}, {1280, 0, 1920, 1080}, {1760, 240},
       {1760, 240}},
      {"placed past the edge", {900, 600, 640, 400}, {900, 600, 960, 600}, screen, {740, 500}, {900, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument says who placed the window: true for the program, false for the user.
    EXPECT_EQ(window_position_after_resize(c.before, c.after, c.usable, true), c.by_program);
    EXPECT_EQ(window_position_after_resize(c.before, c.after, c.usable, false), c.by_user);
  }
}

// The dummy display is 1024 by 768: the first window, 640 by 400, is centred
// on it and stays centred through the program's zoom changes. One the user
// moved, or sized, stays where the user has it.
TEST_F(GfxSdl2Test, TheProgramsWindowStaysCentredThroughZoomsTheUsersStaysPut) {
  // Asks SDL where the window is, so the checks do not depend on what the backend remembers.
  auto position = [] {
    int x = 0, y = 0;
    SDL_GetWindowPosition(gfx_sdl2_window(), &x, &y);
    return XYPair{x, y};
  };
  ASSERT_EQ(init(), 1);
  // The positions below are worked out for a usable area of 1024 by 768. On another size the test
  // stops here instead of reporting wrong positions.
  SDL_Rect area;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &area), 0);
  ASSERT_EQ((XYPair{area.w, area.h}), (XYPair{1024, 768}));
  // (1024 - 640) / 2 = 192 and (768 - 400) / 2 = 184. The same sum gives 352,284 at zoom 1 and
  // 32,84 at zoom 3.
  EXPECT_EQ(position(), (XYPair{192, 184}));

  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 1);
  EXPECT_EQ(window_size(), (XYPair{320, 200}));
  EXPECT_EQ(position(), (XYPair{352, 284}));
  EXPECT_EQ(log_count("Window of 320,200 at 192,184 kept centred: 352,284"), 1);
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);
  EXPECT_EQ(window_size(), (XYPair{960, 600}));
  EXPECT_EQ(position(), (XYPair{32, 84}));
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 2);
  EXPECT_EQ(position(), (XYPair{192, 184}));

  // Grown from where the user put it so that it would run past the display:
  // centred on it, and the program's from then on.
  SDL_SetWindowPosition(gfx_sdl2_window(), 100, 150);
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);
  EXPECT_EQ(position(), (XYPair{32, 84}));
  EXPECT_EQ(log_count("Window of 960,600 at 100,150 runs past the usable area 1024,768: centred"), 1);
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 2);
  EXPECT_EQ(position(), (XYPair{192, 184}));

  // From here 10 + 960 and 20 + 600 both fit on the display, so the corner stays put for growing
  // and for shrinking.
  SDL_SetWindowPosition(gfx_sdl2_window(), 10, 20);  // as the user left it
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);
  EXPECT_EQ(position(), (XYPair{10, 20}));
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 2);
  EXPECT_EQ(position(), (XYPair{10, 20}));

  // Running for the editor, the editor's placement stays.
  SDL_SetWindowPosition(gfx_sdl2_window(), 192, 184);
  // At (192, 184) the zoom 3 window runs past the display, which would be corrected in a
  // standalone run. As a slave it must stay where it is.
  slave = true;
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);
  EXPECT_EQ(position(), (XYPair{192, 184}));
  slave = false;
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 2);

  // A page of the size a user resize asked for: the user's window stays,
  // though it now reaches past the display.
  SDL_SetWindowPosition(gfx_sdl2_window(), 100, 100);
  // Without this a resize event makes no request for a new page size.
  GFX_SDL2_SET_RESIZABLE(-1, 10, 10);
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = SDL_GetWindowID(gfx_sdl2_window());
  ev.window.event = SDL_WINDOWEVENT_RESIZED;
  ev.window.data1 = 1000;
  ev.window.data2 = 700;
  // The pushed event tells the backend of a size but does not change SDL's window. The window gets
  // 1000 by 700 when the page of 500 by 350 is presented at zoom 2.
  SDL_PushEvent(&ev);
  IO_SDL2_POLLKEYEVENTS();
  XYPair asked{0, 0};
  ASSERT_EQ(GFX_SDL2_GET_RESIZE(&asked), -1);
  ASSERT_EQ(asked, (XYPair{500, 350}));
  Page page(asked.x, asked.y, SF_8bit);
  RGBPalette p = make_palette();
  EXPECT_EQ(GFX_SDL2_PRESENT(page.surf, &p), -1);
  EXPECT_EQ(window_size(), (XYPair{1000, 700}));
  // 100 + 1000 passes 1024, yet the window is not centred, because the user asked for this size.
  EXPECT_EQ(position(), (XYPair{100, 100}));
}

TEST_F(GfxSdl2Test, FullScreenLetterboxesAndBackToAWindow) {
  ASSERT_EQ(init(), 1);
  const RGBPalette pal = make_palette();
  Page page(320, 200, SF_8bit);
  RGBPalette p = pal;
  GFX_SDL2_PRESENT(page.surf, &p);

  GFX_SDL2_SETWINDOWED(0);
  WindowState* ws = GFX_SDL2_GETWINDOWSTATE();
  EXPECT_EQ(ws->fullscreen, -1);
  EXPECT_EQ(ws->windowsize, (XYPair{1024, 768}));  // the dummy display
  EXPECT_FALSE(gfx_sdl2_status().windowed);
  XYPair origin;
  double ratio;
  GET_IMAGE_ORIGIN_AND_RATIO(origin, ratio);
  // The ratio is the smaller of 1024 / 320 = 3.2 and 768 / 200 = 3.84, so the whole page fits. The
  // picture is 640 high, and (768 - 640) / 2 = 64 rows remain above it and below it.
  EXPECT_DOUBLE_EQ(ratio, 3.2);
  EXPECT_EQ(origin, (XYPair{0, 64}));
  // Presented again because the output has a new size; the bars have to be cleared and the page
  // scaled by a ratio that is not a whole number.
  GFX_SDL2_PRESENT(page.surf, &p);
  Screen screen = read_screen();
  ASSERT_EQ(screen.size, (XYPair{1024, 768}));
  // Black bars of 64 rows above and below the 1024x640 image.
  for (int y : {0, 63, 704, 767})
    for (int x = 0; x < 1024; x += 31) ASSERT_EQ(screen.at(x, y), 0u) << x << "," << y;
  // Page pixel (x, y) covers output pixels from x * 3.2; sample inside each.
  for (int y = 0; y < 200; y += 9)
    for (int x = 0; x < 320; x += 9)
      ASSERT_EQ(screen.at(x * 32 / 10 + 1, 64 + y * 32 / 10 + 1),
                expected_rgb(page.surf, pal, x, y))
          << x << "," << y;

  GFX_SDL2_SETWINDOWED(-1);
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->fullscreen, 0);
  EXPECT_TRUE(gfx_sdl2_status().windowed);
  // SDL leaves the dummy window at the desktop size; it gets its page size
  // times zoom back and the page fills it.
  EXPECT_EQ(window_size(), (XYPair{640, 400}));
  GFX_SDL2_PRESENT(page.surf, &p);
  Screen back = read_screen();
  EXPECT_EQ(back.size, (XYPair{640, 400}));
  expect_zoomed(back, page.surf, pal, 2);
}

// A display server without a window manager keeps the window's size through
// the full-screen switch while SDL believes it covers the display.
XYPair server_size{0, 0};
// Records the requests to place the window, so the test can count them and check their rectangle.
std::vector<SDL_Rect> placed;
bool place_ok = true;
XYPair kept_server_size(SDL_Window*) { return server_size; }
bool place_at_server(SDL_Window*, int x, int y, int w, int h) {
  const SDL_Rect rect{x, y, w, h};
  placed.push_back(rect);
  // A successful placement changes the size reported by kept_server_size, so a later check finds
  // the window covering the display. A failed one leaves it at 640 by 400.
  if (place_ok) server_size = {rect.w, rect.h};
  return place_ok;
}

TEST_F(GfxSdl2Test, FullScreenWindowLeftSmallByTheServerIsPlacedOverTheDisplay) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "placed" : "no way to place it");
    reset_gfx_sdl2_state();
    SetUp();
    ASSERT_EQ(init(), 1);
    const LogWatch log;
    server_size = {640, 400};
    placed.clear();
    place_ok = ok;
    gfx_sdl2_hooks.server_window_size = &kept_server_size;
    gfx_sdl2_hooks.place_server_window = &place_at_server;
    GFX_SDL2_SETWINDOWED(0);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].x, 0);
    EXPECT_EQ(placed[0].y, 0);
    EXPECT_EQ(placed[0].w, 1024);
    EXPECT_EQ(placed[0].h, 768);
    EXPECT_TRUE(log.has("Full-screen window is 640,400, not 1024,768: placing it over the display"));
    EXPECT_EQ(log.has("Can't place the window"), !ok);
    // A full-screen window the server did resize is left alone.
    if (ok) {
      // The server now reports 1024 by 768, so going full screen again must not place the window a
      // second time.
      GFX_SDL2_SETWINDOWED(0);
      EXPECT_EQ(placed.size(), 1u);
    }
  }
}

TEST_F(GfxSdl2Test, RefusedFullScreenSwitchIsShownAndChangesNothing) {
  ASSERT_EQ(init(), 1);
  fullscreen_failures = 1;
  // The hook fails the switch once. The backend may take over the new mode only after SDL has
  // agreed, so both the status and the window state must still say windowed.
  GFX_SDL2_SETWINDOWED(0);
  EXPECT_TRUE(gfx_sdl2_status().windowed);
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->fullscreen, 0);
  EXPECT_EQ(log_count("ERROR: Could not toggle fullscreen mode: the display said no"), 1);
}

TEST_F(GfxSdl2Test, FullScreenChosenBeforeStartOpensAFullScreenWindow) {
  // With no window the choice is stored and then used as a creation flag, so the window opens full
  // screen directly instead of switching afterwards.
  GFX_SDL2_SETWINDOWED(0);  // the "-f" option: no window yet, nothing to refuse
  EXPECT_EQ(log_count("Could not toggle fullscreen mode"), 0);
  ASSERT_EQ(init(), 1);
  ASSERT_EQ(create_calls.size(), 1u);
  EXPECT_EQ(create_calls[0].flags, static_cast<uint32_t>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->fullscreen, -1);
  EXPECT_EQ(log_count("Failed to open display (windowed = 0)"), 0);
}

TEST_F(GfxSdl2Test, ResizableWindowGetsAMinimumOfAtLeastFivePagePixels) {
  ASSERT_EQ(init(), 1);
  // The minimum is given in page pixels: 2 is raised to 5 and 100 is kept. SDL gets it in window
  // pixels, 5 * 2 by 100 * 2 at zoom 2 and 5 * 3 by 100 * 3 at zoom 3.
  EXPECT_EQ(GFX_SDL2_SET_RESIZABLE(-1, 2, 100), -1);
  GfxSdl2Status s = gfx_sdl2_status();
  EXPECT_TRUE(s.resizable);
  EXPECT_EQ(s.min_window_size, (XYPair{5, 100}));
  int w = 0, h = 0;
  SDL_GetWindowMinimumSize(gfx_sdl2_window(), &w, &h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{10, 200}));

  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);  // the minimum follows the zoom
  SDL_GetWindowMinimumSize(gfx_sdl2_window(), &w, &h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{15, 300}));

  // Switching off ignores the 50 by 50 passed along, and SDL's minimum goes back to 10 by 10.
  EXPECT_EQ(GFX_SDL2_SET_RESIZABLE(0, 50, 50), 0);
  SDL_GetWindowMinimumSize(gfx_sdl2_window(), &w, &h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{10, 10}));
  EXPECT_FALSE(gfx_sdl2_status().resizable);
}

TEST_F(GfxSdl2Test, ResizableBeforeStartOnlyStoresTheFlag) {
  // With no window yet just the flag is taken: the minimum stays 10 by 10 and not 50 by 60. The
  // flag then shows up in the creation flags.
  EXPECT_EQ(GFX_SDL2_SET_RESIZABLE(-1, 50, 60), -1);
  EXPECT_EQ(gfx_sdl2_status().min_window_size, (XYPair{10, 10}));
  ASSERT_EQ(init(), 1);
  ASSERT_EQ(create_calls.size(), 1u);
  EXPECT_EQ(create_calls[0].flags, static_cast<uint32_t>(SDL_WINDOW_RESIZABLE));
}

TEST_F(GfxSdl2Test, WindowStateTitleAndFixedAnswers) {
  // The title is kept until there is a window and given to it when it is created.
  GFX_SDL2_WINDOWTITLE("Before");
  ASSERT_EQ(init(), 1);
  EXPECT_STREQ(SDL_GetWindowTitle(gfx_sdl2_window()), "Before");
  GFX_SDL2_WINDOWTITLE("After");
  EXPECT_STREQ(SDL_GetWindowTitle(gfx_sdl2_window()), "After");
  EXPECT_EQ(gfx_sdl2_status().current_title, "After");

  WindowState* ws = GFX_SDL2_GETWINDOWSTATE();
  EXPECT_EQ(ws->structsize, 8);
  EXPECT_EQ(ws->fullscreen, 0);
  EXPECT_EQ(ws->reserved, 0);
  EXPECT_EQ(ws->windowsize, (XYPair{640, 400}));
  EXPECT_EQ(ws->zoom, 2);

  EXPECT_EQ(GFX_SDL2_GETVERSION(), 1);
  // Answers 0 and writes no file, so a caller has to be ready to save the picture another way.
  EXPECT_EQ(GFX_SDL2_SCREENSHOT("shot.png"), 0);
  EXPECT_FALSE(fs::exists("shot.png"));
  EXPECT_EQ(GFX_SDL2_SUPPORTS_VARIABLE_RESOLUTION(), -1);
  EXPECT_EQ(GFX_SDL2_VSYNC_SUPPORTED(), 0);
  EXPECT_EQ(GFX_SDL2_SUPPORTS_SAFE_ZONE_MARGIN(), 0);
  GFX_SDL2_SET_SAFE_ZONE_MARGIN(0.1f);
  EXPECT_FLOAT_EQ(GFX_SDL2_GET_SAFE_ZONE_MARGIN(), 0.1f);
}

TEST_F(GfxSdl2Test, ImageOriginAndRatio) {
  struct Case {
    XYPair window, page;
    double ratio;
    XYPair origin;
  };
  const Case cases[] = {
      {{1920, 1080}, {320, 200}, 5.4, {96, 0}},
      {{640, 400}, {320, 200}, 2.0, {0, 0}},
      {{1024, 768}, {320, 200}, 3.2, {0, 64}},
      {{700, 400}, {320, 200}, 2.0, {30, 0}},
      // 321 - 160 * 2 = 1, halved: 0.5 rounds to even, 0.
      {{321, 100}, {160, 50}, 2.0, {0, 0}},
      {{323, 100}, {160, 50}, 2.0, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.x) + "x" + std::to_string(c.window.y));
    XYPair origin;
    double ratio;
    // The ratio is the smaller of the two side ratios, and the origin is half of what is left
    // over. For 1920 by 1080 the ratio is 1080 / 200 = 5.4, the picture is 1728 wide, and (1920 -
    // 1728) / 2 = 96. A half goes to the even number: 3 / 2 = 1.5 becomes 2.
    image_origin_and_ratio(c.window, c.page, origin, ratio);
    EXPECT_DOUBLE_EQ(ratio, c.ratio);
    EXPECT_EQ(origin, c.origin);
  }
}

// ---- OS hooks: screen metrics and clipboard

TEST_F(GfxSdl2Test, ScreenSizeAndClipboardReachTheOsLayerWhileRunning) {
  int32_t w = -1, h = -1;
  ASSERT_EQ(init(), 1);
  GFX_SDL2_GET_SCREEN_SIZE(&w, &h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{1024, 768}));
  // The same question through the OS layer, which reaches the backend by the hook installed at the
  // start.
  get_screen_size(w, h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{1024, 768}));

  EXPECT_EQ(os_set_clipboard_text(nullptr, "caf\xC3\xA9 line\nnext"), 0);
  char* text = os_get_clipboard_text(nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "caf\xC3\xA9 line\nnext");
  // The text belongs to the caller. This holds for the empty answer after closing too, so it is
  // freed as well.
  free(text);

  // With the hooks gone the OS layer answers for itself: size 0 by 0, -1 for a clipboard that
  // cannot be set, and an empty string, not null.
  GFX_SDL2_CLOSE();
  get_screen_size(w, h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{0, 0}));
  EXPECT_EQ(os_set_clipboard_text(nullptr, "x"), -1);
  text = os_get_clipboard_text(nullptr);
  EXPECT_STREQ(text, "");
  free(text);
}

TEST_F(GfxSdl2Test, ScreenSizeWithoutSdlIsZeroAndLogged) {
  int32_t w = -1, h = -1;
  // Both outputs start at -1, so the zeros show that they are written even when SDL cannot answer.
  GFX_SDL2_GET_SCREEN_SIZE(&w, &h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{0, 0}));
  EXPECT_EQ(log_count("SDL_GetDisplayUsableBounds: "), 1);
}

// ---- The backend table

TEST_F(GfxSdl2Test, SetprocptrsFillsTheGraphicsAndInputMembers) {
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  // The members the defaults leave alone must be ours afterwards.
  io_init = nullptr;
  io_setmousevisibility = nullptr;
  io_setmouse = nullptr;
  io_mouserect = nullptr;
  // Fills a global table of function pointers. Comparing each with its procedure catches a member
  // that was forgotten or given the wrong procedure of the same type.
  EXPECT_TRUE(GFX_SDL2_SETPROCPTRS());
  EXPECT_EQ(gfx_getversion, &GFX_SDL2_GETVERSION);
  EXPECT_EQ(gfx_init, &GFX_SDL2_INIT);
  EXPECT_EQ(gfx_close, &GFX_SDL2_CLOSE);
  EXPECT_EQ(gfx_setpal, &GFX_SDL2_SETPAL);
  EXPECT_EQ(gfx_screenshot, &GFX_SDL2_SCREENSHOT);
  EXPECT_EQ(gfx_setwindowed, &GFX_SDL2_SETWINDOWED);
  EXPECT_EQ(gfx_windowtitle, &GFX_SDL2_WINDOWTITLE);
  EXPECT_EQ(gfx_getwindowstate, &GFX_SDL2_GETWINDOWSTATE);
  EXPECT_EQ(gfx_get_screen_size, &GFX_SDL2_GET_SCREEN_SIZE);
  EXPECT_EQ(gfx_set_window_size, &GFX_SDL2_SET_WINDOW_SIZE);
  EXPECT_EQ(gfx_supports_variable_resolution, &GFX_SDL2_SUPPORTS_VARIABLE_RESOLUTION);
  EXPECT_EQ(gfx_vsync_supported, &GFX_SDL2_VSYNC_SUPPORTED);
  EXPECT_EQ(gfx_get_resize, &GFX_SDL2_GET_RESIZE);
  EXPECT_EQ(gfx_set_resizable, &GFX_SDL2_SET_RESIZABLE);
  EXPECT_EQ(gfx_recenter_window_hint, &GFX_SDL2_RECENTER_WINDOW_HINT);
  EXPECT_EQ(gfx_setoption, &GFX_SDL2_SETOPTION);
  EXPECT_EQ(gfx_describe_options, &GFX_SDL2_DESCRIBE_OPTIONS);
  EXPECT_EQ(gfx_get_safe_zone_margin, &GFX_SDL2_GET_SAFE_ZONE_MARGIN);
  EXPECT_EQ(gfx_set_safe_zone_margin, &GFX_SDL2_SET_SAFE_ZONE_MARGIN);
  EXPECT_EQ(gfx_supports_safe_zone_margin, &GFX_SDL2_SUPPORTS_SAFE_ZONE_MARGIN);
  EXPECT_EQ(gfx_present, &GFX_SDL2_PRESENT);

  EXPECT_EQ(io_init, &IO_SDL2_INIT);
  EXPECT_EQ(io_pollkeyevents, &IO_SDL2_POLLKEYEVENTS);
  EXPECT_EQ(io_waitprocessing, &IO_SDL2_WAITPROCESSING);
  EXPECT_EQ(io_keybits, &IO_SDL2_KEYBITS);
  EXPECT_EQ(io_updatekeys, &IO_SDL2_UPDATEKEYS);
  EXPECT_EQ(io_enable_textinput, &IO_SDL2_ENABLE_TEXTINPUT);
  EXPECT_EQ(io_textinput, &IO_SDL2_TEXTINPUT);
  EXPECT_EQ(io_get_clipboard_text, &IO_SDL2_GET_CLIPBOARD_TEXT);
  EXPECT_EQ(io_set_clipboard_text, &IO_SDL2_SET_CLIPBOARD_TEXT);
  EXPECT_EQ(io_show_virtual_keyboard, &IO_SDL2_SHOW_VIRTUAL_KEYBOARD);
  EXPECT_EQ(io_hide_virtual_keyboard, &IO_SDL2_HIDE_VIRTUAL_KEYBOARD);
  EXPECT_EQ(io_show_virtual_gamepad, &IO_SDL2_SHOW_VIRTUAL_GAMEPAD);
  EXPECT_EQ(io_hide_virtual_gamepad, &IO_SDL2_HIDE_VIRTUAL_GAMEPAD);
  EXPECT_EQ(io_remap_android_gamepad, &IO_SDL2_REMAP_ANDROID_GAMEPAD);
  EXPECT_EQ(io_remap_touchscreen_button, &IO_SDL2_REMAP_TOUCHSCREEN_BUTTON);
  EXPECT_EQ(io_running_on_console, &IO_SDL2_RUNNING_ON_CONSOLE);
  EXPECT_EQ(io_running_on_ouya, &IO_SDL2_RUNNING_ON_OUYA);
  EXPECT_EQ(io_mousebits, &IO_SDL2_MOUSEBITS);
  EXPECT_EQ(io_setmousevisibility, &IO_SDL2_SETMOUSEVISIBILITY);
  EXPECT_EQ(io_getmouse, &IO_SDL2_GETMOUSE);
  EXPECT_EQ(io_setmouse, &IO_SDL2_SETMOUSE);
  EXPECT_EQ(io_mouserect, &IO_SDL2_MOUSERECT);
  EXPECT_EQ(io_get_joystick_state, &IO_SDL2_GET_JOYSTICK_STATE);

  // Members this backend does not offer stay null, so callers have to test them before use.
  EXPECT_EQ(gfx_Initialize, nullptr);
  EXPECT_EQ(gfx_setdebugfunc, nullptr);
  EXPECT_EQ(gfx_printchar, nullptr);
  EXPECT_EQ(io_readjoysane, nullptr);
  // The table outlives this test, so it is put back for the tests that follow.
  reset_backends_state();
}

TEST_F(GfxSdl2Test, StartsThroughTheBackendLayer) {
  // Joins the loader to the backend list by hand. From here the test goes through the table's
  // members, as the engine does, and not through the GFX_SDL2 names.
  gfx_sdl2_load = &GFX_SDL2_SETPROCPTRS;
  GfxBackendInfo* sdl2 = LOOKUP_GFX_BACKEND("sdl2");
  ASSERT_NE(sdl2, nullptr);
  ASSERT_TRUE(LOAD_BACKEND(sdl2));
  char info[512] = {};
  ASSERT_NE(gfx_init(nullptr, "CLASSIC_PROGRAM_ICON", info, 511), 0);
  io_init();  // the engine's start-up calls it unconditionally
  Page page(320, 200, SF_32bit);
  EXPECT_NE(gfx_present(page.surf, nullptr), 0);
  EXPECT_EQ(gfx_getwindowstate()->windowsize, (XYPair{640, 400}));
  gfx_close();
  EXPECT_FALSE(gfx_sdl2_status().video_running);
  reset_backends_state();
}

// ---- The conversion into the texture

TEST_F(GfxSdl2Test, PageToArgbKeepsRowsApartByTheirPitches) {
  // A 5x3 page in rows of 8 bytes (or 8 pixels) into rows of 6 pixels; what
  // lies between the rows stays as it was.
  std::vector<uint8_t> src8(8 * 3, 0);
  std::vector<uint32_t> src32(8 * 3, 0);
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x010203u;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      src8[y * 8 + x] = pattern8(x, y);
      src32[y * 8 + x] = pattern32(x, y);
    }
  for (int depth : {8, 32}) {
    SCOPED_TRACE(depth);
    // Rows are 6 pixels apart and 5 are written, so the last of each row must keep this mark. The
    // pitches passed below are in bytes: 8 for the 8-bit page, 8 * 4 for the 32-bit one and 6 * 4
    // for the output.
    std::vector<uint32_t> out(6 * 3, 0xDEADBEEF);
    if (depth == 8)
      sdl2_page_to_argb(src8.data(), 8, {5, 3}, 8, table, out.data(), 6 * 4);
    else
      sdl2_page_to_argb(src32.data(), 8 * 4, {5, 3}, 32, nullptr, out.data(), 6 * 4);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(out[y * 6 + x], depth == 8 ? table[pattern8(x, y)] : pattern32(x, y))
            << x << "," << y;
      EXPECT_EQ(out[y * 6 + 5], 0xDEADBEEF) << y;
    }
  }
}

// ---- Events, keyboard, text and mouse

// Input cases: a started backend and helpers that push SDL events and read the
// members the way the engine does.
class GfxSdl2InputTest : public GfxSdl2Test {
 protected:
  // The order matters: the base installs the hooks that init goes through, and the joystick hint
  // is set before SDL starts. The quit flag and the full-screen flag are global, so they are
  // cleared before the test looks at them.
  void SetUp() override {
    GfxSdl2Test::SetUp();
    // Virtual joysticks report only to a focused program unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(init(), 1);
    SETQUITFLAG(false);
    user_toggled_fullscreen = false;
  }
  void TearDown() override {
    // The modifier state belongs to SDL and not to the fixture. A lock or Alt left set would be
    // seen by the next test.
    SDL_SetModState(KMOD_NONE);
    SETQUITFLAG(false);
    user_toggled_fullscreen = false;
    GfxSdl2Test::TearDown();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
  }

  // SDL answers 1 for an event that was queued. The event waits there until pump() runs, so
  // several can be pushed to arrive in a single tick.
  static void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); }
  // sc: any number, also one that is no SDL_Scancode.
  static void key(uint32_t type, int32_t sc, SDL_Keycode sym = SDLK_UNKNOWN,
                  uint16_t mod = KMOD_NONE, uint8_t repeat = 0) {
    SDL_Event ev{};
    ev.type = type;
    // Copied as bytes because some cases use numbers such as 600 or -5 that are no SDL_Scancode,
    // and the backend must cope with them.
    std::memcpy(&ev.key.keysym.scancode, &sc, sizeof sc);
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    ev.key.repeat = repeat;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(ev);
  }
  static void down(SDL_Scancode sc) { key(SDL_KEYDOWN, sc); }
  static void up(SDL_Scancode sc) { key(SDL_KEYUP, sc); }
  static void window_event(uint8_t what, int32_t data1 = 0, int32_t data2 = 0) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(gfx_sdl2_window());
    ev.window.event = what;
    ev.window.data1 = data1;
    ev.window.data2 = data2;
    push(ev);
  }
  static void text(const char* utf8) {
    // Zero-filled, so a text shorter than the array ends with a terminator.
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    // Not terminated when 32 bytes long.
    std::memcpy(ev.text.text, utf8, std::min(std::strlen(utf8), sizeof ev.text.text));
    push(ev);
  }
  // There is no matching release. A pushed event does not change SDL's own button state, so the
  // press reaches the reader as a click and is gone after one read.
  static void mouse_button(uint8_t button) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = button;
    ev.button.state = SDL_PRESSED;
    push(ev);
  }
  static void wheel(int32_t y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.y = y;
    push(ev);
  }
  static void pump() { IO_SDL2_POLLKEYEVENTS(); }

  // One read of the key bits, as the engine's keyboard update makes it.
  static std::vector<int32_t> keybits() {
    // The entries start at -1, so one that the backend did not write cannot pass for a key at
    // rest. In the answers bit 1 means held and bit 2 pressed since the last read: 3 is a fresh
    // press still held, 2 a press already released, 1 a key that stays down.
    std::vector<int32_t> keys(128, -1);
    IO_SDL2_KEYBITS(keys.data());
    return keys;
  }
  static std::u16string typed(int32_t size = 64) {
    // One unit longer than the size passed on and filled with 0xFFFF, so a missing terminator
    // shows up as extra text instead of passing unseen.
    std::vector<uint16_t> buffer(static_cast<size_t>(size) + 1, 0xFFFF);
    IO_SDL2_TEXTINPUT(buffer.data(), size);
    std::u16string out;
    for (int32_t i = 0; i < size && buffer[i]; ++i) out += static_cast<char16_t>(buffer[i]);
    return out;
  }

  struct Mouse {
    // The start values are unlike the answers expected in the tests, so a value that was not
    // written is noticed.
    int32_t x = -7, y = -7, wheel = -7, buttons = -7, clicks = -7;
  };
  static Mouse mouse() {
    Mouse m;
    IO_SDL2_MOUSEBITS(&m.x, &m.y, &m.wheel, &m.buttons, &m.clicks);
    return m;
  }
  // The pointer moves as SDL's own motion would move it (no warp support in
  // the dummy driver, so SDL records the motion itself).
  static void move_pointer(int x, int y) {
    // The pump lets the backend handle what the move queued before the position is read.
    SDL_WarpMouseInWindow(gfx_sdl2_window(), x, y);
    pump();
  }
};

TEST_F(GfxSdl2InputTest, ScancodeTranslationTable) {
  struct Case {
    int32_t sdl;
    int32_t engine;
  };
  // Zero means that there is no engine key. The last rows step just outside the table and to both
  // ends of the integer range, where an index used without a check would read foreign memory.
  const Case cases[] = {
      {SDL_SCANCODE_A, SC_A},  // both ends of the letters
      {SDL_SCANCODE_Z, SC_Z},
      {SDL_SCANCODE_Q, SC_Q},
      {SDL_SCANCODE_1, SC_1},
      {SDL_SCANCODE_9, SC_9},
      {SDL_SCANCODE_0, SC_0},
      {SDL_SCANCODE_RETURN, SC_ENTER},
      {SDL_SCANCODE_ESCAPE, SC_ESC},
      {SDL_SCANCODE_GRAVE, SC_BACKQUOTE},
      {SDL_SCANCODE_F1, SC_F1},
      {SDL_SCANCODE_F10, SC_F10},
      {SDL_SCANCODE_F11, 87},
      {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_PRINTSCREEN, 117},
      {SDL_SCANCODE_PAUSE, 118},
      {SDL_SCANCODE_UP, 72},
      {SDL_SCANCODE_RIGHT, 77},
      {SDL_SCANCODE_KP_DIVIDE, 102},
      {SDL_SCANCODE_KP_ENTER, 103},
      {SDL_SCANCODE_KP_1, 112},
      {SDL_SCANCODE_KP_7, 104},
      {SDL_SCANCODE_KP_0, 115},
      {SDL_SCANCODE_KP_PERIOD, 116},
      {SDL_SCANCODE_KP_EQUALS, SC_EQUALS},  // the same as the main "=" key
      {SDL_SCANCODE_APPLICATION, 93},
      {SDL_SCANCODE_MENU, 93},
      {SDL_SCANCODE_SYSREQ, 117},
      {SDL_SCANCODE_F13, 94},
      {SDL_SCANCODE_F15, 96},
      {SDL_SCANCODE_LCTRL, 100},
      {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_RALT, 99},
      {SDL_SCANCODE_RGUI, 92},
      {SDL_SCANCODE_MODE, 99},  // the last one, 257
      // Not mapped, explicitly or by omission
      {SDL_SCANCODE_UNKNOWN, 0},
      {SDL_SCANCODE_POWER, 0},
      {SDL_SCANCODE_HELP, 0},
      {SDL_SCANCODE_UNDO, 0},
      {SDL_SCANCODE_CLEAR, 0},
      {SDL_SCANCODE_F16, 0},
      {SDL_SCANCODE_NONUSBACKSLASH, 0},
      {SDL_SCANCODE_AUDIONEXT, 0},
      {512, 0},
      // Outside the table
      {-1, 0},
      {513, 0},
      {INT32_MIN, 0},
      {INT32_MAX, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sdl2_scantrans(c.sdl), c.engine) << "SDL scancode " << c.sdl;

  // The same through events, including scancodes that no keyboard sends.
  down(SDL_SCANCODE_KP_EQUALS);
  // Neither number maps to a key. If they were taken as key 0 or used as an index, an entry other
  // than SC_EQUALS would be set and the loop below would find it.
  key(SDL_KEYDOWN, 600);
  key(SDL_KEYDOWN, -5);
  pump();
  std::vector<int32_t> keys = keybits();
  for (int32_t sc = 0; sc < 128; ++sc) EXPECT_EQ(keys[sc], sc == SC_EQUALS ? 3 : 0) << sc;
}

TEST_F(GfxSdl2InputTest, KeyPressedAndReleasedBetweenReadsIsOneNewPress) {
  down(SDL_SCANCODE_A);
  up(SDL_SCANCODE_A);
  pump();
  // The press would be lost if just the state at the time of reading counted. It is reported as 2,
  // new but not held, and the second read shows that it is reported once.
  EXPECT_EQ(keybits()[SC_A], 2);
  EXPECT_EQ(keybits()[SC_A], 0);
}

TEST_F(GfxSdl2InputTest, HeldKeyAndSdlAutoRepeat) {
  down(SDL_SCANCODE_SPACE);
  pump();
  EXPECT_EQ(keybits()[SC_SPACE], 3);
  EXPECT_EQ(keybits()[SC_SPACE], 1);
  key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 1);  // SDL's repeat: no new press
  pump();
  EXPECT_EQ(keybits()[SC_SPACE], 1);
  up(SDL_SCANCODE_SPACE);
  pump();
  EXPECT_EQ(keybits()[SC_SPACE], 0);

  // gfx_init starts with no key held.
  down(SDL_SCANCODE_B);
  pump();
  // B is still down when the backend closes and its release never comes. Unless the start clears
  // the keys, B would be held for good.
  GFX_SDL2_CLOSE();
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(keybits()[SC_B], 0);
}

TEST_F(GfxSdl2InputTest, CombinedShiftAltAndCtrl) {
  down(SDL_SCANCODE_LSHIFT);
  down(SDL_SCANCODE_RSHIFT);
  down(SDL_SCANCODE_RALT);
  down(SDL_SCANCODE_LCTRL);
  pump();
  std::vector<int32_t> keys = keybits();
  // The combined entry covers both Shift keys, and SC_UNFILTERED_ALT does the same for Alt. Right
  // Alt must not set the left entry.
  EXPECT_EQ(keys[SC_SHIFT], 3);
  EXPECT_EQ(keys[SC_UNFILTERED_ALT], 3);
  EXPECT_EQ(keys[SC_RIGHT_ALT], 3);
  EXPECT_EQ(keys[SC_LEFT_ALT], 0);
  EXPECT_EQ(keys[SC_CTRL], 3);
  up(SDL_SCANCODE_LSHIFT);
  pump();
  keys = keybits();
  EXPECT_EQ(keys[SC_LEFT_SHIFT], 0);
  // 1 and not 3: letting go of one Shift while the other is held is no new press.
  EXPECT_EQ(keys[SC_SHIFT], 1);  // Right Shift still held
}

TEST_F(GfxSdl2InputTest, LockKeysReportTheLockState) {
  // No key event is sent, so these entries have to come from SDL's modifier state and not from the
  // recorded presses.
  SDL_SetModState(static_cast<SDL_Keymod>(KMOD_NUM | KMOD_CAPS));
  std::vector<int32_t> keys = keybits();
  EXPECT_EQ(keys[SC_NUM_LOCK], 1);  // no key down
  EXPECT_EQ(keys[SC_CAPS_LOCK], 1);
  SDL_SetModState(KMOD_NONE);
  keys = keybits();
  EXPECT_EQ(keys[SC_NUM_LOCK], 0);
  EXPECT_EQ(keys[SC_CAPS_LOCK], 0);
}

TEST_F(GfxSdl2InputTest, AltEnterTogglesFullScreenAndAltF4AsksToQuit) {
  key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT);  // keypad Enter: no toggle
  pump();
  EXPECT_TRUE(gfx_sdl2_status().windowed);
  EXPECT_FALSE(user_toggled_fullscreen);

  // The modifier travels in the event itself, and Right Alt serves as well as Left Alt. The switch
  // happens during the pump, and the flag records that the user asked for it and not the program.
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT);
  pump();
  EXPECT_FALSE(gfx_sdl2_status().windowed);
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->fullscreen, -1);
  EXPECT_TRUE(user_toggled_fullscreen);
  EXPECT_EQ(keybits()[SC_ENTER], 3);  // still an ordinary press for the engine
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT, 1);  // each repeat toggles again
  pump();
  EXPECT_TRUE(gfx_sdl2_status().windowed);

  // Enter without Alt must leave the mode alone; the window is already back from full screen at
  // this point.
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);  // no Alt
  pump();
  EXPECT_TRUE(gfx_sdl2_status().windowed);
  EXPECT_FALSE(GETQUITFLAG());

  key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
  pump();
  EXPECT_TRUE(GETQUITFLAG());
}

TEST_F(GfxSdl2InputTest, QuitEventPostsTheQuitRequest) {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  push(ev);
  EXPECT_FALSE(GETQUITFLAG());  // nothing before the pump
  pump();
  EXPECT_TRUE(GETQUITFLAG());
}

TEST_F(GfxSdl2InputTest, InputDebuggingLogsKeysAndReads) {
  GFX_SDL2_SETOPTION("input-debug", "");
  down(SDL_SCANCODE_A);
  pump();
  keybits();
  // 4 is SDL's scancode for A and 30 the engine's. key is 0 because the helper sends SDLK_UNKNOWN
  // unless it is told otherwise.
  EXPECT_EQ(log_count("SDL_KEYDOWN scan=4 key=0 -> twk=30 (A) prev_keystate=0"), 1);
  EXPECT_EQ(log_count("io_sdl2_keybits returning:  key[30](A)=3"), 1);
}

TEST_F(GfxSdl2InputTest, TypedTextIsDecodedAndComposedAsItArrives) {
  text("caf\xC3\xA9");    // U+00E9
  text("e\xCC\x81");      // e + combining acute: one Latin-1 character
  text("\xE2\x98\x83");   // U+2603 keeps its unit: the engine makes it "?"
  // The first byte of a two-byte character without its second. The failure is confined to its own
  // event: the texts before and after still arrive, and one line is logged.
  text("\xC3");           // cut short: this event's text is dropped
  text("!");
  pump();
  EXPECT_EQ(log_count("io_sdl2_textinput: utf8_decode failed"), 1);
  EXPECT_EQ(typed(), std::u16string(u"caf\u00e9\u00e9\u2603!"));
  EXPECT_EQ(typed(), u"");  // read once
  EXPECT_EQ(gfx_sdl2_status().pending_text, 0u);

  // A full 32-byte event text has no terminator.
  text("abcdefghijklmnopqrstuvwxyz012345");
  pump();
  EXPECT_EQ(typed(), u"abcdefghijklmnopqrstuvwxyz012345");
}

TEST_F(GfxSdl2InputTest, TextBeyondTheCapacityIsDropped) {
  // Seventy characters in one tick, capacity 64: the first 63 arrive.
  std::u16string want;
  for (int i = 0; i < 7; ++i) {
    text("0123456789");
    for (char16_t c : std::u16string(u"0123456789")) want += c;
  }
  pump();
  // The size includes the terminator, so 64 leaves room for 63 characters. The other 7 are dropped
  // rather than kept, and the next read is empty.
  EXPECT_EQ(typed(), want.substr(0, 63));
  EXPECT_EQ(typed(), u"");
  text("x");
  pump();
  // Reading without a buffer still uses up the text. With a size of 0 not even a terminator may be
  // written, so the mark in one has to survive.
  IO_SDL2_TEXTINPUT(nullptr, 64);  // empties the text, writes nothing
  uint16_t one = 0xFFFF;
  IO_SDL2_TEXTINPUT(&one, 0);
  EXPECT_EQ(one, 0xFFFF);
  EXPECT_EQ(gfx_sdl2_status().pending_text, 0u);

  // Text the engine never reads is kept only up to a bound.
  for (int i = 0; i < 200; ++i) text("0123456789");
  pump();
  EXPECT_LE(gfx_sdl2_status().pending_text, 1024u);
}

TEST_F(GfxSdl2InputTest, MouseClicksAndWheel) {
  mouse_button(SDL_BUTTON_LEFT);
  mouse_button(SDL_BUTTON_RIGHT);
  pump();
  // Left is bit 1, right bit 2 and middle bit 4. Both clicks come in one read and are then
  // cleared.
  Mouse m = mouse();
  EXPECT_EQ(m.clicks, 1 | 2);
  EXPECT_EQ(m.buttons, 1 | 2);  // a click since the last read also counts as held
  m = mouse();
  EXPECT_EQ(m.clicks, 0);
  EXPECT_EQ(m.buttons, 0);

  mouse_button(SDL_BUTTON_MIDDLE);
  mouse_button(SDL_BUTTON_X1);  // dropped
  // Button numbers come from outside. 0 and 255 have no bit of their own, and a shift by such a
  // number would be undefined, so the middle button's 4 must be the whole answer.
  mouse_button(0);              // no such button
  mouse_button(255);
  pump();
  EXPECT_EQ(mouse().clicks, 4);

  wheel(1);
  pump();
  EXPECT_EQ(mouse().wheel, 120);
  // One notch is 120 and the total is not cleared by reading: 120 - 2 * 120 = -120.
  wheel(-1);
  wheel(-1);
  pump();
  EXPECT_EQ(mouse().wheel, -120);  // a running total
}

TEST_F(GfxSdl2InputTest, MousePositionIsPolledWhileThePointerIsOverTheWindow) {
  move_pointer(300, 100);
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->mouse_over, 0);
  Mouse m = mouse();
  // The pointer was moved, but no enter event has come yet, so the position keeps its start value.
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{0, 0}));  // not over the window: not read

  window_event(SDL_WINDOWEVENT_ENTER);
  pump();
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->mouse_over, -1);
  move_pointer(639, 399);
  m = mouse();
  // Window pixels are halved at zoom 2 and rounded down: 639 gives 319 and 21 gives 10.
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{319, 199}));
  move_pointer(21, 21);
  m = mouse();
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{10, 10}));

  window_event(SDL_WINDOWEVENT_LEAVE);
  pump();
  move_pointer(500, 300);
  m = mouse();
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{10, 10}));  // the last position stays
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->mouse_over, 0);

  // Motion events themselves are not what moves the position.
  window_event(SDL_WINDOWEVENT_ENTER);
  // The event claims (5, 5), but the pointer was last moved to (500, 300). The answer of (250,
  // 150) shows that the position is asked from SDL at the time of reading.
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = 5;
  ev.motion.y = 5;
  push(ev);
  pump();
  m = mouse();
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{250, 150}));
}

TEST_F(GfxSdl2InputTest, WindowAndPagePositions) {
  // 320x200 page in the 640x400 window.
  EXPECT_EQ(WINDOWPOS_TO_PIXELPOS({639, 399}, true), (XYPair{319, 199}));
  EXPECT_EQ(WINDOWPOS_TO_PIXELPOS({1, 1}, true), (XYPair{0, 0}));
  // Without clamping the result may lie off the page, and it is rounded down and not towards zero:
  // -9 / 2 is -5. With clamping it lands on the nearest page pixel.
  EXPECT_EQ(WINDOWPOS_TO_PIXELPOS({-9, 900}, false), (XYPair{-5, 450}));
  EXPECT_EQ(WINDOWPOS_TO_PIXELPOS({-9, 900}, true), (XYPair{0, 199}));
  // The way back aims at the middle of the zoomed pixel, 10 * 2 + 1 = 21, so that converting again
  // gives the same page pixel.
  EXPECT_EQ(PIXELPOS_TO_WINDOWPOS({10, 10}), (XYPair{21, 21}));
  EXPECT_EQ(PIXELPOS_TO_WINDOWPOS({0, 199}), (XYPair{1, 399}));
  // Full screen on the 1024x768 dummy display: ratio 3.2, origin 0,64.
  GFX_SDL2_SETWINDOWED(0);
  // The middle of pixel 10 is 10.5 * 3.2 = 33.6, rounded to 34, and the row adds the origin: 64 +
  // 33.6 rounds to 98. Back again, 34 / 3.2 and (98 - 64) / 3.2 both round down to 10.
  EXPECT_EQ(PIXELPOS_TO_WINDOWPOS({10, 10}), (XYPair{34, 98}));
  EXPECT_EQ(WINDOWPOS_TO_PIXELPOS({34, 98}, true), (XYPair{10, 10}));
  EXPECT_EQ(WINDOWPOS_TO_PIXELPOS({500, 10}, true), (XYPair{156, 0}));  // in the black bar
}

// Relative motion for the confined pointer: SDL makes none for the dummy
// driver's pointer, so the test supplies it.
XYPair pending_motion{0, 0};
// Hands the motion over once and then reports none, like SDL's own call, which gives the motion
// since it was last asked.
uint32_t fake_relative_state(int* x, int* y) {
  if (x) *x = pending_motion.x;
  if (y) *y = pending_motion.y;
  pending_motion = {0, 0};
  return 0;
}

TEST_F(GfxSdl2InputTest, ConfinedMouseStaysInsideItsRectangle) {
  gfx_sdl2_hooks.GetRelativeMouseState = &fake_relative_state;
  window_event(SDL_WINDOWEVENT_ENTER);
  pump();
  move_pointer(100, 100);
  // The confinement has to read this away when it starts. Otherwise the first read would add it
  // and jump to the corner instead of staying at (50, 50).
  pending_motion = {300, 300};  // from before the confinement: must not count
  IO_SDL2_MOUSERECT(0, 99, 0, 99);
  GfxSdl2Status s = gfx_sdl2_status();
  EXPECT_TRUE(s.mouse_clipped);
  // Left, top, right and bottom in window pixels, each at the middle of its page pixel: 0 * 2 + 1
  // = 1 and 99 * 2 + 1 = 199.
  EXPECT_EQ(s.mouse_clip_rect, (std::array<int32_t, 4>{1, 1, 199, 199}));
  Mouse m = mouse();
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{50, 50}));

  // 100 + 500 and 100 + 290 both pass 199 and are held there. The next motion starts from the
  // limit and not from the unclamped sum: 199 - 30 = 169, which is page row 84.
  pending_motion = {500, 290};
  m = mouse();
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{99, 99}));
  EXPECT_EQ(gfx_sdl2_status().mousepos, (XYPair{199, 199}));
  pending_motion = {-1000, -30};
  m = mouse();
  EXPECT_EQ((XYPair{m.x, m.y}), (XYPair{0, 84}));
  EXPECT_EQ(gfx_sdl2_status().mousepos, (XYPair{1, 169}));

  IO_SDL2_SETMOUSE(40, 30);  // confined: only the position the engine sees
  EXPECT_EQ(gfx_sdl2_status().mousepos, (XYPair{81, 61}));

  // A new zoom moves the window-pixel limits with it.
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);
  // The rectangle is remembered in page pixels and converted anew. At zoom 3 the middles of pixels
  // 0 and 99 lie at 1.5 and 298.5, which become 2 and 299.
  EXPECT_EQ(gfx_sdl2_status().mouse_clip_rect, (std::array<int32_t, 4>{2, 2, 299, 299}));

  // Freed: the real pointer goes where the confined one was.
  IO_SDL2_MOUSERECT(-1, -1, -1, -1);
  EXPECT_FALSE(gfx_sdl2_status().mouse_clipped);
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  EXPECT_EQ((XYPair{x, y}), (XYPair{81, 61}));
  // Once the pointer is free the rectangle is forgotten too, so a change of zoom must not bring
  // the confinement back.
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 2);  // nothing remembered: stays free
  EXPECT_FALSE(gfx_sdl2_status().mouse_clipped);
}

TEST_F(GfxSdl2InputTest, ForcedClippingKeepsTheWholePageConfined) {
  SET_FORCED_MOUSE_CLIPPING(true);
  EXPECT_TRUE(gfx_sdl2_status().mouse_clipped);
  // The whole page: 319 * 2 + 1 = 639 and 199 * 2 + 1 = 399. A request to free the pointer falls
  // back to this rectangle while the forcing lasts.
  EXPECT_EQ(gfx_sdl2_status().mouse_clip_rect, (std::array<int32_t, 4>{1, 1, 639, 399}));
  IO_SDL2_MOUSERECT(-1, -1, -1, -1);
  EXPECT_TRUE(gfx_sdl2_status().mouse_clipped);
  SET_FORCED_MOUSE_CLIPPING(false);
  EXPECT_FALSE(gfx_sdl2_status().mouse_clipped);
}

TEST_F(GfxSdl2InputTest, SetMouseNeedsTheInputFocus) {
  move_pointer(5, 5);
  // The window has no focus yet, so the pointer must not be taken from the program the user is
  // working in. With the focus, page (100, 50) becomes window (201, 101).
  IO_SDL2_SETMOUSE(100, 50);
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  EXPECT_EQ((XYPair{x, y}), (XYPair{5, 5}));

  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  pump();
  IO_SDL2_SETMOUSE(100, 50);
  SDL_GetMouseState(&x, &y);
  EXPECT_EQ((XYPair{x, y}), (XYPair{201, 101}));
}

TEST_F(GfxSdl2InputTest, FocusEventsReachTheWindowState) {
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->focused, 0);  // the dummy window starts without
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  pump();
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->focused, -1);
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  pump();
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->focused, 0);
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  pump();
  // Closing while focused has to clear the state, since no focus-lost event will be read
  // afterwards.
  GFX_SDL2_CLOSE();
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->focused, 0);
}

TEST_F(GfxSdl2InputTest, UserResizeAsksForAPageSizeRoundedUp) {
  window_event(SDL_WINDOWEVENT_RESIZED, 801, 500);
  pump();
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(nullptr), 0);  // not resizable: no request

  GFX_SDL2_SET_RESIZABLE(-1, 10, 10);
  // 801 / 2 is rounded up to 401, so the page covers the last window column instead of leaving it
  // empty. 500 / 2 is exactly 250.
  window_event(SDL_WINDOWEVENT_RESIZED, 801, 500);
  pump();
  XYPair size{0, 0};
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(&size), -1);
  EXPECT_EQ(size, (XYPair{401, 250}));
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(&size), 0);

  // Three sizes that must not become a request: one equal to the current page, a negative one and
  // one far too large for a page.
  window_event(SDL_WINDOWEVENT_RESIZED, 640, 400);  // the current page size
  window_event(SDL_WINDOWEVENT_RESIZED, -4, 400);   // sizes no window has
  window_event(SDL_WINDOWEVENT_RESIZED, 2000000000, 400);
  pump();
  EXPECT_EQ(GFX_SDL2_GET_RESIZE(&size), 0);
}

TEST_F(GfxSdl2InputTest, CursorVisibility) {
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);  // default while windowed
  // 0 hides the cursor, -1 shows it, and -2 follows the mode: shown in a window, hidden in full
  // screen.
  IO_SDL2_SETMOUSEVISIBILITY(0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  IO_SDL2_SETMOUSEVISIBILITY(-1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  GFX_SDL2_SETWINDOWED(0);
  IO_SDL2_SETMOUSEVISIBILITY(-2);  // default: hidden in full screen
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(gfx_sdl2_status().cursor_visibility, -2);
}

TEST_F(GfxSdl2InputTest, ClipboardMembers) {
  IO_SDL2_SET_CLIPBOARD_TEXT("caf\xC3\xA9");
  char* text = IO_SDL2_GET_CLIPBOARD_TEXT();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "caf\xC3\xA9");
  free(text);  // from malloc, as the engine frees it
  IO_SDL2_SET_CLIPBOARD_TEXT("");
  // An empty clipboard gives an empty string and not null, and that string has to be freed as
  // well.
  text = IO_SDL2_GET_CLIPBOARD_TEXT();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  free(text);
}

TEST_F(GfxSdl2InputTest, FixedAnswersAndMembersThatDoNothing) {
  EXPECT_EQ(IO_SDL2_RUNNING_ON_CONSOLE(), 0);
  EXPECT_EQ(IO_SDL2_RUNNING_ON_OUYA(), 0);
  int32_t x = 1, y = 2, w = 3, b = 4;
  // These two calls leave their arguments alone; the state is delivered by IO_SDL2_MOUSEBITS and
  // IO_SDL2_KEYBITS instead.
  IO_SDL2_GETMOUSE(&x, &y, &w, &b);
  EXPECT_EQ((std::vector<int32_t>{x, y, w, b}), (std::vector<int32_t>{1, 2, 3, 4}));
  std::vector<int32_t> keys(128, 5);
  IO_SDL2_UPDATEKEYS(keys.data());
  EXPECT_EQ(keys, std::vector<int32_t>(128, 5));
  IO_SDL2_INIT();
  // Null outputs must be tolerated. There is nothing to compare here, and the test passes if the
  // calls return.
  IO_SDL2_KEYBITS(nullptr);
  IO_SDL2_MOUSEBITS(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// ---- Joysticks and game controllers

// A virtual device attached for the test's life.
class VirtualJoystick {
 public:
  // The device index can change when other devices come or go, so the instance id is fetched at
  // once and used from then on.
  VirtualJoystick(SDL_JoystickType type, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<uint16_t>(type);
    desc.naxes = static_cast<uint16_t>(axes);
    desc.nbuttons = static_cast<uint16_t>(buttons);
    desc.nhats = static_cast<uint16_t>(hats);
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index_, 0) << SDL_GetError();
    id_ = SDL_JoystickGetDeviceInstanceID(index_);
  }
  ~VirtualJoystick() { detach(); }
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  // Only while the backend has it open.
  SDL_Joystick* handle() const { return SDL_JoystickFromInstanceID(id_); }
  // SDL_JoystickFromInstanceID finds opened devices, so the backend must have read this joystick
  // once before a button, axis or hat can be set. The change reaches the backend with the next
  // pump.
  void button(int b, bool down) const { SDL_JoystickSetVirtualButton(handle(), b, down); }
  void axis(int a, int16_t v) const { SDL_JoystickSetVirtualAxis(handle(), a, v); }
  void hat(int h, uint8_t v) const { SDL_JoystickSetVirtualHat(handle(), h, v); }
  // Looks the device up again by its id because its index may have moved. A second call finds
  // nothing, so a test may detach early and the destructor does no harm.
  void detach() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }

 private:
  int index_ = -1;
  SDL_JoystickID id_ = -1;
};

IOJoystickState fresh_state() {
  IOJoystickState st{};
  // The caller announces the size of its structure before the call.
  st.structsize = 6;
  return st;
}

class GfxSdl2JoystickTest : public GfxSdl2InputTest {
 protected:
  void SetUp() override {
    GfxSdl2InputTest::SetUp();
    // Joysticks answer 3 and are not read without the focus, so these cases start with it.
    focus();
  }
  static void focus() {
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump();
  }
};

TEST_F(GfxSdl2JoystickTest, OutOfRangeAndMissingJoysticksAnswerNothing) {
  IOJoystickState st = fresh_state();
  // A value no device here would give; if it is still there afterwards, the call wrote nothing.
  // The numbers tried include both integer limits, since they come from the caller.
  st.buttons_down = 77;
  for (int32_t n : {-1, 8, 1000, INT32_MIN, INT32_MAX, 0}) {
    EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(n, &st), 1) << n;  // 0: no device at all
    EXPECT_EQ(st.buttons_down, 77) << n;
    EXPECT_EQ(st.info, nullptr) << n;
  }
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, nullptr), 1);

  VirtualJoystick joy(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(1, &st), 1);
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(8, &st), 1);
  // Events naming no open joystick, or a button no slot has, change nothing.
  SDL_Event ev{};
  ev.type = SDL_JOYBUTTONDOWN;
  ev.jbutton.which = -1;  // what empty slots hold
  ev.jbutton.button = 0;
  push(ev);
  ev.type = SDL_CONTROLLERBUTTONDOWN;
  ev.cbutton.which = -1;
  push(ev);
  pump();
  // The pushed events carried -1, which must not match an empty slot. The joystick is opened by
  // this first read, and no press may be waiting in it.
  st = fresh_state();
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), -1);
  EXPECT_EQ(st.buttons_new, 0);
}

TEST_F(GfxSdl2JoystickTest, WithoutTheFocusNothingIsRead) {
  VirtualJoystick joy(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  pump();
  IOJoystickState st = fresh_state();
  st.buttons_down = 77;
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), 3);
  EXPECT_EQ(st.buttons_down, 77);
  EXPECT_EQ(gfx_sdl2_status().open_joysticks, 0);  // not even opened
  focus();
  // The first read after the focus is back opens the device and answers -1; the next one is an
  // ordinary read with 0.
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), -1);
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), 0);
}

TEST_F(GfxSdl2JoystickTest, RawJoystickButtonsAxesAndHats) {
  VirtualJoystick joy(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 12, 1);
  IOJoystickState st = fresh_state();
  ASSERT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), -1);
  ASSERT_NE(st.info, nullptr);
  EXPECT_EQ(st.info->structsize, 9);
  EXPECT_EQ(st.info->is_gamecontroller, 0);
  EXPECT_EQ(st.info->num_buttons, 12);
  EXPECT_EQ(st.info->num_axes, 3);
  EXPECT_EQ(st.info->num_hats, 1);
  EXPECT_STREQ(st.info->name, "Virtual Joystick");
  EXPECT_GE(st.info->instance_id, 0);
  EXPECT_EQ(st.buttons_down, 0);

  // Button 11 is bit 11. Axes are scaled to -1000 to 1000, so 16384 gives 500, and both ends of
  // SDL's range must reach the full value although -32768 is one step further out than 32767. In
  // the hat, left is bit 1 and up bit 4.
  joy.button(11, true);
  joy.axis(0, -32768);
  joy.axis(1, 32767);
  joy.axis(2, 16384);
  joy.hat(0, SDL_HAT_LEFTUP);
  pump();
  st = fresh_state();
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), 0);
  EXPECT_EQ(st.buttons_down, 1 << 11);  // joystick key 12
  EXPECT_EQ(st.buttons_new, 1 << 11);
  EXPECT_EQ(st.axes[0], -1000);
  EXPECT_EQ(st.axes[1], 1000);
  EXPECT_EQ(st.axes[2], 500);
  EXPECT_EQ(st.hats[0], 1 | 4);
  st = fresh_state();
  IO_SDL2_GET_JOYSTICK_STATE(0, &st);
  EXPECT_EQ(st.buttons_down, 1 << 11);
  EXPECT_EQ(st.buttons_new, 0);  // reported once

  // A press shorter than a tick still arrives as a new press.
  joy.button(3, true);
  pump();
  joy.button(3, false);
  joy.button(11, false);
  pump();
  st = fresh_state();
  IO_SDL2_GET_JOYSTICK_STATE(0, &st);
  EXPECT_EQ(st.buttons_down, 0);
  EXPECT_EQ(st.buttons_new, 1 << 3);
}

TEST_F(GfxSdl2JoystickTest, GameControllerButtonsAxesAndLoss) {
  VirtualJoystick pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  VirtualJoystick other(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);  // keeps the device count up
  IOJoystickState st = fresh_state();
  ASSERT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), -1);  // opened by this call
  ASSERT_NE(st.info, nullptr);
  EXPECT_EQ(st.info->is_gamecontroller, -1);
  EXPECT_GE(st.info->num_buttons, 24);
  EXPECT_LE(st.info->num_buttons, 32);
  EXPECT_GE(st.info->num_axes, 5);
  EXPECT_LE(st.info->num_axes, 8);
  EXPECT_EQ(log_count(" Opened as gamecontroller "), 1);

  // The buttons are set by their SDL controller names and must arrive at the engine's numbers: A
  // at bit 0, Up at bit 18 and the left shoulder at bit 9. Up on the pad is a button here, so the
  // hat stays 0.
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -16384);
  pump();
  st = fresh_state();
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), 0);
  const int32_t want = 1 << 0 | 1 << 18 | 1 << 9;  // keys 1 (A), 19 (Up), 10 (L1)
  EXPECT_EQ(st.buttons_down, want);
  EXPECT_EQ(st.buttons_new, want);  // from the controller's events, not the raw ones
  EXPECT_EQ(st.axes[4], 1000);
  EXPECT_EQ(st.axes[0], -500);
  EXPECT_EQ(st.hats[0], 0);

  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  pump();
  st = fresh_state();
  IO_SDL2_GET_JOYSTICK_STATE(0, &st);
  EXPECT_EQ(st.buttons_down, 1 << 18 | 1 << 9);  // replaced, not added to

  // The loss is reported by a single answer of 2, and the info is emptied with it: instance id -1
  // and no longer a controller.
  pad.detach();
  pump();
  st = fresh_state();
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), 2);
  EXPECT_EQ(log_count("Lost game controller Virtual Controller"), 1);
  ASSERT_NE(st.info, nullptr);
  EXPECT_EQ(st.info->instance_id, -1);
  EXPECT_EQ(st.info->is_gamecontroller, 0);
  st = fresh_state();
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), 0);  // read as a raw joystick from now on
  EXPECT_EQ(st.buttons_down, 0);
}

TEST_F(GfxSdl2JoystickTest, UnchangedStateIsLoggedOnceUnderInputDebugging) {
  VirtualJoystick joy(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 5, 1);
  GFX_SDL2_SETOPTION("input-debug", "");
  IOJoystickState st = fresh_state();
  IO_SDL2_GET_JOYSTICK_STATE(0, &st);
  // The second read finds the same state and must not log again. The five binary digits stand for
  // the five buttons with button 0 on the right, so button 2 shows as 00100.
  IO_SDL2_GET_JOYSTICK_STATE(0, &st);
  EXPECT_EQ(log_count("joy 0 buttons: 0b00000 axis0:      0 axis1:      0 hat0: 0x0"), 1);
  joy.button(2, true);
  pump();
  IO_SDL2_GET_JOYSTICK_STATE(0, &st);
  EXPECT_EQ(log_count("joy 0 buttons: 0b00100 axis0:"), 1);
}

TEST_F(GfxSdl2JoystickTest, CloseGivesUpEverySlot) {
  {
    VirtualJoystick joy(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    IOJoystickState st = fresh_state();
    ASSERT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), -1);
    joy.detach();  // the slot keeps its handle after the device is gone
    pump();
    EXPECT_EQ(gfx_sdl2_status().open_joysticks, 1);
  }
  // The device is already gone, but its slot is still open. Closing has to release that slot as
  // well, before the joystick subsystem stops.
  GFX_SDL2_CLOSE();
  EXPECT_EQ(gfx_sdl2_status().open_joysticks, 0);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  // A new start opens the new device afresh.
  ASSERT_EQ(init(), 1);
  // Closing cleared the focus, and without it the new device would not be opened. The 3 buttons
  // prove that nothing is left of the old one, which had 4.
  focus();
  VirtualJoystick again(SDL_JOYSTICK_TYPE_UNKNOWN, 1, 3, 0);
  IOJoystickState st = fresh_state();
  EXPECT_EQ(IO_SDL2_GET_JOYSTICK_STATE(0, &st), -1);
  EXPECT_EQ(st.info->num_buttons, 3);
}

// ---- A real window (run under xvfb-run by its own CTest entry)

TEST_F(GfxSdl2Test, PresentsToARealWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  EnvGuard x11{"SDL_VIDEODRIVER", "x11"};
  std::string info;
  ASSERT_EQ(init(&info), 1) << info;
  EXPECT_NE(info.find("Driver:x11"), std::string::npos) << info;
  GFX_SDL2_WINDOWTITLE("gfx_sdl2 test pattern");

  // Bands of the palette's colours, so the picture is easy to judge by eye;
  // single-pixel details in one corner catch scaling off by one pixel.
  Page page(320, 200, SF_8bit);
  // Outside the corner the page is a 16 by 16 grid: x / 20 and y / 13 both run from 0 to 15, so x
  // / 20 * 16 + y / 13 uses all 256 palette entries.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      page.surf->pixels8[y * 320 + x] =
          x < 64 && y < 40 ? pattern8(x, y) : static_cast<uint8_t>((x / 20) * 16 + y / 13);
  const RGBPalette pal = make_palette();
  RGBPalette p = pal;
  EXPECT_EQ(GFX_SDL2_PRESENT(page.surf, &p), -1);
  EXPECT_EQ(window_size(), (XYPair{640, 400}));

  Screen screen = read_screen();
  const char* outdir = std::getenv("TW_TEST_OUTPUT_DIR");
  // The folder comes from the environment; when that is unset or empty, the picture goes to the
  // current one.
  std::string png = (outdir && *outdir ? std::string(outdir) + "/" : std::string()) +
                    "gfx_sdl2_real_window.png";
  EXPECT_TRUE(write_png(screen, png)) << png;
  // Compared after the file is written, so the picture is there to look at when the comparison
  // fails.
  expect_zoomed(screen, page.surf, pal, 2);
}

// Xvfb has no window manager: the backend itself makes the full-screen
// window cover the display, and the window gets its size back after.
TEST_F(GfxSdl2Test, FullScreenFillsARealWindowWithoutAWindowManager) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  EnvGuard x11{"SDL_VIDEODRIVER", "x11"};
  std::string info;
  ASSERT_EQ(init(&info), 1) << info;
  Page page(320, 200, SF_8bit);
  const RGBPalette pal = make_palette();
  RGBPalette p = pal;
  GFX_SDL2_PRESENT(page.surf, &p);
  int dw = 0, dh = 0;
  SDL_DisplayMode mode;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  dw = mode.w;
  dh = mode.h;
  // On a display of exactly the window's size, a full-screen switch that did nothing would pass
  // unnoticed.
  ASSERT_NE((XYPair{dw, dh}), (XYPair{640, 400}));

  GFX_SDL2_SETWINDOWED(0);
  EXPECT_EQ(window_size(), (XYPair{dw, dh}));
  // Asks the server as well, through the default hook. SDL may believe that the window covers the
  // display when the server has left it small.
  EXPECT_EQ(default_gfx_sdl2_hooks.server_window_size(gfx_sdl2_window()), (XYPair{dw, dh}));
  GFX_SDL2_PRESENT(page.surf, &p);
  const Screen full = read_screen();
  ASSERT_EQ(full.size, (XYPair{dw, dh}));
  // The page's centre at the window's centre.
  EXPECT_EQ(full.at(dw / 2 + 1, dh / 2 + 1), expected_rgb(page.surf, pal, 160, 100));

  GFX_SDL2_SETWINDOWED(-1);
  EXPECT_EQ(window_size(), (XYPair{640, 400}));
  // Going back has to reach the server too, or a window the size of the display would stay on the
  // screen.
  EXPECT_EQ(default_gfx_sdl2_hooks.server_window_size(gfx_sdl2_window()), (XYPair{640, 400}));
  GFX_SDL2_PRESENT(page.surf, &p);
  Screen screen = read_screen();
  EXPECT_EQ(screen.size, (XYPair{640, 400}));
  expect_zoomed(screen, page.surf, pal, 2);
}

// On the X server too: the 960 by 600 window of zoom 3 would reach past the
// 1024 by 768 screen from where the first window opened, so it moves.
TEST_F(GfxSdl2Test, ZoomThatWouldRunPastARealScreenMovesTheWindowOnIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  EnvGuard x11{"SDL_VIDEODRIVER", "x11"};
  ASSERT_EQ(init(), 1);
  SDL_Rect area;
  // The wanted position, (1024 - 960) / 2 by (768 - 600) / 2 or 32,84, holds for this screen size
  // alone.
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &area), 0);
  ASSERT_EQ((XYPair{area.w, area.h}), (XYPair{1024, 768}));
  SDL_Window* window = gfx_sdl2_window();
  auto settled_position = [window] {
    int x = 0, y = 0;
    // Waits about 200 ms in all and pumps between the waits, because SDL learns the new position
    // from the server's events and would otherwise still report the old one.
    for (int i = 0; i < 20; ++i) {  // the server's answers come as events
      SDL_Delay(10);
      SDL_PumpEvents();
    }
    SDL_GetWindowPosition(window, &x, &y);
    return XYPair{x, y};
  };
  // From here zoom 3 would end at 192 + 960 = 1152, past the 1024 columns of the screen, so the
  // window has to move.
  SDL_SetWindowPosition(window, 192, 184);
  ASSERT_EQ(settled_position(), (XYPair{192, 184}));
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 3);
  EXPECT_EQ(default_gfx_sdl2_hooks.server_window_size(window), (XYPair{960, 600}));
  EXPECT_EQ(settled_position(), (XYPair{32, 84}));
}

}  // namespace
