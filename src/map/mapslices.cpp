/*
 * Builds the slice tree the map is drawn from and keeps it matched to the loaded map.
 * SETUPMAPSLICES makes the slices without tile data; REFRESH_MAP_SLICE then gives them the tile
 * layers and wall map, and REFRESH_MAP_SLICE_TILESETS the tilesets. The slices are handed
 * addresses of entries in state_game.maplayers, so a refresh must follow when the layers are
 * replaced. Each frame, PREPARE_MAP_DRAW positions the tree before it is drawn and AFTER_MAP_DRAW
 * finishes the page.
 */
#include "map/mapslices.h"

#include "gamedata/gen.h"
#include "gamedata/tilesets.h"
#include "gfx/allmodex.h"
#include "os/debug.h"
#include "map/camera.h"
#include "map/walkabouts.h"
#include "slices/slicelookup.h"
#include "slices/slicemap.h"
#include "slices/slices.h"
#include "sprites/tilemapdraw.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/tags.h"
#include "util/report.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kSuspendOverlayBit = 8;  // gen(44)

// Gives -1 when no layers are loaded. Layers beyond kMapLayers are ignored, as the slice table has
// no place for them.
int32_t last_layer() { return static_cast<int32_t>(std::min<size_t>(state_game.maplayers.size(), kMapLayers)) - 1; }

Slice* new_map_layer(int32_t i) {
  Slice* sl = NEWMAPSLICE(state_game.SliceTable.MapRoot);
  // Lookup codes count downwards: layer 2 gets SL_MAP_LAYER0 - 2.
  sl->Lookup = SL_MAP_LAYER0 - i;
  sl->Protect = -1;
  CHANGEMAPSLICE(sl, kMapSliceKeep, kMapSliceKeep, i >= 1 ? -1 : 0, 0);
  return sl;
}

Slice* new_fill_container(Slice* parent, int32_t lookup, int32_t autosort = 0) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, parent, lookup);
  sl->Fill = -1;
  sl->Protect = -1;
  sl->AutoSort = autosort;
  return sl;
}

void set_map_size(Slice* sl) {
  if (!sl) return;
  sl->Width = state_game.mapsize.x * kTileSize;
  sl->Height = state_game.mapsize.y * kTileSize;
}

bool tile_tag_on(int32_t tag) { return ISTAG(tag, 0) != 0; }

}  // namespace

void SETUPMAPSLICES(int32_t last) {
  // Layer 0 is made even when last is negative.
  last = std::clamp(last, 0, kMapLayers - 1);
  for (int32_t i = 0; i <= last; ++i) state_game.SliceTable.MapLayer[i] = new_map_layer(i);
  Slice* overhead = NEWMAPSLICE(state_game.SliceTable.MapRoot);
  overhead->Lookup = SL_OBSOLETE_OVERHEAD;
  overhead->Protect = -1;
  CHANGEMAPSLICE(overhead, kMapSliceKeep, kMapSliceKeep, 0, 2);
  state_game.SliceTable.ObsoleteOverhead = overhead;
  state_game.SliceTable.MapOverlay = new_fill_container(state_game.SliceTable.MapRoot, SL_MAP_OVERLAY);
  state_game.SliceTable.Walkabout = new_fill_container(state_game.SliceTable.MapRoot, SL_WALKABOUT_LAYER);
  // The hero and NPC layers are children of the walkabout layer, so that one has to exist first.
  state_game.SliceTable.HeroLayer = new_fill_container(state_game.SliceTable.Walkabout, SL_HERO_LAYER, 2);
  state_game.SliceTable.NPCLayer = new_fill_container(state_game.SliceTable.Walkabout, SL_NPC_LAYER, 1);
}

