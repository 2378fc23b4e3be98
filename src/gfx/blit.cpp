// The 8-bit blitters and the smooth integer zoom.
#include "gfx/blit.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TW_MASKED_ROWS 1
#endif

int32_t blend_algorithm = 0;

void reset_blend_algorithm() { blend_algorithm = 0; }

namespace {

// The 8-bit pixels of a Frame (its image or its 8-bit Surface's pixels) and
// their row distance.
struct Pixels8 {
  uint8_t* image;
  uint8_t* mask;  // null when absent
  int32_t pitch;
};

inline bool frame_is_32bit(const Frame* fr) { return fr->surface && fr->surface->format != SF_8bit; }

inline Pixels8 frame_pixels(const Frame* fr) {
  if (fr->surface) return {fr->surface->pixels8, fr->surface->mask, fr->surface->pitch};
  return {fr->image, fr->mask, fr->pitch};
}

// Copies the sprite's mask (or its pixels) over the drawn rectangle of the
// destination's mask.
void copy_mask_rows(const uint8_t* srcmask, int32_t srcpitch, uint8_t* destmask, int32_t destpitch,
                    int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; y++)
    memmove(destmask + (int64_t)y * destpitch, srcmask + (int64_t)y * srcpitch, w);
}

// The rectangle of an unblended blittwk: w x h pixels from s (mask m) to d.
struct Rows {
  const uint8_t* s;
  const uint8_t* m;
  int32_t srcpitch;
  uint8_t* d;
  int32_t destpitch;
  int32_t w, h;
};

// The transparent draws set d = m ? v : d per pixel, where v is s (or map[s])
// and m the mask (or s itself when there is none). A transparent pixel
// rewrites the byte it finds, and the choice is made with a mask rather than a
// condition, which the compiler would turn into a branch: sprites have no
// pattern to predict.
inline uint8_t pick(uint8_t m, uint8_t v, uint8_t old) {
  const uint8_t keep = (uint8_t)-(m == 0);
  return (uint8_t)((v & ~keep) | (old & keep));
}

// True when the bytes of w x h pixels at a (row distance apitch) and at b
// (bpitch) share a byte.
bool rects_meet(const uint8_t* a, int32_t apitch, const uint8_t* b, int32_t bpitch, int32_t w,
                int32_t h) {
  const uintptr_t a0 = (uintptr_t)a, b0 = (uintptr_t)b;
  const uintptr_t a1 = a0 + (uintptr_t)((int64_t)(h - 1) * apitch + w);
  const uintptr_t b1 = b0 + (uintptr_t)((int64_t)(h - 1) * bpitch + w);
  return a0 < b1 && b0 < a1;
}

// The Rows are passed by value throughout: stores through d (bytes) could
// alias a referenced struct and force its fields to be reloaded per row.

void rows_mapped(const Rows r, const uint8_t* map) {
  for (int32_t row = 0; row < r.h; row++) {
    const uint8_t* s = r.s + (int64_t)row * r.srcpitch;
    uint8_t* d = r.d + (int64_t)row * r.destpitch;
    for (int32_t x = 0; x < r.w; x++) d[x] = map[s[x]];
  }
}

// Byte by byte in order, which stays right when d shares bytes with s or m (a
// Frame drawn onto itself). map null: no mapping.
__attribute__((noinline)) void pick_rows_bytes(const Rows r, const uint8_t* map) {
  for (int32_t row = 0; row < r.h; row++) {
    const uint8_t* s = r.s + (int64_t)row * r.srcpitch;
    const uint8_t* m = r.m + (int64_t)row * r.srcpitch;
    uint8_t* d = r.d + (int64_t)row * r.destpitch;
    if (map)
      for (int32_t x = 0; x < r.w; x++) d[x] = pick(m[x], map[s[x]], d[x]);
    else
      for (int32_t x = 0; x < r.w; x++) d[x] = pick(m[x], s[x], d[x]);
  }
}

// Row by row, as memmove. Kept out of line: its loop would make the transparent
// draws' path save registers it does not need.
__attribute__((noinline)) void copy_rows(const Rows r) {
  for (int32_t row = 0; row < r.h; row++)
    memmove(r.d + (int64_t)row * r.destpitch, r.s + (int64_t)row * r.srcpitch, r.w);
}

