/*
 * Shows a map layer as a slice. The record is filled from a template or through the two change
 * calls, and DRAWMAPSLICE passes it on to DRAWMAP. Nothing is drawn until both a layer and a
 * tileset are set, in either order. install_map_slices enters the handlers in the type table,
 * through which slices of this type are drawn, saved, loaded and disposed of.
 */
#include "slices/slicemap.h"

#include "gamedata/tilesets.h"
#include "os/debug.h"
#include "slices/slicetype.h"

namespace {
MapSliceData* map_data(Slice* sl) { return slicetype::record_of<MapSliceData>(sl); }
}  // namespace

Slice* NEWMAPSLICE(Slice* parent, const MapSliceData& tmpl) {
  Slice* sl = NEWSLICEOFTYPE(slMap, parent);
  if (!sl) return nullptr;
  *map_data(sl) = tmpl;
  return sl;
}

void CHANGEMAPSLICE(Slice* sl, TileMap* tiles, TileMap* pass, int32_t transparent,
                    int32_t overlay) {
  MapSliceData* d = slicetype::changeable<MapSliceData>(sl, slMap, "ChangeMapSlice null ptr");
  if (!d) return;
  // Null is a real value here, unlike kMapSliceKeep: it takes the layer away.
  if (tiles != kMapSliceKeep) {
    d->tiles = tiles;
    sl->Width = tiles ? tiles->wide * kTileSize : 0;
    sl->Height = tiles ? tiles->high * kTileSize : 0;
  }
  if (pass != kMapSliceKeep) d->pass = pass;
  // Stored as -1 or 0, so 1 and -1 both become -1.
  if (transparent >= -1) d->transparent = transparent != 0 ? -1 : 0;
  if (overlay >= 0 && overlay <= 2) d->overlay = overlay;
}

void CHANGEMAPSLICETILESET(Slice* sl, TilesetData* tileset) {
  MapSliceData* d =
      slicetype::changeable<MapSliceData>(sl, slMap, "ChangeMapSliceTileset null ptr");
  if (d) d->tileset = tileset;
}

MapSliceData* GETMAPSLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetMapSliceData null ptr");
    return nullptr;
  }
  return map_data(sl);
}

void DRAWMAPSLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  const MapSliceData& d = *map_data(sl);
  if (!d.tiles || !d.tileset) return;
  // The negated position serves as the map's scroll offset: with ScreenX 30 drawing starts at map
  // x -30, which puts the map's left edge at 30.
  DRAWMAP(*d.tiles, -sl->ScreenX, -sl->ScreenY, d.tileset, page, d.transparent != 0, d.overlay,
          d.pass, 0, -1, nullptr, d.drawopts);
}

void DISPOSEMAPSLICE(Slice* sl) { slicetype::dispose_data<MapSliceData>(sl); }

// A map slice saves and loads nothing of its own: its layers belong to the map.
void SAVEMAPSLICE(Slice* sl, RELOAD::Node* node) {
  slicetype::saved_record<MapSliceData>(sl, node, "SaveMapSlice null ptr");
}

void LOADMAPSLICE(Slice* sl, RELOAD::Node* node) {
  slicetype::loaded_record<MapSliceData>(sl, node, "LoadMapSlice null ptr");
}

void install_map_slices() {
  SliceTypeEntry& e = slices_process.type_table[slMap];
  e.make_data = &slicetype::make_data<MapSliceData>;
  e.Draw = &DRAWMAPSLICE;
  e.Dispose = &DISPOSEMAPSLICE;
  e.Save = &SAVEMAPSLICE;
  e.Load = &LOADMAPSLICE;
}
