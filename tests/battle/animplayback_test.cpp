/*
 * Plays scripts of animation ops one battle tick at a time and checks sprite positions, frames and
 * the moment the attack ends. Scripts are either pushed by hand through load or built by generate
 * from an attack record; tick then plays the ops and moves the sprites. Script, battle and sprites
 * persist between the cases of one test, so looping tests reset them or enter a new battle.
 */
#include "battle/animplayback.h"

#include "animtest.h"
#include "battle/atkscript.h"
#include "battle/battleslices.h"
#include "battle/bsprites.h"
#include "support/testutil.h"
#include "util/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using animtest::AnimTest;
using animtest::plain_attack;

class AnimPlaybackTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    start({0}, plain_attack(6, 10));
    // tick plays a script only while atk.id is 0 or more and anim_ready is -1, so hand-pushed
    // scripts need both set here.
    bat().acting = 0;
    bat().atk.id = 0;
    bat().atk.was_id = 0;
    bat().anim_ready = -1;
    bat().anim_wait = 0;
    // Without slices, position writes would be dropped and reads would give 0.
    for (int32_t slot = 12; slot <= 23; ++slot)
      SETUP_BATTLESPRITE_SLICE(at(slot), bat(), kSprTypeAttack, 0, -1, false);
    SETUP_BATTLESPRITE_SLICE(at(24), bat(), kSprTypeWeapon, 0, -1, false);
  }
  // Plays the script emit pushes (reversed as the generator does).
  void load(const std::function<void()>& emit) {
    emit();
    // Values are popped from the top, so the reversal makes the first op emitted the first one
    // played.
    INVERTSTACK();
  }
  // The first tick (0-based) after which check holds, -1 within 20 ticks.
  int32_t tick_when(const std::function<bool()>& check) {
    for (int32_t t = 0; t < 20; ++t) {
      tick();
      // The check follows the tick, so 0 means the op ran in the very first one.
      if (check()) return t;
    }
    return -1;
  }
};

