// The animation player: a sprite set paired with one running animation, advanced
// one animation tick at a time (the tick length is SET_ANIMATION_FRAMERATE's).
#pragma once

#include "util/util.h"

#include <cstdint>

struct Animation;
struct Frame;
struct SPRITESET;

struct AnimatedSprite {
  SPRITESET* spriteset = nullptr;  // one counted reference; null when the load failed
  int32_t frame = 0;               // index in the sprite set's frame array
  Animation* anim = nullptr;       // the running animation (owned by spriteset), or null
  int32_t step = 0;                // index of the current op
  int32_t wait = 0;                // ticks already spent in the current wait op
  int32_t loops = 0;  // < 0 forever; 0 once, but forever at a "repeat"; 1 once; n passes
  int32_t guard = 0;  // restarts left without a wait between them
  XYPair offset{};    // drawing offset, changed by the offset ops

  AnimatedSprite(int32_t sprtype, int32_t record);
  explicit AnimatedSprite(SPRITESET* sprset);
  ~AnimatedSprite();
  AnimatedSprite(const AnimatedSprite&) = delete;
  AnimatedSprite& operator=(const AnimatedSprite&) = delete;
};

// name: "name" or "name variant". An unknown name leaves no animation running.
void START_ANIMATION(AnimatedSprite& as, const std::string& name, int32_t loopcount = 0);
// One tick: runs ops until the next wait starts or the animation ends. False
// when nothing runs or an error stopped it.
bool ANIMATE(AnimatedSprite& as);
// One op.
bool ANIMATE_STEP(AnimatedSprite& as);
// Null without a sprite set or with frame out of range.
Frame* CUR_FRAME(const AnimatedSprite& as);
// Ends the current wait at once and runs on: the wait's milliseconds, -1 when
// the current op is not a wait, -2 when nothing runs or it stopped with an error.
int32_t SKIP_WAIT(AnimatedSprite& as);
