// The SDL2 graphics-and-input backend: SDL start-up and shut-down, the one window
// with its renderer and streaming texture, zoom, smoothing and letterboxing, the
// palette of 8-bit pages, the window-state queries and the backend's options.
#pragma once

#include "backends/backends.h"
#include "engine/surface.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

// ---------------------------------------------------------------------------
// Members stored into the backend table by GFX_SDL2_SETPROCPTRS (backends.h).
// Truth values are -1 and 0.

int32_t GFX_SDL2_GETVERSION();  // 1
// Starts SDL and opens the window. info receives at most infolen characters
// and a 0: the description on success, the reason when SDL can't start.
// terminate and windowicon are not used. 1 on success, 0 on failure; a failure
// after SDL started shuts down again what was started.
int32_t GFX_SDL2_INIT(GfxTerminateFn terminate, const char* windowicon, char* info,
                      int32_t infolen);
void GFX_SDL2_CLOSE();
// 256 colours (blue, green, red, alpha bytes): re-shows the last page when it
// was 8-bit; otherwise only logs.
void GFX_SDL2_SETPAL(const RGBcolor* pal);
int32_t GFX_SDL2_SCREENSHOT(const char* filename);  // 0: the engine writes its own
// Nonzero window, 0 desktop full screen. Before the window exists only the
// choice is stored, for its creation.
void GFX_SDL2_SETWINDOWED(int32_t windowed);
void GFX_SDL2_WINDOWTITLE(const char* title);
WindowState* GFX_SDL2_GETWINDOWSTATE();  // points into this module; structsize 8
// Usable desktop area of display 0; 0 by 0 (logged) when SDL can't tell.
void GFX_SDL2_GET_SCREEN_SIZE(int32_t* wide, int32_t* high);
// Acts only for a zoom 1..16 different from the current one. A page size other
// than the current one is also handed back through gfx_get_resize. A page size
// that is negative, empty while the window is open, or above 16384 window
// pixels per side at that zoom is refused (logged).
void GFX_SDL2_SET_WINDOW_SIZE(XYPair size, int32_t zoom);
int32_t GFX_SDL2_SUPPORTS_VARIABLE_RESOLUTION();  // -1
int32_t GFX_SDL2_VSYNC_SUPPORTED();               // 0
// -1 with the page size the engine should switch to, once per request; else 0.
int32_t GFX_SDL2_GET_RESIZE(XYPair* newsize);
// min_wide, min_high: smallest page size a user resize may give (at least 5).
int32_t GFX_SDL2_SET_RESIZABLE(int32_t enable, int32_t min_wide, int32_t min_high);
void GFX_SDL2_RECENTER_WINDOW_HINT();  // centres the window at its next creation
// "zoom"/"z" n (1..16) and "smooth"/"s" [0|1]: 2 when value is an integer, else
// 1; other names 0. "-input-debug", "input-debug" and "debug-input" turn the
// backend's input-debugging log lines on (and answer 0, like any other name).
int32_t GFX_SDL2_SETOPTION(const char* name, const char* value);
const char* GFX_SDL2_DESCRIBE_OPTIONS();  // lines ended by CR LF
float GFX_SDL2_GET_SAFE_ZONE_MARGIN();
void GFX_SDL2_SET_SAFE_ZONE_MARGIN(float margin);  // stored only
int32_t GFX_SDL2_SUPPORTS_SAFE_ZONE_MARGIN();      // 0
// Shows an 8-bit (coloured by pal when given) or 32-bit Surface; a page of a
// new size resizes the window first. -1 when the page reached the screen.
int32_t GFX_SDL2_PRESENT(Surface* surf, RGBPalette* pal);

// ---------------------------------------------------------------------------
// Page geometry shared with the mouse mapping

// The geometry of SDL's logical-size scaling: ratio = the smaller of the window
// to page quotients of the two axes, origin = (window - page * ratio) / 2 (each
// step rounded halves to even).
void image_origin_and_ratio(XYPair windowsize, XYPair pagesize, XYPair& origin, double& ratio);
// The same for the window's current size and the current page size.
void GET_IMAGE_ORIGIN_AND_RATIO(XYPair& origin, double& ratio);

// ---------------------------------------------------------------------------
// Links to other modules and to SDL, installed at start-up or by tests.

struct GfxSdl2Hooks {
  // The player runs as the editor's live-preview child (its "slave" option).
  // Default: false.
  bool (*running_as_slave)();
  // The SDL entry points that window creation and the full-screen switch go
  // through; default the SDL functions themselves. Tests make them fail.
  SDL_Window* (*CreateWindow)(const char* title, int x, int y, int w, int h, uint32_t flags);
  SDL_Renderer* (*CreateRenderer)(SDL_Window* window, int index, uint32_t flags);
  int (*SetWindowFullscreen)(SDL_Window* window, uint32_t flags);
};
extern GfxSdl2Hooks gfx_sdl2_hooks;
extern const GfxSdl2Hooks default_gfx_sdl2_hooks;

// ---------------------------------------------------------------------------
// Inspection, for tests and debugging

struct GfxSdl2Status {
  bool video_running;  // the SDL video subsystem is started
  bool has_window;
  XYPair framesize;
  int32_t zoom;
  int32_t smooth;
  int32_t smoothzoom;
  bool windowed;
  bool resizable;
  XYPair min_window_size;
  bool recenter_pending;
  bool resize_pending;
  int32_t last_bitdepth;
  std::string current_title;
  float safe_zone_margin;
  bool input_debugging;
  XYPair texture_size;  // 0,0 without a texture
  XYPair wrap_size;     // page-wrapping surface; 0,0 without one
  int32_t wrap_bitdepth;
  std::string renderer_name;  // "" without a renderer
};
GfxSdl2Status gfx_sdl2_status();
SDL_Window* gfx_sdl2_window();  // null while there is none
// Draws the texture once more as the last present did (viewport, letterboxing)
// and reads the whole render output back: ARGB words, rows of size.x. False
// (logged) without a renderer and texture or when SDL can't read.
bool gfx_sdl2_read_screen(std::vector<uint32_t>& pixels, XYPair& size);

// Closes the backend if it runs and puts every start value and hook back, for
// tests that share one process.
void reset_gfx_sdl2_state();
