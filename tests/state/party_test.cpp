/*
 * Exercises the hero roster in GAMESTATE.party: slot counts and searches, the text box actions
 * that add, remove, swap and lock heroes, resting at an inn, and refreshing a hero from its
 * definition. Slots 0 to 3 are the active party and 4 to 40 the reserve, with id -1 for a free
 * slot. Hooks record script triggers and party updates in the one list, calls, so that their order
 * can be checked too.
 */
#include "state/party.h"

#include "gamedata/gen.h"
#include "state/gamehooks.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The roster's triggers ("kind name=value ...") and party updates, in order.
std::vector<std::string> calls;

class PartyTest : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    gamedata_game.gen[genHighestHero] = 10;
    gamedata_game.gen[genAddHeroScript] = 1;
    gamedata_game.gen[genRemoveHeroScript] = 2;
    game_hooks.TRIGGER_SCRIPT = [](int32_t, int32_t, bool, const std::string& kind, const std::string&, int32_t) {
      calls.push_back(kind);
    };
    game_hooks.TRIGGER_SCRIPT_ARG = [](int32_t, int32_t value, const char* name) {
      // Arguments are appended to the newest entry, so a trigger has to be recorded before them;
      // on an empty list back() would be undefined.
      calls.back() += std::string(" ") + name + "=" + std::to_string(value);
    };
    game_hooks.VISHERO = [] { calls.push_back("updates"); };
  }
  // Hero id + 100 in each slot given.
  static void fill(std::initializer_list<int32_t> slots) {
    for (int32_t s : slots) GAMESTATE.party[s].id = s + 100;
  }
  static std::vector<int32_t> ids() {
    std::vector<int32_t> out;
    for (const HeroState& h : GAMESTATE.party) out.push_back(h.id);
    return out;
  }
  // Each number is a hero ID plus 1 whose sign picks the action, and 0 does nothing: 4 adds hero 3
  // and -3 removes hero 2; 6 swaps hero 5 in and -8 swaps hero 7 out; -4 locks hero 3 and 4
  // unlocks it.
  static TextBoxDefinition box(int32_t add_remove, int32_t swap, int32_t lock) {
    TextBoxDefinition b;
    b.party_add_remove = add_remove;
    b.party_swap = swap;
    b.party_lock = lock;
    return b;
  }
};

TEST_F(PartyTest, SlotQueries) {
  EXPECT_EQ(PARTY_SIZE(), 0);
  EXPECT_EQ(FIRST_FREE_SLOT_IN_PARTY(), 0);
  fill({0, 5, 40});
  EXPECT_EQ(ACTIVE_PARTY_SLOTS(), 4);
  EXPECT_EQ(PARTY_SIZE(), 3);
  // The roster has 41 slots, so three heroes leave 38.
  EXPECT_EQ(FREE_SLOTS_IN_PARTY(), 38);
  EXPECT_EQ(ACTIVE_PARTY_SIZE(), 1);
  EXPECT_EQ(FIRST_USED_SLOT_IN_PARTY(), 0);
  EXPECT_EQ(FIRST_FREE_SLOT_IN_PARTY(), 1);
  EXPECT_EQ(FIRST_FREE_SLOT_IN_RESERVE_PARTY(), 4);
  fill({1, 2, 3, 4});
  EXPECT_EQ(FIRST_FREE_SLOT_IN_ACTIVE_PARTY(), -1);
  EXPECT_EQ(FIRST_FREE_SLOT_IN_PARTY(), 6);
  for (int32_t s = 0; s < kPartySlots; ++s) GAMESTATE.party[s].id = s;
  EXPECT_EQ(FREE_SLOTS_IN_PARTY(), 0);
  EXPECT_EQ(FIRST_FREE_SLOT_IN_PARTY(), -1);
  EXPECT_EQ(FIRST_FREE_SLOT_IN_RESERVE_PARTY(), -1);
  // An id below -1 is neither occupied nor free.
  GAMESTATE.party[2].id = -5;
  EXPECT_EQ(PARTY_SIZE(), 40);
  EXPECT_EQ(FIRST_FREE_SLOT_IN_ACTIVE_PARTY(), -1);

  for (auto [slot, active] : {std::pair{-1, false}, {0, true}, {3, true}, {4, false}}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(IS_ACTIVE_PARTY_SLOT(slot), active);
  }
}

TEST_F(PartyTest, EmptyPartyIsABug) {
  LogWatch log;
  EXPECT_EQ(FIRST_USED_SLOT_IN_PARTY(), -1);
  EXPECT_TRUE(log.has("Empty hero party! This should never happen"));
  // The reserve is empty too, so there is no hero to bring forward.
  FORCEPARTY();
  EXPECT_EQ(PARTY_SIZE(), 0);
}

