/*
 * Keeps the running game's paths as plain globals and tells, for a path about to be opened,
 * whether to hook it, open it plainly or refuse it. INWORKINGDIR compares the path with workingdir
 * in canonical form, so a relative path or a symbolic link that leads into the folder counts as
 * inside; HOOK_ALL_FILES looks only at how the name ends. With workingdir empty nothing is inside.
 */
#include "os/workingdir.h"

#include "util/report.h"

#include <cstring>
#include <filesystem>

std::string source_game;
std::string workingdir;
std::string archinym;
std::string lumpprefix;
std::string game_data_cache_key;

void reset_workingdir() {
  source_game.clear();
  workingdir.clear();
  archinym.clear();
  lumpprefix.clear();
  game_data_cache_key.clear();
}

namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The absolute path with ".", "..", repeated "/" and symbolic links of its
// existing part resolved; empty when that fails.
fs::path canonical_form(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return {};
  p = fs::weakly_canonical(p, ec);
  if (ec) return {};
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // "a/b/" -> "a/b"
  return p;
}

// path is folder or lies inside it, comparing whole components.
bool inside_folder(const std::string& path, const std::string& folder) {
  fs::path dir = canonical_form(folder);
  fs::path p = canonical_form(path);
  if (dir.empty() || p.empty()) return false;
  auto pi = p.begin();
  // "/work/ab" is outside "/work/a", since the last components differ.
  for (auto di = dir.begin(); di != dir.end(); ++di, ++pi)
    if (pi == p.end() || *pi != *di) return false;
  return true;
}

}  // namespace

int32_t INWORKINGDIR(const std::string& path, bool writing, bool writable) {
  if (ends_with(path, "_debug.txt")) return 2;
  int32_t action = 1;
  if (!inside_folder(path, workingdir)) action = 2;
  // Tested before the refusal below, so temporary files in workingdir can be written while its
  // other files are protected.
  if (ends_with(path, ".tmp")) action = 2;
  if (action == 1 && writing && !writable) {
    showbug("Illegally tried to open protected file " + path + " for writing");
    action = 3;
  }
  return action;
}

int32_t HOOK_ALL_FILES(const std::string& path, bool, bool) {
  return ends_with(path, "_debug.txt") ? 2 : 1;
}
