#include "gfx/backendtable.h"

#include "os/debug.h"

#include <climits>
#include <cstring>

// ---- The table ---------------------------------------------------------------

int32_t (*gfx_getversion)() = nullptr;
// These null initialisers are constants, so the pointers are already null before any start-up code
// in another module runs. A member added here also needs a line in CLEAR_BACKEND_TABLE, and one in
// SET_DEFAULT_GFX_FUNCTION_PTRS if it is optional.
int32_t (*gfx_Initialize)(GfxInitData*) = nullptr;
int32_t (*gfx_init)(GfxTerminateFn, const char*, char*, int32_t) = nullptr;
void (*gfx_close)() = nullptr;
void (*gfx_setdebugfunc)(GfxDebugFn) = nullptr;
void (*gfx_setpal)(const RGBcolor*) = nullptr;
int32_t (*gfx_screenshot)(const char*) = nullptr;
void (*gfx_setwindowed)(int32_t) = nullptr;
void (*gfx_windowtitle)(const char*) = nullptr;
WindowState* (*gfx_getwindowstate)() = nullptr;
void (*gfx_get_screen_size)(int32_t*, int32_t*) = nullptr;
void (*gfx_set_window_size)(XYPair, int32_t) = nullptr;
int32_t (*gfx_supports_variable_resolution)() = nullptr;
int32_t (*gfx_get_resize)(XYPair*) = nullptr;
int32_t (*gfx_set_resizable)(int32_t, int32_t, int32_t) = nullptr;
void (*gfx_recenter_window_hint)() = nullptr;
int32_t (*gfx_setoption)(const char*, const char*) = nullptr;
const char* (*gfx_describe_options)() = nullptr;
void (*gfx_printchar)(int32_t, int32_t, int32_t, int32_t) = nullptr;
float (*gfx_get_safe_zone_margin)() = nullptr;
void (*gfx_set_safe_zone_margin)(float) = nullptr;
int32_t (*gfx_supports_safe_zone_margin)() = nullptr;
int32_t (*gfx_present)(Surface*, RGBPalette*) = nullptr;
void (*io_init)() = nullptr;
void (*io_pollkeyevents)() = nullptr;
void (*io_waitprocessing)() = nullptr;
void (*io_keybits)(int32_t*) = nullptr;
void (*io_updatekeys)(int32_t*) = nullptr;
void (*io_enable_textinput)(int32_t) = nullptr;
void (*io_textinput)(uint16_t*, int32_t) = nullptr;
char* (*io_get_clipboard_text)() = nullptr;
void (*io_set_clipboard_text)(const char*) = nullptr;
void (*io_show_virtual_keyboard)() = nullptr;
void (*io_hide_virtual_keyboard)() = nullptr;
void (*io_show_virtual_gamepad)() = nullptr;
void (*io_hide_virtual_gamepad)() = nullptr;
void (*io_remap_android_gamepad)(int32_t, const int32_t*) = nullptr;
void (*io_remap_touchscreen_button)(int32_t, int32_t) = nullptr;
int32_t (*io_running_on_console)() = nullptr;
int32_t (*io_running_on_ouya)() = nullptr;
void (*io_mousebits)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) = nullptr;
void (*io_setmousevisibility)(int32_t) = nullptr;
void (*io_getmouse)(int32_t*, int32_t*, int32_t*, int32_t*) = nullptr;
void (*io_setmouse)(int32_t, int32_t) = nullptr;
void (*io_mouserect)(int32_t, int32_t, int32_t, int32_t) = nullptr;
int32_t (*io_readjoysane)(int32_t, int32_t*, int32_t*, int32_t*) = nullptr;
int32_t (*io_get_joystick_state)(int32_t, IOJoystickState*) = nullptr;
int32_t (*gfx_vsync_supported)() = nullptr;

// ---- Dummies -----------------------------------------------------------------

