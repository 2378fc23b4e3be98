// Frame pacing: every screen loop runs in ticks of a given length (SETWAIT starts
// one, DOWAIT sleeps until its deadline), with a speed multiplier, a slower
// "flag" deadline, the tick counter and the animation-frame conversions.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Links to other modules. Times come from the one clock (TIMER, util/clock.h);
// tests install a simulated one whose sleep here advances it.

struct PacingHooks {
  void (*sleep_ms)(int32_t ms);  // sleeps the calling thread for ms milliseconds
  // Duration text of the game-data layer; the default knows only %h, %M, %S and %%.
  std::string (*SECONDS2STR)(int32_t seconds, const std::string& format);
};
extern PacingHooks pacing_hooks;
extern const PacingHooks default_pacing_hooks;

// ---------------------------------------------------------------------------
// State. Times are TIMER seconds, tick lengths milliseconds.

extern double waittime;          // deadline of the current tick
extern double flagtime;          // the flag deadline
extern bool speedcontrol;        // false: ticks don't wait (-runfast)
extern double speed_multiplier;  // tick lengths are divided by it; 1.0 normally
extern double requested_fps;     // 1000 / effective tick length; read by frame skipping
extern int32_t tickcount;        // DOWAIT calls since start
extern int32_t dowait_parity;    // 0 and 1 alternately, flipped by DOWAIT
extern int32_t animation_ms;     // milliseconds per animation frame, 16..200

// ---------------------------------------------------------------------------
// Ticks

// Starts a tick of ms milliseconds. The deadline advances by one tick from the
// previous deadline, kept within 0.5 to 1.5 ticks from now. flagms > 0 is the
// interval of the flag deadline; otherwise it follows the ticks.
void SETWAIT(double ms, double flagms = 0);
// Sleeps until the tick's deadline in slices of 1 to 5 ms, letting the backend
// process events between them. True when the flag deadline has passed.
bool DOWAIT();
// Seconds left until the deadline; negative once it has passed.
double SETWAIT_TIME_REMAINING();
int32_t GET_TICKCOUNT();

// ---------------------------------------------------------------------------
// Animation frames

// animation_ms = ms bounded to 16..200.
void SET_ANIMATION_FRAMERATE(int32_t ms);
// Whole animation frames in ms, at least 1.
int32_t MS_TO_FRAMES(int32_t ms);
int32_t FRAMES_TO_MS(int32_t frames);
// "h:MM:SS" of ms rounded to whole seconds (halves to even).
std::string MS_TO_STRING(int32_t ms);

// Back to the state at program load, hooks included; for tests sharing a process.
void reset_pacing_state();
