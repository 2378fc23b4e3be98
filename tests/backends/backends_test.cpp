/*
 * Drives the graphics backend table through its whole life: choosing, loading, starting, switching
 * and unloading, with fakes for built-in backends and real shared libraries for the loader. The
 * fixture shapes the global backend list to sdl2, alleg, console, and tests then reorder it, make
 * a fake fail or load a library. Results are read from the global function pointers, the fakes'
 * counters, the list of noted calls and the debug log. Loading and starting are separate steps
 * throughout, so many tests check that a backend was loaded without its init having run.
 */
#include "backends/backends.h"

#include "backends/music_sdl.h"
#include "os/buildinfo.h"
#include "os/cmdline.h"
#include "os/config.h"
#include "os/os_posix.h"
#include "util/startup.h"

#include "support/fakebackend.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Log

bool log_has(const std::string& text) { return read_file_bytes("g_debug.txt").find(text) != std::string::npos; }

// ---- Fake built-in backends (support/fakebackend.h)

FakeBackend fakes[4];

// A record's load pointer takes no arguments, so the index of the fake is fixed at compile time
// and each instantiation is a separate function that can be stored in a record.
template <int N>
bool fake_load() {
  return load_fake_backend(fakes[N]);
}

// Members set by hand, to see what the defaults touch.
void some_close() {}
int32_t some_setoption(const char*, const char*) { return 0; }
void some_mouserect(int32_t, int32_t, int32_t, int32_t) {}
void some_set_window_size(XYPair, int32_t) {}
void some_textinput(uint16_t* buffer, int32_t) { buffer[0] = 0; }

// Records of fake built-ins under valid names the program doesn't contain; the
// "sdl2" entry of the list is fakes[0] through gfx_sdl2_load.
GfxBackendInfo alleg_info = {"alleg", "", "", &fake_load<1>, false, nullptr};
// The only fake with an alternative name and with wantpolling set, which the lookup and polling
// thread checks rely on.
GfxBackendInfo console_info = {"console", "con", "", &fake_load<2>, true, nullptr};
// SetUp leaves this record out of the list, so it can serve as a backend the list doesn't know
// until a test adds it.
GfxBackendInfo dummy_info = {"dummy", "", "", &fake_load<3>, false, nullptr};

// The order matters as much as the names, because backends are tried from the front of the list.
std::vector<std::string> names_in_list() {
  std::vector<std::string> out;
  for (GfxBackendInfo* backend : gfx_backends) out.emplace_back(backend->name);
  return out;
}

// ---- Backend libraries (built beside the test program)

std::string program_folder() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length. On
  // failure the path is empty, rfind gives npos, npos + 1 wraps to 0 and the result is an empty
  // string. Otherwise "/a/b/test" becomes "/a/b/", with the slash kept so that a file name can be
  // appended directly.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1);
}

// The library is mapped in this process.
bool library_mapped(const std::string& path) {
  // RTLD_NOLOAD yields a handle only if the library is already resident, so asking doesn't load
  // it. A successful call still adds a reference, which the dlclose below gives back; without it
  // the library would stay mapped and later unload checks would fail.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

// What the library's own members recorded.
std::string testlib_log(void* library) {
  // The returned text belongs to the library's own code, so this has to be called while the
  // library is still loaded. The log is copied into a std::string on return.
  auto log_fn = reinterpret_cast<const char* (*)()>(dlsym(library, "testlib_log"));
  return log_fn ? log_fn() : "<no testlib_log>";
}

// With a library name and no load function, the record takes the loader's path rather than the
// built-in one. The last member, dylib, starts null and holds the handle while the library is
// loaded.
GfxBackendInfo library_record(const char* libname) { return {"testlib", "", libname, nullptr, false, nullptr}; }

// A library backend's record that may go into the list: it outlives the test,
// since the program's reset after it still walks the list.
GfxBackendInfo listed_library;

class BackendsTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* names[4] = {"sdl2", "alleg", "console", "dummy"};
    for (int i = 0; i < 4; ++i) {
      // Assigning a fresh value clears the load, init and close counters as well as any failure
      // flags the previous test set.
      fakes[i] = FakeBackend{};
      fakes[i].name = names[i];
      // The 2 is what setting the option returns: the option and its argument are both used up.
      fakes[i].options = {{"zoom", 2}};
    }
    clear_noted_calls();
    gfx_sdl2_load = &fake_load<0>;
    // sdl2, alleg, console: the fakes stand in for the built-in
    // backends, and classic, which opens a real window, is left out, as is
    // the directx library (the tests of the list and of -gfx directx put the
    // program's list back).
    std::erase(gfx_backends, LOOKUP_GFX_BACKEND("classic"));
    std::erase(gfx_backends, LOOKUP_GFX_BACKEND("directx"));
    gfx_backends.push_back(&alleg_info);
    gfx_backends.push_back(&console_info);
    // Several tests point these globals at their own config file and program name, so TearDown
    // puts the saved values back.
    saved_config_ = global_config_file;
    saved_exename_ = exename;
  }
  void TearDown() override {
    global_config_file = saved_config_;
    exename = saved_exename_;
  }

 private:
  std::string saved_config_, saved_exename_;
};

// ---- The table and its defaults

