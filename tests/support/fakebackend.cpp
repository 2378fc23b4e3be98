/*
 * Stands in for a graphics and input backend by pointing the global function table at small local
 * functions driven by one FakeBackend. load_fake_backend() makes a fake current and fills the
 * table; from then on those functions take their answers from it, count starts and closes in it,
 * and add to a shared list of notes. FakeBackendRig resets the engine's backend state before and
 * after a test but leaves the notes, which clear_noted_calls() empties.
 */
#include "fakebackend.h"

#include "backends/backends.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex calls_mutex;
std::vector<std::string> calls;
// Borrowed, not owned: the FakeBackend must outlive the calls made through the table. calls_mutex
// doesn't guard this pointer.
FakeBackend* active = nullptr;

void note(const std::string& what) {
  note_call(*active->name ? std::string(active->name) + ":" + what : what);
}

int32_t fake_init(GfxTerminateFn, const char*, char* info, int32_t infolen) {
  ++active->inits;
  note("gfx_init");
  // At most infolen characters and a terminator are written, so info needs infolen + 1 bytes: with
  // infolen 10, a 15-character text is cut to 10 and takes 11.
  std::snprintf(info, static_cast<size_t>(infolen) + 1, "%s", active->info.c_str());
  return active->init_ok ? -1 : 0;
}
void fake_close() {
  ++active->closes;
  note("gfx_close");
}
void fake_setpal(const RGBcolor*) {}
int32_t fake_screenshot(const char*) { return 0; }
void fake_setwindowed(int32_t windowed) { note("gfx_setwindowed " + std::to_string(windowed)); }
void fake_windowtitle(const char*) {}
WindowState* fake_getwindowstate() { return &active->window; }
int32_t fake_setoption(const char* name, const char* value) {
  note(std::string("gfx_setoption ") + name + " '" + value + "'");
  auto taken = active->options.find(name);
  return taken == active->options.end() ? 0 : taken->second;
}
const char* fake_describe_options() { return "-zoom n             Fake zoom\r\n"; }
int32_t fake_present(Surface* surf, RGBPalette* pal) {
  note("gfx_present");
  return active->present ? active->present(surf, pal) : 0;
}
void fake_io_init() { note("io_init"); }
void fake_keybits(int32_t*) {}
void fake_mousebits(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) {}
void fake_setmousevisibility(int32_t v) { note("io_setmousevisibility " + std::to_string(v)); }
void fake_setmouse(int32_t, int32_t) {}
void fake_mouserect(int32_t, int32_t, int32_t, int32_t) {}
void fake_set_window_size(XYPair, int32_t) {}
void fake_textinput(uint16_t* buffer, int32_t) { buffer[0] = 0; }

}  // namespace

bool load_fake_backend(FakeBackend& fake) {
  // Counted before the load_ok test, so refused loads show in loads too; active then still points
  // to the earlier fake.
  ++fake.loads;
  if (!fake.load_ok) return false;
  active = &fake;
  gfx_init = &fake_init;
  gfx_close = &fake_close;
  gfx_setpal = &fake_setpal;
  gfx_screenshot = &fake_screenshot;
  gfx_setwindowed = &fake_setwindowed;
  gfx_windowtitle = &fake_windowtitle;
  gfx_getwindowstate = &fake_getwindowstate;
  gfx_setoption = &fake_setoption;
  gfx_describe_options = &fake_describe_options;
  gfx_present = &fake_present;
  io_init = &fake_io_init;
  io_keybits = &fake_keybits;
  io_mousebits = &fake_mousebits;
  io_setmousevisibility = &fake_setmousevisibility;
  io_setmouse = &fake_setmouse;
  io_mouserect = &fake_mouserect;
  if (fake.supports_variable_resolution) gfx_supports_variable_resolution = fake.supports_variable_resolution;
  if (fake.has_window_size) {
    gfx_set_window_size = &fake_set_window_size;
    io_textinput = &fake_textinput;
  }
  return true;
}

FakeBackend* active_fake_backend() { return active; }

void note_call(const std::string& what) {
  std::lock_guard lock(calls_mutex);
  calls.push_back(what);
}

std::vector<std::string> noted_calls() {
  std::lock_guard lock(calls_mutex);
  return calls;
}

void clear_noted_calls() {
  std::lock_guard lock(calls_mutex);
  calls.clear();
}

FakeBackendRig::FakeBackendRig(bool (*load)()) {
  reset_backends_state();
  INSTALL_BACKEND_SELECTION();
  gfx_sdl2_load = load;
  active = nullptr;
}

FakeBackendRig::~FakeBackendRig() {
  // Runs before added_ is destroyed, since gfx_backends holds plain pointers to its entries.
  reset_backends_state();
  active = nullptr;
}

void FakeBackendRig::add(const char* name, bool (*load)(), bool wantpolling) {
  // It stands in for a built-in backend of that name.
  std::erase(gfx_backends, LOOKUP_GFX_BACKEND(name));
  // Each entry has its own allocation, so the pointer handed to gfx_backends stays valid when
  // added_ grows.
  added_.push_back(std::make_unique<GfxBackendInfo>(GfxBackendInfo{name, "", "", load, wantpolling, nullptr}));
  gfx_backends.push_back(added_.back().get());
}
