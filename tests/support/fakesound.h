// An audio backend for tests that holds every sound effect in the slot of its
// own number and notes what it is asked to play and stop, and keeps the music
// volume, so the menu sounds, volume settings and sound actions can be checked.
#pragma once

#include "audio/musicbackend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fakesound {

// "play <effect>" and "stop <effect>", in order.
inline std::vector<std::string> calls;
// The music volume as last set (the backend stores it).
inline float music_volume = 1.0f;

// The backend filled in; the backend of program load again when it goes.
class FakeSoundRig {
 public:
  FakeSoundRig() {
    calls.clear();
    music_backend.SOUND_SLOT_WITH_ID = [](int32_t num) { return num; };
    music_backend.SOUND_LOAD = [](const std::string&, int32_t num) { return num; };
    music_backend.SOUND_PLAY = [](int32_t slot, int32_t, float) { calls.push_back("play " + std::to_string(slot)); };
    music_backend.SOUND_STOP = [](int32_t slot) { calls.push_back("stop " + std::to_string(slot)); };
    music_backend.SOUND_SLOTDATA = [](int32_t) -> SfxSlot* { return nullptr; };
    music_volume = 1.0f;
    music_backend.MUSIC_SETVOLUME = [](float volume) { music_volume = volume; };
    music_backend.MUSIC_GETVOLUME = [] { return music_volume; };
  }
  ~FakeSoundRig() {
    reset_music_backend();
    calls.clear();
  }
  FakeSoundRig(const FakeSoundRig&) = delete;
  FakeSoundRig& operator=(const FakeSoundRig&) = delete;

  // The effects played, each as its general-data value (effect + 1).
  static std::vector<int32_t> played_values() {
    std::vector<int32_t> out;
    for (const std::string& call : calls)
      if (call.rfind("play ", 0) == 0) out.push_back(std::stoi(call.substr(5)) + 1);
    return out;
  }
};

}  // namespace fakesound
