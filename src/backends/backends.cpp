#include "backends/backends.h"

#include "backends/music_sdl.h"
#include "os/cmdline.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/os_posix.h"
#include "util/startup.h"

#include <climits>
#include <cstring>
#include <type_traits>
#include <unistd.h>

// ---- The table ---------------------------------------------------------------

int32_t (*gfx_getversion)() = nullptr;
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
  if (wide) *wide = 0;
  if (high) *high = 0;
}
int32_t GFX_DUMMY_SUPPORTS_VARIABLE_RESOLUTION() { return 0; }
int32_t GFX_DUMMY_GET_RESIZE(XYPair*) { return 0; }
int32_t GFX_DUMMY_SET_RESIZABLE(int32_t, int32_t, int32_t) { return 0; }
void GFX_DUMMY_RECENTER_WINDOW_HINT() {}
float GFX_DUMMY_GET_SAFE_ZONE_MARGIN() { return 0.0f; }
void GFX_DUMMY_SET_SAFE_ZONE_MARGIN(float) {}
int32_t GFX_DUMMY_SUPPORTS_SAFE_ZONE_MARGIN() { return 0; }
int32_t GFX_DUMMY_VSYNC_SUPPORTED_FALSE() { return 0; }
int32_t GFX_DUMMY_VSYNC_SUPPORTED_TRUE() { return -1; }
void IO_DUMMY_POLLKEYEVENTS() {}
void IO_DUMMY_WAITPROCESSING() {}
void IO_DUMMY_UPDATEKEYS(int32_t*) {}
void IO_DUMMY_ENABLE_TEXTINPUT(int32_t) {}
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
void IO_DUMMY_GETMOUSE(int32_t*, int32_t*, int32_t*, int32_t*) {}

// ---- Hooks and requests --------------------------------------------------------

namespace {

int32_t nothing_chosen(const std::string&, const std::vector<std::string>&, int32_t, int32_t cancel_value) {
  return cancel_value;
}
void switch_without_engine(const std::string& name) { SWITCH_GFX_BACKEND(name); }
void no_polled_keys(int32_t* keybd) {
  if (keybd) std::memset(keybd, 0, 128 * sizeof(int32_t));
}
void unpolled_mousebits(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks) {
  if (io_getmouse) io_getmouse(x, y, wheel, buttons);
  if (clicks) *clicks = 0;
}

}  // namespace

const BackendsHooks default_backends_hooks = {
    .MULTICHOICE = &nothing_chosen,
    .SWITCH_GFX = &switch_without_engine,
    .IO_AMX_KEYBITS = &no_polled_keys,
    .IO_AMX_MOUSEBITS = &unpolled_mousebits,
};
BackendsHooks backends_hooks = default_backends_hooks;

std::atomic<bool> quit_requested{false};
std::atomic<bool> user_toggled_fullscreen{false};

void SETQUITFLAG(bool value) { quit_requested = value; }
bool GETQUITFLAG() { return quit_requested; }
void POST_TERMINATE_SIGNAL() { quit_requested = true; }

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

// ---- Backend list and globals ----------------------------------------------------

bool (*gfx_sdl2_load)() = &GFX_SDL2_SETPROCPTRS;

namespace {

bool load_sdl2() { return gfx_sdl2_load && gfx_sdl2_load(); }

// The classic backend is not part of this build, so it has no record: looking
// it up fails as for any backend that isn't compiled in.
GfxBackendInfo sdl2_info = {"sdl2", "", "", &load_sdl2, false, nullptr};
GfxBackendInfo directx_info = {"directx", "", "gfx_directx", nullptr, false, nullptr};

// In order of preference.
std::vector<GfxBackendInfo*> initial_backend_list() { return {&sdl2_info, &directx_info}; }

}  // namespace

std::vector<GfxBackendInfo*> gfx_backends = initial_backend_list();
GfxBackendInfo* current_gfx_backend = nullptr;
std::string gfx_backend_name;
std::string gfx_backend_info;
bool want_polling_thread = false;
std::string music_backend_name;
std::string music_backend_info;
std::string system_info;

