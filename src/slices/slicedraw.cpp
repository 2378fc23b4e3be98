// Drawing slice trees onto video pages, the child sorts and the visibility
// queries.
#include <vector>

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/blit.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "util/vector.h"

// ---------------------------------------------------------------------------
// The walk

void DRAWSLICE(Slice* sl, int32_t page) {
  // Read again on each call, so a change to the game's setting shows from the next tree drawn.
  blend_algorithm = gamedata_game.gen[genBlendAlgorithm];
  // A Draw hook drawing another tree gets a stack of its own; the outer
  // walk's stack comes back intact afterwards.
  SliceContext** outer = slices_run.context_stack;
  slices_run.context_stack = nullptr;
  V_NEW(slices_run.context_stack, 0, 2);
  // The root's place among its siblings isn't known here; -1 tells a ChildRefresh hook to work it
  // out, as GRIDCHILDREFRESH does.
  DRAWSLICERECURSE(sl, page, -1);
  array_free(&slices_run.context_stack);
  slices_run.context_stack = outer;
}

// Places one slice, draws it, then draws its children over it. Placement comes first because Draw
// and the clip of the children read the screen position and size. A hidden slice ends the call, so
// nothing below it is placed or drawn.
void DRAWSLICERECURSE(Slice* sl, int32_t page, int32_t index) {
  if (!sl) {
    DEBUG("DrawSliceRecurse null ptr");
    return;
  }
  if (Slice* ap = GETSLICEREFRESHATTACHPARENT(sl)) ap->ChildRefresh(ap, sl, index, true);
  if (!sl->Visible) return;
  if (sl->CoverChildren) UPDATECOVERSIZE(sl);
  // Contexts are kept only inside DRAWSLICE (a ChildDraw called on its own
  // has no stack).
  const bool pushed = sl->Context && slices_run.context_stack;
  // The choice is made once and kept in pushed, so the shrink at the end matches this append even
  // if a hook changes Context in between.
  if (pushed) V_APPEND(slices_run.context_stack, sl->Context);
  if (sl->Draw) sl->Draw(sl, page);
  // Sorting comes before ChildDraw hands out indexes, so a parent that places children by index,
  // such as a grid, uses the new order in the same frame.
  if (sl->AutoSort) AUTOSORTCHILDREN(sl);
  if (sl->ChildDraw) sl->ChildDraw(sl, page);
  if (pushed) array_shrink(&slices_run.context_stack, 1);
}

void DEFAULTCHILDDRAW(Slice* sl, int32_t page) {
  if (sl->ChildrenRefresh) sl->ChildrenRefresh(sl);
  ClipState saved{};
  if (sl->Clip) {
    saved = GET_CLIPRECT();
    // The clip edges are inclusive, hence the -1: ScreenX 10, Width 20 and padding 2 on both sides
    // give 12 to 27, which is 16 pixels. When no area is left the children are skipped, but the
    // old clip still has to be put back.
    if (!SHRINKCLIP(sl->ScreenX + sl->PaddingLeft, sl->ScreenY + sl->PaddingTop,
                    sl->ScreenX + sl->Width - sl->PaddingRight - 1,
                    sl->ScreenY + sl->Height - sl->PaddingBottom - 1, VPAGE_FRAME(page))) {
      GET_CLIPRECT() = saved;
      return;
    }
  }
  // Hidden children are counted too, so hiding one doesn't move the later ones to other grid
  // cells.
  int32_t index = 0;
  for (Slice* child = sl->FirstChild; child; child = child->NextSibling)
    DRAWSLICERECURSE(child, page, index++);
  if (sl->Clip) GET_CLIPRECT() = saved;
}

// Draws sl as if its parent were a w by h rectangle at x, y. It is moved into a temporary
// container, drawn there and linked back where it was, so its alignment and filling work against
// that rectangle.
void DRAWSLICEAT(Slice* sl, int32_t x, int32_t y, int32_t w, int32_t h, int32_t page,
                 bool zero_position) {
  if (!sl) {
    debugc(errShowBug, "DRAWSLICEAT: null ptr");
    return;
  }
  Slice* parent = sl->Parent;
  // Read before the move, which changes sl's links. Going back in front of this sibling restores
  // both the parent and the place in the order.
  Slice* next = sl->NextSibling;
  Slice* holder = NEWSLICEOFTYPE(slContainer, nullptr);
  if (!holder) return;
  holder->X = x;
  holder->Y = y;
  holder->Width = w;
  holder->Height = h;
  holder->Visible = -1;
  SETSLICEPARENT(sl, holder);
  const int32_t old_x = sl->X, old_y = sl->Y;
  if (zero_position) sl->X = sl->Y = 0;
  DRAWSLICE(holder, page);
  if (next)
    INSERTSLICEBEFORE(next, sl);
  else
    SETSLICEPARENT(sl, parent);  // null: parentless again
  if (zero_position) {
    sl->X = old_x;
    sl->Y = old_y;
  }
  // Deleted only now that sl has moved out, so sl isn't part of the tree that goes.
  DELETESLICE(holder);
}

