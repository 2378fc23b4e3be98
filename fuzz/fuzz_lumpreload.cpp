// Live preview's reloads on a game in play: the demo game loaded and a new
// game begun (demoplay.h), then the lumps of the input (playinput.h) written
// over the working copy and queued as the editor's changes, the map pass run
// (the general pass first) and one main-loop tick played on what was read.
// The map pass leaves nothing queued. Screens that open run until Esc or
// kMaxTicks input updates; fatal errors and the program's exit end the input.
// Before the next input the game's own lumps are written back and reloaded
// by the same pass.
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"
#include "playinput.h"
#include "upgradeinput.h"

#include "game/lumpreload.h"
#include "game/shellrecords.h"
#include "os/workingdir.h"
#include "state/gameglobals.h"
#include "state/lumpreload.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string game_name(const std::string& name) {
  return name.starts_with("quest.") ? archinym + name.substr(5) : name;
}

void play(const uint8_t* data, size_t size) {
  if (!fuzz::start_demo_play()) return;
  const int32_t mode = (data[0] & 3) - 1;
  for (LumpReloadState* kind : {&state_run.lump_reloading.gmap, &state_run.lump_reloading.maptiles, &state_run.lump_reloading.passmap,
                                &state_run.lump_reloading.foemap, &state_run.lump_reloading.zonemap, &state_run.lump_reloading.npcl,
                                &state_run.lump_reloading.npcd})
    kind->mode = mode;
  state_run.lump_reloading.scripts.mode = data[0] & kReloadScriptsAtOnce ? reloadAlways : reloadNever;
  size_t at = 1;
  for (const auto& [table_name, bytes] : decode_lump_chunks(kReloadLumps, data, size, at)) {
    const std::string name = game_name(table_name);
    std::ofstream(workingdir + "/" + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (std::find(state_game.changed_lumps.begin(), state_game.changed_lumps.end(), name) == state_game.changed_lumps.end())
      state_game.changed_lumps.push_back(name);
  }
  fuzz::feed_keys(nullptr, 0);  // a question the reload asks is answered with Esc
  TRY_TO_RELOAD_LUMPS_ONMAP();
  if (!state_game.changed_lumps.empty()) fuzz::finding("the map pass left " + state_game.changed_lumps.front() + " queued");
  MAIN_LOOP_TICK();
}

// The kept game's own lumps written back over what the input changed and
// reloaded the same way, with every map lump reloaded: what the game holds
// comes from its own data again before its play is reset.
void reload_kept_lumps() {
  const std::vector<std::string> changed = fuzz::demo::restore_working_folder();
  if (changed.empty()) return;
  for (LumpReloadState* kind : {&state_run.lump_reloading.gmap, &state_run.lump_reloading.maptiles, &state_run.lump_reloading.passmap,
                                &state_run.lump_reloading.foemap, &state_run.lump_reloading.zonemap, &state_run.lump_reloading.npcl,
                                &state_run.lump_reloading.npcd})
    kind->mode = reloadAlways;
  state_run.lump_reloading.scripts.mode = reloadAlways;
  state_game.changed_lumps = changed;
  fuzz::feed_keys(nullptr, 0);
  TRY_TO_RELOAD_LUMPS_ONMAP();
  state_game.changed_lumps.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256 * 1024) return 0;
  bool stopped = fuzz::play_one_input([&] { play(data, size); });
  if (!stopped && fuzz::demo::loaded) stopped = fuzz::play_one_input(&reload_kept_lumps);
  // A stop inside a pass leaves its re-entry guard set (the program would have ended).
  shell_run.general_pass_running = false;
  shell_run.receiving_file_updates = false;
  state_game.changed_lumps.clear();
  state_run.lump_reloading = LumpReloading{};
  fuzz::end_demo_input(stopped);
  return 0;
}