TEST_F(BackendsTest, TableIsEmptyUntilABackendIsLoaded) {
  // Even members that have a harmless default are null here, since the defaults are only filled in
  // later by SET_DEFAULT_GFX_FUNCTION_PTRS or a load.
  EXPECT_EQ(gfx_getversion, nullptr);
  EXPECT_EQ(gfx_init, nullptr);
  EXPECT_EQ(gfx_close, nullptr);
  EXPECT_EQ(gfx_get_screen_size, nullptr);
  EXPECT_EQ(io_keybits, nullptr);
  EXPECT_EQ(io_getmouse, nullptr);
  EXPECT_EQ(gfx_vsync_supported, nullptr);
  EXPECT_EQ(current_gfx_backend, nullptr);
  EXPECT_EQ(gfx_backend_name, "");
  EXPECT_EQ(gfx_backend_info, "");
}

TEST_F(BackendsTest, DefaultsAreHarmlessAndRequiredMembersAreLeftAlone) {
  // Required members belong to the backend: the defaults don't touch them.
  gfx_close = &some_close;
  gfx_setoption = &some_setoption;
  io_mouserect = &some_mouserect;
  // Members without a default become absent; render procedures go back to software.
  gfx_set_window_size = &some_set_window_size;
  io_textinput = &some_textinput;
  // Cleared first so that the comparisons below can only succeed if the call really stores the
  // software procedures.
  gfx_surfaceFill = nullptr;
  gfx_paletteDestroy = nullptr;

  SET_DEFAULT_GFX_FUNCTION_PTRS();

  EXPECT_EQ(gfx_close, &some_close);
  EXPECT_EQ(gfx_setoption, &some_setoption);
  EXPECT_EQ(io_mouserect, &some_mouserect);
  EXPECT_EQ(gfx_surfaceFill, &surfaceFill_SW);
  EXPECT_EQ(gfx_paletteDestroy, &paletteDestroy_SW);
  EXPECT_EQ(gfx_surfaceCreate, &surfaceCreate_SW);

  EXPECT_EQ(gfx_getversion, nullptr);
  EXPECT_EQ(gfx_Initialize, nullptr);
  EXPECT_EQ(gfx_setdebugfunc, nullptr);
  EXPECT_EQ(gfx_set_window_size, nullptr);
  EXPECT_EQ(gfx_printchar, nullptr);
  EXPECT_EQ(io_textinput, nullptr);
  EXPECT_EQ(io_readjoysane, nullptr);
  EXPECT_EQ(io_get_joystick_state, nullptr);

  // Starting from 7 shows that the default writes zeros, whereas the resize default below returns
  // 0 and leaves the size it was given alone.
  int32_t w = 7, h = 7;
  gfx_get_screen_size(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  XYPair size = {3, 4};
  EXPECT_EQ(gfx_get_resize(&size), 0);
  EXPECT_EQ(size.x, 3);
  EXPECT_EQ(gfx_supports_variable_resolution(), 0);
  EXPECT_EQ(gfx_set_resizable(-1, 320, 200), 0);
  gfx_recenter_window_hint();
  EXPECT_EQ(gfx_get_safe_zone_margin(), 0.0f);
  // The default setter discards its value: 0.25 goes in and the getter still answers 0.
  gfx_set_safe_zone_margin(0.25f);
  EXPECT_EQ(gfx_get_safe_zone_margin(), 0.0f);
  EXPECT_EQ(gfx_supports_safe_zone_margin(), 0);
  EXPECT_EQ(gfx_vsync_supported(), 0);
  // Calls like these give nothing to compare. They check that the pointer is set and can be called
  // without a backend.
  io_pollkeyevents();
  io_waitprocessing();
  int32_t keys[128];
  // The 5s tell two defaults apart: io_updatekeys leaves them in place, while io_keybits further
  // down overwrites them with 0.
  for (int32_t& k : keys) k = 5;
  io_updatekeys(keys);
  EXPECT_EQ(keys[10], 5);
  io_enable_textinput(-1);
  EXPECT_EQ(io_get_clipboard_text(), nullptr);
  io_set_clipboard_text("x");
  io_show_virtual_keyboard();
  io_hide_virtual_keyboard();
  io_show_virtual_gamepad();
  io_hide_virtual_gamepad();
  const int32_t map[12] = {};
  io_remap_android_gamepad(0, map);
  io_remap_touchscreen_button(1, 2);
  EXPECT_EQ(io_running_on_console(), 0);
  EXPECT_EQ(io_running_on_ouya(), 0);
  int32_t x = 1, y = 2, wheel = 3, buttons = 4;
  io_getmouse(&x, &y, &wheel, &buttons);
  EXPECT_EQ(x + y + wheel + buttons, 10);  // left unchanged

  // Without their own readers, keys and mouse come from the polled-input
  // routines; without a polling module those see nothing pressed.
  EXPECT_EQ(io_keybits, default_gfx_backend_hooks.IO_AMX_KEYBITS);
  EXPECT_EQ(io_mousebits, default_gfx_backend_hooks.IO_AMX_MOUSEBITS);
  io_keybits(keys);
  EXPECT_EQ(keys[0], 0);
  EXPECT_EQ(keys[127], 0);
  int32_t clicks = 9;
  // Only clicks is cleared, from 9 to 0. The button state keeps the 4 it was given.
  io_mousebits(&x, &y, &wheel, &buttons, &clicks);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(buttons, 4);
}

TEST_F(BackendsTest, PolledInputRoutinesComeFromTheHooks) {
  auto keybits = [](int32_t* k) { k[1] = 2; };
  gfx_backend_hooks.IO_AMX_KEYBITS = keybits;
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  // The unary plus turns the captureless lambda into a plain function pointer, so that both sides
  // of the comparison have a pointer type.
  EXPECT_EQ(io_keybits, +keybits);
}

// ---- Names and preference

TEST_F(BackendsTest, ValidNamesAreTheNineKnownOnesExactly) {
  for (const char* name : {"alleg", "directx", "dummy", "classic", "sdl", "sdl2", "console", "sdlpp", "sdl++"}) {
    EXPECT_TRUE(VALID_GFX_BACKEND(name)) << name;
  }
  // Matching is exact: upper case, a trailing space and the "gfx_" prefix each make a name
  // invalid.
  for (const char* name : {"", "SDL2", "sdl2 ", "x11", "gfx_sdl2"}) EXPECT_FALSE(VALID_GFX_BACKEND(name)) << name;
}

TEST_F(BackendsTest, LookupFindsCompiledInBackendsByNameOrAltName) {
  EXPECT_EQ(LOOKUP_GFX_BACKEND("console"), &console_info);
  EXPECT_EQ(LOOKUP_GFX_BACKEND("con"), &console_info);
  EXPECT_EQ(LOOKUP_GFX_BACKEND("Console"), nullptr);
  EXPECT_TRUE(HAVE_GFX_BACKEND("sdl2"));
  // "sdlpp" is a valid name but has no record in the list. Being valid and being available are
  // separate questions, and they lead to different error messages.
  EXPECT_FALSE(HAVE_GFX_BACKEND("sdlpp"));
  EXPECT_FALSE(HAVE_GFX_BACKEND(""));
}

// The build's texts (-help, -version, the log) name exactly the backends of its list.
TEST_F(BackendsTest, ListIsSdl2DirectxClassicAsTheBuildTextsSay) {
  // Drops the list SetUp built and brings back the program's own, which is the one the build texts
  // describe.
  reset_backends_state();
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"sdl2", "directx", "classic"}));
  EXPECT_TRUE(LOOKUP_GFX_BACKEND("classic")->wantpolling);
  EXPECT_TRUE(HAVE_GFX_BACKEND("directx"));  // a library, whether or not it is there
  EXPECT_STREQ(LOOKUP_GFX_BACKEND("directx")->libname, "gfx_directx");
  EXPECT_EQ(LOOKUP_GFX_BACKEND("directx")->load, nullptr);
  std::string listed, joined;
  for (const std::string& name : names_in_list()) {
    listed += name + " ";
    joined += (joined.empty() ? "" : "+") + name;
  }
  // The two texts join the same names differently: "sdl2 directx classic " with a trailing space,
  // and "sdl2+directx+classic".
  EXPECT_EQ(supported_gfx_backends, listed);
  EXPECT_NE(long_version.find(" gfx_" + joined + "/"), std::string::npos) << long_version;
}

