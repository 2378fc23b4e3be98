#include "os/crashhandler.h"

#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/recentfiles.h"
#include "util/report.h"
#include "util/startup.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#ifndef TW_CRASH_REPORT_ADDRESS
#define TW_CRASH_REPORT_ADDRESS ""
#endif
#ifndef TW_CRASH_REPORT_URL
#define TW_CRASH_REPORT_URL ""
#endif

bool crashrpt_loaded = false;
std::string crash_report_file;
std::string bug_report_written;
bool crash_message_box = true;
bool crash_continue = false;
const char* crash_report_address = TW_CRASH_REPORT_ADDRESS;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kBacktraceFrames = 64;
constexpr int64_t kAttachLimit = 59999;  // bytes; a larger recent file is not attached
const char kLibraryName[] = "libCrashRpt1403.so";
const char kLocationFile[] = "crashrpt_loc_api1.txt";

// ---- The crash-report library, once loaded
void* crashrpt_library = nullptr;
crInstallA_fn crInstallA = nullptr;
crAddFile2A_fn crAddFile2A = nullptr;
crAddPropertyA_fn crAddPropertyA = nullptr;
crAddScreenshot2_fn crAddScreenshot2 = nullptr;
crGetLastErrorMsgA_fn crGetLastErrorMsgA = nullptr;
crSetCrashCallbackA_fn crSetCrashCallbackA = nullptr;
crGenerateErrorReport_fn crGenerateErrorReport = nullptr;
// The texts the install record points at, kept for the library's life.
std::string install_name, install_version;

// ---- What the signal handler uses, prepared at set-up: it only reads these,
// writes with write(2) and formats with the helpers below.
char report_path[PATH_MAX] = {};   // crash_report_file; "" while the writer is not in use
char build_text[1024] = {};        // long_version + build_options
char branch_text[128] = {};
char message_text[300] = {};       // the composed message, at most 299 characters
volatile sig_atomic_t report_started = 0;  // a report of this run is in the file: append
volatile sig_atomic_t handler_entered = 0;
bool handlers_installed = false;
struct sigaction previous_actions[sizeof kFatalSignals / sizeof kFatalSignals[0]];
void* alt_stack_memory = nullptr;

// ---- Async-signal-safe text building into a fixed buffer
struct SafeText {
  char* buf;
  size_t cap;  // bytes of buf, the terminating 0 included
  size_t len = 0;
  SafeText(char* b, size_t c) : buf(b), cap(c) { buf[0] = '\0'; }
  void add(const char* s) {
    while (s && *s && len + 1 < cap) buf[len++] = *s++;
    buf[len] = '\0';
  }
  void add_int(int64_t v) {
    char digits[24];
    int n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) add("-");
    while (n > 0) {
      char one[2] = {digits[--n], '\0'};
      add(one);
    }
  }
  void add_hex(uintptr_t v) {
    char digits[2 + 2 * sizeof v + 1];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v);
    add("0x");
    while (n > 0) {
      char one[2] = {digits[--n], '\0'};
      add(one);
    }
  }
  // As printf's "%.7f", rounded half up at the 7th decimal.
  void add_fixed7(double v) {
    if (v < 0) {
      add("-");
      v = -v;
    }
    if (!(v < 9e11)) v = 9e11;  // a clock gone wrong still gives a number
    int64_t units = static_cast<int64_t>(v * 1e7 + 0.5);
    add_int(units / 10000000);
    add(".");
    char frac[8];
    int64_t f = units % 10000000;
    for (int i = 6; i >= 0; i--, f /= 10) frac[i] = static_cast<char>('0' + f % 10);
    frac[7] = '\0';
    add(frac);
  }
};

void write_all(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}
void write_text(int fd, const char* text) { write_all(fd, text, strlen(text)); }

double seconds_since_start() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);  // the clock TIMER() reads
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9 - program_start_time;
}

