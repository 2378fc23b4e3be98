// Script timers: setting up, stopping and reading the countdowns that the
// game loop's timer step advances (state/playtimer.h), resizing their table
// and giving a timer's script its arguments.
#include "commands/commands.h"

#include <algorithm>
#include <string>

#include "gamedata/texthelpers.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/playtimer.h"
#include "state/plotstr.h"
#include "util/util.h"

namespace {

constexpr int32_t kDefaultTimerSpeed = 18;
constexpr int32_t kMaxTimers = 100000;

bool valid_timer(int32_t id) {
  return BOUND_ARG(id, 0, static_cast<int32_t>(state_play.timers.size()) - 1, "timer ID", nullptr, 4);
}

// settimer: id, count, speed, trigger, string, flags; -1 (any negative count)
// leaves a field as it is.
void settimer(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!valid_timer(id)) return;
  PlotTimer& t = state_play.timers[static_cast<size_t>(id)];
  const int32_t count = script_game.retvals[1], speed = script_game.retvals[2], trigger = script_game.retvals[3],
                string = script_game.retvals[4], flags = script_game.retvals[5];
  if (count >= 0) {
    t.count = count;
    t.ticks = 0;
  }
  if (speed >= 0)
    t.speed = speed;
  else if (speed == -1 && t.speed == 0)
    t.speed = kDefaultTimerSpeed;
  // A new trigger forgets the old trigger's arguments.
  if (trigger != -1 && trigger != t.trigger) {
    t.args.clear();
    t.has_args = false;
    t.trigger = trigger;
  }
  if (string != -1 && VALID_PLOTSTR(string, 4)) t.st = string + 1;
  if (t.st > 0) state_play.plotstr[static_cast<size_t>(t.st - 1)].str = SECONDS2STR(t.count, " %m: %S");
  if (flags != -1) t.flags = flags;
  // A finished timer restarts at the speed it had.
  if (t.speed < -1) t.speed = -t.speed - 1;
}

void stoptimer(int32_t) {
  if (valid_timer(script_game.retvals[0])) state_play.timers[static_cast<size_t>(script_game.retvals[0])].speed = 0;
}

void readtimer(int32_t) {
  if (valid_timer(script_game.retvals[0]))
    script_game.script_return_value = state_play.timers[static_cast<size_t>(script_game.retvals[0])].count;
}

void setnumberoftimers(int32_t) {
  const int32_t n = script_game.retvals[0];
  if (!BOUND_ARG(n, 0, kMaxTimers, "number of timers", nullptr, 5)) return;
  state_play.timers.resize(static_cast<size_t>(std::max(n, 1)));
  if (n == 0) state_play.timers[0] = PlotTimer{};
}

void set_timer_args(int32_t) {
  const int32_t argc = script_command_argc();
  if (argc < 1) {
    SCRIPTERR("set_timer_args needs at least one argument: ID", 5);
    return;
  }
  const int32_t id = script_game.retvals[0];
  if (!valid_timer(id)) return;
  PlotTimer& t = state_play.timers[static_cast<size_t>(id)];
  if (t.trigger < 1) {
    SCRIPTERR("Timer " + std::to_string(id) +
                  " isn't set to trigger a script. Call \"set timer\" before \"set timer args\".",
              5);
    return;
  }
  t.args.assign(script_game.retvals + 1, script_game.retvals + std::min(argc, max_script_args));
  t.has_args = true;
}

}  // namespace

void install_timer_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  constexpr Row kRows[] = {
      {260, &settimer},          {261, &stoptimer},       {262, &readtimer},
      {470, &setnumberoftimers}, {703, &set_timer_args},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
