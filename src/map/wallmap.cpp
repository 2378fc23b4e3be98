#include "map/wallmap.h"

#include "gamedata/zonemap.h"
#include "map/mapgeometry.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/vehiclestate.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool outside_walls(int32_t x, int32_t y) {
  return x < 0 || y < 0 || x >= state_game.wallmap.wide || y >= state_game.wallmap.high;
}

// Floor to a multiple of 20, also for negative values.
int64_t floor20(int64_t v) {
  return v >= 0 ? v / kTileSize * kTileSize : -((-v + (kTileSize - 1)) / kTileSize * kTileSize);
}

// The tile of a box edge: truncating, as the tile maps count.
int32_t tile_of(int64_t v) { return static_cast<int32_t>(v / kTileSize); }

int32_t round_even(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The part of a scan over tiles first..last along one axis (tiles of the
// other axis fixed) that gives the same answer as the whole scan, so a box
// of any size costs at most the map's size. Each tile t is tested for a wall
// across the scan (and, when t < last, for one to its next tile). A wrapping
// map repeats every period tiles. Off a map that doesn't wrap, every tile
// from 2 before the start and every tile from size on reads and tests alike,
// so runs there shrink to two tiles. period is the map's size on the axis,
// size the larger of the wall and zone maps'.
void bound_scan(int32_t& first, int32_t& last, int32_t period, int32_t size) {
  if (map_wraps() && period > 0) {
    if (int64_t{last} - first > period) last = first + period;
    return;
  }
  first = std::max(first, std::min(-2, last - 1));
  last = std::min(last, std::max(size + 1, first + 1));
}

// A box of size z on a wrapping map of period tiles spans at least
// period + 1 tiles wherever it stands (truncation at 0 can cost a tile), so
// each scan across it tests every tile of a lap.
bool spans_lap(int64_t z, int32_t period) { return period > 0 && (z - 1) / kTileSize - 1 >= period; }

}  // namespace

WallBytes::WallBytes(int32_t outside) : outside_(outside) {
  if (!tilemap_has_tiles(state_game.wallmap)) return;
  data_ = state_game.wallmap.data.data();
  wide_ = static_cast<uint32_t>(state_game.wallmap.wide);
  high_ = static_cast<uint32_t>(state_game.wallmap.high);
}

bool WallBytes::ignores_walls(int32_t x, int32_t y) {
  return CHECKZONEATTILE(state_game.zonemap, kIgnoreWallsZone, x, y);
}

bool CHECK_WALL_EDGES(int32_t x, int32_t y, int32_t direction, bool vehicle, bool edge_walls, bool edges_only) {
  const int32_t own = 1 << (direction & 3);
  const int32_t opposite = 1 << ((direction + 2) & 3);
  const WallBytes walls(edge_walls ? 15 : 0);
  if (map_wraps()) WRAPXY(x, y, 1);
  if (edges_only) {
    if (outside_walls(x, y)) return true;
  } else if (walls.leaving(x, y) & own) {
    return true;
  }
  WRAPAHEADXY(x, y, direction, 1, 1);
  const int32_t dest = walls.at(x, y);
  if (vehicle && VEHPASS(state_play.vstate.definition.blocked_on, dest, false)) return true;
  if (edges_only) return outside_walls(x, y);
  return (dest & opposite) != 0;
}

bool WRAPPASS(int32_t x, int32_t y, int32_t& xgo, int32_t& ygo, bool vehicle, bool edges_only) {
  bool blocked = false;
  if (MOVDIVIS(ygo)) {
    if (ygo > 0 && CHECK_WALL_EDGES(x, y, 0, vehicle, true, edges_only)) {
      ygo = 0;
      blocked = true;
    }
    if (ygo < 0 && CHECK_WALL_EDGES(x, y, 2, vehicle, true, edges_only)) {
      ygo = 0;
      blocked = true;
    }
  }
  if (MOVDIVIS(xgo)) {
    if (xgo > 0 && CHECK_WALL_EDGES(x, y, 3, vehicle, true, edges_only)) {
      xgo = 0;
      blocked = true;
    }
    if (xgo < 0 && CHECK_WALL_EDGES(x, y, 1, vehicle, true, edges_only)) {
      xgo = 0;
      blocked = true;
    }
  }
  return blocked;
}

int32_t CHECK_WALLMAP_COLLISION(XYPair start, XYPair& result, XYPair size, XYPair movement, bool vehicle,
                                bool edge_walls) {
  // 64-bit throughout: positions, sizes and movements come from scripts.
  const int64_t sx = start.x, sy = start.y, zx = size.x, zy = size.y, mx = movement.x, my = movement.y;
  int64_t nx = mx > 0 ? floor20(sx + zx + (kTileSize - 1)) - zx : floor20(sx);
  int64_t ny = my > 0 ? floor20(sy + zy + (kTileSize - 1)) - zy : floor20(sy);
  auto blocks = [&](int32_t x, int32_t y, int32_t d) { return CHECK_WALL_EDGES(x, y, d, vehicle, edge_walls, false); };
  // A straight move on a wrapping map meets the same rows (columns) at every
  // crossing, one column (row) further each time, except that truncating
  // tile numbers give the leading edge tile 0 twice when it passes 0 moving
  // right (down). So once it has crossed a whole map's width (height) of
  // them plus one freely, it has met every column and meets no wall at all.
  // A map of no size (no tile layers) doesn't wrap positions: no period.
  const int32_t lap = mx != 0 ? state_game.mapsize.x : state_game.mapsize.y;
  const int32_t straight_period = !map_wraps() || (mx != 0) == (my != 0) || lap <= 0 ? 0 : lap + 1;
  int32_t free_crossings = 0;
  // A diagonal move of a box wider and taller than a wrapping map: the scan
  // at a column tests every row, so its answer depends on the column's place
  // in the lap alone (the same for rows), and a corner tests only what the
  // scans of its column and row tested. Once it has freely crossed a whole
  // lap of columns plus one (tile 0 can come twice, as above), or has no
  // column left to cross, and the same of rows, nothing can stop it any more.
  const bool lapping =
      map_wraps() && mx != 0 && my != 0 && spans_lap(zx, state_game.mapsize.x) && spans_lap(zy, state_game.mapsize.y);
  int32_t free_columns = 0, free_rows = 0;
  for (;;) {
    const int64_t dx = nx - sx, dy = ny - sy;
    if (std::llabs(dx) >= std::llabs(mx) && std::llabs(dy) >= std::llabs(my)) {
      result = {start.x + movement.x, start.y + movement.y};
      return 0;
    }
    const double fx = mx != 0 ? static_cast<double>(dx) / mx : 999.0;
    const double fy = my != 0 ? static_cast<double>(dy) / my : 999.0;
    int64_t rx, ry;
    if (fx < fy) {
      rx = sx + dx;
      ry = sy + round_even(static_cast<double>(my) / mx * dx);
    } else {
      ry = sy + dy;
      rx = sx + round_even(static_cast<double>(mx) / my * dy);
    }
    result = {static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
    const int32_t tlx = tile_of(rx), tly = tile_of(ry);
    const int32_t brx = tile_of(rx + zx - 1), bry = tile_of(ry + zy - 1);
    int32_t hits = 0;
    if (rx == nx && mx != 0) {
      const int32_t e = mx > 0 ? dirRight : dirLeft;
      const int32_t c = mx > 0 ? brx + 1 : tlx - 1;
      nx += mx > 0 ? kTileSize : -kTileSize;
      ++free_columns;
      int32_t first = tly, last = bry;
      bound_scan(first, last, state_game.mapsize.y, std::max(state_game.wallmap.high, state_game.zonemap.high));
      for (int32_t y = first; y <= last && !hits; ++y) {
        if (blocks(c, y, e ^ 2) || (y < last && blocks(c, y, dirDown))) hits |= 1 << e;
      }
    }
    if (ry == ny && my != 0) {
      const int32_t e = my > 0 ? dirDown : dirUp;
      const int32_t w = my > 0 ? bry + 1 : tly - 1;
      ny += my > 0 ? kTileSize : -kTileSize;
      ++free_rows;
      const int32_t found = hits;
      hits = 0;
      int32_t first = tlx, last = brx;
      bound_scan(first, last, state_game.mapsize.x, std::max(state_game.wallmap.wide, state_game.zonemap.wide));
      for (int32_t x = first; x <= last && !hits; ++x) {
        if (blocks(x, w, e ^ 2) || (x < last && blocks(x, w, dirRight))) hits |= 1 << e;
      }
      hits |= found;
    }
    if (hits) return hits;
    if (straight_period > 0 && ++free_crossings >= straight_period) {
      result = {start.x + movement.x, start.y + movement.y};
      return 0;
    }
    if (mx != 0 && my != 0 && (rx - nx) % kTileSize == 0 && (ry - ny) % kTileSize == 0) {
      const int32_t diagx = mx < 0 ? tlx - 1 : brx + 1;
      const int32_t diagy = my < 0 ? tly - 1 : bry + 1;
      const int32_t xd = mx < 0 ? dirRight : dirLeft;
      const int32_t yd = my < 0 ? dirDown : dirUp;
      if (blocks(diagx, diagy, yd) || blocks(diagx, diagy, xd)) {
        return ((1 << (xd ^ 2)) | (1 << (yd ^ 2))) << 24;
      }
    }
    if (lapping) {
      // The box's position stays between the start and the end, so a
      // crossing beyond the end is never reached.
      const bool columns_done = free_columns > state_game.mapsize.x || std::llabs(nx - sx) > std::llabs(mx);
      const bool rows_done = free_rows > state_game.mapsize.y || std::llabs(ny - sy) > std::llabs(my);
      if (columns_done && rows_done) {
        result = {start.x + movement.x, start.y + movement.y};
        return 0;
      }
    }
  }
}

int32_t SLIDING_WALLMAP_COLLISION(XYPair start, XYPair& result, XYPair size, XYPair movement, bool vehicle,
                                  bool edge_walls, int32_t friction) {
  XYPair s = start, m = movement;
  for (;;) {
    // A slide that runs free after a wall ends with no wall met: 0.
    const int32_t hit = CHECK_WALLMAP_COLLISION(s, result, size, m, vehicle, edge_walls);
    if (hit == 0 || friction > 99) return hit;
    m = {m.x - (result.x - s.x), m.y - (result.y - s.y)};
    if ((hit & 15) == 0) {
      if (std::abs(m.x) <= std::abs(m.y)) m.x = 0;
      else m.y = 0;
    } else {
      if (hit & (2 | 8)) m.x = 0;
      if (hit & (1 | 4)) m.y = 0;
    }
    s = result;
    m = {static_cast<int32_t>(static_cast<int64_t>(m.x) * (100 - static_cast<int64_t>(friction)) / 100),
         static_cast<int32_t>(static_cast<int64_t>(m.y) * (100 - static_cast<int64_t>(friction)) / 100)};
    if (m.x == 0 && m.y == 0) return hit;
  }
}
