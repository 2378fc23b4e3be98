/*
 * Loads, draws, scales, dissolves, clones and saves sprite slices, whose picture comes from a
 * numbered sprite record, an image file or a frame handed in by the caller. The loaded flag steers
 * the flow: a change of source clears it, and LOADSPRITESLICEIMAGE then fetches image and palette
 * when the slice is next updated, counted or drawn. That step also fits the slice to the image, or
 * the image to the slice when scaled. Type -1 covers both files and handed-in frames; a frame has
 * no path, so it can't be fetched again once released. Automatic dissolves advance by one tick per
 * draw.
 */
#include "slices/slicesprite.h"

#include "gfx/allmodex.h"
#include "gfx/dissolve.h"
#include "gfx/drawing.h"
#include "gfx/palette16.h"
#include "gfx/rotozoom.h"
#include "gfx/surface.h"
#include "image/image.h"
#include "os/debug.h"
#include "os/folders.h"
#include "slices/slicetype.h"
#include "sprites/spritetypes.h"
#include "util/limits.h"

#include <algorithm>
#include <cmath>
#include <utility>

using slicetype::changeable;

namespace {

SpriteSliceData* data_of(Slice* sl) { return slicetype::record_of<SpriteSliceData>(sl); }

// Type -1 counts as valid, so the code that indexes sprite_sizes after this check also does so
// with -1.
bool valid_type(int32_t t) { return t >= -1 && t <= kLastSpriteSliceType; }

// A dissolve's tick within -1 .. max(time + 1, 0); 64 bits, so the largest
// time does not wrap to a bound of 0.
int32_t clamped_dissolve_tick(int32_t tick, int32_t time) {
  // With time 10, a tick of 50 becomes 11, one past the end, and -5 becomes -1. With time -1, the
  // default length, the upper bound is 0.
  return static_cast<int32_t>(std::clamp<int64_t>(tick, -1, std::max<int64_t>(int64_t{time} + 1, 0)));
}

// Leaves the loaded flag alone: a caller that wants the image back has to clear it as well.
void release_image(SpriteSliceData& d) {
  d.img = nullptr;
  d.img_pal = nullptr;
}

// What NEWSPRITESLICE sets whatever its template holds.
void set_new_slice_defaults(SpriteSliceData& d) {
  d.pal = -1;
  d.trans = -1;
  d.paletted = -1;
  // A zoom of exactly 1.0 with no rotation lets DRAWSPRITESLICE skip the rotozoom copy.
  d.zoom = 1.0f;
}

void* make_sprite_data() {
  SpriteSliceData* d = new SpriteSliceData();
  set_new_slice_defaults(*d);
  return d;
}

XYPair image_size(const SpriteSliceData& d) { return {d.img->w, d.img->h}; }

// The crossed placeholder of a missing asset, the slice's size.
Frame* placeholder(Slice* sl) {
  // A slice may have no size yet, so each side is at least one pixel.
  Frame* fr = FRAME_NEW(std::max<int32_t>(sl->Width, 1), std::max<int32_t>(sl->Height, 1), 1, true);
  if (!fr) return nullptr;
  const int32_t c = drawing_hooks.uilook(3);
  DRAWLINE(fr, 0, 0, fr->w - 1, fr->h - 1, c);
  DRAWLINE(fr, fr->w - 1, 0, 0, fr->h - 1, c);
  return fr;
}

}  // namespace

SpriteSliceData* GETSPRITESLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetSpriteSliceData null ptr");
    return nullptr;
  }
  return data_of(sl);
}

Slice* NEWSPRITESLICE(Slice* parent, const SpriteSliceData& tmpl) {
  Slice* sl = NEWSLICEOFTYPE(slSprite, parent);
  if (!sl) return nullptr;
  SpriteSliceData& d = *data_of(sl);
  d = tmpl;  // the image and palette get references of the slice's own
  // This must follow the copy, which would overwrite the defaults. A palette number in the
  // template is thus ignored and has to be set with CHANGESPRITESLICE.
  set_new_slice_defaults(d);
  return sl;
}

