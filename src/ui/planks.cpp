/*
 * Finds, builds, colours and navigates planks, the selectable slices of a menu that is laid out as
 * a slice tree. No list of planks is kept: operations collect them afresh from the tree with
 * FIND_ALL_PLANKS, so the tree may change between calls, but PlankState's cur and hover are bare
 * pointers into it. Cursor movement goes by on-screen positions, so ScreenX and ScreenY must be up
 * to date. The key-driven moves change ps.cur without scrolling; UPDATE_PLANK_SCROLLING brings it
 * into view, and SET_PLANK_STATE gives a plank its selected look.
 */
#include "ui/planks.h"

#include "input/input.h"
#include "os/debug.h"
#include "os/paths.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "ui/menus.h"
#include "util/report.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

// "${code}" pieces go to the callback; the rest stays as written.
std::string embed_codes_through_callback(const std::string& text, int32_t, PlankEmbedFn callback, void* arg0,
                                         void* arg1, void* arg2) {
  if (!callback) return text;
  size_t open = text.find("${");
  if (open == std::string::npos) return text;
  std::string out, code, result;
  size_t pos = 0;
  while (true) {
    const size_t close = open == std::string::npos ? std::string::npos : text.find('}', open + 2);
    if (close == std::string::npos) {
      out.append(text, pos, std::string::npos);
      return out;
    }
    // result starts as the code's own text, so a callback that leaves it alone keeps the code
    // visible. In "HP ${H}!" open is 3 and close 6, giving code "H" and result "${H}".
    result.assign(text, open, close + 1 - open);
    code.assign(text, open + 2, close - open - 2);
    callback(code, result, arg0, arg1, arg2);
    // A text that is one code (a plank's usual) is the callback's result.
    if (pos == 0 && open == 0 && close + 1 == text.size()) return result;
    out.append(text, pos, open - pos);
    out += result;
    pos = close + 1;
    open = text.find("${", pos);
  }
}

bool is_plank(const PlankState& ps, Slice* sl) { return ps.is_plank ? ps.is_plank(sl) : DEFAULT_IS_PLANK(sl); }

Slice* root_or_m(const PlankState& ps, Slice* root) { return root ? root : ps.m; }

// Nearest integer with halves to even.
int32_t round_even(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Turns a screen point so that x grows in the direction of travel and y runs sideways. Moving up
// (axis 1, sign -1), {30, 80} becomes {-80, 30}, and a point higher on the screen gets a larger x.
XYPair in_frame(XYPair p, int32_t axis, int32_t sign) {
  return axis == 0 ? XYPair{p.x * sign, p.y} : XYPair{p.y * sign, p.x};
}

bool key_counts(int32_t key) { return KEYVAL(key) > 1; }

}  // namespace

const PlankHooks default_plank_hooks = {
    .EMBED_TEXT_CODES = &embed_codes_through_callback,
};
PlankHooks plank_hooks = default_plank_hooks;

void reset_plank_hooks() { plank_hooks = default_plank_hooks; }

// ---- Planks: finding, building, state ---------------------------------------------

bool DEFAULT_IS_PLANK(Slice* sl) {
  if (!sl) {
    debugc(errShowBug, "DEFAULT_IS_PLANK: null slice ptr");
    return false;
  }
  // Hidden planks don't count, so navigation skips them.
  return sl->Lookup == SL_PLANK_HOLDER && !SLICEISINVISIBLE(sl);
}

void FIND_ALL_PLANKS(const PlankState& ps, Slice* root, std::vector<Slice*>& planks) {
  if (!root) {
    debugc(errShowBug, "FIND_ALL_PLANKS: null m ptr");
    return;
  }
  planks.clear();
  // Starts below root, so root itself is never listed.
  for (Slice* sl = NEXTDESCENDENT(root, root); sl; sl = NEXTDESCENDENT(sl, root))
    if (is_plank(ps, sl)) planks.push_back(sl);
}

Slice* FIND_PLANK_AT_SCREEN_POS(const PlankState& ps, int32_t x, int32_t y, Slice* root) {
  root = root_or_m(ps, root);
  if (!root) return nullptr;
  std::vector<Slice*> planks;
  FIND_ALL_PLANKS(ps, root, planks);
  // Where planks overlap, the first in tree order wins; a clipped plank, such as one scrolled out
  // of view, can't be hit.
  for (Slice* sl : planks)
    if (!SLICEISINVISIBLEORCLIPPED(sl) && SLICECOLLIDEPOINT(sl, XYPair{x, y})) return sl;
  return nullptr;
}

