// Other programs: starting them with an argument vector, waiting for, killing
// and querying them; command lines run by the shell, with or without captured
// output; helper programs run behind a waiting box; opening documents with
// their default program; moving files and folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IPCChannel;

// A started program. The variable holding its ProcessHandle owns it;
// CLEANUP_PROCESS frees it (the program runs on if it hasn't ended).
struct ProcessRecord {
  int32_t pid = 0;         // as the system reports it
  bool own_group = false;  // leads a process group of its own, which KILL_PROCESS signals whole
  bool ended = false;      // waited for: exit_code is final and pid may name another process
  int32_t exit_code = 0;   // once ended: 0..255, or 128 + the signal that ended it
};
using ProcessHandle = ProcessRecord*;

// Results besides exit codes (0..255, or 128 + a signal number).
inline constexpr int32_t kProcessKilled = -2;       // killed after its time-out
inline constexpr int32_t kProcessNotStarted = -3;   // there is no process: it could not be started
inline constexpr int32_t kProcessWaitFailed = -4;   // the system could not wait for it

// ---- Processes --------------------------------------------------------------
// program is sought on PATH unless it holds a "/"; args follow it as they stand
// (nothing is interpreted by a shell). The program gets the environment and
// current folder of this one, no other open files, default signal handling, and
// (except for console processes) a process group of its own. A failed start
// logs "CreateProcess(" + program + ", " + args + ") failed: " + the reason and
// gives nullptr.

// Without show_window the program's standard input, output and error are
// /dev/null; with it, output and error are this program's. waitable has no
// effect on this platform.
ProcessHandle OPEN_PROCESS(const std::string& program, const std::vector<std::string>& args, bool waitable,
                           bool show_window);
// A console program run in this program's terminal: standard input, output
// and error are this program's, and it stays in this program's process group
// so that it may read the terminal.
ProcessHandle OPEN_CONSOLE_PROCESS(const std::string& program, const std::vector<std::string>& args);
// Runs the program with one end of a new socket pair as its standard input and
// output (standard error /dev/null) and puts the other end into channel
// (a channel already there is closed first, logged).
ProcessHandle OPEN_PIPED_PROCESS(const std::string& program, const std::vector<std::string>& args,
                                 IPCChannel*& channel);

// True while the program is still running after waiting up to wait_ms for it
// to end (negative: without limit). Once it has ended, *exit_code (unless
// exit_code is nullptr) gets its exit code; a null process gives
// kProcessNotStarted there, a failed wait (logged) kProcessWaitFailed.
bool _PROCESS_RUNNING(ProcessHandle process, int32_t* exit_code, int32_t wait_ms);
// _PROCESS_RUNNING without waiting.
bool PROCESS_RUNNING(ProcessHandle process, int32_t& exit_code);
// Waits up to wait_ms (negative: without limit) and gives the exit code;
// kProcessKilled when the program had to be killed, kProcessNotStarted for a
// null process, kProcessWaitFailed when it could not be waited for. Always
// cleans the process up.
int32_t WAIT_FOR_PROCESS(ProcessHandle& process, int32_t wait_ms);
// Kills the program (with its process group) and waits up to 500 ms for it to
// end. Nothing for null or a program already waited for.
void KILL_PROCESS(ProcessHandle process);
// Frees the record and nulls the variable; a program still running runs on
// and is reaped later, when it ends.
void CLEANUP_PROCESS(ProcessHandle& process);
// The path of the program that process pid runs; "" when there is no such
// process or it has ended (logged), "<unknown>" when the system won't tell.
std::string GET_PROCESS_PATH(int32_t pid);

// ---- Command lines and helper programs --------------------------------------

// Runs command through /bin/sh -c (standard streams /dev/null), for callers
// whose job is to run a command line; logged first when log. Gives the exit
// code, kProcessKilled when it was killed after timeout_s seconds (negative:
// no limit), kProcessNotStarted when the shell could not be started.
int32_t SAFE_SHELL(const std::string& command, double timeout_s, bool log);
// SAFE_SHELL(command + " > " + out file [+ " 2> " + err file], 5 s) with the
// files "temp_stdout.<n>.tmp" and "temp_stderr.<n>.tmp" in tmpdir; output and
// errors get their text (lines with trailing spaces cut, each ending in LF) and
// the files are deleted. errors = "<ignore>" on entry leaves the error stream
// uncaptured and errors unchanged. A missing error file makes errors
// "(redirection failed)" and the result -4445; a missing output file then adds
// 4000 (output ""). A non-zero result or captured error text is logged.
int32_t RUN_AND_GET_OUTPUT(const std::string& command, std::string& output, std::string& errors, bool log);
// Runs a helper program to its end while a box asks the user to wait (ESC
// cancels). Under the "console" backend there is no box: the helper runs on the
// text console and is killed after 5 seconds. "" on success, else a message
// for the user: "Could not run " + program, "Failed to run " + name +
// ", errorcode " + code, name + " reported failure, errorcode " + code (only
// with check_exit_code), or "User cancelled.".
std::string SPAWN_AND_WAIT(const std::string& program, const std::vector<std::string>& args,
                           bool check_exit_code);

// Opens path with the desktop's default program (xdg-open, found on PATH).
// "" on success, else the reason. xdg-open is waited for up to 3 seconds; one
// that runs longer has started the program and is left to run on.
std::string OS_OPEN_DOCUMENT(const std::string& path);
// OS_OPEN_DOCUMENT, a failure shown as "Couldn't open " + path + ": " + reason.
bool OPEN_DOCUMENT(const std::string& path);
// Moves a file or folder to destination by renaming (a file also across file
// systems), replacing what is there. A destination that rename can't replace
// (a folder, or a file where a folder goes) is first renamed aside and deleted
// only once the move has succeeded; on failure it is put back. False (shown)
// when the move fails, false (logged) when source is missing.
bool OS_SHELL_MOVE(const std::string& source, const std::string& destination);

// ---- Hooks --------------------------------------------------------------------
// Up-calls into the graphics and input layers for SPAWN_AND_WAIT, installed by
// them at start-up. The defaults draw nothing and read no keys, so the helper is
// simply waited for, looked at every 400 ms.
struct ProcessHooks {
  // The loaded graphics backend's name, "" when none.
  std::string (*gfx_backend_name)();
  // Clears the current video page and shows it (after a helper used the text console).
  void (*clear_and_show_page)();
  // Waits until no key is held.
  void (*WAITFORKEYRELEASE)();
  // Starts a tick of ms milliseconds.
  void (*SETWAIT)(int32_t ms);
  // Reads this tick's input.
  void (*SETKEYS)();
  // A key's or control code's state; above 1 is a new press (-9: the cancel control).
  int32_t (*KEYVAL)(int32_t key);
  // Draws text, then hint in UI colour 1, in a text box centred on the current
  // video page, and shows the page.
  void (*show_wait_box)(const std::string& text, const std::string& hint);
  // Sleeps until the tick's deadline.
  void (*DOWAIT)();
};
extern ProcessHooks process_hooks;
extern const ProcessHooks default_process_hooks;
void reset_process_hooks();
