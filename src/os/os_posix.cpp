#include "os/os_posix.h"

#include "os/debug.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <langinfo.h>
#include <mutex>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

OsHooks os_hooks{};
const OsHooks default_os_hooks{};

void reset_os_hooks() { os_hooks = default_os_hooks; }

namespace {

std::thread::id main_thread_id;

// The text win_error_str returns.
thread_local char error_text[256];

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

const char* or_empty(const char* text) { return text ? text : ""; }

// ---- Copies -----------------------------------------------------------------

// Copies the rest of in to out; 0 or an errno value.
int copy_data(int in, int out) {
  bool first = true;
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n > 0) {
      first = false;
      continue;
    }
    if (errno == EINTR) continue;
    // Not offered between these two files: copy through a buffer instead.
    if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                  errno == EPERM))
      break;
    return errno;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
  }
}

// Copies the regular file source over destination; 0 or an errno value. The
// data goes to a fresh file beside destination that is renamed over it once it
// is complete and closed, so the old destination survives any failure.
int copy_replacing(const char* source, const char* destination) {
  int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0) {
    int e = errno;
    close(in);
    return e;
  }
  if (!S_ISREG(st.st_mode)) {
    close(in);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  // A read-only destination is not replaced.
  if (faccessat(AT_FDCWD, destination, W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    int e = errno;
    close(in);
    return e;
  }
  std::string temp = std::string(destination) + ".XXXXXX";
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    int e = errno;
    close(in);
    return e;
  }
  int e = copy_data(in, out);
  close(in);
  if (e == 0 && fchmod(out, st.st_mode & 07777) != 0) e = errno;
  if (e == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) e = errno;
  }
  if (e == 0 && fsync(out) != 0) e = errno;
  if (close(out) != 0 && e == 0) e = errno;
  if (e == 0 && rename(temp.c_str(), destination) != 0) e = errno;
  if (e != 0) unlink(temp.c_str());
  return e;
}

// The folder part of path, resolved, plus its last component: the name of the
// directory entry path refers to without following a last symbolic link.
std::string entry_identity(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return path;
  std::string id = std::string(real) + "/" + name;
  free(real);
  return id;
}

// One attempt at moving a file; 0 or an errno value.
int move_file(const char* source, const char* destination) {
  struct stat a, b;
  // rename() between two links to one file succeeds without removing the
  // source, so that move is done by unlinking the source name.
  if (lstat(source, &a) == 0 && lstat(destination, &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    if (entry_identity(source) == entry_identity(destination)) return 0;
    return unlink(source) == 0 ? 0 : errno;
  }
  if (rename(source, destination) == 0) return 0;
  if (errno != EXDEV) return errno;
  int e = copy_replacing(source, destination);
  if (e != 0) return e;
  // The file has moved; a source that cannot be removed stays as a copy.
  if (unlink(source) != 0)
    DEBUGERROR(format_text(" ...but unlink(%s) failed: %s", source, win_error_str(-1)));
  return 0;
}

// ---- Thread-local keys ------------------------------------------------------

constexpr TlsKey kTlsKeys = 64;
std::mutex tls_mutex;
std::atomic<bool> tls_used[kTlsKeys];
// Bumped by each allocation of a key, so values that threads stored under an
// earlier allocation of the same key read as nullptr.
std::atomic<uint32_t> tls_generation[kTlsKeys];

struct TlsSlot {
  uint32_t generation;
  void* value;
};
thread_local TlsSlot tls_slots[kTlsKeys];

// ---- Mount points -----------------------------------------------------------

struct MountEntry {
  std::string source, mountpoint, fstype;
};

// Undoes the octal escapes (\040 and so on) of /proc/self/mounts.
std::string unescape_mount_field(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); i++) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<MountEntry> read_mounts() {
  std::vector<MountEntry> mounts;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (fields.size() < 3) {
      size_t start = line.find_first_not_of(' ', pos);
      if (start == std::string::npos) break;
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      fields.push_back(unescape_mount_field(line.substr(start, end - start)));
      pos = end;
    }
    if (fields.size() == 3) mounts.push_back({fields[0], fields[1], fields[2]});
  }
  return mounts;
}

