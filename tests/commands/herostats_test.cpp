/*
 * Runs the hero stat, level, experience, level MP and stat cap commands by their script ids
 * through run_command, then checks the return value, the hero record and the reports raised. The
 * party fixture supplies add(), which fills a slot, and slot(), which reaches a record directly.
 * The reports list holds just what the latest command raised, so a test has to check it before
 * running the next one. Several tests plant values straight into a record first, because a direct
 * write triggers no recomputation and no tag refresh, which shows what the command itself does.
 */
#include "commands/partytest.h"

#include "gamedata/levels.h"
#include "state/herolevels.h"
#include "state/herostats.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace partytest;

// These ids are the first argument of run_command. The arguments after them follow the script
// call's order, so a party slot comes first for commands on one hero, while experiencetolevel
// starts with a level and the cap commands with a stat.
constexpr int32_t kGetherostat = 64, kSetherostat = 83, kSetherolevel = 183, kGiveexperience = 184,
                  kHerolevelled = 185, kTotalexperience = 269, kExperiencetolevel = 270,
                  kExperiencetonextlevel = 271, kSetexperience = 272, kGetlevelmp = 287, kSetlevelmp = 288,
                  kGetherostatcap = 545, kSetherostatcap = 546;
constexpr int32_t kHP = 0, kMP = 1, kATK = 2, kDEF = 4, kLevel = 12;
// The caps are stored one per stat from gen(65), so HP's cap is gen(65) and DEF's is gen(65 + 4) =
// gen(69). Stat 12, the level, has no cap: its place would be gen(77), which the cap commands must
// leave alone.
constexpr int32_t kStatCap = 65;  // gen(65 + stat)
const std::string kGetTypeError = "get hero stat: stat type not 'current stat', 'maximum stat' or 'base stat'";
const std::string kSetTypeError = "set hero stat: stat type not 'current stat', 'maximum stat' or 'base stat'";

class HeroStatCommandsTest : public PartyCommandTest {};

