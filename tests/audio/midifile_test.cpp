/*
 * Checks midi_song_can_loop, which decides from the bytes of a MIDI file whether its song can be
 * played looping. Small builders assemble the files in memory: bytes makes raw events, track and
 * header wrap them in chunks, and song joins both for the common case of one track. Header and
 * track can also state lengths and counts that don't fit the content, which is how several of the
 * broken files are made. A single table then pairs the files with the expected answers.
 */
#include "audio/midifile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Takes int so that values from 0x80 up can be listed without a narrowing error. Zero bytes are
// kept, where a plain C string would end at the first.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Most significant byte first, as MIDI chunks store their lengths: 500 becomes 00 00 01 F4.
std::string big32(uint32_t v) { return bytes({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}); }

// length is only the stated length; the body is 6 bytes whatever it says. The case with a header
// of 8 bytes therefore appends the other two itself. A division with the top bit set, such as
// 0xE728, means SMPTE timing.
std::string header(int format, int tracks, int division = 96, uint32_t length = 6) {
  return "MThd" + big32(length) + bytes({format >> 8, format & 255, tracks >> 8, tracks & 255}) +
         bytes({division >> 8 & 255, division & 255});
}

// A track chunk; length is the stated length when not its true one.
std::string track(const std::string& events, int64_t length = -1) {
  // A negative length asks for the true size, which leaves 0 free as a stated length.
  return "MTrk" + big32(static_cast<uint32_t>(length < 0 ? events.size() : length)) + events;
}

// A format-0 file of one track of these events.
std::string song(const std::string& events) { return header(0, 1) + track(events); }

// Both this and kEnd have a delta time of 0, so adding them to a song doesn't make it longer.
const std::string kTempo = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
const std::string kEnd = bytes({0x00, 0xFF, 0x2F, 0x00});
// Middle C on at tick 0, off 96 ticks later.
const std::string kNote = bytes({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40});

