#include "formats/lumpfile.h"

#include "formats/lumpreader.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/lists.h"
#include "util/startup.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kModule = "lumpfile";

constexpr int64_t kLumpingChunk = 16384;

constexpr const char* kUnlumpAdvice =
    "It might be possible to ignore this error. Otherwise, get a fresh copy of the game, or "
    "email the game's author for help.";

class ExtractPipeline;
// The pipeline of this thread's unpack while it has copy workers.
thread_local ExtractPipeline* active_pipeline = nullptr;
// The copies in flight finished and closed in order; one that fails ends the
// program with its error (unless it is ending already).
void finish_copies_in_flight();

// A failed by-number operation on a file that opened ends the program, after
// the copies of earlier lumps, whose own failure comes first as one by one.
void check(int32_t result, int line, const char* caller) {
  if (result == fileOK) return;
  finish_copies_in_flight();
  raise_runtime_error(result, line, kModule, caller);
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool is_digit_or_mark(char c) { return (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'; }

// What LUMPFILES writes: upper-cased, at most 50 of A-Z 0-9 _ - .
bool writable_name(const std::string& upper) {
  if (upper.size() > kMaxLumpName) return false;
  return std::all_of(upper.begin(), upper.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || is_digit_or_mark(c); });
}

// What ISLUMPFILE accepts: lower-cased a-z 0-9 _ - . and space.
bool testable_name(const std::string& lower) {
  return std::all_of(lower.begin(), lower.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || is_digit_or_mark(c) || c == ' ';
  });
}

std::string bit31_text(int32_t length) {
  return std::to_string(static_cast<uint32_t>(length)) + ": lengths above 2147483647 are not allowed";
}

void report_unwritable(const std::string& archive, const std::string& destination, bool show_errors) {
  if (show_errors) {
    const std::string text = "Could not unlump " + destination + " (file not writeable) from " + archive +
                             ". Some game data will be missing.";
    showerror(text.c_str(), false, false);
  } else {
    DEBUG("unlumpfile(" + archive + "): " + destination + " not writable, skipping");
  }
  if (ISFILE(destination)) DEBUG("(file already exists)");
}

void log_cut_short(const std::string& archive, const std::string& destination, int64_t copied,
                   int32_t length) {
  DEBUG("unlumpfile(" + archive + "): " + destination + " is cut short: " + std::to_string(copied) +
        " of " + std::to_string(length) + " bytes present, the rest written as zeros");
}

// The copy of one lump into the open file out, from the archive's current
// position, and its close.
void copy_and_close(int32_t fnum, int32_t out, const std::string& archive, const std::string& destination,
                    int32_t length) {
  // Descriptor to descriptor, not through the streams' buffers.
  int64_t copied = 0;
  check(FILE_COPY_BYTES(fnum, out, length, &copied), __LINE__, "extract_lump");
  if (copied < length) {
    // The archive ends inside this lump: it keeps its declared length, the
    // missing tail as zeros (writing its last byte grows the file with zeros).
    const uint8_t zero = 0;
    check(FILE_PUT(out, length, &zero, 1), __LINE__, "extract_lump");
    log_cut_short(archive, destination, copied, length);
  }
  check(FILE_CLOSE(out), __LINE__, "extract_lump");
}

bool extract_lump(int32_t fnum, const std::string& archive, const std::string& destination,
                  int32_t length, bool show_errors) {
  if (length < 0) {
    report_error(errBug, nullptr, 0, "EXTRACT_LUMP: negative length %d", length);
    return false;
  }
  int32_t out = 0;
  if (OPENFILE(destination, FOR_BINARY | ACCESS_WRITE, out) != fileOK) {
    report_unwritable(archive, destination, show_errors);
    return false;
  }
  copy_and_close(fnum, out, archive, destination, length);
  return true;
}

// ---- Overlapped extraction ---------------------------------------------------
//
// Unpacking a whole game is mostly creating files and filling the page cache,
// which one thread can't do at the speed of a plain file copy. The reading
// thread opens each lump's file through OPENFILE in archive order (so the
// file-open layer, its reports and the listing happen exactly as one by one),
// and a few workers copy the bytes through descriptors of their own. The
// files are closed, and any trouble reported, in archive order. Only lumps
// whose file doesn't exist yet go this way, so when a copy fails fatally the
// files opened after it can be removed: the folder is left as the one-by-one
// extraction would leave it. Any other fatal error first lets the copies in
// flight end, for the same reason. Anything else is extracted one by one
// after the copies in flight are done.

// While workers copy, EXITPROGRAM first lets the copies in flight end, on
// whatever route a fatal error takes (a report, a run-time error, a quit at
// the error screen); the program's own clean-up then finds whole files.
std::mutex exit_guard_mutex;
int exit_guard_users = 0;  // pipelines with workers, on any thread
void (*displaced_exitprogram)(bool, int) = nullptr;

void end_after_copies(bool fadeout, int exitcode);

void guard_exit() {
  std::lock_guard lock(exit_guard_mutex);
  if (exit_guard_users++ == 0 && debug_hooks.EXITPROGRAM != &end_after_copies) {
    displaced_exitprogram = debug_hooks.EXITPROGRAM;
    debug_hooks.EXITPROGRAM = &end_after_copies;
  }
}

void unguard_exit() {
  std::lock_guard lock(exit_guard_mutex);
  if (--exit_guard_users == 0 && debug_hooks.EXITPROGRAM == &end_after_copies)
    debug_hooks.EXITPROGRAM = displaced_exitprogram;
}

constexpr int kCopyWorkers = 2;
constexpr size_t kMaxInFlight = 8;
constexpr size_t kWorkerChunk = size_t{256} << 10;

struct CopyJob {
  std::string path;  // the destination, as opened
  int32_t fnum = 0;  // the destination's file number
  int fd = -1;       // the workers' descriptor of the destination
  off_t from = 0;    // offset of the lump's data in the archive
  int32_t length = 0;
  bool done = false;  // under the pipeline's mutex; the results below are set before it
  int32_t result = fileOK;  // a run-time error number when the copy failed
  int line = 0;             // where the failure was found
  int64_t copied = 0;       // bytes the archive still held
};

// Copies the lump with pread/pwrite; a lump cut short gets its last byte
// written as a zero, which gives it its declared length.
void run_copy(int archive_fd, CopyJob& job, uint8_t* buffer) {
  int64_t done = 0;
  while (done < job.length) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(job.length - done, kWorkerChunk));
    const ssize_t got = ::pread(archive_fd, buffer, want, job.from + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      job.result = fileIOError;
      job.line = __LINE__;
      break;
    }
    if (got == 0) break;
    size_t put = 0;
    while (put < static_cast<size_t>(got)) {
      const ssize_t w = ::pwrite(job.fd, buffer + put, static_cast<size_t>(got) - put,
                                 static_cast<off_t>(done) + static_cast<off_t>(put));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      put += static_cast<size_t>(w);
    }
    done += static_cast<int64_t>(put);
    if (put < static_cast<size_t>(got)) {
      job.result = fileIOError;
      job.line = __LINE__;
      break;
    }
  }
  job.copied = done;
  if (job.result == fileOK && done < job.length) {
    const uint8_t zero = 0;
    ssize_t w;
    do {
      w = ::pwrite(job.fd, &zero, 1, static_cast<off_t>(job.length) - 1);
    } while (w < 0 && errno == EINTR);
    if (w != 1) {
      job.result = fileIOError;
      job.line = __LINE__;
    }
  }
}