// Each argument has a value that means "leave as is": -2 for the type, palette, flips and trans,
// where -1 is a real setting, and -1 for the record and frame. Changing the type, record or
// palette clears the loaded flag, which triggers the reload at the end.
void CHANGESPRITESLICE(Slice* sl, int32_t spritetype, int32_t record, int32_t pal, int32_t frame,
                       int32_t fliph, int32_t flipv, int32_t trans) {
  SpriteSliceData* data = changeable<SpriteSliceData>(sl, slSprite, "ChangeSpriteSlice null ptr");
  if (!data) return;
  SpriteSliceData& d = *data;
  if (spritetype != -2) {
    // Beyond the sprite-slice types the sprite-type table would be read out of bounds.
    if (!valid_type(spritetype)) {
      REPORTERR("Invalid sprite type " + std::to_string(spritetype), 8);
      return;
    }
    d.spritetype = spritetype;
    d.loaded = 0;
  }
  if (record >= 0) {
    d.record = record;
    d.loaded = 0;
  }
  if (pal >= -1) {
    if (!d.paletted) {
      REPORTERR("Attempt to set a palette (" + std::to_string(pal) + ") on an unpaletted " +
                    sprite_sizes[d.spritetype].caption + " sprite slice",
                5);
    } else {
      d.pal = pal;
      d.loaded = 0;
    }
  }
  if (frame >= 0) d.frame = frame;
  if (fliph >= -1) d.flipHoriz = fliph ? -1 : 0;
  if (flipv >= -1) d.flipVert = flipv ? -1 : 0;
  if (trans >= -1) d.trans = trans ? -1 : 0;
  // Changing only the frame or a flag on a loaded slice skips the update, so the frame is not
  // bounded here; DRAWSPRITESLICE catches one out of range.
  if (!d.loaded) {
    release_image(d);
    SPRITESLICEUPDATE(sl);
  }
}

void SPRITESLICEUPDATE(Slice* sl) {
  if (!sl || !sl->SliceData || sl->SliceType != slSprite) {
    DEBUG("SpriteSliceUpdate: invalid ptr");
    return;
  }
  SpriteSliceData& d = *data_of(sl);
  if (!valid_type(d.spritetype)) return;
  // Set before loading, because the kind of sprite decides whether a palette number applies, and
  // CHANGESPRITESLICE relies on the flag.
  d.paletted = sprite_sizes[d.spritetype].paletted ? -1 : 0;
  if (d.spritetype == -1) {
    const std::string path = d.assetfile.value_or(std::string());
    SETSPRITETOASSET(sl, path, false);
    // Transparency, dissolve and flips are switched off for these assets, so flags given in the
    // same CHANGESPRITESLICE call that caused the reload don't last.
    if (d.load_asset_as_32bit || d.scaled) {
      d.trans = 0;
      d.dissolving = 0;
      d.flipHoriz = 0;
      d.flipVert = 0;
    }
    return;
  }
  // A record past the end falls back to the last one: 12 becomes 9 when the last is 9. The inner
  // max keeps the limit at 0 when LASTREC is negative.
  d.record = std::min(d.record, std::max(LASTREC(d.spritetype), 0));
  d.loaded = 0;
  LOADSPRITESLICEIMAGE(sl, false);
  // The frame can be bounded only once the image is loaded and its count known. Without an image
  // the count is 0, min gives -1 or less, and max brings that back to 0.
  d.frame = std::max(0, std::min(d.frame, SPRITESLICENUMFRAMES(sl) - 1));
}

// Callers may run this before each use: with a loaded image it only brings sizes into line, and
// otherwise it fetches the image from its source.
void LOADSPRITESLICEIMAGE(Slice* sl, bool warn) {
  if (!sl || !sl->SliceData) return;
  SpriteSliceData& d = *data_of(sl);
  if (d.img) {
    const XYPair size = image_size(d);
    if (!d.scaled) {
      if (!FILLHORIZ(sl)) sl->Width = size.x;
      if (!FILLVERT(sl)) sl->Height = size.y;
    } else if (sl->Width != size.x || sl->Height != size.y) {
      // A scaled slice that was resized since the last load is fetched again from its source, so
      // that an already scaled picture is not scaled a second time.
      d.loaded = 0;
    }
  }
  if (d.loaded) return;
  if (d.spritetype == -1) {
    LOADASSETSPRITE(sl, warn);
  } else {
    // A bad type loaded from a file shows nothing.
    release_image(d);
    if (valid_type(d.spritetype)) {
      SpritePalettePair pair;
      LOAD_SPRITE_AND_PAL(pair, d.spritetype, d.record, d.pal);
      d.img.reset(pair.sprite);
      d.img_pal.reset(pair.pal);
    }
  }
  // Set even when nothing was found, so a failed load is not retried on each draw.
  d.loaded = -1;
  if (!d.img) return;
  const XYPair size = image_size(d);
  if (!d.scaled) {
    sl->Width = size.x;
    sl->Height = size.y;
  } else if (sl->Width != size.x || sl->Height != size.y) {
    // The palettes go into the scaling and the result needs none, so img_pal is dropped
    // afterwards. The old frame is still held while the scaled one is made, since reset receives
    // the finished result.
    d.img.reset(FRAME_SCALED32(d.img.get(), std::max<int32_t>(sl->Width, 1), std::max<int32_t>(sl->Height, 1),
                               masterpal, d.img_pal.get()));
    d.img_pal = nullptr;
  }
}

