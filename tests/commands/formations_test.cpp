/*
 * Runs the script commands for battle formations, formation sets and enemy records against a small
 * game written to disk. The game's lumps hold the original data, and play begins by copying the
 * enemies and formations to temporary files, which the commands then edit. The tests compare the
 * two sides through `working` and `original` to show that edits reach only the copies and that
 * resets bring the originals back. Rows in a case table run in order, and many depend on what
 * earlier rows wrote.
 */
#include "commands/partytest.h"

#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "os/filehelpers.h"
#include "os/paths.h"
#include "state/gameglobals.h"
#include "state/plotstr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace partytest;

// 189 and 307 both read a formation's song, but 189 answers one higher: with song 10 stored, 307
// gives 10 and 189 gives 11.
constexpr int32_t kGetformationsong = 307, kOldGetformationsong = 189, kSetformationsong = 190,
                  kAddenemytoformation = 308, kFindenemyinformation = 309, kDeleteenemyfromformation = 310,
                  kFormationslotenemy = 311, kFormationslotx = 312, kFormationsloty = 313,
                  kSetformationbackground = 314, kGetformationbackground = 315, kLastformation = 316,
                  kRandomformation = 317, kFormationsetfrequency = 318, kFormationprobability = 319,
                  kReadenemydata = 230, kWriteenemydata = 231, kEnemyelementaldamage = 543,
                  kResetformation = 653, kResetformationslot = 654, kGetenemyname = 712, kSetenemyname = 713;
// Enemies by picture size: 34, 50 and 80 pixels, and a size word of 5 (no size).
enum Enemy : int32_t { kSlime = 0, kBat = 1, kGolem = 2, kOdd = 3 };
constexpr int32_t kHighestSong = 10, kBackdrops = 60;  // more than 50: frames read back unclamped

std::vector<EnemyDefinition> enemies() {
  std::vector<EnemyDefinition> out(4);
  // Both arrays are indexed by the Enemy values, so their order has to follow the enum.
  const char* names[] = {"Slime", "Bat", "Golem", "Odd"};
  const int32_t sizes[] = {0, 1, 2, 5};
  for (int32_t e = 0; e < 4; ++e) {
    out[e].name = names[e];
    out[e].size = sizes[e];
    // Gives each enemy its own amount: the Bat's 20 is what word 56 reads back below.
    out[e].gold_reward = 10 * (e + 1);
  }
  // The element commands answer in percent: 0.5 reads as 50, -1 as -100 and 2 as 200. The 0.125 is
  // there for rounding, as 12.5 becomes 12. Elements not set here keep the default, which reads as
  // 100.
  out[kSlime].elemental_damage[0] = 0.5f;
  out[kSlime].elemental_damage[1] = -1.0f;
  out[kSlime].elemental_damage[2] = 2.0f;
  out[kSlime].elemental_damage[3] = 0.125f;
  return out;
}

// Slots beyond the given list keep their defaults, which read back as enemy -1, an empty slot.
// Pass at most eight. The background is 1 throughout, so a changed one stands out.
BattleFormation formation_of(std::vector<FormationSlot> slots, int32_t music) {
  BattleFormation f;
  for (size_t s = 0; s < slots.size(); ++s) f.slots[s] = slots[s];
  f.music = music;
  f.background = 1;
  return f;
}

// 0: a Slime and a Bat; 1: all eight slots full; 2: empty, music -1.
std::vector<BattleFormation> formations() {
  return {formation_of({{kSlime, 10, 20}, {kBat, 100, 50}}, 3),
          formation_of({{kSlime, 0, 0},
                        {kSlime, 30, 0},
                        {kBat, 60, 0},
                        {kSlime, 90, 0},
                        {kGolem, 120, 0},
                        {kOdd, 150, 0},
                        {kSlime, 180, 0},
                        {kBat, 210, 0}},
                       0),
          formation_of({}, -1)};
}

FormationSet set_of(int32_t frequency, std::vector<int32_t> entries) {
  FormationSet s;
  s.frequency = frequency;
  // An entry of -1 is empty, while 0 is a real formation, so the whole array is filled with -1
  // before the given entries go in.
  s.formations.fill(-1);
  for (size_t i = 0; i < entries.size(); ++i) s.formations[i] = entries[i];
  return s;
}