void GFX_DUMMY_GET_SCREEN_SIZE(int32_t* wide, int32_t* high) {
  // Either pointer may be null, so a caller can ask for one dimension alone.
  if (wide) *wide = 0;
  if (high) *high = 0;
}
int32_t GFX_DUMMY_SUPPORTS_VARIABLE_RESOLUTION() { return 0; }
// Answers "not resized" and leaves the caller's XYPair unwritten, so its contents mean nothing new
// after a 0.
int32_t GFX_DUMMY_GET_RESIZE(XYPair*) { return 0; }
int32_t GFX_DUMMY_SET_RESIZABLE(int32_t, int32_t, int32_t) { return 0; }
void GFX_DUMMY_RECENTER_WINDOW_HINT() {}
float GFX_DUMMY_GET_SAFE_ZONE_MARGIN() { return 0.0f; }
void GFX_DUMMY_SET_SAFE_ZONE_MARGIN(float) {}
int32_t GFX_DUMMY_SUPPORTS_SAFE_ZONE_MARGIN() { return 0; }
int32_t GFX_DUMMY_VSYNC_SUPPORTED_FALSE() { return 0; }
// Truth in this interface is -1, so compare with zero and not with 1.
int32_t GFX_DUMMY_VSYNC_SUPPORTED_TRUE() { return -1; }
void IO_DUMMY_POLLKEYEVENTS() {}
void IO_DUMMY_WAITPROCESSING() {}
// Sets no bits and clears none: the caller's array keeps what it held before the call.
void IO_DUMMY_UPDATEKEYS(int32_t*) {}
void IO_DUMMY_ENABLE_TEXTINPUT(int32_t) {}
// Null fits the rule that the caller frees the result, since free() accepts null.
char* IO_DUMMY_GET_CLIPBOARD_TEXT() { return nullptr; }
void IO_DUMMY_SET_CLIPBOARD_TEXT(const char*) {}
void IO_DUMMY_SHOW_VIRTUAL_KEYBOARD() {}
void IO_DUMMY_HIDE_VIRTUAL_KEYBOARD() {}
void IO_DUMMY_SHOW_VIRTUAL_GAMEPAD() {}
void IO_DUMMY_HIDE_VIRTUAL_GAMEPAD() {}
void IO_DUMMY_REMAP_ANDROID_GAMEPAD(int32_t, const int32_t*) {}
void IO_DUMMY_REMAP_TOUCHSCREEN_BUTTON(int32_t, int32_t) {}
int32_t IO_DUMMY_RUNNING_ON_CONSOLE() { return 0; }
int32_t IO_DUMMY_RUNNING_ON_OUYA() { return 0; }
// Writes nothing, so callers must initialise the four variables before the call or they will read
// indeterminate values.
void IO_DUMMY_GETMOUSE(int32_t*, int32_t*, int32_t*, int32_t*) {}

namespace {

void nothing_started() {}
bool no_switch(const std::string&) { return false; }
// Clears 128 words, 512 bytes, so a non-null keybd must point to at least that many entries.
void no_polled_keys(int32_t* keybd) {
  if (keybd) std::memset(keybd, 0, 128 * sizeof(int32_t));
}
// Looks io_getmouse up at each call, so a backend that stores its own routine after the defaults
// were set is picked up without touching io_mousebits. With io_getmouse null, only clicks is
// written.
void unpolled_mousebits(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks) {
  if (io_getmouse) io_getmouse(x, y, wheel, buttons);
  if (clicks) *clicks = 0;
}

}  // namespace

// Has to stay above gfx_backend_hooks, which is initialised as a copy of it.
const GfxBackendHooks default_gfx_backend_hooks = {
    .INIT_PREFERRED_GFX_BACKEND = &nothing_started,
    .SWITCH_GFX_BACKEND = &no_switch,
    .IO_AMX_KEYBITS = &no_polled_keys,
    .IO_AMX_MOUSEBITS = &unpolled_mousebits,
};
// The working copy that other modules overwrite. Its two input routines are copied into the table
// by SET_DEFAULT_GFX_FUNCTION_PTRS, so a change made here afterwards does not reach io_keybits or
// io_mousebits until that runs again.
GfxBackendHooks gfx_backend_hooks = default_gfx_backend_hooks;