TEST_F(BackendsTest, PreferMovesOneBackendToTheFront) {
  // The others keep their relative order: sdl2, alleg, console becomes console, sdl2, alleg.
  PREFER_GFX_BACKEND(&console_info);
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"console", "sdl2", "alleg"}));
  PREFER_GFX_BACKEND(&alleg_info);
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"alleg", "console", "sdl2"}));
  // An unlisted record isn't inserted, and preferring the one already in front changes nothing, so
  // the order stays as it was after the previous step.
  PREFER_GFX_BACKEND(&dummy_info);  // not in the list
  PREFER_GFX_BACKEND(&alleg_info);
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"alleg", "console", "sdl2"}));
}

TEST_F(BackendsTest, PreferByNameOnlyLogsBadOrMissingNames) {
  // "foo" fails the check for valid names, while "sdl" passes it and is then not found in the
  // list, hence the two messages. Neither call moves anything.
  PREFER_GFX_BACKEND(std::string("foo"));
  PREFER_GFX_BACKEND(std::string("sdl"));
  EXPECT_TRUE(log_has("! Invalid graphics backend foo"));
  EXPECT_TRUE(log_has("prefer_gfx_backend: gfx backend sdl isn't available"));
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"sdl2", "alleg", "console"}));
  PREFER_GFX_BACKEND(std::string("alleg"));
  EXPECT_EQ(names_in_list()[0], "alleg");
}

TEST_F(BackendsTest, ConfiguredBackendIsTriedFirstAndTheNextOneOnFailure) {
  write_file_bytes("tarnwick_config.ini", "game.gfx.backend = alleg\r\n");
  global_config_file = "tarnwick_config.ini";
  // The key is read as "gfx.backend" although the file holds "game.gfx.backend": the config reader
  // supplies the prefix.
  PREFER_GFX_BACKEND(READ_CONFIG_STR("gfx.backend", ""));
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"alleg", "sdl2", "console"}));
  // The preferred backend loads but fails to start, so the next in the list, sdl2, is started.
  // Console isn't reached, as the noted calls show.
  fakes[1].init_ok = false;
  INIT_PREFERRED_GFX_BACKEND();
  EXPECT_EQ(current_gfx_backend, LOOKUP_GFX_BACKEND("sdl2"));
  EXPECT_EQ(noted_calls(), (std::vector<std::string>{"alleg:gfx_init", "sdl2:gfx_init"}));
}

