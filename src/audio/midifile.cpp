#include "audio/midifile.h"

#include <cstdint>
#include <optional>

namespace {

constexpr size_t kHeaderBytes = 14;  // "MThd", length, format, tracks, division
constexpr size_t kChunkHeadBytes = 8;  // id and length
constexpr int kMaxDeltaBytes = 4;

uint32_t big32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

uint16_t big16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}

// The events of one track chunk, read front to back.
class TrackReader {
 public:
  explicit TrackReader(std::string_view chunk) : chunk_(chunk) {}

  // The tick of the track's last kept event (0 when it has none); nothing
  // when the decoder would refuse the track.
  std::optional<int64_t> last_kept_tick() {
    int64_t tick = 0;
    int64_t kept = 0;
    uint8_t status = 0;  // running status; 0 when none is in force
    while (pos_ < chunk_.size()) {
      std::optional<uint32_t> delta = variable_length();
      if (!delta || pos_ >= chunk_.size()) return std::nullopt;
      tick += *delta;
      const uint8_t lead = byte();
      if (lead == 0xFF) {
        ++pos_;
        if (pos_ >= chunk_.size()) return std::nullopt;
        const uint8_t type = byte();
        ++pos_;
        std::optional<uint32_t> length = variable_length();
        if (!length || !skip(*length) || !meta_length_ok(type, *length)) return std::nullopt;
        // Other meta events are dropped; their delta times pass to the next kept event.
        if (type == 0x01 || type == 0x05 || type == 0x2F) kept = tick;
        if (type == 0x2F) break;  // what follows the end of track is not read
      } else if (lead == 0xF0) {
        ++pos_;
        std::optional<uint32_t> length = variable_length();
        if (!length || !skip(*length)) return std::nullopt;
        status = 0;  // a system exclusive message ends the running status
        kept = tick;
      } else if (lead >= 0xF1) {
        return std::nullopt;  // "F7" escapes, system common and real-time bytes
      } else {
        if (lead & 0x80) {
          status = lead;
          ++pos_;
        } else if (status == 0) {
          return std::nullopt;
        }
        const uint8_t kind = status & 0xF0;
        if (!skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2)) return std::nullopt;
        kept = tick;
      }
    }
    return kept;
  }

 private:
  uint8_t byte() const { return static_cast<uint8_t>(chunk_[pos_]); }

  std::optional<uint32_t> variable_length() {
    uint32_t value = 0;
    for (int i = 0; i < kMaxDeltaBytes; ++i) {
      if (pos_ >= chunk_.size()) return std::nullopt;
      const uint8_t b = byte();
      ++pos_;
      value = value << 7 | (b & 0x7F);
      if (!(b & 0x80)) return value;
    }
    return std::nullopt;
  }

  bool skip(uint64_t bytes) {
    if (bytes > chunk_.size() - pos_) return false;
    pos_ += static_cast<size_t>(bytes);
    return true;
  }

  // The meta events the decoder refuses at any other length.
  static bool meta_length_ok(uint8_t type, uint32_t length) {
    switch (type) {
      case 0x2F: return length == 0;  // end of track
      case 0x51: return length == 3;  // tempo
      case 0x54: return length == 5;  // SMPTE offset
      case 0x58: return length == 4;  // time signature
      case 0x59: return length == 2;  // key signature
      default: return true;
    }
  }

  std::string_view chunk_;
  size_t pos_ = 0;
};

}  // namespace

bool midi_song_can_loop(std::string_view file) {
  if (file.size() < kHeaderBytes || file.substr(0, 4) != "MThd" || big32(file, 4) != 6) return false;
  const uint16_t format = big16(file, 8);
  const uint16_t tracks = big16(file, 10);
  const uint16_t division = big16(file, 12);
  // A division with the top bit set counts SMPTE frames, which the decoder can't time.
  if (format > 2 || tracks == 0 || division == 0 || (division & 0x8000)) return false;

  bool lasts = false;
  size_t pos = kHeaderBytes;
  for (uint16_t t = 0; t < tracks; ++t) {
    // A chunk of another kind among the tracks stalls the decoder too.
    if (file.size() - pos < kChunkHeadBytes || file.substr(pos, 4) != "MTrk") return false;
    const uint32_t length = big32(file, pos + 4);
    pos += kChunkHeadBytes;
    if (length > file.size() - pos) return false;
    std::optional<int64_t> last = TrackReader(file.substr(pos, length)).last_kept_tick();
    if (!last) return false;
    if (*last > 0) lasts = true;
    pos += length;
  }
  return lasts;
}
