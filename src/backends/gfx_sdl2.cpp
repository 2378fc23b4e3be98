// The SDL2 backend's start-up, window, presentation, window state and options, and
// its set-procedures routine and inspection.
#include "backends/gfx_sdl2.h"

#include "backends/gfx_sdl2_internal.h"
#include "gfx/blit.h"
#include "os/debug.h"
#include "os/os_posix.h"
#include "util/strings.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace gfx_sdl2;

namespace gfx_sdl2 {

// ===========================================================================
// Start-up, window and presentation: module state
// ===========================================================================

// SDL refuses windows above this many pixels per side; page sizes are bounded
// so that page size times zoom stays within it.
constexpr int64_t kMaxWindowSide = 16384;

constexpr uint32_t kRedMask = 0xFF0000, kGreenMask = 0xFF00, kBlueMask = 0xFF,
                   kAlphaMask = 0xFF000000;

SDL_Window* mainwindow = nullptr;
SDL_Renderer* mainrenderer = nullptr;
SDL_Texture* maintexture = nullptr;  // ARGB8888, streaming, buffer size
SDL_Palette* sdlpalette = nullptr;   // 256 colours for 8-bit pages
// The same colours as opaque ARGB words: what 8-bit pages are converted with.
uint32_t palette_argb[256] = {};
// Page-wrapping surface: 8- or 32-bit, buffer size, kept between presents.
SDL_Surface* wrapsurf = nullptr;

XYPair framesize{0, 0};  // page size in pixels; 320x200 from gfx_init on
int32_t zoom = 2;        // window pixels per page pixel, 1..16
bool windowed = true;    // false: desktop-size full screen
bool resizable = false;
XYPair min_window_size{10, 10};  // smallest page size a user resize may give
int32_t smooth = 0;              // 0/1
int32_t smoothzoom = 2;          // software upscale with smooth: zoom up to 4, else 3
// Written by gfx_set_window_size and (with input) by user resizes, taken by
// gfx_get_resize: the page size packed into one word so it is read whole.
std::atomic<uint64_t> resize_request{0};
std::atomic<bool> resize_pending{false};
bool recenter_pending = false;
float safe_zone_margin = 0.0f;
int32_t last_bitdepth = 0;  // 8 or 32: depth of the last page presented
std::string current_title;
WindowState window_state{};
bool debugging_io = false;  // the engine's input debugging is on
XYPair user_resized_page{0, 0};
// Where the program last put the window (its client area, as SDL reports it):
// where SDL placed it at creation, or where a size change moved it.
XYPair placed_at{0, 0};
bool placed_known = false;

uint64_t pack_size(XYPair size) {
  return static_cast<uint64_t>(static_cast<uint32_t>(size.x)) << 32 |
         static_cast<uint32_t>(size.y);
}
XYPair unpack_size(uint64_t word) {
  return {static_cast<int32_t>(static_cast<uint32_t>(word >> 32)),
          static_cast<int32_t>(static_cast<uint32_t>(word))};
}

std::string bool_text(bool value) { return value ? "-1" : "0"; }
std::string size_text(XYPair size) { return std::to_string(size.x) + "," + std::to_string(size.y); }

// context + " " + message + ": " + the SDL error, as an error line of the log.
void LOG_ERROR(const std::string& message, const std::string& context) {
  DEBUGERROR(context + " " + message + ": " + SDL_GetError());
}

XYPair GET_BUFFERSIZE() { return smooth ? framesize * smoothzoom : framesize; }

// The page size is not negative and, times z, within SDL's window limit.
bool window_fits(XYPair size, int32_t z) {
  return size.x >= 0 && size.y >= 0 && static_cast<int64_t>(size.x) * z <= kMaxWindowSide &&
         static_cast<int64_t>(size.y) * z <= kMaxWindowSide;
}

// ---------------------------------------------------------------------------
// Default hooks

bool not_slave() { return false; }
SDL_Window* sdl_create_window(const char* title, int x, int y, int w, int h, uint32_t flags) {
  return SDL_CreateWindow(title, x, y, w, h, flags);
}
SDL_Renderer* sdl_create_renderer(SDL_Window* window, int index, uint32_t flags) {
  return SDL_CreateRenderer(window, index, flags);
}
int sdl_set_window_fullscreen(SDL_Window* window, uint32_t flags) {
  return SDL_SetWindowFullscreen(window, flags);
}
uint32_t sdl_get_relative_mouse_state(int* x, int* y) { return SDL_GetRelativeMouseState(x, y); }

constexpr GfxSdl2Hooks kDefaultHooks{
    .running_as_slave = &not_slave,
    .CreateWindow = &sdl_create_window,
    .CreateRenderer = &sdl_create_renderer,
    .SetWindowFullscreen = &sdl_set_window_fullscreen,
    .GetRelativeMouseState = &sdl_get_relative_mouse_state,
    .server_window_size = &server_window_size,
    .place_server_window = &place_server_window,
};

// ---------------------------------------------------------------------------
// OS-layer hooks: screen metrics and the clipboard while the backend runs

bool os_screen_size(int32_t& width, int32_t& height) {
  SDL_Rect r;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayBounds(0, &r) != 0) return false;
  width = r.w;
  height = r.h;
  return true;
}

bool os_usable_area(int32_t& width, int32_t& height, std::string& why) {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) {
    why = std::string("SDL_GetDisplayUsableBounds: ") + SDL_GetError();
    return false;
  }
  width = r.w;
  height = r.h;
  return true;
}

// SDL's copy is released with SDL_free; the caller gets one from malloc.
char* os_get_clipboard(void*) {
  char* text = SDL_GetClipboardText();
  if (!text) return nullptr;
  char* copy = text[0] ? strdup(text) : nullptr;
  SDL_free(text);
  return copy;
}