namespace {

constexpr const char* kValidBackendNames[9] = {"alleg", "directx", "dummy", "classic", "sdl",
                                               "sdl2",  "console", "sdlpp", "sdl++"};

// gfx_setdebugfunc and GfxInitData take levels as plain integers; a level out
// of 1..11 from a library is bounded.
void backend_debugc(int32_t level, const char* message) {
  int32_t bounded = level < errInfo ? errInfo : level > errDie ? errDie : level;
  debugc(static_cast<errorlevel>(bounded), message ? message : "");
}

// Every member null: nothing points into a library that is about to be freed.
void null_all_members() {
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

// Forgets the members taken from a library and frees it.
void free_library(void*& handle) {
  null_all_members();
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  if (handle) dlclose(handle);
  handle = nullptr;
}

// The folder of the running program, ending in "/"; "" when unknown.
std::string program_folder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A backend library is only ever loaded from the program's own folder by an
// absolute path, never from the current folder or the library search path.
std::string backend_library_path(const std::string& filename) {
  if (filename.empty() || filename.find_first_of("/\\") != std::string::npos || filename == "." ||
      filename == "..") {
    DEBUG("GFX_LOAD_LIBRARY: refused " + filename + ": backend libraries are loaded by file name from the "
          "program's folder only");
    return "";
  }
  std::string folder = program_folder();
  if (folder.empty()) {
    DEBUG("GFX_LOAD_LIBRARY: can't find the program's folder to load " + filename);
    return "";
  }
  return folder + filename;
}

std::string help_text_of_loaded_backend() {
  if (!current_gfx_backend || !gfx_describe_options) return "";
  const char* text = gfx_describe_options();
  return text ? text : "";
}

std::string current_backend_name() { return gfx_backend_name; }

int32_t loaded_backend_setoption(const std::string& name, const std::string& value) {
  if (!current_gfx_backend || !gfx_setoption) return 0;
  return gfx_setoption(name.c_str(), value.c_str());
}

}  // namespace

// ---- Defaults ----------------------------------------------------------------------

void DEFAULT_GFX_RENDER_PROCS() { set_software_render_procs(); }

void SET_DEFAULT_GFX_FUNCTION_PTRS() {
  DEFAULT_GFX_RENDER_PROCS();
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
  io_keybits = backends_hooks.IO_AMX_KEYBITS;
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
  io_mousebits = backends_hooks.IO_AMX_MOUSEBITS;
  io_getmouse = &IO_DUMMY_GETMOUSE;
  io_readjoysane = nullptr;
  io_get_joystick_state = nullptr;
  gfx_vsync_supported = &GFX_DUMMY_VSYNC_SUPPORTED_FALSE;
}

// ---- Looking up and preferring ---------------------------------------------------

GfxBackendInfo* LOOKUP_GFX_BACKEND(const std::string& name) {
  for (GfxBackendInfo* backend : gfx_backends) {
    // An empty alt_name is no second name: "" never finds a backend.
    if (name == backend->name || (backend->alt_name && *backend->alt_name && name == backend->alt_name)) {
      return backend;
    }
  }
  return nullptr;
}

bool HAVE_GFX_BACKEND(const std::string& name) { return LOOKUP_GFX_BACKEND(name) != nullptr; }

bool VALID_GFX_BACKEND(const std::string& name) {
  for (const char* valid : kValidBackendNames) {
    if (name == valid) return true;
  }
  return false;
}

void PREFER_GFX_BACKEND(GfxBackendInfo* backend) {
  for (size_t n = gfx_backends.size(); n-- > 1;) {
    if (gfx_backends[n] == backend) std::swap(gfx_backends[n - 1], gfx_backends[n]);
  }
}

void PREFER_GFX_BACKEND(const std::string& name) {
  if (!VALID_GFX_BACKEND(name)) {
    VISIBLE_DEBUG("Invalid graphics backend " + name);
    return;
  }
  if (GfxBackendInfo* backend = LOOKUP_GFX_BACKEND(name)) {
    PREFER_GFX_BACKEND(backend);
  } else {
    DEBUGINFO("prefer_gfx_backend: gfx backend " + name + " isn't available");
  }
}

// ---- Loading -------------------------------------------------------------------------

bool LOAD_BACKEND(GfxBackendInfo* backend) {
  if (!backend) return false;
  if (backend == current_gfx_backend) return true;
  if (current_gfx_backend) UNLOAD_BACKEND(current_gfx_backend);
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  if (backend->load) {
    if (!backend->load()) return false;
  } else {
    if (!backend->libname || !*backend->libname) return false;
    if (!GFX_LOAD_LIBRARY(backend, std::string("lib") + backend->libname + ".so")) return false;
  }
  if (gfx_setdebugfunc) gfx_setdebugfunc(&backend_debugc);
  current_gfx_backend = backend;
  gfx_backend_info = std::string("gfx_") + backend->name;
  gfx_backend_name = backend->name;
  want_polling_thread = backend->wantpolling;
  return true;
}

void UNLOAD_BACKEND(GfxBackendInfo* backend) {
  if (backend && backend->dylib) free_library(backend->dylib);
  current_gfx_backend = nullptr;
  gfx_backend_name.clear();
  gfx_backend_info.clear();
}

bool GFX_LOAD_LIBRARY(GfxBackendInfo* backend, const std::string& filename) {
  if (!backend) return false;
  if (backend->dylib) return true;
  if (std::strcmp(backend->name, "directx") == 0) gfx_vsync_supported = &GFX_DUMMY_VSYNC_SUPPORTED_TRUE;

  std::string path = backend_library_path(filename);
  if (path.empty()) return false;
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;

  auto fail = [&]() {
    free_library(lib);
    return false;
  };
  auto required = [&](auto* member, const char* symbol) {
    void* address = dlsym(lib, symbol);
    if (!address) {
      DEBUG(filename + " - Could not load required procedure " + symbol);
      return false;
    }
    *member = reinterpret_cast<std::remove_reference_t<decltype(*member)>>(address);
    return true;
  };
#define TW_REQUIRED(member) \
  if (!required(&member, #member)) return fail()
#define TW_OPTIONAL(member) HTRYLOAD(lib, &member, #member)

  TW_REQUIRED(gfx_getversion);
  int32_t version = gfx_getversion();
  if (version != 2) {
    DEBUG("gfx_version: " + filename + " supports API version " + std::to_string(version) +
          " rather than current version 2");
    return fail();
  }
  if (TW_OPTIONAL(gfx_Initialize)) {
    // gfx_init is optional then; one left by an earlier backend must not be called.
    gfx_init = nullptr;
    TW_OPTIONAL(gfx_init);
  } else {
    TW_REQUIRED(gfx_init);
  }
  TW_REQUIRED(gfx_close);
  TW_OPTIONAL(gfx_setdebugfunc);
  TW_REQUIRED(gfx_setpal);
  TW_REQUIRED(gfx_screenshot);
  TW_REQUIRED(gfx_setwindowed);
  TW_REQUIRED(gfx_windowtitle);
  TW_REQUIRED(gfx_getwindowstate);
  TW_OPTIONAL(gfx_get_screen_size);
  TW_OPTIONAL(gfx_set_window_size);
  TW_OPTIONAL(gfx_supports_variable_resolution);
  TW_OPTIONAL(gfx_get_resize);
  TW_OPTIONAL(gfx_set_resizable);
  TW_OPTIONAL(gfx_recenter_window_hint);
  TW_REQUIRED(gfx_setoption);
  TW_REQUIRED(gfx_describe_options);
  TW_OPTIONAL(gfx_printchar);
  TW_OPTIONAL(gfx_get_safe_zone_margin);
  TW_OPTIONAL(gfx_set_safe_zone_margin);
  TW_OPTIONAL(gfx_supports_safe_zone_margin);
  TW_REQUIRED(gfx_present);
  TW_REQUIRED(io_init);
  TW_OPTIONAL(io_pollkeyevents);
  TW_OPTIONAL(io_waitprocessing);
  bool have_keybits = TW_OPTIONAL(io_keybits);
  TW_OPTIONAL(io_updatekeys);
  TW_OPTIONAL(io_enable_textinput);
  TW_OPTIONAL(io_textinput);
  TW_OPTIONAL(io_get_clipboard_text);
  TW_OPTIONAL(io_set_clipboard_text);
  TW_OPTIONAL(io_show_virtual_keyboard);
  TW_OPTIONAL(io_hide_virtual_keyboard);
  TW_OPTIONAL(io_show_virtual_gamepad);
  TW_OPTIONAL(io_hide_virtual_gamepad);
  TW_OPTIONAL(io_remap_android_gamepad);
  TW_OPTIONAL(io_remap_touchscreen_button);
  TW_OPTIONAL(io_running_on_console);
  TW_OPTIONAL(io_running_on_ouya);
  bool have_mousebits = TW_OPTIONAL(io_mousebits);
  TW_REQUIRED(io_setmousevisibility);
  TW_OPTIONAL(io_getmouse);
  TW_REQUIRED(io_setmouse);
  TW_REQUIRED(io_mouserect);
  TW_OPTIONAL(io_readjoysane);
  TW_OPTIONAL(io_get_joystick_state);
#undef TW_REQUIRED
#undef TW_OPTIONAL

  backend->wantpolling = !have_keybits || !have_mousebits;
  backend->dylib = lib;
  return true;
}

void LOAD_PREFERRED_GFX_BACKEND() {
  if (current_gfx_backend) return;
  for (size_t i = 0; i < gfx_backends.size(); ++i) {
    if (LOAD_BACKEND(gfx_backends[i])) return;
  }
  DISPLAY_HELP_STRING("Could not load any graphic backend! (Who forgot to compile without at least gfx_classic?)",
                      1);
}

// ---- Starting and switching ------------------------------------------------------------

void INIT_PREFERRED_GFX_BACKEND() {
  for (size_t i = 0; i < gfx_backends.size(); ++i) {
    GfxBackendInfo* backend = gfx_backends[i];
    if (!LOAD_BACKEND(backend)) continue;
    DEBUGINFO(std::string("Initialising gfx_") + backend->name + "...");
    if (gfx_Initialize) {
      GfxInitData data = {
          .structsize = 6,
          .windowtitle = "TARNWICK.",
          .windowicon = "CLASSIC_PROGRAM_ICON",
          .PostTerminateSignal = &POST_TERMINATE_SIGNAL,
          .DebugMsg = &backend_debugc,
          .PostEvent = &POST_EVENT,
      };
      if (gfx_Initialize(&data)) return;
    }
    if (gfx_init) {
      char info[512] = {};
      int32_t started = gfx_init(&POST_TERMINATE_SIGNAL, "CLASSIC_PROGRAM_ICON", info, 511);
      info[511] = '\0';  // whatever the backend wrote
      if (started) {
        if (info[0]) {
          gfx_backend_info += std::string(" \"") + info + "\"";
          DEBUGINFO(gfx_backend_info);
        }
        return;
      }
      DEBUG(info);
    }
    UNLOAD_BACKEND(backend);
  }
  DISPLAY_HELP_STRING("No working graphics backend!", 1);
}

bool SWITCH_GFX_BACKEND(const std::string& name) {
  GfxBackendInfo* target = LOOKUP_GFX_BACKEND(name);
  if (!target) {
    debugc(errShowBug, "SWITCH_GFX_BACKEND: Invalid backend " + name);
    return false;
  }
  if (GfxBackendInfo* previous = current_gfx_backend) {
    PREFER_GFX_BACKEND(previous);
    if (gfx_close) gfx_close();
    UNLOAD_BACKEND(previous);
  }
  PREFER_GFX_BACKEND(target);
  INIT_PREFERRED_GFX_BACKEND();
  return current_gfx_backend == target;
}

// ---- Options, menu, information -------------------------------------------------------

int32_t BACKENDS_SETOPTION(const std::string& option, const std::string& value) {
  if (option == "gfx") {
    if (current_gfx_backend) {
      DISPLAY_HELP_STRING("Can't specify --gfx after a backend is loaded! (The backend is loaded automatically to "
                          "process unknown commandline options, so put --gfx first)",
                          1);
    }
    if (!VALID_GFX_BACKEND(value)) DISPLAY_HELP_STRING("\"" + value + "\" is not a valid graphics backend", 1);
    if (GfxBackendInfo* backend = LOOKUP_GFX_BACKEND(value)) {
      PREFER_GFX_BACKEND(backend);
      if (!LOAD_BACKEND(backend)) DISPLAY_HELP_STRING("gfx_" + value + " could not be loaded!", 1);
    } else {
      DISPLAY_HELP_STRING("gfx_" + value + " support is not enabled in this build", 1);
    }
    return 2;
  }
  LOAD_PREFERRED_GFX_BACKEND();
  if (option == "w" || option == "windowed") {
    if (gfx_setwindowed) gfx_setwindowed(1);
    return 1;
  }
  if (option == "f" || option == "fullscreen") {
    if (gfx_setwindowed) gfx_setwindowed(0);
    return 1;
  }
  return 0;
}

void GFX_BACKEND_MENU() {
  std::string default_backend = READ_CONFIG_STR("gfx.backend", "");
  std::vector<std::string> captions;
  std::vector<std::string> names;
  for (GfxBackendInfo* backend : gfx_backends) {
    std::string caption = std::string("gfx_") + backend->name;
    if (caption == "gfx_dummy") continue;
    if (backend == current_gfx_backend) {
      caption += " (Current)";
    } else if (backend->name == default_backend) {
      caption += " (Selected default)";
    }
    captions.push_back(caption);
    names.emplace_back(backend->name);
  }
  std::string prompt = "Switch to which graphics backend?\n(Experimental, does not work for non-320x200 games)\n"
                       "Your selection will be remembered for " +
                       exename;
  int32_t choice = backends_hooks.MULTICHOICE(prompt, captions, 0, -1);
  if (choice < 0 || static_cast<size_t>(choice) >= names.size()) return;
  backends_hooks.SWITCH_GFX(names[choice]);
  WRITE_INI_VALUE(global_config_file, "game.gfx.backend", names[choice]);
}

void READ_BACKEND_INFO() {
  music_backend_name = "sdl2";
  music_backend_info = MUSIC_GET_INFO();
  system_info = GET_WINDOWS_RUNTIME_INFO();
}

// ---- Start-up and tests ------------------------------------------------------------------

void INSTALL_BACKENDS_HOOKS() {
  set_option_handler(optchainBackends, &BACKENDS_SETOPTION);
  set_option_handler(optchainGfxBackend, &loaded_backend_setoption);
  cmdline_hooks.LOAD_PREFERRED_GFX_BACKEND = &LOAD_PREFERRED_GFX_BACKEND;
  cmdline_hooks.gfx_backend_name = &current_backend_name;
  cmdline_hooks.gfx_describe_options = &help_text_of_loaded_backend;
  music_sdl_hooks.gfx_backend_name = &current_backend_name;
  debug_hooks.GETQUITFLAG = &GETQUITFLAG;
}

void reset_backends_state() {
  for (GfxBackendInfo* backend : gfx_backends) {
    if (backend->dylib) free_library(backend->dylib);
  }
  null_all_members();
  set_software_render_procs();
  sdl2_info = {"sdl2", "", "", &load_sdl2, false, nullptr};
  directx_info = {"directx", "", "gfx_directx", nullptr, false, nullptr};
  gfx_backends = initial_backend_list();
  gfx_sdl2_load = &GFX_SDL2_SETPROCPTRS;
  current_gfx_backend = nullptr;
  gfx_backend_name.clear();
  gfx_backend_info.clear();
  want_polling_thread = false;
  music_backend_name.clear();
  music_backend_info.clear();
  system_info.clear();
  quit_requested = false;
  user_toggled_fullscreen = false;
  backends_hooks = default_backends_hooks;
}
