#include "os/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "os/debug.h"
#include "os/paths.h"
#include "util/strings.h"
#include "util/util.h"

std::string orig_dir;
std::string app_dir;
std::string settings_dir;
std::string documents_dir;
std::string tmpdir;

namespace {

// Draws of a new random number for the run folder before giving up; each one
// only fails when the name is already taken.
constexpr int kTmpdirAttempts = 10000;

// Debian packages that provide the helper programs.
struct HelperPackage {
  const char* appname;
  const char* package;
};
constexpr HelperPackage kHelperPackages[] = {
    {"gifsicle", "gifsicle"}, {"jpegtran", "libjpeg-turbo-progs"},
    {"unzip", "unzip"},       {"zip", "zip"},
    {"wget", "wget"},         {"curl", "curl"},
};

// folder + "/" + name without doubling a separator that folder already ends in.
std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + SLASH + name;
}

std::string env_value(const char* name) {
  const char* value = getenv(name);
  return value ? std::string(value) : std::string();
}

// The current folder, absolute; "." when the system can't say.
std::string current_folder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The folder of the running executable, "" when the system can't tell.
std::string executable_folder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  return TRIMFILENAME(buf);
}

// The program's folder without trailing separator: app_dir once it is set.
std::string program_folder() {
  return app_dir.empty() ? executable_folder() : TRIM_TRAILING_SLASHES(app_dir);
}

// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config); "" when
// there is none. A relative XDG_CONFIG_HOME is ignored.
std::string config_home() {
  std::string xdg = env_value("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = env_value("HOME");
  if (!home.empty()) return join(home, ".config");
  return "";
}

// A helper program we may run: a readable file with an execute bit for us.
bool is_helper_program(const std::string& path) { return ISFILE(path) && access(path.c_str(), X_OK) == 0; }

// The first executable regular file named appname in an absolute folder of
// PATH. Empty and relative entries would mean the current folder, which may be
// a game's folder: they are skipped.
std::string find_on_search_path(const std::string& appname) {
  if (appname.empty() || appname.find('/') != std::string::npos) return "";
  std::string list;
  if (const char* path = getenv("PATH")) {
    list = path;
  } else {
    size_t n = confstr(_CS_PATH, nullptr, 0);
    if (n > 0) {
      list.resize(n);
      confstr(_CS_PATH, list.data(), n);
      list.resize(n - 1);
    }
  }
  std::vector<std::string> folders;
  SPLIT(list, folders, ":");
  for (const std::string& folder : folders) {
    if (folder.empty() || folder[0] != '/') continue;
    std::string candidate = join(folder, appname);
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

// "YYYYMMDDhhmmss" of the local time now.
std::string timestamp_now() {
  int64_t now = _TIME64(nullptr);
  std::tm* tm = _LOCALTIME64(&now);
  char buf[32] = "00000000000000";
  if (tm)
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm->tm_year + 1900, tm->tm_mon + 1,
                  tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
  return buf;
}

// Makes a new private folder "tarnwick<stamp>.<n>.tmp" in base (which ends in
// a separator or is ""). mkdir fails on any existing name, links included, so
// the folder is ours; a taken name draws another number. "" on failure, with
// the last name tried in tried.
std::string make_run_folder(const std::string& base, std::string& tried) {
  for (int attempt = 0; attempt < kTmpdirAttempts; ++attempt) {
    tried = base + "tarnwick" + timestamp_now() + "." + std::to_string(RANDINT(1000)) + ".tmp" + SLASH;
    const std::string folder = TRIM_TRAILING_SLASHES(tried);
    if (mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      DEBUG("Could not mkdir(" + folder + "): " + win_error_str(-1));
      return "";
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
      DEBUG("Temp directory " + folder + " is not ours after creating it");
      return "";
    }
    // The umask may have taken bits; the owner needs all three and nobody else any.
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
      DEBUG("Could not chmod(" + folder + "): " + win_error_str(-1));
      return "";
    }
    return tried;
  }
  DEBUG("No free temp directory name in " + base);
  return "";
}

}  // namespace

void reset_folders() {
  orig_dir.clear();
  app_dir.clear();
  settings_dir.clear();
  documents_dir.clear();
  tmpdir.clear();
}

void SET_APP_DIR() { app_dir = ADD_TRAILING_SLASH(executable_folder()); }

std::string GET_SETTINGS_DIR() {
  std::string config = config_home();
  std::string d;
  if (config.empty()) {
    d = join(program_folder(), "TARNWICK-settings");
  } else {
    // A fresh account may have no configuration folder yet; it is private.
    if (!ISDIR(config)) mkdir(config.c_str(), 0700);
    d = join(config, "TARNWICK");
  }
  if (!ISDIR(d)) MAKEDIR(d);
  return d;
}

std::string GET_HOME_DIR() { return env_value("HOME"); }

std::string GET_DOCUMENTS_DIR() {
  // The system's answer falls back to "/", which is never anyone's documents folder.
  std::string docs = OS_GET_DOCUMENTS_DIR();
  if (!docs.empty() && docs != "/" && DIRISWRITEABLE(docs)) return docs;
  std::string home = GET_HOME_DIR();
  if (!home.empty()) {
    std::string desktop = join(home, "Desktop");
    if (DIRISWRITEABLE(desktop)) return desktop;
  }
  std::string here = current_folder();
  if (DIRISWRITEABLE(here)) return here;
  return app_dir;
}

std::string GET_TMPDIR() {
  std::vector<std::string> candidates;
  for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
    std::string value = env_value(name);
    if (!value.empty()) candidates.push_back(value);
  }
  candidates.push_back("/tmp");
  candidates.push_back(program_folder());
  candidates.push_back(current_folder());

  std::string folder;
  bool found = false;
  for (const std::string& candidate : candidates) {
    // The game shell changes the current folder later: keep the path absolute.
    if (DIRISWRITEABLE(candidate)) {
      folder = ABSOLUTE_PATH(candidate);
      found = true;
      break;
    }
  }
  if (!found) {
    FATALERROR("Unable to find any writable temp dir");
    return "";
  }
  if (!ISDIR(folder) && MAKEDIR(folder) != 0) {
    FATALERROR("Temp directory " + folder + " missing and unable to create it");
    return "";
  }
  std::string tried;
  std::string t = make_run_folder(ADD_TRAILING_SLASH(folder), tried);
  if (t.empty()) {
    FATALERROR("Unable to create temp directory " + tried);
    return "";
  }
  return t;
}

std::string GET_DATA_DIR() {
  std::string beside = app_dir + "data";
  if (GET_FILE_TYPE_LOGGED(beside) == FT_DIRECTORY) return beside;
  if (GET_FILE_TYPE_LOGGED("data") == FT_DIRECTORY) return "data";
  return MAKEDIR("data") == 0 ? "data" : "";
}

FileTypeCode GET_FILE_TYPE_LOGGED(const std::string& path) { return GET_FILE_TYPE(path); }

std::string FINDDATAFILE_INTERNAL(const std::string& name, FileTypeCode kind) {
  const std::string candidates[] = {name, "data/" + name, app_dir + name, app_dir + "data/" + name};
  for (const std::string& candidate : candidates)
    if (GET_FILE_TYPE_LOGGED(candidate) == kind) return candidate;
  return "";
}

std::string FINDDATAFILE_INTERNAL2(const std::string& name, FileTypeCode kind, bool error_if_missing) {
  if (name.empty()) {
    if (error_if_missing) showbug("finddatafile/dir: blank filename");
    return "";
  }
  std::string r = FINDDATAFILE_INTERNAL(name, kind);
  if (r.empty() && error_if_missing) {
    std::string k = kind == FT_FILE ? "file" : "directory";
    std::string msg = "Data " + k + " data/" + name +
                      " not found. The TARNWICK apparently isn't installed properly. Try reinstalling.";
    showerror(msg.c_str(), false, false);
  }
  return r;
}

