/*
 * Creates, shares, transforms, clips and draws Frames, which hold 8-bit pixels with an optional
 * mask or else a Surface. Lifetime is by reference count: creators hand out one reference, and
 * FRAME_UNLOAD gives it back and either frees the block or passes a cached Frame to the sprite
 * cache through frame_sprite_hooks. A draw first resolves its position and binds the thread's
 * single clip record to the destination, then cuts the rectangle to that record and passes it to
 * the blitter for plain, scaled or Surface pixels. The lower draw functions read the clip record
 * as it stands, so the binding must come first.
 */
#include "gfx/frame.h"

#include "gfx/allmodex.h"
#include "gfx/blit.h"
#include "gfx/surface.h"
#include "os/debug.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// An array (records plus the pixels of every element) larger than this many
// bytes is refused: sizes come from game files and scripts, and every pixel
// offset must stay within int32 for the blitters.
constexpr int64_t kMaxArrayBytes = int64_t{1} << 31;

// The calling thread's clip record; zero (no Frame) until first bound.
thread_local ClipState clip_state{};

// Do-nothing defaults let the code below call a hook without a null test before a sprite cache is
// installed.
void no_sprset_release(SPRITESET*) {}
void no_sprset_delete(SPRITESET*) {}
std::string no_sprset_describe(const SPRITESET*) { return ""; }
void no_cache_entry(SpriteCacheEntry*) {}

// With these defaults, giving back the last outside reference to a cached Frame frees nothing,
// because the cache hook that would take it over is empty.
constexpr FrameSpriteHooks kDefaultSpriteHooks = {
    no_sprset_release, no_sprset_delete, no_sprset_describe, no_cache_entry, no_cache_entry,
};

