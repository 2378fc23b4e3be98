/*
 * Turns game events into started scripts, at once when a command raised the event, otherwise
 * through a queue sorted by priority. A trigger takes two steps: TRIGGER_SCRIPT sets up the record
 * and script_play.last_trigger, then TRIGGER_SCRIPT_ARG fills in the arguments through that
 * pointer. The argument calls must therefore come before another trigger is raised or the queue is
 * emptied. RUN_QUEUED_SCRIPTS later hands the records to RUNSCRIPT in queue order and drops them.
 */
#include "script/triggers.h"

#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "input/input.h"
#include "script/fibres.h"
#include "script/scriptstate.h"
#include "script/scriptlog.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "util/report.h"

namespace {

constexpr int32_t kWaitForKeyCommand = 9;
constexpr int32_t kAltScancode = 56;

bool trigger_log_on() { return GAMESTATE.script_log.enabled != 0; }

// The new record goes after the last one whose priority is at most its own.
ScriptFibre* queue_record(ScriptQueue& queue, int32_t priority) {
  // Scanning from the back keeps equal priorities in trigger order: with 0, 5, 5, 9 queued, a new
  // 5 lands at index 3, just before the 9.
  size_t at = queue.size();
  while (at > 0 && queue[at - 1]->priority > priority) at--;
  // The returned pointer stays good across later inserts, because the vector moves the unique_ptrs
  // and not the records. TRIGGER_SCRIPT stores the real priority afterwards.
  return queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<ScriptFibre>())->get();
}

}  // namespace

void TRIGGER_SCRIPT(int32_t id, int32_t argc, bool double_trigger_check, const std::string& trigger_type,
                    const std::string& trigger_loc, ScriptQueue& queue, int32_t priority) {
  if (script_game.insideinterpreter) {
    // A command caused the event: its script runs at once, above the caller.
    const int32_t started = RUNSCRIPT(id, true, double_trigger_check, trigger_type.c_str());
    // Kept for the TRIGGER_SCRIPT_ARG calls that follow: after a failed start they skip
    // SETSCRIPTARG, as no new fibre is there to take the values.
    script_game.trigger_script_failure = started == 1 ? 0 : -1;
    // An immediate trigger needs a record only for the log. TRIGGER_SCRIPT_ARG leaves on the same
    // test, so an older last_trigger is not written to.
    if (!trigger_log_on()) return;
    if (started == 1) {
      script_play.script_calls[script_play.nowscript].watched = -1;
      script_play.scrat[script_play.nowscript].state = sttriggered;
    }
    script_game.immediate_trigger = ScriptFibre{};
    script_play.last_trigger = &script_game.immediate_trigger;
  } else {
    script_play.last_trigger = queue_record(queue, priority);
  }
  ScriptFibre& r = *script_play.last_trigger;
  r.script_id = DECODETRIGGER(id, true);
  r.trigger_type = trigger_type;
  r.log_line = SCRIPTNAME(r.script_id) + "(";
  r.trigger_loc = trigger_loc;
  r.double_trigger_check = double_trigger_check ? -1 : 0;
  r.priority = priority;
  r.argc = argc;
  // With an argc of 40 the record keeps 32, the size of args, and TRIGGER_SCRIPT_ARG then refuses
  // arguments 32 to 39.
  if (argc > kMaxTriggerArgs) {
    showbug("trigger_script: too many args: " + std::to_string(argc));
    r.argc = kMaxTriggerArgs;
  }
}

void TRIGGER_SCRIPT_ARG(int32_t argno, int32_t value, const char* argname) {
  if (script_game.insideinterpreter) {
    if (script_game.trigger_script_failure == 0) SETSCRIPTARG(argno, value);
    if (!trigger_log_on()) return;
  }
  ScriptFibre* r = script_play.last_trigger;
  if (!r) return;  // nothing was triggered since the queue was emptied
  if (argno < 0 || argno >= r->argc) {
    showbug("TRIGGER_SCRIPT_ARG: " + r->trigger_type + " triggering is broken: bad arg num " + std::to_string(argno));
    return;
  }
  r->args[argno] = value;
  if (trigger_log_on()) {
    // Arguments are logged in call order, so they should be set from 0 upwards: x=3 and then y=7
    // give "name(x=3, y=7", with the bracket still open.
    if (argno != 0) r->log_line += ", ";
    if (argname) r->log_line += std::string(argname) + "=";
    r->log_line += std::to_string(value);
  }
}

void RUN_QUEUED_SCRIPT(ScriptFibre& fibre) {
  if (fibre.script_id == 0) return;
  // A result other than 1 drops the record: there is no new fibre to receive its arguments or to
  // be logged.
  if (RUNSCRIPT(fibre.script_id, true, fibre.double_trigger_check != 0, fibre.trigger_type.c_str()) != 1) return;
  for (int32_t i = 0; i < fibre.argc; i++) SETSCRIPTARG(i, fibre.args[i]);
  if (trigger_log_on()) WATCHED_SCRIPT_TRIGGERED(fibre);
}

void RUN_QUEUED_SCRIPTS() {
  // A started script may not trigger anything here (no command runs), so the
  // queue holds still while it is walked.
  for (size_t i = 0; i < script_play.script_queue.size(); i++) RUN_QUEUED_SCRIPT(*script_play.script_queue[i]);
  DEQUEUE_SCRIPTS();
}

void DEQUEUE_SCRIPTS() {
  // last_trigger may point into the queue, so it is cleared too; a late TRIGGER_SCRIPT_ARG then
  // finds null and not a freed record.
  script_play.last_trigger = nullptr;
  script_play.script_queue.clear();
}

void TRIGGER_ONKEYPRESS_SCRIPT() {
  GameState& gs = GAMESTATE;
  bool check_mouse = gs.mouse_is_keypress != 0;
  gs.click_keys = GET_GEN_BOOL("/mouse/click_keys") ? -1 : 0;
  if (gs.click_keys || GET_GEN_BOOL("/mouse/move_hero")) check_mouse = true;
  bool pressed = ANYKEYPRESSED(true, check_mouse, 1) != 0 || KEYVAL(kAltScancode) > 0;
  // nowscript is tested first because a negative value must not be used as an index into
  // script_calls.
  if (script_play.nowscript >= 0 && script_play.script_calls[script_play.nowscript].waiting == 1 &&
      script_play.script_calls[script_play.nowscript].curvalue == kWaitForKeyCommand)
    pressed = false;
  if (!pressed) return;
  const int32_t id = TRIGGER_OR_DEFAULT(state_game.gmap.size() > 15 ? state_game.gmap[15] : 0, gamedata_game.gen[genDefaultKeypressScript]);
  if (id != 0) TRIGGER_SCRIPT(id, 1, true, "on-key", "", script_play.script_queue, 0);
}

