#include "menus/oobtarget.h"

#include "menus/menustest.h"
#include "gamedata/gen.h"
#include "state/gameglobals.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Attacks: 0 the user only (class 2), 1 anyone but the user (5), 2 and 3 the
// dead only (10, 15), 4 anyone (16), 5 allies alive or dead (4), 6 a plain
// ally attack on ATK with sound 7, 7 a plain HP attack.
class OobTargetTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    write_items({});
    AttackDefinition atk = attack(3, 2);
    atk.sound_effect = 7;
    // An attack's position in this list is its id, which the cases below pass; ids 0 to 7 exist,
    // so 8 is the first one past the end.
    write_attacks({attack(2), attack(5), attack(10), attack(15), attack(16), attack(4), atk, attack(3, 0)});
  }
};

TEST_F(OobTargetTest, WhichSlotsAreValidTargets) {
  // Slot 0 alive, 1 dead, 2 alive, 3 empty.
  hero(0, 10);
  hero(1, 0);
  hero(2, 10);
  struct Case {
    const char* what;
    int32_t user, attack;
    std::string valid;  // slots 0..3
  };
  const std::vector<Case> cases = {
      {"teaching: the living", -1, -1, "1010"},
      {"class 2 from an item: anyone living", -1, 0, "1010"},
      {"class 2 from a caster: the caster only", 2, 0, "0010"},
      {"class 5 from a caster: the others living", 2, 1, "1000"},
      {"class 5 from an item", -1, 1, "1010"},
      {"class 10: the dead only", -1, 2, "0100"},
      {"class 15: the dead only", -1, 3, "0100"},
      {"class 16: every filled slot", -1, 4, "1110"},
      {"class 4 may hit the dead", -1, 5, "1110"},
      {"a plain attack: the living", -1, 6, "1010"},
      {"an attack past the last id", -1, 8, "0000"},
      {"an attack below -1", -1, -2, "0000"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (int32_t s = 0; s < 4; ++s) got += CHKOOBTARG(c.user, s, c.attack) ? '1' : '0';
    EXPECT_EQ(got, c.valid) << c.what;
  }
  GAMESTATE.party[40] = GAMESTATE.party[0];
  EXPECT_TRUE(CHKOOBTARG(-1, 40, 6));
  EXPECT_FALSE(CHKOOBTARG(-1, 41, 6));
  EXPECT_FALSE(CHKOOBTARG(-1, -1, 6));
}

TEST_F(OobTargetTest, CursorMovesWrapThroughTheFourSlots) {
  hero(2, 10);
  hero(1, 0);
  int32_t cursor = 2;
  EXPECT_TRUE(GETOOBTARG(1, -1, cursor, 6));  // 3, 0, 1 and back to 2
  EXPECT_EQ(cursor, 2);
  cursor = -1;
  EXPECT_TRUE(GETOOBTARG(-1, -1, cursor, 2));  // from -1 upward: 2 (alive), then 1
  EXPECT_EQ(cursor, 1);
  // Attack 8 has no record, so no slot is valid: the search has to end, return false and leave -1
  // in the cursor.
  cursor = 0;
  EXPECT_FALSE(GETOOBTARG(1, -1, cursor, 8));
  EXPECT_EQ(cursor, -1);
}

// INFLICT stand-in: notes each call and adds 5 to the attack's stat.
struct InflictCall {
  int32_t attacker, target, tcount, aim_math;
  bool exceed;
  std::array<int32_t, 12> attacker_cur, target_cur;
};
std::vector<InflictCall> inflicted;
int32_t recording_inflict(int32_t&, int32_t& targstat, int32_t attacker, int32_t target, BattleSprite& a,
                          BattleSprite& t, const AttackDefinition& attack, int32_t tcount) {
  InflictCall call{attacker, target, tcount, attack.aim_math, attack.allow_exceed_max, {}, {}};
  // Stats are copied before the 5 is added below, so the note holds what the caller passed in.
  for (int32_t i = 0; i < 12; ++i) call.attacker_cur[i] = a.stat.cur[i], call.target_cur[i] = t.stat.cur[i];
  inflicted.push_back(call);
  targstat = attack.target_stat;
  t.stat.cur[attack.target_stat] += 5;
  return 2;
}

class OobCureTest : public OobTargetTest {
 protected:
  void SetUp() override {
    OobTargetTest::SetUp();
    inflicted.clear();
    oobcure_inflict_seam = &recording_inflict;
  }
};

TEST_F(OobCureTest, AnItemsAttackerIsThePartysAverageRoundedHalfToEven) {
  struct Case {
    std::vector<int32_t> magic;
    int32_t want;
  };
  for (const Case& c : {Case{{10, 13}, 12}, Case{{10, 11}, 10}, Case{{7}, 7}, Case{{1, 2, 2, 2}, 2}}) {
    // A hero left from the previous case would count in the average. The cases take 11.5 to 12,
    // 10.5 to 10, 7 to 7 and 1.75 to 2.
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    for (size_t s = 0; s < c.magic.size(); ++s) hero(static_cast<int32_t>(s), 50).cur[6] = c.magic[s];
    inflicted.clear();
    EXPECT_TRUE(OUTSIDE_BATTLE_CURE(7, 0, -1, false));
    ASSERT_EQ(inflicted.size(), 1u);
    EXPECT_EQ(inflicted[0].attacker_cur[6], c.want) << c.magic.size();
    EXPECT_EQ(inflicted[0].attacker, 0);
    EXPECT_EQ(inflicted[0].target, 1);
    EXPECT_EQ(inflicted[0].tcount, 1);
    EXPECT_EQ(inflicted[0].aim_math, 3) << "always hits";
    EXPECT_FALSE(inflicted[0].exceed) << "HP keeps the attack's own option";
  }
  // A caster acts with its own stats.
  hero(1, 50).cur[6] = 99;
  inflicted.clear();
  // Slot 1's 99 must arrive unaveraged; with the last case's 1, 2 and 2 beside it the party's
  // average would be 26.
  OUTSIDE_BATTLE_CURE(7, 0, 1, false);
  ASSERT_EQ(inflicted.size(), 1u);
  EXPECT_EQ(inflicted[0].attacker_cur[6], 99);
}

TEST_F(OobCureTest, ASpreadTellsEachApplicationTheCountOfValidTargets) {
  hero(0, 10);
  hero(1, 0);  // dead: not a target of attack 7
  hero(2, 10);
  hero(3, 10);
  // The slot argument names the dead hero, yet the spread succeeds: it picks the valid slots 0, 2
  // and 3 itself.
  EXPECT_TRUE(OUTSIDE_BATTLE_CURE(7, 1, -1, true));
  ASSERT_EQ(inflicted.size(), 3u);
  for (const InflictCall& c : inflicted) EXPECT_EQ(c.tcount, 3);
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 15);
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 0);
  EXPECT_EQ(GAMESTATE.party[3].cur[0], 15);
  EXPECT_TRUE(state_game.check_for_death);
}

