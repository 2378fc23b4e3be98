/*
 * Runs the slice editor as a modal loop over one slice tree, from attaching the tree to a draw
 * root to giving it back to the caller. SLICE_EDITOR prepares the session and owns the temporary
 * draw root, while SLICE_EDITOR_MAIN handles input, rebuilds the menu rows and draws. The steps of
 * a tick communicate through need_update: once a step sets it, the later steps that depend on the
 * rows are skipped until SLICE_EDITOR_REFRESH has rebuilt them, with jump naming the slice the
 * cursor should go to. The list of editable slice types is shared by nested instances, so it has
 * to be set again after one returns.
 */
#include "sliceedit/sliceedit.h"

#include "gamedata/gen.h"
#include "gamedata/stringlist.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/paths.h"
#include "sliceedit/collectionfiles.h"
#include "sliceedit/detaileditor.h"
#include "sliceedit/detailrules.h"
#include "sliceedit/drawingaids.h"
#include "sliceedit/editortools.h"
#include "sliceedit/lookupcodes.h"
#include "sliceedit/slicetree.h"
#include "sliceedit/thingbrowser.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "state/playtimer.h"
#include "text/markup.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/lineedit.h"
#include "ui/menus.h"
#include "ui/prompts.h"

#include <string>
#include <utility>
#include <vector>

// ---- Module data -----------------------------------------------------------------------

const char* const horiz_captions[3] = {"Left", "Center", "Right"};
const char* const vert_captions[3] = {"Top", "Center", "Bottom"};
const char* const border_captions[2] = {"None", "Line"};
const char* const trans_captions[4] = {"Solid", "Fuzzy", "Hollow", "Blend (transparent)"};
const char* const autosort_captions[6] = {"None", "Custom", "by Y", "by top edge", "by center Y", "by bottom edge"};
const char* const fillmode_captions[3] = {"Full", "Horizontal", "Vertical"};
const char* const cover_captions[4] = {"NO", "Horizontal", "Vertical", "Full"};
const char* const dir_captions[4] = {"Up", "Right", "Down", "Left"};
const char* const blend_mode_captions[3] = {"Normal", "Add", "Multiply"};
const char* const blend_algo_captions[3] = {"Dither", "Less dither", "No dithering"};

// Replaces the whole shared list, so the latest call decides for every instance; slLayout is
// offered only with full access.
void SET_EDITABLE_SLICE_TYPES(bool full_access) {
  sliceedit_run.editable_slice_types.assign(kEditableSliceTypes.begin(), kEditableSliceTypes.end());
  if (full_access) sliceedit_run.editable_slice_types.push_back(slLayout);
}

// The main loop calls the shared function keys through this pointer, so it can be replaced without
// touching the loop.
SliceEditorKeysFn slice_editor_keys_seam = &SLICE_EDITOR_COMMON_FUNCTION_KEYS;

// ---- The instance --------------------------------------------------------------------------