// Starts each test with a freshly written game, so edits made by one test can't be seen by the
// next. A test that needs another record size can call `write_enemy_game` again.
class FormationCommandsTest : public PartyCommandTest {
 protected:
  void SetUp() override {
    PartyCommandTest::SetUp();
    write_enemy_game(current_binsize_lump());
    // Starts from the names the party tests use and adds those for this file's commands, then
    // writes the whole list again, because commands.bin is replaced and not appended to.
    std::map<int32_t, std::string> names = party_command_names();
    for (const auto& [id, name] : std::map<int32_t, std::string>{{543, "enemyelementaldamage"},
                                                                 {653, "resetformation"},
                                                                 {654, "resetformationslot"},
                                                                 {712, "getenemyname"},
                                                                 {713, "setenemyname"}})
      names[id] = name;
    write_file_bytes(tmpdir + "commands.bin", scriptasm::commands_bin_lump(names));
  }
  // The enemies at the record size the binsize lump gives; the working copies made as play begins.
  void write_enemy_game(const std::string& binsize, int32_t dt1_record_bytes = 744) {
    // This helper can run twice in a test, so files still held open from the first time are closed
    // before they are overwritten.
    close_lazily_closed_files();
    write_file_bytes(workingdir + "/binsize.bin", binsize);
    write_file_bytes(workingdir + "/fixbits.bin", fixbits_lump({4, 18, kItemElementalsFix}));
    // The record size used here must be the one in the binsize lump, or every enemy after the
    // first would be read from the wrong place.
    write_file_bytes(workingdir + "/quest.dt1", dt1_lump(enemies(), dt1_record_bytes, kElements));
    write_file_bytes(workingdir + "/quest.for", formation_lump(formations()));
    write_file_bytes(workingdir + "/quest.efs",
                     formation_set_lump({set_of(7, {0, 1, 1, 1, 1, 1, 1, 1}), set_of(3, {0, -1, 0, 1, 2}), set_of(0, {})}));
    // Sizes and fix bits may be cached from the previous game, so both caches are dropped once the
    // new lumps are written and before anything reads records by size.
    CLEAR_BINSIZE_CACHE();
    CLEAR_FIXBITS_CACHE();
    // The "highest" values are the last valid ids, so enemy 4, formation 3 and song 11 are the
    // first bad ones. The backdrop value is a count, so backdrop 60 is already past the end.
    gamedata_game.gen[genHighestEnemy] = kOdd;
    gamedata_game.gen[genHighestFormation] = 2;
    gamedata_game.gen[genHighestSong] = kHighestSong;
    gamedata_game.gen[genNumBackdrops] = kBackdrops;
    play_begins_anew();
  }
  // The working copies made anew from the game's lumps, as the shell does each
  // time play begins.
  static void play_begins_anew() {
    // Only enemies and formations get working copies; the formation sets are left out.
    for (const char* ext : {"dt1", "for"})
      ASSERT_TRUE(WRITEABLECOPYFILE(lumpprefix + "." + ext, tmpdir + ext + ".tmp"));
  }
  // Without a file name LOADFORMATION reads the working copy; `original` passes the lump's own
  // path instead.
  static BattleFormation working(int32_t n) {
    BattleFormation f;
    LOADFORMATION(f, n);
    return f;
  }
  static BattleFormation original(int32_t n) {
    BattleFormation f;
    LOADFORMATION(f, lumpprefix + ".for", n);
    return f;
  }
};

