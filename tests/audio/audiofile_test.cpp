/*
 * Checks how audio files are recognised and found: the format number that an extension gives, the
 * signature test on the first bytes, and the order in which a song or sound effect number is
 * turned into a path. The tests share a fixture that points the globals workingdir and lumpprefix
 * at a "game" folder and restores them afterwards. They write tiny files under relative names,
 * call the lookup functions and, for formats, also count the log messages.
 */
#include "audio/audiofile.h"

#include "os/workingdir.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AudioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("game");
    // Both globals outlive the test, so their values are kept here before being overwritten.
    saved_workingdir_ = workingdir;
    saved_lumpprefix_ = lumpprefix;
    workingdir = "game";
    // A path with the start of a file name: song number 3 becomes "game/mygame.3".
    lumpprefix = "game/mygame";
  }
  void TearDown() override {
    workingdir = saved_workingdir_;
    lumpprefix = saved_lumpprefix_;
  }
  FreshFolder folder_;
  std::string saved_workingdir_;
  std::string saved_lumpprefix_;
};

TEST_F(AudioFileTest, FormatComesFromTheExtension) {
  struct Case {
    const char* name;
    int32_t format;
    bool unknown_logged;
  };
  // A whole number as extension means BAM, but only in its plain form: "7" and "-3" pass, while
  // "007", "+4" and the oversized "99999999999" are unknown. Letter case doesn't matter.
  const Case cases[] = {
      {"a.bam", FORMAT_BAM, false},  {"a.7", FORMAT_BAM, false},     {"a.0", FORMAT_BAM, false},
      {"a.-3", FORMAT_BAM, false},   {"a.mid", FORMAT_MIDI, false},  {"a.MID", FORMAT_MIDI, false},
      {"a.bmd", FORMAT_MIDI, false}, {"a.xm", FORMAT_XM, false},     {"a.It", FORMAT_IT, false},
      {"a.wav", FORMAT_WAV, false},  {"a.ogg", FORMAT_OGG, false},   {"a.mp3", FORMAT_MP3, false},
      {"a.s3m", FORMAT_S3M, false},  {"a.mod", FORMAT_MOD, false},   {"a.007", 0, true},
      {"a.+4", 0, true},             {"a.99999999999", 0, true},     {"a.flac", 0, true},
      {"noext", 0, true},            {"dir.ogg/inside", 0, true},    {".ogg", 0, true},
  };
  // The dot in a folder's name must not be taken for the start of an extension.
  fs::create_directories("dir.ogg");
  // The files have to exist, since a missing one gives 0 without the message counted below.
  for (const Case& c : cases) write_file_bytes(c.name, "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases have logged the same words, so only the increase counts.
    int before = log_count("unknown format: ");
    EXPECT_EQ(GETMUSICTYPE(c.name), c.format);
    EXPECT_EQ(log_count("unknown format: "), before + (c.unknown_logged ? 1 : 0));
  }
  EXPECT_EQ(log_count("unknown format: a.flac - flac"), 1);
  EXPECT_EQ(log_count("unknown format: noext - "), 1);
}

TEST_F(AudioFileTest, MissingFileHasNoFormatAndNoMessage) {
  EXPECT_EQ(GETMUSICTYPE("missing.ogg"), 0);
  EXPECT_EQ(GETMUSICTYPE("missing.flac"), 0);
  fs::create_directories("folder.mid");
  EXPECT_EQ(GETMUSICTYPE("folder.mid"), 0);
  EXPECT_EQ(log_count("unknown format"), 0);
  // A true result therefore doesn't show that the file exists.
  EXPECT_TRUE(VALID_AUDIO_FILE("missing.mid"));
}

TEST_F(AudioFileTest, SignaturesOfBamMidiAndXm) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // A literal ends at its first NUL when it becomes a std::string, so a.mid holds just the four
  // bytes "MThd". Formats without a signature test pass with any content, even none.
  const Case cases[] = {
      {"a.mid", "MThd\0\0\0\6", true},
      {"b.mid", "MTHD\0\0\0\6", false},  // case matters
      {"c.mid", "MTh", false},           // shorter than the signature
      {"d.mid", "", false},
      {"a.bam", "CBMF....", true},
      {"a.12", "CBMF", true},
      {"b.bam", "MThd....", false},
      {"a.xm", "Extended Module: tune", true},
      {"b.xm", "Extended Module:xtune", false},
      {"a.mp3", "anything", true},
      {"a.wav", "", true},
      {"a.flac", "fLaC", true},
  };
  for (const Case& c : cases) write_file_bytes(c.name, c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VALID_AUDIO_FILE(c.name), c.valid);
  }
}

TEST_F(AudioFileTest, SongLookupOrder) {
  const std::vector<std::string> in_order = {"game/song3.mp3", "game/song3.ogg", "game/song3.mod",
                                             "game/song3.xm",  "game/song3.s3m", "game/song3.it",
                                             "game/song3.mid", "game/song3.bam", "game/mygame.3"};
  for (const std::string& path : in_order) write_file_bytes(path, "x");
  write_file_bytes("game/song3.wav", "x");  // never a song
  write_file_bytes("game/song30.mp3", "x");
  for (const std::string& path : in_order) {
    // Removing the file just found uncovers the next in order.
    EXPECT_EQ(FIND_MUSIC_LUMP(3), path);
    fs::remove(path);
  }
  EXPECT_EQ(FIND_MUSIC_LUMP(3), "");
  EXPECT_EQ(FIND_MUSIC_LUMP(30), "game/song30.mp3");
}

TEST_F(AudioFileTest, NumberedLumpNeedsAGame) {
  write_file_bytes("game/mygame.4", "x");
  EXPECT_EQ(FIND_MUSIC_LUMP(4), "game/mygame.4");
  lumpprefix = "";
  EXPECT_EQ(FIND_MUSIC_LUMP(4), "");
  // This is the name an empty prefix would produce; it exists and still must not be found.
  write_file_bytes(".4", "x");
  EXPECT_EQ(FIND_MUSIC_LUMP(4), "");

  // Without a working folder nothing is looked up.
  write_file_bytes("game/song5.ogg", "x");
  write_file_bytes("game/sfx5.ogg", "x");
  workingdir = "";
  EXPECT_EQ(FIND_MUSIC_LUMP(5), "");
  EXPECT_EQ(FIND_SFX_LUMP(5), "");
}

TEST_F(AudioFileTest, SoundEffectLookupOrder) {
  const std::vector<std::string> in_order = {"game/sfx0.ogg", "game/sfx0.mp3", "game/sfx0.wav"};
  for (const std::string& path : in_order) write_file_bytes(path, "x");
  // Still there when the last lookup returns "", so MIDI is no sound effect format.
  write_file_bytes("game/sfx0.mid", "x");
  for (const std::string& path : in_order) {
    EXPECT_EQ(FIND_SFX_LUMP(0), path);
    fs::remove(path);
  }
  EXPECT_EQ(FIND_SFX_LUMP(0), "");
  fs::create_directories("game/sfx1.ogg");  // a folder is no file
  EXPECT_EQ(FIND_SFX_LUMP(1), "");
}

}  // namespace
