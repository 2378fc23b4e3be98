#include "gfx/allmodex.h"

#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "gfx/surface.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/lists.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

// ---------------------------------------------------------------------------
// Master palette

RGBcolor masterpal[256];
RGBcolor displaypal[256];
bool palette_dirty = false;
bool palette_is_normal = true;
RGBcolor fade_color = {0};

void MASTERPAL_CHANGED() {
  masterpal_tree_rebuild(masterpal);
  clear_nearest_color_cache();
}

void reset_master_palette() {
  std::memset(masterpal, 0, sizeof masterpal);
  masterpal_tree_free();  // built again from masterpal when first needed
  clear_nearest_color_cache();
}

namespace {

constexpr double kFadeTickMs = 16.67;  // one fade step; 60 a second

// Hands fr to an active video recorder, coloured with the display palette.
void record_frame(Frame* fr) {
  if (fr && modex_hooks.video_recording()) modex_hooks.RECORD_FRAME(fr, displaypal);
}

// (1 - f) * from + f * to, rounded halves to even; f is 0..1, so it stays a byte.
uint8_t mix_channel(uint8_t from, uint8_t to, double f) {
  return static_cast<uint8_t>(std::lrint((1 - f) * from + f * to));
}

}  // namespace

void SETPAL(const RGBcolor* pal) {
  RGBcolor copy[256];  // pal may be masterpal or displaypal itself
  std::memcpy(copy, pal, sizeof copy);
  SETDRAWPAL(copy);
  std::memcpy(displaypal, copy, sizeof displaypal);
  palette_dirty = true;
  palette_is_normal = true;
}

void SETPAL_TO_COLOR(RGBcolor& col) {
  col.a = 255;
  fade_color = col;
  // masterpal is untouched, so drawing goes on as usual.
  if (!VPAGES_ARE_32BIT()) std::fill(std::begin(displaypal), std::end(displaypal), col);
  palette_dirty = true;
  palette_is_normal = false;
}

void MAYBE_DO_GFX_SETPAL() {
  setvispage_count++;
  if (SHOULD_SKIP_FRAME()) {
    UPDATE_FPS_COUNTER(true);
    palette_dirty = true;
    return;
  }
  UPDATE_FPS_COUNTER(false);
  palette_dirty = false;
  if (GFX_ENTER()) {
    if (gfx_setpal) gfx_setpal(displaypal);
    GFX_EXIT();
  }
}

bool MASTERPAL_HAS_CHANGED(const RGBcolor* pal) {
  return std::memcmp(pal, masterpal, sizeof masterpal) != 0;
}

int32_t fade_steps(int32_t fadems) {
  return LARGE(1, static_cast<int32_t>(std::lrint(fadems / kFadeTickMs)));
}

double fade_weight(int32_t step, int32_t steps) {
  const double t = static_cast<double>(step) / steps;
  return t / 2 + 3 * t * t / 2 - t * t * t;
}

namespace {

// One row of a 32-bit fade step, n pixels from s to d. A pixel is taken as two
// 16-bit words, green:blue and alpha:red (little-endian); each byte c of them
// becomes (c * k + add) >> 8 with k and add chosen per byte (k[0..3], add[0..3]
// for blue, green, red, alpha). The fade's weights add up to 256, so every sum
// fits 16 bits (at most 255 * 256): the arithmetic is done in 16 bits, the same
// on both words, which vectorises on any x86-64. Words are moved with memcpy,
// which the compiler turns into plain loads and stores.
void blend_row_32bit(const uint8_t* __restrict s, uint8_t* __restrict d, int32_t n,
                     const uint16_t (&k)[4], const uint16_t (&add)[4]) {
  static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");
  const uint16_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
  const uint16_t a0 = add[0], a1 = add[1], a2 = add[2], a3 = add[3];
  // Pointer steps, not 4 * x: with wrapping int arithmetic an index product
  // would hide the access pattern from the vectoriser.
  for (const uint8_t* end = s + 4 * static_cast<int64_t>(n); s < end; s += 4, d += 4) {
    uint16_t gb, ar;
    std::memcpy(&gb, s, 2);
    std::memcpy(&ar, s + 2, 2);
    const uint16_t out_gb = static_cast<uint16_t>(static_cast<uint16_t>((gb & 0xFF) * k0 + a0) >> 8 |
                                                  (static_cast<uint16_t>((gb >> 8) * k1 + a1) & 0xFF00));
    const uint16_t out_ar = static_cast<uint16_t>(static_cast<uint16_t>((ar & 0xFF) * k2 + a2) >> 8 |
                                                  (static_cast<uint16_t>((ar >> 8) * k3 + a3) & 0xFF00));
    std::memcpy(d, &out_gb, 2);
    std::memcpy(d + 2, &out_ar, 2);
  }
}

// The usual 32-bit fade step in one pass: each pixel of fr becomes the picture's
// pixel (or *fill) with col blended over it at opacity f, alpha 255 - the same
// pixels as restoring the picture and then TRANS_RECTANGLE over the whole page,
// without going over the page twice. False, with nothing done, unless fr and
// the picture are distinct 32-bit Surfaces of one size and the clip spans fr.
bool blend_page_32bit(Frame* fr, Frame* pic, const RGBcolor* fill, RGBcolor col, double f) {
  Surface* dst = fr->surface;
  if (!dst || dst->format != SF_32bit || dst->width != fr->w || dst->height != fr->h) return false;
  const Surface* src = pic ? pic->surface : nullptr;
  if (!fill && (!src || src == dst || src->format != SF_32bit || src->width != fr->w ||
                src->height != fr->h))
    return false;
  const ClipState& clip = GET_CLIPRECT(fr);
  if (clip.left > 0 || clip.top > 0 || clip.right < fr->w - 1 || clip.bottom < fr->h - 1)
    return false;

  // As gfx_surfaceFillAlpha: weight a of 256, channels (old * (256 - a) + new * a) >> 8.
  const uint32_t a = static_cast<uint32_t>(std::trunc(BOUND(std::isnan(f) ? 0.0 : f, 0.0, 1.0) * 256));
  // Alpha becomes (alpha * 0 + 255 * 256) >> 8 = 255.
  const uint16_t keep = static_cast<uint16_t>(256 - a);
  const uint16_t k[4] = {keep, keep, keep, 0};
  const uint16_t add[4] = {static_cast<uint16_t>(col.b * a), static_cast<uint16_t>(col.g * a),
                           static_cast<uint16_t>(col.r * a), 255 * 256};
  const int32_t w = fr->w;
  if (fill) {
    RGBcolor solid;
    solid.b = static_cast<uint8_t>((fill->b * k[0] + add[0]) >> 8);
    solid.g = static_cast<uint8_t>((fill->g * k[1] + add[1]) >> 8);
    solid.r = static_cast<uint8_t>((fill->r * k[2] + add[2]) >> 8);
    solid.a = 255;
    for (int32_t y = 0; y < fr->h; y++) {
      uint32_t* d = &dst->pixels32[static_cast<int64_t>(y) * dst->pitch].col;
      std::fill(d, d + w, solid.col);
    }
    return true;
  }
  for (int32_t y = 0; y < fr->h; y++)
    blend_row_32bit(reinterpret_cast<const uint8_t*>(src->pixels32 + static_cast<int64_t>(y) * src->pitch),
                    reinterpret_cast<uint8_t*>(dst->pixels32 + static_cast<int64_t>(y) * dst->pitch),
                    w, k, add);
  return true;
}

}  // namespace

