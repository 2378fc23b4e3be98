// A compiled script lump loaded with its code: a record that loads must hold
// the header's fields within their limits and a root do block inside its
// code, and every string constant it is asked for must come from inside the
// code words. Reports go to the log; none may open the error dialog.
//
// Then a bounded run: the script starts as a fibre and runs until it waits
// or ends. Loops are bounded by the occasional check: the interpreter's clock
// moves a second per look and a key is always held, so the second check
// interrupts and the interrupt ends all scripts. A script that calls scripts
// runs only when its tree (no node reached twice) holds one call node and no
// runscriptbyid: the calls then form one chain, ended by the limit of running
// scripts, while two calls a level would double the work per level. The run
// is made twice, by the tree walker
// alone and with the compiled form the loader made, and what each leaves
// (globals, heap, reports, records, stack) must be the same. Every script is
// translated and run compiled, those without loops or calls too (which the
// game leaves to the walker), so the translator sees them all.
#include "fuzzsupport.h"
#include "scriptrig.h"

#include "formats/basereset.h"
#include "gfx/backendtable.h"
#include "input/keys.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "script/compiledscript.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/interrupt.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scripting.h"
#include "script/scriptstate.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int32_t kId = 5;
constexpr int32_t kRunScriptById = 176;

void check(bool ok, const std::string& what) {
  if (!ok) fuzz::finding(what);
}

void no_dialog(const std::string&, int32_t) {}

std::vector<std::pair<int32_t, std::string>> reports;
void record_report(const std::string& text, int32_t level) { reports.emplace_back(level, text); }


// Whether a bounded run can't promise to end: the nodes reachable from the
// root (those inside the code) call scripts more than once a level.
bool calls_unbounded(const ScriptData& script) {
  std::vector<char> seen(static_cast<size_t>(script.size), 0);
  std::vector<int32_t> todo = {0};
  int32_t calls = 0;
  bool shared = false;
  while (!todo.empty()) {
    const int32_t at = todo.back();
    todo.pop_back();
    if (at < 0 || int64_t{at} + 3 > script.size) continue;
    if (seen[at]) {
      shared = true;
      continue;
    }
    seen[at] = 1;
    const int32_t* node = &script.code[at];
    if (node[0] == tyfunct && node[1] == kRunScriptById) return true;
    if (node[0] == tyscript) ++calls;
    if (node[0] == tynumber || node[0] == tyglobal || node[0] == tylocal || node[0] == tynonlocal) continue;
    if (node[2] < 0 || int64_t{at} + 3 + node[2] > script.size) continue;
    for (int32_t i = 0; i < node[2]; ++i) todo.push_back(node[3 + i]);
  }
  return calls > 1 || (calls == 1 && shared);
}

// What a run leaves: globals, heap, reports, the records and the stack.
std::vector<int64_t> outcome() {
  std::vector<int64_t> o(script_play.script_globals, script_play.script_globals + max_global_id + 1);
  o.insert(o.end(), script_play.script_heap, script_play.script_heap + script_heap_last + 1);
  o.push_back(script_play.nowscript);
  for (int32_t i = 0; i <= script_play.nowscript; ++i) {
    const OldScriptState& st = script_play.scrat[i];
    for (int64_t v : {st.state, st.ptr, st.curargn, st.depth, st.ret}) o.push_back(v);
  }
  o.push_back(script_stack_depth());
  for (int32_t i = 0; i < script_stack_depth(); ++i) o.push_back(script_game.script_stack.bottom[i]);
  o.push_back(script_game.script_return_value);
  // What the cache keeps of the runs.
  o.push_back(script_game.script_use_counter);
  if (const ScriptData* s = SCRIPTCACHE_FIND(kId)) {
    o.push_back(s->refcount);
    o.push_back(s->lastuse);
  }
  return o;
}

std::vector<int64_t> bounded_run(bool compiled) {
  reset_script_engine_state(ResetScope::game);
  compiled_form_seam.enabled = compiled;
  compiled_form_seam.everywhere = true;
  scripterr_dialog_seam = &record_report;
  reports.clear();
  fuzz::script_rig(2.0);  // both runs see every check fire
  RESEED_PRNG(1);         // and draw the same random numbers
  if (RUNSCRIPT(kId, true, false, "fuzz") == 1) EXECUTE_SCRIPT_FIBRES();
  std::vector<int64_t> o = outcome();
  KILLALLSCRIPTS();
  compiled_form_seam.enabled = true;
  scripterr_dialog_seam = &no_dialog;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string run = fuzz::fresh_work_folder({"run"}) + "run/";
  // readglobal and writeglobal, which the compiled form runs in place (the
  // other commands keep the bodies of a program that installed none).
  static const bool installed = INSTALL_SCRIPT_COMMAND(kReadGlobalCommand, nullptr, &readglobal_command) &&
                                INSTALL_SCRIPT_COMMAND(kWriteGlobalCommand, nullptr, &writeglobal_command);
  (void)installed;
  tmpdir = run;
  scripterr_dialog_seam = &no_dialog;
  reset_scriptdata_state();
  compiled_form_seam.everywhere = true;
  fuzz::write_input("work/run/" + std::to_string(kId) + ".wrz", data, size);

  ScriptData* script = LOADSCRIPT(kId, true);
  bool run_it = false;
  if (script) {
    check(script->code != nullptr, "loaded without code");
    check(script->size >= 3 && static_cast<int64_t>(size) >= script->headerlen, "size " + std::to_string(script->size));
    check(script->code[0] == 2 && script->code[1] == 0 && script->code[2] >= 0 &&
              int64_t{script->code[2]} + 3 <= script->size,
          "root is not a do block inside the code");
    check(script->vars >= 0 && script->vars <= kScriptMaxVars, "vars " + std::to_string(script->vars));
    check((script->args >= 0 && script->args <= script->vars) || script->args == kScriptArgsUnknown,
          "args " + std::to_string(script->args));
    check(script->version <= kScriptMaxVersion, "version " + std::to_string(script->version));
    check(script->nestdepth <= max_nestdepth, "nestdepth " + std::to_string(script->nestdepth));
    check(script->strtable >= 0 && script->strtable <= script->size, "string table " + std::to_string(script->strtable));
    // Every offset a command could pass, from the node values in the code.
    for (int32_t i = 0; i < script->size && i < 4096; ++i) {
      const std::string s = SCRIPT_STRING_CONSTANT(*script, script->code[i]);
      check(s.empty() || int64_t{script->strtable} + script->code[i] + (static_cast<int64_t>(s.size()) + 3) / 4 <
                             script->size,
            "string constant from outside the code");
    }
    check(LOADSCRIPT(kId, true) == script, "not cached");
    run_it = !calls_unbounded(*script);
  }
  if (run_it) {
    const std::vector<int64_t> walked = bounded_run(false);
    const auto walker_reports = reports;
    const std::vector<int64_t> compiled = bounded_run(true);
    check(walked == compiled, "the compiled form left another state than the walker");
    check(walker_reports == reports, "the compiled form reported otherwise than the walker");
  }
  reset_scriptdata_state();
  close_lazily_closed_files();
  return 0;
}