// ---- Loading and starting

TEST_F(BackendsTest, LoadingResetsTheTableAndMakesTheBackendCurrent) {
  // Alleg alone gets the optional window size member, so the console load further down can show
  // whether it is left behind in the table.
  fakes[1].has_window_size = true;
  ASSERT_TRUE(LOAD_BACKEND(&alleg_info));
  EXPECT_EQ(current_gfx_backend, &alleg_info);
  EXPECT_EQ(gfx_backend_name, "alleg");
  EXPECT_EQ(gfx_backend_info, "gfx_alleg");
  EXPECT_FALSE(want_polling_thread);
  EXPECT_NE(gfx_set_window_size, nullptr);
  EXPECT_NE(io_textinput, nullptr);
  EXPECT_EQ(fakes[1].inits, 0);  // loaded, not started

  // Loading the current backend again changes nothing.
  ASSERT_TRUE(LOAD_BACKEND(&alleg_info));
  EXPECT_EQ(fakes[1].loads, 1);

  // A backend without the optional members doesn't inherit them.
  ASSERT_TRUE(LOAD_BACKEND(&console_info));
  EXPECT_EQ(gfx_set_window_size, nullptr);
  EXPECT_EQ(io_textinput, nullptr);
  EXPECT_EQ(gfx_backend_name, "console");
  EXPECT_TRUE(want_polling_thread);
  EXPECT_EQ(fakes[1].closes, 0);  // unloading doesn't close

  // A failed load doesn't go back to the console backend that was current before. It leaves no
  // backend current and both description texts empty.
  fakes[0].load_ok = false;
  EXPECT_FALSE(LOAD_BACKEND(LOOKUP_GFX_BACKEND("sdl2")));
  EXPECT_EQ(current_gfx_backend, nullptr);
  EXPECT_EQ(gfx_backend_name, "");
  EXPECT_EQ(gfx_backend_info, "");
}

TEST_F(BackendsTest, Sdl2EntryFailsToLoadWithoutTheSdl2Module) {
  gfx_sdl2_load = nullptr;
  EXPECT_FALSE(LOAD_BACKEND(LOOKUP_GFX_BACKEND("sdl2")));
  EXPECT_EQ(current_gfx_backend, nullptr);
}

TEST_F(BackendsTest, StartFallsBackToTheNextBackendAndLogsTheReason) {
  PREFER_GFX_BACKEND(&console_info);
  PREFER_GFX_BACKEND(&alleg_info);  // alleg, console, sdl2
  fakes[1].init_ok = false;
  // The backend's init hands back this text. After a failure it is logged behind "! "; after a
  // success it is quoted in gfx_backend_info.
  fakes[1].info = "alleg: no display";
  fakes[2].info = "Console 1.0";
  INIT_PREFERRED_GFX_BACKEND();
  EXPECT_EQ(current_gfx_backend, &console_info);
  EXPECT_EQ(gfx_backend_info, "gfx_console \"Console 1.0\"");
  EXPECT_EQ(noted_calls(), (std::vector<std::string>{"alleg:gfx_init", "console:gfx_init"}));
  EXPECT_TRUE(log_has("Initialising gfx_alleg..."));
  EXPECT_TRUE(log_has("! alleg: no display"));
  EXPECT_TRUE(log_has("Initialising gfx_console..."));
  EXPECT_TRUE(log_has("gfx_console \"Console 1.0\""));
}

TEST_F(BackendsTest, StartKeepsABackendLoadedByTheCommandLine) {
  // The 2 counts the words used up, the option and its value. Alleg is only loaded by this, and
  // the start that follows must use it without loading it a second time.
  ASSERT_EQ(BACKENDS_SETOPTION("gfx", "alleg"), 2);
  INIT_PREFERRED_GFX_BACKEND();
  EXPECT_EQ(current_gfx_backend, &alleg_info);
  EXPECT_EQ(fakes[1].loads, 1);
  EXPECT_EQ(gfx_backend_info, "gfx_alleg");  // no description written
}

TEST_F(BackendsTest, NoBackendThatStartsEndsTheProgram) {
  for (FakeBackend& fake : fakes) fake.init_ok = false;
  // EXPECT_EXIT runs the block in a child process, so the exit doesn't end the test program and
  // changes made there don't come back. The message is matched against the child's stderr, which
  // is why its output is redirected before the call under test.
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        INIT_PREFERRED_GFX_BACKEND();
      },
      testing::ExitedWithCode(1), "No working graphics backend!");
}

