// Tile layers and their drawing: the TileMap record, which tile each map
// position shows (edge tile, wrapping, overhead tiles, animated tiles),
// drawing a layer from a tile strip onto a Frame or a video page, and the
// bounds-checked tile accessors.
#pragma once

#include <cstdint>
#include <vector>

struct Frame;
struct Palette16;
struct DrawOptions;

// One layer of a map (tiles, pass map or foe map): one byte per tile, the tile
// at (x, y) at data[x + y * wide]. A layer with no tiles has empty data; code
// that reads tiles checks that data holds wide * high bytes.
struct TileMap {
  int32_t wide = 0;  // tiles
  int32_t high = 0;
  std::vector<uint8_t> data;
  int32_t layernum = 0;  // 0..15 within its map; 0 for single layers
  bool operator==(const TileMap&) const = default;
};

inline constexpr int32_t kTileSize = 20;           // pixels per tile side
inline constexpr int32_t kReadBlockNoDefault = 112343211;

// The tile drawn outside the map on layer 0; -1: maps wrap around. 0 at start.
extern int32_t outside_tile;
// The current animation offsets of patterns A (tiles 160..207) and B
// (208..255): each pattern's first tile plus its running offset.
extern int32_t tile_anim_offset[2];
// Puts outside_tile and the animation offsets back to 0.
void reset_tilemap_drawing();

void SETOUTSIDE(int32_t tile);
void SETANIM(int32_t pattern_a, int32_t pattern_b);

// True when the layer holds wide * high tiles (and both are at least 1).
bool tilemap_has_tiles(const TileMap& tmap);

// The tile to draw at tile position (x, y), or -1 for none. Overhead mode 0
// draws all tiles, 1 all but those whose pass byte has bit 7 set, 2 only those.
int32_t CALCBLOCK(const TileMap& tmap, int32_t x, int32_t y, int32_t overheadmode,
                  const TileMap* pass);
// Animated tiles 160..255 become the tileset tile their pattern shows now
// (a truncating remainder: -159..159, and a pattern stepped back past tile 0
// gives a negative tile, drawn as nothing); other values are returned as
// they are.
int32_t TRANSLATE_ANIMATED_TILE(int32_t tile);

// The tile byte, or outside the layer the given default; without one, 0 and
// "illegal readblock call x y" logged once per message.
int32_t READBLOCK(const TileMap& tmap, int32_t x, int32_t y, int32_t defaultval = kReadBlockNoDefault);
// Stores the low byte; outside the layer "illegal writeblock call x y v" is
// logged once per message and nothing is written.
void WRITEBLOCK(TileMap& tmap, int32_t x, int32_t y, int32_t value);

// Draws the layer onto dest so that map pixel (x, y) lies at dest's top-left
// corner, tile t being the 20x20 square of the strip at y = 20 * t. trans makes
// colour 0 (or the strip's mask) transparent; pal may be null. Clipped to the
// clip rectangle (reset to dest when it belonged to another Frame).
void DRAWMAP(const TileMap& tmap, int32_t x, int32_t y, Frame* tilestrip, Frame* dest, bool trans,
             int32_t overheadmode, const TileMap* pass, const Palette16* pal,
             const DrawOptions& opts);
// The same onto rows ystart .. ystart + ylen - 1 of video page `page` (ylen -1:
// the page's height), the map's pixel (x, y) at row ystart; the page's clip
// rectangle applies and the clip state is restored afterwards.
void DRAWMAP(const TileMap& tmap, int32_t x, int32_t y, Frame* tilestrip, int32_t page, bool trans,
             int32_t overheadmode, const TileMap* pass, int32_t ystart, int32_t ylen,
             const Palette16* pal, const DrawOptions& opts);
