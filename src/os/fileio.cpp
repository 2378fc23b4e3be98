#include "os/fileio.h"

#include "util/encodings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::recursive_mutex file_table_mutex;

namespace {

// The direction of the last transfer on the stream: an update stream needs a
// positioning call between a write and a read.
enum LastOp { opNone, opRead, opWrite };

struct OpenFile {
  std::FILE* stream = nullptr;
  bool can_read = false;
  bool can_write = false;
  bool append = false;  // every write goes to the end
  LastOp last = opNone;
  FileCloseHook on_close = nullptr;
  FileWriteHook on_write = nullptr;
  int unit = 1;             // bytes of a text unit: 1, or 2 / 4 for a UTF-16 / UTF-32 sequential file
  bool big_endian = false;  // of those units, as a byte-order mark read said
};

// Slot 0 is never used. Guarded by file_table_mutex.
std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> files;

OpenFile* find(int32_t fnum) {
  if (fnum < 1 || fnum > kMaxFileNumber) return nullptr;
  return files[fnum].get();
}

// Reasons that mean the path itself can't be opened (missing or refused).
bool is_refusal(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: case EACCES: case EPERM: case EROFS: case EISDIR:
    case ELOOP: case ENAMETOOLONG: case ETXTBSY: case ENXIO: case ENODEV:
      return true;
    default:
      return false;
  }
}

int32_t open_failure(int err) {
  errno = err;
  return is_refusal(err) ? fileNotFound : fileError;
}

// Readies the stream for a transfer in direction op.
bool prepare(OpenFile& f, LastOp op) {
  if (f.last != opNone && f.last != op && fseeko(f.stream, 0, SEEK_CUR) != 0) return false;
  f.last = op;
  return true;
}

bool seek_to(OpenFile& f, int64_t pos) {
  if (fseeko(f.stream, static_cast<off_t>(pos - 1), SEEK_SET) != 0) return false;
  f.last = opNone;
  return true;
}

// A position argument: 1-based, or kCurrentPos / 0 for the current position.
bool valid_pos(int64_t pos) { return pos >= 1 || pos == kCurrentPos || pos == 0; }

// The stream of a fresh open. fopen opens the modes it has letters for with
// one open call; read-write with create has none and goes through open and
// fdopen (which adds an fcntl). On failure errno keeps the reason.
std::FILE* open_stream(const std::string& path, int oflags) {
  switch (oflags) {
    case O_RDONLY: return std::fopen(path.c_str(), "rbe");
    case O_WRONLY | O_CREAT | O_TRUNC: return std::fopen(path.c_str(), "wbe");
    case O_WRONLY | O_CREAT | O_APPEND: return std::fopen(path.c_str(), "abe");
    default: break;
  }
  int fd = ::open(path.c_str(), oflags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, (oflags & O_ACCMODE) == O_RDWR ? "r+b" : "rb");
  if (!stream) {
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return stream;
}

// The bulk copy's buffer, one per thread, made on first use.
constexpr size_t kCopyChunk = size_t{256} << 10;
uint8_t* copy_buffer() {
  thread_local std::unique_ptr<uint8_t[]> buffer;
  if (!buffer) buffer = std::make_unique_for_overwrite<uint8_t[]>(kCopyChunk);
  return buffer.get();
}

// Writes n bytes at offset at (or at the end when append); the bytes written,
// fewer than n when the system refused the rest (errno says why).
size_t write_all(int fd, const uint8_t* p, size_t n, off_t at, bool append) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = append ? ::write(fd, p + done, n - done)
                       : ::pwrite(fd, p + done, n - done, at + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  return done;
}

// ---- UTF-16 and UTF-32 text -------------------------------------------------

constexpr uint32_t kReplacement = 0xFFFD;

void put_unit(std::string& out, uint32_t u, int unit) {
  for (int i = 0; i < unit; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// The units of UTF-8 text; a byte that starts no well-formed sequence is U+FFFD.
std::string encode_units(const uint8_t* p, size_t n, int unit) {
  std::string out;
  out.reserve(n * static_cast<size_t>(unit));
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    uint32_t cp = kReplacement;
    size_t len = 1;
    const size_t want = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (want == 1) {
      cp = b;
    } else if (want > 1 && i + want <= n) {
      uint32_t v = b & (0x7F >> want);
      bool ok = true;
      for (size_t k = 1; k < want && ok; ++k) {
        ok = (p[i + k] & 0xC0) == 0x80;
        v = (v << 6) | (p[i + k] & 0x3F);
      }
      static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && v >= kLeast[want] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = want;
      }
    }
    i += len;
    if (unit == 2 && cp > 0xFFFF) {
      put_unit(out, 0xD800 + ((cp - 0x10000) >> 10), 2);
      put_unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), 2);
    } else {
      put_unit(out, cp, unit);
    }
  }
  return out;
}

