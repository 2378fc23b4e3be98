// The operating-system layer on POSIX: start-up, error texts, file moves, copies,
// attributes and locks, thread-local keys, mount points, system information, the
// documents folder, and the clipboard and screen queries handed to the backend.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "util/vector.h"

// What GET_FILE_TYPE finds at a path.
enum FileTypeCode : int32_t {
  FT_NONEXISTENT = 0,  // nothing there
  FT_FILE = 1,         // a regular file
  FT_DIRECTORY = 2,    // a directory; also the empty path (the current folder)
  FT_SPECIAL = 3,      // a device, FIFO, socket or other special file
  FT_UNREADABLE = 4,   // the attributes could not be read (logged)
};

// ---- Start-up and errors --------------------------------------------------

// Called once at start-up, before anything else here.
void OS_INIT();
// The calling thread is the one that ran OS_INIT.
bool ON_MAIN_THREAD();

// The system's text for an errno value; -1 means the current errno. Never ends
// in CR or LF. The buffer belongs to the calling thread and is overwritten by
// its next call.
const char* win_error_str(int32_t code = -1);

int32_t GET_PROCESS_ID();
// Stops in an attached debugger (SIGTRAP). Without one the breakpoint is an
// unhandled fault: it is logged and the process aborts through the crash handler.
void INTERRUPT_SELF();

// ---- Files ----------------------------------------------------------------

// Moves source to destination, replacing it; across file systems by a copy,
// after which the source is unlinked. Four attempts 50, 200 and 450 ms apart,
// each falling back to COPY_FILE_REPLACING and unlinking the source. Logged.
bool OS_RENAME(const char* source, const char* destination);
// Copies a regular file with its permission bits and modification time,
// replacing destination (refused when destination is read-only). The copy is
// written beside destination and renamed over it, so a failed copy leaves the
// old destination. Failures are logged.
bool COPY_FILE_REPLACING(const char* source, const char* destination);
// Writeable adds the owner's write bit; not writeable clears every write bit.
bool SETWRITEABLE(const std::string& path, bool writeable);
// Follows symbolic links. A missing path (or a missing folder on the way) gives
// FT_NONEXISTENT silently; any other failure is logged and gives FT_UNREADABLE.
FileTypeCode GET_FILE_TYPE(const std::string& path);
// The file descriptor behind a C stream; -1 for nullptr.
int GET_FILE_HANDLE(FILE* stream);
// Size in bytes of the file at path; -1 when it cannot be opened or measured.
int64_t os_file_size(const std::string& path);
// n bytes of fd at offset into out (fewer at the end of the file), retried
// across interrupted and short reads; false on a read error.
bool pread_some(int fd, int64_t offset, size_t n, std::string& out);
// Opens path for writing (appending, or else from empty), created with mode
// 0644 when absent, never through a symbolic link: a link in its place,
// wherever it points, is removed and a fresh file made. For the files this
// program writes beside a game or in the start folder (logs, reports). The
// descriptor, or -1 with errno set. Async-signal-safe.
int open_own_file(const char* path, bool append);
// Removes a symbolic link at path (not what it points to); true when none is
// left there. Async-signal-safe.
bool remove_link(const char* path);

// ---- Locks ----------------------------------------------------------------
// Advisory whole-file locks (flock) held by the stream's open file: a read lock
// is shared, a write lock exclusive. Another holder's conflicting lock makes
// the call fail at once (logged); an interrupted call is retried until wait ms
// have passed. A lock lasts until UNLOCK_FILE or until the file is closed.

bool LOCK_FILE_FOR_READ(FILE* stream, const std::string& path, int32_t wait_ms);
bool LOCK_FILE_FOR_WRITE(FILE* stream, const std::string& path, int32_t wait_ms);
// kind: 0 read, 2 write. caller names the operation in log lines.
bool LOCK_FILE_BASE(FILE* stream, int32_t wait_ms, int32_t kind, const char* caller,
                    const std::string& path);
// Drops the stream's lock; failures are not reported.
void UNLOCK_FILE(FILE* stream);
// True when a lock of another open file on path would stop a lock of kind
// (0 read: a write lock is held; 2 write: any lock is held). A missing or
// unopenable file is not locked.
bool TEST_LOCKED(const std::string& path, int32_t kind);

// ---- Thread-local storage -------------------------------------------------

using TlsKey = uint32_t;
constexpr TlsKey TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;

// A new key whose value is nullptr in every thread; TLS_OUT_OF_INDEXES (logged)
// when all keys are in use.
TlsKey TLS_ALLOC_KEY();
void TLS_FREE_KEY(TlsKey key);
// The calling thread's value of key; nullptr before it set one, and for a key
// that is not allocated.
void* TLS_GET(TlsKey key);
// Ignored for a key that is not allocated.
void TLS_SET(TlsKey key, void* value);

// ---- Drives (mount points) ------------------------------------------------