bool os_set_clipboard(void*, const char* text, std::string& why) {
  if (SDL_SetClipboardText(text ? text : "") != 0) {
    why = SDL_GetError();
    return false;
  }
  return true;
}

void install_os_hooks() {
  os_hooks.screen_size = &os_screen_size;
  os_hooks.usable_area = &os_usable_area;
  os_hooks.get_clipboard = &os_get_clipboard;
  os_hooks.set_clipboard = &os_set_clipboard;
}

// SDL turns SIGINT and SIGTERM into a quit request; a hang-up (the terminal
// closed, the session ended) asks the same, so the run still cleans up after
// itself. Taken only while SIGHUP has its default action: a parent's SIG_IGN
// (nohup) stays. Async-signal-safe: the request is one atomic store.
void hang_up_handler(int) { POST_TERMINATE_SIGNAL(); }
bool hang_up_taken = false;

void take_hang_up() {
  struct sigaction now{};
  if (hang_up_taken || sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
  struct sigaction sa{};
  sa.sa_handler = &hang_up_handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  hang_up_taken = sigaction(SIGHUP, &sa, nullptr) == 0;
}

void release_hang_up() {
  if (!hang_up_taken) return;
  signal(SIGHUP, SIG_DFL);
  hang_up_taken = false;
}

// Only the hooks that are still ours: another backend may have replaced them.
void remove_os_hooks() {
  if (os_hooks.screen_size == &os_screen_size) os_hooks.screen_size = default_os_hooks.screen_size;
  if (os_hooks.usable_area == &os_usable_area) os_hooks.usable_area = default_os_hooks.usable_area;
  if (os_hooks.get_clipboard == &os_get_clipboard)
    os_hooks.get_clipboard = default_os_hooks.get_clipboard;
  if (os_hooks.set_clipboard == &os_set_clipboard)
    os_hooks.set_clipboard = default_os_hooks.set_clipboard;
}

// ===========================================================================
// Window, renderer and texture
// ===========================================================================

// Windowed: the page at exactly zoom times its size in the top-left corner.
// Full screen: SDL scales the buffer to fit, centred, with black bars.
void SET_VIEWPORT() {
  if (!mainrenderer) return;
  if (windowed) {
    SDL_RenderSetLogicalSize(mainrenderer, 0, 0);
    SDL_Rect rect{0, 0, framesize.x * zoom, framesize.y * zoom};
    SDL_RenderSetViewport(mainrenderer, &rect);
  } else {
    XYPair buffer = GET_BUFFERSIZE();
    SDL_RenderSetLogicalSize(mainrenderer, buffer.x, buffer.y);
  }
}

XYPair sdl_window_size() {
  int w = 0, h = 0;
  if (mainwindow) SDL_GetWindowSize(mainwindow, &w, &h);
  return {w, h};
}

// SDL draws for the size it believes the window has. Without a window manager
// a switch to full screen leaves the window as it was while SDL believes it
// covers the desktop, and a switch back leaves SDL believing the desktop size:
// the picture then shows cut or shifted. So a window gets framesize times zoom
// again, and a full-screen window that the display server has not resized
// within a short wait (a window manager's turn) is placed over the display.
void FIT_WINDOW() {
  if (!mainwindow) return;
  if (windowed) {
    const XYPair want = framesize * zoom;
    if (sdl_window_size() != want || gfx_sdl2_hooks.server_window_size(mainwindow) != want)
      SDL_SetWindowSize(mainwindow, want.x, want.y);
  } else {
    XYPair real = gfx_sdl2_hooks.server_window_size(mainwindow);
    for (int i = 0; i < 20 && real != sdl_window_size(); ++i) {
      SDL_Delay(10);
      SDL_PumpEvents();
      real = gfx_sdl2_hooks.server_window_size(mainwindow);
    }
    const XYPair believed = sdl_window_size();
    if (real != believed) {
      SDL_Rect bounds{0, 0, believed.x, believed.y};
      const int display = SDL_GetWindowDisplayIndex(mainwindow);
      if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
        bounds.w = believed.x;
        bounds.h = believed.y;
      }
      DEBUGINFO("Full-screen window is " + size_text(real) + ", not " + size_text(believed) +
                ": placing it over the display");
      if (!gfx_sdl2_hooks.place_server_window(mainwindow, bounds.x, bounds.y, bounds.w, bounds.h))
        DEBUGINFO("Can't place the window: the video driver offers no way");
    }
  }
  SET_VIEWPORT();
}

bool RECREATE_SCREEN_TEXTURE() {
  if (!mainrenderer) return false;
  if (maintexture) SDL_DestroyTexture(maintexture);
  XYPair buffer = GET_BUFFERSIZE();
  maintexture = SDL_CreateTexture(mainrenderer, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, buffer.x, buffer.y);
  if (!maintexture) {
    LOG_ERROR("maintexture =0", "RECREATE_SCREEN_TEXTURE");
    return false;
  }
  return true;
}

void destroy_renderer_and_window() {
  if (mainrenderer) SDL_DestroyRenderer(mainrenderer);  // takes the texture with it
  mainrenderer = nullptr;
  maintexture = nullptr;
  if (mainwindow) {
    SDL_DestroyWindow(mainwindow);
    window_destroyed();
  }
  mainwindow = nullptr;
}

void remember_placement() {
  int x = 0, y = 0;
  SDL_GetWindowPosition(mainwindow, &x, &y);
  placed_at = {x, y};
  placed_known = true;
}

