// Compiled scripts: the script archive unpacked into the run's folder, one
// ".wrz"/".wrx" lump read into a ScriptData record, the cache of loaded
// records, and string constants read out of a running script's code.
#pragma once

#include "script/compiledscript.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- The compiled script lump ------------------------------------------------
// Little-endian. A header of int16 fields (offsets in bytes):
//   0 headerlen  2 vars  4 args  6 version  8 string-table byte offset (int16
//   when headerlen is 10, int32 from 12)  12 parent  14 nestdepth  16 nonlocals
// each present only when headerlen covers it; then the code words to the end
// of the file, int16 for version 0, int32 for versions 1..3. A node is the
// words [kind, value, argc, arg indices...]; word 0 is the root, a do block.

inline constexpr int32_t kScriptMaxVars = 256;
inline constexpr int32_t kScriptArgsUnknown = 999;  // args of a header too short to hold it
inline constexpr int32_t kScriptMaxVersion = 3;
// The idle scripts' code is kept up to this many words; past it FREESCRIPTS
// frees the oldest down to 49152.
inline constexpr int32_t kIdleCodeWords = 65536;
// The idle scripts' compiled forms are kept up to this many code words of
// memory (16 times the idle code words kept); past it the oldest are dropped
// down to three quarters of it. A dropped form is translated again when next
// needed: the records, and all a script can see, stay as they are.
inline constexpr int64_t kIdleCompiledWords = int64_t{1} << 20;
inline constexpr int32_t kScriptMinFileLength = 10;

struct ScriptData {
  int32_t id = 0;    // negative while stale (its lump changed while it ran)
  int64_t hash = 0;  // FILE_HASH64 of the lump when the code was read; 0 until then
  std::unique_ptr<int32_t[]> code;  // size words, 16-bit words sign-extended; null until read
  CompiledScriptPtr compiled;       // code's compiled form; null when refused or not made
  bool translated = false;          // the translator has seen code
  bool translate_on_call = false;   // translated when first wanted (a loop, a call, a compiled caller's call)
  int64_t compiled_words = 0;       // compiled's memory, in code words
  int32_t version = 0;
  int32_t headerlen = 0;  // bytes
  int32_t size = 0;       // code words
  int32_t vars = 0;       // local slots, arguments included: 0..256
  int32_t nonlocals = 0;
  int32_t args = 0;       // 0..vars, or kScriptArgsUnknown
  int32_t strtable = 0;   // word index of the string table; 0 = none
  int32_t nestdepth = 0;  // enclosing scripts whose variables it uses: 0..4
  int32_t parent = 0;     // id of the enclosing script; 0 = none
  std::string trigger_type;  // how it was last started as a new fibre
  int32_t refcount = 0;      // state records running it
  int32_t lastuse = 0;       // script use counter at its last start or finish

  // Profiling (seconds for the doubles).
  int32_t calls_in_stack = 0;
  int32_t numcalls = 0;
  double laststart = 0;
  double totaltime = 0;
  double childtime = 0;
  int32_t numswitches = 0;

  // Links in the cache bucket; backptr addresses the link that points here.
  ScriptData* next = nullptr;
  ScriptData** backptr = nullptr;
};

// ---- Loading ---------------------------------------------------------------------

// Unpacks lumpprefix + ".wrp" into tmpdir and reads its header "wr". Only
// "wr", "commands.bin" and "<digits>.wrz" / "<digits>.wrx" are written; any
// other lump is logged and skipped. A missing archive unpacks nothing.
void LOAD_WRP();

// The script's record from the cache, or its header read and cached. With
// loaddata, also its code words, read and checked. Null (reported) when the
// lump is missing or damaged.
ScriptData* LOADSCRIPT(int32_t id, bool loaddata);
// Opens tmpdir + id ".wrz", else ".wrx", else workingdir's id ".wrx" for
// reading: the file number, 0 when none (reported at level 7 with complain).
int32_t LOADSCRIPT_OPEN_SCRIPT(int32_t id, bool complain);
// A new record (not cached, no code) from the open lump's header; null
// (reported) when it's refused. The caller owns the result.
std::unique_ptr<ScriptData> LOADSCRIPT_READ_HEADER(int32_t fnum, int32_t id);
// Reads and checks the code words; false (reported, no code kept) when the
// root isn't a do block or memory runs out.
bool LOADSCRIPT_READ_DATA(ScriptData& script, int32_t fnum);