namespace {

bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool down(int32_t key) { return KEYVAL(key) != 0; }

constexpr const char* kBottomHint = "+ to add a slice. SHIFT+arrows to reorder";

// While this is true the rows may not match the tree, and may point to slices that are gone.
bool update_pending(const SliceEditorSession& ses) { return ses.menu_state.need_update != 0; }
void ask_update(SliceEditorSession& ses) { ses.menu_state.need_update = -1; }

// Returns 0 when the cursor is outside the rows, as before the first rebuild, when there are none.
int32_t cursor_kind(const SliceEditorSession& ses) {
  const int32_t pt = ses.menu_state.pt;
  if (pt < 0 || pt >= static_cast<int32_t>(ses.menu_rows.size())) return 0;
  return ses.menu_rows[pt].kind;
}

void draw_tick(SliceEditorSession& ses, Slice* cur, Slice* hover, std::vector<BasicMenuItem>& captions) {
  Frame* page = VPAGE_FRAME(ui_run.dpage);
  const int32_t still = 0;
  DRAW_BACKGROUND(page, -2, still, 0, 0, page->w, page->h);
  // hide_level picks what is drawn: 0 shows slices and a filled menu, 1 the menu without its fill,
  // 2 the menu without the slices, and 3 the slices without the menu. The ants depend only on
  // show_ants.
  if (ses.hide_level != 2 && ses.draw_root) DRAWSLICE(ses.draw_root, ui_run.dpage);
  if (ses.show_ants) {
    DRAWSLICEANTS(cur, ui_run.dpage);
    DRAWSLICEANTS(hover, ui_run.dpage);
  }
  if (ses.hide_level == 3) return;
  MenuState& state = ses.menu_state;
  MenuOptions opts;
  opts.edged = -1;
  opts.highlight = -1;
  opts.itemspacing = -1;
  opts.bgfill = ses.hide_level != 1 ? -1 : 0;
  // The window of rows to caption needs the menu's size for this page, which
  // a rebuild before the first drawing (or after a resize) hasn't got yet.
  CALC_MENUSTATE_SIZE(state, opts, 8, 0, ui_run.dpage, nullptr);
  // There is a caption for every row, but only those in the visible window get fresh text each
  // tick; the vector is reused between ticks.
  captions.resize(ses.menu_rows.size());
  // With top 0, size 20 and last 40 this gives 20, so rows 0 to 20 are filled. LARGE keeps the
  // result from falling below top.
  const int32_t last = LARGE(state.top, SMALL(state.last, state.top + state.size));
  for (int32_t i = LARGE(state.top, 0); i <= last && i < static_cast<int32_t>(ses.menu_rows.size()); ++i) {
    const SliceEditorRow& row = ses.menu_rows[i];
    std::string text = row.caption;
    if (row.slice) {
      if (!SLICEISINVISIBLE(row.slice)) {
        if (row.slice->EditorColor != 0 && i != state.pt) text = FGCOL_TEXT(text, row.slice->EditorColor);
      } else {
        // Invisible slices have their own colour, which alternates on the cursor row so that it
        // still stands out. A visible slice's EditorColor is dropped on the cursor row.
        const bool flash = i == state.pt && dowait_parity != 0;
        text = FGCOL_TEXT(text, gamedata_run.uilook[flash ? 6 : 5]);
      }
    }
    captions[i].text = std::move(text);
  }
  STANDARDMENU(captions, state, 8, 0, ui_run.dpage, opts);
  DRAW_FULLSCREEN_SCROLLBAR(state, 0, ui_run.dpage, 2);
  const int32_t hint_h = TEXTSIZE(kBottomHint, 9999).y;
  WRAPPRINTBG(kBottomHint, 8, page->h - hint_h, gamedata_run.uilook[uiText], ui_run.dpage, ses.hide_level != 1, 9999);
}

// Adds a slice of the chosen type before the current slice, or as the edited
// root's last child.
void add_slice(Slice* edited, Slice* cur, Slice*& jump) {
  int32_t type = sliceedit_run.editable_slice_types.empty() ? slContainer : sliceedit_run.editable_slice_types[0];
  // Cancelling the type browser returns before any slice is created, so there is nothing to free.
  if (!SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(type, sliceedit_run.editable_slice_types)) return;
  Slice* added = NEWSLICEOFTYPE(type, nullptr, 0);
  // The edited root must not get a sibling, as that would lie outside the edited tree; with the
  // cursor on it, or on no slice, the new slice becomes its child instead.
  if (cur && cur != edited) {
    INSERTSLICEBEFORE(cur, added);
  } else {
    SETSLICEPARENT(added, edited);
    jump = added;
  }
}

// The Shift, Ctrl, Delete and Left keys on the current slice. False when a
// refused delete ends the tick (drawing included).
bool current_slice_keys(SliceEditorSession& ses, Slice* edited, Slice* cur, Slice*& jump) {
  // The first matching branch wins: Ctrl+F, then Delete, then Shift, then Ctrl. With both Shift
  // and Ctrl held, an arrow therefore moves the slice and not the cursor.
  const bool ctrl = down(SC_CTRL), shift = down(SC_SHIFT);
  if (ctrl && pressed(SC_F)) {
    // The nested instance loads its settings from the configuration, so the current ones are saved
    // first and read back afterwards to take over its changes. It also runs without full access
    // and resets the shared type list, which is why that is set again.
    SLICE_EDITOR_SAVE_SETTINGS(ses);
    Slice* nested = cur;
    SLICE_EDITOR(nested, ses.collection_group, ses.collection_file, true, false);
    SLICE_EDITOR_LOAD_SETTINGS(ses);
    SET_EDITABLE_SLICE_TYPES(ses.full_access);
    ask_update(ses);
  } else if (pressed(SC_DELETE)) {
    std::string message;
    // The search covers more than the slice's own code being special: it is given the slice and
    // the allowed table, and a hit refuses the whole delete. With full access it is skipped.
    if (!ses.full_access && SLICE_EDITOR_FORBIDDEN_SEARCH(cur, ses.special_code_table, message)) {
      NOTIFICATION("Can't delete special/protected slices!");
      return false;
    }
    if (cur == edited) {
      NOTIFICATION("Can't delete the root slice!");
      return false;
    }
    if (YESNO("Delete this " + SLICETYPENAME(cur) + " slice?", false, false))
      SLICE_EDITOR_REFRESH_DELETE(ses.menu_state.pt, ses.menu_rows);
    ask_update(ses);
  } else if (shift) {
    bool moved = true;
    if (pressed(CC_UP)) {
      // A first or last sibling has nothing to swap with; the key then only causes a rebuild with
      // the cursor kept on the slice.
      if (cur->PrevSibling) SWAPSIBLINGSLICES(cur, cur->PrevSibling);
    } else if (pressed(CC_DOWN)) {
      if (cur->NextSibling) SWAPSIBLINGSLICES(cur, cur->NextSibling);
    } else if (pressed(CC_RIGHT)) {
      SLICEADOPTSISTER(cur);
    } else if (pressed(CC_LEFT)) {
      // A direct child of the edited root stays where it is, since moving it up a level would take
      // it out of the edited tree.
      if (cur->Parent != edited) SLICEADOPTNIECE(cur);
    } else {
      moved = false;
    }
    if (moved) {
      jump = cur;
      ask_update(ses);
    }
  } else if (ctrl) {
    Slice* target = nullptr;
    bool moved = true;
    if (pressed(CC_UP)) {
      target = cur->PrevSibling;
    } else if (pressed(CC_DOWN)) {
      target = cur->NextSibling;
    } else if (pressed(CC_LEFT)) {
      target = cur->Parent;
    } else if (pressed(CC_RIGHT)) {
      target = cur->FirstChild;
    } else {
      moved = false;
    }
    // With no slice in that direction target is null, so the rows are rebuilt without a jump.
    if (moved) {
      jump = target;
      ask_update(ses);
    }
  } else if (pressed(CC_LEFT)) {
    jump = cur->Parent;
    ask_update(ses);
  }
  return true;
}

}  // namespace

void INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(SliceEditorSession& ses, int32_t group) {
  // Starts again from one default entry, so calling this twice doesn't pile up codes. Groups other
  // than -1 add none here.
  ses.special_code_table.assign(1, SpecialCodeEntry{});
  if (group != -1) return;
  // The folder is ignored but the name must match exactly; a file with any other name gets no
  // special codes.
  const std::string name = TRIMPATH(ses.collection_file);
  if (name == "choose_rpg.slice") {
    APPEND_SPECIALCODE(ses, SL_EDITOR_SPLASH_MENU, KINDLIMIT_ANY);
  } else if (name == "thingbrowser.slice") {
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_THINGLIST, KINDLIMIT_GRID_OR_LAYOUT);
    APPEND_SPECIALCODE(ses, SL_PLANK_HOLDER, KINDLIMIT_ANY);
    APPEND_SPECIALCODE(ses, SL_PLANK_MENU_SELECTABLE, KINDLIMIT_TEXT_RECT_SELECT);
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_NOSCROLL_AREA, KINDLIMIT_ANY);
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_BACK_HOLDER, KINDLIMIT_ANY);
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_NEW_HOLDER, KINDLIMIT_ANY);
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_FILTER_HOLDER, KINDLIMIT_ANY);
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_MODE_INDICATOR, KINDLIMIT_TEXT);
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_TYPE_QUERY, KINDLIMIT_TEXT);
    APPEND_SPECIALCODE(ses, SL_EDITOR_THINGBROWSER_FILTER_TEXT, KINDLIMIT_TEXT);
  } else if (name == "prompt_for_string.slice") {
    APPEND_SPECIALCODE(ses, SL_EDITOR_PROMPT_FOR_STRING_TEXT, KINDLIMIT_TEXT);
    APPEND_SPECIALCODE(ses, SL_EDITOR_PROMPT_FOR_STRING_CAPTION, KINDLIMIT_TEXT);
  }
}