bool RECREATE_WINDOW() {
  destroy_renderer_and_window();

  uint32_t flags = 0;
  if (resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

  int pos = SDL_WINDOWPOS_UNDEFINED;
  if (recenter_pending && !gfx_sdl2_hooks.running_as_slave()) pos = SDL_WINDOWPOS_CENTERED;
  recenter_pending = false;

  while (true) {
    XYPair size = framesize * zoom;
    DEBUGINFO("setvideomode zoom=" + std::to_string(zoom) + " w*h = " + size_text(size));
    mainwindow =
        gfx_sdl2_hooks.CreateWindow(current_title.c_str(), pos, pos, size.x, size.y, flags);
    if (mainwindow) break;
    std::string err = SDL_GetError();
    if (zoom > 1 && err.find("No video mode large enough") != std::string::npos) {
      DEBUGINFO("Failed to open display (windowed = " + bool_text(windowed) +
                ") (retrying with smaller zoom): " + err);
      zoom--;
      continue;
    }
    DEBUGINFO("Failed to open display (windowed = " + bool_text(windowed) + "): " + err);
    return false;
  }
  window_created();
  remember_placement();

  mainrenderer = gfx_sdl2_hooks.CreateRenderer(mainwindow, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!mainrenderer) {
    LOG_ERROR("SDL_CreateRenderer failed; falling back to software renderer", "");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    mainrenderer = gfx_sdl2_hooks.CreateRenderer(mainwindow, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!mainrenderer) {
      LOG_ERROR("mainrenderer =0", "RECREATE_WINDOW");
      return false;
    }
  }

  FIT_WINDOW();
  if (!RECREATE_SCREEN_TEXTURE()) return false;
  UPDATE_MOUSE_VISIBILITY();
  return true;
}

// Destroys the renderer (with the texture), the window, the page-wrapping
// surface and the palette, and quits SDL's video subsystem.
void QUIT_VIDEO_SUBSYSTEM() {
  destroy_renderer_and_window();
  if (wrapsurf) SDL_FreeSurface(wrapsurf);
  wrapsurf = nullptr;
  if (sdlpalette) SDL_FreePalette(sdlpalette);
  sdlpalette = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// What gfx_close shuts down, also used when a start fails half-way.
void shut_down_sdl() {
  remove_os_hooks();
  release_hang_up();
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) QUIT_JOYSTICK_SUBSYSTEM();
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    QUIT_VIDEO_SUBSYSTEM();
    // The audio layer may still hold SDL.
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

}  // namespace gfx_sdl2

namespace {
// after's corner for the centre of before; halves truncated, so growing and
// shrinking back ends where it began.
XYPair same_centre(RectType before, RectType after) {
  return {static_cast<int32_t>(before.x + (int64_t{before.wide} - after.wide) / 2),
          static_cast<int32_t>(before.y + (int64_t{before.high} - after.high) / 2)};
}
}  // namespace

XYPair window_position_after_resize(RectType before, RectType after, RectType usable, bool placed_by_program) {
  auto inside = [&usable](const RectType& r) {
    return r.x >= usable.x && r.y >= usable.y && int64_t{r.x} + r.wide <= int64_t{usable.x} + usable.wide &&
           int64_t{r.y} + r.high <= int64_t{usable.y} + usable.high;
  };
  RectType kept = after;
  if (placed_by_program) {
    const XYPair corner = same_centre(before, after);
    kept.x = corner.x;
    kept.y = corner.y;
  }
  if (inside(kept) || !inside(before)) return {kept.x, kept.y};
  auto centred = [](int32_t start, int32_t room, int32_t length) {
    return static_cast<int32_t>(start + std::max<int64_t>(0, (int64_t{room} - length) / 2));
  };
  return {centred(usable.x, usable.wide, after.wide), centred(usable.y, usable.high, after.high)};
}

namespace gfx_sdl2 {

// The decorations a window manager adds around the window (none without one).
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};
Borders window_borders() {
  Borders b;
  if (SDL_GetWindowBordersSize(mainwindow, &b.top, &b.left, &b.bottom, &b.right) != 0) b = Borders{};
  return b;
}

// After the engine changed the window's size (before: its size until then):
// a window still where the program put it (give or take what a window manager
// shifts it by for its decorations) keeps its centre, one the user moved keeps
// its corner; either is centred in its display's usable area again when it
// would now run past it.
void place_window_after_resize(XYPair before) {
  if (!mainwindow || !windowed || gfx_sdl2_hooks.running_as_slave()) return;
  int display = SDL_GetWindowDisplayIndex(mainwindow);
  if (display < 0) display = 0;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(mainwindow, &x, &y);
  const Borders b = window_borders();
  const bool by_program = placed_known && std::abs(x - placed_at.x) <= b.left + b.right &&
                          std::abs(y - placed_at.y) <= b.top + b.bottom;
  const XYPair after = framesize * zoom;
  const RectType old_frame{x - b.left, y - b.top, before.x + b.left + b.right, before.y + b.top + b.bottom};
  const RectType new_frame{x - b.left, y - b.top, after.x + b.left + b.right, after.y + b.top + b.bottom};
  const RectType usable{area.x, area.y, area.w, area.h};
  const XYPair place = window_position_after_resize(old_frame, new_frame, usable, by_program);
  if (place == XYPair{new_frame.x, new_frame.y}) return;
  const XYPair moved_to{place.x + b.left, place.y + b.top};
  if (by_program && place == same_centre(old_frame, new_frame))
    DEBUGINFO("Window of " + size_text(after) + " at " + size_text({x, y}) + " kept centred: " + size_text(moved_to));
  else
    DEBUGINFO("Window of " + size_text(after) + " at " + size_text({x, y}) + " runs past the usable area " +
              size_text({area.w, area.h}) + ": centred");
  SDL_SetWindowPosition(mainwindow, moved_to.x, moved_to.y);
  placed_at = moved_to;
  placed_known = true;
}

// Page size and zoom take effect: window, viewport and texture follow. A
// change the user didn't make by resizing keeps the window on the screen.
void SET_WINDOW_SIZE(XYPair size, int32_t newzoom, bool keep_on_screen = true) {
  const XYPair before = sdl_window_size();
  framesize = size;
  zoom = newzoom;
  smoothzoom = newzoom <= 4 ? newzoom : 3;
  if (debugging_io)
    DEBUGINFO("set_window_size " + size_text(size) + " x" + std::to_string(newzoom));
  if (resizable && mainwindow) {
    XYPair minimum = min_window_size * zoom;
    SDL_SetWindowMinimumSize(mainwindow, minimum.x, minimum.y);
  }
  if (mainwindow) {
    SDL_SetWindowSize(mainwindow, framesize.x * zoom, framesize.y * zoom);
    if (keep_on_screen) place_window_after_resize(before);
    SET_VIEWPORT();
    RECREATE_SCREEN_TEXTURE();
  }
}

// ===========================================================================
// Presentation and the palette
// ===========================================================================

// The 256 engine colours (b, g, r, a) into sdlpalette and palette_argb. The
// alpha given to SDL is 0 and has no effect, since the texture does not blend.
void SET_PALETTE(const RGBcolor* pal) {
  if (!pal) return;
  SDL_Color colors[256];
  for (int i = 0; i < 256; ++i) {
    colors[i] = SDL_Color{pal[i].r, pal[i].g, pal[i].b, 0};
    palette_argb[i] = kAlphaMask | static_cast<uint32_t>(pal[i].r) << 16 |
                      static_cast<uint32_t>(pal[i].g) << 8 | pal[i].b;
  }
  if (sdlpalette) SDL_SetPaletteColors(sdlpalette, colors, 0, 256);
}

// One row of 8-bit indices through the table: four indices read at once, two
// pixels stored at once. (Gathers and wider batches were no faster: the table
// lookups are what it waits for.)
void convert_row8(const uint8_t* src, uint32_t* dest, int32_t width, const uint32_t* table) {
  int32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= width; x += 4) {
      uint32_t idx;
      std::memcpy(&idx, src + x, 4);
      const uint64_t p0 = table[idx & 255] | uint64_t{table[(idx >> 8) & 255]} << 32;
      const uint64_t p1 = table[(idx >> 16) & 255] | uint64_t{table[idx >> 24]} << 32;
      std::memcpy(dest + x, &p0, 8);
      std::memcpy(dest + x + 2, &p1, 8);
    }
  }
  for (; x < width; ++x) dest[x] = table[src[x]];
}

