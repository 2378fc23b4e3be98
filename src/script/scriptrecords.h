// The script engine's state in three records: what a new playthrough starts
// afresh (script_play: the fibres, their heap, the globals, the trigger
// queue), what one game's scripts use besides (script_game: the interpreter's
// values, the cache of loaded scripts, the debugger) and what the run keeps
// across games (script_run: the command table, the wait tests, the profiler,
// the hidden script errors, the menu handle counters). Each reset starts its
// record afresh.
#pragma once

#include "script/debugger.h"        // ScriptDebuggerState
#include "script/fibres.h"          // WaitConditionTest
#include "script/profiler.h"        // ProfilerTsc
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
struct TranslatorScratch;  // the translator's working vectors (script/translator.cpp)
struct TranslatorScratchDeleter {
  void operator()(TranslatorScratch* scratch) const;
};

// What a new playthrough starts afresh: both the restart after a game over
// (RESETGAME) and the end of the game reset it.
struct ScriptPlay {
  int32_t nowscript = -1;  // running record's index; -1 when none
  OldScriptState scrat[script_records + 1];  // running scripts; index = position on the stack of all scripts
  ScriptCallRecord script_calls[script_records + 1];  // parallel to scrat: how each was started, what it waits on
  int32_t script_heap[script_heap_last + 1]{};  // the running scripts' local variables
  int32_t script_globals[max_global_id + 1]{};  // the global variables (saved with the game)
  ScriptQueue script_queue;  // triggered scripts waiting for the next script step
  // What TRIGGER_SCRIPT filled last (queued or script_game.immediate_trigger);
  // null after DEQUEUE_SCRIPTS.
  ScriptFibre* last_trigger = nullptr;

  bool operator==(const ScriptPlay&) const = default;
};
extern ScriptPlay script_play;

struct ScriptGame {
  // The interpreter's values.
  int32_t retvals[max_script_args]{};  // arguments of the running command / operator
  int32_t command_argc = 0;  // argument count of the command running now (commands never nest)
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
  std::vector<StringCacheEntry> name_cache;  // COMMANDNAME's cache; entry 0 holds its game_data_cache_key
  uint32_t script_cache_generation = 0;  // changes with the script cache; runs on across games (kept pointers)
  bool dont_tell_about_stale_scripts = false;  // the player chose "Don't tell me again"
  // The profiler.
  bool script_profiling = false;  // the profiler counts
  bool fibre_timing = false;  // a fibre's intervals are open
  double (*fast_reading)() = nullptr;  // the profiler's clock, picked at its first reading
  ProfilerTsc profiler_tsc;  // the time-stamp counter's rate, measured at the first reading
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
  // freed meanwhile (a check's interrupt or a script's end may free scripts
  // whose compiled code runs further up), deleted when the outermost run ends,
  // so a run unwinding touches no freed instance.
  int32_t compiled_runs_under_way = 0;
  std::vector<CompiledScript*> compiled_freed_while_running;
  // The translator's working vectors, kept from one translation to the next
  // (made at the first).
  std::unique_ptr<TranslatorScratch, TranslatorScratchDeleter> translator_scratch;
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
// and a fresh script_game.
void reset_script_game();
// The embed hooks and the script engine's test seams put back, then a fresh
// script_run.
void reset_script_run();
