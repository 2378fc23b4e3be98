// A BAM song converted to MIDI: the conversion ends, and what it writes is a
// well-formed one-track MIDI file within the converter's bounds.
#include "fuzzsupport.h"

#include "audio/bam2mid.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Big-endian, as MIDI stores its lengths: bytes 00 00 01 02 give 258. The caller must make sure
// that at + 4 stays within the string.
uint32_t be32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// Walks the track's events; a finding when one doesn't parse.
void check_midi(const std::string& midi) {
  // The size test comes first because the reads below rely on it. The 22 bytes are a 14-byte file
  // header, then the MTrk tag and its 4-byte length at offset 18.
  if (midi.size() < 22 || midi.compare(0, 4, "MThd") != 0 || midi.compare(14, 4, "MTrk") != 0)
    fuzz::finding("the MIDI file has no header");
  if (be32(midi, 18) != midi.size() - 22) fuzz::finding("the track length is wrong");
  if (static_cast<int64_t>(midi.size()) > kMaxBamTrackBytes + 64) fuzz::finding("the track outgrew its bound");
  size_t at = 22;
  for (;;) {
    // n counts the bytes with the top bit set, which continue the delta time. Up to three may
    // precede the final byte, so 81 00 passes with n = 1.
    int n = 0;
    while (at < midi.size() && (static_cast<uint8_t>(midi[at]) & 0x80)) ++at, ++n;
    if (at >= midi.size() || n > 3) fuzz::finding("a bad delta time");
    ++at;
    if (at >= midi.size()) fuzz::finding("an event is missing after a delta time");
    const auto status = static_cast<uint8_t>(midi[at]);
    size_t length = 0;
    // A meta event is FF, a type and a one-byte length, so FF 51 03 spans 6 bytes. If it is cut
    // off before the length, it falls through to the bad status finding, as does a byte below
    // 0x80.
    if (status == 0xFF && at + 2 < midi.size())
      length = 3 + static_cast<uint8_t>(midi[at + 2]);
    else if (status >= 0x80 && status < 0xF0)
      length = (status & 0xF0) == 0xC0 ? 2 : 3;
    else
      fuzz::finding("a bad status byte");
    if (at + length > midi.size()) fuzz::finding("an event runs past the end");
    // Meta events are exempt, since their payload may hold any byte value.
    for (size_t i = 1; i < length && status != 0xFF; ++i)
      if (static_cast<uint8_t>(midi[at + i]) & 0x80) fuzz::finding("a data byte above 127");
    // Tested before at moves on. The view needs its explicit length because the marker ends in a
    // zero byte.
    const bool end = midi.compare(at, 3, std::string_view("\xFF\x2F\x00", 3)) == 0;
    at += length;
    if (end) {
      if (at != midi.size()) fuzz::finding("bytes after the end of track");
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bam = fuzz::write_input("song.bam", data, size);
  const std::string midi = fuzz::folder() + "song.mid";
  std::error_code ec;
  // A file left by an earlier input would make the existence check below meaningless.
  fs::remove(midi, ec);
  const bool written = BAM2MID(bam, midi);
  if (written != fs::exists(midi, ec)) fuzz::finding("BAM2MID's answer doesn't match its output");
  if (written) check_midi(read_all(midi));
  fs::remove(midi, ec);
  return 0;
}