// Upload and show, or (for timing) upload only.
enum class Show { kYes, kUploadOnly };

// Uploads a buffer-sized image into the locked texture and shows it. srcsurf:
// the wrapping surface (8-bit pages, converted through palette_argb); raw and
// pitch (bytes): 32-bit pixels of rawsize, which must be the texture's size. Of
// an 8-bit surface the part that lies within the texture is converted.
bool PRESENT_INTERNAL2(SDL_Surface* srcsurf, const void* raw, XYPair rawsize, int32_t pitch,
                       int32_t bitdepth, Show show = Show::kYes) {
  bool ok = true;
  int texw = 0, texh = 0;
  void* texpixels = nullptr;
  int texpitch = 0;
  if (!maintexture || SDL_QueryTexture(maintexture, nullptr, nullptr, &texw, &texh) != 0 ||
      SDL_LockTexture(maintexture, nullptr, &texpixels, &texpitch) != 0) {
    LOG_ERROR("SDL_LockTexture(maintexture, 0, @texpixels, @texpitch)", "PRESENT_INTERNAL2");
    return false;
  }

  if (bitdepth == 8) {
    if (!srcsurf) {
      DEBUGERROR("PRESENT_INTERNAL2: no page-wrapping surface");
      ok = false;
    } else {
      if (SDL_SetSurfacePalette(srcsurf, sdlpalette) != 0)
        LOG_ERROR("SDL_SetSurfacePalette(srcsurf, sdlpalette)", "PRESENT_INTERNAL2");
      XYPair size{srcsurf->w < texw ? srcsurf->w : texw, srcsurf->h < texh ? srcsurf->h : texh};
      sdl2_page_to_argb(srcsurf->pixels, srcsurf->pitch, size, 8, palette_argb, texpixels,
                        texpitch);
    }
  } else if (rawsize.x != texw || rawsize.y != texh) {
    // Never read past the page: the texture always has the buffer size.
    DEBUGERROR("PRESENT_INTERNAL2: texture is " + size_text({texw, texh}) + " but the image is " +
               size_text(rawsize));
    ok = false;
  } else {
    sdl2_page_to_argb(raw, pitch, rawsize, 32, nullptr, texpixels, texpitch);
  }

  SDL_UnlockTexture(maintexture);
  if (show == Show::kUploadOnly) return ok;
  SDL_RenderClear(mainrenderer);
  if (SDL_RenderCopy(mainrenderer, maintexture, nullptr, nullptr) != 0) {
    LOG_ERROR("SDL_RenderCopy(mainrenderer, maintexture, 0, 0 )", "PRESENT_INTERNAL2");
    ok = false;
  }
  SDL_RenderPresent(mainrenderer);  // waits for the display refresh (vsync renderer)
  UPDATE_STATE();
  return ok;
}