// The next unit of an encoded file; false at the end (a partial unit there is dropped).
bool get_unit(const OpenFile& f, uint32_t& u) {
  uint8_t b[4];
  if (std::fread(b, 1, static_cast<size_t>(f.unit), f.stream) != static_cast<size_t>(f.unit)) return false;
  u = 0;
  for (int i = 0; i < f.unit; ++i) u |= uint32_t{b[f.big_endian ? i : f.unit - 1 - i]} << (8 * (f.unit - 1 - i));
  return true;
}

void unget_unit(const OpenFile& f) { fseeko(f.stream, -static_cast<off_t>(f.unit), SEEK_CUR); }

// FILE_LINE_INPUT of a UTF-16 or UTF-32 file.
int32_t encoded_line(OpenFile& f, std::string& line) {
  if (ftello(f.stream) == 0) {
    uint32_t mark;
    if (get_unit(f, mark)) {
      const uint32_t swapped = f.unit == 2 ? 0xFFFE : 0xFFFE0000;
      if (mark == swapped) f.big_endian = !f.big_endian;
      if (mark != 0xFEFF && mark != swapped) unget_unit(f);
    }
  }
  bool any = false;
  uint32_t u;
  while (get_unit(f, u)) {
    any = true;
    if (u == '\n') break;
    if (u == '\r') {
      uint32_t next;
      if (get_unit(f, next) && next != '\n') unget_unit(f);
      break;
    }
    uint32_t cp = u;
    if (f.unit == 2 && u >= 0xD800 && u <= 0xDBFF) {
      uint32_t low;
      if (get_unit(f, low) && low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      } else {
        if (!std::feof(f.stream)) unget_unit(f);
        cp = kReplacement;
      }
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    char bytes[4];
    line.append(bytes, static_cast<size_t>(utf8_encode(bytes, cp)));
  }
  const bool failed = std::ferror(f.stream);
  std::clearerr(f.stream);
  if (failed) return fileIOError;
  return any ? fileOK : fileEndOfFile;
}

FileIdentity identity_of(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.mtime_sec = static_cast<int64_t>(st.st_mtim.tv_sec);
  id.mtime_nsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return id;
}

int64_t length_of(OpenFile& f) {
  if (f.last == opWrite && std::fflush(f.stream) != 0) return -1;
  struct stat st;
  if (fstat(fileno(f.stream), &st) != 0) return -1;
  return st.st_size;
}

}  // namespace

int32_t FREEFILE() {
  std::lock_guard lock(file_table_mutex);
  for (int32_t fnum = 1; fnum <= kMaxFileNumber; ++fnum)
    if (!files[fnum]) return fnum;
  return 0;
}

