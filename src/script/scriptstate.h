// Script state records and variables: the stack of running scripts
// (`script_play.scrat`) with its call records, the script heap of local
// variables, the script globals, the argument registers and the interpreter's
// program-wide values.
#pragma once

#include <cstdint>
#include <string>

struct ScriptData;

// ---- Sizes ----
inline constexpr int32_t script_records = 128;     // script_play.scrat 0..127 in use (array 0..128)
inline constexpr int32_t script_heap_last = 8192;  // heap slots 0..8192
inline constexpr int32_t max_global_id = 50000;    // globals 0..50000
inline constexpr bool global_id_in_range(int32_t id) { return id >= 0 && id <= max_global_id; }
inline constexpr int32_t max_script_args = 32;     // script_game.retvals 0..31
inline constexpr int32_t max_nestdepth = 4;        // enclosing frames a script may use
inline constexpr int32_t max_frames = max_nestdepth + 1;  // a record's frames: its own and the enclosing ones

// ---- Node kinds (word 0 of a node) ----
inline constexpr int32_t tynumber = 1;
inline constexpr int32_t tyflow = 2;
inline constexpr int32_t tyglobal = 3;
inline constexpr int32_t tylocal = 4;
inline constexpr int32_t tymath = 5;
inline constexpr int32_t tyfunct = 6;     // built-in command
inline constexpr int32_t tyscript = 7;    // script call
inline constexpr int32_t tynonlocal = 8;  // value = depth << 8 + index

// ---- Flow ids (value of a flow node); 1, 2, 8 and 9 act as unnamed blocks ----
inline constexpr int32_t flowdo = 0;
inline constexpr int32_t flowreturn = 3;
inline constexpr int32_t flowif = 4;
inline constexpr int32_t flowthen = 5;
inline constexpr int32_t flowelse = 6;
inline constexpr int32_t flowfor = 7;
inline constexpr int32_t flowwhile = 10;
inline constexpr int32_t flowbreak = 11;
inline constexpr int32_t flowcontinue = 12;
inline constexpr int32_t flowexit = 13;
inline constexpr int32_t flowexitreturn = 14;
inline constexpr int32_t flowswitch = 15;

// ---- Interpreter states (OldScriptState::state); negative = suspended ----
inline constexpr int32_t stnone = 0;
inline constexpr int32_t stwait = 1;
inline constexpr int32_t ststart = 2;
inline constexpr int32_t streturn = 3;
inline constexpr int32_t stnext = 4;
inline constexpr int32_t stdoarg = 5;
inline constexpr int32_t stdone = 6;
inline constexpr int32_t sttriggered = 7;
inline constexpr int32_t sterror = 8;
inline constexpr int32_t stexit = 9;

// A variable passed as a value (setvar, inc, dec, the for variable): >= 0 a
// global, negative the NOT of depth << 8 + index (depth 0 = own frame).
constexpr int32_t local_variable_id(int32_t index) { return ~index; }
constexpr int32_t nonlocal_variable_id(int32_t depth, int32_t index) { return ~((depth << 8) + index); }

// One running script; index in script_play.scrat = position on the stack of all
// scripts.
struct OldScriptState {
  ScriptData* scr = nullptr;    // holds one reference
  int32_t* code = nullptr;      // scr's code words
  int32_t frames[max_frames] = {};  // heap index of own locals, then of 1..nestdepth enclosing scripts'
  int32_t heapend = 0;          // frames[0] + vars: first heap slot after the locals
  int32_t stackbase = -1;       // script stack depth (entries) when it started; -1 before
  int32_t state = stnone;       // st* above; negative while its fibre is suspended
  int32_t ptr = 0;              // word index of the current node in code
  int32_t ret = 0;              // return value (set by return / exitreturn)
  int32_t curargn = 0;          // arguments of the current node evaluated so far
  int32_t depth = 0;            // current node's depth below the root; -1 = root returned
  int32_t id = 0;               // script id
  // Not read by the debugger: cached from scr for the bounds checks.
  int32_t codesize = 0;         // scr's size in code words
  int32_t nestdepth = 0;        // scr's nestdepth (0..4)

  bool operator==(const OldScriptState&) const = default;
};

// Parallel to script_play.scrat: how a script was started, what it waits on.
struct ScriptCallRecord {
  ScriptData* scr = nullptr;  // what RUNSCRIPT loaded for this slot
  int32_t waiting = 0;        // 0 no, 1 on the command it runs
  int32_t waitarg = 0;
  int32_t waitarg2 = 0;
  int32_t watched = 0;        // boolean: the trigger log follows it
  int32_t started = 0;        // boolean: it has begun running
  int32_t id = 0;             // script id as requested
  int32_t curkind = -1;       // node it waits on or called from; -1 none
  int32_t curvalue = -1;
  int32_t curargc = -1;

  bool operator==(const ScriptCallRecord&) const = default;
};

// Prepares script_play.scrat[index] to start script (state start, its heap
// frame cleared, enclosing scripts' frames found); "" or an error text ("script
// heap overflow", "corrupt/unsupported script").
std::string OLDSCRIPTSTATE_INIT(int32_t index, ScriptData* script);
// The same without building a string: null on success, else the error text.
const char* init_script_record(int32_t index, ScriptData* script);
// The record below index in its fibre whose script id is parent, or -1.
int32_t find_parent_record(int32_t index, int32_t parent);

// Variable access for the running script
// (script_play.scrat[script_play.nowscript]). Out-of-range globals report at
// level 5 (read gives 0). A frame depth above the script's nestdepth or a slot
// outside the heap (corrupt code) reports at level 7 and puts the running
// script in the error state, which ends all scripts.
int32_t READSCRIPTVAR(int32_t id);
void WRITESCRIPTVAR(int32_t id, int32_t value);
// Argument n (0-based) of the running script; dropped when n >= its args.
void SETSCRIPTARG(int32_t n, int32_t value);
// SETSCRIPTARG(i, values[i]) for i = 0 .. count - 1, in one go.
void set_script_args(const int32_t* values, int32_t count);
// Id of the script generations levels below record index in its fibre, or 0.
int32_t ANCESTOR_SCRIPT_ID(int32_t index, int32_t generations);

// Script stack depth in entries, and setting it back (for kills).
int32_t script_stack_depth();
void set_script_stack_depth(int32_t n);

// Script globals 0..50000 := 0.
void CLEAR_SCRIPT_GLOBALS();

#include "script/scriptrecords.h"  // script_play.scrat, the heap, the globals, the stack, script_play.nowscript
