// The backend table as the engine calls it: the members that a graphics-and-
// input backend fills (src/backends fills it), their defaults, the records
// they exchange, the requests backends post, and what the engine may know of
// the current backend. One table for the graphics and the io members: the
// graphics core calls both (io_init, io_setmousevisibility) and one routine
// sets the defaults of all.
#pragma once

#include "gfx/surface.h"
#include "util/util.h"

#include <atomic>
#include <cstdint>
#include <string>

struct IOJoystickState;  // the joystick record of the input layer (16 int32 words)

// ---------------------------------------------------------------------------
// Records exchanged with backends. These and the member table below are the
// ABI of a backend library: plain C types only. Truth values that cross it are
// int32_t, -1 true and 0 false; callers test for nonzero.

// Kept current by the backend and only read by the engine: nine int32 words.
struct WindowState {
  int32_t structsize;  // words the engine may read, this one included (8 in practice)
  int32_t focused;     // -1 the window has the input focus
  int32_t minimised;   // not read by the engine
  int32_t fullscreen;  // 4th word: read only when structsize >= 4
  int32_t reserved;    // never written or read
  int32_t mouse_over;  // -1 the pointer is over the window
  XYPair windowsize;   // client size in pixels; 7th and 8th words: read only when structsize >= 8
  int32_t zoom;        // not read by the engine
};
static_assert(sizeof(WindowState) == 9 * sizeof(int32_t), "WindowState is nine int32 words");

using GfxTerminateFn = void (*)();
using GfxDebugFn = void (*)(int32_t errorlevel, const char* message);
using GfxPostEventFn = int32_t (*)(int32_t event, int32_t data1, int32_t data2);

// Handed to gfx_Initialize. Pointers are native size.
struct GfxInitData {
  int32_t structsize;         // 6, the number of fields
  const char* windowtitle;    // "TARNWICK."
  const char* windowicon;     // "CLASSIC_PROGRAM_ICON"
  GfxTerminateFn PostTerminateSignal;
  GfxDebugFn DebugMsg;        // errorlevel 1..11 as for debugc
  GfxPostEventFn PostEvent;
};

// ---------------------------------------------------------------------------
// The backend table, in the order the library loader looks the members up.
// Null means absent. "Required" members must be exported by a library backend
// and stored by every built-in backend; callers test the others that may be
// absent (see SET_DEFAULT_GFX_FUNCTION_PTRS) before calling.

extern int32_t (*gfx_getversion)();                  // API version; a library must answer 2
extern int32_t (*gfx_Initialize)(GfxInitData* data);  // optional; nonzero: started
// Required unless gfx_Initialize is exported. info receives a description on
// success or the reason on failure: at most infolen chars plus a NUL.
extern int32_t (*gfx_init)(GfxTerminateFn terminate, const char* windowicon, char* info,
                           int32_t infolen);
extern void (*gfx_close)();
extern void (*gfx_setdebugfunc)(GfxDebugFn log);
extern void (*gfx_setpal)(const RGBcolor* pal);          // 256 colours
extern int32_t (*gfx_screenshot)(const char* filename);  // nonzero: the backend wrote the file
extern void (*gfx_setwindowed)(int32_t windowed);        // nonzero window, 0 full screen
extern void (*gfx_windowtitle)(const char* title);
extern WindowState* (*gfx_getwindowstate)();
extern void (*gfx_get_screen_size)(int32_t* wide, int32_t* high);  // desktop, pixels
extern void (*gfx_set_window_size)(XYPair size, int32_t zoom);
extern int32_t (*gfx_supports_variable_resolution)();
extern int32_t (*gfx_get_resize)(XYPair* newsize);  // nonzero: the user resized since the last call
extern int32_t (*gfx_set_resizable)(int32_t enable, int32_t min_wide, int32_t min_high);
extern void (*gfx_recenter_window_hint)();
extern int32_t (*gfx_setoption)(const char* name, const char* value);  // arguments used: 0, 1, 2
extern const char* (*gfx_describe_options)();  // help lines ended by CR LF
extern void (*gfx_printchar)(int32_t ch, int32_t x, int32_t y, int32_t col);
extern float (*gfx_get_safe_zone_margin)();  // fraction of the screen
extern void (*gfx_set_safe_zone_margin)(float margin);
extern int32_t (*gfx_supports_safe_zone_margin)();
// pal (may be null) colours an 8-bit surface; the result is ignored.
extern int32_t (*gfx_present)(Surface* surf, RGBPalette* pal);
extern void (*io_init)();
extern void (*io_pollkeyevents)();
extern void (*io_waitprocessing)();
extern void (*io_keybits)(int32_t* keybd);     // key bits of scancodes 0..127
extern void (*io_updatekeys)(int32_t* keybd);  // sets bit 3 (8) of every key that is down
extern void (*io_enable_textinput)(int32_t enable);
// Text typed since the last call: at most size - 1 characters and a 0.
extern void (*io_textinput)(uint16_t* buffer, int32_t size);
extern char* (*io_get_clipboard_text)();  // UTF-8 or null; the caller free()s it
extern void (*io_set_clipboard_text)(const char* text);  // UTF-8
extern void (*io_show_virtual_keyboard)();
extern void (*io_hide_virtual_keyboard)();
extern void (*io_show_virtual_gamepad)();
extern void (*io_hide_virtual_gamepad)();
// gamepad_map: the 12 scancodes up, right, down, left, A, B, X, Y, L1, R1, L2, R2.
extern void (*io_remap_android_gamepad)(int32_t player, const int32_t* gamepad_map);
extern void (*io_remap_touchscreen_button)(int32_t button, int32_t scancode);
extern int32_t (*io_running_on_console)();
extern int32_t (*io_running_on_ouya)();
extern void (*io_mousebits)(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks);
extern void (*io_setmousevisibility)(int32_t visibility);  // -2 backend default, -1 shown, 0 hidden
extern void (*io_getmouse)(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons);
extern void (*io_setmouse)(int32_t x, int32_t y);
extern void (*io_mouserect)(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);  // xmin -1 frees
// Nonzero when the joystick exists; x and y -100..100.
extern int32_t (*io_readjoysane)(int32_t joystick, int32_t* buttons, int32_t* x, int32_t* y);
// 0 filled, -1 filled and first seen, 1 no such joystick, 2 lost, 3 no focus.
extern int32_t (*io_get_joystick_state)(int32_t joystick, IOJoystickState* state);
// Never looked up in a library.
extern int32_t (*gfx_vsync_supported)();

