/*
 * Resolves variable ids to storage for the script at nowscript, and walks the stack of script
 * records. A negative id is decoded into a frame depth and an index, which frame_slot turns into a
 * heap slot or an error; any other id indexes the globals directly. Reads and writes go through
 * scrat[nowscript], so a script must be current when they run. Walks down the records stop at a
 * negative state, the border to another fibre.
 */
#include "script/scriptstate.h"

#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "util/report.h"

#include <cstdlib>
#include <cstring>

namespace {

// The heap slot of a frame variable of the running script (depth d, index i),
// or -1 after reporting corrupt code.
int32_t frame_slot(const OldScriptState& st, int32_t depth, int32_t index, const char* what,
                   int32_t id) {
  // The depth is checked before it indexes frames, and the sum is made in 64 bits so that a
  // corrupt base or index can't wrap back into the heap's range.
  if (depth >= 0 && depth <= st.nestdepth) {
    int64_t slot = static_cast<int64_t>(st.frames[depth]) + index;
    if (slot >= 0 && slot <= script_heap_last) return static_cast<int32_t>(slot);
  }
  SCRIPTERR(std::string("Corrupt script: cannot ") + what + " variable id " + std::to_string(id) +
                " (frame " + std::to_string(depth) + ", slot " + std::to_string(index) + ")",
            7);
  if (script_play.nowscript >= 0) script_play.scrat[script_play.nowscript].state = sterror;
  return -1;
}

}  // namespace

int32_t find_parent_record(int32_t index, int32_t parent) {
  // The state is tested before the id, so a suspended record ends the search even if its own id
  // matches.
  for (int32_t i = index - 1; i >= 0; --i) {
    if (script_play.scrat[i].state < 0) break;  // another fibre
    if (script_play.scrat[i].id == parent) return i;
  }
  return -1;
}

std::string OLDSCRIPTSTATE_INIT(int32_t index, ScriptData* script) {
  const char* err = init_script_record(index, script);
  return err ? err : "";
}

int32_t READSCRIPTVAR(int32_t id) {
  if (id < 0) {
    // The NOT undoes nonlocal_variable_id: id -260 gives 259, which is depth 1 (259 >> 8), index 3
    // (259 & 255).
    int32_t d = ~id;
    int32_t slot = frame_slot(script_play.scrat[script_play.nowscript], d >> 8, d & 255, "read", id);
    return slot < 0 ? 0 : script_play.script_heap[slot];
  }
  if (id <= max_global_id) return script_play.script_globals[id];
  SCRIPTERR("Cannot read global " + std::to_string(id) + ". Out of range", 5);
  return 0;
}

void WRITESCRIPTVAR(int32_t id, int32_t value) {
  if (id < 0) {
    int32_t d = ~id;
    int32_t slot = frame_slot(script_play.scrat[script_play.nowscript], d >> 8, d & 255, "write", id);
    if (slot >= 0) script_play.script_heap[slot] = value;
    return;
  }
  if (id <= max_global_id) {
    script_play.script_globals[id] = value;
    return;
  }
  SCRIPTERR("Cannot write global " + std::to_string(id) + ". Out of range", 5);
}

void SETSCRIPTARG(int32_t n, int32_t value) {
  const OldScriptState& st = script_play.scrat[script_play.nowscript];
  if (n < 0 || !st.scr || n >= st.scr->args) return;
  // An old header's args (999) can reach past the script's own slots: stay in the heap.
  int64_t slot = static_cast<int64_t>(st.frames[0]) + n;
  if (slot > script_heap_last) return;
  script_play.script_heap[slot] = value;
}

int32_t ANCESTOR_SCRIPT_ID(int32_t index, int32_t generations) {
  // Every record passed must belong to this fibre, not just the last: index 5 with 2 generations
  // checks records 4 and 3, then gives the id of 3. With 0 generations nothing is checked here and
  // the record's own id comes back.
  for (int32_t i = index - 1; i >= index - generations; --i) {
    if (i < 0 || script_play.scrat[i].state < 0) return 0;
  }
  if (index - generations < 0 || index - generations > script_records) return 0;
  return script_play.scrat[index - generations].id;
}

int32_t script_stack_depth() {
  return script_game.script_stack.bottom
             ? static_cast<int32_t>(script_game.script_stack.position - script_game.script_stack.bottom)
             : 0;
}

void set_script_stack_depth(int32_t n) {
  if (!script_game.script_stack.bottom) return;
  SETSTACKPOSITION(script_game.script_stack, n);
}

void CLEAR_SCRIPT_GLOBALS() { std::memset(script_play.script_globals, 0, sizeof script_play.script_globals); }
