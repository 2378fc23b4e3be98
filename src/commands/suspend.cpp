// Suspend and resume flags: one bit of the suspend bitset gen(44) per map
// behaviour a script can switch off, with a setter, a clearer and a reader.
#include "commands/commands.h"

#include "gamedata/gen.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "util/strings.h"
#include "util/util.h"

namespace {

// Lets scripts switch map behaviours off and on through one handler, suspend_command, which serves
// every id in kRows. Each row joins a command id to a bit and an action, and RowIndex spreads the
// rows at compile time into arrays indexed by id, so the handler needs no search. The state lives
// in the gen word at genSuspendBits, where a set bit means suspended; the enumerators are bit
// positions in that word.
enum SuspendBit : int32_t {
  kNpcs = 0,
  kPlayer = 1,
  kObstruction = 2,
  kHeroWalls = 3,
  kNpcWalls = 4,
  kCaterpillar = 5,
  kRandomEnemies = 6,
  kBoxAdvance = 7,
  kOverlay = 8,
  kAmbientMusic = 9,
  kDoors = 10,
  kTimers = 11,
  kTextBoxControls = 12,
};

// set suspends the behaviour, clear resumes it, and read returns the bit.
enum class Action { set, clear, read };

struct Row {
  int32_t id;
  SuspendBit bit;
  Action action;
};

// Several ids may share a bit and action, as 57 and 118 do, but an id may appear only once: a
// later row would overwrite an earlier one in RowIndex.
constexpr Row kRows[] = {
    {5, kNpcs, Action::set},
    {7, kNpcs, Action::clear},
    {632, kNpcs, Action::read},
    {6, kPlayer, Action::set},
    {8, kPlayer, Action::clear},
    {631, kPlayer, Action::read},
    {47, kObstruction, Action::set},
    {48, kObstruction, Action::clear},
    {633, kObstruction, Action::read},
    {49, kHeroWalls, Action::set},
    {51, kHeroWalls, Action::clear},
    {634, kHeroWalls, Action::read},
    {50, kNpcWalls, Action::set},
    {95, kNpcWalls, Action::clear},
    {635, kNpcWalls, Action::read},
    {57, kCaterpillar, Action::set},
    {118, kCaterpillar, Action::set},
    {58, kCaterpillar, Action::clear},
    {119, kCaterpillar, Action::clear},
    {636, kCaterpillar, Action::read},
    {62, kRandomEnemies, Action::set},
    {168, kRandomEnemies, Action::set},
    {63, kRandomEnemies, Action::clear},
    {169, kRandomEnemies, Action::clear},
    {638, kRandomEnemies, Action::read},
    {84, kBoxAdvance, Action::set},
    {85, kBoxAdvance, Action::clear},
    {639, kBoxAdvance, Action::read},
    {27, kOverlay, Action::set},
    {65, kOverlay, Action::clear},
    {640, kOverlay, Action::read},
    {256, kAmbientMusic, Action::set},
    {257, kAmbientMusic, Action::clear},
    {641, kAmbientMusic, Action::read},
    {551, kDoors, Action::set},
    {552, kDoors, Action::clear},
    {637, kDoors, Action::read},
    {415, kTimers, Action::set},
    {416, kTimers, Action::clear},
    {642, kTimers, Action::read},
    {685, kTextBoxControls, Action::set},
    {686, kTextBoxControls, Action::clear},
    {687, kTextBoxControls, Action::read},
};

// Bit and action of each id of the family, by id.
struct RowIndex {
  int8_t bit[kScriptCommandCount];
  Action action[kScriptCommandCount];
  // Ids without a row end up with bit -1. Their action is zero-initialised and so equals
  // Action::set, which means only the bit tells them apart.
  constexpr RowIndex() : bit(), action() {
    for (int8_t& b : bit) b = -1;
    for (const Row& r : kRows) {
      bit[r.id] = static_cast<int8_t>(r.bit);
      action[r.id] = r.action;
    }
  }
};
constexpr RowIndex kIndex{};

void suspend_command(int32_t cmdid) {
  // No check for -1 is made, so this function must be installed only for ids in kRows.
  const int32_t bit = kIndex.bit[cmdid];
  switch (kIndex.action[cmdid]) {
    case Action::read:
      script_game.script_return_value = READBIT(gamedata_game.gen.data(), kGenSize, genSuspendBits, bit);
      return;
    case Action::set:
      SETBIT(gamedata_game.gen.data(), kGenSize, genSuspendBits, bit, 1);
      return;
    case Action::clear:
      SETBIT(gamedata_game.gen.data(), kGenSize, genSuspendBits, bit, 0);
      // Resuming the caterpillar lines the heroes up behind the leader again;
      // resuming random battles starts a new countdown.
      if (bit == kCaterpillar) INTERPOLATECAT(-1);
      // This runs even when the bit was already clear, so a repeated resume restarts the
      // countdown.
      if (bit == kRandomEnemies) GAMESTATE.random_battle_countdown = RANGE(100, 60);
      return;
  }
}

}  // namespace

void install_suspend_commands() {
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, &suspend_command);
}
