// Runs single script commands as the interpreter would: arguments in
// script_game.retvals, the command's node current (so messages carry its name),
// and every script error recorded by level instead of opening the dialog.
#pragma once

#include "commands/commands.h"
#include "gamedata/gen.h"
#include "script/fibres.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scripting.h"
#include "script/scriptstate.h"
#include "state/plotstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace commandtest {

struct Report {
  int32_t level;
  std::string message;
  bool operator==(const Report&) const = default;
};
inline void PrintTo(const Report& r, std::ostream* os) { *os << "(" << r.level << ", \"" << r.message << "\")"; }

inline std::vector<Report> reports;

// The command's result; its reports are in reports (cleared first).
inline int32_t run_command(int32_t id, const std::vector<int32_t>& args) {
  reports.clear();
  for (size_t i = 0; i < args.size() && i < static_cast<size_t>(max_script_args); i++) script_game.retvals[i] = args[i];
  int32_t node[3] = {tyfunct, id, static_cast<int32_t>(args.size())};
  int32_t* const saved_node = script_game.current_node;
  const bool saved_inside = script_game.insideinterpreter;
  script_game.current_node = node;
  script_game.insideinterpreter = true;
  SCRIPT_FUNCTIONS(id, static_cast<int32_t>(args.size()));
  script_game.insideinterpreter = saved_inside;
  script_game.current_node = saved_node;
  return script_game.script_return_value;
}

// One command run as a table row: its arguments, result and reports.
struct CommandCase {
  const char* what;
  int32_t cmd;
  std::vector<int32_t> args;
  int32_t result;
  std::vector<Report> reports = {};
};
inline void run_cases(const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }
}

// String registers' texts by register id.
using Registers = std::map<int32_t, std::string>;
// A command run over string registers: those set before (the others empty)
// and those changed after.
struct RegisterCase {
  const char* what;
  Registers before;
  int32_t id;
  std::vector<int32_t> args;
  int32_t result;
  Registers after;  // registers' texts afterwards (the others as before)
  std::vector<Report> reports = {};
};
inline void run_register_cases(const std::vector<RegisterCase>& cases) {
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(c.what);
    RESET_PLOTSTRINGS();
    for (const auto& [id, text] : c.before) state_play.plotstr[id].str = text;
    script_game.script_return_value = 77;  // an earlier command's result
    EXPECT_EQ(run_command(c.id, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
    Registers expected = c.before;
    for (const auto& [id, text] : c.after) expected[id] = text;
    for (const auto& [id, text] : expected) EXPECT_EQ(state_play.plotstr[id].str, text) << "register " << id;
  }
}

// The script hooks and every command family installed; reports of every
// level recorded (the game in debug mode shows them all).
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
  }
  void TearDown() override { scripterr_dialog_seam = nullptr; }
};

}  // namespace commandtest
