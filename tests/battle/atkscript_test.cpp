/*
 * Checks the animation script built for an attack: its ops, their order and the sprite positions
 * they carry. A test hands an attack definition to start, changes battle state where needed, then
 * calls generate with an attacker slot and target slots. The script lies on the battle stack, and
 * read_script gives it as a list of ops to compare, count or search. Tests that build several
 * scripts either pop the stack back to its starting depth or leave the battle and make a new one.
 * The placement tests call the position function directly.
 */
#include "battle/atkscript.h"

#include "animtest.h"
#include "gamedata/gen.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using animtest::AnimTest;
using animtest::Op;
using animtest::Script;
using animtest::count_ops;
using animtest::plain_attack;
using animtest::read_script;

class AtkScriptTest : public AnimTest {};

TEST_F(AtkScriptTest, HeroSwingsAtOneEnemy) {
  AttackDefinition a = plain_attack(0, 0);
  a.has_weapon_picture = true;
  a.weapon_picture = 0;
  // Weapon sprite 24 is placed so that its handle meets the hero's hand in both swing frames.
  // First frame: x is 5 - 1 = 4 and the height 16 - (7 - 2) = 11. Second frame: 9 - 3 = 6 and 16 -
  // (2 - 1) = 15.
  a.weapon_handle = {XYPair{1, 2}, XYPair{3, 1}};
  start({0}, a);
  GAMESTATE.party[0].hand = {XYPair{5, 7}, XYPair{9, 2}};
  W(at(4), 30);
  H(at(4), 40);
  generate(0, {4});
  ASSERT_EQ(bat().anim_ready, -1);
  EXPECT_EQ(bat().atk.was_id, 0);
  // Centred on the 30x40 enemy: dx (30 - 50) / 2, dy 40 - 50 + 4, dz (40 - 50) / 2 + 4.
  const int32_t x = X(at(4)) - 10, y = Y(at(4)) - 6, z = Z(at(4)) - 1;
  // The moves cancel out: the hero goes -5 for 4 ticks and later 5 for 4, the enemy -3 for 2 and
  // then 3 for 2.
  const Script expected = {
      {animSETPOS, 12, x, y, 0}, {animSETZ, 12, z},
      {animWALKTOGGLE, 0}, {animSETMOVE, 0, -5, 0, 4, 0}, {animWAITFORALL},
      {animSETFRAME, 0, 0}, {animWAIT, 3}, {animSETFRAME, 0, 2},
      {animALIGN2, 24, 0, 0, 0, 4, 16}, {animSETZ, 24, 11}, {animSETFRAME, 24, 0}, {animAPPEAR, 24},
      {animWAIT, 3}, {animSETFRAME, 0, 3},
      {animALIGN2, 24, 0, 0, 0, 6, 16}, {animSETZ, 24, 15}, {animSETFRAME, 24, 1},
      {animAPPEAR, 12},
      {animWAIT, 2}, {animCHECKPOINT}, {animSETFRAME, 0, 0}, {animDISAPPEAR, 24},
      {animINFLICT, 4, 1}, {animSETMOVE, 4, -3, 0, 2, 0},
      {animWAIT, 3},
      {animDISAPPEAR, 12}, {animSETMOVE, 4, 3, 0, 2, 0}, {animSETFRAME, 4, 0},
      {animWAIT, 2}, {animSKIP_AHEAD_IF_TARGETLESS},
      {animSKIP_TO_HERE, kSkipMarker, kSkipMarker},
      {animWALKTOGGLE, 0}, {animSETMOVE, 0, 5, 0, 4, 0}, {animWAITFORALL}, {animSETFRAME, 0, 0},
      {animSETFRAME, 4, 0},
      {animEND},
  };
  EXPECT_EQ(read_script(), expected);
}

