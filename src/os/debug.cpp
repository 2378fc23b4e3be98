#include "os/debug.h"
#include "os/errorcount.h"

#include "os/crashhandler.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/lists.h"
#include "util/startup.h"
#include "util/strings.h"
#include "util/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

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
bool log_given_up = false;  // a write to the log failed; nothing more goes to it
std::vector<std::string> onetime_messages;

std::array<CallSite, kMaxHiddenSites> hidden_error_sites{};
int32_t hidden_site_count = 0;
int showerror_state = 0;  // 0 idle, 1 showing, 2 fatal error arrived while showing
bool fatal_screen_shown = false;  // the screen showing is a fatal error's
std::string last_error_message;
bool bug_report_sent = false;

// Default hooks.
int no_notification(const std::string&, int) { return 0; }
bool answer_false() { return false; }
int no_error_screen(const std::string&, const std::string&) { return 0; }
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
    .unattended = &answer_false,
};

// The error screen's request to report what happened, between its two line
// feeds: by mail when the build names an address, else by sending a file to
// the game's author. report: the bug report written for a bug ("" none); the
// debug log is named otherwise, when there is one.
std::string report_request(bool isbug, const std::string& report) {
  const std::string address = crash_report_address ? crash_report_address : "";
  if (!address.empty()) {
    if (isbug && !report.empty())
      return "Please report this engine bug by sending an e-mail to " + address + " with the bug report written to\n" +
             report;
    if (isbug) return "Please report this engine bug by sending an e-mail to " + address;
    return "If this error is unexpected, please send an e-mail to " + address;
  }
  std::string file = report;
  struct stat st;
  if (file.empty() && ::stat((log_dir + kLogName).c_str(), &st) == 0 && S_ISREG(st.st_mode))
    file = ABSOLUTE_PATH(log_dir + kLogName);
  const std::string what = isbug ? "Please report this engine bug" : "If this error is unexpected, please";
  if (file.empty()) return what + (isbug ? " to the game's author." : " tell the game's author.");
  return what + (isbug ? ": send " : " send ") + (report.empty() ? "the debug log\n" : "the bug report written to\n") +
         file + "\nto the game's author.";
}

