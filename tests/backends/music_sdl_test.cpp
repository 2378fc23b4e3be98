/*
 * Exercises the SDL_mixer music and sound-effect backend against the real library, with SDL's
 * dummy audio driver standing in for a device. A fixture selects the driver and sets hooks,
 * start() brings the backend up, and helpers write small WAV and MIDI files for it to load. Tests
 * then compare what the backend reports with the mixer's own state and with logged messages. A
 * derived fixture records the mixed stream to a file, so tests can measure what was really heard.
 * The mixer runs on its own thread, so checks of playback progress wait or poll. The last tests
 * drive the ModPlug settings menu through faked input.
 */
#include "backends/music_sdl.h"

#include "os/folders.h"
#include "os/paths.h"

#include "support/bamfiles.h"
#include "support/soundfiles.h"
#include "support/testutil.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Fixture builders

// A format-0 MIDI file: one piano note, middle C, half a second at 120 bpm.
std::string make_midi() {
  // Each event is a delta time followed by its bytes. The 0x60 delay is 96 ticks, one beat in the
  // header below, and MIDI's default tempo makes that half a second.
  const unsigned char track[] = {0x00, 0xC0, 0x00,              // program 0
                                 0x00, 0x90, 0x3C, 0x64,        // note on
                                 0x60, 0x80, 0x3C, 0x40,        // 96 ticks later, note off
                                 0x00, 0xFF, 0x2F, 0x00};       // end of track
  std::string out = "MThd";
  // The explicit count of 10 is needed because a plain C string would end at the first zero byte.
  out += std::string("\0\0\0\6\0\0\0\1\0\x60", 10);  // length 6, format 0, 1 track, 96 ticks/beat
  out += "MTrk";
  // The chunk length is a 32-bit big-endian number. The track is 15 bytes, so three zero bytes and
  // one length byte are enough.
  out += std::string("\0\0\0", 3) + static_cast<char>(sizeof track);
  out.append(reinterpret_cast<const char*>(track), sizeof track);
  return out;
}

std::string write_wav(const std::string& path, int milliseconds = 60) {
  write_file_bytes(path, make_wav(milliseconds));
  return path;
}

class MusicSdlTest : public ::testing::Test {
 protected:
  // Tests that read the supported-format masks do so after MUSIC_GET_INFO has run, so the call is
  // part of the start even though its text is dropped here. Hooks that affect the start must be
  // set before calling this.
  void start() {
    MUSIC_INIT();
    SOUND_INIT();
    MUSIC_GET_INFO();
    // The mixer stamps a pause with SDL's millisecond clock and takes a stamp
    // of 0 for "not paused", so nothing may be paused in SDL's first millisecond.
    SDL_Delay(2);
  }
  // Loads n effects numbered first.. from one short WAV; their slots in order.
  std::vector<int32_t> load_effects(int n, int first = 1) {
    // Every effect shares the one file and differs only in its number, so each load must take a
    // slot of its own.
    write_wav("fx.wav");
    std::vector<int32_t> loaded;
    for (int i = 0; i < n; ++i) loaded.push_back(SOUND_LOAD("fx.wav", first + i));
    return loaded;
  }

  EnvGuard driver_{"SDL_AUDIODRIVER", "dummy"};
  FreshFolder folder_;
  DebugHooksGuard hooks_guard_;
  // This member exists for its initializer. It is declared after hooks_guard_, so the guard is
  // constructed before the hook is changed.
  bool hooks_set_ = [] {
    debug_hooks.SEND_BUG_REPORT = &no_bug_report;
    return true;
  }();
};

// ---- Start, close and description

TEST_F(MusicSdlTest, InitOpensTheDeviceAndDescribesIt) {
  MUSIC_SETVOLUME(0.8f);
  EXPECT_FLOAT_EQ(MUSIC_GETVOLUME(), 0.8f);  // stored before the start...
  MUSIC_INIT();
  EXPECT_FLOAT_EQ(MUSIC_GETVOLUME(), 0.5f);  // ...and replaced by it
  SOUND_INIT();
  // An argument of -1 asks for the number of mixer channels without changing it.
  EXPECT_EQ(Mix_AllocateChannels(-1), 16);

  int rate = 0, channels = 0;
  Uint16 format = 0;
  // Mix_QuerySpec returns how many times the device has been opened, so 1 also rules out a second
  // open.
  ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(format, AUDIO_S16LSB);
  EXPECT_EQ(channels, 2);

  // Both version calls ask the libraries in use at run time, which may differ from the headers
  // this was built with.
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  const SDL_version* mixer = Mix_Linked_Version();
  std::string sdl_text = std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." +
                         std::to_string(sdl.patch);
  std::string mixer_text = std::to_string(mixer->major) + "." + std::to_string(mixer->minor) + "." +
                           std::to_string(mixer->patch);
  std::string info = MUSIC_GET_INFO();
  // A search from the end limited to position 0 can only match at the start, so a result of 0
  // means the text begins with this prefix.
  EXPECT_EQ(info.rfind("music_sdl2, SDL " + sdl_text + ", SDL_Mixer " + mixer_text +
                           " (44100Hz, Music decoders:",
                       0),
            0u)
      << info;
  EXPECT_NE(info.find("WAVE"), std::string::npos) << info;
  EXPECT_NE(info.find(" Sample decoders:"), std::string::npos) << info;
  EXPECT_EQ(info.back(), ')');

  // Under the SDL2 graphics backend the SDL version is left out.
  music_sdl_hooks.gfx_backend_name = [] { return std::string("sdl2"); };
  EXPECT_EQ(MUSIC_GET_INFO().rfind("music_sdl2, SDL_Mixer " + mixer_text + " (", 0), 0u);

  EXPECT_TRUE(MUSIC_SUPPORTED_FORMATS() & FORMAT_WAV);
  EXPECT_TRUE(SOUND_SUPPORTED_FORMATS() & FORMAT_WAV);
  // No bit outside 511 may be set for music, and none outside 280 (256 + 16 + 8) for effects.
  EXPECT_EQ(MUSIC_SUPPORTED_FORMATS() & ~511, 0);
  EXPECT_EQ(SOUND_SUPPORTED_FORMATS() & ~280, 0);
}

