/*
 * Replaces entries of music_backend with functions that log requests in calls and track effects in
 * a fixed slot array. Loading claims a slot, and playing or stopping works only on a claimed one.
 * The slots and the saved table are shared by the whole file, so guards must not overlap.
 */
#include "support/fakeaudio.h"

#include "audio/musicbackend.h"

#include <array>
#include <cstdint>

namespace fakeaudio {
namespace {

constexpr int32_t kSlots = 16;
std::array<SfxSlot, kSlots> slots;
MusicBackendTable saved;

std::string file_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t slot_with_id(int32_t num) {
  for (int32_t i = 0; i < kSlots; ++i)
    if (slots[i].used && slots[i].sfx == num) return i;
  return -1;
}

// Takes the lowest free slot without opening the file. An empty path or 16 used slots gives -1;
// slots are freed only by the next FakeAudio.
int32_t load(const std::string& path, int32_t num) {
  if (path.empty()) return -1;
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots[i].used) continue;
    slots[i].used = true;
    slots[i].sfx = num;
    return i;
  }
  return -1;
}

// Null for an index out of range or an unclaimed slot, so play and stop then log nothing.
SfxSlot* slotdata(int32_t slot) { return slot >= 0 && slot < kSlots && slots[slot].used ? &slots[slot] : nullptr; }

}  // namespace

FakeAudio::FakeAudio() {
  saved = music_backend;
  calls.clear();
  for (SfxSlot& s : slots) {
    s.used = false;
    s.sfx = 0;
    s.playing = false;
  }
  music_backend.MUSIC_PLAY = [](const std::string& path, MusicFormat) { calls.push_back("music play " + file_name(path)); };
  music_backend.MUSIC_STOP = [] { calls.push_back("music stop"); };
  music_backend.SOUND_SLOT_WITH_ID = &slot_with_id;
  music_backend.SOUND_LOAD = &load;
  music_backend.SOUND_PLAY = [](int32_t slot, int32_t loops, float) {
    if (SfxSlot* s = slotdata(slot)) {
      s->playing = true;
      calls.push_back("sfx play " + std::to_string(s->sfx) + " " + std::to_string(loops));
    }
  };
  music_backend.SOUND_STOP = [](int32_t slot) {
    if (SfxSlot* s = slotdata(slot)) {
      s->playing = false;
      calls.push_back("sfx stop " + std::to_string(s->sfx));
    }
  };
  // No time passes here: an effect counts as playing until it is stopped.
  music_backend.SOUND_PLAYING = [](int32_t slot) {
    const SfxSlot* s = slotdata(slot);
    return s && s->playing.load();
  };
  music_backend.SOUND_SLOTDATA = &slotdata;
  music_backend.SOUND_LASTSLOT = [] { return kSlots - 1; };
}

// calls is left alone, so the log can still be read afterwards.
FakeAudio::~FakeAudio() { music_backend = saved; }

}  // namespace fakeaudio
