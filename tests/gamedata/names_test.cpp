#include "gamedata/names.h"

#include "gamedata/binstring.h"
#include "gamedata/item.h"
#include "gamedata/texthelpers.h"
#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class NamesTest : public GameDataTest {
 protected:
  void load_strings(const std::string& stt) {
    write_game(GameBuilder().add_lump("quest.stt", stt));
    LOADGLOBALSTRINGS();
  }
};

TEST_F(NamesTest, GlobalStringsFromTheLump) {
  // 12 bytes hold id 0 only: id 1 needs 11 + 2 bytes.
  load_strings(stt_lump({{0, "Vigor"}, {1, ""}}).substr(0, 12));
  EXPECT_EQ(READGLOBALSTRING(0, "HP", 10), "Vigor");
  EXPECT_EQ(READGLOBALSTRING(1, "MP", 10), "MP");

  // A length of 25 read with maximum 20 runs on into the next entries; an
  // empty stored text stays empty.
  const std::string long_text = "Quit the game now? Sure?!";
  load_strings(stt_lump({{55, long_text}, {57, ""}, {58, "Nope"}}));
  EXPECT_EQ(READGLOBALSTRING(55, "Quit Playing?", 20), long_text.substr(0, 20));
  EXPECT_EQ(READGLOBALSTRING(57, "Yes", 10), "");
  EXPECT_EQ(global_string(58), "Nope");
  EXPECT_EQ(global_string(59), "CANCEL");   // past the table's end
  EXPECT_EQ(READGLOBALSTRING(-1, "x", 10), "x");

  // A missing or empty lump keeps the table.
  close_lazily_closed_files();
  std::filesystem::remove(game_file("quest.stt"));
  LOADGLOBALSTRINGS();
  EXPECT_EQ(global_string(58), "Nope");
  write_file_bytes(game_file("quest.stt"), "");
  LOADGLOBALSTRINGS();
  EXPECT_EQ(global_string(58), "Nope");
}

TEST_F(NamesTest, StandardIdsHaveTheirDefaultsAndDoNotOverlap) {
  const std::vector<GlobalStringDef> defs = standard_global_strings();
  // A text of maximum L takes (L + 1) / 11 entries rounded up: no id may lie
  // inside the entries of the one before it.
  for (size_t k = 1; k < defs.size(); ++k) {
    SCOPED_TRACE(defs[k].id);
    EXPECT_GE(defs[k].id, defs[k - 1].id + (defs[k - 1].maxlen + 1 + 10) / 11);
  }
  for (const GlobalStringDef& def : defs) {
    SCOPED_TRACE(def.id);
    // Old enemy types from 10 on default to 11 characters, shown as they stand.
    if (def.id < 11 || def.id > 16) {
      EXPECT_LE(static_cast<int32_t>(def.default_text.size()), def.maxlen);
    }
    EXPECT_EQ(global_string(def.id), def.default_text);
  }
  struct Case {
    int32_t id;
    const char* text;
    int32_t maxlen;
  } spot[] = {
      {4, "Hits", 10}, {9, "EnemyType8", 10}, {17, "Element1", 10}, {25, "Armor1", 10}, {28, "Armor4", 10},
      {31, "MP~", 10}, {39, "-REMOVE-", 8}, {147, "CANNOT RUN!", 20}, {174, "Element1", 14},
      {190, "EnemyType8-kil", 14}, {309, "The shop is empty", 30}, {328, " (have $N)", 20}, {330, "$#", 16},
      {400, "", 255},
  };
  for (const Case& c : spot) {
    SCOPED_TRACE(c.id);
    GlobalStringDef def = global_string_def(c.id);
    EXPECT_EQ(def.default_text, c.text);
    EXPECT_EQ(def.maxlen, c.maxlen);
  }
}

