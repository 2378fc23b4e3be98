/*
 * Produces the steps by which a sprite vanishes over tlength ticks, either as a new Frame or drawn
 * straight onto a destination. FRAME_DISSOLVED duplicates the sprite with a mask, wraps the copy's
 * pixels in Work and lets the helper for the style move or erase them. FRAME_DRAW_DISSOLVED
 * renders styles 12 to 17 itself through opacity, palette and zoom, and passes other styles to
 * FRAME_DISSOLVED. No progress is kept between calls: each step is computed afresh from the
 * sprite, t and tlength, with random draws added in vapourise.
 */
#include "gfx/dissolve.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/rotozoom.h"
#include "os/debug.h"
#include "util/report.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
inline int32_t nearest(double v) { return (int32_t)std::lrint(v); }

// The work copy's pixels: image and mask share the pitch.
struct Work {
  uint8_t* image;
  uint8_t* mask;
  int32_t w, h, pitch;
  uint8_t& px(int32_t x, int32_t y) { return image[(int64_t)y * pitch + x]; }
  uint8_t& mk(int32_t x, int32_t y) { return mask[(int64_t)y * pitch + x]; }
  // Clears the mask byte alone; the colour stays in image, so melt can still read it after
  // erasing.
  void erase(int32_t x, int32_t y) { mk(x, y) = 0; }
  void erase_row(int32_t y) { std::memset(mask + (int64_t)y * pitch, 0, w); }
  void copy_row(int32_t from, int32_t to) {
    std::memcpy(image + (int64_t)to * pitch, image + (int64_t)from * pitch, w);
    std::memcpy(mask + (int64_t)to * pitch, mask + (int64_t)from * pitch, w);
  }
};

// The seed depends on width and T but not on t, so each pixel draws the same number at every step
// and, once erased, stays erased as the threshold grows. The draw has 20 bits; with T = 10, t = 5
// the threshold is about 551882 of 1048576, and at t = T it exceeds the largest draw, erasing
// everything.
void random_scatter(Work& k, int32_t T, int32_t t) {
  uint32_t seed = (uint32_t)k.w * (uint32_t)T;
  const uint32_t threshold = (uint32_t)(int64_t)std::nearbyint(t * 1048576.0 / (T - 0.5));
  for (int32_t y = 0; y < k.h; y++)
    for (int32_t x = 0; x < k.w; x++) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 12) < threshold) k.erase(x, y);
    }
}

// Works on a checkerboard: the first half of the time erases the even cells from the top down, the
// second half the odd ones. n counts visited cells of both colours, hence the factor 2: at t = T /
// 2 it equals the whole area.
void crossfade(Work& k, int32_t T, int32_t t) {
  const double area = (double)k.w * k.h;
  int64_t n;
  int32_t parity;
  if (t <= T / 2.0) {
    n = (int64_t)std::nearbyint(2 * area * t / T);
    parity = 0;
  } else {
    for (int32_t y = 0; y < k.h; y++)
      for (int32_t x = 0; x < k.w; x++)
        if ((x + y) % 2 == 0) k.erase(x, y);
    n = (int64_t)std::nearbyint(2 * (t - T / 2.0) * area / T);
    parity = 1;
  }
  int64_t visited = 0;
  for (int32_t y = 0; y < k.h; y++)
    for (int32_t x = 0; x < k.w; x++) {
      if ((x + y) % 2 == parity) k.erase(x, y);
      if (++visited >= n) return;
    }
}

void diagonal_vanish(Work& k, int32_t T, int32_t t) {
  const int32_t D = nearest(2.0 * k.w * t / T);
  for (int32_t y = 0; y < k.h; y++)
    for (int32_t x = 0; x < k.w; x++)
      if ((int64_t)x + y <= D) k.erase(x, y);
}

void sink(Work& k, int32_t T, int32_t t) {
  const int32_t S = nearest((double)k.h * t / T);
  // Bottom row first, so row y - S is still unmodified when it is copied down.
  for (int32_t y = k.h - 1; y >= 0; y--) {
    if (y >= S)
      k.copy_row(y - S, y);
    else
      k.erase_row(y);
  }
}

