/*
 * Runs the per-type default palette files through look-up, table load, table save and guessing,
 * with small lumps as input. Look-ups answer from a kept copy of a type's file, so the order of
 * saving, rewriting and forgetting decides what they return. DefpalGuessTest adds records of
 * heroes, enemies, items, attacks and NPCs to the game folder, from which the guess fills a table
 * indexed by sprite. Tables start out filled with 99, a value no file or record here holds, so an
 * entry the code left alone would show up.
 */
#include "gamedata/defpal.h"

#include "gfxresourcetest.h"
#include "support/filesizelimit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class DefpalTest : public GfxResourceTest {};

TEST_F(DefpalTest, LookUpReadsTheTypesFile) {
  write_game(GameBuilder().add_lump("defpal4.bin", defpal_lump({3, -2, 7})));
  EXPECT_EQ(GETDEFAULTPAL(4, 0), 3);
  EXPECT_EQ(GETDEFAULTPAL(4, 1), -2);
  EXPECT_EQ(GETDEFAULTPAL(4, 3), 0);  // past the end
  EXPECT_EQ(GETDEFAULTPAL(4, -1), -1);
  EXPECT_EQ(GETDEFAULTPAL(5, 0), -1);  // no file
  // Three bytes: word 0 is 3 and word 1 has only its low byte. With the high byte read as 0 the
  // answer is 133, where a byte taken as signed would give a negative number.
  write_game(GameBuilder().add_lump("defpal6.bin", le16(3) + "\x85"));
  EXPECT_EQ(GETDEFAULTPAL(6, 1), 0x85);  // an odd last byte: the missing one reads 0
  for (int32_t t : {9, -1}) {
    LogWatch log;
    EXPECT_EQ(GETDEFAULTPAL(t, 0), -1);
    EXPECT_TRUE(log.has("getdefaultpal: bad fileset " + std::to_string(t)));
  }
  // Saving through this module is seen at once; other changes after a forget.
  const std::string rewritten = defpal_lump({11});
  // The last argument is the highest sprite number to write, so this file shrinks to one word.
  // Sprite 1 then reads 0 as past the end, no longer the -2 of the first file.
  SAVEDEFAULTPALS(4, {8}, 0);
  EXPECT_EQ(GETDEFAULTPAL(4, 0), 8);
  EXPECT_EQ(GETDEFAULTPAL(4, 1), 0);
  // This write goes round SAVEDEFAULTPALS, so the kept copy still answers 8 until it is forgotten.
  write_game(GameBuilder().add_lump("defpal4.bin", rewritten));
  EXPECT_EQ(GETDEFAULTPAL(4, 0), 8);
  DEFPAL_CACHE_FORGET();
  EXPECT_EQ(GETDEFAULTPAL(4, 0), 11);
}

TEST_F(DefpalTest, WithoutAGameTheDataFolderIsRead) {
  ASSERT_EQ(GameBuilder().add_lump("defpal1.bin", defpal_lump({5, 6})).write_rpgdir("defaultgfx"), "");
  write_game(GameBuilder().add_lump("defpal1.bin", defpal_lump({1, 2})));
  EXPECT_EQ(GETDEFAULTPAL(1, 1), 2);
  // An empty prefix means no game is open. There is no forget in between, so the copy kept for the
  // game's file must not answer here: sprite 1 goes from 2 to the data folder's 6.
  lumpprefix.clear();
  EXPECT_EQ(GETDEFAULTPAL(1, 1), 6);
}

TEST_F(DefpalTest, LoadAndSaveTables) {
  write_game(GameBuilder().add_lump("defpal4.bin", defpal_lump({4, 5, 6})));
  std::vector<int32_t> table(10, 99);
  LOADDEFAULTPALS(4, table);
  EXPECT_EQ(table, (std::vector<int32_t>{4, 5, 6, 0, 0, 0, 0, 0, 0, 0}));
  // A negative value in the last slot checks both the sign and that index 9 itself is written.
  table[9] = -1;
  SAVEDEFAULTPALS(4, table, 9);
  std::vector<int32_t> back(10, 99);
  LOADDEFAULTPALS(4, back);
  EXPECT_EQ(back, table);
  // The file may still be open after a save, so it is closed before its bytes are read directly.
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("defpal4.bin")), defpal_lump(table));
}