TEST_F(HeroStatCommandsTest, GetherostatReadsEachTypeAndStatTwelveIsTheLevel) {
  HeroState& h = add(1, kWren, 3);
  // Level 3, gain 2 and the three ATK values all differ, so a read from the wrong field gives a
  // wrong number instead of passing by luck.
  h.lev_gain = 2;
  h.cur[kATK] = 11, h.max[kATK] = 22, h.base[kATK] = 33;
  // Slot numbers above the last are read as slot 40 here, without a report. The 77 planted there
  // tells that clamped read apart from a plain 0.
  slot(40).cur[kHP] = 77;  // an emptied slot's leftovers
  struct Case {
    const char* what;
    std::vector<int32_t> args;
    int32_t result;
    // The empty default makes a row without reports demand that none was raised, so the successful
    // reads check for silence as well.
    std::vector<Report> reports = {};
  };
  const Case cases[] = {
      {"level", {1, kLevel, 0}, 3},
      {"levels gained", {1, kLevel, 1}, 2},
      {"no base level", {1, kLevel, 2}, 0},
      {"current", {1, kATK, 0}, 11},
      {"maximum", {1, kATK, 1}, 22},
      {"base", {1, kATK, 2}, 33},
      {"slot 99 reads slot 40", {99, kHP, 0}, 77},
      {"stat 13", {1, 13, 0}, 0, {{5, "getherostat: invalid stat ID 13"}}},
      {"type 3", {1, kATK, 3}, 0, {{5, kGetTypeError}}},
      {"type 3 of the level", {1, kLevel, -1}, 0, {{5, kGetTypeError}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(kGetherostat, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }
}

TEST_F(HeroStatCommandsTest, SetherostatWritesOnlyWhatItsTypeSays) {
  HeroState& h = add(0, kWren, 2);
  // Both values are kept so that the checks below can prove that writing the level number drags
  // neither the experience threshold nor the base stats along, unlike setherolevel.
  const int32_t exp_next = h.exp_next;
  const HeroStats base = h.base;

  run_command(kSetherostat, {0, kLevel, 9, 0});
  EXPECT_EQ(h.lev, 9);
  EXPECT_EQ(h.exp_next, exp_next) << "the level alone";
  EXPECT_EQ(h.base, base);
  run_command(kSetherostat, {0, kLevel, 4, 1});
  EXPECT_EQ(h.lev_gain, 4);
  // The level has a current form (lev) and a gained form (lev_gain) but no base, so this 50 has
  // nowhere to go and both fields keep their values.
  run_command(kSetherostat, {0, kLevel, 50, 2});
  EXPECT_EQ(h.lev, 9);
  EXPECT_EQ(h.lev_gain, 4);

  // The maximum moves the base along; equipment and caps come back with the
  // next recomputation (here the base write's).
  h.base[kDEF] = 10;
  // With base DEF 10 and the helm's 5, the recomputation gives a maximum of 15. The steps below
  // count from these figures.
  h.equip[1].id = kHelm;  // DEF +5
  RECOMPUTE_HERO_MAX_STATS(0);
  ASSERT_EQ(h.max[kDEF], 15);
  h.cur[kDEF] = 3;
  gamedata_game.gen[kStatCap + kDEF] = 18;
  // Writing a maximum shifts the base by the same difference: 10 + 20 - 15 = 15. The maximum is
  // stored as given, so 20 stands although the cap is 18.
  run_command(kSetherostat, {0, kDEF, 20, 1});
  EXPECT_EQ(h.base[kDEF], 15);
  EXPECT_EQ(h.max[kDEF], 20) << "no cap yet";
  EXPECT_EQ(h.cur[kDEF], 3);
  // The base is already 15, so this write matters for the recomputation it sets off: 15 + 5 for
  // the helm makes 20, which the cap cuts to 18.
  run_command(kSetherostat, {0, kDEF, 15, 2});
  EXPECT_EQ(h.max[kDEF], 18) << "15 + 5, capped";
  // A cap of 0 means no limit. Repeating the base write recomputes the maximum as 20 again, which
  // shows that capping loses nothing of the base.
  gamedata_game.gen[kStatCap + kDEF] = 0;
  run_command(kSetherostat, {0, kDEF, 15, 2});
  EXPECT_EQ(h.max[kDEF], 20);
  EXPECT_EQ(h.cur[kDEF], 3) << "current is left alone";

  run_command(kSetherostat, {0, kHP, 5000, 0});
  EXPECT_EQ(h.cur[kHP], 5000) << "no clamp to the maximum";
  // This call's report is replaced by that of the next command, so the bad type is run again
  // further down to be checked by itself.
  run_command(kSetherostat, {0, kATK, 1, 7});
  run_command(kSetherostat, {0, -1, 1, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "setherostat: invalid stat ID -1"}}));
  run_command(kSetherostat, {0, kATK, 1, 7});
  EXPECT_EQ(reports, (std::vector<Report>{{5, kSetTypeError}}));
}

TEST_F(HeroStatCommandsTest, CurrentHPRefreshesTheAliveTagsAndNothingElseDoes) {
  HeroState& h = add(0, kWren);
  add(1, kAsh);
  EXPECT_TRUE(tag_on(kWrenAliveTag));
  // Writing the field directly leaves the alive tag on for a dead hero. The stale tag is the
  // probe: it turns off only when some command refreshes the tags.
  h.cur[kHP] = 0;  // behind the tags' back
  run_command(kSetherostat, {0, kMP, 0, 0});
  run_command(kSetherostat, {0, kHP, 0, 1});
  run_command(kSetlevelmp, {0, 0, 3});
  EXPECT_TRUE(tag_on(kWrenAliveTag)) << "MP, a maximum and level MP refresh no tag";
  run_command(kSetherostat, {0, kHP, 0, 0});
  EXPECT_FALSE(tag_on(kWrenAliveTag));
  EXPECT_TRUE(tag_on(kAshAliveTag));
  // One hit point is enough to count as alive, so the tag comes back on at the lowest living
  // value.
  run_command(kSetherostat, {0, kHP, 1, 0});
  EXPECT_TRUE(tag_on(kWrenAliveTag));
}

TEST_F(HeroStatCommandsTest, SetherolevelAppliesTheLevelChange) {
  HeroState& h = add(0, kWren);
  // Leftover experience is planted to show that a level change discards it instead of carrying it
  // into the new level.
  h.exp = 7;
  run_command(kSetherolevel, {0, 3, 0});
  EXPECT_EQ(h.lev, 3);
  EXPECT_EQ(h.lev_gain, 3);
  EXPECT_EQ(h.exp, 0);
  // exp_next is the cost of the level after the current one, so a hero at level 3 gets the price
  // of level 4, on the hero's own curve.
  EXPECT_EQ(h.exp_next, EXPTOLEVEL(4, h.exp_mult));
  EXPECT_EQ(h.base[kHP], ATLEVEL(3, 40, 1030));
  EXPECT_EQ(h.cur[kATK], h.max[kATK]);
  EXPECT_EQ(h.spells[1][2], kBolt) << "learned at level 2";
  EXPECT_EQ(h.spells[3][5], kQuake);
  EXPECT_EQ(run_command(kHerolevelled, {0}), 3);

  // Lower with forgetting: the level-2 spells go; lev_gain goes negative.
  run_command(kSetherolevel, {0, 1, 1});
  // The gain is new level minus old, 1 - 3 = -2. It describes the latest change alone and does not
  // add up with the 3 gained before.
  EXPECT_EQ(run_command(kHerolevelled, {0}), -2);
  EXPECT_EQ(h.base[kHP], ATLEVEL(1, 40, 1030));
  EXPECT_EQ(h.spells[1][2], 0);
  EXPECT_EQ(h.spells[3][5], 0);
  // Forgetting removes only spells that the new level does not cover. kIce is still known at level
  // 1 and so stays in its place.
  EXPECT_EQ(h.spells[2][0], kIce);

  // The same level: only exp, exp_next, learnmask and the tags.
  h.exp = 9;
  // Each field that a same-level call has to reset gets a nonzero value first, and HP goes to 0
  // without a tag refresh, so that every reset and the refresh become visible.
  h.learnmask[0] = 1;
  h.cur[kHP] = 0;
  const HeroStats base = h.base;
  run_command(kSetherolevel, {0, 1, 0});
  EXPECT_EQ(h.lev_gain, 0);
  EXPECT_EQ(h.exp, 0);
  EXPECT_EQ(h.learnmask[0], 0);
  EXPECT_EQ(h.base, base);
  EXPECT_EQ(h.cur[kHP], 0) << "no refill";
  EXPECT_FALSE(tag_on(kWrenAliveTag)) << "the tags were refreshed";

  // The refusal must leave the level alone. It differs from a bad slot, which the next command
  // reports.
  run_command(kSetherolevel, {0, -1, 0});
  EXPECT_EQ(h.lev, 1) << "a negative level is refused silently";
  run_command(kSetherolevel, {41, 5, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "setherolevel: invalid hero party slot 41"}}));
  slot(40).lev_gain = 6;
  EXPECT_EQ(run_command(kHerolevelled, {99}), 6) << "slot 99 reads slot 40";
}

