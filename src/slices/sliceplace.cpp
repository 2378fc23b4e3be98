// Placement (screen positions from the attach parent, cover, clamping) and
// slice motion (velocities and timed moves).
#include "slices/slices.h"

#include "slices/sliceplacement.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "util/limits.h"

#include <cmath>

// ---------------------------------------------------------------------------
// Offsets of edges, alignment and anchor points

using sliceplacement::edge_offset;

// Gives the point in the support area that the slice is aligned to. The width is passed in because
// the support may be smaller than the parent, such as a padded area or one part of a panel.
int32_t SLICEXALIGN(Slice* sl, int32_t support_w) {
  if (!sl) {
    DEBUG("SliceXAlign null ptr");
    return 0;
  }
  return edge_offset(sl->AlignHoriz, support_w);
}

int32_t SLICEYALIGN(Slice* sl, int32_t support_h) {
  if (!sl) {
    DEBUG("SliceYAlign null ptr");
    return 0;
  }
  return edge_offset(sl->AlignVert, support_h);
}

// The counterpart of SLICEXALIGN: the point on the slice itself, measured by its own width, that
// is laid on the alignment point.
int32_t SLICEXANCHOR(Slice* sl) {
  if (!sl) {
    DEBUG("SliceXAnchor null ptr");
    return 0;
  }
  return edge_offset(sl->AnchorHoriz, sl->Width);
}

int32_t SLICEYANCHOR(Slice* sl) {
  if (!sl) {
    DEBUG("SliceYAnchor null ptr");
    return 0;
  }
  return edge_offset(sl->AnchorVert, sl->Height);
}

int32_t SLICEEDGEX(Slice* sl, int32_t edge) {
  if (!sl) {
    DEBUG("SliceEdgeX null ptr");
    return 0;
  }
  return edge_offset(edge, sl->Width);
}

int32_t SLICEEDGEY(Slice* sl, int32_t edge) {
  if (!sl) {
    DEBUG("SliceEdgeY null ptr");
    return 0;
  }
  return edge_offset(edge, sl->Height);
}

// The size a parent needs to hold a child, where offset is the child's near edge relative to the
// alignment point. Aligned to the far edge, an offset of -30 needs 30. Centred, the larger side
// counts twice: offset -10 and size 30 reach 10 one way and 20 the other, so 40 is needed.
int32_t SLICEEXTENT(int32_t offset, int32_t size, int32_t align) {
  if (align == 0) return offset + size;
  if (align == 2) return -offset;
  return LARGE(-2 * offset, 2 * (offset + size));
}

// ---------------------------------------------------------------------------
// Placing one child

void REFRESHCHILD(Slice* child, const RectType& support) { sliceplacement::place_child(*child, support); }

// The child's index is ignored, since the place depends on the parent's padded area and not on
// siblings.
void DEFAULTCHILDREFRESH(Slice* parent, Slice* child, int32_t, bool visible_only) {
  if (!child) {
    DEBUG("DefaultChildRefresh null ptr");
    return;
  }
  if (visible_only && !child->Visible) return;
  sliceplacement::place_child(*child, sliceplacement::padded_area(*parent));
}

// For types whose ChildrenRefresh has already placed the children, such as layouts.
void NULLCHILDREFRESH(Slice*, Slice*, int32_t, bool) {}

// Finds the slice whose area sl is placed in. A nonzero Attach wins over Attached, and that over
// the parent; a slice with none of them goes to the screen slice.
Slice* GETSLICEREFRESHATTACHPARENT(Slice* sl) {
  if (!sl) {
    DEBUG("GetSliceRefreshAttachParent null ptr");
    return nullptr;
  }
  if (sl->Attach != 0) return slices_run.screen_slice;
  if (sl->Attached) return sl->Attached;
  if (sl->Parent) return sl->Parent;
  return slices_run.screen_slice;
}

namespace {

// Attach parent without the null-slice message, for the walks.
inline Slice* attach_parent(Slice* sl) {
  // Must keep the same order as GETSLICEREFRESHATTACHPARENT, or the walks would place slices
  // against a different parent from the one it reports.
  if (sl->Attach != 0) return slices_run.screen_slice;
  if (sl->Attached) return sl->Attached;
  return sl->Parent ? sl->Parent : slices_run.screen_slice;
}

}  // namespace

