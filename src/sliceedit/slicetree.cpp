/*
 * Turns the edited slice tree into the rows of the tree menu, maps the cursor and the mouse back
 * to slices, and applies small edits to them. Rows are written through new_row, which overwrites
 * the old list while sliceedit_run.rows_written is set and appends otherwise. Each row written or
 * removed changes row_lists_version, which tells the mouse-over colouring whether its remembered
 * list still holds. Rows only borrow their slices, so the list has to be rebuilt after slices are
 * added, moved or deleted. The reparenting edits need the old screen position left in the slice
 * until ADJUSTSLICEPOSTONEWPARENT has read it.
 */
#include "sliceedit/slicetree.h"

#include "gamedata/stringlist.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/paths.h"
#include "sliceedit/detailrules.h"
#include "sliceedit/drawingaids.h"
#include "sliceedit/lookupcodes.h"
#include "sliceedit/sliceeditrecords.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "util/limits.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// A key value of 1 counts as down but not as pressed.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool down(int32_t key) { return KEYVAL(key) != 0; }

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

void trim_right(std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

void append_int(std::string& out, int32_t n) {
  // The longest value, -2147483648, takes 11 characters, and to_chars adds no terminator.
  char buf[12];
  const auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

// "${K" + the UI "Text" colour + "}".
void append_colour_switch(std::string& out) {
  out += "${K";
  append_int(out, gamedata_run.uilook[uiText]);
  out += '}';
}

// The returned reference holds only until the next row is added, since growing the vector may move
// the rows.
SliceEditorRow& new_row(SliceEditorSession& ses, int32_t kind, Slice* sl) {
  std::vector<SliceEditorRow>& rows = ses.menu_rows;
  ++sliceedit_run.row_lists_version;
  if (!sliceedit_run.rows_written) {
    rows.push_back({std::string(), sl, kind});
    return rows.back();
  }
  // During a rebuild the vector grows only once the old rows are used up; clearing a reused
  // caption keeps its storage.
  if (*sliceedit_run.rows_written == rows.size()) rows.emplace_back();
  SliceEditorRow& row = rows[(*sliceedit_run.rows_written)++];
  row.caption.clear();
  row.slice = sl;
  row.kind = kind;
  return row;
}

// Outside a rebuild the result refers to scratch, so the caller must keep scratch alive as long as
// it uses the lines.
const std::vector<std::string>& file_names(std::vector<std::string>& scratch) {
  if (sliceedit_run.rebuild_names.active) {
    if (!sliceedit_run.rebuild_names.loaded) {
      LOAD_STRING_LIST(sliceedit_run.rebuild_names.lines, slice_lookup_file());
      // Set even when the file gave no lines, so an empty list isn't read again for every caption.
      sliceedit_run.rebuild_names.loaded = true;
    }
    return sliceedit_run.rebuild_names.lines;
  }
  LOAD_STRING_LIST(scratch, slice_lookup_file());
  return scratch;
}

// The session's own names win over the file's, and a blank entry counts as missing: code 7 with no
// name in either place becomes "Lookup7". The file is touched only when the session has no name.
std::string lookup_name(const SliceEditorSession& ses, int32_t code) {
  if (code == 0) return "";
  if (code < 0) return SLICELOOKUPCODENAME(code, true);
  if (code < static_cast<int64_t>(ses.lookup_names.size()) && !blank(ses.lookup_names[code]))
    return ses.lookup_names[code];
  std::vector<std::string> scratch;
  const std::vector<std::string>& lines = file_names(scratch);
  if (code < static_cast<int64_t>(lines.size()) && !blank(lines[code])) return lines[code];
  return "Lookup" + std::to_string(code);
}

// Slices of other types, and grids that aren't shown, still get the hit colour under the mouse but
// never become the picked slice.
bool pickable(const Slice* sl) {
  switch (sl->SliceType) {
    case slRectangle:
    case slSprite:
    case slText:
    case slEllipse:
    case slScroll:
    case slLine: return true;
    case slGrid: return sl->SliceData && static_cast<const GridSliceData*>(sl->SliceData)->show;
    default: return false;
  }
}

}  // namespace

// ---- Rows --------------------------------------------------------------------------------

namespace {

// SLICE_CAPTION appended to out (after the row's indentation and marker).
void append_slice_caption(std::string& out, SliceEditorSession& ses, Slice* edited, Slice* sl) {
  out += SLICETYPENAME(sl->SliceType);
  out += ' ';
  if (ses.show_positions) {
    XYPair origin{0, 0};
    if (ses.draw_root) origin = {ses.draw_root->ScreenX, ses.draw_root->ScreenY};
    // Positions are relative to the draw root: with the root at screen x 100, a slice at 130 is
    // listed as 30.
    append_int(out, sl->ScreenX - origin.x);
    out += ',';
    append_int(out, sl->ScreenY - origin.y);
  }
  if (ses.show_sizes) {
    out += '(';
    append_int(out, sl->Width);
    out += '*';
    append_int(out, sl->Height);
    out += ')';
  }
  if (sl == edited && sl->Lookup != SL_ROOT) out += " [root]";
  // Drops the blank after the type name when neither position, size nor root mark followed it.
  trim_right(out);
  append_colour_switch(out);
  out += ' ';
  // The edited root's collection context is left out here because SLICE_EDITOR_REFRESH gives its
  // name a row of its own.
  if (sl->Context && !(sl == edited && dynamic_cast<SliceCollectionContext*>(sl->Context)))
    out += sl->Context->DESCRIPTION();
  if (sl->Lookup != 0) out += lookup_name(ses, sl->Lookup);
  trim_right(out);
}

}  // namespace

void SLICE_EDITOR_REFRESH_APPEND(SliceEditorSession& ses, int32_t kind, const std::string& caption, Slice* sl) {
  new_row(ses, kind, sl).caption = caption;
}

void SLICE_EDITOR_REFRESH(SliceEditorSession& ses, Slice* edited, Slice*& jump) {
  // The old rows are replaced whole; their slices aren't touched.
  size_t written = 0;
  // Points at a local, so it must be null again before this function returns; new_row would
  // otherwise write through a dead pointer.
  sliceedit_run.rows_written = &written;
  // Has to come before the captions, which may print ScreenX and ScreenY.
  if (ses.draw_root) REFRESHSLICETREESCREENPOS(ses.draw_root);
  SLICE_EDITOR_REFRESH_APPEND(ses, rowExit, "Exit Menu", nullptr);
  if (!ses.collection_file.empty()) {
    std::string caption = "Editing ";
    if (ses.editing_existing && !ses.matched_file_at_start) caption += "instance of ";
    SLICE_EDITOR_REFRESH_APPEND(ses, rowFile, caption + SIMPLIFY_PATH_FURTHER(ses.collection_file, ""), nullptr);
  }
  if (edited) {
    SliceCollectionContext* context = COLLECTION_CONTEXT(edited);
    // COLLECTION_CONTEXT also searches ancestors; the row appears only when the context belongs to
    // the edited slice itself.
    if (context && context == edited->Context)
      SLICE_EDITOR_REFRESH_APPEND(ses, rowCollectionName, "Name: " + context->name, nullptr);
  }
  SLICE_EDITOR_REFRESH_APPEND(ses, rowSettings, "Settings/tools (F8)...", nullptr);
  if (edited) {
    sliceedit_run.rebuild_names = RebuildNames{};
    sliceedit_run.rebuild_names.active = true;
    int32_t indent = 0;
    // With the root hidden its children start at indentation 0, as it neither gets a row nor
    // raises the indent.
    SLICE_EDITOR_REFRESH_RECURSE(ses, indent, edited, edited, ses.show_root ? nullptr : edited);
    sliceedit_run.rebuild_names = RebuildNames{};
  }
  sliceedit_run.rows_written = nullptr;
  // Cuts off what is left of a longer old list: 12 old rows and 9 written leave 9.
  ses.menu_rows.resize(written);
  ses.menu_state.last = static_cast<int32_t>(ses.menu_rows.size()) - 1;
  // A jump slice without a row, for example inside a collapsed branch, stays in jump, so a later
  // rebuild can still find it.
  if (jump) {
    for (size_t i = 0; i < ses.menu_rows.size(); ++i)
      if (ses.menu_rows[i].slice == jump) {
        ses.menu_state.pt = static_cast<int32_t>(i);
        jump = nullptr;
        break;
      }
  }
  CORRECT_MENU_STATE(ses.menu_state);
}

void SLICE_EDITOR_REFRESH_RECURSE(SliceEditorSession& ses, int32_t& indent, Slice* edited, Slice* sl,
                                  Slice* hidden) {
  // Pre-order without recursion, so no tree is too deep to list.
  struct Level {
    Slice* sl;
    Slice* next_child;
  };
  // Holds the path from sl to the current slice, each level with the child to visit next.
  std::vector<Level> stack;
  auto enter = [&](Slice* s) {
    if (s != hidden) {
      std::string& caption = new_row(ses, rowSlice, s).caption;
      caption.reserve(static_cast<size_t>(LARGE(indent, 0)) + 64);
      caption.assign(static_cast<size_t>(LARGE(indent, 0)), ' ');
      if (s->EditorHideChildren && s->NumChildren > 0) {
        append_colour_switch(caption);
        caption += "+[";
        append_int(caption, s->NumChildren);
        caption += "]${K-1}";
      }
      append_slice_caption(caption, ses, edited, s);
      ++indent;
    }
    // A collapsed slice is entered without children, so its subtree gets no rows; this also
    // applies to the hidden root.
    stack.push_back({s, s->EditorHideChildren ? nullptr : s->FirstChild});
  };
  enter(sl);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (Slice* child = level.next_child) {
      // Advanced before enter, because the push may move the stack and leave level dangling.
      level.next_child = child->NextSibling;
      enter(child);
      continue;
    }
    // Undoes the increment made in enter, so indent ends at the value it came in with.
    if (level.sl != hidden) --indent;
    stack.pop_back();
  }
}

