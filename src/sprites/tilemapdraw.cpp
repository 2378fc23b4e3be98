/*
 * Decides which tile each map position shows and paints the visible part of a layer from a
 * vertical tile strip. For each position, DRAWMAP asks CALCBLOCK for the stored tile, passes it
 * through TRANSLATE_ANIMATED_TILE and skips results outside the strip. The edge tile and the
 * animation offsets are shared globals, so they must be set before drawing. The page version draws
 * through a view of the page and puts the global clip state back afterwards.
 */
#include "sprites/tilemapdraw.h"

#include <string>

#include "gfx/allmodex.h"
#include "gfx/blit.h"
#include "gfx/frame.h"
#include "os/debug.h"

int32_t outside_tile = 0;
int32_t tile_anim_offset[2] = {0, 0};

namespace {

// C++ remainders take the sign of the dividend, so negative ones are moved up: -1 with n = 10
// gives 9. n must be positive.
int32_t floor_mod(int64_t v, int64_t n) {
  const int64_t r = v % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Rounds towards minus infinity, where plain division would put pixels -19..-1 into tile 0: -1 and
// -20 give -1, -21 gives -2. Widening to 64 bits lets the lowest int32 value be negated.
int32_t floor_div20(int32_t v) { return v >= 0 ? v / kTileSize : -((-int64_t{v} + 19) / kTileSize); }

bool inside(const TileMap& tmap, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < tmap.wide && y < tmap.high;
}

// A plain draw needs no palette, blending, mask copy or scaling: its rows are
// copied (or copied where non-zero) straight from the strip.
bool plain_draw(const Frame* strip, const Frame* dest, const Palette16* pal,
                const DrawOptions& opts) {
  return strip->image && dest->image && !pal && opts.scale == 1 && !opts.write_mask && !opts.blend;
}

// offset + step in 32 bits, wrapping as the game's integers do (an offset that
// a pattern keeps stepping can run past the top and turn negative).
int32_t wrapping_sum(int32_t offset, int32_t step) {
  return static_cast<int32_t>(static_cast<uint32_t>(offset) + static_cast<uint32_t>(step));
}

}  // namespace

void reset_tilemap_drawing() {
  outside_tile = 0;
  tile_anim_offset[0] = tile_anim_offset[1] = 0;
}

void SETOUTSIDE(int32_t tile) { outside_tile = tile; }

void SETANIM(int32_t pattern_a, int32_t pattern_b) {
  tile_anim_offset[0] = pattern_a;
  tile_anim_offset[1] = pattern_b;
}

bool tilemap_has_tiles(const TileMap& tmap) {
  return tmap.wide >= 1 && tmap.high >= 1 &&
         tmap.data.size() >= static_cast<uint64_t>(tmap.wide) * static_cast<uint64_t>(tmap.high);
}

// Wrapping applies to every layer, but the edge tile appears only on layer 0 and not in overhead
// mode 2, so upper layers add nothing beyond the map.
int32_t CALCBLOCK(const TileMap& tmap, int32_t x, int32_t y, int32_t overheadmode,
                  const TileMap* pass) {
  if (!tilemap_has_tiles(tmap)) return -1;
  if (outside_tile == -1) {
    x = floor_mod(x, tmap.wide);
    y = floor_mod(y, tmap.high);
  } else if (!inside(tmap, x, y)) {
    return tmap.layernum == 0 && (overheadmode == 0 || overheadmode == 1) ? outside_tile : -1;
  }
  const int32_t t = tmap.data[static_cast<size_t>(y) * tmap.wide + x];
  // Tile 0 means empty on upper layers; on layer 0 it is an ordinary tile.
  if (t == 0 && tmap.layernum > 0) return -1;
  if (overheadmode > 0) {
    if (!pass) {
      showbug("calcblock: overheadmode but passmap ptr is NULL");
      return -1;
    }
    // A pass map may be smaller than the layer. Positions it doesn't cover count as not overhead:
    // drawn in mode 1, left out in mode 2.
    if (!inside(*pass, x, y) || !tilemap_has_tiles(*pass)) return overheadmode == 2 ? -1 : t;
    const bool over = (pass->data[static_cast<size_t>(y) * pass->wide + x] & 128) != 0;
    if (overheadmode == 1 ? over : !over) return -1;
  }
  return t;
}

// Subtracting 48 makes pattern B's first tile 160, which vanishes in the remainder, so 208 shows
// the offset itself. With offset B at 48, tile 210 gives (48 + 162) % 160 = 50. The -1 of
// CALCBLOCK passes through unchanged.
int32_t TRANSLATE_ANIMATED_TILE(int32_t tile) {
  if (tile >= 208) return wrapping_sum(tile_anim_offset[1], tile - 48) % 160;
  if (tile >= 160) return wrapping_sum(tile_anim_offset[0], tile) % 160;
  return tile;
}

// Unlike CALCBLOCK, this neither wraps nor uses outside_tile.
int32_t READBLOCK(const TileMap& tmap, int32_t x, int32_t y, int32_t defaultval) {
  if (inside(tmap, x, y) && tilemap_has_tiles(tmap))
    return tmap.data[static_cast<size_t>(y) * tmap.wide + x];
  if (defaultval != kReadBlockNoDefault) return defaultval;
  const std::string msg = "illegal readblock call " + std::to_string(x) + " " + std::to_string(y);
  ONETIME_DEBUG(errShowBug, msg.c_str());
  return 0;
}

void WRITEBLOCK(TileMap& tmap, int32_t x, int32_t y, int32_t value) {
  if (inside(tmap, x, y) && tilemap_has_tiles(tmap)) {
    // The cast keeps the low byte, so 300 is stored as 44.
    tmap.data[static_cast<size_t>(y) * tmap.wide + x] = static_cast<uint8_t>(value);
    return;
  }
  const std::string msg = "illegal writeblock call " + std::to_string(x) + " " + std::to_string(y) +
                          " " + std::to_string(value);
  ONETIME_DEBUG(errShowBug, msg.c_str());
}

void DRAWMAP(const TileMap& tmap, int32_t x, int32_t y, Frame* tilestrip, Frame* dest, bool trans,
             int32_t overheadmode, const TileMap* pass, const Palette16* pal,
             const DrawOptions& opts) {
  if (!tilestrip || !dest || !tilemap_has_tiles(tmap)) return;
  if (overheadmode > 0 && !pass) {
    // Every tile would be refused the same way.
    showbug("calcblock: overheadmode but passmap ptr is NULL");
    return;
  }
  const ClipState clip = GET_CLIPRECT(dest);
  // Floor division keeps both offsets in 0..19 for negative positions too. For x = -5, tx is -1
  // and xoff is 15, so map column 0 starts at dest pixel 5.
  const int32_t ty = floor_div20(y), tx = floor_div20(x);
  const int32_t yoff = y - ty * kTileSize, xoff = x - tx * kTileSize;
  const int32_t ntiles = tilestrip->h / kTileSize;
  const bool plain = plain_draw(tilestrip, dest, pal, opts);

  // Only tiles that reach the clip rectangle are visited; the others would be
  // clipped away whole.
  const int32_t right = std::min(clip.right, dest->w - 1);
  const int32_t bottom = std::min(clip.bottom, dest->h - 1);
  const int32_t left = std::max(clip.left, 0), top = std::max(clip.top, 0);
  if (right < left || bottom < top) return;
  // Plain division rounds down correctly here because the clip edges and the offsets are not
  // negative by now. With a 320-pixel width and xoff 15, columns 0 to (319 + 15) / 20 = 16 are
  // visited.
  const int32_t firstrow = (top + yoff) / kTileSize, lastrow = (bottom + yoff) / kTileSize;
  const int32_t firstcol = (left + xoff) / kTileSize, lastcol = (right + xoff) / kTileSize;

  // One Frame record on the stack serves for each tile, with just its image and mask pointers
  // moved along the strip. NOREFC marks it as not reference counted.
  Frame tile{};
  tile.w = tile.h = kTileSize;
  tile.pitch = tilestrip->pitch;
  tile.refcount = NOREFC;
  tile.arraylen = 1;
  tile.defpal = -1;
  for (int32_t row = firstrow; row <= lastrow; ++row) {
    const int32_t py = row * kTileSize - yoff;
    const int32_t sy0 = std::max(top - py, 0), sy1 = std::min(bottom - py, kTileSize - 1);
    for (int32_t col = firstcol; col <= lastcol; ++col) {
      int32_t t = CALCBLOCK(tmap, tx + col, ty + row, overheadmode, pass);
      t = TRANSLATE_ANIMATED_TILE(t);
      // Drops both the -1 for no tile and the negative results of animated tiles, besides numbers
      // past the strip's last whole tile.
      if (t < 0 || t >= ntiles) continue;
      const int32_t px = col * kTileSize - xoff;
      if (plain) {
        const int32_t sx0 = std::max(left - px, 0), sx1 = std::min(right - px, kTileSize - 1);
        const int64_t srcoff = int64_t{tilestrip->pitch} * (t * kTileSize + sy0) + sx0;
        const uint8_t* s = tilestrip->image + srcoff;
        // Without trans there is no mask. Otherwise the strip's mask is used or, lacking one, the
        // pixels themselves, which makes colour 0 transparent.
        const uint8_t* m = !trans ? nullptr : tilestrip->mask ? tilestrip->mask + srcoff : s;
        blit8_rows(s, m, tilestrip->pitch,
                   dest->image + static_cast<int64_t>(py + sy0) * dest->pitch + px + sx0,
                   dest->pitch, sx1 - sx0 + 1, sy1 - sy0 + 1);
      } else if (tilestrip->image) {
        const int64_t off = int64_t{tilestrip->pitch} * t * kTileSize;
        tile.image = tilestrip->image + off;
        tile.mask = tilestrip->mask ? tilestrip->mask + off : nullptr;
        FRAME_DRAW_INTERNAL(&tile, masterpal, pal, px, py, trans, dest, opts);
      } else {
        // A strip without an image pointer can't use the shared record, so each tile gets a view,
        // released right after drawing.
        Frame* view = FRAME_NEW_VIEW(tilestrip, 0, t * kTileSize, kTileSize, kTileSize);
        if (view) FRAME_DRAW_INTERNAL(view, masterpal, pal, px, py, trans, dest, opts);
        FRAME_UNLOAD(&view);
      }
    }
  }
}

void DRAWMAP(const TileMap& tmap, int32_t x, int32_t y, Frame* tilestrip, int32_t page, bool trans,
             int32_t overheadmode, const TileMap* pass, int32_t ystart, int32_t ylen,
             const Palette16* pal, const DrawOptions& opts) {
  if (page < 0 || static_cast<size_t>(page) >= vpages.size() || !vpages[page]) {
    showbug("drawmap: bad page " + std::to_string(page));
    return;
  }
  Frame* pg = vpages[page];
  // Must be copied before the page's clip rectangle is requested, since that call can reset the
  // shared state.
  const ClipState saved = GET_CLIPRECT();
  const ClipState pageclip = GET_CLIPRECT(pg);
  if (ylen == -1) ylen = pg->h;
  Frame* view = FRAME_NEW_VIEW(pg, 0, ystart, pg->w, ylen);
  if (view) {
    // The view counts rows from ystart, so the page's clip moves up by that much: top 50 with
    // ystart 30 becomes 20. Without this call the view would be drawn with a clip rectangle reset
    // to its full area.
    SETCLIP(pageclip.left, pageclip.top - ystart, pageclip.right, pageclip.bottom - ystart, view);
    DRAWMAP(tmap, x, y, tilestrip, view, trans, overheadmode, pass, pal, opts);
    FRAME_UNLOAD(&view);
  }
  GET_CLIPRECT() = saved;
}
