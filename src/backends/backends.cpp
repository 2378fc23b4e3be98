/*
 * Keeps a preference-ordered list of graphics backends and makes one current by filling the shared
 * function table, from a built-in routine or from a library's exports. Loading and starting are
 * separate steps: LOAD_BACKEND fills the table, and INIT_PREFERRED_GFX_BACKEND then calls the
 * start entry and goes on to the next backend when that fails. Preferring a backend only moves it
 * to the front, so a switch is a reorder followed by the same walk of the list. The
 * current-backend pointer, its name and its info string are set together on load and cleared
 * together on unload.
 */
#include "backends/backends.h"

#include "audio/music.h"
#include "backends/gfx_classic.h"
#include "backends/music_sdl.h"
#include "gfx/allmodex.h"
#include "image/overlays.h"
#include "os/cmdline.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/os_posix.h"
#include "util/startup.h"

#include <climits>
#include <cstring>
#include <type_traits>
#include <unistd.h>

// ---- Hooks ------------------------------------------------------------------------

namespace {

// Answers as if the box had been cancelled; GFX_BACKEND_MENU passes -1 for that and returns
// without switching.
int32_t nothing_chosen(const std::string&, const std::vector<std::string>&, int32_t, int32_t cancel_value) {
  return cancel_value;
}
void switch_with_engine(const std::string& name) {
  if (screen_mode_active)
    SWITCH_GFX(name);
  else
    SWITCH_GFX_BACKEND(name);
}

}  // namespace

const BackendsHooks default_backends_hooks = {
    .MULTICHOICE = &nothing_chosen,
    .SWITCH_GFX = &switch_with_engine,
};
BackendsHooks backends_hooks = default_backends_hooks;

// ---- Backend list and globals ----------------------------------------------------

bool (*gfx_sdl2_load)() = &GFX_SDL2_SETPROCPTRS;

namespace {

// Reads the pointer at call time, so a routine stored in gfx_sdl2_load later on takes effect at
// the next load.
bool load_sdl2() { return gfx_sdl2_load && gfx_sdl2_load(); }

// These records are not const: GFX_LOAD_LIBRARY writes wantpolling and dylib into the one it
// loads.
GfxBackendInfo sdl2_info = {"sdl2", "", "", &load_sdl2, false, nullptr};
// A library backend: libgfx_directx.so in the program's folder, when there is one.
GfxBackendInfo directx_info = {"directx", "", "gfx_directx", nullptr, false, nullptr};
GfxBackendInfo classic_info = {"classic", "", "", &GFX_CLASSIC_SETPROCPTRS, true, nullptr};

// In order of preference; supported_gfx_backends (os/buildinfo.h) names the same.
std::vector<GfxBackendInfo*> initial_backend_list() { return {&sdl2_info, &directx_info, &classic_info}; }

}  // namespace

// Holds pointers to the static records above, and backends are compared by address, so a copy of a
// record would not count as the same backend.
std::vector<GfxBackendInfo*> gfx_backends = initial_backend_list();
GfxBackendInfo* current_gfx_backend = nullptr;
std::string gfx_backend_info;
std::string music_backend_name;
std::string music_backend_info;
std::string system_info;

