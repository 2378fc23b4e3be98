/*
 * Draws boxes in layers on a frame: background, then edge line, then border sprite pieces. The
 * style functions turn a style number into colours and a border code and end in EDGEBOX, which
 * resolves relative positions against the page and calls DRAW_BOX_BACK before DRAW_BOX_BORDER. The
 * latter gets its sprite through box_border_hooks, so without an installed loader a sprite border
 * shows no pieces. BorderPainter narrows the frame's clip for each piece and restores it.
 */
#include "gamedata/boxes.h"

#include "gamedata/gen.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/countedref.h"
#include "gfx/drawing.h"
#include "gfx/palette16.h"
#include "os/debug.h"
#include "util/report.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

bool no_border_sprite(int32_t, Frame**, Palette16**) { return false; }
constexpr BoxBorderHooks kDefaultHooks = {.load_border_sprite = no_border_sprite};

// Box arithmetic runs in 64 bits because x + w can pass the 32-bit range; the result is clamped
// here only when handed to a drawing call.
int32_t sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

constexpr int64_t kOpen = INT32_MAX;

// The border pieces of one box, drawn clipped; the clip on entry is put back
// after every piece.
struct BorderPainter {
  Frame* dest;
  Frame* sprite;  // element 0 of the frame array
  const Palette16* pal;
  ClipState saved;

  // Piece k at (px, py) within columns left..right and rows top..bottom.
  void piece(int32_t k, int64_t px, int64_t py, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // A sprite with fewer than 16 frames just lacks the later pieces; sprite + k must stay inside
    // the array.
    if (k >= sprite->arraylen) return;
    if (SHRINKCLIP(sat(left), sat(top), sat(right), sat(bottom), dest))
      FRAME_DRAW(sprite + k, pal, sat(px), sat(py), true, dest);
    // Restored whether or not anything was drawn; otherwise the limits of successive pieces would
    // add up.
    GET_CLIPRECT(dest) = saved;
  }

  // Repeats of piece k along a row (vertical false) or column from `from`,
  // every 16 pixels while <= last; only the repeats that can reach the clip.
  void repeat(int32_t k, bool vertical, int64_t from, int64_t last, int64_t fixed, int64_t left, int64_t top,
              int64_t right, int64_t bottom) {
    if (last < from) return;
    const int64_t lo = vertical ? saved.top : saved.left;
    const int64_t hi = vertical ? saved.bottom : saved.right;
    // A piece at `at` covers at..at + 15, hence the 15. The division can start one repeat early,
    // which the clip discards: from 8 with a clip starting at 100 gives 77 / 16 = 4, a piece at
    // 72..87.
    int64_t kfirst = std::max<int64_t>(0, (lo - 15 - from) / 16);
    // The -1 keeps the loop empty when the clip ends before from, where the division could
    // truncate to 0 and let one piece through.
    int64_t klast = std::min<int64_t>((last - from) / 16, hi >= from ? (hi - from) / 16 : -1);
    for (int64_t n = kfirst; n <= klast; ++n) {
      const int64_t at = from + 16 * n;
      if (vertical) piece(k, fixed, at, left, top, right, bottom);
      else piece(k, at, fixed, left, top, right, bottom);
    }
  }
};

}  // namespace

BoxBorderHooks box_border_hooks = kDefaultHooks;
void reset_box_border_hooks() { box_border_hooks = kDefaultHooks; }

int32_t LOOKUP_BOX_BORDER(int32_t code) {
  if (code < 0) return code;
  if (code >= kBoxStyles) {
    DEBUG("bad box border " + std::to_string(code));
    return 0;
  }
  // A style's border counts from 1, so 0 there becomes -1, the plain edge line.
  return gamedata_run.boxlook[code].border - 1;
}