// raw: size.x * size.y pixels of bitdepth 8 or 32, rows rowpitch pixels apart.
bool PRESENT_INTERNAL(const void* raw, XYPair size, int32_t rowpitch, int32_t bitdepth,
                      Show show = Show::kYes) {
  last_bitdepth = bitdepth;
  if (size != framesize) {
    const bool users_size = size == user_resized_page;
    if (users_size) user_resized_page = {0, 0};
    SET_WINDOW_SIZE(size, zoom, !users_size);
  }
  const int32_t bytespp = bitdepth == 32 ? 4 : 1;
  int32_t pitch = rowpitch * bytespp;  // bytes
  XYPair buffer = GET_BUFFERSIZE();

  // A texture left at another size (smoothing switched since the last resize)
  // is made again, so the image is never cut.
  int texw = 0, texh = 0;
  if (maintexture && SDL_QueryTexture(maintexture, nullptr, nullptr, &texw, &texh) == 0 &&
      (texw != buffer.x || texh != buffer.y))
    RECREATE_SCREEN_TEXTURE();

  const bool need_wrap = smooth || bitdepth == 8;
  if (need_wrap) {
    if (wrapsurf && (wrapsurf->w != buffer.x || wrapsurf->h != buffer.y ||
                     wrapsurf->format->BitsPerPixel != bitdepth)) {
      SDL_FreeSurface(wrapsurf);
      wrapsurf = nullptr;
    }
    if (!wrapsurf) {
      if (bitdepth == 32)
        wrapsurf = SDL_CreateRGBSurface(0, buffer.x, buffer.y, 32, kRedMask, kGreenMask, kBlueMask,
                                        kAlphaMask);
      else
        wrapsurf = SDL_CreateRGBSurface(0, buffer.x, buffer.y, 8, 0, 0, 0, 0);
      if (!wrapsurf) {
        debugc(errDie,
               std::string("present_internal: Failed to allocate page wrapping surface, ") +
                   SDL_GetError());
        return false;  // not reached: level 11 ends the program
      }
    }
  }

  if (smooth) {
    // The smooth zoom reads packed rows.
    std::vector<uint8_t> packed;
    const uint8_t* src = static_cast<const uint8_t*>(raw);
    if (rowpitch != size.x) {
      const size_t rowbytes = static_cast<size_t>(size.x) * bytespp;
      packed.resize(rowbytes * size.y);
      for (int32_t y = 0; y < size.y; ++y)
        std::memcpy(packed.data() + y * rowbytes, src + static_cast<size_t>(y) * pitch, rowbytes);
      src = packed.data();
    }
    const int32_t destpitch = wrapsurf->pitch / bytespp;
    if (bitdepth == 8)
      smoothzoom_8(src, static_cast<uint8_t*>(wrapsurf->pixels), size.x, size.y, destpitch,
                   smoothzoom, smooth, nullptr);
    else
      smoothzoom_32(reinterpret_cast<const RGBcolor*>(src), static_cast<RGBcolor*>(wrapsurf->pixels),
                    size.x, size.y, destpitch, smoothzoom, smooth, nullptr);
    raw = wrapsurf->pixels;
    pitch = wrapsurf->pitch;
    return PRESENT_INTERNAL2(wrapsurf, raw, buffer, pitch, bitdepth, show);
  }
  if (bitdepth == 8 &&
      SDL_ConvertPixels(size.x, size.y, SDL_PIXELFORMAT_INDEX8, raw, pitch, SDL_PIXELFORMAT_INDEX8,
                        wrapsurf->pixels, wrapsurf->pitch) != 0) {
    LOG_ERROR("SDL_ConvertPixels(INDEX8)", "PRESENT_INTERNAL");
    return false;
  }
  return PRESENT_INTERNAL2(wrapsurf, raw, size, pitch, bitdepth, show);
}

}  // namespace gfx_sdl2

// ===========================================================================
// Members: start-up and shut-down
// ===========================================================================

namespace {

// The user (or a test) named the video driver: SDL_VIDEODRIVER, which the hint reads.
bool video_driver_chosen() {
  const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return chosen && *chosen;
}

// SDL's drivers that draw into memory only.
bool driver_shows_nothing(const char* driver) {
  return std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

GfxSdl2Hooks gfx_sdl2_hooks = kDefaultHooks;
const GfxSdl2Hooks default_gfx_sdl2_hooks = kDefaultHooks;

int32_t GFX_SDL2_GETVERSION() { return 1; }

int32_t GFX_SDL2_INIT(GfxTerminateFn, const char*, char* info, int32_t infolen) {
  auto give_info = [&](const std::string& text) {
    if (!info || infolen <= 0) return;
    size_t n = text.size() < static_cast<size_t>(infolen) ? text.size() : infolen;
    std::memcpy(info, text.data(), n);
    info[n] = '\0';
  };

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_MAC_CTRL_CLICK_EMULATE_RIGHT_CLICK, "1");
  SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
  SDL_SetHint(SDL_HINT_RETURN_KEY_HIDES_IME, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

  SDL_version linked;
  SDL_GetVersion(&linked);
  std::string version = "SDL " + std::to_string(linked.major) + "." +
                        std::to_string(linked.minor) + "." + std::to_string(linked.patch);
  std::string infotext = version;

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    give_info(std::string("Can't start SDL (gfx_sdl2): ") + SDL_GetError() + "\n" + version);
    return 0;
  }

  const char* driver = SDL_GetCurrentVideoDriver();
  if (!video_driver_chosen() && driver && driver_shows_nothing(driver)) {
    // SDL fell back on a driver without a screen: the player would wait for
    // keys on a window nobody sees.
    const std::string why = std::string("no display: SDL could start only its \"") + driver +
                            "\" video driver, which shows nothing (set DISPLAY or WAYLAND_DISPLAY, or choose a "
                            "driver with SDL_VIDEODRIVER)";
    std::fprintf(stderr, "%s\n", why.c_str());
    give_info(why + "\n" + version);
    shut_down_sdl();
    return 0;
  }

  clear_key_state();
  SDL_GameControllerEventState(SDL_ENABLE);

  infotext += " (" + std::to_string(SDL_NumJoysticks()) + " joysticks) Driver:";
  infotext += driver ? driver : "";
  infotext += " (Drivers:";
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    infotext += std::string(" ") + (name ? name : "");
  }
  infotext += ")";

  framesize = {320, 200};

  sdlpalette = SDL_AllocPalette(256);
  if (!sdlpalette) {
    LOG_ERROR("sdlpalette =0", "GFX_SDL2_INIT");
    shut_down_sdl();
    return 0;
  }

