// For the targets that act on a game in play: the full demo game (three
// maps, a shop, an inn, saving) written once as a folder, loaded as the shell
// loads it and a new game begun on its first map; and keys fed from the
// input, one every other input update, then Esc, so that the screens they
// open end.
#pragma once

#include "fuzzsupport.h"
#include "gamerig.h"

#include "game/game.h"
#include "gfx/backendtable.h"
#include "input/keys.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "state/gamestate.h"
#include "support/demogame.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

inline const std::string& full_demo_folder() {
  static const std::string path = [] {
    const std::string game = folder() + "demo.rpgdir";
    const std::string failed = write_demo_game(game);
    if (!failed.empty()) finding("the demo game can't be written: " + failed);
    return game;
  }();
  return path;
}

// The keys a fed byte stands for (0: none).
inline constexpr std::array<int32_t, 16> kFedKeys = {
    0,       SC_UP,    SC_DOWN,   SC_LEFT,   SC_RIGHT, SC_ENTER, SC_ESC,    SC_SPACE,
    SC_HOME, SC_END,   SC_DELETE, SC_EQUALS, SC_TAB,   SC_F2,    SC_BACKSPACE, SC_CTRL,
};
inline std::vector<int32_t> fed_keys;
inline int32_t fed_from = 0;  // the input update that takes the first key
inline bool feeding = false;  // else no key is down

// A key goes down at every other input update (a new press each time), so
// each key read of one update sees the same keys.
inline void fed_keybits(int32_t* keys) {
  // The backend reports every key's state: what isn't down now is up.
  for (int32_t k = 0; k < 128; ++k) keys[k] = 0;
  if (!feeding) return;
  const int32_t step = rig_ticks - fed_from;
  if (step < 0 || step % 2) return;
  const size_t at = static_cast<size_t>(step / 2);
  const int32_t key = at < fed_keys.size() ? fed_keys[at] : SC_ESC;
  if (key) keys[key] = KEYBIT_DOWN | KEYBIT_PRESSED | KEYBIT_NEWPRESS;
}

// From the next input update on, the bytes' keys (byte % kFedKeys.size()),
// then Esc.
inline void feed_keys(const uint8_t* data, size_t size) {
  fed_keys.clear();
  for (size_t i = 0; i < size; ++i) fed_keys.push_back(kFedKeys[data[i] % kFedKeys.size()]);
  fed_from = rig_ticks;
  feeding = true;
  io_keybits = &fed_keybits;
}

// The run and settings folders; then the demo game loaded and play begun
// (false when it ended first). Throws Stop as the game rig does.
inline bool start_demo_play() {
  feeding = false;
  io_keybits = &fed_keybits;
  tmpdir = folder() + "run.tmp/";  // a run folder, as KILLDIR wants it
  settings_dir = folder() + "settings";
  std::filesystem::create_directories(tmpdir);
  std::filesystem::create_directories(settings_dir);
  GAMESTATE.want.rungame = full_demo_folder();
  SELECT_AND_LOAD_GAME({});
  GAMESTATE.want.resetgame = -1;  // no title screen or load menu
  return START_OF_PLAY();
}

}  // namespace fuzz
