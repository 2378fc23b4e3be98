// A battle set up from a formation of a game made from the input, as battles
// begin: byte 0 picks formation (byte 0 % 4) and the ticks run after the entry
// (byte 0 >> 2 % 8); then chunks of a lump number (kBattleLumps index), a 16-bit
// little-endian length and the bytes (enemies and formations also become the
// altered copies battles read). Whatever the lumps hold, the entry, the ticks
// and the exit finish.
#include "fuzzsupport.h"
#include "questrun.h"
#include "headless.h"
#include "upgradeinput.h"

#include "battle/bmod.h"
#include "formats/basereset.h"
#include "game/gamereset.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "sprites/spritetypes.h"
#include "state/gameslices.h"
#include "state/gamestate.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void put_hero(int32_t slot) {
  HeroState& h = GAMESTATE.party[slot];
  h.id = 0;
  h.name = "H" + std::to_string(slot);
  h.cur.fill(10);
  h.max.fill(10);
  h.cur[0] = h.max[0] = 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  fuzz::headless();
  fuzz::fresh_quest_run();
  size_t at = 1;
  for (const auto& [name, bytes] : decode_lump_chunks(kBattleLumps, data, size, at)) {
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
    fuzz::write_input("game/" + name, begin, bytes.size());
    if (name == "quest.dt1") fuzz::write_input("run.tmp/dt1.tmp", begin, bytes.size());
    if (name == "quest.for") fuzz::write_input("run.tmp/for.tmp", begin, bytes.size());
  }
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  reset_gen();
  gamedata_game.gen[genHighestEnemy] = 7;
  gamedata_game.gen[genHighestAttack] = 7;
  gamedata_game.gen[genHighestFormation] = 3;
  gamedata_game.gen[genHighestHero] = 0;
  gamedata_game.gen[genMaxLevel] = 99;
  gamedata_game.gen[genNumElements] = 8;
  gamedata_game.gen[genCounterattackRule] = 1;  // as the upgrade leaves it
  sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  static const bool slices_ready = (init_slices(), true);  // once, as the program does
  (void)slices_ready;
  SETUPGAMESLICES();
  put_hero(0);
  put_hero(2);

  const int32_t formation = data[0] % 4;
  const int32_t ticks = (data[0] >> 2) % 8;
  auto battle = std::make_unique<Battle>();
  battle_enter(*battle, formation);
  int32_t result = 0;
  bool ended = false;
  for (int32_t t = 0; t < ticks && !ended; ++t) ended = battle_tick(*battle, result);
  battle_exit(*battle, ended ? result : 0);
  battle.reset();

  CLEANUP_GAME_SLICES();
  reset_game_layer_state(ResetScope::game);
  close_lazily_closed_files();
  return 0;
}