TEST_F(MusicSdlTest, MissingDecoderListsGiveTheFallbackMask) {
  // The hook has to be in place before start(), which already builds the description. A null
  // handle leaves the decoder lists out of it.
  music_sdl_hooks.open_mixer_library = []() -> void* { return nullptr; };
  start();
  std::string info = MUSIC_GET_INFO();
  EXPECT_EQ(info.find("decoders"), std::string::npos) << info;
  EXPECT_EQ(info.back(), ')');
  EXPECT_EQ(MUSIC_SUPPORTED_FORMATS(), 495);
  EXPECT_EQ(SOUND_SUPPORTED_FORMATS(), 264);

  // Nor are the ModPlug settings there.
  static std::vector<std::string> notes;
  // The lambda below captures nothing, so it can only reach a static vector. That vector outlives
  // one run of the test, hence the clearing.
  notes.clear();
  debug_hooks.NOTIFICATION = [](const std::string& msg, int) {
    notes.push_back(msg);
    return 0;
  };
  EXPECT_FALSE(MODPLUG_SETTINGS_MENU());
  MUSIC_BACKEND_MENU();
  EXPECT_EQ(notes, std::vector<std::string>{"No adjustable music backend settings"});
}

TEST_F(MusicSdlTest, FailedStartIsFinal) {
  MUSIC_SETVOLUME(0.8f);
  {
    // The guard lives only for this block, so the second MUSIC_INIT below runs with the fixture's
    // dummy driver again.
    EnvGuard bad("SDL_AUDIODRIVER", "no-such-driver");
    MUSIC_INIT();
  }
  EXPECT_EQ(log_count("Can't start SDL (audio): "), 1);
  // SDL_WasInit(0) returns the mask of all running subsystems, so zero means SDL is down
  // completely.
  EXPECT_EQ(SDL_WasInit(0), 0u);
  // A successful start would have replaced this volume with 0.5.
  EXPECT_FLOAT_EQ(MUSIC_GETVOLUME(), 0.8f);

  MUSIC_INIT();  // a working driver now, but the failure stands
  SOUND_INIT();
  EXPECT_FLOAT_EQ(MUSIC_GETVOLUME(), 0.8f);
  std::string info = MUSIC_GET_INFO();
  EXPECT_EQ(info.find('('), std::string::npos) << info;
  EXPECT_EQ(MUSIC_SUPPORTED_FORMATS(), 0);
  EXPECT_EQ(SOUND_SUPPORTED_FORMATS(), 0);

  write_wav("a.wav");
  EXPECT_EQ(SOUND_LOAD("a.wav", 1), -1);
  EXPECT_EQ(log_count("Couldn't Mix_LoadWAV a.wav : "), 1);
  MUSIC_PLAY("a.wav", FORMAT_WAV);  // does nothing
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(MusicSdlTest, AudioStartFailureLeavesTheGraphicsBackendsSdlRunning) {
  // Events started first play the part of a graphics backend that already uses SDL. The backend
  // then logs a different message from the one for a start from nothing, and must leave this
  // subsystem alone.
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  {
    EnvGuard bad("SDL_AUDIODRIVER", "no-such-driver");
    MUSIC_INIT();
  }
  EXPECT_EQ(log_count("Can't start SDL audio subsys: "), 1);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
  SDL_Quit();
}

TEST_F(MusicSdlTest, CloseShutsAudioDownButNotTheRestOfSdl) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  start();
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  MUSIC_CLOSE();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
  SDL_Quit();

  // Alone, audio takes SDL down with it; a second start works.
  start();
  // Nothing else holds SDL now, since the test has called SDL_Quit for the events subsystem.
  MUSIC_CLOSE();
  EXPECT_EQ(SDL_WasInit(0), 0u);
  MUSIC_INIT();
  // The volume is back at the start's default, which shows that the second start went through.
  EXPECT_FLOAT_EQ(MUSIC_GETVOLUME(), 0.5f);
}

