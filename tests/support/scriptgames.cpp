#include "support/scriptgames.h"

#include "gamedata/gen.h"
#include "support/demogame.h"
#include "support/scriptasm.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kNewGame = 1, kSumDown = 2, kOnKey = 3;
constexpr int32_t kNoop = 0, kUnsupported = 14;

// The demo game's ".gen" (a BSAVE file: a 7-byte header, then the words)
// with words changed.
void set_gen_words(GameBuilder& game, const std::vector<std::pair<int32_t, int32_t>>& words) {
  constexpr size_t kBsaveHeader = 7;
  const std::string name = std::string(kDemoArchinym) + ".gen";
  std::string bytes = game.lump_bytes(name);
  for (const auto& [index, value] : words) {
    const size_t at = kBsaveHeader + static_cast<size_t>(index) * 2;
    if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
  }
  game.add_lump(name, bytes);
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

GameBuilder game_with(const std::vector<Script>& scripts, const std::vector<std::pair<int32_t, int32_t>>& gen_words) {
  GameBuilder game = demo_game();
  std::vector<std::pair<int32_t, int32_t>> words = {{genDebugMode, 0}};
  words.insert(words.end(), gen_words.begin(), gen_words.end());
  set_gen_words(game, words);
  ScriptArchive archive;
  archive.scripts = scripts;
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

}  // namespace

GameBuilder script_milestone_game() {
  // Locals of newgame: 0 the total, 1 and 2 loop variables.
  const Node newgame = do_(
      for_(local(1), 1, 4, 1, do_(inc(local(0), local(1)))),
      switch_(local(0), {10, do_(setvar(local(0), 3)), 20, do_(setvar(local(0), 50)), do_(setvar(local(0), 70))}),
      setvar(local(0), add(local(0), call(kSumDown, 3))), setvar(local(0), add(local(0), global(1))),
      for_(local(2), 1, local(0), 1, do_(cmd(kNoop))));
  // sumdown(n): n + sumdown(n - 1), 0 for n <= 0.
  const Node sumdown =
      do_(if_(greater(local(0), 0), then_(return_(add(local(0), call(kSumDown, subtract(local(0), 1)))))));
  const Node onkey = do_(setvar(global(1), 2));
  return game_with({script(kNewGame, "newgame", 3, 0, newgame), script(kSumDown, "sumdown", 1, 1, sumdown),
                    script(kOnKey, "onkey", 0, 0, onkey)},
                   {{genNewGameScript, kNewGame}, {genDefaultKeypressScript, kOnKey}});
}

GameBuilder unsupported_command_game() {
  return game_with({script(kNewGame, "newgame", 0, 0, do_(cmd(kUnsupported)))}, {{genNewGameScript, kNewGame}});
}