void fade_page_32bit(int32_t page, int32_t picture, const RGBcolor* fill, RGBcolor col, double f) {
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  Frame* pic = !fill && picture >= 0 ? VPAGE_FRAME(picture) : nullptr;
  if ((fill || pic) && blend_page_32bit(fr, pic, fill, col, f)) return;
  if (fill) {
    if (fr->surface) gfx_surfaceFill(fill->col, nullptr, fr->surface);
  } else if (pic) {
    COPYPAGE(picture, page);
  }
  TRANS_RECTANGLE(fr, RectType{0, 0, fr->w, fr->h}, col, f);
}

void FADETOPAL_INTERNAL(const RGBcolor* pal, const RGBcolor& col, int32_t fadems, bool fadein) {
  RGBcolor target[256];  // copies: pal may be displaypal and col fade_color
  std::memcpy(target, pal, sizeof target);
  const RGBcolor colour = col;
  const int32_t vispage = GETVISPAGE();
  const bool is32 = VPAGES_ARE_32BIT();
  const bool was_normal = palette_is_normal;
  const RGBcolor old_fade = fade_color;

  // Start from what the game last drew, with the colours the backend shows.
  skipped_frame.SHOW();
  if (palette_dirty) {
    if (!is32) MAYBE_DO_GFX_SETPAL();
    record_frame(VPAGE_FRAME(vispage));
  }
  RGBcolor start[256];
  int32_t copypage = -1;  // 32-bit: the picture, put back before every blend
  if (is32)
    copypage = DUPLICATEPAGE(vispage);
  else
    std::memcpy(start, displaypal, sizeof start);

  const int32_t steps = fade_steps(fadems);
  for (int32_t i = 1; i <= steps; i++) {
    SETWAIT(kFadeTickMs);
    double f = fade_weight(i, steps);
    if (!is32) {
      for (int c = 0; c < 256; c++) {
        displaypal[c].r = mix_channel(start[c].r, target[c].r, f);
        displaypal[c].g = mix_channel(start[c].g, target[c].g, f);
        displaypal[c].b = mix_channel(start[c].b, target[c].b, f);
      }
      MAYBE_DO_GFX_SETPAL();
    } else {
      if (fadein) f = 1 - f;
      if (fadein && was_normal) f = 0;  // nothing to fade in from
      // Fading out from a screen already faded to old_fade starts from that colour.
      const bool from_old_fade = !was_normal && !fadein;
      fade_page_32bit(vispage, copypage, from_old_fade ? &old_fade : nullptr, colour, f);
      palette_is_normal = true;
      SETVISPAGE(vispage, true);
    }
    if (i % 3 == 0) record_frame(VPAGE_FRAME(vispage));
    DOWAIT();
  }
  if (is32) {
    if (VPAGE_FRAME(copypage) && VPAGE_FRAME(vispage)) COPYPAGE(copypage, vispage);
    FREEPAGE(copypage);
  }
  SETWAIT(0, 0);
}

void FADETOPAL(const RGBcolor* pal, int32_t fadems) {
  RGBcolor target[256];
  std::memcpy(target, pal, sizeof target);
  FADETOPAL_INTERNAL(target, fade_color, fadems, true);
  palette_is_normal = true;
  std::memcpy(displaypal, target, sizeof displaypal);
  std::memcpy(masterpal, target, sizeof masterpal);
  MASTERPAL_CHANGED();
}

void FADETOCOLOR(RGBcolor& col, int32_t fadems) {
  col.a = 255;
  RGBcolor target[256];
  std::fill(std::begin(target), std::end(target), col);
  FADETOPAL_INTERNAL(target, col, fadems, false);
  palette_is_normal = false;
  fade_color = col;
}