// Every true case was played looping through the mixer and stopped again. The
// false cases are files whose looped play never left the mixer's thread, and
// forms the check doesn't vouch for (no time scale, a cut message, no header).
TEST(MidiFileTest, SongsTheDecoderCanLoop) {
  struct Case {
    const char* what;
    std::string file;
    bool loops;
  };
  // Many cases come in pairs that differ in one point. A dropped meta event at tick 96 passes if
  // an end of track follows, even with delta 0, but not as the last event. Running status may
  // continue after a meta event, not after a system exclusive message. The delta 81 80 80 00 is
  // 2097152 ticks and accepted; a fifth byte is not. One lasting track of two is enough, yet a
  // second track that is cut short spoils a good first one. Bytes behind the last track do no
  // harm, whereas an unknown chunk before it does.
  const Case cases[] = {
      {"a note of 96 ticks", song(kTempo + kNote + kEnd), true},
      {"only the end of track comes late", song(kTempo + bytes({0x60, 0xFF, 0x2F, 0x00})), true},
      {"no end of track", song(kTempo + kNote), true},
      {"a late text event", song(kTempo + bytes({0x60, 0xFF, 0x01, 0x02, 'h', 'i'})), true},
      {"a late lyric event", song(kTempo + bytes({0x60, 0xFF, 0x05, 0x01, 'l'})), true},
      {"a late system exclusive message", song(kTempo + bytes({0x60, 0xF0, 0x01, 0xF7})), true},
      {"a late dropped meta event before the end",
       song(kTempo + bytes({0x60, 0xFF, 0x7F, 0x01, 'x'}) + kEnd), true},
      {"running status across a meta event",
       song(bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x60, 0x3C, 0x00}) + kEnd), true},
      {"a four-byte delta time", song(bytes({0x00, 0x90, 0x3C, 0x64, 0x81, 0x80, 0x80, 0x00, 0x3C, 0x00})), true},
      {"data bytes with the top bit", song(bytes({0x00, 0x90, 0xBC, 0xE4, 0x60, 0x80, 0x3C, 0x40})), true},
      {"format 2", header(2, 1) + track(kTempo + kNote + kEnd), true},
      {"bytes after the last track", song(kTempo + kNote + kEnd) + "garbage!", true},
      {"bytes after the end of track", song(kNote + kEnd + bytes({0xF4, 0xF4})), true},
      {"one track of two lasts", header(1, 2) + track(kTempo + kEnd) + track(kNote + kEnd), true},

      {"everything at tick 0",
       song(kTempo + bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x40}) + kEnd), false},
      {"only a tempo and the end", song(kTempo + kEnd), false},
      {"an empty track", song(""), false},
      {"no tracks", header(0, 0), false},
      {"a late dropped meta event last", song(kTempo + bytes({0x60, 0xFF, 0x7F, 0x01, 'x'})), false},
      {"a late event after the end of track",
       song(bytes({0x00, 0x90, 0x3C, 0x64}) + kEnd + bytes({0x60, 0x80, 0x3C, 0x40})), false},
      {"a track chunk past the end of the file", header(0, 1) + track(kTempo + kNote, 500), false},
      {"fewer tracks than the header says", header(1, 3) + track(kTempo + kNote + kEnd), false},
      {"a second track cut short", header(1, 2) + track(kTempo + kNote + kEnd) + track(kNote, 100), false},
      {"a chunk of another kind before the track",
       header(0, 1) + "XXXX" + big32(2) + "ab" + track(kTempo + kNote + kEnd), false},
      {"no MTrk chunk", header(0, 1), false},
      {"a header of 8 bytes", header(0, 1, 96, 8) + bytes({0, 0}) + track(kTempo + kNote + kEnd), false},
      {"format 3", header(3, 1) + track(kTempo + kNote + kEnd), false},
      {"SMPTE timing", header(0, 1, 0xE728) + track(kTempo + kNote + kEnd), false},
      {"no ticks per quarter note", header(0, 1, 0) + track(kTempo + kNote + kEnd), false},
      {"data bytes before any status", song(bytes({0x00, 0x3C, 0x64}) + kNote + kEnd), false},
      {"running status after a system exclusive message",
       song(bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x60, 0x3C, 0x00}) + kEnd), false},
      {"a five-byte delta time", song(bytes({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64}) + kNote), false},
      {"an F7 escape", song(bytes({0x00, 0xF7, 0x02, 0xF8, 0xFA}) + kNote + kEnd), false},
      {"a system common byte", song(kNote + bytes({0x00, 0xF1, 0x00}) + kEnd), false},
      {"a meta event longer than its track", song(kNote + bytes({0x00, 0xFF, 0x01, 0x10, 'a'})) + "bcdefgh", false},
      {"a tempo of 2 bytes", song(bytes({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}) + kNote + kEnd), false},
      {"an end of track of 1 byte", song(kNote + bytes({0x00, 0xFF, 0x2F, 0x01, 0x00})), false},
      {"a time signature of 3 bytes", song(bytes({0x00, 0xFF, 0x58, 0x03, 4, 2, 24}) + kNote + kEnd), false},
      {"a key signature of 1 byte", song(bytes({0x00, 0xFF, 0x59, 0x01, 0}) + kNote + kEnd), false},
      {"an SMPTE offset of 4 bytes", song(bytes({0x00, 0xFF, 0x54, 0x04, 0, 0, 0, 0}) + kNote + kEnd), false},
      {"a note cut off mid-message", song(bytes({0x60, 0x90, 0x3C})), false},
      {"a short header", header(0, 1).substr(0, 13), false},
      {"not a MIDI file", "RIFF" + std::string(40, '\0'), false},
  };
  for (const Case& c : cases) {
    // The files are hard to tell apart as bytes, so a failure is reported with the description of
    // its case.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(midi_song_can_loop(c.file), c.loops);
  }
}

}  // namespace
