// The debug log (g_debug.txt and its archive) and where every report of the
// low-level bridge (util/report.h) ends up: the level dispatcher, the error
// screen, REPORTERR and the fatal wrappers.
#pragma once

#include "util/report.h"

#include <string>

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
// Whether a fatal error's screen is waiting for its key (a quit from inside it
// ends the run as an error).
bool fatal_error_screen_showing();
void DEBUGC_INTERNAL(CallSite callsite, errorlevel level, const char* msg);
void SHOWERROR_INTERNAL(CallSite callsite, const char* msg, bool isfatal, bool isbug);

// Installs DEBUGC_INTERNAL and SHOWERROR_INTERNAL as the bridge's report_hooks.
// LOWLEVEL_INIT calls it, and START_NEW_DEBUG while the bridge still has its
// defaults; until then reports go to stderr.
void INSTALL_DEBUG_LOG();

// Up-calls into the layers above, installed by them at start-up. The defaults
// behave as a program without a display, a script interpreter or a game.
struct DebugHooks {
  // Modal message box (text, box flag); answers the scancode of the closing key.
  int (*NOTIFICATION)(const std::string& msg, int flag);
  // A screen mode is set up and a graphics backend is loaded.
  bool (*display_available)();
  // The graphics layer is inside a call into the backend.
  bool (*in_backend_call)();
  // Draws the error screen on the default palette: text (heading and message)
  // with foot (what to do, which keys) under it; shows it, waits for a key and
  // answers its scancode. All of foot must show: a text too long for the page
  // may be cut short.
  int (*show_error_screen)(const std::string& text, const std::string& foot);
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
  // Nobody is there to answer a screen (-autotest): an error screen logs its
  // text and goes on, a fatal one ends the program.
  bool (*unattended)();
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
// sites, error-screen state, error callback), the log installed as after
// start-up, for tests that share one process.
void reset_debug_state();
// debug_hooks as at program load.
void reset_debug_hooks();