void DRAW_BOX_BACK(Frame* fr, XYPair pos, XYPair size, int32_t col, int32_t background, int32_t fuzzfactor,
                   bool fuzz_stationary, int32_t fuzz_zoom) {
  const RectType rect{pos.x, pos.y, size.x, size.y};
  switch (background) {
    case boxBackSolid: RECTANGLE(fr, rect, col); break;
    case boxBackFuzzy: FUZZYRECT(fr, rect, col, fuzzfactor, fuzz_stationary, fuzz_zoom, 0); break;
    // fuzzfactor is a percentage, so the 50 that EDGEBOX passes becomes an opacity of 0.5.
    case boxBackTranslucent: TRANS_RECTANGLE(fr, rect, masterpal[col & 0xFF], fuzzfactor / 100.0); break;
    default: break;
  }
}

void DRAW_BOX_BORDER(Frame* fr, XYPair pos, XYPair size, int32_t edgecol, int32_t b, int32_t background) {
  int64_t x = pos.x, y = pos.y, w = size.x, h = size.y;
  // The pixel at pos stays part of the box: x 50 with w -10 becomes x 41 with w 10, columns
  // 41..50.
  if (w < 0) {
    x = x + w + 1;
    w = -w;
  }
  if (h < 0) {
    y = y + h + 1;
    h = -h;
  }
  auto edge = [&] { DRAWBOX(fr, sat(x), sat(y), sat(w), sat(h), edgecol, 1); };
  // Tested before the background, so -1 draws the edge line even with boxBackNone.
  if (b == -1) {
    edge();
    return;
  }
  if (b < -1 || b > gamedata_game.gen[genHighestBoxBorder]) return;
  if (background != boxBackNone) edge();
  if (!fr) return;
  Frame* loaded_sprite = nullptr;
  Palette16* loaded_pal = nullptr;
  const bool loaded = box_border_hooks.load_border_sprite(b, &loaded_sprite, &loaded_pal);
  // The references are taken over before the test below, so they are released on each way out.
  const FrameRef sprite(loaded_sprite);
  const Palette16Ref pal(loaded_pal);
  if (!loaded || !sprite) return;

  BorderPainter p{fr, sprite.get(), pal.get(), GET_CLIPRECT(fr)};
  const int64_t right = x + w - 1, bottom = y + h - 1;  // the box's last column and row
  const int64_t lo = -kOpen - 1, hi = kOpen;
  // Middle pieces along each side.
  p.repeat(2, false, x + 8, x + w - 24, y - 8, lo, lo, hi, bottom);
  // Pieces straddle the edge, 8 pixels outside and 8 inside. For x 0 and w 200 the repeats start
  // at 8 and end at 168, covering up to 183; piece 14, placed at 176, fills the rest up to the
  // corner at 192.
  p.repeat(13, false, x + 8, x + w - 24, y + h - 8, lo, y, hi, hi);
  p.repeat(7, true, y + 8, y + h - 24, x - 8, lo, lo, right, hi);
  p.repeat(8, true, y + 8, y + h - 24, x + w - 8, x, lo, hi, hi);
  // Pieces next to the corners; a narrow side gets one middle piece between them.
  if (w >= 27) {
    // Drawn over the repeats. Below w 48 the two pieces of a side overlap, and the later one,
    // nearer the left corner, lies on top.
    p.piece(3, x + w - 24, y - 8, lo, lo, hi, bottom);
    p.piece(1, x + 8, y - 8, lo, lo, hi, bottom);
    p.piece(14, x + w - 24, y + h - 8, lo, y, hi, hi);
    p.piece(12, x + 8, y + h - 8, lo, y, hi, hi);
  } else if (w >= 17) {
    // Clipped to the gap between the corners: w 20 leaves columns x + 8 to x + 11. At w 16 or less
    // the corners meet and no middle piece is needed.
    p.piece(2, x + 8, y - 8, x + 8, lo, x + w - 9, bottom);
    p.piece(13, x + 8, y + h - 8, x + 8, y, x + w - 9, hi);
  }
  if (h >= 27) {
    p.piece(9, x - 8, y + h - 24, lo, lo, right, hi);
    p.piece(5, x - 8, y + 8, lo, lo, right, hi);
    p.piece(10, x + w - 8, y + h - 24, x, lo, hi, hi);
    p.piece(6, x + w - 8, y + 8, x, lo, hi, hi);
  } else if (h >= 17) {
    // The same scheme turned on its side, with rows y + 8 to y + h - 9 as the gap.
    p.piece(7, x - 8, y + 8, lo, y + 8, right, y + h - 9);
    p.piece(8, x + w - 8, y + 8, x, y + 8, hi, y + h - 9);
  }
  // Corners last.
  p.piece(0, x - 8, y - 8, lo, lo, right, bottom);
  // Each corner stops at the box's opposite edges, so in a box 5 wide the left corners end at
  // column x + 4 instead of sticking out on the right.
  p.piece(4, x + w - 8, y - 8, x, lo, hi, bottom);
  p.piece(11, x - 8, y + h - 8, lo, y, right, hi);
  p.piece(15, x + w - 8, y + h - 8, x, y, hi, hi);
}

