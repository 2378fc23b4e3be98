// The debug menu's teleport tool on the demo game in play (demoplay.h): the
// lumps of the input (playinput.h) written over the working copy, then the
// tool driven by the input's keys: another map picked loads that map's
// layers, walls and tilesets for its minimap, a position picked moves the
// party there, and the map is then prepared as the debug menu prepares it,
// with one main-loop tick on it. Past the keys Esc leaves the tool.
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"
#include "playinput.h"
#include "upgradeinput.h"

#include "game/game.h"
#include "map/mapentry.h"
#include "map/teleport.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace {

constexpr size_t kMaxKeys = 96;  // with Esc after them, well within kMaxTicks

std::string game_name(const std::string& name) {
  return name.starts_with("quest.") ? archinym + name.substr(5) : name;
}

void play(const uint8_t* data, size_t size) {
  if (!fuzz::start_demo_play()) return;
  const size_t keys = std::min({size_t{data[0]}, size - 1, kMaxKeys});
  size_t at = 1 + keys;
  for (const auto& [name, bytes] : decode_lump_chunks(kTeleportLumps, data, size, at))
    std::ofstream(workingdir + "/" + game_name(name), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  close_lazily_closed_files();
  fuzz::feed_keys(data + 1, keys);
  if (TELEPORTTOOL()) PREPARE_MAP(false, false);
  fuzz::feed_keys(nullptr, 0);
  MAIN_LOOP_TICK();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256 * 1024) return 0;
  const bool stopped = fuzz::play_one_input([&] { play(data, size); });
  fuzz::end_demo_input(stopped);
  return 0;
}
