// Crash handling: the handler of fatal signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), the built-in report writer that puts a backtrace into
// <exename>-crash-report.txt, and the optional crash-report library, sought
// with dlopen, through which the error screen can also send a report.
#pragma once

#include <cstdint>
#include <string>

// ---- Module state -----------------------------------------------------------
extern bool crashrpt_loaded;            // the crash-report library is installed
extern std::string crash_report_file;   // the built-in writer's report (absolute); "" when not in use
extern std::string bug_report_written;  // the file the last SEND_BUG_REPORT wrote to; "" when none
extern bool crash_message_box;          // the handler tells the user what was written
extern bool crash_continue;             // the handler lets the program go on
// Where crash messages and the error screen ask users to mail reports: the
// build's address; "" (the default) asks them to send the files to the game's
// author instead.
extern const char* crash_report_address;

// ---- Set-up -------------------------------------------------------------------
// Installs the signal handler, then the crash-report library or else the
// built-in report writer; true when one of them is in place. Called once by
// LOWLEVEL_INIT, which ignores the result.
bool SETUP_EXCEPTION_HANDLER();
// The library app_dir + "support/libCrashRpt1403.so" (the program's folder
// before app_dir is set), else the one named in the location file
// $XDG_CONFIG_HOME/TARNWICK/crashrpt_loc_api1.txt (~/.config without it),
// which each load from "support" rewrites.
bool FIND_AND_LOAD_CRASHRPT();
bool TRY_LOAD_CRASHRPT_AT(const std::string& dll_path);
// Loads the library at path, installs it with the given texts and attaches the
// two log files (bare names, relative to the current folder).
bool crashrpt_setup(const char* path, const char* appname, const char* version, const char* build,
                    const char* branch, const char* log1, const char* log2, bool screenshot);
bool crashrpt_send_report(const char* msg);
// Registered with the library: adds "Crash time" and the recently opened files. Answers 1.
int32_t crashrpt_crash_callback(void* crash_info);

// ---- Reports ------------------------------------------------------------------
// With the library: a report through it, true when it was sent. Otherwise,
// while the built-in writer is in use, the report with msg as its "error" and
// a backtrace from here is written to crash_report_file (and named in
// bug_report_written), but nothing is sent: the answer is false, so the error
// screen asks the user to send it.
bool SEND_BUG_REPORT(const std::string& msg);
// What the signal handler does after the report: tells the user on stderr
// (when crash_message_box) and answers the verdict.
inline constexpr int32_t kCrashContinueExecution = -1;
inline constexpr int32_t kCrashExecuteHandler = 1;  // the program ends by the signal
int32_t EXCEPTFILTERMESSAGEBOX(int32_t signal_number);
// Writes a backtrace report and goes on; only while the built-in writer is in use.
void SAVE_BACKTRACE(bool show_message_box);

// The message the handler shows, as composed at set-up (at most 299 characters).
const char* crash_message_text();

// Back to the state at program load: default signal actions, the library
// unloaded, the state above reset. For tests that share one process.
void reset_crash_handler_state();

// ---- The crash-report library's interface ---------------------------------------
// Records and entry points as the library expects them. Pointers are native
// size; values the library defines are set as given and the rest stays zero.

struct CrashRptInstallRecord {
  uint16_t size;  // sizeof(CrashRptInstallRecord)
  const char* app_name;
  const char* app_version;
  const char* email_to;
  const char* email_subject;
  const char* upload_url;
  const void* reserved_a[2];
  uint32_t settings[5];  // [0] = 3, [2] = 1
  uint32_t flags;        // 0x00C51FFF
  const void* reserved_b[2];
  uint32_t dump_kind;    // 4
  const void* reserved_c;
  const char* setting_text;  // ""
  const void* reserved_d[8];
};

struct CrashRptReportRecord {
  uint16_t size;  // sizeof(CrashRptReportRecord)
  const void* reserved_a;
  uint32_t kind;  // 7
  const void* reserved_b[6];
  uint32_t manual;  // 1
  const void* reserved_c;
};

using CrashRptCallback = int32_t (*)(void* crash_info);
using crInstallA_fn = int32_t (*)(CrashRptInstallRecord* record);  // 0 success
using crAddFile2A_fn = int32_t (*)(const char* path, const char* dest_name, const char* description,
                                   uint32_t flags);
using crAddPropertyA_fn = int32_t (*)(const char* name, const char* value);
using crAddScreenshot2_fn = int32_t (*)(uint32_t flags, int32_t quality);
using crGetLastErrorMsgA_fn = int32_t (*)(char* buffer, uint32_t size);
using crSetCrashCallbackA_fn = int32_t (*)(CrashRptCallback callback, void* user);
using crGenerateErrorReport_fn = int32_t (*)(CrashRptReportRecord* record);  // 0 success
