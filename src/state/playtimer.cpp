/*
 * Keeps play time by the engine clock and script timers by game ticks; the two don't affect each
 * other. PLAYTIMER compares the clock with state_run.last_counted and carries seconds up to days
 * in gen. DOTIMER treats each call as one tick, and its mode decides which timers take part. A
 * timer that runs out keeps a negative speed, which stops it and is what DOTIMERBATTLE looks for.
 */
#include "state/playtimer.h"

#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/pacing.h"
#include "image/bmp.h"
#include "os/paths.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "state/tempfiles.h"
#include "util/strings.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kMaxPlayDays = 32767;
constexpr int32_t kSuspendTimersBit = 11;  // gen(44)

}  // namespace

void WRITE_CHECKPOINT() {
  char stem[32];
  // The remainder keeps the number to five digits, so counter 100000 writes checkpoint00000 again.
  std::snprintf(stem, sizeof stem, "checkpoint%05d", state_run.checkpoint_counter % 100000);
  BMP_SCREENSHOT(ABSOLUTE_WITH_ORIG_PATH(stem, false));
  state_run.checkpoint_counter++;
}

namespace {

void show_time_left(const PlotTimer& t) {
  if (t.st >= 1 && t.st <= kPlotStrings) state_play.plotstr[t.st - 1].str = SECONDS2STR(t.count, " %m: %S");
}

// One word of PLAYTIME: "1 day ", "3 days ", or nothing.
std::string time_part(int32_t n, int32_t singular_id, const char* singular, int32_t plural_id, const char* plural) {
  if (n == 1) return "1 " + READGLOBALSTRING(singular_id, singular, 10) + " ";
  if (n > 1) return std::to_string(n) + " " + READGLOBALSTRING(plural_id, plural, 10) + " ";
  return "";
}

}  // namespace


void PLAYTIMER() {
  double now1 = TIMER();
  double now2 = TIMER();
  if (now1 >= state_run.last_counted + 1.0 || state_run.last_counted - now2 > 3600.0) {
    // Rounding down keeps the count in step with whole seconds: a second counted at 12.3 stores
    // 12, and the next is due at 13.0. After a stall until 17.5 only one second is added and 17 is
    // stored.
    state_run.last_counted = std::floor(TIMER());
    gamedata_game.gen[genPlaySeconds] += 1;
    while (gamedata_game.gen[genPlaySeconds] >= 60) {
      gamedata_game.gen[genPlaySeconds] -= 60;
      gamedata_game.gen[genPlayMinutes] += 1;
    }
    while (gamedata_game.gen[genPlayMinutes] >= 60) {
      gamedata_game.gen[genPlayMinutes] -= 60;
      gamedata_game.gen[genPlayHours] += 1;
      REFRESH_KEEPALIVE_FILE();
    }
    while (gamedata_game.gen[genPlayHours] >= 24) {
      gamedata_game.gen[genPlayHours] -= 24;
      // At the limit the hours still wrap to 0, but the day count stays put.
      if (gamedata_game.gen[genPlayDays] < kMaxPlayDays) gamedata_game.gen[genPlayDays] += 1;
    }
  }
  autosnap_checkpoint();
}

void autosnap_checkpoint() {
  // The interval is tested first because 0, meaning off, can't be a divisor.
  if (state_run.autosnap_interval > 0 && GET_TICKCOUNT() % state_run.autosnap_interval == 0) WRITE_CHECKPOINT();
}

std::string PLAYTIME(int32_t days, int32_t hours, int32_t minutes) {
  return time_part(days, 154, "day", 155, "days") + time_part(hours, 156, "hour", 157, "hours") +
         time_part(minutes, 158, "minute", 159, "minutes");
}

void reset_timers() { state_play.timers.assign(kDefaultTimerCount, PlotTimer{}); }

bool SHOULD_SKIP_THIS_TIMER(int32_t mode, const PlotTimer& timer) {
  if (mode == kTimerModeBattle) return (timer.flags & kTimerInBattle) == 0;
  if (mode == kTimerModeMenu) return (timer.flags & kTimerInMenus) == 0;
  return false;
}

void DOTIMER(int32_t mode) {
  if (READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, kSuspendTimersBit)) return;
  // The index and the size read anew on each pass allow for a table resized by a script. For the
  // same reason t must not be used once TRIGGER_SCRIPT has been called.
  for (size_t i = 0; i < state_play.timers.size(); i++) {
    PlotTimer& t = state_play.timers[i];
    if (t.speed < 1 || SHOULD_SKIP_THIS_TIMER(mode, t)) continue;
    // A script may have cleared the string: show the time again at once.
    if (t.st >= 1 && t.st <= kPlotStrings && state_play.plotstr[t.st - 1].str.empty()) show_time_left(t);
    t.ticks += 1;
    // With speed 3 and count 2, the count becomes 1 on tick 3, 0 on tick 6 and -1 on tick 9. The
    // timer runs out only then, so a time of 0 is still shown for one step.
    if (t.ticks < t.speed) continue;
    t.count -= 1;
    t.ticks = 0;
    if (t.count >= 0) show_time_left(t);
    if (t.count >= 0) continue;

    t.finished_tick = GAMESTATE.script_log.tick;
    // Speed 3 becomes -4, and the same sum turns -4 back into 3. Any running speed gives -2 or
    // less, so the check at the top of the loop skips the timer from now on.
    t.speed = -t.speed - 1;
    if (t.trigger == kTimerTriggerGameOver) {
      FADEOUT(gamedata_run.uilook[uiFadeoutDeath], 500);
      GAMESTATE.gameover = -1;
      return;
    }
    if (t.trigger >= 1) {
      // The arguments are copied first: the script layer may resize the table.
      const bool id_only = !t.has_args;
      std::vector<int32_t> args = t.args;
      int32_t id = static_cast<int32_t>(i);
      game_hooks.TRIGGER_SCRIPT(t.trigger, id_only ? 1 : static_cast<int32_t>(args.size()), false, "timer", "", 0);
      if (id_only) {
        game_hooks.TRIGGER_SCRIPT_ARG(0, id, "id");
      } else {
        for (size_t a = 0; a < args.size(); a++)
          game_hooks.TRIGGER_SCRIPT_ARG(static_cast<int32_t>(a), args[a], "arg");
      }
    }
  }
}

bool DOTIMERBATTLE() {
  // Runs first, so a timer that runs out on this tick ends the battle on this tick.
  DOTIMER(kTimerModeBattle);
  for (const PlotTimer& t : state_play.timers)
    if (t.speed < 0 && (t.flags & kTimerEndsBattle)) return true;
  return false;
}

void reset_playtimer_state() {
  state_run.last_counted = 0.0;
  state_run.autosnap_interval = 0;
  state_run.checkpoint_counter = 0;
  reset_timers();
}
