// The script interpreter against Lua 5.4 running the same code, and the cost
// of its occasional checks. Each iteration starts the script as a new fibre
// and runs it to its end (RUNSCRIPT, EXECUTE_SCRIPT_FIBRES):
//   for(i, 1, 1000000) do(v := v + i), v and i locals, against the same Lua
//     loop over locals: at most 1.0x;
//   the same loop with x := i mod 1000, v += x * x mod 7: at most 1.0x;
//   100,000 calls of a two-argument script returning their sum, against
//     100,000 calls of a two-argument Lua function, and a recursive fib(27):
//     at most 1.5x each, with a goal (not a limit) of 1.0x;
//   two globals in a loop, and a global array through readglobal and
//     writeglobal, against Lua with globals: at most 1.0x;
//   the first loop with the occasional checks against the loop without them
//     (interpreter_loop_without_checks): a goal of 1.02x, at most 1.06x; and
//     against the loop without them followed by the checks' clock readings
//     (the floor while every 250th back edge looks at the clock): at most
//     1.04x, the guard on what the checks cost beyond the clock;
//   LOADSCRIPT of a 2,000-node script with the compiled form on against the
//     same with it off: at most 1.3x (the load translates nothing: a script
//     is translated as it first enters a loop or makes a call); the load and
//     the translation against the load alone is shown, for information.
// The tree walker's own figures (the compiled form switched off) are shown
// against Lua too, for information.
// Exits with status 1 when a limit is missed.
#include "benchutil.h"
#include "commands/commands.h"
#include "script/compiledscript.h"
#include "os/folders.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "support/scriptasm.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int32_t kLoopId = 1, kCallerId = 2, kCalleeId = 3, kModLoopId = 4, kFibId = 5, kFibRootId = 6,
                  kGlobalsId = 7, kArrayId = 8, kBigId = 9;
constexpr int32_t kReadGlobal = 114, kWriteGlobal = 115;
constexpr int32_t kLoopCount = 1000000, kCallCount = 100000;
// Global 100 after one run of the array loop (i = 1000, 2000, ..., 1000000),
// what the Lua chunk returns too.
constexpr int64_t kArray100 = int64_t{1000} * (1000 * 1001 / 2);
int reports = 0;

void count_report(const std::string&, int32_t) { ++reports; }

bool add_script(const scriptasm::Script& s) { return scriptasm::write_script_lump(tmpdir, s); }

// About 2,000 nodes of ordinary code for the loading benchmark.
scriptasm::Node big_root() {
  using namespace scriptasm;
  Node root = do_();
  for (int32_t i = 0; i < 100; ++i)
    root.args.push_back(if_(less(local(i % 8), i), then_(setvar(local((i + 1) % 8), add(local(i % 8), mod(i, 7)))),
                            else_(for_(local(7), 1, i, 1, do_(inc(global(i), multiply(local(7), 3)))))));
  return root;
}