int32_t FILE_OPEN(int32_t fnum, const std::string& path, FileMode mode, FileAccess access,
                  FileCloseHook on_close, FileWriteHook on_write, FileEncoding encoding) {
  std::lock_guard lock(file_table_mutex);
  if (fnum < 1 || fnum > kMaxFileNumber || files[fnum] || path.empty()) return fileError;

  int oflags;
  bool fallback_to_read = false;
  if (access == faRead) {
    oflags = O_RDONLY;
  } else if (mode == fmBinary) {
    if (access == faWrite) {
      oflags = O_WRONLY | O_CREAT | O_TRUNC;
    } else {
      oflags = O_RDWR | O_CREAT;
      fallback_to_read = access == faAny;
    }
  } else if (access != faDefault) {
    return fileError;  // sequential files have no access choice but read only
  } else if (mode == fmInput) {
    oflags = O_RDONLY;
  } else if (mode == fmOutput) {
    oflags = O_WRONLY | O_CREAT | O_TRUNC;
  } else if (mode == fmAppend) {
    oflags = O_WRONLY | O_CREAT | O_APPEND;
  } else {
    return fileError;
  }

  std::FILE* stream = open_stream(path, oflags);
  if (!stream && fallback_to_read && (errno == EACCES || errno == EPERM || errno == EROFS ||
                                      errno == ETXTBSY)) {
    oflags = O_RDONLY;
    stream = open_stream(path, oflags);
  }
  if (!stream) return open_failure(errno);

  // Folders open on this system, read only, but can't be read as files; any
  // other open of one fails by itself (EISDIR).
  int err = 0;
  if ((oflags & O_ACCMODE) == O_RDONLY) {
    struct stat st;
    err = fstat(fileno(stream), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  }
  if (err == 0 && mode == fmAppend && fseeko(stream, 0, SEEK_END) != 0) err = errno;
  if (err != 0) {
    std::fclose(stream);
    return open_failure(err);
  }

  auto f = std::make_unique<OpenFile>();
  int accmode = oflags & O_ACCMODE;
  f->stream = stream;
  f->can_read = accmode != O_WRONLY;
  f->can_write = accmode != O_RDONLY;
  f->append = (oflags & O_APPEND) != 0;
  f->on_close = on_close;
  f->on_write = on_write;
  if (mode != fmBinary && encoding != feBytes) {
    f->unit = encoding == feUtf16 ? 2 : 4;
    const bool mark = mode == fmOutput || (mode == fmAppend && ftello(stream) == 0);
    if (mark) {
      std::string bom;
      put_unit(bom, 0xFEFF, f->unit);
      if (std::fwrite(bom.data(), 1, bom.size(), stream) != bom.size()) {
        err = errno;
        std::fclose(stream);
        return open_failure(err);
      }
      f->last = opWrite;
    }
  }
  files[fnum] = std::move(f);
  return fileOK;
}

int32_t FILE_CLOSE(int32_t fnum) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f) return fileError;
  // Flushed before the hook, so whoever the hook tells about the file finds it complete.
  int32_t result = std::fflush(f->stream) == 0 ? fileOK : fileIOError;
  if (f->on_close) {
    int32_t hooked = f->on_close(fnum);
    if (hooked != fileOK) result = hooked;
  }
  if (std::fclose(f->stream) != 0 && result == fileOK) result = fileIOError;
  files[fnum].reset();
  return result;
}

int32_t FILE_GET(int32_t fnum, int64_t pos, void* buf, int32_t n, int32_t* nread) {
  if (nread) *nread = 0;
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f || !f->can_read || n < 0 || (n > 0 && !buf) || !valid_pos(pos)) return fileError;
  if (pos >= 1 ? !seek_to(*f, pos) : !prepare(*f, opRead)) return fileIOError;
  f->last = opRead;
  size_t got = std::fread(buf, 1, static_cast<size_t>(n), f->stream);
  if (nread) *nread = static_cast<int32_t>(got);
  if (got < static_cast<size_t>(n)) {
    bool failed = std::ferror(f->stream);
    std::clearerr(f->stream);  // so a file that grows later can be read on
    if (failed) return fileIOError;
  }
  return fileOK;
}

int32_t FILE_PUT(int32_t fnum, int64_t pos, const void* buf, int32_t n) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f) return fileError;
  if (f->on_write) {
    int32_t refused = f->on_write(fnum);
    if (refused != fileOK) return refused;
  }
  if (!f->can_write || n < 0 || (n > 0 && !buf) || !valid_pos(pos)) return fileError;
  if (pos >= 1 ? !seek_to(*f, pos) : !prepare(*f, opWrite)) return fileIOError;
  f->last = opWrite;
  if (f->unit > 1) {
    const std::string units = encode_units(static_cast<const uint8_t*>(buf), static_cast<size_t>(n), f->unit);
    if (std::fwrite(units.data(), 1, units.size(), f->stream) != units.size()) {
      std::clearerr(f->stream);
      return fileIOError;
    }
    return fileOK;
  }
  if (std::fwrite(buf, 1, static_cast<size_t>(n), f->stream) != static_cast<size_t>(n)) {
    std::clearerr(f->stream);
    return fileIOError;
  }
  return fileOK;
}

int32_t FILE_PUT(int32_t fnum, int64_t pos, std::string_view bytes) {
  if (bytes.size() > INT32_MAX) return fileError;
  return FILE_PUT(fnum, pos, bytes.data(), static_cast<int32_t>(bytes.size()));
}