class ExtractPipeline {
 public:
  ExtractPipeline(const std::string& archive, int64_t archive_size, bool show_errors)
      : archive_(archive), archive_size_(archive_size), show_errors_(show_errors) {}
  ExtractPipeline(const ExtractPipeline&) = delete;
  ExtractPipeline& operator=(const ExtractPipeline&) = delete;
  ~ExtractPipeline() { finish(); }

  // Extracts the lump of length bytes whose data starts at the archive's
  // current position (0-based offset from) into destination. The same result
  // as extract_lump; the archive's position moves only when the lump was
  // extracted one by one (moved says so).
  bool extract(int32_t fnum, const std::string& destination, int64_t from, int32_t length, bool& moved) {
    moved = false;
    if (!usable() || !fresh(destination)) {
      drain();
      moved = true;
      return extract_lump(fnum, archive_, destination, length, show_errors_);
    }
    // One by one, a single lump file is open at a time: with lumps in flight a
    // number is kept free, so OPENFILE doesn't fail where that would succeed.
    while (!jobs_.empty() && (jobs_.size() >= kMaxInFlight || FREEFILE() == 0)) collect_oldest();
    int32_t out = 0;
    if (OPENFILE(destination, FOR_BINARY | ACCESS_WRITE, out) != fileOK) {
      report_unwritable(archive_, destination, show_errors_);
      return false;
    }
    // The write hook and the write check run now, before any byte lands.
    const uint8_t nothing = 0;
    const int32_t allowed = FILE_PUT(out, kCurrentPos, &nothing, 0);
    const int fd = allowed == fileOK ? ::open(destination.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (allowed != fileOK || fd < 0 || !start_workers()) {
      if (fd >= 0) ::close(fd);
      // One by one after the copies in flight (a refused write is fatal there);
      // this file is newer than they are, should one of them fail.
      ahead_ = destination;
      drain();
      ahead_.clear();
      moved = true;
      copy_and_close(fnum, out, archive_, destination, length);
      return true;
    }
    auto job = std::make_unique<CopyJob>();
    job->path = destination;
    job->fnum = out;
    job->fd = fd;
    job->from = static_cast<off_t>(from);
    job->length = length;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      queue_.push_back(jobs_.back().get());
    }
    work_.notify_one();
    return true;
  }

