/*
 * Takes paths apart, joins and tidies them as text, and builds the program's file work on top:
 * tests, listing, copying and guarded deletion. The text helpers accept both "/" and "\" and
 * compare letters in ASCII only. Listing goes through FINDFILES, which the copy, size and any-case
 * lookups share. Deletion of a folder starts in KILLDIR, which must pass its location, link and
 * writability checks before kill_contents removes a single entry. tmpdir, app_dir and orig_dir are
 * read from outside and steer which folders may be deleted and where relative paths start.
 * Functions that remove files first close the descriptors the file layer kept open.
 */
#include "os/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "util/startup.h"
#include "util/strings.h"
#include "util/util.h"

namespace {

// Folder depth at which KILLDIR stops descending (each level holds a descriptor).
constexpr int kMaxKillDepth = 256;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Position of the last "/" or "\", or npos.
size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

// Changes only A to Z and keeps the length, so an offset found in the lowered text also fits the
// original; SIMPLIFY_PATH_FURTHER depends on that.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

char lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// folder + "/" + name without doubling a separator that folder already ends in.
std::string join(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name; adding a slash would turn a relative name into one at the
  // root.
  if (folder.empty() || is_separator(folder.back())) return folder + name;
  return folder + SLASH + name;
}

std::string error_text(int err) {
  char buf[256];
  // This form of strerror_r returns the text's address, which need not be buf, so the return value
  // is used and not the buffer.
  return strerror_r(err, buf, sizeof buf);
}

// The current folder, absolute; "." when the system can't say (it was deleted).
std::string current_folder() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string(".") : cwd.string();
}

// Wildcard match ignoring ASCII case: "*" any run, "?" any one byte.
bool mask_matches(const std::string& name, const std::string& mask) {
  // "*.*" stands for everything here, including names without a dot, which the loop below would
  // reject.
  if (mask.empty() || mask == "*.*") return true;
  size_t i = 0, j = 0;
  size_t star = std::string::npos, resume = 0;
  while (i < name.size()) {
    // Remembers the latest "*" and lets it match nothing at first; each later mismatch returns
    // here and lets it take one more byte. With name "abcbd" and mask "a*bd", the "b" at 1 matches
    // but "c" is not "d", so the star grows to "bc" and "bd" then matches at 3.
    if (j < mask.size() && mask[j] == '*') {
      star = j++;
      resume = i;
    } else if (j < mask.size() && (mask[j] == '?' || lower_char(mask[j]) == lower_char(name[i]))) {
      ++i;
      ++j;
    } else if (star != std::string::npos) {
      j = star + 1;
      i = ++resume;
    } else {
      return false;
    }
  }
  while (j < mask.size() && mask[j] == '*') ++j;
  // The name is used up, so the mask matches only if nothing but stars was left in it.
  return j == mask.size();
}