std::string gfx_backend_name;
bool want_polling_thread = false;

// ---- Requests ------------------------------------------------------------------

std::atomic<bool> quit_requested{false};
std::atomic<bool> user_toggled_fullscreen{false};

void SETQUITFLAG(bool value) { quit_requested = value; }
// Reading does not clear the request; it stays set until something stores false.
bool GETQUITFLAG() { return quit_requested; }
void POST_TERMINATE_SIGNAL() { quit_requested = true; }

// The data words matter only for the log: event 7 with 1 and 2 logs "post_event: unknown event 7 1
// 2" and changes no flag.
int32_t POST_EVENT(int32_t event, int32_t data1, int32_t data2) {
  switch (event) {
    case 0:
      quit_requested = true;
      return 0;
    case 1:
      user_toggled_fullscreen = true;
      return 0;
    default:
      DEBUGINFO("post_event: unknown event " + std::to_string(event) + " " + std::to_string(data1) + " " +
                std::to_string(data2));
      return INT32_MIN;
  }
}

// ---- Defaults ------------------------------------------------------------------

void CLEAR_BACKEND_TABLE() {
  // Only the table is emptied. The render procedures, backend name, requests and hooks keep their
  // values, and calling any member before it is filled again is a call through null.
  gfx_getversion = nullptr;
  gfx_Initialize = nullptr;
  gfx_init = nullptr;
  gfx_close = nullptr;
  gfx_setdebugfunc = nullptr;
  gfx_setpal = nullptr;
  gfx_screenshot = nullptr;
  gfx_setwindowed = nullptr;
  gfx_windowtitle = nullptr;
  gfx_getwindowstate = nullptr;
  gfx_get_screen_size = nullptr;
  gfx_set_window_size = nullptr;
  gfx_supports_variable_resolution = nullptr;
  gfx_get_resize = nullptr;
  gfx_set_resizable = nullptr;
  gfx_recenter_window_hint = nullptr;
  gfx_setoption = nullptr;
  gfx_describe_options = nullptr;
  gfx_printchar = nullptr;
  gfx_get_safe_zone_margin = nullptr;
  gfx_set_safe_zone_margin = nullptr;
  gfx_supports_safe_zone_margin = nullptr;
  gfx_present = nullptr;
  io_init = nullptr;
  io_pollkeyevents = nullptr;
  io_waitprocessing = nullptr;
  io_keybits = nullptr;
  io_updatekeys = nullptr;
  io_enable_textinput = nullptr;
  io_textinput = nullptr;
  io_get_clipboard_text = nullptr;
  io_set_clipboard_text = nullptr;
  io_show_virtual_keyboard = nullptr;
  io_hide_virtual_keyboard = nullptr;
  io_show_virtual_gamepad = nullptr;
  io_hide_virtual_gamepad = nullptr;
  io_remap_android_gamepad = nullptr;
  io_remap_touchscreen_button = nullptr;
  io_running_on_console = nullptr;
  io_running_on_ouya = nullptr;
  io_mousebits = nullptr;
  io_setmousevisibility = nullptr;
  io_getmouse = nullptr;
  io_setmouse = nullptr;
  io_mouserect = nullptr;
  io_readjoysane = nullptr;
  io_get_joystick_state = nullptr;
  gfx_vsync_supported = nullptr;
}

void DEFAULT_GFX_RENDER_PROCS() { set_software_render_procs(); }