bool path_is_under(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// A mount that holds the user's files: a device, a network share or a user
// file system, not a kernel interface or a memory file system.
bool is_drive_mount(const MountEntry& m) {
  static const char* const pseudo[] = {"proc",      "sysfs",     "cgroup",   "cgroup2",   "devpts",
                                       "mqueue",    "debugfs",   "tracefs",  "securityfs", "pstore",
                                       "bpf",       "configfs",  "fusectl",  "hugetlbfs", "autofs",
                                       "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs",
                                       "devtmpfs",  "tmpfs",     "ramfs",    "squashfs",  "overlay"};
  for (const char* type : pseudo)
    if (m.fstype == type) return false;
  for (const char* system : {"/proc", "/sys", "/dev", "/snap"})
    if (path_is_under(m.mountpoint, system)) return false;
  if (path_is_under(m.mountpoint, "/run") && !path_is_under(m.mountpoint, "/run/media")) return false;
  return m.source.starts_with("/") || m.source.find(':') != std::string::npos ||
         m.fstype.starts_with("fuse.");
}

// The mount holding path (the entry with the longest mount point above it).
bool find_mount(const std::string& path, MountEntry& found) {
  char* real = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!real) return false;
  std::string resolved = real;
  free(real);
  bool any = false;
  for (const MountEntry& m : read_mounts()) {
    if (!(m.mountpoint == "/" || path_is_under(resolved, m.mountpoint))) continue;
    // A later entry for the same mount point is mounted over the earlier one.
    if (!any || m.mountpoint.size() >= found.mountpoint.size()) {
      found = m;
      any = true;
    }
  }
  return any;
}

std::string resolved_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return "";
  std::string out = real;
  free(real);
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the \xHH escapes of names in /dev/disk/by-label.
std::string unescape_label(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); i++) {
    int high, low;
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        (high = hex_digit(name[i + 2])) >= 0 && (low = hex_digit(name[i + 3])) >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// ---- /proc/self/status ------------------------------------------------------

struct MemoryFigures {
  uint64_t rss = 0, hwm = 0, size = 0, peak = 0, pte = 0;
};

bool read_memory_figures(MemoryFigures& m) {
  FILE* f = fopen("/proc/self/status", "re");
  if (!f) {
    DEBUG(std::string("reading /proc/self/status failed: ") + win_error_str(-1));
    return false;
  }
  char line[256];
  bool any = false;
  while (fgets(line, sizeof line, f)) {
    unsigned long long kb;
    char name[64];
    if (sscanf(line, "%63[^:]: %llu kB", name, &kb) != 2) continue;
    uint64_t bytes = static_cast<uint64_t>(kb) * 1024;
    std::string n = name;
    if (n == "VmRSS") m.rss = bytes, any = true;
    else if (n == "VmHWM") m.hwm = bytes;
    else if (n == "VmSize") m.size = bytes;
    else if (n == "VmPeak") m.peak = bytes;
    else if (n == "VmPTE") m.pte = bytes;
  }
  fclose(f);
  if (!any) DEBUG("reading /proc/self/status failed: no memory figures");
  return any;
}

bool debugger_attached() {
  FILE* f = fopen("/proc/self/status", "re");
  if (!f) return false;
  char line[256];
  long tracer = 0;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "TracerPid: %ld", &tracer) == 1) break;
  fclose(f);
  return tracer != 0;
}

// ---- Text conversion --------------------------------------------------------

// Code points of bytes 0x80..0x9F in Windows-1252; the five unassigned bytes
// stand for the C1 controls of the same value.
constexpr char16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Next code point of zero-terminated UTF-8 at p (advanced); a malformed
// sequence gives U+FFFD and skips one byte.
uint32_t next_utf8(const unsigned char*& p) {
  unsigned char c = *p;
  int len;
  uint32_t cp, min;
  if (c < 0x80) {
    p++;
    return c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    p++;
    return 0xFFFD;
  }
  for (int i = 1; i < len; i++) {
    if ((p[i] & 0xC0) != 0x80) {
      p++;
      return 0xFFFD;
    }
    cp = cp << 6 | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    p++;
    return 0xFFFD;
  }
  p += len;
  return cp;
}