Slice* CREATE_DRAW_ROOT(SliceEditorSession& ses) {
  RectangleSliceData dat;
  dat.bgcol = -1;  // UI colour 0, "Background"
  dat.border = -2;
  Slice* root = NEWRECTANGLESLICE(nullptr, dat);
  root->X = sliceedit_run.draw_root_pos.x;
  root->Y = sliceedit_run.draw_root_pos.y;
  // The game's own screen size is used when it is set; the editor's own collections (group -1)
  // take the current resolution instead.
  if (ses.collection_group != -1 && gamedata_game.gen[genScreenWidth] > 0) {
    root->Width = gamedata_game.gen[genScreenWidth];
    root->Height = gamedata_game.gen[genScreenHeight];
  } else {
    const XYPair res = GET_RESOLUTION();
    root->Width = res.x;
    root->Height = res.y;
  }
  // By the caption tables above, 2 is right and 1 is centre, so the root sits at the right edge,
  // centred vertically, plus the remembered offset.
  root->AlignHoriz = 2;
  root->AnchorHoriz = 2;
  root->AlignVert = 1;
  root->AnchorVert = 1;
  // The screen position is known only after this refresh. If it comes out as ScreenX -40, X grows
  // by 40 and the left edge lands on 0; the second refresh then brings the stored position up to
  // date.
  REFRESHSLICESCREENPOS(root);
  if (root->ScreenX < 0) root->X -= root->ScreenX;
  if (root->ScreenY < 0) root->Y -= root->ScreenY;
  REFRESHSLICESCREENPOS(root);
  return root;
}

void SLICE_EDITOR(Slice*& sl, int32_t group, const std::string& file, bool in_place, bool full_access) {
  if (!sl) {
    DEBUG("SLICE_EDITOR: null slice");
    return;
  }
  SliceEditorSession ses;
  ses.collection_group = group;
  ses.collection_file = file;
  ses.in_place = in_place;
  ses.full_access = full_access;
  ses.editing_existing = true;
  // Compared before any editing, so it tells whether the tree matched the file at the start.
  // Without a file name the field keeps its default.
  if (!file.empty()) ses.matched_file_at_start = !SLICE_COLLECTION_HAS_CHANGED(sl, file);
  Slice* top = nullptr;
  Slice* given_draw_root = nullptr;  // owned unless in place
  if (in_place) {
    given_draw_root = sl;
  } else {
    // sl may lie deep inside a tree. The whole tree is hung under the draw root, not just sl, so
    // its parents are kept.
    top = FINDROOTSLICE(sl);
    given_draw_root = CREATE_DRAW_ROOT(ses);
    SETSLICEPARENT(top, given_draw_root);
  }
  ses.draw_root = given_draw_root;
  // The loop works on its own pointer: opening another file replaces it, and
  // the caller keeps the tree it gave.
  Slice* edited = sl;
  SLICE_EDITOR_MAIN(ses, edited);
  // In place the draw root is the edited slice: its place is no view to keep.
  if (!in_place && ses.draw_root) sliceedit_run.draw_root_pos = {ses.draw_root->X, ses.draw_root->Y};
  if (ses.opened_draw_root) DELETESLICE(ses.opened_draw_root);
  ses.opened_draw_root = nullptr;
  ses.draw_root = nullptr;
  if (!in_place) {
    // The caller's tree must be detached first, or deleting the temporary draw root would take it
    // along.
    if (top->Parent) ORPHANSLICE(top);
    DELETESLICE(given_draw_root);
  }
}

