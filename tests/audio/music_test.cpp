/*
 * Replaces the sound backend's function table with small fakes and checks which calls the effect
 * interface makes through it. The fakes share a log of calls and an array of slots, so a test
 * arranges slot state, calls the interface, then compares the log. The fixture undoes the table,
 * the global volume and both fakes' state after each test.
 */
#include "audio/music.h"

#include "audio/musicbackend.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A backend of two slots that notes what the interface asks of it.
std::vector<std::string> asked;
SfxSlot slots[2];
int32_t slot_with_id(int32_t num) {
  for (int32_t i = 0; i < 2; ++i)
    if (slots[i].used && slots[i].sfx == num) return i;
  return -1;
}
int32_t load(const std::string& path, int32_t num) {
  asked.push_back("load " + path);
  // An empty path is noted before it is refused, so the log shows the attempt while no slot
  // becomes used.
  if (path.empty()) return -1;
  slots[0].used = true;
  slots[0].sfx = num;
  return 0;
}
void play(int32_t slot, int32_t loops, float volume) {
  asked.push_back("play " + std::to_string(slot) + " " + std::to_string(loops) + " " + std::to_string(volume));
}
void setvolume(int32_t slot, float volume) {
  asked.push_back("volume " + std::to_string(slot) + " " + std::to_string(volume));
}
SfxSlot* slotdata(int32_t slot) { return slot >= 0 && slot < 2 && slots[slot].used ? &slots[slot] : nullptr; }
// This is the highest slot index, not a count.
int32_t lastslot() { return 1; }

class MusicTableTest : public testing::Test {
 protected:
  void TearDown() override {
    reset_music_backend();
    SET_GLOBAL_SFX_VOLUME(1.0f);
    for (SfxSlot& slot : slots) slot.used = false;
    asked.clear();
  }
};

TEST_F(MusicTableTest, WithoutABackendNothingPlays) {
  SETUPMUSIC();
  PLAYSFX(3);
  EXPECT_FALSE(SFXISPLAYING(3));
  EXPECT_EQ(GET_MUSIC_VOLUME(), 0.0f);
  SET_GLOBAL_SFX_VOLUME(0.5f);
  EXPECT_EQ(GET_GLOBAL_SFX_VOLUME(), 0.5f);
  CLOSEMUSIC();
}

TEST_F(MusicTableTest, EffectsPlayAtTheirOwnTimesTheGlobalVolume) {
  music_backend.SOUND_SLOT_WITH_ID = &slot_with_id;
  music_backend.SOUND_LOAD = &load;
  music_backend.SOUND_PLAY = &play;
  music_backend.SOUND_SETVOLUME = &setvolume;
  music_backend.SOUND_SLOTDATA = &slotdata;
  music_backend.SOUND_LASTSLOT = &lastslot;
  SET_GLOBAL_SFX_VOLUME(0.5f);
  PLAYSFX(7, 2, 0.8f);  // no file for it: the empty path is refused
  EXPECT_EQ(asked, (std::vector<std::string>{"load "}));
  slots[0].used = true;
  slots[0].sfx = 7;
  asked.clear();
  PLAYSFX(7, 2, 0.8f);  // loaded already: played from its slot
  SET_GLOBAL_SFX_VOLUME(0.25f);
  // 0.8 × 0.5 gives 0.4 at play time and 0.8 × 0.25 gives 0.2 afterwards. Unused slot 1 gets no
  // volume call.
  EXPECT_EQ(asked, (std::vector<std::string>{"play 0 2 0.400000", "volume 0 0.200000"}));
  EXPECT_FLOAT_EQ(slots[0].effect_volume, 0.8f);
}

}  // namespace