int32_t FILE_COPY_BYTES(int32_t from_fnum, int32_t to_fnum, int64_t n, int64_t* ncopied) {
  if (ncopied) *ncopied = 0;
  std::lock_guard lock(file_table_mutex);
  OpenFile* from = find(from_fnum);
  OpenFile* to = find(to_fnum);
  if (!from || !to || from == to || !from->can_read || n < 0) return fileError;
  if (to->on_write) {
    int32_t refused = to->on_write(to_fnum);
    if (refused != fileOK) return refused;
  }
  if (!to->can_write) return fileError;

  // The descriptors are used directly. The destination's pending writes go
  // out first (an append file takes them before the copy), and a destination
  // that can be read drops its read buffer, which the copy may overwrite. The
  // source's read buffer stays valid, and its pending writes all lie before
  // its position.
  if ((to->can_read || to->last == opWrite) && std::fflush(to->stream) != 0) return fileIOError;
  const off_t src = ftello(from->stream);
  const off_t dst = ftello(to->stream);
  if (src < 0 || dst < 0) return fileIOError;

  const int in = fileno(from->stream);
  const int out = fileno(to->stream);
  uint8_t* buf = copy_buffer();
  int32_t result = fileOK;
  int64_t done = 0;
  while (done < n) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(n - done, kCopyChunk));
    ssize_t got = ::pread(in, buf, want, src + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result = fileIOError;
    if (got <= 0) break;
    const size_t put =
        write_all(out, buf, static_cast<size_t>(got), dst + static_cast<off_t>(done), to->append);
    done += static_cast<int64_t>(put);
    if (put < static_cast<size_t>(got)) {
      result = fileIOError;
      break;
    }
  }
  if (ncopied) *ncopied = done;

  // Both streams take up their new positions.
  if (fseeko(from->stream, src + static_cast<off_t>(done), SEEK_SET) != 0) result = fileIOError;
  from->last = opNone;
  const int moved = to->append ? fseeko(to->stream, 0, SEEK_END)
                               : fseeko(to->stream, dst + static_cast<off_t>(done), SEEK_SET);
  if (moved != 0) result = fileIOError;
  to->last = opNone;
  return result;
}

int32_t FILE_LINE_INPUT(int32_t fnum, std::string& line) {
  line.clear();
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f || !f->can_read) return fileError;
  if (!prepare(*f, opRead)) return fileIOError;
  if (f->unit > 1) return encoded_line(*f, line);
  std::FILE* s = f->stream;
  bool any = false;
  int c;
  while ((c = getc(s)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      int next = getc(s);
      if (next != '\n' && next != EOF) ungetc(next, s);
      break;
    }
    line += static_cast<char>(c);
  }
  bool failed = std::ferror(s);
  std::clearerr(s);
  if (failed) return fileIOError;
  return any ? fileOK : fileEndOfFile;
}

bool FILE_EOF(int32_t fnum) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f) return true;
  off_t pos = ftello(f->stream);
  int64_t len = length_of(*f);
  return pos < 0 || len < 0 || pos >= len;
}

int64_t FILE_LOF(int32_t fnum) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  return f ? length_of(*f) : -1;
}

bool file_identity(int32_t fnum, FileIdentity& id) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f || (f->last == opWrite && std::fflush(f->stream) != 0)) return false;
  struct stat st;
  if (fstat(fileno(f->stream), &st) != 0) return false;
  id = identity_of(st);
  return true;
}

bool path_identity(const std::string& path, FileIdentity& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  id = identity_of(st);
  return true;
}

int32_t FILE_SEEK(int32_t fnum, int64_t pos) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f || pos < 1) return fileError;
  return seek_to(*f, pos) ? fileOK : fileIOError;
}

int64_t FILE_POS(int32_t fnum) {
  int64_t loc = FILE_LOC(fnum);
  return loc < 0 ? -1 : loc + 1;
}

int64_t FILE_LOC(int32_t fnum) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f) return -1;
  off_t pos = ftello(f->stream);
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int32_t FILE_FLUSH(int32_t fnum) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f) return fileError;
  if (f->last != opWrite) return fileOK;  // nothing buffered to write; keeps read buffers
  return std::fflush(f->stream) == 0 ? fileOK : fileIOError;
}

int32_t FILE_FORGET_BUFFER(int32_t fnum) {
  std::lock_guard lock(file_table_mutex);
  OpenFile* f = find(fnum);
  if (!f) return fileError;
  if (std::fflush(f->stream) != 0) return fileIOError;
  // A seek may be served from the read buffer, so the stream is replaced by a
  // fresh one on the same open file.
  const int fd = ::fcntl(fileno(f->stream), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return fileIOError;
  const char* mode = f->append ? (f->can_read ? "a+b" : "ab") : f->can_write ? (f->can_read ? "r+b" : "wb") : "rb";
  std::FILE* fresh = fdopen(fd, mode);
  if (!fresh) {
    ::close(fd);
    return fileIOError;
  }
  std::fclose(f->stream);
  f->stream = fresh;
  f->last = opNone;
  return fseeko(fresh, 0, f->append ? SEEK_END : SEEK_SET) == 0 ? fileOK : fileIOError;
}
