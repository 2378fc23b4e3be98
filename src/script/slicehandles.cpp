/*
 * Checks the slice handles and record numbers that script commands pass in, and makes or changes
 * sprite slices for them. Handle checks run in layers: VALID_PLOTSLICE proves that the table entry
 * exists, typed compares the slice's type, and the sprite and text checks also want the data
 * record. Each layer relies on the one before it having passed and reports its own failure, so a
 * command gets one message and can simply stop. The sprite helpers finish their checks before they
 * create or change a slice.
 */
#include "script/slicehandles.h"

#include "gamedata/texthelpers.h"
#include "gfx/frame.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "slices/slicemap.h"
#include "slices/slicecount.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "sprites/spritetypes.h"
#include "state/gameslices.h"
#include "util/report.h"

#include <string>

namespace {

std::string prefix() { return CURRENT_COMMAND_NAME() + ": "; }

// VALID_PLOTSLICE at level 5, then the type: the slice, or null with
// "<command>: slice handle N <what>" reported.
Slice* typed(int32_t handle, int32_t type, const char* what) {
  // This must come first: it is what makes the table lookup below valid and not null.
  if (!VALID_PLOTSLICE(handle, 5)) return nullptr;
  Slice* sl = slices_run.plotslices[handle];
  if (sl->SliceType == type) return sl;
  SCRIPTERR(prefix() + "slice handle " + std::to_string(handle) + " " + what, 5);
  return nullptr;
}

// The "keep" values of CHANGESPRITESLICE's frame, flips and transparency.
constexpr int32_t kKeepFrame = -1;
constexpr int32_t kKeepFlag = -2;

}  // namespace

bool VALID_PLOTSLICE(int32_t handle, int32_t errlvl) {
  // Handle 0 is never valid. Both upper bounds are tested before the table is indexed: the highest
  // handle in use and the table's last place.
  if (handle < 1 || handle > slices_game.highest_handle || handle > plotslices_last()) {
    SCRIPTERR(prefix() + "invalid slice handle " + std::to_string(handle), errlvl);
    return false;
  }
  if (!slices_run.plotslices[handle]) {
    SCRIPTERR(prefix() + "slice handle " + std::to_string(handle) + " has already been deleted", errlvl);
    return false;
  }
  return true;
}

bool VALID_PLOTELLIPSE(int32_t handle) { return typed(handle, slEllipse, "is not an ellipse") != nullptr; }
bool VALID_PLOTGRIDSLICE(int32_t handle) { return typed(handle, slGrid, "is not a grid") != nullptr; }
bool VALID_PLOTLINESLICE(int32_t handle) { return typed(handle, slLine, "is not a line") != nullptr; }
bool VALID_PLOTPANELSLICE(int32_t handle) { return typed(handle, slPanel, "is not a panel") != nullptr; }
Slice* VALID_PLOTRECT_PTR(int32_t handle) { return typed(handle, slRectangle, "is not a rect"); }
bool VALID_PLOTSCROLLSLICE(int32_t handle) { return typed(handle, slScroll, "is not a scroll") != nullptr; }
bool VALID_PLOTSELECTSLICE(int32_t handle) { return typed(handle, slSelect, "is not a select") != nullptr; }

bool VALID_PLOTSPRITE(int32_t handle) {
  Slice* sl = typed(handle, slSprite, "is not a sprite");
  // A null from typed has been reported already; stopping there keeps VALID_SPRITESLICE_DAT from
  // adding its null slice message.
  return sl && VALID_SPRITESLICE_DAT(sl);
}

bool VALID_PLOTTEXTSLICE(int32_t handle) {
  Slice* sl = typed(handle, slText, "is not text");
  if (!sl) return false;
  if (sl->SliceData) return true;
  SCRIPTERR(prefix() + "text slice handle " + std::to_string(handle) + " has null data", 8);
  return false;
}

bool VALID_SPRITESLICE_DAT(Slice* sl) {
  if (!sl) {
    SCRIPTERR("null slice ptr in valid_spriteslice_dat", 8);
    return false;
  }
  if (!sl->SliceData) {
    // Only the slice is passed in, so the handle in the message comes from the command's first
    // argument register.
    SCRIPTERR(SLICETYPENAME(sl) + " handle " + std::to_string(script_game.retvals[0]) + " has null dat pointer", 8);
    return false;
  }
  return true;
}