// ---------------------------------------------------------------------------
// Defaults

// The render procedures (gfx/surface.h) back to the software routines; no
// backend replaces them.
void DEFAULT_GFX_RENDER_PROCS();
// DEFAULT_GFX_RENDER_PROCS, then every member with a default gets it: null for
// gfx_getversion, gfx_Initialize, gfx_setdebugfunc, gfx_set_window_size,
// gfx_printchar, io_textinput, io_readjoysane and io_get_joystick_state; the
// polled-input routines of gfx_backend_hooks for io_keybits and io_mousebits; a
// dummy for the rest of the optional members. The required members are left
// as they are: the backend sets them.
void SET_DEFAULT_GFX_FUNCTION_PTRS();

void GFX_DUMMY_GET_SCREEN_SIZE(int32_t* wide, int32_t* high);  // 0 by 0
int32_t GFX_DUMMY_SUPPORTS_VARIABLE_RESOLUTION();
int32_t GFX_DUMMY_GET_RESIZE(XYPair* newsize);
int32_t GFX_DUMMY_SET_RESIZABLE(int32_t enable, int32_t min_wide, int32_t min_high);
void GFX_DUMMY_RECENTER_WINDOW_HINT();
float GFX_DUMMY_GET_SAFE_ZONE_MARGIN();  // 0.0
void GFX_DUMMY_SET_SAFE_ZONE_MARGIN(float margin);
int32_t GFX_DUMMY_SUPPORTS_SAFE_ZONE_MARGIN();
int32_t GFX_DUMMY_VSYNC_SUPPORTED_FALSE();
int32_t GFX_DUMMY_VSYNC_SUPPORTED_TRUE();  // -1
void IO_DUMMY_POLLKEYEVENTS();
void IO_DUMMY_WAITPROCESSING();
void IO_DUMMY_UPDATEKEYS(int32_t* keybd);
void IO_DUMMY_ENABLE_TEXTINPUT(int32_t enable);
char* IO_DUMMY_GET_CLIPBOARD_TEXT();  // null
void IO_DUMMY_SET_CLIPBOARD_TEXT(const char* text);
void IO_DUMMY_SHOW_VIRTUAL_KEYBOARD();
void IO_DUMMY_HIDE_VIRTUAL_KEYBOARD();
void IO_DUMMY_SHOW_VIRTUAL_GAMEPAD();
void IO_DUMMY_HIDE_VIRTUAL_GAMEPAD();
void IO_DUMMY_REMAP_ANDROID_GAMEPAD(int32_t player, const int32_t* gamepad_map);
void IO_DUMMY_REMAP_TOUCHSCREEN_BUTTON(int32_t button, int32_t scancode);
int32_t IO_DUMMY_RUNNING_ON_CONSOLE();
int32_t IO_DUMMY_RUNNING_ON_OUYA();
void IO_DUMMY_GETMOUSE(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons);  // leaves them

// Every member null (the state at program load, and before a library that
// filled the table is freed).
void CLEAR_BACKEND_TABLE();

// ---------------------------------------------------------------------------
// The current backend, as the backend layer keeps it up to date.

extern std::string gfx_backend_name;  // its name; "" while none is loaded
extern bool want_polling_thread;      // it needs the engine's IO polling thread
inline bool gfx_backend_loaded() { return !gfx_backend_name.empty(); }

// ---------------------------------------------------------------------------
// Requests that backends post through their callbacks, from the main thread or
// (with a polling backend) from the IO polling thread.

extern std::atomic<bool> quit_requested;           // the user or system asked to close
extern std::atomic<bool> user_toggled_fullscreen;  // the backend switched full screen for the user
void SETQUITFLAG(bool value);
bool GETQUITFLAG();
// The terminate callback: sets quit_requested.
void POST_TERMINATE_SIGNAL();
// Event 0 quit, 1 full screen toggled by the user: 0. Others are logged and
// answer -2147483648.
int32_t POST_EVENT(int32_t event, int32_t data1, int32_t data2);

// ---------------------------------------------------------------------------
// Links to the modules that choose backends and poll input, installed at
// start-up. The defaults behave as a program without those modules.

struct GfxBackendHooks {
  // Loads and starts the first backend that starts (ending the program when
  // none does). Default: nothing is started.
  void (*INIT_PREFERRED_GFX_BACKEND)();
  // Closes the current backend and starts the named one; true when it is
  // current afterwards. Default: no switch, false.
  bool (*SWITCH_GFX_BACKEND)(const std::string& name);
  // The polled-input defaults of io_keybits and io_mousebits, fed by the IO
  // polling thread. Defaults: no key down; io_getmouse with no clicks.
  void (*IO_AMX_KEYBITS)(int32_t* keybd);
  void (*IO_AMX_MOUSEBITS)(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks);
};
extern GfxBackendHooks gfx_backend_hooks;
extern const GfxBackendHooks default_gfx_backend_hooks;

// Back to the state at program load (table, current-backend globals,
// requests, hooks). For tests that share one process.
void reset_backend_table();