void FADETOPAGE(int32_t frompage, int32_t topage, int32_t fadems) {
  const bool was_normal = palette_is_normal;
  const RGBcolor old_fade = fade_color;
  const bool is32 = VPAGES_ARE_32BIT();
  skipped_frame.SHOW();
  if (palette_dirty) {
    if (!is32) MAYBE_DO_GFX_SETPAL();
    record_frame(VPAGE_FRAME(GETVISPAGE()));
  }
  Frame* from = VPAGE_FRAME(frompage);
  if (!from || !VPAGE_FRAME(topage)) {
    showbug("FADETOPAGE: NULL page " + std::to_string(from ? topage : frompage));
    return;
  }
  // A cross-fade from a faded-out screen is a fade in: on 8-bit pages the
  // pages' own colours must be shown again, not the all-fade_color palette.
  if (!was_normal && !is32) {
    std::memcpy(displaypal, masterpal, sizeof displaypal);
    palette_dirty = true;
  }
  const int32_t tmppage = ALLOCATEPAGE(from->w, from->h);
  DrawOptions opts(1);
  opts.blend = 1;
  opts.blend_mode = blendModeNormal;

  const int32_t steps = fade_steps(fadems);
  for (int32_t i = 1; i <= steps; i++) {
    SETWAIT(kFadeTickMs);
    opts.opacity = static_cast<float>(fade_weight(i, steps));
    // Frames are looked up every step: a shown frame may resize the pages.
    Frame* tmp = VPAGE_FRAME(tmppage);
    if (tmp) {
      if (was_normal)
        COPYPAGE(frompage, tmppage);
      else if (!is32)
        CLEARPAGE(tmppage, NEARCOLOR_MASTER(old_fade, 0));
      else if (tmp->surface)
        gfx_surfaceFill(old_fade.col, nullptr, tmp->surface);
      FRAME_DRAW(VPAGE_FRAME(topage), nullptr, 0, 0, false, tmp, opts);
    }
    palette_is_normal = true;
    SETVISPAGE(tmppage, true);
    if (i % 3 == 0) record_frame(VPAGE_FRAME(tmppage));
    DOWAIT();
  }
  if (VPAGE_FRAME(vpage)) COPYPAGE(topage, vpage);
  FREEPAGE(tmppage);
  SETWAIT(0, 0);
}

// ---------------------------------------------------------------------------
// Video pages

namespace {

int32_t no_background_colour() { return 0; }
void no_overlay_message(const std::string&, double) {}

constexpr VpageHooks kDefaultVpageHooks = {.background_colour = no_background_colour,
                                           .SHOW_OVERLAY_MESSAGE = no_overlay_message};

// Slot of an existing page: a number outside the table ends the program, as
// any out-of-bounds index would.
Frame*& page_slot(int32_t page, const char* procedure) {
  if (page < 0 || page >= static_cast<int32_t>(vpages.size())) {
    debugc(errFatalBug, "Index " + std::to_string(page) + " out of bounds of vpages() in " +
                            procedure + " (ALLMODEX)");
    // Only reached when the fatal hook returns (tests): hand out a dummy slot.
    static thread_local Frame* dummy;
    dummy = nullptr;
    return dummy;
  }
  return vpages[page];
}

// Replaces every compatible view in the table by a fresh one of page vpage.
// Done after the other pages have changed depth, so the views are made on the
// converted base.
void rebuild_view_pages() {
  for (size_t i = 0; i < vpages.size(); i++) {
    Frame* fr = vpages[i];
    if (!fr || fr->fixeddepth || !fr->isview) continue;
    FRAME_ASSIGN(&vpages[i], COMPATPAGE_INTERNAL(VPAGE_FRAME(vpage)));
  }
}

}  // namespace

std::vector<Frame*> vpages;
int32_t vpage = 0;
int32_t& current_vpage = vpage;
int32_t vpages_bitdepth = 8;
XYPair resolution = {320, 200};
int32_t last_vispage = -1;

VpageHooks vpage_hooks = kDefaultVpageHooks;
void reset_vpage_hooks() { vpage_hooks = kDefaultVpageHooks; }

void VPAGES_INIT() {
  VPAGES_QUIT();
  vpages_bitdepth = 8;
  for (int i = 0; i < 4; i++) {
    Frame* fr = FRAME_NEW(320, 200, 1, true);
    REGISTERPAGE(fr);
    FRAME_UNLOAD(&fr);
  }
}

void VPAGES_QUIT() {
  for (Frame*& fr : vpages) FRAME_UNLOAD(&fr);
  vpages.clear();
}

Frame* VPAGE_FRAME(int32_t page) { return page_slot(page, "VPAGE_FRAME"); }

int32_t REGISTERPAGE(Frame* fr) {
  if (fr && fr->refcount != NOREFC) fr->refcount++;
  for (size_t i = 0; i < vpages.size(); i++) {
    if (!vpages[i]) {
      vpages[i] = fr;
      return static_cast<int32_t>(i);
    }
  }
  vpages.push_back(fr);
  return static_cast<int32_t>(vpages.size() - 1);
}

int32_t ALLOCATEPAGE(int32_t w, int32_t h, int32_t bitdepth) {
  if (w < 0) w = resolution.x;
  if (h < 0) h = resolution.y;
  if (bitdepth < 0) bitdepth = vpages_bitdepth;
  if (bitdepth != 8 && bitdepth != 32)
    showbug("allocatepage: Bad bitdepth " + std::to_string(bitdepth));
  Frame* fr = FRAME_NEW(w, h, 1, true, false, bitdepth == 32);
  int32_t page = REGISTERPAGE(fr);
  FRAME_UNLOAD(&fr);
  return page;
}

