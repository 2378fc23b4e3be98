/*
 * Reads and writes whole files, BSAVE-style array files and single fields of open file numbers,
 * and hashes files with SHA-1, on top of the by-number calls such as FILE_GET and FILE_PUT. The
 * whole-file savers pass through save_through_temp, while the field writers change the open file
 * in place. Failure is handled in two tiers: a file that won't open gives an empty, zero or false
 * result, an error message or a FATALERROR, whereas a failed read, seek or close on an open file
 * goes to raise_runtime_error. Positions are 1-based, so byte offset n is position n + 1.
 */
#include "os/filehelpers.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/encodings.h"
#include "util/lists.h"
#include "util/startup.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

constexpr const char* kModule = "filehelpers";

constexpr uint8_t kBsaveMagic = 0xFD;
constexpr int32_t kBsaveHeaderSize = 7;
constexpr int32_t kBsaveMaxLength = 0x7FFF;

// A failed by-number operation on a file that opened ends the program.
#define CHECKED(call)                                                         \
  do {                                                                        \
    int32_t checked_result_ = (call);                                         \
    if (checked_result_ != fileOK)                                            \
      raise_runtime_error(checked_result_, __LINE__, kModule, __func__);      \
  } while (0)

// The position argument of the field helpers: -1 and 0 are the current
// position, below -1 means no access at all.
bool skip_position(int64_t position) { return position < -1; }
// Maps both "current position" spellings to kCurrentPos. Callers test skip_position first, since a
// value below -1 would also come out as the current position here.
int64_t file_position(int64_t position) { return position <= 0 ? kCurrentPos : position; }

// Reads up to n bytes at pos into buf (zeroed first); the bytes present.
int32_t get_bytes(int32_t fnum, int64_t pos, void* buf, int32_t n, const char* caller, int line) {
  // Zeroing first means a short read at the end of the file leaves zeros, not stack garbage, in
  // the missing bytes. READBYTE and READSHORT rely on this and ignore the count, so past the end
  // they answer 0.
  std::fill_n(static_cast<uint8_t*>(buf), n, uint8_t{0});
  int32_t got = 0;
  int32_t result = FILE_GET(fnum, pos, buf, n, &got);
  // The caller's function name and line are passed on so that the report points at the helper that
  // asked for the bytes, not at this shared routine.
  if (result != fileOK) raise_runtime_error(result, line, kModule, caller);
  return got;
}

void put_bytes(int32_t fnum, int64_t pos, const void* buf, int32_t n, const char* caller, int line) {
  int32_t result = FILE_PUT(fnum, pos, buf, n);
  if (result != fileOK) raise_runtime_error(result, line, kModule, caller);
}