bool make_scripts(const std::string& root) {
  if (root.empty()) return false;
  using namespace scriptasm;
  tmpdir = root + "/";
  scripterr_dialog_seam = &count_report;
  // Locals: 0 = i, 1 = v; global 0 gets v for the check.
  return add_script({.id = kLoopId,
                     .vars = 2,
                     .root = do_(for_(local(0), 1, kLoopCount, 1, do_(setvar(local(1), add(local(1), local(0))))),
                                 setvar(global(0), local(1)))}) &&
         add_script({.id = kCallerId,
                     .vars = 2,
                     .root = do_(for_(local(0), 1, kCallCount, 1, do_(setvar(local(1), call(kCalleeId, local(0), 1)))),
                                 setvar(global(0), local(1)))}) &&
         add_script({.id = kCalleeId, .vars = 2, .args = 2, .root = do_(return_(add(local(0), local(1))))}) &&
         // Locals: 0 = i, 1 = v, 2 = x.
         add_script({.id = kModLoopId,
                     .vars = 3,
                     .root = do_(for_(local(0), 1, kLoopCount, 1,
                                      do_(setvar(local(2), mod(local(0), 1000)),
                                          inc(local(1), mod(multiply(local(2), local(2)), 7)))),
                                 setvar(global(0), local(1)))}) &&
         add_script({.id = kFibId,
                     .vars = 1,
                     .args = 1,
                     .root = do_(if_(less(local(0), 2), then_(return_(local(0))),
                                     else_(return_(add(call(kFibId, subtract(local(0), 1)),
                                                       call(kFibId, subtract(local(0), 2)))))))}) &&
         add_script({.id = kFibRootId, .vars = 0, .root = do_(setvar(global(0), call(kFibId, 27)))}) &&
         // Globals 1 = i, 2 = v.
         add_script({.id = kGlobalsId,
                     .vars = 0,
                     .root = do_(setvar(global(2), 0),
                                 for_(global(1), 1, kLoopCount, 1, do_(setvar(global(2), add(global(2), global(1))))),
                                 setvar(global(0), global(2)))}) &&
         // t[k] += i for k = 100 + i mod 1000 in globals 100..1099; locals 0 = i, 1 = k.
         add_script({.id = kArrayId,
                     .vars = 2,
                     .root = do_(for_(local(0), 1, kLoopCount, 1,
                                      do_(setvar(local(1), add(100, mod(local(0), 1000))),
                                          cmd(kWriteGlobal, local(1), add(cmd(kReadGlobal, local(1)), local(0))))),
                                 setvar(global(0), cmd(kReadGlobal, 100)))}) &&
         add_script({.id = kBigId, .vars = 8, .root = big_root()});
}

// Starts script id as a fibre and runs it to its end with the given loop.
template <void (*kLoop)()>
void run_script(int32_t id) {
  if (RUNSCRIPT(id, true, false, "bench") != 1) return;
  script_game.insideinterpreter = true;
  kLoop();
  script_game.insideinterpreter = false;
}

void checked_loop() { SCRIPTINTERPRETER(); }
void unchecked_loop() { interpreter_loop_without_checks(); }
// The unchecked loop, then the clock readings the checked one makes on the
// for loop (one each interpreter_check_every back edges): what the checks
// can't go below while each looks at the clock.
void unchecked_loop_and_clock() {
  interpreter_loop_without_checks();
  for (int32_t i = 0; i < kLoopCount / interpreter_check_every; ++i) benchmark::DoNotOptimize(occasional_check_due());
}

template <int32_t kId, int32_t kExpect, void (*kLoop)(), bool kCompiled = true>
void BM_Script(benchutil::State& state) {
  compiled_form_seam.enabled = kCompiled;
  for (auto _ : state) {
    run_script<kLoop>(kId);
    if (script_play.script_globals[0] != kExpect || script_play.nowscript != -1 || reports)
      state.SkipWithError("wrong result");
    benchmark::ClobberMemory();
  }
  compiled_form_seam.enabled = true;
}

// The global array loop from cleared globals: global 0 gets t[100].
template <bool kCompiled>
void BM_ScriptArray(benchutil::State& state) {
  compiled_form_seam.enabled = kCompiled;
  for (auto _ : state) {
    for (int32_t k = 100; k < 1100; ++k) script_play.script_globals[k] = 0;
    run_script<checked_loop>(kArrayId);
    if (script_play.script_globals[0] != static_cast<int32_t>(kArray100) || script_play.nowscript != -1 || reports)
      state.SkipWithError("wrong result");
    benchmark::ClobberMemory();
  }
  compiled_form_seam.enabled = true;
}

// LOADSCRIPT of the big script, read again each time, with the compiled form
// on or off; with kTranslate also its translation, as its first loop makes it.
template <bool kCompiled, bool kTranslate = false>
void BM_LoadScript(benchutil::State& state) {
  compiled_form_seam.enabled = kCompiled;
  for (auto _ : state) {
    FREESCRIPTS(0);
    ScriptData* s = LOADSCRIPT(kBigId, true);
    if (!s || s->compiled || s->translate_on_call != kCompiled) state.SkipWithError("load failed");
    if (kTranslate && s) {
      translate_loaded_script(*s);
      if (!s->compiled) state.SkipWithError("translation failed");
    }
    benchmark::ClobberMemory();
  }
  compiled_form_seam.enabled = true;
}