void LOADASSETSPRITE(Slice* sl, bool warn) {
  if (!sl || !sl->SliceData) {
    showbug("LOADASSETSPRITE: null ptr");
    return;
  }
  SpriteSliceData& d = *data_of(sl);
  release_image(d);
  // These fields have no meaning for an image file, and resetting them keeps values from an
  // earlier numbered sprite from showing up in the new image.
  d.record = 0;
  d.pal = -1;
  d.paletted = 0;
  d.frame = 0;
  d.loaded = -1;
  const std::string path = d.assetfile.value_or(std::string());
  const std::string full = path.empty() ? std::string() : FINDDATAFILE(path, false);
  if (!full.empty()) {
    d.img.reset(d.load_asset_as_32bit ? IMAGE_IMPORT_AS_FRAME_32BIT(full)
                                      : IMAGE_IMPORT_AS_FRAME_8BIT(full, masterpal, false, -1));
  }
  if (!d.img) {
    // An empty path means no asset was chosen and brings no warning. A path that wasn't found is
    // called missing, and a file that was found but gave no image is called corrupt.
    if (warn && !path.empty())
      VISIBLE_DEBUG("Data file " + std::string(full.empty() ? "missing" : "corrupt") +
                    ":\ndata/" + path +
                    "\nThe TARNWICK apparently isn't installed properly. Try reinstalling, or "
                    "report this error.");
    // The placeholder takes the slice's size and returns before the fitting below, so a slice
    // keeps its layout when its file can't be shown.
    d.img.reset(placeholder(sl));
    return;
  }
  if (!d.scaled) {
    sl->Width = d.img->w;
    sl->Height = d.img->h;
  }
}

void SETSPRITETOASSET(Slice* sl, const std::string& assetfile, bool warn) {
  if (!sl || !sl->SliceData) {
    showbug("SETSPRITETOASSET: null ptr");
    return;
  }
  std::string path = assetfile;  // may be the record's own path, which the unload drops
  // Unloading also clears the loaded flag; with it still set, LOADSPRITESLICEIMAGE would return
  // without reading the new file.
  UNLOADSPRITESLICE(sl);
  SpriteSliceData& d = *data_of(sl);
  d.spritetype = -1;
  d.assetfile = std::move(path);
  LOADSPRITESLICEIMAGE(sl, warn);
}

// The slice takes over the pointers fr and palette16, so the caller must not release them
// afterwards. Without palette16, pal names the palette to load, or -2 for none; with it, pal is
// merely recorded.
void SETSPRITETOFRAME(Slice* sl, Frame* fr, Palette16* palette16, int32_t pal) {
  if (!sl || !sl->SliceData) {
    DEBUG("SetSpriteToFrame null ptr");
    return;
  }
  if (pal == -1) {
    showbug("SetSpriteToFrame: a default palette can't be used");
    pal = 0;
  }
  UNLOADSPRITESLICE(sl);
  SpriteSliceData& d = *data_of(sl);
  d.spritetype = -1;
  d.img.reset(fr);
  d.record = -1;
  d.frame = 0;
  if (!palette16) {
    if (pal == -2) {
      d.paletted = 0;
    } else {
      d.img_pal.reset(PALETTE16_LOAD(pal));
      d.paletted = -1;
    }
  } else {
    d.img_pal.reset(palette16);
    d.paletted = -1;
  }
  d.pal = pal;
  // Without a frame the loaded flag stays clear and the size is kept.
  if (fr) {
    sl->Width = fr->w;
    sl->Height = fr->h;
    d.loaded = -1;
  }
}

