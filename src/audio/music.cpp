#include "audio/music.h"

#include "backends/music_sdl.h"
#include "audio/audiofile.h"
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

void SETUPMUSIC() {
  MUSIC_INIT();
  SOUND_INIT();
  std::string info = MUSIC_GET_INFO();
  music_hooks.set_music_backend_info(info);
  DEBUGINFO(info);
}

void CLOSEMUSIC() {
  DEBUGINFO("Closing music backend...");
  MUSIC_CLOSE();
  SOUND_CLOSE();
  DEBUGINFO("...done");
}

void LOADSONG(const std::string& path) { MUSIC_PLAY(path, GETMUSICTYPE(path)); }

void SET_MUSIC_VOLUME(float volume) { MUSIC_SETVOLUME(volume); }

float GET_MUSIC_VOLUME() { return MUSIC_GETVOLUME(); }

void PLAYSFX(int32_t num, int32_t loopcount, float volume) {
  int32_t slot = SOUND_SLOT_WITH_ID(num);
  if (slot == -1) {
    // A missing file gives "", which SOUND_LOAD refuses silently.
    slot = SOUND_LOAD(FIND_SFX_LUMP(num), num);
    if (slot == -1) return;
  }
  SOUND_PLAY(slot, loopcount, global_sfx_volume * volume);
  if (SfxSlot* data = SOUND_SLOTDATA(slot)) data->effect_volume = volume;
}

void STOPSFX(int32_t num) {
  int32_t slot = SOUND_SLOT_WITH_ID(num);
  if (slot != -1) SOUND_STOP(slot);
}

void PAUSESFX(int32_t num) {
  int32_t slot = SOUND_SLOT_WITH_ID(num);
  if (slot != -1) SOUND_PAUSE(slot);
}

bool SFXISPLAYING(int32_t num) {
  int32_t slot = SOUND_SLOT_WITH_ID(num);
  if (slot == -1) return false;
  return SOUND_PLAYING(slot);
}

void FREESFX(int32_t num) { SOUND_FREE(num); }

void RESETSFX() { SOUND_RESET(); }

void SET_GLOBAL_SFX_VOLUME(float volume) {
  global_sfx_volume = volume;
  for (int32_t slot = 0; slot <= SOUND_LASTSLOT(); ++slot)
    if (SfxSlot* data = SOUND_SLOTDATA(slot)) SOUND_SETVOLUME(slot, data->effect_volume * volume);
}

float GET_GLOBAL_SFX_VOLUME() { return global_sfx_volume; }