// Brings the slice and the chain it hangs on up to date, but not its descendants;
// REFRESHSLICETREESCREENPOS does both.
void REFRESHSLICESCREENPOS(Slice* sl) {
  if (!sl) return;
  // The chain up to a slice placed in the screen slice, outermost first. An
  // Attached loop would never reach it; such a chain is cut where it repeats.
  std::vector<Slice*> chain;
  for (Slice* s = sl; s && s != slices_run.screen_slice; s = attach_parent(s)) {
    if (chain.size() > static_cast<size_t>(kMaxSliceDepth) * 4) break;
    chain.push_back(s);
  }
  // Runs from the outermost slice inwards, because each placement reads the screen position of the
  // attach parent.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Slice* s = *it;
    Slice* ap = attach_parent(s);
    if (!ap) continue;
    // The tree parent may size or place its children as a group, so it goes first. It can differ
    // from the attach parent, which then does the placing.
    if (s->Parent && s->Parent->ChildrenRefresh) s->Parent->ChildrenRefresh(s->Parent);
    ap->ChildRefresh(ap, s, -1, false);
  }
}

// Places everything below sl but not sl itself, whose own position must already be right.
void SLICEREFRESHRECURSE(Slice* sl) {
  // Pre-order, iteratively: on arriving at a child it is placed, then its own
  // ChildrenRefresh runs before its children are placed. indices holds the
  // child index of each level below sl.
  if (sl->ChildrenRefresh) sl->ChildrenRefresh(sl);
  std::vector<int32_t> indices;
  Slice* cur = sl->FirstChild;
  int32_t index = 0;
  while (cur) {
    Slice* ap = attach_parent(cur);
    ap->ChildRefresh(ap, cur, index, false);
    if (cur->ChildrenRefresh) cur->ChildrenRefresh(cur);
    if (cur->FirstChild) {
      // Remembers the index on this level while the walk is below it; the climb takes it back, so
      // the next sibling continues the count. Going down from child 2 and coming back leads on to
      // child 3.
      indices.push_back(index);
      cur = cur->FirstChild;
      index = 0;
      continue;
    }
    while (cur != sl && !cur->NextSibling) {
      cur = cur->Parent;
      // Back at sl the walk ends without going on to its siblings. The break comes before the pop
      // because nothing was saved for the level of sl's direct children.
      if (cur == sl || !cur) {
        cur = nullptr;
        break;
      }
      index = indices.back();
      indices.pop_back();
    }
    if (!cur) break;
    cur = cur->NextSibling;
    ++index;
  }
}

// The order matters: the walk below builds on the position that the first call sets.
void REFRESHSLICETREESCREENPOS(Slice* sl) {
  if (!sl) return;
  REFRESHSLICESCREENPOS(sl);
  SLICEREFRESHRECURSE(sl);
}

// ---------------------------------------------------------------------------
// Cover and resizing

void UPDATECOVERSIZE(Slice* sl) {
  // These types arrange their children themselves, so the extents of single children say nothing
  // about the size needed.
  if (sl->SliceType == slPanel || sl->SliceType == slGrid || sl->SliceType == slLayout) return;
  int32_t w = 0, h = 0;
  for (Slice* c = sl->FirstChild; c; c = c->NextSibling) {
    if (!c->Visible) continue;
    // A child that fills this axis takes its size from the parent. Counting it would make the
    // parent depend on itself and keep it from shrinking.
    if (!FILLHORIZ(c))
      w = LARGE(w,
                SLICEEXTENT(c->X - edge_offset(c->AnchorHoriz, c->Width), c->Width, c->AlignHoriz));
    if (!FILLVERT(c))
      h = LARGE(h,
                SLICEEXTENT(c->Y - edge_offset(c->AnchorVert, c->Height), c->Height, c->AlignVert));
  }
  // Bit 1 covers the width and bit 2 the height. Negative padding can push the sum below 0, hence
  // the lower limit.
  if (sl->CoverChildren & 1) sl->Width = LARGE(0, sl->PaddingLeft + w + sl->PaddingRight);
  if (sl->CoverChildren & 2) sl->Height = LARGE(0, sl->PaddingTop + h + sl->PaddingBottom);
}

// Tells whether a slice's size may be set from outside. A new slice type needs a case here, or it
// is reported as a bug and treated as not resizable.
bool SLICEPOSSIBLYRESIZABLE(Slice* sl) {
  if (!sl) return false;
  switch (sl->SliceType) {
    case slSpecial:
    case slContainer:
    case slRectangle:
    case slGrid:
    case slEllipse:
    case slScroll:
    case slSelect:
    case slPanel:
    case slLayout:
    case slLine:
      return true;
    case slText:
    case slSprite:
      // The record's wrap or scaled flag; no record, not resizable.
      if (slices_process.type_table[sl->SliceType].resizable && sl->SliceData)
        return slices_process.type_table[sl->SliceType].resizable(sl);
      return false;
    case slMap:
      return false;
    default:
      showbug("SliceResizable needs to be updated for type " + std::to_string(sl->SliceType));
      return false;
  }
}

