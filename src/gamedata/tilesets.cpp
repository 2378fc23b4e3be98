/*
 * Keeps a vector with one tileset record per map layer in step with the map's settings, advances
 * the records' tile animations and applies them when drawing. GET_LAYER_TILESET turns gmap into a
 * tileset number, LOADTILESETDATA makes the layer's record from it, and ANIMATETILESETS moves each
 * record's two patterns one tick through CYCLETILE. Drawing passes the resulting offsets through
 * SETANIM, which must run before the tiles that depend on it are drawn. The vector owns its
 * records, and entries may point to the same one, so ticking and freeing both look for repeats.
 */
#include "gamedata/tilesets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/frame.h"
#include "os/debug.h"
#include "sprites/spriteload.h"
#include "util/util.h"

namespace {
// Settings outside the array read as 0 and are never written.
int32_t gmap_at(std::span<const int32_t> gmap, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < gmap.size() ? gmap[index] : 0;
}
void gmap_set(std::span<int32_t> gmap, int32_t index, int32_t value) {
  if (index >= 0 && static_cast<size_t>(index) < gmap.size()) gmap[index] = value;
}

bool valid_layer(const std::vector<TilesetData*>& sets, int32_t layer) {
  return layer >= 0 && static_cast<size_t>(layer) < sets.size();
}

// The new block holds a copy of the pointer, not of what it points to. It comes from malloc, so
// the matching *_PTR_DELETE releases it with free. Null if allocation fails.
void* copy_ptr_cell(const void* elem) {
  void* block = std::malloc(sizeof(void*));
  if (block) std::memcpy(block, elem, sizeof(void*));
  return block;
}
}  // namespace

int32_t LAYER_TILESET_INDEX(int32_t layer) {
  // Three separate index ranges hold the settings: layers 0..2 use 22..24, layers 3..7 use 26..30
  // and layers 8..15 use 370..377. Layer 3 thus gives 26, not 25.
  if (layer >= 0 && layer <= 2) return 22 + layer;
  if (layer >= 3 && layer <= 7) return 23 + layer;
  if (layer >= 8 && layer <= 15) return 362 + layer;
  showbug("layer_tileset_index: Bad map layer " + std::to_string(layer));
  return 0;
}

int32_t GET_LAYER_TILESET(int32_t layer, std::span<int32_t> gmap) {
  const int32_t index = LAYER_TILESET_INDEX(layer);
  const int32_t v = gmap_at(gmap, index);
  // A setting of 5 means tileset 4. Settings below 1 fall back to gmap 0, so the result is
  // negative only when gmap 0 is.
  int32_t result = v >= 1 ? v - 1 : gmap_at(gmap, 0);
  if (result < 0) {
    showerror(("Map corruption: a layer tileset set to " + std::to_string(result)).c_str(), false,
              false);
    // Both values are cleared, since the layer's setting of 0 still leads to gmap 0 on the next
    // call.
    gmap_set(gmap, index, 0);
    if (gmap_at(gmap, 0) < 0) gmap_set(gmap, 0, 0);
    result = 0;
  }
  return result;
}

bool GMAP_INDEX_AFFECTS_TILES(int32_t index) {
  return index == 0 || index == 19 || IN_BOUND(index, 22, 24) || IN_BOUND(index, 26, 31) ||
         IN_BOUND(index, 370, 377);
}

void LOADTILESETDATA(std::vector<TilesetData*>& sets, int32_t layer, int32_t tileset) {
  if (!valid_layer(sets, layer)) {
    showbug("loadtilesetdata: bad layer " + std::to_string(layer));
    return;
  }
  TilesetData*& entry = sets[layer];
  // An unchanged tileset keeps its record, and so its animation position.
  if (entry && entry->tileset == tileset) return;
  UNLOADTILESETDATA(entry);
  entry = new TilesetData{};
  entry->tileset = tileset;
  // A negative tileset still gets a record, but its sheet stays null.
  if (tileset >= 0) entry->sheet.reset(FRAME_LOAD(12, tileset));
  LOAD_TILE_ANIMS(tileset, entry->patterns);
  RESET_TILE_ANIMS(*entry);
  // Comes last: the reset above would wipe out a state copied from another layer.
  LOCKSTEP_TILE_ANIMATION(sets, layer);
}

void UNLOADTILESETDATA(TilesetData*& ts) {
  if (!ts) return;
  delete ts;
  ts = nullptr;
}