// ---- Music

TEST_F(MusicSdlTest, MusicVolume) {
  // The lower bound already applies before the start, while no device is open.
  MUSIC_SETVOLUME(-0.3f);
  EXPECT_EQ(MUSIC_GETVOLUME(), 0.0f);
  start();
  struct Case {
    float volume;
    int mixer;
  };
  // The mixer's scale runs to 128: 0.8 gives 102.4, cut to 102, and 0.25 gives 32. Values outside
  // 0 to 1 are bounded first, so 2.0 gives 128 and -1.0 gives 0.
  for (Case c : {Case{0.8f, 102}, Case{0.25f, 32}, Case{0.0f, 0}, Case{2.0f, 128}, Case{-1.0f, 0}}) {
    SCOPED_TRACE(c.volume);
    MUSIC_SETVOLUME(c.volume);
    // Passing -1 reads the music volume without setting it.
    EXPECT_EQ(Mix_VolumeMusic(-1), c.mixer);
  }
  EXPECT_FLOAT_EQ(MUSIC_GETVOLUME(), 0.0f);
}

TEST_F(MusicSdlTest, SongPlaysLoopingAndCloseRestoresTheMixerVolume) {
  start();
  // Taken after the start but before any song, this is the value that closing has to bring back.
  // Playing changes it to 64, which is 0.5 of 128.
  int before = Mix_VolumeMusic(-1);
  write_wav("song1.wav", 30);
  MUSIC_PLAY("song1.wav", FORMAT_WAV);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several times its length
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  MUSIC_STOP();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  MUSIC_STOP();  // no song: nothing to do
  MUSIC_CLOSE();
  EXPECT_EQ(Mix_VolumeMusic(-1), before);
}

TEST_F(MusicSdlTest, UndecodableSongStopsTheOldOneAndIsLogged) {
  start();
  write_wav("song1.wav", 500);
  MUSIC_PLAY("song1.wav", FORMAT_WAV);
  ASSERT_EQ(Mix_PlayingMusic(), 1);
  write_file_bytes("song2.ogg", std::string(300, 'x'));
  MUSIC_PLAY("song2.ogg", FORMAT_OGG);
  // The old song was looping, so only the failed request can have ended it.
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(log_count("Could not load song song2.ogg : "), 1);
  MUSIC_PLAY("missing.ogg", FORMAT_OGG);
  EXPECT_EQ(log_count("Could not load song missing.ogg : "), 1);
}

TEST_F(MusicSdlTest, BamSongsAreConvertedOncePerRunAndDeletedAtClose) {
  fs::create_directories("tmp");
  fs::create_directories("other");
  tmpdir = "tmp/";  // the run's temporary folder
  start();
  // The converted file's name carries the length in hexadecimal: 4 + 996 = 1000 bytes is 3e8.
  write_file_bytes("song3.bam", "CBMF" + std::string(996, '\0'));  // 1000 bytes, no notes
  // This file has 5096 bytes, and 5096 modulo 4096 is 1000 again, so its name and length part
  // match those of the first song although the contents differ.
  write_file_bytes("other/song3.bam", "CBMF" + std::string(996 + 4096, '\1'));
  const std::string converted = "tmp/song3.bam-3e8.bmd";

  MUSIC_PLAY("song3.bam", FORMAT_BAM);
  EXPECT_EQ(read_file_bytes(converted).substr(0, 4), "MThd");
  // A song any mixer plays in its place: converting again would overwrite it.
  MUSIC_STOP();
  // Replacing the converted file with a WAV leaves a mark: a second conversion would put MIDI
  // bytes back, and the comparison below would fail.
  write_file_bytes(converted, make_wav(200));
  MUSIC_PLAY("song3.bam", FORMAT_BAM);
  MUSIC_PLAY("other/song3.bam", FORMAT_BAM);  // same name, same length modulo 4096
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(read_file_bytes(converted), make_wav(200));
  // One file in the folder means that the song from the other folder reused the first conversion
  // instead of adding its own.
  EXPECT_EQ(std::distance(fs::directory_iterator("tmp"), fs::directory_iterator()), 1);

  MUSIC_CLOSE();
  EXPECT_FALSE(REAL_ISFILE(converted));
}

