// The script interpreter against Lua 5.4 running the same code, and the cost
// of its occasional checks. Each iteration starts the script as a new fibre
// and runs it to its end (RUNSCRIPT, EXECUTE_SCRIPT_FIBRES):
//   for(i, 1, 1000000) do(v := v + i), v and i locals, against the same Lua
//     loop over locals: at most 1.0x (a globals version of the Lua loop is
//     shown for information);
//   100,000 calls of a two-argument script returning their sum, against
//     100,000 calls of a two-argument Lua function: at most 3x;
//   the first loop with the occasional checks against the loop without them
//     (interpreter_loop_without_checks): at most 1.02x.
// Exits with status 1 when a limit is missed.
#include "benchutil.h"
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

constexpr int32_t kLoopId = 1, kCallerId = 2, kCalleeId = 3;
constexpr int32_t kLoopCount = 1000000, kCallCount = 100000;
int reports = 0;

void count_report(const std::string&, int32_t) { ++reports; }

bool add_script(const scriptasm::Script& s) { return scriptasm::write_script_lump(tmpdir, s); }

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
         add_script({.id = kCalleeId, .vars = 2, .args = 2, .root = do_(return_(add(local(0), local(1))))});
}

// Starts script id as a fibre and runs it to its end with the given loop.
template <void (*kLoop)()>
void run_script(int32_t id) {
  if (RUNSCRIPT(id, true, false, "bench") != 1) return;
  insideinterpreter = true;
  kLoop();
  insideinterpreter = false;
}

void checked_loop() { SCRIPTINTERPRETER(); }
void unchecked_loop() { interpreter_loop_without_checks(); }

template <int32_t kId, int32_t kExpect, void (*kLoop)()>
void BM_Script(benchutil::State& state) {
  for (auto _ : state) {
    run_script<kLoop>(kId);
    if (script_globals[0] != kExpect || nowscript != -1 || reports) state.SkipWithError("wrong result");
    benchmark::ClobberMemory();
  }
}

// The sum of 1..1000000 wraps at 32 bits in the script.
constexpr int32_t kLoopSum = static_cast<int32_t>(int64_t{kLoopCount} * (kLoopCount + 1) / 2);

lua_State* lua = nullptr;
int lua_loop_ref = 0, lua_global_loop_ref = 0, lua_calls_ref = 0;

bool make_lua() {
  lua = luaL_newstate();
  if (!lua) return false;
  luaL_openlibs(lua);
  const char* chunks[] = {
      "local v = 0 for i = 1, 1000000 do v = v + i end return v",
      "v = 0 for i = 1, 1000000 do v = v + i end return v",
      "local function f(a, b) return a + b end local v = 0 for i = 1, 100000 do v = f(i, 1) end return v",
  };
  int* refs[] = {&lua_loop_ref, &lua_global_loop_ref, &lua_calls_ref};
  for (int i = 0; i < 3; ++i) {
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

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);
  if (!make_scripts(folder.path()) || !make_lua()) {
    std::fprintf(stderr, "bench_interp: set-up failed\n");
    return 2;
  }
  bench.add("BM_ScriptForLoop", BM_Script<kLoopId, kLoopSum, checked_loop>);
  bench.add("BM_ScriptForLoopUnchecked", BM_Script<kLoopId, kLoopSum, unchecked_loop>);
  bench.add("BM_ScriptCalls", BM_Script<kCallerId, kCallCount + 1, checked_loop>);
  bench.add("BM_LuaForLoop", BM_Lua<&lua_loop_ref, kLuaLoopSum>);
  bench.add("BM_LuaForLoopGlobals", BM_Lua<&lua_global_loop_ref, kLuaLoopSum>);
  bench.add("BM_LuaCalls", BM_Lua<&lua_calls_ref, kCallCount + 1>);
  bench.ratio("for loop / Lua", "BM_ScriptForLoop", "BM_LuaForLoop", 1.0);
  bench.ratio("for loop / Lua with globals", "BM_ScriptForLoop", "BM_LuaForLoopGlobals", 0);
  bench.ratio("100,000 calls / Lua", "BM_ScriptCalls", "BM_LuaCalls", 3.0);
  bench.ratio("checked / unchecked loop", "BM_ScriptForLoop", "BM_ScriptForLoopUnchecked", 1.02);
  const bool ok = bench.run();
  lua_close(lua);
  return ok ? 0 : 1;
}