  // Closes every lump in flight, in order, and stops the workers.
  void finish() {
    drain();
    stop_workers();
    if (archive_fd_ >= 0) ::close(archive_fd_);
    archive_fd_ = -1;
  }

  // The lumps in flight finished and closed in order, as one by one, and the
  // workers stopped. A copy that fails ends the program with its own error
  // (the later lumps' files removed); if the program is ending already
  // (ending), that error is only logged.
  void settle(bool ending) {
    if (ending_) return;
    ending_ = ending;
    drain();
    stop_workers();
  }

 private:
  // The workers' descriptor of the archive, opened on first use; the same
  // length as the open archive, or no overlapping at all. On a single CPU the
  // workers would only take turns with the reader.
  bool usable() {
    if (archive_state_ == 0) {
      archive_state_ = -1;
      cpu_set_t cpus;
      if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2) return false;
      archive_fd_ = ::open(archive_.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st;
      if (archive_fd_ >= 0 && ::fstat(archive_fd_, &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_size == archive_size_) {
        archive_state_ = 1;
      } else if (archive_fd_ >= 0) {
        ::close(archive_fd_);
        archive_fd_ = -1;
      }
    }
    return archive_state_ > 0;
  }

  static bool fresh(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
  }

  bool start_workers() {
    if (!workers_.empty()) return true;
    for (int i = 0; i < kCopyWorkers; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer workers, or none: one by one
      }
    }
    if (workers_.empty()) return false;
    previous_active_ = active_pipeline;
    active_pipeline = this;
    guard_exit();
    return true;
  }

  void stop_workers() {
    if (workers_.empty()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stopping_ = false;
    active_pipeline = previous_active_;
    unguard_exit();
  }

  void work() {
    std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(kWorkerChunk);
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      CopyJob* job = queue_.front();
      queue_.pop_front();
      if (!cancelled_) {
        lock.unlock();
        run_copy(archive_fd_, *job, buffer.get());
        lock.lock();
      }
      job->done = true;
      done_.notify_all();
    }
  }

  void wait_for(CopyJob& job) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&job] { return job.done; });
  }

  void drain() {
    while (!jobs_.empty()) collect_oldest();
  }

  // Finishes the oldest lump in flight as extract_lump would have.
  void collect_oldest() {
    std::unique_ptr<CopyJob> job = std::move(jobs_.front());
    jobs_.pop_front();
    wait_for(*job);
    ::close(job->fd);
    if (job->result != fileOK) return fail(job->result, job->line);
    if (job->copied < job->length) log_cut_short(archive_, job->path, job->copied, job->length);
    const int32_t closed = FILE_CLOSE(job->fnum);
    if (closed != fileOK) fail(closed, __LINE__);
  }

  // A fatal error of the lump just collected: the lumps opened after it were
  // never reached one by one, so their new files go (unclosed, as that lump).
  // Ends the program unless it is already ending.
  void fail(int32_t result, int line) {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    for (const std::unique_ptr<CopyJob>& later : jobs_) {
      wait_for(*later);
      ::close(later->fd);
      ::unlink(later->path.c_str());
    }
    jobs_.clear();
    if (!ahead_.empty()) ::unlink(ahead_.c_str());
    stop_workers();
    if (ending_) {
      DEBUG(runtime_error_message(result, line, kModule, "extract_lump"));
      return;
    }
    raise_runtime_error(result, line, kModule, "extract_lump");
  }

  const std::string& archive_;
  const int64_t archive_size_;
  const bool show_errors_;
  int archive_state_ = 0;  // 0 not tried, 1 open, -1 not usable
  int archive_fd_ = -1;
  std::vector<std::thread> workers_;
  std::deque<std::unique_ptr<CopyJob>> jobs_;  // in flight, in archive order; reader only
  std::string ahead_;  // a new file opened after the jobs in flight, not one of them

  std::mutex mutex_;  // guards the rest, and each job's done
  std::condition_variable work_, done_;
  std::deque<CopyJob*> queue_;  // not yet taken by a worker
  bool stopping_ = false;
  bool cancelled_ = false;  // a fatal error: queued copies are skipped
  bool ending_ = false;     // the program is ending: failures don't raise
  ExtractPipeline* previous_active_ = nullptr;
};