TEST_F(NamesTest, StatAndElementNames) {
  std::vector<std::string> stats;
  GETSTATNAMES(stats);
  EXPECT_EQ(stats, (std::vector<std::string>{"HP", "MP", "Atk", "Aim", "Def", "Dodge", "Magic", "Will", "Speed",
                                             "Ctr", "MP~", "Hits"}));
  // Each stat from its own id; a stored empty text stays empty.
  load_strings(stt_lump({{0, "s0"}, {1, "s1"}, {2, "s2"}, {3, "s3"}, {4, "s4"}, {5, "s5"}, {6, "s6"}, {7, "s7"},
                         {8, "s8"}, {29, "s29"}, {30, "s30"}, {31, "s31"}}));
  GETSTATNAMES(stats);
  EXPECT_EQ(stats, (std::vector<std::string>{"s0", "s1", "s2", "s3", "s5", "s6", "s29", "s30", "s8", "s7", "s31",
                                             "s4"}));
  gamedata_game.statnames = stats;
  EXPECT_EQ(BATTLE_STATNAMES(2), "s2");
  EXPECT_EQ(BATTLE_STATNAMES(13), "regen register");
  EXPECT_TRUE(error_screens.empty());
  EXPECT_EQ(BATTLE_STATNAMES(16), "");
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("battle_statnames: Invalid stat 16"), std::string::npos);

  gamedata_game.gen[genNumElements] = 13;
  std::vector<std::string> elements;
  reset_global_strings();
  GETELEMENTNAMES(elements);
  ASSERT_EQ(elements.size(), 13u);
  EXPECT_EQ(elements[0], "Element1");
  EXPECT_EQ(elements[8], "EnemyType8-kil");
  EXPECT_EQ(elements[12], "EnemyType12-ki");

  // A table ending before the element names: the old element and enemy-type
  // names give the defaults.
  load_strings(stt_lump({{17, "Fire"}, {10, "Undead"}}));
  GETELEMENTNAMES(elements);
  EXPECT_EQ(elements[0], "Fire");
  EXPECT_EQ(elements[1], "Element2");    // id 18 lies past the table
  EXPECT_EQ(elements[9], "Undead-killer");
  EXPECT_EQ(elements[8], "-killer");     // id 9 stored empty
  // An element's own entry wins.
  load_strings(stt_lump({{17, "Fire"}, {176, "Ice Cold"}}));
  GETELEMENTNAMES(elements);
  EXPECT_EQ(elements[0], "");
  EXPECT_EQ(elements[1], "Ice Cold");
}

TEST_F(NamesTest, NamesFromRecords) {
  write_game(GameBuilder()
                 .add_lump("quest.mn", map_names_lump({"Town", std::string(45, 'm')}))
                 .add_lump("songdata.bin", packed_name_lump(16, 30, {"Intro", "", "", "", "Battle Theme"}))
                 .add_lump("sfxdata.bin", packed_name_lump(17, 30, {"Beep"}))
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                 .add_lump("quest.itm", one_per_word_name_lump(240, 0, 8, {"Potion", "Sword"}) +
                                            std::string(480, '\0'))
                 .add_lump("quest.sho", one_per_word_name_lump(20, 0, 15, {"General Store"}))
                 .add_lump("browse.txt", browse_lump("The Quest", "")));
  EXPECT_EQ(GETMAPNAME(0), "Town");
  EXPECT_EQ(GETMAPNAME(1), std::string(39, 'm'));  // length byte 45, cut to 39
  EXPECT_EQ(GETMAPNAME(2), "");
  EXPECT_EQ(GETSONGNAME(-1, true), "-none-");
  EXPECT_EQ(GETSONGNAME(4, true), "4 Battle Theme");
  EXPECT_EQ(GETSONGNAME(0, false), "Intro");
  EXPECT_EQ(GETSFXNAME(0), "Beep");
  EXPECT_EQ(GETSFXNAME(3), "");
  EXPECT_EQ(READITEMNAME(1), "Sword");
  EXPECT_EQ(READITEMNAME(-1), "");
  EXPECT_EQ(READSHOPNAME(0), "General Store");
  EXPECT_EQ(READSHOPNAME(1), "");   // past the lump's end
  EXPECT_EQ(GETDISPLAYNAME("Untitled"), "The Quest");

  // The description at word 9, at most 36 characters.
  std::vector<int32_t> item(240, 0);
  WRITEBADBINSTRING("Heals a little", item, 9, 36, 0);
  write_game(GameBuilder().add_lump("quest.itm", record_lump(240, {std::vector<int16_t>(item.begin(), item.end())})));
  EXPECT_EQ(READITEMDESCRIPTION(0), "Heals a little");
}

