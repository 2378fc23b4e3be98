#include "os/debug.h"
#include "os/errorcount.h"

#include "os/crashhandler.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/lists.h"
#include "util/startup.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

// Where the error screen asks users to send reports; a build may set its own.
#ifndef TW_CRASH_REPORT_ADDRESS
#define TW_CRASH_REPORT_ADDRESS "crash-reports@tarnwick.example"
#endif

std::string log_dir;
std::string error_context;
bool log_buffering = true;

namespace {

constexpr int64_t kLogSizeCap = 2097152;    // bytes; a longer log takes no more lines
constexpr size_t kStartupBufferCap = 9999;  // characters; tested before appending a line
constexpr int64_t kArchiveSize = 131072;    // bytes of old logs the archive keeps
constexpr int32_t kMaxHiddenSites = 10;
constexpr int kScancodeEsc = 1;
const char kLogName[] = "g_debug.txt";
const char kArchiveName[] = "g_debug_archive.txt";
const char kArchiveSeparator[] =
    "\r\n  +++|=========>  APPLY SWORD, CUT HERE (Please send whole sections)\r\n\r\n";
const char kTooBigWarning[] = "too much debug() output, not printing any more messages\r\n";
const char kNothingImportantNote[] =
    "end_debug: no debug/error messages during startup (skipping rest of startup)";

// Guards the state below and every write to the log file. Never held while
// calling a hook, another public function of this module or the run-time
// error route.
std::mutex log_mutex;

std::string startup_log_buffer;  // lines ended by CR LF; never cleared
bool important_logged = false;
int32_t important_count = 0;
int32_t important_count_buffered = 0;
std::string last_log_path;  // absolute; empty after END_DEBUG deleted the log
bool log_too_big = false;
std::vector<std::string> onetime_messages;

std::array<CallSite, kMaxHiddenSites> hidden_error_sites{};
int32_t hidden_site_count = 0;
int showerror_state = 0;  // 0 idle, 1 showing, 2 fatal error arrived while showing
std::string last_error_message;
bool bug_report_sent = false;

// Default hooks.
int no_notification(const std::string&, int) { return 0; }
bool answer_false() { return false; }
int no_error_screen(const std::string&) { return 0; }
void no_palette() {}
std::string no_context_name() { return ""; }
void scripterr_to_log(const std::string& msg, int) { DEBUG(msg); }
// No game is loaded, so its debugging switch for lower levels is off.
bool display_level_6_and_up(int errlvl) { return errlvl >= 6; }
void exit_without_game(bool, int exitcode) {
  DEBUGINFO("Cleaning up and terminating " + std::to_string(exitcode));
  DEBUGINFO("End.");
  END_DEBUG();
  std::exit(exitcode);
}

constexpr DebugHooks kDefaultHooks = {
    .NOTIFICATION = &no_notification,
    .display_available = &answer_false,
    .in_backend_call = &answer_false,
    .show_error_screen = &no_error_screen,
    .GETQUITFLAG = &answer_false,
    .restore_game_palette = &no_palette,
    .interpreter_running = &answer_false,
    .INTERPRETER_CONTEXT_NAME = &no_context_name,
    .SCRIPTERR = &scripterr_to_log,
    .SHOULD_DISPLAY_ERROR_TO_USER = &display_level_6_and_up,
    .SEND_BUG_REPORT = &SEND_BUG_REPORT,
    .EXITPROGRAM = &exit_without_game,
};

std::string GET_TIMESTAMP() {
  if (program_start_time == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%4.1f  ", TIMER() - program_start_time);
  return text;
}

int64_t file_size(std::FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return ftello(file);
}

// The log opened for appending, or nullptr when it can't be opened or is full.
// Caller holds log_mutex.
std::FILE* OPEN_LOGFILE() {
  std::string path = log_dir + kLogName;
  std::FILE* file = std::fopen(path.c_str(), "abe");
  if (!file) {
    std::string msg = "Couldn't open debug log " + path;
    EXTERNAL_LOG(msg);
    std::printf("%s\n", msg.c_str());
    return nullptr;
  }
  if (file_size(file) > kLogSizeCap) {
    if (!log_too_big) {
      std::fputs(kTooBigWarning, file);
      log_too_big = true;
    }
    std::fclose(file);
    return nullptr;
  }
  log_too_big = false;
  return file;
}

// Writes text and CR LF to the log. False when a write or the close failed
// (the caller raises the run-time error once it has released the lock); an
// unopenable or full log is not a failure. Caller holds log_mutex.
bool APPEND_TO_LOGFILE(const std::string& text) {
  std::FILE* file = OPEN_LOGFILE();
  if (!file) return true;
  std::string out = NORMALIZE_NEWLINES(text, "\r\n");
  out += "\r\n";
  bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

[[noreturn]] void log_write_failed(int line) {
  raise_runtime_error(rteFileIO, line, "debug", "APPEND_TO_LOGFILE");
}

// Moves the tail of the log to the end of the archive (which keeps about
// kArchiveSize bytes, cut after a line end) and deletes the log. A failing file
// operation is a run-time error.
void ARCHIVE_LOG_FILE(const std::string& log, const std::string& archive) {
  int err = 0, err_line = 0;
  auto fail = [&](int num, int line) {
    if (!err) err = num, err_line = line;
  };
  {
    std::lock_guard lock(log_mutex);
    std::vector<char> buffer(kArchiveSize);
    std::FILE* logf = std::fopen(log.c_str(), "rbe");
    std::FILE* arcf = std::fopen(archive.c_str(), "a+be");
    if (!logf) fail(rteFileNotFound, __LINE__);
    if (!arcf) fail(rteFileNotFound, __LINE__);
    if (!err) {
      int64_t log_size = file_size(logf);
      int64_t archive_size = file_size(arcf);
      if (log_size < 0 || archive_size < 0) fail(rteFileIO, __LINE__);
      // How much of the old archive can stay.
      int64_t keep = BOUND(kArchiveSize - log_size, int64_t{0}, archive_size);
      size_t kept = 0;
      if (!err && keep > 0) {
        // The kept text starts after the first line end in the tail; a tail
        // without one keeps nothing.
        if (fseeko(arcf, archive_size - keep, SEEK_SET) != 0) fail(rteFileIO, __LINE__);
        int c;
        while ((c = std::fgetc(arcf)) != EOF && c != '\n') {
        }
        kept = std::fread(buffer.data(), 1, buffer.size(), arcf);
        if (std::ferror(arcf)) fail(rteFileIO, __LINE__);
      }
      if (std::fclose(arcf) != 0) fail(rteFileIO, __LINE__);
      arcf = err ? nullptr : std::fopen(archive.c_str(), "wbe");
      if (!err && !arcf) fail(rteFileNotFound, __LINE__);
      if (!err && std::fwrite(buffer.data(), 1, kept, arcf) != kept) fail(rteFileIO, __LINE__);

      size_t taken = 0;
      if (!err) {
        if (log_size > kArchiveSize) {
          if (fseeko(logf, log_size - kArchiveSize, SEEK_SET) != 0) fail(rteFileIO, __LINE__);
          int c;
          while ((c = std::fgetc(logf)) != EOF && c != '\n') {
          }
        } else {
          std::rewind(logf);
        }
        taken = std::fread(buffer.data(), 1, buffer.size(), logf);
        if (std::ferror(logf)) fail(rteFileIO, __LINE__);
      }
      if (!err) {
        size_t sep = sizeof kArchiveSeparator - 1;
        if (std::fwrite(kArchiveSeparator, 1, sep, arcf) != sep ||
            std::fwrite(buffer.data(), 1, taken, arcf) != taken)
          fail(rteFileIO, __LINE__);
      }
    }
    if (arcf && std::fclose(arcf) != 0) fail(rteFileIO, __LINE__);
    if (logf) std::fclose(logf);
  }
  if (err) raise_runtime_error(err, err_line, "debug", "ARCHIVE_LOG_FILE");
  SAFEKILL(log);
}

bool site_hidden(CallSite callsite) {
  std::lock_guard lock(log_mutex);
  for (int32_t i = 0; i < hidden_site_count; ++i)
    if (hidden_error_sites[i] == callsite) return true;
  return false;
}

void set_showerror_state(int state) {
  std::lock_guard lock(log_mutex);
  showerror_state = state;
}

}  // namespace

constinit DebugHooks debug_hooks = kDefaultHooks;
constinit const DebugHooks default_debug_hooks = kDefaultHooks;

void reset_debug_state() {
  std::lock_guard lock(log_mutex);
  log_dir.clear();
  error_context.clear();
  log_buffering = true;
  startup_log_buffer.clear();
  important_logged = false;
  important_count = 0;
  important_count_buffered = 0;
  last_log_path.clear();
  log_too_big = false;
  onetime_messages.clear();
  hidden_error_sites.fill(nullptr);
  hidden_site_count = 0;
  showerror_state = 0;
  last_error_message.clear();
  bug_report_sent = false;
  set_error_callback(nullptr);
  INSTALL_DEBUG_LOG();
}

void reset_debug_hooks() { debug_hooks = default_debug_hooks; }

void INSTALL_DEBUG_LOG() {
  report_hooks = {.DEBUGC_INTERNAL = &DEBUGC_INTERNAL, .SHOWERROR_INTERNAL = &SHOWERROR_INTERNAL};
}

// ---- Line writers

void DEBUGINFO(const std::string& msg) {
  EXTERNAL_LOG(msg);
  std::string line = GET_TIMESTAMP() + msg;
  bool ok;
  {
    std::lock_guard lock(log_mutex);
    if (log_buffering && startup_log_buffer.size() <= kStartupBufferCap) {
      startup_log_buffer += line;
      startup_log_buffer += "\r\n";
    }
    ok = APPEND_TO_LOGFILE(line);
  }
  if (!ok) log_write_failed(__LINE__);
}

int32_t LOGGED_ERROR_COUNT() {
  std::lock_guard lock(log_mutex);
  return important_count;
}

void DEBUG(const std::string& msg) {
  {
    std::lock_guard lock(log_mutex);
    important_logged = true;
    ++important_count;
    if (log_buffering) ++important_count_buffered;
  }
  DEBUGINFO("! " + msg);
}

void DEBUGERROR(const std::string& msg) { DEBUG("Error: " + msg); }

void EARLY_DEBUGINFO(const char* msg) {
  std::string text = msg ? msg : "";
  EXTERNAL_LOG(text);
  std::lock_guard lock(log_mutex);
  startup_log_buffer += text;
  startup_log_buffer += "\r\n";
}

void VISIBLE_DEBUG(const std::string& msg) {
  DEBUG(msg);
  debug_hooks.NOTIFICATION(msg + "\nPress any key...", 0);
}

void ONETIME_DEBUG(errorlevel level, const char* msg) {
  std::string text = msg ? msg : "";
  {
    std::lock_guard lock(log_mutex);
    if (A_FIND(onetime_messages, text) >= 0) return;
  }
  DEBUGC_INTERNAL(nullptr, level, text.c_str());
  std::lock_guard lock(log_mutex);
  if (A_FIND(onetime_messages, text) < 0) A_APPEND(onetime_messages, text);
}

// ---- Log life cycle

void START_NEW_DEBUG(const std::string& title) {
  INSTALL_DEBUG_LOG();
  OS_CLOSE_LOGFILE();
  std::string log = log_dir + kLogName;
  std::string archive = log_dir + kArchiveName;
  std::string absolute = ABSOLUTE_PATH(log);
  bool moved;
  {
    std::lock_guard lock(log_mutex);
    moved = absolute != last_log_path;
  }
  if (moved) {
    if (ISFILE(log)) ARCHIVE_LOG_FILE(log, archive);
    bool ok = true;
    {
      std::lock_guard lock(log_mutex);
      // One write: the buffer ends in CR LF and the write adds one, so an
      // empty line follows it.
      if (!startup_log_buffer.empty()) ok = APPEND_TO_LOGFILE(startup_log_buffer);
      if (important_count_buffered == important_count && !last_log_path.empty()) important_logged = false;
      important_count = important_count_buffered;
    }
    if (!ok) log_write_failed(__LINE__);
  }
  DEBUGINFO(" ----" + title + "----");
  OS_OPEN_LOGFILE(log);
}

void END_DEBUG() {
  OS_CLOSE_LOGFILE();
  std::string log = log_dir + kLogName;
  bool important;
  {
    std::lock_guard lock(log_mutex);
    important = important_logged;
  }
  if (!important) {
    SAFEKILL(log);
    std::lock_guard lock(log_mutex);
    last_log_path.clear();
    startup_log_buffer += kNothingImportantNote;
    startup_log_buffer += "\r\n";
  } else {
    std::string absolute = ABSOLUTE_PATH(log);
    std::lock_guard lock(log_mutex);
    last_log_path = absolute;
  }
}

// ---- Reporting

void REPORTERR(const std::string& msg, int errlvl, const char* context) {
  std::string text = msg;
  if (context) text = std::string(context) + ": " + text;
  if (!error_context.empty()) text = error_context + ": " + text;
  if (debug_hooks.interpreter_running()) {
    if (!context) text = debug_hooks.INTERPRETER_CONTEXT_NAME() + text;
    debug_hooks.SCRIPTERR(text, errlvl);
    return;
  }
  if (!debug_hooks.SHOULD_DISPLAY_ERROR_TO_USER(errlvl)) {
    DEBUG(text);
  } else if (errlvl >= 6) {
    // One call for both bug (8 and up) and error screens, so that every error
    // screen shown from here has the same call site.
    showerror(text.c_str(), false, errlvl >= 8);
    KEEP_CALL_SITE();
  } else if (errlvl <= 1) {
    DEBUGINFO(text);
  } else {
    const char* kind = errlvl >= 4 ? "Error:" : "Warning:";
    VISIBLE_DEBUG(std::string(kind) + "  (Hidden in Release Mode)" + "\n" + text);
  }
}

void FATALERROR(const std::string& msg) {
  showerror(msg.c_str(), true, false);
  KEEP_CALL_SITE();
}

void FATALBUG(const std::string& msg) {
  showerror(msg.c_str(), true, true);
  KEEP_CALL_SITE();
}

void FATAL_ERROR_SHUTDOWN() {
  debug_hooks.EXITPROGRAM(false, 1);
  std::exit(1);
}

void DEBUGC_INTERNAL(CallSite callsite, errorlevel level, const char* msg) {
  std::string text = msg ? msg : "";
  switch (level) {
    case errInfo:
      DEBUGINFO(text);
      break;
    case errShowInfo:
      DEBUGINFO(text);
      debug_hooks.NOTIFICATION(text + "\nPress any key...", 0);
      break;
    case errDebug:
      DEBUG(text);
      break;
    case errShowDebug:
      VISIBLE_DEBUG(text);
      break;
    case errError:
      DEBUGERROR(text);
      break;
    case errBug:
      DEBUG("(BUG) " + text);
      break;
    case errShowError:
      SHOWERROR_INTERNAL(callsite, text.c_str(), false, false);
      break;
    case errShowBug:
      SHOWERROR_INTERNAL(callsite, text.c_str(), false, true);
      break;
    case errFatalError:
      SHOWERROR_INTERNAL(callsite, text.c_str(), true, false);
      break;
    case errFatalBug:
      SHOWERROR_INTERNAL(callsite, text.c_str(), true, true);
      break;
    case errDie: {
      std::printf("DIE: %s\n", text.c_str());
      DEBUG("DIE: " + text);
      bool sent;
      {
        std::lock_guard lock(log_mutex);
        sent = bug_report_sent;
      }
      if (!sent) debug_hooks.SEND_BUG_REPORT(text);
      FATAL_ERROR_SHUTDOWN();
    }
    default:
      break;  // not a level: ignored
  }
}

void SHOWERROR_INTERNAL(CallSite callsite, const char* msg, bool isfatal, bool isbug) {
  std::string message = msg ? msg : "";
  if (!isfatal && callsite && site_hidden(callsite)) return;

  bool sent_now = false;
  bool sent_before;
  std::string report_written;  // the file of a report written but not sent
  {
    std::lock_guard lock(log_mutex);
    sent_before = bug_report_sent;
  }
  if (isbug && !sent_before) {
    bug_report_written.clear();  // a hook in its place may not touch it
    sent_now = debug_hooks.SEND_BUG_REPORT(message);
    if (!sent_now) report_written = bug_report_written;
    std::lock_guard lock(log_mutex);
    bug_report_sent = sent_now;  // a failed attempt lets a later bug try again
  }

  std::string full = std::string(isbug ? "(BUG) " : "") + (isfatal ? "FATAL: " : "ERROR: ") + message;
  std::fprintf(stderr, "%s\n", full.c_str());
  std::string shown = message;
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();

  int state;
  {
    std::lock_guard lock(log_mutex);
    state = showerror_state;
    if (state == 0)
      showerror_state = 1;
    else if (state == 1 && isfatal)
      showerror_state = 2;
  }
  if (state != 0) {
    // Raised from inside the error screen: stderr only.
    if (state == 1 && isfatal) FATAL_ERROR_SHUTDOWN();
    return;
  }

  DEBUG(full);
  if (!debug_hooks.display_available()) {
    DEBUG("showerror: no display");
    if (isfatal) FATAL_ERROR_SHUTDOWN();
    set_showerror_state(0);
    return;
  }
  if (debug_hooks.in_backend_call()) {
    DEBUG("showerror: avoiding gfx backend rentry");
    if (isfatal) FATAL_ERROR_SHUTDOWN();
    set_showerror_state(0);
    return;
  }

  std::string foot;
  if (isbug && sent_now)
    foot = "\n\n(Invoked crash reporter)\n\n";
  else if (isbug && sent_before)
    foot = "\n\n(Not sending another crash report)\n\n";
  else if (isbug && !report_written.empty())
    foot = "\n\nPlease report this engine bug by sending an e-mail to " TW_CRASH_REPORT_ADDRESS
           " with the bug report written to\n" + report_written + "\n\n";
  else if (isbug)
    foot = "\n\nPlease report this engine bug by sending an e-mail to " TW_CRASH_REPORT_ADDRESS "\n\n";
  else
    foot = "\n\nIf this error is unexpected, please send an e-mail to " TW_CRASH_REPORT_ADDRESS "\n\n";
  {
    std::lock_guard lock(log_mutex);
    if (isfatal) {
      foot += "Press any key to quit.";
    } else {
      if (shown == last_error_message) foot += "(Error repeated)\n";
      foot +=
          "* Press ESC to hide occurrences of this error and continue.\n"
          "* Press Alt-F4 to quit immediately.\n"
          "* Press any other key to try to continue.";
    }
    last_error_message = shown;
  }

  const char* heading;
  if (isfatal)
    heading = isbug ? "         --  FATAL BUG  --\n" : "        --  FATAL ERROR  --\n";
  else
    heading = isbug ? "        --  TARNWICK BUG  --\n" : "           --  ERROR  --\n";

  int key = debug_hooks.show_error_screen(heading + shown + foot);
  if (isfatal || debug_hooks.GETQUITFLAG()) FATAL_ERROR_SHUTDOWN();

  bool hide = false;
  if (key == kScancodeEsc && callsite) {
    std::lock_guard lock(log_mutex);
    if (hidden_site_count < kMaxHiddenSites) {
      hidden_error_sites[hidden_site_count++] = callsite;
      hide = true;
    }
  }
  if (hide) DEBUG("showerror: hiding this error");
  debug_hooks.restore_game_palette();
  set_showerror_state(0);
}