// Upper-case hexadecimal without leading zeros; "0" for null.
std::string hexptr(const void* p) {
  // A 64-bit address needs at most 16 digits and a terminator, so 24 bytes are enough.
  char text[24];
  std::snprintf(text, sizeof text, "%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

int32_t bit(bool b) { return b ? 1 : 0; }

// The table's destructor: FRAME_UNLOAD of the element.
void frame_ptr_dtor(void* elem) { FRAME_UNLOAD(static_cast<Frame**>(elem)); }

// Bytes of one Frame's pixel buffer (h rows of pitch bytes).
int64_t buffer_bytes(const Frame* fr) { return int64_t{fr->h} * fr->pitch; }

// Copies or fills the w bytes of each of h rows; one block when pitch == w.
void copy_rows(uint8_t* dest, const uint8_t* src, int32_t w, int32_t h, int32_t srcpitch) {
  // The destination is packed, so one block copy works only if the source is packed too. With w 10
  // and srcpitch 16, row 2 is read from byte 32 and written to byte 20.
  if (srcpitch == w) {
    std::memcpy(dest, src, static_cast<size_t>(int64_t{w} * h));
    return;
  }
  for (int32_t y = 0; y < h; y++)
    std::memcpy(dest + int64_t{y} * w, src + int64_t{y} * srcpitch, w);
}

void fill_rows(uint8_t* buf, uint8_t value, int32_t w, int32_t h, int32_t pitch) {
  // A view has its base's pitch, so the bytes between w and pitch are the base's pixels. Filling
  // row by row leaves them untouched.
  if (pitch == w) {
    std::memset(buf, value, static_cast<size_t>(int64_t{w} * h));
    return;
  }
  for (int32_t y = 0; y < h; y++) std::memset(buf + int64_t{y} * pitch, value, w);
}

// Clears the thread's clip record when it refers to a record of the block
// [first, first + count), so a new Frame at a reused address is not clipped by
// a stale rectangle.
void forget_clip_in(const Frame* first, int32_t count) {
  // Any element of an array may be the clipped one, hence the range test instead of a comparison
  // with first.
  const Frame* f = clip_state.frame;
  if (f && f >= first && f < first + count) clip_state.frame = nullptr;
}

// A destination rectangle clipped to the clip record and to dest's own bounds.
struct ClipBox {
  // All four edges are inclusive; right < left or bottom < top means that nothing is visible.
  int64_t left, top, right, bottom;
};
// The record is cut to dest's size again here because a caller may pass a record that was bound to
// another Frame.
ClipBox clip_box(const Frame* dest, const ClipState& c = clip_state) {
  return {std::max<int64_t>(c.left, 0), std::max<int64_t>(c.top, 0),
          std::min<int64_t>(c.right, int64_t{dest->w} - 1),
          std::min<int64_t>(c.bottom, int64_t{dest->h} - 1)};
}

// RELATIVE_POS for a draw. Values up to 50000 can only be code 0 (start
// anchor and alignment, no clamp) or no code at all, which both mean the
// value itself: most draws skip the decoding.
constexpr int32_t kPlainPosMax = 50000;
// page and object are the sizes along the same axis, used only when a code is decoded. Values of
// 50000 and below, negative ones included, come back unchanged; 50001 goes to RELATIVE_POS.
inline int32_t draw_pos(int32_t value, int32_t page, int32_t object) {
  return value <= kPlainPosMax ? value : RELATIVE_POS(value, page, object);
}

}  // namespace

FrameSpriteHooks frame_sprite_hooks = kDefaultSpriteHooks;
void reset_frame_sprite_hooks() { frame_sprite_hooks = kDefaultSpriteHooks; }

DrawOptions default_drawoptions{1};

// Copying an element takes a reference and destroying one unloads it, so a vector of Frame
// pointers owns one reference per element. constinit has the table filled in before any run-time
// initialisation, so other static objects may use it in their constructors.
constinit const TypeTable type_table_Frame_ptr = {
    sizeof(Frame*), 0,
    nullptr, _FRAME_COPYCTOR, frame_ptr_dtor,
    FRAME_PTR_COPY, FRAME_PTR_DELETE,
    FRAME_PTR_COMPARE_FUNC, nullptr, nullptr,
    nullptr, "Frame ptr"};

// ---------------------------------------------------------------------------
// Allocation, references and release

Frame* FRAME_NEW(int32_t w, int32_t h, int32_t frames, bool clr, bool wantmask, bool with_surface32,
                 bool no_alloc) {
  // Besides refusing empty images, this keeps frames above zero for the division below.
  if (w < 1 || h < 1 || frames < 1) {
    showbug("frame_new: bad size " + std::to_string(w) + "*" + std::to_string(h) + "*" +
            std::to_string(frames));
    return nullptr;
  }
  int64_t pixels = int64_t{w} * h;
  int64_t per_frame = pixels * (with_surface32 ? 4 : wantmask ? 2 : 1) + int64_t{sizeof(Frame)};
  // Dividing the limit by frames avoids forming the total size. For 4 frames each may take up to
  // 2^31 / 4 = 536870912 bytes, record included; a masked 320*200 frame needs 128000 plus its
  // record.
  if (pixels > SURFACE_MAX_PIXELS_32BIT || per_frame > kMaxArrayBytes / frames) {
    showerror(("frame_new: size too large " + std::to_string(w) + "*" + std::to_string(h) + "*" +
               std::to_string(frames))
                  .c_str(),
              false, false);
    return nullptr;
  }
  // The Surface wins: per_frame above already counted 4 bytes a pixel for it and none for a mask.
  if (with_surface32 && wantmask) {
    showbug("frame_new: mask and backing surface mututally exclusive");
    wantmask = false;
  }
  // The records must start zeroed: if an allocation fails halfway, FRAME_FREEMEM walks all the
  // elements, and those not reached yet must hold null pointers.
  Frame* ret = static_cast<Frame*>(std::calloc(frames, sizeof(Frame)));
  if (!ret) {
    showerror("Could not create sprite frames, no memory", false, false);
    return nullptr;
  }
  for (int32_t i = 0; i < frames; i++) {
    Frame& fr = ret[i];
    fr.refcount = 1;
    fr.arraylen = frames;
    fr.frameid = i;
    // Only element 0 is the start of the allocated block. The flag makes FRAME_UNLOAD and
    // FRAME_FREEMEM refuse to free the others.
    fr.arrayelem = i >= 1;
    fr.defpal = -1;
    fr.w = w;
    fr.h = h;
    fr.pitch = w;
    // The records keep their size and pitch but have neither pixels nor a Surface; the caller has
    // to supply them before drawing.
    if (no_alloc) continue;
    if (with_surface32) {
      if (gfx_surfaceCreate(w, h, SF_32bit, SU_Def, &fr.surface) != 0) {
        FRAME_FREEMEM(ret);
        return nullptr;
      }
      // 32-bit pixels hold colours rather than indices, so clearing means filling with palette
      // entry 0, which need not be a zero word.
      if (clr) gfx_surfaceFill(masterpal[0].col, nullptr, fr.surface);
    } else {
      size_t bytes = static_cast<size_t>(buffer_bytes(&fr));
      fr.image = static_cast<uint8_t*>(clr ? std::calloc(bytes, 1) : std::malloc(bytes));
      if (wantmask)
        fr.mask = static_cast<uint8_t*>(clr ? std::calloc(bytes, 1) : std::malloc(bytes));
      if (!fr.image || (wantmask && !fr.mask)) {
        showerror("Could not allocate sprite frames/surfaces", false, false);
        FRAME_FREEMEM(ret);
        return nullptr;
      }
    }
  }
  return ret;
}

Frame* FRAME_NEW_VIEW(Frame* spr, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!spr) {
    showbug("FRAME_NEW_VIEW: null Frame");
    return nullptr;
  }
  Frame* ret = static_cast<Frame*>(std::calloc(1, sizeof(Frame)));
  if (!ret) {
    showerror("Could not create sprite view, no memory", false, false);
    return nullptr;
  }
  // The part left of the base is cut off the width: x -5 with w 20 becomes x 0 with w 15. The rows
  // get the same treatment below.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // On a base 320 wide, x 300 with w 50 gives a width of 20. With x at or past the base's edge the
  // upper bound is zero or negative, so the test for an empty view looks at x and y as well as at
  // the result.
  ret->w = BOUND(w, 0, spr->w - x);
  ret->h = BOUND(h, 0, spr->h - y);
  bool empty = x >= spr->w || y >= spr->h || ret->w == 0 || ret->h == 0;
  if (empty) {
    ret->w = 0;
    ret->h = 0;
  }
  ret->pitch = spr->pitch;
  if (spr->surface) {
    // No reference to the base has been taken yet, so on failure freeing the record is all the
    // clean-up needed.
    if (gfx_surfaceCreateView(spr->surface, x, y, ret->w, ret->h, &ret->surface) != 0) {
      std::free(ret);
      return nullptr;
    }
  } else if (!empty) {
    // An empty view's pointers are never read; they stay at the base's start.
    int64_t offset = x + int64_t{y} * spr->pitch;
    if (spr->image) ret->image = spr->image + offset;
    if (spr->mask) ret->mask = spr->mask + offset;
  } else {
    ret->image = spr->image;
    ret->mask = spr->mask;
  }
  ret->refcount = 1;
  ret->arraylen = 1;
  ret->defpal = -1;
  ret->isview = 1;
  // A view of a view refers to the underlying base directly, so the middle view can be released
  // while this one lives on. The reference taken below keeps the base's pixels alive as long as
  // the view.
  ret->base = spr->isview ? spr->base : spr;
  if (ret->base->refcount != NOREFC) ret->base->refcount++;
  return ret;
}

