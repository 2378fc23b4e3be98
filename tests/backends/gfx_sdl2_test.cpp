#include "backends/gfx_sdl2.h"

#include "backends/backends.h"
#include "engine/blit.h"
#include "engine/surface.h"
#include "os/os_posix.h"

#include "support/testutil.h"

#include <SDL.h>
#include <lodepng.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the guard's life.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A folder of the test's own, so that log lines of earlier tests in the same
// process don't count.
class FreshFolder {
 public:
  FreshFolder() {
    old_ = fs::current_path();
    std::string name = (old_ / "case.XXXXXX").string();
    if (mkdtemp(name.data())) fs::current_path(name);
  }
  ~FreshFolder() { fs::current_path(old_); }
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;

 private:
  fs::path old_;
};

int log_count(const std::string& text) {
  std::string log = read_file_bytes("g_debug.txt");
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// ---- Pages and palettes

// Neighbouring pixels differ, so a scaling off by one pixel shows.
uint8_t pattern8(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13); }
uint32_t pattern32(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((x * 3) & 255) << 16 |
         static_cast<uint32_t>((y * 5) & 255) << 8 | static_cast<uint32_t>((x + 2 * y) & 255);
}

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

uint32_t rgb(RGBcolor c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

// Owns a Surface made by the software procedures.
struct Page {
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
  void set(int x, int y) {
    if (surf->format == SF_8bit)
      surf->pixels8[y * surf->pitch + x] = pattern8(x, y);
    else
      surf->pixels32[y * surf->pitch + x].col = pattern32(x, y);
  }
};

// The colour a page pixel shows (8-bit pages through pal).
uint32_t expected_rgb(const Surface* surf, const RGBPalette& pal, int x, int y) {
  if (surf->format == SF_8bit) return rgb(pal.col[surf->pixels8[y * surf->pitch + x]]);
  return surf->pixels32[y * surf->pitch + x].col & 0xFFFFFF;
}

struct Screen {
  std::vector<uint32_t> pixels;
  XYPair size{0, 0};
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * size.x + x] & 0xFFFFFF; }
};

Screen read_screen() {
  Screen s;
  EXPECT_TRUE(gfx_sdl2_read_screen(s.pixels, s.size));
  return s;
}

