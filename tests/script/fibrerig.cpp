/*
 * Gives scripts a few simple commands and records their echoes in one shared rig object.
 * install_rig has to come first, since it clears the rig, points tmpdir at the run folder and
 * installs the hooks and commands. Tests then write scripts there, trigger them and step. The
 * counter advances before the scripts run, so the first step's echoes carry step 1.
 */
#include "script/fibrerig.h"

#include "os/filelayer.h"
#include "os/folders.h"
#include "script/scripterr.h"
#include "support/testutil.h"

#include <filesystem>
#include <ostream>

namespace fibrerig {

Rig rig;

void PrintTo(const Echo& e, std::ostream* os) { *os << "{step " << e.step << ", " << e.value << "}"; }

namespace {

void wait_body(int32_t) {
  if (script_game.retvals[0] > 0) SCRIPT_START_WAITING(script_game.retvals[0], GET_OPTIONAL_ARG(1, 0));
  else script_game.script_return_value = GET_OPTIONAL_ARG(1, 0);
}

// Counts the wait down once a step; ends it with its result.
void wait_test(int32_t) {
  ScriptCallRecord& call = script_play.script_calls[script_play.nowscript];
  // Counts down before comparing: a wait of 2 drops to 1 at the first test and ends at the second.
  if (--call.waitarg <= 0) SCRIPT_STOP_WAITING(call.waitarg2);
}

void echo_body(int32_t) {
  rig.echoes.push_back({rig.step, script_game.retvals[0]});
  script_game.script_return_value = script_game.retvals[0];
}

// The arguments, copied before a script starts.
int32_t saved_args[32];
int32_t save_args() {
  // Both callers share saved_args, so a later call overwrites the copy. Its 32 slots match the
  // interpreter's limit on command arguments.
  const int32_t n = script_command_argc();
  for (int32_t i = 0; i < n; i++) saved_args[i] = script_game.retvals[i];
  return n;
}

void start_body(int32_t) {
  const int32_t n = save_args();
  if (RUNSCRIPT(saved_args[0], false, false, "indirect") != 1) {
    script_game.script_return_value = -1;
    return;
  }
  // Arguments can only be set once the script has started. The id is left out, so saved_args[1]
  // becomes argument 0.
  for (int32_t i = 1; i < n; i++) SETSCRIPTARG(i - 1, saved_args[i]);
}

void trigger_body(int32_t) {
  // The id and the check flag are not passed on: trigger(31, 0, 5) gives argc 1, with 5 as
  // argument 0.
  const int32_t argc = save_args() - 2;
  TRIGGER_SCRIPT(saved_args[0], argc, saved_args[1] != 0, "test", "", script_play.script_queue, 0);
  for (int32_t i = 0; i < argc; i++) TRIGGER_SCRIPT_ARG(i, saved_args[i + 2], "arg");
}

void kill_fibre_body(int32_t) { KILLSCRIPTTHREAD(); }
void kill_all_body(int32_t) { KILLALLSCRIPTS(); }

}  // namespace

void add_script(const scriptasm::Script& script) {
  close_lazily_closed_files();
  write_file_bytes(tmpdir + std::to_string(script.id) + ".wrz", scriptasm::assemble(script));
}

void run_step() {
  rig.step++;
  RUN_SCRIPTS();
}

int32_t run_until_idle(int32_t limit) {
  int32_t steps = 0;
  while (steps < limit) {
    run_step();
    steps++;
    // A trigger still in the queue counts as work, even when no script is running.
    if (script_play.nowscript < 0 && script_play.script_queue.empty()) break;
  }
  return steps;
}

std::vector<int32_t> echoed_values() {
  std::vector<int32_t> values;
  for (const Echo& e : rig.echoes) values.push_back(e.value);
  return values;
}

void FibreRigTest::SetUp() { install_rig(); }

void install_rig() {
  rig = Rig{};
  std::filesystem::create_directories("run");
  tmpdir = std::filesystem::absolute("run").string() + "/";
  INSTALL_SCRIPT_HOOKS();
  // Shown reports are read from the log; no dialog opens.
  scripterr_dialog_seam = [](const std::string&, int32_t) {};
  INSTALL_SCRIPT_COMMAND(kWait, "wait", &wait_body);
  INSTALL_WAIT_CONDITION(kWait, &wait_test);
  INSTALL_SCRIPT_COMMAND(kEcho, "echo", &echo_body);
  INSTALL_SCRIPT_COMMAND(kStart, "start", &start_body);
  INSTALL_SCRIPT_COMMAND(kTrigger, "trigger", &trigger_body);
  INSTALL_SCRIPT_COMMAND(kKillFibre, "killfibre", &kill_fibre_body);
  INSTALL_SCRIPT_COMMAND(kKillAll, "killall", &kill_all_body);
}

void FibreRigTest::TearDown() { tmpdir.clear(); }

}  // namespace fibrerig