void SCALESPRITESLICE(Slice* sl, XYPair size) {
  if (!sl) {
    DEBUG("ScaleSpriteSlice null ptr");
    return;
  }
  if (sl->SliceType != slSprite) {
    REPORT_SLICE_TYPE_ERR(sl, slSprite);
    return;
  }
  SpriteSliceData& d = *data_of(sl);
  d.loaded = 0;
  // Dropping the current image forces a fresh load, so repeated scaling starts from the source
  // picture and loses no detail from step to step.
  release_image(d);
  d.scaled = -1;
  sl->Width = size.x;
  sl->Height = size.y;
  LOADSPRITESLICEIMAGE(sl, false);
}

// Drops the image, palette and asset path, but keeps the type, record and palette number, so a
// numbered sprite can be loaded again.
void UNLOADSPRITESLICE(Slice* sl) {
  if (!sl || !sl->SliceData) return;
  SpriteSliceData& d = *data_of(sl);
  release_image(d);
  d.assetfile.reset();
  d.loaded = 0;
}

int32_t SPRITESLICENUMFRAMES(Slice* sl) {
  if (!sl || !sl->SliceData) {
    DEBUG("SpriteSliceNumFrames: invalid ptr");
    return 0;
  }
  if (sl->SliceType != slSprite) {
    REPORT_SLICE_TYPE_ERR(sl, slSprite);
    return 0;
  }
  SpriteSliceData& d = *data_of(sl);
  // Loads on demand, so the count is available before the slice has been drawn.
  if (!d.loaded) LOADSPRITESLICEIMAGE(sl, false);
  return d.img ? d.img->arraylen : 0;
}

void SHOW_LAYOUT_FRAME(Slice* sl, int32_t frame) {
  // Without an image there is nothing to choose from: the frame is kept.
  const int32_t frames = SPRITESLICENUMFRAMES(sl);
  // With three frames, a request for frame 5 shows frame 0 instead of reaching the out-of-range
  // report in DRAWSPRITESLICE.
  if (frames > 0 && frame >= frames) frame = 0;
  CHANGESPRITESLICE(sl, -2, -1, -2, frame);
}

// Starting again overwrites a dissolve in progress. A time of -1 leaves the length to be worked
// out from the slice's size at each draw, and a time of 0 draws the sprite plainly.
void DISSOLVESPRITESLICE(Slice* sl, int32_t d_type, int32_t d_time, int32_t d_tick, bool d_back,
                         bool d_auto) {
  SpriteSliceData* data =
      changeable<SpriteSliceData>(sl, slSprite, "DissolveSpriteSlice null ptr");
  if (!data) return;
  SpriteSliceData& d = *data;
  d.dissolving = -1;
  d.d_type = std::clamp(d_type, 0, kLastDissolveStyle);
  d.d_time = d_time;
  d.d_tick = clamped_dissolve_tick(d_tick, d_time);
  d.d_back = d_back ? -1 : 0;
  d.d_auto = d_auto ? -1 : 0;
}

// The style, time and tick stay in the record; only the two running flags are cleared.
void CANCELSPRITESLICEDISSOLVE(Slice* sl) {
  SpriteSliceData* d =
      changeable<SpriteSliceData>(sl, slSprite, "CancelSpriteSliceDissolve null ptr");
  if (!d) return;
  d->dissolving = 0;
  d->d_auto = 0;
}

bool SPRITESLICEISDISSOLVING(Slice* sl, bool only_auto) {
  if (!sl) {
    DEBUG("SpriteSliceIsDissolving null ptr");
    return false;
  }
  if (sl->SliceType != slSprite || !sl->SliceData) return false;
  const SpriteSliceData& d = *data_of(sl);
  if (only_auto && !d.d_auto) return false;
  return d.dissolving != 0;
}

void DRAWSPRITESLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  SpriteSliceData& d = *data_of(sl);
  LOADSPRITESLICEIMAGE(sl, false);
  if (!d.img) {
    REPORTERR("null sprite ptr for slice", 8);
    sl->Visible = 0;
    return;
  }
  if (d.frame < 0 || d.frame >= d.img->arraylen) {
    REPORTERR("out of range frame " + std::to_string(d.frame) + " for slice " + SLICEPATH(sl), 8);
    d.frame = 0;
  }
  Frame* spr = d.img.get() + d.frame;
  // A frame without an image buffer is drawn without flips or dissolve, and the flags are cleared
  // in the record itself, so they don't return on later draws.
  if (!spr->image) {
    d.flipHoriz = 0;
    d.flipVert = 0;
    d.dissolving = 0;
  }
  // Flips and turns go to private copies: the loaded image stays untouched.
  FrameRef copy;
  if (d.flipHoriz || d.flipVert) {
    copy.reset(FRAME_DUPLICATE(spr));
    if (!copy) return;
    if (d.flipHoriz) FRAME_FLIP_HORIZ(copy.get());
    if (d.flipVert) FRAME_FLIP_VERT(copy.get());
    spr = copy.get();
  }
  if (d.rotate != 0 || d.zoom != 1.0f) {
    // Here spr may point into copy. The new frame is built before reset lets go of the old one, so
    // the source stays valid during the call.
    copy.reset(FRAME_ROTOZOOM(spr, d.img_pal.get(), -d.rotate, d.zoom, d.zoom, d.smooth));
    if (!copy) return;
    if (d.dissolving) FRAME_DROP_SURFACE(copy.get());
    spr = copy.get();
  }
  // A page out of range gives no destination and nothing is drawn, but an automatic dissolve still
  // advances below.
  Frame* dest = page >= 0 && page < (int32_t)vpages.size() ? vpages[page] : nullptr;
  // Ticks and the default time in 64 bits: a dissolve at the largest time
  // or tick still draws its last step and ends.
  const double size_sum = static_cast<double>(sl->Width) + sl->Height;
  // For a slice of 120 by 80 the default length is 200 / 10 = 20 ticks.
  const int32_t length = d.d_time == -1 ? clamp32(std::llrint(size_sum / 10.0)) : d.d_time;
  if (d.dissolving && length > 0) {
    // Going backwards counts down from the full length: at length 20 a stored tick of 5 draws step
    // 15.
    const int64_t tick = d.d_back ? int64_t{length} - d.d_tick : d.d_tick;
    if (dest && tick <= length)
      FRAME_DRAW_DISSOLVED(spr, d.img_pal.get(), sl->ScreenX, sl->ScreenY, d.trans != 0, dest,
                           d.drawopts, length, static_cast<int32_t>(tick), d.d_type);
    if (d.d_auto) {
      const int64_t next = int64_t{d.d_tick} + 1;
      d.d_tick = clamp32(next);
      // At length 20 the draw at tick 20 shows the last step, then stores 21 and clears both
      // flags, so the next draw takes the plain path.
      if (next > length) {
        d.dissolving = 0;
        d.d_auto = 0;
      }
    }
  } else if (dest) {
    FRAME_DRAW(spr, d.img_pal.get(), sl->ScreenX, sl->ScreenY, d.trans != 0, dest, d.drawopts);
  }
}

void DISPOSESPRITESLICE(Slice* sl) { slicetype::dispose_data<SpriteSliceData>(sl); }

void CLONESPRITESLICE(Slice* source, Slice* copy) {
  const auto r =
      slicetype::clone_records<SpriteSliceData>(source, copy, "CloneSpriteSlice null ptr");
  if (!r.from) return;
  // The copy loads its own image when first used, and keeps its rotation and zoom.
  SpriteSliceData cloned = *r.from;
  cloned.loaded = 0;
  // The struct copy shares the source's image, so the copy's references are released here; the
  // source keeps its own.
  release_image(cloned);
  cloned.rotate = r.to->rotate;
  cloned.zoom = r.to->zoom;
  cloned.smooth = r.to->smooth;
  *r.to = std::move(cloned);
}