void finish_copies_in_flight() {
  if (active_pipeline) active_pipeline->settle(false);
}

void end_after_copies(bool fadeout, int exitcode) {
  void (*next)(bool, int);
  {
    std::lock_guard lock(exit_guard_mutex);
    next = displaced_exitprogram;
  }
  if (active_pipeline) active_pipeline->settle(true);
  if (next) next(fadeout, exitcode);
}

}  // namespace

// ---- Shared with the other archive readers (formats/lumpreader.h) ----------------

std::string lump_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Without separators only "." and ".." name something other than a file
// inside the folder; "a..b" is a file.
bool lump_name_extractable(const std::string& lower) {
  return LUMP_FILENAME_VALID(lower) && !lower.empty() && lower != "." && lower != "..";
}

uint8_t ArchiveReader::next_byte() {
  uint8_t b = 0;
  int32_t got = 0;
  check(FILE_GET(fnum, kCurrentPos, &b, 1, &got), __LINE__, caller);
  pos = got == 1 ? pos + 1 : size;  // a file cut short under us ends the pass
  return b;
}

std::string ArchiveReader::read_name(uint8_t& c, size_t limit) {
  std::string name;
  while (name.size() < limit && !at_end() && c != 0) {
    name += static_cast<char>(c);
    c = next_byte();
  }
  return name;
}

void ArchiveReader::skip(int64_t n) {
  pos += n;
  if (pos < size) check(FILE_SEEK(fnum, pos + 1), __LINE__, caller);
}

int64_t archive_length(int32_t fnum, const char* caller) {
  const int64_t length = FILE_LOF(fnum);
  if (length < 0) raise_runtime_error(rteFileIO, __LINE__, kModule, caller);
  return length;
}

std::string LUMPFILES(const std::vector<std::string>& names, const std::string& archive,
                      const std::string& source) {
  int32_t out = 0;
  if (OPENFILE(archive, FOR_BINARY | ACCESS_WRITE, out) != fileOK) {
    const std::string text = "Could not write to destination file " + archive;
    DEBUG("lumpfiles: " + text);
    return text;
  }
  std::vector<uint8_t> buffer(kLumpingChunk);
  int64_t total = 0;
  std::string result;
  for (const std::string& entry : names) {
    const std::string name = upper_ascii(entry);
    if (!writable_name(name)) {
      DEBUG("lumpfiles: bad lump name '" + name + "'. Ignoring and continuing");
      continue;
    }
    int32_t in = 0;
    if (OPENFILE(source + entry, FOR_BINARY | ACCESS_READ, in) != fileOK) {
      result = "Failed to open " + source + name + " for lumping";
      break;
    }
    const int64_t length = archive_length(in, __func__);
    if (length > INT32_MAX) {
      check(FILE_CLOSE(in), __LINE__, __func__);
      result = "Failed to lump " + source + name + ": larger than 2147483647 bytes";
      break;
    }
    const uint32_t L = static_cast<uint32_t>(length);
    std::string header = name;
    header += '\0';
    header += static_cast<char>((L >> 16) & 0xFF);
    header += static_cast<char>((L >> 24) & 0xFF);
    header += static_cast<char>(L & 0xFF);
    header += static_cast<char>((L >> 8) & 0xFF);
    check(FILE_PUT(out, kCurrentPos, header), __LINE__, __func__);
    // A source that turns out shorter than its length leaves the archive
    // short, which the position check below reports.
    for (int64_t left = length; left > 0;) {
      const int32_t want = static_cast<int32_t>(std::min(left, kLumpingChunk));
      int32_t got = 0;
      check(FILE_GET(in, kCurrentPos, buffer.data(), want, &got), __LINE__, __func__);
      if (got > 0) check(FILE_PUT(out, kCurrentPos, buffer.data(), got), __LINE__, __func__);
      if (got < want) break;
      left -= want;
    }
    check(FILE_CLOSE(in), __LINE__, __func__);
    total += static_cast<int64_t>(name.size()) + 5 + length;
  }
  const int64_t position = FILE_POS(out);
  if (position - 1 != total)
    result = "lumpfiles failed: Tried to write " + std::to_string(total) + " bytes, but actually wrote " +
             std::to_string(position - 1);
  check(FILE_CLOSE(out), __LINE__, __func__);
  return result;
}