// Window pixel (X, Y) shows page pixel (X / zoom, Y / zoom) and the output
// beyond the zoomed page is black; the first mismatch fails the test.
void expect_zoomed(const Screen& screen, const Surface* surf, const RGBPalette& pal, int zoom) {
  ASSERT_GE(screen.size.x, surf->width * zoom);
  ASSERT_GE(screen.size.y, surf->height * zoom);
  for (int y = 0; y < screen.size.y; ++y)
    for (int x = 0; x < screen.size.x; ++x) {
      bool inside = x < surf->width * zoom && y < surf->height * zoom;
      uint32_t want = inside ? expected_rgb(surf, pal, x / zoom, y / zoom) : 0;
      if (screen.at(x, y) != want) {
        ADD_FAILURE() << "window pixel " << x << "," << y << " is " << std::hex << screen.at(x, y)
                      << ", want " << want;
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
std::vector<CreateCall> create_calls;
int largest_window_side = 1 << 30;  // larger windows fail with "No video mode large enough"
const char* window_error = nullptr;  // every window fails with this text
int renderer_failures = 0;           // the first n renderers fail
int fullscreen_failures = 0;
bool slave = false;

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
SDL_Renderer* failing_create_renderer(SDL_Window* window, int index, uint32_t flags) {
  if (renderer_failures > 0) {
    --renderer_failures;
    SDL_SetError("no renderer for you");
    return nullptr;
  }
  return SDL_CreateRenderer(window, index, flags);
}
int failing_set_fullscreen(SDL_Window* window, uint32_t flags) {
  if (fullscreen_failures > 0) {
    --fullscreen_failures;
    SDL_SetError("the display said no");
    return -1;
  }
  return SDL_SetWindowFullscreen(window, flags);
}
bool is_slave() { return slave; }

int32_t init(std::string* info_out = nullptr, int32_t infolen = 511) {
  char info[512] = {};
  int32_t ok = GFX_SDL2_INIT(nullptr, "CLASSIC_PROGRAM_ICON", info, infolen);
  if (info_out) *info_out = info;
  return ok;
}

bool no_bug_report(const std::string&) { return false; }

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
    reset_gfx_sdl2_state();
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
  EXPECT_EQ(info.rfind("SDL 2.", 0), 0u) << info;
  EXPECT_NE(info.find(" joysticks) Driver:dummy (Drivers:"), std::string::npos) << info;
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
  EXPECT_EQ(create_calls[0].x, static_cast<int>(SDL_WINDOWPOS_UNDEFINED));
  EXPECT_EQ(create_calls[0].flags, 0u);
  EXPECT_NE(os_hooks.get_clipboard, nullptr);
  EXPECT_NE(os_hooks.screen_size, nullptr);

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
  ASSERT_EQ(init(&info, 5), 1);
  EXPECT_EQ(info, "SDL 2");
}

TEST_F(GfxSdl2Test, SdlThatCannotStartGivesTheReasonAndTheVersion) {
  EnvGuard bad{"SDL_VIDEODRIVER", "no-such-driver"};
  std::string info;
  EXPECT_EQ(init(&info), 0);
  EXPECT_EQ(info.rfind("Can't start SDL (gfx_sdl2): ", 0), 0u) << info;
  EXPECT_NE(info.find("\nSDL 2."), std::string::npos) << info;
  EXPECT_FALSE(gfx_sdl2_status().video_running);
}

TEST_F(GfxSdl2Test, TooLargeZoomIsLoweredStepByStepUntilAWindowOpens) {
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
    reset_gfx_sdl2_state();
    SetUp();
  }
}

TEST_F(GfxSdl2Test, RendererFailureFallsBackToTheSoftwareRendererOnce) {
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
  EXPECT_EQ(GFX_SDL2_SETOPTION("-input-debug", ""), 0);
  EXPECT_TRUE(gfx_sdl2_status().input_debugging);
  GFX_SDL2_SET_WINDOW_SIZE({320, 200}, 4);
  EXPECT_EQ(log_count("set_window_size 320,200 x4"), 1);
  GFX_SDL2_SETWINDOWED(0);
  EXPECT_EQ(log_count("setwindowed 0"), 1);
}

TEST_F(GfxSdl2Test, DescribeOptionsText) {
  EXPECT_STREQ(GFX_SDL2_DESCRIBE_OPTIONS(),
               "-z -zoom [1...16]   Scale screen to 1,2, ... up to 16x normal size (2x default)\r\n"
               "-s -smooth          Enable smoothing filter for zoom modes (default off)");
}

// ---- Presentation

TEST_F(GfxSdl2Test, PresentsPagesAtZoomOneAndThree) {
  struct Case {
    SurfaceFormat format;
    int zoom;
  };
  const Case cases[] = {{SF_8bit, 1}, {SF_8bit, 3}, {SF_32bit, 1}, {SF_32bit, 3}};
  const RGBPalette pal = make_palette();
  for (const Case& c : cases) {
    SCOPED_TRACE((c.format == SF_8bit ? "8-bit zoom " : "32-bit zoom ") + std::to_string(c.zoom));
    ASSERT_EQ(init(), 1);
    GFX_SDL2_SET_WINDOW_SIZE({320, 200}, c.zoom);
    EXPECT_FALSE(gfx_sdl2_status().resize_pending);  // the page size did not change
    Page page(320, 200, c.format);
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
      surfaceDestroy_SW(&view);
      reset_gfx_sdl2_state();
      SetUp();
    }
  }
}

TEST_F(GfxSdl2Test, SmoothingAtZoomSixUsesATextureOfThreeTimesThePage) {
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
  Surface empty{};
  EXPECT_EQ(GFX_SDL2_PRESENT(&empty, nullptr), 0);
  Page wide(10000, 2, SF_8bit);  // 20000 window pixels wide at zoom 2
  EXPECT_EQ(GFX_SDL2_PRESENT(wide.surf, nullptr), 0);
  EXPECT_EQ(log_count("gfx_sdl2_present: can't show a page of 10000,2 at zoom 2"), 1);
  EXPECT_EQ(gfx_sdl2_status().framesize, (XYPair{320, 200}));
}

TEST_F(GfxSdl2Test, PresentWithoutAWindowFailsAtTheLock) {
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
  GFX_SDL2_SETPAL(pal.col);
  EXPECT_EQ(log_count("gfx_sdl2_setpal called after a 32bit present"), 1);
  Page page(320, 200, SF_32bit);
  GFX_SDL2_PRESENT(page.surf, nullptr);
  GFX_SDL2_SETPAL(pal.col);
  EXPECT_EQ(log_count("gfx_sdl2_setpal called after a 32bit present"), 2);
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
  EXPECT_DOUBLE_EQ(ratio, 3.2);
  EXPECT_EQ(origin, (XYPair{0, 64}));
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
  // The window keeps its size; the page is drawn at zoom 2 in its top-left
  // corner and the rest stays black.
  GFX_SDL2_PRESENT(page.surf, &p);
  expect_zoomed(read_screen(), page.surf, pal, 2);
}