// Size of a file in bytes, -1 when it can't be measured.
int64_t file_size(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// "opened=%.7f size=%lld %s path=%s", at most 339 characters; attached says
// whether the file goes with the report.
void recent_file_text(char* out, size_t cap, double opened, const char* path, bool* attached) {
  int64_t size = file_size(path);
  *attached = size <= kAttachLimit;
  SafeText t(out, cap < 340 ? cap : 340);
  t.add("opened=");
  t.add_fixed7(opened);
  t.add(" size=");
  t.add_int(size);
  t.add(*attached ? " " : " omitting=toobig");
  t.add(" path=");
  t.add(path);
}

// The report: what happened, the build, the crash time, the recently opened
// files and a backtrace from the caller. Async-signal-safe.
bool write_report(const char* what, const char* error_message) {
  if (!report_path[0]) return false;
  int fd = open_own_file(report_path, report_started != 0);
  if (fd < 0) return false;
  report_started = 1;
  char line[1200];
  SafeText t(line, sizeof line);
  t.add("TARNWICK crash report\n");
  t.add(what);
  t.add("\nbuild: ");
  t.add(build_text);
  t.add("\nbranch: ");
  t.add(branch_text);
  t.add("\n");
  write_text(fd, line);
  if (error_message) {
    write_text(fd, "error: ");
    write_text(fd, error_message);
    write_text(fd, "\n");
  }
  SafeText c(line, sizeof line);
  c.add("Crash time: ");
  c.add_fixed7(seconds_since_start());
  c.add("\n");
  write_text(fd, line);
  const char* path;
  double opened;
  for (int32_t n = 0; READ_RECENT_FILES_LIST(n, &path, &opened); n++) {
    SafeText r(line, sizeof line);
    r.add("Recent file ");
    r.add_int(n);
    r.add(": ");
    bool attached;
    recent_file_text(line + r.len, sizeof line - r.len - 1, opened, path, &attached);
    write_text(fd, line);
    write_text(fd, "\n");
  }
  write_text(fd, "Backtrace:\n");
  void* frames[kBacktraceFrames];
  int count = backtrace(frames, kBacktraceFrames);
  backtrace_symbols_fd(frames, count, fd);
  write_text(fd, "\n");
  return close(fd) == 0;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic exception)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "signal";
  }
}

void crash_signal_handler(int sig, siginfo_t* info, void*) {
  if (handler_entered) {
    // A fault while reporting one: end at once.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  handler_entered = 1;
  char what[160];
  SafeText t(what, sizeof what);
  t.add("Signal ");
  t.add_int(sig);
  t.add(" ");
  t.add(signal_name(sig));
  if (sig != SIGABRT && info) {
    t.add(" at address ");
    t.add_hex(reinterpret_cast<uintptr_t>(info->si_addr));
  }
  write_report(what, nullptr);
  if (EXCEPTFILTERMESSAGEBOX(sig) == kCrashContinueExecution) {
    handler_entered = 0;
    return;
  }
  // The default action, so that the process ends by this signal as it would have.
  signal(sig, SIG_DFL);
  raise(sig);
}

void compose_message() {
  SafeText t(message_text, sizeof message_text);
  t.add("The engine has crashed! Sorry :(\n\n");
  const bool mail = crash_report_address && crash_report_address[0];
  if (report_path[0]) {
    t.add("A crash report has been written to\n");
    t.add(report_path);
    t.add(mail ? "\n\nPlease email it and g_debug.txt or s_debug.txt\nto "
               : "\n\nPlease send it and g_debug.txt or s_debug.txt\nto ");
  } else {
    t.add("Can't generate a stacktrace, as exchndl.dll isn't present.\n\n");
    t.add(mail ? "Please email g_debug.txt or s_debug.txt to\n" : "Please send g_debug.txt or s_debug.txt to\n");
  }
  t.add(mail ? crash_report_address : "the game's author");
  t.add("\nwith a description of what you were doing.");
}

void copy_text(char* dest, size_t cap, const std::string& text) {
  SafeText t(dest, cap);
  t.add(text.c_str());
}

void install_signal_handlers() {
  if (handlers_installed) return;
  // Its own stack, so that a stack overflow can still be reported.
  if (!alt_stack_memory) {
    size_t size = 65536 > SIGSTKSZ ? 65536 : SIGSTKSZ;
    alt_stack_memory = std::malloc(size);
    if (alt_stack_memory) {
      stack_t st{};
      st.ss_sp = alt_stack_memory;
      st.ss_size = size;
      sigaltstack(&st, nullptr);
    }
  }
  // backtrace() loads its unwinder on first use, which allocates: not in the handler.
  void* frames[2];
  backtrace(frames, 2);
  struct sigaction sa{};
  sa.sa_sigaction = &crash_signal_handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; i++)
    sigaction(kFatalSignals[i], &sa, &previous_actions[i]);
  handlers_installed = true;
}

// The program's folder, ending in "/": app_dir once set, else the executable's.
std::string program_folder() {
  if (!app_dir.empty()) return app_dir;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  return ADD_TRAILING_SLASH(TRIMFILENAME(buf));
}

