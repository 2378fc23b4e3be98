/*
 * Checks how script commands teach, forget, read and write a hero's spells, and how they cast
 * cures outside battle. Spell entries hold attack id + 1 with 0 for empty, so commands that speak
 * in attack ids convert on the way in or out. Learning follows the conditions in the hero's
 * definition, while forgetting, knowing and reading work on the record alone, even in an empty
 * slot. Level-ups also leave flags behind, which spellslearnt walks later.
 */
#include "commands/partytest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace partytest;

// Commands ending in atk use attack id + 1, as the entries store it, where their counterparts use
// the plain attack id.
constexpr int32_t kTeachspell = 127, kForgetspell = 128, kReadspell = 129, kWritespell = 130, kKnowsspell = 131,
                  kCanlearnspell = 132, kSpellslearnt = 186, kSpellslearntatk = 469, kLearnspellsforlevel = 445,
                  kOutsidebattlecure = 304, kOutsidebattlecureatk = 467, kSetherolevel = 183,
                  kDeleteherobyslot = 715;

class HeroSpellCommandsTest : public PartyCommandTest {};

// teachspell fills empty entries that the definition lets an item teach, and answers -1 if it
// filled one, else 0. Fire has two such entries, [0][0] and [0][3], and one call fills both, so
// the second call finds nothing to do.
TEST_F(HeroSpellCommandsTest, TeachingFollowsTheDefinitionsItemEntries) {
  HeroState& wren = add(0, kWren);
  add(40, kAsh);
  ASSERT_EQ(wren.spells[2][0], kIce) << "learned on joining";
  run_cases({
      {"both item entries of Fire", kTeachspell, {0, kFire}, -1},
      {"nothing left to fill", kTeachspell, {0, kFire}, 0},
      {"Bolt comes only with a level", kTeachspell, {0, kBolt}, 0},
      {"slot 45 teaches slot 40, whose Heal comes with a level", kTeachspell, {45, kHeal}, 0},
      {"an empty slot", kTeachspell, {5, kFire}, 0},
  });
  EXPECT_EQ(wren.spells[0][0], kFire);
  EXPECT_EQ(wren.spells[0][3], kFire);
  EXPECT_EQ(wren.spells[1][2], 0);
  EXPECT_EQ(slot(40).spells[0][0], 0);
  // The slot's row above lists no report, as this refusal goes to the log instead.
  EXPECT_EQ(log_count("trylearn fail on empty party slot 5"), 1);
}

// Asking for spell 0 must answer 0 although empty entries contain 0; a plain comparison would take
// every gap for a known spell.
TEST_F(HeroSpellCommandsTest, ForgettingAndKnowingScanEveryList) {
  HeroState& wren = add(0, kWren);
  // Fire is placed in two different lists, so a scan that stopped at the first match would leave
  // one copy behind.
  wren.spells[0][3] = kFire;
  wren.spells[2][0] = kFire;
  run_cases({
      {"known", kKnowsspell, {0, kFire}, 1},
      {"not known", kKnowsspell, {0, kBolt}, 0},
      {"no attack", kKnowsspell, {0, 0}, 0},
      {"no attack is forgotten", kForgetspell, {0, 0}, 0},
      {"both copies", kForgetspell, {0, kFire}, 1},
      {"gone", kKnowsspell, {0, kFire}, 0},
      {"nothing to forget", kForgetspell, {0, kFire}, 0},
  });
  EXPECT_EQ(wren.spells[0][3], 0);
  EXPECT_EQ(wren.spells[2][0], 0);

  // Neither command asks whether the slot has a hero. Slots are clamped to 0 to 40 and the clamped
  // number replaces the script's first argument: 77 becomes 40 and -4 becomes 0.
  slot(40).spells[1][1] = kHeal;  // an empty slot's leftovers
  EXPECT_EQ(run_command(kKnowsspell, {77, kHeal}), 1);
  EXPECT_EQ(script_game.retvals[0], 40) << "the clamped slot is written back";
  EXPECT_EQ(run_command(kForgetspell, {-4, kIce}), 0);
  EXPECT_EQ(script_game.retvals[0], 0);
  EXPECT_EQ(run_command(kForgetspell, {99, kHeal}), 1);
  EXPECT_EQ(slot(40).spells[1][1], 0);
}