// The sum of 1..1000000 wraps at 32 bits in the script.
constexpr int32_t kLoopSum = static_cast<int32_t>(int64_t{kLoopCount} * (kLoopCount + 1) / 2);

lua_State* lua = nullptr;
int lua_loop_ref = 0, lua_global_loop_ref = 0, lua_calls_ref = 0, lua_mod_ref = 0, lua_fib_ref = 0,
    lua_globals2_ref = 0, lua_array_ref = 0;

bool make_lua() {
  lua = luaL_newstate();
  if (!lua) return false;
  luaL_openlibs(lua);
  const char* chunks[] = {
      "local v = 0 for i = 1, 1000000 do v = v + i end return v",
      "v = 0 for i = 1, 1000000 do v = v + i end return v",
      "local function f(a, b) return a + b end local v = 0 for i = 1, 100000 do v = f(i, 1) end return v",
      "local v = 0 for i = 1, 1000000 do local x = i % 1000 v = v + x * x % 7 end return v",
      "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)",
      "v = 0 i = 1 while i <= 1000000 do v = v + i i = i + 1 end return v",
      "t = {} for k = 100, 1099 do t[k] = 0 end for i = 1, 1000000 do local k = 100 + i % 1000 "
      "t[k] = t[k] + i end return t[100]",
  };
  int* refs[] = {&lua_loop_ref, &lua_global_loop_ref, &lua_calls_ref, &lua_mod_ref,
                 &lua_fib_ref,  &lua_globals2_ref,    &lua_array_ref};
  for (int i = 0; i < 7; ++i) {
    if (luaL_loadstring(lua, chunks[i]) != LUA_OK) return false;
    *refs[i] = luaL_ref(lua, LUA_REGISTRYINDEX);
  }
  return true;
}

template <int* kRef, int64_t kExpect>
void BM_Lua(benchutil::State& state) {
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, *kRef);
    if (lua_pcall(lua, 0, 1, 0) != LUA_OK || lua_tointeger(lua, -1) != kExpect) state.SkipWithError("lua failed");
    lua_pop(lua, 1);
    benchmark::ClobberMemory();
  }
}

constexpr int64_t kLuaLoopSum = int64_t{kLoopCount} * (kLoopCount + 1) / 2;