// The location file; "" without a configuration folder.
std::string location_file_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string config;
  if (xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    config = std::string(home) + "/.config";
  }
  return config + "/TARNWICK/" + kLocationFile;
}

std::string library_error() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}

void unload_library() {
  if (crashrpt_library) dlclose(crashrpt_library);
  crashrpt_library = nullptr;
  crInstallA = nullptr;
  crAddFile2A = nullptr;
  crAddPropertyA = nullptr;
  crAddScreenshot2 = nullptr;
  crGetLastErrorMsgA = nullptr;
  crSetCrashCallbackA = nullptr;
  crGenerateErrorReport = nullptr;
}

std::string library_message() {
  char buffer[512] = {};
  if (crGetLastErrorMsgA) crGetLastErrorMsgA(buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

}  // namespace

bool SETUP_EXCEPTION_HANDLER() {
  install_signal_handlers();
  copy_text(build_text, sizeof build_text, long_version + build_options);
  copy_text(branch_text, sizeof branch_text, version_branch);
  bool installed = FIND_AND_LOAD_CRASHRPT();
  if (!installed) {
    // The built-in writer stands in for a stack-trace logger: always there. The
    // file goes into the current folder, beside the debug logs, with its path
    // made absolute so that a later change of folder doesn't move it.
    std::string name = TRIMEXTENSION(exename) + "-crash-report.txt";
    char cwd[PATH_MAX];
    crash_report_file = getcwd(cwd, sizeof cwd) ? ADD_TRAILING_SLASH(cwd) + name : name;
    EARLY_DEBUGINFO(("Crash handler will log to " + crash_report_file).c_str());
    installed = true;
  }
  copy_text(report_path, sizeof report_path, crash_report_file);
  compose_message();
  return installed;
}

bool FIND_AND_LOAD_CRASHRPT() {
  std::string location = location_file_path();
  std::string path = program_folder() + "support/" + kLibraryName;
  if (TRY_LOAD_CRASHRPT_AT(path)) {
    if (!location.empty()) {
      // The configuration and settings folders may not exist yet.
      std::string settings = TRIMFILENAME(location);
      mkdir(TRIMFILENAME(settings).c_str(), 0700);
      mkdir(settings.c_str(), 0700);
      std::ofstream out(location, std::ios::binary | std::ios::trunc);
      if (out) out << path << "\n";
    }
    return true;
  }
  if (!location.empty()) {
    std::ifstream in(location, std::ios::binary);
    std::string remembered;
    if (in && std::getline(in, remembered)) {
      if (!remembered.empty() && remembered.back() == '\r') remembered.pop_back();
      if (TRY_LOAD_CRASHRPT_AT(remembered)) return true;
    }
  }
  EARLY_DEBUGINFO("Couldn't find/load crashrpt.dll");
  return false;
}

bool TRY_LOAD_CRASHRPT_AT(const std::string& dll_path) {
  if (!REAL_ISFILE(dll_path)) return false;
  EARLY_DEBUGINFO(("Loading " + dll_path).c_str());
  std::string build = long_version + build_options;
  if (!crashrpt_setup(dll_path.c_str(), "TARNWICK-Game", short_version.c_str(), build.c_str(),
                      version_branch.c_str(), "g_debug.txt", "g_debug_archive.txt", false))
    return false;
  crashrpt_loaded = true;
  return true;
}

bool crashrpt_setup(const char* path, const char* appname, const char* version, const char* build,
                    const char* branch, const char* log1, const char* log2, bool screenshot) {
  if (crashrpt_library) unload_library();
  crashrpt_library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!crashrpt_library) {
    report_error(errInfo, nullptr, 0, "LoadLibrary(%s) failed: %s", path, library_error().c_str());
    return false;
  }
  struct EntryPoint {
    const char* name;
    void** slot;
  } entries[] = {
      {"crInstallA", reinterpret_cast<void**>(&crInstallA)},
      {"crAddFile2A", reinterpret_cast<void**>(&crAddFile2A)},
      {"crAddPropertyA", reinterpret_cast<void**>(&crAddPropertyA)},
      {"crAddScreenshot2", reinterpret_cast<void**>(&crAddScreenshot2)},
      {"crGetLastErrorMsgA", reinterpret_cast<void**>(&crGetLastErrorMsgA)},
      {"crSetCrashCallbackA", reinterpret_cast<void**>(&crSetCrashCallbackA)},
      {"crGenerateErrorReport", reinterpret_cast<void**>(&crGenerateErrorReport)},
  };
  for (EntryPoint& entry : entries) {
    dlerror();
    *entry.slot = dlsym(crashrpt_library, entry.name);
    if (!*entry.slot) {
      report_error(errInfo, nullptr, 0, "Couldn't load %s: %s", entry.name, library_error().c_str());
      unload_library();
      return false;
    }
  }

  install_name = appname ? appname : "";
  install_version = version ? version : "";
  CrashRptInstallRecord record{};
  record.size = sizeof record;
  record.app_name = install_name.c_str();
  record.app_version = install_version.c_str();
  record.email_to = crash_report_address;
  record.email_subject = "Crash Report";
  record.upload_url = TW_CRASH_REPORT_URL;
  record.settings[0] = 3;
  record.settings[2] = 1;
  record.flags = 0x00C51FFF;
  record.dump_kind = 4;
  record.setting_text = "";
  if (crInstallA(&record) != 0) {
    report_error(errError, nullptr, 0, "Installing crashrpt failed: %s", library_message().c_str());
    report_error(errError, nullptr, 0, "continue...");
    report_error(errError, nullptr, 0, "...");
    return false;  // the library stays loaded
  }
  crAddFile2A(log1, nullptr, "Log File", 7);
  crAddFile2A(log2, nullptr, "Log File", 7);
  if (screenshot) crAddScreenshot2(17, 0);
  crAddPropertyA("build", build ? build : "");
  crAddPropertyA("branch", branch ? branch : "");
  crSetCrashCallbackA(&crashrpt_crash_callback, nullptr);
  return true;
}