// The entry at dirfd/name is a folder, following links; false when it can't be
// looked up (a dangling link lists as a file).
bool entry_is_dir(int dirfd, const struct dirent* entry) {
  // The directory entry often knows its type already, which saves a lookup; only links and entries
  // of unknown type need fstatat.
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return fstatat(dirfd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// path is a symbolic link (not followed).
bool is_symlink(const std::string& path) {
  struct stat st;
  // The trailing slashes must go first: lstat on "link/" would look at the folder behind the link.
  return lstat(TRIM_TRAILING_SLASHES(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The real absolute location of path without resolving its last component,
// so a link is named as itself; "" when its folder can't be resolved.
std::string real_location(const std::string& path) {
  std::string p = TRIM_TRAILING_SLASHES(NORMALIZE_PATH(path));
  std::string last = TRIMPATH(p);
  char buf[PATH_MAX];
  // The root has no last component, and "." or ".." name another folder than their text suggests,
  // so these are resolved whole.
  if (last.empty() || last == "." || last == "..") {
    return realpath(p.empty() ? "." : p.c_str(), buf) ? std::string(buf) : std::string();
  }
  std::string parent = TRIMFILENAME(p);
  if (parent.empty()) parent = ".";
  if (!realpath(parent.c_str(), buf)) return "";
  return join(buf, last);
}

std::string real_folder(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.empty() ? "." : path.c_str(), buf) ? std::string(buf) : std::string();
}

// inner lies strictly below outer (both real absolute paths).
bool strictly_below(const std::string& inner, const std::string& outer) {
  // Needs its own case because the root already ends in "/", where the general test would look for
  // a second one.
  if (outer == "/") return inner.size() > 1 && inner[0] == '/';
  // The separator check keeps "/a/bc" from counting as below "/a/b".
  return inner.size() > outer.size() + 1 && inner.compare(0, outer.size(), outer) == 0 &&
         inner[outer.size()] == '/';
}

bool same_or_holds(const std::string& folder, const std::string& inner) {
  return folder == inner || strictly_below(inner, folder);
}

enum class RunFolderPart { outside, the_folder, inside };

// Where the real absolute path lies against the run folders beside tmpdir
// (folders whose names end in ".tmp" directly in the folder that holds tmpdir).
RunFolderPart run_folder_part(const std::string& real) {
  // With tmpdir "/tmp/x.tmp/" the base is "/tmp"; "/tmp/y.tmp" is then the_folder, "/tmp/y.tmp/a"
  // is inside, and "/tmp/y/a" is outside. An empty path, such as a failed real_location, is
  // outside too.
  if (tmpdir.empty() || real.empty()) return RunFolderPart::outside;
  std::string base = real_folder(TRIMFILENAME(tmpdir));
  if (base.empty() || !strictly_below(real, base)) return RunFolderPart::outside;
  size_t start = base == "/" ? 1 : base.size() + 1;
  const size_t slash = real.find('/', start);
  // Without a further slash the count is huge, and substr simply stops at the end of the text.
  std::string first = real.substr(start, slash - start);
  if (!ENDS_WITH(lower_ascii(first), ".tmp")) return RunFolderPart::outside;
  return slash == std::string::npos ? RunFolderPart::the_folder : RunFolderPart::inside;
}

// The location checks of KILLDIR beyond the length and writability tests.
bool killdir_location_allowed(const std::string& folder, const std::string& root) {
  // The refusals for "/", the home folder and app_dir come before the root test, so a caller's
  // root cannot override them. Each also refuses a folder that contains the protected one.
  const std::string real = real_location(folder);
  if (real.empty() || real == "/") return false;
  if (const char* home = getenv("HOME"); home && *home) {
    std::string h = real_folder(home);
    if (!h.empty() && same_or_holds(real, h)) return false;
  }
  if (!app_dir.empty()) {
    std::string a = real_folder(TRIM_TRAILING_SLASHES(app_dir));
    if (!a.empty() && same_or_holds(real, a)) return false;
  }
  if (!root.empty()) {
    std::string r = real_folder(root);
    // A root of "/" would permit nearly every folder, so it grants nothing and the run-folder test
    // decides.
    if (!r.empty() && r != "/" && strictly_below(real, r)) return true;
  }
  return run_folder_part(real) != RunFolderPart::outside;
}

void refuse_killdir(const std::string& folder) {
  showbug("killdir: refusing suspicious attempt to delete directory '" + folder + "'");
}

// Deletes the entries of the open folder dfd (shown as path in messages): every
// non-folder first (links included, never followed), then with recurse every
// sub-folder, each passing the writability test by itself.
void kill_contents(int dfd, const std::string& path, bool recurse, int depth) {
  // All names are collected before anything is deleted, so the removals cannot disturb the running
  // readdir.
  std::vector<std::string> files, folders;
  {
    // closedir also closes the descriptor given to fdopendir, while dfd is still needed for the
    // deletions and belongs to the caller; hence the duplicate.
    int listfd = dup(dfd);
    DIR* dir = listfd >= 0 ? fdopendir(listfd) : nullptr;
    if (!dir) {
      if (listfd >= 0) close(listfd);
      DEBUG("Could not list " + path + ": " + error_text(errno));
      return;
    }
    while (const struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      (S_ISDIR(st.st_mode) ? folders : files).push_back(name);
    }
    closedir(dir);
  }
  for (const std::string& name : files) {
    // Works relative to the open folder, so renaming a parent folder meanwhile does not redirect
    // the removal. The same holds for the other calls that take dfd.
    if (unlinkat(dfd, name.c_str(), 0) != 0)
      DEBUG("Could not remove(" + join(path, name) + "): " + error_text(errno));
  }
  if (!recurse) return;
  for (const std::string& name : folders) {
    std::string sub = join(path, name);
    // The test creates and removes a probe file in the sub-folder; a refusal leaves that
    // sub-folder, and so its parents, in place.
    if (!DIRISWRITEABLE(sub)) {
      refuse_killdir(sub);
      continue;
    }
    // O_NOFOLLOW makes the open fail if a link has taken the folder's place since it was listed,
    // so the descent stays in the tree.
    int subfd = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (subfd < 0) {
      int e = errno;
      // Replaced by a link since the listing: remove the link only.
      if ((e == ELOOP || e == ENOTDIR) && unlinkat(dfd, name.c_str(), 0) == 0) continue;
      DEBUG("Could not rmdir(" + sub + "): " + error_text(e));
      continue;
    }
    // The starting folder has depth 0, so a folder at depth 256 is not emptied; the removal below
    // then works only if it is already empty.
    if (depth + 1 >= kMaxKillDepth) {
      DEBUG("killdir: " + sub + " is nested too deeply, not descending");
    } else {
      kill_contents(subfd, sub, true, depth + 1);
    }
    close(subfd);
    if (unlinkat(dfd, name.c_str(), AT_REMOVEDIR) != 0)
      DEBUG("Could not rmdir(" + sub + "): " + error_text(errno));
  }
}

// The folder's sub-folders that are real folders, not links to them.
std::vector<std::string> real_subfolders(const std::string& folder, bool findhidden) {
  // FINDFILES follows links when it looks for folders, so links are filtered out here. Otherwise a
  // link to a parent folder would make the recursive callers go round in circles.
  std::vector<std::string> names, kept;
  FINDFILES(folder, "*.*", FT_DIRECTORY, findhidden, names);
  for (const std::string& name : names)
    if (!is_symlink(join(folder, name))) kept.push_back(name);
  return kept;
}

}  // namespace

// ---- Pure path helpers ------------------------------------------------------

std::string NORMALIZE_PATH(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string ADD_TRAILING_SLASH(const std::string& path) {
  // An empty path stays empty, because a slash would turn the current folder into the root.
  if (path.empty() || path.back() == '/') return path;
  return path + SLASH;
}

std::string TRIM_TRAILING_SLASHES(const std::string& path) {
  // The root's own separator is never cut: "/" and "C:/" stay whole, while "C:/a//" becomes
  // "C:/a".
  size_t keep = GET_PATH_ROOT(path).size();
  size_t n = path.size();
  while (n > keep && is_separator(path[n - 1])) --n;
  return path.substr(0, n);
}

// The separator after the colon is required, so "C:name" has no root and does not count as
// absolute.
std::string GET_WINDOWS_PATH_ROOT(const std::string& path) {
  if (path.size() >= 3) {
    char first = lower_char(path[0]);
    if (first >= 'a' && first <= 'z' && path[1] == ':' && is_separator(path[2])) return path.substr(0, 3);
  }
  return "";
}

std::string GET_PATH_ROOT(const std::string& path) {
  // The drive form is tried first; otherwise a single leading separator is the root, so "//a" has
  // the root "/".
  std::string root = GET_WINDOWS_PATH_ROOT(path);
  if (!root.empty()) return root;
  if (!path.empty() && is_separator(path[0])) return path.substr(0, 1);
  return "";
}

std::string TRIM_PATH_ROOT(const std::string& path) { return path.substr(GET_PATH_ROOT(path).size()); }

bool IS_ABSOLUTE_PATH(const std::string& path) { return !GET_PATH_ROOT(path).empty(); }

bool IS_POSSIBLY_ABSOLUTE_PATH(const std::string& path) {
  return (!path.empty() && is_separator(path[0])) || !GET_WINDOWS_PATH_ROOT(path).empty();
}

bool relative_path_stays_inside(const std::string& path) {
  // C calls stop at a zero byte, so a path holding one would be opened as something other than the
  // text checked here.
  if (IS_POSSIBLY_ABSOLUTE_PATH(path) || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    // Only a whole component counts: "a..b" passes, while "a/../b" is refused although it would
    // end up inside.
    if (std::string_view(path).substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string ABSOLUTE_PATH(const std::string& path) {
  if (IS_ABSOLUTE_PATH(path)) return path;
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // Without a current folder (it was deleted) the path can only stay relative.
  if (ec) return path;
  return cwd.string() + SLASH + path;
}

std::string ABSOLUTE_WITH_ORIG_PATH(const std::string& path, bool add_slash) {
  // Relative paths start from orig_dir here, not from the current folder as in ABSOLUTE_PATH.
  std::string p = IS_ABSOLUTE_PATH(path) ? path : orig_dir + SLASH + path;
  return add_slash ? ADD_TRAILING_SLASH(p) : p;
}

// "a/b/" gives "b", and a bare root gives the empty string, which real_location tests for.
std::string TRIMPATH(const std::string& path) {
  std::string p = TRIM_TRAILING_SLASHES(path);
  size_t sep = last_separator(p);
  if (sep == std::string::npos) return p;
  return p.substr(sep + 1);
}

std::string TRIMFILENAME(const std::string& path) {
  std::string p = TRIM_TRAILING_SLASHES(NORMALIZE_PATH(path));
  size_t sep = p.rfind('/');
  std::string result = sep == std::string::npos ? std::string() : p.substr(0, sep);
  // Cutting at the last slash can take the root with it: "/a" leaves "" and "C:/a" leaves "C:".
  // The root is put back so that the parent of an absolute path stays absolute.
  if (IS_ABSOLUTE_PATH(path) && !IS_ABSOLUTE_PATH(result)) result = NORMALIZE_PATH(GET_PATH_ROOT(path));
  return result;
}

namespace {
// 1-based positions of the last "." (d) and the last separator (s), 0 when
// absent; the path has an extension when d >= s + 2.
bool extension_dot(const std::string& path, size_t& d) {
  size_t dot = path.rfind('.');
  d = dot == std::string::npos ? 0 : dot + 1;
  size_t sep = last_separator(path);
  size_t s = sep == std::string::npos ? 0 : sep + 1;
  // At least one character must stand between the separator and the dot. "a/b.c" has d 4 and s 2,
  // so it has an extension; "a/.x" has d 3 and s 2, so its dot belongs to the name.
  return d >= s + 2;
}
}  // namespace

std::string JUSTEXTENSION(const std::string& path) {
  size_t d;
  // d counts from 1, so as an offset it points just past the dot.
  return extension_dot(path, d) ? path.substr(d) : std::string();
}

std::string TRIMEXTENSION(const std::string& path) {
  size_t d;
  return extension_dot(path, d) ? path.substr(0, d - 1) : path;
}

std::string SIMPLIFY_PATH(const std::string& path) {
  std::string p = NORMALIZE_PATH(path);
  const bool absolute = IS_ABSOLUTE_PATH(p);
  const std::string root = GET_PATH_ROOT(p);
  // Keep the root's separator, which only makes an empty first component.
  if (!root.empty()) p = p.substr(root.size() - 1);
  std::vector<std::string> parts;
  SPLIT(p, parts, "/");
  // kept counts the leading ".." parts that nothing can cancel. In "../a/../../b" the first ".."
  // is kept, "a" is cancelled by the next, and the third finds only a kept one before it and is
  // kept too, giving "../../b".
  size_t i = 0, kept = 0;
  while (i < parts.size()) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") {
      parts.erase(parts.begin() + static_cast<ptrdiff_t>(i));
    } else if (part == "..") {
      // The root has no parent, so "/../a" becomes "/a".
      if (i == 0 && absolute) {
        parts.erase(parts.begin());
      } else if (i > kept) {
        // Removes the ".." together with the component before it; i then steps back to the part
        // that moved into that place.
        parts.erase(parts.begin() + static_cast<ptrdiff_t>(i - 1),
                    parts.begin() + static_cast<ptrdiff_t>(i + 1));
        --i;
      } else {
        ++kept;
        ++i;
      }
    } else {
      ++i;
    }
  }
  std::string result = root;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) result += SLASH;
    result += parts[k];
  }
  // "a/.." leaves no parts, and the empty text is returned as "." so that it still names a folder.
  return result.empty() ? "." : result;
}

std::string SIMPLIFY_PATH_FURTHER(const std::string& path, const std::string& base) {
  const std::string p = SIMPLIFY_PATH(path);
  const std::string b = SIMPLIFY_PATH(base.empty() ? current_folder() : base);
  const size_t n = static_cast<size_t>(LENGTH_MATCHING(lower_ascii(b).c_str(), lower_ascii(p).c_str()));
  // All of b must match, and it must end at a component: with base "/a/b", "/a/b/c" gives "c", but
  // "/a/bc" is returned whole.
  if (n == b.size()) {
    if (n == p.size()) return ".";
    if (is_separator(p[n])) return p.substr(n + 1);
  }
  return p;
}

std::string PARENTDIR(const std::string& path, int32_t levels) {
  // The added slash separates the path from the "../" parts that SIMPLIFY_PATH then works off:
  // "a/b" with 1 level gives "a/", and "a" with 2 gives "../".
  std::string p = path + SLASH;
  for (int32_t i = 0; i < levels; ++i) p += "../";
  return ADD_TRAILING_SLASH(SIMPLIFY_PATH(p));
}

bool PATHS_EQUAL(const std::string& a, const std::string& b) {
  // Compares text only: links are not resolved, and a relative path does not equal its absolute
  // form.
  return SIMPLIFY_PATH(lower_ascii(a)) == SIMPLIFY_PATH(lower_ascii(b));
}

std::string ESCAPE_FILENAME(const std::string& path) { return "\"" + path + "\""; }

char* ESCAPE_FILENAMEC(const char* path) { return COPY_ZSTRING(ESCAPE_FILENAME(path ? path : "").c_str()); }

std::string DECODE_FILENAME(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 127 && u <= 160) c = '?';
  }
  return s;
}

// Unwanted bytes are dropped, not replaced, so "a:b" and "ab" give the same name and the result
// can be empty.
std::string FIXFILENAME(const std::string& name) {
  static constexpr char kBad[] = "/\\:*?[]<>";
  std::string s;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 127 || std::strchr(kBad, c)) continue;
    s += c;
  }
  return s;
}