// The last argument is the condition: 0 for an item, otherwise the level + 1, so 3 means reaching
// level 2. An entry that already holds a spell doesn't count, which is why Ice answers 0. Slot 45
// is reported as 40 because the clamp comes first.
TEST_F(HeroSpellCommandsTest, CanlearnspellMatchesTheConditionOnEmptyEntriesOnly) {
  add(0, kWren);
  run_cases({
      {"Fire from an item", kCanlearnspell, {0, kFire, 0}, 1},
      {"Fire by no level", kCanlearnspell, {0, kFire, 3}, 0},
      {"Bolt on reaching level 2", kCanlearnspell, {0, kBolt, 3}, 1},
      {"Bolt from no item", kCanlearnspell, {0, kBolt, 0}, 0},
      {"Ice is held in its only entry", kCanlearnspell, {0, kIce, 1}, 0},
      {"no attack", kCanlearnspell, {0, 0, 0}, 0},
      {"an empty slot", kCanlearnspell, {5, kFire, 0}, 0, {{4, "can learn spell: fail on empty party slot 5"}}},
      {"slot 45 is slot 40", kCanlearnspell, {45, kFire, 0}, 0, {{4, "can learn spell: fail on empty party slot 40"}}},
  });
}

TEST_F(HeroSpellCommandsTest, ReadspellAndWritespellCheckEveryArgument) {
  HeroState& wren = add(0, kWren);
  add(6, kAsh);
  // Written before the hero is deleted, so that the later read finds the leftover 4 in an emptied
  // record.
  slot(6).spells[3][1] = 4;
  run_command(kDeleteherobyslot, {6});  // the emptied record keeps its spells
  // Lists run from 0 to 3 and positions from 0 to 23. A bad list, position or value is ignored
  // without a report, but a bad slot is reported, and it is checked first: slot 41 with list 4
  // gives just the slot's report.
  run_cases({
      {"write any number", kWritespell, {0, 1, 23, 12}, 0},
      {"read it back", kReadspell, {0, 1, 23}, 12},
      {"0 empties", kWritespell, {0, 2, 0, 0}, 0},
      {"a negative value", kWritespell, {0, 1, 23, -1}, 0},
      {"list 4", kWritespell, {0, 4, 0, 9}, 0},
      {"position 24", kWritespell, {0, 0, 24, 9}, 0},
      {"position -1", kReadspell, {0, 0, -1}, 0},
      {"an emptied slot's leftovers", kReadspell, {6, 3, 1}, 4},
      {"slot 41", kWritespell, {41, 4, 0, 9}, 0, {{4, "writespell: invalid hero party slot 41"}}},
      {"slot -1", kReadspell, {-1, 0, 0}, 0, {{4, "readspell: invalid hero party slot -1"}}},
  });
  // Still 12, so the later write of -1 changed nothing.
  EXPECT_EQ(wren.spells[1][23], 12);
  EXPECT_EQ(wren.spells[2][0], 0);
}

// Index -1 asks for the count, and other indexes pick the nth flagged entry, going through the
// lists in order; Bolt in list 1 therefore comes before Quake in list 3.
TEST_F(HeroSpellCommandsTest, SpellslearntWalksTheLastLevelUpsFlags) {
  HeroState& wren = add(0, kWren);
  run_command(kSetherolevel, {0, 2, 0});  // Bolt (list 1) and Quake (list 3)
  run_cases({
      {"how many", kSpellslearnt, {0, -1}, 2},
      {"the first as an attack id", kSpellslearnt, {0, 0}, kBolt - 1},
      {"the second", kSpellslearnt, {0, 1}, kQuake - 1},
      {"as stored", kSpellslearntatk, {0, 1}, kQuake},
      {"no third", kSpellslearnt, {0, 5}, 0},
      {"a bad slot", kSpellslearntatk, {41, 0}, 0, {{4, "spellslearntatk: invalid hero party slot 41"}}},
  });
  // The flags mark entries, not spells. With the entry emptied, the stored 0 reads as attack -1
  // through spellslearnt and as 0 through spellslearntatk, and the count stays 2.
  wren.spells[1][2] = 0;
  run_cases({
      {"a forgotten one reads as attack -1", kSpellslearnt, {0, 0}, -1},
      {"or as no attack", kSpellslearntatk, {0, 0}, 0},
      {"still counted", kSpellslearntatk, {0, -1}, 2},
  });
}

