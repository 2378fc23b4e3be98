/*
 * Builds games that save and load from scripts or run a timer, and the bytes of an old save file.
 * All the games share one open map and one set of general data, differing in their start script
 * and archive. The saver changes a global and the leader's place after saving, so the loaded
 * script can tell whether the saved state came back.
 */
#include "support/scriptsavegame.h"

#include "gamedata/gen.h"
#include "support/demogame.h"
#include "support/mapbuilder.h"
#include "support/oldsavwriter.h"
#include "support/scriptasm.h"

#include <string>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kNoop = 0, kWait = 1, kTeleporttomap = 61, kSaveinslot = 166, kLoadfromslot = 174,
                  kPositionstring = 220, kSetstringbit = 221, kSetstringfromtable = 251, kSettimer = 260;
constexpr int32_t kSaverId = 1, kLoadedId = 2, kTimerId = 3, kTimerStarterId = 4;

MapBuilder open_map() {
  MapBuilder map(std::vector<std::string>(10, std::string(16, '.')));
  map.name("Field");
  return map;
}

Script script(int32_t id, const char* name, int32_t vars, int32_t args, Node root) {
  Script s;
  s.id = id;
  s.name = name;
  s.vars = vars;
  s.args = args;
  s.root = std::move(root);
  return s;
}

// kLoadedId is always named as the load-game script, though timer_game, which loads nothing, adds
// no script with that id.
GameBuilder game_with(int32_t new_game_script, const std::vector<Script>& scripts) {
  DemoVariant variant{{open_map()},
                      {"Wren"},
                      {{genStartX, 4},
                       {genStartY, 4},
                       {genStartMap, 0},
                       {genStartTextbox, 0},
                       {genNewGameScript, new_game_script},
                       {genLoadGameScript, kLoadedId},
                       {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);
  ScriptArchive archive;
  archive.scripts = scripts;
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

// Takes two arguments and tests the second, local 1, which is the extra value the saver passes to
// kLoadfromslot. The two tests are separate, so either noop can appear without the other.
Script loaded_script() {
  return script(kLoadedId, kLoadedScript, 2, 2,
                do_(if_(equal(global(0), num(0)), then_(cmd(kNoop))),
                    if_(equal(local(1), num(kSaveLoadArg)), then_(cmd(kNoop)))));
}

// The save must come before global 0 becomes 7 and before the teleport: the slot then holds 0, and
// loading it undoes both.
Script saver_script() {
  return script(kSaverId, kSaverScript, 0, 0,
                do_(cmd(kWait, 15), cmd(kSaveinslot, 2), cmd(kNoop), cmd(kWait, 3), setvar(global(0), 7),
                    cmd(kTeleporttomap, 0, 9, 7), cmd(kWait, 5), cmd(kLoadfromslot, 2, kSaveLoadArg), cmd(kNoop)));
}

// Three steps on one string: set its text, place it, then set bit 0, which makes it visible.
Node show_string(int32_t id, const std::string& s, int32_t x, int32_t y) {
  return do_(cmd(kSetstringfromtable, id, text(s)), cmd(kPositionstring, id, x, y), cmd(kSetstringbit, id, 0, 1));
}

}  // namespace

GameBuilder save_load_game() { return game_with(kSaverId, {saver_script(), loaded_script()}); }

GameBuilder timer_game() {
  return game_with(kTimerStarterId,
                   {script(kTimerStarterId, "starter", 0, 0,
                           do_(cmd(kWait, 15), show_string(0, "go", 10, 10), cmd(kSettimer, 0, 10, -1, kTimerId, -1, -1))),
                    script(kTimerId, kTimerScript, 0, 1, do_(cmd(kNoop), show_string(1, "ring", 10, 30)))});
}

GameBuilder old_save_game() { return game_with(kSaverId, {saver_script(), loaded_script()}); }

// The slot's own general data names the load-game script, so its id must match the one in
// old_save_game.
std::string old_save_file() {
  oldsav::Slot slot(3, 0);
  // Tiles are 20 pixels wide, so tile (9, 6) becomes 180 and 120.
  slot.a[2] = 9 * 20;  // the leader, in pixels
  slot.a[3] = 6 * 20;
  slot.a[4] = 2;
  slot.money("345");
  slot.a[34 + genLoadGameScript] = kLoadedId;
  slot.hero(0, 0, "Oldie", 7);
  slot.stat(0, 0, 33, 50);
  return oldsav::bytes({slot});
}