void put_short(int32_t fnum, int64_t pos, int32_t value, const char* caller, int line) {
  // Low byte first, whatever the host's byte order. Only the low 16 bits survive: -2 is stored as
  // FE FF, and 65537 as 01 00.
  uint8_t b[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
  put_bytes(fnum, pos, b, 2, caller, line);
}

// The cast through int16_t restores the sign: FE FF gives 0xFFFE, which becomes -2. Values from
// 32768 to 65535 therefore come back negative.
int32_t short_at(const uint8_t* b) { return static_cast<int16_t>(b[0] | (b[1] << 8)); }

// Reads every line of an open FOR_INPUT file; the last line may be absent.
void read_lines(int32_t fnum, std::vector<std::string>& lines, const char* caller) {
  std::string line;
  while (true) {
    int32_t result = FILE_LINE_INPUT(fnum, line);
    // End of file is the normal way out of the loop; any other non-OK result is raised.
    if (result == fileEndOfFile) break;
    if (result != fileOK) raise_runtime_error(result, __LINE__, kModule, caller);
    A_APPEND(lines, std::move(line));
  }
}

void show_error(const std::string& msg) { showerror(msg.c_str(), false, false); }

// Saving never loses the old file: write(fnum) fills path + ".tmp" (answering
// false on a failed write), the close is checked, and only then is the file
// renamed over path. On any failure the old file stays and the temporary one
// is removed; the caller reports. An empty path, or an existing file that
// isn't writable (which the rename would replace), is refused as not opened,
// as a direct open would refuse it.
template <typename WriteFn>
Saved save_through_temp(const std::string& path, WriteFn&& write) {
  if (path.empty() || (REAL_ISFILE(path) && ::access(path.c_str(), W_OK) != 0))
    return Saved::not_opened;
  const std::string temp = path + ".tmp";
  // A link left under the temporary name would take the write wherever it
  // points; the final rename replaces a link at path itself.
  if (!remove_link(temp.c_str())) return Saved::not_opened;
  int32_t fnum;
  if (OPENFILE(temp, FOR_BINARY | ACCESS_WRITE, fnum) != 0) return Saved::not_opened;
  bool ok = write(fnum);
  // A write error may show up only when the file is closed, so a failed close counts as a failed
  // write. It is not raised through CHECKED because the temporary file must still be removed and
  // the caller told.
  if (FILE_CLOSE(fnum) != fileOK) ok = false;
  // The rename is tried only after a good write and close, so an incomplete temporary file can't
  // replace path.
  if (ok && renamefile(temp, path)) return Saved::ok;
  SAFEKILL(temp);
  return Saved::not_written;
}

int64_t digest_to_int64(const Sha1Digest& digest) {
  uint64_t v = 0;
  // The first digest byte ends up as the most significant, independent of host byte order: a
  // digest starting 01 02 03 04 05 06 07 08 gives 0x0102030405060708. The remaining 12 bytes are
  // dropped.
  for (int i = 0; i < 8; ++i) v = (v << 8) | digest[i];
  return static_cast<int64_t>(v);
}

// Reads field bytes of maxlen units of unit_size bytes and keeps the low byte
// of the first min(stored length, units present) units.
std::string read_str_field(int32_t fnum, int32_t maxlen, int32_t unit_size, const char* caller) {
  uint8_t lb[2];
  get_bytes(fnum, kCurrentPos, lb, 2, caller, __LINE__);
  int32_t stored = short_at(lb);
  if (maxlen <= 0) return "";
  std::vector<uint8_t> buf(static_cast<size_t>(maxlen) * unit_size);
  // The whole field is read even when the stored text is shorter, so the next read starts after
  // the padding. With maxlen 10 and unit_size 2, a stored length of 4 still consumes 2 + 20 bytes
  // and yields 4 characters.
  int32_t got = get_bytes(fnum, kCurrentPos, buf.data(), static_cast<int32_t>(buf.size()), caller, __LINE__);
  // The stored length comes from the file and can't be relied on: a negative one counts as 0, one
  // above maxlen is cut to it, and a field cut off by the end of the file gives only its complete
  // units.
  int32_t keep = std::min({std::max(stored, 0), maxlen, got / unit_size});
  std::string text(static_cast<size_t>(keep), '\0');
  for (int32_t i = 0; i < keep; ++i) text[i] = static_cast<char>(buf[static_cast<size_t>(i) * unit_size]);
  return text;
}

void write_str_field(int32_t fnum, int32_t maxlen, std::string_view text, int32_t unit_size,
                     const char* caller) {
  if (maxlen < 0) maxlen = 0;
  int32_t stored = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(maxlen), text.size()));
  put_short(fnum, kCurrentPos, stored, caller, __LINE__);
  // Mirror of read_str_field: the field takes 2 + maxlen * unit_size bytes whatever the text
  // length, with zeros as padding and as the upper byte of two-byte units. "Hi" with maxlen 3 and
  // unit_size 2 is written as 02 00 48 00 69 00 00 00.
  std::vector<uint8_t> buf(static_cast<size_t>(maxlen) * unit_size, 0);
  for (int32_t i = 0; i < stored; ++i) buf[static_cast<size_t>(i) * unit_size] = static_cast<uint8_t>(text[i]);
  put_bytes(fnum, kCurrentPos, buf.data(), static_cast<int32_t>(buf.size()), caller, __LINE__);
}

}  // namespace

// ---- Whole files ----------------------------------------------------------

std::string STRING_FROM_FILE(const std::string& path) {
  int32_t fnum;
  if (OPENFILE(path, FOR_INPUT, fnum) != 0) return "";
  std::vector<std::string> lines;
  read_lines(fnum, lines, __func__);
  CHECKED(FILE_CLOSE(fnum));
  std::string text;
  for (const std::string& line : lines) {
    size_t end = line.find_last_not_of(' ');
    // Trailing spaces go, and a line of nothing but spaces becomes empty. Every line gets a '\n',
    // including a last one that had none in the file: "a  " and "b" give "a\nb\n".
    text.append(line, 0, end == std::string::npos ? 0 : end + 1);
    text += '\n';
  }
  return text;
}

