// The music backend over SDL2_mixer ("music_sdl2"): the audio device, one
// looping song at a time, 16 sound-effect slots on the mixer's 16 channels,
// BAM songs converted to temporary MIDI files, and the description and
// supported formats derived from the mixer's decoders.
#pragma once

#include "audio/musicbackend.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Music

void MUSIC_INIT();
void MUSIC_CLOSE();
void QUIT_SDL_AUDIO();
// Stops the current song and plays path looping; BAM songs are converted to a
// ".bmd" MIDI file in the temporary folder first (once per run). A MIDI song
// that midi_song_can_loop refuses is played once instead, with a log line.
void MUSIC_PLAY(const std::string& path, MusicFormat format);
void MUSIC_STOP();
// Stores max(volume, 0); applied at once while the device is open.
void MUSIC_SETVOLUME(float volume);
float MUSIC_GETVOLUME();
// "music_sdl2, SDL_Mixer a.b.c (...)": library versions, device rate and
// decoders; also fills the supported-format mask.
std::string MUSIC_GET_INFO();
int32_t MUSIC_SUPPORTED_FORMATS();  // mask AND 511
int32_t SOUND_SUPPORTED_FORMATS();  // mask AND 280: OGG, MP3, WAV

// ---------------------------------------------------------------------------
// Sound effects. Slots are 0..15 and slot i plays on mixer channel i; -1 (no
// slot) is accepted where noted and does nothing.

void SOUND_INIT();
void SOUND_CLOSE();
void SOUND_RESET();
// The slot that now holds path's decoded sample for num, or -1.
int32_t SOUND_LOAD(const std::string& path, int32_t num);
// The lowest free slot, else the next not-playing slot after the eviction
// cursor (its sample freed); -1 when all 16 are playing or paused.
int32_t NEXT_FREE_SLOT();
// Starts the slot's channel unless it plays already, resumes it when paused,
// and sets its volume. slot -1 does nothing.
void SOUND_PLAY(int32_t slot, int32_t loops, float volume);
void SOUND_PAUSE(int32_t slot);
void SOUND_STOP(int32_t slot);
bool SOUND_PLAYING(int32_t slot);
// volume 0.0..1.0 (beyond is capped, negative is silence).
void SOUND_SETVOLUME(int32_t slot, float volume);
void SOUND_FREE(int32_t num);
void SOUND_UNLOAD(int32_t slot);
int32_t SOUND_SLOT_WITH_ID(int32_t num);
// Null for a slot outside 0..15 or not used.
SfxSlot* SOUND_SLOTDATA(int32_t slot);
int32_t SOUND_LASTSLOT();
// The mixer's channel-finished callback.
void SDL_DONE_PLAYING(int channel);

// ---------------------------------------------------------------------------
// The ModPlug decoder's settings menu

// libmodplug's settings record, field for field.
struct ModPlug_Settings {
  int32_t mFlags;  // MODPLUG_ENABLE_* bits
  int32_t mChannels;
  int32_t mBits;
  int32_t mFrequency;
  int32_t mResamplingMode;
  int32_t mStereoSeparation;
  int32_t mMaxMixChannels;
  int32_t mReverbDepth;  // 0..100
  int32_t mReverbDelay;
  int32_t mBassAmount;  // 0..100
  int32_t mBassRange;
  int32_t mSurroundDepth;
  int32_t mSurroundDelay;
  int32_t mLoopCount;
};

inline constexpr int32_t MODPLUG_ENABLE_NOISE_REDUCTION = 2;
inline constexpr int32_t MODPLUG_ENABLE_REVERB = 4;
inline constexpr int32_t MODPLUG_ENABLE_MEGABASS = 8;
inline constexpr int32_t MODPLUG_ENABLE_SURROUND = 16;

// What a menu screen gives the settings menu each tick: the UI kit's editing
// of the current row, bound to that screen's menu state.
struct SettingsMenuInput {
  int32_t pt;                      // current row
  bool (*ENTER_SPACE_CLICK)(void* ctx);
  // value XOR= mask when the row was toggled this tick; true when it changed.
  bool (*BITGRABBER)(int32_t& value, int32_t mask, void* ctx);
  // Edits value within min..max with the left and right keys; true when it changed.
  bool (*INTGRABBER)(int32_t& value, int32_t min, int32_t max, void* ctx);
  void* ctx;
};

// The rows and editing of the ModPlug settings menu; the modal screen that
// shows it (a MODULARMENU) belongs to the UI layer (music_sdl_hooks).
class MODPLUGSETTINGSMENU {
 public:
  MODPLUGSETTINGSMENU();
  // Applies settings to the decoder, then rebuilds rows (last row 4).
  void UPDATE();
  // Edits the current row; true when the menu should close. Sets needs_update
  // when a setting changed.
  bool EACH_TICK(const SettingsMenuInput& input);

  ModPlug_Settings settings;
  std::string title = "ModPlug settings (not saved)";
  bool drawn_over_screen = true;
  std::vector<std::string> rows;
  int32_t last = 0;
  bool needs_update = true;
};

bool MUSIC_SETTINGS_MENU();
// False when the decoder's settings functions are absent.
bool MODPLUG_SETTINGS_MENU();
void MUSIC_BACKEND_MENU();

// ---------------------------------------------------------------------------
// Links to other modules, installed at start-up

struct MusicSdlHooks {
  // The loaded graphics backend's name; "" when none.
  std::string (*gfx_backend_name)();
  // A dlopen handle of the SDL2_mixer library in use, or null; the caller
  // dlcloses it.
  void* (*open_mixer_library)();
  // Shows menu modally (UPDATE when it needs_update, EACH_TICK each tick)
  // until EACH_TICK or cancelling closes it.
  void (*run_settings_menu)(MODPLUGSETTINGSMENU& menu);
};
extern MusicSdlHooks music_sdl_hooks;
void reset_music_sdl_hooks();

// Fills the audio backend table (audio/musicbackend.h) with this module's
// routines.
void INSTALL_MUSIC_SDL();

// Closes the device and puts the module back as at program load (hooks
// excepted), for tests that share one process.
void reset_music_sdl_state();
