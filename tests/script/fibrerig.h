// A small script rig for the script engine's tests: scripts assembled into
// the run folder, and command bodies that tests install in the dispatch
// table (a tick wait, a value echo, a script start, a trigger and the kills).
#pragma once

#include "script/fibres.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/scripting.h"
#include "script/triggers.h"
#include "support/scriptasm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fibrerig {

// Command ids of the test bodies.
inline constexpr int32_t kWait = 1;     // wait(ticks, result): result after ticks script steps
inline constexpr int32_t kEcho = 2;     // echo(value): recorded with the step number, returns value
inline constexpr int32_t kStart = 3;    // start(id, args...): calls script id at once; its return value
inline constexpr int32_t kTrigger = 4;  // trigger(id, check, args...): TRIGGER_SCRIPT with check, argc - 2 args
inline constexpr int32_t kKillFibre = 5;  // KILLSCRIPTTHREAD
inline constexpr int32_t kKillAll = 6;    // KILLALLSCRIPTS

struct Echo {
  int32_t step;
  int32_t value;
  bool operator==(const Echo&) const = default;
};
void PrintTo(const Echo& e, std::ostream* os);

// What the bodies saw, and the step counter.
struct Rig {
  int32_t step = 0;
  std::vector<Echo> echoes;
};
extern Rig rig;

// Writes the script's lump into tmpdir, where LOADSCRIPT finds it.
void add_script(const scriptasm::Script& script);
// One script step (RUN_SCRIPTS) with the step counter advanced first.
void run_step();
// Steps until no script runs or limit steps have run; the steps run.
int32_t run_until_idle(int32_t limit = 100);
std::vector<int32_t> echoed_values();

// tmpdir on an empty folder, the script hooks and the bodies installed, shown
// reports logged without a dialog (the test program's reset undoes it all).
void install_rig();

// Fresh script engine state, tmpdir on an empty folder, the bodies installed.
class FibreRigTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace fibrerig