std::string FINDDATAFILE(const std::string& name, bool error_if_missing) {
  return FINDDATAFILE_INTERNAL2(name, FT_FILE, error_if_missing);
}

std::string FINDDATADIR(const std::string& name, bool error_if_missing) {
  return FINDDATAFILE_INTERNAL2(name, FT_DIRECTORY, error_if_missing);
}

std::string FILENAME_RELATIVE_TO_DATADIR(const std::string& path) {
  const std::string data = GET_DATA_DIR();
  // Both sides absolute: a relative path names a file of the current folder,
  // not one of the data folder.
  std::string r = SIMPLIFY_PATH_FURTHER(ABSOLUTE_PATH(path), ABSOLUTE_PATH(data));
  REPLACESTR(r, "\\", "/");
  if (IS_ABSOLUTE_PATH(r) || STARTS_WITH(r, "..")) {
    debug_hooks.NOTIFICATION("Not a valid asset file: not inside " + data, 0);
    return "";
  }
  return r;
}

std::string GET_HELP_DIR(const std::string& helpfile) {
  std::string docs_help = join(documents_dir, "twkhelp");
  if (HELP_DIR_HELPER(docs_help, helpfile)) return docs_help;
  return app_dir + "twkhelp";
}

bool HELP_DIR_HELPER(const std::string& folder, const std::string& helpfile) {
  if (helpfile.empty()) return ISDIR(folder);
  return ISFILE(join(folder, helpfile));
}

std::string GET_SUPPORT_DIR() {
  for (const std::string& base : {program_folder(), settings_dir}) {
    std::string d = join(base, "support");
    if (ISDIR(d) || MAKEDIR(d) == 0) return d;
  }
  showerror("Could not find or create a directory for support utilities", false, false);
  return "";
}

std::string FIND_HELPER_APP(const std::string& appname, bool try_install, const std::string& url) {
  std::string p = app_dir + appname;
  if (is_helper_program(p)) return p;
  return FIND_WINDOWS_HELPER_APP(appname, try_install, url);
}

std::string FIND_WINDOWS_HELPER_APP(const std::string& appname, bool try_install, const std::string& url) {
  std::string support = GET_SUPPORT_DIR();
  if (!support.empty()) {
    std::string exe = join(support, appname);
    if (is_helper_program(exe)) return exe;
  }
  std::string found = find_on_search_path(appname);
  if (!found.empty()) return found;
  if (!try_install) return "";
  std::string where = url;
  return INSTALL_WINDOWS_HELPER_APP(appname, where);
}

std::string INSTALL_WINDOWS_HELPER_APP(const std::string& appname, std::string& url) {
  (void)url;
  const char* package = nullptr;
  for (const HelperPackage& entry : kHelperPackages)
    if (appname == entry.appname) package = entry.package;
  std::string msg = appname + " was not found. ";
  if (package)
    msg += std::string("Install the Debian package \"") + package + "\" to use it (apt-get install " +
           package + ").";
  else
    msg += "Install it with the system's package manager.";
  VISIBLE_DEBUG(msg);
  return "";
}

std::string MISSING_HELPER_MESSAGE(const std::string& names) {
  std::string msg = names.find(" and ") != std::string::npos
                        ? names + " are both missing (only one required)."
                        : names + " is missing.";
  msg += names == "wrenc.exe" ? " (It should be in the same folder as scrivet.exe.)"
                              : " (It should be in the support folder.)";
  if (names.find("oggenc") != std::string::npos || names.find("madplay") != std::string::npos)
    msg +=
        " They were offered as the archive madplay+oggenc.zip; on this system install the Debian "
        "packages \"madplay\" and \"vorbis-tools\" instead.";
  return msg;
}