TEST_F(MusicSdlTest, ConvertedBamSongPlaysThroughTheMidiDecoder) {
  fs::create_directories("tmp");
  tmpdir = "tmp/";  // the run's temporary folder
  start();
  if (!(MUSIC_SUPPORTED_FORMATS() & FORMAT_MIDI)) GTEST_SKIP() << "this SDL2_mixer has no MIDI decoder";
  using namespace bam;
  write_file_bytes("song5.bam",
                   bam_lump({instrument(0, {0x01, 0x01, 0x4B, 0x83, 0xF2, 0x92, 0x50, 0x76, 0x00, 0x00, 0x06}),
                             label(0), note_on(0, 60), delay(20), note_off(0), note_on(9, 38), delay(20),
                             note_off(9), jump(0, 255)}));
  MUSIC_PLAY("song5.bam", FORMAT_BAM);
  EXPECT_EQ(log_count("Could not load song"), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 1);

  // What the mixer made of the converted file: a MIDI song.
  std::vector<std::string> converted;
  for (const auto& e : fs::directory_iterator("tmp")) converted.push_back(e.path().string());
  ASSERT_EQ(converted.size(), 1u);
  // The test loads the converted file a second time for itself, because it needs a Mix_Music to
  // ask for the type. It must free that one too.
  Mix_Music* music = Mix_LoadMUS(converted[0].c_str());
  ASSERT_NE(music, nullptr) << Mix_GetError();
  EXPECT_EQ(Mix_GetMusicType(music), MUS_MID);
  Mix_FreeMusic(music);
}

// ---- Songs the MIDI decoder can't loop

// Mixes the mixer's thread has finished.
std::atomic<int> mixes{0};
// The mixer calls this on its audio thread while the test reads the count on another, so the
// counter is atomic.
void count_mix(void*, Uint8*, int) { mixes.fetch_add(1); }

// Counts mixes for as long as it exists. The counter is not reset, so users compare it with a
// value read earlier.
struct MixCounter {
  MixCounter() { Mix_SetPostMix(&count_mix, nullptr); }
  ~MixCounter() { Mix_SetPostMix(nullptr, nullptr); }
};

// Runs fn; one still running after the limit ends the program with a message,
// since a mixer's thread that never returns can't be recovered in-process.
template <typename Fn>
void within(std::chrono::seconds limit, const std::string& what, Fn fn) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The wait returns the predicate's value, so an early finish or a spurious wakeup is not taken
    // for a timeout.
    if (!finished.wait_for(lock, limit, [&] { return done; })) {
      std::fprintf(stderr, "%s did not end within %lld s\n", what.c_str(), static_cast<long long>(limit.count()));
      // _Exit skips destructors and exit handlers, which could themselves wait for the stuck
      // thread.
      std::_Exit(1);
    }
  });
  // fn runs on the calling thread, so the test's SCOPED_TRACE, which is per thread, still applies
  // to failures inside it.
  fn();
  {
    // Setting the flag under the mutex keeps the change from falling between the watchdog's check
    // and its wait, where the notification would be missed.
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  // The watchdog uses this function's locals by reference, so it must end before they do.
  watchdog.join();
}

// Builds a format-0 header with 96 ticks per beat and appends the chunks as given. The track count
// is written unchecked, so it can disagree with what follows; it has to fit in one byte.
std::string midi_file(int tracks, const std::string& track_chunks) {
  return std::string("MThd\0\0\0\6\0\0\0", 11) + static_cast<char>(tracks) + std::string("\0\x60", 2) + track_chunks;
}

TEST_F(MusicSdlTest, MidiSongsTheDecoderCantLoopPlayOnceAndTheMusicStillStops) {
  fs::create_directories("tmp");
  tmpdir = "tmp/";  // the run's temporary folder
  start();
  if (!(MUSIC_SUPPORTED_FORMATS() & FORMAT_MIDI)) GTEST_SKIP() << "this SDL2_mixer has no MIDI decoder";
  MixCounter counter;
  // A tempo event of 0x07A120, or 500000 microseconds per beat, and an end of track, both at delta
  // time 0: 11 bytes that last no time.
  const std::string tempo_and_end("\0\xFF\x51\3\x07\xA1\x20\0\xFF\x2F\0", 11);
  struct Case {
    const char* file;
    std::string bytes;
    MusicFormat format;
    bool loops;
  };
  // The four songs that cannot loop are a track of zero length, a file without tracks, a track
  // that claims 256 bytes but holds 11, and a BAM with nothing but zeros after its signature. The
  // last case is an ordinary song that must still loop.
  const Case cases[] = {
      {"still.mid", midi_file(1, std::string("MTrk\0\0\0\x0B", 8) + tempo_and_end), FORMAT_MIDI, false},
      {"empty.mid", midi_file(0, ""), FORMAT_MIDI, false},
      {"cut.mid", midi_file(1, std::string("MTrk\0\0\1\0", 8) + tempo_and_end), FORMAT_MIDI, false},
      {"silent.bam", "CBMF" + std::string(20, '\0'), FORMAT_BAM, false},
      {"note.mid", make_midi(), FORMAT_MIDI, true},
  };
  int played_once = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_file_bytes(c.file, c.bytes);
    within(std::chrono::seconds(20), std::string("Playing and stopping ") + c.file, [&] {
      MUSIC_PLAY(c.file, c.format);
      const int from = mixes.load();
      // Three more mixes after the song began show that the mixer's thread is not caught inside
      // the decoder.
      EXPECT_TRUE(wait_until([&] { return mixes.load() >= from + 3; })) << "the mixer's thread stopped mixing";
      if (c.loops) {
        // Mixes of 2048 samples: past the song's half second, it plays again.
        EXPECT_TRUE(wait_until([&] { return mixes.load() >= from + 16; }));
        // Sixteen mixes of 2048 samples at 44100 Hz take about 0.74 s, so a song of half a second
        // still playing here has started over.
        EXPECT_EQ(Mix_PlayingMusic(), 1);
      }
      MUSIC_STOP();
    });
    if (!c.loops) ++played_once;
    // The log accumulates over the cases, so the expected count rises with each song played once
    // and stays put for the looping one.
    EXPECT_EQ(log_count(" is played once, not looped: it lasts no time or is damaged"), played_once);
  }
  EXPECT_EQ(log_count("Could not load song"), 0);
}