// Next code point of zero-terminated UTF-16 at p (advanced); an unpaired
// surrogate gives U+FFFD.
uint32_t next_utf16(const char16_t*& p) {
  uint32_t u = *p++;
  if (u >= 0xD800 && u <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF)
    return 0x10000 + ((u - 0xD800) << 10) + (*p++ - 0xDC00);
  if (u >= 0xD800 && u <= 0xDFFF) return 0xFFFD;
  return u;
}

template <class T>
T* malloc_copy(const std::basic_string<T>& s) {
  T* out = static_cast<T*>(malloc((s.size() + 1) * sizeof(T)));
  if (!out) return nullptr;
  std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(T));
  return out;
}

}  // namespace

// ---- Start-up and errors ----------------------------------------------------

// Every service here is in the C library, so there is nothing to look up: only
// the main thread is recorded.
void OS_INIT() { main_thread_id = std::this_thread::get_id(); }

bool ON_MAIN_THREAD() { return std::this_thread::get_id() == main_thread_id; }

const char* win_error_str(int32_t code) {
  if (code == -1) code = errno;
  error_text[0] = '\0';
  if (strerrorname_np(code) == nullptr) {
    // Not an error number this system knows.
    snprintf(error_text, sizeof error_text, "error 0x%x; strerror_r failed: error 0x%lx",
             static_cast<unsigned>(code), static_cast<unsigned long>(EINVAL));
  } else {
    const char* text = strerror_r(code, error_text, sizeof error_text);
    if (text != error_text) snprintf(error_text, sizeof error_text, "%s", text);
  }
  size_t len = strlen(error_text);
  while (len > 0 && (error_text[len - 1] == '\r' || error_text[len - 1] == '\n')) error_text[--len] = '\0';
  return error_text;
}

int32_t GET_PROCESS_ID() { return static_cast<int32_t>(getpid()); }

void INTERRUPT_SELF() {
  if (debugger_attached()) {
    raise(SIGTRAP);
    return;
  }
  // A breakpoint that no debugger takes is an unhandled fault.
  DEBUG("INTERRUPT_SELF: no debugger attached");
  std::abort();
}

// ---- Files ------------------------------------------------------------------

bool OS_RENAME(const char* source, const char* destination) {
  source = or_empty(source);
  destination = or_empty(destination);
  for (int n = 1;; n++) {
    int e = move_file(source, destination);
    if (e == 0) return true;
    DEBUGERROR(format_text("rename(%s, %s) failed: %s", source, destination, win_error_str(e)));
    if (COPY_FILE_REPLACING(source, destination)) {
      DEBUGINFO(" ...copied file instead");
      if (unlink(source) != 0)
        DEBUGERROR(format_text(" ...but unlink(%s) failed: %s", source, win_error_str(-1)));
      return true;
    }
    if (n == 4) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50 * n * n));
    DEBUGINFO(" ...trying again");
  }
}

bool COPY_FILE_REPLACING(const char* source, const char* destination) {
  source = or_empty(source);
  destination = or_empty(destination);
  int e = copy_replacing(source, destination);
  if (e == 0) return true;
  DEBUGERROR(std::string("copy_file_replacing(") + source + "," + destination + ") failed: " + win_error_str(e));
  return false;
}

bool SETWRITEABLE(const std::string& path, bool writeable) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    DEBUG("stat(" + path + ") failed: " + win_error_str(-1));
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  mode = writeable ? (mode | S_IWUSR) : (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  if (chmod(path.c_str(), mode) != 0) {
    DEBUG("chmod(" + path + ", " + (writeable ? "-1" : "0") + ") failed: " + win_error_str(-1));
    return false;
  }
  return true;
}

FileTypeCode GET_FILE_TYPE(const std::string& path) {
  if (path.empty()) return FT_DIRECTORY;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) return FT_NONEXISTENT;
    DEBUG("get_file_type(" + path + "): " + std::to_string(e) + " " + win_error_str(e));
    return FT_UNREADABLE;
  }
  if (S_ISDIR(st.st_mode)) return FT_DIRECTORY;
  if (S_ISREG(st.st_mode)) return FT_FILE;
  return FT_SPECIAL;
}