std::string STRING_FROM_FIRST_LINE_OF_FILE(const std::string& path) {
  int32_t fnum;
  if (OPENFILE(path, FOR_INPUT, fnum) != 0) return "";
  std::string line;
  int32_t result = FILE_LINE_INPUT(fnum, line);
  // End of file is let through because an empty file has no first line, which is not an error
  // here.
  if (result != fileOK && result != fileEndOfFile) raise_runtime_error(result, __LINE__, kModule, __func__);
  CHECKED(FILE_CLOSE(fnum));
  return line;
}

std::string READ_FILE(const std::string& path) {
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ | SHOW_OPEN_FAILURE, fnum) != 0) return "";
  int64_t length = FILE_LOF(fnum);
  if (length < 0) raise_runtime_error(rteFileIO, __LINE__, kModule, __func__);
  std::string bytes;
  constexpr int64_t kChunk = 1 << 20;
  // The length is taken once, so bytes added to the file during the loop are not read. A file of
  // 2.5 MiB takes three reads of 1, 1 and 0.5 MiB, each at the explicit position done + 1.
  for (int64_t done = 0; done < length;) {
    int32_t want = static_cast<int32_t>(std::min(kChunk, length - done));
    bytes.resize(static_cast<size_t>(done + want));
    int32_t got = get_bytes(fnum, done + 1, bytes.data() + done, want, __func__, __LINE__);
    done += got;
    if (got < want) {  // the file shrank meanwhile
      bytes.resize(static_cast<size_t>(done));
      break;
    }
  }
  CHECKED(FILE_CLOSE(fnum));
  return bytes;
}

Saved SAVE_THROUGH_TEMP(const std::string& path, std::string_view content) {
  return save_through_temp(
      path, [&](int32_t fnum) { return FILE_PUT(fnum, kCurrentPos, content) == fileOK; });
}

void WRITE_FILE(const std::string& path, std::string_view content) {
  const Saved saved = SAVE_THROUGH_TEMP(path, content);
  // Only a failed write is shown; a target that couldn't be opened passes without a message.
  // Callers that must know the outcome use SAVE_THROUGH_TEMP, which returns it.
  if (saved == Saved::not_written) show_error("write_file: Couldn't write " + path);
}

void STRING_TO_FILE(std::string_view text, const std::string& path) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // Turns each '\n' into "\r\n", so the text should come with bare newlines. The reserve above
    // allows for about one newline per 16 characters; more than that just makes the string grow.
    if (c == '\n') out += '\r';
    out += c;
  }
  WRITE_FILE(path, out);
}

bool LINES_FROM_FILE(std::vector<std::string>& lines, const std::string& path, bool expect_exists) {
  // Cleared before the open, so a false result leaves no lines of an earlier call behind.
  lines.clear();
  int32_t fnum;
  int32_t result = OPENFILE(path, FOR_INPUT, fnum);
  if (result == fileNotFound) {
    // expect_exists silences only the missing-file case; any other open failure is always shown.
    if (expect_exists) show_error("Missing file: " + path);
    return false;
  }
  if (result != 0) {
    show_error("lines_from_file: Couldn't open " + path);
    return false;
  }
  read_lines(fnum, lines, __func__);
  CHECKED(FILE_CLOSE(fnum));
  return true;
}

bool LINES_TO_FILE(const std::vector<std::string>& lines, const std::string& path,
                   std::string_view line_ending) {
  const Saved saved = save_through_temp(path, [&](int32_t fnum) {
    std::string out;
    for (const std::string& line : lines) {
      // The ending follows the last line too, and an empty list produces an empty file. Reusing
      // out avoids a fresh string for each line.
      out.assign(line);
      out.append(line_ending);
      if (FILE_PUT(fnum, kCurrentPos, out) != fileOK) return false;
    }
    return true;
  });
  if (saved == Saved::ok) return true;
  show_error((saved == Saved::not_opened ? "lines_to_file: Couldn't open "
                                         : "lines_to_file: Couldn't write ") + path);
  return false;
}

// ---- BSAVE array files -----------------------------------------------------