// Members without a default, such as gfx_init, gfx_close and gfx_setpal, keep the previous
// backend's pointers until the next one stores its own.
void SET_DEFAULT_GFX_FUNCTION_PTRS() {
  DEFAULT_GFX_RENDER_PROCS();
  // Stored explicitly, so that a routine left by an earlier backend cannot pass for one of the new
  // backend's.
  gfx_getversion = nullptr;
  gfx_Initialize = nullptr;
  gfx_setdebugfunc = nullptr;
  gfx_get_screen_size = &GFX_DUMMY_GET_SCREEN_SIZE;
  gfx_set_window_size = nullptr;
  gfx_supports_variable_resolution = &GFX_DUMMY_SUPPORTS_VARIABLE_RESOLUTION;
  gfx_get_resize = &GFX_DUMMY_GET_RESIZE;
  gfx_set_resizable = &GFX_DUMMY_SET_RESIZABLE;
  gfx_recenter_window_hint = &GFX_DUMMY_RECENTER_WINDOW_HINT;
  gfx_printchar = nullptr;
  gfx_get_safe_zone_margin = &GFX_DUMMY_GET_SAFE_ZONE_MARGIN;
  gfx_set_safe_zone_margin = &GFX_DUMMY_SET_SAFE_ZONE_MARGIN;
  gfx_supports_safe_zone_margin = &GFX_DUMMY_SUPPORTS_SAFE_ZONE_MARGIN;
  io_pollkeyevents = &IO_DUMMY_POLLKEYEVENTS;
  io_waitprocessing = &IO_DUMMY_WAITPROCESSING;
  // Copies the hook's current value; the hooks must be installed before this point to take effect.
  io_keybits = gfx_backend_hooks.IO_AMX_KEYBITS;
  io_updatekeys = &IO_DUMMY_UPDATEKEYS;
  io_enable_textinput = &IO_DUMMY_ENABLE_TEXTINPUT;
  io_textinput = nullptr;
  io_get_clipboard_text = &IO_DUMMY_GET_CLIPBOARD_TEXT;
  io_set_clipboard_text = &IO_DUMMY_SET_CLIPBOARD_TEXT;
  io_show_virtual_keyboard = &IO_DUMMY_SHOW_VIRTUAL_KEYBOARD;
  io_hide_virtual_keyboard = &IO_DUMMY_HIDE_VIRTUAL_KEYBOARD;
  io_show_virtual_gamepad = &IO_DUMMY_SHOW_VIRTUAL_GAMEPAD;
  io_hide_virtual_gamepad = &IO_DUMMY_HIDE_VIRTUAL_GAMEPAD;
  io_remap_android_gamepad = &IO_DUMMY_REMAP_ANDROID_GAMEPAD;
  io_remap_touchscreen_button = &IO_DUMMY_REMAP_TOUCHSCREEN_BUTTON;
  io_running_on_console = &IO_DUMMY_RUNNING_ON_CONSOLE;
  io_running_on_ouya = &IO_DUMMY_RUNNING_ON_OUYA;
  // With the default hook and the dummy io_getmouse below, io_mousebits leaves position, wheel and
  // buttons alone and sets clicks to 0.
  io_mousebits = gfx_backend_hooks.IO_AMX_MOUSEBITS;
  io_getmouse = &IO_DUMMY_GETMOUSE;
  io_readjoysane = nullptr;
  io_get_joystick_state = nullptr;
  gfx_vsync_supported = &GFX_DUMMY_VSYNC_SUPPORTED_FALSE;
}

// Leaves the members null, not at their defaults, so SET_DEFAULT_GFX_FUNCTION_PTRS must run before
// the optional ones can be called. Nothing is closed here: a running backend has to be shut down
// first, because gfx_close is lost with the rest.
void reset_backend_table() {
  CLEAR_BACKEND_TABLE();
  set_software_render_procs();
  // The empty name is what makes gfx_backend_loaded answer false.
  gfx_backend_name.clear();
  want_polling_thread = false;
  quit_requested = false;
  user_toggled_fullscreen = false;
  gfx_backend_hooks = default_gfx_backend_hooks;
}
