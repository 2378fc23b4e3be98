/*
 * Checks battle formations and formation sets against their stored records of 40 and 25 words.
 * Enemy ids, music and the formations of a set are stored one higher than in memory, so a stored 0
 * means none, or -1. Loading a formation also consults the general game values, which supply the
 * limit on background frames. Without a file name, a formation is read from for.tmp in tmpdir.
 */
#include "gamedata/formation.h"

#include "gamedatatest.h"
#include "os/folders.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

namespace {

class FormationTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    // tmpdir is a global that outlives the test, so TearDown has to put it back.
    saved_tmpdir_ = tmpdir;
    // The trailing slash is needed because file names are appended directly.
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    std::filesystem::create_directories(tmpdir);
    // This value is one higher than the song number, so a new formation gets music 5.
    gamedata_game.gen[genBattleMusic] = 6;
    gamedata_game.gen[genNumBackdrops] = 20;
  }
  void TearDown() override {
    tmpdir = saved_tmpdir_;
    GameDataTest::TearDown();
  }
  std::string saved_tmpdir_;
};

BattleFormation sample_formation() {
  BattleFormation f;
  f.slots[0] = {4, 10, 20};
  // Enemy 0 is a real enemy, unlike the -1 of an empty slot, and the negative x has to survive the
  // 16-bit form.
  f.slots[3] = {0, -5, 150};
  f.music = -1;
  f.background = 7;
  f.background_frames = 3;
  f.background_ticks = 12;
  f.victory_tag = -40;
  f.death_action = 1;
  f.hero_form = 2;
  return f;
}

TEST_F(FormationTest, NewFormationsAndRoundTrip) {
  BattleFormation blank;
  EXPECT_EQ(blank.music, 5);
  EXPECT_EQ(blank.background_frames, 1);
  for (const FormationSlot& s : blank.slots) EXPECT_EQ(s, (FormationSlot{-1, 0, 0}));

  const std::string lump = formation_lump({sample_formation(), blank});
  write_file_bytes(tmpdir + "for.tmp", lump);
  BattleFormation f;
  LOADFORMATION(f, 0);
  EXPECT_EQ(f, sample_formation());
  LOADFORMATION(f, 1);
  EXPECT_EQ(f, blank);

  // Stored forms: slot 3's enemy 0 as 1 at word 12, music -1 as 0 at word 33.
  EXPECT_EQ(lump.substr(24, 2), le16(1));
  EXPECT_EQ(lump.substr(66, 2), le16(0));
  // Word 34 holds the number of background frames less one, so 3 is stored as 2.
  EXPECT_EQ(lump.substr(68, 2), le16(2));

  // Write, read, write through the game's own lump.
  write_game(GameBuilder().add_lump("quest.for", lump));
  LOADFORMATION(f, lumpprefix + ".for", 0);
  SAVEFORMATION(f, lumpprefix + ".for", 0);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".for"), lump);
}

TEST_F(FormationTest, BackgroundFramesAreClampedAndBadIndexesCleared) {
  std::vector<int16_t> words(40, 0);
  words[2] = 9;  // slot 0's y with no enemy
  // A stored 30 means 31 frames, cut to the 20 backdrops, while the -1 below means 0 frames and is
  // raised to 1.
  words[34] = 30;
  std::vector<int16_t> none(40, 0);
  none[34] = -1;
  write_file_bytes(tmpdir + "for.tmp", record_lump(40, {words, none, none}));
  BattleFormation f;
  LOADFORMATION(f, 0);
  EXPECT_EQ(f.slots[0], (FormationSlot{-1, 0, 9}));
  EXPECT_EQ(f.background_frames, 20);
  LOADFORMATION(f, 1);
  EXPECT_EQ(f.background_frames, 1);
  gamedata_game.gen[genNumBackdrops] = 0;  // the upper bound first, so 1 wins
  LOADFORMATION(f, 0);
  EXPECT_EQ(f.background_frames, 1);

  LogWatch log;
  f = sample_formation();
  // Only records 0 to 2 exist. The formation is filled beforehand to show that a failed load
  // clears it.
  LOADFORMATION(f, 5);
  EXPECT_TRUE(log.has("LoadFormation: invalid index 5"));
  EXPECT_EQ(f, BattleFormation());
  f = sample_formation();
  CLEARFORMATION(f);
  EXPECT_EQ(f, BattleFormation());
}

TEST_F(FormationTest, UnreadableFormationsHaveEmptySlots) {
  write_file_bytes(tmpdir + "empty.for", "");
  for (const std::string& file : {tmpdir + "missing.for", tmpdir + "empty.for"}) {
    SCOPED_TRACE(file);
    BattleFormation f = sample_formation();
    LOADFORMATION(f, file, 0);
    for (const FormationSlot& s : f.slots) EXPECT_EQ(s.id, -1);
  }
}

TEST_F(FormationTest, FormationSets) {
  FormationSet a;
  a.frequency = 30;
  a.tag = -12;
  a.formations.fill(-1);
  a.formations[0] = 4;
  a.formations[2] = 6;
  a.formations[19] = 0;
  FormationSet b;
  b.formations.fill(-1);
  b.frequency = 5;
  const std::string lump = formation_set_lump({a, b});
  EXPECT_EQ(lump.size(), 2u * 50);
  // The formations start at the second word, each one higher than in memory: 4, -1 and 6 become 5,
  // 0 and 7.
  EXPECT_EQ(lump.substr(2, 6), le16(5) + le16(0) + le16(7));
  write_game(GameBuilder().add_lump("quest.efs", lump));

  FormationSet s;
  // Sets are numbered from 1, so set 1 is the first record.
  LOADFORMATIONSET(s, 1);
  EXPECT_EQ(s, a);
  LOADFORMATIONSET(s, 3);  // past the lump: an empty set
  FormationSet empty;
  empty.formations.fill(-1);
  EXPECT_EQ(s, empty);

  // Valid set numbers run from 1 to 255. A number outside them leaves the caller's set and the
  // lump untouched, whereas a valid number past the end of the lump gives an empty set.
  for (int32_t bad : {0, 256}) {
    SCOPED_TRACE(bad);
    LogWatch log;
    s = a;
    LOADFORMATIONSET(s, bad);
    EXPECT_EQ(s, a);
    EXPECT_TRUE(log.has("LOADFORMATIONSET: invalid formation set " + std::to_string(bad)));
    SAVEFORMATIONSET(b, bad);
    EXPECT_TRUE(log.has("SAVEFORMATIONSET: invalid formation set " + std::to_string(bad)));
  }
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".efs"), lump);
}

}  // namespace