// N pixels at once into out, through fixed-size copies that the compiler
// turns into whole-register loads and vector operations. BY_VALUE: m is s.
template <int N, bool BY_VALUE>
inline void pick_block(const uint8_t* m, const uint8_t* s, const uint8_t* d, uint8_t* out) {
  uint8_t mv[N], sv[N], dv[N];
  memcpy(sv, s, N);
  memcpy(dv, d, N);
  if constexpr (BY_VALUE) {
    // Where s is 0, s | d is d.
    for (int k = 0; k < N; k++) out[k] = (uint8_t)(sv[k] | (dv[k] & (uint8_t)-(sv[k] == 0)));
  } else {
    memcpy(mv, m, N);
    for (int k = 0; k < N; k++) out[k] = pick(mv[k], sv[k], dv[k]);
  }
}

// Rows of N to 2N pixels (clipped sprites): a block at each end, overlapping
// unless w is 2N, both computed before either is stored (reading back a
// just-stored block stalls). The overlapping pixels get the same value from
// both only while d shares no byte with s or m.
template <int N, bool BY_VALUE>
__attribute__((noinline)) void pick_rows_pair(const Rows r) {
  const int32_t w = r.w;
  for (int32_t row = 0; row < r.h; row++) {
    const uint8_t* s = r.s + (int64_t)row * r.srcpitch;
    const uint8_t* m = r.m + (int64_t)row * r.srcpitch;
    uint8_t* d = r.d + (int64_t)row * r.destpitch;
    uint8_t head[N], tail[N];
    pick_block<N, BY_VALUE>(m, s, d, head);
    pick_block<N, BY_VALUE>(m + w - N, s + w - N, d + w - N, tail);
    memcpy(d, head, N);
    memcpy(d + w - N, tail, N);
  }
}

// Longer rows in blocks of 16; a ragged row ends with a block overlapping the
// one before, computed first and stored last, as above.
template <bool BY_VALUE>
__attribute__((noinline)) void pick_rows_long(const Rows r) {
  constexpr int32_t N = 16;
  const int32_t w = r.w;
  const bool ragged = w % N != 0;
  for (int32_t row = 0; row < r.h; row++) {
    const uint8_t* s = r.s + (int64_t)row * r.srcpitch;
    const uint8_t* m = r.m + (int64_t)row * r.srcpitch;
    uint8_t* d = r.d + (int64_t)row * r.destpitch;
    uint8_t block[N], tail[N];
    if (ragged) pick_block<N, BY_VALUE>(m + w - N, s + w - N, d + w - N, tail);
    for (int32_t x = 0; x <= w - N; x += N) {
      pick_block<N, BY_VALUE>(m + x, s + x, d + x, block);
      memcpy(d + x, block, N);
    }
    if (ragged) memcpy(d + w - N, tail, N);
  }
}

#ifdef TW_MASKED_ROWS
// Rows of 1 to 32 pixels through byte-masked loads and stores: one step per
// row whatever the width (no choice of block size to mispredict), nothing
// outside the row is read or written, and only opaque pixels are stored,
// which leaves the same bytes as rewriting the transparent ones.
template <bool BY_VALUE>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void pick_rows_masked(const Rows r) {
  const __mmask32 lanes = r.w >= 32 ? ~0u : (1u << r.w) - 1;
  for (int32_t row = 0; row < r.h; row++) {
    const uint8_t* s = r.s + (int64_t)row * r.srcpitch;
    uint8_t* d = r.d + (int64_t)row * r.destpitch;
    const __m256i sv = _mm256_maskz_loadu_epi8(lanes, s);
    __mmask32 opaque;
    if constexpr (BY_VALUE) {
      opaque = _mm256_test_epi8_mask(sv, sv);
    } else {
      const __m256i mv = _mm256_maskz_loadu_epi8(lanes, r.m + (int64_t)row * r.srcpitch);
      opaque = _mm256_test_epi8_mask(mv, mv);
    }
    _mm256_mask_storeu_epi8(d, lanes & opaque, sv);
  }
}

