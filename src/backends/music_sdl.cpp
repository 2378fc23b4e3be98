#include "backends/music_sdl.h"

#include "audio/bam2mid.h"
#include "audio/midifile.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/recentfiles.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr int32_t kSlotCount = 16;
constexpr int32_t kMixFrequency = 44100;
constexpr int32_t kMixChannels = 2;
constexpr int32_t kMixChunkSize = 2048;  // samples per buffer
constexpr int32_t kMixInitFlags = MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID;  // 58
// Mixer volume restored at close when no song ever played.
constexpr int32_t kDefaultMusicVolume = 64;
// Masks used when the mixer can't list its decoders.
constexpr int32_t kFallbackFormats = 495;  // every format but MP3 and FLAC
constexpr int32_t kMusicFormatsMask = 511;
constexpr int32_t kSoundFormatsMask = FORMAT_OGG | FORMAT_MP3 | FORMAT_WAV;  // 280
// Sound effects are decoded whole into memory; a larger file is refused.
constexpr std::uintmax_t kMaxSfxFileBytes = 64u << 20;
// A MIDI song larger than this is not read to check it; it is played once.
constexpr std::uintmax_t kMaxCheckedMidiBytes = 64u << 20;
// Mix_PlayMusic's loop counts.
constexpr int kLoopForEver = -1;
constexpr int kPlayOnce = 1;
// General MIDI sound font for the MIDI decoders, used unless SDL_SOUNDFONTS names one.
constexpr char kGeneralMidiSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// Names of the SDL2_mixer library, tried in order.
constexpr std::array<const char*, 2> kMixerLibraryNames = {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"};

using GetNumDecodersFn = int (*)();
using GetDecoderFn = const char* (*)(int index);
using ModPlugSettingsFn = void (*)(ModPlug_Settings* settings);

// ---- Music state
int32_t music_status = 0;  // 0 not started, 1 running, -1 failed (for good)
double music_volume = 0.0;
Mix_Music* current_song = nullptr;
int32_t pre_song_volume = -1;  // the mixer's music volume before the first song
std::vector<std::string> temp_files;  // MIDI files converted from BAM songs this run
int32_t supported_formats = 0;
bool have_modplug = false;  // the mixer listed a "MOD" or "MODPLUG" music decoder
int32_t mixer_version = 0;  // major * 1000 + minor * 100 + patch

// Optional entry points; null when absent.
GetNumDecodersFn get_num_music_decoders = nullptr;
GetNumDecodersFn get_num_chunk_decoders = nullptr;
GetDecoderFn get_music_decoder = nullptr;
GetDecoderFn get_chunk_decoder = nullptr;
ModPlugSettingsFn modplug_get_settings = nullptr;
ModPlugSettingsFn modplug_set_settings = nullptr;

// ---- Sound-effect state
std::array<SfxSlot, kSlotCount> slots;
int32_t eviction_cursor = 0;
bool sound_initialised = false;
bool callback_registered = false;

// ---- Default hooks
std::string no_gfx_backend() { return ""; }
void* open_default_mixer_library() {
  for (const char* name : kMixerLibraryNames)
    if (void* handle = dlopen(name, RTLD_LAZY)) return handle;
  return nullptr;
}
// Without a menu screen there is nothing to show; the settings stay as they are.
void no_settings_menu(MODPLUGSETTINGSMENU&) {}

constexpr MusicSdlHooks kDefaultHooks = {
    .gfx_backend_name = &no_gfx_backend,
    .open_mixer_library = &open_default_mixer_library,
    .run_settings_menu = &no_settings_menu,
};

std::string sdl_error() { return SDL_GetError(); }

// A volume fraction on the mixer's 0..128 scale, rounded half to even. Beyond
// 1.0 is the maximum; negative and NaN are silence (the mixer would take a
// negative value as a query and keep the old volume).
int mixer_level(double fraction) {
  if (!(fraction > 0.0)) return 0;
  if (fraction >= 1.0) return MIX_MAX_VOLUME;
  return static_cast<int>(std::lrint(fraction * MIX_MAX_VOLUME));
}
// The same with the product in single precision.
int mixer_level(float fraction) {
  if (!(fraction > 0.0f)) return 0;
  if (fraction >= 1.0f) return MIX_MAX_VOLUME;
  return static_cast<int>(std::lrint(fraction * static_cast<float>(MIX_MAX_VOLUME)));
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }

std::string version_text(const SDL_version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

template <typename Fn>
Fn lookup(void* library, const char* name) {
  return library ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
}

// Format bits of a music decoder's name.
int32_t decoder_formats(const std::string& name) {
  if (name == "MP3") return FORMAT_MP3;
  if (name == "OGG") return FORMAT_OGG;
  if (name == "FLAC") return FORMAT_FLAC;
  if (name == "WAVE") return FORMAT_WAV;
  if (name == "MOD" || name == "MODPLUG" || name == "MIKMOD") return kTrackerFormats;
  if (name == "MIDI" || name == "TIMIDITY" || name == "FLUIDSYNTH" || name == "NATIVEMIDI")
    return kMidiFormats;
  return 0;
}

// "a,b,c" of the decoder names; each name is passed to on_name.
template <typename OnName>
std::string decoder_list(GetNumDecodersFn count, GetDecoderFn get, OnName on_name) {
  std::string text;
  int n = count();
  for (int i = 0; i < n; ++i) {
    const char* name = get(i);
    if (!name) continue;
    if (!text.empty()) text += ",";
    text += name;
    on_name(std::string(name));
  }
  return text;
}

// Where a BAM song is converted to: tmp + file name + "-" + (length AND 4095)
// in lower-case hexadecimal + ".bmd".
std::string converted_song_name(const std::string& tmp, const std::string& bamfile) {
  std::error_code ec;
  std::uintmax_t length = std::filesystem::file_size(bamfile, ec);
  if (ec) length = 0;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(length & 4095));
  return tmp + TRIMPATH(bamfile) + "-" + hex + ".bmd";
}

void use_general_midi_sound_font() {
  const char* chosen = std::getenv("SDL_SOUNDFONTS");
  if (chosen && *chosen) return;
  if (ISFILE(kGeneralMidiSoundFont)) Mix_SetSoundFonts(kGeneralMidiSoundFont);
}

// Whether the MIDI decoder can loop the song file at path (see audio/midifile.h).
bool midi_file_can_loop(const std::string& path) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxCheckedMidiBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return midi_song_can_loop(bytes);
}

