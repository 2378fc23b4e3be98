// The geometry every walker on a map shares: 20-pixel tiles, directions (0
// up, 1 right, 2 down, 3 left), moving a position ahead, wrapping it around or
// keeping it on the map, the direction from one tile to another, and whether
// two walkers touch or head for the same tile. A step remainder (xgo, ygo) is
// positive when moving left or up. Reads mapsize, gmap(5) and zonemap.
#pragma once

#include "util/util.h"

#include <cstdint>

struct NpcInstance;

// Into 0 .. mapsize * unit - 1 on each axis, whatever the edge mode. Without
// a map (a size of 0) the position is left alone.
void WRAPXY(XYPair& pos, int32_t unit);
void WRAPXY(int32_t& x, int32_t& y, int32_t unit);
// Moves distance in direction; other directions change nothing.
void AHEADXY(XYPair& pos, int32_t direction, int32_t distance);
void AHEADXY(int32_t& x, int32_t& y, int32_t direction, int32_t distance);
// The step still to walk (xgo, ygo; positive is left or up) of one tile in
// direction; false, and (0, 0), for a direction outside 0..3.
bool tile_step_go(int32_t direction, int32_t& xgo, int32_t& ygo);
// AHEADXY, then WRAPXY when the map wraps.
void WRAPAHEADXY(XYPair& pos, int32_t direction, int32_t distance, int32_t unit);
void WRAPAHEADXY(int32_t& x, int32_t& y, int32_t direction, int32_t distance, int32_t unit);
// WRAPXY on a wrapping map, else clamped to 0 .. (mapsize - 1) * unit.
// Without a map (a size of 0) neither crops anything.
void CROPPOSITION(int32_t& x, int32_t& y, int32_t unit);
// Keeps a walker (pixels) on a map that doesn't wrap: a clamped axis loses
// its step remainder. True when it clamped. On a wrapping map: WRAPXY, false.
bool CROPMOVEMENT(XYPair& pos, XYPair& go);
bool CROPMOVEMENT(int32_t& x, int32_t& y, int32_t& xgo, int32_t& ygo);
// The copy of coord (relative to the screen's start), shifted by a multiple
// of maplen, whose centre lies nearest the screen of length screenlen.
int32_t CLOSESTWRAPPEDPOS(int32_t coord, int32_t screenlen, int32_t maplen);
// A non-zero multiple of 20: a whole tile of the step is still ahead.
bool MOVDIVIS(int32_t go);
// direction turned by rotation * amount quarter turns (positive clockwise), 0..3.
int32_t WALKROTATE(int32_t direction, int32_t rotation, int32_t amount);
// The direction of the larger axis of to - from (tiles), round the map when
// that is shorter on a wrapping map; defaultdir when equal or the axes tie.
int32_t XYPAIR_DIRECTION_TO(XYPair from, XYPair to, int32_t defaultdir);
// No more than distance apart on both axes, measured round a wrapping map.
// An axis on which the map is no longer than distance always counts as close.
bool WRAPTOUCH(XYPair p, XYPair q, int32_t distance);
// The two walkers head for the same tile.
bool WRAPCOLLISION(XYPair pos1, XYPair go1, XYPair pos2, XYPair go2);
// zone covers the tile the walker is heading for (wrapped into the map).
bool WRAPZONECHECK(int32_t zone, XYPair pos, XYPair go);
// The walker finishes the tile it is in and walks no further: xgo and ygo
// become their remainders by 20. A rank outside 0..3 is reported as a bug.
void CANCEL_HERO_WALK(int32_t rank);
void CANCEL_NPC_WALK(NpcInstance& npc);
