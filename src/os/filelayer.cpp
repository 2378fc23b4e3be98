#include "os/filelayer.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/ipc.h"
#include "os/os_posix.h"
#include "os/recentfiles.h"
#include "util/clock.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

std::array<std::unique_ptr<OpenFileInfo>, 256> openfiles;
std::mutex openfiles_mutex;

namespace {


constexpr int32_t kForField = 0xF0000;
constexpr int32_t kAccessField = 0xF00000;
constexpr int32_t kEncodingField = 0xF000000;
constexpr int32_t kOpenKey = 0x0FFF0000;
constexpr int32_t kWritingBits = 0xCC0000;  // FOR_OUTPUT FOR_APPEND ACCESS_WRITE ACCESS_READ_WRITE

// Settings: set from the main thread, read by whichever thread opens a file.
std::atomic<OpenFileFilter> filter{nullptr};
std::atomic<bool> hooked_files_writable{true};
std::atomic<bool> lazy_close{true};
std::atomic<IPCChannel**> channel{nullptr};

int32_t lazily_closed_count = 0;  // entries whose open is false; under openfiles_mutex
// Of each lazily closed entry, the file underneath as it was at the lazy close;
// under openfiles_mutex. A reuse needs the path to show the same file still.
std::array<FileIdentity, kMaxFileNumber + 1> lazy_identity;
// Whether that version was last changed well before the lazy close: a rewrite
// in place within the file system's time stamp step keeps the identity, so the
// stream of a version changed just before must not serve bytes it read ahead.
std::array<bool, kMaxFileNumber + 1> lazy_settled;
// Longer than any file system's time stamp step (FAT's is two seconds).
constexpr auto kSettledAfter = std::chrono::seconds(3);

bool read_only_open(int32_t flags) {
  return (flags & kForField) == FOR_INPUT ||
         ((flags & kForField) == FOR_BINARY && (flags & kAccessField) == ACCESS_READ);
}

// The FOR, ACCESS and ENCODING fields as a mode of the file table; reports and
// answers false for a bad flag word.
bool decode_flags(int32_t flags, FileMode& mode, FileAccess& access, FileEncoding& text) {
  const unsigned shown = static_cast<unsigned>(flags);
  const int32_t for_field = flags & kForField;
  const int32_t access_field = flags & kAccessField;
  const int32_t encoding = flags & kEncodingField;
  access = faDefault;
  switch (for_field) {
    case 0: mode = fmBinary; break;
    case FOR_BINARY: mode = fmBinary; break;
    case FOR_INPUT: mode = fmInput; break;
    case FOR_OUTPUT: mode = fmOutput; break;
    case FOR_APPEND: mode = fmAppend; break;
    default:
      report_error(errShowBug, nullptr, 0, "OPENFILE: bad flags (bad FOR): %x", shown);
      return false;
  }
  if (for_field != FOR_BINARY && access_field != 0) {
    report_error(errShowBug, nullptr, 0,
                 "OPENFILE: bad flags (ACCESS_* only valid with FOR_BINARY): %x", shown);
    return false;
  }
  switch (access_field) {
    case 0: break;
    case ACCESS_ANY: access = faAny; break;
    case ACCESS_READ: access = faRead; break;
    case ACCESS_WRITE: access = faWrite; break;
    case ACCESS_READ_WRITE: access = faReadWrite; break;
    default:
      report_error(errShowBug, nullptr, 0, "OPENFILE: bad flags (bad ACCESS): %x", shown);
      return false;
  }
  if (encoding != 0 && encoding != ENCODING_ASCII && encoding != ENCODING_UTF8 &&
      encoding != ENCODING_UTF16 && encoding != ENCODING_UTF32) {
    report_error(errShowBug, nullptr, 0, "OPENFILE: bad flags (bad ENCODING): %x", shown);
    return false;
  }
  text = encoding == ENCODING_UTF16 ? feUtf16 : encoding == ENCODING_UTF32 ? feUtf32 : feBytes;
  return true;
}

// The close step: runs (with file_table_mutex held) when a file number with an
// entry is really closed.
int32_t openfile_close(int32_t fnum) {
  std::unique_ptr<OpenFileInfo> entry;
  {
    std::lock_guard lock(openfiles_mutex);
    entry = std::move(openfiles[fnum]);
    if (!entry) return fileOK;
    if (!entry->open) --lazily_closed_count;
  }
  if (!entry->open) {
    report_error(errBug, nullptr, 0, "Double close (close after lazyclose) of %s",
                 entry->path.c_str());
    return fileError;
  }
  if (entry->hooked && entry->dirty) send_lump_modified_message(entry->path);
  return fileOK;
}

// The hooked write step: runs (with file_table_mutex held) before each write to
// a hooked file.
int32_t hooked_write(int32_t fnum) {
  std::string path;
  {
    std::lock_guard lock(openfiles_mutex);
    OpenFileInfo* entry = openfiles[fnum].get();
    if (!entry) return fileOK;
    if (hooked_files_writable) {
      entry->dirty = true;
      return fileOK;
    }
    if (entry->error) return fileError;
    entry->error = true;
    path = entry->path;
  }
  report_error(errShowBug, nullptr, 0, "Tried to write to protected file %s", path.c_str());
  return fileError;
}

// Really closes the lazily closed file fnum (caller holds lock, and has taken
// it off the count). The entry leaves its slot first, so no other open finds it
// while it is being closed; being clean, it needs nothing of the close step.
void really_close_detached(int32_t fnum, std::unique_lock<std::mutex>& lock) {
  std::unique_ptr<OpenFileInfo> entry = std::move(openfiles[fnum]);
  lock.unlock();  // never held across a real close
  FILE_CLOSE(fnum);
}

// Reuse of a lazily closed file of the same path: the reused number, or 0 to
// go on with a fresh open (an entry that couldn't be reused is really closed).
int32_t reuse_lazily_closed(const std::string& path, int32_t flags) {
  std::unique_lock lock(openfiles_mutex);
  int32_t fnum = 0;
  for (int32_t i = 1; i <= kMaxFileNumber; ++i) {
    if (openfiles[i] && openfiles[i]->path == path) {
      fnum = i;
      break;
    }
  }
  if (fnum == 0) return 0;
  OpenFileInfo& entry = *openfiles[fnum];
  if (entry.open) {
    lock.unlock();
    report_error(errBug, nullptr, 0, "Opening %s twice! Probably a mistake", path.c_str());
    return 0;
  }
  --lazily_closed_count;
  // Write-only and output opens must start from an empty file.
  const int32_t for_field = flags & kForField;
  if (entry.flags != (flags & kOpenKey) || (flags & ACCESS_WRITE) || for_field == FOR_OUTPUT) {
    really_close_detached(fnum, lock);
    return 0;
  }
  entry.open = true;
  const FileIdentity then = lazy_identity[fnum];
  const bool settled = lazy_settled[fnum];
  lock.unlock();
  // Replaced, rewritten or removed meanwhile (by another program): the stream
  // would give the old bytes, so the file is opened anew.
  FileIdentity now;
  if (!path_identity(path, now) || now != then) {
    FILE_CLOSE(fnum);
    return 0;
  }
  // A version changed just before the lazy close may have been rewritten in
  // place since without a new identity: then the stream forgets what it read.
  const bool reset = settled ? for_field == FOR_APPEND || FILE_SEEK(fnum, 1) == fileOK
                             : FILE_FORGET_BUFFER(fnum) == fileOK;
  if (!reset) {
    report_error(errError, nullptr, 0,
                 "OPENFILE: couldn't reset file position when reusing open file %s",
                 path.c_str());
    FILE_CLOSE(fnum);
    return 0;
  }
  return fnum;
}

}  // namespace

