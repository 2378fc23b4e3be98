// Surfaces, RGB palettes and the software render procedures.
#include "gfx/surface.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "os/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// One palette index for each 16-bit key from rgb565_key. Static storage starts out as zeros, the
// same state that clear_nearest_color_cache brings back.
uint8_t nearest_color_cache[65536];

// Callers go through these pointers, which start on the software procedures, so another set can be
// installed without touching the call sites. Any set has to keep the same ownership rule: a create
// call hands out one reference, and gfx_surfaceDestroy takes it back.
int (*gfx_surfaceCreate)(int32_t, int32_t, SurfaceFormat, int32_t, Surface**) = surfaceCreate_SW;
int (*gfx_surfaceCreateView)(Surface*, int32_t, int32_t, int32_t, int32_t, Surface**) =
    surfaceCreateView_SW;
int (*gfx_surfaceCreatePixelsView)(void*, int32_t, int32_t, int32_t, SurfaceFormat, Surface**) =
    surfaceCreatePixelsView;
int (*gfx_surfaceCreateFrameView)(Frame*, Surface**) = surfaceCreateFrameView_SW;
int (*gfx_surfaceDestroy)(Surface**) = surfaceDestroy_SW;
Surface* (*gfx_surfaceReference)(Surface*) = surfaceReference_SW;
int (*gfx_surfaceFill)(uint32_t, const SurfaceRect*, Surface*) = surfaceFill_SW;
int (*gfx_surfaceFillAlpha)(uint32_t, double, const SurfaceRect*, Surface*) = surfaceFillAlpha_SW;
int (*gfx_surfaceCopy)(const SurfaceRect*, const Surface*, const RGBcolor*, const Palette16*, bool,
                       const SurfaceRect*, Surface*, const DrawOptions*) = surfaceCopy_SW;
int (*gfx_paletteCreate)(RGBPalette**) = paletteCreate_SW;
int (*gfx_paletteFromRGB)(const RGBcolor*, RGBPalette**) = paletteFromRGB_SW;
int (*gfx_paletteDestroy)(RGBPalette**) = paletteDestroy_SW;

#define SURF_ERROR(...) report_error(errShowBug, nullptr, 0, __VA_ARGS__)

namespace {

// Debugging registries of live Surfaces and RGBPalettes: doubly linked lists
// of plain nodes (no allocation can throw). The lock is held only while a node
// is inserted or removed; nothing is called out under it.
struct RegistryNode {
  RegistryNode* prev;
  RegistryNode* next;
  void* item;
};

struct Registry {
  RegistryNode* head = nullptr;
  RegistryNode* tail = nullptr;
  int count = 0;
};

std::mutex registry_mutex;
Registry live_surfaces;
Registry live_palettes;

void registry_add(Registry& reg, void* item) {
  RegistryNode* node = (RegistryNode*)malloc(sizeof(RegistryNode));
  if (!node) return;  // only the debugging dump misses it
  node->item = item;
  node->next = nullptr;
  // The node is allocated and partly filled before the lock is taken, so the mutex covers only the
  // linking.
  std::lock_guard<std::mutex> lock(registry_mutex);
  node->prev = reg.tail;
  if (reg.tail)
    reg.tail->next = node;
  else
    reg.head = node;
  reg.tail = node;
  reg.count++;
}

// Removes every entry of item, searching from the newest (temporaries go first).
void registry_remove(Registry& reg, void* item) {
  // An item that was never added, such as a view of a plain Frame, costs a walk through the whole
  // list and changes nothing.
  RegistryNode* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (RegistryNode* node = reg.tail; node;) {
      RegistryNode* prev = node->prev;
      // Where a neighbour is missing, the node was at that end of the list and reg.head or
      // reg.tail takes the link instead. Removing a lone node therefore leaves both null.
      if (node->item == item) {
        (prev ? prev->next : reg.head) = node->next;
        (node->next ? node->next->prev : reg.tail) = prev;
        reg.count--;
        node->next = found;  // collected, freed outside the lock
        found = node;
      }
      node = prev;
    }
  }
  while (found) {
    RegistryNode* next = found->next;
    free(found);
    found = next;
  }
}

// Copies the pointers so that the caller can go through them without holding the lock. The items
// are not kept alive by this, so they must not be destroyed while the caller still reads them.
std::vector<void*> registry_items(Registry& reg) {
  std::vector<void*> items;
  std::lock_guard<std::mutex> lock(registry_mutex);
  items.reserve(reg.count);
  for (RegistryNode* node = reg.head; node; node = node->next) items.push_back(node->item);
  return items;
}

int registry_count(Registry& reg) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  return reg.count;
}

void register_surface(Surface* surf) { registry_add(live_surfaces, surf); }
void unregister_surface(Surface* surf) { registry_remove(live_surfaces, surf); }

// Frees the list nodes when the program ends.
struct RegistryCleanup {
  // Only the nodes are freed, not the Surfaces and palettes they point to. Resetting each Registry
  // leaves no pointer to a freed node behind.
  ~RegistryCleanup() {
    for (Registry* reg : {&live_surfaces, &live_palettes}) {
      for (RegistryNode* node = reg->head; node;) {
        RegistryNode* next = node->next;
        free(node);
        node = next;
      }
      *reg = Registry{};
    }
  }
} registry_cleanup;

Surface* new_surface_record() {
  // calloc leaves the pointers null, so a creator sets only the members it uses. surfaceDestroy_SW
  // relies on this when it tests base_frame and base_surf and frees mask.
  Surface* surf = (Surface*)calloc(1, sizeof(Surface));
  if (!surf) SURF_ERROR("surfaceCreate_SW: out of memory");
  return surf;
}