bool detect_masked_rows() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}
const bool have_masked_rows = detect_masked_rows();
#endif

// Transparent rows through a palette whose pixels are colours 0..15 (walkabout
// and battle sprites): blocks of 32 map through a 16-entry table shuffle. A
// block holding a larger value is mapped byte by byte through the whole table,
// so every pixel gets exactly map[s] wherever it lands.
#ifdef TW_MASKED_ROWS
__attribute__((target("avx2"))) void pick_rows_pal16(const Rows r, const uint8_t* map) {
  const __m128i table16 = _mm_loadu_si128((const __m128i*)map);
  const __m256i table = _mm256_broadcastsi128_si256(table16);
  const __m256i high = _mm256_set1_epi8((char)0xF0);
  const __m256i zero = _mm256_setzero_si256();
  for (int32_t row = 0; row < r.h; row++) {
    const uint8_t* s = r.s + (int64_t)row * r.srcpitch;
    const uint8_t* m = r.m + (int64_t)row * r.srcpitch;
    uint8_t* d = r.d + (int64_t)row * r.destpitch;
    int32_t x = 0;
    for (; x + 32 <= r.w; x += 32) {
      const __m256i sv = _mm256_loadu_si256((const __m256i*)(s + x));
      if (!_mm256_testz_si256(sv, high)) {
        for (int32_t k = x; k < x + 32; k++) d[k] = pick(m[k], map[s[k]], d[k]);
        continue;
      }
      const __m256i mv = m == s ? sv : _mm256_loadu_si256((const __m256i*)(m + x));
      const __m256i dv = _mm256_loadu_si256((const __m256i*)(d + x));
      const __m256i mapped = _mm256_shuffle_epi8(table, sv);
      const __m256i clear = _mm256_cmpeq_epi8(mv, zero);
      _mm256_storeu_si256((__m256i*)(d + x), _mm256_blendv_epi8(mapped, dv, clear));
    }
    for (; x < r.w; x++) d[x] = pick(m[x], map[s[x]], d[x]);
  }
}

bool detect_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool have_avx2 = detect_avx2();
#endif

// The mapped transparent rows: the table loop where it applies, else pixel by
// pixel (also where d shares bytes with s or m).
void pick_rows_mapped(const Rows r, const uint8_t* map) {
#ifdef TW_MASKED_ROWS
  if (have_avx2 && !rects_meet(r.d, r.destpitch, r.s, r.srcpitch, r.w, r.h) &&
      !rects_meet(r.d, r.destpitch, r.m, r.srcpitch, r.w, r.h)) {
    pick_rows_pal16(r, map);
    return;
  }
#endif
  pick_rows_bytes(r, map);
}

// Unmapped transparent rows; BY_VALUE when there is no mask. Inlined into its
// callers, the row loops kept out of line, so that a sprite draw reaches its
// row loop in one jump without saving registers on the way.
template <bool BY_VALUE>
__attribute__((always_inline)) inline void pick_rows(const Rows r) {
  if (rects_meet(r.d, r.destpitch, r.s, r.srcpitch, r.w, r.h) ||
      (!BY_VALUE && rects_meet(r.d, r.destpitch, r.m, r.srcpitch, r.w, r.h)))
    pick_rows_bytes(r, nullptr);
#ifdef TW_MASKED_ROWS
  else if (r.w <= 32 && have_masked_rows)
    pick_rows_masked<BY_VALUE>(r);
#endif
  else if (r.w > 32)
    pick_rows_long<BY_VALUE>(r);
  else if (r.w >= 16)
    pick_rows_pair<16, BY_VALUE>(r);
  else if (r.w >= 8)
    pick_rows_pair<8, BY_VALUE>(r);
  else if (r.w >= 4)
    pick_rows_pair<4, BY_VALUE>(r);
  else if (r.w >= 2)
    pick_rows_pair<2, BY_VALUE>(r);
  else
    pick_rows_pair<1, BY_VALUE>(r);
}

