/*
 * Plays short op lists on a small sprite set and checks, tick by tick, which frame or offset
 * results and when playing stops. Animations are added to the set under a name, and
 * START_ANIMATION finds them by that name, so they must exist before an AnimatedSprite is started.
 * Each later ANIMATE call is one tick: it runs ops until a wait holds it and returns false once
 * nothing is playing. The tick length set in SetUp decides how many ticks a wait lasts.
 */
#include "sprites/animplayer.h"

#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "sprites/spriteset.h"
#include "support/spritefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sprite set of three 2x2 frames with ids 0, 1 and 5, animations made by the
// tests, and a 55 ms animation tick.
class AnimPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    SET_ANIMATION_FRAMERATE(55);
    Frame* frames = frames_from_pixels(2, 2, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
    // The ids 0, 1, 5 leave a gap, so an index and an id differ for the last frame.
    frames[2].frameid = 5;
    sprset = SPRITESET_FOR_FRAME(frames);
  }
  void TearDown() override {
    SPRITESET_UNLOAD(sprset);
  }
  Animation* anim(const std::string& name, const std::vector<AnimationOp>& ops) {
    Animation* a = NEW_ANIMATION(sprset, name);
    for (const AnimationOp& op : ops) APPEND(a, op.type, op.arg1, op.arg2);
    return a;
  }
  // frame after each of n ticks, -1 for a tick that returned false.
  static std::vector<int32_t> ticks(AnimatedSprite& as, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; i++) out.push_back(ANIMATE(as) ? as.frame : -1);
    return out;
  }
  SPRITESET* sprset = nullptr;
};

const std::vector<AnimationOp> kWalk = {
    {animOpFrame, 0, 0}, {animOpWait, 110, 0}, {animOpFrame, 1, 0}, {animOpWait, 110, 0}};

TEST_F(AnimPlayerTest, TicksAndMillisecondsConvertAtTheTickLength) {
  // Division rounds down with a floor of one tick: 100 / 55 gives 1, 110 / 55 gives 2, and 0 or
  // -30 still give 1.
  EXPECT_EQ(MS_TO_FRAMES(0), 1);
  EXPECT_EQ(MS_TO_FRAMES(54), 1);
  EXPECT_EQ(MS_TO_FRAMES(100), 1);
  EXPECT_EQ(MS_TO_FRAMES(110), 2);
  EXPECT_EQ(MS_TO_FRAMES(-30), 1);
  EXPECT_EQ(FRAMES_TO_MS(3), 165);
}

TEST_F(AnimPlayerTest, LoopCountsDecideWhenTheWalkEnds) {
  anim("walk", kWalk);
  {
    AnimatedSprite as(sprset);
    START_ANIMATION(as, "walk", -1);
    // Each 110 ms wait lasts two ticks, so a pass takes four and tick 5 is back on frame 0.
    EXPECT_EQ(ticks(as, 6), (std::vector<int32_t>{0, 0, 1, 1, 0, 0}));
    EXPECT_NE(as.anim, nullptr);
  }
  {
    // Played once: ends on tick 5 (true), keeps frame 1, then reports idle.
    AnimatedSprite as(sprset);
    START_ANIMATION(as, "walk", 1);
    EXPECT_EQ(ticks(as, 6), (std::vector<int32_t>{0, 0, 1, 1, 1, -1}));
    EXPECT_EQ(as.anim, nullptr);
    EXPECT_EQ(as.frame, 1);
  }
  {
    // Two passes.
    AnimatedSprite as(sprset);
    START_ANIMATION(as, "walk", 2);
    // Two passes fill eight ticks. Tick 9 finds no pass left and still returns true; tick 10 is
    // idle.
    EXPECT_EQ(ticks(as, 10), (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 1, 1, 1, -1}));
  }
}