// Inclusive rectangle bounded into a Surface with at least one pixel.
SurfaceRect clip_surface_rect(const SurfaceRect* rect, const Surface* surf) {
  if (!rect) return {0, 0, surf->width - 1, surf->height - 1};
  SurfaceRect r;
  // std::clamp needs an upper bound no lower than its lower one, which is why the fills return
  // early for an empty Surface. A rectangle wholly outside shrinks to the nearest edge pixel, not
  // to nothing: columns 20 to 30 on a width of 10 become 9 to 9.
  r.left = std::clamp(rect->left, 0, surf->width - 1);
  r.top = std::clamp(rect->top, 0, surf->height - 1);
  r.right = std::max(std::min(rect->right, surf->width - 1), r.left);
  r.bottom = std::max(std::min(rect->bottom, surf->height - 1), r.top);
  return r;
}

enum { BLEND_NORMAL = 0, BLEND_ADD = 1, BLEND_MULTIPLY = 2 };

// The geometry of one copy: w x h pixels from (sx, sy) of src to (dx, dy) of dest.
struct CopyArea {
  int32_t sx, sy, dx, dy, w, h;
};

// 8-bit source through a resolved table of 256 32-bit colours.
template <int MODE, bool BLEND>
void copy_8_to_32(const Surface* src, const CopyArea& area, const RGBcolor* table, bool trans,
                  uint32_t a, Surface* dest) {
  // Without a mask, index 0 is the transparent one. The test looks at the mask or raw index and
  // not at the table's result, so a pixel that pal maps to 0 is still drawn. The mask is laid out
  // with the same pitch as the pixels.
  const uint8_t* srcmask = src->mask ? src->mask : src->pixels8;
  for (int32_t y = 0; y < area.h; y++) {
    const uint8_t* sp = src->pixels8 + (int64_t)(area.sy + y) * src->pitch + area.sx;
    const uint8_t* mp = srcmask + (int64_t)(area.sy + y) * src->pitch + area.sx;
    RGBcolor* dp = dest->pixels32 + (int64_t)(area.dy + y) * dest->pitch + area.dx;
    for (int32_t x = 0; x < area.w; x++) {
      if (trans && mp[x] == 0) continue;
      if constexpr (BLEND)
        dp[x] = blend_rgb<MODE>(dp[x], table[sp[x]], a);
      else
        dp[x] = table[sp[x]];
    }
  }
}

template <int MODE>
void copy_32_to_32_blend(const Surface* src, const CopyArea& area, bool trans, uint32_t key,
                         uint32_t a, Surface* dest) {
  for (int32_t y = 0; y < area.h; y++) {
    const RGBcolor* sp = src->pixels32 + (int64_t)(area.sy + y) * src->pitch + area.sx;
    RGBcolor* dp = dest->pixels32 + (int64_t)(area.dy + y) * dest->pitch + area.dx;
    for (int32_t x = 0; x < area.w; x++) {
      if (trans && sp[x].col == key) continue;
      dp[x] = blend_rgb<MODE>(dp[x], sp[x], a);
    }
  }
}

template <int MODE, bool BLEND>
void copy_32_to_8(const Surface* src, const CopyArea& area, const RGBcolor* palette, uint32_t a,
                  Surface* dest) {
  for (int32_t y = 0; y < area.h; y++) {
    const RGBcolor* sp = src->pixels32 + (int64_t)(area.sy + y) * src->pitch + area.sx;
    uint8_t* dp = dest->pixels8 + (int64_t)(area.dy + y) * dest->pitch + area.dx;
    for (int32_t x = 0; x < area.w; x++) {
      RGBcolor col = sp[x];
      // Blending needs colours, so the destination's index is looked up in palette, mixed with the
      // source and then matched back to an index.
      if constexpr (BLEND) col = blend_rgb<MODE>(palette[dp[x]], col, a);
      dp[x] = nearcolor_cached(col);
    }
  }
}

template <bool BLEND>
void dispatch_8_to_32(int mode, const Surface* src, const CopyArea& area, const RGBcolor* table,
                      bool trans, uint32_t a, Surface* dest) {
  // Without BLEND the pixels are simply replaced and the mode plays no part, so the first variant
  // serves every mode.
  if (!BLEND || mode == BLEND_NORMAL)
    copy_8_to_32<BLEND_NORMAL, BLEND>(src, area, table, trans, a, dest);
  else if (mode == BLEND_ADD)
    copy_8_to_32<BLEND_ADD, BLEND>(src, area, table, trans, a, dest);
  else
    copy_8_to_32<BLEND_MULTIPLY, BLEND>(src, area, table, trans, a, dest);
}

}  // namespace

// The pointers are switched together, because a Surface made by one set's create procedure must
// reach the destroy procedure that goes with it.
void set_software_render_procs() {
  gfx_surfaceCreate = surfaceCreate_SW;
  gfx_surfaceCreateView = surfaceCreateView_SW;
  gfx_surfaceCreatePixelsView = surfaceCreatePixelsView;
  gfx_surfaceCreateFrameView = surfaceCreateFrameView_SW;
  gfx_surfaceDestroy = surfaceDestroy_SW;
  gfx_surfaceReference = surfaceReference_SW;
  gfx_surfaceFill = surfaceFill_SW;
  gfx_surfaceFillAlpha = surfaceFillAlpha_SW;
  gfx_surfaceCopy = surfaceCopy_SW;
  gfx_paletteCreate = paletteCreate_SW;
  gfx_paletteFromRGB = paletteFromRGB_SW;
  gfx_paletteDestroy = paletteDestroy_SW;
}

// ---------------------------------------------------------------------------
// Creating and destroying