// Replaces drives with the mount points that hold files ("/" first, then
// devices and network shares in the system's order), each ending in "/";
// answers their number.
int32_t DRIVELIST(std::vector<std::string>& drives);
// The label of the file system mounted at drive; "" when it has none, and
// "<not ready>" when it cannot be queried.
std::string DRIVELABEL(const std::string& drive);
// 1 when the file system holding drive (a mount point or a path in it) can be
// queried, else 0.
int32_t HASMEDIA(const std::string& drive);
// The device mounted at drive is marked removable by the kernel.
bool ISREMOVABLE(const std::string& drive);
// A new, empty, temporary string vector.
StringDesc* LIST_FILES();
StringDesc* LIST_SUBDIRS();

// ---- System information ---------------------------------------------------

// "<system> <release> (<machine>)" from uname; "" when uname fails.
std::string GET_WINDOWS_VERSION();
// GET_WINDOWS_VERSION() + ", ANSI codepage: " + the locale's character set.
std::string GET_WINDOWS_RUNTIME_INFO();
// This platform is never Windows 9x.
bool IS_WINDOWS_9X();
// The process's virtual size in bytes (VmSize); 0 when it cannot be read.
int64_t MEMORY_USAGE();
// "workingset=... peak workingset=... commit=... peak commit=... nonpaged=..."
// in bytes (VmRSS, VmHWM, VmSize, VmPeak, VmPTE); "" when it cannot be read.
std::string MEMORY_USAGE_STRING();

// The usable desktop area in pixels; 0 by 0 when no backend can tell.
void get_screen_size(int32_t& width, int32_t& height);
// The user's documents folder: $XDG_DOCUMENTS_DIR, ~/Documents or $HOME,
// whichever is first an existing folder; else "/".
std::string OS_GET_DOCUMENTS_DIR();

// ---- Log hooks ------------------------------------------------------------
// This platform has no external log, so all three do nothing.
void EXTERNAL_LOG(const std::string& msg);
void OS_OPEN_LOGFILE(const std::string& path);
void OS_CLOSE_LOGFILE();

// ---- Clipboard and text conversion ----------------------------------------
// The clipboard holds UTF-8 text with the line ends the caller gave. The window
// argument is the backend's window handle, passed through to its hooks.

// The clipboard's text as UTF-8, malloc'd, never nullptr ("" when there is none).
char* os_get_clipboard_text(void* window);
// 0 on success; -1 (logged at errorlevel 1) when the clipboard cannot be set.
int os_set_clipboard_text(void* window, const char* text);
// 1 when the clipboard holds non-empty text, else 0.
int os_clipboard_has_text(void* window);

// Code pages understood by mbs_to_wide and wide_to_mbs.
constexpr int32_t CP_WINDOWS_1252 = 1252;
constexpr int32_t CP_UTF8 = 65001;
// Zero-terminated UTF-16, malloc'd, never nullptr. Malformed UTF-8 becomes
// U+FFFD; an unknown code page gives the empty string.
char16_t* mbs_to_wide(const char* text, int32_t codepage);
// Zero-terminated text in codepage, malloc'd, never nullptr. Unpaired
// surrogates become U+FFFD (UTF-8) and unmappable characters "?" (1252); an
// unknown code page gives the empty string.
char* wide_to_mbs(const char16_t* text, int32_t codepage);

// ---- 64-bit time functions ------------------------------------------------
// time_t is 64-bit here, so these are the C library's own functions.

// The current time; also stored at *place unless place is nullptr.
int64_t _TIME64(int64_t* place);
// Local broken-down time of *time, in a buffer of the calling thread that its
// next call overwrites; nullptr when it cannot be represented.
std::tm* _LOCALTIME64(const int64_t* time);
struct Stat64Record {
  uint64_t dev;
  uint64_t ino;
  uint32_t mode;
  uint64_t nlink;
  uint32_t uid;
  uint32_t gid;
  uint64_t rdev;
  int64_t size;
  int64_t atime;
  int64_t mtime;
  int64_t ctime;
};
// stat(path) into record; the result of stat (0, or -1 with errno set).
int _STAT64(const char* path, Stat64Record* record);

// ---- Hooks to the backend ---------------------------------------------------
// Installed by the graphics backend. A null hook (the default) answers as a
// system without a display or clipboard: a screen of 0 by 0, an empty clipboard
// that cannot be set.
struct OsHooks {
  // The whole screen in pixels; false when there is no display to ask.
  bool (*screen_size)(int32_t& width, int32_t& height);
  // The screen without panels and task bars; false (with a reason) on failure.
  // Null: the whole screen is usable.
  bool (*usable_area)(int32_t& width, int32_t& height, std::string& why);
  // The clipboard's UTF-8 text, malloc'd (freed by the caller); nullptr when
  // it holds none or cannot be read.
  char* (*get_clipboard)(void* window);
  // Puts UTF-8 text on the clipboard; false (with a reason) on failure.
  bool (*set_clipboard)(void* window, const char* text, std::string& why);
};
extern OsHooks os_hooks;
extern const OsHooks default_os_hooks;  // all null
void reset_os_hooks();
