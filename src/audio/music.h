// The audio interface the rest of the player calls: starting and closing the
// audio layer, songs by file, the music volume, and sound effects known only
// by their sound-effect number. Volumes are fractions, 0.0 silent to 1.0 full.
// Everything goes to the audio backend table (audio/musicbackend.h).
#pragma once

#include <cstdint>
#include <string>

void SETUPMUSIC();
void CLOSEMUSIC();
// Plays the song file looping, in the format its extension gives.
void LOADSONG(const std::string& path);
void SET_MUSIC_VOLUME(float volume);
float GET_MUSIC_VOLUME();

// Plays effect num at volume x the global effect volume, loading its file
// first if needed. loopcount 0 plays once, n plays n + 1 times, -1 repeats
// until stopped. An effect already playing is not restarted: a paused one
// resumes, and the volume is set either way.
void PLAYSFX(int32_t num, int32_t loopcount = 0, float volume = 1.0f);
void STOPSFX(int32_t num);
void PAUSESFX(int32_t num);
bool SFXISPLAYING(int32_t num);
// Unloads effect num, so the next play reads its file again.
void FREESFX(int32_t num);
// Unloads every effect.
void RESETSFX();
// Stores the factor (1.0 at start, not bounded) and applies it to every
// loaded effect at once.
void SET_GLOBAL_SFX_VOLUME(float volume);
float GET_GLOBAL_SFX_VOLUME();

// Links to other modules, installed at start-up.
struct MusicHooks {
  // Receives the music backend's description whenever the audio layer starts.
  void (*set_music_backend_info)(const std::string& info);
};
extern MusicHooks music_hooks;
void reset_music_hooks();
// The hooks and the global effect volume as at program load.
void reset_music_state();