namespace {

// A fixed list apart from gfx_backends. It lets callers tell a mistyped name from a real backend
// that this program doesn't contain, such as "alleg".
constexpr const char* kValidBackendNames[9] = {"alleg", "directx", "dummy", "classic", "sdl",
                                               "sdl2",  "console", "sdlpp", "sdl++"};

// gfx_setdebugfunc and GfxInitData take levels as plain integers; a level out
// of 1..11 from a library is bounded.
void backend_debugc(int32_t level, const char* message) {
  // For example, level 0 becomes errInfo and level 99 becomes errDie.
  int32_t bounded = level < errInfo ? errInfo : level > errDie ? errDie : level;
  debugc(static_cast<errorlevel>(bounded), message ? message : "");
}

// Forgets the members taken from a library and frees it.
void free_library(void*& handle) {
  // The table goes back to its defaults before dlclose, because its members may point into code
  // that the close unmaps.
  CLEAR_BACKEND_TABLE();
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  if (handle) dlclose(handle);
  // The handle is taken by reference, so the owner's pointer becomes null too and a second call
  // can't close the library twice.
  handle = nullptr;
}

// The folder of the running program, ending in "/"; "" when unknown.
std::string program_folder() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the path is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  // Keeps the slash: "/opt/game/player" gives "/opt/game/".
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A backend library is only ever loaded from the program's own folder by an
// absolute path, never from the current folder or the library search path.
std::string backend_library_path(const std::string& filename) {
  // Both kinds of slash are refused, so "sub/libgfx_foo.so" and "..\\x" fail here, before a path
  // is built.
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
  // The slash in the result also matters to dlopen, which searches the library path only for names
  // without one.
  return folder + filename;
}

std::string help_text_of_loaded_backend() {
  // Loaded means that current_gfx_backend is set; the table alone doesn't tell, since its default
  // members may be non-null.
  if (!current_gfx_backend || !gfx_describe_options) return "";
  const char* text = gfx_describe_options();
  return text ? text : "";
}

std::string current_backend_name() { return gfx_backend_name; }

// Answers 0 while nothing is loaded, the same as BACKENDS_SETOPTION does for an option it doesn't
// handle.
int32_t loaded_backend_setoption(const std::string& name, const std::string& value) {
  if (!current_gfx_backend || !gfx_setoption) return 0;
  return gfx_setoption(name.c_str(), value.c_str());
}

}  // namespace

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
  // One pass from the back carries the backend to the front by neighbour swaps, which keeps the
  // order of the rest. Preferring classic in {sdl2, directx, classic} swaps at n = 2 and n = 1 and
  // gives {classic, sdl2, directx}. The loop condition also holds for an empty list, where the
  // body never runs.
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
  // This test comes before the unload, since reloading the current backend would wipe the table
  // under a running one.
  if (backend == current_gfx_backend) return true;
  // There is one table for all backends, so the old one has to go first. If the new load then
  // fails, no backend is current.
  if (current_gfx_backend) UNLOAD_BACKEND(current_gfx_backend);
  // A loader stores only the members it has; without this reset the others would still be those of
  // the previous backend.
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  if (backend->load) {
    if (!backend->load()) return false;
  } else {
    if (!backend->libname || !*backend->libname) return false;
    if (!GFX_LOAD_LIBRARY(backend, std::string("lib") + backend->libname + ".so")) return false;
  }
  if (gfx_setdebugfunc) gfx_setdebugfunc(&backend_debugc);
  // Set only after a complete load, so elsewhere a non-null pointer means that the table belongs
  // to this backend.
  current_gfx_backend = backend;
  gfx_backend_info = std::string("gfx_") + backend->name;
  gfx_backend_name = backend->name;
  // Read after the load, because GFX_LOAD_LIBRARY works out wantpolling from the library's
  // exports.
  want_polling_thread = backend->wantpolling;
  return true;
}

// Frees and forgets only; it doesn't call gfx_close, so a started backend must be closed
// beforehand, as SWITCH_GFX_BACKEND does. A built-in backend's members stay in the table until the
// next LOAD_BACKEND puts the defaults back.
void UNLOAD_BACKEND(GfxBackendInfo* backend) {
  if (backend && backend->dylib) free_library(backend->dylib);
  current_gfx_backend = nullptr;
  gfx_backend_name.clear();
  gfx_backend_info.clear();
}

// Looks up each table member by name in the library. A missing required symbol or a wrong version
// undoes everything through fail, and the handle is stored in the backend only at the end, so a
// failed load leaves dylib null.
bool GFX_LOAD_LIBRARY(GfxBackendInfo* backend, const std::string& filename) {
  if (!backend) return false;
  if (backend->dylib) return true;
  // No vsync symbol is looked up below, so the answer for this backend is set by hand.
  if (std::strcmp(backend->name, "directx") == 0) gfx_vsync_supported = &GFX_DUMMY_VSYNC_SUPPORTED_TRUE;

  std::string path = backend_library_path(filename);
  if (path.empty()) return false;
  // RTLD_NOW makes a library with unresolved symbols fail here instead of at some later call.
  // RTLD_LOCAL keeps its exports, which bear the same names as the engine's table members, out of
  // global symbol lookup.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;

  auto fail = [&]() {
    free_library(lib);
    return false;
  };
  // Does the same as HTRYLOAD, but logs the symbol that is missing, since its absence fails the
  // load.
  auto required = [&](auto* member, const char* symbol) {
    void* address = dlsym(lib, symbol);
    if (!address) {
      DEBUG(filename + " - Could not load required procedure " + symbol);
      return false;
    }
    *member = reinterpret_cast<std::remove_reference_t<decltype(*member)>>(address);
    return true;
  };
// The member's own name, turned into a string, is the symbol looked up, so renaming a table member
// also changes what a library has to export. The return leaves GFX_LOAD_LIBRARY itself.
#define TW_REQUIRED(member) \
  if (!required(&member, #member)) return fail()
#define TW_OPTIONAL(member) HTRYLOAD(lib, &member, #member)

  // The version is checked before the other symbols, so a library with another API version has
  // only this one function called.
  TW_REQUIRED(gfx_getversion);
  int32_t version = gfx_getversion();
  if (version != 2) {
    DEBUG("gfx_version: " + filename + " supports API version " + std::to_string(version) +
          " rather than current version 2");
    return fail();
  }
  // Either start function will do, but one must exist: gfx_init is required only when
  // gfx_Initialize is missing.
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

  // The polling thread stands in for whichever of the two is missing. A library that exports
  // io_keybits but not io_mousebits still gets wantpolling true.
  backend->wantpolling = !have_keybits || !have_mousebits;
  backend->dylib = lib;
  return true;
}

void LOAD_PREFERRED_GFX_BACKEND() {
  // Options call this again and again; after the first load it returns at once.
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
    // A backend that is current already, for instance from option handling, is not loaded anew
    // when its turn comes, so options it was given stay in force.
    if (!LOAD_BACKEND(backend)) continue;
    DEBUGINFO(std::string("Initialising gfx_") + backend->name + "...");
    // gfx_Initialize is tried first. If it is missing or answers false, gfx_init gets its chance
    // before the backend is given up.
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
      // The backend is told 511 so that the last of the 512 bytes stays free for the terminator.
      int32_t started = gfx_init(&POST_TERMINATE_SIGNAL, "CLASSIC_PROGRAM_ICON", info, 511);
      info[511] = '\0';  // whatever the backend wrote
      if (started) {
        if (info[0]) {
          gfx_backend_info += std::string(" \"") + info + "\"";
          DEBUGINFO(gfx_backend_info);
        }
        return;
      }
      // The same buffer serves both outcomes: the backend's description after a start, its error
      // text after a failure.
      DEBUG(info);
    }
    // Clears the current backend, so the next one loads from a clean table and none is left
    // current when the list runs out.
    UNLOAD_BACKEND(backend);
  }
  DISPLAY_HELP_STRING("No working graphics backend!", 1);
}