// Scripts give the bottom centre, but a slot stores the top left corner. A Slime is 34 pixels, so
// 160, 150 is stored as 160 - 17 = 143 and 150 - 34 = 116. The picture's centre is kept within 0
// to 320 across and 0 to 200 down: a Bat of 50 pixels at 400, 300 ends at 320 - 25 = 295 and 200 -
// 25 = 175.
TEST_F(FormationCommandsTest, AddedEnemiesStandOnTheirBottomCentre) {
  struct Add {
    const char* what;
    int32_t formation, enemy, x, y, preferred;
    int32_t slot;
    FormationSlot stored;
    int32_t read_x, read_y;  // formationslotx / formationsloty afterwards
  };
  // The rows share formations, so their order matters. Slots 0 and 1 of formation 2 are full by
  // the time the Odd asks for slot 9, which doesn't exist, so it gets slot 2. The row with
  // INT32_MIN checks that taking off the picture size doesn't wrap round to a large positive
  // position.
  const Add adds[] = {
      {"large at the corner, clamped", 2, kGolem, 0, 0, 0, 0, {kGolem, -40, -40}, 0, 40},
      {"small in the middle", 2, kSlime, 160, 150, -1, 1, {kSlime, 143, 116}, 160, 150},
      {"medium past the edges", 2, kBat, 400, 300, 7, 7, {kBat, 295, 175}, 320, 225},
      {"no size: the point itself", 2, kOdd, -5, 250, 9, 2, {kOdd, 0, 200}, 0, 200},
      {"preferred slot taken: the lowest empty one", 0, kBat, 50, 100, 1, 2, {kBat, 25, 50}, 50, 100},
      {"preferred slot free", 0, kSlime, 50, 100, 5, 5, {kSlime, 33, 66}, 50, 100},
      {"the lowest x and y: the left and top edges", 2, kSlime, INT32_MIN, INT32_MIN, 3, 3, {kSlime, -17, -17}, 0, 17},
  };
  for (const Add& a : adds) {
    SCOPED_TRACE(a.what);
    EXPECT_EQ(run_command(kAddenemytoformation, {a.formation, a.enemy, a.x, a.y, a.preferred}), a.slot);
    EXPECT_EQ(working(a.formation).slots[a.slot], a.stored);
    // Reading adds half the size to x and the full size to y, so the answer differs from the given
    // point only where it was clamped. The Golem stored at -40, -40 reads as 0, 40.
    EXPECT_EQ(run_command(kFormationslotx, {a.formation, a.slot}), a.read_x);
    EXPECT_EQ(run_command(kFormationsloty, {a.formation, a.slot}), a.read_y);
    EXPECT_EQ(run_command(kFormationslotenemy, {a.formation, a.slot}), a.enemy);
    EXPECT_TRUE(reports.empty());
  }
  // The game's own formations are untouched.
  EXPECT_EQ(original(2), formations()[2]);
  EXPECT_EQ(original(0), formations()[0]);

  // Kept to show that an add refused for lack of room changes nothing.
  const BattleFormation full = working(1);
  run_cases({
      {"all slots taken", kAddenemytoformation, {1, kSlime, 10, 10, 0}, -1},
      {"bad enemy: silent", kAddenemytoformation, {0, 4, 10, 10, 0}, -1},
      {"bad formation", kAddenemytoformation, {3, kSlime, 10, 10, 0}, -1,
       {{4, "addenemytoformation: invalid formation ID 3"}}},
      {"empty slot: its corner", kFormationslotx, {2, 3}, 0},
      {"bad slot", kFormationslotenemy, {0, 8}, -1, {{4, "formationslotenemy: invalid formation slot 8"}}},
      {"bad formation for a slot", kFormationsloty, {-1, 0}, 0, {{4, "formationsloty: invalid formation ID -1"}}},
  });
  EXPECT_EQ(working(1), full);
}

// Deleting sets the slot's enemy to -1 and leaves x and y alone. With no enemy there is no size to
// add, so the slot's x reads as the stored 100, where the Bat would have read as 125. Songs from
// -2 up to the highest are taken; others answer -1 and leave the old song.
TEST_F(FormationCommandsTest, EditsLastUntilPlayBeginsAnewAndResetsRestore) {
  run_cases({
      {"delete keeps the position", kDeleteenemyfromformation, {0, 1}, 0},
      {"the emptied slot", kFormationslotenemy, {0, 1}, -1},
      {"its stored corner", kFormationslotx, {0, 1}, 100},
      {"song", kSetformationsong, {0, kHighestSong}, 0},
      {"song -2", kSetformationsong, {2, -2}, 0},
      {"song below -2", kSetformationsong, {0, -3}, -1},
      {"song past the highest", kSetformationsong, {0, kHighestSong + 1}, -1},
      {"song of a bad formation", kSetformationsong, {3, 1}, -1},
      {"background, frames and ticks clamped", kSetformationbackground, {0, 3, 99, -5}, 0},
      {"background past the backdrops: silent", kSetformationbackground, {1, kBackdrops, 2, 2}, 0},
      {"background of a bad formation", kSetformationbackground, {3, 0, 1, 1}, 0,
       {{4, "setformationbackground: invalid formation ID 3"}}},
      {"read back the background", kGetformationbackground, {0}, 3},
      {"read back the song", kGetformationsong, {0}, kHighestSong},
      {"old numbering", kOldGetformationsong, {0}, kHighestSong + 1},
      {"song -1", kGetformationsong, {1}, 0},
  });
  const BattleFormation edited = working(0);
  EXPECT_EQ(edited.slots[1], (FormationSlot{-1, 100, 50}));
  // 99 frames were cut to 50, and -5 ticks were raised to 0.
  EXPECT_EQ(edited.background_frames, 50);
  EXPECT_EQ(edited.background_ticks, 0);
  // Backdrop 60 was refused as a whole, so formation 1 keeps the one it was built with.
  EXPECT_EQ(working(1).background, 1);
  EXPECT_EQ(working(2).music, -2);

  // One slot back from the game's data; the rest keeps the script's changes.
  EXPECT_EQ(run_command(kResetformationslot, {0, 1}), 0);
  EXPECT_EQ(working(0).slots[1], (FormationSlot{kBat, 100, 50}));
  // The song set above survives the slot reset; only the full reset below brings back song 3.
  EXPECT_EQ(working(0).music, kHighestSong);
  EXPECT_EQ(run_command(kResetformation, {0}), 0);
  EXPECT_EQ(working(0), formations()[0]);
  run_cases({
      {"reset a bad formation", kResetformation, {3}, 0, {{4, "resetformation: invalid formation ID 3"}}},
      {"reset a bad slot", kResetformationslot, {0, 8}, 0, {{4, "resetformationslot: invalid formation slot 8"}}},
  });

  // Play begins anew: the working copies are the game's again.
  ASSERT_EQ(run_command(kAddenemytoformation, {2, kGolem, 100, 100, 0}), 0);
  // Together with the add above, this changes both working files, so each has something to undo.
  // They are asserts because the checks after the restart would also pass if nothing had been
  // changed. Word 56 is the gold, 20 in the game's data.
  ASSERT_EQ(run_command(kWriteenemydata, {kBat, 56, 999}), 0);
  play_begins_anew();
  EXPECT_EQ(working(2), formations()[2]);
  EXPECT_EQ(run_command(kFormationslotenemy, {2, 0}), -1);
  EXPECT_EQ(run_command(kReadenemydata, {kBat, 56}), 20);
}

