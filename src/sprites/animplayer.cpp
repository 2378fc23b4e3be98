/*
 * Plays a list of ops on a sprite: START_ANIMATION rewinds the state, and ANIMATE calls
 * ANIMATE_STEP until a wait holds it or the animation ends. The position lives in step and wait,
 * and a null anim means stopped. guard falls with restarts and is refilled by waits, so an
 * animation that loops without waiting is stopped instead of hanging the caller.
 */
#include "sprites/animplayer.h"

#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "os/debug.h"
#include "sprites/spriteset.h"

#include <string>

AnimatedSprite::AnimatedSprite(int32_t sprtype, int32_t record)
    : spriteset(SPRITESET_LOAD(sprtype, record)) {}

// Takes a reference of its own for the destructor to give back; the caller's stays the caller's.
AnimatedSprite::AnimatedSprite(SPRITESET* sprset) : spriteset(sprset) {
  if (spriteset) REFERENCE(spriteset);
}

AnimatedSprite::~AnimatedSprite() { SPRITESET_UNLOAD(spriteset); }

void START_ANIMATION(AnimatedSprite& as, const std::string& name, int32_t loopcount) {
  as.step = 0;
  as.wait = 0;
  as.loops = loopcount;
  as.guard = 10;
  as.anim = as.spriteset ? FIND_ANIMATION(as.spriteset, name) : nullptr;
}

namespace {

void restart(AnimatedSprite& as) {
  as.step = 0;
  as.guard -= 1;
}

}  // namespace

bool ANIMATE_STEP(AnimatedSprite& as) {
  if (!as.anim) return false;
  if (as.step >= (int32_t)as.anim->ops.size()) {
    DEBUGINFO("anim done");
    as.guard -= 1;
    if (as.loops == 0 || as.loops == 1) {
      as.anim = nullptr;
      return true;
    }
    if (as.loops > 1) as.loops -= 1;
    as.step = 0;
    // An empty op list has no step 0 to read below.
    if (as.anim->ops.empty()) {
      as.anim = nullptr;
      return true;
    }
  }
  const AnimationOp& op = as.anim->ops[as.step];
  switch (op.type) {
    case animOpWait:
    case animOpWaitMS:
      // For a wait of 3 frames, three ticks return here with wait at 1, 2 and 3; the fourth resets
      // it and runs the next ops at once.
      as.wait += 1;
      if (as.wait <= MS_TO_FRAMES(op.arg1)) {
        as.guard = 10;
        return true;
      }
      as.wait = 0;
      break;
    case animOpFrame:
      as.frame = as.spriteset ? FRAMEID_TO_FRAME(as.spriteset->frames, op.arg1, false) : 0;
      break;
    case animOpRepeat:
      if (as.loops <= 0) {
        restart(as);
        return true;
      }
      // loops 2 gives two passes: the first repeat leaves 1 and restarts, the second reaches 0 and
      // stops.
      as.loops -= 1;
      if (as.loops == 0) {
        as.anim = nullptr;
        return true;
      }
      restart(as);
      return true;
    case animOpSetOffset: as.offset = {op.arg1, op.arg2}; break;
    case animOpAddOffset:
      as.offset.x += op.arg1;
      as.offset.y += op.arg2;
      break;
    default:
      DEBUG("bad animation opcode " + std::to_string(op.type) + " in '" + as.anim->name + "'");
      as.anim = nullptr;
      return false;
  }
  as.step += 1;
  return true;
}

bool ANIMATE(AnimatedSprite& as) {
  if (!as.anim) return false;
  while (as.anim) {
    if (as.guard < 1) {
      DEBUG("animation '" + as.anim->name + "' got stuck in an infinite loop");
      as.anim = nullptr;
      return false;
    }
    if (!ANIMATE_STEP(as)) return false;
    if (as.wait > 0) return true;
  }
  return true;
}

Frame* CUR_FRAME(const AnimatedSprite& as) {
  if (!as.spriteset || as.frame < 0 || as.frame >= NUM_FRAMES(as.spriteset)) return nullptr;
  return &as.spriteset->frames[as.frame];
}

int32_t SKIP_WAIT(AnimatedSprite& as) {
  if (!as.anim) return -2;
  if (as.step < 0 || as.step >= (int32_t)as.anim->ops.size()) return -1;
  const AnimationOp op = as.anim->ops[as.step];
  if (op.type != animOpWait && op.type != animOpWaitMS) return -1;
  // The next step's increment now exceeds the limit, which ends the wait.
  as.wait = MS_TO_FRAMES(op.arg1);
  return ANIMATE(as) ? op.arg1 : -2;
}
