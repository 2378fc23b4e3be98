/*
 * Builds a turned or zoomed copy of a Surface by walking over the output pixels and working out
 * which source position each one reads. rotozoom_size fixes the output size first; rotozoom then
 * picks transform for turned images, zoom32 for unturned 32-bit ones and zoom8 for unturned 8-bit
 * ones, passing each the same Geometry. FRAME_ROTOZOOM wraps this for Frames: it obtains a
 * Surface, owned or borrowed, and packs the result into a new Frame. Quarter turns take a separate
 * path that moves pixels unchanged.
 */
#include "gfx/rotozoom.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/surface.h"
#include "util/report.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The transforms' 16.16 arithmetic wraps at 32 bits; done in 64 bits and
// truncated so that no intermediate overflows.
inline int32_t wrap32(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }

struct Geometry {
  int32_t sw, sh, dw, dh;
  bool flipx, flipy;
};

// Bilinear mix of four pixels, channel by channel, alpha included.
inline RGBcolor mix4(RGBcolor c00, RGBcolor c01, RGBcolor c10, RGBcolor c11, int32_t ex,
                     int32_t ey) {
  RGBcolor out;
  const uint8_t* a = (const uint8_t*)&c00.col;
  const uint8_t* b = (const uint8_t*)&c01.col;
  const uint8_t* c = (const uint8_t*)&c10.col;
  const uint8_t* d = (const uint8_t*)&c11.col;
  uint8_t* o = (uint8_t*)&out.col;
  for (int k = 0; k < 4; k++) {
    // ex and ey are fractions, 0 to 65535, of the way to the next pixel. With a = 100, b = 200 and
    // ex = 32768 the added part is (100 * 32768) >> 16 = 50, so t1 is 150.
    const int32_t t1 = (a[k] + (((b[k] - a[k]) * ex) >> 16)) & 0xFF;
    const int32_t t2 = (c[k] + (((d[k] - c[k]) * ex) >> 16)) & 0xFF;
    o[k] = (uint8_t)(t1 + (((t2 - t1) * ey) >> 16));
  }
  return out;
}

template <typename T>
inline T& at(Surface* s, int32_t x, int32_t y) {
  if constexpr (sizeof(T) == 1)
    return s->pixels8[(int64_t)y * s->pitch + x];
  else
    return s->pixels32[(int64_t)y * s->pitch + x];
}

template <typename T>
void transform(Surface* src, Surface* dst, const Geometry& g, int32_t isin, int32_t icos,
               int32_t cx, int32_t cy, bool smooth) {
  // The output's centre must land on the source's centre, so the first term shifts by half the
  // difference in size: a source 100 wide in an output 140 wide contributes -40 * 32768, which is
  // -20 pixels in 16.16.
  int32_t sx0 = wrap32((int64_t)(g.sw - g.dw) * 32768 + (int64_t)cx * 65536 - (int64_t)icos * cx +
                       (int64_t)isin * cy);
  int32_t sy0 = wrap32((int64_t)(g.sh - g.dh) * 32768 + (int64_t)cy * 65536 - (int64_t)isin * cx -
                       (int64_t)icos * cy);
  for (int32_t y = 0; y < g.dh; y++) {
    int32_t sx = sx0, sy = sy0;
    for (int32_t x = 0; x < g.dw; x++) {
      int32_t dx = sx >> 16, dy = sy >> 16;
      if (g.flipx) dx = g.sw - 1 - dx;
      if (g.flipy) dy = g.sh - 1 - dy;
      if constexpr (sizeof(T) == 4) {
        if (smooth) {
          // The mix reads dx + 1 and dy + 1, so the last column and row can't start a block.
          // Output pixels that land there keep the zero they were created with.
          if (dx >= 0 && dx < g.sw - 1 && dy >= 0 && dy < g.sh - 1) {
            RGBcolor c00 = at<T>(src, dx, dy), c01 = at<T>(src, dx + 1, dy);
            RGBcolor c10 = at<T>(src, dx, dy + 1), c11 = at<T>(src, dx + 1, dy + 1);
            // Mirrored, dx falls while sx and its fraction rise, so the columns trade places to
            // keep the weights running the same way.
            if (g.flipx) {
              std::swap(c00, c01);
              std::swap(c10, c11);
            }
            if (g.flipy) {
              std::swap(c00, c10);
              std::swap(c01, c11);
            }
            at<T>(dst, x, y) = mix4(c00, c01, c10, c11, sx & 0xFFFF, sy & 0xFFFF);
          }
          // The position has to advance here too, because continue skips the steps at the end of
          // the loop.
          sx = wrap32((int64_t)sx + icos);
          sy = wrap32((int64_t)sy + isin);
          continue;
        }
      }
      if (dx >= 0 && dx < g.sw && dy >= 0 && dy < g.sh) at<T>(dst, x, y) = at<T>(src, dx, dy);
      sx = wrap32((int64_t)sx + icos);
      sy = wrap32((int64_t)sy + isin);
    }
    // One output pixel to the right adds (icos, isin) to the source position; one row down adds
    // (-isin, icos).
    sx0 = wrap32((int64_t)sx0 - isin);
    sy0 = wrap32((int64_t)sy0 + icos);
  }
}