  give_info(infotext);
  if (!RECREATE_WINDOW()) {
    shut_down_sdl();
    return 0;
  }
  install_os_hooks();
  take_hang_up();
  return 1;
}

void GFX_SDL2_CLOSE() { shut_down_sdl(); }

// ===========================================================================
// Members: presentation and the palette
// ===========================================================================

namespace gfx_sdl2 {

bool present_page(Surface* surf, RGBPalette* pal, Show show) {
  if (!surf || !surf->pixels || (surf->format != SF_8bit && surf->format != SF_32bit)) {
    DEBUGERROR("gfx_sdl2_present: no page to show");
    return false;
  }
  XYPair size{surf->width, surf->height};
  if (size.x < 1 || size.y < 1 || surf->pitch < size.x || !window_fits(size, zoom)) {
    DEBUGERROR("gfx_sdl2_present: can't show a page of " + size_text(size) + " at zoom " +
               std::to_string(zoom));
    return false;
  }
  const int32_t bitdepth = surf->format == SF_8bit ? 8 : 32;
  if (pal && bitdepth == 8) SET_PALETTE(pal->col);
  return PRESENT_INTERNAL(surf->pixels, size, surf->pitch, bitdepth, show);
}

}  // namespace gfx_sdl2

int32_t GFX_SDL2_PRESENT(Surface* surf, RGBPalette* pal) {
  bool ok = present_page(surf, pal, Show::kYes);
  UPDATE_STATE();
  return ok ? -1 : 0;
}

bool gfx_sdl2_upload_page(Surface* surf, RGBPalette* pal) {
  return present_page(surf, pal, Show::kUploadOnly);
}

void sdl2_page_to_argb(const void* src, int32_t srcpitch, XYPair size, int32_t bitdepth,
                       const uint32_t* table, void* dest, int32_t destpitch) {
  if (!src || !dest || size.x <= 0 || size.y <= 0) return;
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dest);
  if (bitdepth == 32) {
    const size_t rowbytes = static_cast<size_t>(size.x) * 4;
    if (srcpitch == destpitch && static_cast<size_t>(srcpitch) == rowbytes) {
      std::memcpy(d, s, rowbytes * size.y);
      return;
    }
    for (int32_t y = 0; y < size.y; ++y)
      std::memcpy(d + static_cast<ptrdiff_t>(y) * destpitch,
                  s + static_cast<ptrdiff_t>(y) * srcpitch, rowbytes);
  } else if (bitdepth == 8 && table) {
    for (int32_t y = 0; y < size.y; ++y)
      convert_row8(s + static_cast<ptrdiff_t>(y) * srcpitch,
                   reinterpret_cast<uint32_t*>(d + static_cast<ptrdiff_t>(y) * destpitch), size.x,
                   table);
  }
}

void GFX_SDL2_SETPAL(const RGBcolor* pal) {
  if (last_bitdepth == 8 && pal) {
    SET_PALETTE(pal);
    if (wrapsurf && wrapsurf->format->BitsPerPixel == 8)
      PRESENT_INTERNAL2(wrapsurf, wrapsurf->pixels, {wrapsurf->w, wrapsurf->h}, wrapsurf->pitch, 8);
  } else {
    DEBUGINFO("gfx_sdl2_setpal called after a 32bit present");
  }
  UPDATE_STATE();
}

int32_t GFX_SDL2_SCREENSHOT(const char*) { return 0; }

// ===========================================================================
// Members: window state, size and title
// ===========================================================================

void GFX_SDL2_SETWINDOWED(int32_t iswindow) {
  const bool want_window = iswindow != 0;
  if (!mainwindow) {
    // Before the start (the "-f" and "-w" options): the window is created so.
    windowed = want_window;
    return;
  }
  if (gfx_sdl2_hooks.SetWindowFullscreen(mainwindow,
                                         want_window ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    showerror((std::string("Could not toggle fullscreen mode: ") + SDL_GetError()).c_str(), false,
              false);
    return;
  }
  windowed = want_window;
  if (debugging_io) DEBUGINFO("setwindowed " + bool_text(windowed));
  FIT_WINDOW();
}

void GFX_SDL2_WINDOWTITLE(const char* title) {
  current_title = title ? title : "";
  if (SDL_WasInit(SDL_INIT_VIDEO) && mainwindow)
    SDL_SetWindowTitle(mainwindow, current_title.c_str());
}

WindowState* GFX_SDL2_GETWINDOWSTATE() {
  uint32_t flags = mainwindow ? SDL_GetWindowFlags(mainwindow) : 0;
  int w = 0, h = 0;
  if (mainwindow) SDL_GetWindowSize(mainwindow, &w, &h);
  window_state.structsize = 8;
  window_state.focused = mainwindow && window_has_focus() ? -1 : 0;
  window_state.minimised = flags & SDL_WINDOW_MINIMIZED ? -1 : 0;
  window_state.fullscreen = flags & SDL_WINDOW_FULLSCREEN ? -1 : 0;  // desktop or exclusive
  window_state.mouse_over = mainwindow && pointer_over_window() ? -1 : 0;
  window_state.windowsize = {w, h};
  window_state.zoom = zoom;
  return &window_state;
}

void GFX_SDL2_GET_SCREEN_SIZE(int32_t* wide, int32_t* high) {
  int32_t w = 0, h = 0;
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
    w = r.w;
    h = r.h;
  } else {
    DEBUGINFO(std::string("SDL_GetDisplayUsableBounds: ") + SDL_GetError());
  }
  if (wide) *wide = w;
  if (high) *high = h;
}