void SLICE_EDITOR_MAIN(SliceEditorSession& ses, Slice*& edited) {
  INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(ses, ses.collection_group);
  SLICE_EDITOR_LOAD_SETTINGS(ses);
  SET_EDITABLE_SLICE_TYPES(ses.full_access);
  ses.lookup_names.assign(11, "");
  LOAD_STRING_LIST(ses.lookup_names, slice_lookup_file());
  // Index 0 is unused, so two entries are the least that allow one code to be named.
  if (ses.lookup_names.size() < 2) ses.lookup_names.assign(2, "");
  ses.menu_rows.clear();
  std::vector<BasicMenuItem> captions;
  // The first tick starts with an update pending, so the steps that read rows are skipped until
  // they have been built.
  ses.menu_state.need_update = -1;
  ses.menu_state.autosize = -1;
  ses.menu_state.autosize_ignore_pixels = 14;
  Slice* jump = nullptr;
  if (ses.draw_root) REFRESHSLICETREESCREENPOS(ses.draw_root);
  const bool pages_32bit = vpages_bitdepth == 32;
  PUSH_AND_RESET_GFXIO_STATE();

  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    // Cancel first brings back a hidden menu; only from hide_level 0 does it try to leave, and
    // SLICE_EDITOR_SAVE_WHEN_LEAVING can still refuse.
    if (pressed(CC_CANCEL)) {
      if (ses.hide_level != 0) {
        ses.hide_level = 0;
      } else if (SLICE_EDITOR_SAVE_WHEN_LEAVING(ses, edited)) {
        break;
      }
    }
    if (!update_pending(ses) && cursor_kind(ses) == rowCollectionName) {
      if (SliceCollectionContext* context = COLLECTION_CONTEXT(edited))
        if (STRGRABBER(context->name, 9999999)) ask_update(ses);
    }
    slice_editor_keys_seam(ses, edited, ses.menu_state, false);
    if (pressed(SC_F1)) SHOW_HELP("sliceedit_game");
    if (pressed(SC_F5)) {
      ses.show_root = !ses.show_root;
      // The rows shift when the root is shown or hidden, so the cursor follows its slice and not
      // its row number.
      jump = CURSLICE(ses);
      ask_update(ses);
    }
    Slice* cur = CURSLICE(ses);
    if (!update_pending(ses) && cur && pressed(SC_H)) {
      // A slice without children is always reset to 0, so children added later don't start out
      // hidden.
      cur->EditorHideChildren = cur->NumChildren == 0 ? 0 : (cur->EditorHideChildren ? 0 : -1);
      ask_update(ses);
    }
    Slice* hover = nullptr;
    if (!update_pending(ses)) {
      hover = SLICE_EDITOR_MOUSE_OVER(edited, ses.menu_rows);
      if (hover && (READMOUSE().clicks & 1)) {
        jump = hover;
        ask_update(ses);
      }
    }
    // A break inside the switch leaves only the switch, so this flag carries the decision out to
    // the loop.
    bool leave = false;
    if (!update_pending(ses) && ENTER_SPACE_CLICK(ses.menu_state)) {
      switch (cursor_kind(ses)) {
        case rowExit: leave = SLICE_EDITOR_SAVE_WHEN_LEAVING(ses, edited); break;
        case rowSettings:
          SLICE_EDITOR_SETTINGS_MENU(ses, edited, false);
          ask_update(ses);
          break;
        case rowFile: SLICE_EDITOR_IMPORT_FILE(ses, edited); break;
        case rowSlice:
          jump = cur;
          SLICE_EDIT_DETAIL(ses, edited, cur);
          ask_update(ses);
          break;
        default: break;
      }
    }
    if (leave) break;
    if (pressed(SC_F2)) SLICE_EDITOR_EXPORT_PROMPT(ses, edited);
    // Read again because the menus and the detail editor above may have changed the rows or the
    // tree.
    cur = CURSLICE(ses);
    if (!update_pending(ses) && (pressed(SC_EQUALS) || pressed(SC_NUMPAD_PLUS))) {
      add_slice(edited, cur, jump);
      ask_update(ses);
    }
    if (!update_pending(ses)) {
      if (COPY_KEYCHORD()) {
        SLICE_EDITOR_COPY(ses, cur, edited);
      } else if (PASTE_KEYCHORD()) {
        SLICE_EDITOR_PASTE(ses, cur, edited);
        ask_update(ses);
      }
    }
    PREVIEW_SELECTSLICE_PARENTS(cur);
    if (!update_pending(ses) && cur && !current_slice_keys(ses, edited, cur, jump)) continue;
    if (UPDATESCREENSLICE()) ask_update(ses);
    // The rebuild uses up jump, so a later update doesn't move the cursor again. The hover slice
    // is looked up anew from the fresh rows, and the menu keys wait until the next tick.
    if (update_pending(ses)) {
      SLICE_EDITOR_REFRESH(ses, edited, jump);
      ses.menu_state.need_update = 0;
      jump = nullptr;
      hover = SLICE_EDITOR_MOUSE_OVER(edited, ses.menu_rows);
    } else {
      hover = SLICE_EDITOR_MOUSE_OVER(edited, ses.menu_rows);
      // While the mouse button is held over a slice, the menu gets no input, so it can't move the
      // cursor off the slice being picked.
      if (!(hover && (READMOUSE().buttons & 1))) USEMENU(ses.menu_state, CC_UP, CC_DOWN);
    }
    draw_tick(ses, CURSLICE(ses), hover, captions);
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    autosnap_checkpoint();
    DOWAIT();
  }

  // The clipboard belongs to the session and is in no tree, so nothing else would free it.
  if (ses.clipboard) DELETESLICE(ses.clipboard);
  // The colour depth may have been switched during the session; the caller gets back the one it
  // had on entry.
  if (pages_32bit != (vpages_bitdepth == 32)) {
    if (pages_32bit) {
      SWITCH_TO_32BIT_VPAGES();
    } else {
      SWITCH_TO_8BIT_VPAGES();
    }
  }
  POP_GFXIO_STATE();
  SLICE_EDITOR_SAVE_SETTINGS(ses);
}

// ---- Start-up -----------------------------------------------------------------------------

void INSTALL_SLICE_EDITOR_HOOKS() { editor_hooks.SLICE_EDITOR = &SLICE_EDITOR; }
