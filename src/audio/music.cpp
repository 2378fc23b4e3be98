/*
 * Passes music and sound calls on to the functions in music_backend; its own state is the hooks
 * and the global sound volume. Sounds are known by number, and playing, stopping, pausing or
 * querying one first asks the backend for its slot. Only PLAYSFX loads a sound that has no slot.
 */
#include "audio/music.h"

#include "audio/audiofile.h"
#include "audio/musicbackend.h"
#include "os/debug.h"

namespace {

float global_sfx_volume = 1.0f;

void no_backend_info(const std::string&) {}

constexpr MusicHooks kDefaultHooks = {
    .set_music_backend_info = &no_backend_info,
};

}  // namespace

MusicHooks music_hooks = kDefaultHooks;

void reset_music_hooks() { music_hooks = kDefaultHooks; }

// Makes no backend call, so sounds already playing keep the volume they have.
void reset_music_state() {
  reset_music_hooks();
  global_sfx_volume = 1.0f;
}

void SETUPMUSIC() {
  music_backend.MUSIC_INIT();
  music_backend.SOUND_INIT();
  std::string info = music_backend.MUSIC_GET_INFO();
  music_hooks.set_music_backend_info(info);
  DEBUGINFO(info);
}

void CLOSEMUSIC() {
  DEBUGINFO("Closing music backend...");
  music_backend.MUSIC_CLOSE();
  music_backend.SOUND_CLOSE();
  DEBUGINFO("...done");
}

// A missing or unknown file is not stopped here: the backend gets the call with format 0.
void LOADSONG(const std::string& path) { music_backend.MUSIC_PLAY(path, GETMUSICTYPE(path)); }

void SET_MUSIC_VOLUME(float volume) { music_backend.MUSIC_SETVOLUME(volume); }

float GET_MUSIC_VOLUME() { return music_backend.MUSIC_GETVOLUME(); }

void PLAYSFX(int32_t num, int32_t loopcount, float volume) {
  int32_t slot = music_backend.SOUND_SLOT_WITH_ID(num);
  if (slot == -1) {
    // A missing file gives "", which SOUND_LOAD refuses silently.
    slot = music_backend.SOUND_LOAD(FIND_SFX_LUMP(num), num);
    if (slot == -1) return;
  }
  music_backend.SOUND_PLAY(slot, loopcount, global_sfx_volume * volume);
  // The slot keeps the volume without the global factor. With a global volume of 0.5, a sound
  // asked for at 0.8 plays at 0.4 but stores 0.8, so SET_GLOBAL_SFX_VOLUME(1.0) can bring it to
  // 0.8.
  if (SfxSlot* data = music_backend.SOUND_SLOTDATA(slot)) data->effect_volume = volume;
}

void STOPSFX(int32_t num) {
  int32_t slot = music_backend.SOUND_SLOT_WITH_ID(num);
  if (slot != -1) music_backend.SOUND_STOP(slot);
}

void PAUSESFX(int32_t num) {
  int32_t slot = music_backend.SOUND_SLOT_WITH_ID(num);
  if (slot != -1) music_backend.SOUND_PAUSE(slot);
}

bool SFXISPLAYING(int32_t num) {
  int32_t slot = music_backend.SOUND_SLOT_WITH_ID(num);
  if (slot == -1) return false;
  return music_backend.SOUND_PLAYING(slot);
}

void FREESFX(int32_t num) { music_backend.SOUND_FREE(num); }

void RESETSFX() { music_backend.SOUND_RESET(); }

void SET_GLOBAL_SFX_VOLUME(float volume) {
  global_sfx_volume = volume;
  // The last slot is included, and slots without data are passed over.
  for (int32_t slot = 0; slot <= music_backend.SOUND_LASTSLOT(); ++slot)
    if (SfxSlot* data = music_backend.SOUND_SLOTDATA(slot))
      music_backend.SOUND_SETVOLUME(slot, data->effect_volume * volume);
}

float GET_GLOBAL_SFX_VOLUME() { return global_sfx_volume; }
