// The current map's tilesets: one loaded tileset (tile strip and animation
// patterns) per map layer, which tileset a layer uses, ticking the two
// animation patterns of each tileset, the map-edge drawing mode, and drawing
// layers with their tilesets' animation applied.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gamedata/tileanims.h"
#include "gfx/countedref.h"
#include "sprites/tilemapdraw.h"
#include "util/array.h"

struct Frame;
struct Palette16;
struct DrawOptions;

struct TileAnimState {
  int32_t offset = 0;      // tiles added to the pattern's first tile
  int32_t step = 0;        // 0..8, the op to run next
  int32_t wait_ticks = 0;  // ticks before the pattern runs again; 0 now
};

struct TilesetData {
  int32_t tileset = 0;
  FrameRef sheet;  // sprite type 12 tile strip; may be null
  TileAnimState anim_state[2];
  // Pattern p: first tile 20p, stop tag 20p + 1, ops 20p + 2..10, values 20p + 11..19.
  int32_t patterns[kTileAnimRecordWords] = {};
};

// tilesets (in the folder's records): one entry per map layer (16), all null
// at start; owned there.

// Whether a tag is on. Tags belong to the run's state, above this layer: the
// caller of the animation step passes its test (map mode: ISTAG(tag, 0) != 0).
using TileTagTest = bool (*)(int32_t tag);

// gmap index of the layer's tileset setting; above 15 a bug, giving 0.
int32_t LAYER_TILESET_INDEX(int32_t layer);
// The tileset the layer uses (setting 0: the map's gmap(0); n: n - 1). A negative
// result is shown and repaired to 0 in gmap.
int32_t GET_LAYER_TILESET(int32_t layer, std::span<int32_t> gmap);
bool GMAP_INDEX_AFFECTS_TILES(int32_t index);

void LOADTILESETDATA(std::vector<TilesetData*>& sets, int32_t layer, int32_t tileset);
void UNLOADTILESETDATA(TilesetData*& ts);
void LOADMAPTILESETS(std::vector<TilesetData*>& sets, std::span<int32_t> gmap, bool reset_anims);
void UNLOADMAPTILESETS(std::vector<TilesetData*>& sets);
void RESET_TILE_ANIMS(TilesetData& ts);
// The layer's entry takes the animation state of the first other entry
// showing the same tileset.
void LOCKSTEP_TILE_ANIMATION(std::vector<TilesetData*>& sets, int32_t layer);
void RELOADTILEANIMATIONS(std::vector<TilesetData*>& sets, std::span<int32_t> gmap);
// One tick of every distinct record (null entries skipped).
void ANIMATETILESETS(std::vector<TilesetData*>& sets, TileTagTest istag);
// One tick of both patterns: at most 10 ops each, stopping at a wait. A
// pattern whose stop tag is on stands still; an "if tag" op whose tag is off
// sends the pattern back to its start.
void CYCLETILE(TileAnimState (&anim_state)[2], std::span<const int32_t> patterns, TileTagTest istag);
// By gmap(5): 0 crop (wrap when wrap_crop_maps, else edge tile gmap(6)), 1 wrap,
// 2 edge tile; others change nothing.
void SET_MAP_EDGE_DRAW_MODE(std::span<const int32_t> gmap, bool wrap_crop_maps);

// The drawing's animation offsets from the tileset's patterns and state.
void SETANIM(const TilesetData& ts);
// SETANIM, then the page form of DRAWMAP with the tileset's strip. A null
// tileset or strip draws nothing.
void DRAWMAP(const TileMap& tmap, int32_t x, int32_t y, const TilesetData* ts, int32_t page,
             bool trans, int32_t overheadmode, const TileMap* pass, int32_t ystart, int32_t ylen,
             const Palette16* pal, const DrawOptions& opts);
// Every layer's tile at (x, y) onto dest's top-left 20x20, layers above 0
// transparent; after layer 0, an overhead pass byte (bit 7) stops the rest.
void DRAW_LAYERS_AT_TILE(Frame* dest, const std::vector<TileMap*>& layers,
                         const std::vector<TilesetData*>& sets, int32_t x, int32_t y,
                         const TileMap* pass);

// Element types for vectors of borrowed pointers: cells hold the pointer only.
int TILEMAP_PTR_COMPARE_FUNC(const void* a, const void* b);
void* TILEMAP_PTR_COPY(const void* elem);
void TILEMAP_PTR_COPYCONSTR_FUNC(void* dest, const void* src);
void TILEMAP_PTR_DELETE(void* block);
int TILESETDATA_PTR_COMPARE_FUNC(const void* a, const void* b);
void* TILESETDATA_PTR_COPY(const void* elem);
void TILESETDATA_PTR_COPYCONSTR_FUNC(void* dest, const void* src);
void TILESETDATA_PTR_DELETE(void* block);
extern const TypeTable type_table_TileMap_ptr;      // "TileMap ptr"
extern const TypeTable type_table_TilesetData_ptr;  // "TilesetData ptr"
template <> struct VectorType<TileMap*> : VectorTypeIs<&type_table_TileMap_ptr> {};
template <> struct VectorType<TilesetData*> : VectorTypeIs<&type_table_TilesetData_ptr> {};

#include "gamedata/gamedatarecords.h"