// i mod 1000 runs through 0..999 a thousand times.
constexpr int64_t mod_loop_sum() {
  int64_t v = 0;
  for (int64_t r = 0; r < 1000; ++r) v += r * r % 7;
  return v * (kLoopCount / 1000);
}
constexpr int64_t kModSum = mod_loop_sum();
constexpr int32_t kFib27 = 196418;

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);
  if (!make_scripts(folder.path()) || !make_lua()) {
    std::fprintf(stderr, "bench_interp: set-up failed\n");
    return 2;
  }
  install_system_commands();
  bench.add("BM_ScriptForLoop", BM_Script<kLoopId, kLoopSum, checked_loop>);
  bench.add("BM_WalkerForLoop", BM_Script<kLoopId, kLoopSum, checked_loop, false>);
  bench.add("BM_ScriptModLoop", BM_Script<kModLoopId, static_cast<int32_t>(kModSum), checked_loop>);
  bench.add("BM_WalkerModLoop", BM_Script<kModLoopId, static_cast<int32_t>(kModSum), checked_loop, false>);
  bench.add("BM_ScriptFib", BM_Script<kFibRootId, kFib27, checked_loop>);
  bench.add("BM_WalkerFib", BM_Script<kFibRootId, kFib27, checked_loop, false>);
  bench.add("BM_ScriptGlobals", BM_Script<kGlobalsId, kLoopSum, checked_loop>);
  bench.add("BM_WalkerGlobals", BM_Script<kGlobalsId, kLoopSum, checked_loop, false>);
  bench.add("BM_ScriptGlobalArray", BM_ScriptArray<true>);
  bench.add("BM_WalkerGlobalArray", BM_ScriptArray<false>);
  bench.add("BM_WalkerCalls", BM_Script<kCallerId, kCallCount + 1, checked_loop, false>);
  bench.add("BM_LoadScript", BM_LoadScript<true>);
  bench.add("BM_LoadScriptUntranslated", BM_LoadScript<false>);
  bench.add("BM_LoadScriptTranslated", BM_LoadScript<true, true>);
  bench.add("BM_LuaModLoop", BM_Lua<&lua_mod_ref, kModSum>);
  bench.add("BM_LuaFib", BM_Lua<&lua_fib_ref, kFib27>);
  bench.add("BM_LuaGlobals", BM_Lua<&lua_globals2_ref, kLuaLoopSum>);
  bench.add("BM_LuaGlobalArray", BM_Lua<&lua_array_ref, kArray100>);
  bench.add("BM_ScriptForLoopUnchecked", BM_Script<kLoopId, kLoopSum, unchecked_loop>);
  bench.add("BM_ScriptForLoopUncheckedClock", BM_Script<kLoopId, kLoopSum, unchecked_loop_and_clock>);
  bench.add("BM_ScriptCalls", BM_Script<kCallerId, kCallCount + 1, checked_loop>);
  bench.add("BM_LuaForLoop", BM_Lua<&lua_loop_ref, kLuaLoopSum>);
  bench.add("BM_LuaForLoopGlobals", BM_Lua<&lua_global_loop_ref, kLuaLoopSum>);
  bench.add("BM_LuaCalls", BM_Lua<&lua_calls_ref, kCallCount + 1>);
  bench.ratio("for loop / Lua", "BM_ScriptForLoop", "BM_LuaForLoop", 1.0);
  bench.ratio("for loop / Lua with globals", "BM_ScriptForLoop", "BM_LuaForLoopGlobals", 0);
  bench.goal("100,000 calls / Lua", "BM_ScriptCalls", "BM_LuaCalls", 1.0, 1.5);
  bench.ratio("mod loop / Lua", "BM_ScriptModLoop", "BM_LuaModLoop", 1.0);
  bench.goal("fib(27) / Lua", "BM_ScriptFib", "BM_LuaFib", 1.0, 1.5);
  bench.ratio("two globals / Lua with globals", "BM_ScriptGlobals", "BM_LuaGlobals", 1.0);
  bench.ratio("global array / Lua", "BM_ScriptGlobalArray", "BM_LuaGlobalArray", 1.0);
  bench.ratio("LOADSCRIPT compiled form on / off", "BM_LoadScript", "BM_LoadScriptUntranslated", 1.3);
  bench.ratio("LOADSCRIPT and translation / LOADSCRIPT", "BM_LoadScriptTranslated", "BM_LoadScriptUntranslated", 0);
  bench.ratio("walker: for loop / Lua", "BM_WalkerForLoop", "BM_LuaForLoop", 0);
  bench.ratio("walker: mod loop / Lua", "BM_WalkerModLoop", "BM_LuaModLoop", 0);
  bench.ratio("walker: 100,000 calls / Lua", "BM_WalkerCalls", "BM_LuaCalls", 0);
  bench.ratio("walker: fib(27) / Lua", "BM_WalkerFib", "BM_LuaFib", 0);
  bench.ratio("walker: two globals / Lua", "BM_WalkerGlobals", "BM_LuaGlobals", 0);
  bench.ratio("walker: global array / Lua", "BM_WalkerGlobalArray", "BM_LuaGlobalArray", 0);
  bench.goal("checked / unchecked loop", "BM_ScriptForLoop", "BM_ScriptForLoopUnchecked", 1.02, 1.06);
  bench.ratio("checked / unchecked loop and the checks' clock readings", "BM_ScriptForLoop",
              "BM_ScriptForLoopUncheckedClock", 1.04);
  const bool ok = bench.run();
  lua_close(lua);
  return ok ? 0 : 1;
}
