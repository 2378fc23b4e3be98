// The audio interface over the SDL2_mixer layer, read back from the mixer.
#include "audio/music.h"

#include "audio/musicbackend.h"
#include "backends/music_sdl.h"
#include "os/folders.h"
#include "os/workingdir.h"

#include "support/soundfiles.h"
#include "support/testutil.h"

// Only to read back what reached the mixer (channel and music volumes).
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

bool wait_until_not_playing(int32_t num) {
  return wait_until([num] { return !SFXISPLAYING(num); });
}

std::string backend_info;

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("game");
    saved_workingdir_ = workingdir;
    workingdir = "game";
    backend_info.clear();
    INSTALL_MUSIC_SDL();
    music_hooks.set_music_backend_info = [](const std::string& info) { backend_info = info; };
  }
  void TearDown() override {
    CLOSEMUSIC();
    reset_music_sdl_state();
    SET_GLOBAL_SFX_VOLUME(1.0f);
    workingdir = saved_workingdir_;
  }
  void add_sfx(int32_t num, int milliseconds = 40) {
    write_file_bytes("game/sfx" + std::to_string(num) + ".wav", make_wav(milliseconds));
  }

  EnvGuard driver_{"SDL_AUDIODRIVER", "dummy"};
  FreshFolder folder_;
  std::string saved_workingdir_;
};

TEST_F(MusicTest, SetupAndCloseAreLogged) {
  SETUPMUSIC();
  EXPECT_EQ(backend_info.rfind("music_sdl2, ", 0), 0u) << backend_info;
  EXPECT_EQ(log_count(backend_info), 1);
  CLOSEMUSIC();
  EXPECT_EQ(log_count("Closing music backend..."), 1);
  EXPECT_EQ(log_count("...done"), 1);
}

TEST_F(MusicTest, EffectStaysLoadedAfterItFinishes) {
  SETUPMUSIC();
  add_sfx(3);
  PLAYSFX(3);
  EXPECT_TRUE(SFXISPLAYING(3));
  ASSERT_TRUE(wait_until_not_playing(3));
  EXPECT_NE(SOUND_SLOT_WITH_ID(3), -1);

  // Played again from memory: the file is not read again.
  fs::remove("game/sfx3.wav");
  PLAYSFX(3);
  EXPECT_TRUE(SFXISPLAYING(3));

  // Unloaded, the next play looks for the file again.
  FREESFX(3);
  EXPECT_FALSE(SFXISPLAYING(3));
  PLAYSFX(3);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(3), -1);
}

TEST_F(MusicTest, EffectWithoutAFileIsLookedForAtEveryPlay) {
  SETUPMUSIC();
  PLAYSFX(9);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(9), -1);
  EXPECT_EQ(log_count("sfx9"), 0);
  add_sfx(9);
  PLAYSFX(9);
  EXPECT_TRUE(SFXISPLAYING(9));
}

TEST_F(MusicTest, QueriesOfAnEffectNotLoadedDoNothing) {
  SETUPMUSIC();
  add_sfx(5);
  STOPSFX(5);
  PAUSESFX(5);
  FREESFX(5);
  EXPECT_FALSE(SFXISPLAYING(5));
  EXPECT_EQ(SOUND_SLOT_WITH_ID(5), -1);
}

TEST_F(MusicTest, PlayingAPausedEffectResumesItWithTheNewVolume) {
  SETUPMUSIC();
  // The mixer stamps a pause with SDL's millisecond clock and takes a stamp
  // of 0 for "not paused", so nothing may be paused in SDL's first millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  add_sfx(1, 30);
  PLAYSFX(1, -1, 1.0f);
  PAUSESFX(1);
  int32_t slot = SOUND_SLOT_WITH_ID(1);
  ASSERT_NE(slot, -1);
  EXPECT_EQ(Mix_Paused(slot), 1);
  EXPECT_TRUE(SFXISPLAYING(1));

  PLAYSFX(1, 0, 0.5f);
  EXPECT_EQ(Mix_Paused(slot), 0);
  EXPECT_EQ(Mix_Volume(slot, -1), 64);
  EXPECT_FLOAT_EQ(SOUND_SLOTDATA(slot)->effect_volume, 0.5f);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(SFXISPLAYING(1));  // still the looping play, not restarted once

  STOPSFX(1);
  EXPECT_FALSE(SFXISPLAYING(1));
}