bool SWITCH_GFX_BACKEND(const std::string& name) {
  GfxBackendInfo* target = LOOKUP_GFX_BACKEND(name);
  // An unknown name is refused before anything is closed, so the running backend stays as it is.
  if (!target) {
    debugc(errShowBug, "SWITCH_GFX_BACKEND: Invalid backend " + name);
    return false;
  }
  if (GfxBackendInfo* previous = current_gfx_backend) {
    // Preferring the previous backend first and the target afterwards leaves them second and
    // first. Going from sdl2 to classic gives {classic, sdl2, directx}, so sdl2 is the first to be
    // tried if classic won't start.
    PREFER_GFX_BACKEND(previous);
    // Must come before the unload, as gfx_close may live in the library that is about to be freed.
    if (gfx_close) gfx_close();
    UNLOAD_BACKEND(previous);
  }
  PREFER_GFX_BACKEND(target);
  INIT_PREFERRED_GFX_BACKEND();
  // False when the walk ended on a fallback, even though a working backend is then running.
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
  // The options below need a filled table, and so does the loaded backend's own option handler
  // when this one answers 0.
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
    // Skipping happens before both lists grow, so captions and names stay in step and the choice
    // indexes names, not gfx_backends.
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
  // Covers a cancelled box (-1) as well as an index past the end.
  if (choice < 0 || static_cast<size_t>(choice) >= names.size()) return;
  backends_hooks.SWITCH_GFX(names[choice]);
  WRITE_INI_VALUE(global_config_file, "game.gfx.backend", names[choice]);
}

void READ_BACKEND_INFO() {
  music_backend_name = "sdl2";
  // A snapshot; the hook set in INSTALL_BACKENDS_HOOKS overwrites the same string when it is
  // called.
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
  // The lambda captures nothing, so it converts to the plain function pointer the hook needs.
  music_hooks.set_music_backend_info = [](const std::string& info) { music_backend_info = info; };
  debug_hooks.GETQUITFLAG = &GETQUITFLAG;
  overlay_hooks.GFX_BACKEND_MENU = &GFX_BACKEND_MENU;
  INSTALL_BACKEND_SELECTION();
  INSTALL_MUSIC_SDL();
}

void INSTALL_BACKEND_SELECTION() {
  gfx_backend_hooks.INIT_PREFERRED_GFX_BACKEND = &INIT_PREFERRED_GFX_BACKEND;
  gfx_backend_hooks.SWITCH_GFX_BACKEND = &SWITCH_GFX_BACKEND;
}

void reset_backends_state() {
  // Libraries are freed before the list is replaced, because records that tests appended are
  // reachable only through it.
  for (GfxBackendInfo* backend : gfx_backends) {
    if (backend->dylib) free_library(backend->dylib);
  }
  reset_backend_table();
  sdl2_info = {"sdl2", "", "", &load_sdl2, false, nullptr};
  // Restores the order and drops appended records without deleting them; they belong to whoever
  // added them.
  gfx_backends = initial_backend_list();
  gfx_sdl2_load = &GFX_SDL2_SETPROCPTRS;
  current_gfx_backend = nullptr;
  gfx_backend_info.clear();
  music_backend_name.clear();
  music_backend_info.clear();
  system_info.clear();
  backends_hooks = default_backends_hooks;
}