Slice* FIND_PLANK_BY_EXTRA_ID(const PlankState& ps, int32_t extra_idx, int32_t id, Slice* root) {
  root = root_or_m(ps, root);
  if (!root || extra_idx < 0 || extra_idx > 2) return nullptr;
  std::vector<Slice*> planks;
  FIND_ALL_PLANKS(ps, root, planks);
  for (Slice* sl : planks)
    if (sl->Extra[extra_idx] == id) return sl;
  return nullptr;
}

Slice* FIND_PLANK_NEAREST_SCREEN_POS(const PlankState& ps, int32_t x, int32_t y, Slice* root) {
  root = root_or_m(ps, root);
  if (!root) return nullptr;
  std::vector<Slice*> planks;
  FIND_ALL_PLANKS(ps, root, planks);
  Slice* best = nullptr;
  int64_t best_dist = 2147483647;
  for (Slice* sl : planks) {
    const int32_t cx = round_even(sl->ScreenX + sl->Width * 0.5);
    const int32_t cy = round_even(sl->ScreenY + sl->Height * 0.5);
    const double dx = double(x) - cx, dy = double(y) - cy;
    const int64_t dist = std::llrint(dx * dx + dy * dy);
    if (dist < best_dist) {
      best_dist = dist;
      best = sl;
    }
  }
  return best;
}

Slice* FIND_PLANK_SCROLL(Slice* sl) {
  if (!sl) {
    debugc(errShowBug, "FIND_PLANK_SCROLL: null slice ptr");
    return nullptr;
  }
  for (Slice* s = sl; s; s = NEXTDESCENDENT(s, sl))
    if (s->SliceType == slScroll) return s;
  return nullptr;
}

Slice* PLANK_MENU_APPEND(Slice* sl, int32_t lookup, Slice* collection, PlankEmbedFn callback, void* arg0,
                         void* arg1, void* arg2) {
  if (!sl) {
    debugc(errShowBug, "PLANK_MENU_APPEND: null slice ptr");
    return nullptr;
  }
  Slice* menu = LOOKUPSLICE(lookup, sl);
  if (!menu) {
    debugc(errShowBug, "PLANK_MENU_APPEND: menu not found: " + std::to_string(lookup));
    return nullptr;
  }
  return plank_menu_append_under(menu, collection, callback, arg0, arg1, arg2);
}

Slice* plank_menu_append_under(Slice* menu, Slice* collection, PlankEmbedFn callback, void* arg0, void* arg1,
                               void* arg2) {
  if (!menu) {
    debugc(errShowBug, "PLANK_MENU_APPEND: null menu ptr");
    return nullptr;
  }
  if (!collection) {
    debugc(errShowBug, "PLANK_MENU_APPEND: plank collection null ptr");
    return nullptr;
  }
  Slice* plank;
  // A holder inside the collection is cloned alone; a collection without one is cloned whole and
  // marked as the holder, so that the default plank test recognises the new plank either way.
  if (Slice* holder = LOOKUPSLICE(SL_PLANK_HOLDER, collection)) {
    plank = CLONESLICETREE(holder);
    plank->Fill = -1;
  } else {
    plank = CLONESLICETREE(collection);
    plank->Lookup = SL_PLANK_HOLDER;
  }
  SETSLICEPARENT(plank, menu);
  EXPAND_SLICE_TEXT_INSERT_CODES(plank, callback, arg0, arg1, arg2);
  return plank;
}

Slice* PLANK_MENU_APPEND(Slice* sl, int32_t lookup, int32_t collection_kind, PlankEmbedFn callback, void* arg0,
                         void* arg1, void* arg2) {
  Slice* collection = NEWSLICEOFTYPE(slContainer, nullptr);
  LOAD_SLICE_COLLECTION(collection, collection_kind, 0);
  Slice* plank = PLANK_MENU_APPEND(sl, lookup, collection, callback, arg0, arg1, arg2);
  // The plank is a clone, so the temporary collection can go, also when the append failed.
  DELETESLICE(collection);
  return plank;
}