int surfaceCreate_SW(int32_t width, int32_t height, SurfaceFormat format, int32_t usage,
                     Surface** surfaceOut) {
  if (!surfaceOut) {
    SURF_ERROR("surfaceCreate_SW: NULL out ptr");
    return -1;
  }
  *surfaceOut = nullptr;
  if (format != SF_8bit && format != SF_32bit) {
    SURF_ERROR("surfaceCreate_SW: bad format %d", (int)format);
    return -1;
  }
  // Sizes come from game files and scripts: refuse what can't be allocated
  // sanely instead of wrapping around into a short buffer.
  const int64_t npixels = (int64_t)width * height;
  const int64_t cap = format == SF_32bit ? SURFACE_MAX_PIXELS_32BIT : SURFACE_MAX_PIXELS_8BIT;
  // Negative sizes need their own test because two of them multiply to a positive count: -2 * -3
  // is 6. Zero is allowed and gives an empty Surface.
  if (width < 0 || height < 0 || npixels > cap) {
    SURF_ERROR("surfaceCreate_SW: bad size %d*%d", width, height);
    return -1;
  }
  const size_t bpp = format == SF_32bit ? 4 : 1;
  // The pixels start at zero, which rotozoom and FRAME_TO_SURFACE32 count on for those they leave
  // undrawn. An empty Surface still gets room for one pixel, so a null here can only mean a failed
  // allocation.
  void* pixels = calloc((size_t)std::max<int64_t>(npixels, 1), bpp);
  if (!pixels) {
    SURF_ERROR("surfaceCreate_SW: out of memory for %d*%d", width, height);
    return -1;
  }
  Surface* surf = new_surface_record();
  if (!surf) {
    free(pixels);
    return -1;
  }
  surf->width = width;
  surf->height = height;
  // pitch counts pixels, not bytes, in both formats. Here the rows lie end to end, unlike those of
  // a view.
  surf->pitch = width;
  surf->refcount = 1;
  surf->isview = false;
  surf->format = format;
  surf->usage = usage;
  surf->pixels = pixels;
  register_surface(surf);
  *surfaceOut = surf;
  return 0;
}

int surfaceCreateView_SW(Surface* base, int32_t x, int32_t y, int32_t w, int32_t h,
                         Surface** surfaceOut) {
  if (!surfaceOut) {
    SURF_ERROR("surfaceCreateView_SW: NULL out ptr");
    return -1;
  }
  *surfaceOut = nullptr;
  if (!base) {
    SURF_ERROR("surfaceCreateView_SW: NULL base");
    return -1;
  }
  int64_t vx = x, vy = y, vw = w, vh = h;
  // Cutting off what lies left of or above the base also shrinks the view. On a base 10 wide, x =
  // -3 with w = 8 gives vx = 0 and vw = 5, while x = 8 with w = 8 gives a width of 2.
  if (vx < 0) {
    vw += vx;
    vx = 0;
  }
  if (vy < 0) {
    vh += vy;
    vy = 0;
  }
  vw = std::max<int64_t>(std::min<int64_t>(vw, base->width - vx), 0);
  vh = std::max<int64_t>(std::min<int64_t>(vh, base->height - vy), 0);

  Surface* surf = new_surface_record();
  if (!surf) return -1;
  surf->width = (int32_t)vw;
  surf->height = (int32_t)vh;
  // The view's rows sit inside the base's rows, so its pitch can exceed its width and code has to
  // step from row to row by pitch.
  surf->pitch = base->pitch;
  surf->refcount = 1;
  surf->isview = true;
  surf->format = base->format;
  surf->usage = base->usage;
  // This reference keeps the base and its pixels alive until the view is destroyed, even if
  // everyone else drops theirs first. The base may itself be a view; destruction then works down
  // the chain.
  surf->base_surf = surfaceReference_SW(base);
  // An empty view keeps the base's first pixel, so its pointers never leave
  // the base's buffers.
  const int64_t offset = (vw > 0 && vh > 0) ? vy * base->pitch + vx : 0;
  if (base->format == SF_32bit) {
    surf->pixels32 = base->pixels32 + offset;
  } else {
    surf->pixels8 = base->pixels8 + offset;
    if (base->mask) surf->mask = base->mask + offset;
  }
  register_surface(surf);
  *surfaceOut = surf;
  return 0;
}

// Wraps memory that stays the caller's: isview keeps surfaceDestroy_SW from freeing it. No base is
// recorded, so nothing keeps the pixels alive and they have to outlast the Surface and any views
// made from it. The format and pitch are taken as given and must match the memory.
int surfaceCreatePixelsView(void* pixels, int32_t width, int32_t height, int32_t pitch,
                            SurfaceFormat format, Surface** surfaceOut) {
  if (!surfaceOut) {
    SURF_ERROR("surfaceCreatePixelsView: NULL out ptr");
    return -1;
  }
  *surfaceOut = nullptr;
  Surface* surf = new_surface_record();
  if (!surf) return -1;
  surf->width = std::max(width, 0);
  surf->height = std::max(height, 0);
  surf->pitch = pitch;
  surf->refcount = 1;
  surf->isview = true;
  surf->format = format;
  surf->usage = SU_Def;
  surf->pixels = pixels;
  register_surface(surf);
  *surfaceOut = surf;
  return 0;
}