// Read positions in 16.16 along one axis: p(0) = 0, then steps of `step`,
// never past the last source pixel.
std::vector<int64_t> positions(int32_t srclen, int32_t dstlen, int64_t step) {
  // One entry more than the output needs, because the loop writes p[i + 1]. For srclen 2, dstlen 4
  // and step 32768 the entries are 0, 32768, 65536, 98304 and then 131071, held back from 131072.
  std::vector<int64_t> p((size_t)dstlen + 1);
  const int64_t last = (int64_t)srclen * 65536 - 1;
  p[0] = 0;
  for (int32_t i = 0; i < dstlen; i++) p[i + 1] = std::min(p[i] + step, last);
  return p;
}

// The 16.16 step of a 32-bit zoom. Smoothed, the ends of source and output
// meet: an output of one pixel has no second end and takes step 0.
int64_t zoom_step(int32_t srclen, int32_t dstlen, bool smooth) {
  if (!smooth) return (int64_t)std::trunc(65536.0 * srclen / dstlen);
  if (dstlen <= 1) return 0;
  // Stretching 4 pixels to 8 gives 65536 * 3 / 7 = 28086, so output 7 reads at 196602, just short
  // of source pixel 3 at 196608. Unsmoothed, the step would be 32768.
  return (int64_t)std::trunc(65536.0 * (srclen - 1) / (dstlen - 1));
}

void zoom32(Surface* src, Surface* dst, const Geometry& g, bool smooth) {
  const std::vector<int64_t> p = positions(g.sw, g.dw, zoom_step(g.sw, g.dw, smooth));
  const std::vector<int64_t> q = positions(g.sh, g.dh, zoom_step(g.sh, g.dh, smooth));
  // The positions in p and q are unmirrored. Mirroring changes only the whole pixel and the
  // direction of its neighbour, so the fractions keep their meaning.
  const int32_t xdir = g.flipx ? -1 : 1, ydir = g.flipy ? -1 : 1;
  for (int32_t j = 0; j < g.dh; j++) {
    const int32_t yj = (int32_t)(q[j] >> 16);
    const int32_t ry = g.flipy ? g.sh - 1 - yj : yj;
    const int32_t ey = (int32_t)(q[j] & 0xFFFF);
    for (int32_t i = 0; i < g.dw; i++) {
      const int32_t xi = (int32_t)(p[i] >> 16);
      const int32_t rx = g.flipx ? g.sw - 1 - xi : xi;
      if (!smooth) {
        at<RGBcolor>(dst, i, j) = at<RGBcolor>(src, rx, ry);
        continue;
      }
      const int32_t ex = (int32_t)(p[i] & 0xFFFF);
      // On the last source column or row the pixel serves as its own neighbour, which keeps the
      // read inside the Surface and leaves the edge colour unmixed.
      const bool more_x = xi < g.sw - 1, more_y = yj < g.sh - 1;
      const int32_t ry2 = more_y ? ry + ydir : ry;
      const int32_t rx2 = more_x ? rx + xdir : rx;
      const RGBcolor c00 = at<RGBcolor>(src, rx, ry), c10 = at<RGBcolor>(src, rx, ry2);
      const RGBcolor c01 = at<RGBcolor>(src, rx2, ry), c11 = at<RGBcolor>(src, rx2, ry2);
      at<RGBcolor>(dst, i, j) = mix4(c00, c01, c10, c11, ex, ey);
    }
  }
}

