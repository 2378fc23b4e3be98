// The script engine's state in three records: what a new playthrough starts
// afresh (script_play: the fibres, their heap, the globals, the trigger
// queue), what one game's scripts use besides (script_game: the interpreter's
// values, the cache of loaded scripts, the debugger) and what the run keeps
// across games (script_run: the command table, the wait tests, the profiler,
// the hidden script errors, the menu handle counters). Each reset starts its
// record afresh. The old names are bound to the fields below.
#pragma once

#include "script/debugger.h"        // ScriptDebuggerState
#include "script/fibres.h"          // WaitConditionTest
#include "script/scriptcommands.h"  // ScriptCommandTable
#include "script/scriptdata.h"      // kScriptCacheBuckets
#include "script/scriptstate.h"     // OldScriptState, ScriptCallRecord, sizes
#include "script/triggers.h"        // ScriptFibre, ScriptQueue
#include "util/lists.h"             // Stack
#include "util/strings.h"           // StringCacheEntry

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

struct CompiledScript;
struct ScriptData;

// What a new playthrough starts afresh: both the restart after a game over
// (RESETGAME) and the end of the game reset it.
struct ScriptPlay {
  int32_t nowscript = -1;  // running record's index; -1 when none
  OldScriptState scrat[script_records + 1];  // running scripts; index = position on the stack of all scripts
  ScriptCallRecord script_calls[script_records + 1];  // parallel to scrat: how each was started, what it waits on
  int32_t script_heap[script_heap_last + 1]{};  // the running scripts' local variables
  int32_t script_globals[max_global_id + 1]{};  // the global variables (saved with the game)
  ScriptQueue script_queue;  // triggered scripts waiting for the next script step
  ScriptFibre* last_trigger = nullptr;  // what TRIGGER_SCRIPT filled last (queued or immediate_trigger); null after DEQUEUE_SCRIPTS

  bool operator==(const ScriptPlay&) const = default;
};
extern ScriptPlay script_play;

struct ScriptGame {
  // The interpreter's values.
  int32_t retvals[max_script_args]{};  // arguments of the running command / operator
  int32_t command_argc = 0;  // argument count of the command running now
  int32_t* current_node = nullptr;  // the words of the node being worked on
  int32_t script_return_value = 0;  // value of the node that finished last
  Stack script_stack{};  // evaluated argument values and saved (ptr, curargn) pairs; owns its block
  int32_t script_use_counter = 0;  // bumped when a script starts or finishes
  // Triggers and fibres.
  ScriptFibre immediate_trigger;  // the last trigger started at once (for the trigger log)
  int32_t trigger_script_failure = 0;  // -1 when the last trigger started at once didn't start, 0 when it did
  bool insideinterpreter = false;  // EXECUTE_SCRIPT_FIBRES is running the interpreter
  int32_t resumed_fibre_flag = 0;  // a finished fibre uncovered another: -1 it waits, -2 not
  // The interpreter's occasional check.
  int32_t check_counter = 0;  // the occasional check's call count
  double next_check_time = 0;  // when the occasional check next looks at the keys
  bool first_check = true;  // no check has looked yet since the loop (re)started
  // The cache of loaded scripts.
  std::array<ScriptData*, kScriptCacheBuckets> script_cache{};  // loaded scripts by id mod 512; owns the records
  int32_t loaded_script_count = 0;  // records in the cache
  bool definitions_3u_or_later = false;  // the archive's definitions version sorts at or after "3U "
  int32_t cached_code_words = 0;  // code words of cached records with code
  int32_t idle_code_words = 0;  // ... of those with refcount 0
  int64_t cached_compiled_words = 0;  // the compiled forms' memory of cached records, in code words
  int64_t idle_compiled_words = 0;  // ... of those with refcount 0
  // The debugger.
  ScriptDebuggerState script_debugger;  // the debugger's step and screen state

  bool operator==(const ScriptGame&) const = default;
};
extern ScriptGame script_game;