void squash(Work& k, double f) {
  for (int32_t y = k.h - 1; y >= 0; y--) {
    // Rows close up towards the bottom: with h = 100 and f = 0.5, row 0 lands on 50 and row 98 on
    // 99. Going upwards means a target row has already been moved, and where several rows share a
    // target the topmost wins.
    const int32_t y2 = std::clamp(nearest(f * k.h + (1 - f) * y), 0, k.h - 1);
    if (y2 > y) {
      k.copy_row(y, y2);
      k.erase_row(y);
    }
  }
}

void melt(Work& k, double f) {
  std::vector<int32_t> speed(k.h);
  // Speeds are in 1/256 row, at most 256. Near 256 a column keeps its spacing; as f grows they
  // fall, reaching 0 at f = 1, where each column piles up on the bottom row.
  for (int32_t y = 0; y < k.h; y++)
    speed[y] = nearest(256 * std::exp(-std::exp(6.0 * y / k.h + 10 * f - 8)));
  std::vector<int32_t> offs(k.w, 0);
  for (int32_t y = k.h - 1; y >= 0; y--) {
    for (int32_t x = 0; x < k.w; x++) {
      // An offset never passes the rows already processed, so d stays in y..h-1.
      const int32_t lift = std::clamp(offs[x] >> 8, 0, k.h - 1);
      const int32_t d = k.h - 1 - lift;
      const uint8_t m = k.mk(x, y);
      // Erase before writing: d may equal y, and the saved mask byte must then survive.
      k.erase(x, y);
      k.px(x, d) = k.px(x, y);
      k.mk(x, d) = m;
      offs[x] += m == 0 ? speed[y] : speed[lift];
    }
    // Evens out neighbouring columns so the melt flows together. One column in three is adjusted
    // per row, the phase shifting with y, so no neighbour read here was changed in the same pass.
    for (int32_t x = y % 3; x < k.w; x += 3) {
      const int32_t left = x > 0 ? offs[x - 1] : offs[0];
      const int32_t right = x < k.w - 1 ? offs[x + 1] : offs[k.w - 1];
      offs[x] = left / 4 + right / 4 + offs[x] / 2;
    }
  }
}

// In each column, rows 0 to V vanish except a strip of n pixels ending at V, which is raised by
// lift rows. With V = 20, n = 4, lift = 3, rows 14 to 17 take rows 17 to 20 and the rest down to
// 20 is erased. Since s is never above y, copying downwards reads pixels not yet overwritten.
void vapourise(Work& k, int32_t T, double f) {
  const int32_t V = nearest(f * (k.h - 1));
  const int32_t R = std::max(nearest((double)k.h / T), 1);
  for (int32_t x = 0; x < k.w; x++) {
    int32_t n = RANDINT(R + 5);
    int32_t lift = -2;
    for (int32_t i = 0; i < 10000 && RANDO() >= 0.3; i++) lift++;
    lift = std::max(lift, 0);
    const int32_t start = std::max(V - lift - n + 1, 0);
    int32_t s = std::max(V - n + 1, 0);
    for (int32_t y = 0; y <= V && y < k.h; y++) {
      if (n == 0 || y < start) {
        k.erase(x, y);
      } else {
        k.px(x, y) = k.px(x, s);
        k.mk(x, y) = k.mk(x, s);
        s++;
        n--;
      }
    }
  }
}

// Erases the rows above a falling front P and smears the front's colours upwards as streaks. With
// P = 51, rows 0 to 49 go, then an opaque pixel in row 51 fills rows 41 to 51 and one in row 50
// fills rows 30 to 40. Both colours are fetched first because the first streak overwrites row P -
// 1.
void phase_out(Work& k, double f) {
  const int32_t P = nearest(f * (k.h - 2) + 1);
  for (int32_t y = 0; y <= P - 2 && y < k.h; y++) k.erase_row(y);
  const auto opaque_at = [&](int32_t x, int32_t y, uint8_t& c) {
    if (y < 0 || y >= k.h || !k.mk(x, y)) return false;
    c = k.px(x, y);
    return true;
  };
  for (int32_t x = 0; x < k.w; x++) {
    uint8_t c1 = 0, c2 = 0;
    const bool has1 = opaque_at(x, P, c1);
    const bool has2 = opaque_at(x, P - 1, c2);
    if (!has1) continue;
    const int32_t low = std::max(P - 10, 0);
    for (int32_t y = P; y >= low; y--) {
      k.px(x, y) = c1;
      k.mk(x, y) = 1;
    }
    if (!has2) continue;
    for (int32_t y = low - 1; y >= low - 11 && y >= 0; y--) {
      k.px(x, y) = c2;
      k.mk(x, y) = 1;
    }
  }
}

