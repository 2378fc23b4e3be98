/*
 * Checks the conversions between party slots, which may have gaps, and ranks, which count only the
 * occupied ones, and the check that reports a bad hero slot to scripts. Each test sets the whole
 * party with party() and then queries it. The last test routes script errors into script_errors
 * through debug hooks, so it can compare the exact text and level.
 */
#include "state/heroranks.h"

#include "os/debug.h"
#include "state/gamestate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// At namespace scope because the SCRIPTERR hook captures nothing; it is cleared before each case.
std::vector<std::string> script_errors;

// Party slots holding hero ids (-1 empty); the rest empty.
void party(const std::vector<int32_t>& ids) {
  for (HeroState& h : GAMESTATE.party) h.id = -1;
  for (size_t s = 0; s < ids.size(); ++s) GAMESTATE.party[s].id = ids[s];
}

TEST(HeroRanksTest, RanksAndSlotsConvertBothWays) {
  // The two directions differ past the four active slots. With {-1, 6, -1, 8, 9, 4}, slots 4 and 5
  // still count as ranks 2 and 3, but asking for the slot of rank 2 gives -1.
  const struct {
    const char* name;
    std::vector<int32_t> ids;
    std::vector<int32_t> slot_of_rank;  // ranks -1, 0, 1, 2, 3, 4
    std::vector<int32_t> rank_of_slot;  // slots 0..5
  } cases[] = {
      {"full", {5, 6, 7, 8}, {-1, 0, 1, 2, 3, -1}, {0, 1, 2, 3, -1, -1}},
      {"gaps at 1 and 3", {5, -1, 7, -1}, {-1, 0, 2, -1, -1, -1}, {0, -1, 1, -1, -1, -1}},
      {"slot 0 empty", {-1, 6, -1, 8, 9, 4}, {0, 1, 3, -1, -1, -1}, {-1, 0, -1, 1, 2, 3}},
      {"empty", {}, {0, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    party(c.ids);
    for (int32_t rank = -1; rank <= 4; ++rank) {
      SCOPED_TRACE("rank " + std::to_string(rank));
      const int32_t slot = c.slot_of_rank[rank + 1];
      EXPECT_EQ(RANK_TO_PARTY_SLOT(rank), slot);
      // Rank -1 maps to slot 0 when that slot is empty, and the id there is -1, so the hero is -1
      // either way.
      EXPECT_EQ(HEROBYRANK(rank), slot >= 0 ? GAMESTATE.party[slot].id : -1);
    }
    for (int32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(PARTY_SLOT_TO_RANK(slot), c.rank_of_slot[slot]) << slot;
  }
  party({5});
  EXPECT_EQ(PARTY_SLOT_TO_RANK(-1), -1);
  EXPECT_EQ(PARTY_SLOT_TO_RANK(41), -1);
  LogWatch log;
  EXPECT_EQ(PARTY_SLOT_TO_RANK(40), -1);
  EXPECT_TRUE(log.has("PARTY_SLOT_TO_RANK: empty slot"));
}

TEST(HeroRanksTest, RankInCaterpillarFindsAHeroAmongTheActiveSlots) {
  // The ranks are 0 for slot 0, 1 for slot 2 and 2 for slot 3. The empty slot 1 holds id -1, yet a
  // search for -1 doesn't match it.
  party({5, -1, 7, 5, 9});  // 5 twice; 9 only in reserve
  EXPECT_EQ(RANKINCATERPILLAR(7), 1);
  EXPECT_EQ(RANKINCATERPILLAR(5), 2);  // the later rank
  EXPECT_EQ(RANKINCATERPILLAR(9), -1);
  EXPECT_EQ(RANKINCATERPILLAR(-1), -1);
}

TEST(HeroRanksTest, ReallyValidHeroPartyReportsAtTheCallersLevel) {
  DebugHooksGuard guard;
  debug_hooks.interpreter_running = [] { return true; };
  debug_hooks.INTERPRETER_CONTEXT_NAME = [] { return std::string("cmd: "); };
  debug_hooks.SCRIPTERR = [](const std::string& msg, int level) {
    script_errors.push_back(std::to_string(level) + " " + msg);
  };
  party({5, -1});
  // Has to follow party(), which empties every slot; it makes the last slot a valid one.
  GAMESTATE.party[40].id = 3;
  // The range is checked before the contents: slot 4 is empty too, but with a highest slot of 3 it
  // is reported as invalid.
  const struct {
    int32_t slot, highest, level;
    bool ok;
    const char* message;
  } cases[] = {
      {0, 40, 4, true, ""},
      {40, 40, 4, true, ""},
      {1, 40, 5, false, "5 cmd: Party hero slot 1 is empty"},
      {41, 40, 4, false, "4 cmd: invalid hero party slot 41"},
      {-1, 40, 5, false, "5 cmd: invalid hero party slot -1"},
      {4, 3, 4, false, "4 cmd: invalid hero party slot 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    script_errors.clear();
    EXPECT_EQ(REALLY_VALID_HERO_PARTY(c.slot, c.highest, c.level), c.ok);
    EXPECT_EQ(script_errors.empty() ? std::string() : script_errors.front(), c.message);
    EXPECT_LE(script_errors.size(), 1u);
  }
}

}  // namespace
