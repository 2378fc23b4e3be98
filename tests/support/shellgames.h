// Small whole games for the game shell's tests: what the shell needs to choose,
// unpack and load a game and show its title (archinym, general data, font),
// written through the project's own writers.
#pragma once

#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ShellGameSettings {
  int32_t version = 21;  // gen(95), the data format version
  std::vector<std::pair<int32_t, int32_t>> gen;  // further (index, value) settings
};

// A game whose lumps are named archinym + "." + extension.
GameBuilder shell_test_game(const std::string& archinym, const ShellGameSettings& settings = {});
// The same whose start hero (gen(206), hero 0 and the only hero) is "Ash",
// who asks for a new name when joining the party.
GameBuilder rename_on_add_game(const std::string& archinym);

// While alive, the shell's folders in the current folder: TMPDIR points at
// "tmp", `tmpdir` is a fresh run folder made there, `settings_dir` is "settings".
class ShellFolders {
 public:
  ShellFolders();

 private:
  EnvGuard tmp_env_;
};