TEST_F(BackendsTest, LoadPreferredLoadsTheFirstThatLoadsOnlyWhenNoneIsCurrent) {
  fakes[0].load_ok = false;
  LOAD_PREFERRED_GFX_BACKEND();
  EXPECT_EQ(current_gfx_backend, &alleg_info);
  // A backend is current now, so this call returns without walking the list. The failing sdl2
  // isn't tried again and its count stays at 1.
  LOAD_PREFERRED_GFX_BACKEND();
  EXPECT_EQ(fakes[1].loads, 1);
  EXPECT_EQ(fakes[0].loads, 1);

  // Back to the program's list, where every entry must fail to load: sdl2 loses its load function,
  // directx has no library beside the test, and classic is removed because it would load.
  reset_backends_state();
  gfx_sdl2_load = nullptr;  // sdl2 without its module
  std::erase(gfx_backends, LOOKUP_GFX_BACKEND("classic"));  // as in a build without it
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        LOAD_PREFERRED_GFX_BACKEND();
      },
      testing::ExitedWithCode(1), "Could not load any graphic backend! \\(Who forgot to compile");
}

// ---- Command-line options

TEST_F(BackendsTest, GfxOptionPrefersAndLoadsTheBackend) {
  EXPECT_EQ(BACKENDS_SETOPTION("gfx", "console"), 2);
  EXPECT_EQ(names_in_list()[0], "console");
  EXPECT_EQ(current_gfx_backend, &console_info);
  EXPECT_EQ(fakes[2].inits, 0);
}

TEST_F(BackendsTest, GfxOptionErrorsEndTheProgram) {
  struct Case {
    const char* value;
    const char* message;
  };
  // The first value isn't a known name at all. The others are known names without a record in the
  // list, which gives the second kind of message.
  const Case cases[] = {
      {"foo", "\"foo\" is not a valid graphics backend"},
      {"sdl", "gfx_sdl support is not enabled in this build"},
      {"sdlpp", "gfx_sdlpp support is not enabled in this build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EXIT(
        {
          child_output_to_stderr();
          BACKENDS_SETOPTION("gfx", c.value);
        },
        testing::ExitedWithCode(1), c.message);
  }
  // The program's list holds directx, a library that isn't beside this program.
  reset_backends_state();
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        BACKENDS_SETOPTION("gfx", "directx");
      },
      testing::ExitedWithCode(1), "gfx_directx could not be loaded!");
}

TEST_F(BackendsTest, GfxOptionAfterAnotherOptionEndsTheProgram) {
  // The result is 0 because this function doesn't handle backend options itself. Its effect here
  // is to load the preferred backend so that the option can then be offered to it.
  EXPECT_EQ(BACKENDS_SETOPTION("zoom", "3"), 0);  // loads the preferred backend
  EXPECT_EQ(current_gfx_backend, LOOKUP_GFX_BACKEND("sdl2"));
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        BACKENDS_SETOPTION("gfx", "alleg");
      },
      testing::ExitedWithCode(1), "Can't specify --gfx after a backend is loaded! \\(The backend is loaded");
}

TEST_F(BackendsTest, WindowModeOptionsGoToTheLoadedBackend) {
  // A result of 1 means only the option word was used, even when a value follows, as with "x"
  // below. The first of these calls also loads sdl2, since no backend is current yet.
  EXPECT_EQ(BACKENDS_SETOPTION("w", ""), 1);
  EXPECT_EQ(BACKENDS_SETOPTION("fullscreen", "x"), 1);
  EXPECT_EQ(BACKENDS_SETOPTION("f", ""), 1);
  EXPECT_EQ(BACKENDS_SETOPTION("windowed", ""), 1);
  EXPECT_EQ(noted_calls(), (std::vector<std::string>{"sdl2:gfx_setwindowed 1", "sdl2:gfx_setwindowed 0",
                                                     "sdl2:gfx_setwindowed 0", "sdl2:gfx_setwindowed 1"}));
}

TEST_F(BackendsTest, InstalledHooksReachTheLoadedBackend) {
  INSTALL_BACKENDS_HOOKS();
  // No backend is loaded yet, so there are no options to describe. The same call gives a text once
  // "zoom" has loaded sdl2.
  EXPECT_EQ(cmdline_hooks.gfx_describe_options(), "");
  EXPECT_EQ(GAMESCRIVET_SETOPTION("zoom", "3"), 2);  // BACKENDS_SETOPTION loads, gfx_setoption takes it
  // The backend refuses this option, so the result is 0, but the fake still notes that it was
  // asked.
  EXPECT_EQ(GAMESCRIVET_SETOPTION("nonsense", ""), 0);
  EXPECT_EQ(noted_calls(), (std::vector<std::string>{"sdl2:gfx_setoption zoom '3'", "sdl2:gfx_setoption nonsense ''"}));
  EXPECT_EQ(cmdline_hooks.gfx_backend_name(), "sdl2");
  EXPECT_EQ(music_sdl_hooks.gfx_backend_name(), "sdl2");
  EXPECT_EQ(cmdline_hooks.gfx_describe_options(), "-zoom n             Fake zoom\r\n");
  POST_TERMINATE_SIGNAL();
  EXPECT_TRUE(debug_hooks.GETQUITFLAG());
  // The fixture's TearDown doesn't cover these two hook tables, so they are put back here;
  // otherwise later tests would run with the installed functions.
  reset_music_sdl_hooks();
  debug_hooks = default_debug_hooks;
}

// ---- Switching