struct ScriptRun {
  // Tables the command families fill once.
  std::array<WaitConditionTest, kScriptCommandCount> wait_tests{};  // installed by the command families
  ScriptCommandTable script_commands = default_script_commands();  // the command bodies, installed once
  std::bitset<kScriptCommandFamilies> noted_families;  // families whose missing bodies were logged
  // Caches and choices kept across games.
  std::vector<StringCacheEntry> name_cache;  // COMMANDNAME's cache, tagged by game_data_cache_key
  uint32_t script_cache_generation = 0;  // changes with the script cache; runs on across games (kept pointers)
  bool dont_tell_about_stale_scripts = false;  // the player chose "Don't tell me again"
  // The profiler.
  bool script_profiling = false;  // the profiler counts
  bool fibre_timing = false;  // a fibre's intervals are open
  double (*fast_reading)() = nullptr;  // the profiler's clock, picked at its first reading
  double timer_overhead = 0;  // seconds per profiler clock reading, as last measured
  // Script errors, menu handles, sound slots.
  std::vector<int64_t> hidden_script_errors;  // keys of script errors the player hid
  int32_t scripterr_dialog_depth = 0;  // script error dialogs open, nested
  int32_t last_menu_handle = 0;  // last handle given to a menu
  int32_t last_menu_item_handle = 0;  // ... to a menu item
  int32_t current_song = -1;  // the song playing as scripts see it; -1 none
  std::array<int32_t, 8> old_sound_slots{};  // the old sound commands' slots
  bool old_sound_slots_used = false;  // a script used them
  // The compiled form's runs nested on the C++ stack, and the compiled forms
  // freed meanwhile, deleted when the outermost run ends.
  int32_t compiled_runs_under_way = 0;
  std::vector<CompiledScript*> compiled_freed_while_running;
  // The compiled form's stack of windows (made at its first run, never moved
  // while a run holds pointers into it), its first free word and its end.
  std::unique_ptr<int32_t[]> compiled_windows;
  int32_t* compiled_window_top = nullptr;
  int32_t* compiled_window_end = nullptr;

  bool operator==(const ScriptRun&) const = default;
};
extern ScriptRun script_run;

// Ends every fibre (giving back their references to the cached scripts) and
// empties the script stack and the trigger queue, then a fresh script_play.
void reset_script_play();
// The play reset, then frees the cached scripts and the script stack's block
// and a fresh script_game; the plot strings are cleared too.
void reset_script_game();
// The embed hooks and the script engine's test seams put back, then a fresh
// script_run.
void reset_script_run();

// ---- The old names ----
inline auto& scrat = script_play.scrat;
inline auto& script_calls = script_play.script_calls;
inline auto& script_heap = script_play.script_heap;
inline auto& script_globals = script_play.script_globals;
inline auto& retvals = script_game.retvals;
inline auto& nowscript = script_play.nowscript;
inline auto& current_node = script_game.current_node;
inline auto& script_return_value = script_game.script_return_value;
inline auto& script_stack = script_game.script_stack;
inline auto& script_use_counter = script_game.script_use_counter;
inline auto& script_queue = script_play.script_queue;
inline auto& last_trigger = script_play.last_trigger;
inline auto& immediate_trigger = script_game.immediate_trigger;
inline auto& trigger_script_failure = script_game.trigger_script_failure;
inline auto& insideinterpreter = script_game.insideinterpreter;
inline auto& resumed_fibre_flag = script_game.resumed_fibre_flag;
inline auto& loaded_script_count = script_game.loaded_script_count;
inline auto& definitions_3u_or_later = script_game.definitions_3u_or_later;
inline auto& cached_code_words = script_game.cached_code_words;
inline auto& idle_code_words = script_game.idle_code_words;
inline auto& cached_compiled_words = script_game.cached_compiled_words;
inline auto& idle_compiled_words = script_game.idle_compiled_words;
inline auto& script_debugger = script_game.script_debugger;
inline auto& script_commands = script_run.script_commands;
inline auto& script_cache_generation = script_run.script_cache_generation;
inline auto& script_profiling = script_run.script_profiling;
inline auto& fibre_timing = script_run.fibre_timing;
inline auto& hidden_script_errors = script_run.hidden_script_errors;
inline auto& scripterr_dialog_depth = script_run.scripterr_dialog_depth;
inline auto& last_menu_handle = script_run.last_menu_handle;
inline auto& last_menu_item_handle = script_run.last_menu_item_handle;
inline auto& current_song = script_run.current_song;
inline auto& old_sound_slots = script_run.old_sound_slots;
inline auto& old_sound_slots_used = script_run.old_sound_slots_used;
