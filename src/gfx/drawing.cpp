#include "gfx/drawing.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/palette16.h"
#include "gfx/surface.h"
#include "os/debug.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <vector>

namespace {

int32_t no_uilook(int32_t) { return 0; }
constexpr DrawingHooks kDefaultDrawingHooks = {.uilook = no_uilook};

using i128 = __int128;

// Floor of a / b for b > 0.
i128 floor_div(i128 a, i128 b) {
  i128 q = a / b;
  if ((a % b) != 0 && a < 0) q--;
  return q;
}
i128 ceil_div(i128 a, i128 b) { return -floor_div(-a, b); }

int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool null_frame(const Frame* fr, const char* op) {
  if (fr) return false;
  showbug(std::string(op) + ": null Frame");
  return true;
}

bool is_32bit(const Frame* fr) { return fr->surface && fr->surface->format == SF_32bit; }

// The 32-bit colour of index c (its low byte).
uint32_t master_colour(int32_t c) { return masterpal[c & 255].col; }

// ---- Clip

// The clip rectangle as the primitives use it: the thread's record bound to fr,
// also kept inside the pixels that really exist (a backing Surface may be
// smaller than the Frame claims), so no write can land outside them.
struct Clip64 {
  int64_t left, top, right, bottom;
  bool contains(int64_t x, int64_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

int64_t pixel_width(const Frame* fr) {
  return fr->surface ? std::min(fr->w, fr->surface->width) : fr->w;
}
int64_t pixel_height(const Frame* fr) {
  return fr->surface ? std::min(fr->h, fr->surface->height) : fr->h;
}

Clip64 clip_of(Frame* fr) {
  const ClipState& c = GET_CLIPRECT(fr);
  return {std::max<int64_t>(c.left, 0), std::max<int64_t>(c.top, 0),
          std::min<int64_t>(c.right, pixel_width(fr) - 1),
          std::min<int64_t>(c.bottom, pixel_height(fr) - 1)};
}

// ---- Relative positions in 64 bits

// RELATIVE_POS without 32-bit overflow. A value outside the 32-bit range can't
// be a code, so it is a plain coordinate.
int64_t relpos64(int64_t value, int64_t page, int64_t object) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return value;
  int32_t offset, anchor, align, clamp;
  RELPOS_DECODE(static_cast<int32_t>(value), offset, anchor, align, clamp);
  int64_t pos = offset;
  if (anchor == 1) pos += page / 2;
  if (anchor == 2) pos += page;
  if (align == 1) pos -= object / 2;
  if (align == 2) pos -= object;
  if (clamp == 2) {
    pos = std::max<int64_t>(pos, 0);
    pos = std::min(pos, page - object);
  } else if (clamp == 0) {
    pos = std::min(pos, page - object);
    pos = std::max<int64_t>(pos, 0);
  }
  return pos;
}

struct Rect64 {
  int64_t x, y, w, h;
};

// A rectangle of DRAWANTS and DRAW_BACKGROUND on fr: sizes as relative
// positions, a negative size spanning back from x or y, then the position.
Rect64 placed_rect(const Frame* fr, int32_t x, int32_t y, int32_t w, int32_t h) {
  Rect64 r{x, y, relpos64(w, fr->w, 0), relpos64(h, fr->h, 0)};
  if (r.w < 0) {
    r.x += r.w + 1;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h + 1;
    r.h = -r.h;
  }
  r.x = relpos64(r.x, fr->w, r.w);
  r.y = relpos64(r.y, fr->h, r.h);
  return r;
}

// CLIP_RECTANGLE_DRAW in 64 bits.
void clip_rect64(const Frame* fr, const Clip64& c, Rect64& r, int64_t& xoff, int64_t& yoff) {
  r.w = relpos64(r.w, fr->w, 0);
  r.h = relpos64(r.h, fr->h, 0);
  r.x = relpos64(r.x, fr->w, r.w);
  r.y = relpos64(r.y, fr->h, r.h);
  if (r.w < 0) {
    r.x += r.w + 1;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h + 1;
    r.h = -r.h;
  }
  if (r.x + r.w - 1 > c.right) r.w = c.right - r.x + 1;
  if (r.y + r.h - 1 > c.bottom) r.h = c.bottom - r.y + 1;
  if (r.x < c.left) {
    xoff = c.left - r.x;
    r.w -= xoff;
    r.x = c.left;
  }
  if (r.y < c.top) {
    yoff = c.top - r.y;
    r.h -= yoff;
    r.y = c.top;
  }
}

// ---- Pixel writers

// Where the primitives write: 8-bit bytes (an image or an 8-bit Surface) or
// 32-bit words, pitch in pixels.
struct Target {
  uint8_t* p8 = nullptr;
  RGBcolor* p32 = nullptr;
  int64_t pitch = 0;
  bool ok() const { return p8 || p32; }
};

Target image_target(const Frame* fr) {
  Target t;
  if (fr->image) {
    t.p8 = fr->image;
    t.pitch = fr->pitch;
  } else if (fr->surface) {
    t.pitch = fr->surface->pitch;
    if (fr->surface->format == SF_32bit)
      t.p32 = fr->surface->pixels32;
    else
      t.p8 = fr->surface->pixels8;
  }
  return t;
}

// PUTPIXEL's rules for runs of pixels: bounded by the Frame only, raw values.
// A Frame PUTPIXEL can't write is reported once per plotter (as PUTPIXEL would
// for its first pixel), not once per pixel.
class Plotter {
 public:
  explicit Plotter(Frame* fr) : w_(pixel_width(fr)), h_(pixel_height(fr)) {
    if (fr->image) {
      p8_ = fr->image;
      pitch_ = fr->pitch;
    } else if (fr->surface && fr->surface->format == SF_32bit) {
      p32_ = fr->surface->pixels32;
      pitch_ = fr->surface->pitch;
    } else {
      error_ = fr->surface ? "PUTPIXEL: surf isn't 32bit" : "PUTPIXEL: NULL image and surface";
    }
  }

