/*
 * Walks a damaged archive byte by byte, gathering runs of name characters; a run closed by a 0 and
 * followed by a believable length counts as a lump header. A lump is written out when the next
 * header turns up or the archive ends, because that fixes where its data stops. The scan keeps its
 * own position and buffer, so seeks for lengths and extraction on the same file number don't
 * disturb it. The names found are then checked against a list built for the highest map number
 * seen.
 */
#include "formats/lumprecover.h"

#include "formats/lumpfile.h"
#include "formats/lumpreader.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "util/startup.h"
#include "util/strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kModule = "lumprecover";
constexpr size_t kMaxCandidate = 26;
constexpr int64_t kMinLimit = 2097152;
constexpr int32_t kScanChunk = 65536;
constexpr const char* kArchinym = "tarnwick";
// First letters of per-map extensions; the map number follows, as in "t05".
constexpr const char* kMapLetters = "tpedlnz";

bool name_char(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '~' || c == '.';
}

// The archive read one byte at a time at a 1-based position that may be moved
// anywhere, through a buffer of the file's bytes around it.
class Scanner {
 public:
  Scanner(int32_t fnum, int64_t size) : fnum_(fnum), size_(size), buffer_(kScanChunk) {}

  int64_t pos = 1;  // of the next byte to read
  bool at_end() const { return pos > size_; }

  // The byte at pos (0 past the end); pos moves on.
  uint8_t next() {
    if (at_end()) {
      ++pos;
      return 0;
    }
    // A jump of pos in either direction lands here too: outside the buffered window the buffer is
    // refilled from pos. With filled_ still 0 the first call fills it.
    if (pos < start_ || pos >= start_ + filled_) fill();
    return buffer_[static_cast<size_t>(pos++ - start_)];
  }

 private:
  void fill() {
    int32_t got = 0;
    const int32_t result = FILE_GET(fnum_, pos, buffer_.data(), kScanChunk, &got);
    // The caller has checked that pos is inside the archive, so reading nothing is a failure,
    // while a short chunk near the end is accepted.
    if (result != fileOK || got <= 0) raise_runtime_error(rteFileIO, __LINE__, kModule, "RECOVER_LUMPED_FILE");
    start_ = pos;
    filled_ = got;
  }

  int32_t fnum_;
  int64_t size_;
  std::vector<uint8_t> buffer_;
  int64_t start_ = 0;
  int64_t filled_ = 0;
};

void seek(int32_t fnum, int64_t pos) {
  if (FILE_SEEK(fnum, pos) != fileOK) raise_runtime_error(rteFileIO, __LINE__, kModule, "RECOVER_LUMPED_FILE");
}

// Extracts the bytes from..to-1 (1-based) as destination + name.
void extract(int32_t fnum, const std::string& archive, const std::string& destination, const std::string& name,
             int64_t from, int64_t to) {
  const std::string lname = lump_lower(name);
  if (!lump_name_extractable(lname)) {
    DEBUG("   ...not extracting '" + name + "': not a plain file name");
    return;
  }
  seek(fnum, from);
  // A from past to gives 0, and the upper bound keeps the cast to 32 bits from changing the value.
  const int64_t length = std::clamp<int64_t>(to - from, 0, INT32_MAX);
  EXTRACT_LUMP(fnum, archive, destination + lname, static_cast<int32_t>(length), false);
}

}  // namespace