TEST_F(PartyTest, FindAndLoop) {
  GAMESTATE.party[2].id = 9;
  GAMESTATE.party[7].id = 9;
  // Direction 1 finds the lowest matching slot and -1 the highest. A last argument of 0 keeps a
  // miss silent, while 2 logs it.
  EXPECT_EQ(FINDHERO(9, 1, 0), 2);
  EXPECT_EQ(FINDHERO(9, -1, 0), 7);
  LogWatch log;
  EXPECT_EQ(FINDHERO(4, 1, 0), -1);
  EXPECT_FALSE(log.has("Couldn't find"));
  EXPECT_EQ(FINDHERO(4, 1, 2), -1);
  EXPECT_TRUE(log.has("Couldn't find hero with ID 4 in the party"));

  reset_gamestate();
  fill({1, 3});
  struct Case { int32_t slot, direction, want; };
  // With heroes in 1 and 3, a step passes empty slots and wraps at the ends: forward from 3 goes
  // past 0 to 1. Direction 0 gives back slot 2 although it is empty, and starts outside 0 to 3
  // still end on a hero.
  for (const Case& c : {Case{1, 1, 3}, {3, 1, 1}, {1, -1, 3}, {2, 0, 2}, {3, -1, 1}, {9, 1, 3}, {-1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.direction);
    EXPECT_EQ(LOOP_ACTIVE_PARTY_SLOT(c.slot, c.direction), c.want);
  }
  reset_gamestate();
  fill({2});
  EXPECT_EQ(LOOP_ACTIVE_PARTY_SLOT(2, 1), 2);
  reset_gamestate();
  fill({6});
  // Slot 6 is in the reserve, so no active slot qualifies and the start slot comes back.
  EXPECT_EQ(LOOP_ACTIVE_PARTY_SLOT(1, 1), 1);
}

TEST_F(PartyTest, TextBoxAdd) {
  fill({0});
  ADD_REM_SWAP_LOCK_HERO(box(4, 0, 0));
  EXPECT_EQ(calls, (std::vector<std::string>{"updates", "add hero slot=1 hero ID=3 loading=0", "updates"}));
  EXPECT_EQ(GAMESTATE.party[1].id, 3);
  for (int32_t s = 0; s < kPartySlots; ++s) GAMESTATE.party[s].id = s;
  calls.clear();
  ADD_REM_SWAP_LOCK_HERO(box(4, 0, 0));
  EXPECT_EQ(calls, (std::vector<std::string>{"updates"}));
}

TEST_F(PartyTest, TextBoxRemove) {
  GAMESTATE.party[6].id = 2;
  LogWatch log;
  ADD_REM_SWAP_LOCK_HERO(box(-3, 0, 0));  // hero 2
  EXPECT_TRUE(log.has("Couldn't remove hero ID 2 from party: only one hero left"));
  EXPECT_EQ(GAMESTATE.party[6].id, 2);
  // A second hero anywhere, even in the reserve, is enough to allow the removal.
  GAMESTATE.party[30].id = 8;
  calls.clear();
  ADD_REM_SWAP_LOCK_HERO(box(-3, 0, 0));
  // The deletion empties the active party, so the reserve hero comes forward.
  EXPECT_EQ(calls, (std::vector<std::string>{"delete hero slot=6 hero ID=2", "updates", "updates", "updates"}));
  EXPECT_EQ(GAMESTATE.party[6].id, -1);
  EXPECT_EQ(GAMESTATE.party[0].id, 8);
}

TEST_F(PartyTest, TextBoxSwapAndLock) {
  // Swap in: the reserve copy (searched from 40 down) goes to the first free active slot.
  GAMESTATE.party[0].id = 5;
  GAMESTATE.party[2].id = 5;
  GAMESTATE.party[20].id = 5;
  // Hero 5 is in slots 0, 2 and 20. A search from the bottom would meet a copy that is already
  // active, so the order decides which one moves.
  ADD_REM_SWAP_LOCK_HERO(box(0, 6, 0));
  EXPECT_EQ(GAMESTATE.party[1].id, 5);
  EXPECT_EQ(GAMESTATE.party[20].id, -1);

  // Swap out the only active hero: it goes to slot 40, then the lowest
  // occupied slot comes back to slot 0.
  reset_gamestate();
  GAMESTATE.party[1].id = 7;
  GAMESTATE.party[10].id = 8;
  // Using the far end of the reserve keeps hero 7 from being the first one found when the active
  // party is refilled; hero 8 in slot 10 is lower.
  ADD_REM_SWAP_LOCK_HERO(box(0, -8, 0));
  std::vector<int32_t> want(kPartySlots, -1);
  want[0] = 8;
  want[40] = 7;
  EXPECT_EQ(ids(), want);

  // Only one hero in the whole party: the same hero comes back.
  reset_gamestate();
  GAMESTATE.party[2].id = 3;
  // The hero goes out to slot 40 and returns to slot 0, so it ends in a different slot from the 2
  // it started in.
  ADD_REM_SWAP_LOCK_HERO(box(0, -4, 0));
  want.assign(kPartySlots, -1);
  want[0] = 3;
  EXPECT_EQ(ids(), want);

  // Lock and unlock.
  ADD_REM_SWAP_LOCK_HERO(box(0, 0, -4));
  EXPECT_EQ(GAMESTATE.party[0].locked, -1);
  ADD_REM_SWAP_LOCK_HERO(box(0, 0, 4));
  EXPECT_EQ(GAMESTATE.party[0].locked, 0);
  LogWatch log;
  ADD_REM_SWAP_LOCK_HERO(box(0, 0, 9));
  EXPECT_TRUE(log.has("Couldn't find hero with ID 8 in the party"));
}

TEST_F(PartyTest, Inn) {
  for (int32_t s : {0, 1, 5}) {
    HeroState& h = GAMESTATE.party[s];
    h.id = s;
    h.max[0] = 50;
    h.max[1] = 20;
    h.cur[0] = s == 1 ? 0 : 10;
    h.lev = 5;
  }
  // With this bit set the inn passes over heroes whose cur[0] is 0. Once it is cleared below, hero
  // 1 is restored as well.
  SETPREFBIT(4, true);
  INNRESTORE();
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 50);
  EXPECT_EQ(GAMESTATE.party[0].cur[1], 20);
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 0);
  EXPECT_EQ(GAMESTATE.party[5].cur[0], 10);
  EXPECT_EQ(GAMESTATE.party[0].level_mp, (std::array<int32_t, 8>{3, 2, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(GAMESTATE.party[1].level_mp, (std::array<int32_t, 8>{})) << "the dead stay drained";
  EXPECT_EQ(GAMESTATE.party[5].level_mp, (std::array<int32_t, 8>{})) << "the reserve isn't at the inn";
  EXPECT_EQ(calls, (std::vector<std::string>{"updates"}));
  SETPREFBIT(4, false);
  INNRESTORE();
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 50);
  EXPECT_EQ(GAMESTATE.party[1].cur[1], 20);
}

TEST_F(PartyTest, RefreshFromTheDefinition) {
  HeroDefinition def;
  def.hand_a = {1, 2};
  def.hand_b = {3, 4};
  // bits[1] starts at bit 16, hence the subtraction.
  def.bits[1] = 1 << (kHeroBitRenameOnStatus - 16);
  HeroState h;
  UPDATE_HERO_STATE(h, def);
  EXPECT_EQ(h.hand[0], (XYPair{1, 2}));
  EXPECT_EQ(h.hand[1], (XYPair{3, 4}));
  EXPECT_EQ(h.rename_on_status, -1);
  // A non-zero hand_set keeps the hand positions from being overwritten, while rename_on_status
  // still follows the definition.
  h.hand_set = -1;
  h.hand[0] = {9, 9};
  def.bits[1] = 0;
  UPDATE_HERO_STATE(h, def);
  EXPECT_EQ(h.hand[0], (XYPair{9, 9}));
  EXPECT_EQ(h.rename_on_status, 0);
}

TEST(GameStateTest, FreshStateHasAnEmptyParty) {
  // These fields are moved off their fresh values first, so the checks after the reset can't pass
  // merely because nothing had changed.
  GAMESTATE.party[3].id = 2;
  GAMESTATE.party[3].equip[1].id = 7;
  GAMESTATE.want.loadgame = 1;
  GAMESTATE.stock.resize(3);
  reset_gamestate();
  for (const HeroState& h : GAMESTATE.party) {
    EXPECT_EQ(h.id, -1);
    for (const EquipSlot& e : h.equip) EXPECT_EQ(e.id, -1);
  }
  EXPECT_EQ(PARTY_SIZE(), 0);
  EXPECT_EQ(GAMESTATE.want.loadgame, 0);
  EXPECT_TRUE(GAMESTATE.stock.empty());
  EXPECT_TRUE(GAMESTATE.want.script_args.empty());
  EXPECT_EQ(ShopStockOrigin().orig_type, -1);
}

}  // namespace