void RECREATE_MAP_SLICES() {
  for (NpcInstance& inst : state_play.npc)
    if (inst.slice) DELETESLICE(inst.slice);
  if (PREFBIT(27)) {
    // Hero slices are detached before their layer is deleted, so they outlive the rebuild and can
    // be attached to the new hero layer afterwards.
    ORPHAN_HERO_SLICES();
    SliceTableType& table = state_game.SliceTable;
    for (Slice*& layer : table.MapLayer)
      if (layer) DELETESLICE(layer);
    // The hero and NPC layers go before their parent; deleting the walkabout layer first would
    // take them along and leave the table pointing at freed slices.
    for (Slice** sl : {&table.ObsoleteOverhead, &table.MapOverlay, &table.HeroLayer, &table.NPCLayer, &table.Walkabout})
      if (*sl) DELETESLICE(*sl);
    if (table.MapRoot) DELETESLICECHILDREN(table.MapRoot);
    SETUPMAPSLICES(std::max(0, last_layer()));
    REPARENT_HERO_SLICES();
  }
  REFRESH_MAP_SLICE_TILESETS();
  VISNPC();
  REFRESH_MAP_SLICE();
}

void UPDATE_MAP_SLICES_FOR_NEW_TILEMAP() {
  if (PREFBIT(27)) {
    const int32_t last = last_layer();
    for (int32_t i = 0; i <= last; ++i) {
      if (state_game.SliceTable.MapLayer[i]) continue;
      state_game.SliceTable.MapLayer[i] = new_map_layer(i);
      // A new slice has no tileset yet, while the existing ones keep theirs.
      CHANGEMAPSLICETILESET(state_game.SliceTable.MapLayer[i], gamedata_game.tilesets[i]);
    }
    for (int32_t i = last + 1; i < kMapLayers; ++i)
      if (state_game.SliceTable.MapLayer[i]) DELETESLICE(state_game.SliceTable.MapLayer[i]);
  }
  REFRESH_MAP_SLICE();
}

void REFRESH_MAP_SLICE() {
  const int32_t last = last_layer();
  set_map_size(state_game.SliceTable.MapRoot);
  for (Slice* layer : state_game.SliceTable.MapLayer) set_map_size(layer);
  set_map_size(state_game.SliceTable.ObsoleteOverhead);
  set_map_size(state_game.SliceTable.MapOverlay);

  for (int32_t i = 0; i <= last; ++i) {
    Slice* layer = state_game.SliceTable.MapLayer[i];
    if (!layer) {
      showbug("NULL SliceTable.MapLayer(" + std::to_string(i) + ") when resetting tilesets in refresh_map_slice()");
      continue;
    }
    CHANGEMAPSLICE(layer, &state_game.maplayers[i], &state_game.wallmap);
    // Layer 0 is always shown. Layer i uses bit i - 1 of gmap(19): the value 5 shows layers 1 and
    // 3 and hides layer 2.
    layer->Visible = i == 0 || ((gmap_word(19) >> (i - 1)) & 1) ? -1 : 0;
  }
  for (int32_t i = last + 1; i < kMapLayers; ++i) {
    Slice* layer = state_game.SliceTable.MapLayer[i];
    if (!layer) continue;
    // Without preference bit 27 surplus slices are not deleted, so they are hidden and stripped of
    // tile data that may no longer exist.
    CHANGEMAPSLICE(layer, nullptr, nullptr);
    layer->Visible = 0;
  }
  if (Slice* overhead = state_game.SliceTable.ObsoleteOverhead)
    CHANGEMAPSLICE(overhead, last >= 0 ? &state_game.maplayers[0] : nullptr, last >= 0 ? &state_game.wallmap : nullptr);

  // The walkabouts go above the first w layers.
  const int32_t w = std::clamp(gmap_word(31), 1, std::max(1, last + 1));
  // Layers from w upwards move up by one to free position w for the walkabouts. With four layers
  // and w = 2, layers 0 and 1 sort at 0 and 1, walkabouts at 2, layers 2 and 3 at 3 and 4, the
  // overhead at 5 and the overlay at 6.
  for (int32_t i = 0; i <= last; ++i) {
    Slice* layer = state_game.SliceTable.MapLayer[i];
    if (!layer) {
      showbug("Null map layer " + std::to_string(i) + " when sorting in refresh_map_slice");
      continue;
    }
    layer->Sorter = i < w ? i : i + 1;
  }
  // These numbers may equal those of used layers, which doesn't show because the slices are
  // hidden.
  for (int32_t i = last + 1; i < kMapLayers; ++i)
    if (state_game.SliceTable.MapLayer[i]) state_game.SliceTable.MapLayer[i]->Sorter = i;
  if (state_game.SliceTable.Walkabout) state_game.SliceTable.Walkabout->Sorter = w;
  if (state_game.SliceTable.ObsoleteOverhead) state_game.SliceTable.ObsoleteOverhead->Sorter = last + 2;
  if (state_game.SliceTable.MapOverlay) state_game.SliceTable.MapOverlay->Sorter = last + 3;
  if (state_game.SliceTable.MapRoot) CUSTOMSORTCHILDSLICES(state_game.SliceTable.MapRoot, true);
  REFRESH_WALKABOUT_LAYER_SORT();
}