// Returns a mask of the CoverChildren bits allowed. An axis that fills the parent cannot also
// cover the children: filling horizontally leaves 2, vertically 1, both ways 0.
int32_t SLICELEGALCOVERMODES(Slice* sl) {
  if (sl->SliceType == slPanel || sl->SliceType == slGrid || sl->SliceType == slScroll) return 0;
  if (!SLICEPOSSIBLYRESIZABLE(sl)) return 0;
  int32_t modes = 3;
  if (FILLHORIZ(sl)) modes = 2;
  if (FILLVERT(sl)) modes -= 2;
  return modes;
}

// -1 keeps a setting. The screen position stays as it is until the next refresh.
void REALIGNSLICE(Slice* sl, int32_t halign, int32_t valign, int32_t hanchor, int32_t vanchor) {
  if (!sl) {
    DEBUG("SliceRealign null ptr");
    return;
  }
  if (halign != -1) sl->AlignHoriz = halign;
  if (valign != -1) sl->AlignVert = valign;
  if (hanchor != -1) sl->AnchorHoriz = hanchor;
  if (vanchor != -1) sl->AnchorVert = vanchor;
}

void CENTERSLICE(Slice* sl) { REALIGNSLICE(sl, 1, 1, 1, 1); }

// Moves the slice by as much as it sticks out of the container. A slice at 4 in a container at 10
// gives d = -6, so X grows by 6. On each axis the near edge is tested first and one side at most
// is corrected, so a slice too large for the container still sticks out. X and Y change here; the
// screen position follows at the next refresh.
void SLICECLAMP(Slice* container, Slice* moved) {
  if (!container || !moved) return;
  if (moved->Fill) {
    REPORTERR("SliceClamp cannot move slices with .Fill=ON", 5);
    return;
  }
  // The two may hang in different parts of the tree, so they are compared in screen coordinates,
  // which must be current first.
  REFRESHSLICESCREENPOS(container);
  REFRESHSLICESCREENPOS(moved);
  int32_t d = moved->ScreenX - container->ScreenX;
  if (d < 0) {
    moved->X -= d;
  } else {
    d = (moved->ScreenX + moved->Width) - (container->ScreenX + container->Width);
    if (d > 0) moved->X -= d;
  }
  d = moved->ScreenY - container->ScreenY;
  if (d < 0) {
    moved->Y -= d;
  } else {
    d = (moved->ScreenY + moved->Height) - (container->ScreenY + container->Height);
    if (d > 0) moved->Y -= d;
  }
}

// Finds the box around sl and its visible descendants. Start with depth 0, which sets the two
// corners; deeper calls widen them. A depthlimit of 0 means no limit of the caller's, and 1 takes
// in direct children only. Screen positions are used as they stand, so refresh the tree
// beforehand.
void CALCSLICECONTENTSSIZE(Slice* sl, XYPair& topleft, XYPair& bottomright, int32_t depthlimit,
                           int32_t depth) {
  const XYPair pos{sl->ScreenX, sl->ScreenY};
  const XYPair far{sl->ScreenX + sl->Width, sl->ScreenY + sl->Height};
  if (depth == 0) {
    topleft = pos;
    bottomright = far;
  } else {
    topleft = {SMALL(topleft.x, pos.x), SMALL(topleft.y, pos.y)};
    bottomright = {LARGE(bottomright.x, far.x), LARGE(bottomright.y, far.y)};
  }
  // The depth cap keeps a script-built chain from exhausting the stack.
  if ((depthlimit == 0 || depth < depthlimit) && depth < kMaxSliceDepth * 4)
    for (Slice* c = sl->FirstChild; c; c = c->NextSibling)
      if (c->Visible) CALCSLICECONTENTSSIZE(c, topleft, bottomright, depthlimit, depth + 1);
}

// ---------------------------------------------------------------------------
// The screen slice

bool UPDATEROOTSLICESIZE(Slice* sl, int32_t page) {
  if (!sl) return false;
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return false;
  const bool changed = sl->Width != fr->w || sl->Height != fr->h;
  sl->Width = fr->w;
  sl->Height = fr->h;
  return changed;
}