// Squeeze (rows unmoved), Shrink and Shrink to Center: every source pixel
// moved into the cleared copy, columns left to right.
void squeeze(Work& k, const Frame* spr, double f, int32_t style) {
  // Without a mask the image doubles as one, so value 0 counts as transparent.
  const uint8_t* smask = spr->mask ? spr->mask : spr->image;
  std::vector<int32_t> row(k.h);
  for (int32_t y = 0; y < k.h; y++) {
    if (style == 8)
      row[y] = y;
    else if (style == 9)
      row[y] = nearest((1 - f) * y + f * (k.h - 1));
    else
      row[y] = nearest((1 - f) * y + f * (k.h - 1) * 0.5);
  }
  for (int32_t x = 0; x < k.w; x++) {
    // Columns close in on the centre: for w = 101 and f = 0.5 they span 25 to 75. Where several
    // share a target the rightmost wins, its transparency included.
    const int32_t cx = nearest((1 - f) * x + f * (k.w - 1) * 0.5);
    for (int32_t y = 0; y < k.h; y++) {
      const int64_t at = (int64_t)y * spr->pitch + x;
      k.px(cx, row[y]) = spr->image[at];
      k.mk(cx, row[y]) = smask[at];
    }
  }
}

// Replays the flicker from step 0, so the answer depends on T and t alone. The accumulator gains
// more each step while its limit drops from 60 to 25; passing the limit blanks acc / limit steps,
// which the loop jumps over. With T = 10, step 4 is blank, 5 shows, 6 and 7 are blank, 8 shows.
bool flicker_blank(int32_t T, int32_t t) {
  int64_t acc = 0;
  for (int64_t i = 0; i <= t; i++) {
    const int32_t limit = nearest(60 - 35.0 * i / T);
    acc += nearest(60.0 * i / T);
    if (acc > limit) {
      i += acc / limit;
      if (i > t) return true;
      acc %= 100;
    }
  }
  return false;
}

void draw_zoomed(Frame* spr, const Palette16* pal, double zx, double zy, int32_t x, int32_t y,
                 double xfrac, double yfrac, bool trans, Frame* dest, const DrawOptions& opts) {
  Frame* zoomed = FRAME_ROTOZOOM(spr, pal, 0, zx, zy, 0);
  if (!zoomed) return;
  const int32_t zx0 = nearest((spr->w - zoomed->w) * xfrac + x);
  const int32_t zy0 = nearest((spr->h - zoomed->h) * yfrac + y);
  FRAME_DRAW(zoomed, pal, zx0, zy0, trans, dest, opts);
  FRAME_UNLOAD(&zoomed);
}

}  // namespace

Frame* FRAME_DISSOLVED(Frame* spr, int32_t tlength, int32_t t, int32_t style) {
  if (!spr) return nullptr;
  if (!spr->image) {
    debugc(errError, "FRAME_DISSOLVED:  NULL Frame.image");
    return nullptr;
  }
  const int32_t T = tlength;
  // Past this test and the next, 1 <= t <= T holds, so the helpers can divide by T. The returned
  // Frame belongs to the caller, who unloads it.
  if (t > T) return FRAME_DUPLICATE(spr, true);
  if (t < 1) return FRAME_DUPLICATE(spr);
  // These styles scatter source pixels into an empty copy; the others edit a full one in place.
  const bool cleared = style == 8 || style == 9 || style == 11;
  Frame* cp = FRAME_DUPLICATE(spr, cleared, true);
  if (!cp || !cp->mask) {
    FRAME_UNLOAD(&cp);
    return nullptr;
  }
  Work k{cp->image, cp->mask, cp->w, cp->h, cp->pitch};
  const double f = (double)t / T;
  switch (style) {
    case 0: random_scatter(k, T, t); break;
    case 1: crossfade(k, T, t); break;
    case 2: diagonal_vanish(k, T, t); break;
    case 3: sink(k, T, t); break;
    case 4: squash(k, f); break;
    case 5: melt(k, f); break;
    case 6: vapourise(k, T, f); break;
    case 7: phase_out(k, f); break;
    case 8:
    case 9:
    case 11: squeeze(k, spr, f, style); break;
    case 10:
      if (flicker_blank(T, t)) FRAME_CLEAR(cp);
      break;
    default: DEBUG("frame_dissolved: unsupported effect " + std::to_string(style)); break;
  }
  return cp;
}

