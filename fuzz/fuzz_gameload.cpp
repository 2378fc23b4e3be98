// A whole game loaded as the shell loads it (chosen, copied to its working
// folder, upgraded, read), then a new game begun and one main-loop tick
// played. The game is a folder made from the input: chunks of a lump number
// (kGameLumps index), a 16-bit little-endian length and the lump's bytes, a
// later chunk for the same lump replacing it. Screens run until kMaxTicks
// input updates; fatal errors and the program's exit end the input.
#include "fuzzsupport.h"
#include "gamerig.h"
#include "upgradeinput.h"

#include "formats/basereset.h"
#include "game/game.h"
#include "game/gamereset.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "state/gamestate.h"

#include <array>
#include <filesystem>
#include <map>
#include <string>

namespace {

void play() {
  GAMESTATE.want.rungame = fuzz::folder() + "quest.rpgdir";
  SELECT_AND_LOAD_GAME({});
  GAMESTATE.want.resetgame = -1;  // no title screen or load menu
  if (START_OF_PLAY()) MAIN_LOOP_TICK();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  fuzz::game_rig();
  std::map<std::string, std::string> lumps;
  size_t at = 0;
  for (auto& [name, bytes] : decode_lump_chunks(kGameLumps, data, size, at)) lumps[name] = std::move(bytes);
  fuzz::remove_tree(fuzz::folder() + "quest.rpgdir");
  std::filesystem::create_directories(fuzz::folder() + "quest.rpgdir");
  for (const auto& [name, bytes] : lumps)
    fuzz::write_input("quest.rpgdir/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

  tmpdir = fuzz::folder() + "run.tmp/";  // a run folder, as KILLDIR wants it
  settings_dir = fuzz::folder() + "settings";
  std::filesystem::create_directories(tmpdir);
  std::filesystem::create_directories(settings_dir);
  try {
    play();
  } catch (const fuzz::Stop&) {
  }
  fuzz::end_game_input();
  return 0;
}
