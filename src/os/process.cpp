#include "os/process.h"

#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/ipc.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ---- Starting -----------------------------------------------------------------

// What a child's standard stream is: this program's, /dev/null, or a copy of an fd.
constexpr int kInherit = -1;
constexpr int kDevNull = -2;

struct SpawnSetup {
  int in, out, err;  // kInherit, kDevNull or an fd to put there
  bool own_group;    // a new process group led by the child
};

constexpr SpawnSetup kHidden{kDevNull, kDevNull, kDevNull, true};
constexpr SpawnSetup kShown{kDevNull, kInherit, kInherit, true};
constexpr SpawnSetup kConsole{kInherit, kInherit, kInherit, false};

// Bytes that need no quoting for the shell.
bool shell_safe(const std::string& word) {
  if (word.empty()) return false;
  return std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./=:,+@%").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// word as one shell word in single quotes.
std::string sh_quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// The arguments as a shell would need them written, for log lines.
std::string args_text(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    if (!text.empty()) text += ' ';
    text += shell_safe(a) ? a : sh_quote(a);
  }
  return text;
}

// Starts program with args; 0 with pid set, or an errno value.
int spawn(const std::string& program, const std::vector<std::string>& args, const SpawnSetup& setup,
          pid_t& pid) {
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int err = posix_spawn_file_actions_init(&actions);
  if (err != 0) return err;
  err = posix_spawnattr_init(&attr);
  if (err != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return err;
  }
  const int streams[3] = {setup.in, setup.out, setup.err};
  for (int target = 0; target < 3 && err == 0; target++) {
    if (streams[target] == kDevNull)
      err = posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    else if (streams[target] >= 0)
      err = posix_spawn_file_actions_adddup2(&actions, streams[target], target);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Files this program has open (without close-on-exec) are not handed on.
  if (err == 0) err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (setup.own_group) flags |= POSIX_SPAWN_SETPGROUP;
  if (err == 0) err = posix_spawnattr_setflags(&attr, flags);
  if (err == 0) err = posix_spawnattr_setsigmask(&attr, &none);
  if (err == 0) err = posix_spawnattr_setsigdefault(&attr, &all);
  if (err == 0 && setup.own_group) err = posix_spawnattr_setpgroup(&attr, 0);
  if (err == 0) err = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

// ---- Waiting ------------------------------------------------------------------

// Programs whose records were freed while they ran; reaped when they end.
std::mutex orphans_mutex;
std::vector<pid_t> orphans;

void reap_orphans() {
  std::lock_guard lock(orphans_mutex);
  std::erase_if(orphans, [](pid_t pid) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

void adopt_orphan(pid_t pid) {
  std::lock_guard lock(orphans_mutex);
  orphans.push_back(pid);
}

int32_t exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

// One look without waiting: 1 when the program has ended (the record then
// holds its exit code), 0 while it runs, -1 with errno set when it can't be
// asked.
int reap(ProcessRecord* process) {
  if (process->ended) return 1;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(process->pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == process->pid) {
    process->ended = true;
    process->exit_code = exit_code_of(status);
    return 1;
  }
  if (r == 0) return 0;
  if (errno == ECHILD) {
    // Waited for elsewhere: the pid is no longer ours to signal.
    process->ended = true;
    process->exit_code = kProcessWaitFailed;
    errno = ECHILD;
  }
  return -1;
}

enum class WaitResult { kEnded, kTimedOut, kFailed };

// Waits up to wait_ms (negative: without limit) for the program to end; err
// gets the errno value of a failure.
WaitResult wait_for_end(ProcessRecord* process, int32_t wait_ms, int& err) {
  const auto start = Clock::now();
  milliseconds step(1);
  while (true) {
    int r = reap(process);
    if (r > 0) return WaitResult::kEnded;
    if (r < 0) {
      err = errno;
      return WaitResult::kFailed;
    }
    if (wait_ms >= 0) {
      auto spent = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
      if (spent.count() >= wait_ms) return WaitResult::kTimedOut;
      step = std::min(step, milliseconds(wait_ms) - spent);
    }
    std::this_thread::sleep_for(step);
    step = std::min(step * 2, milliseconds(10));
  }
}

// Seconds as whole milliseconds (halves to even); negative and NaN mean no limit.
int32_t milliseconds_from(double seconds) {
  if (!(seconds >= 0)) return -1;
  double ms = std::nearbyint(seconds * 1000);
  return ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

ProcessHandle start_process(const std::string& program, const std::vector<std::string>& args,
                            const SpawnSetup& setup) {
  reap_orphans();
  pid_t pid = 0;
  int err = spawn(program, args, setup, pid);
  if (err != 0) {
    DEBUG("CreateProcess(" + program + ", " + args_text(args) + ") failed: " + win_error_str(err));
    return nullptr;
  }
  auto* process = new ProcessRecord;
  process->pid = pid;
  process->own_group = setup.own_group;
  return process;
}

// The first bytes of a small system file; "" when it can't be read.
std::string read_small_file(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return text;
  char buf[4096];
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  return text.assign(buf, n);
}

std::vector<std::string> split_on_spaces(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// ---- Document opening ---------------------------------------------------------

// How long xdg-open may take to report on its launch.
constexpr int32_t kOpenDocumentWaitMs = 3000;

// The meaning of an exit code of xdg-open.
std::string xdg_open_failure(int32_t code) {
  switch (code) {
    case 1: return "xdg-open: error in command line syntax";
    case 2: return "xdg-open: the file does not exist";
    case 3: return "xdg-open: a required tool could not be found";
    case 4: return "xdg-open: the action failed";
    default: return "xdg-open failed, exit code " + std::to_string(code);
  }
}

// ---- Moving -------------------------------------------------------------------

// Renames path to a new name beside it that nothing has; 0 with aside set, or
// an errno value.
int move_aside(const std::string& path, std::string& aside) {
  const std::string base = TRIM_TRAILING_SLASHES(path);
  for (int n = 0; n < 100; n++) {
    std::string name = base + ".replaced." + std::to_string(getpid()) + "." + std::to_string(n);
    if (renameat2(AT_FDCWD, base.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      aside = name;
      return 0;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No RENAME_NOREPLACE on this file system.
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) continue;
    if (rename(base.c_str(), name.c_str()) != 0) return errno;
    aside = name;
    return 0;
  }
  return EEXIST;
}

// Deletes what move_aside put at aside.
void remove_aside(const std::string& aside) {
  struct stat st;
  if (lstat(aside.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    const std::string full = ABSOLUTE_PATH(aside);
    KILLDIR(full, true, TRIMFILENAME(full));
  } else {
    unlink(aside.c_str());
  }
  if (lstat(aside.c_str(), &st) == 0) DEBUG("os_shell_move: could not delete the replaced " + aside);
}

// ---- Hooks --------------------------------------------------------------------

int32_t default_tick_ms = 0;

std::string no_backend() { return ""; }
void do_nothing() {}
void remember_tick(int32_t ms) { default_tick_ms = ms; }
int32_t no_key(int32_t) { return 0; }
void no_box(const std::string&, const std::string&) {}
void sleep_tick() { std::this_thread::sleep_for(milliseconds(std::max(0, default_tick_ms))); }

constexpr ProcessHooks kDefaultHooks = {
    .gfx_backend_name = &no_backend,
    .clear_and_show_page = &do_nothing,
    .WAITFORKEYRELEASE = &do_nothing,
    .SETWAIT = &remember_tick,
    .SETKEYS = &do_nothing,
    .KEYVAL = &no_key,
    .show_wait_box = &no_box,
    .DOWAIT = &sleep_tick,
};

// Blanks the terminal, when there is one.
void clear_text_console() {
  if (!isatty(STDOUT_FILENO)) return;
  std::fputs("\033[H\033[2J", stdout);
  std::fflush(stdout);
}

}  // namespace

constinit const ProcessHooks default_process_hooks = kDefaultHooks;
constinit ProcessHooks process_hooks = kDefaultHooks;

void reset_process_hooks() { process_hooks = default_process_hooks; }

// ---- Processes ----------------------------------------------------------------

ProcessHandle OPEN_PROCESS(const std::string& program, const std::vector<std::string>& args,
                           [[maybe_unused]] bool waitable, bool show_window) {
  return start_process(program, args, show_window ? kShown : kHidden);
}

ProcessHandle OPEN_CONSOLE_PROCESS(const std::string& program, const std::vector<std::string>& args) {
  return start_process(program, args, kConsole);
}

ProcessHandle OPEN_PIPED_PROCESS(const std::string& program, const std::vector<std::string>& args,
                                 IPCChannel*& channel) {
  if (channel) {
    DEBUG("Error: open_piped_process found open IPCChannel argument");
    CHANNEL_CLOSE(channel);
  }
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    DEBUG("open_piped_process failed.");
    return nullptr;
  }
  ProcessHandle process = start_process(program, args, {sv[1], sv[1], kDevNull, true});
  // The child has its own copy now.
  ::close(sv[1]);
  if (!process) {
    ::close(sv[0]);
    return nullptr;
  }
  channel = channel_from_fd(sv[0]);
  return process;
}

bool _PROCESS_RUNNING(ProcessHandle process, int32_t* exit_code, int32_t wait_ms) {
  if (!process) {
    if (exit_code) *exit_code = kProcessNotStarted;
    return false;
  }
  int err = 0;
  WaitResult r = wait_for_end(process, wait_ms, err);
  if (r == WaitResult::kFailed) {
    DEBUG(std::string("process_running failed: ") + win_error_str(err));
    if (exit_code) *exit_code = kProcessWaitFailed;
    return false;
  }
  if (r == WaitResult::kEnded && exit_code) *exit_code = process->exit_code;
  return r == WaitResult::kTimedOut;
}

bool PROCESS_RUNNING(ProcessHandle process, int32_t& exit_code) { return _PROCESS_RUNNING(process, &exit_code, 0); }

int32_t WAIT_FOR_PROCESS(ProcessHandle& process, int32_t wait_ms) {
  if (!process) return kProcessNotStarted;
  int32_t exit_code = 0;
  if (_PROCESS_RUNNING(process, &exit_code, wait_ms)) {
    KILL_PROCESS(process);
    exit_code = kProcessKilled;
  }
  CLEANUP_PROCESS(process);
  return exit_code;
}

void KILL_PROCESS(ProcessHandle process) {
  if (!process || process->ended) return;
  // The group takes what the program started; the program itself is signalled
  // too in case it has left its group.
  if (process->own_group) kill(-process->pid, SIGKILL);
  if (kill(process->pid, SIGKILL) != 0) DEBUG(std::string("TerminateProcess failed: ") + win_error_str(-1));
  int err = 0;
  WaitResult r = wait_for_end(process, 500, err);
  if (r == WaitResult::kTimedOut) DEBUG("couldn't wait for process to quit: timed out");
  else if (r == WaitResult::kFailed) DEBUG(std::string("couldn't wait for process to quit: ") + win_error_str(err));
}

void CLEANUP_PROCESS(ProcessHandle& process) {
  if (!process) return;
  if (!process->ended && reap(process) == 0) adopt_orphan(process->pid);
  delete process;
  process = nullptr;
  reap_orphans();
}

std::string GET_PROCESS_PATH(int32_t pid) {
  if (pid <= 0) return "";
  const std::string dir = "/proc/" + std::to_string(pid);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    int err = errno;
    if (err == ENOENT) return "";
    DEBUG("get_process_path: OpenProcess(pid=" + std::to_string(pid) + ") err " + std::to_string(err) + " " +
          win_error_str(err));
    return "<unknown>";
  }
  // "pid (name) state ...": the name may hold spaces and parentheses.
  std::string stat_line = read_small_file(dir + "/stat");
  size_t open = stat_line.find('('), close = stat_line.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open && close + 2 < stat_line.size()) {
    char state = stat_line[close + 2];
    if (state == 'Z' || state == 'X') {
      // Ended but not yet waited for by its parent; field 52 is its wait status.
      std::vector<std::string> fields = split_on_spaces(stat_line.substr(close + 2));
      std::string code = fields.size() > 49 ? std::to_string(exit_code_of(std::atoi(fields[49].c_str()))) : "unknown";
      DEBUGINFO("pid " + std::to_string(pid) + " image " + stat_line.substr(open + 1, close - open - 1) +
                " may have crashed, exitcode " + code);
      return "";
    }
  }
  char buf[PATH_MAX];
  ssize_t n = readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) {
    int err = n < 0 ? errno : ENOENT;
    if (err == ENOENT && stat(dir.c_str(), &st) != 0) return "";  // it ended meanwhile
    DEBUG("get_process_path: GetProcessImageFileName err " + std::to_string(err) + " " + win_error_str(err));
    return "<unknown>";
  }
  return std::string(buf, static_cast<size_t>(n));
}

// ---- Command lines and helper programs ----------------------------------------

int32_t SAFE_SHELL(const std::string& command, double timeout_s, bool log) {
  if (log) DEBUGINFO(command);
  ProcessHandle process = OPEN_PROCESS("/bin/sh", {"-c", "--", command}, true, false);
  return WAIT_FOR_PROCESS(process, milliseconds_from(timeout_s));
}

int32_t RUN_AND_GET_OUTPUT(const std::string& command, std::string& output, std::string& errors, bool log) {
  const bool capture_errors = errors != "<ignore>";
  const std::string out_file = tmpdir + "temp_stdout." + std::to_string(RANDINT(1000000)) + ".tmp";
  // Grouped so that the whole command line's output is captured, even after a
  // list or a trailing comment.
  std::string line = "{ " + command + "\n} > " + sh_quote(out_file);
  std::string err_file;
  if (capture_errors) {
    err_file = tmpdir + "temp_stderr." + std::to_string(RANDINT(1000000)) + ".tmp";
    line += " 2> " + sh_quote(err_file);
  }
  int32_t result = SAFE_SHELL(line, 5, log);
  if (capture_errors) {
    if (ISFILE(err_file)) {
      errors = STRING_FROM_FILE(err_file);
      KILLFILE(err_file);
    } else {
      errors = "(redirection failed)";
      result = -4445;
    }
  }
  if (ISFILE(out_file)) {
    output = STRING_FROM_FILE(out_file);
    KILLFILE(out_file);
  } else {
    output.clear();
    result += 4000;
  }
  if (result != 0 || (capture_errors && !errors.empty()))
    DEBUGINFO("safe_shell(" + (log ? std::string() : command) + ")=" + std::to_string(result) + " stderr:" + errors);
  return result;
}

std::string SPAWN_AND_WAIT(const std::string& program, const std::vector<std::string>& args,
                           bool check_exit_code) {
  DEBUGINFO("spawn_and_wait " + ESCAPE_FILENAME(program) + " " + args_text(args));
  const std::string name = TRIMPATH(program);

  if (process_hooks.gfx_backend_name() == "console") {
    clear_text_console();
    ProcessHandle process = OPEN_PROCESS(program, args, true, true);
    int32_t r = WAIT_FOR_PROCESS(process, 5000);
    clear_text_console();
    process_hooks.clear_and_show_page();
    if (r < 0) return "Failed to run " + name + ", errorcode " + std::to_string(r);
    if (r > 0 && check_exit_code) return name + " reported failure, errorcode " + std::to_string(r);
    return "";
  }

  process_hooks.WAITFORKEYRELEASE();
  ProcessHandle process = OPEN_CONSOLE_PROCESS(program, args);
  if (!process) return "Could not run " + program;
  int dots = 0;
  while (true) {
    process_hooks.SETWAIT(400);
    process_hooks.SETKEYS();
    int32_t exit_code = 0;
    if (!PROCESS_RUNNING(process, exit_code)) {
      CLEANUP_PROCESS(process);
      if (exit_code < 0) return "Failed to run " + name + ", errorcode " + std::to_string(exit_code);
      if (check_exit_code && exit_code != 0)
        return name + " reported failure, errorcode " + std::to_string(exit_code);
      return "";
    }
    if (process_hooks.KEYVAL(-9) > 1) {
      KILL_PROCESS(process);
      CLEANUP_PROCESS(process);
      process_hooks.SETKEYS();
      return "User cancelled.";
    }
    dots = (dots + 1) % 5;
    process_hooks.show_wait_box("Please wait, running " + name + RPAD(std::string(dots, '.'), " ", 5),
                                "\nPress ESC to cancel");
    process_hooks.DOWAIT();
  }
}

std::string OS_OPEN_DOCUMENT(const std::string& path) {
  // A leading "-" would be read as an option.
  const std::string arg = !path.empty() && path[0] == '-' ? "./" + path : path;
  reap_orphans();
  pid_t pid = 0;
  int err = spawn("xdg-open", {arg}, kHidden, pid);
  if (err != 0) return std::string("can't run xdg-open: ") + win_error_str(err);
  auto* process = new ProcessRecord;
  process->pid = pid;
  process->own_group = true;
  int32_t exit_code = 0;
  bool running = _PROCESS_RUNNING(process, &exit_code, kOpenDocumentWaitMs);
  // A generic xdg-open runs the viewer in the foreground: still running means launched.
  CLEANUP_PROCESS(process);
  if (running || exit_code == 0) return "";
  return xdg_open_failure(exit_code);
}

bool OPEN_DOCUMENT(const std::string& path) {
  std::string failure = OS_OPEN_DOCUMENT(path);
  if (failure.empty()) return true;
  VISIBLE_DEBUG("Couldn't open " + path + ": " + failure);
  return false;
}

bool OS_SHELL_MOVE(const std::string& source, const std::string& destination) {
  const bool source_is_file = !source.empty() && ISFILE(source);
  const bool source_is_dir = !source.empty() && !source_is_file && ISDIR(source);
  if (!source_is_file && !source_is_dir) {
    DEBUG("os_shell_move: src file " + source + " does not exist");
    return false;
  }
  struct stat src_st, dest_st;
  const bool dest_exists = !destination.empty() && lstat(destination.c_str(), &dest_st) == 0;
  if (source_is_dir && dest_exists && lstat(source.c_str(), &src_st) == 0 && src_st.st_dev == dest_st.st_dev &&
      src_st.st_ino == dest_st.st_ino)
    return true;  // the same folder

  // rename replaces a file with a file; anything else in the way is moved
  // aside until the move has worked.
  std::string aside;
  if (dest_exists && (source_is_dir || ISDIR(destination))) {
    int err = move_aside(destination, aside);
    if (err != 0) {
      VISIBLE_DEBUG(std::string("os_shell_move: move failed: ") + win_error_str(err));
      return false;
    }
  }
  errno = 0;
  if (!OS_RENAME(source.c_str(), destination.c_str())) {
    int err = errno ? errno : EIO;
    if (!aside.empty() && rename(aside.c_str(), TRIM_TRAILING_SLASHES(destination).c_str()) != 0)
      DEBUG("os_shell_move: could not put " + destination + " back from " + aside + ": " + win_error_str(-1));
    VISIBLE_DEBUG(std::string("os_shell_move: move failed: ") + win_error_str(err));
    return false;
  }
  if (!aside.empty()) remove_aside(aside);
  const bool moved = source_is_dir ? ISDIR(destination) : ISFILE(destination);
  if (!moved) DEBUG("os_shell_move: dest file not created: " + destination);
  return moved;
}