Slice* LOAD_PLANK_FROM_FILE(const std::string& filename) {
  if (!ISFILE(filename)) {
    VISIBLE_DEBUG("load_plank_from_file: unable to open file \"" + filename + "\"");
    return nullptr;
  }
  Slice* col = NEWSLICEOFTYPE(slContainer, nullptr);
  SLICELOADFROMFILE(col, filename);
  Slice* holder = LOOKUPSLICE(SL_PLANK_HOLDER, col);
  if (!holder) {
    VISIBLE_DEBUG("load_plank_from_file: could not find plank holder");
    DELETESLICE(col);
    return nullptr;
  }
  // The clone has to be made before col is deleted, since holder lies inside it. The caller
  // receives it without a parent.
  Slice* plank = CLONESLICETREE(holder);
  DELETESLICE(col);
  return plank;
}

void PLANK_MENU_CLEAR(Slice* sl, int32_t lookup) {
  if (!sl) {
    debugc(errShowBug, "PLANK_MENU_CLEAR: null slice ptr");
    return;
  }
  Slice* menu = LOOKUPSLICE(lookup, sl);
  if (!menu) {
    debugc(errShowBug, "PLANK_MENU_CLEAR: menu not found: " + std::to_string(lookup));
    return;
  }
  // Any cur or hover that points into the menu is stale after this. SAVE_PLANK_SELECTION before
  // and RESTORE_PLANK_SELECTION after a rebuild carry cur over by position.
  DELETESLICECHILDREN(menu);
}

// sl itself isn't expanded and isn't tested for being a plank, which lets a new plank be passed in
// though its own lookup is SL_PLANK_HOLDER.
void EXPAND_SLICE_TEXT_INSERT_CODES(Slice* sl, PlankEmbedFn callback, void* arg0, void* arg1, void* arg2) {
  if (!sl) {
    debugc(errShowBug, "EXPAND_SLICE_TEXT_INSERT_CODES: null slice ptr");
    return;
  }
  // In child order, skipping nested planks with their subtrees.
  Slice* ch = sl->FirstChild;
  while (ch) {
    const bool enter = ch->Lookup != SL_PLANK_HOLDER;
    if (enter && ch->SliceType == slText) {
      TextSliceData* dat = GETTEXTSLICEDATA(ch);
      // The first expansion keeps the text with its codes, so later calls expand that again and
      // not their own output.
      if (dat->s_orig.empty()) dat->s_orig = dat->s;
      CHANGETEXTSLICE(ch, plank_hooks.EMBED_TEXT_CODES(dat->s_orig, -1, callback, arg0, arg1, arg2));
    }
    if (enter && ch->FirstChild) {
      ch = ch->FirstChild;
      continue;
    }
    while (ch != sl && !ch->NextSibling) ch = ch->Parent;
    ch = ch == sl ? nullptr : ch->NextSibling;
  }
}

// Only slices marked SL_PLANK_MENU_SELECTABLE react, sl itself included; the rest of the plank
// keeps its look.
void SET_PLANK_STATE(const PlankState& ps, Slice* sl, int32_t state) {
  if (!sl) {
    debugc(errShowBug, "SET_PLANK_STATE: null slice ptr");
    return;
  }
  PlankStateFn cb = ps.state_callback ? ps.state_callback : &SET_PLANK_STATE_DEFAULT_CALLBACK;
  for (Slice* s = sl; s; s = NEXTDESCENDENT(s, sl))
    if (s->Lookup == SL_PLANK_MENU_SELECTABLE) cb(s, state);
}

void SET_PLANK_STATE_DEFAULT_CALLBACK(Slice* sl, int32_t state) {
  if (!sl) return;
  if (sl->SliceType == slText) {
    int32_t col;
    switch (state) {
      case plankNormal: col = -2; break;
      case plankSel: col = -5; break;
      case plankDisabled: col = -3; break;
      case plankSelDisabled: col = -7; break;
      case plankSpecial: col = -19; break;
      case plankSelSpecial: col = -21; break;
      case plankMouseHover: col = -38; break;
      default: return;
    }
    // A colour doesn't move the layout: a plank already showing it is left be,
    // which saves re-laying out every text of the menu on every tick.
    if (GETTEXTSLICEDATA(sl)->col != col) CHANGETEXTSLICE(sl, "\x01\xff", col);
  } else if (sl->SliceType == slRectangle) {
    // Shown first, then hidden again for the states without a highlight, so of the states listed
    // only the selected ones show the rectangle.
    sl->Visible = -1;
    switch (state) {
      case plankNormal:
      case plankDisabled:
      case plankSpecial:
      case plankMouseHover: sl->Visible = 0; break;
      case plankSel:
      case plankSelDisabled:
      case plankSelSpecial: CHANGERECTANGLESLICE(sl, -2, -8); break;
      default: break;
    }
  }
}

