/*
 * Turns the command bytes of a BAM song, held in memory, into a one-track MIDI file. BAM2MID loads
 * and checks the input, lets a Converter build the whole output as a string, and only then touches
 * the target. Converter::run fetches one command byte at a time for handle, which lengthens the
 * pending delay, appends an event or moves the read position. SETBIGVAL, SETSMALLVAL and SETVARVAL
 * leave their results in scratch buffers, one set per thread, so a caller must copy the bytes out
 * before the next call.
 */
#include "audio/bam2mid.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"

#include <algorithm>
#include <cstring>
#include <vector>

thread_local std::array<uint8_t, 4> bam_scratch4{};
thread_local std::array<uint8_t, 2> bam_scratch2{};

namespace {

constexpr int32_t kMaxDelta = (1 << 28) - 1;  // the largest 4-byte variable-length quantity
constexpr int32_t kTicksPerQuarter = 37;

using Definition = std::array<uint8_t, 11>;

// The index is stored because the lists have gaps: in bank B, entry 4 is followed by entry 127.
struct BankEntry {
  int32_t index;  // entry number 0-127 in its bank
  Definition definition;
};

// The instrument banks, entries in index order. Bank A's entry i stands for
// program i; bank B's entry i for kBankBProgram[i].
constexpr BankEntry kBankA[] = {
    {0, {0x21, 0x31, 0x4F, 0x80, 0xF2, 0x72, 0x52, 0x73, 0x00, 0x00, 0x06}},
    {1, {0x01, 0x01, 0x4B, 0x83, 0xF2, 0x92, 0x50, 0x76, 0x00, 0x00, 0x06}},
    {127, {0x06, 0x84, 0x00, 0x00, 0xA0, 0xC6, 0xF0, 0x75, 0x00, 0x00, 0x0E}},
};
constexpr BankEntry kBankB[] = {
    {0, {0x02, 0x01, 0x50, 0x0E, 0xF1, 0xD2, 0x50, 0x76, 0x00, 0x00, 0x06}},
    {4, {0x32, 0x01, 0x92, 0x8B, 0xFF, 0xFF, 0x11, 0x13, 0x00, 0x00, 0x0A}},
    {127, {0x24, 0x31, 0x54, 0x00, 0x55, 0x50, 0xFD, 0x2D, 0x00, 0x00, 0x0E}},
};
// -1 where the program of a bank B entry is unknown (taken as 0).
constexpr std::array<int16_t, 128> kBankBProgram = [] {
  std::array<int16_t, 128> map{};
  map.fill(-1);
  constexpr int16_t first[16] = {1, 0, 1, 4, 5, 2, 4, 3, 16, 17, 18, 20, 19, 20, 19, 21};
  for (int i = 0; i < 16; ++i) map[static_cast<size_t>(i)] = first[i];
  map[127] = 123;
  return map;
}();

// One conversion's state over the BAM bytes in memory.
class Converter {
 public:
  Converter(const std::vector<uint8_t>& bam, const std::string& name) : bam_(bam), name_(name) {
    labels_.fill(-1);
    // Label 0 starts at the first byte after the magic, so a jump to it works without any label
    // command and goes to the start of the song. Jumps to the other labels do nothing until they
    // are set.
    labels_[0] = 5;
    counters_.fill(-1);
    last_note_.fill(0);
  }