bool LUMP_FILENAME_VALID(const std::string& name) {
  for (char c : name)
    if (is_separator(c) || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

std::string JOIN_PATH(const std::string& a, const std::string& b) {
  // An absolute b wins over a, and an empty a adds no slash, so b stays relative.
  if (IS_ABSOLUTE_PATH(b) || a.empty()) return b;
  return TRIM_TRAILING_SLASHES(a) + SLASH + b;
}

// ---- File-system operations -------------------------------------------------

bool ISDIR(const std::string& path) { return GET_FILE_TYPE(path) == FT_DIRECTORY; }

// Not the opposite of ISFILE: a folder or a path whose attributes can't be read gives false in
// both.
bool IS_NOT_FILE(const std::string& path) { return GET_FILE_TYPE(path) == FT_NONEXISTENT; }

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
  // Without a filter the open is the system's to grant: asking it for read
  // access opens nothing. A refusal goes on to the open, for its answer and
  // its messages.
  if (!openfile_filter_installed() && faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0) return true;
  int32_t fnum = 0;
  int32_t r = OPENFILE(path, FOR_BINARY + ACCESS_READ, fnum);
  if (r != 0) {
    DEBUGINFO("fileisreadable: Error " + std::to_string(r) + " reading " + path);
    return false;
  }
  // A probe closes for real: a lazily kept descriptor could outlive a
  // replacement of the file by someone else.
  FILE_CLOSE(fnum);
  return true;
}

// Demands a regular file that can be read; REAL_ISFILE looks at the type alone.
bool ISFILE(const std::string& path) { return FILEISREADABLE(path); }

bool FILEISWRITEABLE(const std::string& path) {
  if (path.empty()) {
    DEBUG("fileiswriteable: no filename");
    return false;
  }
  // Must be asked before the open, which can create the file. Only a file that was surely absent
  // is removed afterwards; one with unreadable attributes counts as existing and stays.
  const bool existed = GET_FILE_TYPE(path) != FT_NONEXISTENT;
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY + ACCESS_READ_WRITE, fnum) != 0) return false;
  FILE_CLOSE(fnum);
  if (!existed) KILLFILE(path);
  return true;
}