int32_t COMPATPAGE() {
  Frame* fr = COMPATPAGE_INTERNAL(VPAGE_FRAME(vpage));
  int32_t page = REGISTERPAGE(fr);
  FRAME_UNLOAD(&fr);
  return page;
}

Frame* COMPATPAGE_INTERNAL(Frame* base) {
  if (!base) return nullptr;
  int32_t x = static_cast<int32_t>(std::lrint((base->w - 320) / 2.0));
  int32_t y = static_cast<int32_t>(std::lrint((base->h - 200) / 2.0));
  return FRAME_NEW_VIEW(base, x, y, 320, 200);
}

XYPair compat_view_offset() {
  const Frame* screen = vpage >= 0 && vpage < static_cast<int32_t>(vpages.size()) ? vpages[vpage] : nullptr;
  if (!screen) return {0, 0};
  return {std::max(0, static_cast<int32_t>(std::lrint((screen->w - 320) / 2.0))),
          std::max(0, static_cast<int32_t>(std::lrint((screen->h - 200) / 2.0)))};
}

int32_t DUPLICATEPAGE(int32_t page) {
  Frame* fr = FRAME_DUPLICATE(page_slot(page, "DUPLICATEPAGE"));
  if (fr) fr->fixeddepth = 1;
  int32_t ret = REGISTERPAGE(fr);
  FRAME_UNLOAD(&fr);
  return ret;
}

void FREEPAGE(int32_t page) {
  if (page < 0 || page >= static_cast<int32_t>(vpages.size()) || !vpages[page]) {
    showbug("Tried to free unallocated/invalid page " + std::to_string(page));
    return;
  }
  FRAME_UNLOAD(&vpages[page]);
}

void COPYPAGE(int32_t src, int32_t dest) {
  FRAME_DRAW(page_slot(src, "COPYPAGE"), nullptr, 0, 0, false, page_slot(dest, "COPYPAGE"),
             default_drawoptions);
}

void CLEARPAGE(int32_t page, int32_t colour) {
  if (colour == -1) colour = vpage_hooks.background_colour();
  FRAME_CLEAR(page_slot(page, "CLEARPAGE"), colour);
}

void RESIZEPAGE(int32_t page, int32_t w, int32_t h) {
  Frame*& slot = page_slot(page, "RESIZEPAGE");
  if (!slot) {
    debugc(errShowBug, "RESIZEPAGE: NULL page");
    return;
  }
  Frame* fr = FRAME_RESIZED(slot, w, h, 0, 0, vpage_hooks.background_colour());
  // A refused size (already reported) keeps the old page rather than
  // emptying the slot.
  if (!fr) return;
  FRAME_ASSIGN(&slot, fr);
}

void LOCK_PAGE_SIZE(int32_t page, int32_t w, int32_t h) {
  RESIZEPAGE(page, w, h);
  if (Frame* fr = page_slot(page, "LOCK_PAGE_SIZE")) fr->noresize = 1;
}

void UNLOCK_PAGE_SIZE(int32_t page) {
  RESIZEPAGE(page, resolution.x, resolution.y);
  if (Frame* fr = page_slot(page, "UNLOCK_PAGE_SIZE")) fr->noresize = 0;
}

bool VPAGES_ARE_32BIT() { return vpages_bitdepth == 32; }

void SWITCH_TO_32BIT_VPAGES() {
  if (vpages_bitdepth == 32) return;
  vpages_bitdepth = 32;
  for (Frame* fr : vpages) {
    if (!fr || fr->fixeddepth || fr->isview) continue;
    FRAME_CONVERT_TO_32BIT(fr, masterpal);
  }
  rebuild_view_pages();
}

void SWITCH_TO_8BIT_VPAGES() {
  if (vpages_bitdepth == 8) return;
  vpages_bitdepth = 8;
  for (size_t i = 0; i < vpages.size(); i++) {
    Frame* fr = vpages[i];
    if (!fr || fr->fixeddepth || fr->isview) continue;
    FRAME_DROP_SURFACE(fr);
    CLEARPAGE(static_cast<int32_t>(i), -1);
  }
  rebuild_view_pages();
}

bool TOGGLE_32BIT_VPAGES() {
  if (!VPAGES_ARE_32BIT()) {
    SWITCH_TO_32BIT_VPAGES();
    vpage_hooks.SHOW_OVERLAY_MESSAGE("Switched to 32-bit color", 1.2);
    return true;
  }
  SWITCH_TO_8BIT_VPAGES();
  vpage_hooks.SHOW_OVERLAY_MESSAGE("Switched to 8-bit color", 1.2);
  return false;
}

int32_t GETVISPAGE() {
  if (last_vispage >= 0 && last_vispage < static_cast<int32_t>(vpages.size()) &&
      vpages[last_vispage])
    return last_vispage;
  return vpage;
}

int32_t BITDEPTH_NEEDED(int32_t n) {
  int32_t count = 0;
  for (int32_t x = n - 1; x > 0; x >>= 1) count++;
  return count;
}

// ---------------------------------------------------------------------------
// Resolution, scaling and window settings

XYPair min_resolution = {0, 0};
bool resolution_unlocked = false;
std::string remembered_title;