void FIXLUMPORDER(std::vector<std::string>& names) {
  const int32_t browse = A_FINDCASEI(names, "browse.txt");
  if (browse >= 0) std::swap(names[browse], names[0]);
  const int32_t archinym = A_FINDCASEI(names, "archinym.lmp");
  if (archinym >= 0 && names.size() > 1) std::swap(names[archinym], names[1]);
  std::erase_if(names, [](const std::string& name) {
    return name.size() >= 4 && lump_lower(name.substr(name.size() - 4)) == ".tmp";
  });
}

std::string UNLUMPFILE_INTERNAL(const std::string& archive, const std::string& mask,
                                std::string& destination, bool show_errors, bool verbose) {
  int32_t fnum = 0;
  if (OPENFILE(archive, FOR_BINARY | ACCESS_READ, fnum) != fileOK) return "Can't open file";
  ArchiveReader in{fnum, archive_length(fnum, __func__), __func__};
  destination = ADD_TRAILING_SLASH(destination);
  const std::string lmask = lump_lower(mask);
  const bool single = !mask.empty() && mask.find_first_of("*?") == std::string::npos;

  ExtractPipeline pipeline(archive, in.size, show_errors);
  std::string result;
  uint8_t c = in.at_end() ? 0 : in.next_byte();
  while (!in.at_end()) {
    const std::string name = in.read_name(c);
    if (name.empty() || name.size() > kMaxLumpName) {
      result = "lump name length not in range 1--50: '" + name + "' @ " + std::to_string(in.pos + 1);
      break;
    }
    const std::string lname = lump_lower(name);
    if (!lump_name_extractable(lname)) {
      result = "unallowable lump name '" + lname + "'";
      break;
    }
    if (!in.at_end()) {
      if (in.remaining() < 4) {
        // Like a name with no length after it: nothing to extract.
        DEBUG("unlumpfile(" + archive + "): the length of lump '" + lname +
              "' is cut short at the end; ignored");
        break;
      }
      const int32_t L = READ_LUMP_SIZE(fnum);
      in.pos += 4;
      if (L < 0) {
        result = "bad lump size " + bit31_text(L);
        break;
      }
      if (L > in.size) {
        result = "bad lump size " + std::to_string(L) + " exceeds source size " + std::to_string(in.size) +
                 " (maybe the file is cut short)";
        break;
      }
      if (verbose) {
        std::string line = "lump '" + name + "'\t at " + std::to_string(in.pos + 1) + "\t len " + std::to_string(L);
        if (lname != name) line += "\t (renamed to '" + lname + "')";
        line += "\n";
        std::fputs(line.c_str(), stdout);
      }
      bool moved = false;
      if (MATCHMASK(lname, lmask)) {
        if (single) {
          extract_lump(fnum, archive, destination + lname, L, show_errors);
          break;
        }
        // moved: the lump was copied through the archive's own position.
        const bool extracted = pipeline.extract(fnum, destination + lname, in.pos, L, moved);
        moved = moved && extracted;
      }
      if (moved)
        in.pos += L;  // the copy read them (or reached the end)
      else
        in.skip(L);
    }
    if (!in.at_end()) c = in.next_byte();
  }
  pipeline.finish();
  check(FILE_CLOSE(fnum), __LINE__, __func__);
  return result;
}

void UNLUMPFILE(const std::string& archive, const std::string& mask, std::string& destination,
                bool show_errors, bool verbose) {
  const std::string why = UNLUMPFILE_INTERNAL(archive, mask, destination, show_errors, verbose);
  if (why.empty()) return;
  std::string text = archive + " appears to be corrupt: " + why;
  if (show_errors) {
    text += "\n";
    text += kUnlumpAdvice;
    showerror(text.c_str(), false, false);
  } else {
    DEBUG(text);
  }
}

