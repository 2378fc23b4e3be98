/*
 * Tells a format from a path's extension and turns song and sound numbers into paths on disk.
 * GETMUSICTYPE looks for the file before it looks at the extension, and VALID_AUDIO_FILE builds on
 * its answer, reading just as many leading bytes as that format's signature has. The two FIND
 * functions share first_existing, which asks the disk anew on each call, so the place of an
 * extension in its list is its precedence.
 */
#include "audio/audiofile.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <array>
#include <charconv>
#include <string_view>

namespace {

struct ExtensionFormat {
  const char* ext;
  MusicFormat format;
};

// Tested in this order.
constexpr std::array<ExtensionFormat, 10> kExtensionFormats = {{
    {"bam", FORMAT_BAM},
    {"mid", FORMAT_MIDI},
    {"bmd", FORMAT_MIDI},
    {"xm", FORMAT_XM},
    {"it", FORMAT_IT},
    {"wav", FORMAT_WAV},
    {"ogg", FORMAT_OGG},
    {"mp3", FORMAT_MP3},
    {"s3m", FORMAT_S3M},
    {"mod", FORMAT_MOD},
}};

constexpr std::array<const char*, 8> kSongExtensions = {".mp3", ".ogg", ".mod", ".xm",
                                                        ".s3m", ".it",  ".mid", ".bam"};
constexpr std::array<const char*, 3> kSfxExtensions = {".ogg", ".mp3", ".wav"};

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// "0", "12" and "-3" are numbers written the canonical way; "", "012", "+4"
// and values beyond 32 bits are not.
bool is_canonical_integer(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return false;
  // Parsing alone would let "012" and "-0" through as 12 and 0; writing the value back gives "12"
  // and "0", which differ from the text.
  return std::to_string(value) == text;
}

std::string_view signature_of(MusicFormat format) {
  switch (format) {
    case FORMAT_BAM: return "CBMF";
    case FORMAT_MIDI: return "MThd";
    case FORMAT_XM: return "Extended Module: ";
    default: return "";
  }
}

template <size_t N>
std::string first_existing(const std::string& base, const std::array<const char*, N>& extensions) {
  for (const char* ext : extensions) {
    std::string path = base + ext;
    if (REAL_ISFILE(path)) return path;
  }
  return "";
}

}  // namespace

MusicFormat GETMUSICTYPE(const std::string& path) {
  if (path.empty() || !REAL_ISFILE(path)) return MusicFormat{};
  std::string ext = ascii_lower(JUSTEXTENSION(path));
  // This is how a numbered lump found by FIND_MUSIC_LUMP gets its format: a path ending in ".12"
  // has the extension "12" and counts as BAM. An extension like "012" falls through to the table
  // and ends as unknown.
  if (is_canonical_integer(ext)) return FORMAT_BAM;
  for (const ExtensionFormat& entry : kExtensionFormats)
    if (ext == entry.ext) return entry.format;
  DEBUG("unknown format: " + path + " - " + ext);
  return MusicFormat{};
}

bool VALID_AUDIO_FILE(const std::string& path) {
  std::string_view signature = signature_of(GETMUSICTYPE(path));
  // A missing file or an unknown extension has format 0, which has no signature either, so true
  // here does not mean that the file exists.
  if (signature.empty()) return true;
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY + ACCESS_READ, fnum) != 0) return false;
  std::string bytes(signature.size(), '\0');
  int32_t nread = 0;
  int32_t result = FILE_GET(fnum, 1, bytes.data(), static_cast<int32_t>(bytes.size()), &nread);
  lazyclose(fnum);
  // The count is checked as well as the bytes, so a file shorter than its signature fails.
  return result == fileOK && nread == static_cast<int32_t>(signature.size()) && bytes == signature;
}

std::string FIND_MUSIC_LUMP(int32_t n) {
  // Without a game there is no working folder to look in (and "" + "/song1"
  // would be a path at the root).
  if (workingdir.empty()) return "";
  std::string found = first_existing(workingdir + SLASH + "song" + std::to_string(n), kSongExtensions);
  if (!found.empty()) return found;
  if (!lumpprefix.empty()) {
    std::string lump = lumpprefix + "." + std::to_string(n);
    if (REAL_ISFILE(lump)) return lump;
  }
  return "";
}

std::string FIND_SFX_LUMP(int32_t n) {
  if (workingdir.empty()) return "";
  return first_existing(workingdir + SLASH + "sfx" + std::to_string(n), kSfxExtensions);
}