// The level is written directly here, which teaches nothing by itself; the command then compares
// the definition's levels with it.
TEST_F(HeroSpellCommandsTest, LearnspellsforlevelLearnsAndWithTheFlagForgets) {
  HeroState& wren = add(0, kWren);
  wren.lev = 2;
  run_command(kLearnspellsforlevel, {0, 0});
  EXPECT_EQ(wren.spells[1][2], kBolt);
  EXPECT_EQ(wren.spells[3][5], kQuake);
  EXPECT_EQ(run_command(kSpellslearnt, {0, -1}), 2);
  wren.lev = 0;
  run_command(kLearnspellsforlevel, {0, 0});
  EXPECT_EQ(wren.spells[1][2], kBolt) << "kept without the flag";
  // Any nonzero flag, here 5, makes the command also remove spells whose level the hero no longer
  // reaches. Ice stays, since level 0 is enough for it.
  run_command(kLearnspellsforlevel, {0, 5});
  EXPECT_EQ(wren.spells[1][2], 0);
  EXPECT_EQ(wren.spells[3][5], 0);
  EXPECT_EQ(wren.spells[2][0], kIce);
  // The flags are rebuilt on each run, so the earlier count of 2 is gone.
  EXPECT_EQ(run_command(kSpellslearnt, {0, -1}), 0);
  run_command(kLearnspellsforlevel, {41, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "learnspellsforlevel: invalid hero party slot 41"}}));
}

// The arguments are attack, target and attacker. An attacker of -1 means that no hero casts, so -2
// is the first bad value below the range, while a target of -1 is refused.
TEST_F(HeroSpellCommandsTest, OutsideBattleCureChecksItsArgumentsAndTheTarget) {
  add(0, kWren);
  add(1, kAsh);
  // The plain command accepts attack ids up to 9 and the atk command 1 to 10. The row with 10 aims
  // at the empty slot 3 and so answers 0, but without a report, which means the attack number
  // passed. Reports quote the number as the script gave it: 0, not -1.
  run_cases({
      {"a cure from an item", kOutsidebattlecure, {kCure, 1, -1}, 1},
      {"a cure from a hero", kOutsidebattlecure, {kCure, 1, 0}, 1},
      {"the dead only, on the living", kOutsidebattlecure, {kRaise, 1, -1}, 0},
      {"an empty target", kOutsidebattlecure, {kCure, 3, -1}, 0},
      {"attack id + 1", kOutsidebattlecureatk, {kCure + 1, 0, -1}, 1},
      {"past the last attack", kOutsidebattlecure, {10, 0, -1}, 0, {{4, "outsidebattlecure: invalid attack ID 10"}}},
      {"the last attack + 1 is fine as id + 1", kOutsidebattlecureatk, {10, 3, -1}, 0},
      {"attack 0 as id + 1", kOutsidebattlecureatk, {0, 0, -1}, 0, {{4, "outsidebattlecureatk: invalid attack ID 0"}}},
      {"target -1", kOutsidebattlecure, {kCure, -1, -1}, 0, {{4, "outsidebattlecure: invalid hero party slot -1"}}},
      {"attacker -2", kOutsidebattlecure, {kCure, 0, -2}, 0, {{4, "outsidebattlecure: invalid hero party slot -2"}}},
      {"attacker 41", kOutsidebattlecureatk, {1, 0, 41}, 0, {{4, "outsidebattlecureatk: invalid hero party slot 41"}}},
  });
}

}  // namespace
