/*
 * Takes the plain demo game, patches two words of its general settings so that the new-game script
 * is "stuck", and adds that script.
 */
#include "support/debuggergame.h"

#include "gamedata/gen.h"
#include "support/demogame.h"
#include "support/scriptasm.h"

#include <string>

namespace {

using namespace scriptasm;

constexpr int32_t kStuck = 1;
constexpr int32_t kNoop = 0;

// The demo game's ".gen" (a BSAVE file: a 7-byte header, then the words)
// with word index set to value.
void set_gen_word(GameBuilder& game, int32_t index, int32_t value) {
  constexpr size_t kBsaveHeader = 7;
  const std::string name = std::string(kDemoArchinym) + ".gen";
  std::string bytes = game.lump_bytes(name);
  // Words take two bytes, low byte first, so index 3 starts at 7 + 6 = 13.
  const size_t at = kBsaveHeader + static_cast<size_t>(index) * 2;
  // A lump too short for the word is first padded with zeros, which keeps the two writes inside
  // the string.
  if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
  game.add_lump(name, bytes);
}

}  // namespace

GameBuilder stuck_script_game() {
  GameBuilder game = demo_game();
  set_gen_word(game, genDebugMode, 0);
  set_gen_word(game, genNewGameScript, kStuck);
  Script s;
  s.id = kStuck;
  s.name = "stuck";
  s.vars = 1;
  s.root = do_(while_(less(local(0), kStuckLoopPasses), do_(inc(local(0)))), cmd(kNoop));
  ScriptArchive archive;
  archive.scripts = {s};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
