// The audio backend table as the audio interface (audio/music.h) calls it:
// the music device, one looping song, and 16 sound-effect slots that map one
// to one onto the mixer's channels. src/backends fills it at start-up; the
// defaults stand for a program without an audio device.
#pragma once

#include "audio/audiofile.h"

#include <atomic>
#include <cstdint>
#include <string>

struct Mix_Chunk;  // the backend's decoded sample

// One sound-effect slot, owned by the backend; the audio interface writes
// effect_volume only.
struct SfxSlot {
  int32_t sfx = 0;             // sound-effect number held; 0 after an unload
  float effect_volume = 0.0f;  // own volume of the last play, before the global factor
  bool used = false;           // buf holds a decoded sample
  // A channel was started and has not been seen to finish. Cleared by the
  // mixer's channel-finished callback, on the audio thread.
  std::atomic<bool> playing{false};
  Mix_Chunk* buf = nullptr;  // owned; null when free
};

// Slots are 0..SOUND_LASTSLOT; -1 (no slot) is accepted where noted and does nothing.
struct MusicBackendTable {
  void (*MUSIC_INIT)();
  void (*MUSIC_CLOSE)();
  // Stops the current song and plays path looping.
  void (*MUSIC_PLAY)(const std::string& path, MusicFormat format);
  void (*MUSIC_STOP)();
  // Stores max(volume, 0); applied at once while the device is open.
  void (*MUSIC_SETVOLUME)(float volume);
  float (*MUSIC_GETVOLUME)();
  // The backend's description for the log and error reports.
  std::string (*MUSIC_GET_INFO)();
  int32_t (*MUSIC_SUPPORTED_FORMATS)();  // MusicFormat bits
  int32_t (*SOUND_SUPPORTED_FORMATS)();
  void (*SOUND_INIT)();
  void (*SOUND_CLOSE)();
  void (*SOUND_RESET)();
  // The slot that now holds path's decoded sample for num, or -1.
  int32_t (*SOUND_LOAD)(const std::string& path, int32_t num);
  // Starts the slot unless it plays already, resumes it when paused, sets its volume.
  void (*SOUND_PLAY)(int32_t slot, int32_t loops, float volume);
  void (*SOUND_PAUSE)(int32_t slot);
  void (*SOUND_STOP)(int32_t slot);
  bool (*SOUND_PLAYING)(int32_t slot);
  void (*SOUND_SETVOLUME)(int32_t slot, float volume);  // 0.0..1.0
  void (*SOUND_FREE)(int32_t num);  // unloads every slot holding num
  int32_t (*SOUND_SLOT_WITH_ID)(int32_t num);  // -1 when none
  SfxSlot* (*SOUND_SLOTDATA)(int32_t slot);    // null for a slot not in use
  int32_t (*SOUND_LASTSLOT)();
};
// Defaults: nothing plays, no slot is ever loaded (SOUND_LOAD answers -1,
// SOUND_LASTSLOT -1), volumes read 0, the description and format masks are empty.
extern MusicBackendTable music_backend;
extern const MusicBackendTable default_music_backend;
void reset_music_backend();