namespace {

// Largest page side accepted, the largest window side a backend shows at zoom
// 1; a page of that square still fits a 32-bit Surface.
constexpr int32_t kMaxResolutionSide = 16384;
// Most pixels a page holds: those of a 4096 by 4096 screen (64 MB at 32 bits;
// several pages of the screen's size are kept), so that a game's screen size
// can't make each page take gigabytes.
constexpr int64_t kMaxResolutionArea = int64_t{4096} * 4096;
// Smallest resolution SET_SCALE_FACTOR lets a kept window size give.
constexpr XYPair kMinScaledResolution = {320, 200};

// Absent backend members count as their dummies.
bool variable_resolution() {
  return gfx_supports_variable_resolution && gfx_supports_variable_resolution() != 0;
}
// True when the user resized the window; the backend then wrote the new size.
bool take_resize(XYPair& size) { return gfx_get_resize && gfx_get_resize(&size) != 0; }
int32_t backend_option(const std::string& name, const std::string& value) {
  return gfx_setoption ? gfx_setoption(name.c_str(), value.c_str()) : 0;
}
std::string truth_number(bool b) { return b ? "-1" : "0"; }

// Sizes the pages can take: a size of 0 or less (the resize hot keys walk
// down 10 pixels at a time) or beyond the largest page would make every page
// resize fail, and be reported again, after every shown frame; beyond the
// largest area the height gives way.
XYPair bounded_resolution(XYPair size) {
  XYPair r = {BOUND(size.x, 1, kMaxResolutionSide), BOUND(size.y, 1, kMaxResolutionSide)};
  if (int64_t{r.x} * r.y > kMaxResolutionArea) r.y = static_cast<int32_t>(kMaxResolutionArea / r.x);
  return r;
}

void show_window_title(const std::string& title) {
  if (!GFX_ENTER()) return;
  if (gfx_windowtitle) gfx_windowtitle(title.c_str());
  GFX_EXIT();
}

}  // namespace

void SET_RESOLUTION(int32_t w, int32_t h) {
  if (!variable_resolution()) return;
  DEBUGINFO("set_resolution " + std::to_string(w) + "*" + std::to_string(h));
  resolution = bounded_resolution({LARGE(w, min_resolution.x), LARGE(h, min_resolution.y)});
  // The game's request wins over a user resize still pending.
  XYPair discarded = resolution;
  take_resize(discarded);
  SCREEN_SIZE_UPDATE();
  SETVISPAGE(vpage, false);
}

XYPair GET_RESOLUTION() { return resolution; }

void SCREEN_SIZE_UPDATE() {
  if (take_resize(resolution)) {
    resolution = bounded_resolution(resolution);
    vpage_hooks.SHOW_OVERLAY_MESSAGE(
        std::to_string(resolution.x) + " x " + std::to_string(resolution.y), 0.7);
  }
  // The Frames before resizing, kept as addresses (no references): a view's
  // base is compared with them, and a base a view still holds is never freed.
  const size_t n = vpages.size();
  std::vector<uintptr_t> old(n);
  std::vector<bool> replaced(n, false);
  for (size_t i = 0; i < n; i++) old[i] = reinterpret_cast<uintptr_t>(vpages[i]);
  for (size_t i = 0; i < n; i++) {
    Frame* fr = vpages[i];
    if (!fr || fr->isview || fr->noresize) continue;
    if (fr->w == resolution.x && fr->h == resolution.y) continue;
    RESIZEPAGE(static_cast<int32_t>(i), resolution.x, resolution.y);
    // A refused size keeps the old Frame; a new one never has the old address,
    // since it is made while the old one still lives.
    replaced[i] = reinterpret_cast<uintptr_t>(vpages[i]) != old[i];
  }
  // Compatible pages stay 320x200 views centred in their resized base.
  for (size_t i = 0; i < n; i++) {
    Frame* fr = vpages[i];
    if (!fr || !fr->isview) continue;
    for (size_t j = 0; j < n; j++) {
      if (!replaced[j] || old[j] != reinterpret_cast<uintptr_t>(fr->base)) continue;
      FRAME_ASSIGN(&vpages[i], COMPATPAGE_INTERNAL(vpages[j]));
      break;
    }
  }
  modex_hooks.UPDATESCREENSLICE(false);
}

void LOCK_RESOLUTION() {
  DEBUGINFO("lock_resolution()");
  resolution_unlocked = gfx_set_resizable && gfx_set_resizable(0, 0, 0) != 0;
  min_resolution = {0, 0};
}

void UNLOCK_RESOLUTION(int32_t min_w, int32_t min_h) {
  min_resolution = {min_w, min_h};
  if (!variable_resolution()) return;
  DEBUGINFO("unlock_resolution(" + std::to_string(min_w) + "," + std::to_string(min_h) + ")");
  resolution_unlocked = gfx_set_resizable && gfx_set_resizable(-1, min_w, min_h) != 0;
  resolution = bounded_resolution({LARGE(resolution.x, min_w), LARGE(resolution.y, min_h)});
  SCREEN_SIZE_UPDATE();
}

bool RESOLUTION_UNLOCKED() { return resolution_unlocked; }

void SET_SCALE_FACTOR(int32_t scale, bool change_windowsize) {
  scale = BOUND(scale, 1, 16);
  DEBUGINFO("Setting graphics scaling to x" + std::to_string(scale) +
            " change_windowsize=" + truth_number(change_windowsize));
  bool done = false;
  if (!change_windowsize) {
    // Keep the window's size: the resolution follows from it, if the backend
    // says what the size is.
    WindowState* ws = gfx_getwindowstate ? gfx_getwindowstate() : nullptr;
    if (ws && ws->structsize >= 8) {
      DEBUGINFO(" ...current window size " + std::to_string(ws->windowsize.x) + "," +
                std::to_string(ws->windowsize.y));
      XYPair newres = ws->windowsize / scale;
      const bool toosmall = newres < kMinScaledResolution;
      newres = LARGE(newres, kMinScaledResolution);
      if (gfx_set_window_size) {
        gfx_set_window_size(newres, scale);
        done = true;
      } else if (toosmall) {
        DEBUGINFO(" ...too small, increasing res");
        SET_RESOLUTION(newres.x, newres.y);
        change_windowsize = true;  // the window grows instead
      }
    }
  }
  if (!done) {
    const std::string zoom = std::to_string(scale);
    const bool handled = !change_windowsize && backend_option("zoomonly", zoom) != 0;
    if (!handled && backend_option("zoom", zoom) == 0) {
      backend_option("width", std::to_string(resolution.x * scale));
      backend_option("height", std::to_string(resolution.y * scale));
    }
  }
  SCREEN_SIZE_UPDATE();
}

