// The ordinary placement rule as inline steps, for the slice module's own
// walks (REFRESHCHILD, DEFAULTCHILDREFRESH, the hit-test searches), which
// place many children of one parent in a row.
#pragma once

#include "slices/slices.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sliceplacement {

static_assert(offsetof(Slice, AlignVert) == offsetof(Slice, AlignHoriz) + 4);
static_assert(offsetof(Slice, AnchorVert) == offsetof(Slice, AnchorHoriz) + 4);
static_assert(offsetof(Slice, ClampVert) == offsetof(Slice, ClampHoriz) + 4);

// Offset of edge code edge along a length; codes other than 1 and 2 act as 0.
inline int32_t edge_offset(int32_t edge, int32_t length) {
  return edge == 1 ? length / 2 : edge == 2 ? length : 0;
}

// The area a parent places its children in: its screen rectangle less its paddings.
inline RectType padded_area(const Slice& parent) {
  return {parent.ScreenX + parent.PaddingLeft, parent.ScreenY + parent.PaddingTop,
          parent.Width - parent.PaddingLeft - parent.PaddingRight,
          parent.Height - parent.PaddingTop - parent.PaddingBottom};
}

// The screen rectangle REFRESHCHILD gives c in support: alignment, anchor,
// clamping, then fill, which takes the support's extent along its axes.
inline RectType placed_rect(const Slice& c, const RectType& support) {
  int32_t x = support.x + c.X;
  int32_t y = support.y + c.Y;
  // Most slices sit top left on top left, unclamped and not filling: the four
  // edge codes and the two clamps are tested as adjacent words.
  int32_t w = c.Width, h = c.Height;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&c);
  uint64_t align, anchor, clamp;
  std::memcpy(&align, bytes + offsetof(Slice, AlignHoriz), 8);
  std::memcpy(&anchor, bytes + offsetof(Slice, AnchorHoriz), 8);
  std::memcpy(&clamp, bytes + offsetof(Slice, ClampHoriz), 8);
  constexpr uint64_t kUnclamped = 0x0000000100000001u;  // both clamps 1
  if ((align | anchor | static_cast<uint32_t>(c.Fill)) != 0 || clamp != kUnclamped) {
    x = x + edge_offset(c.AlignHoriz, support.wide) - edge_offset(c.AnchorHoriz, c.Width);
    y = y + edge_offset(c.AlignVert, support.high) - edge_offset(c.AnchorVert, c.Height);
    if (c.ClampHoriz == 0)
      x = LARGE(x, support.x);
    else if (c.ClampHoriz == 2)
      x = SMALL(x, support.x + support.wide - c.Width);
    if (c.ClampVert == 0)
      y = LARGE(y, support.y);
    else if (c.ClampVert == 2)
      y = SMALL(y, support.y + support.high - c.Height);
    if (c.Fill) {
      if (FILLHORIZ(&c)) {
        x = support.x;
        w = support.wide;
      }
      if (FILLVERT(&c)) {
        y = support.y;
        h = support.high;
      }
    }
  }
  return {x, y, w, h};
}

// REFRESHCHILD. The screen position is computed whole before it is stored,
// so a caller's test of it right after reads the values computed, not the
// stores.
inline void place_child(Slice& c, const RectType& support) {
  const RectType r = placed_rect(c, support);
  c.ScreenX = r.x;
  c.ScreenY = r.y;
  if (c.Fill) {
    c.Width = r.wide;
    c.Height = r.high;
  }
}

}  // namespace sliceplacement
