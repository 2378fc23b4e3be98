/*
 * Does the position arithmetic for walkers on maps that wrap round or end at their edges.
 * Positions are in pixels or tiles, with unit giving the size of a tile in the caller's measure. A
 * go value is movement still to come with its sign reversed, so a destination is the position
 * minus go. On a wrapping map positions are taken modulo mapsize; on others they are clamped to
 * the last tile, or left alone while no map is loaded.
 */
#include "map/mapgeometry.h"

#include "gamedata/npcs.h"
#include "gamedata/zonemap.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/herowalkers.h"
#include "util/report.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// v into 0 .. n - 1 (n > 0); n of 0 or less leaves v.
int32_t wrap_into(int32_t v, int32_t n) {
  // The remainder keeps the sign of v, so n is added to negative ones: with n 20, -3 gives 17 and
  // 40 gives 0.
  if (n <= 0) return v;
  const int32_t r = v % n;
  return r < 0 ? r + n : r;
}

// Without a map nothing is cropped.
bool has_size() { return state_game.mapsize.x > 0 && state_game.mapsize.y > 0; }

}  // namespace

void WRAPXY(int32_t& x, int32_t& y, int32_t unit) {
  x = wrap_into(x, state_game.mapsize.x * unit);
  y = wrap_into(y, state_game.mapsize.y * unit);
}

void WRAPXY(XYPair& pos, int32_t unit) { WRAPXY(pos.x, pos.y, unit); }

void AHEADXY(int32_t& x, int32_t& y, int32_t direction, int32_t distance) {
  switch (direction) {
    case dirUp: y -= distance; break;
    case dirRight: x += distance; break;
    case dirDown: y += distance; break;
    case dirLeft: x -= distance; break;
    default: break;
  }
}

void AHEADXY(XYPair& pos, int32_t direction, int32_t distance) { AHEADXY(pos.x, pos.y, direction, distance); }

// Go values are the opposite of the step, hence the minus signs. An unknown direction gives 0 for
// both and returns false.
bool tile_step_go(int32_t direction, int32_t& xgo, int32_t& ygo) {
  int32_t x = 0, y = 0;
  AHEADXY(x, y, direction, kTileSize);
  xgo = -x;
  ygo = -y;
  return direction >= dirUp && direction <= dirLeft;
}

// On a map that doesn't wrap, the result may lie outside it; callers must check.
void WRAPAHEADXY(int32_t& x, int32_t& y, int32_t direction, int32_t distance, int32_t unit) {
  AHEADXY(x, y, direction, distance);
  if (map_wraps()) WRAPXY(x, y, unit);
}

void WRAPAHEADXY(XYPair& pos, int32_t direction, int32_t distance, int32_t unit) {
  WRAPAHEADXY(pos.x, pos.y, direction, distance, unit);
}

void CROPPOSITION(int32_t& x, int32_t& y, int32_t unit) {
  if (map_wraps()) {
    WRAPXY(x, y, unit);
    return;
  }
  if (!has_size()) return;
  x = std::clamp(x, 0, std::max(0, (state_game.mapsize.x - 1) * unit));
  y = std::clamp(y, 0, std::max(0, (state_game.mapsize.y - 1) * unit));
}

// Returns true only when the position was cut at an edge; wrapping doesn't count. Only the axis
// that was cut loses its go, so a diagonal step slides along the edge.
bool CROPMOVEMENT(int32_t& x, int32_t& y, int32_t& xgo, int32_t& ygo) {
  if (map_wraps()) {
    WRAPXY(x, y, kTileSize);
    return false;
  }
  if (!has_size()) return false;
  const int32_t oldx = x, oldy = y;
  x = std::clamp(x, 0, std::max(0, (state_game.mapsize.x - 1) * kTileSize));
  y = std::clamp(y, 0, std::max(0, (state_game.mapsize.y - 1) * kTileSize));
  if (x != oldx) xgo = 0;
  if (y != oldy) ygo = 0;
  return x != oldx || y != oldy;
}

bool CROPMOVEMENT(XYPair& pos, XYPair& go) { return CROPMOVEMENT(pos.x, pos.y, go.x, go.y); }

// Picks the copy of coord that lies nearer the screen. With screenlen 320 and maplen 1000, 995
// becomes -5, just off the left edge, while 300 stays 300. The 10 is taken off again, so the
// result differs from coord by whole map lengths.
int32_t CLOSESTWRAPPEDPOS(int32_t coord, int32_t screenlen, int32_t maplen) {
  if (maplen <= 0) return coord;
  int32_t t = coord % maplen + 10;
  if (t >= 0) t -= maplen;
  if ((t + maplen) - screenlen < -t) return t + maplen - 10;
  return t - 10;
}