void SAVESPRITESLICE(Slice* sl, RELOAD::Node* node) {
  const SpriteSliceData* data =
      slicetype::saved_record<SpriteSliceData>(sl, node, "SaveSpriteSlice null ptr");
  if (!data) return;
  const SpriteSliceData& d = *data;
  SAVEPROPALWAYS(node, "sprtype", d.spritetype);
  if (d.spritetype == -1) {
    // Without a path the image is a frame handed in at run time, which has nothing to be loaded
    // from later. It is reported and the remaining properties are left out.
    if (!d.assetfile) {
      REPORTERR("SaveSpriteSlice: tried to save Frame sprite", 8);
      return;
    }
    SAVEPROPALWAYS(node, "asset", *d.assetfile);
    if (d.load_asset_as_32bit) SAVEPROPALWAYS(node, "32bit_asset", -1);
  } else {
    SAVEPROPALWAYS(node, "rec", d.record);
    // Palette 0 is a real choice while an absent "pal" loads as -1, so zero has to be written. The
    // same holds for "trans" below, which also loads as -1.
    if (d.paletted) SAVEPROPALWAYS(node, "pal", d.pal);
    SAVEPROP(node, "frame", d.frame);
  }
  SAVEPROP(node, "fliph", d.flipHoriz);
  SAVEPROP(node, "flipv", d.flipVert);
  SAVEPROP(node, "scaled", d.scaled);
  SAVEPROPALWAYS(node, "trans", d.trans);
  SAVEPROP(node, "dissolving", d.dissolving);
  SAVEPROP(node, "d_type", d.d_type);
  SAVEPROP(node, "d_time", d.d_time);
  SAVEPROP(node, "d_tick", d.d_tick);
  SAVEPROP(node, "d_back", d.d_back);
  SAVEPROP(node, "d_auto", d.d_auto);
  SAVEDRAWOPTS(d.drawopts, node);
}

void LOADSPRITESLICE(Slice* sl, RELOAD::Node* node) {
  SpriteSliceData* data =
      slicetype::loaded_record<SpriteSliceData>(sl, node, "LoadSpriteSlice null ptr");
  if (!data) return;
  SpriteSliceData& d = *data;
  d.spritetype = LOADPROP(node, "sprtype", 0);
  if (!valid_type(d.spritetype))
    REPORTERR("LoadSpriteSlice: Unknown type " + std::to_string(d.spritetype), 7);
  d.record = LOADPROP(node, "rec", 0);
  // The type is tested first because an unknown one from the file must not index the table. Such a
  // slice stays loadable and gets no image.
  d.paletted = valid_type(d.spritetype) && sprite_sizes[d.spritetype].paletted ? -1 : 0;
  d.pal = LOADPROP(node, "pal", -1);
  d.frame = LOADPROP(node, "frame", 0);
  d.flipHoriz = LOADPROP(node, "fliph", 0);
  d.flipVert = LOADPROP(node, "flipv", 0);
  d.trans = LOADPROPBOOL(node, "trans", -1);
  d.scaled = LOADPROPBOOL(node, "scaled", 0);
  d.dissolving = LOADPROPBOOL(node, "dissolving", 0);
  d.d_type = std::clamp(LOADPROP(node, "d_type", 0), 0, kLastDissolveStyle);
  d.d_time = LOADPROP(node, "d_time", 0);
  // The limit depends on the dissolve time, so d_time has to be read before the tick.
  d.d_tick = clamped_dissolve_tick(LOADPROP(node, "d_tick", 0), d.d_time);
  d.d_back = LOADPROPBOOL(node, "d_back", 0);
  d.d_auto = LOADPROPBOOL(node, "d_auto", 0);
  LOADDRAWOPTS(d.drawopts, node);
  d.loaded = 0;
  if (d.spritetype == -1) {
    // Must be read before SETSPRITETOASSET, which loads the file at once and picks the importer by
    // this flag.
    d.load_asset_as_32bit = LOADPROPBOOL(node, "32bit_asset", 0);
    const std::string asset = load_asset_prop(node, "asset");
    SETSPRITETOASSET(sl, asset, true);
  } else {
    LOADSPRITESLICEIMAGE(sl, false);
  }
}

void install_sprite_slices() {
  SliceTypeEntry& e = slices_process.type_table[slSprite];
  e.make_data = &make_sprite_data;
  e.Draw = &DRAWSPRITESLICE;
  e.Dispose = &DISPOSESPRITESLICE;
  e.Clone = &CLONESPRITESLICE;
  e.Save = &SAVESPRITESLICE;
  e.Load = &LOADSPRITESLICE;
  // Only scaled sprites may be resized; others take their size from the image each time it is
  // loaded.
  e.resizable = [](Slice* sl) { return sl->SliceData && data_of(sl)->scaled != 0; };
}