void RECOVER_LUMPED_FILE(const std::string& archive, const std::string& destination_folder) {
  int32_t fnum = 0;
  if (OPENFILE(archive, FOR_BINARY | ACCESS_READ, fnum) != fileOK) {
    DEBUG("recover_lumped_file: Could not open file " + archive);
    return;
  }
  const std::string destination = ADD_TRAILING_SLASH(destination_folder);
  const int64_t size = archive_length(fnum, "RECOVER_LUMPED_FILE");
  // In an archive of 1000 bytes the limit is 2097152, so a header with data at 901 and length 200
  // still counts although its data is cut short.
  const int64_t limit = std::max(kMinLimit, size);
  std::vector<std::string> found;
  std::string candidate;
  std::string last_name;
  int64_t last_position = 1;
  int64_t last_length = 0;

  Scanner in(fnum, size);
  uint8_t c = in.next();
  // Ends once the last byte has been fetched, without testing it: a 0 there would have no length
  // after it.
  while (!in.at_end()) {
    if (c == 0) {
      if (candidate.size() < 4) {
        candidate.clear();
      } else {
        // The buffered reads leave the file's own position elsewhere, so it is set to the length
        // field just after the 0.
        seek(fnum, in.pos);
        const int64_t L = READ_LUMP_SIZE(fnum);
        const int64_t P = in.pos + 4;
        const bool plausible = candidate.find('.') != std::string::npos && L >= 1 && L <= limit - P + 1;
        if (plausible) {
          // Steps back over the four length bytes, the 0 and the name: "a.gen" at 1 has its 0 at
          // 6, its length at 7 to 10 and data at P = 11, so H = 11 - 5 - 5 = 1.
          const int64_t H = P - static_cast<int64_t>(candidate.size()) - 5;
          const int64_t G = H - last_position - last_length;
          if (G != 0) DEBUG("   ...skipping " + std::to_string(G) + " unclaimed bytes");
          // The previous lump runs up to H, whatever length its own header gave.
          if (!last_name.empty()) extract(fnum, archive, destination, last_name, last_position, H);
          DEBUG("possible lump '" + candidate + "' length " + std::to_string(L) + " @ " + std::to_string(P));
          found.push_back(lump_lower(candidate));
          last_name = candidate;
          last_position = P;
          last_length = L;
          candidate.clear();
          // Jumping over the data keeps name-like bytes inside it from being taken for headers.
          in.pos = P + L;
        }
        // Not plausible: the scan goes on from the byte after the 0.
      }
    } else if (!name_char(c)) {
      candidate.clear();
    } else {
      // Keeps the last 26 characters of a longer run.
      if (candidate.size() >= kMaxCandidate) candidate.erase(0, 1);
      candidate += static_cast<char>(c);
    }
    c = in.next();
  }

  const int64_t E = size + 1;
  if (!last_name.empty()) extract(fnum, archive, destination, last_name, last_position, E);
  const int64_t N = E - last_position - last_length;
  // N is negative when the last lump's stated length runs past the end.
  if (N != 0) DEBUG("   ...skipping " + std::to_string(N) + " unclaimed bytes at end of file");
  CHECK_EXPECTED_LUMPS(found);
  if (FILE_CLOSE(fnum) != fileOK) raise_runtime_error(rteFileIO, __LINE__, kModule, "RECOVER_LUMPED_FILE");
}

void CHECK_EXPECTED_LUMPS(const std::vector<std::string>& found) {
  int32_t lastmap = 0;
  for (const std::string& name : found) {
    const std::string ext = JUSTEXTENSION(name);
    if (ext.empty() || !std::strchr(kMapLetters, ext[0])) continue;
    // "t05" gives 5; an extension such as "til" has no number after its first letter and is passed
    // over.
    const int32_t number = STR2INT(std::string_view(ext).substr(1), -1);
    if (number >= 0) lastmap = std::max(lastmap, number);
  }
  std::printf("lastmap = %d\n", lastmap);

  const std::string prefix = std::string(kArchinym) + ".";
  std::vector<std::string> expected = {
      "archinym.lmp", "attack.bin",   "binsize.bin",  "browse.txt",     "defpass.bin",  "fixbits.bin",
      "lookup1.bin",  "sfxdata.bin",  "songdata.bin", "palettes.bin",   "scrnames.lst", "menuitem.bin",
      "menus.bin",    "uicolors.bin", "slicelookup.txt", "distrib.reld", "heroes.reld", "heroform.reld"};
  for (const char* ext : {"gen", "dox", "dt0", "dt1", "dt6", "efs", "for", "fnt", "wrp", "itm", "map", "mas",
                          "mn", "mxs", "pal", "say", "sho", "sng", "stf", "stt", "tap", "til", "tmn", "veh"})
    expected.push_back(prefix + ext);
  for (int32_t m = 0; m <= std::min(lastmap, 99); ++m) {
    // Two digits: 5 gives "05" from offset 0, 12 gives "12" from offset 1 of "012". The cap at 99
    // keeps this valid.
    const std::string two = ("0" + std::to_string(m)).substr(std::to_string(m).size() - 1);
    for (const char* letter = kMapLetters; *letter; ++letter) expected.push_back(prefix + *letter + two);
  }
  for (int k = 0; k <= 8; ++k) {
    expected.push_back(prefix + "pt" + std::to_string(k));
    expected.push_back("defpal" + std::to_string(k) + ".bin");
  }
  for (const std::string& name : found) {
    auto it = std::find(expected.begin(), expected.end(), name);
    // A name found twice is erased once; the second search finds nothing.
    if (it != expected.end()) expected.erase(it);
  }
  for (const std::string& name : expected) std::printf("Didn't see %s\n", name.c_str());
  std::fflush(stdout);
}
