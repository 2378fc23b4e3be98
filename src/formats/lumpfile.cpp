#include "formats/lumpfile.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/lists.h"
#include "util/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kModule = "lumpfile";

constexpr size_t kMaxLumpName = 50;
// A name is read up to this many bytes before its length is judged.
constexpr size_t kNameReadLimit = 64;
constexpr int64_t kLumpingChunk = 16384;

constexpr const char* kUnlumpAdvice =
    "It might be possible to ignore this error, or to fix this file by running the 'unlump' "
    "tool with the --recover argument. Otherwise, email the developers for help. See "
    "https://tarnwick.example/help/unlumping";

// A failed by-number operation on a file that opened ends the program.
void check(int32_t result, int line, const char* caller) {
  if (result != fileOK) raise_runtime_error(result, line, kModule, caller);
}

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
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

// What may become a file in the destination folder: also no "..", so a name
// from the archive never leads outside it.
bool extractable_name(const std::string& lower) {
  return LUMP_FILENAME_VALID(lower) && lower.find("..") == std::string::npos;
}

// One forward pass over an open archive, counting consumed bytes itself (the
// archive doesn't change while it is read).
struct ArchiveReader {
  int32_t fnum;
  int64_t size;
  const char* caller;
  int64_t pos = 0;  // bytes consumed; the next unread byte is at pos + 1 (1-based)

  bool at_end() const { return pos >= size; }
  int64_t remaining() const { return size - pos; }

  uint8_t next_byte() {
    uint8_t b = 0;
    int32_t got = 0;
    check(FILE_GET(fnum, kCurrentPos, &b, 1, &got), __LINE__, caller);
    pos = got == 1 ? pos + 1 : size;  // a file cut short under us ends the pass
    return b;
  }

  // The name starting with c: bytes are taken until a 0 (consumed), the end of
  // the archive, or kNameReadLimit bytes; c is left holding the byte after.
  std::string read_name(uint8_t& c) {
    std::string name;
    while (name.size() < kNameReadLimit && !at_end() && c != 0) {
      name += static_cast<char>(c);
      c = next_byte();
    }
    return name;
  }

  // Moves past n bytes that weren't read.
  void skip(int64_t n) {
    pos += n;
    if (pos < size) check(FILE_SEEK(fnum, pos + 1), __LINE__, caller);
  }
};

int64_t archive_length(int32_t fnum, const char* caller) {
  const int64_t length = FILE_LOF(fnum);
  if (length < 0) raise_runtime_error(rteFileIO, __LINE__, kModule, caller);
  return length;
}

std::string bit31_text(int32_t length) {
  return std::to_string(static_cast<uint32_t>(length)) + ": lengths above 2147483647 are not allowed";
}

bool extract_lump(int32_t fnum, const std::string& archive, const std::string& destination,
                  int32_t length, bool show_errors) {
  if (length < 0) {
    report_error(errBug, nullptr, 0, "EXTRACT_LUMP: negative length %d", length);
    return false;
  }
  int32_t out = 0;
  if (OPENFILE(destination, FOR_BINARY | ACCESS_WRITE, out) != fileOK) {
    if (show_errors) {
      const std::string text = "Could not unlump " + destination + " (file not writeable) from " + archive +
                               ". Some game data will be missing.";
      showerror(text.c_str(), false, false);
    } else {
      DEBUG("unlumpfile(" + archive + "): " + destination + " not writable, skipping");
    }
    if (ISFILE(destination)) DEBUG("(file already exists)");
    return false;
  }
  // Unpacking a game is mostly this copy: descriptor to descriptor, not
  // through the streams' buffers.
  int64_t copied = 0;
  check(FILE_COPY_BYTES(fnum, out, length, &copied), __LINE__, __func__);
  if (copied < length) {
    // The archive ends inside this lump: it keeps its declared length, the
    // missing tail as zeros (writing its last byte grows the file with zeros).
    const uint8_t zero = 0;
    check(FILE_PUT(out, length, &zero, 1), __LINE__, __func__);
    DEBUG("unlumpfile(" + archive + "): " + destination + " is cut short: " + std::to_string(copied) +
          " of " + std::to_string(length) + " bytes present, the rest written as zeros");
  }
  check(FILE_CLOSE(out), __LINE__, __func__);
  return true;
}

}  // namespace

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
    return name.size() >= 4 && lower_ascii(name.substr(name.size() - 4)) == ".tmp";
  });
}

std::string UNLUMPFILE_INTERNAL(const std::string& archive, const std::string& mask,
                                std::string& destination, bool show_errors, bool verbose) {
  int32_t fnum = 0;
  if (OPENFILE(archive, FOR_BINARY | ACCESS_READ, fnum) != fileOK) return "Can't open file";
  ArchiveReader in{fnum, archive_length(fnum, __func__), __func__};
  destination = ADD_TRAILING_SLASH(destination);
  const std::string lmask = lower_ascii(mask);
  const bool single = !mask.empty() && mask.find_first_of("*?") == std::string::npos;

  std::string result;
  uint8_t c = in.at_end() ? 0 : in.next_byte();
  while (!in.at_end()) {
    const std::string name = in.read_name(c);
    if (name.empty() || name.size() > kMaxLumpName) {
      result = "lump name length not in range 1--50: '" + name + "' @ " + std::to_string(in.pos + 1);
      break;
    }
    const std::string lname = lower_ascii(name);
    if (!extractable_name(lname)) {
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
      bool extracted = false;
      if (MATCHMASK(lname, lmask)) {
        extracted = extract_lump(fnum, archive, destination + lname, L, show_errors);
        if (single) break;
      }
      if (extracted)
        in.pos += L;  // EXTRACT_LUMP read them (or reached the end)
      else
        in.skip(L);
    }
    if (!in.at_end()) c = in.next_byte();
  }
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
  const std::string lmask = lower_ascii(mask);
  bool found = false;
  uint8_t c = in.at_end() ? 0 : in.next_byte();
  while (!in.at_end()) {
    const std::string name = in.read_name(c);
    if (name.size() > kMaxLumpName) {
      DEBUG("islumpfile: corrupt lump file " + archive + " : lump name too long: '" + name + "'");
      break;
    }
    const std::string lname = lower_ascii(name);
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
    WRITEABLECOPYFILE(found, destination + lower_ascii(TRIMPATH(found)));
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