TEST_F(MusicSdlTest, BamSongTheConverterRefusesPlaysNothing) {
  fs::create_directories("tmp");
  tmpdir = "tmp/";  // the run's temporary folder
  start();
  write_wav("song1.wav", 500);
  MUSIC_PLAY("song1.wav", FORMAT_WAV);
  write_file_bytes("song4.bam", "RIFF" + std::string(16, '\0'));  // not a BAM
  MUSIC_PLAY("song4.bam", FORMAT_BAM);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(log_count("File song4.bam is not a BAM."), 1);
  // The file has 4 + 16 = 20 bytes, which is 14 in hexadecimal.
  EXPECT_EQ(log_count("Could not load song tmp/song4.bam-14.bmd : "), 1);

  // No temporary folder yet: refused the same way.
  tmpdir.clear();
  MUSIC_PLAY("song4.bam", FORMAT_BAM);
  EXPECT_EQ(log_count("Could not load song song4.bam : no temporary folder"), 1);
}

// ---- Sound-effect slots

TEST_F(MusicSdlTest, EffectPlaysAndTheCallbackMarksItFinished) {
  start();
  write_wav("fx.wav", 40);
  // The slot is the first free one and has nothing to do with the effect's number, 7.
  int32_t slot = SOUND_LOAD("fx.wav", 7);
  ASSERT_EQ(slot, 0);
  ASSERT_NE(SOUND_SLOTDATA(slot), nullptr);
  EXPECT_EQ(SOUND_SLOTDATA(slot)->sfx, 7);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(7), 0);
  EXPECT_FALSE(SOUND_PLAYING(slot));

  SOUND_PLAY(slot, 0, 1.0f);
  EXPECT_TRUE(SOUND_PLAYING(slot));
  // The end of the sound is noticed on the mixer's thread, so the test polls for it.
  EXPECT_TRUE(wait_until([&] { return !SOUND_PLAYING(slot); }));
  EXPECT_EQ(SOUND_SLOT_WITH_ID(7), 0);  // stays loaded

  // A loop count of -1 repeats until stopped, so the silence after SOUND_STOP cannot be the
  // sample's natural end.
  SOUND_PLAY(slot, -1, 1.0f);
  SOUND_STOP(slot);
  EXPECT_FALSE(SOUND_PLAYING(slot));
  // Slots and mixer channels share their numbers, which is why a slot can be passed to the mixer
  // directly.
  EXPECT_EQ(Mix_Playing(slot), 0);

  // SOUND_FREE takes the effect's number, whereas SOUND_UNLOAD takes a slot.
  SOUND_FREE(7);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(7), -1);
  EXPECT_EQ(SOUND_SLOTDATA(slot), nullptr);
}

TEST_F(MusicSdlTest, NoSlotAndOutOfRangeArgumentsAreHarmless) {
  start();
  ReportCapture capture;
  SOUND_PLAY(-1, 0, 1.0f);
  SOUND_PAUSE(-1);
  SOUND_STOP(-1);
  SOUND_SETVOLUME(-1, 1.0f);
  SOUND_UNLOAD(16);
  SDL_DONE_PLAYING(-1);
  SDL_DONE_PLAYING(99);
  EXPECT_FALSE(SOUND_PLAYING(-1));
  EXPECT_FALSE(SOUND_PLAYING(16));
  EXPECT_EQ(SOUND_SLOTDATA(-1), nullptr);
  EXPECT_EQ(SOUND_SLOTDATA(16), nullptr);
  EXPECT_EQ(SOUND_LASTSLOT(), 15);
  EXPECT_EQ(SOUND_LOAD("", 1), -1);
  EXPECT_EQ(SOUND_LOAD("missing.wav", 1), -1);
  // A missing file is refused silently, unlike one that exists but cannot be decoded.
  EXPECT_EQ(log_count("missing.wav"), 0);
  EXPECT_TRUE(capture.empty());

  SOUND_PLAY(3, 0, 1.0f);  // a slot without a sample is a caller's bug
  EXPECT_EQ(log_count("sound_play: not loaded"), 1);
}

