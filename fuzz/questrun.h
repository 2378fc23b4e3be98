// For the targets that play one part of a game: each input starts from a
// reset game layer, a fresh game folder "quest" and an empty run folder.
#pragma once

#include "fuzzsupport.h"

#include "game/gamereset.h"
#include "os/folders.h"
#include "os/workingdir.h"

#include <filesystem>

namespace fuzz {

inline void fresh_quest_run() {
  reset_game_layer_state(ResetScope::game);
  fresh_game_folder("quest");
  archinym = "quest";
  tmpdir = folder() + "run.tmp/";  // a run folder, as KILLDIR wants it
  remove_tree(tmpdir);
  std::filesystem::create_directory(tmpdir);
}

}  // namespace fuzz