TEST_F(BackendsTest, SwitchClosesTheOldBackendAndStartsTheNewOne) {
  INIT_PREFERRED_GFX_BACKEND();
  ASSERT_EQ(gfx_backend_name, "sdl2");
  EXPECT_TRUE(SWITCH_GFX_BACKEND("alleg"));
  // The old backend must be closed before the new one starts, so the close stands between the two
  // inits.
  EXPECT_EQ(noted_calls(), (std::vector<std::string>{"sdl2:gfx_init", "sdl2:gfx_close", "alleg:gfx_init"}));
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"alleg", "sdl2", "console"}));
  // And back: the list names the two most recent first.
  EXPECT_TRUE(SWITCH_GFX_BACKEND("sdl2"));
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"sdl2", "alleg", "console"}));
  EXPECT_EQ(fakes[1].closes, 1);
}

TEST_F(BackendsTest, SwitchFallsBackToThePreviousBackend) {
  INIT_PREFERRED_GFX_BACKEND();
  fakes[2].init_ok = false;
  EXPECT_FALSE(SWITCH_GFX_BACKEND("console"));
  EXPECT_EQ(current_gfx_backend, LOOKUP_GFX_BACKEND("sdl2"));
  // sdl2 was already closed when console failed, so returning to it takes a second init.
  EXPECT_EQ(noted_calls(),
            (std::vector<std::string>{"sdl2:gfx_init", "sdl2:gfx_close", "console:gfx_init", "sdl2:gfx_init"}));
  // The failed backend keeps the front place: the list is reordered by the request, not by its
  // outcome.
  EXPECT_EQ(names_in_list(), (std::vector<std::string>{"console", "sdl2", "alleg"}));
}

TEST_F(BackendsTest, SwitchToAnUnknownBackendIsABug) {
  INIT_PREFERRED_GFX_BACKEND();
  EXPECT_FALSE(SWITCH_GFX_BACKEND("sdlpp"));
  EXPECT_TRUE(log_has("SWITCH_GFX_BACKEND: Invalid backend sdlpp"));
  EXPECT_EQ(current_gfx_backend, LOOKUP_GFX_BACKEND("sdl2"));
  // The name is checked before anything is closed, so the running backend sees no close and no
  // second init.
  EXPECT_EQ(noted_calls(), (std::vector<std::string>{"sdl2:gfx_init"}));
}

// ---- The backend menu

struct MenuRecord {
  std::string prompt;
  std::vector<std::string> choices;
  // 99 is neither expected value, so finding 0 and -1 later proves that the menu passed them. The
  // answer starts at -1, the cancel value, which makes the first menu call a cancelled one.
  int32_t default_choice = 99, cancel_value = 99;
  int32_t answer = -1;
  std::vector<std::string> switched;
} menu;

int32_t record_multichoice(const std::string& prompt, const std::vector<std::string>& choices, int32_t def,
                           int32_t cancel) {
  menu.prompt = prompt;
  menu.choices = choices;
  menu.default_choice = def;
  menu.cancel_value = cancel;
  return menu.answer;
}
void record_switch(const std::string& name) { menu.switched.push_back(name); }

TEST_F(BackendsTest, MenuOffersTheBackendsAndRemembersTheChoice) {
  // The dummy backend is in the list now, yet the menu must leave it out: only three choices are
  // expected below.
  gfx_backends.push_back(&dummy_info);
  // The configured backend isn't applied to the list in this test, so sdl2 starts while console is
  // the saved choice. This lets "(Current)" and "(Selected default)" fall on different entries.
  write_file_bytes("tarnwick_config.ini", "game.gfx.backend = console\r\n");
  global_config_file = "tarnwick_config.ini";
  exename = "tarnwick";
  INIT_PREFERRED_GFX_BACKEND();
  menu = MenuRecord{};
  backends_hooks.MULTICHOICE = &record_multichoice;
  backends_hooks.SWITCH_GFX = &record_switch;

  GFX_BACKEND_MENU();  // cancelled
  EXPECT_EQ(menu.prompt,
            "Switch to which graphics backend?\n(Experimental, does not work for non-320x200 games)\n"
            "Your selection will be remembered for tarnwick");
  EXPECT_EQ(menu.choices,
            (std::vector<std::string>{"gfx_sdl2 (Current)", "gfx_alleg", "gfx_console (Selected default)"}));
  EXPECT_EQ(menu.default_choice, 0);
  EXPECT_EQ(menu.cancel_value, -1);
  EXPECT_TRUE(menu.switched.empty());

  // Index 1 is "gfx_alleg". The switch hook and the config file both get the bare name "alleg",
  // and the saved value replaces "console".
  menu.answer = 1;
  GFX_BACKEND_MENU();
  EXPECT_EQ(menu.switched, (std::vector<std::string>{"alleg"}));
  EXPECT_EQ(READ_INI_STR("tarnwick_config.ini", "game.gfx.backend", ""), "alleg");
}

TEST_F(BackendsTest, MenuSwitchesWithoutTheEngineHook) {
  // SWITCH_GFX isn't set in this test, so the menu has to do the switch itself and the result
  // shows in the current backend.
  INIT_PREFERRED_GFX_BACKEND();
  global_config_file = "tarnwick_config.ini";
  backends_hooks.MULTICHOICE = [](const std::string&, const std::vector<std::string>&, int32_t, int32_t) {
    return 2;  // gfx_console
  };
  GFX_BACKEND_MENU();
  EXPECT_EQ(gfx_backend_name, "console");
  EXPECT_EQ(READ_INI_STR("tarnwick_config.ini", "game.gfx.backend", ""), "console");
}