int GET_FILE_HANDLE(FILE* stream) { return stream ? fileno(stream) : -1; }

int64_t os_file_size(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int64_t size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  close(fd);
  return size;
}

bool pread_some(int fd, int64_t offset, size_t n, std::string& out) {
  out.assign(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out.data() + got, n - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return true;
}

int open_own_file(const char* path, bool append) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
  int fd = open(path, flags, 0644);
  if (fd >= 0 || errno != ELOOP) return fd;
  // ELOOP also comes from a folder on the way that loops: only a link in the
  // file's own place is replaced.
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (!remove_link(path)) return -1;
  return open(path, flags | O_EXCL, 0644);
}

bool remove_link(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  return unlink(path) == 0 || errno == ENOENT;
}

// ---- Locks ------------------------------------------------------------------

bool LOCK_FILE_FOR_READ(FILE* stream, const std::string& path, int32_t wait_ms) {
  return LOCK_FILE_BASE(stream, wait_ms, 0, "lock_file_for_read", path);
}

bool LOCK_FILE_FOR_WRITE(FILE* stream, const std::string& path, int32_t wait_ms) {
  return LOCK_FILE_BASE(stream, wait_ms, 2, "lock_file_for_write", path);
}

bool LOCK_FILE_BASE(FILE* stream, int32_t wait_ms, int32_t kind, const char* caller,
                    const std::string& path) {
  caller = or_empty(caller);
  int fd = GET_FILE_HANDLE(stream);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0);
  int op = (kind == 2 ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (flock(fd, op) == 0) return true;
    int e = errno;
    if (e != EINTR) {
      DEBUG(format_text("%s(%s): flock() failed: %s", caller, path.c_str(), win_error_str(e)));
      return false;
    }
    sched_yield();
    if (std::chrono::steady_clock::now() >= deadline) {
      DEBUG(format_text("%s(%s): timed out", caller, path.c_str()));
      return false;
    }
  }
}

void UNLOCK_FILE(FILE* stream) {
  int fd = GET_FILE_HANDLE(stream);
  if (fd >= 0) flock(fd, LOCK_UN);
}

// Probes with a lock of its own on a fresh open file, released at once.
bool TEST_LOCKED(const std::string& path, int32_t kind) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool locked = false;
  int r;
  do {
    r = flock(fd, (kind == 2 ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) locked = errno == EWOULDBLOCK;
  close(fd);  // also drops the probe's lock
  return locked;
}

// ---- Thread-local storage ---------------------------------------------------

TlsKey TLS_ALLOC_KEY() {
  std::lock_guard<std::mutex> lock(tls_mutex);
  for (TlsKey key = 0; key < kTlsKeys; key++) {
    if (tls_used[key].load()) continue;
    tls_generation[key].fetch_add(1);
    tls_used[key].store(true);
    return key;
  }
  DEBUGERROR(std::string("TlsAlloc failed: ") + win_error_str(EAGAIN));
  return TLS_OUT_OF_INDEXES;
}

void TLS_FREE_KEY(TlsKey key) {
  if (key >= kTlsKeys) return;
  std::lock_guard<std::mutex> lock(tls_mutex);
  tls_used[key].store(false);
}

void* TLS_GET(TlsKey key) {
  if (key >= kTlsKeys || !tls_used[key].load()) return nullptr;
  const TlsSlot& slot = tls_slots[key];
  return slot.generation == tls_generation[key].load() ? slot.value : nullptr;
}

void TLS_SET(TlsKey key, void* value) {
  if (key >= kTlsKeys || !tls_used[key].load()) return;
  tls_slots[key] = {tls_generation[key].load(), value};
}

// ---- Drives -----------------------------------------------------------------

int32_t DRIVELIST(std::vector<std::string>& drives) {
  drives.clear();
  drives.push_back("/");
  for (const MountEntry& m : read_mounts()) {
    if (m.mountpoint == "/" || !is_drive_mount(m)) continue;
    std::string root = m.mountpoint + "/";
    bool seen = false;
    for (const std::string& d : drives) seen = seen || d == root;
    if (seen || GET_FILE_TYPE(m.mountpoint) != FT_DIRECTORY) continue;
    drives.push_back(root);
  }
  return static_cast<int32_t>(drives.size());
}

std::string DRIVELABEL(const std::string& drive) {
  struct statvfs vfs;
  MountEntry m;
  if (statvfs(drive.c_str(), &vfs) != 0 || !find_mount(drive, m)) return "<not ready>";
  std::string device = resolved_path(m.source);
  if (device.empty()) return "";
  // Labelled devices are linked from /dev/disk/by-label under their labels.
  const std::string folder = "/dev/disk/by-label";
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* ent = readdir(dir))
      if (ent->d_name[0] != '.') names.push_back(ent->d_name);
    closedir(dir);
  }
  for (const std::string& name : names)
    if (resolved_path(folder + "/" + name) == device) return unescape_label(name);
  return "";
}