int surfaceCreateFrameView_SW(Frame* frame, Surface** surfaceOut) {
  if (!surfaceOut) {
    SURF_ERROR("surfaceCreateView_SW: NULL out ptr");
    return -1;
  }
  *surfaceOut = nullptr;
  if (!frame) {
    SURF_ERROR("surfaceCreateFrameView_SW: NULL frame");
    return -1;
  }
  Surface* surf = new_surface_record();
  if (!surf) return -1;
  surf->refcount = 1;
  surf->isview = true;
  // A view of a plain Frame holds a reference to the Frame, and one of a Surface-backed Frame
  // holds a reference to the Surface. surfaceDestroy_SW releases whichever of base_frame and
  // base_surf is set.
  if (!frame->surface) {
    surf->width = frame->w;
    surf->height = frame->h;
    surf->pitch = frame->pitch;
    surf->format = SF_8bit;
    surf->usage = 0;
    surf->pixels8 = frame->image;
    surf->mask = frame->mask;
    surf->base_frame = FRAME_REFERENCE(frame);
    // Views of plain Frames stay out of the registry.
  } else {
    Surface* base = frame->surface;
    // The Frame's size is bounded by the Surface's, so the view can't reach past the pixels that
    // are there.
    surf->width = std::max(std::min(frame->w, base->width), 0);
    surf->height = std::max(std::min(frame->h, base->height), 0);
    surf->pitch = base->pitch;
    surf->format = base->format;
    surf->usage = base->usage;
    surf->pixels = base->pixels;
    if (base->format == SF_8bit) surf->mask = base->mask;
    surf->base_surf = surfaceReference_SW(base);
    register_surface(surf);
  }
  *surfaceOut = surf;
  return 0;
}

int surfaceDestroy_SW(Surface** surfaceIn) {
  if (!surfaceIn) {
    SURF_ERROR("surfaceDestroy_SW: NULL in ptr");
    return -1;
  }
  // The caller's pointer is cleared even while other references remain, so a holder that calls
  // this twice gives up its reference only once.
  Surface* surf = *surfaceIn;
  *surfaceIn = nullptr;
  if (!surf) return 0;
  if (--surf->refcount > 0) return 0;

  // Pixels and mask of a view belong to someone else, so it only gives back its one reference,
  // which may free the base in turn. A view from surfaceCreatePixelsView has no base and releases
  // nothing but its own record.
  if (surf->isview) {
    if (surf->base_frame)
      FRAME_UNLOAD(&surf->base_frame);
    else if (surf->base_surf)
      surfaceDestroy_SW(&surf->base_surf);
  } else {
    free(surf->pixels);
    free(surf->mask);
  }
  // Has to come before the record is freed, since dump_live_surfaces reads the fields of every
  // registered Surface.
  unregister_surface(surf);
  free(surf);
  return 0;
}

Surface* surfaceReference_SW(Surface* surf) {
  // Null passes straight through. Each reference taken here has to be matched by a
  // gfx_surfaceDestroy.
  if (surf) surf->refcount++;
  return surf;
}

// ---------------------------------------------------------------------------
// Fills

int surfaceFill_SW(uint32_t fillColor, const SurfaceRect* rect, Surface* surf) {
  if (!surf) return -1;
  if (surf->width <= 0 || surf->height <= 0) return 0;
  const SurfaceRect r = clip_surface_rect(rect, surf);
  const int32_t w = r.right - r.left + 1;
  // An 8-bit Surface takes the low byte of fillColor as its index; a 32-bit one stores all four
  // bytes as they are.
  if (surf->format == SF_8bit) {
    for (int32_t y = r.top; y <= r.bottom; y++)
      memset(surf->pixels8 + (int64_t)y * surf->pitch + r.left, (uint8_t)fillColor, w);
  } else {
    for (int32_t y = r.top; y <= r.bottom; y++) {
      uint32_t* row = &surf->pixels32[(int64_t)y * surf->pitch + r.left].col;
      std::fill(row, row + w, fillColor);
    }
  }
  return 0;
}