// A change of size stays pending until a call with clear set reports it, so other callers can ask
// without using it up.
bool UPDATESCREENSLICE(bool clear) {
  if (slices_run.screen_slice && UPDATEROOTSLICESIZE(slices_run.screen_slice, vpage))
    slices_run.screen_resize_pending = true;
  if (slices_run.screen_resize_pending && clear) {
    slices_run.screen_resize_pending = false;
    return true;
  }
  return slices_run.screen_resize_pending;
}

// ---------------------------------------------------------------------------
// Motion

namespace {

// One tick of a running timed move (TargTicks > 0); out of line, off the
// walk's straight path.
[[gnu::noinline]] void seek_running_targ(Slice* sl) {
  // Differences and sums in wider types: far-apart positions don't wrap.
  const double stepx = (static_cast<double>(sl->TargX) - sl->X) / sl->TargTicks + sl->TargResidueX;
  // Whole pixels are moved and the rest is carried to the next tick. From 0 to 10 in 4 ticks, the
  // steps are 2, 3, 3 and 2, through 2, 5 and 8.
  const double nx = std::nearbyint(stepx);
  sl->TargResidueX = stepx - nx;
  sl->X = clamp32(sl->X + static_cast<int64_t>(nx));
  const double stepy = (static_cast<double>(sl->TargY) - sl->Y) / sl->TargTicks + sl->TargResidueY;
  const double ny = std::nearbyint(stepy);
  sl->TargResidueY = stepy - ny;
  sl->Y = clamp32(sl->Y + static_cast<int64_t>(ny));
  // The last tick sets the target itself, whatever rounding or other movement has left over.
  if (--sl->TargTicks == 0) {
    sl->X = sl->TargX;
    sl->Y = sl->TargY;
  }
}

inline void seek_targ(Slice* sl) {
  if (sl->TargTicks > 0) [[unlikely]]
    seek_running_targ(sl);
}

// A velocity for ever (negative ticks) needs no count: the count is off the
// straight path.
inline void apply_velocity(Slice* sl) {
  if (sl->VelTicksX != 0) {
    // A tick count of 3 moves the slice three times; the third sets the count and the velocity to
    // 0.
    sl->X += sl->VelX;
    if (sl->VelTicksX > 0) [[unlikely]]
      if (--sl->VelTicksX == 0) sl->VelX = 0;
  }
  if (sl->VelTicksY != 0) {
    sl->Y += sl->VelY;
    if (sl->VelTicksY > 0) [[unlikely]]
      if (--sl->VelTicksY == 0) sl->VelY = 0;
  }
}

}  // namespace

void SEEKSLICETARG(Slice* sl) { seek_targ(sl); }
void APPLYSLICEVELOCITY(Slice* sl) { apply_velocity(sl); }

// Moves sl and its descendants on by one tick. Screen positions are not updated here.
void ADVANCESLICE(Slice* sl) {
  if (!sl) {
    DEBUG("AdvanceSlice null ptr");
    return;
  }
  // Pre-order without recursion; a paused slice's subtree is skipped. What
  // the walk reads of each slice (links, pause, motion) shares one cache
  // line; X and Y are read only when a slice moves.
  Slice* cur = sl;
  while (cur) {
    if (!cur->Paused) [[likely]] {
      seek_targ(cur);
      apply_velocity(cur);
      if (cur->FirstChild) {
        cur = cur->FirstChild;
        continue;
      }
    }
    // If sl is paused or has no children, the walk stops here and does not go on to its siblings.
    if (cur == sl) break;
    Slice* next = nullptr;
    // Climbs until some ancestor below sl has a next sibling; if there is none, next stays null
    // and the walk ends.
    for (Slice* s = cur; s && s != sl; s = s->Parent)
      if (s->NextSibling) {
        next = s->NextSibling;
        break;
      }
    cur = next;
  }
}

// Starts a timed move and stops any velocity, which would otherwise push the slice off its way.
// The leftover fractions of an earlier move are cleared as well. With ticks of 0 or less no move
// runs, and one under way stops where it is.
void SETSLICETARG(Slice* sl, int32_t x, int32_t y, int32_t ticks) {
  if (!sl) {
    DEBUG("SetSliceTarg null ptr");
    return;
  }
  sl->TargResidueX = sl->TargResidueY = 0;
  sl->TargX = x;
  sl->TargY = y;
  sl->TargTicks = ticks;
  sl->VelX = sl->VelY = sl->VelTicksX = sl->VelTicksY = 0;
}
