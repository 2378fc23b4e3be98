// An audio backend that plays nothing and notes what it is asked, for tests of
// the game's music and sound effects: songs by file name, effects by number.
#pragma once

#include <string>
#include <vector>

namespace fakeaudio {

// "music play <file name>", "music stop", "sfx play <effect> <loops>",
// "sfx stop <effect>", in the order asked.
inline std::vector<std::string> calls;

// Installs the fake into music_backend (16 effect slots, every load succeeds)
// for the guard's life and clears calls; the old table comes back after.
class FakeAudio {
 public:
  FakeAudio();
  ~FakeAudio();
  FakeAudio(const FakeAudio&) = delete;
  FakeAudio& operator=(const FakeAudio&) = delete;
};

}  // namespace fakeaudio