void EDGEBOX(int32_t x, int32_t y, int32_t w, int32_t h, int32_t bgcol, int32_t edgecol, int32_t page,
             int32_t background, int32_t border) {
  const int32_t b = LOOKUP_BOX_BORDER(border);
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  // Sizes are resolved first because the positions below are worked out from the final w and h.
  w = RELATIVE_POS(w, fr->w, 0);
  h = RELATIVE_POS(h, fr->h, 0);
  x = RELATIVE_POS(x, fr->w, w);
  y = RELATIVE_POS(y, fr->h, h);
  DRAW_BOX_BACK(fr, {x, y}, {w, h}, bgcol, background, 50, false, 1);
  DRAW_BOX_BORDER(fr, {x, y}, {w, h}, edgecol, b, background);
}

void EDGEBOXSTYLE(int32_t x, int32_t y, int32_t w, int32_t h, int32_t boxstyle, int32_t page, bool fuzzy,
                  bool suppress_borders) {
  if (boxstyle < 0 || boxstyle >= kBoxStyles) {
    showerror(("edgeboxstyle: invalid boxstyle " + std::to_string(boxstyle)).c_str(), false, false);
    return;
  }
  const BoxLookEntry& style = gamedata_run.boxlook[boxstyle];
  // The style number doubles as the border code, which LOOKUP_BOX_BORDER turns into that style's
  // sprite; -1 passes through it unchanged and gives the edge line.
  EDGEBOX(x, y, w, h, style.bgcol, style.edgecol, page, fuzzy ? boxBackFuzzy : boxBackSolid,
          suppress_borders ? -1 : boxstyle);
}

void EDGEBOXSTYLE(const RectType& rect, int32_t boxstyle, int32_t page, bool fuzzy, bool suppress_borders) {
  EDGEBOXSTYLE(rect.x, rect.y, rect.wide, rect.high, boxstyle, page, fuzzy, suppress_borders);
}

void CENTER_EDGEBOXSTYLE(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t boxstyle, int32_t page, bool fuzzy,
                         bool suppress_borders) {
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  // Halving needs real pixels, so size codes are resolved here and not left to EDGEBOX. With cx
  // 160 and w 101 the box starts at 110 and ends at 210.
  w = RELATIVE_POS(w, fr->w, 0);
  h = RELATIVE_POS(h, fr->h, 0);
  EDGEBOXSTYLE(cx - w / 2, cy - h / 2, w, h, boxstyle, page, fuzzy, suppress_borders);
}

void CENTERBOX(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t style, int32_t page) {
  // A style of 0 becomes -1, which EDGEBOXSTYLE reports without drawing.
  CENTER_EDGEBOXSTYLE(cx, cy, w, h, style - 1, page, false, false);
}

void CENTERFUZ(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t style, int32_t page) {
  CENTER_EDGEBOXSTYLE(cx, cy, w, h, style - 1, page, true, false);
}
