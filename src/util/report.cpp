/*
 * Reports reach their destination through two replaceable steps. report_error formats its text and
 * hands it to error_callback, which starts out as debugc; debugc, showerror and showbug add their
 * caller's address and call through the report_hooks table, whose defaults print to stderr. The
 * callback is atomic, but report_hooks is a plain struct, so swap it only while no other thread is
 * reporting.
 */
#include "util/report.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The cast picks the const char* overload of debugc; the header also has one for std::string.
std::atomic<ErrorCallback> error_callback{static_cast<ErrorCallback>(&debugc)};

void error_screen_to_stderr(CallSite, const char* msg, bool isfatal, bool isbug) {
  std::fprintf(stderr, "%s%s%s\n", isbug ? "(BUG) " : "", isfatal ? "FATAL: " : "ERROR: ", msg ? msg : "");
  if (isfatal) std::exit(1);
}

void level_to_stderr(CallSite callsite, errorlevel level, const char* msg) {
  const char* text = msg ? msg : "";
  switch (level) {
    case errInfo:
    case errShowInfo:
    case errDebug:
    case errShowDebug:
      std::fprintf(stderr, "%s\n", text);
      break;
    case errError:
      std::fprintf(stderr, "Error: %s\n", text);
      break;
    case errBug:
      std::fprintf(stderr, "(BUG) %s\n", text);
      break;
    case errShowError:
    case errShowBug:
    case errFatalError:
    case errFatalBug:
      // Level 10 passes isfatal and isbug both true and prints "(BUG) FATAL: "; level 8 passes
      // only isbug.
      error_screen_to_stderr(callsite, text, level >= errFatalError, level == errShowBug || level == errFatalBug);
      break;
    case errDie:
      std::fprintf(stderr, "DIE: %s\n", text);
      std::exit(1);
    default:
      break;  // not a level: ignored
  }
}

constexpr ReportHooks stderr_report_hooks = {
    .DEBUGC_INTERNAL = &level_to_stderr,
    .SHOWERROR_INTERNAL = &error_screen_to_stderr,
};

}  // namespace

// Constant initialization puts both tables in place before any dynamic initializer runs, so a
// report made while the program loads finds valid pointers.
constinit const ReportHooks default_report_hooks = stderr_report_hooks;
constinit ReportHooks report_hooks = stderr_report_hooks;

void report_error(errorlevel level, const char* srcfile, int line, const char* format, ...) {
  char text[256];
  text[0] = '\0';
  size_t used = 0;
  if (srcfile) {
    int n = std::snprintf(text, sizeof text, "On line %d in %s: ", line, srcfile);
    // snprintf returns the length the full prefix would have had, so a long srcfile can give more
    // than 255; the cap keeps text + used inside the buffer.
    used = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof text - 1);
  }
  if (format && used < sizeof text - 1) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, sizeof text - used, format, args);
    va_end(args);
  }
  text[sizeof text - 1] = '\0';
  error_callback.load()(level, text);
  KEEP_CALL_SITE();
}

void reset_report_state() {
  set_error_callback(nullptr);
  report_hooks = default_report_hooks;
}

void set_error_callback(ErrorCallback callback) {
  error_callback = callback ? callback : static_cast<ErrorCallback>(&debugc);
}

__attribute__((noinline)) void debugc(errorlevel level, const char* msg) {
  report_hooks.DEBUGC_INTERNAL(__builtin_return_address(0), level, msg);
  KEEP_CALL_SITE();
}

__attribute__((noinline)) void showerror(const char* msg, bool isfatal, bool isbug) {
  report_hooks.SHOWERROR_INTERNAL(__builtin_return_address(0), msg, isfatal, isbug);
  KEEP_CALL_SITE();
}

__attribute__((noinline)) void showbug(const char* msg) {
  report_hooks.SHOWERROR_INTERNAL(__builtin_return_address(0), msg, false, true);
  KEEP_CALL_SITE();
}