// An index outside the list does nothing. Only the one row is removed, so rebuild the list before
// using rows of the deleted slice's descendants.
void SLICE_EDITOR_REFRESH_DELETE(int32_t index, std::vector<SliceEditorRow>& rows) {
  if (index < 0 || index >= static_cast<int32_t>(rows.size())) return;
  DELETESLICE(rows[index].slice);
  // Moves the dead row to the end while the others keep their order: A B C with index 1 becomes A
  // C B, then B is popped.
  std::rotate(rows.begin() + index, rows.begin() + index + 1, rows.end());
  rows.pop_back();
  ++sliceedit_run.row_lists_version;
}

std::string SLICE_CAPTION(SliceEditorSession& ses, Slice* edited, Slice* sl) {
  std::string caption;
  append_slice_caption(caption, ses, edited, sl);
  return caption;
}

// Starts at sl itself; contexts of other kinds are passed over, and a failed search is logged.
SliceCollectionContext* COLLECTION_CONTEXT(Slice* sl) {
  for (Slice* s = sl; s; s = s->Parent)
    if (auto* context = dynamic_cast<SliceCollectionContext*>(s->Context)) return context;
  DEBUG("Can't find a SliceCollectionContext");
  return nullptr;
}

// ---- Searches and pointing ----------------------------------------------------------------