// Whole rows of both Frames that follow each other become one long row for the
// pixel loops (the same bytes in the same order). Not for memmove, which would
// differ from row-by-row copies where a Frame is drawn onto itself.
inline void join_whole_rows(Rows& r) {
  if (r.w == r.srcpitch && r.w == r.destpitch && (int64_t)r.w * r.h <= INT32_MAX) {
    r.w *= r.h;
    r.h = 1;
  }
}

// The unmapped rows of an unblended draw, shared by blittwk and blit8_rows.
__attribute__((always_inline)) inline void unmapped_rows(Rows r, bool trans) {
  if (!trans) {
    copy_rows(r);
    return;
  }
  join_whole_rows(r);
  if (r.m == r.s)
    pick_rows<true>(r);
  else
    pick_rows<false>(r);
}

// The blended path of blittwk, one blend mode.
template <int MODE>
void blend_rows(const uint8_t* sp, const uint8_t* mp, int32_t srcpitch, uint8_t* dp,
                int32_t destpitch, int32_t w, int32_t h, int32_t starty, const uint8_t* map,
                bool trans, uint32_t a) {
  const int32_t algorithm = blend_algorithm;
  const bool even_gap = ((srcpitch - w) & 1) == 0;
  int phase = 0;
  for (int32_t row = 0; row < h; row++) {
    const uint8_t* s = sp + (int64_t)row * srcpitch;
    const uint8_t* m = mp + (int64_t)row * srcpitch;
    uint8_t* d = dp + (int64_t)row * destpitch;
    const bool odd_row = ((starty + row) & 1) != 0;
    int32_t er = 0, eg = 0, eb = 0;
    for (int32_t x = 0; x < w; x++) {
      phase ^= 1;
      if (trans && m[x] == 0) continue;
      RGBcolor col = blend_rgb<MODE>(masterpal[d[x]], masterpal[map[s[x]]], a);
      if (algorithm == 2) {
        d[x] = nearcolor_cached(col);
        continue;
      }
      const int32_t r = std::clamp(col.r + er, 0, 255);
      const int32_t g = std::clamp(col.g + eg, 0, 255);
      const int32_t b = std::clamp(col.b + eb, 0, 255);
      col.r = (uint8_t)r;
      col.g = (uint8_t)g;
      col.b = (uint8_t)b;
      const uint8_t idx = nearcolor_cached(col);
      d[x] = idx;
      if (phase == 0) {
        int32_t k;
        if (algorithm == 1)
          k = 1;  // "Less dither"
        else
          k = (odd_row && ((w - 1 - x) & 1)) ? 3 : 2;
        const RGBcolor chosen = masterpal[idx];
        er = (r - chosen.r) * k / 4;
        eg = (g - chosen.g) * k / 4;
        eb = (b - chosen.b) * k / 4;
      } else {
        er = eg = eb = 0;
      }
    }
    if (even_gap) phase ^= 1;
  }
}

}  // namespace

void blittwk(const Frame* spr, Frame* destspr, const Palette16* pal, int32_t startoffset,
             int32_t startx, int32_t starty, int32_t endx, int32_t endy, bool trans,
             const DrawOptions* opts) {
  if (!opts) {
    report_error(errShowBug, nullptr, 0, "blittwk: opts not optional!");
    return;
  }
  if (!spr || !destspr) return;
  if (frame_is_32bit(spr) || frame_is_32bit(destspr)) {
    report_error(errShowBug, nullptr, 0, "blittwk[scaled]: 32bit sprite!");
    return;
  }
  const Pixels8 src = frame_pixels(spr);
  const Pixels8 dst = frame_pixels(destspr);
  if (!src.image || !dst.image) return;
  const int32_t w = endx - startx + 1;
  const int32_t h = endy - starty + 1;
  if (w <= 0 || h <= 0) return;

  const uint8_t* srcmask = src.mask ? src.mask : src.image;
  const uint8_t* sp = src.image + startoffset;
  const uint8_t* mp = srcmask + startoffset;
  uint8_t* dp = dst.image + (int64_t)starty * dst.pitch + startx;

  if (!opts->blend || (opts->opacity >= 1 && opts->blend_mode == 0)) {
    Rows rows{sp, mp, src.pitch, dp, dst.pitch, w, h};
    if (!pal) {
      unmapped_rows(rows, trans);
    } else {
      join_whole_rows(rows);
      if (trans)
        pick_rows_mapped(rows, pal->col);
      else
        rows_mapped(rows, pal->col);
    }
  } else {
    // Opacity above 1 is bounded to 1; below 1/256 (or NaN) nothing is drawn.
    const double opacity = std::isnan(opts->opacity) ? 0.0 : std::min<double>(opts->opacity, 1.0);
    const int32_t a = (int32_t)std::trunc(opacity * 256);
    if (a >= 1) {
      uint8_t map[256];
      for (int i = 0; i < 256; i++) map[i] = pal ? pal->col[i] : (uint8_t)i;
      if (opts->blend_mode == 0)
        blend_rows<0>(sp, mp, src.pitch, dp, dst.pitch, w, h, starty, map, trans, a);
      else if (opts->blend_mode == 1)
        blend_rows<1>(sp, mp, src.pitch, dp, dst.pitch, w, h, starty, map, trans, a);
      else
        blend_rows<2>(sp, mp, src.pitch, dp, dst.pitch, w, h, starty, map, trans, a);
    }
  }

  if (opts->write_mask && dst.mask)
    copy_mask_rows(mp, src.pitch, dst.mask + (int64_t)starty * dst.pitch + startx, dst.pitch, w, h);
}