void LOADMAPTILESETS(std::vector<TilesetData*>& sets, std::span<int32_t> gmap, bool reset_anims) {
  for (int32_t i = 0; static_cast<size_t>(i) < sets.size(); ++i) {
    LOADTILESETDATA(sets, i, GET_LAYER_TILESET(i, gmap));
    // Needed even after loading, because a layer whose tileset did not change keeps its old state.
    if (reset_anims && sets[i]) RESET_TILE_ANIMS(*sets[i]);
  }
}

void UNLOADMAPTILESETS(std::vector<TilesetData*>& sets) {
  // Entries may share one record: free each once.
  for (size_t i = 0; i < sets.size(); ++i) {
    if (!sets[i]) continue;
    // Later repeats are nulled before the delete, while the pointers can still be compared. The
    // vector keeps its length.
    for (size_t j = i + 1; j < sets.size(); ++j)
      if (sets[j] == sets[i]) sets[j] = nullptr;
    UNLOADTILESETDATA(sets[i]);
  }
}

void RESET_TILE_ANIMS(TilesetData& ts) { ts.anim_state[0] = ts.anim_state[1] = TileAnimState{}; }

void LOCKSTEP_TILE_ANIMATION(std::vector<TilesetData*>& sets, int32_t layer) {
  if (!valid_layer(sets, layer) || !sets[layer]) return;
  TilesetData* mine = sets[layer];
  for (size_t i = 0; i < sets.size(); ++i) {
    // The state is copied, not shared. Both records then tick separately.
    if (static_cast<int32_t>(i) == layer || !sets[i] || sets[i]->tileset != mine->tileset) continue;
    mine->anim_state[0] = sets[i]->anim_state[0];
    mine->anim_state[1] = sets[i]->anim_state[1];
    return;
  }
}

void RELOADTILEANIMATIONS(std::vector<TilesetData*>& sets, std::span<int32_t> gmap) {
  for (int32_t i = 0; static_cast<size_t>(i) < sets.size(); ++i) {
    if (!sets[i]) continue;
    // The patterns come from the tileset gmap names now; the sheet and the record's tileset number
    // stay as they are.
    LOAD_TILE_ANIMS(GET_LAYER_TILESET(i, gmap), sets[i]->patterns);
    RESET_TILE_ANIMS(*sets[i]);
  }
}

void ANIMATETILESETS(std::vector<TilesetData*>& sets, TileTagTest istag) {
  for (size_t i = 0; i < sets.size(); ++i) {
    // Searching only the entries before i finds a record already ticked. Without this, a record
    // shared by two layers would animate at double speed.
    if (!sets[i] || std::find(sets.begin(), sets.begin() + i, sets[i]) != sets.begin() + i)
      continue;
    CYCLETILE(sets[i]->anim_state, sets[i]->patterns, istag);
  }
}

void CYCLETILE(TileAnimState (&anim_state)[2], std::span<const int32_t> patterns, TileTagTest istag) {
  if (patterns.size() < kTileAnimRecordWords) return;
  for (int p = 0; p < 2; ++p) {
    TileAnimState& st = anim_state[p];
    const int32_t base = 20 * p;
    // A stopped pattern skips the countdown too, so its wait resumes where it was.
    if (istag(patterns[base + 1])) continue;
    // A wait of 3 set on one tick counts 2, 1, 0 on the following ones, and the ops resume on the
    // third.
    st.wait_ticks = std::max(st.wait_ticks - 1, 0);
    if (st.wait_ticks > 0) continue;
    // Keeps the reads below within the nine ops and nine values of this pattern.
    if (st.step < 0 || st.step > 8) st.step = 0;
    // The limit ends the tick for patterns that contain no wait, which would otherwise loop
    // forever.
    for (int ops = 0; ops < 10;) {
      const int32_t op = patterns[base + 2 + st.step];
      const int32_t value = patterns[base + 11 + st.step];
      bool advance = true;
      switch (op) {
        case tileAnimEnd:
          // An end op at step 0 leaves the offset alone; after other ops it returns the pattern to
          // its first tile, and the ops go on from step 0 in the same tick.
          if (st.step != 0) st.offset = 0;
          st.step = 0;
          advance = false;
          break;
        // Vertical moves count rows of 16 tiles: up 2 takes 32 from the offset, while right 2 adds
        // 2.
        case tileAnimUp: st.offset -= 16 * value; break;
        case tileAnimDown: st.offset += 16 * value; break;
        case tileAnimRight: st.offset += value; break;
        case tileAnimLeft: st.offset -= value; break;
        case tileAnimWait: st.wait_ticks = value; break;
        case tileAnimIfTag:
          if (!istag(value)) {
            st.step = 0;
            st.offset = 0;
            advance = false;
          }
          break;
        default: break;
      }
      // Runs for a wait as well, so the pattern resumes at the op after it. Only the step changes
      // here; the offset carries over.
      if (advance) LOOPVAR(st.step, 0, 8, 1);
      ++ops;
      if (st.wait_ticks > 0) break;
    }
  }
}