  // The whole MIDI file.
  std::string run() {
    std::string file = "MThd";
    put_big(file, 6);
    put_small(file, 0);  // format 0
    put_small(file, 1);  // one track
    put_small(file, kTicksPerQuarter);
    file += "MTrk";
    const size_t length_at = file.size();
    put_big(file, 0);  // the track length, filled in at the end
    event({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us per quarter note

    uint8_t b = read();
    int64_t handled = 0;
    while (pos_ <= size() && !ended_) {
      // Both limits are needed: a loop of jumps alone adds no bytes to the track, and a loop with
      // notes could grow it far before the command count runs out. The size is tested before the
      // command is handled, so the track can pass its limit by one event.
      if (++handled > kMaxBamCommands) {
        DEBUGERROR("BAM2MID: " + name_ + " runs past " + std::to_string(kMaxBamCommands) +
                   " commands (a loop that never ends?); the MIDI song stops there");
        break;
      }
      if (track_.size() > static_cast<size_t>(kMaxBamTrackBytes)) {
        DEBUGERROR("BAM2MID: " + name_ + " makes a MIDI track of over " + std::to_string(kMaxBamTrackBytes) +
                   " bytes; the MIDI song stops there");
        break;
      }
      handle(b);
      if (!ended_) b = read();
    }
    // Also reached after a cut-off, so the track is closed in each case. The event takes the delay
    // still pending, which keeps a pause at the end of the song.
    event({0xFF, 0x2F, 0x00});

    file += track_;
    SETBIGVAL(static_cast<int32_t>(track_.size()));
    std::memcpy(file.data() + length_at, bam_scratch4.data(), 4);
    return file;
  }

 private:
  int64_t size() const { return static_cast<int64_t>(bam_.size()); }

  // The byte at the 1-based read position (0 past the end); the position moves on.
  uint8_t read() {
    const uint8_t b = pos_ >= 1 && pos_ <= size() ? bam_[static_cast<size_t>(pos_ - 1)] : 0;
    ++pos_;
    return b;
  }

  static void put_big(std::string& out, int32_t value) {
    SETBIGVAL(value);
    out.append(reinterpret_cast<const char*>(bam_scratch4.data()), 4);
  }
  static void put_small(std::string& out, int32_t value) {
    SETSMALLVAL(value);
    out.append(reinterpret_cast<const char*>(bam_scratch2.data()), 2);
  }

  void event(std::initializer_list<uint8_t> bytes) {
    // The delay is written in front of the event and then cleared, so it counts once.
    const int32_t n = SETVARVAL(static_cast<int32_t>(delta_));
    track_.append(reinterpret_cast<const char*>(bam_scratch4.data()), static_cast<size_t>(n));
    for (uint8_t byte : bytes) track_ += static_cast<char>(byte);
    delta_ = 0;
  }

  void handle(uint8_t b) {
    if (b >= 128) {
      // Byte 128 adds 4 ticks and byte 255 adds 512; delays in a row add up. Without the cap,
      // SETVARVAL would refuse the sum and write no delta time, and the rest of the track would be
      // misread.
      delta_ = std::min<int64_t>(delta_ + 4 * (b - 127), kMaxDelta);
      return;
    }
    const int c = b & 15;
    const auto channel = static_cast<uint8_t>(c);
    switch (b & 0xF0) {
      case 0x10: {
        // A MIDI data byte has 7 bits; a higher one would read as a status byte.
        const auto note = static_cast<uint8_t>(read() & 0x7F);
        event({static_cast<uint8_t>(0x90 + channel), note, 96});
        last_note_[c] = note;
        break;
      }
      case 0x20:
        // The command carries no note number, so the channel's latest note is the one ended (0 if
        // it has had none).
        event({static_cast<uint8_t>(0x80 + channel), last_note_[c], 64});
        break;
      case 0x30: {
        uint8_t definition[11];
        // All 11 bytes are taken even if no bank knows them, so that the next read is a command
        // again. Bytes past the end of the input read as 0.
        for (uint8_t& byte : definition) byte = read();
        event({static_cast<uint8_t>(0xC0 + channel), static_cast<uint8_t>(GETVOICE(definition))});
        break;
      }
      case 0x50:
        if (c == 0) event({0xB0, 111, 127});
        // The position is already past the label's own byte, so a jump back does not emit the
        // controller event of label 0 again.
        labels_[c] = pos_;
        break;
      case 0x60:
        // The jump's second byte is read even when the jump is then ignored; otherwise it would be
        // taken for a command.
        jump(c, read());
        break;
      case 0x70:
        if (return_to_ >= 0) {
          pos_ = return_to_;
          return_to_ = -1;
        }
        break;
      default:  // 0x00 and 0x40: no effect
        break;
    }
  }

  void jump(int c, uint8_t k) {
    if (labels_[c] <= 0) return;
    if (k == 255) {
      // Calls do not nest: while a return is pending, a further call is skipped. The saved
      // position is the byte after the jump, where command 0x70 resumes.
      if (return_to_ == -1) {
        return_to_ = pos_;
        pos_ = labels_[c];
      }
    } else if (k == 254) {
      ended_ = true;
    } else {
      // With k = 2 the counter starts at 2, jumps back at 2 and at 1, and at 0 falls through, so
      // the passage is heard three times. Going back to -1 lets the same loop run again later. The
      // counter belongs to the label, so jumps to one label share it.
      if (counters_[c] == -1) counters_[c] = k;
      if (counters_[c] == 0) {
        counters_[c] = -1;
      } else {
        --counters_[c];
        pos_ = labels_[c];
      }
    }
  }

  // References, not copies: the bytes and the name must outlive the converter.
  const std::vector<uint8_t>& bam_;
  const std::string& name_;
  int64_t pos_ = 5;    // 1-based position of the next byte, after the magic
  int64_t delta_ = 0;  // ticks pending before the next event
  std::array<uint8_t, 16> last_note_;
  std::array<int64_t, 16> labels_;  // 1-based positions; -1 unset
  std::array<int32_t, 16> counters_;
  int64_t return_to_ = -1;
  bool ended_ = false;
  std::string track_;
};

bool matches(const BankEntry& entry, const uint8_t (&definition)[11]) {
  return std::memcmp(entry.definition.data(), definition, 11) == 0;
}

// The input's bytes; false when it can't be opened.
bool read_input(const std::string& path, std::vector<uint8_t>& bytes, int64_t& size) {
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != fileOK) return false;
  size = FILE_LOF(fnum);
  bool ok = size >= 0;
  if (ok) {
    // Reads at most one byte over the limit, so memory stays bounded, while size keeps the full
    // length for BAM2MID to test.
    bytes.resize(static_cast<size_t>(std::min(size, kMaxBamFileBytes + 1)));
    int32_t got = 0;
    ok = bytes.empty() ||
         FILE_GET(fnum, 1, bytes.data(), static_cast<int32_t>(bytes.size()), &got) == fileOK;
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
  }
  FILE_CLOSE(fnum);
  return ok;
}

}  // namespace

void SETBIGVAL(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  bam_scratch4 = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v)};
}

