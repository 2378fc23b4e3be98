// Turning a script's slice handle back into a slice of the kind a command
// needs, and the sprite and blending helpers the slice commands share. The
// table itself is slices/plotslices.h's. Every check that fails has reported
// through SCRIPTERR; the command then returns 0 without a message of its own.
#pragma once

#include "slices/plotslices.h"

#include <cstdint>

struct DrawOptions;
struct Slice;

// The handle names a live slice. Reports "<command>: invalid slice handle N"
// (outside 1..highest_handle) or "<command>: slice handle N has already been
// deleted" at errlvl; level 0 is silent (the camera, map entry).
bool VALID_PLOTSLICE(int32_t handle, int32_t errlvl);

// VALID_PLOTSLICE at level 5, then the slice's type; a wrong type reports
// "<command>: slice handle N is not <kind>" at level 5.
bool VALID_PLOTELLIPSE(int32_t handle);
bool VALID_PLOTGRIDSLICE(int32_t handle);
bool VALID_PLOTLINESLICE(int32_t handle);
bool VALID_PLOTPANELSLICE(int32_t handle);
// The rectangle slice, or null.
Slice* VALID_PLOTRECT_PTR(int32_t handle);
bool VALID_PLOTSCROLLSLICE(int32_t handle);
bool VALID_PLOTSELECTSLICE(int32_t handle);
// Also needs the sprite's data record (VALID_SPRITESLICE_DAT).
bool VALID_PLOTSPRITE(int32_t handle);
// Also needs the text's data record (a missing one is reported at level 8).
bool VALID_PLOTTEXTSLICE(int32_t handle);

// The sprite slice has its data record; a null slice or a missing record is
// reported at level 8.
bool VALID_SPRITESLICE_DAT(Slice* sl);
// The command may set the size of the slice: width_unchanged and
// height_unchanged say which dimensions it leaves alone (set width: false,
// true; set height: true, false; fill parent: true, true).
bool VALID_RESIZEABLE_SLICE(int32_t handle, bool width_unchanged, bool height_unchanged);
// record within 0..LASTREC(sprite_type): "invalid spriteset number N", level 5.
bool VALID_SPRITESET(int32_t sprite_type, int32_t record);

// Scripts may keep at most this many slices alive (the game's own slices
// count too). A game's tree holds some thousands at most; past this the tree
// would take a large part of a second to draw and some 100 MB to hold.
inline constexpr int64_t kMaxLiveSlices = 200000;
// count more slices may be made: else a script limit error (the running
// script ends) and false.
bool SCRIPT_SLICES_FIT(int64_t count);

// A new sprite slice on the script layer showing that sprite set; its new
// handle, or 0 when VALID_SPRITESET fails.
int32_t LOAD_SPRITE_PLOTSLICE(int32_t sprite_type, int32_t record, int32_t palette);
// Changes a sprite slice to another sprite set; nothing when a check fails.
void REPLACE_SPRITE_PLOTSLICE(int32_t handle, int32_t sprite_type, int32_t record, int32_t palette);
// The draw options of a Sprite or Map slice, else null (reported at level 5
// when report is set).
DrawOptions* GET_SLICE_DRAWOPTS(Slice* sl, bool report);
