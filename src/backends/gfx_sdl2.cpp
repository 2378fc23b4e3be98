#include "backends/gfx_sdl2.h"

#include "gfx/blit.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/os_posix.h"
#include "util/encodings.h"
#include "util/strings.h"

#include <SDL.h>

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

namespace {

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

constexpr GfxSdl2Hooks kDefaultHooks{&not_slave, &sdl_create_window, &sdl_create_renderer,
                                     &sdl_set_window_fullscreen, &sdl_get_relative_mouse_state};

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

// Only the hooks that are still ours: another backend may have replaced them.
void remove_os_hooks() {
  if (os_hooks.screen_size == &os_screen_size) os_hooks.screen_size = default_os_hooks.screen_size;
  if (os_hooks.usable_area == &os_usable_area) os_hooks.usable_area = default_os_hooks.usable_area;
  if (os_hooks.get_clipboard == &os_get_clipboard)
    os_hooks.get_clipboard = default_os_hooks.get_clipboard;
  if (os_hooks.set_clipboard == &os_set_clipboard)
    os_hooks.set_clipboard = default_os_hooks.set_clipboard;
}

// Forward declarations of the input and joystick sections below.
void UPDATE_STATE();
void UPDATE_MOUSE_VISIBILITY();
void QUIT_JOYSTICK_SUBSYSTEM();
void clear_key_state();
void window_created();
void window_destroyed();
bool window_has_focus();
bool pointer_over_window();
void reapply_mouserect();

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

  SET_VIEWPORT();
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
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) QUIT_JOYSTICK_SUBSYSTEM();
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    QUIT_VIDEO_SUBSYSTEM();
    // The audio layer may still hold SDL.
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

// Page size and zoom take effect: window, viewport and texture follow.
void SET_WINDOW_SIZE(XYPair size, int32_t newzoom) {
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
  if (size != framesize) SET_WINDOW_SIZE(size, zoom);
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

}  // namespace

// ===========================================================================
// Members: start-up and shut-down
// ===========================================================================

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

  clear_key_state();
  SDL_GameControllerEventState(SDL_ENABLE);

  infotext += " (" + std::to_string(SDL_NumJoysticks()) + " joysticks) Driver:";
  const char* driver = SDL_GetCurrentVideoDriver();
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
  return 1;
}

void GFX_SDL2_CLOSE() { shut_down_sdl(); }

// ===========================================================================
// Members: presentation and the palette
// ===========================================================================

namespace {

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

}  // namespace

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
  SET_VIEWPORT();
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
  return "-z -zoom [1...16]   Scale screen to 1,2, ... up to 16x normal size (2x default)\r\n"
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

namespace {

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

}  // namespace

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