void blit8_rows(const uint8_t* s, const uint8_t* m, int32_t srcpitch, uint8_t* d,
                int32_t destpitch, int32_t w, int32_t h) {
  unmapped_rows(Rows{s, m, srcpitch, d, destpitch, w, h}, m != nullptr);
}

void blittwkscaled(const Frame* spr, Frame* destspr, const Palette16* pal, int32_t x, int32_t y,
                   int32_t startx, int32_t starty, int32_t endx, int32_t endy, bool trans,
                   const DrawOptions* opts) {
  if (!opts) {
    report_error(errShowBug, nullptr, 0, "blittwkscaled: opts not optional!");
    return;
  }
  if (!spr || !destspr) return;
  if (frame_is_32bit(spr) || frame_is_32bit(destspr)) {
    report_error(errShowBug, nullptr, 0, "blittwk[scaled]: 32bit sprite!");
    return;
  }
  const int32_t scale = opts->scale;
  if (scale < 1) {
    report_error(errShowBug, nullptr, 0, "blittwkscaled: bad scale %d", scale);
    return;
  }
  if (endx < startx || endy < starty) return;
  const Pixels8 src = frame_pixels(spr);
  const Pixels8 dst = frame_pixels(destspr);
  if (!src.image || !dst.image) return;
  const uint8_t* srcmask = src.mask ? src.mask : src.image;
  const bool copymask = opts->write_mask && dst.mask;
  uint8_t map[256];
  for (int i = 0; i < 256; i++) map[i] = pal ? pal->col[i] : (uint8_t)i;

  const int32_t w = endx - startx + 1;
  const int32_t sx0 = (startx - x) / scale, sub0 = (startx - x) % scale;
  for (int32_t r = starty; r <= endy; r++) {
    const int64_t srow = (int64_t)((r - y) / scale) * src.pitch + sx0;
    const uint8_t* s = src.image + srow;
    const uint8_t* m = srcmask + srow;
    uint8_t* d = dst.image + (int64_t)r * dst.pitch + startx;
    uint8_t* dm = copymask ? dst.mask + (int64_t)r * dst.pitch + startx : nullptr;
    int32_t sx = 0, sub = sub0;
    for (int32_t c = 0; c < w; c++) {
      if (!trans || m[sx]) d[c] = map[s[sx]];
      if (dm) dm[c] = m[sx];
      if (++sub == scale) {
        sub = 0;
        sx++;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Smooth zoom

namespace {

// Each source pixel becomes a zoom x zoom block of conv(pixel).
template <typename SrcT, typename DstT, typename Conv>
void replicate(const SrcT* src, DstT* dest, int32_t width, int32_t height, int32_t dest_pitch,
               int32_t zoom, Conv conv) {
  const int64_t outw = (int64_t)width * zoom;
  for (int32_t y = 0; y < height; y++) {
    DstT* row = dest + (int64_t)y * zoom * dest_pitch;
    const SrcT* s = src + (int64_t)y * width;
    DstT* d = row;
    for (int32_t x = 0; x < width; x++) {
      const DstT v = conv(s[x]);
      for (int32_t i = 0; i < zoom; i++) *d++ = v;
    }
    for (int32_t i = 1; i < zoom; i++)
      memcpy(row + (int64_t)i * dest_pitch, row, outw * sizeof(DstT));
  }
}

template <typename T>
inline bool same(const T& a, const T& b) {
  if constexpr (sizeof(T) == 4)
    return a.col == b.col;
  else
    return a == b;
}

// The diagonal smoothing pass in place over a W x H image: rows firstrow,
// firstrow + rowstep, ... below H - 1; columns 1 to W - 2.
template <typename T>
void smooth_pass(T* img, int64_t W, int64_t H, int32_t pitch, int32_t firstrow, int32_t rowstep) {
  for (int64_t y = firstrow; y < H - 1; y += rowstep) {
    T* above = img + (y - 1) * pitch;
    T* mid = img + y * pitch;
    T* below = img + (y + 1) * pitch;
    for (int64_t x = 1; x < W - 1; x++) {
      if (same(above[x + 1], below[x - 1]))
        mid[x] = above[x + 1];
      else if (same(above[x - 1], below[x + 1]))
        mid[x] = above[x - 1];
    }
  }
}

void zoom8_kernel(const uint8_t* src, uint8_t* dest, int32_t width, int32_t height,
                  int32_t dest_pitch, int32_t zoom, int32_t smooth) {
  if (zoom < 1 || width <= 0 || height <= 0) return;
  if (zoom == 1) {
    for (int32_t y = 0; y < height; y++)
      memmove(dest + (int64_t)y * dest_pitch, src + (int64_t)y * width, width);
    return;
  }
  replicate(src, dest, width, height, dest_pitch, zoom, [](uint8_t v) { return v; });
  if (smooth == 1) {
    if (zoom == 3)
      smooth_pass(dest, (int64_t)width * zoom, (int64_t)height * zoom, dest_pitch, 1, 1);
    else
      smooth_pass(dest, (int64_t)width * zoom, (int64_t)height * zoom, dest_pitch, zoom - 1, zoom);
  }
}

void smooth32_rows(RGBcolor* dest, int32_t width, int32_t height, int32_t dest_pitch, int32_t zoom) {
  smooth_pass(dest, (int64_t)width * zoom, (int64_t)height * zoom, dest_pitch, 1, zoom == 2 ? 2 : 1);
}

void zoom8_to_32_kernel(const uint8_t* src, RGBcolor* dest, int32_t width, int32_t height,
                        int32_t dest_pitch, int32_t zoom, int32_t smooth, const RGBcolor* palette) {
  if (zoom < 1 || width <= 0 || height <= 0 || !palette) return;
  replicate(src, dest, width, height, dest_pitch, zoom, [palette](uint8_t v) { return palette[v]; });
  if (smooth == 1 && zoom > 1) smooth32_rows(dest, width, height, dest_pitch, zoom);
}

void zoom32_kernel(const RGBcolor* src, RGBcolor* dest, int32_t width, int32_t height,
                   int32_t dest_pitch, int32_t zoom, int32_t smooth) {
  if (zoom < 1 || width <= 0 || height <= 0) return;
  replicate(src, dest, width, height, dest_pitch, zoom, [](RGBcolor v) { return v; });
  if (smooth == 1 && zoom > 1) smooth32_rows(dest, width, height, dest_pitch, zoom);
}

}  // namespace

void smoothzoom_8(const uint8_t* src, uint8_t* dest, int32_t width, int32_t height,
                  int32_t dest_pitch, int32_t zoom, int32_t smooth, const RGBcolor* palette) {
  if (multismoothblit(8, 8, src, dest, width, height, dest_pitch, zoom, &smooth, palette)) return;
  zoom8_kernel(src, dest, width, height, dest_pitch, zoom, smooth);
}

void smoothzoom_8_to_32(const uint8_t* src, RGBcolor* dest, int32_t width, int32_t height,
                        int32_t dest_pitch, int32_t zoom, int32_t smooth,
                        const RGBcolor* palette) {
  if (multismoothblit(8, 32, src, dest, width, height, dest_pitch, zoom, &smooth, palette)) return;
  zoom8_to_32_kernel(src, dest, width, height, dest_pitch, zoom, smooth, palette);
}

void smoothzoom_32(const RGBcolor* src, RGBcolor* dest, int32_t width, int32_t height,
                   int32_t dest_pitch, int32_t zoom, int32_t smooth, const RGBcolor* palette) {
  if (multismoothblit(32, 32, src, dest, width, height, dest_pitch, zoom, &smooth, palette)) return;
  zoom32_kernel(src, dest, width, height, dest_pitch, zoom, smooth);
}

int multismoothblit(int srcbitdepth, int destbitdepth, const void* src, void* dest,
                    int32_t width, int32_t height, int32_t dest_pitch, int32_t zoom,
                    const int32_t* smooth, const RGBcolor* palette) {
  if (zoom < 4 || !smooth || *smooth == 0) return 0;
  // Passes: the first one or two (zoom factors), then the last.
  int32_t first = 0, second = 0, last = 0;
  bool last_smooth = true;
  switch (zoom) {
    case 4: first = 2; last = 2; break;
    case 6: first = 3; last = 2; break;
    case 9: first = 3; last = 3; break;
    case 8: first = 2; second = 2; last = 2; break;
    case 12: first = 2; second = 3; last = 2; break;
    case 16: first = 2; second = 2; last = 4; last_smooth = false; break;
    default: return 0;
  }
  if (srcbitdepth == 32) {
    if (destbitdepth != 32) {
      debugc(errFatalBug, "multismoothblit: assertion failed: destbitdepth == 32");
      return 0;
    }
  } else if (srcbitdepth != 8) {
    debugc(errFatalBug, "multismoothblit: assertion failed: srcbitdepth == 8");
    return 0;
  } else if (destbitdepth != 8 && destbitdepth != 32) {
    debugc(errFatalBug, "multismoothblit: assertion failed: destbitdepth == 8 || destbitdepth == 32");
    return 0;
  }
  if (width <= 0 || height <= 0) return 1;

  const int32_t n = second ? first * second : first;  // factor reached before the last pass
  const size_t pixelsize = srcbitdepth == 32 ? 4 : 1;
  void* scratch = malloc((size_t)width * n * (size_t)height * n * pixelsize);
  if (!scratch) {
    report_error(errFatalError, nullptr, 0, "multismoothblit: malloc failed");
    return 0;
  }
  const int32_t w1 = width * first, h1 = height * first;
  if (srcbitdepth == 8) {
    const uint8_t* s8 = (const uint8_t*)src;
    uint8_t* scr = (uint8_t*)scratch;
    if (second) {
      // The destination, larger than every intermediate, holds the first pass.
      uint8_t* tmp = (uint8_t*)dest;
      zoom8_kernel(s8, tmp, width, height, w1, first, 1);
      zoom8_kernel(tmp, scr, w1, h1, w1 * second, second, 1);
    } else {
      zoom8_kernel(s8, scr, width, height, w1, first, 1);
    }
    const int32_t sw = width * n, sh = height * n;
    if (destbitdepth == 8)
      zoom8_kernel(scr, (uint8_t*)dest, sw, sh, dest_pitch, last, last_smooth);
    else
      zoom8_to_32_kernel(scr, (RGBcolor*)dest, sw, sh, dest_pitch, last, last_smooth, palette);
  } else {
    const RGBcolor* s32 = (const RGBcolor*)src;
    RGBcolor* scr = (RGBcolor*)scratch;
    if (second) {
      RGBcolor* tmp = (RGBcolor*)dest;
      zoom32_kernel(s32, tmp, width, height, w1, first, 1);
      zoom32_kernel(tmp, scr, w1, h1, w1 * second, second, 1);
    } else {
      zoom32_kernel(s32, scr, width, height, w1, first, 1);
    }
    zoom32_kernel(scr, (RGBcolor*)dest, width * n, height * n, dest_pitch, last, last_smooth);
  }
  free(scratch);
  return 1;
}