bool SLICE_EDITOR_FORBIDDEN_SEARCH(Slice* sl, const std::vector<SpecialCodeEntry>& allowed, std::string& message) {
  // Each slice is tested for protection, then lookup code, then type, so one that breaks several
  // rules is reported for the first. message is left alone when nothing is found.
  for (Slice* s = sl; s; s = NEXTDESCENDENT(s, sl)) {
    if (s->Protect) {
      message = SLICEPATH(s) + " is protected";
      return true;
    }
    if (LOOKUP_CODE_FORBIDDEN(allowed, s->Lookup)) {
      message = SLICEPATH(s) + " has forbidden lookup code '" + SLICELOOKUPCODENAME(s->Lookup, true) + "'";
      return true;
    }
    if (std::find(sliceedit_run.editable_slice_types.begin(), sliceedit_run.editable_slice_types.end(), s->SliceType) ==
        sliceedit_run.editable_slice_types.end()) {
      message = SLICEPATH(s) + " is a disallowed slice type";
      return true;
    }
  }
  return false;
}

void SLICES_AT_POINT(Slice* start, XYPair point, std::vector<Slice*>& hits) {
  FINDSLICESATPOINT(start, point, hits, true);
}

namespace {

// The low four address bits are dropped because alignment tends to make them equal; the
// multiplication spreads the rest, and mask must be a power of two minus one.
size_t pointer_slot(const Slice* sl, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(sl) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

// set: a power of two long with a free slot.
bool set_holds(const std::vector<Slice*>& set, const Slice* sl) {
  const size_t mask = set.size() - 1;
  // Probes onward from the home slot and wraps around. A free slot proves absence, which holds
  // because entries are never removed singly.
  for (size_t i = pointer_slot(sl, mask);; i = (i + 1) & mask) {
    if (set[i] == sl) return true;
    if (!set[i]) return false;
  }
}

void set_add(std::vector<Slice*>& set, Slice* sl) {
  const size_t mask = set.size() - 1;
  for (size_t i = pointer_slot(sl, mask);; i = (i + 1) & mask) {
    if (set[i] == sl) return;
    if (!set[i]) {
      set[i] = sl;
      return;
    }
  }
}

}  // namespace

Slice* SLICE_EDITOR_MOUSE_OVER(Slice* edited, std::vector<SliceEditorRow>& rows) {
  // Every row's slice gets the menu colour. When neither the list nor the
  // colour changed since the last call, only the slices that call hit lack it.
  MouseOverColours& last = sliceedit_run.mouse_over;
  const int32_t menu_colour = gamedata_run.uilook[uiMenuItem];
  // The version is needed besides storage and length, since a rebuild can overwrite the rows in
  // place and leave both the same.
  if (last.data == rows.data() && last.size == rows.size() &&
      last.rows_version == sliceedit_run.row_lists_version && last.menu_colour == menu_colour) {
    // These slices must still exist, so code that deletes a listed slice has to change
    // row_lists_version before the next call.
    for (Slice* sl : last.coloured) sl->EditorColor = menu_colour;
  } else {
    // Picks a power of two above twice the row count, so over half the slots stay free and probing
    // ends: 5 rows give 16 slots, 8 give 32.
    size_t slots = 2;
    while (slots <= rows.size() * 2) slots *= 2;
    last.row_slices.assign(slots, nullptr);
    for (SliceEditorRow& row : rows)
      if (row.slice) {
        row.slice->EditorColor = menu_colour;
        set_add(last.row_slices, row.slice);
      }
    last.data = rows.data();
    last.size = rows.size();
    last.rows_version = sliceedit_run.row_lists_version;
    last.menu_colour = menu_colour;
  }
  // Emptied before the early return too, as no row slice carries a hit colour then.
  last.coloured.clear();
  if (!edited) return nullptr;
  // The search looks below start, so it begins at the parent to let the edited slice itself be
  // hit.
  Slice* start = edited->Parent ? edited->Parent : edited;
  const MouseState& mouse = READMOUSE();
  static std::vector<Slice*> hits;  // kept between ticks: no allocation per tick
  SLICES_AT_POINT(start, {mouse.x, mouse.y}, hits);
  Slice* picked = nullptr;
  // Hits come in drawing order, so the last pickable one is the topmost.
  for (Slice* hit : hits) {
    hit->EditorColor = gamedata_run.uilook[uiText];
    if (pickable(hit)) picked = hit;
    // Hits without a row are not remembered, because the full pass above doesn't reset them
    // either.
    if (set_holds(last.row_slices, hit)) last.coloured.push_back(hit);
  }
  if (picked) picked->EditorColor = gamedata_run.uilook[uiSpellDescription];
  return picked;
}

void SLICE_EDITOR_FOCUS_ON_SLICE(SliceEditorSession& ses, Slice* edited) {
  if (!edited) return;
  // Moves the root of the whole tree rather than the edited slice, which keeps its own position
  // fields unless it is that root.
  Slice* top = FINDROOTSLICE(edited);
  XYPair target = GET_RESOLUTION() / 2;
  target.x += 70;
  Slice* focused = CURSLICE(ses);
  if (!focused) focused = edited;
  REFRESHSLICESCREENPOS(focused);
  // In 64 bits: a script may have put the slice near the ends of int32.
  const int64_t centre_x = int64_t{focused->ScreenX} + focused->Width / 2;
  const int64_t centre_y = int64_t{focused->ScreenY} + focused->Height / 2;
  // Shifts by the distance between the centres: with the target at 230, 100 and the slice's centre
  // at 320, 60, X drops by 90 and Y grows by 40.
  top->X = clamp32(int64_t{top->X} + target.x - centre_x);
  top->Y = clamp32(int64_t{top->Y} + target.y - centre_y);
}

void SLICE_EDITOR_XY(XYFields pos, XYFields size, Slice* sl, Slice* draw_sl, bool& show_ants,
                     const std::string& extra_text) {
  const std::string message = "Arrow keys to edit, SHIFT for speed. " + extra_text;
  while (true) {
    SETWAIT(55);
    SETKEYS(false);
    // Cancel keeps the changes just as Enter does: each step is written at once and no old value
    // is stored.
    if (pressed(CC_CANCEL) || ENTER_OR_SPACE()) break;
    if (pressed(SC_F1)) SHOW_HELP("sliceedit_xy");
    if (pressed(SC_F7)) show_ants = !show_ants;
    const int32_t step = down(SC_SHIFT) ? 10 : 1;
    // Without a size Ctrl edits nothing: the missing size is never written.
    const XYFields target = down(SC_CTRL) ? size : pos;
    if (target.x && target.y) {
      auto change = [&](Placed<int32_t>* field, int32_t delta) {
        *field = clamp32(int64_t{*field} + delta);
        SLICE_EDIT_UPDATES(sl, field);
      };
      // Separate tests, not a chain, so two arrows held together move diagonally.
      if (down(CC_UP)) change(target.y, -step);
      if (down(CC_RIGHT)) change(target.x, step);
      if (down(CC_DOWN)) change(target.y, step);
      if (down(CC_LEFT)) change(target.x, -step);
    }
    Frame* page = VPAGE_FRAME(ui_run.dpage);
    const int32_t still = 0;
    DRAW_BACKGROUND(page, -2, still, 0, 0, page->w, page->h);
    if (sl) REFRESHSLICETREESCREENPOS(sl);
    if (draw_sl) DRAWSLICE(draw_sl, ui_run.dpage);
    if (show_ants) DRAWSLICEANTS(sl, ui_run.dpage);
    const int32_t text_h = TEXTSIZE(message, page->w, 1).y;
    WRAPPRINT(message, 0, page->h - text_h, gamedata_run.uilook[uiText], ui_run.dpage, page->w, true, 1);
    // The page just drawn becomes the visible one, and the former visible page is drawn on next.
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
}

// ---- Tree edits ----------------------------------------------------------------------------

Slice* CURSLICE(const SliceEditorSession& ses) {
  // Fixed rows such as the exit row hold no slice, so they give null just like a cursor outside
  // the list.
  const int32_t pt = ses.menu_state.pt;
  if (pt < 0 || pt >= static_cast<int32_t>(ses.menu_rows.size())) return nullptr;
  return ses.menu_rows[pt].slice;
}

// Call it after the parent has changed but before anything refreshes sl's screen position, which
// must still be the old one.
void ADJUSTSLICEPOSTONEWPARENT(Slice* sl, Slice* newparent) {
  if (!sl || !newparent) return;
  if (newparent->SliceType == slGrid || newparent->SliceType == slPanel || newparent->SliceType == slLayout) {
    sl->X = 0;
    sl->Y = 0;
    return;
  }
  const XYPair old_screen{sl->ScreenX, sl->ScreenY};
  REFRESHSLICESCREENPOS(sl);
  // With X 20 and old screen x 120, a new parent that puts the slice at 150 gives 20 + 120 - 150 =
  // -10, which brings it back to 120.
  sl->X = clamp32(int64_t{sl->X} + old_screen.x - sl->ScreenX);
  sl->Y = clamp32(int64_t{sl->Y} + old_screen.y - sl->ScreenY);
}

void SLICEADOPTSISTER(Slice* sl) {
  if (!sl) return;
  // Read before the move, since relinking sl changes its siblings.
  Slice* sister = sl->PrevSibling;
  if (!sister) return;
  SETSLICEPARENT(sl, sister);
  ADJUSTSLICEPOSTONEWPARENT(sl, sister);
}

void SLICEADOPTNIECE(Slice* sl) {
  // Without a grandparent sl would land beside the root of the tree, so nothing happens.
  if (!sl || !sl->Parent || !sl->Parent->Parent) return;
  Slice* parent = sl->Parent;
  Slice* grandparent = parent->Parent;
  INSERTSLICEAFTER(parent, sl);
  ADJUSTSLICEPOSTONEWPARENT(sl, grandparent);
}

void SLICE_EDITOR_RESET_SLICE(SliceEditorSession& /*ses*/, Slice* sl) {
  if (!sl) return;
  sl->Fill = 0;
  sl->FillMode = 0;
  sl->X = 0;
  sl->Y = 0;
  sl->AlignHoriz = 0;
  sl->AlignVert = 0;
  sl->AnchorHoriz = 0;
  sl->AnchorVert = 0;
  // Called once the fields above are all zero, so the follow-up work sees the finished reset and
  // not a half-cleared slice.
  SLICE_EDIT_UPDATES(sl, &sl->Fill);
  SLICE_EDIT_UPDATES(sl, &sl->CoverChildren);
}
