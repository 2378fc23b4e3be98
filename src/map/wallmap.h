// Walls stand on the edges between tiles: each wall-map byte has bit d (1 <<
// d) for a wall on side d of the tile (0 up, 1 right, 2 down, 3 left), the
// vehicle bits 16 and 32, the harm bit 64 and the overhead bit 128. Whether a
// one-tile step is blocked, and how far a box slides in a straight line
// before a wall stops it. Reads wallmap, mapsize, gmap(5), zonemap and vstate.
#pragma once

#include "util/util.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kWallUp = 1, kWallRight = 2, kWallDown = 4, kWallLeft = 8;
inline constexpr int32_t kVehicleBitA = 16, kVehicleBitB = 32;
inline constexpr int32_t kHarmTileBit = 64;
inline constexpr int32_t kOverheadTileBit = 128;
// A tile in this zone ignores its own wall bits when it is left.
inline constexpr int32_t kIgnoreWallsZone = 10000;

// The current wall map's bytes, read as READBLOCK(wallmap, x, y, outside)
// reads them but inline, for code that reads many in a row. Valid while
// wallmap keeps its size and storage.
class WallBytes {
 public:
  explicit WallBytes(int32_t outside);
  int32_t at(int32_t x, int32_t y) const {
    return data_ && static_cast<uint32_t>(x) < wide_ && static_cast<uint32_t>(y) < high_
               ? data_[static_cast<size_t>(y) * wide_ + static_cast<uint32_t>(x)]
               : outside_;
  }
  // The wall bits (kWallUp .. kWallLeft) of tile (x, y) that can stop a step
  // out of it: none in a kIgnoreWallsZone tile.
  int32_t leaving(int32_t x, int32_t y) const {
    const int32_t walls = at(x, y) & (kWallUp | kWallRight | kWallDown | kWallLeft);
    return walls && !ignores_walls(x, y) ? walls : 0;
  }

 private:
  static bool ignores_walls(int32_t x, int32_t y);  // kIgnoreWallsZone covers the tile

  const uint8_t* data_ = nullptr;  // null when the map holds no tiles
  uint32_t wide_ = 0, high_ = 0;
  int32_t outside_;
};

// A one-tile step from tile (x, y) in direction is blocked. Outside the map
// a read gives 15 with edge_walls, else 0. edges_only ignores wall bits but
// not the map's edges or the vehicle's blocking rule.
bool CHECK_WALL_EDGES(int32_t x, int32_t y, int32_t direction, bool vehicle, bool edge_walls, bool edges_only);
// At the start of a tile step (MOVDIVIS): a blocked component of the step
// becomes 0 (y tested before x). True when either was blocked.
bool WRAPPASS(int32_t x, int32_t y, int32_t& xgo, int32_t& ygo, bool vehicle, bool edges_only);

// The box of size at start moved by movement, traced over tile edges: the
// bits 1 << d of the direction stopped at an edge, or those << 24 at a tile
// corner; 0 when it went all the way. result is where the box ends.
int32_t CHECK_WALLMAP_COLLISION(XYPair start, XYPair& result, XYPair size, XYPair movement, bool vehicle,
                                bool edge_walls);
// The same, sliding along the walls it meets, losing friction percent of the
// rest of the movement at each (friction above 99 stops at the first wall).
// The wall bits of the last step: 0 when it met no wall, also after a slide.
int32_t SLIDING_WALLMAP_COLLISION(XYPair start, XYPair& result, XYPair size, XYPair movement, bool vehicle,
                                  bool edge_walls, int32_t friction);
