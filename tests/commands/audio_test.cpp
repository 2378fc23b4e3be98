/*
 * Checks the script commands for songs, music volume and sound effects, running them one at a time
 * through run_command. Song calls and the volume are read back from the fakes, while sound effect
 * calls go to hooks that append text to sfx_calls and answer from playing. Tests compare those
 * records with the command's result and with the script errors in reports. SetUp installs the
 * commands and empties both file-level records, so no test sees what another left there.
 */
#include "../gamedata/gamedatatest.h"
#include "audio/musicbackend.h"
#include "commands/commandtest.h"
#include "script/scriptmisc.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "support/fakemusic.h"
#include "support/fakesound.h"
#include "support/gamedatalumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kPlaysong = 28, kStopsong = 29, kGetmusicvolume = 187, kSetmusicvolume = 188,
                  kPlaysound = 197, kPausesound = 198, kStopsound = 199, kCurrentsong = 203, kGetsongname = 233,
                  kSoundisplaying = 236;

// Sound effect calls with their loop counts, and the slots that play.
std::vector<std::string> sfx_calls;
// At file level because the backend hooks are lambdas without captures. Playing a slot doesn't add
// it here: a test fills the set by hand to choose what soundisplaying sees.
std::set<int32_t> playing;

// Songs 0 and 1 have files and names; sound effects 0..9, every one loaded in
// the slot of its own number.
class AudioCommandsTest : public GameDataTest {
 protected:
  // The base is GameDataTest and not CommandTest, so the hooks, commands, debug mode and error
  // seam are set up here again.
  void SetUp() override {
    GameDataTest::SetUp();
    write_game(GameBuilder()
                   .add_lump("song0.ogg", "x")
                   .add_lump("song1.ogg", "x")
                   .add_lump("songdata.bin", packed_name_lump(16, 30, {"Intro", "Battle Theme"})));
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    // Makes 9 the last valid effect number, so 10 is the first one the commands must turn down.
    gamedata_game.gen[genHighestSound] = 9;
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
    sfx_calls.clear();
    playing.clear();
    // The fakes below are built with the fixture, before SetUp, so these assignments come later
    // and decide what the sound effect commands reach.
    music_backend.SOUND_PLAY = [](int32_t slot, int32_t loops, float) {
      sfx_calls.push_back("play " + std::to_string(slot) + " loops " + std::to_string(loops));
    };
    music_backend.SOUND_STOP = [](int32_t slot) { sfx_calls.push_back("stop " + std::to_string(slot)); };
    music_backend.SOUND_PAUSE = [](int32_t slot) { sfx_calls.push_back("pause " + std::to_string(slot)); };
    music_backend.SOUND_PLAYING = [](int32_t slot) { return playing.count(slot) != 0; };
  }
  void TearDown() override { scripterr_dialog_seam = nullptr; }

  fakesound::FakeSoundRig sound_;
  fakemusic::FakeMusic music_;
};

TEST_F(AudioCommandsTest, SongsAndTheQueuedChange) {
  EXPECT_EQ(run_command(kCurrentsong, {}), -1);
  run_command(kPlaysong, {1});
  EXPECT_EQ(fakemusic::calls, (std::vector<std::string>{"play song1.ogg"}));
  EXPECT_EQ(run_command(kCurrentsong, {}), 1);

  // The map queued a change: asking gives the queued song; playing the song
  // already playing doesn't restart it but cancels the change.
  GAMESTATE.music_change_delay = 5;
  // Song 0 is queued while song 1 still plays, so the answer shows which of the two currentsong
  // gives.
  GAMESTATE.music_change_song = 0;
  EXPECT_EQ(run_command(kCurrentsong, {}), 0);
  run_command(kPlaysong, {1});
  EXPECT_EQ(fakemusic::calls.size(), 1u);
  EXPECT_EQ(GAMESTATE.music_change_delay, 0);
  EXPECT_EQ(run_command(kCurrentsong, {}), 1);

  run_command(kPlaysong, {0});
  // Stopping has to drop the queued change as well, or currentsong would go on answering with the
  // queued song instead of -1.
  GAMESTATE.music_change_delay = 3;
  run_command(kStopsong, {});
  EXPECT_EQ(fakemusic::calls, (std::vector<std::string>{"play song1.ogg", "play song0.ogg", "stop"}));
  EXPECT_EQ(GAMESTATE.music_change_delay, 0);
  EXPECT_EQ(run_command(kCurrentsong, {}), -1);
  EXPECT_TRUE(reports.empty());
}