TEST_F(DefpalTest, AFullDiskKeepsTheOldFile) {
  write_game(GameBuilder().add_lump("defpal4.bin", defpal_lump({4, 5, 6})));
  const std::string file = game_file("defpal4.bin");
  LogWatch log;
  // Starts as true so that the false expected below can only come from the save itself.
  bool saved = true;
  {
    FileSizeLimit limit;
    // Half the limit in two-byte words, plus 1000 more, makes the file about 2000 bytes too long,
    // so the write has to fail part of the way.
    const std::vector<int32_t> table(static_cast<size_t>(limit.limit() / 2 + 1000), 7);
    saved = SAVEDEFAULTPALS(4, table, static_cast<int32_t>(table.size()) - 1);
  }
  close_lazily_closed_files();
  // These checks stand outside the block because the size limit ends with it. The old three words
  // must survive, with no temporary file left beside them, and the look-up must still give 5.
  EXPECT_EQ(read_file_bytes(file), defpal_lump({4, 5, 6}));
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  EXPECT_FALSE(saved);
  EXPECT_TRUE(log.has("savedefaultpals: couldn't write " + file)) << log.text();
  EXPECT_EQ(GETDEFAULTPAL(4, 1), 5);
}

// Records of every kind that names sprites, each naming sprite 5 (or past the table).
class DefpalGuessTest : public DefpalTest {
 protected:
  void SetUp() override {
    DefpalTest::SetUp();
    std::vector<int16_t> hero0(318, 0), hero1(318, 0), enemy(372, 0), medium(372, 0);
    // Words 17 and 18 are the battle sprite and its palette, 19 and 20 the walkabout pair. Both
    // heroes share walkabout sprite 5, with palettes 2 and 7, to show which one wins.
    hero0[17] = 5, hero0[18] = 1, hero0[19] = 5, hero0[20] = 2;
    hero1[17] = 50, hero1[18] = 4, hero1[19] = 5, hero1[20] = 7;
    // Word 53 is the sprite, 54 the palette and 55 the size, which picks the type: size 0 goes to
    // type 1 and size 1 to type 2, so sprite 5 gets 3 in one table and 8 in the other.
    enemy[53] = 5, enemy[54] = 3, enemy[55] = 0;
    medium[53] = 5, medium[54] = 8, medium[55] = 1;
    std::vector<int16_t> weapon(240, 0), old_weapon(240, 0), armour(240, 0);
    // Bit 0 of word 239 marks a weapon in the newer slot form. The old weapon leaves that word 0
    // and uses word 49, and the armour has bit 1 instead, so its palette 13 must not replace 11.
    weapon[52] = 5, weapon[53] = 11, weapon[239] = static_cast<int16_t>(0x8001);
    old_weapon[52] = 6, old_weapon[53] = 12, old_weapon[49] = 1;
    armour[52] = 5, armour[53] = 13, armour[239] = static_cast<int16_t>(0x8002);
    std::vector<int16_t> attack(40, 0);
    attack[0] = 5, attack[1] = 14;
    // The records start after a 7-byte header; each is 19 words, matching the 38 bytes given in
    // binsize.bin.
    const std::string npcs = std::string(7, '\0') + record_lump(19, {{1, 1}, {5, 9}});
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 636, 744, 480}))
                   .add_lump("quest.dt0", record_lump(318, {hero0, hero1}))
                   .add_lump("quest.dt1", record_lump(372, {enemy, medium}))
                   .add_lump("quest.itm", record_lump(240, {weapon, old_weapon, armour}))
                   .add_lump("quest.dt6", record_lump(40, {attack}))
                   .add_lump("quest.n00", npcs));
    // These are highest ids, not counts: 1 means two records and 0 means one.
    gamedata_game.gen[genHighestHero] = 1;
    gamedata_game.gen[genHighestEnemy] = 1;
    gamedata_game.gen[genHighestItem] = 2;
    gamedata_game.gen[genHighestAttack] = 0;
    gamedata_game.gen[genHighestMap] = 0;
  }
  std::vector<int32_t> guess(int32_t t, size_t size = 10) {
    std::vector<int32_t> table(size, 99);
    GUESSDEFAULTPALS(t, table);
    return table;
  }
};