TEST_F(AnimPlayerTest, RepeatOpsAndOffsets) {
  anim("bob", {{animOpSetOffset, 3, 4}, {animOpWait, 0, 0}, {animOpAddOffset, 1, -1},
               {animOpWait, 0, 0}, {animOpRepeat, 0, 0}});
  struct Case {
    int32_t loops;
    // The offset is 3 after the first wait and 3 + 1 = 4 after the second. A count of 0 repeats
    // without end, and SetOffset resets x on every pass, so it does not drift.
    std::vector<int32_t> offset_x;  // after each tick; -1: ANIMATE false
  } cases[] = {{0, {3, 4, 3, 4, 3}}, {1, {3, 4, 4, -1, -1}}, {3, {3, 4, 3, 4, 3, 4, 4, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loops);
    AnimatedSprite as(sprset);
    START_ANIMATION(as, "bob", c.loops);
    std::vector<int32_t> got;
    for (size_t i = 0; i < c.offset_x.size(); i++) got.push_back(ANIMATE(as) ? as.offset.x : -1);
    EXPECT_EQ(got, c.offset_x);
  }
}

TEST_F(AnimPlayerTest, MissingFrameIdsShowTheNearestLowerOne) {
  anim("jump", {{animOpFrame, 4, 0}, {animOpWait, 0, 0}, {animOpFrame, 9, 0}, {animOpWait, 0, 0}});
  AnimatedSprite as(sprset);
  START_ANIMATION(as, "jump", 1);
  // Id 4 falls back to id 1 at index 1, and id 9 to id 5 at index 2. The frame field holds the
  // index, not the id.
  EXPECT_EQ(ticks(as, 2), (std::vector<int32_t>{1, 2}));
  ASSERT_NE(CUR_FRAME(as), nullptr);
  EXPECT_EQ(CUR_FRAME(as)->image[0], 3);
  as.frame = NUM_FRAMES(sprset);
  EXPECT_EQ(CUR_FRAME(as), nullptr);
  as.frame = -1;
  EXPECT_EQ(CUR_FRAME(as), nullptr);
}

TEST_F(AnimPlayerTest, ErrorsStopTheAnimation) {
  // Without a wait an endless loop would never leave a single tick.
  anim("spin", {{animOpFrame, 0, 0}, {animOpFrame, 1, 0}});
  anim("broken", {{animOpFrame, 1, 0}, {17, 0, 0}});
  AnimatedSprite as(sprset);
  {
    LogWatch log;
    START_ANIMATION(as, "spin", -1);
    EXPECT_FALSE(ANIMATE(as));
    EXPECT_TRUE(log.has("animation 'spin' got stuck in an infinite loop"));
    EXPECT_EQ(as.anim, nullptr);
  }
  {
    LogWatch log;
    START_ANIMATION(as, "broken", -1);
    EXPECT_FALSE(ANIMATE(as));
    EXPECT_TRUE(log.has("bad animation opcode 17 in 'broken'"));
    // Ops ahead of the bad one have already taken effect, so frame 1 stays.
    EXPECT_EQ(as.frame, 1);
    EXPECT_FALSE(ANIMATE(as));
  }
  START_ANIMATION(as, "nosuch", -1);
  EXPECT_EQ(as.anim, nullptr);
  EXPECT_FALSE(ANIMATE(as));
  EXPECT_EQ(SKIP_WAIT(as), -2);
}

TEST_F(AnimPlayerTest, SkipWaitEndsTheWaitAndRunsOn) {
  anim("walk", kWalk);
  AnimatedSprite as(sprset);
  START_ANIMATION(as, "walk", -1);
  ASSERT_TRUE(ANIMATE(as));  // resting on the first wait
  EXPECT_EQ(as.frame, 0);
  EXPECT_EQ(SKIP_WAIT(as), 110);
  EXPECT_EQ(as.frame, 1);
  // The skip leaves the wait at step 1, runs the frame op at step 2 and rests on the next wait.
  EXPECT_EQ(as.step, 3);
  // Not on a wait: nothing changes.
  as.step = 2;
  EXPECT_EQ(SKIP_WAIT(as), -1);
  // Step 9 is past the four ops; it gives the same -1 as a step on a frame op, while an idle
  // sprite gives -2.
  as.step = 9;
  EXPECT_EQ(SKIP_WAIT(as), -1);
  EXPECT_EQ(as.step, 9);
}

TEST_F(AnimPlayerTest, TheRecordHoldsOneReferenceToTheSet) {
  const int32_t before = sprset->frames->refcount;
  {
    AnimatedSprite as(sprset);
    EXPECT_EQ(sprset->frames->refcount, before + 1);
  }
  EXPECT_EQ(sprset->frames->refcount, before);
}

}  // namespace