  // Pixels x0..x1 of row y.
  void span(int64_t y, int64_t x0, int64_t x1, uint32_t value) {
    if (y < 0 || y >= h_) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min(x1, w_ - 1);
    if (x0 > x1) return;
    if (p8_) {
      std::memset(p8_ + y * pitch_ + x0, static_cast<uint8_t>(value), static_cast<size_t>(x1 - x0 + 1));
    } else if (p32_) {
      RGBcolor* row = p32_ + y * pitch_;
      for (int64_t x = x0; x <= x1; x++) row[x].col = value;
    } else if (!reported_) {
      reported_ = true;
      debugc(errShowError, error_);
    }
  }
  void pixel(int64_t x, int64_t y, uint32_t value) { span(y, x, x, value); }

 private:
  int64_t w_, h_;
  uint8_t* p8_ = nullptr;
  RGBcolor* p32_ = nullptr;
  int64_t pitch_ = 0;
  const char* error_ = nullptr;
  bool reported_ = false;
};

// ---- Lines

void drawline64(Frame* fr, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t c,
                int32_t dashcycle, int32_t dashlen) {
  const Clip64 clip = clip_of(fr);
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  Target t;
  uint32_t value = static_cast<uint32_t>(c);
  if (fr->image) {
    t.p8 = fr->image;
    t.pitch = fr->pitch;
  } else if (fr->surface) {
    if (fr->surface->format != SF_32bit) {
      debugc(errShowError, "DRAWLINE: surf not 32bit");
      return;
    }
    if (fr->surface->pitch != fr->pitch) {
      debugc(errShowError, "DRAWLINE: mismatched pitch");
      return;
    }
    t.p32 = fr->surface->pixels32;
    t.pitch = fr->surface->pitch;
    value = master_colour(c);
  } else {
    showbug("drawline: bad Frame");
    return;
  }

  // Bresenham from (x1, y1): `steps` major steps, and a minor step whenever the
  // error term passes 0. After i steps the error is e0 + i * incr - k * decr
  // with k minor steps taken, and stays in (-decr, 0], so
  // k(i) = ceil((e0 + i * incr) / decr). That gives the state at any step
  // directly, so only the steps inside the clip are walked.
  const int64_t xdir = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
  const int64_t ydir = y2 > y1 ? 1 : 0;
  const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int64_t dy = y2 - y1;
  const bool xmajor = dx > dy;
  const int64_t steps = xmajor ? dx : dy;
  const int64_t incr = 2 * (xmajor ? dy : dx);
  const int64_t decr = 2 * (xmajor ? dx : dy);
  const int64_t e0 = -decr / 2;
  const int64_t m1 = xmajor ? x1 : y1, n1 = xmajor ? y1 : x1;
  const int64_t mdir = xmajor ? xdir : ydir, ndir = xmajor ? ydir : xdir;
  const int64_t mlo = xmajor ? clip.left : clip.top, mhi = xmajor ? clip.right : clip.bottom;
  const int64_t nlo = xmajor ? clip.top : clip.left, nhi = xmajor ? clip.bottom : clip.right;

  // The steps whose points lie in the clip: an interval, as both coordinates
  // move monotonically.
  i128 first = 0, last = steps;
  if (steps > 0) {
    if (mdir > 0) {
      first = std::max<i128>(first, mlo - m1);
      last = std::min<i128>(last, mhi - m1);
    } else {
      first = std::max<i128>(first, m1 - mhi);
      last = std::min<i128>(last, m1 - mlo);
    }
  } else if (m1 < mlo || m1 > mhi) {
    return;
  }
  if (ndir == 0 || incr == 0) {
    if (n1 < nlo || n1 > nhi) return;
  } else {
    // k(i) >= klo  <=>  i > ((klo - 1) * decr - e0) / incr
    // k(i) <= khi  <=>  i <= (khi * decr - e0) / incr
    const i128 klo = ndir > 0 ? nlo - n1 : n1 - nhi;
    const i128 khi = ndir > 0 ? nhi - n1 : n1 - nlo;
    first = std::max(first, floor_div((klo - 1) * decr - e0, incr) + 1);
    last = std::min(last, floor_div(khi * decr - e0, incr));
  }
  if (first > last) return;

  const int64_t i0 = static_cast<int64_t>(first);
  const int64_t count = static_cast<int64_t>(last - first) + 1;
  const int64_t k0 = decr > 0 ? static_cast<int64_t>(ceil_div(e0 + i128{i0} * incr, decr)) : 0;
  int64_t err = static_cast<int64_t>(e0 + i128{i0} * incr - i128{k0} * decr);
  int64_t m = m1 + i0 * mdir, n = n1 + k0 * ndir;
  int32_t dashpos = 0;
  for (int64_t i = 0; i < count; i++) {
    const int64_t x = xmajor ? m : n, y = xmajor ? n : m;
    if (clip.contains(x, y)) {
      bool draw = true;
      if (dashcycle != 0) {
        draw = dashpos < dashlen;
        dashpos++;
        if (dashpos == dashcycle) dashpos = 0;
      }
      if (draw) {
        if (t.p8)
          t.p8[y * t.pitch + x] = static_cast<uint8_t>(value);
        else
          t.p32[y * t.pitch + x].col = value;
      }
    }
    err += incr;
    if (err > 0) {
      n += ndir;
      err -= decr;
    }
    m += mdir;
  }
}

// ---- Rectangles

void rectangle64(Frame* fr, Rect64 r, int32_t c) {
  const Clip64 clip = clip_of(fr);
  int64_t xoff = 0, yoff = 0;
  clip_rect64(fr, clip, r, xoff, yoff);
  if (r.w <= 0 || r.h <= 0) return;
  if (fr->surface) {
    SurfaceRect sr = {static_cast<int32_t>(r.x), static_cast<int32_t>(r.y),
                      static_cast<int32_t>(r.x + r.w - 1), static_cast<int32_t>(r.y + r.h - 1)};
    uint32_t value = is_32bit(fr) ? master_colour(c) : static_cast<uint32_t>(c);
    gfx_surfaceFill(value, &sr, fr->surface);
  } else if (fr->image) {
    uint8_t* row = fr->image + r.y * fr->pitch + r.x;
    if (r.w == fr->pitch) {  // whole rows: one block
      std::memset(row, static_cast<uint8_t>(c), static_cast<size_t>(r.w * r.h));
      return;
    }
    for (int64_t y = 0; y < r.h; y++, row += fr->pitch)
      std::memset(row, static_cast<uint8_t>(c), static_cast<size_t>(r.w));
  }
}

void drawbox64(Frame* fr, int64_t x, int64_t y, int64_t w, int64_t h, int32_t c,
               int64_t thickness) {
  w = relpos64(w, fr->w, 0);
  h = relpos64(h, fr->h, 0);
  if (w < 0) {
    x += w + 1;
    w = -w;
  }
  if (h < 0) {
    y += h + 1;
    h = -h;
  }
  if (w == 0 || h == 0) return;
  x = relpos64(x, fr->w, w);
  y = relpos64(y, fr->h, h);
  const int64_t tx = std::min(thickness, w), ty = std::min(thickness, h);
  rectangle64(fr, {x, y, w, ty}, c);
  if (ty < h) rectangle64(fr, {x, y + h - ty, w, ty}, c);
  rectangle64(fr, {x, y, tx, h}, c);
  if (tx < w) rectangle64(fr, {x + w - tx, y, tx, h}, c);
}

// ---- Fuzzy rectangles

// Row step of the dither pattern by fuzz factor 0..50; entry 0 is never used.
constexpr int32_t kFuzzRowStep[51] = {
    50, 46, 42, 38, 38, 40, 41, 39, 26, 38, 30, 36, 42, 31, 39, 38, 41, 26,
    27, 28, 40, 35, 35, 31, 39, 50, 41, 30, 29, 28, 45, 37, 24, 43, 23, 42,
    21, 28, 11, 16, 20, 22, 18, 17, 19, 32, 17, 16, 15, 14, 50,
};

// One row of the pattern: calls plot(column) for each drawn column 0..n-1.
template <typename Plot>
void fuzzy_row(int64_t rowstart, int64_t startx, int64_t fuzz, int64_t zoom, int64_t n, Plot plot) {
  int64_t r = rowstart;
  if (r < fuzz) r += 100;
  bool draw = r > 99;
  if (draw) r -= 100;
  int64_t left = zoom - startx;
  for (int64_t i = 0; i < n; i++) {
    if (draw) plot(i);
    if (left == 1) {
      left = zoom;
      r += fuzz;
      draw = r > 99;
      if (draw) r -= 100;
    } else {
      left--;
    }
  }
}

// Sets d[i] to c where m[i] is all ones; m is 0 or all ones per pixel. Works
// in 64-byte steps of GCC/Clang vector types (on x86-64 also built for AVX2,
// chosen at load time), the rest pixel by pixel.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TW_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TW_VECTOR_CLONES
#endif
// One pixel of mask_pixels' tail.
inline void set_pixel(uint8_t& d, uint8_t c) { d = c; }
inline void set_pixel(RGBcolor& d, uint32_t c) { d.col = c; }

// apply_mask for pixels of type P whose bits are the W words of the mask and
// colour; inlined into each clone of the callers.
template <class P, class W>
__attribute__((always_inline)) inline void mask_pixels(P* d, const W* m, int64_t n, W c) {
  static_assert(sizeof(P) == sizeof(W));
  typedef W Wide __attribute__((vector_size(32)));
  typedef W Narrow __attribute__((vector_size(16)));
  constexpr int64_t kWide = 32 / sizeof(W);
  constexpr int64_t kNarrow = 16 / sizeof(W);
  const Wide cc = Wide{} + c;
  int64_t i = 0;
  for (; i + 2 * kWide <= n; i += 2 * kWide) {
    Wide d0, d1, m0, m1;
    std::memcpy(&d0, d + i, 32);
    std::memcpy(&d1, d + i + kWide, 32);
    std::memcpy(&m0, m + i, 32);
    std::memcpy(&m1, m + i + kWide, 32);
    d0 ^= (d0 ^ cc) & m0;
    d1 ^= (d1 ^ cc) & m1;
    std::memcpy(d + i, &d0, 32);
    std::memcpy(d + i + kWide, &d1, 32);
  }
  const Narrow cn = Narrow{} + c;
  for (; i + kNarrow <= n; i += kNarrow) {
    Narrow d0, m0;
    std::memcpy(&d0, d + i, 16);
    std::memcpy(&m0, m + i, 16);
    d0 ^= (d0 ^ cn) & m0;
    std::memcpy(d + i, &d0, 16);
  }
  for (; i < n; i++)
    if (m[i]) set_pixel(d[i], c);
}

TW_VECTOR_CLONES void apply_mask(uint8_t* d, const uint8_t* m, int64_t n, uint8_t c) {
  mask_pixels(d, m, n, c);
}

TW_VECTOR_CLONES void apply_mask(RGBcolor* d, const uint32_t* m, int64_t n, uint32_t c) {
  mask_pixels(d, m, n, c);
}

// The pattern of a row depends only on the row's start value while that is in
// 0..99 and the column phase in 0..zoom-1: column j is drawn when
// (rowstart + ((j + startx) / zoom) * fuzz) mod 100 < fuzz, which repeats every
// zoom * 100 / gcd(fuzz, 100) columns. Such rows are drawn from a cached mask
// of a whole number of periods; any other row (only with negative offsets) is
// walked pixel by pixel.
template <typename Pixel, typename Mask>
void fuzzy_fill(Pixel* origin, int64_t pitch, const Rect64& r, Mask value, int64_t rowstart,
                int64_t startx, int64_t starty, int64_t fuzz, int64_t g, int64_t zoom) {
  // Masks of at least 1024 pixels, a multiple of 64 where the period allows,
  // so that only a row's last chunk has a tail outside the vector steps.
  const int64_t period = zoom * (100 / std::gcd<int64_t>(fuzz, 100));
  const int64_t unit = period >= 1024 ? period : std::lcm<int64_t>(period, 64);
  const int64_t chunk = std::min(r.w, unit * ((1024 + unit - 1) / unit));
  std::vector<Mask> masks;  // chunk entries per cached start value
  int64_t ncached = 0;
  int16_t slot[100];  // index into masks by start value; -1 = not made yet
  std::fill(std::begin(slot), std::end(slot), int16_t{-1});
  const bool regular_phase = startx >= 0 && startx < zoom;

  Pixel* row = origin + r.y * pitch + r.x;
  for (int64_t y = 0; y < r.h; y++, row += pitch) {
    const int64_t s = rowstart;
    starty++;
    if (starty == zoom) {
      rowstart = (g + rowstart) % 100;
      starty = 0;
    }
    if (!regular_phase || s < 0 || s > 99) {
      fuzzy_row(s, startx, fuzz, zoom, r.w, [&](int64_t i) {
        if constexpr (sizeof(Pixel) == 1)
          row[i] = static_cast<uint8_t>(value);
        else
          row[i].col = value;
      });
      continue;
    }
    if (slot[s] < 0) {
      slot[s] = static_cast<int16_t>(ncached++);
      masks.resize(static_cast<size_t>(ncached * chunk), Mask{0});
      Mask* m = masks.data() + (ncached - 1) * chunk;
      fuzzy_row(s, startx, fuzz, zoom, chunk, [&](int64_t i) { m[i] = static_cast<Mask>(~Mask{0}); });
    }
    const Mask* m = masks.data() + slot[s] * chunk;
    for (int64_t x = 0; x < r.w; x += chunk)
      apply_mask(row + x, m, std::min(chunk, r.w - x), value);
  }
}

void fuzzyrect64(Frame* fr, Rect64 r, int32_t c, int32_t fuzzfactor, bool stationary,
                 int32_t zoom, int64_t offset) {
  const int64_t fuzz = BOUND(fuzzfactor, 1, 99);
  const int64_t z = LARGE(zoom, 1);
  int64_t startx = 0, starty = 0;
  clip_rect64(fr, clip_of(fr), r, startx, starty);
  if (r.w <= 0 || r.h <= 0) return;
  if (stationary) {
    startx = r.x;
    starty = r.y;
  }
  startx += offset;
  starty += offset;
  const int64_t g = kFuzzRowStep[fuzz <= 50 ? fuzz : 100 - fuzz];
  const int64_t rowstart = ((startx / z + 1) * fuzz + (starty / z + 1) * g) % 100;
  startx %= z;
  starty %= z;
  const Target t = image_target(fr);
  if (t.p8) {
    fuzzy_fill<uint8_t, uint8_t>(t.p8, t.pitch, r, static_cast<uint8_t>(c), rowstart, startx,
                                 starty, fuzz, g, z);
  } else if (t.p32) {
    fuzzy_fill<RGBcolor, uint32_t>(t.p32, t.pitch, r, master_colour(c), rowstart, startx, starty,
                                   fuzz, g, z);
  } else {
    showbug("fuzzyrect: bad dest Frame");
  }
}

// ---- Marching ants

// One pair of edges: n pixels (i = 0..n-1) whose colour goes by
// (i + base) rem 3: 1 colour a, 2 colour b, 0 nothing, and a negative remainder
// the colour of the previous pixel (kept in `current` across calls). Only
// i in [lo, hi] can land in the Frame; the colour state on entry to lo is found
// from the three steps before it, since among three steps of non-negative sum
// one always sets the colour, and steps of negative sum never do.
template <typename Plot>
void ants_edges(int64_t n, int64_t base, int64_t lo, int64_t hi, uint32_t a, uint32_t b,
                uint32_t& current, Plot plot) {
  auto step = [&](int64_t i) -> bool {
    const int64_t phase = (i + base) % 3;
    if (phase == 0) return false;
    if (phase == 1) current = a;
    if (phase == 2) current = b;
    return true;
  };
  lo = std::max<int64_t>(lo, 0);
  hi = std::min(hi, n - 1);
  if (lo > hi) {
    for (int64_t i = std::max<int64_t>(0, n - 3); i < n; i++) step(i);
    return;
  }
  for (int64_t i = std::max<int64_t>(0, lo - 3); i < lo; i++) step(i);
  for (int64_t i = lo; i <= hi; i++)
    if (step(i)) plot(i, current);
  for (int64_t i = std::max(hi + 1, n - 3); i < n; i++) step(i);
}

}  // namespace

DrawingHooks drawing_hooks = kDefaultDrawingHooks;
void reset_drawing_hooks() { drawing_hooks = kDefaultDrawingHooks; }

// ---------------------------------------------------------------------------
// Pixels

void PUTPIXEL(Frame* fr, int32_t x, int32_t y, int32_t value) {
  if (null_frame(fr, "PUTPIXEL")) return;
  if (x < 0 || x >= fr->w || y < 0 || y >= fr->h) return;
  if (fr->image) {
    fr->image[int64_t{y} * fr->pitch + x] = static_cast<uint8_t>(value);
  } else if (fr->surface) {
    Surface* s = fr->surface;
    if (s->format != SF_32bit) {
      debugc(errShowError, "PUTPIXEL: surf isn't 32bit");
      return;
    }
    if (x < s->width && y < s->height)
      s->pixels32[int64_t{y} * s->pitch + x].col = static_cast<uint32_t>(value);
  } else {
    debugc(errShowError, "PUTPIXEL: NULL image and surface");
  }
}

int32_t READPIXEL(Frame* fr, int32_t x, int32_t y) {
  if (null_frame(fr, "READPIXEL")) return -1;
  if (x < 0 || x >= fr->w || y < 0 || y >= fr->h) return -1;
  if (fr->image) return fr->image[int64_t{y} * fr->pitch + x];
  if (fr->surface) {
    Surface* s = fr->surface;
    if (s->format != SF_32bit) {
      debugc(errShowError, "READPIXEL: surf isn't 32bit");
      return -1;
    }
    if (x >= s->width || y >= s->height) return -1;
    return static_cast<int32_t>(s->pixels32[int64_t{y} * s->pitch + x].col);
  }
  debugc(errShowError, "READPIXEL: NULL image and surface");
  return -1;
}

void PUTPIXEL(int32_t x, int32_t y, int32_t value, int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  if (null_frame(fr, "PUTPIXEL")) return;
  const ClipState& c = GET_CLIPRECT(fr);
  if (x < c.left || x > c.right || y < c.top || y > c.bottom) return;
  PUTPIXEL(fr, x, y, value);
}

int32_t READPIXEL(int32_t x, int32_t y, int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  if (null_frame(fr, "READPIXEL")) return -1;
  const ClipState& c = GET_CLIPRECT(fr);
  if (x < c.left || x > c.right || y < c.top || y > c.bottom) return -1;
  return READPIXEL(fr, x, y);
}

// ---------------------------------------------------------------------------
// Lines

void DRAWLINE(Frame* fr, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c,
              int32_t dashcycle, int32_t dashlen) {
  if (null_frame(fr, "DRAWLINE")) return;
  drawline64(fr, x1, y1, x2, y2, c, dashcycle, dashlen);
}

void DRAWLINE(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c, int32_t page,
              int32_t dashcycle, int32_t dashlen) {
  DRAWLINE(VPAGE_FRAME(page), x1, y1, x2, y2, c, dashcycle, dashlen);
}

// ---------------------------------------------------------------------------
// Rectangles

void CLIP_RECTANGLE_DRAW(Frame* fr, RectType& rect, int32_t& xoff, int32_t& yoff) {
  if (null_frame(fr, "CLIP_RECTANGLE_DRAW")) return;
  Rect64 r = {rect.x, rect.y, rect.wide, rect.high};
  int64_t xo = xoff, yo = yoff;
  clip_rect64(fr, clip_of(fr), r, xo, yo);
  rect = {saturate32(r.x), saturate32(r.y), saturate32(r.w), saturate32(r.h)};
  xoff = saturate32(xo);
  yoff = saturate32(yo);
}

void RECTANGLE(Frame* fr, RectType rect, int32_t c) {
  if (null_frame(fr, "RECTANGLE")) return;
  rectangle64(fr, {rect.x, rect.y, rect.wide, rect.high}, c);
}

void RECTANGLE(Frame* fr, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c) {
  if (null_frame(fr, "RECTANGLE")) return;
  rectangle64(fr, {x, y, w, h}, c);
}

void RECTANGLE(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t page) {
  RECTANGLE(VPAGE_FRAME(page), x, y, w, h, c);
}

void TRANS_RECTANGLE(Frame* fr, RectType rect, RGBcolor colour, double opacity) {
  if (null_frame(fr, "TRANS_RECTANGLE")) return;
  Rect64 r = {rect.x, rect.y, rect.wide, rect.high};
  int64_t xoff = 0, yoff = 0;
  clip_rect64(fr, clip_of(fr), r, xoff, yoff);
  if (r.w < 1 || r.h < 1) return;
  if (fr->surface) {
    if (fr->surface->format != SF_32bit) {
      debugc(errShowBug, "TRANS_RECTANGLE: 8-bit Surface backed Frame not supported");
      return;
    }
    SurfaceRect sr = {static_cast<int32_t>(r.x), static_cast<int32_t>(r.y),
                      static_cast<int32_t>(r.x + r.w - 1), static_cast<int32_t>(r.y + r.h - 1)};
    gfx_surfaceFillAlpha(colour.col, opacity, &sr, fr->surface);
    return;
  }
  if (!fr->image) return;
  Palette16* pal = PALETTE16_NEW_IDENTITY(256);
  if (!pal) return;
  PALETTE16_MIX_N_MATCH(pal, colour, opacity, 0, 1.0);
  const ClipState saved = GET_CLIPRECT();
  // The rectangle drawn onto itself through the palette: each pixel is mapped
  // in place.
  Frame* view = FRAME_NEW_VIEW(fr, static_cast<int32_t>(r.x), static_cast<int32_t>(r.y),
                               static_cast<int32_t>(r.w), static_cast<int32_t>(r.h));
  if (view) {
    FRAME_DRAW(view, pal, 0, 0, false, view, default_drawoptions);
    FRAME_UNLOAD(&view);
  }
  PALETTE16_UNLOAD(&pal);
  GET_CLIPRECT() = saved;
}

void DRAWBOX(Frame* fr, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t thickness) {
  if (null_frame(fr, "DRAWBOX")) return;
  drawbox64(fr, x, y, w, h, c, thickness);
}

void DRAWBOX(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t thickness,
             int32_t page) {
  DRAWBOX(VPAGE_FRAME(page), x, y, w, h, c, thickness);
}

void FUZZYRECT(Frame* fr, RectType rect, int32_t c, int32_t fuzzfactor, bool stationary,
               int32_t zoom, int32_t offset) {
  if (null_frame(fr, "FUZZYRECT")) return;
  fuzzyrect64(fr, {rect.x, rect.y, rect.wide, rect.high}, c, fuzzfactor, stationary, zoom, offset);
}

void FUZZYRECT(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t page,
               int32_t fuzzfactor, bool stationary, int32_t zoom, int32_t offset) {
  FUZZYRECT(VPAGE_FRAME(page), RectType{x, y, w, h}, c, fuzzfactor, stationary, zoom, offset);
}

void ANTIFUZZYRECT(Frame* fr, const RectType& rect, int32_t c, int32_t fuzzfactor, int32_t zoom) {
  if (null_frame(fr, "ANTIFUZZYRECT")) return;
  const int64_t x = rect.x, y = rect.y, w = rect.wide, h = rect.high;
  fuzzyrect64(fr, {0, 0, 999999, y}, c, fuzzfactor, true, zoom, 0);
  fuzzyrect64(fr, {0, y, x, h}, c, fuzzfactor, true, zoom, 0);
  fuzzyrect64(fr, {x + w, y, 999999, h}, c, fuzzfactor, true, zoom, 0);
  fuzzyrect64(fr, {0, y + h, 999999, 999999}, c, fuzzfactor, true, zoom, 0);
}

// ---------------------------------------------------------------------------
// Shapes

void ELLIPSE(Frame* fr, double x, double y, double radius, int32_t c, int32_t fillcol,
             double semiminor, double angle) {
  if (null_frame(fr, "ELLIPSE")) return;
  const bool fill = fillcol != -1;
  uint32_t col = static_cast<uint32_t>(c), fcol = static_cast<uint32_t>(fillcol);
  if (is_32bit(fr)) {
    col = master_colour(c);
    if (fill) fcol = master_colour(fillcol);
  }
  // Rows are limited to the clip's, but not the columns.
  const ClipState& cs = GET_CLIPRECT(fr);
  const int64_t clip_top = cs.top, clip_bottom = cs.bottom;

  const double cx = x + 0.5, cy = y + 0.5, a = radius + 0.5;
  const double b = semiminor == 0 ? a : semiminor + 0.5;
  // Beyond 2^52 doubles no longer hold every integer, and rows could not be
  // told apart.
  constexpr double kLimit = 4503599627370496.0;
  if (!(std::fabs(cx) < kLimit && std::fabs(cy) < kLimit && std::fabs(a) < kLimit &&
        std::fabs(b) < kLimit))
    return;
  const double yfrac = std::fmod(cy, 1.0);
  const double s = std::sin(-angle), k = std::cos(angle);
  const double A = s * s / (b * b) + k * k / (a * a);
  const double C2 = k * k / (b * b) + s * s / (a * a);
  const double B = k * s * (1 / (b * b) - 1 / (a * a));
  const int64_t n = static_cast<int64_t>(std::nearbyint(std::max(a, b) + 1));

  // Spans of the current and previous rows; `none` stands for the empty
  // start values, beyond any real column (which are bounded to +-2^61).
  constexpr int64_t none = int64_t{1} << 62;
  constexpr double kColLimit = 2305843009213693952.0;  // 2^61
  auto column = [&](double v) { return static_cast<int64_t>(std::clamp(v, -kColLimit, kColLimit)); };
  int64_t xl = none, xr = -none, pl = none, pr = -none;
  Plotter plot(fr);

  // Rows more than one row outside the clip are skipped without touching the
  // spans, so the walk can start at the first row that counts.
  const int64_t fy = static_cast<int64_t>(std::floor(cy));
  const int64_t yo_first = std::min(n, fy - (clip_top - 1));
  const int64_t yo_last = std::max(-n, fy - (clip_bottom + 1));
  for (int64_t yo = yo_first; yo >= yo_last; yo--) {
    const int64_t row = fy - yo;
    const double t = yfrac - 0.5 + static_cast<double>(yo);
    const double D = (2 * B * t) * (2 * B * t) - 4 * A * (C2 * t * t - 1);
    bool hit = D >= 0;
    if (hit) {
      const double root = std::sqrt(D);
      const double left = (-2 * B * t - root) / (2 * A) + cx - 0.5;
      const double right = (root - 2 * B * t) / (2 * A) + cx - 0.5;
      // Degenerate axes (radius -0.5) give no span rather than garbage.
      hit = !std::isnan(left) && !std::isnan(right);
      if (hit) {
        xl = column(-std::floor(-left));
        xr = column(std::floor(right));
        if (xr < xl && pl != none) xr = xl;
      }
    }
    // Outline on the row above, reaching out to this row's span.
    plot.span(row - 1, pl, xl - 1, col);
    plot.span(row - 1, xr + 1, pr, col);
    // This row: outline from xl up to the first column j at or past the
    // previous span's start less 1, then the inside up to stop (filled or left
    // alone), then outline from stop + 1 to xr. When stop is left of j the
    // walk jumps back, so that outline may begin left of xl.
    if (xl <= xr) {
      const int64_t j = pl == none ? none : std::max(xl, pl - 1);
      if (j > xr) {
        plot.span(row, xl, xr, col);
      } else {
        const int64_t stop = std::min(xr - 1, pr);
        plot.span(row, xl, j, col);
        if (fill && stop > j) plot.span(row, j + 1, stop, fcol);
        plot.span(row, stop + 1, xr, col);
      }
    }
    pl = xl;
    pr = xr;
    if (hit) xr = xl - 1;
  }
}

void DRAWANTS(Frame* fr, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c) {
  if (null_frame(fr, "DRAWANTS")) return;
  if (c == -1) c = drawing_hooks.uilook(13);
  const int32_t bg = drawing_hooks.uilook(0);
  uint32_t col = static_cast<uint32_t>(c), bgcol = static_cast<uint32_t>(bg);
  if (is_32bit(fr)) {
    col = master_colour(c);
    bgcol = master_colour(bg);
  }
  // Plain variables, not a structured binding: the edge lambdas capture them.
  const Rect64 r = placed_rect(fr, x, y, w, h);
  const int64_t X = r.x, Y = r.y, W = r.w, H = r.h;
  const int64_t base = X + Y + GET_TICKCOUNT();
  const int64_t fw = pixel_width(fr), fh = pixel_height(fr);
  Plotter plot(fr);
  uint32_t current = 0;
  // Left and right edges, then top and bottom.
  ants_edges(std::max<int64_t>(H - 1, 0) + 1, base, -Y, fh - 1 - Y, col, bgcol, current,
             [&](int64_t i, uint32_t v) {
               plot.pixel(X, Y + i, v);
               if (W > 0) plot.pixel(X + W - 1, Y + i, v);
             });
  ants_edges(std::max<int64_t>(W - 1, 0) + 1, base, -X, fw - 1 - X, col, bgcol, current,
             [&](int64_t i, uint32_t v) {
               plot.pixel(X + i, Y, v);
               if (H > 0) plot.pixel(X + i, Y + H - 1, v);
             });
}

void DRAWCUBE(Frame* fr, const RectType& rect, const XYPair& offset, int32_t c, int32_t thickness) {
  if (null_frame(fr, "DRAWCUBE")) return;
  const int64_t x = rect.x, y = rect.y, w = rect.wide, h = rect.high;
  const int64_t ox = offset.x, oy = offset.y;
  drawbox64(fr, x, y, w, h, c, thickness);
  drawbox64(fr, x + ox, y + oy, w, h, c, thickness);
  const int64_t x2 = x + w - 1, y2 = y + h - 1;
  drawline64(fr, x, y, x + ox, y + oy, c, 0, 0);
  drawline64(fr, x, y2, x + ox, y2 + oy, c, 0, 0);
  drawline64(fr, x2, y, x2 + ox, y + oy, c, 0, 0);
  drawline64(fr, x2, y2, x2 + ox, y2 + oy, c, 0, 0);
}

void DRAW_BACKGROUND(Frame* fr, int32_t bgcolour, const int32_t& scroll, int32_t x, int32_t y,
                     int32_t w, int32_t h) {
  if (null_frame(fr, "DRAW_BACKGROUND")) return;
  const auto [X, Y, W, H] = placed_rect(fr, x, y, w, h);
  if (bgcolour >= 0) {
    rectangle64(fr, {X, Y, W, H}, bgcolour);
    return;
  }
  rectangle64(fr, {X, Y, W, H}, drawing_hooks.uilook(0));
  const int64_t offset = bgcolour == -1 ? scroll / 4 : 0;
  fuzzyrect64(fr, {X, Y, W, H}, drawing_hooks.uilook(2), 25, false, 3, offset);
}

// ---------------------------------------------------------------------------
// Colour operations

void PAINTAT(Frame* fr, int32_t x, int32_t y, int32_t c) {
  if (null_frame(fr, "PAINTAT")) return;
  if (!fr->image) {
    debugc(errError, "PAINTAT:  NULL Frame.image");
    return;
  }
  const Clip64 clip = clip_of(fr);
  if (!clip.contains(x, y)) return;
  const uint8_t old = fr->image[int64_t{y} * fr->pitch + x];
  // Only the low byte is stored, so that is what is compared: a colour whose
  // low byte equals the old one would otherwise refill the area forever.
  const uint8_t newc = static_cast<uint8_t>(c);
  if (old == newc) return;

  // Seeds are queued one per run of old pixels found above or below a filled
  // span (the leftmost pixel of the run within the span's columns), and each
  // pixel is queued at most once, so the queue is bounded by the clip's pixels.
  struct Seed {
    int32_t x, y;
  };
  const int64_t cw = clip.right - clip.left + 1, ch = clip.bottom - clip.top + 1;
  uint8_t* image = fr->image;
  const int64_t pitch = fr->pitch;
  auto px = [&](int64_t px_x, int64_t px_y) -> uint8_t& { return image[px_y * pitch + px_x]; };
  try {
    std::vector<bool> queued(static_cast<size_t>(cw * ch), false);
    std::deque<Seed> queue;
    auto push = [&](int64_t sx, int64_t sy) {
      const size_t bit = static_cast<size_t>((sy - clip.top) * cw + (sx - clip.left));
      if (queued[bit]) return;
      queued[bit] = true;
      queue.push_back({static_cast<int32_t>(sx), static_cast<int32_t>(sy)});
    };
    // Queues a seed for each run of old pixels of row ry between columns l and r.
    auto seed_row = [&](int64_t ry, int64_t l, int64_t r) {
      bool in_run = false;
      for (int64_t cx = l; cx <= r; cx++) {
        const bool is_old = px(cx, ry) == old;
        if (is_old && !in_run) push(cx, ry);
        in_run = is_old;
      }
    };
    push(x, y);
    while (!queue.empty()) {
      const Seed seed = queue.front();
      queue.pop_front();
      if (px(seed.x, seed.y) != old) continue;
      int64_t l = seed.x, r = seed.x;
      px(l, seed.y) = newc;
      while (l > clip.left && px(l - 1, seed.y) == old) px(--l, seed.y) = newc;
      while (r < clip.right && px(r + 1, seed.y) == old) px(++r, seed.y) = newc;
      if (seed.y > clip.top) seed_row(seed.y - 1, l, r);
      if (seed.y < clip.bottom) seed_row(seed.y + 1, l, r);
    }
  } catch (const std::bad_alloc&) {
    debugc(errError, "PAINTAT: out of memory");
  }
}

void REPLACECOLOR(Frame* fr, int32_t c_old, int32_t c_new, bool swapping) {
  if (null_frame(fr, "REPLACECOLOR")) return;
  if (!fr->image) {
    debugc(errError, "REPLACECOLOR:  NULL Frame.image");
    return;
  }
  const Clip64 clip = clip_of(fr);
  for (int64_t y = clip.top; y <= clip.bottom; y++) {
    uint8_t* row = fr->image + y * fr->pitch;
    for (int64_t x = clip.left; x <= clip.right; x++) {
      if (row[x] == c_old)
        row[x] = static_cast<uint8_t>(c_new);
      else if (swapping && row[x] == c_new)
        row[x] = static_cast<uint8_t>(c_old);
    }
  }
}

void SWAPCOLORS(Frame* fr, int32_t c1, int32_t c2) { REPLACECOLOR(fr, c1, c2, true); }

int32_t COUNTCOLOR(Frame* fr, int32_t c) {
  if (null_frame(fr, "COUNTCOLOR")) return 0;
  if (!fr->image) {
    debugc(errError, "COUNTCOLOR:  NULL Frame.image");
    return 0;
  }
  const Clip64 clip = clip_of(fr);
  int64_t count = 0;
  for (int64_t y = clip.top; y <= clip.bottom; y++) {
    const uint8_t* row = fr->image + y * fr->pitch;
    for (int64_t x = clip.left; x <= clip.right; x++) count += row[x] == c;
  }
  return saturate32(count);
}
