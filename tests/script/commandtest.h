// Tests of what command bodies share: as if command "testcmd" were running,
// with every script error that the user would see (debug mode on) recorded
// as (level, text) instead of opening the dialog.
#pragma once

#include "gamedata/gen.h"
#include "os/debug.h"
#include "script/fibres.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scripting.h"
#include "script/scriptstate.h"
#include "scripttest.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scripttest {

class CommandTest : public testing::Test {
 protected:
  static constexpr int32_t kTestCommand = 600;

  void SetUp() override {
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMAND(kTestCommand, "testcmd", [](int32_t) {});
    // Messages name commands by COMMANDNAME: the game's commands.bin names 600.
    write_file_bytes(tmpdir + "commands.bin", scriptasm::commands_bin_lump({{kTestCommand, "testcmd"}}));
    gamedata_game.gen[genDebugMode] = 1;
    script_reports.clear();
    scripterr_dialog_seam = &record_script_report;
    node_[0] = tyfunct;
    node_[1] = kTestCommand;
    node_[2] = 0;
    set_running(true);
  }
  void TearDown() override { set_running(false); }

  // Inside or outside the command.
  void set_running(bool on) {
    script_game.insideinterpreter = on;
    script_game.current_node = on ? node_ : nullptr;
  }
  // The reports since the last call, taken.
  static std::vector<ScriptReport> reports() {
    std::vector<ScriptReport> out;
    out.swap(script_reports);
    return out;
  }
  // The one report since the last call; {0, ""} for none.
  static ScriptReport report() {
    std::vector<ScriptReport> all = reports();
    EXPECT_LE(all.size(), 1u);
    return all.empty() ? ScriptReport{0, ""} : all.front();
  }

 private:
  ScriptFolders folders_;  // tmpdir first: SetUp writes commands.bin there
  int32_t node_[3] = {};
  DebugHooksGuard hooks_;
};

}  // namespace scripttest