// The last argument picks the kind of answer: -1 counts the matches, while n from 0 gives the slot
// of that match. The Slimes stand in slots 0, 1, 3 and 6, so match 2 is slot 3. Enemy -1 matches
// any filled slot. Nothing found is 0 when counting and -1 when searching.
TEST_F(FormationCommandsTest, FindingEnemiesInAFormation) {
  // Formation 1: Slime Slime Bat Slime Golem Odd Slime Bat.
  run_cases({
      {"count every filled slot", kFindenemyinformation, {1, -1, -1}, 8},
      {"count the Slimes", kFindenemyinformation, {1, kSlime, -1}, 4},
      {"the third Slime", kFindenemyinformation, {1, kSlime, 2}, 3},
      {"a third Bat that isn't there", kFindenemyinformation, {1, kBat, 2}, -1},
      {"the first of any", kFindenemyinformation, {0, -1, 0}, 0},
      {"none in an empty formation", kFindenemyinformation, {2, -1, -1}, 0},
      {"bad formation", kFindenemyinformation, {9, -1, -1}, 0, {{4, "findenemyinformation: invalid formation ID 9"}}},
  });
}

// Sets are numbered from 1, so the first record is set 1. A probability is the matching entries
// over the filled ones, in percent: 1 of 8 is 12.5 and gives 12, and 7 of 8 is 87.5 and gives 88.
// Asking for -1 counts the empty entries over the same divisor, so 16 over 4 gives 400. A random
// pick answers 0 for set 0 but -1 for an empty set.
TEST_F(FormationCommandsTest, FormationSets) {
  // Set 1: 0 once, 1 seven times; set 2: 0 twice, 1 and 2 once, 16 empty; set 3 empty.
  run_cases({
      {"1 of 8 rounds half to even", kFormationprobability, {1, 0}, 12},
      {"7 of 8", kFormationprobability, {1, 1}, 88},
      {"2 of 4", kFormationprobability, {2, 0}, 50},
      {"the empty entries", kFormationprobability, {2, -1}, 400},
      {"an empty set", kFormationprobability, {3, 0}, 0},
      {"set 0", kFormationprobability, {0, 0}, 0},
      {"frequency", kFormationsetfrequency, {1}, 7},
      {"frequency of set 256", kFormationsetfrequency, {256}, 0},
      {"random of set 0", kRandomformation, {0}, 0},
      {"random of an empty set", kRandomformation, {3}, -1},
  });
  // 16 of the 20 entries in set 2 are empty, so a pick that didn't skip them would almost surely
  // give -1 within twenty draws.
  for (int32_t i = 0; i < 20; ++i) {
    const int32_t f = run_command(kRandomformation, {2});
    EXPECT_TRUE(f >= 0 && f <= 2) << f;
  }
  state_game.last_formation = -1;
  EXPECT_EQ(run_command(kLastformation, {}), -1);
  state_game.last_formation = 2;
  EXPECT_EQ(run_command(kLastformation, {}), 2);
}

