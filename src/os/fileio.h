// The by-number file table: files open under the numbers 1 to 255 and the
// ordinary operations on them. Positions are 1-based (the first byte is 1).
// Files are opened through the file-open layer (OPENFILE, os/filelayer.h).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// Results of the operations: 0 or a run-time error number (util/startup.h).
enum FileResult : int32_t {
  fileOK = 0,
  fileError = 1,       // illegal call (bad number, not open, wrong mode, bad position)
                       // or an open that the system failed for another reason
  fileNotFound = 2,    // could not be opened: missing, or refused by the system
  fileIOError = 3,     // a read, write, seek, flush or close failed in the system
  fileEndOfFile = 17,  // FILE_LINE_INPUT found nothing left
};

inline constexpr int32_t kMaxFileNumber = 255;
// Position argument meaning "at the current position" (0 means the same).
inline constexpr int64_t kCurrentPos = -1;

// How a file is opened.
enum FileMode : int32_t {
  fmBinary,  // bytes at positions; access below
  fmInput,   // sequential reading; must exist
  fmOutput,  // sequential writing; created or truncated
  fmAppend,  // sequential writing at the end; created if missing
};
enum FileAccess : int32_t {
  faDefault,    // the mode's own: binary reads and writes (created if missing)
  faAny,        // binary: read and write, else read only when the file refuses writing
  faRead,       // read only; must exist (any mode)
  faWrite,      // binary: write only; created or truncated
  faReadWrite,  // binary: the same as faDefault
};

// The text encoding of a sequential file (a binary file's bytes are as they
// are). UTF-16 and UTF-32 files hold little-endian units: FILE_PUT takes
// UTF-8 and writes units (malformed bytes as U+FFFD), an output file starts
// with a byte-order mark and so does an append file that was empty;
// FILE_LINE_INPUT gives UTF-8, skipping a byte-order mark at the file's start
// (a big-endian one makes the file's units big-endian).
enum FileEncoding : int32_t {
  feBytes,  // ASCII or UTF-8: bytes as they are
  feUtf16,
  feUtf32,
};

// Attachment points of the file-open layer. Both run with file_table_mutex held.
// Runs before a real close (after the file's buffers were flushed); non-zero
// makes the close report that result. The file is closed either way.
using FileCloseHook = int32_t (*)(int32_t fnum);
// Runs before every write to the file; non-zero refuses the write with that result.
using FileWriteHook = int32_t (*)(int32_t fnum);

// The table's lock. Every operation takes it; a caller holds it from FREEFILE
// until its FILE_OPEN, so the number stays free. Recursive, so the hooks and
// their reports may use the table.
extern std::recursive_mutex file_table_mutex;

// The lowest free number 1..255; 0 when all are in use.
int32_t FREEFILE();
// Opens path under the free number fnum. On failure errno keeps the system's reason.
int32_t FILE_OPEN(int32_t fnum, const std::string& path, FileMode mode, FileAccess access,
                  FileCloseHook on_close = nullptr, FileWriteHook on_write = nullptr,
                  FileEncoding encoding = feBytes);
// Flushes, runs the close hook and closes; the number is free afterwards.
int32_t FILE_CLOSE(int32_t fnum);

// Reads up to n bytes at pos (1-based, or kCurrentPos) into buf. Fewer bytes
// near the end of the file is no error: *nread (when given) says how many; the
// rest of buf is untouched.
int32_t FILE_GET(int32_t fnum, int64_t pos, void* buf, int32_t n, int32_t* nread = nullptr);
// Writes n bytes at pos (1-based, or kCurrentPos); a position past the end
// grows the file with zero bytes. Append files always write at the end.
int32_t FILE_PUT(int32_t fnum, int64_t pos, const void* buf, int32_t n);
int32_t FILE_PUT(int32_t fnum, int64_t pos, std::string_view bytes);
// Copies up to n bytes from the current position of from_fnum to the current
// position of to_fnum, as FILE_GET and FILE_PUT in turn would, but between the
// descriptors, not through the streams. Stopping at the end of the source is
// no error: *ncopied (when given) says how many bytes were written, also after
// a failure. Both positions advance by that. to_fnum's write hook runs once
// first; the two numbers must differ.
int32_t FILE_COPY_BYTES(int32_t from_fnum, int32_t to_fnum, int64_t n, int64_t* ncopied = nullptr);
// Reads one line ended by LF, CR or CR LF (the end is dropped); a last line
// without an end counts. fileEndOfFile with an empty line when nothing is left.
int32_t FILE_LINE_INPUT(int32_t fnum, std::string& line);

// The position is at or past the end (true for a number that is not open).
bool FILE_EOF(int32_t fnum);
// Length in bytes, pending writes included; -1 when not open.
int64_t FILE_LOF(int32_t fnum);
// Moves to the 1-based position pos (past the end is allowed).
int32_t FILE_SEEK(int32_t fnum, int64_t pos);
// The 1-based position of the next byte; -1 when not open.
int64_t FILE_POS(int32_t fnum);
// Bytes before the current position (the position of the last byte read or
// written); -1 when not open.
int64_t FILE_LOC(int32_t fnum);
// Writes buffered data to the system.
int32_t FILE_FLUSH(int32_t fnum);
// Writes buffered data and forgets the bytes read ahead, so that the next read
// comes from the file even where it was rewritten in place; the stream is
// left at position 1 (an append stream at its end).
int32_t FILE_FORGET_BUFFER(int32_t fnum);

// What tells one version of a file on disk from another: its device and inode,
// its length and its modification time to the nanosecond.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the open file fnum, its pending writes flushed first; false
// when it isn't open or the system fails.
bool file_identity(int32_t fnum, FileIdentity& id);
// The identity of the file at path (symbolic links followed); false when there
// is none.
bool path_identity(const std::string& path, FileIdentity& id);
