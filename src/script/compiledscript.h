// The compiled form of a script: its node tree translated once, when it is
// first wanted (see LOADSCRIPT), into register code over the script's frame,
// the globals and a register file that holds the values the tree walker
// would keep on the script stack. It runs between the points where something outside the
// loop may look (commands, script calls, errors, the occasional check that
// fires, the end of the script); at each of them it writes the walker's
// state (the record's ptr, curargn and depth, the stack, the last value)
// exactly as the walker would have it there, and the walker goes on (after a
// command it ran that returned with nothing changed, it goes on itself).
#pragma once

#include <cstdint>
#include <memory>

struct ScriptData;
struct OldScriptState;
struct CompiledScript;

struct CompiledScriptDeleter {
  void operator()(CompiledScript* cs) const;
};
using CompiledScriptPtr = std::unique_ptr<CompiledScript, CompiledScriptDeleter>;

// Calls of the occasional check per look at the clock (the walker's loop
// counts back edges the same way).
inline constexpr int32_t interpreter_check_every = 250;

// Whether the occasional check would look at the keys now (the clock is past
// its next time); until then it changes nothing.
bool occasional_check_due();

// Translates the script's code; null when the translator can't prove it well
// formed or meets what it doesn't handle (the walker runs it then).
CompiledScriptPtr translate_script(const ScriptData& script);

// The memory a compiled form holds, in code words.
int32_t compiled_form_words(const CompiledScript& cs);

// Test and benchmark seam: the compiled form's switches and what it counts;
// back to these values with the game's script state (reset_script_game).
struct CompiledFormSeam {
  bool enabled = true;           // false leaves every script to the walker
  bool everywhere = false;       // also runs scripts without loops or calls
  int64_t direct_calls = 0;      // callees the compiled form pushed and ran without the walker
  int64_t commands_gone_on = 0;  // commands the compiled form ran and went on after
};
extern CompiledFormSeam compiled_form_seam;

// Runs the compiled form of st's script from where the walker stands: the
// start of the root (at_start), just after a command or script call that
// returned (state streturn) or as it enters a loop. False when no entry point matches the walker's
// state (nothing changed); true when it ran, with the walker's state rebuilt
// where it stopped. counter is the occasional check's call count; check is
// the check itself (true: stop), called with the walker's state written, and
// only when occasional_check_due() says it would look.
bool run_compiled(CompiledScript& cs, OldScriptState& st, bool at_start, int32_t& counter, bool checks,
                  bool (*check)());
