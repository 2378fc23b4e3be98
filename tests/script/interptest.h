// The interpreter's tests: the fibre rig's folders and command bodies, every
// script error recorded (the game in debug mode, so levels up to 5 reach the
// dialog seam too), and scripts run to their end.
#pragma once

#include "gamedata/gen.h"
#include "script/fibrerig.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "support/scriptasm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace interptest {

struct Report {
  int32_t level;
  std::string message;
  bool operator==(const Report&) const = default;
};
inline void PrintTo(const Report& r, std::ostream* os) { *os << "(" << r.level << ", \"" << r.message << "\")"; }
inline std::vector<Report> reports;
inline void record_report(const std::string& msg, int32_t errlvl) { reports.push_back({errlvl, msg}); }

// A script with the fields tests vary (the others as the assembler has them).
inline scriptasm::Script script(int32_t id, scriptasm::Node root, int32_t vars = 0, int32_t args = 0,
                                int32_t parent = 0, int32_t nestdepth = 0) {
  scriptasm::Script s;
  s.id = id;
  s.root = std::move(root);
  s.vars = vars;
  s.args = args;
  s.parent = parent;
  s.nestdepth = nestdepth;
  return s;
}

class InterpTest : public fibrerig::FibreRigTest {
 protected:
  void SetUp() override {
    FibreRigTest::SetUp();
    reports.clear();
    gamedata_game.gen[genDebugMode] = 1;
    scripterr_dialog_seam = &record_report;
  }
  // Adds the script and runs it as a new fibre until no script is left.
  static void run(const scriptasm::Script& script, int32_t step_limit = 20) {
    fibrerig::add_script(script);
    FREESCRIPTS(0);  // every script read again from its lump
    ASSERT_EQ(RUNSCRIPT(script.id, true, false, "test"), 1);
    fibrerig::run_until_idle(step_limit);
  }
  // A script of id 1 whose root is root, with vars locals.
  static scriptasm::Script main_script(scriptasm::Node root, int32_t vars = 4) {
    return script(1, std::move(root), vars);
  }
};

}  // namespace interptest