void HIDE_SLICES_BY_LOOKUP_CODE(Slice* sl, int32_t lookup, bool hide) {
  if (!sl) {
    debugc(errShowBug, "HIDE_SLICES_BY_LOOKUP_CODE: null slice ptr");
    return;
  }
  for (Slice* s = sl; s; s = NEXTDESCENDENT(s, sl))
    if (s->Lookup == lookup) s->Visible = hide ? 0 : -1;
}

void SET_SPRITES_BY_LOOKUP_CODE(Slice* sl, int32_t lookup, int32_t sprtype, int32_t picnum, int32_t palnum) {
  if (!sl) {
    debugc(errShowBug, "SET_SPRITES_BY_LOOKUP_CODE: null slice ptr");
    return;
  }
  for (Slice* s = sl; s; s = NEXTDESCENDENT(s, sl))
    if (s->Lookup == lookup && s->SliceType == slSprite) CHANGESPRITESLICE(s, sprtype, picnum, palnum);
}

// ---- Cursor movement and scrolling ---------------------------------------------------

XYPair SLICE_FORWARD_CENTER(Slice* sl, int32_t axis, int32_t sign) {
  return in_frame(XYPair{sl->ScreenX + sl->Width / 2, sl->ScreenY + sl->Height / 2}, axis, sign);
}

// Gives the edge facing the direction of travel, or with back the one behind, in the same turned
// frame as in_frame. For pos 10, size 20 and sign -1 the front is at -10 and the back at -30.
void SLICE_FORWARD_EDGE(Slice* sl, int32_t axis, int32_t sign, bool back, XYPair& edge, int32_t& side_size) {
  const int32_t pos = axis == 0 ? sl->ScreenX : sl->ScreenY;
  const int32_t size = axis == 0 ? sl->Width : sl->Height;
  // Moving +1 the front edge is the far one; moving -1 the near one.
  const bool far = (sign > 0) != back;
  edge.x = (far ? pos + size : pos) * sign;
  edge.y = axis == 0 ? sl->ScreenY : sl->ScreenX;
  side_size = LARGE(1, axis == 0 ? sl->Height : sl->Width);
}

PlankViewpoint::PlankViewpoint(Slice* start_, int32_t axis_, int32_t sign_)
    : start(start_), axis(axis_), sign(sign_) {
  // front is kept relative to the centre, as PLANK_EFFECTIVE_POS compares it with candidates
  // measured from there. start must not be null.
  centre = SLICE_FORWARD_CENTER(start, axis, sign);
  SLICE_FORWARD_EDGE(start, axis, sign, false, front, side_size);
  front.x -= centre.x;
  front.y -= centre.y;
}

// Works out where the candidate lies as seen from the starting plank's centre: pos.x is the
// distance ahead to its back edge and pos.y the sideways offset. False means it isn't in that
// direction.
bool PLANK_EFFECTIVE_POS(const PlankViewpoint& vp, XYPair& pos, Slice* candidate) {
  XYPair c = SLICE_FORWARD_CENTER(candidate, vp.axis, vp.sign);
  c.x -= vp.centre.x;
  c.y -= vp.centre.y;
  XYPair e;
  int32_t w;
  SLICE_FORWARD_EDGE(candidate, vp.axis, vp.sign, true, e, w);
  e.x -= vp.centre.x;
  e.y -= vp.centre.y;
  // Also rules out the starting plank, whose own centre is at 0.
  if (c.x < 1) return false;
  // A centre still within the front half of the starting plank counts only when the two overlap on
  // screen.
  if (c.x < vp.front.x && !SLICECOLLIDE(candidate, vp.start)) return false;
  int32_t side;
  // A plank that spans the centre line has no sideways offset; otherwise the nearer of its two
  // sides counts. With e.y -30 and w 20 the sides are at -30 and -10, so side is -10.
  if (e.y <= 0 && 0 <= e.y + w)
    side = 0;
  else
    side = std::abs(e.y + w) < std::abs(e.y) ? e.y + w : e.y;
  // At least 1, because PLANK_MENU_MOVE_CURSOR divides by it and an overlapping plank can have its
  // back edge behind the centre.
  pos = XYPair{LARGE(1, e.x), side};
  return true;
}