// Nearest-pixel zoom in whole steps: output i reads source i * sw / dw
// (rounded down), as an accumulator of source lengths spending output lengths.
std::vector<int32_t> step_positions(int32_t srclen, int32_t dstlen) {
  std::vector<int32_t> pos((size_t)dstlen);
  int64_t acc = 0;
  int32_t at_pos = 0;
  for (int32_t i = 0; i < dstlen; i++) {
    pos[i] = at_pos;
    acc += srclen;
    // A loop, because shrinking can pass several source pixels for one output. Enlarging 2 to 5
    // gives the reads 0, 0, 0, 1, 1.
    while (acc >= dstlen) {
      acc -= dstlen;
      at_pos++;
    }
  }
  return pos;
}

void zoom8(Surface* src, Surface* dst, const Geometry& g) {
  const std::vector<int32_t> px = step_positions(g.sw, g.dw);
  const std::vector<int32_t> py = step_positions(g.sh, g.dh);
  for (int32_t j = 0; j < g.dh; j++) {
    const int32_t sy = g.flipy ? g.sh - 1 - py[j] : py[j];
    for (int32_t i = 0; i < g.dw; i++) {
      const int32_t sx = g.flipx ? g.sw - 1 - px[i] : px[i];
      at<uint8_t>(dst, i, j) = at<uint8_t>(src, sx, sy);
    }
  }
}

// Zooms as the transforms take them: their size, at least 0.001.
double zoom_factor(double zoom) { return std::max(std::fabs(zoom), 0.001); }

bool rotates(double angle) { return std::fabs(angle) > 0.001; }

double radians(double degrees) { return degrees * 0.017453292519943295; }

}  // namespace

void rotozoom_size(int32_t width, int32_t height, double angle, double zoomx, double zoomy,
                   int32_t& dstwidth, int32_t& dstheight) {
  zoomx = zoom_factor(zoomx);
  zoomy = zoom_factor(zoomy);
  if (!rotates(angle)) {
    dstwidth = std::max(1, (int32_t)std::floor(zoomx * width + 0.5));
    dstheight = std::max(1, (int32_t)std::floor(zoomy * height + 0.5));
    return;
  }
  const double S = std::sin(radians(angle)) * zoomx, C = std::cos(radians(angle)) * zoomy;
  const double hw = width / 2, hh = height / 2;
  // The farthest any rotated corner reaches from the centre. Doubling it makes the size even, so
  // dw / 2 is the exact middle. A 100 x 50 source at 45 degrees and zoom 1 reaches 0.7071 * 75 =
  // 53.03, giving 108 both ways.
  const double halfw = std::max({std::fabs(C * hw + S * hh), std::fabs(C * hw - S * hh),
                                 std::fabs(S * hh - C * hw), std::fabs(-C * hw - S * hh)});
  const double halfh = std::max({std::fabs(C * hh + S * hw), std::fabs(S * hw - C * hh),
                                 std::fabs(C * hh - S * hw), std::fabs(-S * hw - C * hh)});
  dstwidth = 2 * std::max(1, (int32_t)std::ceil(halfw));
  dstheight = 2 * std::max(1, (int32_t)std::ceil(halfh));
}