bool DIRISWRITEABLE(const std::string& folder) {
  const std::string d = folder.empty() ? current_folder() : folder;
  std::string marker = join(d, "archinym.lmp");
  if (!REAL_ISFILE(marker)) {
    marker = join(d, "tarnwick.gen");
    if (!REAL_ISFILE(marker)) marker.clear();
  }
  // A marker file that is present but can't be written makes the whole folder count as not
  // writeable, even if new files could be made in it.
  if (!marker.empty() && !FILEISWRITEABLE(marker)) return false;
  // Creating a file is the actual test; FILEISWRITEABLE removes the probe again because it was not
  // there before. The random number makes a clash with another probe unlikely.
  return FILEISWRITEABLE(join(d, "__testwrite_" + std::to_string(RANDINT(100000)) + ".tmp"));
}

void TOUCHFILE(const std::string& path) {
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY + ACCESS_READ_WRITE, fnum) != 0) {
    DEBUG("touchfile(): could not open " + path);
    return;
  }
  FILE_CLOSE(fnum);
}

// Answers 0 on success, so callers test for a nonzero result. Parent folders are not created; a
// missing one is a failure.
int32_t MAKEDIR(const std::string& path) {
  if (ISDIR(path)) {
    DEBUGINFO("makedir: " + path + " already exists");
    return 0;
  }
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  int e = errno;
  if (e == EEXIST) return 0;
  DEBUG("Could not mkdir(" + path + "): " + error_text(e));
  return 1;
}