TEST_F(DefpalGuessTest, TheLastUserOfASpriteDecides) {
  const std::pair<int32_t, std::vector<int32_t>> cases[] = {
      {0, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},   // hero 1's battle sprite 50 is past the table
      {1, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
      {2, {0, 0, 0, 0, 0, 8, 0, 0, 0, 0}},
      {3, std::vector<int32_t>(10, 0)},
      {4, {0, 1, 0, 0, 0, 9, 0, 0, 0, 0}},   // heroes 2, 7, then the NPC's 9
      {5, {0, 0, 0, 0, 0, 11, 12, 0, 0, 0}},  // armour skipped; the old slot form counts
      {6, {0, 0, 0, 0, 0, 14, 0, 0, 0, 0}},
      {7, std::vector<int32_t>(10, 0)},
      {8, std::vector<int32_t>(10, 0)},
  };
  for (const auto& [t, expected] : cases) EXPECT_EQ(guess(t), expected) << "type " << t;
}

TEST_F(DefpalGuessTest, HeroesReldWinsOverTheOldRecord) {
  // Hero 0 now comes from this document, with battle sprite 2 and palette 6, so the old record's
  // palette 1 for sprite 5 is gone from the first table. The document has no hero 1, who still
  // comes from the old lump.
  write_game(GameBuilder().add_lump(
      "heroes.reld",
      reload_lump(Tree{"heroes", {Tree{"hero", 0, {Tree{"appearance", {Tree{"walkabout", {Tree{"pic", 3}}},
                                                                       Tree{"battle", {Tree{"pic", 2}, Tree{"pal", 6}}}}}}}}})));
  EXPECT_EQ(guess(0), (std::vector<int32_t>{0, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(guess(4)[3], -1);  // no "pal": the sprite's default
  EXPECT_EQ(guess(4)[5], 9);   // hero 1 from ".dt0" (7), then the NPC
  // A missing file is guessed.
  std::vector<int32_t> table(10, 99);
  LOADDEFAULTPALS(6, table);
  EXPECT_EQ(table[5], 14);
}

// NPC definitions come as LOADNPCD gives them: a lump too short for a record
// holds one default definition, sprite 0 with palette -1 (after the hero's
// 5), and so do records of another size.
TEST_F(DefpalGuessTest, NpcLumpsReadAsTheirLoaderGivesThem) {
  std::vector<int16_t> hero(318, 0);
  hero[19] = 0, hero[20] = 5;
  write_game(GameBuilder().add_lump("quest.dt0", record_lump(318, {hero})).add_lump("quest.n00", std::string(7, '\0')));
  // The rewritten hero lump has a single record, so the highest id drops to 0.
  gamedata_game.gen[genHighestHero] = 0;
  EXPECT_EQ(guess(4), (std::vector<int32_t>{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(log_count("NPC data is corrupt or missing, quest.n00 is length 7"), 1);

  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 40, 636, 744, 480}))
                 .add_lump("quest.n00", std::string(7, '\0') + record_lump(19, {{1, 1}, {5, 9}})));
  EXPECT_EQ(guess(4), (std::vector<int32_t>{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // one record of 40 bytes
}

// Enemies past the lump's end, and a last record cut inside word 54 (its low
// byte kept, word 55 gone): missing words read as 0.
TEST_F(DefpalGuessTest, RecordsCutOffByTheLumpsEndReadAsZeros) {
  std::vector<int16_t> enemy(372, 0), cut(372, 0);
  enemy[53] = 5, enemy[54] = 3, enemy[55] = 1;
  cut[53] = 6, cut[54] = 0x0708;
  std::string lump = record_lump(372, {enemy, cut});
  // 744 bytes for the first record plus 109 of the second, which ends on the low byte of word 54.
  // The low byte is stored first, so 0x0708 reads as 8.
  lump.resize(2 * 372 + 2 * 54 + 1);
  write_game(GameBuilder().add_lump("quest.dt1", lump));
  gamedata_game.gen[genHighestEnemy] = 3;
  EXPECT_EQ(guess(1), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 8, 0, 0, 0}));  // enemies 2, 3: sprite 0
  EXPECT_EQ(guess(2), (std::vector<int32_t>{0, 0, 0, 0, 0, 3, 0, 0, 0, 0}));
}

}  // namespace