void UNLUMP(const std::string& archive, std::string& destination, bool show_errors, bool verbose) {
  UNLUMPFILE(archive, "", destination, show_errors, verbose);
}

bool EXTRACT_LUMP(int32_t fnum, const std::string& archive, const std::string& destination,
                  int32_t length, bool show_errors) {
  return extract_lump(fnum, archive, destination, length, show_errors);
}

int32_t READ_LUMP_SIZE(int32_t fnum) {
  uint8_t b[4] = {0, 0, 0, 0};
  check(FILE_GET(fnum, kCurrentPos, b, 4), __LINE__, __func__);
  return static_cast<int32_t>(uint32_t{b[0]} << 16 | uint32_t{b[1]} << 24 | uint32_t{b[2]} |
                              uint32_t{b[3]} << 8);
}

bool ISLUMPFILE(const std::string& archive, const std::string& mask) {
  int32_t fnum = 0;
  if (OPENFILE(archive, FOR_BINARY | ACCESS_READ, fnum) != fileOK) {
    DEBUG("islumpfile: Can't open " + archive);
    return false;
  }
  ArchiveReader in{fnum, archive_length(fnum, __func__), __func__};
  const std::string lmask = lump_lower(mask);
  bool found = false;
  uint8_t c = in.at_end() ? 0 : in.next_byte();
  while (!in.at_end()) {
    const std::string name = in.read_name(c);
    if (name.size() > kMaxLumpName) {
      DEBUG("islumpfile: corrupt lump file " + archive + " : lump name too long: '" + name + "'");
      break;
    }
    const std::string lname = lump_lower(name);
    if (!testable_name(lname)) {
      DEBUG("corrupt lump file " + archive + " : unallowable lump name '" + lname + "'");
      break;
    }
    if (in.remaining() < 4) break;  // no length (or only part of one): the end
    const int32_t L = READ_LUMP_SIZE(fnum);
    in.pos += 4;
    if (L < 0 || L > in.size) {
      DEBUG(archive + ": corrupt lump size " +
            (L < 0 ? bit31_text(L) : std::to_string(L) + " exceeds source size " + std::to_string(in.size)));
      break;
    }
    if (MATCHMASK(lname, lmask)) {
      found = true;
      break;
    }
    in.skip(L);
    if (!in.at_end()) c = in.next_byte();
  }
  check(FILE_CLOSE(fnum), __LINE__, __func__);
  return found;
}

void COPYLUMP(const std::string& game, const std::string& lump, std::string& destination,
              bool ignore_missing) {
  destination = ADD_TRAILING_SLASH(destination);
  if (!ISDIR(game)) {
    UNLUMPFILE(game, lump, destination, !ignore_missing, false);
    return;
  }
  const std::string folder = TRIM_TRAILING_SLASHES(game);
  std::string found = folder + SLASH + lump;
  if (lump.find_first_of("*?") != std::string::npos) {
    // A mask takes the first matching file of the folder.
    std::vector<std::string> matches;
    FINDFILES(folder, lump, FT_FILE, true, matches);
    if (!matches.empty()) found = folder + SLASH + matches[0];
  } else {
    found = FIND_FILE_ANYCASE(found, FT_FILE);
  }
  if (!ignore_missing || REAL_ISFILE(found))
    WRITEABLECOPYFILE(found, destination + lump_lower(TRIMPATH(found)));
}

bool MATCHMASK(const std::string& name, const std::string& mask) {
  if (mask.empty()) return true;
  const size_t n = name.size(), m = mask.size();
  size_t i = 0, j = 0;
  while (j < m && mask[j] != '*' && i < n) {
    if (mask[j] != '?' && mask[j] != name[i]) return false;
    ++i;
    ++j;
  }
  if (i < n && j >= m) return false;
  // A "*" followed by more mask takes at least one character; on a mismatch
  // the last "*" takes one more and matching resumes after it.
  size_t star = 0, resume = 0;
  while (i < n) {
    if (j < m && mask[j] == '*') {
      ++j;
      if (j >= m) return true;
      ++i;
      star = j;
      resume = i;
    } else if (j < m && (mask[j] == '?' || mask[j] == name[i])) {
      ++i;
      ++j;
    } else {
      j = star;
      ++resume;
      i = resume;
    }
  }
  while (j < m && mask[j] == '*') ++j;
  return j >= m;
}