bool MOVDIVIS(int32_t go) { return go != 0 && go % kTileSize == 0; }

int32_t WALKROTATE(int32_t direction, int32_t rotation, int32_t amount) {
  // The second remainder brings negative turns back into 0..3: direction 0 turned by -1 gives 3.
  return ((direction + rotation * amount) % 4 + 4) % 4;
}

int32_t XYPAIR_DIRECTION_TO(XYPair from, XYPair to, int32_t defaultdir) {
  if (from.x == to.x && from.y == to.y) return defaultdir;
  const int32_t dx = to.x - from.x, dy = to.y - from.y;
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  if (ax == ay) return defaultdir;
  // Positions must be in tiles, like mapsize. More than half the map away, the way round is
  // shorter: on a map 10 wide, from x 1 to x 9 is 8 tiles, so the answer is left.
  const bool wraps = map_wraps();
  if (ax > ay) {
    const bool round = wraps && static_cast<double>(ax) > state_game.mapsize.x / 2.0;
    const bool left = dx < 0;
    return left != round ? dirLeft : dirRight;
  }
  const bool round = wraps && static_cast<double>(ay) > state_game.mapsize.y / 2.0;
  const bool up = dy < 0;
  return up != round ? dirUp : dirDown;
}

bool WRAPTOUCH(XYPair p, XYPair q, int32_t distance) {
  int64_t dx = static_cast<int64_t>(p.x) - q.x;
  int64_t dy = static_cast<int64_t>(p.y) - q.y;
  if (map_wraps()) {
    // A map no longer than the distance on an axis: every pair is close on it
    // (the remainder would be by zero or less).
    const int64_t wx = static_cast<int64_t>(state_game.mapsize.x) * kTileSize - distance;
    const int64_t wy = static_cast<int64_t>(state_game.mapsize.y) * kTileSize - distance;
    // Taking the remainder by map length less distance makes pairs across the seam close: on a
    // 200-pixel axis with distance 20, x 180 and x 0 differ by 180, and 180 % 180 is 0.
    dx = wx > 0 ? dx % wx : 0;
    dy = wy > 0 ? dy % wy : 0;
  }
  return std::llabs(dx) <= distance && std::llabs(dy) <= distance;
}

bool WRAPCOLLISION(XYPair pos1, XYPair go1, XYPair pos2, XYPair go2) {
  // Clamped to one tile, so a longer walk is judged by its next tile, not its final one.
  const int32_t tx1 = (pos1.x - std::clamp(go1.x, -kTileSize, kTileSize)) / kTileSize;
  const int32_t ty1 = (pos1.y - std::clamp(go1.y, -kTileSize, kTileSize)) / kTileSize;
  const int32_t tx2 = (pos2.x - std::clamp(go2.x, -kTileSize, kTileSize)) / kTileSize;
  const int32_t ty2 = (pos2.y - std::clamp(go2.y, -kTileSize, kTileSize)) / kTileSize;
  if (map_wraps() && state_game.mapsize.x > 0 && state_game.mapsize.y > 0) {
    return (tx1 - tx2) % state_game.mapsize.x == 0 && (ty1 - ty2) % state_game.mapsize.y == 0;
  }
  return tx1 == tx2 && ty1 == ty2;
}

bool WRAPZONECHECK(int32_t zone, XYPair pos, XYPair go) {
  XYPair dest{pos.x - go.x, pos.y - go.y};
  // Wraps on any map, unlike WRAPAHEADXY, which keeps the tile looked up inside the zone map.
  WRAPXY(dest, kTileSize);
  return CHECKZONEATTILE(state_game.zonemap, zone, dest.x / kTileSize, dest.y / kTileSize);
}

void CANCEL_HERO_WALK(int32_t rank) {
  if (rank < 0 || rank >= kCaterpillarRanks) {
    showbug("cancel_hero_walk: bad rank " + std::to_string(rank));
    return;
  }
  // Keeps only the part of the current tile: with 20-pixel tiles, 50 becomes 10 and -50 becomes
  // -10, so the hero still stops on a whole tile.
  state_game.herow[rank].xgo %= kTileSize;
  state_game.herow[rank].ygo %= kTileSize;
}

void CANCEL_NPC_WALK(NpcInstance& inst) {
  inst.xgo %= kTileSize;
  inst.ygo %= kTileSize;
}