int32_t HASMEDIA(const std::string& drive) {
  struct statvfs vfs;
  return !drive.empty() && statvfs(drive.c_str(), &vfs) == 0 ? 1 : 0;
}

bool ISREMOVABLE(const std::string& drive) {
  MountEntry m;
  if (!find_mount(drive, m) || !m.source.starts_with("/dev/")) return false;
  std::string device = resolved_path(m.source);
  size_t slash = device.find_last_of('/');
  if (device.empty() || slash == std::string::npos) return false;
  std::string sys = resolved_path("/sys/class/block/" + device.substr(slash + 1));
  if (sys.empty()) return false;
  // A partition's flag is on its disk, the folder above it.
  if (GET_FILE_TYPE(sys + "/partition") == FT_FILE) sys = sys.substr(0, sys.find_last_of('/'));
  std::ifstream in(sys + "/removable");
  int removable = 0;
  return static_cast<bool>(in >> removable) && removable == 1;
}

StringDesc* LIST_FILES() {
  StringDesc* list = nullptr;
  V_NEW(list);
  return static_cast<StringDesc*>(array_temp(list));
}

StringDesc* LIST_SUBDIRS() { return LIST_FILES(); }

// ---- System information -----------------------------------------------------

std::string GET_WINDOWS_VERSION() {
  struct utsname u;
  if (uname(&u) != 0) return "";
  return std::string(u.sysname) + " " + u.release + " (" + u.machine + ")";
}

std::string GET_WINDOWS_RUNTIME_INFO() {
  return GET_WINDOWS_VERSION() + ", ANSI codepage: " + nl_langinfo(CODESET);
}

bool IS_WINDOWS_9X() { return false; }

int64_t MEMORY_USAGE() {
  MemoryFigures m;
  if (!read_memory_figures(m)) return 0;
  return static_cast<int64_t>(m.size);
}

std::string MEMORY_USAGE_STRING() {
  MemoryFigures m;
  if (!read_memory_figures(m)) return "";
  return "workingset=" + std::to_string(m.rss) + " peak workingset=" + std::to_string(m.hwm) +
         " commit=" + std::to_string(m.size) + " peak commit=" + std::to_string(m.peak) +
         " nonpaged=" + std::to_string(m.pte);
}

void get_screen_size(int32_t& width, int32_t& height) {
  width = height = 0;
  int32_t w = 0, h = 0;
  if (!os_hooks.screen_size || !os_hooks.screen_size(w, h)) return;
  report_error(errInfo, nullptr, 0, "get_screen_size: true screen size %dx%d", w, h);
  width = w;
  height = h;
  if (!os_hooks.usable_area) return;
  std::string why;
  if (os_hooks.usable_area(w, h, why)) {
    width = w;
    height = h;
  } else {
    report_error(errError, nullptr, 0, "get_screen_size failed: %s", why.c_str());
  }
}