// Script volumes run from 0 to 255 and the backend's from 0 to 1: 51 / 255 = 0.2. Values outside
// are clamped, so 300 reads back as 255 and INT32_MIN as 0.
TEST_F(AudioCommandsTest, MusicVolume) {
  struct Case {
    int32_t set;
    float backend;
    int32_t got;
  } cases[] = {{300, 1.0f, 255}, {255, 1.0f, 255}, {-5, 0.0f, 0}, {INT32_MIN, 0.0f, 0}, {51, 0.2f, 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    run_command(kSetmusicvolume, {c.set});
    EXPECT_FLOAT_EQ(fakesound::music_volume, c.backend);
    EXPECT_EQ(run_command(kGetmusicvolume, {}), c.got);
  }
  // Every script volume comes back as set.
  for (int32_t v = 0; v <= 255; ++v) {
    run_command(kSetmusicvolume, {v});
    ASSERT_EQ(run_command(kGetmusicvolume, {}), v) << v;
  }
  // A volume set by other means is rounded to the nearest step.
  for (const auto& [volume, expected] : {std::pair{0.5f, 128}, {0.499f, 127}, {0.003f, 1}, {0.001f, 0}}) {
    // Written straight to the fake, past the set command. 0.5 * 255 = 127.5 gives 128, 0.499 * 255
    // = 127.2 gives 127 and 0.003 * 255 = 0.77 gives 1.
    fakesound::music_volume = volume;
    EXPECT_EQ(run_command(kGetmusicvolume, {}), expected) << volume;
  }
}

// The arguments are a string register and then a song. Song -1 leaves the register's text as it
// was, while register 100 is refused with an error of level 4.
TEST_F(AudioCommandsTest, Getsongname) {
  state_play.plotstr[1].str = "old";
  EXPECT_EQ(run_command(kGetsongname, {1, 1}), 0);
  EXPECT_EQ(state_play.plotstr[1].str, "Battle Theme");
  run_command(kGetsongname, {1, -1});  // ignored, no message
  EXPECT_EQ(state_play.plotstr[1].str, "Battle Theme");
  EXPECT_TRUE(reports.empty());
  run_command(kGetsongname, {100, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "getsongname: invalid string ID 100"}}));
}

struct SfxCase {
  const char* what;
  int32_t id;
  std::vector<int32_t> args;
  int32_t result;
  std::vector<std::string> calls;
};

void run_sfx_cases(const std::vector<SfxCase>& cases) {
  for (const SfxCase& c : cases) {
    SCOPED_TRACE(c.what);
    sfx_calls.clear();
    // A leftover result: a command that didn't set its own would return 77 and fail the row.
    script_game.script_return_value = 77;
    EXPECT_EQ(run_command(c.id, c.args), c.result);
    // Compared in order, so a restart has to stop the slot before it plays it.
    EXPECT_EQ(sfx_calls, c.calls);
    EXPECT_TRUE(reports.empty());
  }
}

// Playsound takes an effect, a loop flag and a restart flag. The loop flag becomes a loop count of
// -1 or 0, and a nonzero restart flag, here 5, puts a stop first. Numbers outside 0..9 return 0
// without a backend call.
TEST_F(AudioCommandsTest, SoundEffects) {
  playing = {4};
  run_sfx_cases({
      {"playsound once", kPlaysound, {3, 0, 0}, -1, {"play 3 loops 0"}},
      {"playsound looping", kPlaysound, {3, 1, 0}, -1, {"play 3 loops -1"}},
      {"playsound restarting", kPlaysound, {9, 0, 5}, -1, {"stop 9", "play 9 loops 0"}},
      {"playsound past the last effect", kPlaysound, {10, 1, 1}, 0, {}},
      {"playsound -1", kPlaysound, {-1, 0, 0}, 0, {}},
      {"pausesound", kPausesound, {0}, -1, {"pause 0"}},
      {"pausesound past the last effect", kPausesound, {10}, 0, {}},
      {"stopsound", kStopsound, {9}, -1, {"stop 9"}},
      {"stopsound -1", kStopsound, {-1}, 0, {}},
      {"soundisplaying while playing", kSoundisplaying, {4}, -1, {}},
      {"soundisplaying when not", kSoundisplaying, {3}, 0, {}},
      {"soundisplaying past the last effect", kSoundisplaying, {10}, 0, {}},
  });
}

TEST_F(AudioCommandsTest, OldSoundNumbering) {
  // From here on playsound and soundisplaying look their number up as an old slot: 2 leads to
  // effect 5, and the empty slot 3 plays nothing although effect 3 exists.
  FILL_OLD_SOUND_SLOT(2, 5);
  // Effect 5 plays and 2 doesn't, so a true answer for 2 can only come through the mapping.
  playing = {5};
  run_sfx_cases({
      {"playsound maps an old slot", kPlaysound, {2, 0, 1}, -1, {"stop 5", "play 5 loops 0"}},
      {"playsound of an unmapped slot", kPlaysound, {3, 0, 0}, 0, {}},
      {"playsound of a number past the slots plays 0", kPlaysound, {20, 0, 0}, -1, {"play 0 loops 0"}},
      {"stopsound doesn't map", kStopsound, {2}, -1, {"stop 2"}},
      {"pausesound doesn't map", kPausesound, {2}, -1, {"pause 2"}},
      {"soundisplaying maps", kSoundisplaying, {2}, -1, {}},
      {"soundisplaying of an unmapped slot", kSoundisplaying, {3}, 0, {}},
  });
}

}  // namespace
