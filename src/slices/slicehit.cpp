// Hit tests on screen rectangles and the searches built on them.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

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

// Children in sibling order by their links.
struct LinkedChildren {
  Slice* c;
  bool done() const { return !c; }
  Slice* slice() const { return c; }
  bool has_children() const { return c->FirstChild != nullptr; }
  void next() { c = c->NextSibling; }
  void past_subtree() { c = c->NextSibling; }
  LinkedChildren children() const { return {c->FirstChild}; }
};

// Children in sibling order from the search root's list. A childless entry is
// followed by the next one, so the walk runs on without waiting for a load.
struct ListedChildren {
  const SliceHitEntry* at;
  const SliceHitEntry* end;
  bool done() const { return at == end; }
  Slice* slice() const { return at->sl; }
  bool has_children() const { return at->size > 1; }
  void next() { ++at; }
  void past_subtree() { at += at->size; }
  ListedChildren children() const { return {at + 1, at + at->size}; }
};

// One search: its test, the slice it leaves out with its subtree (none for
// the point search), whether it sees invisible slices and what a match does
// (take: true ends the search on it).
// The counter-th match ends the search; each one passed over counts down.
bool nth_match(int32_t& counter) {
  if (counter == 0) return true;
  --counter;
  return false;
}
struct PointSearch {
  static constexpr bool by_point = true;
  int64_t x, y;
  bool visible_only;
  bool hits(const Slice& c) const { return holds_point(c, x, y); }
  static bool skips(const Slice*) { return false; }
  static bool take(Slice*, int32_t& counter) { return nth_match(counter); }
};
struct CollisionSearch {
  static constexpr bool by_point = false;
  Slice* sl;
  bool visible_only;
  bool hits(Slice& c) const { return SLICECOLLIDE(&c, sl); }
  bool skips(const Slice* c) const { return c == sl; }
  static bool take(Slice*, int32_t& counter) { return nth_match(counter); }
};
// The point search that keeps every match.
struct PointCollection {
  static constexpr bool by_point = true;
  int64_t x, y;
  bool visible_only;
  std::vector<Slice*>* matches;
  bool hits(const Slice& c) const { return holds_point(c, x, y); }
  static bool skips(const Slice*) { return false; }
  bool take(Slice* c, int32_t&) const {
    matches->push_back(c);
    return false;
  }
};

// The walk of both searches: each child placed by its parent just before it
// is tested. Children of a parent with the ordinary rule are placed inline,
// from one padded area.
template <class Search, class Children>
Slice* find_descendant(Slice* parent, Children at, int32_t& counter, bool descend,
                       const Search& how) {
  // A private copy, which the stores of the walk can't reach.
  const Search search = how;
  // Each child in turn, placed by place(child, index).
  auto walk = [&](auto place) -> Slice* {
    for (int32_t index = 0; !at.done(); ++index) {
      Slice* child = at.slice();
      if (search.skips(child)) {
        at.past_subtree();
        continue;
      }
      place(child, index);
      if (search.visible_only && !child->Visible) {
        at.past_subtree();
        continue;
      }
      const bool hit = search.hits(*child);
      if (hit && child->SliceType != slSpecial && search.take(child, counter)) return child;
      if (!at.has_children()) {
        at.next();
        continue;
      }
      // A clipping slice the test misses hides its descendants.
      if (descend && (hit || !child->Clip))
        if (Slice* found = find_descendant(child, at.children(), counter, true, how)) return found;
      at.past_subtree();
    }
    return nullptr;
  };
  if (parent->ChildRefresh == &DEFAULTCHILDREFRESH) {
    const RectType area = sliceplacement::padded_area(*parent);
    return walk([&area](Slice* child, int32_t) { sliceplacement::place_child(*child, area); });
  }
  return walk([parent](Slice* child, int32_t index) {
    parent->ChildRefresh(parent, child, index, false);
  });
}

