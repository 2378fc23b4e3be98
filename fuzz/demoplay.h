// For the targets that act on a game in play: the full demo game (three
// maps, a shop, an inn, saving) written once as a folder, loaded as the shell
// loads it and a new game begun on its first map; and keys fed from the
// input, one every other input update, then Esc, so that the screens they
// open end. The loaded game serves the inputs that follow: an input that
// ends normally is followed by the game's reset for a new playthrough (as
// the program resets it after a game over or a quit to the title) and its
// working folder is put back as the load left it; one the rig stopped ends
// the game as the shell does, and the next input loads it again.
#pragma once

#include "fuzzsupport.h"
#include "gamerig.h"

#include "game/game.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "os/filelayer.h"
#include "audio/music.h"
#include "gfx/backendtable.h"
#include "input/keys.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "state/gamestate.h"
#include "support/demogame.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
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

namespace demo {
// A file's size and time of change, by name.
using Listing = std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;
inline bool loaded = false;  // the game is loaded and its play can be reset
inline std::string kept;     // a copy of the working folder as the load left it
inline Listing kept_listing;  // the working folder's files as the load left them

inline std::pair<std::uintmax_t, std::filesystem::file_time_type> stamp(const std::string& path) {
  std::error_code e1, e2;
  return {std::filesystem::file_size(path, e1), std::filesystem::last_write_time(path, e2)};
}

inline Listing listing(const std::string& dir) {
  Listing files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file() || it->is_symlink()) finding("play made " + it->path().string());
    files[it->path().filename().string()] = stamp(it->path().string());
  }
  return files;
}

// The working folder as the load left it: files made since go, changed or
// removed ones are copied back (a folder or link put there is a finding).
// The names of the files put back.
inline std::vector<std::string> restore_working_folder() {
  std::vector<std::string> put_back;
  close_lazily_closed_files();
  namespace fs = std::filesystem;
  const std::string dir = workingdir + "/";
  std::error_code ec;
  const Listing now = listing(dir);
  for (const auto& [name, when] : now)
    if (!kept_listing.count(name)) fs::remove(dir + name, ec);
  for (auto& [name, when] : kept_listing) {
    const auto found = now.find(name);
    if (found != now.end() && found->second == when) continue;
    fs::copy_file(kept + name, dir + name, fs::copy_options::overwrite_existing, ec);
    if (ec) finding("can't put back " + dir + name + ": " + ec.message());
    when = stamp(dir + name);
    put_back.push_back(name);
  }
  // What the game read from files it caches.
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  return put_back;
}

inline void end_at_exit();

inline void load() {
  static const bool ending = (std::atexit(&end_at_exit), true);  // before the records go
  (void)ending;
  tmpdir = folder() + "run.tmp/";  // a run folder, as KILLDIR wants it
  settings_dir = folder() + "settings";
  std::filesystem::create_directories(tmpdir);
  std::filesystem::create_directories(settings_dir);
  // After the first load the game comes from the working folder it left, so
  // that later loads find it up to date; the folder has the game's name.
  const std::string& game = full_demo_folder();
  GAMESTATE.want.rungame = kept.empty() ? game : kept.substr(0, kept.size() - 1);
  SELECT_AND_LOAD_GAME({});
  if (kept.empty()) {
    const std::string copy = folder() + "kept/" + std::filesystem::path(game).filename().string() + "/";
    std::error_code ec;
    std::filesystem::create_directories(copy, ec);
    std::filesystem::copy(workingdir, copy, ec);
    if (ec) finding("can't keep the working folder " + workingdir + ": " + ec.message());
    kept = copy;
  }
  kept_listing = listing(workingdir);
  loaded = true;
}
}  // namespace demo

// After an input that played the demo (stopped: the rig stopped it): the
// game reset for the next playthrough, or ended as the shell ends it.
inline void end_demo_input(bool stopped) {
  feeding = false;
  if (demo::loaded && !stopped && GAMESTATE.want.rungame.empty()) {
    try {
      KILLALLSCRIPTS();
      demo::restore_working_folder();
      RESETGAME();
      RESETSFX();
      std::error_code ec;
      std::filesystem::current_path(rig_start_folder, ec);
      return;
    } catch (const Stop&) {
    }
  }
  demo::loaded = false;
  end_game_input();
}

// A game still loaded when the process ends is ended as the shell ends it.
inline void demo::end_at_exit() {
  if (!loaded) return;
  game_rig();
  end_demo_input(true);
}

// The run and settings folders; then the demo game loaded (unless the last
// input left it loaded) and play begun (false when it ended first). Throws
// Stop as the game rig does.
inline bool start_demo_play() {
  feeding = false;
  io_keybits = &fed_keybits;
  if (!demo::loaded) demo::load();
  GAMESTATE.want.resetgame = -1;  // no title screen or load menu
  if (START_OF_PLAY()) return true;
  demo::loaded = false;  // the game ended
  return false;
}


}  // namespace fuzz