bool PLANK_MENU_MOVE_CURSOR(PlankState& ps, int32_t axis, int32_t sign, Slice* root) {
  if (!ps.cur) {
    ps.cur = TOP_LEFT_PLANK(ps);
    return true;
  }
  root = root_or_m(ps, root);
  if (!root) return false;
  Slice* old = ps.cur;
  const PlankViewpoint vp(ps.cur, axis, sign);
  double best = DBL_MAX;
  std::vector<Slice*> planks;
  FIND_ALL_PLANKS(ps, root, planks);
  for (Slice* sl : planks) {
    XYPair pos;
    if (!PLANK_EFFECTIVE_POS(vp, pos, sl)) continue;
    const double side3 = pos.y * 3.0;
    // Sideways offset costs far more than distance ahead: {20, 0} scores 20, while {10, 10} scores
    // 900 / 10 + 10 = 100. A score over 10000 is out of reach, and on a tie the first plank in
    // tree order is kept.
    const double score = side3 * side3 / pos.x + pos.x;
    if (score <= 10000 && score < best) {
      best = score;
      ps.cur = sl;
    }
  }
  return ps.cur != old;
}

bool PLANK_MENU_ARROWS(PlankState& ps, Slice* root, bool prev_next) {
  bool moved = false;
  int32_t sign = 0;
  if (key_counts(CC_LEFT)) sign = -1;
  if (key_counts(CC_RIGHT)) sign = 1;
  if (sign) {
    // When nothing lies to that side, or prev_next is set, left and right step through the planks
    // in tree order. Up and down have no such fallback.
    bool did = !prev_next && PLANK_MENU_MOVE_CURSOR(ps, 0, sign, root);
    if (!did) did = PLANK_MENU_SELECT_PREV_NEXT(ps, sign);
    moved |= did;
  }
  if (key_counts(CC_UP)) moved |= PLANK_MENU_MOVE_CURSOR(ps, 1, -1, root);
  if (key_counts(CC_DOWN)) moved |= PLANK_MENU_MOVE_CURSOR(ps, 1, 1, root);
  if (key_counts(SC_PAGE_UP)) {
    PLANK_MENU_SCROLL_PAGE(ps, -1, root);
    // Counted as a move even if the cursor stays, so a pending typed edit is cleared.
    moved = true;
  }
  if (key_counts(SC_PAGE_DOWN)) {
    PLANK_MENU_SCROLL_PAGE(ps, 1, root);
    moved = true;
  }
  if (key_counts(SC_HOME)) moved |= PLANK_MENU_HOME(ps);
  if (key_counts(SC_END)) moved |= PLANK_MENU_END(ps);
  if (moved) RESET_MENU_EDIT_STATE();
  return moved;
}

bool PLANK_MENU_SELECT_PREV_NEXT(PlankState& ps, int32_t offset) {
  if (!ps.cur || !ps.m) return false;
  std::vector<Slice*> planks;
  FIND_ALL_PLANKS(ps, ps.m, planks);
  for (size_t i = 0; i < planks.size(); i++) {
    if (planks[i] != ps.cur) continue;
    const int64_t next = static_cast<int64_t>(i) + offset;
    if (next < 0 || next >= static_cast<int64_t>(planks.size())) return false;
    ps.cur = planks[next];
    return true;
  }
  return false;
}

