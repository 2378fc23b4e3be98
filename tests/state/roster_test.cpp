/*
 * Covers the functions that change the party, ADDHERO, DELETEHERO and DOSWAP, together with the
 * level MP table and learning spells from items. Definitions are written to a heroes.reld lump,
 * and the functions use them by id to fill or search the records in GAMESTATE.party. Hooks turn
 * script triggers and party updates into one list, events, so a test can check their order against
 * each other. Tests clear that list after their own setup, so that it holds just the calls under
 * test.
 */
#include "state/roster.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/levels.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/gamehooks.h"
#include "state/herowalkers.h"
#include "state/party.h"
#include "support/herolumps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Triggers ("kind script location priority check: name=value ...") and the
// party updates ("updates", from VISHERO), in order.
std::vector<std::string> events;

void record_trigger(int32_t id, int32_t argc, bool check, const std::string& kind, const std::string& location,
                    int32_t priority) {
  events.push_back(kind + " " + std::to_string(id) + " '" + location + "' " + std::to_string(priority) +
                   (check ? " check" : "") + " (" + std::to_string(argc) + "):");
}
// Arguments are appended to the newest event, so a trigger must have been recorded first; on an
// empty list back() would be undefined.
void record_arg(int32_t argno, int32_t value, const char* name) {
  events.back() += " " + std::to_string(argno) + " " + name + "=" + std::to_string(value);
}

// The slot is written into the context once, at creation. A later move has to update it, which the
// swap test checks.
Slice* make_hero_slice(int32_t slot) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, nullptr);
  auto* context = new HEROSLICECONTEXT;
  context->party_slot = slot;
  sl->Context = context;
  return sl;
}

HeroDefinition hero_named(const std::string& name, int32_t default_level = 0) {
  HeroDefinition h;
  h.name = name;
  h.default_level = default_level;
  return h;
}

// Every slot empty, the party's walkabout slices deleted with them.
void empty_party() {
  // The slices go before the reset, which would otherwise lose the pointers to them.
  for (HeroState& hero : GAMESTATE.party) DELETESLICE(hero.walkabout_slice);
  reset_gamestate();
}

class RosterTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    init_slices();
    events.clear();
    game_hooks.TRIGGER_SCRIPT = &record_trigger;
    game_hooks.TRIGGER_SCRIPT_ARG = &record_arg;
    game_hooks.VISHERO = [] { events.push_back("updates"); };
    game_hooks.CREATE_HERO_SLICES = &make_hero_slice;
    // Three different ids, so an event shows which of the scripts was asked for.
    gamedata_game.gen[genAddHeroScript] = 12;
    gamedata_game.gen[genRemoveHeroScript] = 13;
    gamedata_game.gen[genSwapHeroScript] = 14;
  }
  // heroes.reld with these heroes as ids 0, 1, ...; gen(35) the last id.
  void write_heroes(const std::vector<HeroDefinition>& heroes) {
    std::vector<std::pair<int32_t, HeroDefinition>> numbered;
    for (size_t i = 0; i < heroes.size(); i++) numbered.push_back({static_cast<int32_t>(i), heroes[i]});
    write_game(GameBuilder().add_lump("heroes.reld", heroes_reld_lump(numbered)));
    gamedata_game.gen[genHighestHero] = static_cast<int32_t>(heroes.size()) - 1;
  }
  static HeroState& slot(int32_t s) { return GAMESTATE.party[s]; }
  // Occupies s with a bare record of hero id at level lev.
  static void place(int32_t s, int32_t id, int32_t lev = 0) {
    slot(s).id = id;
    slot(s).lev = lev;
  }
};