std::string yes_no(bool value) { return value ? "YES" : "NO"; }

}  // namespace

MusicSdlHooks music_sdl_hooks = kDefaultHooks;

void reset_music_sdl_hooks() { music_sdl_hooks = kDefaultHooks; }

// ---------------------------------------------------------------------------
// Music

void MUSIC_INIT() {
  if (music_status != 0) return;
  if (SDL_WasInit(0) == 0) {
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
      DEBUG("Can't start SDL (audio): " + sdl_error());
      music_status = -1;
      return;
    }
  } else if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      DEBUG("Can't start SDL audio subsys: " + sdl_error());
      music_status = -1;
      QUIT_SDL_AUDIO();
      return;
    }
  }
  use_general_midi_sound_font();
  if (Mix_OpenAudio(kMixFrequency, AUDIO_S16LSB, kMixChannels, kMixChunkSize) != 0) {
    DEBUG("Can't open audio : " + sdl_error());
    music_status = -1;
    QUIT_SDL_AUDIO();
    return;
  }
  music_volume = 0.5;
  music_status = 1;
  Mix_Init(kMixInitFlags);
  SDL_ClearError();
}

void QUIT_SDL_AUDIO() {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

void MUSIC_CLOSE() {
  if (music_status != 1) return;
  Mix_VolumeMusic(pre_song_volume > 0 ? pre_song_volume : kDefaultMusicVolume);
  MUSIC_STOP();
  Mix_CloseAudio();
  QUIT_SDL_AUDIO();
  music_status = 0;
  callback_registered = false;
  for (const std::string& file : temp_files) SAFEKILL(file);
  temp_files.clear();
}

void MUSIC_PLAY(const std::string& path, MusicFormat format) {
  if (music_status != 1) return;
  std::string song = path;
  if (format == FORMAT_BAM) {
    const std::string& tmp = tmpdir;
    if (tmp.empty()) {
      MUSIC_STOP();
      DEBUG("Could not load song " + path + " : no temporary folder to convert it in");
      return;
    }
    song = converted_song_name(tmp, path);
    if (!ISFILE(song)) {
      // A failed conversion shows as the load failure below.
      BAM2MID(path, song);
      if (std::find(temp_files.begin(), temp_files.end(), song) == temp_files.end())
        temp_files.push_back(song);
    }
    format = FORMAT_MIDI;
  }
  MUSIC_STOP();
  LOG_OPENFILE(song.c_str());
  current_song = Mix_LoadMUS(song.c_str());
  if (!current_song) {
    DEBUG("Could not load song " + song + " : " + sdl_error());
    return;
  }
  // Looped, a MIDI song that ends at once or that the decoder can't read
  // spins the mixer's thread for good (see audio/midifile.h): it plays once.
  int loops = kLoopForEver;
  if (Mix_GetMusicType(current_song) == MUS_MID && !midi_file_can_loop(song)) {
    DEBUG("Song " + song + " is played once, not looped: it lasts no time or is damaged");
    loops = kPlayOnce;
  }
  if (Mix_PlayMusic(current_song, loops) != 0) {
    DEBUG("Could not Mix_PlayMusic " + song + " : " + sdl_error());
    MUSIC_STOP();
    return;
  }
  if (pre_song_volume == -1) pre_song_volume = Mix_VolumeMusic(-1);
  // Old ModPlug decoders play modules twice as loud as everything else.
  double factor = 1.0;
  if ((format & kTrackerFormats) && have_modplug && mixer_version <= 2004) factor = 0.5;
  Mix_VolumeMusic(mixer_level(music_volume * factor));
}

void MUSIC_STOP() {
  if (!current_song) return;
  Mix_FreeMusic(current_song);
  current_song = nullptr;
}

void MUSIC_SETVOLUME(float volume) {
  music_volume = volume > 0.0f ? volume : 0.0;
  if (music_status == 1) Mix_VolumeMusic(mixer_level(music_volume));
}

float MUSIC_GETVOLUME() { return static_cast<float>(music_volume); }

std::string MUSIC_GET_INFO() {
  std::string info = "music_sdl2";

  void* library = music_sdl_hooks.open_mixer_library();
  get_num_music_decoders = lookup<GetNumDecodersFn>(library, "Mix_GetNumMusicDecoders");
  get_num_chunk_decoders = lookup<GetNumDecodersFn>(library, "Mix_GetNumChunkDecoders");
  get_music_decoder = lookup<GetDecoderFn>(library, "Mix_GetMusicDecoder");
  get_chunk_decoder = lookup<GetDecoderFn>(library, "Mix_GetChunkDecoder");
  modplug_get_settings = lookup<ModPlugSettingsFn>(library, "ModPlug_GetSettings");
  modplug_set_settings = lookup<ModPlugSettingsFn>(library, "ModPlug_SetSettings");

  std::string gfx = music_sdl_hooks.gfx_backend_name();
  if (gfx != "sdl" && gfx != "sdl2") {
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    info += ", SDL " + version_text(sdl);
  }
  const SDL_version* mixer = Mix_Linked_Version();
  info += ", SDL_Mixer " + version_text(*mixer);
  mixer_version = mixer->major * 1000 + mixer->minor * 100 + mixer->patch;

  if (music_status == 1) {
    int frequency = 0, channels = 0;
    Uint16 sample_format = 0;
    Mix_QuerySpec(&frequency, &sample_format, &channels);
    info += " (" + std::to_string(frequency) + "Hz";
    if (get_num_music_decoders && get_music_decoder) {
      info += ", Music decoders:";
      info += decoder_list(get_num_music_decoders, get_music_decoder, [](const std::string& name) {
        supported_formats |= decoder_formats(name);
        if (name == "MOD" || name == "MODPLUG") have_modplug = true;
      });
    } else {
      supported_formats |= kFallbackFormats;
    }
    if (get_num_chunk_decoders && get_chunk_decoder) {
      info += " Sample decoders:";
      info += decoder_list(get_num_chunk_decoders, get_chunk_decoder, [](const std::string&) {});
    }
    info += ")";
  }

  // The library stays loaded (the program links it), so the entry points stay valid.
  if (library) dlclose(library);
  return info;
}

int32_t MUSIC_SUPPORTED_FORMATS() { return supported_formats & kMusicFormatsMask; }

int32_t SOUND_SUPPORTED_FORMATS() { return supported_formats & kSoundFormatsMask; }

// ---------------------------------------------------------------------------
// Sound effects

void SOUND_INIT() {
  if (sound_initialised) return;
  MUSIC_INIT();
  Mix_AllocateChannels(kSlotCount);
  if (!callback_registered) {
    Mix_ChannelFinished(&SDL_DONE_PLAYING);
    callback_registered = true;
  }
  sound_initialised = true;
}

void SOUND_CLOSE() {
  SOUND_RESET();
  sound_initialised = false;
}

void SOUND_RESET() {
  if (!sound_initialised) return;
  for (int32_t slot = 0; slot < kSlotCount; ++slot) SOUND_UNLOAD(slot);
}

int32_t SOUND_LOAD(const std::string& path, int32_t num) {
  if (path.empty() || !ISFILE(path)) return -1;
  LOG_OPENFILE(path.c_str());
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxSfxFileBytes) {
    DEBUG("Couldn't Mix_LoadWAV " + path + " : file too large (" + std::to_string(size) + " bytes)");
    return -1;
  }
  Mix_Chunk* chunk = nullptr;
  if (SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb")) chunk = Mix_LoadWAV_RW(stream, 1);
  if (!chunk) {
    DEBUG("Couldn't Mix_LoadWAV " + path + " : " + sdl_error());
    return -1;
  }
  int32_t slot = NEXT_FREE_SLOT();
  if (slot == -1) {
    Mix_FreeChunk(chunk);
    DEBUGINFO("sound_load(\"" + path + "\", " + std::to_string(num) + ") no more sound slots available");
    return -1;
  }
  SfxSlot& s = slots[slot];
  s.used = true;
  s.sfx = num;
  s.buf = chunk;
  s.playing = false;
  return slot;
}

int32_t NEXT_FREE_SLOT() {
  for (int32_t slot = 0; slot < kSlotCount; ++slot)
    if (!slots[slot].used) return slot;
  for (int32_t tries = 0; tries < kSlotCount; ++tries) {
    eviction_cursor = (eviction_cursor + 1) % kSlotCount;
    SfxSlot& s = slots[eviction_cursor];
    // A paused effect counts as playing and is kept.
    if (!s.playing) {
      Mix_FreeChunk(s.buf);
      s.buf = nullptr;
      s.used = false;
      return eviction_cursor;
    }
  }
  return -1;
}

void SOUND_PLAY(int32_t slot, int32_t loops, float volume) {
  if (!valid_slot(slot)) return;
  SfxSlot& s = slots[slot];
  if (!s.buf) {
    showbug("sound_play: not loaded");
    return;
  }
  if (!s.playing) {
    // Marked before the start: a sample that ends at once clears it again
    // from the audio thread, after this store.
    s.playing = true;
    if (Mix_PlayChannelTimed(slot, s.buf, loops, -1) == -1) {
      s.playing = false;
      showbug("sound_play: Mix_PlayChannel failed:" + sdl_error());
      return;
    }
  }
  if (Mix_Paused(slot)) Mix_Resume(slot);
  Mix_Volume(slot, mixer_level(volume));
}

void SOUND_PAUSE(int32_t slot) {
  if (!valid_slot(slot)) return;
  if (slots[slot].playing) Mix_Pause(slot);
}

void SOUND_STOP(int32_t slot) {
  if (!valid_slot(slot)) return;
  SfxSlot& s = slots[slot];
  if (!s.playing) return;
  Mix_HaltChannel(slot);
  s.playing = false;
}

bool SOUND_PLAYING(int32_t slot) {
  if (!valid_slot(slot) || !slots[slot].used) return false;
  return slots[slot].playing;
}

void SOUND_SETVOLUME(int32_t slot, float volume) {
  if (!valid_slot(slot)) return;
  Mix_Volume(slot, mixer_level(volume));
}

void SOUND_FREE(int32_t num) {
  for (int32_t slot = 0; slot < kSlotCount; ++slot)
    if (slots[slot].sfx == num) SOUND_UNLOAD(slot);
}

void SOUND_UNLOAD(int32_t slot) {
  if (!valid_slot(slot)) return;
  SfxSlot& s = slots[slot];
  if (!s.used) return;
  // Freeing the chunk also stops a channel that still plays it.
  Mix_FreeChunk(s.buf);
  s.playing = false;
  s.used = false;
  s.sfx = 0;
  s.buf = nullptr;
}

int32_t SOUND_SLOT_WITH_ID(int32_t num) {
  for (int32_t slot = 0; slot < kSlotCount; ++slot)
    if (slots[slot].used && slots[slot].sfx == num) return slot;
  return -1;
}

SfxSlot* SOUND_SLOTDATA(int32_t slot) {
  if (!valid_slot(slot) || !slots[slot].used) return nullptr;
  return &slots[slot];
}

int32_t SOUND_LASTSLOT() { return kSlotCount - 1; }

// Runs on the mixer's thread (or inside Mix_HaltChannel): one atomic store,
// no lock, nothing else.
void SDL_DONE_PLAYING(int channel) {
  if (valid_slot(channel)) slots[channel].playing = false;
}

// ---------------------------------------------------------------------------
// The ModPlug decoder's settings menu

MODPLUGSETTINGSMENU::MODPLUGSETTINGSMENU() : settings{} {}

void MODPLUGSETTINGSMENU::UPDATE() {
  // Applied at every change, so that it is heard at once.
  if (modplug_set_settings) modplug_set_settings(&settings);
  rows = {
      "Previous Menu...",
      "Noise reduction: " + yes_no(settings.mFlags & MODPLUG_ENABLE_NOISE_REDUCTION),
      "Reverb: " + std::to_string(settings.mReverbDepth) + "%",
      "Surround: " + yes_no(settings.mFlags & MODPLUG_ENABLE_SURROUND),
      "Megabass: " + std::to_string(settings.mBassAmount) + "%",
  };
  last = 4;
  needs_update = false;
}

bool MODPLUGSETTINGSMENU::EACH_TICK(const SettingsMenuInput& input) {
  bool changed = false;
  auto set_flag = [this](int32_t flag, bool on) {
    settings.mFlags = on ? (settings.mFlags | flag) : (settings.mFlags & ~flag);
  };
  switch (input.pt) {
    case 0:
      if (input.ENTER_SPACE_CLICK(input.ctx)) return true;
      break;
    case 1:
      changed = input.BITGRABBER(settings.mFlags, MODPLUG_ENABLE_NOISE_REDUCTION, input.ctx);
      break;
    case 2:
      changed = input.INTGRABBER(settings.mReverbDepth, 0, 100, input.ctx);
      set_flag(MODPLUG_ENABLE_REVERB, settings.mReverbDepth > 0);
      break;
    case 3:
      changed = input.BITGRABBER(settings.mFlags, MODPLUG_ENABLE_SURROUND, input.ctx);
      break;
    case 4:
      changed = input.INTGRABBER(settings.mBassAmount, 0, 100, input.ctx);
      set_flag(MODPLUG_ENABLE_MEGABASS, settings.mBassAmount > 0);
      break;
    default:
      break;
  }
  if (changed) needs_update = true;
  return false;
}

bool MUSIC_SETTINGS_MENU() { return MODPLUG_SETTINGS_MENU(); }

bool MODPLUG_SETTINGS_MENU() {
  if (!modplug_get_settings || !modplug_set_settings) return false;
  MODPLUGSETTINGSMENU menu;
  modplug_get_settings(&menu.settings);
  music_sdl_hooks.run_settings_menu(menu);
  modplug_set_settings(&menu.settings);
  return true;
}

void MUSIC_BACKEND_MENU() {
  if (!MUSIC_SETTINGS_MENU()) debug_hooks.NOTIFICATION("No adjustable music backend settings", 0);
}

// ---------------------------------------------------------------------------

void INSTALL_MUSIC_SDL() {
  music_backend = {
      .MUSIC_INIT = &MUSIC_INIT,
      .MUSIC_CLOSE = &MUSIC_CLOSE,
      .MUSIC_PLAY = &MUSIC_PLAY,
      .MUSIC_STOP = &MUSIC_STOP,
      .MUSIC_SETVOLUME = &MUSIC_SETVOLUME,
      .MUSIC_GETVOLUME = &MUSIC_GETVOLUME,
      .MUSIC_GET_INFO = &MUSIC_GET_INFO,
      .MUSIC_SUPPORTED_FORMATS = &MUSIC_SUPPORTED_FORMATS,
      .SOUND_SUPPORTED_FORMATS = &SOUND_SUPPORTED_FORMATS,
      .SOUND_INIT = &SOUND_INIT,
      .SOUND_CLOSE = &SOUND_CLOSE,
      .SOUND_RESET = &SOUND_RESET,
      .SOUND_LOAD = &SOUND_LOAD,
      .SOUND_PLAY = &SOUND_PLAY,
      .SOUND_PAUSE = &SOUND_PAUSE,
      .SOUND_STOP = &SOUND_STOP,
      .SOUND_PLAYING = &SOUND_PLAYING,
      .SOUND_SETVOLUME = &SOUND_SETVOLUME,
      .SOUND_FREE = &SOUND_FREE,
      .SOUND_SLOT_WITH_ID = &SOUND_SLOT_WITH_ID,
      .SOUND_SLOTDATA = &SOUND_SLOTDATA,
      .SOUND_LASTSLOT = &SOUND_LASTSLOT,
  };
}

void reset_music_sdl_state() {
  MUSIC_CLOSE();
  // Unload whether or not sound was initialised; the device is closed by now.
  for (SfxSlot& s : slots) {
    if (s.buf) Mix_FreeChunk(s.buf);
    s.buf = nullptr;
    s.used = false;
    s.playing = false;
    s.sfx = 0;
    s.effect_volume = 0.0f;
  }
  for (const std::string& file : temp_files) SAFEKILL(file);
  temp_files.clear();
  music_status = 0;
  music_volume = 0.0;
  current_song = nullptr;
  pre_song_volume = -1;
  supported_formats = 0;
  have_modplug = false;
  mixer_version = 0;
  get_num_music_decoders = get_num_chunk_decoders = nullptr;
  get_music_decoder = get_chunk_decoder = nullptr;
  modplug_get_settings = modplug_set_settings = nullptr;
  eviction_cursor = 0;
  sound_initialised = false;
  callback_registered = false;
}
