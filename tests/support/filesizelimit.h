// A full disk on the spot: while a FileSizeLimit lives, no file of the process
// grows past limit() bytes, and a write beyond it fails (SIGXFSZ is ignored
// meanwhile) instead of ending the process. The limit leaves the debug log
// (which a failed write would give up) room to grow; a test writes a file
// larger than limit().
#pragma once

#include "os/debug.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <system_error>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t log_room = 65536) : FileSizeLimit(log_size() + log_room, 0) {}
  // A limit of exactly bytes, for tests whose log can't grow meanwhile.
  static FileSizeLimit exactly(rlim_t bytes) { return FileSizeLimit(bytes, 0); }

  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  int64_t limit() const { return static_cast<int64_t>(limit_); }

 private:
  FileSizeLimit(rlim_t bytes, int) : limit_(bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    lower.rlim_cur = std::min(limit_, old_.rlim_max);
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  static rlim_t log_size() {
    std::error_code err;
    const auto size = std::filesystem::file_size(log_dir + "g_debug.txt", err);
    return err ? 0 : static_cast<rlim_t>(size);
  }

  rlim_t limit_ = 0;
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
};
