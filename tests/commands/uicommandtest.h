// Script commands on the headless UI rig (fake backend and clock, recorded
// input): every family installed, reports recorded by level, and a
// commands.bin naming the commands above the built-in names, so messages
// carry the names scripts know.
#pragma once

#include "../ui/uitest.h"
#include "commands/commandtest.h"
#include "gamedata/general.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <filesystem>
#include <map>
#include <string>

namespace commandtest {

class UiCommandTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::filesystem::create_directories("tmp");
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    write_file_bytes(tmpdir + "commands.bin", scriptasm::commands_bin_lump(command_names()));
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
  }
  void TearDown() override {
    scripterr_dialog_seam = nullptr;
    CLOSE_GENERAL_RELD();
    UiTest::TearDown();
  }
  virtual std::map<int32_t, std::string> command_names() const { return {}; }
};

}  // namespace commandtest