int32_t OPENFILE(const std::string& path, int32_t flags, int32_t& fnum) {
  fnum = 0;
  if (path.empty()) {
    report_error(errBug, nullptr, 0, "OPENFILE: empty filename");
    return fileError;
  }
  FileMode mode;
  FileAccess access;
  FileEncoding text;
  if (!decode_flags(flags, mode, access, text)) return fileError;

  if (int32_t reused = reuse_lazily_closed(path, flags)) {
    fnum = reused;
    return fileOK;
  }

  bool hooked = false;
  if (OpenFileFilter ask = filter.load()) {
    const bool writable = hooked_files_writable.load();
    switch (ask(path, (flags & kWritingBits) != 0, writable)) {
      case filterHook: {
        hooked = true;
        if (!writable) access = faRead;
        const int32_t encoding = flags & kEncodingField;
        if (encoding != 0 && encoding != ENCODING_ASCII) {
          report_error(errShowBug, nullptr, 0, "OPENFILE: ENCODING not implemented for hooked files");
          return fileError;
        }
        break;
      }
      case filterPlain:
        break;
      case filterDeny:
        return fileError;
      case filterNotFound:
        return fileNotFound;
      default:
        report_error(errFatalError, "filelayer", __LINE__,
                     "OPENFILE: Invalid action returned by filter function");
        return fileError;
    }
  }

  std::unique_lock table(file_table_mutex);
  const int32_t num = FREEFILE();
  if (num == 0) {
    table.unlock();
    report_error(errShowError, nullptr, 0, "OPENFILE: too many open files");
    return fileError;
  }
  bool taken;
  {
    std::lock_guard lock(openfiles_mutex);
    taken = openfiles[num] != nullptr;
  }
  if (taken) {
    table.unlock();
    report_error(errFatalBug, "filelayer", __LINE__, "Assertion failed: !openfiles[*fnum]");
    return fileError;
  }
  const int32_t code = FILE_OPEN(num, path, mode, access, &openfile_close,
                                 hooked ? &hooked_write : nullptr, text);
  if (code != fileOK) {
    const std::string why = win_error_str(errno);
    table.unlock();
    if (code != fileNotFound)
      report_error(errError, nullptr, 0, "OPENFILE(%s, 0x%x)=%d: %s", path.c_str(),
                   static_cast<unsigned>(flags), code, why.c_str());
    if (flags & SHOW_OPEN_FAILURE)
      report_error(errShowError, nullptr, 0, "Couldn't open file %s: %s", path.c_str(), why.c_str());
    return code;
  }
  auto entry = std::make_unique<OpenFileInfo>();
  entry->path = path;
  entry->hooked = hooked;
  entry->flags = flags & kOpenKey;
  {
    std::lock_guard lock(openfiles_mutex);
    openfiles[num] = std::move(entry);
  }
  table.unlock();
  LOG_OPENFILE(path.c_str());
  fnum = num;
  return fileOK;
}

