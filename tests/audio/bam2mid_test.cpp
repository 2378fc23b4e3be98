/*
 * Checks the conversion of BAM songs to standard MIDI files by writing small songs, running
 * BAM2MID and reading the output back. The reader, parse_midi, accepts just a narrow one-track
 * form and turns it into events at absolute ticks; convert adds the checks common to ordinary
 * songs and hands over the events after the tempo. Other tests cover loops without an end, inputs
 * that are no song, the byte order helpers, which leave their results in shared scratch buffers,
 * and the program chosen for an instrument definition.
 */
#include "audio/bam2mid.h"

#include "support/bamfiles.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bam;
using testing::HasSubstr;

// ---- A small standard MIDI file reader

struct MidiEvent {
  int64_t tick;                // absolute
  std::vector<uint8_t> bytes;  // status and data; meta events as FF type data...
  bool operator==(const MidiEvent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show events when a comparison
// fails.
void PrintTo(const MidiEvent& e, std::ostream* os) {
  *os << "@" << e.tick << ":";
  // The cast prints a number instead of a character; std::dec puts the stream back for the next
  // tick.
  for (uint8_t b : e.bytes) *os << " " << std::hex << static_cast<int>(b) << std::dec;
}

struct Midi {
  // -1 stays in place when the header is refused.
  int format = -1, tracks = -1, division = -1;
  std::vector<MidiEvent> events;  // the track's events before the end of track
  std::string error;              // why the file isn't a well-formed one-track file
};

// Stops at the first problem with error set, keeping the events read so far. Running status and
// system messages count as errors here.
Midi parse_midi(const std::string& file) {
  Midi m;
  size_t at = 0;
  // char may be signed; without the cast, bytes from 0x80 up would turn negative and spoil the
  // shifts.
  auto byte = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
  auto u16 = [&](size_t i) { return byte(i) << 8 | byte(i + 1); };
  auto u32 = [&](size_t i) { return uint32_t(byte(i)) << 24 | uint32_t(byte(i + 1)) << 16 | u16(i + 2); };
  // 22 bytes are the 14 of the header chunk plus the track's "MTrk" and length. The size is tested
  // first, so the reads after it stay inside the file.
  if (file.size() < 22 || file.compare(0, 4, "MThd") != 0 || u32(4) != 6 || file.compare(14, 4, "MTrk") != 0) {
    m.error = "bad header";
    return m;
  }
  m.format = u16(8);
  m.tracks = u16(10);
  m.division = u16(12);
  // The track must fill the rest of the file exactly: a file of 33 bytes has to state 11.
  if (u32(18) != file.size() - 22) {
    m.error = "track length " + std::to_string(u32(18)) + " for " + std::to_string(file.size() - 22) + " bytes";
    return m;
  }
  at = 22;
  int64_t tick = 0;
  while (at < file.size()) {
    uint32_t delta = 0;
    int n = 0;
    // Seven bits per byte, the top bit meaning that more follow: 81 00 gives 1 * 128 + 0 = 128. A
    // fifth byte is refused before it is read.
    for (;; ++n) {
      if (at >= file.size() || n == 4) {
        m.error = "bad delta";
        return m;
      }
      const uint8_t b = byte(at++);
      delta = delta << 7 | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    tick += delta;
    MidiEvent e{tick, {}};
    // At the end of the file the 0 leads to the "bad status" error instead of a read past the end.
    const uint8_t status = at < file.size() ? byte(at) : 0;
    size_t length;
    if (status == 0xFF) {
      // FF, type and length, then the data: FF 51 03 is followed by 3 bytes, 6 in all. If the
      // length byte itself is missing, 3 is enough to fail the size check below.
      length = at + 2 < file.size() ? 3 + byte(at + 2) : 3;
    } else if (status >= 0x80 && status < 0xF0) {
      // A program change has one data byte, a note or controller message two.
      length = (status & 0xF0) == 0xC0 ? 2 : 3;
    } else {
      m.error = "bad status at " + std::to_string(at);
      return m;
    }
    if (at + length > file.size()) {
      m.error = "event past the end";
      return m;
    }
    for (size_t i = 0; i < length; ++i) e.bytes.push_back(byte(at + i));
    at += length;
    // The end of track is not stored, so tests that need its time look at the file's last bytes.
    if (e.bytes == std::vector<uint8_t>{0xFF, 0x2F, 0x00}) {
      if (at != file.size()) m.error = "bytes after the end of track";
      return m;
    }
    m.events.push_back(e);
  }
  m.error = "no end of track";
  return m;
}

// The three data bytes 07 A1 20 are 500000 microseconds per quarter note.
const MidiEvent kTempo{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}};

// The song converted and parsed; its events after the tempo event.
std::vector<MidiEvent> convert(const std::string& bam_bytes) {
  // The names are fixed, so a test can read song.mid again after the call for its raw bytes.
  write_file_bytes("song.bam", bam_bytes);
  EXPECT_TRUE(BAM2MID("song.bam", "song.mid"));
  Midi m = parse_midi(read_file_bytes("song.mid"));
  EXPECT_EQ(m.error, "");
  EXPECT_EQ(m.format, 0);
  EXPECT_EQ(m.tracks, 1);
  EXPECT_EQ(m.division, 37);
  // ADD_FAILURE doesn't leave the function, and erasing from an empty vector is undefined, hence
  // the early return.
  if (m.events.empty() || !(m.events[0] == kTempo)) {
    ADD_FAILURE() << "no tempo event first";
    return {};
  }
  m.events.erase(m.events.begin());
  return m.events;
}

// The notes started, by note number, in order.
std::vector<int> notes_on(const std::vector<MidiEvent>& events) {
  std::vector<int> notes;
  // bytes[0] exists for each event, as parse_midi stores none shorter than two bytes. The mask
  // drops the channel.
  for (const MidiEvent& e : events)
    if ((e.bytes[0] & 0xF0) == 0x90) notes.push_back(e.bytes[1]);
  return notes;
}

// VoicesOfTheBanks expects program 1 for this definition, 5 for kBankB4 and 0 for kUnknown.
constexpr std::array<uint8_t, 11> kBankA1 = {0x01, 0x01, 0x4B, 0x83, 0xF2, 0x92, 0x50, 0x76, 0x00, 0x00, 0x06};
constexpr std::array<uint8_t, 11> kBankB4 = {0x32, 0x01, 0x92, 0x8B, 0xFF, 0xFF, 0x11, 0x13, 0x00, 0x00, 0x0A};
constexpr std::array<uint8_t, 11> kUnknown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

class Bam2MidTest : public testing::Test {
 protected:
  CaseFolder folder_{"case_"};
};

TEST_F(Bam2MidTest, EveryCommandBecomesItsEvent) {
  const std::vector<MidiEvent> events = convert(bam_lump({
      instrument(0, kBankA1), instrument(1, kBankB4), instrument(2, kUnknown),
      label(0),
      note_on(0, 60), delay(1), note_off(0),          // 4 ticks
      delay(128), raw(0x05), raw(0x4A), label(3), note_on(9, 38),  // 512 ticks, across ignored commands
      note_off(9), note_off(4),                       // channel 4 never played: note 0
      jump(5, 7), delay(2), return_from_loop(),       // an unset label; no loop to return from
      note_on(15, 127), note_on(3, 0xBC), note_off(3),  // MIDI notes have 7 bits
      delay(3), jump(0, 254),                         // the end: the delay before it is kept
      note_on(1, 1),
  }));
  // One delay unit is 4 ticks, so the delays 1, 128, 2 and 3 lead to ticks 4, 516, 524 and 536.
  // Label 0 becomes controller 111, label 3 leaves no event. A note off carries the note last
  // started on its channel, and 0xBC is cut to 0x3C.
  const std::vector<MidiEvent> expected = {
      {0, {0xC0, 1}}, {0, {0xC1, 5}}, {0, {0xC2, 0}}, {0, {0xB0, 111, 127}},
      {0, {0x90, 60, 96}}, {4, {0x80, 60, 64}},
      {516, {0x99, 38, 96}}, {516, {0x89, 38, 64}}, {516, {0x84, 0, 64}},
      {524, {0x9F, 127, 96}}, {524, {0x93, 0x3C, 96}}, {524, {0x83, 0x3C, 64}}, {536, {0xFF, 0x2F, 0x00}},
  };
  // The end of track is where the reader stops; its time shows in the last delta.
  ASSERT_EQ(events.size(), expected.size() - 1);
  for (size_t i = 0; i + 1 < expected.size(); ++i) EXPECT_EQ(events[i], expected[i]) << "event " << i;
  const std::string midi = read_file_bytes("song.mid");
  // The 12 is the delay of 3 units before the jump that ends the song.
  EXPECT_EQ(midi.substr(midi.size() - 4), bytes({12, 0xFF, 0x2F, 0x00}));
}

TEST_F(Bam2MidTest, LabelsAndJumps) {
  struct Case {
    const char* what;
    std::vector<Command> song;
    std::vector<int> notes;
  };
  // Note 9 marks the way out of a loop. With nested loops the inner counter runs out in the first
  // outer pass and must start afresh in the second: 1 2 2, again 1 2 2, then 9. A return works
  // once: after 1 1 2 it goes back behind the jump, 2 sounds again, and the second return is
  // passed over.
  const Case cases[] = {
      {"count 0 plays once", {label(1), note_on(0, 1), jump(1, 0), note_on(0, 9)}, {1, 9}},
      {"count 1 twice", {label(1), note_on(0, 1), jump(1, 1), note_on(0, 9)}, {1, 1, 9}},
      {"count 2 three times", {label(1), note_on(0, 1), jump(1, 2), note_on(0, 9)}, {1, 1, 1, 9}},
      {"an idle counter counts again",
       {label(2), note_on(0, 1), label(1), note_on(0, 2), jump(1, 1), jump(2, 1), note_on(0, 9)},
       {1, 2, 2, 1, 2, 2, 9}},
      {"label 0 is the first command unless set",
       {note_on(0, 1), jump(0, 1), note_on(0, 9)}, {1, 1, 9}},
      {"an unset label only takes its count", {note_on(0, 1), jump(4, 1), note_on(0, 9)}, {1, 9}},
      {"an endless loop is written once more", {label(1), note_on(0, 1), jump(1, 255), note_on(0, 9)}, {1, 1, 9}},
      {"return goes back behind the endless jump",
       {label(1), note_on(0, 1), jump(1, 255), note_on(0, 2), return_from_loop(), note_on(0, 9)},
       {1, 1, 2, 2, 9}},
      {"254 ends the song", {note_on(0, 1), jump(0, 254), note_on(0, 9)}, {1}},
      {"254 at an unset label doesn't", {note_on(0, 1), jump(6, 254), note_on(0, 9)}, {1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(notes_on(convert(bam_lump(c.song))), c.notes);
  }

  // Delays carry across labels and jumps; a delay as the last byte is never handled.
  const std::vector<MidiEvent> events =
      convert(truncated(bam_lump({delay(1), label(1), delay(1), jump(1, 0), delay(1), jump(7, 3), note_on(0, 5),
                                  delay(100)}),
                        1));
  ASSERT_EQ(events.size(), 1u);
  // Three delays of one unit add up to 12 ticks; neither the label nor the jumps between them lose
  // any.
  EXPECT_EQ(events[0], (MidiEvent{12, {0x90, 5, 96}}));
  const std::string midi = read_file_bytes("song.mid");
  // The 0 shows that the cut-off delay of 100 units added no time.
  EXPECT_EQ(midi.substr(midi.size() - 4), bytes({0, 0xFF, 0x2F, 0x00}));
}

TEST_F(Bam2MidTest, SongsThatNeverEndAreCutOff) {
  // From the second pass on, the first jump frees the counter and the second sets it and goes
  // back, without end. Notes make the output grow up to a byte limit; silence writes nothing, so
  // only a limit on commands can stop it.
  struct Case {
    const char* what;
    std::vector<Command> song;
    const char* logged;
  };
  // A counted jump resets the counter that the one before it has just let go.
  const Case cases[] = {
      {"notes", {label(1), note_on(0, 1), note_off(0), jump(1, 1), jump(1, 1)}, "bytes; the MIDI song stops there"},
      {"silence", {label(1), delay(128), jump(1, 1), jump(1, 1)}, "commands (a loop that never ends?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogWatch log;
    write_file_bytes("loop.bam", bam_lump(c.song));
    // A song that was cut off still counts as converted.
    EXPECT_TRUE(BAM2MID("loop.bam", "loop.mid"));
    EXPECT_THAT(log.text(), HasSubstr("BAM2MID: loop.bam "));
    EXPECT_THAT(log.text(), HasSubstr(c.logged));
    const std::string midi = read_file_bytes("loop.mid");
    // Cutting off must still leave a right track length and an end of track.
    EXPECT_EQ(parse_midi(midi).error, "");
    // The extra 64 bytes leave room for the chunk headers and the closing events.
    EXPECT_LE(static_cast<int64_t>(midi.size()), kMaxBamTrackBytes + 64);
  }
}

TEST_F(Bam2MidTest, InputsThatAreNoSong) {
  // The magic alone: tempo and end only. An empty MIDI path means bam + ".mid".
  write_file_bytes("empty.bam", "CBMF");
  EXPECT_TRUE(BAM2MID("empty.bam", ""));
  // Division 0x25 is 37. The track length 11 is 7 bytes of tempo event and 4 of end of track,
  // delta times included.
  EXPECT_EQ(read_file_bytes("empty.bam.mid"),
            "MThd" + bytes({0, 0, 0, 6, 0, 0, 0, 1, 0, 0x25}) + "MTrk" + bytes({0, 0, 0, 11}) +
                bytes({0, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0x00}));

  // Not a BAM: logged, the output left alone. Missing: no output, no message.
  write_file_bytes("old.mid", "keep");
  // The second input is one byte shorter than the magic.
  for (const std::string& bytes : {std::string("MThd...."), std::string("CBM")}) {
    write_file_bytes("wrong.bam", bytes);
    LogWatch log;
    EXPECT_FALSE(BAM2MID("wrong.bam", "old.mid"));
    EXPECT_THAT(log.text(), HasSubstr("File wrong.bam is not a BAM."));
  }
  EXPECT_EQ(read_file_bytes("old.mid"), "keep");
  // A new watch, because the messages about wrong.bam would spoil the check for an empty text.
  LogWatch log;
  EXPECT_FALSE(BAM2MID("missing.bam", "new.mid"));
  EXPECT_FALSE(fs::exists("new.mid"));
  EXPECT_EQ(log.text(), "");

  // Too large to be a song; and an output that can't be created.
  write_file_bytes("huge.bam", "CBMF" + std::string(static_cast<size_t>(kMaxBamFileBytes), '\x80'));
  // With its magic the file is 4 bytes over the limit.
  EXPECT_FALSE(BAM2MID("huge.bam", "huge.mid"));
  EXPECT_FALSE(fs::exists("huge.mid"));
  EXPECT_THAT(log.text(), HasSubstr("BAM2MID: huge.bam is larger than"));
  // The input is the one converted above, so only the missing folder can make this fail.
  EXPECT_FALSE(BAM2MID("empty.bam", "no/such/folder/x.mid"));
}

TEST_F(Bam2MidTest, ByteOrderHelpers) {
  struct Var {
    int32_t value;
    std::string bytes;
  };
  // Seven bits go into a byte, with the top bit set on all but the last: 16384 is 1 * 128 * 128,
  // hence 81 80 00. Values outside 0 to 2^28 - 1 give length 0.
  const Var vars[] = {{0, bytes({0})},
                      {127, bytes({0x7F})},
                      {128, bytes({0x81, 0x00})},
                      {16383, bytes({0xFF, 0x7F})},
                      {16384, bytes({0x81, 0x80, 0x00})},
                      {(1 << 28) - 1, bytes({0xFF, 0xFF, 0xFF, 0x7F})},
                      {-1, ""},
                      {1 << 28, ""}};
  for (const Var& v : vars) {
    SCOPED_TRACE(v.value);
    // The filler shows below whether a refused value left the first byte alone.
    bam_scratch4 = {0xAA, 0xAA, 0xAA, 0xAA};
    const int32_t n = SETVARVAL(v.value);
    EXPECT_EQ(n, static_cast<int32_t>(v.bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bam_scratch4.data()), static_cast<size_t>(n)), v.bytes);
    if (n == 0) {
      EXPECT_EQ(bam_scratch4[0], 0xAA);
    }
  }
  SETBIGVAL(0x12345678);
  EXPECT_EQ(bam_scratch4, (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
  // Negative values are written as two's complement.
  SETBIGVAL(-2);
  EXPECT_EQ(bam_scratch4, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFE}));
  // Only the low 16 bits are kept, so 0x12345 loses its leading 1.
  SETSMALLVAL(0x12345);
  EXPECT_EQ(bam_scratch2, (std::array<uint8_t, 2>{0x23, 0x45}));
}

TEST_F(Bam2MidTest, VoicesOfTheBanks) {
  struct Voice {
    std::array<uint8_t, 11> definition;
    int32_t program;
  };
  // Different definitions may share a program, as the second and fourth do. No match also gives 0,
  // the number of the first voice, so 0 alone doesn't tell the two apart.
  const Voice voices[] = {
      {{0x21, 0x31, 0x4F, 0x80, 0xF2, 0x72, 0x52, 0x73, 0x00, 0x00, 0x06}, 0},
      {kBankA1, 1},
      {{0x06, 0x84, 0x00, 0x00, 0xA0, 0xC6, 0xF0, 0x75, 0x00, 0x00, 0x0E}, 127},
      {{0x02, 0x01, 0x50, 0x0E, 0xF1, 0xD2, 0x50, 0x76, 0x00, 0x00, 0x06}, 1},
      {kBankB4, 5},
      {{0x24, 0x31, 0x54, 0x00, 0x55, 0x50, 0xFD, 0x2D, 0x00, 0x00, 0x0E}, 123},
      {kUnknown, 0},
      {{}, 0},
  };
  for (const Voice& v : voices) {
    uint8_t definition[11];
    std::copy(v.definition.begin(), v.definition.end(), definition);
    EXPECT_EQ(GETVOICE(definition), v.program) << "program " << v.program;
  }
}

}  // namespace