void FRAME_DRAW_DISSOLVED(Frame* spr, const Palette16* pal, int32_t x, int32_t y, bool trans,
                          Frame* dest, const DrawOptions& opts, int32_t tlength, int32_t t,
                          int32_t style) {
  if (!spr) return;
  const int32_t T = tlength;
  if (t > T) return;
  if (t < 1) {
    FRAME_DRAW(spr, pal, x, y, trans, dest, opts);
    return;
  }
  // The fading styles need blending even if the caller asked for none, so they get their own
  // options; the caller's opacity, when blending, becomes the factor base.
  DrawOptions local(opts.scale);
  local.write_mask = opts.write_mask;
  local.blend = 1;
  local.blend_mode = blendModeNormal;
  double base = 1;
  if (opts.blend) {
    base = opts.opacity;
    local.blend_mode = opts.blend_mode;
  }
  const double f = (double)t / T;
  switch (style) {
    case 12:
      local.opacity = (float)((1 - f) * base);
      FRAME_DRAW(spr, pal, x, y, trans, dest, local);
      break;
    case 13: {
      // g runs from 1 to -1. The normal draw fades out by mid-time while an additive one peaks
      // there, then fades too: with T = 20, t = 5 draws both at 0.5, t = 10 the additive one at 1,
      // t = 15 at 0.5, each times base.
      const double g = 1 - t / (T / 2.0);
      if (g > 0) {
        local.opacity = (float)(g * base);
        FRAME_DRAW(spr, pal, x, y, trans, dest, local);
      }
      local.blend_mode = blendModeAdd;
      local.opacity = (float)((1 - std::fabs(g)) * base);
      FRAME_DRAW(spr, pal, x, y, trans, dest, local);
      break;
    }
    case 14: {
      if (!pal) {
        debugc(errError, "FRAME_DRAW_DISSOLVED: Fade through white needs palette");
        return;
      }
      // Mixing changes the palette in place, so it is done on a duplicate, released after the
      // draw.
      Palette16* white = PALETTE16_DUPLICATE(pal);
      if (!white) return;
      RGBcolor towards;
      towards.col = local.blend_mode == blendModeMultiply ? 0xFF000000u : 0xFFFFFFFFu;
      PALETTE16_MIX_N_MATCH(white, towards, std::min(1.0, 2 * f), 0);
      // The colour change finishes at f = 0.5 and opacity falls only from there: f = 0.75 gives
      // 0.5 times base.
      local.opacity = (float)(std::min(std::max(2 - 2 * f, 0.0), 1.0) * base);
      FRAME_DRAW(spr, white, x, y, trans, dest, local);
      PALETTE16_UNLOAD(&white);
      break;
    }
    case 15: {
      const double z = std::sqrt(f) * 0.6 + 1;
      local.opacity = (float)((1 - f) * (1 - f) * base);
      draw_zoomed(spr, pal, z, z, x, y, 0.5, 0.75, trans, dest, local);
      break;
    }
    case 16: {
      // Bottom aligned: y + h - zoomed height.
      local.opacity = (float)((1 - f) * base);
      draw_zoomed(spr, pal, 1, f * f * 1.2 + 1, x, y, 0, 1, trans, dest, local);
      break;
    }
    case 17:
      // Narrows to nothing while doubling in height, without fading, so the caller's options apply
      // unchanged.
      draw_zoomed(spr, pal, (1 - f) * (1 - f), 1 + f * f, x, y, 0.5, 1.25, trans, dest, opts);
      break;
    default: {
      Frame* dissolved = FRAME_DISSOLVED(spr, T, t, style);
      if (dissolved) FRAME_DRAW(dissolved, pal, x, y, trans, dest, opts);
      FRAME_UNLOAD(&dissolved);
      break;
    }
  }
}

// Suggests a tlength proportional to size, rounded by nearest: size 50 in style 12 gives 12. Style
// 17 takes 9 whatever the size.
int32_t DEFAULT_DISSOLVE_TIME(int32_t style, int32_t size) {
  double divisor;
  switch (style) {
    case 4: case 6: case 7: case 8: case 9: case 11: case 15: case 16: divisor = 5; break;
    case 12: divisor = 4; break;
    case 13: case 14: divisor = 3; break;
    case 17: return 9;
    default: divisor = 2; break;
  }
  return nearest(size / divisor);
}