int surfaceFillAlpha_SW(uint32_t fillColor, double alpha, const SurfaceRect* rect, Surface* surf) {
  if (!surf || surf->format != SF_32bit) return -1;
  if (surf->width <= 0 || surf->height <= 0) return 0;
  const SurfaceRect r = clip_surface_rect(rect, surf);
  // Opacity outside 0..1 (or NaN) is bounded so the mix stays within a byte.
  const uint32_t a = (uint32_t)std::trunc(std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0) * 256);
  RGBcolor newcol;
  newcol.col = fillColor;
  // The fill's share is the same for every pixel, so it is worked out once. The weights a and keep
  // add up to 256, so a sum is at most 255 * 256 and fits a byte after the shift. With alpha 0.5,
  // a is 128, and 200 over 100 gives (12800 + 25600) >> 8 = 150.
  const uint32_t nb = newcol.b * a, ng = newcol.g * a, nr = newcol.r * a;
  const uint32_t keep = 256 - a;
  for (int32_t y = r.top; y <= r.bottom; y++) {
    RGBcolor* p = surf->pixels32 + (int64_t)y * surf->pitch + r.left;
    RGBcolor* end = p + (r.right - r.left + 1);
    for (; p < end; p++) {
      p->b = (uint8_t)((p->b * keep + nb) >> 8);
      p->g = (uint8_t)((p->g * keep + ng) >> 8);
      p->r = (uint8_t)((p->r * keep + nr) >> 8);
      p->a = 255;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Copy

int surfaceCopy_SW(const SurfaceRect* srcRect, const Surface* src, const RGBcolor* palette,
                   const Palette16* pal, bool trans, const SurfaceRect* destRect, Surface* dest,
                   const DrawOptions* opts) {
  if (!src || !dest || !opts) {
    SURF_ERROR("surfaceCopy_SW: NULL ptr %p %p %p", (const void*)src, (void*)dest,
               (const void*)opts);
    return -1;
  }
  // Rectangles include their right and bottom edges, so a whole Surface runs from 0 to width - 1
  // and the sizes below add 1.
  SurfaceRect sr = srcRect ? *srcRect : SurfaceRect{0, 0, src->width - 1, src->height - 1};
  SurfaceRect dr = destRect ? *destRect : SurfaceRect{0, 0, dest->width - 1, dest->height - 1};
  // 64-bit, so rectangles far outside either Surface can't wrap into range.
  int64_t sl = sr.left, st = sr.top, dl = dr.left, dt = dr.top;
  // Cutting the start of one rectangle moves the start of the other by as much, which keeps the
  // pixels paired. With dr.left = -3 and sr.left = 0 the copy starts at source column 3 and
  // destination column 0. Only the starts move; the far edges are applied when w and h are worked
  // out.
  if (dl < 0) {
    sl -= dl;
    dl = 0;
  }
  if (dt < 0) {
    st -= dt;
    dt = 0;
  }
  // This can only raise dl and dt, so the destination start can't become negative again.
  if (sl < 0) {
    dl -= sl;
    sl = 0;
  }
  if (st < 0) {
    dt -= st;
    st = 0;
  }
  // Nothing is scaled: the smaller of the two remaining lengths wins. A source 10 wide, starting
  // at column 3, on a destination 8 wide, starting at column 0, gives min(7, 8) = 7.
  const int64_t w = std::min<int64_t>(std::min<int64_t>(sr.right, src->width - 1) - sl + 1,
                                      std::min<int64_t>(dr.right, dest->width - 1) - dl + 1);
  const int64_t h = std::min<int64_t>(std::min<int64_t>(sr.bottom, src->height - 1) - st + 1,
                                      std::min<int64_t>(dr.bottom, dest->height - 1) - dt + 1);
  // A copy clipped away entirely counts as success. This comes before the palette checks, so such
  // a copy succeeds even without a palette.
  if (w <= 0 || h <= 0) return 0;
  const CopyArea area{(int32_t)sl, (int32_t)st, (int32_t)dl, (int32_t)dt, (int32_t)w, (int32_t)h};

  uint32_t a = 256;
  bool blending = false;
  if (opts->blend) {
    if (!(opts->opacity > 0)) return 0;  // also NaN
    // a runs from 0 to 256: opacity 0.5 gives 128, and 1 or more gives 256. At full opacity with
    // blend_mode 0 the copy is handled as a plain one, although opts->blend is set.
    a = (uint32_t)std::min(256.0, std::trunc((double)opts->opacity * 256));
    blending = opts->opacity < 1 || opts->blend_mode != 0;
  }
  // Any blend_mode other than 0 and 1 is taken as multiply.
  const int mode = opts->blend_mode == 0 ? BLEND_NORMAL : opts->blend_mode == 1 ? BLEND_ADD
                                                                                : BLEND_MULTIPLY;

  if (src->format == SF_8bit && dest->format == SF_8bit) {
    // No blending and no palette between 8-bit Surfaces.
    const uint8_t* srcmask = src->mask ? src->mask : src->pixels8;
    uint8_t table[256];
    // Without pal the table maps each index to itself, so the masked loop below needs no second
    // version.
    for (int i = 0; i < 256; i++) table[i] = pal ? pal->col[i] : (uint8_t)i;
    for (int32_t y = 0; y < area.h; y++) {
      const uint8_t* sp = src->pixels8 + (int64_t)(area.sy + y) * src->pitch + area.sx;
      const uint8_t* mp = srcmask + (int64_t)(area.sy + y) * src->pitch + area.sx;
      uint8_t* dp = dest->pixels8 + (int64_t)(area.dy + y) * dest->pitch + area.dx;
      // memmove, because both Surfaces may be views of the same pixels and a source row may then
      // overlap the destination row.
      if (!trans && !pal) {
        memmove(dp, sp, area.w);
      } else if (!trans) {
        for (int32_t x = 0; x < area.w; x++) dp[x] = table[sp[x]];
      } else {
        for (int32_t x = 0; x < area.w; x++)
          if (mp[x]) dp[x] = table[sp[x]];
      }
    }
  } else if (src->format == SF_8bit && dest->format == SF_32bit) {
    if (!palette) {
      SURF_ERROR("surfaceCopy_SW: NULL palette");
      return -1;
    }
    RGBcolor table[256];
    // Joins the two lookups, index to pal to palette, so the pixel loops do just one. With
    // blending, the variant is chosen once before the loops, so no pixel has to test the mode.
    for (int i = 0; i < 256; i++) table[i] = palette[pal ? pal->col[i] : i];
    if (blending)
      dispatch_8_to_32<true>(mode, src, area, table, trans, a, dest);
    else
      dispatch_8_to_32<false>(mode, src, area, table, trans, a, dest);
  } else if (src->format == SF_32bit && dest->format == SF_32bit) {
    // The transparent colour is palette entry 0, or 0 without a palette. The comparison covers all
    // 32 bits, alpha byte included, so an opaque black of 0xFF000000 does not match a key of 0 and
    // is drawn.
    const uint32_t key = palette ? palette[0].col : 0;
    if (!blending) {
      for (int32_t y = 0; y < area.h; y++) {
        const RGBcolor* sp = src->pixels32 + (int64_t)(area.sy + y) * src->pitch + area.sx;
        RGBcolor* dp = dest->pixels32 + (int64_t)(area.dy + y) * dest->pitch + area.dx;
        if (!trans) {
          memmove(dp, sp, (size_t)area.w * 4);
        } else {
          for (int32_t x = 0; x < area.w; x++)
            if (sp[x].col != key) dp[x] = sp[x];
        }
      }
    } else if (mode == BLEND_NORMAL) {
      copy_32_to_32_blend<BLEND_NORMAL>(src, area, trans, key, a, dest);
    } else if (mode == BLEND_ADD) {
      copy_32_to_32_blend<BLEND_ADD>(src, area, trans, key, a, dest);
    } else {
      copy_32_to_32_blend<BLEND_MULTIPLY>(src, area, trans, key, a, dest);
    }
  } else {
    // 32-bit onto 8-bit: trans and pal don't apply.
    if (!palette) {
      SURF_ERROR("surfaceCopy_SW: NULL palette");
      return -1;
    }
    if (!blending)
      copy_32_to_8<BLEND_NORMAL, false>(src, area, palette, a, dest);
    else if (mode == BLEND_NORMAL)
      copy_32_to_8<BLEND_NORMAL, true>(src, area, palette, a, dest);
    else if (mode == BLEND_ADD)
      copy_32_to_8<BLEND_ADD, true>(src, area, palette, a, dest);
    else
      copy_32_to_8<BLEND_MULTIPLY, true>(src, area, palette, a, dest);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Palettes

int paletteCreate_SW(RGBPalette** palOut) {
  if (!palOut) return -1;
  // Nothing is written to *palOut on failure, whereas the Surface creators set theirs to null
  // first, so a caller has to go by the return value.
  RGBPalette* pal = (RGBPalette*)calloc(1, sizeof(RGBPalette));
  if (!pal) return -1;
  registry_add(live_palettes, pal);
  *palOut = pal;
  return 0;
}

int paletteFromRGB_SW(const RGBcolor* colorsIn, RGBPalette** palOut) {
  if (!colorsIn || !palOut) return -1;
  RGBPalette* pal = (RGBPalette*)malloc(sizeof(RGBPalette));
  if (!pal) return -1;
  for (int i = 0; i < 256; i++) {
    pal->col[i] = colorsIn[i];
    // The alpha of the input is ignored and every entry becomes opaque.
    pal->col[i].a = 255;
  }
  *palOut = pal;
  return 0;
}

int paletteDestroy_SW(RGBPalette** palIn) {
  if (!palIn) return 0;
  RGBPalette* pal = *palIn;
  *palIn = nullptr;
  if (!pal) return 0;
  registry_remove(live_palettes, pal);
  free(pal);
  return 0;
}

// ---------------------------------------------------------------------------
// Nearest-colour cache

uint8_t nearcolor_cache_fill(RGBcolor col) {
  // The centre of the key's box stands for every colour with that key.
  const int32_t idx = NEARCOLOR_FAST((col.r & 0xF8) + 3, (col.g & 0xFC) + 1, (col.b & 0xF8) + 3);
  // Reds 200 to 207 are all looked up as 203 and greens 100 to 103 as 101, so the stored index
  // doesn't depend on which colour with this key came first.
  nearest_color_cache[rgb565_key(col)] = (uint8_t)idx;
  return (uint8_t)idx;
}

void clear_nearest_color_cache() { memset(nearest_color_cache, 0, sizeof(nearest_color_cache)); }

// ---------------------------------------------------------------------------
// Helpers

int dump_live_surfaces() {
  // Works on a copy of the list, so report_error runs without the registry lock. Views of plain
  // Frames and records from temp_surface_from_frame are not in it.
  const std::vector<void*> items = registry_items(live_surfaces);
  report_error(errInfo, nullptr, 0, "%d Surfaces:", (int)items.size());
  for (void* item : items) {
    const Surface* surf = (const Surface*)item;
    report_error(errInfo, nullptr, 0, "%p %d*%d refc=%d view=%d 32bit=%d base_surf=%p base_frame=%p",
                 item, surf->width, surf->height, surf->refcount, surf->isview ? 1 : 0,
                 surf->format == SF_32bit ? 1 : 0, (void*)surf->base_surf,
                 (void*)surf->base_frame);
  }
  return (int)items.size();
}

int live_surface_count() { return registry_count(live_surfaces); }

int live_palette_count() { return registry_count(live_palettes); }

Surface* surface_duplicate(const Surface* surf) {
  if (!surf) return nullptr;
  Surface* copy = nullptr;
  if (gfx_surfaceCreate(surf->width, surf->height, surf->format, surf->usage, &copy)) return nullptr;
  // Both Surfaces have the same format, so no palette is needed. The copy owns its pixels, even
  // when surf is a view, and its rows follow its own pitch.
  gfx_surfaceCopy(nullptr, surf, nullptr, nullptr, false, nullptr, copy, &default_drawoptions);
  return copy;
}

int temp_surface_from_frame(Frame* fr, Surface* dest) {
  if (!fr || fr->surface) return 1;
  *dest = Surface{};
  // dest describes the Frame's own image and mask, so it is valid only as long as the Frame keeps
  // them. Nothing has to be released afterwards.
  dest->width = fr->w;
  dest->height = fr->h;
  dest->pitch = fr->pitch;
  dest->refcount = 999;  // never reaches 0: gfx_surfaceDestroy only lowers it
  dest->isview = true;
  dest->format = SF_8bit;
  dest->usage = 0;
  dest->base_frame = fr;  // no reference taken
  dest->base_surf = nullptr;
  dest->pixels8 = fr->image;
  dest->mask = fr->mask;
  return 0;
}

Surface* surface_from_pixel_data(const uint8_t* pixels, int32_t width, int32_t height,
                                 int bytes_per_pixel) {
  if (!pixels) return nullptr;
  Surface* surf = nullptr;
  if (gfx_surfaceCreate(width, height, SF_32bit, SU_Def, &surf)) return nullptr;
  // The input is read as packed rows without padding: one grey byte per pixel when bytes_per_pixel
  // is 1, otherwise three in the order red, green, blue.
  const uint8_t* in = pixels;
  for (int32_t y = 0; y < height; y++) {
    RGBcolor* out = surf->pixels32 + (int64_t)y * surf->pitch;
    for (int32_t x = 0; x < width; x++) {
      if (bytes_per_pixel == 1) {
        out[x].b = out[x].g = out[x].r = *in++;
      } else {
        out[x].r = in[0];
        out[x].g = in[1];
        out[x].b = in[2];
        in += 3;
      }
      out[x].a = 255;
    }
  }
  return surf;
}

uint8_t* surface_to_pixel_data(const Surface* surf, int bytes_per_pixel) {
  if (!surf || surf->format != SF_32bit) return nullptr;
  // Any value other than 1 means three bytes. One-byte output takes the red channel alone, which
  // gives back the original values for greys loaded by surface_from_pixel_data.
  const size_t bpp = bytes_per_pixel == 1 ? 1 : 3;
  const size_t size = (size_t)surf->width * (size_t)surf->height * bpp;
  // The buffer belongs to the caller, who releases it with free(). At least one byte is asked for,
  // so an empty Surface isn't mistaken for a failed allocation.
  uint8_t* buf = (uint8_t*)malloc(std::max<size_t>(size, 1));
  if (!buf) return nullptr;
  uint8_t* out = buf;
  for (int32_t y = 0; y < surf->height; y++) {
    const RGBcolor* in = surf->pixels32 + (int64_t)y * surf->pitch;
    for (int32_t x = 0; x < surf->width; x++) {
      if (bpp == 1) {
        *out++ = in[x].r;
      } else {
        out[0] = in[x].r;
        out[1] = in[x].g;
        out[2] = in[x].b;
        out += 3;
      }
    }
  }
  return buf;
}

namespace {

// One pass of the area-averaging resize: n output pixels from the line of
// srclen pixels starting at in (stride instep), written from out (stride
// outstep). 4096 units per source pixel.
void scale_line(const RGBcolor* in, int64_t instep, int64_t srclen, RGBcolor* out, int64_t outstep,
                int64_t n) {
  // The width of one output pixel in units, rounded down so that n steps never run past the line.
  // Shrinking 3 pixels to 2 gives 6144: the first output takes 4096 units of pixel 0 and 2048 of
  // pixel 1, the second takes the rest. It must not be 0, since the sums are divided by it;
  // surface_scale checks for that.
  const int64_t step = srclen * 4096 / n;
  int64_t rp = 0;  // read pixel
  int64_t f = 0;   // units of it already used
  for (int64_t i = 0; i < n; i++) {
    int64_t sb = 0, sg = 0, sr = 0;
    auto take = [&](int64_t units) {
      const RGBcolor& p = in[rp * instep];
      sb += p.b * units;
      sg += p.g * units;
      sr += p.r * units;
    };
    const int64_t t = std::min(step, 4096 - f);
    take(t);
    // Either the step fits inside what is left of this source pixel, or it uses the pixel up, and
    // then f returns to 0 and rp moves on.
    f = (f + t) % 4096;
    if (f == 0) rp++;
    int64_t r = step - t;
    if (r != 0) {
      // Reaching this point means the last pixel was used up, so reading goes on from the start of
      // a fresh one: whole pixels first, then the part that remains.
      for (; r >= 4096; r -= 4096) {
        take(4096);
        rp++;
      }
      // At the end of the line rp may already be one past the last pixel with r at 0, so nothing
      // may be read then.
      if (r > 0) take(r);
      f = r;
    }
    RGBcolor& o = out[i * outstep];
    // The units taken add up to step, so this is a weighted average, rounded down, and stays
    // within a byte.
    o.b = (uint8_t)(sb / step);
    o.g = (uint8_t)(sg / step);
    o.r = (uint8_t)(sr / step);
    o.a = 255;
  }
}

}  // namespace

Surface* surface_scale(Surface* surf, int32_t width, int32_t height) {
  if (!surf || surf->format != SF_32bit) {
    report_error(errShowBug, nullptr, 0, "surface_scale: input must be 32-bit Surface");
    return nullptr;
  }
  // Enlarging more than 4096 times would make the step 0: refused likewise.
  if (width < 1 || height < 1 || (int64_t)surf->width * 4096 < width ||
      (int64_t)surf->height * 4096 < height) {
    report_error(errError, nullptr, 0, "surface_scale: invalid dest size %d*%d (src size %d*%d)",
                 width, height, surf->width, surf->height);
    return nullptr;
  }
  Surface* result = nullptr;
  Surface* work = nullptr;
  if (gfx_surfaceCreate(width, height, SF_32bit, SU_Def, &result)) return nullptr;
  // The resize runs one axis at a time: rows are brought to the new width in work, which keeps the
  // old height, and then the columns of work are brought to the new height.
  if (gfx_surfaceCreate(width, surf->height, SF_32bit, SU_Def, &work)) {
    gfx_surfaceDestroy(&result);
    return nullptr;
  }
  for (int32_t y = 0; y < surf->height; y++)
    scale_line(surf->pixels32 + (int64_t)y * surf->pitch, 1, surf->width,
               work->pixels32 + (int64_t)y * work->pitch, 1, width);
  // A column is handled as a line whose pixels lie one pitch apart.
  for (int32_t x = 0; x < width; x++)
    scale_line(work->pixels32 + x, work->pitch, surf->height, result->pixels32 + x, result->pitch,
               height);
  gfx_surfaceDestroy(&work);
  return result;
}

// ---------------------------------------------------------------------------
// Frame <-> Surface conversions

void INIT_FRAME_WITH_SURFACE(Frame* fr, Surface* surf) {
  // Adds a reference of the Frame's own. surf must not be null, and fr must not hold a Surface
  // yet, since the old pointer is overwritten and not released.
  fr->surface = gfx_surfaceReference(surf);
  fr->w = surf->width;
  fr->h = surf->height;
  fr->pitch = surf->pitch;
}

Frame* FRAME_WITH_SURFACE(Surface* surf) {
  if (!surf) return nullptr;
  // The 1 x 1 size is provisional and is replaced from surf straight away. The caller keeps its
  // own reference and still has to drop it.
  Frame* fr = FRAME_NEW(1, 1, 1, false, false, false, true);
  if (!fr) return nullptr;
  INIT_FRAME_WITH_SURFACE(fr, surf);
  return fr;
}

Surface* FRAME_TO_SURFACE32(Frame* fr, const RGBcolor* masterpal_array, Palette16* pal) {
  if (!fr) return nullptr;
  if (fr->surface) {
    DEBUG("frame_to_surface32 called on a Surface-backed Frame");
    // This is the Frame's own Surface with one more reference, not a copy, so drawing on it
    // changes the Frame. The caller destroys it just as it would a new one.
    if (fr->surface->format == SF_32bit) return gfx_surfaceReference(fr->surface);
    showbug("Converting Frame w/ 8bit Surface to 32bit Surface unimplemented");
    return nullptr;
  }
  Surface* surf = nullptr;
  if (gfx_surfaceCreate(fr->w, fr->h, SF_32bit, SU_Def, &surf)) return nullptr;
  // A Frame to draw through. It holds a second reference to surf, so the one from creation is
  // still there for the caller once temp is unloaded.
  Frame* temp = FRAME_WITH_SURFACE(surf);
  if (!temp) {
    gfx_surfaceDestroy(&surf);
    return nullptr;
  }
  DrawOptions opts(1);
  const bool trans = fr->mask != nullptr;  // masked pixels stay transparent black
  opts.write_mask = trans;
  // Drawn at (0, 0) without the Frame's drawing offset: the Surface holds the
  // image itself, and the offset stays with whoever draws it.
  GET_CLIPRECT(temp);
  FRAME_DRAW_INTERNAL(fr, masterpal_array, pal, 0, 0, trans, temp, opts);
  FRAME_UNLOAD(&temp);
  return surf;
}

void FRAME_CONVERT_TO_32BIT(Frame* fr, const RGBcolor* masterpal_array, Palette16* pal) {
  if (!fr) return;
  if (fr->cached) {
    debugc(errShowBug, "FRAME_CONVERT_TO_32BIT: refusing to clobber cached Frame");
    return;
  }
  if (fr->isview) {
    // A view's pixels belong to its base; they can't be replaced here.
    debugc(errShowBug, "FRAME_CONVERT_TO_32BIT: can't convert a view");
    return;
  }
  // Runs before the 8-bit pixels are freed, as it draws from them. A Frame that already has a
  // 32-bit Surface gets the same one back with an added reference, and SURFACE_ASSIGN then drops
  // one, so the count ends where it began.
  Surface* surf = FRAME_TO_SURFACE32(fr, masterpal_array, pal);
  if (!surf) return;  // the Frame keeps its 8-bit pixels
  SURFACE_ASSIGN(&fr->surface, surf);
  free(fr->image);
  free(fr->mask);
  fr->image = nullptr;
  fr->mask = nullptr;
}

void FRAME_DROP_SURFACE(Frame* fr) {
  if (!fr || !fr->surface) return;
  Surface* surf = fr->surface;
  // An image the Frame already has is kept, and only the Surface goes.
  if (!fr->image) {
    const int64_t pitch = std::max(surf->pitch, 0);
    const size_t size = (size_t)std::max<int64_t>((int64_t)surf->height * pitch, 1);
    // For a 32-bit Surface the image stays all zeros and no mask is made, since its colours are
    // not converted back to indexes.
    uint8_t* image = (uint8_t*)calloc(size, 1);
    uint8_t* mask = nullptr;
    if (surf->format == SF_8bit) {
      if (surf->mask) mask = (uint8_t*)calloc(size, 1);
      // Row by row: a view's last row ends before its base's pitch does.
      for (int32_t y = 0; y < surf->height && image; y++) {
        memcpy(image + y * pitch, surf->pixels8 + y * pitch, surf->width);
        if (mask) memcpy(mask + y * pitch, surf->mask + y * pitch, surf->width);
      }
    }
    // On failure both buffers are freed (free accepts null) and the Frame keeps its Surface, so it
    // still has pixels.
    if (!image || (surf->format == SF_8bit && surf->mask && !mask)) {
      free(image);
      free(mask);
      showerror("Could not allocate sprite frames/surfaces", false, false);
      return;
    }
    // The buffers are laid out with the Surface's pitch, which may be wider than the Frame, so the
    // Frame takes over that pitch along with them.
    fr->image = image;
    fr->mask = mask;
    fr->pitch = (int32_t)pitch;
  }
  gfx_surfaceDestroy(&fr->surface);
}

Frame* FRAME_SCALED32(Frame* fr, int32_t w, int32_t h, const RGBcolor* masterpal_array,
                      Palette16* pal) {
  if (!fr) return nullptr;
  // Both branches give a reference of our own, so a single destroy below serves for either. An
  // 8-bit Surface gets through here but is refused by surface_scale, which gives null.
  Surface* src = fr->surface ? gfx_surfaceReference(fr->surface)
                             : FRAME_TO_SURFACE32(fr, masterpal_array, pal);
  if (!src) return nullptr;
  Surface* scaled = surface_scale(src, w, h);
  gfx_surfaceDestroy(&src);
  if (!scaled) return nullptr;
  Frame* ret = FRAME_WITH_SURFACE(scaled);
  gfx_surfaceDestroy(&scaled);
  return ret;
}

// Takes over the caller's reference to newsurf instead of adding one, so the caller must not
// destroy it afterwards. Assigning the Surface that is already held needs an extra reference, as
// in FRAME_CONVERT_TO_32BIT; otherwise releasing the old pointer could free the new one.
void SURFACE_ASSIGN(Surface** ptr_to_replace, Surface* newsurf) {
  if (*ptr_to_replace) gfx_surfaceDestroy(ptr_to_replace);
  *ptr_to_replace = newsurf;
}
