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

// Up-calls into the layers above, installed by them at start-up. The defaults
// behave as a program without a display, a script interpreter or a game.
struct DebugHooks {
  // Modal message box (text, box flag); answers the scancode of the closing key.
  int (*NOTIFICATION)(const std::string& msg, int flag);
  // A screen mode is set up and a graphics backend is loaded.
  bool (*display_available)();
  // The graphics layer is inside a call into the backend.
  bool (*in_backend_call)();
  // Draws the error-screen text on the default palette, shows it, waits for a key; answers its scancode.
  int (*show_error_screen)(const std::string& text);
  // A request to close the window or quit has been posted.
  bool (*GETQUITFLAG)();
  // Puts back the game's master palette and UI colours after the error screen.
  void (*restore_game_palette)();
  // The script interpreter is running a command.
  bool (*interpreter_running)();
  // The running command's name + ": ", or "".
  std::string (*INTERPRETER_CONTEXT_NAME)();
  // A script error on the script error-level scale.
  void (*SCRIPTERR)(const std::string& msg, int errlvl);
  // Whether a REPORTERR report of this script error level is shown.
  bool (*SHOULD_DISPLAY_ERROR_TO_USER)(int errlvl);
  // Sends a crash report; answers whether one was sent.
  bool (*SEND_BUG_REPORT)(const std::string& msg);
  // Cleans up and ends the process with the exit code; should not return.
  void (*EXITPROGRAM)(bool fadeout, int exitcode);
};
extern DebugHooks debug_hooks;
extern const DebugHooks default_debug_hooks;

// Lets a test swap hooks in debug_hooks; puts back the hooks it found.
class DebugHooksGuard {
 public:
  DebugHooksGuard() : saved_(debug_hooks) {}
  ~DebugHooksGuard() { debug_hooks = saved_; }
  DebugHooksGuard(const DebugHooksGuard&) = delete;
  DebugHooksGuard& operator=(const DebugHooksGuard&) = delete;

 private:
  DebugHooks saved_;
};

// Back to the state at program load (log globals, buffer, counters, hidden
// sites, error-screen state, callback), for tests that share one process.
void reset_debug_state();
