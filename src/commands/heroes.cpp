// Heroes on the map by caterpillar rank: position, height, facing, walking,
// speed, walk frame, the walkabout slice and pathing to a tile or an NPC.
#include "commands/commands.h"

#include "gamedata/walkabout.h"
#include "map/heropathing.h"
#include "map/mapgeometry.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "slices/plotslices.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/npcrefs.h"
#include "util/util.h"

#include <cstdlib>

namespace {

// Reads and steers the heroes on the map for scripts. Most commands take a caterpillar rank in
// retvals[0], check it, and then work through accessors such as HEROX and HERODIR or on the
// HeroWalker in state_game.herow; a refused rank leaves the return value alone. Positions are kept
// in pixels, 20 to a tile. walkhero only sets a distance still to go in xgo or ygo, so the hero
// has not moved yet when the command returns. The pathing commands cancel a path under way before
// they start another.
constexpr int32_t kActiveSlots = 4;

int32_t rank_arg() { return script_game.retvals[0]; }

// Indexes without a range check, so the rank must have passed VALID_HERO_CATERPILLAR_RANK or be a
// fixed 0, as in heroiswalking.
HeroWalker& walker(int32_t rank) { return state_game.herow[static_cast<size_t>(rank)]; }

bool moving(int32_t rank) {
  const HeroWalker& w = walker(rank);
  // Path finding counts as moving even at a moment when both distances are 0.
  return w.xgo != 0 || w.ygo != 0 || HERO_IS_PATHFINDING(rank);
}

void herox(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = HEROTX(rank_arg());
}
void heroy(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = HEROTY(rank_arg());
}
void heropixelx(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = HEROX(rank_arg());
}
void heropixely(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = HEROY(rank_arg());
}
void herodirection(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = HERODIR(rank_arg());
}
void getheroz(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = HEROZ(rank_arg());
}

void setherodirection(int32_t) {
  // Folds the number onto 0..3 by size, ignoring its sign: 5 gives 1, and -1 gives 1 as well, not
  // 3.
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) HERODIR(rank_arg()) = std::abs(script_game.retvals[1]) % 4;
}

// The rank is clamped, never reported.
void setheroz(int32_t) { HEROZ(BOUND(rank_arg(), 0, 3)) = script_game.retvals[1]; }

void puthero(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  int32_t x = script_game.retvals[1], y = script_game.retvals[2];
  // x and y are pixels, so the unit is 20. They are cropped in place, which has to happen before
  // they are stored.
  CROPPOSITION(x, y, 20);
  HEROX(rank_arg()) = x;
  HEROY(rank_arg()) = y;
}

void setheroposition(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  int32_t x = script_game.retvals[1], y = script_game.retvals[2];
  CROPPOSITION(x, y, 1);
  // The arguments are tiles, cropped with unit 1 and scaled only afterwards: tile 3, 2 becomes
  // pixel 60, 40. This also resets the hero's caterpillar trail, where puthero just writes the
  // coordinates.
  RESETCATERPILLAR_FOR_ONE_HERO(rank_arg(), x * 20, y * 20);
}

void walkhero(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  const int32_t rank = rank_arg();
  // A negative count walks backwards: direction 1 with -2 makes d -40 and xgo 40, while the hero
  // still faces 1.
  const int32_t d = script_game.retvals[2] * 20;
  HeroWalker& w = walker(rank);
  // Replaces the distance left on the chosen axis and leaves the other axis alone. An unknown
  // direction returns before the facing is written, so no value outside 0..3 gets into it.
  switch (script_game.retvals[1]) {
    case 0: w.ygo = d; break;
    case 1: w.xgo = -d; break;
    case 2: w.ygo = -d; break;
    case 3: w.xgo = d; break;
    default: return;
  }
  HERODIR(rank) = script_game.retvals[1];
}

void heroiswalking(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  bool walking = moving(rank_arg());
  // Followers move whenever the leader does.
  if (!CATERPILLAR_IS_SUSPENDED() && moving(0)) walking = true;
  script_game.script_return_value = script_truth(walking);
}

void setherospeed(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) CHANGE_HERO_SPEED(rank_arg(), BOUND(script_game.retvals[1], 0, 20));
}
void getherospeed(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = walker(rank_arg()).speed;
}