Frame* FRAME_REFERENCE(Frame* fr) {
  // NOREFC marks a Frame that isn't counted; its value must not be changed here or it would turn
  // into an ordinary count.
  if (fr && fr->refcount != NOREFC) fr->refcount++;
  return fr;
}

void FRAME_ASSIGN(Frame** variable, Frame* fr) {
  // The variable takes over the caller's reference to fr; none is added. Since the old Frame is
  // released first, fr needs a reference apart from the one the variable already holds.
  FRAME_UNLOAD(variable);
  *variable = fr;
}

void FRAME_UNLOAD(Frame** variable) {
  if (!variable) return;
  // The caller's variable is cleared before anything can return, so it ends up null on every path,
  // even when the Frame lives on.
  Frame* fr = *variable;
  *variable = nullptr;
  if (!fr) return;
  // The clip goes even if other references keep fr alive; the next GET_CLIPRECT(fr) then starts
  // from the whole Frame.
  if (clip_state.frame == fr) clip_state.frame = nullptr;
  // FRAME_DELETE_MEMBERS leaves this mark on records whose pixels it has released.
  if (fr->refcount == FREEDREFC) {
    DEBUG(FRAME_DESCRIBE(fr) + " already freed!");
    return;
  }
  // Runs on each unload and ahead of the NOREFC test, so uncounted Frames with a sprite set reach
  // the hook too.
  if (fr->sprset) frame_sprite_hooks.release_global_anim(fr->sprset);
  if (fr->refcount == NOREFC) return;
  fr->refcount--;
  if (fr->refcount < 0)
    debugc(errBug, FRAME_DESCRIBE(fr) + " has refcount " + std::to_string(fr->refcount));
  // The cache itself holds one reference. A cached Frame going from 2 to 1 therefore has no
  // outside user left and moves on to the cache hook, while an uncached one has to reach 0.
  if (fr->refcount != (fr->cached ? 1 : 0)) return;
  if (fr->arrayelem) {
    DEBUG("arrayelem with refcount = " + std::to_string(fr->refcount));
    return;
  }
  // A view owns its record and perhaps a Surface view, but no pixel buffers. Giving up its
  // reference may in turn free the base, if this was the last one.
  if (fr->isview) {
    if (fr->surface) gfx_surfaceDestroy(&fr->surface);
    FRAME_UNLOAD(&fr->base);
    std::free(fr);
    return;
  }
  // The counts of later elements are only reported. The whole array goes with element 0, so a
  // reference to another element doesn't keep it alive.
  for (int32_t i = 1; i < fr->arraylen; i++) {
    if (fr[i].refcount != 1) DEBUG(FRAME_DESCRIBE(&fr[i]) + " array elem freed with bad refcount");
  }
  if (fr->cached)
    frame_sprite_hooks.SPRITE_TO_B_CACHE(fr->cacheentry);
  else
    FRAME_FREEMEM(fr);
}

void FRAME_FREEMEM(Frame* fr) {
  if (!fr) return;
  if (fr->arrayelem) {
    // Not the start of its block: freeing it would free the wrong address.
    DEBUG("can't free arrayelem!");
    return;
  }
  int32_t count = fr->arraylen;
  FRAME_DELETE_MEMBERS(fr);
  forget_clip_in(fr, count);
  std::free(fr);
}