void REFRESH_MAP_SLICE_TILESETS() {
  for (int32_t i = 0; i < kMapLayers; ++i)
    if (state_game.SliceTable.MapLayer[i] && static_cast<size_t>(i) < gamedata_game.tilesets.size())
      CHANGEMAPSLICETILESET(state_game.SliceTable.MapLayer[i], gamedata_game.tilesets[i]);
  // The overhead slice draws layer 0's tiles, so it shares that layer's tileset.
  if (state_game.SliceTable.ObsoleteOverhead && !gamedata_game.tilesets.empty())
    CHANGEMAPSLICETILESET(state_game.SliceTable.ObsoleteOverhead, gamedata_game.tilesets[0]);
}

void PREPARE_MAP_DRAW() {
  UPDATE_WALKABOUT_SLICES();
  SETMAPXY();
  if (state_game.SliceTable.MapRoot) {
    // With the camera at (100, 40) the root sits at (-100, -40), which brings that map pixel to
    // the screen's corner.
    state_game.SliceTable.MapRoot->X = -state_play.camera.x;
    state_game.SliceTable.MapRoot->Y = -state_play.camera.y;
  }
  // Repeated because the first pass ran before the camera moved.
  UPDATE_WALKABOUT_SLICES();
  SET_MAP_EDGE_DRAW_MODE(state_game.gmap, PREFBIT(37));
  const bool overlay_suspended = (gamedata_game.gen[genSuspendBits] >> kSuspendOverlayBit) & 1;
  const SliceTableType& table = state_game.SliceTable;
  // Layer 0's overhead setting and the overhead slice's visibility must switch together, or those
  // tiles would be drawn twice or not at all.
  if (table.MapLayer[0]) CHANGEMAPSLICE(table.MapLayer[0], kMapSliceKeep, kMapSliceKeep, -2, overlay_suspended ? 0 : 1);
  if (table.ObsoleteOverhead) table.ObsoleteOverhead->Visible = overlay_suspended ? 0 : -1;
}

void AFTER_MAP_DRAW(int32_t page) {
  ANIMATETILESETS(gamedata_game.tilesets, &tile_tag_on);
  if (state_game.harm_tile_flash) {
    // The map's flash colour, which a script may have changed since the step.
    const int32_t colour = gmap_word(10);
    // The flash fills the whole page, so it has to come after the map is drawn. The flag is
    // cleared even when the colour is out of range, so the message appears once per flash.
    if (colour > 0 && colour <= 255) CLEARPAGE(page, colour);
    else DEBUG("harm-tile flash colour " + std::to_string(colour) + " is not a palette index");
    state_game.harm_tile_flash = false;
  }
}