void XBLOAD(const std::string& path, std::span<int32_t> array, const std::string& errmsg) {
  // The open below is the readability check: one open of the file, not two.
  if (GET_FILE_TYPE(path) != FT_FILE) {
    FATALERROR(errmsg);
    // FATALERROR isn't declared as non-returning, so the return is needed to keep a failed load
    // from going on with no open file. The array is left untouched.
    return;
  }
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) {
    FATALERROR(errmsg);
    return;
  }
  uint8_t header[kBsaveHeaderSize];
  int32_t got = get_bytes(fnum, 1, header, kBsaveHeaderSize, __func__, __LINE__);
  if (got < 1 || header[0] != kBsaveMagic) {
    CHECKED(FILE_CLOSE(fnum));
    FATALERROR(errmsg + " (bad header)");
    return;
  }
  // A length field with the top bit set would be negative as the signed
  // short it is; the format holds at most 32767 bytes.
  int32_t length = std::min<int32_t>(header[5] | (header[6] << 8), kBsaveMaxLength);
  // Gives the index of the last word, with halves rounded to the even neighbour in the default
  // rounding mode. Length 6 gives 2, so 3 words; length 5 gives 1.5, rounded to 2, also 3 words;
  // length 7 gives 2.5, rounded to 2, again 3 words; length 0 gives -1, so none.
  int32_t n = static_cast<int32_t>(std::nearbyint(length / 2.0 - 1));
  int32_t words = n + 1;
  std::vector<uint8_t> data(static_cast<size_t>(std::max(words, 0)) * 2);
  // Data shorter than the header promises reads as zeros, since get_bytes clears the buffer first.
  // This also fills the upper half of the last word when an odd length was rounded up.
  if (words > 0) get_bytes(fnum, kBsaveHeaderSize + 1, data.data(), words * 2, __func__, __LINE__);
  CHECKED(FILE_CLOSE(fnum));
  // Surplus words in the file are ignored, and array elements beyond the file's words keep their
  // old values.
  int32_t count = std::min<int64_t>(words, static_cast<int64_t>(array.size()));
  for (int32_t i = 0; i < count; ++i) array[i] = short_at(&data[static_cast<size_t>(i) * 2]);
}

void XBSAVE(const std::string& path, std::span<const int32_t> array, int32_t bytecount) {
  bytecount = std::clamp(bytecount, 0, kBsaveMaxLength);
  int32_t words = bytecount / 2;
  bool odd = bytecount % 2 != 0;
  // The buffer starts as zeros, so bytes 3 and 4 of the header, and any words the array is too
  // short to supply, are written as 0.
  std::vector<uint8_t> out(static_cast<size_t>(kBsaveHeaderSize + words * 2 + (odd ? 1 : 0)), 0);
  out[0] = kBsaveMagic;
  out[1] = 0x99;
  out[2] = 0x99;
  out[5] = static_cast<uint8_t>(bytecount & 0xFF);
  out[6] = static_cast<uint8_t>(bytecount >> 8);
  int32_t count = std::min<int64_t>(words, static_cast<int64_t>(array.size()));
  for (int32_t i = 0; i < count; ++i) {
    out[kBsaveHeaderSize + i * 2] = static_cast<uint8_t>(array[i] & 0xFF);
    out[kBsaveHeaderSize + i * 2 + 1] = static_cast<uint8_t>((array[i] >> 8) & 0xFF);
  }
  if (odd && !array.empty()) {
    // An odd count ends with the low byte of the next element: bytecount 5 writes elements 0 and 1
    // whole, then the low byte of element 2. If the array ends earlier, its last element supplies
    // the byte.
    size_t last = std::min(static_cast<size_t>(words), array.size() - 1);
    out.back() = static_cast<uint8_t>(array[last] & 0xFF);
  }
  const Saved saved = save_through_temp(path, [&](int32_t fnum) {
    return FILE_PUT(fnum, kCurrentPos, out.data(), static_cast<int32_t>(out.size())) == fileOK;
  });
  if (saved == Saved::not_opened) DEBUGERROR("xbsave: couldn't open " + path);
  if (saved == Saved::not_written) show_error("xbsave: Couldn't write " + path);
}

// ---- Fields of an open file number -----------------------------------------

int32_t READBYTE(int32_t fnum, int64_t position) {
  if (skip_position(position)) return 0;
  uint8_t b;
  get_bytes(fnum, file_position(position), &b, 1, __func__, __LINE__);
  return b;
}

// The value comes before the position here, while WRITESHORT takes the position first. Both are
// integers, so swapped arguments still compile.
void WRITEBYTE(int32_t fnum, int32_t value, int64_t position) {
  if (skip_position(position)) return;
  uint8_t b = static_cast<uint8_t>(value & 0xFF);
  put_bytes(fnum, file_position(position), &b, 1, __func__, __LINE__);
}

int32_t READSHORT(int32_t fnum, int64_t position) {
  if (skip_position(position)) return 0;
  uint8_t b[2];
  get_bytes(fnum, file_position(position), b, 2, __func__, __LINE__);
  return short_at(b);
}