// A value that is too large is reported and still stored, clamped: 40000 becomes 32767. Writing
// checks the enemy and the index separately, so one call can make two reports at different levels.
// The elemental command stops at a bad enemy and never looks at the element.
TEST_F(FormationCommandsTest, EnemyWordsNamesAndElements) {
  run_cases({
      {"the size word", kReadenemydata, {kGolem, 55}, 2},
      {"gold", kReadenemydata, {kBat, 56}, 20},
      {"the last index", kReadenemydata, {kBat, 106}, 0},
      {"write past the 16-bit range", kWriteenemydata, {kBat, 57, 40000}, 0, {{4, "writeenemydata: invalid value 40000"}}},
      {"read it back clamped", kReadenemydata, {kBat, 57}, 32767},
      {"a negative word", kWriteenemydata, {kBat, 106, -7}, 0},
      {"read sign-extended", kReadenemydata, {kBat, 106}, -7},
      {"the next enemy untouched", kReadenemydata, {kGolem, 57}, 0},
      {"index 107", kReadenemydata, {kBat, 107}, 0, {{5, "readenemydata: invalid data index 107"}}},
      {"both checks report", kWriteenemydata, {4, -1, 1}, 0,
       {{4, "writeenemydata: invalid enemy ID 4"}, {5, "writeenemydata: invalid data index -1"}}},
      {"half", kEnemyelementaldamage, {kSlime, 0}, 50},
      {"absorbed", kEnemyelementaldamage, {kSlime, 1}, -100},
      {"double", kEnemyelementaldamage, {kSlime, 2}, 200},
      {"12.5 to even", kEnemyelementaldamage, {kSlime, 3}, 12},
      {"normal", kEnemyelementaldamage, {kBat, 0}, 100},
      {"bad element", kEnemyelementaldamage, {kSlime, kElements}, 0,
       {{4, "enemyelementaldamage: invalid element number 4"}}},
      {"bad enemy, element unchecked", kEnemyelementaldamage, {4, 99}, 0,
       {{5, "enemyelementaldamage: invalid enemy id 4"}}},
  });
  // The game's own enemy record is unchanged.
  EXPECT_EQ(READSHORT(lumpprefix + ".dt1", 744 + 57 * 2 + 1), 0);

  // Register 5 starts with other text, so a name that wasn't written would show. Register 6 holds
  // the new name for the Bat.
  state_play.plotstr[5].str = "old";
  state_play.plotstr[6].str = "Vampire";
  run_cases({
      {"name", kGetenemyname, {kGolem, 5}, 0},
      {"rename", kSetenemyname, {kBat, 6}, 0},
      {"bad register", kGetenemyname, {kBat, 100}, 0, {{4, "getenemyname: invalid string ID 100"}}},
      {"rename a bad enemy", kSetenemyname, {4, 6}, 0, {{4, "setenemyname: invalid enemy ID 4"}}},
      {"rename from a bad register", kSetenemyname, {kBat, -1}, 0, {{4, "setenemyname: invalid string ID -1"}}},
  });
  EXPECT_EQ(state_play.plotstr[5].str, "Golem");
  EXPECT_EQ(READENEMYNAME(kBat), "Vampire");
  EXPECT_EQ(run_command(kGetenemyname, {kBat, 5}), 0);
  EXPECT_EQ(state_play.plotstr[5].str, "Vampire");
  // A bad enemy still writes to the register: it held "Vampire" and is empty afterwards.
  EXPECT_EQ(run_command(kGetenemyname, {7, 5}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, "getenemyname: invalid enemy ID 7"}}));
  EXPECT_EQ(state_play.plotstr[5].str, "");
}

// The word limit is the smaller of 107 and what fits in the record, and 100 bytes hold 50 words.
// Word 50 of the Slime would be word 0 of the Bat, which holds 3, the length of its name. That it
// still reads 3 in the last row shows that the refused write of 9 didn't land there.
TEST_F(FormationCommandsTest, EnemyWordsStayInsideAShortRecord) {
  // Records of 100 bytes: words 0-49 are the enemy's; word 50 would be the next one's name.
  std::vector<int32_t> sizes;
  // Copies the current sizes and changes the enemy record alone, so the other lumps are still read
  // at their usual sizes.
  for (int32_t e = 0; e < kBinsizeEntries; e++) sizes.push_back(CURBINSIZE(e));
  sizes[binDT1] = 100;
  write_enemy_game(binsize_lump(sizes), 100);
  run_cases({
      {"the last word of the record", kReadenemydata, {kSlime, 49}, 0},
      {"one past it", kReadenemydata, {kSlime, 50}, 0, {{5, "readenemydata: invalid data index 50"}}},
      {"no write past it", kWriteenemydata, {kSlime, 50, 9}, 0, {{5, "writeenemydata: invalid data index 50"}}},
      {"the next enemy's first word", kReadenemydata, {kBat, 0}, 3},
  });
}

}  // namespace