std::string GET_TIMESTAMP() {
  if (program_start_time == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%4.1f  ", TIMER() - program_start_time);
  return text;
}

// Writes all of text to fd; false (errno says why) when the system took less.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// What follows the first line feed of text; "" when there is none.
std::string after_first_line_end(const std::string& text) {
  size_t lf = text.find('\n');
  return lf == std::string::npos ? "" : text.substr(lf + 1);
}

// The log stays open from one line to the next; each line first checks by its
// path that the file there is still the one open (the log may have been
// archived, deleted or replaced since). Caller holds log_mutex.
struct KeptLog {
  int fd = -1;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};
KeptLog kept_log;

void close_kept_log() {
  if (kept_log.fd >= 0) ::close(kept_log.fd);
  kept_log = KeptLog();
}

// The log opened for appending, or -1 when it can't be opened or is full.
// Caller holds log_mutex.
int OPEN_LOGFILE() {
  std::string path = log_dir + kLogName;
  struct stat st;
  if (kept_log.fd >= 0) {
    const bool same = kept_log.path == path && ::lstat(path.c_str(), &st) == 0 && st.st_dev == kept_log.device &&
                      st.st_ino == kept_log.inode;
    if (!same) close_kept_log();
  }
  int fd = kept_log.fd;
  if (fd < 0) {
    fd = open_own_file(path.c_str(), true);
    if (fd < 0) {
      std::string msg = "Couldn't open debug log " + path;
      EXTERNAL_LOG(msg);
      std::printf("%s\n", msg.c_str());
      return -1;
    }
    if (fstat(fd, &st) != 0) {
      ::close(fd);
      return -1;
    }
    kept_log = KeptLog{fd, path, st.st_dev, st.st_ino};
  }
  if (st.st_size > kLogSizeCap) {
    if (!log_too_big) {
      write_all(fd, kTooBigWarning);  // the log takes no more lines either way
      log_too_big = true;
    }
    close_kept_log();
    return -1;
  }
  log_too_big = false;
  return fd;
}

// Writes text and CR LF to the log. A log that can't be opened or is full
// loses the line; one whose write fails (a full disk) is given up
// until the next log is started, told once on stderr. Caller holds log_mutex.
void APPEND_TO_LOGFILE(const std::string& text) {
  if (log_given_up) return;
  int fd = OPEN_LOGFILE();
  if (fd < 0) return;
  std::string out = NORMALIZE_NEWLINES(text, "\r\n");
  out += "\r\n";
  if (write_all(fd, out)) return;
  int err = errno;
  close_kept_log();
  log_given_up = true;
  std::fprintf(stderr, "Couldn't write debug log %s%s: %s; not logging to it any more\n", log_dir.c_str(),
               kLogName, std::strerror(err));
}

// Moves the tail of the log to the end of the archive (which keeps about
// kArchiveSize bytes, cut after a line end) and deletes the log. Neither file
// is read or written through a symbolic link: a linked log is not archived,
// and a linked archive is replaced by a fresh file. On a failure the log stays
// as it is (new lines go after it), and stderr is told.
void ARCHIVE_LOG_FILE(const std::string& log, const std::string& archive) {
  std::string why;
  bool archived = false;
  {
    std::lock_guard lock(log_mutex);
    auto fail = [&](const char* what) {
      if (why.empty()) why = what ? what : std::strerror(errno);
    };
    close_kept_log();
    int logfd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (logfd < 0 && errno == ELOOP) return;  // not ours: appending replaces the link
    struct stat st;
    int64_t log_size = 0, archive_size = 0;
    if (logfd < 0 || fstat(logfd, &st) != 0)
      fail(nullptr);
    else
      log_size = st.st_size;

    // How much of the old archive can stay, starting after the first line end
    // in that tail. A missing or linked archive has nothing to keep.
    std::string kept;
    if (why.empty()) {
      int arcfd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (arcfd < 0 && errno != ENOENT && errno != ELOOP) {
        fail(nullptr);
      } else if (arcfd >= 0) {
        if (fstat(arcfd, &st) != 0)
          fail(nullptr);
        else if (!S_ISREG(st.st_mode))
          fail("not a plain file");
        else
          archive_size = st.st_size;
        int64_t keep = BOUND(kArchiveSize - log_size, int64_t{0}, archive_size);
        if (why.empty() && keep > 0) {
          if (pread_some(arcfd, archive_size - keep, static_cast<size_t>(std::max<int64_t>(keep, 0)), kept))
            kept = after_first_line_end(kept);
          else
            fail(nullptr);
        }
        ::close(arcfd);
      }
    }

    // The log's last kArchiveSize bytes, whole lines only when it is longer.
    std::string taken;
    if (why.empty()) {
      int64_t from = std::max<int64_t>(log_size - kArchiveSize, 0);
      if (!pread_some(logfd, from, static_cast<size_t>(std::max<int64_t>(log_size - from, 0)), taken)) fail(nullptr);
      if (from > 0) taken = after_first_line_end(taken);
    }
    if (logfd >= 0) ::close(logfd);

    if (why.empty()) {
      int arcfd = open_own_file(archive.c_str(), false);
      if (arcfd < 0) {
        fail(nullptr);
      } else {
        if (!write_all(arcfd, kept + kArchiveSeparator + taken)) fail(nullptr);
        if (::close(arcfd) != 0) fail(nullptr);
      }
    }
    archived = why.empty();
  }
  if (archived) {
    SAFEKILL(log);
  } else {
    std::fprintf(stderr, "Couldn't archive debug log %s into %s: %s\n", log.c_str(), archive.c_str(),
                 why.c_str());
  }
}

bool site_hidden(CallSite callsite) {
  std::lock_guard lock(log_mutex);
  for (int32_t i = 0; i < hidden_site_count; ++i)
    if (hidden_error_sites[i] == callsite) return true;
  return false;
}

// The error screen from its start to its end, however it ends: idle again after.
struct ScreenShowing {
  ScreenShowing() = default;
  ScreenShowing(const ScreenShowing&) = delete;
  ScreenShowing& operator=(const ScreenShowing&) = delete;
  ~ScreenShowing() {
    std::lock_guard lock(log_mutex);
    showerror_state = 0;
    fatal_screen_shown = false;
  }
};

}  // namespace