void GFX_SDL2_SET_WINDOW_SIZE(XYPair size, int32_t newzoom) {
  if (newzoom < 1 || newzoom > 16 || newzoom == zoom) return;
  if (!window_fits(size, newzoom) || (mainwindow && (size.x < 1 || size.y < 1))) {
    DEBUGERROR("gfx_sdl2_set_window_size: refused page size " + size_text(size) + " at zoom " +
               std::to_string(newzoom));
    return;
  }
  if (size != framesize) {
    resize_request.store(pack_size(size));
    resize_pending.store(true, std::memory_order_release);
  }
  GFX_SDL2_RECENTER_WINDOW_HINT();
  SET_WINDOW_SIZE(size, newzoom);
  reapply_mouserect();  // the confinement in window pixels follows the new scale
}

int32_t GFX_SDL2_SUPPORTS_VARIABLE_RESOLUTION() { return -1; }
int32_t GFX_SDL2_VSYNC_SUPPORTED() { return 0; }

int32_t GFX_SDL2_GET_RESIZE(XYPair* newsize) {
  if (!resize_pending.exchange(false, std::memory_order_acq_rel)) return 0;
  XYPair size = unpack_size(resize_request.load());
  if (newsize) *newsize = size;
  return -1;
}

int32_t GFX_SDL2_SET_RESIZABLE(int32_t enable, int32_t min_wide, int32_t min_high) {
  resizable = enable != 0;
  if (mainwindow) {
    if (resizable) {
      // Bounded so that the window minimum stays a size SDL accepts.
      const int32_t most = static_cast<int32_t>(kMaxWindowSide / zoom);
      min_window_size = BOUND(LARGE(XYPair{5, 5}, XYPair{min_wide, min_high}), XYPair{5, 5},
                              XYPair{most, most});
      XYPair minimum = min_window_size * zoom;
      SDL_SetWindowMinimumSize(mainwindow, minimum.x, minimum.y);
    } else {
      SDL_SetWindowMinimumSize(mainwindow, 10, 10);
    }
    SDL_SetWindowResizable(mainwindow, resizable ? SDL_TRUE : SDL_FALSE);
  }
  return resizable ? -1 : 0;
}

void GFX_SDL2_RECENTER_WINDOW_HINT() {
  DEBUGINFO("recenter_window_hint()");
  recenter_pending = true;
}

float GFX_SDL2_GET_SAFE_ZONE_MARGIN() { return safe_zone_margin; }
void GFX_SDL2_SET_SAFE_ZONE_MARGIN(float margin) { safe_zone_margin = margin; }
int32_t GFX_SDL2_SUPPORTS_SAFE_ZONE_MARGIN() { return 0; }

// ===========================================================================
// Members: options
// ===========================================================================

int32_t GFX_SDL2_SETOPTION(const char* name, const char* value) {
  const std::string opt = name ? name : "";
  const char* arg = value ? value : "";
  // The engine passes its input-debugging switch on to the backend.
  if (opt == "-input-debug" || opt == "input-debug" || opt == "debug-input") {
    debugging_io = true;
    return 0;
  }
  const int32_t n = STR2INT(arg, -1);
  if (opt == "zoom" || opt == "z") {
    GFX_SDL2_SET_WINDOW_SIZE(framesize, n);
  } else if (opt == "smooth" || opt == "s") {
    smooth = n == 1 || n == -1 ? 1 : 0;
  } else {
    return 0;
  }
  return PARSE_INT(arg, nullptr) ? 2 : 1;
}

const char* GFX_SDL2_DESCRIBE_OPTIONS() {
  return TW_ZOOM_OPTION_HELP
         "-s -smooth          Enable smoothing filter for zoom modes (default off)";
}

// ===========================================================================
// Page geometry
// ===========================================================================

void image_origin_and_ratio(XYPair windowsize, XYPair pagesize, XYPair& origin, double& ratio) {
  if (pagesize.x <= 0 || pagesize.y <= 0) {
    origin = {0, 0};
    ratio = 1.0;
    return;
  }
  const double rx = static_cast<double>(windowsize.x) / pagesize.x;
  const double ry = static_cast<double>(windowsize.y) / pagesize.y;
  ratio = rx < ry ? rx : ry;
  origin = (windowsize - pagesize * ratio) / 2.0;
}

void GET_IMAGE_ORIGIN_AND_RATIO(XYPair& origin, double& ratio) {
  int w = 0, h = 0;
  if (mainwindow) SDL_GetWindowSize(mainwindow, &w, &h);
  image_origin_and_ratio({w, h}, framesize, origin, ratio);
}

// ===========================================================================
// The backend table
// ===========================================================================

