// Script commands in a whole game: the demo game loaded as the shell loads
// it and a new game begun on its map, then a compiled script that calls the
// commands the input lists, run as a fibre, and a few main-loop ticks that
// carry out what the commands asked for. The input is calls of a 16-bit
// little-endian command id (mod the table's size), an argument count (mod 9)
// and that many 16-bit little-endian arguments. runscriptbyid is left out
// (a script that calls itself has no loop for the time check to stop), and
// so is scriptdebugger, whose stepping waits for a new key press, and the
// keyboard entries, which a held key types into and never ends (the
// stop at kMaxTicks would unwind past the screen's clean-up).
// Screens the commands open run until kMaxTicks input updates (a held key
// answers them); fatal errors and the program's exit end the input.
#include "fuzzsupport.h"
#include "gamerig.h"
#include "scriptrig.h"

#include "formats/basereset.h"
#include "game/game.h"
#include "game/gamereset.h"
#include "gfx/backendtable.h"
#include "input/keys.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/interrupt.h"
#include "script/scriptcommands.h"
#include "script/scripting.h"
#include "state/gamestate.h"
#include "support/demogame.h"
#include "support/scriptasm.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kId = 9000;
constexpr int32_t kRunScriptById = 176;
constexpr int32_t kScriptDebugger = 714;
constexpr int32_t kVirtualKeyboardEntry = 556, kTouchKeyboardEntry = 599;
constexpr size_t kMaxCalls = 24;
constexpr int32_t kMainLoopTicks = 3;


std::string demo_folder() {
  static const std::string path = [] {
    const std::string folder = fuzz::folder() + "demo.rpgdir";
    const std::string failed = demo_game().write_rpgdir(folder);
    if (!failed.empty()) fuzz::finding("the demo game can't be written: " + failed);
    return folder;
  }();
  return path;
}

scriptasm::Node calls_of(const uint8_t* data, size_t size) {
  scriptasm::Node root = scriptasm::do_();
  for (size_t at = 0; at + 3 <= size && root.args.size() < kMaxCalls;) {
    const int32_t id = (data[at] | data[at + 1] << 8) % kScriptCommandCount;
    const size_t argc = data[at + 2] % 9;
    at += 3;
    std::vector<scriptasm::Node> args;
    for (size_t i = 0; i < argc && at + 2 <= size; ++i, at += 2)
      args.emplace_back(static_cast<int32_t>(static_cast<int16_t>(data[at] | data[at + 1] << 8)));
    if (id == kRunScriptById || id == kScriptDebugger || id == kVirtualKeyboardEntry ||
        id == kTouchKeyboardEntry)
      continue;
    root.args.emplace_back(scriptasm::kCommand, id, std::move(args));
  }
  return root;
}

void play(const scriptasm::Node& root) {
  GAMESTATE.want.rungame = demo_folder();
  SELECT_AND_LOAD_GAME({});
  GAMESTATE.want.resetgame = -1;  // no title screen or load menu
  if (!START_OF_PLAY()) return;

  scriptasm::Script script{.id = kId, .root = root};
  if (!scriptasm::write_script_lump(tmpdir, script)) fuzz::finding("can't write the script to " + tmpdir);
  // 0.1 ms a reading on top of the headless clock, which each wait's sleep
  // moves on: a screen's tick reads the clock far fewer than 275 times, so
  // its wait still sleeps (where the game rig stops a screen left open), and
  // a long loop still reaches the interpreter's checks.
  fuzz::script_rig(0.0001);
  clock_source.monotonic = [] { return fuzz::headless_now + (fuzz::script_rig_now += fuzz::script_rig_step); };
  if (RUNSCRIPT(kId, true, false, "fuzz") == 1) EXECUTE_SCRIPT_FIBRES();
  for (int32_t t = 0; t < kMainLoopTicks; ++t)
    if (!MAIN_LOOP_TICK()) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzz::game_rig();
  const scriptasm::Node root = calls_of(data, size);
  tmpdir = fuzz::folder() + "run.tmp/";  // a run folder, as KILLDIR wants it
  settings_dir = fuzz::folder() + "settings";
  std::filesystem::create_directories(tmpdir);
  std::filesystem::create_directories(settings_dir);
  try {
    play(root);
  } catch (const fuzz::Stop&) {
  }
  fuzz::end_game_input();
  return 0;
}