TEST_F(MusicTest, GlobalEffectVolumeAppliesToLoadedEffectsAtOnce) {
  SETUPMUSIC();
  SET_GLOBAL_SFX_VOLUME(0.25f);  // nothing loaded: only stored
  EXPECT_FLOAT_EQ(GET_GLOBAL_SFX_VOLUME(), 0.25f);
  SET_GLOBAL_SFX_VOLUME(1.0f);

  add_sfx(2);
  add_sfx(4);
  PLAYSFX(2, -1, 0.8f);
  int32_t slot = SOUND_SLOT_WITH_ID(2);
  EXPECT_EQ(Mix_Volume(slot, -1), 102);
  EXPECT_FLOAT_EQ(SOUND_SLOTDATA(slot)->effect_volume, 0.8f);

  SET_GLOBAL_SFX_VOLUME(0.5f);
  EXPECT_EQ(Mix_Volume(slot, -1), 51);
  EXPECT_FLOAT_EQ(SOUND_SLOTDATA(slot)->effect_volume, 0.8f);  // the own volume is kept

  SET_GLOBAL_SFX_VOLUME(2.0f);  // a product above 1.0 is the maximum
  EXPECT_EQ(Mix_Volume(slot, -1), 128);
  PLAYSFX(4, -1, 0.75f);
  EXPECT_EQ(Mix_Volume(SOUND_SLOT_WITH_ID(4), -1), 128);
}

TEST_F(MusicTest, SeventeenthEffectIsNotPlayedWhileSixteenPlay) {
  SETUPMUSIC();
  for (int32_t num = 1; num <= 17; ++num) add_sfx(num);
  for (int32_t num = 1; num <= 16; ++num) PLAYSFX(num, -1, 1.0f);
  PLAYSFX(17);
  EXPECT_FALSE(SFXISPLAYING(17));
  EXPECT_EQ(log_count("sound_load(\"game/sfx17.wav\", 17) no more sound slots available"), 1);

  RESETSFX();
  for (int32_t num = 1; num <= 16; ++num) EXPECT_FALSE(SFXISPLAYING(num));
  PLAYSFX(17);
  EXPECT_TRUE(SFXISPLAYING(17));
}

TEST_F(MusicTest, UndecodableEffectIsLoggedAndNotPlayed) {
  SETUPMUSIC();
  write_file_bytes("game/sfx6.ogg", std::string(200, 'z'));
  PLAYSFX(6);
  PLAYSFX(6);
  EXPECT_FALSE(SFXISPLAYING(6));
  EXPECT_EQ(log_count("Couldn't Mix_LoadWAV game/sfx6.ogg : "), 2);
}

TEST_F(MusicTest, WithoutADeviceEveryPlayTriesToLoad) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SETUPMUSIC();
  add_sfx(1);
  PLAYSFX(1);
  PLAYSFX(1);
  EXPECT_FALSE(SFXISPLAYING(1));
  EXPECT_EQ(log_count("Couldn't Mix_LoadWAV game/sfx1.wav : "), 2);
  write_file_bytes("game/song1.wav", make_wav(100));
  LOADSONG("game/song1.wav");
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(MusicTest, SongsPlayInTheFormatOfTheirExtension) {
  SETUPMUSIC();
  write_file_bytes("game/song1.wav", make_wav(100));
  SET_MUSIC_VOLUME(0.25f);
  LOADSONG("game/song1.wav");
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 32);
  EXPECT_FLOAT_EQ(GET_MUSIC_VOLUME(), 0.25f);

  // A numbered lump is a BAM song: it goes through the converter.
  fs::create_directories("tmp");
  tmpdir = "tmp/";  // the run's temporary folder
  write_file_bytes("game/mygame.7", "CBMF");
  LOADSONG("game/mygame.7");
  EXPECT_EQ(read_file_bytes("tmp/mygame.7-4.bmd").substr(0, 4), "MThd");
}

}  // namespace