// Gives the contexts that apply at sl, its own included. The climb meets the innermost first, so
// they are appended in reverse to match the order in which drawing pushes them. No hold is kept on
// the new array; freeing it is up to the caller.
SliceContext** CALCCONTEXTSTACK(Slice* sl) {
  SliceContext** stack = nullptr;
  V_NEW(stack, 0, 2);
  std::vector<SliceContext*> found;
  for (Slice* s = sl; s; s = s->Parent)
    if (s->Context) found.push_back(s->Context);
  for (auto it = found.rbegin(); it != found.rend(); ++it) V_APPEND(stack, *it);
  return stack;
}

// ---------------------------------------------------------------------------
// Sorting

namespace {

// Distance from a slice's start to the edge: 0 start, 1 middle, 2 end. A length of 21 gives 0, 10
// or 21.
inline int32_t edge_offset(int32_t edge, int32_t length) {
  return edge == 1 ? length / 2 : edge == 2 ? length : 0;
}

// Stable insertion sort of the children by key(child). Children already in
// order are left linked as they are: the per-frame sorts then cost one walk.
template <class Key>
void sort_children(Slice* sl, Key key, bool reset_sorter = false) {
  if (sl->NumChildren == 0) return;
  bool in_order = true;
  Slice* c = sl->FirstChild;
  int32_t prev = key(c);
  for (c = c->NextSibling; c; c = c->NextSibling) {
    const int32_t k = key(c);
    // Equal keys count as in order.
    if (k < prev) {
      in_order = false;
      break;
    }
    prev = k;
  }
  if (!in_order) {
    std::vector<Slice*> list(sl->NumChildren);
    UNLINKCHILDREN(sl, list);
    // A short list (a wrong NumChildren) leaves null entries at the end.
    while (!list.empty() && !list.back()) list.pop_back();
    // Each key is worked out once and moves along with its slice.
    std::vector<int32_t> keys(list.size());
    for (size_t i = 0; i < list.size(); ++i) keys[i] = key(list[i]);
    for (size_t i = 1; i < list.size(); ++i) {
      Slice* item = list[i];
      const int32_t k = keys[i];
      size_t j = i;
      // The strict comparison keeps equal keys in their old order: A3 B1 C3 D2 becomes B1 D2 A3
      // C3, with A still before C.
      for (; j > 0 && keys[j - 1] > k; --j) {
        list[j] = list[j - 1];
        keys[j] = keys[j - 1];
      }
      list[j] = item;
      keys[j] = k;
    }
    RELINKCHILDREN(sl, list);
  }
  // Done even when no child had to move.
  if (reset_sorter)
    for (c = sl->FirstChild; c; c = c->NextSibling) c->Sorter = 0;
}

}  // namespace

// With reset_keys every Sorter is zero afterwards, so sorting again without new keys leaves the
// order alone.
void CUSTOMSORTCHILDSLICES(Slice* sl, bool reset_keys) {
  if (!sl) {
    DEBUG("CustomSortChildSlices: null ptr");
    return;
  }
  sort_children(
      sl, [](const Slice* c) { return c->Sorter; }, reset_keys);
}

void YSORTCHILDSLICES(Slice* sl) {
  if (!sl) {
    DEBUG("YSortChildSlices: null ptr");
    return;
  }
  sort_children(sl, [](const Slice* c) { return c->Y; });
}

// Sorts by the top, middle or bottom of each child. Y is where the child's anchor sits, so the
// anchor's offset is taken off first: Y 50, a middle anchor and Height 20 put the top at 40, and
// edge 2 gives 60.
void EDGEYSORTCHILDSLICES(Slice* sl, int32_t edge) {
  if (!sl) {
    DEBUG("EdgeYSortChildSlices: null ptr");
    return;
  }
  sort_children(sl, [edge](const Slice* c) {
    return c->Y - edge_offset(c->AnchorVert, c->Height) + edge_offset(edge, c->Height);
  });
}

void AUTOSORTCHILDREN(Slice* sl) {
  if (!sl) {
    DEBUG("AutoSortChildren: null ptr");
    return;
  }
  switch (sl->AutoSort) {
    case 1:
      // The keys are kept, as this runs on each draw and needs them again next time.
      CUSTOMSORTCHILDSLICES(sl, false);
      break;
    case 2:
      YSORTCHILDSLICES(sl);
      break;
    case 3:
    case 4:
    case 5:
      // Modes 3, 4 and 5 become edges 0, 1 and 2.
      EDGEYSORTCHILDSLICES(sl, sl->AutoSort - 3);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Visibility

bool SLICEISINVISIBLE(Slice* sl) {
  if (!sl) {
    DEBUG("SliceIsInvisible: null slice");
    return true;
  }
  for (Slice* s = sl; s; s = s->Parent)
    if (!s->Visible) return true;
  return false;
}

bool SLICEISINVISIBLEORCLIPPED(Slice* sl) {
  if (SLICEISINVISIBLE(sl)) return true;
  // Each clipping ancestor is tested on its own, with its whole rectangle rather than the padded
  // one. Positions are taken as last placed; nothing is refreshed here. A null sl has already
  // returned above.
  for (Slice* s = sl->Parent; s; s = s->Parent)
    if (s->Clip && !SLICECOLLIDE(s, sl)) return true;
  return false;
}