bool KILLFILE(const std::string& path) {
  // A descriptor kept open by the file layer would hold the removed file's storage until it
  // closes.
  close_lazily_closed_files();
  if (unlink(path.c_str()) != 0) {
    int e = errno;
    DEBUG("Could not remove(" + path + "): " + error_text(e));
    return false;
  }
  return true;
}

// Having nothing to remove is a success; a path that isn't a regular file is left alone and also
// gives true.
bool SAFEKILL(const std::string& path) {
  if (REAL_ISFILE(path)) return KILLFILE(path);
  return true;
}

bool inside_run_folder(const std::string& path) {
  // A run folder itself gives false; only what lies in it counts.
  return run_folder_part(real_location(path)) == RunFolderPart::inside;
}

void KILLDIR(const std::string& folder, bool recurse, const std::string& root) {
  close_lazily_closed_files();
  const FileTypeCode t = GET_FILE_TYPE(folder);
  if (t != FT_DIRECTORY) {
    std::span<const char* const> kinds(file_kind_names);
    std::string msg = "killdir: '" + folder + "' is not a directory, it is " +
                      SAFE_CAPTIONZ(kinds, t, "filetype") + ". Skipping.";
    if (t == FT_NONEXISTENT)
      DEBUGINFO(msg);
    else
      VISIBLE_DEBUG(msg);
    return;
  }
  // Judges the place of the folder itself, with a link judged by where the link stands and not by
  // its target. Paths of four characters or fewer are refused outright.
  if (folder.size() <= 4 || !killdir_location_allowed(folder, root)) {
    refuse_killdir(folder);
    return;
  }
  // With a trailing slash the system would follow a link in the last place, which would defeat the
  // link test and O_NOFOLLOW below.
  const std::string target = TRIM_TRAILING_SLASHES(folder);
  if (is_symlink(target)) {
    // A link to a folder goes, its target stays.
    DEBUGINFO("killdir: '" + folder + "' is a symbolic link; removing the link only");
    if (unlink(target.c_str()) != 0) DEBUG("Could not remove(" + folder + "): " + error_text(errno));
    return;
  }
  // Comes after the link case, since the probe file would otherwise be written into the link's
  // target.
  if (!DIRISWRITEABLE(folder)) {
    refuse_killdir(folder);
    return;
  }
  int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    DEBUG("Could not rmdir(" + folder + "): " + error_text(errno));
    return;
  }
  kill_contents(fd, target, recurse, 0);
  close(fd);
  // Succeeds only on an empty folder: without recurse any sub-folder keeps it in place, and the
  // failure is logged.
  if (rmdir(target.c_str()) != 0) DEBUG("Could not rmdir(" + folder + "): " + error_text(errno));
}