// ---- The library loader

TEST_F(BackendsTest, LibraryFillsRequiredAndExportedOptionalMembers) {
  listed_library = library_record("gfx_testlib");
  GfxBackendInfo& info = listed_library;
  // Placed in front so that the library is the preferred backend; the start further down then
  // keeps it, as it is already current.
  gfx_backends.insert(gfx_backends.begin(), &info);
  ASSERT_TRUE(LOAD_BACKEND(&info));
  ASSERT_NE(info.dylib, nullptr);
  EXPECT_EQ(gfx_backend_name, "testlib");
  EXPECT_EQ(gfx_getversion(), 2);
  EXPECT_STREQ(gfx_describe_options(), "-testopt           A test library option\r\n");
  EXPECT_EQ(gfx_setoption("testopt", ""), 1);
  int32_t w = 0, h = 0;
  gfx_get_screen_size(&w, &h);  // exported, replaces the dummy
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(gfx_getwindowstate()->windowsize.x, 640);
  // Not exported: absent, or the default.
  EXPECT_EQ(io_textinput, nullptr);
  EXPECT_EQ(gfx_printchar, nullptr);
  EXPECT_EQ(gfx_get_safe_zone_margin, &GFX_DUMMY_GET_SAFE_ZONE_MARGIN);
  EXPECT_EQ(gfx_vsync_supported, &GFX_DUMMY_VSYNC_SUPPORTED_FALSE);
  // io_keybits exported, io_mousebits not: the polling thread is wanted.
  EXPECT_NE(io_keybits, default_gfx_backend_hooks.IO_AMX_KEYBITS);
  EXPECT_EQ(io_mousebits, default_gfx_backend_hooks.IO_AMX_MOUSEBITS);
  EXPECT_TRUE(info.wantpolling);
  EXPECT_TRUE(want_polling_thread);
  // gfx_setdebugfunc got the engine's log.
  EXPECT_TRUE(log_has("testlib: debug function set"));

  INIT_PREFERRED_GFX_BACKEND();
  // Read before the unload, since both the function and its text are gone once the library is
  // freed.
  EXPECT_EQ(testlib_log(info.dylib), "init CLASSIC_PROGRAM_ICON;");
  EXPECT_EQ(gfx_backend_info, "gfx_testlib \"testlib 1.0\"");

  // Unloading frees the library and leaves nothing in the table pointing into it.
  std::string path = program_folder() + "libgfx_testlib.so";
  ASSERT_TRUE(library_mapped(path));
  UNLOAD_BACKEND(&info);
  EXPECT_EQ(info.dylib, nullptr);
  EXPECT_FALSE(library_mapped(path));
  // After unloading, members with a default point at it again, while a required one such as
  // gfx_close has none and becomes null.
  EXPECT_EQ(gfx_close, nullptr);
  EXPECT_EQ(gfx_get_screen_size, &GFX_DUMMY_GET_SCREEN_SIZE);
  EXPECT_EQ(current_gfx_backend, nullptr);
}