// The highest level: the next one's experience is the curve's cap (not
// level 1's 30, as a wrapped level + 1 gives), and the level MP deal 2^31
// points: 59652323 whole rounds of 36 and 20 more.
TEST_F(HeroStatCommandsTest, SetherolevelToTheHighestLevel) {
  // The exact curve value expected below depends on the experience multiplier, hence the assertion
  // on it before anything else is tried.
  HeroState& h = add(0, kWren, 5);
  ASSERT_EQ(h.exp_mult, 0.2);
  h.exp = 3;
  // The hero starts 7 above the curve, yet the base must end at exactly INT32_MAX: the extra 7 may
  // not push the result over the end of the range.
  h.base[kHP] += 7;  // off its curve, as equipment bonuses leave it
  run_command(kSetherolevel, {0, INT32_MAX, 0});
  EXPECT_EQ(h.lev, INT32_MAX);
  EXPECT_EQ(run_command(kHerolevelled, {0}), INT32_MAX - 5);
  EXPECT_EQ(h.exp, 0);
  EXPECT_EQ(h.exp_next, 1000000);
  EXPECT_EQ(run_command(kExperiencetonextlevel, {0}), 1000000);
  // The stat curves saturate at that level instead of wrapping negative.
  EXPECT_EQ(h.base[kHP], INT32_MAX);
  EXPECT_EQ(h.max[kHP], INT32_MAX);
  EXPECT_EQ(h.cur[kHP], INT32_MAX);
  // A round is eight passes, pass n giving one point to each of spell levels 0 to n - 1, so level
  // 0 gets 8 per round and level 7 gets 1. The 20 spare points fill passes one to five (15) and
  // five places of the sixth, adding 6, 5, 4, 3 and 2 to levels 0 to 4. Level 0 thus has 59652323
  // * 8 + 6 = 477218590.
  const std::array<int32_t, 8> level_mp = {477218590, 417566266, 357913942, 298261618,
                                           238609294, 178956969, 119304646, 59652323};
  EXPECT_EQ(h.level_mp, level_mp);
  for (int32_t spell_level = 0; spell_level < 8; ++spell_level)
    EXPECT_EQ(run_command(kGetlevelmp, {0, spell_level, 1}), level_mp[spell_level]) << spell_level;
}