TEST_F(RosterTest, AddheroTakesTheLevelFromTheArgumentTheDefinitionOrTheParty) {
  write_heroes({hero_named("Zero"), hero_named("Avg", -1), hero_named("Seven", 7)});
  struct Case {
    int32_t hero, level_arg;
    std::vector<int32_t> active_levels;  // of slots 0, 1, ...
    int32_t want;
  };
  // A level argument of -1 defers to the definition, and a definition level of -1 defers in turn
  // to the average of the active party. With nobody active the result is 0, and an explicit
  // argument wins over both.
  const Case cases[] = {
      {1, -1, {3, 4}, 4},  // 3.5 rounds to even 4
      {1, -1, {2, 3}, 2},  // 2.5 to 2
      {1, -1, {}, 0},
      {1, 5, {3, 4}, 5},
      {2, -1, {3, 4}, 7},
      {2, 1, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hero " << c.hero << " level " << c.level_arg << " party of "
                                    << c.active_levels.size());
    empty_party();
    for (size_t i = 0; i < c.active_levels.size(); i++) place(static_cast<int32_t>(i), 0, c.active_levels[i]);
    place(10, 0, 90);  // the reserve doesn't count
    const int32_t s = static_cast<int32_t>(c.active_levels.size()) + 4;  // a reserve slot keeps the average
    ADDHERO(c.hero, s, c.level_arg);
    EXPECT_EQ(slot(s).id, c.hero);
    EXPECT_EQ(slot(s).lev, c.want);
    // hero_named leaves the experience multiplier alone, so 0.2 has to agree with the default in
    // HeroDefinition.
    EXPECT_EQ(slot(s).exp_next, EXPTOLEVEL(c.want + 1, 0.2));
  }
}