constinit DebugHooks debug_hooks = kDefaultHooks;
constinit const DebugHooks default_debug_hooks = kDefaultHooks;

void reset_debug_state() {
  std::lock_guard lock(log_mutex);
  close_kept_log();
  log_dir.clear();
  error_context.clear();
  log_buffering = true;
  startup_log_buffer.clear();
  important_logged = false;
  important_count = 0;
  important_count_buffered = 0;
  last_log_path.clear();
  log_too_big = false;
  log_given_up = false;
  onetime_messages.clear();
  hidden_error_sites.fill(nullptr);
  hidden_site_count = 0;
  showerror_state = 0;
  fatal_screen_shown = false;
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
  std::lock_guard lock(log_mutex);
  if (log_buffering && startup_log_buffer.size() <= kStartupBufferCap) {
    startup_log_buffer += line;
    startup_log_buffer += "\r\n";
  }
  APPEND_TO_LOGFILE(line);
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
  // Only over the bridge's own defaults: hooks installed in their place (a
  // test's, a fuzz harness's) stay across every load of a game.
  if (report_hooks.DEBUGC_INTERNAL == default_report_hooks.DEBUGC_INTERNAL &&
      report_hooks.SHOWERROR_INTERNAL == default_report_hooks.SHOWERROR_INTERNAL)
    INSTALL_DEBUG_LOG();
  OS_CLOSE_LOGFILE();
  std::string log = log_dir + kLogName;
  std::string archive = log_dir + kArchiveName;
  std::string absolute = ABSOLUTE_PATH(log);
  bool moved;
  {
    std::lock_guard lock(log_mutex);
    moved = absolute != last_log_path;
    log_given_up = false;  // a new log gets a new try
  }
  if (moved) {
    if (ISFILE(log)) ARCHIVE_LOG_FILE(log, archive);
    std::lock_guard lock(log_mutex);
    // One write: the buffer ends in CR LF and the write adds one, so an
    // empty line follows it.
    if (!startup_log_buffer.empty()) APPEND_TO_LOGFILE(startup_log_buffer);
    if (important_count_buffered == important_count && !last_log_path.empty()) important_logged = false;
    important_count = important_count_buffered;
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
    {
      std::lock_guard lock(log_mutex);
      close_kept_log();
    }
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

bool fatal_error_screen_showing() {
  std::lock_guard lock(log_mutex);
  return fatal_screen_shown;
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
  // However the screen ends (a hook may unwind out of its wait), it is idle
  // again afterwards; else every later error would count as raised inside it.
  ScreenShowing showing;

  DEBUG(full);
  if (debug_hooks.unattended()) {
    DEBUG("showerror: nobody to answer, going on");
    if (isfatal) FATAL_ERROR_SHUTDOWN();
    return;
  }
  if (!debug_hooks.display_available()) {
    DEBUG("showerror: no display");
    if (isfatal) FATAL_ERROR_SHUTDOWN();
    return;
  }
  if (debug_hooks.in_backend_call()) {
    DEBUG("showerror: avoiding gfx backend rentry");
    if (isfatal) FATAL_ERROR_SHUTDOWN();
    return;
  }

  std::string foot;
  if (isbug && sent_now)
    foot = "\n\n(Invoked crash reporter)\n\n";
  else if (isbug && sent_before)
    foot = "\n\n(Not sending another crash report)\n\n";
  else
    foot = "\n\n" + report_request(isbug, report_written) + "\n\n";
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

  {
    std::lock_guard lock(log_mutex);
    fatal_screen_shown = isfatal;
  }
  int key = debug_hooks.show_error_screen(heading + shown, foot);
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
}