// Fills order with root's subtree in drawing order.
void build_hit_order(Slice* root, std::vector<SliceHitEntry>& order) {
  order.clear();
  std::vector<uint32_t> open;  // entries whose subtrees are still being listed
  auto close = [&] {
    order[open.back()].size = static_cast<uint32_t>(order.size()) - open.back();
    open.pop_back();
  };
  for (Slice* s = NEXTDESCENDENT(root, root); s; s = NEXTDESCENDENT(s, root)) {
    while (!open.empty() && order[open.back()].sl != s->Parent) close();
    open.push_back(static_cast<uint32_t>(order.size()));
    order.push_back({s, 0, 0});
  }
  while (!open.empty()) close();
}

// The pixels a placed rectangle holds, first to last on each axis; none when
// it is empty. The last pixel is clamped to the integers' end, which no point
// passes.
SliceHitBox box_of(const RectType& r) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  if (r.wide <= 0 || r.high <= 0) return {kMax, kMin, kMax, kMin};
  auto last = [](int32_t first, int32_t size) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{first} + size - 1, kMax));
  };
  return {r.x, last(r.x, r.wide), r.y, last(r.y, r.high)};
}

// Fills order's boxes when every slice below root stands where placing it
// again would put it (its screen position and size are those the search's
// placement gives) and every parent places its children by the ordinary
// rule; false otherwise. Nothing is stored in a slice.
bool settle_boxes(Slice* root, SliceHitOrder& order) {
  const std::vector<SliceHitEntry>& entries = order.entries;
  if (root->ChildRefresh != &DEFAULTCHILDREFRESH) {
    order.boxes_other_rule = true;
    return false;
  }
  std::vector<SliceHitBox>& boxes = order.boxes;
  boxes.clear();
  order.boxes_clip = order.boxes_hidden = false;
  struct Level {
    size_t end;     // the entry after the parent's subtree
    RectType area;  // where the parent places its children
  };
  std::vector<Level> open{{entries.size(), sliceplacement::padded_area(*root)}};
  for (size_t i = 0; i < entries.size(); ++i) {
    while (i >= open.back().end) open.pop_back();
    SliceHitEntry& e = order.entries[i];
    const Slice& c = *e.sl;
    const RectType r = sliceplacement::placed_rect(c, open.back().area);
    if (r != RectType{c.ScreenX, c.ScreenY, c.Width, c.Height}) return false;
    boxes.push_back(box_of(r));
    e.flags = (c.Visible ? kHitShown : 0) | (c.Clip ? kHitClips : 0);
    order.boxes_hidden |= !c.Visible;
    if (e.size > 1) {
      if (c.ChildRefresh != &DEFAULTCHILDREFRESH) {
        order.boxes_other_rule = true;
        return false;
      }
      order.boxes_clip |= c.Clip != 0;
      open.push_back({i + e.size, sliceplacement::padded_area(c)});
    }
  }
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  while (boxes.size() % 8) boxes.push_back({kMax, kMin, kMax, kMin});
  return true;
}

inline bool box_holds(const SliceHitBox& b, int32_t x, int32_t y) {
  return b.x0 <= x && x <= b.x1 && b.y0 <= y && y <= b.y1;
}

// The point searches on a settled tree: the same walk as find_descendant's
// with each placement left out, as it would store what the slices hold.
template <class Search>
Slice* search_boxes(const SliceHitOrder& order, int32_t& counter, bool descend, const Search& search) {
  const SliceHitEntry* e = order.entries.data();
  const SliceHitBox* b = order.boxes.data();
  const size_t n = order.entries.size();
  const auto x = static_cast<int32_t>(search.x), y = static_cast<int32_t>(search.y);
  if (descend && !order.boxes_clip && !(search.visible_only && order.boxes_hidden)) {
    // Every slice is tested, in order: eight boxes at a time, then the hits.
    for (size_t i = 0; i < n; i += 8) {
      unsigned hits = 0;
      for (unsigned j = 0; j < 8; ++j) hits |= static_cast<unsigned>(box_holds(b[i + j], x, y)) << j;
      for (; hits; hits &= hits - 1) {
        Slice* sl = e[i + std::countr_zero(hits)].sl;
        if (sl->SliceType != slSpecial && search.take(sl, counter)) return sl;
      }
    }
    return nullptr;
  }
  // next_top: the next child of the search root (descend only limits them).
  for (size_t i = 0, next_top = 0; i < n;) {
    const bool top = i == next_top;
    if (top) next_top = i + e[i].size;
    if (search.visible_only && !(e[i].flags & kHitShown)) {
      i += e[i].size;
      continue;
    }
    const bool hit = box_holds(b[i], x, y);
    if (hit && e[i].sl->SliceType != slSpecial && search.take(e[i].sl, counter)) return e[i].sl;
    const bool into = (descend || !top) && (hit || !(e[i].flags & kHitClips));
    i += into ? 1 : e[i].size;
  }
  return nullptr;
}

