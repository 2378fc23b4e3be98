// The map camera's per-frame update from the camera mode in gen(45..49)
// (follow a hero rank or an NPC, pan, focus on a point, follow a script
// slice) or the debug pan, and the map's edge rules for a camera position.
#pragma once

#include <cstdint>

struct Slice;

// Updates `camera` for this frame, then LIMITCAMERA.
void SETMAPXY();
// Crop maps keep the camera inside the map (centred when the map is smaller
// than the screen; a pan stops at the edge); wrapping maps keep the screen's
// centre on the map; edge-tile maps change nothing.
void LIMITCAMERA(int32_t& x, int32_t& y);
// The slice's centre in the middle of the screen.
void CENTER_CAMERA_ON_SLICE(Slice* sl);
// By gen(228): the container (0), its sprite (1) or the sprite with its
// vertical offset taken back out (2).
void CENTER_CAMERA_ON_WALKABOUT(Slice* container);
