// A built-in backend for the engine and game tests: it fills the
// backend table (gfx/backendtable.h) the way a set-procedures routine does,
// with every required member, and notes the calls that show what the engine
// did. fake_backend_rig() makes fakes the program's backends.
#pragma once

#include "gfx/backendtable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct GfxBackendInfo;

struct FakeBackend {
  const char* name = "";  // prefixes its notes as "<name>:"; "" for none
  bool load_ok = true;    // the set-procedures routine succeeds
  bool init_ok = true;    // gfx_init starts it
  std::string info;       // what gfx_init writes into its buffer
  bool has_window_size = false;  // also sets the optional gfx_set_window_size and io_textinput
  // Command-line options gfx_setoption takes, with the arguments used; others 0.
  std::map<std::string, int32_t> options;
  // Optional members the test answers itself; null leaves the default.
  int32_t (*present)(Surface* surf, RGBPalette* pal) = nullptr;  // else noted only
  int32_t (*supports_variable_resolution)() = nullptr;
  WindowState window = {8, -1, 0, 0, 0, -1, {320, 200}, 1};
  int loads = 0, inits = 0, closes = 0;
};

// Fills the table from fake (false, touching nothing, when !fake.load_ok).
// Notes "gfx_init", "gfx_close", "gfx_setwindowed <n>", "gfx_setoption <name>
// '<value>'", "gfx_present", "io_init" and "io_setmousevisibility <n>".
bool load_fake_backend(FakeBackend& fake);
// The fake whose members fill the table; null before the first load.
FakeBackend* active_fake_backend();

// Notes in order, from any thread; the tests add notes of their own.
void note_call(const std::string& what);
std::vector<std::string> noted_calls();
void clear_noted_calls();

// The program's backend list with load as its "sdl2" entry and the engine's
// backend selection installed (INSTALL_BACKEND_SELECTION); back to the state
// at program load when it goes.
class FakeBackendRig {
 public:
  explicit FakeBackendRig(bool (*load)());
  ~FakeBackendRig();
  FakeBackendRig(const FakeBackendRig&) = delete;
  FakeBackendRig& operator=(const FakeBackendRig&) = delete;

  // Appends a built-in backend under name (one of the valid names), in place
  // of the program's own backend of that name.
  void add(const char* name, bool (*load)(), bool wantpolling);

 private:
  std::vector<std::unique_ptr<GfxBackendInfo>> added_;
};