int32_t crashrpt_crash_callback(void*) {
  if (!crAddPropertyA) return 1;
  char text[340];
  SafeText t(text, 50);
  t.add_fixed7(seconds_since_start());
  crAddPropertyA("Crash time", text);
  const char* path;
  double opened;
  for (int32_t n = 0; READ_RECENT_FILES_LIST(n, &path, &opened); n++) {
    bool attached;
    recent_file_text(text, sizeof text, opened, path, &attached);
    if (attached) crAddFile2A(path, nullptr, "Recently opened file", 5);
    char name[32];
    SafeText nt(name, sizeof name);
    nt.add("Recent file ");
    nt.add_int(n);
    crAddPropertyA(name, text);
  }
  return 1;
}

bool crashrpt_send_report(const char* msg) {
  if (!crAddPropertyA || !crGenerateErrorReport) return false;
  crAddPropertyA("error", msg ? msg : "");
  CrashRptReportRecord record{};
  record.size = sizeof record;
  record.kind = 7;
  record.manual = 1;
  if (crGenerateErrorReport(&record) == 0) return true;
  report_error(errError, nullptr, 0, "crGenerateErrorReport failed: %s", library_message().c_str());
  return false;
}

bool SEND_BUG_REPORT(const std::string& msg) {
  bug_report_written.clear();
  if (crashrpt_loaded) return crashrpt_send_report(msg.c_str());
  if (!report_path[0]) return false;
  if (!write_report("Bug report (no crash)", msg.c_str())) {
    DEBUG("Couldn't write a bug report to " + crash_report_file);
    return false;
  }
  DEBUG("Wrote a bug report to " + crash_report_file);
  bug_report_written = crash_report_file;
  return false;  // written, not sent
}

int32_t EXCEPTFILTERMESSAGEBOX(int32_t) {
  if (crash_message_box) {
    write_text(STDERR_FILENO, "TARNWICK Error\n");
    write_text(STDERR_FILENO, message_text);
    write_text(STDERR_FILENO, "\n");
  }
  return crash_continue ? kCrashContinueExecution : kCrashExecuteHandler;
}

void SAVE_BACKTRACE(bool show_message_box) {
  if (crash_report_file.empty()) return;
  DEBUG("Saving backtrace");
  crash_message_box = show_message_box;
  crash_continue = true;
  write_report("Backtrace (no crash)", nullptr);
  EXCEPTFILTERMESSAGEBOX(0);
  crash_message_box = true;
  crash_continue = false;
  DEBUG("Done!");
}

const char* crash_message_text() { return message_text; }

void reset_crash_handler_state() {
  if (handlers_installed) {
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; i++)
      sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
    handlers_installed = false;
  }
  unload_library();
  crashrpt_loaded = false;
  crash_report_file.clear();
  bug_report_written.clear();
  crash_message_box = true;
  crash_continue = false;
  crash_report_address = TW_CRASH_REPORT_ADDRESS;
  report_path[0] = build_text[0] = branch_text[0] = message_text[0] = '\0';
  report_started = 0;
  handler_entered = 0;
}