Surface* rotozoom(Surface* src, double angle, double zoomx, double zoomy, int32_t smooth) {
  if (!src) return nullptr;
  // The mirror flags must be read here, before zoom_factor drops the signs.
  Geometry g{src->width, src->height, 0, 0, zoomx < 0, zoomy < 0};
  if (g.sw < 1 || g.sh < 1) return nullptr;
  rotozoom_size(g.sw, g.sh, angle, zoomx, zoomy, g.dw, g.dh);
  zoomx = zoom_factor(zoomx);
  zoomy = zoom_factor(zoomy);
  const bool rotate = rotates(angle);
  Surface* dst = nullptr;
  if (gfx_surfaceCreate(g.dw, g.dh, src->format, SU_Def, &dst) != 0 || !dst) return nullptr;
  const bool is32 = src->format == SF_32bit;
  if (rotate) {
    const double S = std::sin(radians(angle)) * zoomx, C = std::cos(radians(angle)) * zoomy;
    // S and C already hold the zoom once, so dividing by its square leaves the inverse. At 90
    // degrees with both zooms 2, isin is 32768: half a source pixel for each output pixel.
    const double zi = 65536.0 / (zoomx * zoomx);
    const int32_t isin = (int32_t)std::trunc(S * zi), icos = (int32_t)std::trunc(C * zi);
    const int32_t cx = g.dw / 2, cy = g.dh / 2;
    if (is32)
      transform<RGBcolor>(src, dst, g, isin, icos, cx, cy, smooth != 0);
    else
      transform<uint8_t>(src, dst, g, isin, icos, cx, cy, false);
  } else if (is32) {
    zoom32(src, dst, g, smooth != 0);
  } else {
    zoom8(src, dst, g);
  }
  return dst;
}

Frame* FRAME_ROTOZOOM(Frame* fr, const Palette16* pal, double angle, double zoomx, double zoomy,
                      int32_t smooth) {
  if (!fr) return nullptr;
  const bool smooth32 = smooth > 0 && VPAGES_ARE_32BIT();
  Surface view{};
  Surface* src = nullptr;
  bool owned = false;
  // The converted Surface is a reference to give back below; the other branch borrows the Frame's
  // own pixels through a record on the stack, which must not outlive this call.
  if (smooth32) {
    src = FRAME_TO_SURFACE32(fr, masterpal, const_cast<Palette16*>(pal));
    owned = true;
  } else {
    if (temp_surface_from_frame(fr, &view) != 0) return nullptr;
    src = &view;
  }
  if (!src) return nullptr;
  Surface* result;
  if (smooth == 2 && smooth32)
    result = surface_scale(src, std::max<int32_t>(1, (int32_t)std::lrint(fr->w * zoomx)),
                           std::max<int32_t>(1, (int32_t)std::lrint(fr->h * zoomy)));
  else
    result = rotozoom(src, angle, zoomx, zoomy, smooth);
  if (owned) gfx_surfaceDestroy(&src);
  if (!result) {
    debugc(errShowBug, "FRAME_ROTOZOOM: rotozoom returned NULL");
    return nullptr;
  }
  // The Frame takes its own reference, so dropping ours afterwards leaves it holding the Surface.
  Frame* out = FRAME_WITH_SURFACE(result);
  gfx_surfaceDestroy(&result);
  return out;
}

Surface* rotateSurface90Degrees(Surface* src, int32_t turns) {
  if (!src) {
    report_error(errShowBug, nullptr, 0, "rotateSurface90Degrees: NULL source surface");
    return nullptr;
  }
  // The remainder keeps the sign in C++: -1 % 4 is -1, and adding 4 before the second remainder
  // gives 3.
  turns = ((turns % 4) + 4) % 4;
  const int32_t w = src->width, h = src->height;
  const bool across = turns % 2 != 0;
  Surface* dst = nullptr;
  if (gfx_surfaceCreate(across ? h : w, across ? w : h, src->format, SU_Def, &dst) != 0 || !dst)
    return nullptr;
  // Where source pixel (x, y) lands.
  auto place = [&](int32_t x, int32_t y) -> std::pair<int32_t, int32_t> {
    // For one turn of a 3 x 2 source, (0, 0) lands on (1, 0), the top right of the 2 x 3 result,
    // and (2, 1) on (0, 2).
    switch (turns) {
      case 1: return {h - 1 - y, x};
      case 2: return {w - 1 - x, h - 1 - y};
      case 3: return {y, w - 1 - x};
      default: return {x, y};
    }
  };
  const bool is32 = src->format == SF_32bit;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      const auto [dx, dy] = place(x, y);
      if (is32)
        at<RGBcolor>(dst, dx, dy) = at<RGBcolor>(src, x, y);
      else
        at<uint8_t>(dst, dx, dy) = at<uint8_t>(src, x, y);
    }
  return dst;
}