void SETSMALLVAL(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  bam_scratch2 = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

int32_t SETVARVAL(int32_t value) {
  if (value < 0 || value > kMaxDelta) return 0;
  int32_t count = 1;
  while (count < 4 && (value >> (7 * count)) != 0) ++count;
  // For 200 count is 2 and the bytes are 0x81, 0x48: the upper group 1 with the continuation bit,
  // then the lower group 72.
  for (int32_t i = 0; i < count; ++i) {
    const auto group = static_cast<uint8_t>((value >> (7 * (count - 1 - i))) & 0x7F);
    bam_scratch4[static_cast<size_t>(i)] = i + 1 < count ? static_cast<uint8_t>(group | 0x80) : group;
  }
  return count;
}

int32_t GETVOICE(const uint8_t (&definition)[11]) {
  for (const BankEntry& entry : kBankA)
    if (matches(entry, definition)) return entry.index;
  // Reached only when bank A has no match. Entry 4 here gives program 5; an entry mapped to -1
  // gives 0.
  for (const BankEntry& entry : kBankB)
    if (matches(entry, definition)) return std::max<int32_t>(kBankBProgram[static_cast<size_t>(entry.index)], 0);
  return 0;
}

bool BAM2MID(const std::string& bamfile, const std::string& midifile) {
  const std::string out = midifile.empty() ? bamfile + ".mid" : midifile;
  std::vector<uint8_t> bam;
  int64_t size = 0;
  if (!read_input(bamfile, bam, size)) return false;
  if (bam.size() < 4 || std::memcmp(bam.data(), "CBMF", 4) != 0) {
    DEBUG("File " + bamfile + " is not a BAM.");
    return false;
  }
  if (size > kMaxBamFileBytes) {
    DEBUGERROR("BAM2MID: " + bamfile + " is larger than " + std::to_string(kMaxBamFileBytes) +
               " bytes; not converted");
    return false;
  }
  const std::string midi = Converter(bam, bamfile).run();

  SAFEKILL(out);
  int32_t fnum = 0;
  if (OPENFILE(out, FOR_BINARY | ACCESS_WRITE, fnum) != fileOK) return false;
  const bool written = FILE_PUT(fnum, kCurrentPos, midi) == fileOK;
  // Closing can fail too, so both results count; on either failure the partial file is deleted.
  const bool closed = FILE_CLOSE(fnum) == fileOK;
  if (written && closed) return true;
  DEBUGERROR("BAM2MID: could not write " + out);
  SAFEKILL(out);
  return false;
}