TEST_F(HeroStatCommandsTest, GiveexperienceLevelsUpToTheCapAndAlwaysRefreshesTags) {
  HeroState& wren = add(0, kWren);
  HeroState& ash = add(1, kAsh);
  // The sum pays for levels 1 and 2 exactly, so the one extra point given must be left over as
  // exp.
  const int32_t two_levels = EXPTOLEVEL(1, wren.exp_mult) + EXPTOLEVEL(2, wren.exp_mult);
  run_command(kGiveexperience, {0, two_levels + 1});
  EXPECT_EQ(wren.lev, 2);
  EXPECT_EQ(wren.lev_gain, 2);
  EXPECT_EQ(wren.exp, 1);
  EXPECT_EQ(wren.base[kHP], ATLEVEL(2, 40, 1030)) << "the stats follow";
  EXPECT_EQ(ash.lev, 0);

  struct Case {
    int32_t level_cap, max_level, want;
  };
  // The lower of the two limits wins: 4 against 99 stops at level 4, and 99 against 3 stops at
  // level 3. Experience beyond the limit is dropped, not stored.
  for (const Case& c : {Case{4, 99, 4}, Case{99, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << "gen(87) " << c.level_cap << ", gen(191) " << c.max_level);
    gamedata_game.gen[genLevelCap] = c.level_cap;
    gamedata_game.gen[genMaxLevel] = c.max_level;
    // Taking the hero back to level 0 makes each round climb from the bottom, so the second limit
    // of 3 is not met by a hero already at 4.
    run_command(kSetherolevel, {1, 0, 0});
    run_command(kGiveexperience, {1, 1000000});
    EXPECT_EQ(ash.lev, c.want);
    EXPECT_EQ(ash.exp, 0);
  }

  // The whole party shares: both active heroes gain.
  gamedata_game.gen[genLevelCap] = gamedata_game.gen[genMaxLevel] = 99;
  // The limits are lifted first so that the second hero, left at its limit of 3 by the loop, can
  // collect again. Two points over two heroes give one each, too few for another level.
  const int32_t wren_exp = wren.exp, ash_lev = ash.lev;
  run_command(kGiveexperience, {-1, 2});
  EXPECT_EQ(wren.exp, wren_exp + 1);
  EXPECT_EQ(ash.lev, ash_lev);
  EXPECT_EQ(ash.exp, 1);

  // A bad slot gives nothing but still brings the tags up to date.
  wren.cur[kHP] = 0;
  run_command(kGiveexperience, {41, 50});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "giveexperience: invalid hero party slot 41"}}));
  EXPECT_EQ(wren.exp, wren_exp + 1);
  EXPECT_FALSE(tag_on(kWrenAliveTag));
}

