/*
 * Fills the audio table with stubs, so that calls through it are valid before a backend is
 * installed: each stub does nothing or answers with an empty value. Both tables are
 * constant-initialized, so even another file's static initializer may call through them.
 */
#include "audio/musicbackend.h"

namespace {

void nothing() {}
void no_song(const std::string&, MusicFormat) {}
void no_volume_to_set(float) {}
float no_volume() { return 0.0f; }
std::string no_info() { return ""; }
int32_t no_formats() { return 0; }
int32_t no_slot_loaded(const std::string&, int32_t) { return -1; }
void no_slot_to_play(int32_t, int32_t, float) {}
void no_slot(int32_t) {}
bool not_playing(int32_t) { return false; }
void no_slot_volume(int32_t, float) {}
int32_t no_slot_with_id(int32_t) { return -1; }
SfxSlot* no_slotdata(int32_t) { return nullptr; }
// With -1 as the last slot, a loop over slots 0 to SOUND_LASTSLOT runs zero times.
int32_t no_last_slot() { return -1; }

constexpr MusicBackendTable silent_music_backend = {
    .MUSIC_INIT = &nothing,
    .MUSIC_CLOSE = &nothing,
    .MUSIC_PLAY = &no_song,
    .MUSIC_STOP = &nothing,
    .MUSIC_SETVOLUME = &no_volume_to_set,
    .MUSIC_GETVOLUME = &no_volume,
    .MUSIC_GET_INFO = &no_info,
    .MUSIC_SUPPORTED_FORMATS = &no_formats,
    .SOUND_SUPPORTED_FORMATS = &no_formats,
    .SOUND_INIT = &nothing,
    .SOUND_CLOSE = &nothing,
    .SOUND_RESET = &nothing,
    .SOUND_LOAD = &no_slot_loaded,
    .SOUND_PLAY = &no_slot_to_play,
    .SOUND_PAUSE = &no_slot,
    .SOUND_STOP = &no_slot,
    .SOUND_PLAYING = &not_playing,
    .SOUND_SETVOLUME = &no_slot_volume,
    .SOUND_FREE = &no_slot,
    .SOUND_SLOT_WITH_ID = &no_slot_with_id,
    .SOUND_SLOTDATA = &no_slotdata,
    .SOUND_LASTSLOT = &no_last_slot,
};

}  // namespace

constinit const MusicBackendTable default_music_backend = silent_music_backend;
constinit MusicBackendTable music_backend = silent_music_backend;

// Replaces the whole table at once but calls nothing in the old one, so a running backend is not
// closed by this.
void reset_music_backend() { music_backend = default_music_backend; }
