#include "os/paths.h"

#include "os/debug.h"
#include "os/os_posix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Position of the last "/" or "\", or npos.
size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

std::string TRIM_TRAILING_SLASHES(const std::string& path) {
  size_t keep = GET_PATH_ROOT(path).size();
  size_t n = path.size();
  while (n > keep && is_separator(path[n - 1])) --n;
  return path.substr(0, n);
}

std::string GET_WINDOWS_PATH_ROOT(const std::string& path) {
  if (path.size() >= 3) {
    char first = path[0];
    if (first >= 'A' && first <= 'Z') first = static_cast<char>(first - 'A' + 'a');
    if (first >= 'a' && first <= 'z' && path[1] == ':' && is_separator(path[2])) return path.substr(0, 3);
  }
  return "";
}

std::string GET_PATH_ROOT(const std::string& path) {
  std::string root = GET_WINDOWS_PATH_ROOT(path);
  if (!root.empty()) return root;
  if (!path.empty() && is_separator(path[0])) return path.substr(0, 1);
  return "";
}

bool IS_ABSOLUTE_PATH(const std::string& path) { return !GET_PATH_ROOT(path).empty(); }

std::string ABSOLUTE_PATH(const std::string& path) {
  if (IS_ABSOLUTE_PATH(path)) return path;
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // Without a current folder (it was deleted) the path can only stay relative.
  if (ec) return path;
  return cwd.string() + SLASH + path;
}

std::string TRIMPATH(const std::string& path) {
  std::string p = TRIM_TRAILING_SLASHES(path);
  size_t sep = last_separator(p);
  if (sep == std::string::npos) return p;
  return p.substr(sep + 1);
}

std::string TRIMEXTENSION(const std::string& path) {
  // 1-based positions, 0 when absent, as in the rule "no extension when the
  // dot is before the second character of the last component".
  size_t dot = path.rfind('.');
  size_t d = dot == std::string::npos ? 0 : dot + 1;
  size_t sep = last_separator(path);
  size_t s = sep == std::string::npos ? 0 : sep + 1;
  if (d < s + 2) return path;
  return path.substr(0, d - 1);
}

bool REAL_ISFILE(const std::string& path) {
  if (path.empty()) {
    DEBUG("real_isfile: no filename");
    return false;
  }
  return GET_FILE_TYPE(path) == FT_FILE;
}

bool FILEISREADABLE(const std::string& path) {
  if (path.empty()) {
    DEBUG("fileisreadable: no filename");
    return false;
  }
  if (GET_FILE_TYPE(path) != FT_FILE) return false;
  // Every way an open can fail here (missing, refused by the system) is the
  // file-open layer's code 2.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    DEBUGINFO("fileisreadable: Error 2 reading " + path);
    return false;
  }
  ::close(fd);
  return true;
}

bool ISFILE(const std::string& path) { return FILEISREADABLE(path); }

// No file is kept open lazily yet, so nothing needs closing before the delete.
bool KILLFILE(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    int e = errno;
    DEBUG("Could not remove(" + path + "): " + std::strerror(e));
    return false;
  }
  return true;
}

bool SAFEKILL(const std::string& path) {
  if (REAL_ISFILE(path)) return KILLFILE(path);
  return true;
}