int32_t GET_SAFE_ZONE_MARGIN() {
  if (!gfx_get_safe_zone_margin) return 0;
  const float percent = std::floor(gfx_get_safe_zone_margin() * 100.0f);
  if (!(percent > 0)) return 0;  // also NaN
  return percent >= 10 ? 10 : static_cast<int32_t>(percent);
}

void SET_SAFE_ZONE_MARGIN(int32_t percent) {
  if (gfx_set_safe_zone_margin) gfx_set_safe_zone_margin(BOUND(percent, 0, 10) / 100.0f);
}

bool SUPPORTS_SAFE_ZONE_MARGIN() {
  return gfx_supports_safe_zone_margin && gfx_supports_safe_zone_margin() != 0;
}

void GET_SCREEN_SIZE(int32_t& w, int32_t& h) {
  get_screen_size(w, h);
  if (w < 1 || h < 1) {
    DEBUGINFO("Falling back to gfx_get_screen_size");
    if (gfx_get_screen_size) gfx_get_screen_size(&w, &h);
  }
  DEBUGINFO("Desktop resolution: " + std::to_string(w) + "*" + std::to_string(h));
}

bool SUPPORTS_FULLSCREEN_WELL() { return RUNNING_ON_DESKTOP(); }

bool TRY_CHECK_FULLSCREEN(bool& fullscreen) {
  WindowState* ws = gfx_getwindowstate ? gfx_getwindowstate() : nullptr;
  if (!ws || ws->structsize < 4) return false;
  fullscreen = ws->fullscreen != 0;
  return true;
}

bool RUNNING_ON_CONSOLE() { return false; }
bool RUNNING_ON_MOBILE() { return false; }
bool RUNNING_ON_OUYA() { return false; }
bool RUNNING_ON_DESKTOP() { return true; }

void SETWINDOWTITLE(const std::string& title) {
  remembered_title = title;
  show_window_title(title);
}

void SETTEMPORARYWINDOWTITLE(const std::string& title) { show_window_title(title); }

// ---------------------------------------------------------------------------
// Presenting a page

int32_t setvispage_count = 0;
double last_shown_time = 0;
int32_t maxfps = 60;
bool recordoverlays = false;
bool logslow = false;
int32_t fps_frames_requested = 0;
int32_t fps_frames_drawn = 0;
double fps_time = 0;
double fps_requested_rate = 0;
double fps_drawn_rate = 0;
SkippedFrame skipped_frame;

namespace {

std::string ms_text(double seconds) { return std::to_string(std::lrint(seconds * 1000)) + "ms"; }

// gfx_present of surf, with displaypal when it is 8-bit.
void present_surface(Surface* surf) {
  if (!gfx_present) return;
  RGBPalette* pal = nullptr;
  if (surf->format == SF_8bit) gfx_paletteFromRGB(displaypal, &pal);
  gfx_present(surf, pal);
  palette_dirty = false;
  gfx_paletteDestroy(&pal);
}

}  // namespace

void SkippedFrame::SHOW() {
  if (page >= 0) SETVISPAGE(page, false);
}

void SETVISPAGE(int32_t page, bool skippable) {
  last_vispage = page;
  setvispage_count++;
  if (skippable && SHOULD_SKIP_FRAME()) {
    skipped_frame.DROP();
    skipped_frame.page = page;
    UPDATE_FPS_COUNTER(true);
    return;
  }
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) {
    showbug("SETVISPAGE: NULL page " + std::to_string(page));
    return;
  }
  UPDATE_FPS_COUNTER(false);
  double t0 = TIMER();

  if (gfx_supports_variable_resolution && !gfx_supports_variable_resolution() &&
      (fr->w != 320 || fr->h != 200)) {
    RESIZEPAGE(page, 320, 200);
    showbug("setvispage: page was not 320x200 even though gfx backend forbade it");
    fr = VPAGE_FRAME(page);
    if (!fr) return;
  }
  const bool page_has_surface = fr->surface != nullptr;

  // A private page for the overlays, so the game's page stays untouched. A
  // 32-bit screen faded to a colour shows only that colour.
  int32_t drawpage;
  if (VPAGES_ARE_32BIT() && !palette_is_normal) {
    drawpage = ALLOCATEPAGE(fr->w, fr->h, 32);
    Frame* draw = VPAGE_FRAME(drawpage);
    if (draw && draw->surface) gfx_surfaceFill(fade_color.col, nullptr, draw->surface);
  } else {
    drawpage = DUPLICATEPAGE(page);
  }
  if (!VPAGE_FRAME(drawpage)) return;  // out of memory: the empty slot is reused later

  // Screenshots and recordings get the mouse cross and key display, and the
  // message and frame-rate overlays only with recordoverlays.
  modex_hooks.DRAW_ALLMODEX_RECORDABLE_OVERLAYS(drawpage);
  if (recordoverlays) modex_hooks.DRAW_ALLMODEX_OVERLAYS(drawpage);
  modex_hooks.SNAPSHOT_CHECK(drawpage);
  if (modex_hooks.video_recording()) modex_hooks.RECORD_FRAME(VPAGE_FRAME(drawpage), displaypal);
  if (!recordoverlays) modex_hooks.DRAW_ALLMODEX_OVERLAYS(drawpage);

  t0 -= TIMER();
  double tp = TIMER();
  if (GFX_ENTER()) {
    if (page_has_surface)
      PRESENT_INTERNAL_SURFACE(drawpage);
    else
      PRESENT_INTERNAL_FRAME(drawpage);
    GFX_EXIT();
  }
  double now = TIMER();
  if (logslow && now > tp + 0.008) DEBUGINFO("SETVISPAGE(gfx_present) took " + ms_text(now - tp));
  // t0 moves forward by the present's time, so the check below measures the rest.
  t0 += TIMER();

  FREEPAGE(drawpage);
  skipped_frame.DROP();
  modex_hooks.SCREEN_SIZE_UPDATE();
  now = TIMER();
  if (logslow && now > t0 + 0.005) DEBUGINFO("SETVISPAGE() took " + ms_text(now - t0));
}