namespace {

// The plank that lies furthest up and left (or down and right) of all, found
// from the first (last) plank in tree order.
Slice* corner_plank(const PlankState& ps, Slice* root, bool bottom_right) {
  root = root_or_m(ps, root);
  if (!root) return nullptr;
  std::vector<Slice*> planks;
  FIND_ALL_PLANKS(ps, root, planks);
  if (planks.empty()) return nullptr;
  if (bottom_right) std::reverse(planks.begin(), planks.end());
  const int32_t sign = bottom_right ? -1 : 1;
  Slice* best = planks.front();
  // sign turns both comparisons round for the bottom right. A plank takes over only if it is no
  // worse on both axes: from {0, 20}, {10, 0} is passed over though it is higher, while {0, 10} is
  // taken.
  for (Slice* sl : planks)
    if (sign * sl->ScreenX <= sign * best->ScreenX && sign * sl->ScreenY <= sign * best->ScreenY) best = sl;
  return best;
}

}  // namespace

Slice* TOP_LEFT_PLANK(const PlankState& ps, Slice* root) { return corner_plank(ps, root, false); }

Slice* BOTTOM_RIGHT_PLANK(const PlankState& ps, Slice* root) { return corner_plank(ps, root, true); }

bool PLANK_MENU_HOME(PlankState& ps) {
  Slice* old = ps.cur;
  ps.cur = TOP_LEFT_PLANK(ps);
  return ps.cur != old;
}

bool PLANK_MENU_END(PlankState& ps) {
  Slice* old = ps.cur;
  ps.cur = BOTTOM_RIGHT_PLANK(ps);
  return ps.cur != old;
}

// Squared distance that ignores horizontal offset within the plank's width and measures vertically
// from its middle. For point {50, 100} and a plank at {60, 90} sized 40 by 10, dx is 10 and dy -5,
// giving 125.
double PLANKSCROLL_DIST(Slice* sl, const XYPair& point) {
  double dx = 0;
  if (point.x < sl->ScreenX)
    dx = double(sl->ScreenX) - point.x;
  else if (point.x > sl->ScreenX + sl->Width)
    dx = double(point.x) - (sl->ScreenX + sl->Width);
  const double dy = (sl->ScreenY + sl->Height / 2.0) - point.y;
  return dx * dx + dy * dy;
}

void PLANK_MENU_SCROLL_PAGE(PlankState& ps, int32_t sign, Slice* root) {
  if (!ps.cur) ps.cur = TOP_LEFT_PLANK(ps);
  if (!ps.cur) {
    debugc(errError, "PLANK_MENU_SCROLL_PAGE: No cursor, and can't find one");
    return;
  }
  root = root_or_m(ps, root);
  XYPair target{ps.cur->ScreenX + round_even(ps.cur->Width / 2.0),
                ps.cur->ScreenY + round_even(ps.cur->Height / 2.0)};
  // One page is the scroll's height: a cursor centred at y 30 in a scroll 100 high aims at y 130
  // going down.
  if (ps.m)
    if (Slice* scroll = FIND_PLANK_SCROLL(ps.m)) target.y += scroll->Height * sign;
  // The cursor's own plank is the one to beat, so it stays put when no other lies nearer the
  // target.
  double best = PLANKSCROLL_DIST(ps.cur, target);
  Slice* choice = ps.cur;
  if (root) {
    std::vector<Slice*> planks;
    FIND_ALL_PLANKS(ps, root, planks);
    for (Slice* sl : planks) {
      const double d = PLANKSCROLL_DIST(sl, target);
      if (d < best) {
        best = d;
        choice = sl;
      }
    }
  }
  ps.cur = choice;
}

bool PLANK_MENU_SCROLL(PlankState& ps, int32_t distance, bool only_under_mouse) {
  if (!ps.m) return false;
  Slice* scroll = FIND_PLANK_SCROLL(ps.m);
  if (!scroll) return false;
  if (only_under_mouse) {
    const MouseState& mouse = READMOUSE();
    if (!SLICECOLLIDEPOINT(scroll, XYPair{mouse.x, mouse.y})) return false;
  }
  XYPair top, bottom;
  CALCSLICECONTENTSSIZE(scroll, top, bottom, 0);
  // The two one-pixel loops of the rule, taken in one step each.
  int64_t d = distance;
  // Keeps the contents from being pulled away from the view's edges. With ScreenY 20, Height 100
  // and contents from y 10 to 200, d is held between -80 and 10.
  d = std::min<int64_t>(d, int64_t{scroll->ScreenY} - top.y);
  d = std::max<int64_t>(d, int64_t{scroll->ScreenY} + scroll->Height - bottom.y);
  SCROLLALLCHILDREN(scroll, 0, static_cast<int32_t>(d));
  return true;
}