namespace {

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

// ---- Joystick slots (used by the event pump; the rest follows below)

constexpr int32_t kMaxJoysticks = 8;

constexpr std::array<JoystickInfo, kMaxJoysticks> empty_joystick_info() {
  std::array<JoystickInfo, kMaxJoysticks> info{};
  for (JoystickInfo& j : info) j.instance_id = -1;
  return info;
}

SDL_Joystick* joystick_handles[kMaxJoysticks] = {};
std::array<JoystickInfo, kMaxJoysticks> joystick_info = empty_joystick_info();
// Per slot: bit k-1 set when joystick key k was pressed since the last read.
int32_t joybuttons_pressed[kMaxJoysticks] = {};
std::string last_joystick_log[kMaxJoysticks];

// Joystick key number of each game-controller button 0..15, 0 none.
constexpr int32_t sdl_button_map[16] = {1, 2, 3, 4, 7, 8, 9, 5, 6, 10, 11, 19, 20, 17, 18, 0};
// State-record axis of each game-controller axis 0..5.
constexpr int32_t sdl_axis_map[6] = {0, 1, 2, 3, 4, 5};

// The slot holding the joystick of this SDL instance id, else -1. Negative
// ids never match: empty and lost slots hold -1.
int32_t INSTANCE_TO_JOYNUM(int32_t instance_id) {
  if (instance_id < 0) return -1;
  for (int32_t n = 0; n < kMaxJoysticks; ++n)
    if (joystick_info[n].instance_id == instance_id) return n;
  return -1;
}

// A game-controller button press: true when a slot was found.
bool SDL2_JOY_BUTTON_PRESS(int32_t button, int32_t instance_id) {
  const int32_t n = INSTANCE_TO_JOYNUM(instance_id);
  if (n < 0) return false;
  if (button >= 0 && button < 16 && sdl_button_map[button] != 0)
    joybuttons_pressed[n] |= 1 << (sdl_button_map[button] - 1);
  return true;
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
          case SDL_WINDOWEVENT_RESIZED: {
            const int32_t w = ev.window.data1, h = ev.window.data2;
            if (debugging_io)
              DEBUGINFO("SDL_WINDOWEVENT_RESIZED: w=" + std::to_string(w) +
                        " h=" + std::to_string(h));
            if (windowed) SET_VIEWPORT();
            if (resizable) {
              // Rounded up to whole page pixels.
              const XYPair request{(w + zoom - 1) / zoom, (h + zoom - 1) / zoom};
              if (request.x < 1 || request.y < 1 || !window_fits(request, zoom)) {
                DEBUGINFO("SDL_WINDOWEVENT_RESIZED: ignored window size " + size_text({w, h}));
              } else {
                resize_request.store(pack_size(request));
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

// ===========================================================================
// Joysticks and game controllers
// ===========================================================================

// 0 already open, -1 opened now, 1 no such joystick (or it won't open), 3 the
// window lacks the input focus.
int32_t GET_JOYSTICK(int32_t n) {
  if (!input_focused.load()) return 3;
  if (n < 0 || n >= kMaxJoysticks || !SDL_WasInit(SDL_INIT_JOYSTICK) || n >= SDL_NumJoysticks())
    return 1;
  if (joystick_handles[n]) return 0;

  SDL_Joystick* joy = SDL_JoystickOpen(n);
  if (!joy) {
    DEBUG("Couldn't open joystick " + std::to_string(n) + ": " + SDL_GetError());
    return 1;
  }
  joystick_handles[n] = joy;
  JoystickInfo& info = joystick_info[n];
  info = JoystickInfo{};
  info.structsize = 9;
  const char* sdlname = SDL_JoystickNameForIndex(n);
  // SDL names are UTF-8; the engine's texts are 8-bit.
  const std::string name = sdlname ? UTF8_TO_LATIN1(sdlname) : "(NULL)";
  std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
  info.num_buttons = SDL_JoystickNumButtons(joy);
  info.num_axes = SDL_JoystickNumAxes(joy);
  info.num_hats = SDL_JoystickNumHats(joy);
  info.num_balls = SDL_JoystickNumBalls(joy);
  info.instance_id = SDL_JoystickInstanceID(joy);
  const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joy);
  static_assert(sizeof guid.data == sizeof info.guid);
  std::memcpy(info.guid, guid.data, sizeof info.guid);
  char guidtext[33];
  SDL_JoystickGetGUIDString(guid, guidtext, sizeof guidtext);
  DEBUGINFO("Joystick " + std::to_string(n) + " GUID " + guidtext + " instance_id " +
            std::to_string(info.instance_id));

  info.is_gamecontroller = SDL_IsGameController(n) ? -1 : 0;
  if (info.is_gamecontroller) {
    // Found again each tick from its instance id; SDL keeps it open.
    SDL_GameController* controller = SDL_GameControllerOpen(n);
    if (controller) {
      const char* cname = SDL_GameControllerName(controller);
      DEBUGINFO(std::string(" Opened as gamecontroller ") + (cname ? cname : "(NULL)"));
      if (info.num_buttons < 24) info.num_buttons = 24;
      if (info.num_axes < 5) info.num_axes = 5;
    } else {
      DEBUG("Couldn't open gamecontroller " + std::to_string(n) + ": " + SDL_GetError());
      info.is_gamecontroller = 0;
    }
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "Opened joystick %d %s (id %d) -- %d buttons %d axes %d hats %d balls", n,
                info.name, info.instance_id, info.num_buttons, info.num_axes, info.num_hats,
                info.num_balls);
  DEBUGINFO(line);
  info.num_buttons = BOUND(info.num_buttons, 0, 32);
  info.num_axes = BOUND(info.num_axes, 0, 8);
  info.num_hats = BOUND(info.num_hats, 0, 4);
  return -1;
}

// 0 read, 2 the controller was lost (the slot is read as a raw joystick from
// then on).
int32_t SDL2_UPDATE_GAMEPAD(int32_t n, IOJoystickState& state) {
  JoystickInfo& info = joystick_info[n];
  SDL_GameController* controller = SDL_GameControllerFromInstanceID(info.instance_id);
  // SDL keeps an unplugged controller open but detached.
  if (!controller || !SDL_GameControllerGetAttached(controller)) {
    DEBUG(std::string("Lost game controller ") + info.name);
    info.instance_id = -1;
    info.is_gamecontroller = 0;
    return 2;
  }
  int32_t held = 0;
  for (int b = 0; b < 16; ++b) {
    const int32_t key = sdl_button_map[b];
    if (key && SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)))
      held |= 1 << (key - 1);
  }
  state.buttons_down = held;
  for (int a = 0; a < 6; ++a)
    state.axes[sdl_axis_map[a]] = static_cast<int32_t>(std::nearbyint(
        SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a)) * 1000.0 /
        32767.0));
  return 0;
}

