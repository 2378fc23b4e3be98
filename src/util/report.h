// The low-level error-report bridge that every layer calls: error levels,
// report_error with its replaceable callback, and debugc, showerror and
// showbug, which pass their caller's code location on as the report's call
// site. Where a report goes is installed from above (the debug log, at start-up).
#pragma once

#include <string>

enum errorlevel : int {
  errInfo = 1,        // plain log line
  errShowInfo = 2,    // log line and a modal notification
  errDebug = 3,       // important log line ("! ")
  errShowDebug = 4,   // important log line and a modal notification
  errError = 5,       // "! Error: " line
  errBug = 6,         // "! (BUG) " line, nothing shown
  errShowError = 7,   // error screen, not fatal
  errShowBug = 8,     // error screen, not fatal, a bug
  errFatalError = 9,  // error screen, then shutdown
  errFatalBug = 10,   // error screen for a bug, then shutdown
  errDie = 11,        // immediate shutdown
};

// Identifies the code location that called debugc, showerror or showbug (its
// return address); nullptr means no call site.
using CallSite = const void*;

// Put after a call whose call site must stay inside the calling function: the
// compiler could otherwise turn the call into a jump, and the callee would see
// our caller's return address instead.
#define KEEP_CALL_SITE() asm volatile("" ::: "memory")

// Formats "On line <line> in <srcfile>: " (when srcfile is given) and the
// message, at most 255 characters in all, and hands it to the error callback.
using ErrorCallback = void (*)(errorlevel level, const char* msg);
void report_error(errorlevel level, const char* srcfile, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void set_error_callback(ErrorCallback callback);  // nullptr restores debugc

// Reports with the caller's return address as call site (so never inlined).
void debugc(errorlevel level, const char* msg);
void showerror(const char* msg, bool isfatal, bool isbug);
void showbug(const char* msg);
inline void debugc(errorlevel level, const std::string& msg) { debugc(level, msg.c_str()); }
inline void showbug(const std::string& msg) { showbug(msg.c_str()); }

// Where debugc, showerror and showbug deliver, installed by the debug log
// (INSTALL_DEBUG_LOG, os/debug.h). The defaults stand for a program without
// a log: the text goes to stderr, and levels 9 to 11 end the process (exit 1).
struct ReportHooks {
  // The level dispatcher; levels outside 1..11 are ignored.
  void (*DEBUGC_INTERNAL)(CallSite callsite, errorlevel level, const char* msg);
  // The error screen.
  void (*SHOWERROR_INTERNAL)(CallSite callsite, const char* msg, bool isfatal, bool isbug);
};
extern ReportHooks report_hooks;
extern const ReportHooks default_report_hooks;
// debugc as the error callback and the default hooks, as at program load.
void reset_report_state();
