// The graphics-and-input backend layer: the list of backends, and choosing,
// loading (built in or from a library beside the program), starting and
// switching the current backend, whose members fill the engine's backend
// table (gfx/backendtable.h).
#pragma once

#include "gfx/backendtable.h"

#include <dlfcn.h>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Backends

// Static description of one backend.
struct GfxBackendInfo {
  const char* name;      // "sdl2", "classic", ...; log texts write "gfx_" + name
  const char* alt_name;  // second name it is found under; "" for none
  const char* libname;   // library base name ("gfx_foo" is libgfx_foo.so); "" when built in
  // Built-in backend's set-procedures routine: stores its members (every
  // required one), leaves the rest at their defaults; false fails the load.
  // Null for a library backend.
  bool (*load)();
  bool wantpolling;  // the engine must run the IO polling thread for it
  void* dylib;       // dlopen handle while loaded from a library, else null
};

// The zoom option's help line in the built-in backends' option texts. Without
// the option a game sets the zoom from the share of the desktop it asks for
// (APPLY_GAME_WINDOW_SETTINGS); before a game is loaded it is 2.
#define TW_ZOOM_OPTION_HELP                                                                  \
  "-z -zoom [1...16]   Scale screen to 1,2, ... up to 16x normal size (default: sized to the " \
  "share of the screen the game asks for; 2x until a game is loaded)\r\n"

// Set-procedures routine of the SDL2 backend, defined by the SDL2 module.
bool GFX_SDL2_SETPROCPTRS();
// What the "sdl2" entry of the list calls to fill the table: GFX_SDL2_SETPROCPTRS,
// or a fake that a test stores. Null makes that entry fail to load.
extern bool (*gfx_sdl2_load)();

// The backends this program contains, most preferred first. Only
// PREFER_GFX_BACKEND reorders it; tests may append records of their own.
extern std::vector<GfxBackendInfo*> gfx_backends;
extern GfxBackendInfo* current_gfx_backend;  // whose members fill the table; null when none
// "gfx_" + name, after a start also a blank and the backend's description in
// double quotes; "" when none.
extern std::string gfx_backend_info;
extern std::string music_backend_name;
extern std::string music_backend_info;
extern std::string system_info;

GfxBackendInfo* LOOKUP_GFX_BACKEND(const std::string& name);  // exact match of name or a non-empty alt_name
bool HAVE_GFX_BACKEND(const std::string& name);
// One of the nine names a graphics backend may have, built in or not.
bool VALID_GFX_BACKEND(const std::string& name);
// Moves the backend to the front, the others keeping their order; one not in
// the list changes nothing.
void PREFER_GFX_BACKEND(GfxBackendInfo* backend);
// An invalid name is a visible debug message, an unavailable one a log line.
void PREFER_GFX_BACKEND(const std::string& name);

// Makes backend current and fills the table from it (after the defaults); does
// not start it. True at once when it is current already.
bool LOAD_BACKEND(GfxBackendInfo* backend);
// Frees its library, if any, and clears the current-backend globals.
void UNLOAD_BACKEND(GfxBackendInfo* backend);
// Loads filename, a plain file name that is looked for only in the program's
// own folder (a path is refused), and fills the table from its exports.
bool GFX_LOAD_LIBRARY(GfxBackendInfo* backend, const std::string& filename);
// Stores symbol's address into *member when the library exports it; else
// leaves the member alone and answers false.
template <typename Fn>
bool HTRYLOAD(void* library, Fn* member, const char* symbol) {
  void* address = library ? dlsym(library, symbol) : nullptr;
  if (!address) return false;
  *member = reinterpret_cast<Fn>(address);
  return true;
}

// Unless a backend is current, loads the first backend of the list that loads;
// ends the program when none does.
void LOAD_PREFERRED_GFX_BACKEND();
// Loads and starts the first backend of the list that starts; ends the program
// when none does.
void INIT_PREFERRED_GFX_BACKEND();
// Closes the current backend and starts the named one, or the previous one when
// it won't start. True when the named one is current afterwards.
bool SWITCH_GFX_BACKEND(const std::string& name);
// Command-line handler of "gfx" (2), "w"/"windowed" and "f"/"fullscreen" (1).
// Any other option loads the preferred backend and answers 0.
int32_t BACKENDS_SETOPTION(const std::string& option, const std::string& value);
// Debug menu: switch backend and remember the choice in the global config file.
void GFX_BACKEND_MENU();
void READ_BACKEND_INFO();

// ---------------------------------------------------------------------------
// Links to other modules, installed at start-up. The defaults behave as a
// program without those modules.

struct BackendsHooks {
  // Modal choice box; the 0-based index of the chosen caption, or cancel_value.
  // Default: nothing can be chosen (cancel_value).
  int32_t (*MULTICHOICE)(const std::string& prompt, const std::vector<std::string>& choices,
                         int32_t default_choice, int32_t cancel_value);
  // The backend switch of the menu. Default: the engine's SWITCH_GFX while a
  // screen mode is set, else SWITCH_GFX_BACKEND alone.
  void (*SWITCH_GFX)(const std::string& name);
};
extern BackendsHooks backends_hooks;
extern const BackendsHooks default_backends_hooks;

// Puts this layer into the command-line chain (BACKENDS_SETOPTION and the
// loaded backend's gfx_setoption), the -help and music-layer hooks, the
// engine's backend selection and the audio table.
void INSTALL_BACKENDS_HOOKS();
// Only the engine's backend selection (INIT_PREFERRED_GFX_BACKEND and
// SWITCH_GFX_BACKEND into gfx_backend_hooks).
void INSTALL_BACKEND_SELECTION();

// Back to the state at program load (list, globals, table, hooks); a loaded
// library is freed. For tests that share one process.
void reset_backends_state();