// ItemNames, with and without an item lump pass, names each item as
// READITEMNAME does: lengths past 8 cut, codes outside 0..255 dropped, a
// record the lump holds only in part, and records shorter than a name.
TEST_F(NamesTest, ItemNamesReadAsReadItemName) {
  auto record = [](std::vector<int16_t> words, int32_t size) {
    words.resize(static_cast<size_t>(size), 0);
    return words;
  };
  for (const int32_t bytes : {480, 16}) {
    SCOPED_TRACE(bytes);
    const int32_t words = bytes / 2;
    std::string lump = record_lump(words, {record({5, 'A', 'p', 'p', 'l', 'e'}, words),
                                           record({8, 'L', 'o', 'n', 'g', 'n', 'a', 'm', 'e', 'X'}, words),
                                           record({20, 'T', 'w', 'e', 'n', 't', 'y', 'c', 'h', 'a', 'r'}, words),
                                           record({4, 'a', 300, -3, 'b'}, words), record({-2, 'n'}, words),
                                           record({3, 'C', 'u', 't'}, words)});
    lump.resize(lump.size() - 2);  // the last record held in part
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, bytes}))
                   .add_lump("quest.itm", lump));
    std::vector<std::string> expected;
    for (int32_t id = 0; id <= 6; ++id) expected.push_back(READITEMNAME(id));
    EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + 5),
              (bytes == 480 ? std::vector<std::string>{"Apple", "Longname", "Twentych", "ab", ""}
                            : std::vector<std::string>{"Apple", "Longnam", "Twentyc", "ab", ""}));
    for (const bool in_pass : {false, true}) {
      std::optional<ItemLumpPass> pass;
      if (in_pass) pass.emplace();
      ItemNames names;
      for (int32_t round = 0; round < 2; ++round)
        for (int32_t id = 0; id <= 6; ++id)
          EXPECT_EQ(names.of(id), expected[static_cast<size_t>(id)]) << id << (in_pass ? " in a pass" : "");
    }
  }
}

TEST_F(NamesTest, MissingLumps) {
  LogWatch log;
  EXPECT_EQ(GETMAPNAME(0), "");
  EXPECT_EQ(GETSFXNAME(0), "");
  EXPECT_EQ(GETSONGNAME(2, true), "2 ");
  EXPECT_TRUE(log.has("songdata.bin"));
  EXPECT_EQ(READITEMNAME(0), "");
  EXPECT_EQ(GETDISPLAYNAME("Untitled"), "Untitled");
}

TEST_F(NamesTest, MoneyAndPrices) {
  EXPECT_EQ(MONEY_NAME(), "$");
  EXPECT_EQ(PRICE_STRING(25), "$25");
  load_strings(stt_lump({{32, "gold"}}));
  EXPECT_EQ(MONEY_NAME(), "Gold");
  EXPECT_EQ(PRICE_STRING(25), "25 gold");
  load_strings(stt_lump({{32, "GP"}, {330, "#/# cr"}}));
  EXPECT_EQ(PRICE_STRING(7), "7/7 cr");
  EXPECT_EQ(MONEY_NAME(), "/ cr");
}

}  // namespace
