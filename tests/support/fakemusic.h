// A music backend that plays nothing and notes the songs it is asked to play
// and stop, for tests of the game's music (sound effects: support/fakesound.h).
#pragma once

#include <string>
#include <vector>

namespace fakemusic {

// "play <song file name>" and "stop", in the order asked.
inline std::vector<std::string> calls;

// Puts the fake into music_backend's song entries for the guard's life and
// clears calls; the old table comes back after.
class FakeMusic {
 public:
  FakeMusic();
  ~FakeMusic();
  FakeMusic(const FakeMusic&) = delete;
  FakeMusic& operator=(const FakeMusic&) = delete;
};

}  // namespace fakemusic