TEST_F(AtkScriptTest, TargetsAreCompactedInOrder) {
  start({0, 0, 0, 0}, plain_attack(6, 10));
  generate(0, {-1, 7, -1, 5});
  // The -1 holes go, the order stays as given (7 before 5) and the tail is -1. INFLICT's last
  // operand is 2 here for two targets, where the single target above had 1.
  EXPECT_EQ(bat().anim_targets, (TargetList{7, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  const Script expected = {
      {animINFLICT, 7, 2}, {animINFLICT, 5, 2}, {animCHECKPOINT}, {animDISAPPEAR, 24},
      {animSKIP_AHEAD_IF_TARGETLESS}, {animSKIP_TO_HERE, kSkipMarker, kSkipMarker}, {animEND},
  };
  EXPECT_EQ(read_script(), expected);
}

TEST_F(AtkScriptTest, HitRoundsAreCutToTwenty) {
  struct Case {
    int32_t hits, rounds;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{20, 20}, Case{25, 20}}) {
    SCOPED_TRACE(c.hits);
    // A new Battle for each case keeps the last case's script and sprites out of the counts. The
    // loop leaves the battle itself and clears entered_ to match.
    b = std::make_unique<Battle>();
    start({0}, plain_attack(0, 0, c.hits));
    generate(0, {4});
    const Script script = read_script();
    EXPECT_EQ(count_ops(script, animINFLICT), c.rounds);
    EXPECT_EQ(count_ops(script, animSKIP_AHEAD_IF_TARGETLESS), c.rounds);
    // With no hit the hero still steps up and back.
    EXPECT_EQ(count_ops(script, animWALKTOGGLE), 2);
    EXPECT_EQ(script.back(), Op{animEND});
    battle_exit(*b, 0);
    entered_ = false;
  }
}

TEST_F(AtkScriptTest, ExtraHitsAddARollUnlessSwitchedOff) {
  AttackDefinition a = plain_attack(6, 10, 1);
  a.ignore_extra_hits = false;
  start({0}, a);
  at(0).stat.cur[11] = 30;
  int32_t most = 0;
  // Extra hits are rolled, so one script may well show a single hit; the highest count of 40 is
  // tested instead. The stack is popped after each, so the next script starts at the same depth.
  for (int32_t i = 0; i < 40; ++i) {
    generate(0, {4});
    most = std::max(most, count_ops(read_script(), animINFLICT));
    while (STACKPOS() > battle_run.bstack_depth_at_init) POPDW();
  }
  EXPECT_GT(most, 1);
  EXPECT_LE(most, 20);
  // With bit 29 set the same attacker, its stat still at 30, gets just the one hit of the
  // definition.
  SETPREFBIT(29, true);
  generate(0, {4});
  EXPECT_EQ(count_ops(read_script(), animINFLICT), 1);
}

// The first SETPOS and SETMOVE of a sprite of the pattern.
TEST_F(AtkScriptTest, SpritesComeFromTheAttackersSide) {
  struct Case {
    const char* name;
    int32_t attacker, pattern;
    bool unmirrored;
    int32_t from_x, mirror, ticks;  // SETPOS of slot 12; SETMOVE's xticks (sweep) or 0
    int32_t leave_x;                // pattern 7's last move of slot 12, or 0
  };
  // A sweep moves 24 a tick for 16 ticks, 384 in all: a hero's sprite goes from 320 to -64, an
  // enemy's from -50 to 334. An unreversible picture changes the mirror operand alone, not the
  // side or the direction.
  const Case cases[] = {
      {"hero sweep", 0, 5, false, 320, 0, -24, 0},
      {"enemy sweep", 4, 5, false, -50, 1, 24, 0},
      {"enemy sweep, unmirrored", 4, 5, true, -50, 0, 24, 0},
      {"hero rain", 0, 8, false, 320, 0, 0, 0},
      {"enemy rain", 4, 8, false, -50, 1, 0, 0},
      {"hero race", 0, 9, false, 320, 0, 0, 0},
      {"enemy race", 4, 9, false, -50, 1, 0, 0},
      {"hero chain", 0, 7, false, 0, 0, 0, -50},
      {"enemy chain", 4, 7, false, 0, 1, 0, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b = std::make_unique<Battle>();
    AttackDefinition a = plain_attack(6, c.pattern);
    a.unreversible_picture = c.unmirrored;
    start({0}, a);
    generate(c.attacker, {c.attacker == 0 ? 4 : 0});
    ASSERT_EQ(bat().anim_ready, -1);
    const Script script = read_script();
    const Op* setpos = nullptr;
    const Op* setmove = nullptr;
    const Op* last_move = nullptr;
    for (const Op& op : script) {
      if (op[0] == animSETPOS && op[1] == 12 && !setpos) setpos = &op;
      if (op[0] == animSETMOVE && op[1] == 12 && !setmove) setmove = &op;
      // The first SETPOS and SETMOVE are kept but the last ABSMOVE, because a chain's exit comes
      // after its moves to the targets.
      if (op[0] == animABSMOVE && op[1] == 12) last_move = &op;
    }
    ASSERT_NE(setpos, nullptr);
    if (c.pattern != 7) {
      EXPECT_EQ((*setpos)[2], c.from_x);
    }
    EXPECT_EQ((*setpos)[4], c.mirror);
    if (c.ticks != 0) {
      ASSERT_NE(setmove, nullptr);
      EXPECT_EQ((*setmove)[2], c.ticks);
      EXPECT_EQ((*setmove)[4], 16);
    }
    if (c.leave_x != 0) {
      ASSERT_NE(last_move, nullptr);
      EXPECT_EQ((*last_move)[2], c.leave_x);
    }
    battle_exit(*b, 0);
    entered_ = false;
  }
}

TEST_F(AtkScriptTest, TheCircleUsesEightSpritesForOneTargetAndOneEachForMore) {
  start({0, 0, 0}, plain_attack(6, 4));
  // Looks at slots 12 to 23 alone, which leaves out weapon sprite 24. It reads the script anew at
  // each call, so it must follow generate.
  const auto sprites_shown = [] {
    std::vector<int32_t> shown;
    for (const Op& op : read_script())
      if (op[0] == animAPPEAR && op[1] >= 12 && op[1] <= 23) shown.push_back(op[1]);
    return shown;
  };
  generate(0, {4});
  EXPECT_EQ(sprites_shown(), (std::vector<int32_t>{12, 13, 14, 15, 16, 17, 18, 19}));
  while (STACKPOS() > battle_run.bstack_depth_at_init) POPDW();
  generate(0, {4, 5, 6});
  EXPECT_EQ(sprites_shown(), (std::vector<int32_t>{12, 13, 14}));
}

// For a 50x50 picture on a 30x40 target, x gets -10 centred, 30 - 50 = -20 at the right and 0 at
// the left; z gets -1, -6 and 4 for centre, top and bottom. The y offset is taken from z, not
// added to y. Reading y less z as the upper edge, top gives 74 - (-3) = 77: the target's 80 - 5 =
// 75 plus the offset 2.
TEST_F(AtkScriptTest, PlacementOverATarget) {
  struct Case {
    const char* name;
    bool pref36;
    int32_t halign, valign, mirror;
    bool own_hero;
    int32_t attacker_anim;
    Placement expected;
  };
  // A 30x40 target at (100, 80), height 5; offsets x 3, y 2; a 50x50 picture.
  const Case cases[] = {
      {"centred", false, 0, 0, 0, false, 0, {100 - 10 + 3, 80 - 6, 5 - 1 - 2}},
      {"right, top", false, 1, -1, 0, false, 0, {100 - 20 + 3, 80 - 6, 5 - 6 - 2}},
      {"left, bottom", false, -1, 1, 0, false, 0, {100 + 3, 80 - 6, 5 + 4 - 2}},
      {"mirrored right is left", false, 1, 1, 1, false, 0, {100 - 3, 80 - 6, 5 + 4 - 2}},
      {"bit 36 ignores the alignment", true, 1, -1, 0, false, 0, {100 + 3, 80 - 8, 5 - 2}},
      {"bit 36, mirrored", true, 1, -1, 1, false, 0, {100 - 3, 80 - 8, 5 - 2}},
      {"over the stepping hero", false, 0, 0, 0, true, 3, {100 - 10 + 3 - 20, 80 - 6, 5 - 1 - 2}},
      {"over the hero who stays", false, 0, 0, 0, true, 6, {100 - 10 + 3, 80 - 6, 5 - 1 - 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set both ways, or the bit would stay on for the cases after it.
    SETPREFBIT(36, c.pref36);
    AttackDefinition a;
    a.halign = c.halign;
    a.valign = c.valign;
    a.x_offset = 3;
    a.y_offset = 2;
    a.attacker_anim = c.attacker_anim;
    // Mirroring swaps left and right and turns the x offset round, so 3 counts as -3. The 20 taken
    // off for the stepping hero equals a step of -5 for 4 ticks.
    const Placement p = ATTACK_PLACEMENT_OVER_TARGETPOS(a, {100, 80, 5}, {30, 40}, c.own_hero, c.mirror);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.z, c.expected.z);
  }
}

TEST_F(AtkScriptTest, BadAlignmentsAreLoggedAndCentred) {
  LogWatch log;
  AttackDefinition a;
  a.id = 9;
  a.halign = 4;
  a.valign = -7;
  // Unknown alignments fall back to the centre: 100 - 10 = 90 and 0 - 1 = -1.
  const Placement p = ATTACK_PLACEMENT_OVER_TARGETPOS(a, {100, 80, 0}, {30, 40}, false, 0);
  EXPECT_EQ(p.x, 90);
  EXPECT_EQ(p.z, -1);
  EXPECT_NE(log.text().find("Invalid attack horizontal alignment. attack_id=9 halign=4"), std::string::npos);
  EXPECT_NE(log.text().find("Invalid attack vertical alignment. attack_id=9 valign=-7"), std::string::npos);
}

TEST_F(AtkScriptTest, CancelledAttacksLeaveNoScript) {
  struct Case {
    const char* name;
    void (*set_up)(AnimTest& t, Battle& b);
  };
  const Case cases[] = {
      {"used-up item",
       [](AnimTest&, Battle& b) {
         // The attack is to use up inventory entry 3, which is marked unused, so there is nothing
         // to spend.
         b.bslot[0].consume_item = 3;
         state_play.inventory[3].used = false;
       }},
      {"only unhittable targets", [](AnimTest&, Battle& b) { b.bslot[4].vis = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b = std::make_unique<Battle>();
    start({0}, plain_attack(0, 0));
    // Taken after start, so an equal depth at the end means that generate left nothing behind, not
    // even part of a script.
    const int32_t depth = STACKPOS();
    c.set_up(*this, *b);
    generate(0, {4});
    EXPECT_EQ(bat().atk.id, -1);
    EXPECT_EQ(bat().anim_ready, 0);
    EXPECT_EQ(STACKPOS(), depth);
    battle_exit(*b, 0);
    entered_ = false;
  }
}

// The attack counts as non-elemental when each of its elements is on the
// game's non-elemental list, which the start of play fills.
TEST_F(AtkScriptTest, TheAttacksElementsAreReadAgainstTheGamesNonElementalList) {
  gamedata_game.gen[genNumElements] = 8;
  GAMESTATE.non_elemental = {};
  GAMESTATE.non_elemental[3] = -1;
  struct Case {
    std::vector<int32_t> elements;
    int32_t non_elemental;
  };
  // Here -1 is true. {3, 5} fails because 5 isn't on the list; an attack without elements passes,
  // as it has none that could fail.
  const Case cases[] = {{{3}, -1}, {{3, 5}, 0}, {{5}, 0}, {{}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.elements));
    b = std::make_unique<Battle>();
    AttackDefinition a = plain_attack(0, 0);
    for (int32_t e : c.elements) a.elements[static_cast<size_t>(e)] = true;
    start({0}, a);
    generate(0, {4});
    ASSERT_EQ(bat().anim_ready, -1);
    EXPECT_EQ(bat().atk.non_elemental, c.non_elemental);
    EXPECT_EQ(bat().atk.elemental[3], a.elements[3] ? -1 : 0);
    battle_exit(*b, 0);
    entered_ = false;
  }
}

TEST_F(AtkScriptTest, CaptionAndFrameCycles) {
  AttackDefinition a = plain_attack(6, 10);
  a.caption = "Zap";
  a.caption_delay = 2;
  a.anim_pattern = 3;
  struct Case {
    int32_t caption_time, shown, delay;
  };
  // The delay is added to the time shown, 5 + 2 = 7. A time of 0 still shows the caption, while -1
  // shows none and drops the delay too.
  for (const Case c : {Case{0, 16385, 2}, Case{5, 7, 2}, Case{-1, 0, 0}}) {
    SCOPED_TRACE(c.caption_time);
    b = std::make_unique<Battle>();
    a.caption_time = c.caption_time;
    start({0}, a);
    // A step left over from before must go back to 0, or the new cycle would start partway.
    at(13).frame_step = 4;
    generate(0, {4});
    EXPECT_EQ(bat().caption_time, c.shown);
    EXPECT_EQ(bat().caption_delay, c.delay);
    EXPECT_EQ(at(13).frame_step, 0);
    EXPECT_EQ(at(23).frame_cycle, 3);
    battle_exit(*b, 0);
    entered_ = false;
  }
}

}  // namespace