int32_t lazyclose(int32_t fnum) {
  if (!lazy_close || fnum < 1 || fnum > kMaxFileNumber) return FILE_CLOSE(fnum);
  std::unique_lock lock(openfiles_mutex);
  OpenFileInfo* entry = openfiles[fnum].get();
  if (!entry) {
    lock.unlock();
    return FILE_CLOSE(fnum);
  }
  if (!entry->open) {
    std::string path = entry->path;
    lock.unlock();
    report_error(errBug, nullptr, 0, "Double [lazy]close of %s", path.c_str());
    return fileError;
  }
  const bool sweep = lazily_closed_count > 3;
  lock.unlock();
  if (sweep) close_lazily_closed_files();

  // The caller holds fnum, so its entry stays while we work without the mutex.
  lock.lock();
  entry = openfiles[fnum].get();
  const bool hooked = entry->hooked;
  const bool dirty = entry->dirty;
  const int32_t flags = entry->flags;
  const std::string path = entry->path;
  lock.unlock();

  int32_t flushed = fileOK;
  if (hooked ? dirty : !read_only_open(flags)) flushed = FILE_FLUSH(fnum);
  if (flushed != fileOK) {
    // Data that didn't reach the file must not look saved: close for real and say so.
    FILE_CLOSE(fnum);
    return flushed;
  }
  // Taken after the flush, so the layer's own writes are part of it.
  FileIdentity identity;
  if (!file_identity(fnum, identity)) return FILE_CLOSE(fnum);
  if (hooked && dirty) send_lump_modified_message(path);

  using std::chrono::system_clock;
  const system_clock::time_point changed(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(identity.mtime_sec) + std::chrono::nanoseconds(identity.mtime_nsec)));
  const bool settled = WALL_NOW() - changed > kSettledAfter;
  lock.lock();
  lazy_identity[fnum] = identity;
  lazy_settled[fnum] = settled;
  entry->open = false;
  entry->dirty = false;
  ++lazily_closed_count;
  return fileOK;
}

int32_t read_lazily_open(const std::string& path, int32_t flags, int64_t pos, void* buf, int32_t n) {
  if ((flags & kForField) != FOR_BINARY || !read_only_open(flags) || pos < 0 || n < 0) return -1;
  // A lazily closed entry of the same open is claimed (open again) while it
  // is read, so no sweep closes it meanwhile; reading leaves nothing to flush.
  int32_t fnum = 0;
  {
    std::lock_guard lock(openfiles_mutex);
    for (int32_t i = 1; i <= kMaxFileNumber; ++i) {
      OpenFileInfo* entry = openfiles[i].get();
      if (!entry || entry->path != path) continue;
      if (!entry->open && entry->flags == (flags & kOpenKey)) {
        entry->open = true;
        --lazily_closed_count;
        fnum = i;
      }
      break;
    }
  }
  if (fnum != 0) {
    int32_t got = 0;
    const int32_t result = FILE_GET(fnum, pos + 1, buf, n, &got);
    std::lock_guard lock(openfiles_mutex);
    openfiles[fnum]->open = false;
    ++lazily_closed_count;
    return result == fileOK ? got : -1;
  }
  if (OPENFILE(path, flags, fnum) != fileOK) return -1;
  int32_t got = 0;
  const int32_t result = FILE_GET(fnum, pos + 1, buf, n, &got);
  lazyclose(fnum);
  return result == fileOK ? got : -1;
}