// The string constant at word offset inside the string table of the script
// running in state-stack slot slot. "" (reported at level 7) when the offset
// or its length word leads outside the code.
std::string SCRIPT_STRING_CONSTANT(int32_t slot, int32_t offset);
// The same for a given script.
std::string SCRIPT_STRING_CONSTANT(const ScriptData& script, int32_t offset);

// ---- The cache of loaded scripts -------------------------------------------------
// 512 buckets by id mod 512; new records at the head of their bucket.

inline constexpr int32_t kScriptCacheBuckets = 512;

// script_run.script_cache_generation changes whenever a record is added, freed, marked
// stale or current again: a pointer a caller kept from SCRIPTCACHE_FIND holds
// while it is unchanged.

// The record cached under id (the signed id: stale records aren't found).
ScriptData* SCRIPTCACHE_FIND(int32_t id);
// Takes over the record; its code (if loaded) counts toward both totals.
void SCRIPTCACHE_ADD(int32_t id, std::unique_ptr<ScriptData> script);
// One reference more (a state record starts running it); its code leaves the
// idle total when the first one is taken.
void script_add_reference(ScriptData& script);
// Translates the record's code (it has some), its compiled form counted in
// the cache's budget beside the code words.
void translate_loaded_script(ScriptData& script);
// The record's compiled form took that many code words more: counted as its
// own.
void script_compiled_form_grew(ScriptData& script, int64_t words);
// One reference less; past 65536 idle words the idle scripts are freed down
// to 49152, which may free this record.
void DEREF_SCRIPT(ScriptData* script);
// What DEREF_SCRIPT does when a script becomes idle: the idle scripts and
// compiled forms trimmed once past their bounds. For a reference taken and
// given back while nothing could look (the idle counts are as before it).
void trim_idle_scripts();
// Unlinks and frees a record not in use; one in use is a shown bug, kept.
void DELETE_SCRIPTDATA(ScriptData* script);
// Frees records not in use, lowest eviction score first, until the idle
// words are at most target; 0 frees every record not in use.
void FREESCRIPTS(int32_t target);
// Drops the compiled forms of scripts not in use, least valuable first (as
// FREESCRIPTS orders them), until their memory is target code words or less.
void drop_idle_compiled_forms(int64_t target);
// Lower is freed first: in use 1e9, stale -1e9, else age (clamped to -400)
// less code words / 64.
double FREESCRIPTS_SCRIPT_SCORER(const ScriptData& script);
// Every cached record (with only_triggered, those with a trigger_type) and
// its score, ascending; equal scores keep bucket order.
std::vector<std::pair<ScriptData*, double>> SORT_SCRIPTS(double (*scorer)(const ScriptData&), bool only_triggered);

// ---- Reloading while the game runs ---------------------------------------------

// Unpacks the archive again (LOAD_WRP), frees every cached script not in use
// and marks stale those in use whose lump changed (a stale one whose lump is
// back as it was becomes current again); the stale ones are listed to the
// player: in a question (always_ask, or unless the player chose "Don't tell
// me again"), else as an overlay count. Then game_data_cache_key is renewed,
// so cached command names are read again.
void RELOAD_SCRIPTS(bool always_ask);
// Test seam: when set, RELOAD_SCRIPTS's question goes here instead of
// TWOCHOICE; the answer is 0 "OK" or 1 "Don't tell me again".
extern int32_t (*reload_scripts_question_seam)(const std::string& message);

// Frees every cached record (in use or not), leaving the buckets empty; the
// counters are left to the caller.
void release_script_cache();
// release_script_cache, then the counters 0 and the archive's flag cleared
// (tests).
void reset_scriptdata_state();

#include "script/scriptrecords.h"  // the cache and its counters