TEST_F(MusicSdlTest, UndecodableOrOversizedEffectIsRefused) {
  start();
  write_file_bytes("garbage.wav", std::string(500, '\x7f'));
  EXPECT_EQ(SOUND_LOAD("garbage.wav", 1), -1);
  EXPECT_EQ(log_count("Couldn't Mix_LoadWAV garbage.wav : "), 1);

  // A header that promises far more data than the file has.
  std::string wav = make_wav(20);
  // Offsets 40 and 4 hold the data and RIFF sizes of a plain WAV header. Read as little-endian,
  // the new bytes claim 0x7FFFFFF0, almost 2 GiB.
  wav.replace(40, 4, std::string("\xF0\xFF\xFF\x7F", 4));
  wav.replace(4, 4, std::string("\xF0\xFF\xFF\x7F", 4));
  write_file_bytes("liar.wav", wav);
  // Either outcome is accepted: a refusal, or a slot whose sample can be played.
  int32_t slot = SOUND_LOAD("liar.wav", 2);
  if (slot != -1) SOUND_PLAY(slot, 0, 1.0f);  // whatever it decoded plays safely

  write_file_bytes("huge.wav", make_wav(10));
  // One byte over 64 MiB (67108865 bytes), with a valid header in front, so the size alone is the
  // reason for refusal.
  fs::resize_file("huge.wav", (64u << 20) + 1);
  EXPECT_EQ(SOUND_LOAD("huge.wav", 3), -1);
  EXPECT_EQ(log_count("Couldn't Mix_LoadWAV huge.wav : file too large"), 1);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(1), -1);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(3), -1);
}

TEST_F(MusicSdlTest, EvictionSkipsPlayingAndPausedSlotsInCursorOrder) {
  start();
  std::vector<int32_t> slots = load_effects(16);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(slots[i], i);
  SOUND_PLAY(2, -1, 1.0f);
  SOUND_PLAY(3, -1, 1.0f);
  SOUND_PAUSE(3);

  std::vector<int32_t> evicted;
  for (int i = 0; i < 16; ++i) evicted.push_back(SOUND_LOAD("fx.wav", 100 + i));
  // The search starts at slot 1 and passes over 2 and 3. That leaves 14 slots to evict, so after
  // 15 and 0 the last two loads come round to 1 and 4 again.
  EXPECT_EQ(evicted, (std::vector<int32_t>{1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 4}));
  // Effects were numbered from 1 and slots from 0, so effect 3 sits in slot 2.
  EXPECT_EQ(SOUND_SLOT_WITH_ID(3), 2);  // the playing and the paused effect are kept
  EXPECT_EQ(SOUND_SLOT_WITH_ID(4), 3);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(2), -1);

  // A freed slot is taken before any eviction.
  SOUND_UNLOAD(9);
  // The cursor stopped at 4, so an eviction would have taken slot 5.
  EXPECT_EQ(SOUND_LOAD("fx.wav", 200), 9);
}

TEST_F(MusicSdlTest, SeventeenthEffectFindsNoSlotWhileAllSixteenPlay) {
  start();
  load_effects(16);
  for (int32_t slot = 0; slot < 16; ++slot) SOUND_PLAY(slot, -1, 1.0f);

  EXPECT_EQ(SOUND_LOAD("fx.wav", 17), -1);
  // The repeat shows that a failed load changes nothing: it fails and logs in the same way.
  EXPECT_EQ(SOUND_LOAD("fx.wav", 17), -1);
  EXPECT_EQ(log_count("sound_load(\"fx.wav\", 17) no more sound slots available"), 2);
  EXPECT_EQ(SOUND_SLOT_WITH_ID(17), -1);
  for (int32_t slot = 0; slot < 16; ++slot) EXPECT_TRUE(SOUND_PLAYING(slot));

  // The cursor went round and is back where it was: the next eviction is slot 1.
  for (int32_t slot = 0; slot < 16; ++slot) SOUND_STOP(slot);
  EXPECT_EQ(SOUND_LOAD("fx.wav", 18), 1);
}

TEST_F(MusicSdlTest, PlayingAnEffectAgainResumesItWithoutRestarting) {
  start();
  write_wav("fx.wav", 30);
  int32_t slot = SOUND_LOAD("fx.wav", 5);
  SOUND_PLAY(slot, -1, 1.0f);
  SOUND_PAUSE(slot);
  EXPECT_EQ(Mix_Paused(slot), 1);
  EXPECT_TRUE(SOUND_PLAYING(slot));  // paused counts as playing

  // Only the volume of this call takes effect; its loop count of 0 does not replace the endless
  // loop already under way.
  SOUND_PLAY(slot, 0, 0.5f);
  EXPECT_EQ(Mix_Paused(slot), 0);
  EXPECT_EQ(Mix_Volume(slot, -1), 64);
  // Still the looping play: a single play would have ended by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(SOUND_PLAYING(slot));
  EXPECT_EQ(Mix_Playing(slot), 1);
}

