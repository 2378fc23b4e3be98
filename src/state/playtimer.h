// The two clocks of a running game: the play timer, which counts playing time
// into gen (days, hours, minutes, seconds) and drives the -autosnap
// screenshots, and the script timers, countdowns that scripts start and that
// trigger a script, end the game or end a battle when they run out. The
// timer table `timers` is a field of state_game, the play timer's counters
// and `autosnap_interval` fields of state_run (state/staterecords.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Play timer -----------------------------------------------------------------

// Counts at most one second of play time per call, once the engine clock has
// passed the last counted second by 1.0 (or gone back by more than an hour).
// Each full hour completed refreshes the keep-alive file; days stop at 32767.
// Then autosnap_checkpoint().
void PLAYTIMER();
// The next automatic-test checkpoint: the page on screen as "checkpoint" + the
// counter in five digits + ".bmp" in the start folder; the counter goes up.
// The play timer, the script error dialog and script commands share it.
void WRITE_CHECKPOINT();
// Writes a checkpoint when autosnap_interval divides the tick count. Also
// called by the title screen, which counts no play time, so that -autosnap
// shows the title page too.
void autosnap_checkpoint();
// "1 day 2 hours 5 minutes " in the game's words; parts of 0 or less are left
// out, so all zero gives "". The trailing space is kept.
std::string PLAYTIME(int32_t days, int32_t hours, int32_t minutes);

// ---- Script timers ----------------------------------------------------------------

// Timer flags.
inline constexpr int32_t kTimerEndsBattle = 1;   // running out ends a battle
inline constexpr int32_t kTimerInBattle = 2;     // runs during battles
inline constexpr int32_t kTimerInMenus = 4;      // runs while a menu blocks play

// Timer modes of DOTIMER.
inline constexpr int32_t kTimerModeNormal = 0;
inline constexpr int32_t kTimerModeBattle = 1;
inline constexpr int32_t kTimerModeMenu = 2;

// Trigger -2: running out ends the game.
inline constexpr int32_t kTimerTriggerGameOver = -2;

struct PlotTimer {
  int32_t count = 0;  // remaining count
  // Ticks per count step. 0 stopped; 1+ running; negative ran out, holding
  // -old - 1 so a restart recovers the old speed.
  int32_t speed = 0;
  int32_t ticks = 0;    // counted towards the next step
  int32_t trigger = 0;  // script trigger 1+, kTimerTriggerGameOver, or 0/-1 nothing
  // The triggered script's arguments when has_args; without a list the
  // script gets the timer id. A given list may be empty (no arguments).
  std::vector<int32_t> args;
  bool has_args = false;
  int32_t flags = 0;          // kTimer* bits
  int32_t st = 0;             // plot string + 1 showing the time left; 0 none
  int32_t finished_tick = 0;  // GAMESTATE.script_log.tick when it ran out
  bool operator==(const PlotTimer&) const = default;
};

inline constexpr int32_t kDefaultTimerCount = 16;

// The timer table `timers` may be resized by a script command.

// 16 zeroed timers (the game reset's state).
void reset_timers();

// Whether a running timer sits out a tick of mode: in battle unless it has
// kTimerInBattle, under a blocking menu unless it has kTimerInMenus.
bool SHOULD_SKIP_THIS_TIMER(int32_t mode, const PlotTimer& timer);
// Advances every running timer by one tick (nothing while gen(44) bit 11
// suspends timers). A game-over timer running out fades to UI colour 45, sets
// GAMESTATE.gameover and ends the pass; later timers don't advance that tick.
void DOTIMER(int32_t mode);
// DOTIMER in battle mode, then whether any timer has run out (speed < 0) with
// kTimerEndsBattle: one that was never restarted ends every later battle too.
bool DOTIMERBATTLE();

// Back to the state at program load (the last counted second, the timers,
// autosnap off). For tests sharing a process.
void reset_playtimer_state();

#include "state/staterecords.h"  // timers, autosnap_interval: needs the types above
