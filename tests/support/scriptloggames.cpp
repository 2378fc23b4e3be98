/*
 * Builds three games whose new-game scripts drive the tracing, assertion and game-switching
 * commands. Every script goes through game_with, which lays it over the demo game with debug mode
 * off and the title and load menu skipped. Text reaches some commands directly and others by the
 * number of a string filled beforehand.
 */
#include "support/scriptloggames.h"

#include "gamedata/gen.h"
#include "support/demogame.h"
#include "support/scriptasm.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kNewGame = 1, kHelper = 2;
constexpr int32_t kWait = 1, kTrace = 232, kSetStringFromTable = 251, kTracevalue = 466, kCheckpoint = 516,
                  kScripterror = 566, kRungame = 620, kCheckgameexists = 627, kAssertequal = 659;
constexpr int32_t kPrefNoTitleNoLoad = (1 << 11) | (1 << 12);

Script script(int32_t id, const char* name, int32_t vars, int32_t args, Node root) {
  Script s;
  s.id = id;
  s.name = name;
  s.vars = vars;
  s.args = args;
  s.root = std::move(root);
  return s;
}

// The scripts must include one with id kNewGame, since the general data names it as the start.
GameBuilder game_with(const std::vector<Script>& scripts) {
  DemoVariant variant;
  variant.gen = {{genDebugMode, 0}, {genNewGameScript, kNewGame}, {genPrefBits1, kPrefNoTitleNoLoad}};
  GameBuilder game = demo_game(variant);
  ScriptArchive archive;
  archive.scripts = scripts;
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

// kTrace and kRungame take a string's number, not its text, so this has to run before them with
// the same id.
Node set_string(int32_t id, const std::string& s) { return cmd(kSetStringFromTable, id, text(s)); }

}  // namespace

GameBuilder trigger_log_game() {
  // The result of kAssertequal is the condition: kScripterror runs only when it is nonzero,
  // reading the message from string 5.
  const Node newgame = do_(cmd(kWait, 3), cmd(kTracevalue, text("tick"), 3), call(kHelper, 7),
                           if_(cmd(kAssertequal, 2, 3, 5, text("two == three")), then_(cmd(kScripterror, 5))),
                           set_string(4, "done"), cmd(kTrace, 4));
  const Node helper = do_(cmd(kTracevalue, text("arg"), local(0)));
  return game_with({script(kNewGame, "newgame", 0, 0, newgame), script(kHelper, "helper", 1, 1, helper)});
}

GameBuilder switching_game(const std::string& next_game) {
  // The last two commands are a check: "not reached" is traced only if the script carries on past
  // kRungame.
  const Node newgame = do_(set_string(1, next_game), setvar(global(0), cmd(kCheckgameexists, 1)),
                           cmd(kTracevalue, text("exists"), global(0)), cmd(kRungame, 1), set_string(2, "not reached"),
                           cmd(kTrace, 2));
  return game_with({script(kNewGame, "newgame", 0, 0, newgame)});
}

GameBuilder switched_to_game() {
  const Node newgame = do_(set_string(1, "second game"), cmd(kTrace, 1), cmd(kCheckpoint));
  return game_with({script(kNewGame, "newgame", 0, 0, newgame)});
}