TEST_F(HeroStatCommandsTest, ExperienceQueries) {
  HeroState& h = add(0, kWren, 4);
  h.exp = 12;
  // A multiplier other than the default 0.2 tells the hero's curve from the default one. exp_next
  // is not recomputed by this write, so the last row takes it from the record.
  h.exp_mult = 0.5;
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
    std::vector<Report> reports = {};
  };
  // The optional second argument picks the curve: -1 the default, a slot number that hero's. An
  // empty slot and an impossible one both return 0 but are reported differently.
  const Case cases[] = {
      {"to level 1 on the default curve", kExperiencetolevel, {1}, 30},
      {"to level 0", kExperiencetolevel, {0}, 0},
      {"to a negative level", kExperiencetolevel, {-3}, 0},
      {"slot -1 is the default curve", kExperiencetolevel, {5, -1}, TOTAL_EXP_TO_LEVEL(5, 0.2)},
      {"the hero's curve", kExperiencetolevel, {5, 0}, TOTAL_EXP_TO_LEVEL(5, 0.5)},
      {"an empty slot", kExperiencetolevel, {5, 3}, 0, {{5, "experiencetolevel: empty hero slot 3"}}},
      {"a bad slot", kExperiencetolevel, {5, 41}, 0, {{4, "experiencetolevel: invalid hero party slot 41"}}},
      {"total", kTotalexperience, {0}, TOTAL_EXP_TO_LEVEL(4, 0.5) + 12},
      {"total of a bad slot", kTotalexperience, {-1}, 0, {{4, "totalexperience: invalid hero party slot -1"}}},
      {"to the next level", kExperiencetonextlevel, {0}, h.exp_next - 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }
  // The planted 7 stands for an earlier call's second argument. Were it left in place instead of
  // replaced by the default, the query would look up slot 7's curve.
  script_game.retvals[1] = 7;
  run_command(kExperiencetolevel, {2});
  EXPECT_EQ(script_game.retvals[1], -1) << "the default is written back";
}

// Differences of script values and stored ones saturate at the int32 ends.
TEST_F(HeroStatCommandsTest, DifferencesSaturateInsteadOfWrapping) {
  HeroState& h = add(0, kWren, 2);
  // exp_next minus an exp of INT32_MIN is larger than an int32 can hold, so the remaining
  // experience is reported as INT32_MAX.
  run_command(kGiveexperience, {0, INT32_MIN});
  ASSERT_EQ(h.exp, INT32_MIN);
  EXPECT_EQ(run_command(kExperiencetonextlevel, {0}), INT32_MAX);

  h.base[kDEF] = 10;
  h.max[kDEF] = 15;
  // The shifted base would be five below INT32_MIN, so it stops at that end, while the maximum is
  // stored as passed.
  run_command(kSetherostat, {0, kDEF, INT32_MIN, 1});
  EXPECT_EQ(h.base[kDEF], INT32_MIN) << "10 + INT32_MIN - 15";
  EXPECT_EQ(h.max[kDEF], INT32_MIN);

  // The direct level write accepts any number, which allows the extreme starting level. The true
  // gain of 5 + 2^31 = 2147483653 then exceeds INT32_MAX and is held there.
  run_command(kSetherostat, {0, kLevel, INT32_MIN, 0});
  run_command(kSetherolevel, {0, 5, 0});
  EXPECT_EQ(h.lev, 5);
  EXPECT_EQ(run_command(kHerolevelled, {0}), INT32_MAX) << "5 - INT32_MIN";
  EXPECT_TRUE(reports.empty());
}

TEST_F(HeroStatCommandsTest, SetexperienceMakesTheAmountTheTotal) {
  HeroState& h = add(0, kWren, 5);
  // The amount is a total counted from level 0, not an addition: the cost of reaching level 2 plus
  // 3 brings a level 5 hero down to level 2 with 3 points towards the next.
  run_command(kSetexperience, {0, TOTAL_EXP_TO_LEVEL(2, h.exp_mult) + 3, 1});
  EXPECT_EQ(h.lev, 2);
  EXPECT_EQ(h.lev_gain, -3);
  EXPECT_EQ(h.exp, 3);
  EXPECT_EQ(h.spells[1][2], kBolt) << "level 2's spells are kept";
  run_command(kSetexperience, {0, -1, 0});
  EXPECT_EQ(h.exp, 3) << "a negative amount is refused silently";
  EXPECT_EQ(reports, std::vector<Report>{});
  // An exact total for level 6 reaches that level, and the gain of 4 is counted from level 2,
  // where the earlier call left the hero.
  run_command(kSetexperience, {0, TOTAL_EXP_TO_LEVEL(6, h.exp_mult), 0});
  EXPECT_EQ(h.lev, 6);
  EXPECT_EQ(h.lev_gain, 4);
}