TEST_F(MusicSdlTest, VolumesRoundHalvesToEvenAndAreBounded) {
  start();
  write_wav("fx.wav");
  int32_t slot = SOUND_LOAD("fx.wav", 1);
  struct Case {
    float volume;
    int mixer;
  };
  // The products with 128 show the rounding: 0.5 goes to 0, 1.5 to 2 and 2.5 to 2, while 51.2 goes
  // to 51. The value 1e30 must be bounded before it becomes an integer, since it fits in none.
  for (Case c : {Case{1.0f, 128}, Case{0.5f, 64}, Case{0.5f * 0.8f, 51}, Case{1.5f, 128},
                 Case{0.0f, 0}, Case{-0.25f, 0}, Case{0.5f / 128, 0}, Case{1.5f / 128, 2},
                 Case{2.5f / 128, 2}, Case{1e30f, 128}}) {
    SCOPED_TRACE(c.volume);
    // Moving to 0.75 first (96 on the mixer's scale) keeps a call that does nothing from passing
    // on the previous case's value, as two neighbouring cases both expect 2.
    SOUND_SETVOLUME(slot, 0.75f);
    SOUND_SETVOLUME(slot, c.volume);
    EXPECT_EQ(Mix_Volume(slot, -1), c.mixer);
  }
  SOUND_PLAY(slot, 0, 0.25f);
  EXPECT_EQ(Mix_Volume(slot, -1), 32);
}

TEST_F(MusicSdlTest, ResetAndCloseUnloadEverySlot) {
  start();
  load_effects(3);
  SOUND_PLAY(1, -1, 1.0f);
  SOUND_RESET();
  for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(SOUND_SLOTDATA(slot), nullptr);
  EXPECT_EQ(Mix_Playing(1), 0);

  load_effects(2);
  // Audio is already shut down when SOUND_CLOSE runs, and the slots must still be emptied in that
  // order.
  MUSIC_CLOSE();
  SOUND_CLOSE();
  EXPECT_EQ(SOUND_SLOTDATA(0), nullptr);
  EXPECT_EQ(SOUND_SLOTDATA(1), nullptr);
}

// ---- What reaches the output

class MusicSdlOutputTest : public MusicSdlTest {
 protected:
  // The largest sample magnitude of the stream the disk driver wrote.
  int peak_of_output() {
    std::string raw = read_file_bytes("out.raw");
    int peak = 0;
    // Samples are two bytes each, and an odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      // The low byte comes first, so A0 0F becomes 0x0FA0, or 4000. Going through uint8_t keeps a
      // byte above 0x7F from spreading its sign into the high half.
      auto v = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8);
      peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
  }
  // The base fixture's members are built first, so this setting replaces its dummy driver.
  EnvGuard disk_{"SDL_AUDIODRIVER", "disk"};
  EnvGuard file_{"SDL_DISKAUDIOFILE", "out.raw"};
};

TEST_F(MusicSdlOutputTest, SilenceWithoutSound) {
  start();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  MUSIC_CLOSE();
  // An empty file would also have a peak of 0, so the test first makes sure that something was
  // written.
  ASSERT_GT(read_file_bytes("out.raw").size(), 0u);
  EXPECT_EQ(peak_of_output(), 0);
}

TEST_F(MusicSdlOutputTest, EffectReachesTheOutput) {
  start();
  write_wav("fx.wav", 150);
  int32_t slot = SOUND_LOAD("fx.wav", 1);
  SOUND_PLAY(slot, 0, 1.0f);
  EXPECT_TRUE(wait_until([&] { return !SOUND_PLAYING(slot); }));
  MUSIC_CLOSE();
  EXPECT_GT(peak_of_output(), 4000);
}

TEST_F(MusicSdlOutputTest, MidiSongReachesTheOutputThroughTheSoundFont) {
  if (!ISFILE("/usr/share/sounds/sf2/TimGM6mb.sf2") && !std::getenv("SDL_SOUNDFONTS"))
    GTEST_SKIP() << "no General MIDI sound font";
  start();
  ASSERT_TRUE(MUSIC_SUPPORTED_FORMATS() & FORMAT_MIDI);
  write_file_bytes("song1.mid", make_midi());
  MUSIC_PLAY("song1.mid", FORMAT_MIDI);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  // Closing after 400 ms falls within the half-second note.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  MUSIC_CLOSE();
  EXPECT_GT(peak_of_output(), 500);
}

// ---- The ModPlug settings menu

struct FakeMenuInput {
  bool confirm = false;
  bool toggle = false;
  int set_to = -1;  // INTGRABBER's new value; -1 leaves it
};