bool PLANK_MENU_DRAG_SCROLL(PlankState& ps, int32_t button_mask, int32_t threshold) {
  const MouseState& mouse = READMOUSE();
  if (!(mouse.dragging & button_mask) || mouse.drag_dist <= threshold) return false;
  return PLANK_MENU_SCROLL(ps, mouse.y - mouse.lasty, true);
}

bool PLANK_MENU_MOUSE_WHEEL(PlankState& ps, int32_t pixels_per_notch) {
  const MouseState& mouse = READMOUSE();
  // 120 wheel units make one notch; at 30 pixels per notch a wheel_delta of 120 gives -30.
  const int32_t distance = round_even(-(double(mouse.wheel_delta) * pixels_per_notch) / 120.0);
  return PLANK_MENU_SCROLL(ps, distance, true);
}

bool PLANK_MENU_UPDATE_HOVER(PlankState& ps) {
  const MouseState& mouse = READMOUSE();
  Slice* old = ps.hover;
  ps.hover = FIND_PLANK_AT_SCREEN_POS(ps, mouse.x, mouse.y);
  return ps.hover != old;
}

void UPDATE_PLANK_SCROLLING(PlankState& ps) {
  if (!ps.m) {
    debugc(errShowBug, "UPDATE_PLANK_SCROLLING: null m slice ptr");
    return;
  }
  Slice* scroll = FIND_PLANK_SCROLL(ps.m);
  if (scroll && ps.cur && ISANCESTOR(ps.cur, scroll)) SCROLLTOCHILD(scroll, ps.cur, true);
}

bool FOCUS_PLANK_BY_EXTRA_ID(PlankState& ps, int32_t extra_idx, int32_t id, Slice* root) {
  Slice* found = FIND_PLANK_BY_EXTRA_ID(ps, extra_idx, id, root);
  if (!found) return false;
  Slice* old = ps.cur;
  ps.cur = found;
  RESET_MENU_EDIT_STATE();
  UPDATE_PLANK_SCROLLING(ps);
  // Also false when the plank was the cursor already, so the result doesn't tell whether it was
  // found.
  return ps.cur != old;
}

// Remembers the cursor as a screen position and not as a pointer, because the menu's slices may be
// deleted and rebuilt before RESTORE_PLANK_SELECTION.
void SAVE_PLANK_SELECTION(PlankState& ps) {
  ps.selection_saved = false;
  if (!ps.cur) return;
  ps.saved_x = round_even(ps.cur->ScreenX + ps.cur->Width / 2.0);
  ps.saved_y = round_even(ps.cur->ScreenY + ps.cur->Height / 2.0);
  ps.selection_saved = true;
}

void RESTORE_PLANK_SELECTION(PlankState& ps) {
  // The old pointer may refer to a deleted slice by now, so it is dropped without being read.
  ps.cur = nullptr;
  if (!ps.selection_saved) return;
  ps.cur = FIND_PLANK_NEAREST_SCREEN_POS(ps, ps.saved_x, ps.saved_y);
  RESET_MENU_EDIT_STATE();
  ps.selection_saved = false;
}

bool PLANK_SELECT_BY_STRING(PlankState& ps, const std::string& query) {
  if (!ps.cur) ps.cur = TOP_LEFT_PLANK(ps);
  Slice* old = ps.cur;
  if (!ps.m) return false;
  std::vector<Slice*> planks;
  FIND_ALL_PLANKS(ps, ps.m, planks);
  size_t start = 0;
  for (size_t i = 0; i < planks.size(); i++)
    if (planks[i] == ps.cur) start = i;
  // Starts with the cursor's plank, so a query that still matches there doesn't move it, then
  // wraps round: from index 3 of 5 planks the order is 3, 4, 0, 1, 2.
  for (size_t k = 0; k < planks.size(); k++) {
    Slice* sl = planks[(start + k) % planks.size()];
    if (FINDTEXTSLICESTRINGRECURSIVELY(sl, query)) {
      ps.cur = sl;
      break;
    }
  }
  if (ps.cur == old) return false;
  RESET_MENU_EDIT_STATE();
  return true;
}
