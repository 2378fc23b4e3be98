#include "os/os_posix.h"

#include "os/debug.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace {
std::thread::id main_thread_id;
}

// The system libraries that the Windows layer looks up here are part of libc on
// this platform, so only the main thread is recorded.
void OS_INIT() { main_thread_id = std::this_thread::get_id(); }

bool ON_MAIN_THREAD() { return std::this_thread::get_id() == main_thread_id; }

FileTypeCode GET_FILE_TYPE(const std::string& path) {
  if (path.empty()) return FT_DIRECTORY;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) return FT_NONEXISTENT;
    DEBUG("get_file_type(" + path + "): " + std::to_string(e) + " " + std::strerror(e));
    return FT_UNREADABLE;
  }
  if (S_ISDIR(st.st_mode)) return FT_DIRECTORY;
  if (S_ISREG(st.st_mode)) return FT_FILE;
  return FT_SPECIAL;
}

void EXTERNAL_LOG(const std::string&) {}
void OS_OPEN_LOGFILE(const std::string&) {}
void OS_CLOSE_LOGFILE() {}