bool GFX_SDL2_SETPROCPTRS() {
  gfx_getversion = &GFX_SDL2_GETVERSION;
  gfx_init = &GFX_SDL2_INIT;
  gfx_close = &GFX_SDL2_CLOSE;
  gfx_setpal = &GFX_SDL2_SETPAL;
  gfx_screenshot = &GFX_SDL2_SCREENSHOT;
  gfx_setwindowed = &GFX_SDL2_SETWINDOWED;
  gfx_windowtitle = &GFX_SDL2_WINDOWTITLE;
  gfx_getwindowstate = &GFX_SDL2_GETWINDOWSTATE;
  gfx_get_screen_size = &GFX_SDL2_GET_SCREEN_SIZE;
  gfx_set_window_size = &GFX_SDL2_SET_WINDOW_SIZE;
  gfx_supports_variable_resolution = &GFX_SDL2_SUPPORTS_VARIABLE_RESOLUTION;
  gfx_vsync_supported = &GFX_SDL2_VSYNC_SUPPORTED;
  gfx_get_resize = &GFX_SDL2_GET_RESIZE;
  gfx_set_resizable = &GFX_SDL2_SET_RESIZABLE;
  gfx_recenter_window_hint = &GFX_SDL2_RECENTER_WINDOW_HINT;
  gfx_setoption = &GFX_SDL2_SETOPTION;
  gfx_describe_options = &GFX_SDL2_DESCRIBE_OPTIONS;
  gfx_get_safe_zone_margin = &GFX_SDL2_GET_SAFE_ZONE_MARGIN;
  gfx_set_safe_zone_margin = &GFX_SDL2_SET_SAFE_ZONE_MARGIN;
  gfx_supports_safe_zone_margin = &GFX_SDL2_SUPPORTS_SAFE_ZONE_MARGIN;
  gfx_present = &GFX_SDL2_PRESENT;
  io_init = &IO_SDL2_INIT;
  io_pollkeyevents = &IO_SDL2_POLLKEYEVENTS;
  io_waitprocessing = &IO_SDL2_WAITPROCESSING;
  io_keybits = &IO_SDL2_KEYBITS;
  io_updatekeys = &IO_SDL2_UPDATEKEYS;
  io_enable_textinput = &IO_SDL2_ENABLE_TEXTINPUT;
  io_textinput = &IO_SDL2_TEXTINPUT;
  io_get_clipboard_text = &IO_SDL2_GET_CLIPBOARD_TEXT;
  io_set_clipboard_text = &IO_SDL2_SET_CLIPBOARD_TEXT;
  io_show_virtual_keyboard = &IO_SDL2_SHOW_VIRTUAL_KEYBOARD;
  io_hide_virtual_keyboard = &IO_SDL2_HIDE_VIRTUAL_KEYBOARD;
  io_show_virtual_gamepad = &IO_SDL2_SHOW_VIRTUAL_GAMEPAD;
  io_hide_virtual_gamepad = &IO_SDL2_HIDE_VIRTUAL_GAMEPAD;
  io_remap_android_gamepad = &IO_SDL2_REMAP_ANDROID_GAMEPAD;
  io_remap_touchscreen_button = &IO_SDL2_REMAP_TOUCHSCREEN_BUTTON;
  io_running_on_console = &IO_SDL2_RUNNING_ON_CONSOLE;
  io_running_on_ouya = &IO_SDL2_RUNNING_ON_OUYA;
  io_mousebits = &IO_SDL2_MOUSEBITS;
  io_setmousevisibility = &IO_SDL2_SETMOUSEVISIBILITY;
  io_getmouse = &IO_SDL2_GETMOUSE;
  io_setmouse = &IO_SDL2_SETMOUSE;
  io_mouserect = &IO_SDL2_MOUSERECT;
  io_get_joystick_state = &IO_SDL2_GET_JOYSTICK_STATE;
  return true;
}

// ===========================================================================
// Inspection and reset
// ===========================================================================

GfxSdl2Status gfx_sdl2_status() {
  GfxSdl2Status s;
  s.video_running = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  s.has_window = mainwindow != nullptr;
  s.framesize = framesize;
  s.zoom = zoom;
  s.smooth = smooth;
  s.smoothzoom = smoothzoom;
  s.windowed = windowed;
  s.resizable = resizable;
  s.min_window_size = min_window_size;
  s.recenter_pending = recenter_pending;
  s.resize_pending = resize_pending.load();
  s.last_bitdepth = last_bitdepth;
  s.current_title = current_title;
  s.safe_zone_margin = safe_zone_margin;
  s.input_debugging = debugging_io;
  int w = 0, h = 0;
  if (maintexture) SDL_QueryTexture(maintexture, nullptr, nullptr, &w, &h);
  s.texture_size = {w, h};
  s.wrap_size = wrapsurf ? XYPair{wrapsurf->w, wrapsurf->h} : XYPair{0, 0};
  s.wrap_bitdepth = wrapsurf ? wrapsurf->format->BitsPerPixel : 0;
  SDL_RendererInfo info;
  s.renderer_name = mainrenderer && SDL_GetRendererInfo(mainrenderer, &info) == 0 ? info.name : "";
  input_status(s);
  s.open_joysticks = open_joystick_count();
  return s;
}

SDL_Window* gfx_sdl2_window() { return mainwindow; }

bool gfx_sdl2_read_screen(std::vector<uint32_t>& pixels, XYPair& size) {
  int w = 0, h = 0;
  if (!mainrenderer || !maintexture || SDL_GetRendererOutputSize(mainrenderer, &w, &h) != 0 ||
      w <= 0 || h <= 0) {
    DEBUGERROR("gfx_sdl2_read_screen: nothing to read");
    return false;
  }
  SDL_RenderClear(mainrenderer);
  bool ok = SDL_RenderCopy(mainrenderer, maintexture, nullptr, nullptr) == 0;
  if (ok) {
    // SDL reads only the viewport: widen it to the whole output for the read
    // (the drawing above is already done), then put the page's viewport back.
    SDL_RenderSetLogicalSize(mainrenderer, 0, 0);
    SDL_RenderSetViewport(mainrenderer, nullptr);
    pixels.assign(static_cast<size_t>(w) * h, 0);
    ok = SDL_RenderReadPixels(mainrenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              w * 4) == 0;
    SET_VIEWPORT();
  }
  if (!ok) {
    LOG_ERROR("SDL_RenderCopy/SDL_RenderReadPixels", "gfx_sdl2_read_screen");
    return false;
  }
  size = {w, h};
  return true;
}

void reset_gfx_sdl2_state() {
  shut_down_sdl();
  framesize = {0, 0};
  zoom = 2;
  windowed = true;
  resizable = false;
  min_window_size = {10, 10};
  smooth = 0;
  smoothzoom = 2;
  resize_request.store(0);
  resize_pending.store(false);
  recenter_pending = false;
  placed_at = {0, 0};
  placed_known = false;
  user_resized_page = {0, 0};
  safe_zone_margin = 0.0f;
  last_bitdepth = 0;
  current_title.clear();
  window_state = WindowState{};
  debugging_io = false;
  for (uint32_t& c : palette_argb) c = 0;
  gfx_sdl2_hooks = kDefaultHooks;

  reset_input_state();
  reset_joystick_state();
}