TEST_F(GfxSdl2Test, RefusedFullScreenSwitchIsShownAndChangesNothing) {
  ASSERT_EQ(init(), 1);
  fullscreen_failures = 1;
  GFX_SDL2_SETWINDOWED(0);
  EXPECT_TRUE(gfx_sdl2_status().windowed);
  EXPECT_EQ(GFX_SDL2_GETWINDOWSTATE()->fullscreen, 0);
  EXPECT_EQ(log_count("ERROR: Could not toggle fullscreen mode: the display said no"), 1);
}

TEST_F(GfxSdl2Test, FullScreenChosenBeforeStartOpensAFullScreenWindow) {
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

  EXPECT_EQ(GFX_SDL2_SET_RESIZABLE(0, 50, 50), 0);
  SDL_GetWindowMinimumSize(gfx_sdl2_window(), &w, &h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{10, 10}));
  EXPECT_FALSE(gfx_sdl2_status().resizable);
}

TEST_F(GfxSdl2Test, ResizableBeforeStartOnlyStoresTheFlag) {
  EXPECT_EQ(GFX_SDL2_SET_RESIZABLE(-1, 50, 60), -1);
  EXPECT_EQ(gfx_sdl2_status().min_window_size, (XYPair{10, 10}));
  ASSERT_EQ(init(), 1);
  ASSERT_EQ(create_calls.size(), 1u);
  EXPECT_EQ(create_calls[0].flags, static_cast<uint32_t>(SDL_WINDOW_RESIZABLE));
}

TEST_F(GfxSdl2Test, WindowStateTitleAndFixedAnswers) {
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
  get_screen_size(w, h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{1024, 768}));

  EXPECT_EQ(os_set_clipboard_text(nullptr, "caf\xC3\xA9 line\nnext"), 0);
  char* text = os_get_clipboard_text(nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "caf\xC3\xA9 line\nnext");
  free(text);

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
  GFX_SDL2_GET_SCREEN_SIZE(&w, &h);
  EXPECT_EQ((XYPair{w, h}), (XYPair{0, 0}));
  EXPECT_EQ(log_count("SDL_GetDisplayUsableBounds: "), 1);
}

// ---- The backend table

TEST_F(GfxSdl2Test, SetprocptrsFillsTheGraphicsMembersAndLeavesInputAlone) {
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  auto keybits_default = io_keybits;
  auto clipboard_default = io_get_clipboard_text;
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
  EXPECT_EQ(gfx_Initialize, nullptr);
  EXPECT_EQ(gfx_setdebugfunc, nullptr);
  EXPECT_EQ(gfx_printchar, nullptr);
  EXPECT_EQ(io_readjoysane, nullptr);
  EXPECT_EQ(io_keybits, keybits_default);
  EXPECT_EQ(io_get_clipboard_text, clipboard_default);
  reset_backends_state();
}

TEST_F(GfxSdl2Test, StartsThroughTheBackendLayer) {
  gfx_sdl2_load = &GFX_SDL2_SETPROCPTRS;
  GfxBackendInfo* sdl2 = LOOKUP_GFX_BACKEND("sdl2");
  ASSERT_NE(sdl2, nullptr);
  ASSERT_TRUE(LOAD_BACKEND(sdl2));
  char info[512] = {};
  ASSERT_NE(gfx_init(nullptr, "CLASSIC_PROGRAM_ICON", info, 511), 0);
  Page page(320, 200, SF_32bit);
  EXPECT_NE(gfx_present(page.surf, nullptr), 0);
  EXPECT_EQ(gfx_getwindowstate()->windowsize, (XYPair{640, 400}));
  gfx_close();
  EXPECT_FALSE(gfx_sdl2_status().video_running);
  reset_backends_state();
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
  std::string png = (outdir && *outdir ? std::string(outdir) + "/" : std::string()) +
                    "gfx_sdl2_real_window.png";
  EXPECT_TRUE(write_png(screen, png)) << png;
  expect_zoomed(screen, page.surf, pal, 2);
}

}  // namespace