bool SHOULD_SKIP_FRAME() {
  double now = TIMER();
  if (now > last_shown_time + 1.0 / maxfps) {
    last_shown_time = now;
    return false;
  }
  double ratio = requested_fps / maxfps;
  if (!(ratio > 1)) return false;
  setvispage_count &= 0x7FFFFFFF;
  if (std::fmod(static_cast<double>(setvispage_count), ratio) <= 1) {
    last_shown_time = now;
    return false;
  }
  return true;
}

void PRESENT_INTERNAL_FRAME(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  Surface* view = nullptr;
  if (!fr || gfx_surfaceCreateFrameView(fr, &view) != 0 || !view) return;
  present_surface(view);
  gfx_surfaceDestroy(&view);
}

void PRESENT_INTERNAL_SURFACE(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  if (!fr->surface) {
    PRESENT_INTERNAL_FRAME(page);
    return;
  }
  present_surface(fr->surface);
}

void UPDATE_FPS_COUNTER(bool skipped) {
  fps_frames_requested++;
  if (!skipped) fps_frames_drawn++;
  double now = TIMER();
  double elapsed = now - fps_time;
  if (elapsed > 1.0) {
    fps_requested_rate = fps_frames_requested / elapsed;
    fps_drawn_rate = fps_frames_drawn / elapsed;
    fps_frames_requested = 0;
    fps_frames_drawn = 0;
    fps_time = now;
  }
}

Frame* COMBINED_SCREEN(Frame* fr, const RGBcolor* pal, const std::string& filename) {
  Surface* image = nullptr;
  if (fr && ISFILE(filename)) image = modex_hooks.IMAGE_IMPORT_AS_SURFACE(filename, true);
  if (!image) {
    DEBUGINFO("combined_screen: couldn't read file");
    return nullptr;
  }
  Frame* result = FRAME_NEW(LARGE(fr->w, image->width), fr->h + image->height, 1, false, false, true);
  if (result) {
    FRAME_CLEAR(result, vpage_hooks.background_colour());
    FRAME_DRAW(fr, pal, nullptr, 0, 0, false, result, default_drawoptions);
    Frame* wrapper = FRAME_WITH_SURFACE(image);
    FRAME_DRAW(wrapper, pal, nullptr, 0, fr->h, false, result, default_drawoptions);
    FRAME_UNLOAD(&wrapper);
  }
  gfx_surfaceDestroy(&image);
  return result;
}

// ---------------------------------------------------------------------------
// Engine start-up, shut-down and the graphics mutex

std::mutex gfxmutex;
std::atomic<bool> in_gfx_mutex{false};
std::atomic<bool>& in_backend_call = in_gfx_mutex;
std::atomic<bool> modex_initialised{false};
std::atomic<bool>& screen_mode_active = modex_initialised;
std::atomic<bool> pollthread_stop{false};
std::string macrofile;

namespace {

std::thread pollthread;  // joinable while the IO polling thread runs

void nothing() {}
void no_recording_to_stop(const std::string&, int32_t) {}
bool answer_false() { return false; }
void no_frame_to_record(Frame*, const RGBcolor*) {}
void no_page_hook(int32_t) {}
Surface* no_image(const std::string&, bool) { return nullptr; }
int32_t backend_default_cursor() { return -2; }
void restore_remembered_title() { SETWINDOWTITLE(remembered_title); }
void no_screen_slice(bool) {}
// Without the text-input module the setting keeps its default: native input on.
bool native_text_input_on() { return false; }

// The error screen's questions, installed while the engine layer runs.
bool display_is_up() { return modex_initialised && gfx_backend_loaded(); }
bool inside_backend_call() { return in_gfx_mutex; }

void stop_polling_thread() {
  if (!pollthread.joinable()) return;
  pollthread_stop = true;
  pollthread.join();
}

}  // namespace

const ModexHooks default_modex_hooks = {
    .SPRITE_CACHE_INIT = &nothing,
    .SPRITE_CACHE_QUIT = &nothing,
    .unload_fonts = &nothing,
    .STOP_RECORDING_INPUT = &no_recording_to_stop,
    .STOP_RECORDING_VIDEO = &nothing,
    .video_recording = &answer_false,
    .RECORD_FRAME = &no_frame_to_record,
    .SNAPSHOT_CHECK = &no_page_hook,
    .forget_screenshot_settings = &nothing,
    .IMAGE_IMPORT_AS_SURFACE = &no_image,
    .DRAW_ALLMODEX_RECORDABLE_OVERLAYS = &no_page_hook,
    .DRAW_ALLMODEX_OVERLAYS = &no_page_hook,
    .SCREEN_SIZE_UPDATE = &::SCREEN_SIZE_UPDATE,
    .restore_window_title = &restore_remembered_title,
    .GETCURSORVISIBILITY = &backend_default_cursor,
    .POLLINGTHREAD = &nothing,
    .reset_polled_mouse = &nothing,
    .input_debugging = &answer_false,
    .default_native_text_input = &native_text_input_on,
    .disable_numpad_remapping = &nothing,
    .UPDATESCREENSLICE = &no_screen_slice,
};
ModexHooks modex_hooks = default_modex_hooks;

