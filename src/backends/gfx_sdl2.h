// The SDL2 graphics-and-input backend: SDL start-up and shut-down, the one window
// with its renderer and streaming texture, zoom, smoothing and letterboxing, the
// palette of 8-bit pages, the window-state queries and the backend's options;
// the event pump, keyboard, typed text, clipboard, mouse, joysticks and game controllers.
#pragma once

#include "backends/backends.h"
#include "gfx/surface.h"
#include "util/util.h"

#include <array>
#include <cstddef>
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
// Where a window goes when the engine changes its size: before and after are
// its frame (decorations included) at the old and the new size, usable the
// display's usable area. A window placed by the program keeps its centre, one
// the user placed keeps its top-left corner; but when that runs past usable
// and before did not, after is centred in usable (on an axis where it is
// larger, at usable's edge). A window the user placed past the area stays.
XYPair window_position_after_resize(RectType before, RectType after, RectType usable, bool placed_by_program);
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

// ---- Events, keyboard, text and mouse. The event pump runs after every
// present and palette change and in io_pollkeyevents and io_waitprocessing;
// the readers report what earlier pumps gathered.

void IO_SDL2_INIT();  // nothing
void IO_SDL2_POLLKEYEVENTS();
void IO_SDL2_WAITPROCESSING();
// keys: 128 entries, one per engine scancode: 1 held, 2 went down since the
// last call (also when already released). Num Lock and Caps Lock hold while
// their lock is on; 97, 56 and 29 are the either-side Shift, Alt and Ctrl.
void IO_SDL2_KEYBITS(int32_t* keys);
void IO_SDL2_UPDATEKEYS(int32_t* keys);   // nothing: this backend reports events itself
void IO_SDL2_ENABLE_TEXTINPUT(int32_t enable);  // nothing: SDL's text input stays on
// The text typed since the last call: at most size - 1 units and a 0 (nothing
// written when size < 1); the rest is dropped. Characters with a Latin-1 form
// come as that code, others as their 16-bit unit ('?' above U+FFFF).
void IO_SDL2_TEXTINPUT(uint16_t* buffer, int32_t size);
char* IO_SDL2_GET_CLIPBOARD_TEXT();  // UTF-8 from malloc, "" when empty; null when SDL has none
void IO_SDL2_SET_CLIPBOARD_TEXT(const char* text);  // UTF-8; a refusal is logged
void IO_SDL2_SHOW_VIRTUAL_KEYBOARD();
void IO_SDL2_HIDE_VIRTUAL_KEYBOARD();
void IO_SDL2_SHOW_VIRTUAL_GAMEPAD();
void IO_SDL2_HIDE_VIRTUAL_GAMEPAD();
void IO_SDL2_REMAP_ANDROID_GAMEPAD(int32_t player, const int32_t* gamepad_map);
void IO_SDL2_REMAP_TOUCHSCREEN_BUTTON(int32_t button, int32_t scancode);
int32_t IO_SDL2_RUNNING_ON_CONSOLE();  // 0
int32_t IO_SDL2_RUNNING_ON_OUYA();     // 0
// Page position (clamped to the page), the wheel total (120 per notch), the
// buttons held and those clicked since the last call (1 left, 2 right, 4
// middle). A click since the last call also counts as held.
void IO_SDL2_MOUSEBITS(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks);
void IO_SDL2_GETMOUSE(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons);  // leaves them
// Moves the pointer to the centre of page pixel (x, y); nothing without the
// input focus.
void IO_SDL2_SETMOUSE(int32_t x, int32_t y);
// Confines the pointer to the page rectangle; xmin -1 frees it.
void IO_SDL2_MOUSERECT(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
// -2 shown while windowed, -1 shown, 0 hidden.
void IO_SDL2_SETMOUSEVISIBILITY(int32_t visibility);

// ---- Joysticks and game controllers: joysticks 0..7, opened the first time
// they are asked for while the window has the focus.

// 0 filled; -1 filled and opened by this call; 1 no such joystick (a number
// outside 0..7 included; state untouched); 2 the game controller was lost; 3 the
// window lacks the input focus (state untouched).
int32_t IO_SDL2_GET_JOYSTICK_STATE(int32_t joynum, IOJoystickState* state);

// ---------------------------------------------------------------------------
// Key and pointer helpers, also used by the window-size change

// Engine scancode of an SDL scancode; 0 for unmapped ones and anything outside
// 0..512.
int32_t sdl2_scantrans(int32_t sdl_scancode);
// Window pixel to page pixel through the current geometry (floor), optionally
// clamped to the page.
XYPair WINDOWPOS_TO_PIXELPOS(XYPair windowpos, bool clamp);
// The window pixel at the centre of a page pixel.
XYPair PIXELPOS_TO_WINDOWPOS(XYPair pagepos);
// On: the pointer stays confined to the whole page whenever the engine frees
// it. Off: the engine's last rectangle applies again.
void SET_FORCED_MOUSE_CLIPPING(bool on);

// ---------------------------------------------------------------------------
// The conversion into the texture, shared with the benchmark

// Rows of size.x pixels into ARGB8888 rows: 8-bit indices through table (256
// ARGB words), 32-bit pixels copied. Pitches in bytes.
void sdl2_page_to_argb(const void* src, int32_t srcpitch, XYPair size, int32_t bitdepth,
                       const uint32_t* table, void* dest, int32_t destpitch);
// GFX_SDL2_PRESENT up to the unlocked texture, without drawing or showing it
// and without pumping events. False when the page can't be shown.
bool gfx_sdl2_upload_page(Surface* surf, RGBPalette* pal);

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
  // Motion since the last call and the buttons held, read while the pointer is
  // confined. Tests feed motion through it.
  uint32_t (*GetRelativeMouseState)(int* x, int* y);
  // The window's size as the display server has it, which SDL's own idea can
  // miss; default: the X server's, else SDL's.
  XYPair (*server_window_size)(SDL_Window* window);
  // Moves and sizes the window at the display server past SDL; false when the
  // video driver offers no way (only X11 does).
  bool (*place_server_window)(SDL_Window* window, int x, int y, int w, int h);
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
  // Input
  XYPair mousepos;  // last polled, window pixels
  bool mouse_clipped;
  std::array<int32_t, 4> mouse_clip_rect;  // x1, y1, x2, y2, window pixels
  int32_t cursor_visibility;
  size_t pending_text;  // typed units not read yet
  int32_t open_joysticks;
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