void FINDFILES(const std::string& folder, const std::string& mask, int32_t kind, bool findhidden,
               std::vector<std::string>& names) {
  // Cleared before the checks, so a refused call or a folder that can't be opened leaves an empty
  // list. The names come in the system's order, unsorted.
  names.clear();
  if (folder.empty()) {
    showbug("findfiles called with empty directory");
    return;
  }
  if (kind != FT_FILE && kind != FT_DIRECTORY && kind != FT_FILE_OR_DIRECTORY) {
    showbug("findfiles: bad filetype");
    return;
  }
  const std::string pattern = ANYCASE(mask.empty() ? "*.*" : mask);
  std::vector<std::string> found;
  if (DIR* dir = opendir(folder.c_str())) {
    const int dfd = dirfd(dir);
    while (const struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (!findhidden && name[0] == '.' && name != "." && name != "..") continue;
      if (!mask_matches(name, pattern)) continue;
      // FT_FILE means anything but a folder, so dangling links and special files are listed too.
      if (kind == FT_FILE && entry_is_dir(dfd, entry)) continue;
      found.push_back(name);
    }
    closedir(dir);
  }
  for (const std::string& name : found) {
    if (name == "." || name == "..") continue;
    // The folder test runs on the full path after the listing is closed, and it follows links, so
    // a link to a folder is listed.
    if (kind == FT_DIRECTORY && !ISDIR(join(folder, name))) continue;
    names.push_back(name);
  }
}