// wtog holds ticks, not a frame number: frame 0 is stored as 0 and frame 1 as WTOG_TICKS().
// heroframe converts back with WTOG_TO_FRAME.
void setheroframe(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg()))
    walker(rank_arg()).wtog = BOUND(script_game.retvals[1], 0, 1) * WTOG_TICKS();
}
void heroframe(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(rank_arg())) script_game.script_return_value = WTOG_TO_FRAME(walker(rank_arg()).wtog);
}

// A hero id held by two active slots gives the later slot's rank.
void rankincaterpillar(int32_t) {
  int32_t result = -1;
  int32_t rank = 0;
  for (int32_t slot = 0; slot < kActiveSlots; ++slot) {
    const int32_t id = GAMESTATE.party[static_cast<size_t>(slot)].id;
    // Empty slots use up no rank: with ids 5, -1, 7, 2 in the party, hero 7 sits in slot 2 but has
    // rank 1. A hero not found among the four slots gives -1.
    if (id < 0) continue;
    if (id == script_game.retvals[0]) result = rank;
    ++rank;
  }
  script_game.script_return_value = result;
}

void getheroslicebyrank(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  Slice* sl = walker(rank_arg()).slice;
  // A walker may have no slice; the script then gets 0 and no handle is looked up.
  script_game.script_return_value = sl ? FIND_PLOTSLICE_HANDLE(sl) : 0;
}

void pathherototile(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  CANCEL_HERO_PATHFINDING(rank_arg(), false);
  PATH_HERO_TO_TILE(rank_arg(), XYPair{script_game.retvals[1], script_game.retvals[2]}, script_game.retvals[3]);
}

void pathherotonpc(int32_t) {
  // Both checks report; the NPC's first.
  const int32_t n = GET_VALID_NPC(script_game.retvals[1], 5);
  const bool rank_ok = VALID_HERO_CATERPILLAR_RANK(rank_arg());
  if (n < 0 || !rank_ok) return;
  CANCEL_HERO_PATHFINDING(rank_arg(), false);
  PATH_HERO_TO_NPC(rank_arg(), n, script_game.retvals[2] != 0, script_game.retvals[3]);
}

void stopherowalking(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  CANCEL_HERO_PATHFINDING(rank_arg(), false);
  // Both cancels are needed: moving() looks at path finding and at the distance left separately,
  // so either one left over would keep heroiswalking true.
  CANCEL_HERO_WALK(rank_arg());
}

void heropathingtarget(int32_t) {
  if (!VALID_HERO_CATERPILLAR_RANK(rank_arg())) return;
  const HeroPathing& p = GAMESTATE.hero_pathing[static_cast<size_t>(rank_arg())];
  // Answers only while a path is active in mode 1, the one with an NPC as its target. The
  // complement turns index 0 into -1 and index 4 into -5, so the result is a negative NPC
  // reference.
  if (HERO_IS_PATHFINDING(rank_arg()) && p.mode == 1) script_game.script_return_value = ~p.dest_npc;
}

}  // namespace

// The bodies are private to this file, so a new command needs a row here before scripts can reach
// it.
void install_hero_commands() {
  struct Row {
    int32_t id;
    const char* name;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {10, "walkhero", &walkhero},
      {25, "setheroframe", &setheroframe},
      {31, "rankincaterpillar", &rankincaterpillar},
      {43, "herox", &herox},
      {44, "heroy", &heroy},
      {53, "setherodirection", &setherodirection},
      {81, "setherospeed", &setherospeed},
      {87, "setheroposition", &setheroposition},
      {96, "setheroz", &setheroz},
      {102, "herodirection", &herodirection},
      {116, "heroiswalking", &heroiswalking},
      {135, "puthero", &puthero},
      {138, "heropixelx", &heropixelx},
      {139, "heropixely", &heropixely},
      {191, "heroframe", &heroframe},
      {321, "getherospeed", &getherospeed},
      {519, "getheroslicebyrank", &getheroslicebyrank},
      {544, "getheroz", &getheroz},
      {668, "pathherototile", &pathherototile},
      {669, "pathherotonpc", &pathherotonpc},
      {670, "stopherowalking", &stopherowalking},
      {705, "heropathingtarget", &heropathingtarget},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, row.name, row.body);
}
