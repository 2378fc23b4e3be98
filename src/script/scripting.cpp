/*
 * Joins the script engine to the game shell: it loads scripts, steps them once per call of
 * RUN_SCRIPTS, and fills the hook tables through which lower layers reach the engine.
 */
#include "script/scripting.h"

#include "os/debug.h"
#include "script/fibres.h"
#include "script/embedtext.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scriptlog.h"
#include "script/scripterr.h"
#include "script/scriptrecords.h"
#include "script/triggers.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/mapstate.h"

void LOAD_GAME_SCRIPTS() {
  LOAD_WRP();
  RESETINTERPRETER();
}

void RUN_SCRIPTS() {
  // Queued triggers are handled before the fibres execute, and the log's tick line comes last so
  // that it reports where the scripts stand after this step.
  RUN_QUEUED_SCRIPTS();
  EXECUTE_SCRIPT_FIBRES();
  if (GAMESTATE.script_log.enabled) SCRIPT_LOG_TICK();
}

void INSTALL_SCRIPT_HOOKS() {
  INSTALL_SCRIPTERR_HOOKS();
  debug_hooks.interpreter_running = [] { return script_game.insideinterpreter; };
  debug_hooks.INTERPRETER_CONTEXT_NAME = &INTERPRETER_CONTEXT_NAME;
  mapstate_hooks.CURRENT_COMMAND_NAME = &CURRENT_COMMAND_NAME;
  // The script timers raise their triggers through the shell's table.
  game_hooks.TRIGGER_SCRIPT = [](int32_t id, int32_t argc, bool double_trigger_check, const std::string& kind,
                                 const std::string& location, int32_t priority) {
    // The hook's signature has no queue parameter, so the lambda supplies the engine's own
    // script_queue.
    TRIGGER_SCRIPT(id, argc, double_trigger_check, kind, location, script_play.script_queue, priority);
  };
  game_hooks.TRIGGER_SCRIPT_ARG = &TRIGGER_SCRIPT_ARG;
  INSTALL_EMBED_HOOKS();
}

void reset_script_engine_state(ResetScope scope) {
  reset_script_game();
  if (scope == ResetScope::process) reset_script_run();
}
