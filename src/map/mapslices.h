// The map's layer slices under maproot: one Map slice per tile layer, the
// obsolete overhead slice that draws layer 0's overhead tiles above the
// walkabouts, the map overlay and the walkabout layer slotted in at gmap(31)'s
// depth. Kept in step with the loaded tile layers, tilesets, gmap(19)'s layer
// visibility and preference bit 27, and switched for the overlay every frame.
#pragma once

#include <cstdint>

// MapLayer(0..last_layer), the obsolete overhead, the map overlay, the
// walkabout layer and its hero and NPC layers, made under maproot in that order.
void SETUPMAPSLICES(int32_t last_layer);
// Rebuilds the map's slices for a newly entered map (preference bit 27: from
// scratch), then tilesets, NPC walkabouts and the depth order.
void RECREATE_MAP_SLICES();
// After new tile layers: with preference bit 27 makes and deletes layer slices
// to match their count; then REFRESH_MAP_SLICE.
void UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
// Sizes, tile data, layer visibility and depth order.
void REFRESH_MAP_SLICE();
void REFRESH_MAP_SLICE_TILESETS();

// The map-mode half of drawing a frame before the slice tree: walkabouts,
// camera, maproot at minus the camera, the map edge mode and the overhead
// tiles above or below the walkabouts (script suspend bit 8).
void PREPARE_MAP_DRAW();
// After the slice tree: tile animation and the harm-tile flash.
void AFTER_MAP_DRAW(int32_t page);