// The state line of input debugging, logged when it changed.
void log_joystick_state(int32_t n, const IOJoystickState& state) {
  const JoystickInfo& info = joystick_info[n];
  std::string bits;
  for (uint32_t v = static_cast<uint32_t>(state.buttons_down); v; v >>= 1)
    bits.insert(bits.begin(), static_cast<char>('0' + (v & 1)));
  if (bits.empty()) bits = "0";
  if (static_cast<int32_t>(bits.size()) < info.num_buttons)
    bits.insert(0, static_cast<size_t>(info.num_buttons) - bits.size(), '0');
  char part[64];
  std::snprintf(part, sizeof part, "joy %d buttons: 0b", n);
  std::string text = part + bits;
  for (int32_t a = 0; a < info.num_axes; ++a) {
    std::snprintf(part, sizeof part, " axis%d: %6d", a, state.axes[a]);
    text += part;
  }
  for (int32_t h = 0; h < info.num_hats; ++h) {
    std::snprintf(part, sizeof part, " hat%d: 0x%x", h, state.hats[h]);
    text += part;
  }
  SDL_Joystick* joy = joystick_handles[n];
  for (int32_t b = 0; joy && b < info.num_balls && b < 16; ++b) {
    int dx = 0, dy = 0;
    SDL_JoystickGetBall(joy, b, &dx, &dy);
    std::snprintf(part, sizeof part, " ball%d: %d,%d", b, dx, dy);
    text += part;
  }
  if (text != last_joystick_log[n]) {
    DEBUGINFO(text);
    last_joystick_log[n] = text;
  }
}

// Closes every slot and gives back the joystick and game-controller subsystems
// that gfx_init started.
void QUIT_JOYSTICK_SUBSYSTEM() {
  // All eight: a slot whose device is gone still holds its handle.
  for (int32_t n = 0; n < kMaxJoysticks; ++n) {
    if (joystick_handles[n]) SDL_JoystickClose(joystick_handles[n]);
    joystick_handles[n] = nullptr;
    joystick_info[n].instance_id = -1;
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
}

void reset_joystick_state() {
  for (int32_t n = 0; n < kMaxJoysticks; ++n) {
    joystick_handles[n] = nullptr;
    joybuttons_pressed[n] = 0;
    last_joystick_log[n].clear();
  }
  joystick_info = empty_joystick_info();
}

}  // namespace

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

// ===========================================================================
// Members: joysticks and game controllers
// ===========================================================================

int32_t IO_SDL2_GET_JOYSTICK_STATE(int32_t joynum, IOJoystickState* state) {
  if (!state) return 1;
  int32_t r = GET_JOYSTICK(joynum);
  if (r == 1 || r == 3) return r;
  JoystickInfo& info = joystick_info[joynum];
  state->info = &info;
  state->buttons_new = joybuttons_pressed[joynum];
  joybuttons_pressed[joynum] = 0;

  if (info.is_gamecontroller) {
    // A lost controller answers 2; otherwise the opening call keeps its -1.
    if (SDL2_UPDATE_GAMEPAD(joynum, *state) == 2) r = 2;
  } else if (SDL_Joystick* joy = joystick_handles[joynum]) {
    int32_t held = 0;
    for (int32_t b = 0; b < info.num_buttons; ++b)
      if (SDL_JoystickGetButton(joy, b)) held |= static_cast<int32_t>(1u << b);
    state->buttons_down = held;
    for (int32_t a = 0; a < info.num_axes; ++a) {
      const int32_t v = SDL_JoystickGetAxis(joy, a) * 1000 / 32767;  // truncated
      state->axes[a] = v < -1000 ? -1000 : v;
    }
    for (int32_t h = 0; h < info.num_hats; ++h) {
      const uint8_t hat = SDL_JoystickGetHat(joy, h);
      int32_t bits = 0;
      if (hat & SDL_HAT_LEFT) bits |= 1;
      if (hat & SDL_HAT_RIGHT) bits |= 2;
      if (hat & SDL_HAT_UP) bits |= 4;
      if (hat & SDL_HAT_DOWN) bits |= 8;
      state->hats[h] = bits;
    }
  }
  if (debugging_io) log_joystick_state(joynum, *state);
  return r;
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
  s.mousepos = lastmousepos;
  s.mouse_clipped = mouse_clipped;
  for (int i = 0; i < 4; ++i) s.mouse_clip_rect[i] = mouse_clip_rect[i];
  s.cursor_visibility = cursor_visibility;
  s.pending_text = input_buffer.size();
  s.open_joysticks = 0;
  for (SDL_Joystick* j : joystick_handles) s.open_joysticks += j != nullptr;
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
  safe_zone_margin = 0.0f;
  last_bitdepth = 0;
  current_title.clear();
  window_state = WindowState{};
  debugging_io = false;
  for (uint32_t& c : palette_argb) c = 0;
  gfx_sdl2_hooks = kDefaultHooks;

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
  reset_joystick_state();
}