bool VALID_RESIZEABLE_SLICE(int32_t handle, bool width_unchanged, bool height_unchanged) {
  if (!VALID_PLOTSLICE(handle, 5)) return false;
  Slice* sl = slices_run.plotslices[handle];
  // A type that can't be resized fails even when both dimensions stay unchanged; the two checks
  // after this one look only at the dimensions the command sets.
  if (!SLICEPOSSIBLYRESIZABLE(sl)) {
    UNRESIZABLE_ERROR(sl, handle, sl->SliceType == slText ? ", unless wrap is enabled" : ", due to its type", 5);
    return false;
  }
  // Bit 1 of CoverChildren ties the width to the children and bit 2 the height. Setting the width
  // of a slice with value 2 passes here; with 1 or 3 it is refused.
  if (((sl->CoverChildren & 1) && !width_unchanged) || ((sl->CoverChildren & 2) && !height_unchanged)) {
    UNRESIZABLE_ERROR(sl, handle, " while Covering Children", 2);
    return false;
  }
  // The directions placement fills: modes 0 and any stored outside 0..2 fill
  // both, 1 only horizontally, 2 only vertically.
  const bool ok = (width_unchanged || !FILLHORIZ(sl)) && (height_unchanged || !FILLVERT(sl));
  if (!ok) UNRESIZABLE_ERROR(sl, handle, " while Filling Parent", 2);
  return ok;
}

bool VALID_SPRITESET(int32_t sprite_type, int32_t record) {
  return BOUND_ARG(record, 0, LASTREC(sprite_type), "spriteset number", nullptr, 5);
}

bool SCRIPT_SLICES_FIT(int64_t count) {
  // Reaching the limit exactly is allowed: with 199999 slices one more fits, with 200000 none
  // does. The 64-bit count keeps a large request from wrapping the sum.
  if (LIVE_SLICE_COUNT() + count <= kMaxLiveSlices) return true;
  SCRIPT_LIMIT_ERROR("scripts may keep at most " + std::to_string(kMaxLiveSlices) + " slices; " +
                     std::to_string(LIVE_SLICE_COUNT()) + " exist and " + std::to_string(count) +
                     " more were asked for");
  return false;
}

int32_t LOAD_SPRITE_PLOTSLICE(int32_t sprite_type, int32_t record, int32_t palette) {
  // A bad record or a full slice count returns before anything is made, so a failed call leaves no
  // slice without a handle.
  if (!VALID_SPRITESET(sprite_type, record) || !SCRIPT_SLICES_FIT(1)) return 0;
  if (!state_game.SliceTable.ScriptLayer) {
    SCRIPTERR(prefix() + "no script layer to put a sprite slice on", 8);
    return 0;
  }
  Slice* sl = NEWSLICEOFTYPE(slSprite, state_game.SliceTable.ScriptLayer);
  CHANGESPRITESLICE(sl, sprite_type, record, palette, kKeepFrame, kKeepFlag, kKeepFlag, kKeepFlag);
  return CREATE_PLOTSLICE_HANDLE(sl);
}

void REPLACE_SPRITE_PLOTSLICE(int32_t handle, int32_t sprite_type, int32_t record, int32_t palette) {
  if (!VALID_PLOTSPRITE(handle) || !VALID_SPRITESET(sprite_type, record)) return;
  // The slice is changed in place, so the script's handle stays good, and the keep values leave
  // its frame, flips and transparency as they were.
  CHANGESPRITESLICE(slices_run.plotslices[handle], sprite_type, record, palette, kKeepFrame, kKeepFlag, kKeepFlag, kKeepFlag);
}

// The result points into the slice's own data record and is good only while that record lives. A
// null slice is reported even when report is false, since that flag covers just the message about
// the slice's type.
DrawOptions* GET_SLICE_DRAWOPTS(Slice* sl, bool report) {
  if (!sl) {
    debugc(errShowBug, "GET_SLICE_DRAWOPTS: null ptr");
    return nullptr;
  }
  if (sl->SliceType == slSprite && sl->SliceData) return &static_cast<SpriteSliceData*>(sl->SliceData)->drawopts;
  if (sl->SliceType == slMap && sl->SliceData) return &static_cast<MapSliceData*>(sl->SliceData)->drawopts;
  if (report)
    SCRIPTERR(prefix() + SLICETYPENAME(sl) +
                  " slices don't have blending settings. This command can only be used on Sprite or Map layer slices",
              5);
  return nullptr;
}