TEST_F(OobCureTest, StatChangesArePermanentUnlessPreferenceBit31) {
  gamedata_game.gen[genHighestItem] = -1;
  for (bool bit31 : {false, true}) {
    SCOPED_TRACE(bit31 ? "bit 31 on" : "bit 31 off");
    SETPREFBIT(31, bit31);
    // Made anew on each pass, so both start from 20. Adding 5 gives 25 in base, max and cur with
    // the bit off, and in cur alone with it on.
    HeroState& h = hero(0, 50, 100, 20);
    inflicted.clear();
    fakesound::calls.clear();
    EXPECT_TRUE(OUTSIDE_BATTLE_CURE(6, 0, -1, false));
    ASSERT_EQ(inflicted.size(), 1u);
    EXPECT_TRUE(inflicted[0].exceed) << "stats 2 and up may exceed their maximum";
    if (!bit31) {
      EXPECT_EQ(h.base[2], 25);
      EXPECT_EQ(h.max[2], 25);
      EXPECT_EQ(h.cur[2], 25);
    } else {
      EXPECT_EQ(h.base[2], 20);
      EXPECT_EQ(h.max[2], 20);
      EXPECT_EQ(h.cur[2], 25);
    }
    EXPECT_EQ(h.cur[0], 50);
    EXPECT_EQ(sounds(), std::vector<int32_t>{7}) << "the attack's own sound";
  }
}

TEST_F(OobCureTest, StatCapsBoundWhatIsWrittenBack) {
  SETPREFBIT(31, true);
  gamedata_game.gen[65] = 52;      // HP cap
  gamedata_game.gen[65 + 2] = 21;  // ATK cap
  HeroState& h = hero(0, 50, 100, 20);
  OUTSIDE_BATTLE_CURE(7, 0, -1, false);
  // 50 + 5 = 55 is cut to the cap of 52; in the same way ATK's 20 + 5 = 25 is cut to 21 below.
  EXPECT_EQ(h.cur[0], 52);
  OUTSIDE_BATTLE_CURE(6, 0, -1, false);
  EXPECT_EQ(h.cur[2], 21);
}

TEST_F(OobCureTest, NoTargetAppliesNothingButStillRefreshes) {
  hero(0, 0);  // dead
  // Cleared first, so the check at the end shows that the calls set it though no target was hit.
  state_game.check_for_death = false;
  EXPECT_FALSE(OUTSIDE_BATTLE_CURE(7, 0, -1, false));
  EXPECT_FALSE(OUTSIDE_BATTLE_CURE(7, 0, -1, true));
  EXPECT_TRUE(inflicted.empty());
  EXPECT_TRUE(state_game.check_for_death);
}

TEST_F(OobCureTest, AnItemWithNoActivePartyIsLoggedNotDividedByZero) {
  hero(5, 10);  // a reserve hero, no active one
  LogWatch log;
  // User -1 needs the average of the active party, and here there is no hero to divide by; the
  // call has to stop before INFLICT and leave the target's HP at 10.
  OOBCURE(-1, 5, 7, 1);
  EXPECT_TRUE(inflicted.empty());
  EXPECT_TRUE(log.has("no filled active party slot"));
  EXPECT_EQ(GAMESTATE.party[5].cur[0], 10);
}

}  // namespace