TEST_F(HeroStatCommandsTest, LevelMPReadsMaximaAndWritesAnything) {
  add(0, kWren);
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
    std::vector<Report> reports = {};
  };
  // The rows share one hero and must stay in this order, as each read back returns what the row
  // before it wrote. Writes are neither kept above 0 nor held to the maximum, and a read without a
  // type gives the current value.
  const Case cases[] = {
      {"level 0's maximum of spell level 0", kGetlevelmp, {0, 0, 1}, 1},
      {"and of spell level 1", kGetlevelmp, {0, 1, 1}, 0},
      {"a negative value", kSetlevelmp, {0, 1, -4}, 0},
      {"read back as the current value", kGetlevelmp, {0, 1}, -4},
      {"above the maximum", kSetlevelmp, {0, 7, 99}, 0},
      {"read back", kGetlevelmp, {0, 7, 0}, 99},
      {"type 2", kGetlevelmp, {0, 7, 2}, 0,
       {{5, "getlevelmp: stat type should be currentstat (0) or maximumstat (1), not 2"}}},
      {"spell level 8", kGetlevelmp, {0, 8}, 0, {{4, "getlevelmp: invalid mp level 8"}}},
      {"spell level -1", kSetlevelmp, {0, -1, 5}, 0, {{4, "setlevelmp: invalid mp level -1"}}},
      {"a bad slot", kSetlevelmp, {41, 0, 5}, 0, {{4, "setlevelmp: invalid hero party slot 41"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }
}

TEST_F(HeroStatCommandsTest, StatCapsRecomputeEveryRecord) {
  HeroState& big = add(0, kWren);
  HeroState& small = add(6, kAsh);
  // One hero lies above the coming cap of 100 and the other below it, so the same command has to
  // lower the first and leave the second's HP as it was.
  big.base[kHP] = 150, big.cur[kHP] = 120;
  small.base[kHP] = 80, small.cur[kHP] = 30;
  small.cur[kATK] = 1;
  slot(20).base[kHP] = 500;  // an empty slot is recomputed too
  for (int32_t s : {0, 6}) RECOMPUTE_HERO_MAX_STATS(s);
  // Set after the baseline recomputation, so that the low MP is what the cap command meets.
  big.cur[kMP] = 1;

  EXPECT_EQ(run_command(kSetherostatcap, {kHP, 100}), 0);
  EXPECT_EQ(run_command(kGetherostatcap, {kHP}), 100);
  EXPECT_EQ(gamedata_game.gen[kStatCap + kHP], 100);
  EXPECT_EQ(big.max[kHP], 100);
  EXPECT_EQ(big.cur[kHP], 100);
  EXPECT_EQ(big.cur[kMP], 1) << "MP is only lowered";
  EXPECT_EQ(small.max[kHP], 80);
  EXPECT_EQ(small.cur[kHP], 30);
  EXPECT_EQ(small.cur[kATK], small.max[kATK]) << "ATK..HITX are set to their maxima";
  EXPECT_EQ(slot(20).max[kHP], 100);

  // Lifting the cap restores the maximum of 150 from the untouched base. The current HP stays at
  // 100, because raising the maximum heals nobody.
  run_command(kSetherostatcap, {kHP, 0});
  EXPECT_EQ(big.max[kHP], 150) << "0 is no cap";
  EXPECT_EQ(big.cur[kHP], 100);

  run_command(kSetherostatcap, {kHP, -5});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "set hero stat cap: invalid negative cap value -5"}}));
  EXPECT_EQ(gamedata_game.gen[kStatCap + kHP], 0);
  run_command(kSetherostatcap, {12, 5});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "setherostatcap: invalid stat ID 12"}}));
  EXPECT_EQ(gamedata_game.gen[kStatCap + 12], 0);
  // Stat 11 is the last one with a cap. The value is put straight into gen to show that the query
  // reads the same place the setter writes.
  gamedata_game.gen[kStatCap + 11] = 44;
  EXPECT_EQ(run_command(kGetherostatcap, {11}), 44);
  EXPECT_EQ(run_command(kGetherostatcap, {12}), 0);
}

}  // namespace