bool GFX_ENTER() {
  if (in_gfx_mutex) {
    debugc(errBug, "GFX_ENTER reentered!");
    return false;
  }
  in_gfx_mutex = true;
  gfxmutex.lock();
  return true;
}

void GFX_EXIT() {
  // Unlocking a mutex this thread doesn't hold would be undefined.
  if (!in_gfx_mutex) {
    debugc(errBug, "GFX_EXIT without GFX_ENTER");
    return;
  }
  gfxmutex.unlock();
  in_gfx_mutex = false;
}

void SETMODEX() {
  debug_hooks.display_available = &display_is_up;
  debug_hooks.in_backend_call = &inside_backend_call;
  debug_hooks.GETQUITFLAG = &GETQUITFLAG;
  MODEX_INIT();
  gfx_backend_hooks.INIT_PREFERRED_GFX_BACKEND();
  AFTER_BACKEND_INIT();
  modex_initialised = true;
}

void MODEX_INIT() {
  // The per-thread clip record is a thread_local of the Frame module and
  // gfxmutex lives as long as the program, so neither needs making here.
  MASTERPAL_CHANGED();
  PALETTE16_RELOAD_CACHE();
  VPAGES_INIT();
  modex_hooks.SPRITE_CACHE_INIT();
  macrofile = tmpdir + "macro" + std::to_string(GET_PROCESS_ID()) + ".twkkeys";
}

void AFTER_BACKEND_INIT() {
  if (gfx_setoption && modex_hooks.input_debugging()) gfx_setoption("-input-debug", "");
  pollthread_stop = false;
  modex_hooks.reset_polled_mouse();
  if (want_polling_thread && !pollthread.joinable()) {
    DEBUGINFO("Starting IO polling thread");
    try {
      pollthread = std::thread(modex_hooks.POLLINGTHREAD);
    } catch (const std::system_error& e) {
      debugc(errError, std::string("Couldn't start IO polling thread: ") + e.what());
    }
  }
  if (io_init) io_init();
  bool disabled = modex_hooks.default_native_text_input();
  DEBUGINFO(std::string("disable_native_text_input=") + (disabled ? "-1" : "0"));
  if (gfx_backend_name == "classic") modex_hooks.disable_numpad_remapping();
  fps_time = TIMER();
  fps_frames_requested = 0;
  fps_frames_drawn = 0;
  if (gfx_supports_variable_resolution && !gfx_supports_variable_resolution()) {
    DEBUGINFO("Resolution changing not supported");
    resolution = {320, 200};
    modex_hooks.SCREEN_SIZE_UPDATE();
  }
}

void BEFORE_BACKEND_QUIT() {
  stop_polling_thread();
  skipped_frame.DROP();
  FLUSH_GFX_CONFIG_SETTINGS();
}

void MODEX_QUIT() {
  modex_hooks.STOP_RECORDING_INPUT("", 5);
  modex_hooks.STOP_RECORDING_VIDEO();
  VPAGES_QUIT();
  modex_hooks.unload_fonts();
  modex_hooks.SPRITE_CACHE_QUIT();
  RELEASESTACK();
  if (!macrofile.empty()) SAFEKILL(macrofile);
}

void RESTOREMODE() {
  if (!modex_initialised) return;
  modex_initialised = false;
  DEBUGINFO("Closing gfx backend & allmodex...");
  BEFORE_BACKEND_QUIT();
  if (gfx_close) gfx_close();
  MODEX_QUIT();
  DEBUGINFO("...done");
  debug_hooks.display_available = default_debug_hooks.display_available;
  debug_hooks.in_backend_call = default_debug_hooks.in_backend_call;
  debug_hooks.GETQUITFLAG = default_debug_hooks.GETQUITFLAG;
}

void SWITCH_GFX(const std::string& name) {
  DEBUGINFO("switch_gfx " + name);
  BEFORE_BACKEND_QUIT();
  gfx_backend_hooks.SWITCH_GFX_BACKEND(name);
  AFTER_BACKEND_INIT();
  modex_hooks.restore_window_title();
  if (io_setmousevisibility) io_setmousevisibility(modex_hooks.GETCURSORVISIBILITY());
}

void FLUSH_GFX_CONFIG_SETTINGS() { modex_hooks.forget_screenshot_settings(); }

std::string HEXPTR(const void* p) {
  char text[2 * sizeof(uintptr_t) + 1];
  std::snprintf(text, sizeof text, "%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

void reset_modex_state() {
  stop_polling_thread();
  pollthread_stop = false;
  modex_hooks = default_modex_hooks;
  modex_initialised = false;
  in_gfx_mutex = false;
  macrofile.clear();
  setvispage_count = 0;
  last_shown_time = 0;
  maxfps = 60;
  recordoverlays = false;
  logslow = false;
  fps_frames_requested = 0;
  fps_frames_drawn = 0;
  fps_time = 0;
  fps_requested_rate = 0;
  fps_drawn_rate = 0;
  skipped_frame.DROP();
  std::memset(displaypal, 0, sizeof displaypal);
  palette_dirty = false;
  palette_is_normal = true;
  fade_color.col = 0;
  resolution = {320, 200};
  min_resolution = {0, 0};
  resolution_unlocked = false;
  remembered_title.clear();
  vpage = 0;
  vpages_bitdepth = 8;
  last_vispage = -1;
}
