// The debug log (g_debug.txt and its archive) and the one route by which every
// layer reports problems: error levels, the level dispatcher, the error screen
// and the low-level bridge (report_error, debugc, showerror, showbug).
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

// Folder that holds g_debug.txt and g_debug_archive.txt; empty or ending in a
// separator.
extern std::string log_dir;
// Prefix for REPORTERR messages, set by code whose errors should name it.
extern std::string error_context;
// While true every DEBUGINFO line is also kept in the start-up buffer.
extern bool log_buffering;

// Line writers
void DEBUGINFO(const std::string& msg);
void DEBUG(const std::string& msg);
void DEBUGERROR(const std::string& msg);
void EARLY_DEBUGINFO(const char* msg);
void VISIBLE_DEBUG(const std::string& msg);
void ONETIME_DEBUG(errorlevel level, const char* msg);

// Log life cycle
void START_NEW_DEBUG(const std::string& title);
void END_DEBUG();

// Reporting. errlvl of REPORTERR is on the script error-level scale.
void REPORTERR(const std::string& msg, int errlvl, const char* context = nullptr);
void FATALERROR(const std::string& msg);
void FATALBUG(const std::string& msg);
[[noreturn]] void FATAL_ERROR_SHUTDOWN();
void DEBUGC_INTERNAL(CallSite callsite, errorlevel level, const char* msg);
void SHOWERROR_INTERNAL(CallSite callsite, const char* msg, bool isfatal, bool isbug);

// Low-level bridge, callable from every layer.
using ErrorCallback = void (*)(errorlevel level, const char* msg);
void report_error(errorlevel level, const char* srcfile, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void set_error_callback(ErrorCallback callback);  // nullptr restores debugc
void debugc(errorlevel level, const char* msg);
void showerror(const char* msg, bool isfatal, bool isbug);
void showbug(const char* msg);
inline void debugc(errorlevel level, const std::string& msg) { debugc(level, msg.c_str()); }
inline void showbug(const std::string& msg) { showbug(msg.c_str()); }