TEST_F(RosterTest, AddheroBuildsTheRecordFromTheDefinition) {
  HeroDefinition h = hero_named("Wren", 4);
  h.stats_at_zero[0] = 10;
  h.stats_at_max[0] = 1000;
  // Equal values at both ends must give 5 at any level, while stat 0 depends on the level through
  // ATLEVEL.
  h.stats_at_zero[8] = 5;
  h.stats_at_max[8] = 5;
  h.default_weapon = 3;
  h.exp_mult = 0.5;
  h.battle_sprite = 2, h.battle_palette = 6;
  h.walkabout_sprite = 4, h.walkabout_palette = 7;
  h.portrait_sprite = 1, h.portrait_palette = 8;
  h.hand_a = {1, 2};
  h.hand_b = {3, 4};
  // learned holds the level plus one, which leaves 0 free for spells that only an item teaches.
  // For a hero joining at level 4, the entry with 5 is known and the one with 6 is not.
  h.spells[0][0] = {.attack = 5, .learned = 1};   // at level 0
  h.spells[0][1] = {.attack = 6, .learned = 0};   // from an item only
  h.spells[1][2] = {.attack = 7, .learned = 5};   // at level 4
  h.spells[3][23] = {.attack = 8, .learned = 6};  // at level 5
  h.bits[1] = 1 << (kHeroBitRenameOnStatus - 16);
  h.elementals[0] = 0.5f;
  h.elementals[2] = 2.0f;
  // The count is 3 while the lump is built and 2 when the hero is added, so the third element is
  // in the definition but must not reach the record.
  gamedata_game.gen[genNumElements] = 3;
  write_heroes({h});
  gamedata_game.gen[genNumElements] = 2;

  // The slot is dirtied first, so a field that ADDHERO failed to overwrite would show its old
  // value in the checks below.
  HeroState& hero = slot(1);
  hero.locked = -1;
  hero.spells[2][0] = 99;  // left by an earlier hero
  hero.hand_set = -1;
  hero.learned[3] = 4;
  hero.exp = 50;
  ADDHERO(0, 1);
  EXPECT_EQ(hero.name, "Wren");
  EXPECT_EQ(hero.lev, 4);
  EXPECT_EQ(hero.locked, 0);
  EXPECT_EQ(hero.base[0], ATLEVEL(4, 10, 1000));
  EXPECT_EQ(hero.base[8], 5);
  EXPECT_EQ(hero.cur, hero.max);
  EXPECT_EQ(hero.max[0], hero.base[0]);  // no equipment bonus from an unknown item
  EXPECT_EQ(hero.spells[0][0], 5);
  EXPECT_EQ(hero.spells[0][1], 0);
  EXPECT_EQ(hero.spells[1][2], 7);
  EXPECT_EQ(hero.spells[3][23], 0);
  EXPECT_EQ(hero.spells[2][0], 0);
  // Level 4 deals five points: one to the first entry, then one each to two entries, then two of
  // the next round of three. That makes 3 and 2.
  EXPECT_EQ(hero.level_mp, (std::array<int32_t, 8>{3, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(hero.equip[0].id, 3);
  EXPECT_EQ(hero.equip[1].id, -1);
  // def_wep is one more than the item id, here 3 + 1.
  EXPECT_EQ(hero.def_wep, 4);
  EXPECT_EQ(hero.exp, 0);
  EXPECT_EQ(hero.exp_mult, 0.5);
  EXPECT_EQ(hero.exp_next, EXPTOLEVEL(5, 0.5));
  EXPECT_EQ(hero.learned, (std::array<int32_t, 6>{}));
  EXPECT_EQ(hero.battle_pic, 2);
  EXPECT_EQ(hero.battle_pal, 6);
  EXPECT_EQ(hero.walk_pic, 4);
  EXPECT_EQ(hero.walk_pal, 7);
  EXPECT_EQ(hero.portrait_pic, 1);
  EXPECT_EQ(hero.portrait_pal, 8);
  EXPECT_EQ(hero.hand[0], (XYPair{1, 2}));
  EXPECT_EQ(hero.hand[1], (XYPair{3, 4}));
  EXPECT_EQ(hero.hand_set, 0);
  EXPECT_EQ(hero.rename_on_status, -1);
  EXPECT_EQ(hero.elementals[0], 0.5f);
  EXPECT_EQ(hero.elementals[1], 1.0f);
  EXPECT_EQ(hero.elementals[2], 0.0f) << "only gen(89) elements are copied";
  ASSERT_NE(hero.walkabout_slice, nullptr);
  // The hook follows the updates; a rename_on_add hero isn't asked without allow_rename.
  EXPECT_EQ(events, (std::vector<std::string>{"updates", "add hero 12 '' 100 (3): 0 slot=1 1 hero ID=0 2 loading=0"}));

  HeroDefinition renamed = hero_named("Quiet");
  renamed.bits[1] = 1 << (kHeroBitRenameOnAdd - 16);
  write_heroes({h, renamed});
  events.clear();
  // The definition asks for a rename, but with allow_rename false no name entry opens. The last
  // argument reaches the script as loading=1.
  ADDHERO(1, 2, -1, false, true);
  EXPECT_EQ(slot(2).name, "Quiet");
  EXPECT_EQ(slot(2).rename_on_status, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"updates", "add hero 12 '' 100 (3): 0 slot=2 1 hero ID=1 2 loading=1"}));
}

TEST_F(RosterTest, AddheroOfAnUnknownHeroAddsHeroZeroOnlyToAnEmptyParty) {
  write_heroes({hero_named("Zero"), hero_named("One")});
  // With ids 0 and 1 defined, these two values lie just outside either end.
  for (int32_t bad : {2, -1}) {
    SCOPED_TRACE(bad);
    empty_party();
    error_screens.clear();
    events.clear();
    // A hero in the reserve is enough for the party not to count as empty.
    place(5, 1);
    ADDHERO(bad, 0);
    ASSERT_EQ(error_screens.size(), 1u);
    EXPECT_NE(error_screens[0].find("\nCan't add hero " + std::to_string(bad) + ", no such hero!\n"), std::string::npos)
        << error_screens[0];
    EXPECT_EQ(slot(0).id, -1);
    EXPECT_EQ(slot(0).walkabout_slice, nullptr);
    EXPECT_EQ(events, std::vector<std::string>{});

    // With the last hero gone the same call still shows its error, but now puts hero 0 in the slot
    // asked for.
    slot(5).id = -1;
    error_screens.clear();
    ADDHERO(bad, 0);
    EXPECT_EQ(error_screens.size(), 1u);
    EXPECT_EQ(slot(0).id, 0);
    EXPECT_EQ(slot(0).name, "Zero");
    EXPECT_EQ(events, (std::vector<std::string>{"updates", "add hero 12 '' 100 (3): 0 slot=0 1 hero ID=0 2 loading=0"}));
  }
}

TEST_F(RosterTest, DeleteheroTriggersFirstThenKeepsTheActivePartyFilled) {
  write_heroes({hero_named("Ann"), hero_named("Bo")});
  ADDHERO(0, 0);
  ADDHERO(1, 9);
  events.clear();
  // The delete script is triggered while the record is intact, so it can still be given hero ID=0.
  // Removing Ann leaves nobody active, so Bo is swapped in from slot 9 and Ann's cleared record
  // ends up there. Only slot 0 gets a move trigger, as slot 9 now holds no hero.
  DELETEHERO(0, false);
  // FORCEPARTY's swap with its hook, then the deletion's own updates.
  EXPECT_EQ(events, (std::vector<std::string>{"delete hero 13 '' 100 (2): 0 slot=0 1 hero ID=0", "updates",
                                              "move hero 14 '' 100 (2): 0 slot=0 1 previous slot=9", "updates"}));
  EXPECT_EQ(slot(0).id, 1) << "the reserve hero was pulled into the active party";
  EXPECT_EQ(slot(9).id, -1);
  EXPECT_EQ(slot(9).name, "Ann(deleted)");
  EXPECT_EQ(slot(9).walkabout_slice, nullptr);

  events.clear();
  // Ann joins next to Bo, who stays active, so this deletion needs no swap to refill the party.
  ADDHERO(0, 1);
  events.clear();
  DELETEHERO(1, true);
  EXPECT_EQ(events, std::vector<std::string>{}) << "quiet: no hook, no updates";
  EXPECT_EQ(slot(1).id, -1);
  EXPECT_EQ(slot(1).name, "Ann(deleted)");
  EXPECT_EQ(slot(1).walkabout_slice, nullptr);
}

TEST_F(RosterTest, DoswapMovesRecordsAndTriggersForEachSlotNowHoldingAHero) {
  write_heroes({hero_named("Ann"), hero_named("Bo")});
  ADDHERO(0, 1);
  ADDHERO(1, 2);
  Slice* ann = slot(1).walkabout_slice;
  events.clear();
  // Swapping a slot with itself does nothing at all, not even the updates.
  DOSWAP(2, 2);
  EXPECT_EQ(events, std::vector<std::string>{});

  // Slot 1 is left empty by the move, so just slot 7 gets a trigger.
  DOSWAP(1, 7);
  EXPECT_EQ(events, (std::vector<std::string>{"updates", "move hero 14 '' 100 (2): 0 slot=7 1 previous slot=1"}));
  EXPECT_EQ(slot(7).name, "Ann");
  EXPECT_EQ(slot(7).walkabout_slice, ann);
  EXPECT_EQ(slot(1).id, -1);
  EXPECT_EQ(static_cast<HEROSLICECONTEXT*>(ann->Context)->party_slot, 7);

  events.clear();
  // Both slots hold heroes afterwards, so there are two triggers after a single run of updates,
  // the first argument's slot first.
  DOSWAP(7, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"updates", "move hero 14 '' 100 (2): 0 slot=7 1 previous slot=2",
                                              "move hero 14 '' 100 (2): 0 slot=2 1 previous slot=7"}));
  EXPECT_EQ(slot(2).name, "Ann");
  EXPECT_EQ(slot(7).name, "Bo");

  // Script 0 means none: the triggers stop, but the updates still run.
  gamedata_game.gen[genSwapHeroScript] = 0;
  events.clear();
  DOSWAP(7, 2);
  EXPECT_EQ(events, std::vector<std::string>{"updates"});
}

