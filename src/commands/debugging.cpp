// Script debugging commands: trace lines in the debug log, the assertion's
// check, script errors raised by scripts, script names, slice tree dumps,
// test checkpoints and opening the script debugger.
#include "commands/commands.h"

#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "os/debug.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/slicehandles.h"
#include "script/debugger.h"
#include "script/validators.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/plotstr.h"

#include <string>

namespace {

void trace(int32_t) {
  if (!VALID_PLOTSTR(script_game.retvals[0], 4)) return;
  DEBUG("TRACE: " + state_play.plotstr[script_game.retvals[0]].str);
}

// Pairs of (text of an expression, its value).
void tracevalue(int32_t) {
  const int32_t count = script_command_argc();
  std::string text;
  for (int32_t i = 0; i < count; i++) {
    if (i % 2 == 0) {
      if (i != 0) text += ", ";
      text += SCRIPT_STRING_CONSTANT(script_play.nowscript, script_game.retvals[i]) + " = ";
    } else {
      text += std::to_string(script_game.retvals[i]);
    }
  }
  DEBUG("TRACE: " + text);
}

void checkpoint(int32_t) {
  if (state_run.autotest_mode) WRITE_CHECKPOINT();
  else DEBUG("_checkpoint ignored");
}

void scripterror(int32_t) {
  if (script_game.retvals[0] == -1) {
    SCRIPTERR("(Triggered with \"scripterror\", no message)", 5);
    return;
  }
  if (!VALID_PLOTSTR(script_game.retvals[0], 5)) return;
  const bool raw = script_command_argc() > 1 && script_game.retvals[1] != 0;
  const std::string& text = state_play.plotstr[script_game.retvals[0]].str;
  SCRIPTERR(raw ? text : "(Triggered with \"scripterror\"):\n" + text, 5);
}

void getscriptname(int32_t) {
  if (!VALID_PLOTSTR(script_game.retvals[0], 5)) return;
  const std::string name = SCRIPTNAME(script_game.retvals[1]);
  if (!name.empty() && name[0] == '[') {
    SCRIPTERR("getscriptname: invalid script ID " + std::to_string(script_game.retvals[1]), 5);
    return;
  }
  state_play.plotstr[script_game.retvals[0]].str = name;
}

void dumpslicetree(int32_t) {
  if (script_game.retvals[0] == 0) {
    SLICEDEBUGDUMPTREE(state_game.SliceTable.Root, 0);
    return;
  }
  if (!VALID_PLOTSLICE(script_game.retvals[0], 5)) return;
  // The slice and what lies under it, not the siblings after it (which the
  // dump follows): they are hidden for the dump's length.
  Slice* sl = plotslices_entry(script_game.retvals[0]);
  Slice* const next = sl->NextSibling;
  sl->NextSibling = nullptr;
  SLICEDEBUGDUMPTREE(sl, 0);
  sl->NextSibling = next;
}

// 1 when the values differ and the message was stored; the script raises
// the error itself.
void assertequal(int32_t) {
  script_game.script_return_value = 0;
  if (script_game.retvals[0] == script_game.retvals[1]) return;
  if (!BOUND_ARG(script_game.retvals[2], 0, kPlotStrings - 1, "string ID", "assert expression string", 4)) return;
  state_play.plotstr[script_game.retvals[2]].str =
      SCRIPT_STRING_CONSTANT(script_play.nowscript, script_game.retvals[3]) + " [actual values were " +
      std::to_string(script_game.retvals[0]) + " == " + std::to_string(script_game.retvals[1]) + "]";
  script_game.script_return_value = 1;
}

void scriptdebugger(int32_t) { SCRIPT_DEBUGGER_COMMAND(); }

}  // namespace

void install_debugging_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {232, &trace},         {466, &tracevalue},    {516, &checkpoint},  {566, &scripterror},
      {567, &getscriptname}, {605, &dumpslicetree}, {659, &assertequal}, {714, &scriptdebugger},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