// A search of parent's subtree. The first search of a root after its tree
// changed follows the links; a second one lists the tree once, and the
// searches after it walk that list until a child list inside the tree changes.
// The point searches test kept boxes instead while the tree stands settled
// and no placement field of any slice changed.
template <class Search>
Slice* search_below(Slice* parent, int32_t& counter, bool descend, const Search& search) {
  SliceHitOrder& order = slices_process.hit_order;
  if (order.in_use)  // a search from inside a refresh hook of another search
    return find_descendant(parent, LinkedChildren{parent->FirstChild}, counter, descend, search);
  if (order.root != parent || order.changed) {
    order.root = parent;
    order.changed = false;
    order.built = false;
    return find_descendant(parent, LinkedChildren{parent->FirstChild}, counter, descend, search);
  }
  if (!order.built) {
    build_hit_order(parent, order.entries);
    order.built = true;
    order.boxes_ok = false;
    order.boxes_tried = false;
    order.boxes_other_rule = false;
  }
  if constexpr (Search::by_point) {
    if (slice_placement_changed) order.boxes_ok = order.boxes_tried = false;
    if (order.boxes_ok) return search_boxes(order, counter, descend, search);
    if (!order.boxes_tried && !order.boxes_other_rule) {
      slice_placement_changed = false;
      order.boxes_ok = settle_boxes(parent, order);
      order.boxes_tried = !order.boxes_ok;
      if (order.boxes_ok) return search_boxes(order, counter, descend, search);
    }
  }
  const SliceHitEntry* first = order.entries.data();
  order.in_use = true;
  Slice* found = find_descendant(parent, ListedChildren{first, first + order.entries.size()},
                                 counter, descend, search);
  order.in_use = false;
  return found;
}

}  // namespace

void slice_hit_order_parent_changed(Slice* parent) {
  SliceHitOrder& order = slices_process.hit_order;
  for (Slice* p = parent; p; p = p->Parent) {
    if (p == order.root) {
      order.changed = true;
      return;
    }
  }
}

Slice* FINDSLICEATPOINT(Slice* parent, const XYPair& point, int32_t& counter, bool descend,
                        bool visible_only) {
  if (!parent) {
    DEBUG("FindSliceAtPoint null ptr");
    return nullptr;
  }
  return search_below(parent, counter, descend, PointSearch{point.x, point.y, visible_only});
}

void FINDSLICESATPOINT(Slice* parent, const XYPair& point, std::vector<Slice*>& matches, bool visible_only) {
  matches.clear();
  if (!parent) return;
  int32_t unused = 0;
  search_below(parent, unused, true, PointCollection{point.x, point.y, visible_only, &matches});
}

Slice* FINDSLICECOLLISION(Slice* parent, Slice* sl, int32_t& counter, bool descend,
                          bool visible_only) {
  if (!parent || !sl) {
    DEBUG("FindSliceCollision null ptr");
    return nullptr;
  }
  return search_below(parent, counter, descend, CollisionSearch{sl, visible_only});
}

Slice* FINDTEXTSLICESTRINGRECURSIVELY(Slice* sl, const std::string& query) {
  if (query.empty() || !sl) return nullptr;
  const std::string wanted = ascii_lower(query);
  // Pre-order without recursion, so no tree is too deep to search.
  for (Slice* s = sl; s; s = NEXTDESCENDENT(s, sl)) {
    if (s->SliceType != slText || !slices_process.type_table[slText].text) continue;
    const std::string* text = slices_process.type_table[slText].text(s);
    if (text && ascii_lower(*text).find(wanted) != std::string::npos) return s;
  }
  return nullptr;
}