void WRITESHORT(int32_t fnum, int64_t position, int32_t value) {
  if (skip_position(position)) return;
  put_short(fnum, file_position(position), value, __func__, __LINE__);
}

int32_t READSHORT(const std::string& path, int64_t position) {
  // Stricter than the file-number version: -1 is refused as well, before the file is opened.
  if (position < 0) return 0;
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) return 0;
  int32_t value = READSHORT(fnum, position);
  CHECKED(FILE_CLOSE(fnum));
  return value;
}

void WRITESHORT(const std::string& path, int64_t position, int32_t value) {
  if (position < 0) return;
  int32_t fnum;
  // Opened without an access flag and changed in place, so the other bytes of the file stay; this
  // does not go through a temporary file.
  if (OPENFILE(path, FOR_BINARY, fnum) != 0) return;
  WRITESHORT(fnum, position, value);
  CHECKED(FILE_CLOSE(fnum));
}

std::string READBYTESTR(int32_t fnum, int32_t maxlen) { return read_str_field(fnum, maxlen, 1, __func__); }

void WRITEBYTESTR(int32_t fnum, int32_t maxlen, std::string_view text) {
  write_str_field(fnum, maxlen, text, 1, __func__);
}

std::string READVSTR(int32_t fnum, int32_t maxlen) { return read_str_field(fnum, maxlen, 2, __func__); }

void WRITEVSTR(int32_t fnum, int32_t maxlen, std::string_view text) {
  write_str_field(fnum, maxlen, text, 2, __func__);
}

void EXTENDFILE(int32_t fnum, int64_t length) {
  int64_t current = FILE_LOF(fnum);
  if (current < 0) raise_runtime_error(rteFileIO, __LINE__, kModule, __func__);
  if (current >= length) return;
  // The writes below move the file position, so it is remembered here and put back at the end for
  // callers that are partway through the file.
  int64_t pos = FILE_POS(fnum);
  if (pos < 1) raise_runtime_error(rteFileIO, __LINE__, kModule, __func__);
  static constexpr uint8_t kZeros[4096] = {};
  for (int64_t at = current; at < length;) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(sizeof kZeros, length - at));
    // Growing from 10 to 5000 bytes writes 4096 zeros at position 11, then 894 at position 4107.
    put_bytes(fnum, at + 1, kZeros, n, __func__, __LINE__);
    at += n;
  }
  CHECKED(FILE_SEEK(fnum, pos));
}

// ---- Digests ---------------------------------------------------------------

void FILE_HASH_SHA1(int32_t fnum, Sha1Digest& digest) {
  int64_t length = FILE_LOF(fnum);
  if (length < 0) raise_runtime_error(rteFileIO, __LINE__, kModule, __func__);
  // Hashing starts at the first byte wherever the caller was. The position is not put back, so a
  // caller that goes on reading must seek first.
  CHECKED(FILE_SEEK(fnum, 1));
  Sha1Context ctx;
  sha1_init(&ctx);
  uint8_t block[4096];
  for (int64_t left = length; left > 0;) {
    int32_t want = static_cast<int32_t>(std::min<int64_t>(sizeof block, left));
    int32_t got = get_bytes(fnum, kCurrentPos, block, want, __func__, __LINE__);
    // A short block is hashed as it is and the loop continues; only a read with no bytes, while
    // some are still due, gives up. The digest is then all zeros, so a partial hash is never
    // returned.
    if (got == 0) {
      DEBUG("file_hash: fgetiob failed!");
      digest.fill(0);
      return;
    }
    sha1_update(&ctx, block, static_cast<size_t>(got));
    left -= got;
  }
  sha1_final(digest.data(), &ctx);
}

void FILE_HASH_SHA1(const std::string& path, Sha1Digest& digest) {
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) {
    DEBUG("file_hash: couldn't open " + path);
    digest.fill(0);
    return;
  }
  FILE_HASH_SHA1(fnum, digest);
  CHECKED(FILE_CLOSE(fnum));
}

int64_t FILE_HASH64(const std::string& path) {
  Sha1Digest digest;
  // A file that can't be opened has a digest of zeros and so gives 0 here, with an entry in the
  // debug log as the only other sign.
  FILE_HASH_SHA1(path, digest);
  return digest_to_int64(digest);
}

int64_t FILE_HASH64(int32_t fnum) {
  Sha1Digest digest;
  FILE_HASH_SHA1(fnum, digest);
  return digest_to_int64(digest);
}
