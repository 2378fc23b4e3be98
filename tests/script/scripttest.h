// Shared set-up of the script engine's tests: a run folder and a working
// folder of the test's own, and script errors recorded by level instead of
// opening the dialog.
#pragma once

#include "os/folders.h"
#include "os/workingdir.h"
#include "script/scripterr.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace scripttest {

struct ScriptReport {
  int32_t level;
  std::string message;
  bool operator==(const ScriptReport&) const = default;
};
inline std::vector<ScriptReport> script_reports;
inline void record_script_report(const std::string& msg, int32_t errlvl) { script_reports.push_back({errlvl, msg}); }

inline void PrintTo(const ScriptReport& r, std::ostream* os) { *os << "(" << r.level << ", \"" << r.message << "\")"; }

// tmpdir is "<test folder>/run/", workingdir "<test folder>/game" with
// lumpprefix "<workingdir>/game".
class ScriptFolders {
 public:
  ScriptFolders() {
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::create_directories(here + "/run");
    std::filesystem::create_directories(here + "/game");
    tmpdir = here + "/run/";
    workingdir = here + "/game";
    archinym = "game";
    lumpprefix = workingdir + "/game";
    script_reports.clear();
    scripterr_dialog_seam = &record_script_report;
  }
};

}  // namespace scripttest