std::string FIND_FILE_ANYCASE(const std::string& path, int32_t kind) {
  // FINDFILES would take these characters as a pattern and could return some other file.
  if (path.find_first_of("*?") != std::string::npos) return path;
  std::string folder = TRIMFILENAME(path);
  // A bare name that is found therefore comes back with the current folder in front; one that
  // isn't found comes back unchanged.
  if (folder.empty()) folder = current_folder();
  const std::string name = TRIMPATH(path);
  std::vector<std::string> matches;
  FINDFILES(folder, name, kind, true, matches);
  if (matches.empty()) return path;
  size_t pick = 0;
  if (matches.size() > 1) {
    DEBUG("find_path_anycase: multiple files case-insensitively match " + path);
    // An exact match in case wins; without one the first name listed is taken.
    for (size_t i = 0; i < matches.size(); ++i)
      if (matches[i] == name) pick = i;
  }
  return join(folder, matches[pick]);
}

std::string FIND_FILE_PORTABLY(const std::string& path) {
  // "C:name" is relative to another drive's current folder: no more portable
  // than an absolute path.
  const bool drive_relative =
      path.size() >= 2 && path[1] == ':' && lower_char(path[0]) >= 'a' && lower_char(path[0]) <= 'z';
  // Failures come back as message text in place of the path, with no other sign of the error.
  if (IS_POSSIBLY_ABSOLUTE_PATH(path) || drive_relative) return "Absolute path not allowed: " + path;
  const std::string p = SIMPLIFY_PATH(path);
  const std::string outside = "Path outside the current folder not allowed: " + path;
  // After simplifying, ".." can remain only at the start of a relative path, so testing the start
  // is enough.
  if (p == ".." || STARTS_WITH(p, "../")) return outside;
  // The real location must stay inside too: a link may point anywhere.
  const std::string real = real_folder(p);
  if (real.empty()) return "Can't find " + p;
  const std::string base = real_folder(".");
  // Both sides are resolved, so a current folder reached through a link still compares correctly.
  if (base.empty() || !same_or_holds(base, real)) return outside;
  if (ISFILE(p) || ISDIR(p)) return p;
  return "Can't find " + p;
}

bool WRITEABLECOPYFILE(const std::string& source, const std::string& destination) {
  return copyfile(source, destination) && SETWRITEABLE(destination, true);
}

void COPYFILES(const std::string& source, const std::string& destination, bool copyhidden, bool lowercase) {
  std::vector<std::string> names;
  FINDFILES(source, "*.*", FT_FILE, copyhidden, names);
  // A failed copy is not reported and does not stop the rest. With lowercase, names that differ
  // only in case share one destination.
  for (const std::string& name : names)
    WRITEABLECOPYFILE(join(source, name), join(destination, lowercase ? lower_ascii(name) : name));
}

