// Hit tests on screen rectangles and the searches built on them.
#include <cstdlib>

#include "os/debug.h"
#include "slices/slices.h"
#include "slices/sliceplacement.h"

namespace {

// The point rule in 64 bits, so a rectangle near the ends of the integers
// doesn't wrap.
bool holds_point(const Slice& sl, int64_t x, int64_t y) {
  return sl.ScreenX <= x && x < int64_t{sl.ScreenX} + sl.Width && sl.ScreenY <= y &&
         y < int64_t{sl.ScreenY} + sl.Height;
}

}  // namespace

bool SLICECOLLIDEPOINT(Slice* sl, const XYPair& point) {
  if (!sl) return false;
  return holds_point(*sl, point.x, point.y);
}

bool SLICECOLLIDE(Slice* a, Slice* b) {
  if (!a || !b) return false;
  // Doubled centre distances against summed sizes, in 64 bits so far-off
  // positions can't wrap into a hit.
  const int64_t dx = (2 * int64_t{a->ScreenX} + a->Width) - (2 * int64_t{b->ScreenX} + b->Width);
  const int64_t dy = (2 * int64_t{a->ScreenY} + a->Height) - (2 * int64_t{b->ScreenY} + b->Height);
  return std::llabs(dx) < int64_t{a->Width} + b->Width &&
         std::llabs(dy) < int64_t{a->Height} + b->Height;
}

bool SLICECONTAINS(Slice* outer, Slice* inner) {
  if (!outer || !inner) return false;
  REFRESHSLICESCREENPOS(outer);
  REFRESHSLICESCREENPOS(inner);
  return holds_point(*outer, inner->ScreenX, inner->ScreenY) &&
         holds_point(*outer, int64_t{inner->ScreenX} + inner->Width - 1, int64_t{inner->ScreenY} + inner->Height - 1);
}

namespace {

std::string ascii_lower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

// The walk of both searches: each child placed by its parent just before it
// is tested; skip (the slice looked for) is neither placed nor tested.
// Children of a parent with the ordinary rule are placed inline, from one
// padded area, in a loop of their own that calls nothing but itself.
template <class Hit>
Slice* find_descendant(Slice* parent, int32_t& counter, bool descend, bool visible_only,
                       Slice* skip, const Hit& hit) {
  // A private copy of the test, which the stores of the walk can't reach.
  const Hit test = hit;
  // After placing: the child's match, or null to go on with the next child.
  auto visit = [&](Slice* child) -> Slice* {
    if (visible_only && !child->Visible) return nullptr;
    bool d = descend;
    if (test(child)) {
      if (child->SliceType != slSpecial) {
        if (counter == 0) return child;
        --counter;
      }
    } else if (child->Clip) {
      d = false;
    }
    if (d && child->FirstChild) return find_descendant(child, counter, true, visible_only, skip, hit);
    return nullptr;
  };
  if (parent->ChildRefresh == &DEFAULTCHILDREFRESH) {
    const RectType area = sliceplacement::padded_area(*parent);
    for (Slice* child = parent->FirstChild; child; child = child->NextSibling) {
      if (child == skip) continue;
      sliceplacement::place_child(*child, area);
      if (Slice* found = visit(child)) return found;
    }
    return nullptr;
  }
  int32_t index = 0;
  for (Slice* child = parent->FirstChild; child; child = child->NextSibling, ++index) {
    if (child == skip) continue;
    parent->ChildRefresh(parent, child, index, false);
    if (Slice* found = visit(child)) return found;
  }
  return nullptr;
}

}  // namespace

Slice* FINDSLICEATPOINT(Slice* parent, const XYPair& point, int32_t& counter, bool descend,
                        bool visible_only) {
  if (!parent) {
    DEBUG("FindSliceAtPoint null ptr");
    return nullptr;
  }
  const XYPair p = point;
  return find_descendant(parent, counter, descend, visible_only, nullptr,
                         [p](Slice* c) { return SLICECOLLIDEPOINT(c, p); });
}

Slice* FINDSLICECOLLISION(Slice* parent, Slice* sl, int32_t& counter, bool descend,
                          bool visible_only) {
  if (!parent || !sl) {
    DEBUG("FindSliceCollision null ptr");
    return nullptr;
  }
  return find_descendant(parent, counter, descend, visible_only, sl,
                         [sl](Slice* c) { return SLICECOLLIDE(c, sl); });
}

Slice* FINDTEXTSLICESTRINGRECURSIVELY(Slice* sl, const std::string& query) {
  if (query.empty() || !sl) return nullptr;
  const std::string wanted = ascii_lower(query);
  // Pre-order without recursion, so no tree is too deep to search.
  for (Slice* s = sl; s; s = NEXTDESCENDENT(s, sl)) {
    if (s->SliceType != slText || !slice_type_table[slText].text) continue;
    const std::string* text = slice_type_table[slText].text(s);
    if (text && ascii_lower(*text).find(wanted) != std::string::npos) return s;
  }
  return nullptr;
}
