// The program's start time and name, the exit-hook slot, and the route by
// which a run-time error found by a checked accessor ends the program as a
// fatal-bug report. LOWLEVEL_INIT (os/lowlevel.h) sets them up.
#pragma once

#include <string>

// Seconds on TIMER()'s clock when the program was loaded; 0 until then.
extern double program_start_time;
// The program file's name without folder and extension; set by LOWLEVEL_INIT.
extern std::string exename;
// Names of the file type codes 0..4 (FT_NONEXISTENT .. FT_UNREADABLE).
extern const char* const file_kind_names[5];

// The exit-hook slot: one procedure that runs once when the process ends, by a
// normal exit or by a run-time error. Other code (a backend) may take the slot;
// install_exit_hook then chains to what it held.
using ExitHook = void (*)();
ExitHook exit_hook_slot();
void set_exit_hook_slot(ExitHook hook);
// What the slot held when runtime_exit_hook was put in; nullptr when none.
ExitHook get_previous_exit_hook();

// Puts runtime_exit_hook into the slot. False only when the process-exit
// handler that runs the slot cannot be registered.
bool install_exit_hook();
void remove_exit_hook();
// Removes itself; forwards a pending run-time error to CLASSIC_ERROR_HOOK, or
// else chains to the previous hook.
void runtime_exit_hook();

// Reports as a fatal bug (showerror), which shows the fatal-bug screen and ends the program.
void CLASSIC_ERROR_HOOK(const std::string& msg);
// The fallback route: run-time errors go straight to CLASSIC_ERROR_HOOK
// (installs once per run). REMOVE_ puts them back on the exit-hook route.
void SETUP_CLASSIC_ERROR_HANDLER();
void REMOVE_CLASSIC_ERROR_HANDLER();

// Run-time error numbers that the system's own checks raise (texts for 0..17).
enum RuntimeErrorNumber : int {
  rteIllegalFunctionCall = 1,
  rteFileNotFound = 2,
  rteFileIO = 3,
  rteOutOfBounds = 6,
  rteNullPointer = 7,
};

// "Aborting due to runtime error <n> (<text>) at line <line> of <module>::<procedure>()"
// with the parts that are known; module and procedure may be null. Returns the
// calling thread's 1024-byte message buffer, overwritten by the next call.
const char* runtime_error_message(int errnum, int line, const char* module, const char* procedure);
// A run-time error found at line (0 = unknown) of module::procedure: reported as
// a fatal bug through the installed route. A second one while the first is
// being reported ends the program at once. Does not return.
[[noreturn]] void raise_runtime_error(int errnum, int line, const char* module, const char* procedure);