std::string COPYDIRECTORY(const std::string& source, const std::string& destination, bool copyhidden) {
  if (ISDIR(destination))
    return "copydirectory: Destination " + ESCAPE_FILENAME(destination) + " must not already exist";
  if (MAKEDIR(destination) != 0) return "copydirectory: Couldn't create " + ESCAPE_FILENAME(destination);
  std::vector<std::string> names;
  FINDFILES(source, "*.*", FT_FILE, copyhidden, names);
  for (const std::string& name : names) {
    const std::string copy = join(destination, name);
    WRITEABLECOPYFILE(join(source, name), copy);
    // Tests the result rather than the copy's answer, so a readable copy whose write permission
    // could not be set still passes.
    if (!ISFILE(copy)) return "copydirectory: Couldn't copy file " + ESCAPE_FILENAME(copy);
  }
  for (const std::string& name : real_subfolders(source, copyhidden)) {
    std::string err = COPYDIRECTORY(join(source, name), join(destination, name), copyhidden);
    if (!err.empty()) return err;
  }
  return "";
}

bool CONFIRMED_COPYDIRECTORY(const std::string& source, const std::string& destination) {
  // Taken before the copy creates the folder, so the clean-up below never deletes one that was
  // there before.
  const bool existed = GET_FILE_TYPE(destination) != FT_NONEXISTENT;
  const std::string err = COPYDIRECTORY(source, destination, true);
  if (err.empty()) return true;
  VISIBLE_DEBUG(err);
  if (!existed && ISDIR(destination)) {
    // KILLDIR needs this parent as its root to allow the deletion. The path is made absolute first
    // because a bare name has an empty parent, which would grant nothing.
    std::string parent = TRIMFILENAME(ABSOLUTE_PATH(destination));
    KILLDIR(destination, true, parent);
  }
  return false;
}

bool CONFIRMED_COPY(const std::string& source, const std::string& destination) {
  if (!ISFILE(source)) {
    VISIBLE_DEBUG("ERROR: file " + source + " was missing");
    return false;
  }
  if (!copyfile(source, destination)) {
    VISIBLE_DEBUG("ERROR: couldn't copy file to " + destination);
    return false;
  }
  if (!ISFILE(destination)) {
    showbug("Couldn't copy file to " + destination + ", although copyfile() succeeded");
    return false;
  }
  // The result is ignored: unlike WRITEABLECOPYFILE, a copy that stays read-only still counts as
  // done.
  SETWRITEABLE(destination, true);
  return true;
}

int32_t COUNT_DIRECTORY_SIZE(const std::string& folder) {
  int32_t total = 0;
  std::vector<std::string> names;
  FINDFILES(folder, "*.*", FT_FILE, true, names);
  for (const std::string& name : names) {
    int64_t size = os_file_size(join(folder, name));
    // The test leaves out files that could not be measured, for which os_file_size gives -1.
    if (size > 0) total += static_cast<int32_t>(size);
  }
  for (const std::string& name : real_subfolders(folder, true))
    total += COUNT_DIRECTORY_SIZE(join(folder, name));
  return total;
}

std::string FILESIZE(const std::string& path) {
  if (!ISFILE(path)) return "N/A";
  const int32_t s = static_cast<int32_t>(os_file_size(path));
  if (s <= 1024) return std::to_string(s) + " B";
  int32_t t;
  std::string unit;
  if (s <= 1048576) {
    // t counts tenths of a unit, rounded: 1536 bytes give 15, shown as "1.5 KB".
    t = static_cast<int32_t>(std::lrint(s / 102.4));
    unit = " KB";
  } else {
    // Rounds to whole KB first, then to tenths of a MB: 5242880 bytes give 5120 and then 50, shown
    // as "5.0 MB".
    const int32_t k = static_cast<int32_t>(std::lrint(s / 1024.0));
    t = static_cast<int32_t>(std::lrint(k / 102.4));
    unit = " MB";
  }
  std::string text = std::to_string(t / 10);
  // From 100 units up the decimal is dropped: 204800 bytes give 2000, shown as "200 KB".
  if (t < 1000) text += "." + std::to_string(t % 10);
  return text + unit;
}