TEST_F(BackendsTest, LibraryMissingARequiredMemberOrOfAnotherVersionIsRefused) {
  struct Case {
    const char* libname;
    const char* message;
  };
  const Case cases[] = {
      {"gfx_testlib_v3", "! gfx_version: libgfx_testlib_v3.so supports API version 3 rather than current version 2"},
      {"gfx_testlib_noclose", "! libgfx_testlib_noclose.so - Could not load required procedure gfx_close"},
      {"gfx_testlib_noinit", "! libgfx_testlib_noinit.so - Could not load required procedure gfx_init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.libname);
    // A local record is enough because it is never put into the list and each load is refused, so
    // nothing points to it after the iteration.
    GfxBackendInfo info = library_record(c.libname);
    EXPECT_FALSE(LOAD_BACKEND(&info));
    EXPECT_TRUE(log_has(c.message));
    EXPECT_EQ(info.dylib, nullptr);
    EXPECT_EQ(current_gfx_backend, nullptr);
    // A refused library has to be closed again, not just ignored. The version case shows this too,
    // where the library was opened in order to ask it.
    EXPECT_FALSE(library_mapped(program_folder() + "lib" + c.libname + ".so"));
    EXPECT_EQ(gfx_getversion, nullptr);
  }
}

TEST_F(BackendsTest, LibraryWithInitializeNeedsNoInit) {
  ASSERT_TRUE(LOAD_BACKEND(&alleg_info));  // leaves its gfx_init in the table
  listed_library = library_record("gfx_testlib_initialize");
  GfxBackendInfo& info = listed_library;
  gfx_backends.insert(gfx_backends.begin(), &info);
  ASSERT_TRUE(LOAD_BACKEND(&info));
  EXPECT_NE(gfx_Initialize, nullptr);
  // Null rather than alleg's function: loading must clear the old entry, or the start could call
  // the init of a backend that is no longer current.
  EXPECT_EQ(gfx_init, nullptr);
  EXPECT_FALSE(info.wantpolling);  // exports io_keybits and io_mousebits

  INIT_PREFERRED_GFX_BACKEND();
  EXPECT_EQ(current_gfx_backend, &info);
  EXPECT_EQ(testlib_log(info.dylib), "Initialize;");
  EXPECT_TRUE(log_has("testlib: Initialize 6 TARNWICK. CLASSIC_PROGRAM_ICON"));
  EXPECT_TRUE(user_toggled_fullscreen);
  EXPECT_TRUE(quit_requested);
  // The fakes noted nothing, so alleg's init wasn't called in place of the library's own start.
  EXPECT_TRUE(noted_calls().empty());
}

TEST_F(BackendsTest, LibraryIsLoadedOnlyFromTheProgramsFolder) {
  GfxBackendInfo info = library_record("gfx_testlib");
  std::string beside = program_folder() + "libgfx_testlib.so";
  // The loader accepts a bare file name only. Any path is refused, even the full path of the right
  // library, and so is an empty name.
  for (const std::string& name : {std::string("./libgfx_testlib.so"), std::string("../libgfx_testlib.so"), beside,
                                  std::string("")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(GFX_LOAD_LIBRARY(&info, name));
    EXPECT_EQ(info.dylib, nullptr);
  }
  EXPECT_TRUE(log_has("GFX_LOAD_LIBRARY: refused ./libgfx_testlib.so"));
  EXPECT_FALSE(library_mapped(beside));

  // A library in the current folder is never found.
  fs::copy_file(beside, "libgfx_cwdonly.so");
  // This name has no folder part and the file exists in the current folder, so the failure shows
  // that only the program's folder is searched.
  EXPECT_FALSE(GFX_LOAD_LIBRARY(&info, "libgfx_cwdonly.so"));
  EXPECT_FALSE(library_mapped((fs::current_path() / "libgfx_cwdonly.so").string()));
}

TEST_F(BackendsTest, DirectxLibraryWaitsForVsyncAndLoadsOnce) {
  // The record carries the directx name but loads the test library, so the different vsync answer
  // comes from the name: -1 here, against the default of 0 for the same library under "testlib".
  GfxBackendInfo directx = {"directx", "", "gfx_directx", nullptr, false, nullptr};
  // GFX_LOAD_LIBRARY is called directly here, so the defaults are filled in by hand first.
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  ASSERT_TRUE(GFX_LOAD_LIBRARY(&directx, "libgfx_testlib.so"));
  EXPECT_EQ(gfx_vsync_supported(), -1);
  void* handle = directx.dylib;
  // No such file exists, so success shows that a record with a handle returns at once without
  // looking at the name. The handle stays the same.
  EXPECT_TRUE(GFX_LOAD_LIBRARY(&directx, "libgfx_noneofthese.so"));  // already loaded
  EXPECT_EQ(directx.dylib, handle);
  UNLOAD_BACKEND(&directx);
}

TEST_F(BackendsTest, HtryloadStoresOnlyWhatIsExported) {
  void* lib = dlopen((program_folder() + "libgfx_testlib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  int32_t (*version)() = nullptr;
  // Set to a known function beforehand, so that a failed lookup can be seen to leave the pointer
  // as it was instead of nulling it.
  void (*textinput)(uint16_t*, int32_t) = &some_textinput;
  EXPECT_TRUE(HTRYLOAD(lib, &version, "gfx_getversion"));
  EXPECT_EQ(version(), 2);
  EXPECT_FALSE(HTRYLOAD(lib, &textinput, "io_textinput"));
  EXPECT_EQ(textinput, &some_textinput);
  dlclose(lib);
}

// ---- Requests and information

TEST_F(BackendsTest, PostedEventsSetTheRequests) {
  EXPECT_FALSE(GETQUITFLAG());
  // Event 1 toggles fullscreen and event 0 asks to quit, each setting its own flag. Known events
  // return 0; an unknown one returns INT32_MIN and is logged with its arguments.
  EXPECT_EQ(POST_EVENT(1, 0, 0), 0);
  EXPECT_TRUE(user_toggled_fullscreen);
  EXPECT_FALSE(quit_requested);
  EXPECT_EQ(POST_EVENT(0, 0, 0), 0);
  EXPECT_TRUE(GETQUITFLAG());
  // The quit request stays set after being read, so it has to be cleared explicitly before the
  // terminate signal can be seen to set it again.
  SETQUITFLAG(false);
  EXPECT_FALSE(quit_requested);
  POST_TERMINATE_SIGNAL();
  EXPECT_TRUE(quit_requested);
  EXPECT_EQ(POST_EVENT(7, 1, 2), INT32_MIN);
  EXPECT_TRUE(log_has("post_event: unknown event 7 1 2"));
}

TEST_F(BackendsTest, BackendInfoNamesMusicAndSystem) {
  READ_BACKEND_INFO();
  EXPECT_EQ(music_backend_name, "sdl2");
  // rfind with start position 0 can only match at the beginning, so this is a prefix test that
  // leaves the rest of the text open.
  EXPECT_EQ(music_backend_info.rfind("music_sdl2", 0), 0u);
  EXPECT_EQ(system_info, GET_WINDOWS_RUNTIME_INFO());
}

}  // namespace
