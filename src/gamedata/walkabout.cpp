#include "gamedata/walkabout.h"

#include "gamedata/gen.h"
#include "util/util.h"

#include <cmath>

int32_t WTOG_TICKS() {
  if (gamedata_game.gen[genWalkaboutFrameTicks] > 0) return gamedata_game.gen[genWalkaboutFrameTicks];
  // A tick length of 0 (never upgraded) is the data's own default of 55 ms.
  const int32_t tick_ms = gamedata_game.gen[genTickMilliseconds] != 0 ? gamedata_game.gen[genTickMilliseconds] : 55;
  const int32_t ticks = (int32_t)std::lrint(110.0 / tick_ms);
  return ticks < 1 ? 1 : ticks;
}

int32_t WTOG_TO_FRAME(int32_t wtog) { return SMALL(wtog / WTOG_TICKS(), (int32_t)1); }

int32_t MAX_WTOG() { return 2 * WTOG_TICKS() - 1; }