TEST_F(AnimPlaybackTest, WaitsLetTheNextOpRunLater) {
  struct Case {
    const char* name;
    std::function<void()> before;
    int32_t tick;
  };
  const Case cases[] = {
      {"no wait", [] {}, 0},
      {"wait 1", [] { ANIM_WAIT(1); }, 1},
      {"wait 2", [] { ANIM_WAIT(2); }, 2},
      {"wait 1, twice", [] { ANIM_WAIT(1); ANIM_WAIT(1); }, 2},
      {"wait for a 3-tick move",
       [] {
         ANIM_SETMOVE(13, 3, 0, 1, 0);
         ANIM_WAITFORALL();
       },
       3},
      {"wait for a still screen", [] { ANIM_WAITFORALL(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (STACKPOS() > battle_run.bstack_depth_at_init) POPDW();
    bat().anim_wait = 0;
    // The previous case left 77 here, which would satisfy the check at tick 0.
    X(at(12), 0);
    load([&] {
      c.before();
      ANIM_SETPOS(12, 77, 0, 0);
      // Keeps the script from running out, which would set atk.id to -1 and stop the following
      // cases from playing.
      ANIM_WAIT(100);
    });
    EXPECT_EQ(tick_when([&] { return X(at(12)) == 77; }), c.tick);
    EXPECT_EQ(at(13).xticks, 0);
  }
}

TEST_F(AnimPlaybackTest, MovesRoundTheirStepsAndTakeTheirTicks) {
  struct Case {
    int32_t to, ticks, step, end;
  };
  // Half steps round to even: 5 over 2 ticks is 2.5, so step 2 and end 104; 7 over 2 is 3.5, so
  // step 4 and end 108. Zero ticks means no move at all.
  for (const Case c : {Case{105, 2, 2, 104}, Case{107, 2, 4, 108}, Case{90, 4, -2, 92}, Case{130, 0, 0, 100}}) {
    SCOPED_TRACE(c.to);
    while (STACKPOS() > battle_run.bstack_depth_at_init) POPDW();
    bat().anim_wait = 0;
    load([&] {
      ANIM_SETPOS(12, 100, 50, 0);
      ANIM_ABSMOVE(12, c.to, 50, c.ticks, 0);
      ANIM_WAIT(100);
    });
    tick();
    EXPECT_EQ(at(12).xstep, c.step);
    // Six ticks in total outlast the longest move of 4, so an overshoot would show.
    for (int32_t t = 1; t < 6; ++t) tick();
    EXPECT_EQ(X(at(12)), c.end);
    EXPECT_EQ(Y(at(12)), 50);
  }
}

TEST_F(AnimPlaybackTest, MotionFollowsTheSignOfTheTicks) {
  X(at(12), 10);
  Z(at(12), 0);
  // Negative ticks count up to 0 and subtract the step: 10 - 3 - 3 = 4. The third call finds
  // nothing left to move.
  at(12).xticks = -2;
  at(12).xstep = 3;
  at(12).zticks = 1;
  at(12).zstep = 5;
  X(at(24), 10);
  at(24).xticks = 2;
  at(24).xstep = 3;
  for (int32_t t = 0; t < 3; ++t) BATTLE_ANIMATE_MOTION(bat(), b->bslot);
  EXPECT_EQ(X(at(12)), 4);
  EXPECT_EQ(at(12).xticks, 0);
  EXPECT_EQ(Z(at(12)), 5);
  EXPECT_EQ(at(12).sprite_slice->Y, -5) << "a height draws the picture higher";
  EXPECT_EQ(X(at(24)), 10) << "the weapon never moves by itself";
}

TEST_F(AnimPlaybackTest, AlignmentsMeasureWhenTheyRun) {
  BattleSprite& enemy = at(4);
  X(enemy, 40);
  Y(enemy, 60);
  W(enemy, 30);
  H(enemy, 40);
  load([] {
    ANIM_ALIGN2(12, 4, 1, 1, 2, 3);  // right and bottom edges
    // Splits the script over two ticks so the enemy can be changed in between.
    ANIM_WAIT(1);
    ANIM_SETCENTER(13, 4, 0, 1);
    ANIM_ALIGN(14, 4, 3, 5);
    ANIM_ALIGN(14, 4, 0, -2);
    ANIM_ALIGN(15, 4, 9, 70);  // no such edge
    ANIM_WAIT(100);
  });
  tick();
  // The sprite's own right edge meets the enemy's: 70, plus offset 2, less the picture width of
  // 50, gives 22.
  EXPECT_EQ(X(at(12)), 40 + 30 + 2 - 50);
  EXPECT_EQ(Y(at(12)), 60 + 40 + 3 - 50);
  X(enemy, 41);  // the next ops see the new size and position
  W(enemy, 31);
  tick();
  EXPECT_EQ(X(at(13)), 32);  // (31 - 50) * 0.5 + 41 = 31.5, to even
  EXPECT_EQ(Y(at(13)), 56);
  // Each ANIM_ALIGN sets one coordinate: left edge 41 + 5 here, then top edge 60 - 2 = 58 below.
  EXPECT_EQ(X(at(14)), 46);
  EXPECT_EQ(Y(at(14)), 58);
  EXPECT_EQ(X(at(15)), 0);
  EXPECT_EQ(Y(at(15)), 0);
}

TEST_F(AnimPlaybackTest, AttackSpriteFramesFollowTheirCycle) {
  struct Case {
    int32_t cycle;
    std::vector<int32_t> frames;
  };
  // A frame lasts two calls, except that the first is seen once because the step advances from 0
  // before the frame is chosen.
  for (const Case& c : {Case{0, {0, 1, 1, 2, 2, 0, 0, 1}}, Case{1, {2, 1, 1, 0, 0, 2, 2, 1}},
                        Case{2, {0, 1, 1, 2, 2, 1, 1, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.cycle);
    at(12).vis = -1;
    at(12).frame_cycle = c.cycle;
    at(12).frame_step = 0;
    std::vector<int32_t> seen;
    for (size_t t = 0; t < c.frames.size(); ++t) {
      BATTLE_ANIMATE_MOTION(bat(), b->bslot);
      seen.push_back(FRAME(at(12)));
    }
    EXPECT_EQ(seen, c.frames);
  }
  at(12).frame_cycle = 3;
  at(12).frame_step = 0;  // as every new script starts
  std::set<int32_t> random_frames;
  // Thirty draws make it very unlikely that one of the three frames never turns up.
  for (int32_t t = 0; t < 30; ++t) {
    BATTLE_ANIMATE_MOTION(bat(), b->bslot);
    random_frames.insert(FRAME(at(12)));
    EXPECT_EQ(at(12).frame_step, 0);
  }
  EXPECT_EQ(random_frames, (std::set<int32_t>{0, 1, 2}));
}

TEST_F(AnimPlaybackTest, TheEndOfTheScriptEndsTheAttack) {
  // An attack pattern outside the table leaves only the attack's delay.
  AttackDefinition odd = plain_attack(6, 12);
  odd.delay = 2;
  odd.caption = "Boom";
  odd.caption_time = 0;
  write_attacks({animtest::attack_record(odd)});
  // The battle from SetUp is left first, so that the new one starts with the rewritten attack.
  battle_exit(*b, 0);
  b = std::make_unique<Battle>();
  // Pushed before battle_enter, so it lies under the base depth; popping 31 at the end shows
  // playback took nothing below it.
  PUSHDW(31);  // a value below the battle's base
  battle_enter(*b, 0);
  at(0).self_bequesting = -1;
  X(at(0), at(0).pos.x + 9);
  generate(0, {4});
  // Just a wait and its operand, from the delay of 2: two ticks pass and the third finds the
  // script empty.
  ASSERT_EQ(STACKPOS() - battle_run.bstack_depth_at_init, 2);
  EXPECT_EQ(bat().caption_time, 16383 + 0);
  tick();
  tick();
  EXPECT_EQ(bat().atk.id, 0);
  tick();
  EXPECT_EQ(bat().atk.id, -1);
  EXPECT_EQ(bat().atk.was_id, -1);
  EXPECT_EQ(bat().caption_time, 0) << "a caption for the whole attack ends with it";
  EXPECT_EQ(at(0).self_bequesting, 0);
  EXPECT_EQ(X(at(0)), at(0).pos.x);
  EXPECT_EQ(STACKPOS(), battle_run.bstack_depth_at_init);
  battle_exit(*b, 0);
  // The battle is already left, so TearDown must not leave it again.
  entered_ = false;
  EXPECT_EQ(POPDW(), 31);
}

TEST_F(AnimPlaybackTest, ASkipWithoutLandingPointIsABug) {
  bat().anim_targets = {4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // No health and not visible: the only target counts as gone, so the skip is taken.
  at(4).stat.cur[0] = 0;
  at(4).vis = 0;
  load([] {
    ANIM_SKIP_AHEAD_IF_TARGETLESS();
    ANIM_SETPOS(12, 5, 5, 0);
    ANIM_WAIT(3);
    PUSHDW(animSKIP_TO_HERE);  // without its markers
    PUSHDW(7);
  });
  LogWatch log;
  tick();
  EXPECT_EQ(X(at(12)), 0) << "the ops after the skip were dropped";
  EXPECT_EQ(bat().atk.id, -1);
  EXPECT_NE(log.text().find("anim_skip_ahead_if_targetless: couldn't find point to skip to"), std::string::npos);
}

TEST_F(AnimPlaybackTest, AccessorsReachTheSlices) {
  BattleSprite& enemy = at(4);
  SIZE(enemy) = XYPair{30, 40};
  POS(enemy) += XYPair{2, -1};
  EXPECT_EQ(enemy.sl->Width, 30);
  EXPECT_EQ(enemy.sl->Height, 40);
  EXPECT_EQ(XYPair(POS(enemy)).x, enemy.pos.x + 2);
  EXPECT_EQ(Y(enemy), enemy.pos.y - 1);
  enemy.appear_style = 4;  // the default length is the larger side / 5
  enemy.appear_ticks = 0;
  // The larger side is 40, and 40 / 5 = 8.
  EXPECT_EQ(APPEARTIME(enemy), 8);
  FRAME(at(12), 2);
  FRAME(at(12), -1);  // no change
  EXPECT_EQ(FRAME(at(12)), 2);
}

// Hit rounds show the attack sprite once each; a target that dies (and has
// faded out) in the first round drops the rest, and the hero still walks back.
TEST_F(AnimPlaybackTest, AllTargetsDeadSkipsToTheRetreat) {
  struct Case {
    int32_t enemy_hp, rounds_shown;
  };
  for (const Case c : {Case{100, 3}, Case{1, 1}}) {
    SCOPED_TRACE(c.enemy_hp);
    battle_exit(*b, 0);
    b = std::make_unique<Battle>();
    write_attacks({animtest::attack_record(plain_attack(0, 0, 3))});
    battle_enter(*b, 0);
    at(4).stat.cur[0] = c.enemy_hp;
    // A one-tick death lets the target vanish before the second round begins.
    at(4).death_ticks = 1;
    generate(0, {4});
    ASSERT_EQ(bat().anim_ready, -1);
    int32_t shown = 0, was_visible = 0, left_pos = 0;
    for (int32_t t = 0; t < 200 && bat().atk.id >= 0; ++t) {
      tick();
      // Counts changes from hidden to visible, not visible ticks, so each round adds one however
      // long it shows.
      if (at(12).vis && !was_visible) ++shown;
      was_visible = at(12).vis;
      // Stays set once the hero has been left of his place, since he is back there by the end.
      left_pos |= X(at(0)) < at(0).pos.x;
    }
    EXPECT_EQ(bat().atk.id, -1);
    EXPECT_EQ(shown, c.rounds_shown);
    EXPECT_TRUE(left_pos) << "the hero stepped forward";
    EXPECT_EQ(X(at(0)), at(0).pos.x);
    EXPECT_EQ(at(0).walk, 0);
    EXPECT_EQ(FRAME(at(4)), 0);
    EXPECT_EQ(STACKPOS(), battle_run.bstack_depth_at_init);
  }
}

}  // namespace

namespace {

TEST(BattleSpriteAccessorsTest, ASpriteWithoutSlicesReadsZeroAndKeepsNothing) {
  BattleSprite none;
  X(none, 5);
  Z(none, 7);
  FRAME(none, 2);
  EXPECT_EQ(X(none), 0);
  EXPECT_EQ(Z(none), 0);
  EXPECT_EQ(FRAME(none), 0);
  POS(none) = XYPair{3, 4};  // the spare pair takes it, no sprite does
  EXPECT_EQ(X(none), 0);
  none.death_style = 0;
  none.death_ticks = 6;
  // A nonzero tick count is used as it stands; only 0 falls back to a length derived from the
  // size.
  EXPECT_EQ(DEATHTIME(none), 6);
  none.death_ticks = 0;
  EXPECT_EQ(DEATHTIME(none), 0) << "the default for a size of 0";
}

}  // namespace