// The returned input keeps the address of fake, so fake must live as long as the input is used.
// The callbacks capture nothing and find it through ctx.
SettingsMenuInput input_for(int32_t row, FakeMenuInput& fake) {
  SettingsMenuInput in;
  in.pt = row;
  in.ctx = &fake;
  in.ENTER_SPACE_CLICK = [](void* ctx) { return static_cast<FakeMenuInput*>(ctx)->confirm; };
  in.BITGRABBER = [](int32_t& value, int32_t mask, void* ctx) {
    if (!static_cast<FakeMenuInput*>(ctx)->toggle) return false;
    value ^= mask;
    return true;
  };
  in.INTGRABBER = [](int32_t& value, int32_t lo, int32_t hi, void* ctx) {
    int set_to = static_cast<FakeMenuInput*>(ctx)->set_to;
    // Reporting no change for an equal value matches a control that was left alone.
    if (set_to < 0 || set_to == value) return false;
    value = std::clamp(set_to, lo, hi);
    return true;
  };
  return in;
}

TEST_F(MusicSdlTest, ModPlugMenuRowsAndEditing) {
  MODPLUGSETTINGSMENU menu;
  EXPECT_EQ(menu.title, "ModPlug settings (not saved)");
  menu.settings.mFlags = MODPLUG_ENABLE_SURROUND | MODPLUG_ENABLE_REVERB;
  menu.settings.mReverbDepth = 30;
  menu.UPDATE();
  EXPECT_EQ(menu.rows, (std::vector<std::string>{"Previous Menu...", "Noise reduction: NO", "Reverb: 30%",
                                                 "Surround: YES", "Megabass: 0%"}));
  EXPECT_EQ(menu.last, 4);
  EXPECT_FALSE(menu.needs_update);

  FakeMenuInput idle;
  for (int32_t row = 0; row <= 4; ++row) EXPECT_FALSE(menu.EACH_TICK(input_for(row, idle)));
  EXPECT_FALSE(menu.needs_update);

  FakeMenuInput toggle{.toggle = true};
  menu.EACH_TICK(input_for(1, toggle));
  menu.EACH_TICK(input_for(3, toggle));
  // The toggle on row 1 sets noise reduction and the one on row 3 clears surround; reverb is
  // untouched.
  EXPECT_EQ(menu.settings.mFlags, MODPLUG_ENABLE_NOISE_REDUCTION | MODPLUG_ENABLE_REVERB);
  EXPECT_TRUE(menu.needs_update);

  FakeMenuInput bass{.set_to = 60};
  menu.EACH_TICK(input_for(4, bass));
  EXPECT_EQ(menu.settings.mBassAmount, 60);
  // Amount and flag move together: a value above 0 turns the effect on, and 0, as for reverb
  // below, turns it off.
  EXPECT_TRUE(menu.settings.mFlags & MODPLUG_ENABLE_MEGABASS);
  FakeMenuInput none{.set_to = 0};
  menu.EACH_TICK(input_for(2, none));
  EXPECT_EQ(menu.settings.mReverbDepth, 0);
  EXPECT_FALSE(menu.settings.mFlags & MODPLUG_ENABLE_REVERB);
  menu.UPDATE();
  EXPECT_EQ(menu.rows[1], "Noise reduction: YES");
  EXPECT_EQ(menu.rows[4], "Megabass: 60%");

  FakeMenuInput confirm{.confirm = true};
  // Confirming only ends the menu on row 0, the way back to the previous menu.
  EXPECT_FALSE(menu.EACH_TICK(input_for(1, confirm)));
  EXPECT_TRUE(menu.EACH_TICK(input_for(0, confirm)));
}

TEST_F(MusicSdlTest, ModPlugMenuChangesTheDecodersSettings) {
  start();
  static std::optional<ModPlug_Settings> seen;
  seen.reset();
  // The hook takes the place of the interactive menu: it records the settings it was handed, then
  // edits them as a user would.
  music_sdl_hooks.run_settings_menu = [](MODPLUGSETTINGSMENU& menu) {
    seen = menu.settings;
    menu.settings.mReverbDepth = 40;
    menu.settings.mFlags |= MODPLUG_ENABLE_REVERB;
  };
  if (!MODPLUG_SETTINGS_MENU()) GTEST_SKIP() << "this SDL2_mixer has no ModPlug decoder";
  ASSERT_TRUE(seen.has_value());
  ModPlug_Settings original = *seen;
  seen.reset();
  // The general settings entry must lead to the same menu, and the hook now sees what the first
  // pass stored.
  ASSERT_TRUE(MUSIC_SETTINGS_MENU());
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->mReverbDepth, 40);  // read back from the decoder
  EXPECT_TRUE(seen->mFlags & MODPLUG_ENABLE_REVERB);

  // Put the decoder's settings back for later tests in this process.
  seen = original;
  // The hook captures nothing, so the original settings reach it through the static variable.
  music_sdl_hooks.run_settings_menu = [](MODPLUGSETTINGSMENU& menu) { menu.settings = *seen; };
  MODPLUG_SETTINGS_MENU();
}

}  // namespace