std::string OS_GET_DOCUMENTS_DIR() {
  const char* xdg = getenv("XDG_DOCUMENTS_DIR");
  if (xdg && *xdg) {
    if (GET_FILE_TYPE(xdg) == FT_DIRECTORY) return xdg;
    DEBUG(std::string("XDG_DOCUMENTS_DIR directory doesn't exist: ") + xdg);
  }
  const char* home_env = getenv("HOME");
  if (home_env && *home_env) {
    std::string home = home_env;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    std::string docs = (home == "/" ? "" : home) + "/Documents";
    if (GET_FILE_TYPE(docs) == FT_DIRECTORY) return docs;
    if (GET_FILE_TYPE(home) == FT_DIRECTORY) return home;
  }
  return "/";
}

// ---- Log hooks --------------------------------------------------------------

void EXTERNAL_LOG(const std::string&) {}
void OS_OPEN_LOGFILE(const std::string&) {}
void OS_CLOSE_LOGFILE() {}

// ---- Clipboard and text conversion ------------------------------------------

char* os_get_clipboard_text(void* window) {
  char* text = os_hooks.get_clipboard ? os_hooks.get_clipboard(window) : nullptr;
  if (text) return text;
  char* empty = static_cast<char*>(malloc(1));
  if (empty) empty[0] = '\0';
  return empty;
}

int os_set_clipboard_text(void* window, const char* text) {
  if (!os_hooks.set_clipboard) {
    report_error(errInfo, nullptr, 0, "%s: %s", "Couldn't open clipboard", "no clipboard available");
    return -1;
  }
  std::string why;
  if (!os_hooks.set_clipboard(window, or_empty(text), why)) {
    report_error(errInfo, nullptr, 0, "%s: %s", "Couldn't set clipboard data", why.c_str());
    return -1;
  }
  return 0;
}

int os_clipboard_has_text(void* window) {
  char* text = os_get_clipboard_text(window);
  int has = text && text[0] ? 1 : 0;
  free(text);
  return has;
}

char16_t* mbs_to_wide(const char* text, int32_t codepage) {
  std::u16string out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(or_empty(text));
  if (codepage == CP_UTF8) {
    while (*p) {
      uint32_t cp = next_utf8(p);
      if (cp >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(cp);
      }
    }
  } else if (codepage == CP_WINDOWS_1252) {
    for (; *p; p++) out += *p >= 0x80 && *p < 0xA0 ? cp1252_high[*p - 0x80] : static_cast<char16_t>(*p);
  }
  return malloc_copy(out);
}

char* wide_to_mbs(const char16_t* text, int32_t codepage) {
  std::string out;
  const char16_t* p = text ? text : u"";
  if (codepage == CP_UTF8) {
    while (*p) {
      uint32_t cp = next_utf16(p);
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
  } else if (codepage == CP_WINDOWS_1252) {
    while (*p) {
      uint32_t cp = next_utf16(p);
      char byte = '?';
      if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        byte = static_cast<char>(cp);
      } else {
        for (int i = 0; i < 32; i++)
          if (cp1252_high[i] == cp) byte = static_cast<char>(0x80 + i);
      }
      out += byte;
    }
  }
  return malloc_copy(out);
}

// ---- 64-bit time functions --------------------------------------------------

int64_t _TIME64(int64_t* place) {
  int64_t t = static_cast<int64_t>(time(nullptr));
  if (place) *place = t;
  return t;
}

std::tm* _LOCALTIME64(const int64_t* time) {
  thread_local std::tm result;
  if (!time) return nullptr;
  time_t t = static_cast<time_t>(*time);
  return localtime_r(&t, &result);
}

int _STAT64(const char* path, Stat64Record* record) {
  struct stat st;
  int r = stat(or_empty(path), &st);
  if (r != 0 || !record) return r;
  *record = {static_cast<uint64_t>(st.st_dev),  static_cast<uint64_t>(st.st_ino),
             static_cast<uint32_t>(st.st_mode), static_cast<uint64_t>(st.st_nlink),
             static_cast<uint32_t>(st.st_uid),  static_cast<uint32_t>(st.st_gid),
             static_cast<uint64_t>(st.st_rdev), static_cast<int64_t>(st.st_size),
             static_cast<int64_t>(st.st_atime), static_cast<int64_t>(st.st_mtime),
             static_cast<int64_t>(st.st_ctime)};
  return r;
}
