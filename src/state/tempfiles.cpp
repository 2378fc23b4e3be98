/*
 * Marks the run's temporary folder as in use and removes folders that dead runs left beside it.
 * REFRESH_KEEPALIVE_FILE writes the current time into a locked file whose descriptor stays in
 * state_run.keepalive_fd, and the lock lasts until release_keepalive_lock or the next refresh
 * closes it. CLEANUP_OTHER_TEMP_FILES puts each candidate through name, type, owner and lock
 * checks before it looks at the age, and failing one of them keeps the folder. DELETETEMPS works
 * inside the run's own folder.
 */
#include "state/tempfiles.h"

#include "gamedata/boxes.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/paths.h"
#include "state/staterecords.h"
#include "text/text.h"
#include "util/clock.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kKeepAlive[] = "keepalive.tmp";
constexpr char kKeepAliveNew[] = "keepalive.new";
constexpr char kRunPrefix[] = "tarnwick";
constexpr int32_t kKeepAliveDays = 3;
constexpr int32_t kNameDays = 14;
constexpr int32_t kPosCentred = 40400000;

std::string errno_text(int e) { return std::strerror(e); }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DD" with digits where they belong and a month and day that exist
// in some year (1..12, 1..31).
bool is_plain_date(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  if (!all_digits(d.substr(0, 4)) || !all_digits(d.substr(5, 2)) || !all_digits(d.substr(8, 2))) return false;
  int month = (d[5] - '0') * 10 + (d[6] - '0');
  int day = (d[8] - '0') * 10 + (d[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The first 10 bytes of a keep-alive file over "YYYY-MM-DD"; false when it
// can't be opened or read (a link is not followed).
bool read_keepalive_date(const std::string& path, std::string& date) {
  date = "YYYY-MM-DD";
  // Non-blocking, because opening a FIFO under this name would otherwise wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  char buf[10];
  size_t got = 0;
  bool ok = true;
  while (got < sizeof buf) {
    ssize_t n = read(fd, buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // A short file leaves the pattern's tail in place: the 4 bytes "1234" give "1234-MM-DD", which
  // is_plain_date rejects.
  if (ok) date.replace(0, got, buf, got);
  return ok;
}

// Cuts a date out of a folder name by position alone: tarnwick12340506 becomes 1234-05-06. A name
// that is too short gives empty pieces, so CLEANUP_OTHER_TEMP_FILES checks the result with
// is_plain_date before using it.
std::string name_date(const std::string& name) {
  std::string rest = name.compare(0, 8, kRunPrefix) == 0 ? name.substr(8) : name;
  auto piece = [&](size_t from, size_t len) { return from < rest.size() ? rest.substr(from, len) : std::string(); };
  return piece(0, 4) + "-" + piece(4, 2) + "-" + piece(6, 2);
}

void show_cleanup_progress(int32_t i, int32_t last) {
  if (vpage < 0 || static_cast<size_t>(vpage) >= vpages.size() || !vpages[vpage]) return;
  // last is the highest index, so it is 0 for a single folder and the max avoids dividing by it.
  // With last 4, i = 1 shows 25%.
  int32_t percent = static_cast<int32_t>(std::floor(100.0 / std::max(last, 1) * i));
  CENTER_EDGEBOXSTYLE(vpages[vpage]->w / 2, 65, 200, 16, 0, vpage, false, true);
  EDGEPRINT("Cleaning up files: " + std::to_string(percent) + "%", kPosCentred, 60, gamedata_run.uilook[uiText], vpage);
  SETVISPAGE(vpage, false);
}

void ignore(const std::string& name, const std::string& why) { DEBUGINFO("Ignore " + name + " because " + why); }

}  // namespace

void REFRESH_KEEPALIVE_FILE() {
  if (tmpdir.empty()) return;
  std::time_t t = std::chrono::system_clock::to_time_t(WALL_NOW());
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  size_t len = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S\n", &local);

  const std::string target = tmpdir + kKeepAlive;
  const std::string fresh = tmpdir + kKeepAliveNew;
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    debugc(errError, "Couldn't write " + fresh + ": " + errno_text(errno));
    return;
  }
  // Locked before it takes the name, so the name never leads to an unlocked
  // file. Where the file system has no locks the file is written all the
  // same: other players there can't test a lock either, and keep the folder.
  int r;
  do r = flock(fd, LOCK_EX | LOCK_NB); while (r != 0 && errno == EINTR);
  if (r != 0) debugc(errDebug, "Couldn't lock " + fresh + ": " + errno_text(errno));
  std::string failure;
  size_t done = 0;
  while (failure.empty() && done < len) {
    ssize_t n = write(fd, text + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes is treated as an I/O error, otherwise the loop could repeat without
    // progress.
    if (n <= 0) failure = "write: " + errno_text(n < 0 ? errno : EIO);
    else done += static_cast<size_t>(n);
  }
  // rename replaces the old file in one step, so a reader finds either the old date or the new
  // one, not a half-written file.
  if (failure.empty() && rename(fresh.c_str(), target.c_str()) != 0) failure = "rename: " + errno_text(errno);
  if (!failure.empty()) {
    debugc(errError, "Couldn't refresh " + target + " (" + failure + ")");
    // Only the new file is dropped after a failure; a previous keep-alive file and its lock stay
    // in force.
    close(fd);
    unlink(fresh.c_str());
    return;
  }
  if (state_run.keepalive_fd >= 0) close(state_run.keepalive_fd);  // the replaced file's lock
  // The descriptor has to stay open: closing it would release the lock and make the folder look
  // abandoned.
  state_run.keepalive_fd = fd;
}

void release_keepalive_lock() {
  if (state_run.keepalive_fd >= 0) close(state_run.keepalive_fd);
  // Keeps a second call from closing the descriptor again and tells the next refresh that there is
  // no old lock to drop.
  state_run.keepalive_fd = -1;
}

int32_t READ_KEEPALIVE_AS_DAYS(const std::string& path) {
  std::string date;
  if (!read_keepalive_date(path, date)) {
    debugc(errDebug, "read_keepalive_as_days: can't read " + path);
    // An unreadable date counts as 0 days old, so the folder seems fresh rather than expired.
    return 0;
  }
  return DAYS_SINCE_DATESTR(date, WALL_NOW());
}

int32_t GUESS_AGE_BY_TMPDIR_NAME(const std::string& name) {
  return DAYS_SINCE_DATESTR(name_date(name), WALL_NOW());
}

bool is_run_folder_name(std::string_view name) {
  constexpr std::string_view prefix = "tarnwick", suffix = ".tmp";
  // The shortest form is the prefix, 14 digits, a dot, one digit and the suffix, 28 characters;
  // this also keeps the substr lengths below from going negative. The middle may have 1 to 3
  // digits after the dot, so tarnwick12340506070809.42.tmp passes with a middle of 17.
  if (name.size() < prefix.size() + 14 + 1 + 1 + suffix.size()) return false;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return false;
  std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (middle.size() < 16 || middle.size() > 18 || middle[14] != '.') return false;
  return all_digits(middle.substr(0, 14)) && all_digits(middle.substr(15));
}

bool keepalive_is_held(const std::string& path) {
  // The owner renames a new locked file over the old one: a lock won on a
  // file that no longer has the name proves nothing, so look again.
  for (int attempt = 0; attempt < 5; attempt++) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      // A missing file can't be held; other open errors leave the question open and count as held.
      if (errno == ENOENT || errno == ENOTDIR) return false;
      debugc(errDebug, "keepalive_is_held: can't open " + path + ": " + errno_text(errno));
      return true;
    }
    int r;
    // A shared lock fails against the owner's exclusive one but not against another player testing
    // at the same time, and LOCK_NB returns at once instead of waiting.
    do r = flock(fd, LOCK_SH | LOCK_NB); while (r != 0 && errno == EINTR);
    if (r != 0) {
      int e = errno;
      close(fd);
      if (e != EWOULDBLOCK)
        debugc(errDebug, "keepalive_is_held: can't test the lock of " + path + ": " + errno_text(e));
      return true;
    }
    struct stat held {}, named {};
    bool same = fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino;
    close(fd);
    if (same) return false;
  }
  // No attempt settled it, so the file is reported as held and the folder stays.
  return true;
}

void CLEANUP_OTHER_TEMP_FILES() {
  if (tmpdir.empty()) return;
  const std::string own_dir = TRIM_TRAILING_SLASHES(tmpdir);
  const std::string parent = TRIMFILENAME(own_dir);
  const std::string own = TRIMPATH(own_dir);
  std::vector<std::string> names;
  FINDFILES(parent, "*.*.tmp", FT_DIRECTORY, false, names);
  const int32_t last = static_cast<int32_t>(names.size()) - 1;
  for (int32_t i = 0; i <= last; i++) {
    const std::string& name = names[i];
    const std::string path = JOIN_PATH(parent, name);
    if (name == own) {
      ignore(name, "we are using it");
      continue;
    }
    if (!ISDIR(path + "/playing.tmp") && path.find(kRunPrefix) == std::string::npos) {
      ignore(name, "it does not have playing.tmp and the name does not include \"tarnwick\"");
      continue;
    }
    if (!is_run_folder_name(name)) {
      ignore(name, "it is not named as a run folder");
      continue;
    }
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link to a folder is refused here and its
    // target is left alone.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      ignore(name, "it is not a real folder");
      continue;
    }
    if (st.st_uid != geteuid()) {
      ignore(name, "it belongs to another user");
      continue;
    }
    const std::string keepalive = path + "/" + kKeepAlive;
    if (keepalive_is_held(keepalive)) {
      ignore(name, "a running player holds its keep-alive file");
      continue;
    }
    // The keep-alive date when the file holds one, else the name's date.
    int32_t age = 0, limit = 0;
    std::string date;
    struct stat ka {};
    if (lstat(keepalive.c_str(), &ka) == 0 && S_ISREG(ka.st_mode) && read_keepalive_date(keepalive, date) &&
        is_plain_date(date)) {
      age = DAYS_SINCE_DATESTR(date, WALL_NOW());
      limit = kKeepAliveDays;
    } else if (is_plain_date(name_date(name))) {
      age = GUESS_AGE_BY_TMPDIR_NAME(name);
      limit = kNameDays;
    } else {
      ignore(name, "its age can't be read");
      continue;
    }
    // The limit day itself still keeps the folder: by keep-alive date 3 days stay and 4 go, by
    // name 14 stay and 15 go.
    if (age <= limit) {
      ignore(name, "it has only been dead " + std::to_string(age) + " days");
      continue;
    }
    show_cleanup_progress(i, last);
    DEBUGINFO("CLEAN " + path + " because it has been dead for about " + std::to_string(age) + " days");
    KILLDIR(path, true);
  }
}

void DELETETEMPS() {
  if (tmpdir.empty()) return;
  std::vector<std::string> names;
  FINDFILES(tmpdir, "*.*", FT_FILE, true, names);
  for (const std::string& name : names) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Both tests are needed: keepalive.tmp has the suffix too, but not the map or state start, so
    // the run's locked file survives while MAP3.TMP goes.
    bool snapshot = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".tmp") == 0 &&
                    (lower.rfind("map", 0) == 0 || lower.rfind("state", 0) == 0);
    if (snapshot) KILLFILE(tmpdir + name);
  }
}