// Releases what the records own but leaves the block of records itself allocated; FRAME_FREEMEM
// frees that afterwards.
void FRAME_DELETE_MEMBERS(Frame* fr) {
  if (!fr) return;
  if (fr->arrayelem) {
    DEBUG("can't free arrayelem!");
    return;
  }
  for (int32_t i = 0; i < fr->arraylen; i++) {
    Frame& el = fr[i];
    if (el.isview) {
      // A view's pixels belong to its base; it holds a reference instead.
      el.image = nullptr;
      el.mask = nullptr;
      FRAME_UNLOAD(&el.base);
    } else {
      std::free(el.image);
      std::free(el.mask);
      el.image = nullptr;
      el.mask = nullptr;
    }
    if (el.surface) gfx_surfaceDestroy(&el.surface);
    el.refcount = FREEDREFC;
  }
  // The sprite set hangs on element 0 and covers the whole array. Clearing the pointer keeps a
  // second call from deleting it again.
  if (fr->sprset) {
    frame_sprite_hooks.delete_spriteset(fr->sprset);
    fr->sprset = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Whole-Frame operations

Frame* FRAME_DUPLICATE(Frame* fr, bool clr, bool addmask) {
  if (!fr) return nullptr;
  if (fr->surface) {
    if (clr || addmask) {
      debugc(errShowBug, "FRAME_DUPLICATE: clr/addmask unimplemented for Surfaces");
      return nullptr;
    }
    Surface* copy = surface_duplicate(fr->surface);
    if (!copy) return nullptr;
    Frame* ret = FRAME_WITH_SURFACE(copy);
    if (ret) ret->offset = fr->offset;
    // Runs whether or not the Frame was made, so the copied Surface isn't left behind when that
    // step fails.
    gfx_surfaceDestroy(&copy);
    return ret;
  }
  // Only the one element is copied, even out of an array. Fields not set below stay zero, so the
  // copy is no view, isn't cached and has no sprite set, whatever fr was.
  Frame* ret = static_cast<Frame*>(std::calloc(1, sizeof(Frame)));
  if (!ret) return nullptr;
  ret->w = fr->w;
  ret->h = fr->h;
  ret->offset = fr->offset;
  // The copy is packed even if fr is a view with its base's wider pitch, so buffer sizes must be
  // worked out from ret, not from fr.
  ret->pitch = fr->w;
  ret->refcount = 1;
  ret->arraylen = 1;
  ret->frameid = fr->frameid;
  ret->defpal = fr->defpal;
  // At least one byte, so an empty Frame still has a buffer.
  size_t bytes = static_cast<size_t>(std::max<int64_t>(buffer_bytes(ret), 1));
  // With clr the buffer has the same size but holds zeros. Without it the memory starts undefined,
  // and copy_rows overwrites all w * h bytes.
  auto dup_buffer = [&](const uint8_t* src, uint8_t** dest) {
    *dest = static_cast<uint8_t*>(clr ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (*dest && !clr) copy_rows(*dest, src, fr->w, fr->h, fr->pitch);
    return *dest != nullptr;
  };
  // Buffers exist in the copy just where fr has them. If the second allocation fails,
  // FRAME_FREEMEM frees the first and ignores the null one.
  if ((fr->image && !dup_buffer(fr->image, &ret->image)) ||
      (fr->mask && !dup_buffer(fr->mask, &ret->mask))) {
    FRAME_FREEMEM(ret);
    return nullptr;
  }
  // ret->image is filled by now, so without clr the new mask starts as a copy of the finished
  // pixels.
  if (!fr->mask && addmask) FRAME_ADD_MASK(ret, clr);
  return ret;
}

Frame* FRAME_RESIZED(Frame* fr, int32_t w, int32_t h, int32_t x, int32_t y, int32_t bgcol) {
  if (!fr) return nullptr;
  bool is32 = fr->surface && fr->surface->format == SF_32bit;
  // Clearing isn't requested because FRAME_CLEAR fills each element below. The mask and the 32-bit
  // format follow the source, so the draw stays within one kind of pixel.
  Frame* ret = FRAME_NEW(w, h, fr->arraylen, false, fr->mask != nullptr, is32);
  if (!ret) return nullptr;
  DrawOptions opts(1);
  // Without this the draw would copy the image only and leave the mask at the zeros that
  // FRAME_CLEAR put there.
  opts.write_mask = 1;
  for (int32_t i = 0; i < fr->arraylen; i++) {
    FRAME_CLEAR(&ret[i], bgcol);
    // x and y place the old image inside the new one. With no offset set, a 20*20 Frame drawn at
    // 5, 5 into 30*30 keeps a border of 5 pixels in bgcol; negative positions crop. The draw is
    // opaque, so colour 0 is copied as well.
    FRAME_DRAW(&fr[i], nullptr, x, y, false, &ret[i], opts);
    ret[i].frameid = fr[i].frameid;
  }
  return ret;
}

void FRAME_ADD_MASK(Frame* fr, bool zero) {
  if (!fr) return;
  if (!fr->image) {
    debugc(errError, "FRAME_ADD_MASK:  NULL Frame.image");
    return;
  }
  if (fr->mask) return;
  if (fr->isview) {
    // Its mask would have to live in the base's buffers.
    debugc(errShowBug, "FRAME_ADD_MASK: can't add a mask to a view");
    return;
  }
  size_t bytes = static_cast<size_t>(std::max<int64_t>(buffer_bytes(fr), 1));
  fr->mask = static_cast<uint8_t*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
  if (!fr->mask) {
    showerror("Could not allocate sprite frames/surfaces", false, false);
    return;
  }
  // A mask equal to the image changes nothing for transparent draws: draw_clipped_plain uses the
  // image's own bytes when there is no mask.
  if (!zero) std::memcpy(fr->mask, fr->image, static_cast<size_t>(buffer_bytes(fr)));
}

void FRAME_CLEAR(Frame* fr, int32_t colour) {
  if (!fr) return;
  if (fr->surface) {
    if (fr->surface->format == SF_32bit) {
      // The range matters here because colour indexes masterpal. The 8-bit path below keeps the
      // low byte instead, so 256 fills with 0 and -1 with 255.
      if (colour < 0 || colour > 255) {
        showbug("FRAME_CLEAR: bad colour " + std::to_string(colour));
        return;
      }
      gfx_surfaceFill(masterpal[colour].col, nullptr, fr->surface);
    } else {
      gfx_surfaceFill(static_cast<uint32_t>(colour), nullptr, fr->surface);
    }
    return;
  }
  if (fr->image) fill_rows(fr->image, static_cast<uint8_t>(colour), fr->w, fr->h, fr->pitch);
  // The mask becomes 0 whatever the colour, so it doesn't follow the image here.
  if (fr->mask) fill_rows(fr->mask, 0, fr->w, fr->h, fr->pitch);
}

std::string FRAME_DESCRIBE(const Frame* fr) {
  if (!fr) return "'(null)'";
  std::string ret =
      "'(0x" + hexptr(fr) + ") " + std::to_string(fr->arraylen) + "*" + std::to_string(fr->w) +
      "*" + std::to_string(fr->h) + " offset=" + std::to_string(fr->offset.x) + "," +
      std::to_string(fr->offset.y) + " img=0x" + hexptr(fr->image) + " msk=0x" + hexptr(fr->mask) +
      " pitch=" + std::to_string(fr->pitch) + " cached=" + std::to_string(bit(fr->cached)) +
      " aelem=" + std::to_string(bit(fr->arrayelem)) + " view=" + std::to_string(bit(fr->isview)) +
      " base=0x" + hexptr(fr->base) + " refc=" + std::to_string(fr->refcount) + "' ";
  if (fr->sprset) ret += frame_sprite_hooks.describe_spriteset(fr->sprset);
  return ret;
}

void FLIP_IMAGE(uint8_t* pixels, int32_t lines, int32_t stride, int32_t length, int32_t step) {
  for (int32_t k = 0; k < lines; k++) {
    uint8_t* line = pixels + int64_t{k} * stride;
    // Swaps pairs from both ends inwards until they meet. With length 5 these are 0 and 4, 1 and
    // 3, then 2 with itself; an empty line has no pass at all.
    for (int32_t j = 0; (length - 1 - j) - j >= 0; j++)
      std::swap(line[int64_t{j} * step], line[int64_t{length - 1 - j} * step]);
  }
}

namespace {
void frame_flip(Frame* fr, bool horiz) {
  const char* name = horiz ? "FRAME_FLIP_HORIZ" : "FRAME_FLIP_VERT";
  if (!fr) return;
  if (!fr->image) {
    debugc(errError, std::string(name) + ":  NULL Frame.image");
    return;
  }
  // The flip works in place, so any other holder of a reference would see its picture change.
  if (fr->refcount > 1) {
    debugc(errShowBug, std::string(name) + ": illegal when refc>1");
    return;
  }
  // The mask has the image's size and pitch and must turn with it, or it would cover the wrong
  // pixels.
  for (uint8_t* buf : {fr->image, fr->mask}) {
    if (!buf) continue;
    // A horizontal flip reverses the w neighbouring bytes of each row. A vertical one takes each
    // column as a line, whose h pixels lie pitch bytes apart.
    if (horiz)
      FLIP_IMAGE(buf, fr->h, fr->pitch, fr->w, 1);
    else
      FLIP_IMAGE(buf, fr->w, 1, fr->h, fr->pitch);
  }
}

Frame* frame_rotated(Frame* fr, bool quarter90) {
  if (!fr) return nullptr;
  if (!fr->image) {
    debugc(errError, quarter90 ? "FRAME_ROTATED_90:  NULL Frame.image"
                               : "FRAME_ROTATED_270:  NULL Frame.image");
    return nullptr;
  }
  // Width and height change places. The buffers needn't be cleared, since source and result have
  // equally many pixels and each one is written.
  Frame* ret = FRAME_NEW(fr->h, fr->w, 1, false, fr->mask != nullptr);
  if (!ret) return nullptr;
  intptr_t pitch = ret->pitch;
  // 90: origin bottom-left, rows run right, columns up. 270: origin top-right,
  // rows run left, columns down.
  intptr_t origin = quarter90 ? (ret->h - 1) * pitch : ret->w - 1;
  // A 3*2 image turned by 90 becomes 2 wide and 3 high, with origin (3 - 1) * 2 = 4, the bottom
  // left. Source pixel (2, 0) lands at 4 - 2 * 2 = 0, the top left, and (0, 1) at 4 + 1 = 5, the
  // bottom right: an anticlockwise quarter turn.
  intptr_t ystep = quarter90 ? 1 : -1;
  intptr_t xstep = quarter90 ? -pitch : pitch;
  TRANSFORM_IMAGE(fr, fr->image, ret->image + origin, ystep, xstep);
  if (fr->mask) TRANSFORM_IMAGE(fr, fr->mask, ret->mask + origin, ystep, xstep);
  return ret;
}
}  // namespace

void FRAME_FLIP_HORIZ(Frame* fr) { frame_flip(fr, true); }
void FRAME_FLIP_VERT(Frame* fr) { frame_flip(fr, false); }
Frame* FRAME_ROTATED_90(Frame* fr) { return frame_rotated(fr, true); }
Frame* FRAME_ROTATED_270(Frame* fr) { return frame_rotated(fr, false); }

void TRANSFORM_IMAGE(const Frame* src, const uint8_t* srcpixels, uint8_t* origin, intptr_t ystep,
                     intptr_t xstep) {
  // Source pixel (x, y) goes to origin + y * ystep + x * xstep. The steps may be negative, so
  // origin has to be the place of source pixel (0, 0), not the start of the buffer.
  for (int32_t y = 0; y < src->h; y++) {
    uint8_t* d = origin + y * ystep;
    const uint8_t* s = srcpixels + int64_t{y} * src->pitch;
    for (int32_t x = 0; x < src->w; x++) {
      *d = s[x];
      d += xstep;
    }
  }
}

bool FRAME_IS_VALID(Frame* fr) {
  if (!fr) return false;
  auto bad_pattern = [](const void* p) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return v == 0xBAADF00Du || v == 0xFEEEFEEEu;
  };
  // A valid Frame is uncounted or has a count of 1 to 100000, has no negative size, has rows at
  // least w bytes apart, and keeps its pixels either in a Surface or in image, not in both or
  // neither.
  bool bad = (fr->refcount != NOREFC && fr->refcount <= 0) || fr->refcount > 100000 || fr->w < 0 ||
             fr->h < 0 || fr->pitch < fr->w || (fr->surface && (fr->image || fr->mask)) ||
             (!fr->surface && !fr->image) || bad_pattern(fr->image) || bad_pattern(fr->mask);
  if (bad) {
    showbug("Invalid sprite " + FRAME_DESCRIBE(fr));
    if (fr->cacheentry) frame_sprite_hooks.SPRITE_REMOVE_CACHE(fr->cacheentry);
  }
  return !bad;
}

Frame** FRAME_ARRAY_TO_VECTOR(Frame* fr) {
  Frame** ret = nullptr;
  // A null Frame gives an empty vector rather than null, so the caller has a vector to free either
  // way.
  V_NEW(ret, 0, 2);
  if (!fr) return ret;
  for (int32_t i = 0; i < fr->arraylen; i++) {
    // The elements are duplicates with counts of their own, so the source array can be freed
    // without harming the vector. Appending raises the count to 2 and the unload brings it back to
    // 1.
    Frame* dup = FRAME_DUPLICATE(&fr[i]);
    V_APPEND(ret, dup);  // the vector takes its own reference
    FRAME_UNLOAD(&dup);
  }
  return ret;
}

Frame* FRAME_VECTOR_TO_ARRAY(Frame** vec) {
  if (!vec) return nullptr;
  int32_t len = array_length(vec);
  if (len < 1 || !vec[0]) {
    showbug("FRAME_VECTOR_TO_ARRAY: empty vector");
    return nullptr;
  }
  // The first Frame decides size and mask for the whole array: larger ones are cropped at the
  // right and bottom, and masks are kept only if the first has one.
  Frame* first = vec[0];
  // Cleared, so parts not covered by a smaller Frame are colour 0.
  Frame* ret = FRAME_NEW(first->w, first->h, len, true, first->mask != nullptr);
  if (!ret) return nullptr;
  DrawOptions opts(1);
  opts.write_mask = 1;
  for (int32_t i = 0; i < len; i++) {
    // A null entry leaves its element blank, with the frameid i that FRAME_NEW gave it, so
    // positions in vector and array still match.
    if (!vec[i]) continue;
    FRAME_DRAW(vec[i], nullptr, 0, 0, false, &ret[i], opts);
    ret[i].frameid = vec[i]->frameid;
  }
  return ret;
}

// The extra reference is what frame_ptr_dtor gives back when the element is destroyed.
void _FRAME_COPYCTOR(void* dest, const void* src) {
  *static_cast<Frame**>(dest) = FRAME_REFERENCE(*static_cast<Frame* const*>(src));
}

// Copies the pointer value alone and takes no reference. FRAME_PTR_DELETE matches this by freeing
// the block without unloading the Frame.
void* FRAME_PTR_COPY(const void* elem) {
  void* block = std::malloc(sizeof(Frame*));
  if (block) std::memcpy(block, elem, sizeof(Frame*));
  return block;
}

void FRAME_PTR_DELETE(void* block) { std::free(block); }

// Equal means the same Frame, not the same picture. The order comes from the bytes of the address
// as stored, so it is consistent within a run but says nothing about size or content.
int FRAME_PTR_COMPARE_FUNC(const void* a, const void* b) {
  return std::memcmp(a, b, sizeof(Frame*));
}

// ---------------------------------------------------------------------------
// Clipping

void reset_clip_state() { clip_state = ClipState{}; }

ClipState& GET_CLIPRECT(Frame* fr) {
  // There is one record per thread, so asking for another Frame discards the current rectangle,
  // and coming back to the first Frame finds it unclipped. Null returns the record unchanged.
  ClipState& c = clip_state;
  if (fr && fr != c.frame) {
    c.frame = fr;
    c.left = 0;
    c.top = 0;
    c.right = fr->w - 1;
    c.bottom = fr->h - 1;
  }
  return c;
}

void SETCLIP(int32_t left, int32_t top, int32_t right, int32_t bottom, Frame* fr) {
  ClipState& c = clip_state;
  // Binding directly, without GET_CLIPRECT, is enough because all four edges are overwritten
  // below.
  if (fr) c.frame = fr;
  if (!c.frame) {
    showbug("Trying to setclip with no Frame");
    return;
  }
  const Frame* f = c.frame;
  // left may reach w while right stops at w - 1, so a clip wholly to the right stays empty: on a
  // width of 320, 400..500 becomes 320..319.
  c.left = BOUND(left, 0, f->w);
  c.top = BOUND(top, 0, f->h);
  c.right = BOUND(right, 0, f->w - 1);
  c.bottom = BOUND(bottom, 0, f->h - 1);
}

bool SHRINKCLIP(int32_t left, int32_t top, int32_t right, int32_t bottom, Frame* fr) {
  ClipState& c = GET_CLIPRECT(fr);
  if (!c.frame) {
    showbug("Trying to shrinkclip with no Frame");
    return false;
  }
  const Frame* f = c.frame;
  // Takes the overlap with the current clip: 10..100 shrunk by 50..200 leaves 50..100. A clip
  // can't grow this way; SETCLIP has to widen it again.
  c.left = BOUND(LARGE(c.left, left), 0, f->w);
  c.top = BOUND(LARGE(c.top, top), 0, f->h);
  c.right = BOUND(SMALL(c.right, right), 0, f->w - 1);
  c.bottom = BOUND(SMALL(c.bottom, bottom), 0, f->h - 1);
  // On false the empty rectangle stays in force, so later draws to this Frame show nothing until
  // the clip is set anew.
  return c.right >= c.left && c.bottom >= c.top;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {
// DRAW_CLIPPED against the given clip record (the thread's).
void draw_clipped(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans, Frame* dest,
                  const DrawOptions& opts, const ClipState& clip) {
  if (!src->image || !dest->image) return;
  // 64-bit, so far-off positions from scripts can't wrap into range.
  ClipBox c = clip_box(dest, clip);
  int64_t startx = x, starty = y;
  int64_t endx = int64_t{x} + src->w - 1, endy = int64_t{y} + src->h - 1;
  // Index of the first visible source pixel. At x -3, y -2 with the clip starting at 0 and a pitch
  // of 16 it is 3 + 2 * 16 = 35.
  int64_t srcoffset = 0;
  if (startx < c.left) {
    srcoffset = c.left - startx;
    startx = c.left;
  }
  if (starty < c.top) {
    srcoffset += int64_t{src->pitch} * (c.top - starty);
    starty = c.top;
  }
  endx = std::min(endx, c.right);
  endy = std::min(endy, c.bottom);
  // Only a non-empty range is narrowed to 32 bits; its corners then lie inside dest.
  if (endx >= startx && endy >= starty) {
    blittwk(src, dest, pal, static_cast<int32_t>(srcoffset), static_cast<int32_t>(startx),
            static_cast<int32_t>(starty), static_cast<int32_t>(endx), static_cast<int32_t>(endy),
            trans, &opts);
  }
}

// draw_clipped of a draw that blittwk would hand straight to its unmapped rows
// (no palette, no blending, no mask copy, scale 1, x and y already placed):
// the same rectangle, the same pixels, without blittwk's checks of what the
// caller already knows.
__attribute__((always_inline)) inline void draw_clipped_plain(const Frame* src, int32_t x,
                                                              int32_t y, bool trans, Frame* dest,
                                                              const ClipState& clip) {
  if (!src->image || !dest->image) return;
  // clip_box, spelt out: the compiler would not keep its record in registers.
  const int32_t right = std::min(clip.right, dest->w - 1);
  const int32_t bottom = std::min(clip.bottom, dest->h - 1);
  const int64_t startx = std::max(x, std::max(clip.left, 0));
  const int64_t starty = std::max(y, std::max(clip.top, 0));
  // The far edges are formed in 64 bits because x + src->w can pass the int32 limit, while the
  // near edges are plain maxima of int32 values.
  const int64_t endx = std::min(int64_t{x} + src->w - 1, int64_t{right});
  const int64_t endy = std::min(int64_t{y} + src->h - 1, int64_t{bottom});
  if (endx < startx || endy < starty) return;
  const int64_t srcoffset = (startx - x) + int64_t{src->pitch} * (starty - y);
  const uint8_t* s = src->image + srcoffset;
  // Opaque draws pass no mask. For transparent ones the mask has the image's pitch, so the same
  // srcoffset fits both, and without a mask the image serves as its own.
  const uint8_t* m = !trans ? nullptr : src->mask ? src->mask + srcoffset : s;
  blit8_rows(s, m, src->pitch, dest->image + starty * dest->pitch + startx, dest->pitch,
             static_cast<int32_t>(endx - startx + 1), static_cast<int32_t>(endy - starty + 1));
}

// FRAME_DRAW for all but plain draws at plain positions; out of line, so that
// the plain draws' path stays short.
__attribute__((noinline)) void frame_draw_other(Frame* src, const RGBcolor* masterpal_array,
                                                const Palette16* pal, int32_t x, int32_t y,
                                                bool trans, Frame* dest,
                                                const DrawOptions& opts) {
  if (!src || !dest) {
    debugc(errShowBug, "FRAME_DRAW: trying to draw from/to null frame");
    return;
  }
  // Binds the clip record to dest before any drawing; FRAME_DRAW_INTERNAL and the functions under
  // it read the record without checking which Frame it belongs to.
  const ClipState& clip = GET_CLIPRECT(dest);
  // The Frame's own offset grows with the scale: an offset of 3 at scale 2 moves the picture by 6
  // pixels.
  x = draw_pos(x, dest->w, src->w) + src->offset.x * opts.scale;
  y = draw_pos(y, dest->h, src->h) + src->offset.y * opts.scale;
  // Plain 8-bit Frames at scale 1: what FRAME_DRAW_INTERNAL would choose,
  // without looking up the clip record again.
  if (!src->surface && !dest->surface && opts.scale == 1)
    draw_clipped(src, pal, x, y, trans, dest, opts, clip);
  else
    FRAME_DRAW_INTERNAL(src, masterpal_array, pal, x, y, trans, dest, opts);
}

// The full FRAME_DRAW, inlined into each form so that a plain sprite draw
// makes no call before the row loop but blit8_rows.
__attribute__((always_inline)) inline void frame_draw(Frame* src, const RGBcolor* masterpal_array,
                                                      const Palette16* pal, int32_t x, int32_t y,
                                                      bool trans, Frame* dest,
                                                      const DrawOptions& opts) {
  // Plain 8-bit Frames at scale 1 without palette, blending or mask copy, at
  // positions that are not relative position codes: the common case.
  if (src && dest && x <= kPlainPosMax && y <= kPlainPosMax && !src->surface && !dest->surface &&
      opts.scale == 1 && !pal && !opts.blend && !opts.write_mask)
    draw_clipped_plain(src, x + src->offset.x, y + src->offset.y, trans, dest,
                       GET_CLIPRECT(dest));
  else
    frame_draw_other(src, masterpal_array, pal, x, y, trans, dest, opts);
}
}  // namespace

void FRAME_DRAW(Frame* src, const RGBcolor* masterpal_array, const Palette16* pal, int32_t x,
                int32_t y, bool trans, Frame* dest, const DrawOptions& opts) {
  frame_draw(src, masterpal_array, pal, x, y, trans, dest, opts);
}

void FRAME_DRAW(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans, Frame* dest,
                const DrawOptions& opts) {
  frame_draw(src, masterpal, pal, x, y, trans, dest, opts);
}

void FRAME_DRAW(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans, int32_t page,
                const DrawOptions& opts) {
  frame_draw(src, masterpal, pal, x, y, trans, VPAGE_FRAME(page), opts);
}

void FRAME_DRAW_INTERNAL(Frame* src, const RGBcolor* masterpal_array, const Palette16* pal,
                         int32_t x, int32_t y, bool trans, Frame* dest, const DrawOptions& opts) {
  bool src32 = src->surface && src->surface->format != SF_8bit;
  // An 8-bit Surface-backed source has no image for the 8-bit blitter, so an
  // unscaled draw of it also goes through the Surface copy.
  bool surf_path = src32 || dest->surface || (src->surface && opts.scale == 1);
  if (surf_path) {
    if (opts.scale != 1) {
      debugc(errShowBug, "FRAME_DRAW_INTERNAL: scale not supported with 32-bit Frames");
      return;
    }
    Surface srctemp, desttemp;
    Surface* srcsurf = src->surface;
    Surface* destsurf = dest->surface;
    // DRAW_CLIPPED_SURF needs Surfaces on both sides, so a side without one gets a temporary on
    // the stack. Nothing is copied back afterwards, so the draw relies on desttemp sharing dest's
    // pixels.
    if (!srcsurf) {
      if (temp_surface_from_frame(src, &srctemp) != 0) return;
      srcsurf = &srctemp;
    }
    if (!destsurf) {
      if (temp_surface_from_frame(dest, &desttemp) != 0) return;
      destsurf = &desttemp;
    }
    DRAW_CLIPPED_SURF(srcsurf, masterpal_array, pal, x, y, trans, destsurf, opts);
    return;
  }
  if (opts.scale == 1) {
    DRAW_CLIPPED(src, pal, x, y, trans, dest, opts);
  } else if (src->surface || dest->surface) {
    // Still reachable for an 8-bit Surface-backed source at another scale drawn to a plain Frame,
    // which the Surface path above doesn't take.
    debugc(errShowBug, "FRAME_DRAW_INTERNAL: 32-bit Frames don't support scale<>1");
  } else {
    DRAW_CLIPPED_SCALED(src, pal, x, y, trans, dest, opts);
  }
}

void DRAW_CLIPPED(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans, Frame* dest,
                  const DrawOptions& opts) {
  // Uses the thread's record without binding it to dest, so callers should have called
  // GET_CLIPRECT(dest) or SETCLIP first.
  draw_clipped(src, pal, x, y, trans, dest, opts, clip_state);
}

void DRAW_CLIPPED_SCALED(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans,
                         Frame* dest, const DrawOptions& opts) {
  if (!src->image || !dest->image || opts.scale < 1) return;
  ClipBox c = clip_box(dest);
  int64_t s = opts.scale;
  int64_t startx = std::max<int64_t>(c.left, x);
  // s is 64-bit, so the product and sum can't wrap. At x 10, a source 8 wide at scale 3 ends at 10
  // + 24 - 1 = 33.
  int64_t endx = std::min<int64_t>(c.right, x + src->w * s - 1);
  int64_t starty = std::max<int64_t>(c.top, y);
  int64_t endy = std::min<int64_t>(c.bottom, y + src->h * s - 1);
  // Keep an empty range empty after narrowing to 32 bits.
  if (endx < startx || endy < starty) {
    startx = starty = 0;
    endx = endy = -1;
  }
  // x and y are passed unclipped beside the clipped range, so the place of the picture's corner
  // isn't lost when its left or top is cut off.
  blittwkscaled(src, dest, pal, x, y, static_cast<int32_t>(startx), static_cast<int32_t>(starty),
                static_cast<int32_t>(endx), static_cast<int32_t>(endy), trans, &opts);
}

void DRAW_CLIPPED_SURF(Surface* src, const RGBcolor* palette_colours, const Palette16* pal,
                       int32_t x, int32_t y, bool trans, Surface* dest, const DrawOptions& opts) {
  const ClipState& c = clip_state;
  int64_t srcleft = 0, srctop = 0;
  int64_t dx = x, dy = y;
  // What is cut off on the left moves the source start by the same amount, so the visible pixels
  // keep their place: x -3 against a clip at 0 starts at source column 3.
  if (dx < c.left) {
    srcleft = c.left - dx;
    dx = c.left;
  }
  if (dy < c.top) {
    srctop = c.top - dy;
    dy = c.top;
  }
  // Wholly left of or above the clip: nothing to copy (and nothing that
  // would fit the rectangle's 32-bit fields).
  if (srcleft >= src->width || srctop >= src->height) return;
  SurfaceRect srcrect = {static_cast<int32_t>(srcleft), static_cast<int32_t>(srctop),
                         src->width - 1, src->height - 1};
  // The two rectangles share only their top left corner and may differ in size: one runs to the
  // source's last pixel, the other to the clip's edge. Finding the common extent is left to
  // gfx_surfaceCopy.
  SurfaceRect destrect = {static_cast<int32_t>(dx), static_cast<int32_t>(dy), c.right, c.bottom};
  if (gfx_surfaceCopy(&srcrect, src, palette_colours, pal, trans, &destrect, dest, &opts) != 0)
    DEBUG("gfx_surfaceCopy error");
}

void SETDRAWPAL(const RGBcolor* pal) {
  // Copies as many bytes as masterpal holds, so pal must point to a full palette. The notice
  // follows the copy so that whatever reacts to it sees the new colours.
  std::memcpy(masterpal, pal, sizeof masterpal);
  MASTERPAL_CHANGED();
}