void SET_MAP_EDGE_DRAW_MODE(std::span<const int32_t> gmap, bool wrap_crop_maps) {
  switch (gmap_at(gmap, 5)) {
    case 0: SETOUTSIDE(wrap_crop_maps ? -1 : gmap_at(gmap, 6)); break;
    case 1: SETOUTSIDE(-1); break;
    case 2: SETOUTSIDE(gmap_at(gmap, 6)); break;
    default: break;
  }
}

void SETANIM(const TilesetData& ts) {
  SETANIM(ts.patterns[0] + ts.anim_state[0].offset, ts.patterns[20] + ts.anim_state[1].offset);
}

void DRAWMAP(const TileMap& tmap, int32_t x, int32_t y, const TilesetData* ts, int32_t page,
             bool trans, int32_t overheadmode, const TileMap* pass, int32_t ystart, int32_t ylen,
             const Palette16* pal, const DrawOptions& opts) {
  if (!ts) return;
  SETANIM(*ts);
  DRAWMAP(tmap, x, y, ts->sheet.get(), page, trans, overheadmode, pass, ystart, ylen, pal, opts);
}

void DRAW_LAYERS_AT_TILE(Frame* dest, const std::vector<TileMap*>& layers,
                         const std::vector<TilesetData*>& sets, int32_t x, int32_t y,
                         const TileMap* pass) {
  if (layers.size() != sets.size()) {
    debugc(errShowBug, "DRAW_LAYERS_AT_TILE: mismatched vectors");
    return;
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    const TileMap* layer = layers[i];
    if (!layer) continue;
    if (sets[i]) {
      SETANIM(*sets[i]);
      int32_t t = CALCBLOCK(*layer, x, y, 0, nullptr);
      if (t >= 0 && sets[i]->sheet) {
        t = TRANSLATE_ANIMATED_TILE(t);
        // The strip is shifted up so that tile t lands at the top of dest: tile 3 is drawn at y =
        // -60.
        FRAME_DRAW(sets[i]->sheet.get(), nullptr, 0, -kTileSize * t, layer->layernum > 0, dest);
      }
    }
    // Tested even when layer 0 has no tileset, but not when its map is null.
    if (layer->layernum == 0 && pass && (READBLOCK(*pass, x, y, 0) & 128)) break;
  }
}

int TILEMAP_PTR_COMPARE_FUNC(const void* a, const void* b) {
  // Compares the addresses, not the maps. Zero means the same pointer; the sign follows byte order
  // in memory, not address order.
  return std::memcmp(a, b, sizeof(TileMap*));
}
void* TILEMAP_PTR_COPY(const void* elem) { return copy_ptr_cell(elem); }
void TILEMAP_PTR_COPYCONSTR_FUNC(void* dest, const void* src) {
  std::memcpy(dest, src, sizeof(TileMap*));
}
void TILEMAP_PTR_DELETE(void* block) { std::free(block); }
int TILESETDATA_PTR_COMPARE_FUNC(const void* a, const void* b) {
  return std::memcmp(a, b, sizeof(TilesetData*));
}
void* TILESETDATA_PTR_COPY(const void* elem) { return copy_ptr_cell(elem); }
void TILESETDATA_PTR_COPYCONSTR_FUNC(void* dest, const void* src) {
  std::memcpy(dest, src, sizeof(TilesetData*));
}
void TILESETDATA_PTR_DELETE(void* block) { std::free(block); }

// constinit makes the table ready before any run-time initialisation, so other static objects can
// use it.
constinit const TypeTable type_table_TileMap_ptr = {
    sizeof(TileMap*), 0, nullptr, TILEMAP_PTR_COPYCONSTR_FUNC, nullptr, TILEMAP_PTR_COPY,
    TILEMAP_PTR_DELETE, TILEMAP_PTR_COMPARE_FUNC, nullptr, nullptr, nullptr, "TileMap ptr"};
constinit const TypeTable type_table_TilesetData_ptr = {
    sizeof(TilesetData*), 0, nullptr, TILESETDATA_PTR_COPYCONSTR_FUNC, nullptr,
    TILESETDATA_PTR_COPY, TILESETDATA_PTR_DELETE, TILESETDATA_PTR_COMPARE_FUNC, nullptr, nullptr,
    nullptr, "TilesetData ptr"};