TEST_F(RosterTest, PartyChangeTriggersCarryTheTextBoxLocation) {
  write_heroes({hero_named("Ann"), hero_named("Bo")});
  ADDHERO(0, 0);
  // The triggers take their location from this global, which stays set through all three calls.
  error_context = "Textbox 5";
  events.clear();
  ADDHERO(1, 1);
  DOSWAP(1, 6);
  DELETEHERO(6, false);
  EXPECT_EQ(events, (std::vector<std::string>{"updates", "add hero 12 'Textbox 5' 100 (3): 0 slot=1 1 hero ID=1 2 loading=0",
                                              "updates", "move hero 14 'Textbox 5' 100 (2): 0 slot=6 1 previous slot=1",
                                              "delete hero 13 'Textbox 5' 100 (2): 0 slot=6 1 hero ID=1", "updates"}));
}

TEST_F(RosterTest, MaxLevelMpDealsPointsInAGrowingTriangle) {
  // Level n deals n + 1 points in rounds of one to eight, 36 points to a full cycle. Level 38 has
  // 39 points: a whole cycle gives 8 down to 1, and the three left over add two to the first entry
  // and one to the second. Below level 0 there are no points. For INT32_MAX, n + 1 no longer fits
  // in 32 signed bits.
  const std::pair<int32_t, std::array<int32_t, 8>> table[] = {
      {-1, {0, 0, 0, 0, 0, 0, 0, 0}},  {-50, {0, 0, 0, 0, 0, 0, 0, 0}}, {0, {1, 0, 0, 0, 0, 0, 0, 0}},
      {1, {2, 0, 0, 0, 0, 0, 0, 0}},   {2, {2, 1, 0, 0, 0, 0, 0, 0}},   {5, {3, 2, 1, 0, 0, 0, 0, 0}},
      {9, {4, 3, 2, 1, 0, 0, 0, 0}},   {34, {8, 7, 6, 5, 4, 3, 2, 0}},  {35, {8, 7, 6, 5, 4, 3, 2, 1}},
      {36, {9, 7, 6, 5, 4, 3, 2, 1}},  {38, {10, 8, 6, 5, 4, 3, 2, 1}}, {99, {23, 20, 17, 14, 11, 8, 5, 2}},
      // 2^31 points: 59652323 whole rounds and 20 points more; ends at once.
      {INT32_MAX, {477218590, 417566266, 357913942, 298261618, 238609294, 178956969, 119304646, 59652323}},
  };
  for (const auto& [level, want] : table) {
    SCOPED_TRACE(level);
    std::array<int32_t, 8> result;
    // Filled with a value that no result contains, so an entry left unwritten shows, also where
    // the whole answer is zeros.
    result.fill(77);
    GET_MAX_LEVELMP(result, level);
    EXPECT_EQ(result, want);
  }

  // Every level of the first rounds matches dealing the points one by one.
  for (int32_t level = 0; level <= 300; ++level) {
    std::array<int32_t, 8> want{};
    // next is the entry to receive a point and top the last entry of the current round. When next
    // passes top, a new round begins one entry longer, and after the round of eight it starts
    // again with one.
    for (int32_t i = 0, next = 0, top = 0; i <= level; ++i) {
      want[next] += 1;
      if (++next > top) next = 0, top = top == 7 ? 0 : top + 1;
    }
    std::array<int32_t, 8> result;
    GET_MAX_LEVELMP(result, level);
    ASSERT_EQ(result, want) << "level " << level;
  }

  // Both forms of the reset read the record's own level.
  slot(3).lev = 9;
  slot(3).level_mp.fill(-1);
  RESET_LEVELMP(3);
  EXPECT_EQ(slot(3).level_mp, (std::array<int32_t, 8>{4, 3, 2, 1, 0, 0, 0, 0}));
  HeroState loose;
  loose.lev = 2;
  RESET_LEVELMP(loose);
  EXPECT_EQ(loose.level_mp, (std::array<int32_t, 8>{2, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RosterTest, TrylearnFillsEveryEmptyEntryLearnedFromAnItem) {
  HeroDefinition h = hero_named("Sage");
  h.spells[0][3] = {.attack = 9, .learned = 0};
  h.spells[2][5] = {.attack = 9, .learned = 0};
  h.spells[1][0] = {.attack = 9, .learned = 3};   // by level only
  h.spells[3][1] = {.attack = 11, .learned = 2};  // by level only
  write_heroes({h});
  place(2, 0);
  // An entry that already holds a spell is never overwritten, and the call still returns true
  // because another entry could be filled.
  slot(2).spells[2][5] = 4;  // taken by another attack

  EXPECT_TRUE(TRYLEARN(2, 9));
  EXPECT_EQ(slot(2).spells[0][3], 9);
  EXPECT_EQ(slot(2).spells[2][5], 4);
  EXPECT_EQ(slot(2).spells[1][0], 0);
  slot(2).spells[2][5] = 0;
  EXPECT_TRUE(TRYLEARN(2, 9)) << "the freed entry is filled";
  EXPECT_EQ(slot(2).spells[2][5], 9);
  // False here means that nothing new was filled, not that the attack is unknown to the hero.
  EXPECT_FALSE(TRYLEARN(2, 9)) << "already known everywhere it can be";
  EXPECT_FALSE(TRYLEARN(2, 11));
  // 0 is also what marks an empty entry in the record, so a request for attack 0 must not count as
  // learning something.
  EXPECT_FALSE(TRYLEARN(2, 0)) << "no attack fills no empty entry";
  EXPECT_EQ(slot(2).spells[0][0], 0);

  LogWatch log;
  // Slot 3 was never filled in this test, so the call has to give up and log instead of looking
  // for a definition.
  EXPECT_FALSE(TRYLEARN(3, 9));
  EXPECT_TRUE(log.has("trylearn fail on empty party slot 3"));
}

}  // namespace