void close_lazily_closed_files() {
  std::unique_lock lock(openfiles_mutex);
  for (int32_t fnum = 1; fnum <= kMaxFileNumber && lazily_closed_count > 0; ++fnum) {
    OpenFileInfo* entry = openfiles[fnum].get();
    if (!entry || entry->open) continue;
    --lazily_closed_count;
    really_close_detached(fnum, lock);
    lock.lock();
  }
}

void set_openfile_hook(OpenFileFilter new_filter, bool writable, bool lazy,
                       IPCChannel** new_channel) {
  filter = new_filter;
  hooked_files_writable = writable;
  lazy_close = lazy;
  channel = new_channel;
  close_lazily_closed_files();
}

bool openfile_filter_installed() { return filter.load() != nullptr; }

void clear_openfile_hook() {
  filter = nullptr;
  hooked_files_writable = true;
  lazy_close = true;
  channel = nullptr;
  // No lazily closed file outlives a change of filter (its hooked flag would).
  close_lazily_closed_files();
}

bool copyfile(const std::string& source, const std::string& destination) {
  int32_t action = filterPlain;
  if (OpenFileFilter ask = filter.load()) {
    action = ask(destination, true, hooked_files_writable.load());
    if (action == filterDeny) {
      report_error(errError, nullptr, 0, "copyfile(%s, %s) denied by filter", source.c_str(),
                   destination.c_str());
      return false;
    }
  }
  close_lazily_closed_files();
  const bool copied = COPY_FILE_REPLACING(source.c_str(), destination.c_str());
  if (copied && action == filterHook) send_lump_modified_message(destination);
  return copied;
}

bool renamefile(const std::string& source, const std::string& destination) {
  int32_t source_action = filterPlain;
  int32_t destination_action = filterPlain;
  if (OpenFileFilter ask = filter.load()) {
    const bool writable = hooked_files_writable.load();
    source_action = ask(source, true, writable);
    destination_action = ask(destination, true, writable);
    if (source_action == filterDeny || destination_action == filterDeny) {
      report_error(errError, nullptr, 0, "renamefile(%s, %s) denied by filter", source.c_str(),
                   destination.c_str());
      return false;
    }
  }
  close_lazily_closed_files();
  if (!OS_RENAME(source.c_str(), destination.c_str())) return false;
  if (source_action == filterHook) send_lump_modified_message(source);
  if (destination_action == filterHook) send_lump_modified_message(destination);
  return true;
}

std::string openfile_filename(int32_t fnum) {
  if (fnum >= 1 && fnum <= kMaxFileNumber) {
    std::lock_guard lock(openfiles_mutex);
    if (openfiles[fnum]) return openfiles[fnum]->path;
  }
  return "<Non-OPENFILE file>";
}

void send_lump_modified_message(const std::string& path) {
  IPCChannel** link = channel.load();
  if (!link || !*link) return;
  const size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  CHANNEL_WRITE(*link, "M " + name + "\n");
  if (!*link) {
    // The editor is gone: back to the initial settings, but keep the filter.
    hooked_files_writable = true;
    lazy_close = true;
    channel = nullptr;
  }
}

void dump_openfiles() {
  struct Row {
    int32_t fnum;
    std::string path;
    bool hooked, dirty, error;
  };
  std::vector<Row> rows;
  {
    std::lock_guard lock(openfiles_mutex);
    for (int32_t fnum = 1; fnum <= kMaxFileNumber; ++fnum)
      if (const OpenFileInfo* e = openfiles[fnum].get())
        rows.push_back({fnum, e->path, e->hooked, e->dirty, e->error});
  }
  for (const Row& row : rows)
    report_error(errDebug, nullptr, 0, " fnum=%d (%s) hooked=%d dirty=%d error=%d", row.fnum,
                 row.path.c_str(), row.hooked ? 1 : 0, row.dirty ? 1 : 0, row.error ? 1 : 0);
  report_error(errDebug, nullptr, 0, "%d open OPENFILE files", static_cast<int>(rows.size()));
}
