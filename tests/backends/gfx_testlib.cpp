// A minimal graphics backend library for the library-loader tests, built in
// several variants (one compile definition each) that differ in what they
// export. Only plain C types cross the boundary, as for any backend library.
// What the loader did to it is read back through testlib_log(). It uses no
// C++ library objects, whose unique symbols would keep it from being unloaded.
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(TESTLIB_TESTLIB_V3)
#define TESTLIB_VERSION 3
#else
#define TESTLIB_VERSION 2
#endif
#if !defined(TESTLIB_TESTLIB_NOCLOSE)
#define TESTLIB_HAS_CLOSE 1
#endif
#if !defined(TESTLIB_TESTLIB_INITIALIZE) && !defined(TESTLIB_TESTLIB_NOINIT)
#define TESTLIB_HAS_INIT 1
#endif
#if defined(TESTLIB_TESTLIB_INITIALIZE)
#define TESTLIB_HAS_INITIALIZE 1
#define TESTLIB_HAS_MOUSEBITS 1
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

char calls[256];  // "name;" per call

void log_call(const char* what) {
  std::strncat(calls, what, sizeof calls - std::strlen(calls) - 1);
  std::strncat(calls, ";", sizeof calls - std::strlen(calls) - 1);
}
void (*debug_fn)(int32_t, const char*) = nullptr;
int32_t window_state[9] = {8, -1, 0, 0, 0, -1, 640, 400, 2};

struct InitData {
  int32_t structsize;
  const char* windowtitle;
  const char* windowicon;
  void (*PostTerminateSignal)();
  void (*DebugMsg)(int32_t, const char*);
  int32_t (*PostEvent)(int32_t, int32_t, int32_t);
};

}  // namespace

EXPORT const char* testlib_log() { return calls; }

EXPORT int32_t gfx_getversion() { return TESTLIB_VERSION; }

#ifdef TESTLIB_HAS_INITIALIZE
// Reports what it was given through the engine's own callbacks.
EXPORT int32_t gfx_Initialize(InitData* data) {
  log_call("Initialize");
  char text[200];
  std::snprintf(text, sizeof text, "testlib: Initialize %d %s %s", data->structsize, data->windowtitle,
                data->windowicon);
  data->DebugMsg(1, text);
  data->PostEvent(1, 0, 0);
  data->PostTerminateSignal();
  return -1;
}
#endif

#ifdef TESTLIB_HAS_INIT
EXPORT int32_t gfx_init(void (*)(), const char* icon, char* info, int32_t infolen) {
  char text[100];
  std::snprintf(text, sizeof text, "init %s", icon);
  log_call(text);
  std::snprintf(info, static_cast<size_t>(infolen) + 1, "testlib 1.0");
  return -1;
}
#endif

#ifdef TESTLIB_HAS_CLOSE
EXPORT void gfx_close() { log_call("close"); }
#endif

EXPORT void gfx_setdebugfunc(void (*fn)(int32_t, const char*)) {
  debug_fn = fn;
  debug_fn(1, "testlib: debug function set");
}
EXPORT void gfx_setpal(const void*) {}
EXPORT int32_t gfx_screenshot(const char*) { return 0; }
EXPORT void gfx_setwindowed(int32_t windowed) { log_call(windowed ? "setwindowed 1" : "setwindowed 0"); }
EXPORT void gfx_windowtitle(const char*) {}
EXPORT int32_t* gfx_getwindowstate() { return window_state; }
EXPORT void gfx_get_screen_size(int32_t* wide, int32_t* high) {
  *wide = 640;
  *high = 480;
}
EXPORT int32_t gfx_setoption(const char* name, const char*) { return std::strcmp(name, "testopt") == 0 ? 1 : 0; }
EXPORT const char* gfx_describe_options() { return "-testopt           A test library option\r\n"; }
EXPORT int32_t gfx_present(void*, void*) { return -1; }
EXPORT void io_init() { log_call("io_init"); }
EXPORT void io_keybits(int32_t* keybd) {
  for (int i = 0; i < 128; ++i) keybd[i] = 0;
}
#ifdef TESTLIB_HAS_MOUSEBITS
EXPORT void io_mousebits(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks) {
  *x = *y = *wheel = *buttons = *clicks = 0;
}
#endif
EXPORT void io_setmousevisibility(int32_t) {}
EXPORT void io_setmouse(int32_t, int32_t) {}
EXPORT void io_mouserect(int32_t, int32_t, int32_t, int32_t) {}
