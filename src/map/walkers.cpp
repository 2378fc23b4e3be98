/*
 * Sets the leader's position, facing and step through the shared hero walker state, and reads
 * whether a rank is between tiles.
 */
#include "map/walkers.h"

#include "state/herowalkers.h"
#include "util/report.h"
#include "util/util.h"

#include <string>

namespace {

bool valid_rank(int32_t rank) { return rank >= 0 && rank < kCaterpillarRanks; }

}  // namespace

void INIT_WALKERS(int32_t x, int32_t y, int32_t dir) {
  for (HeroWalker& w : state_game.herow) w.speed = 4;
  HEROX(0) = x;
  HEROY(0) = y;
  HERODIR(0) = dir;
  RESETCATERPILLAR();
}

bool WALKER_ON_TILE(int32_t rank) {
  if (!valid_rank(rank)) {
    showbug("walker_on_tile: bad rank " + std::to_string(rank));
    // An invalid rank counts as standing, so a wait for its step to end cannot hang.
    return true;
  }
  return state_game.herow[rank].xgo == 0 && state_game.herow[rank].ygo == 0;
}

void SET_LEADER_STEP(bool vertical, int32_t go, int32_t dir) {
  if (vertical) state_game.herow[0].ygo = go;
  else state_game.herow[0].xgo = go;
  HERODIR(0) = dir;
}
