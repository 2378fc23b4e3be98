/*
 * Provides the tools shared by the slice editor's screens: saved view settings, a settings menu,
 * function keys and a clipboard. They all work on one SliceEditorSession, which holds the view
 * flags, the current slice and the clipboard tree. The menu and the keys reach many of the same
 * actions and report a change by setting need_update, which tells the calling screen to rebuild
 * its rows. Settings are loaded separately and written back whenever the settings menu closes.
 */
#include "sliceedit/editortools.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "image/overlays.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/config.h"
#include "sliceedit/collectionfiles.h"
#include "sliceedit/sliceedit.h"
#include "sliceedit/slicetree.h"
#include "slices/slices.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/menus.h"
#include "util/strings.h"
#include "util/util.h"

#include <span>

const EditorToolsSeam default_editor_tools_seam = {.SLICE_EDITOR_XY = &SLICE_EDITOR_XY};
// Calls to the position editor go through this mutable copy, so a test can replace the modal
// screen and later restore it from the default.
EditorToolsSeam editor_tools_seam = default_editor_tools_seam;

namespace {

constexpr const char* kShowPositions = "sliceedit.show_positions";
constexpr const char* kShowSizes = "sliceedit.show_sizes";
constexpr const char* kShowRoot = "sliceedit.show_root2";

bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool held(int32_t key) { return KEYVAL(key) != 0; }

// YESORNO is given the -1 or 0 form of a truth value, so the bool is converted first.
std::string yes_no(bool value) { return YESORNO(value ? -1 : 0, "YES", "NO"); }

// Left, Right or confirm on the cursor row flips value.
bool toggle(bool& value, MenuState& state) {
  if (!TOGGLE_ITEM(state)) return false;
  value = !value;
  return true;
}
bool toggle(int32_t& value, MenuState& state) { return BOOLGRABBER(value, state); }
// A Placed field can't be bound to the grabber's int32_t reference, so the edit runs on a local
// copy that is then assigned back, changed or not.
bool toggle(Placed<int32_t>& field, MenuState& state) {
  int32_t value = field;
  const bool changed = BOOLGRABBER(value, state);
  field = value;
  return changed;
}

const char* const kHideLevelCaptions[4] = {"Show menu and slices", "Hide menu background", "Hide slices",
                                           "Hide menu"};

// The whole-view move: the top of the tree, no size, drawn under the draw root.
void shift_viewport(SliceEditorSession& ses, Slice* edited) {
  // Moving the topmost slice carries everything below it along, which shifts the view without
  // altering the edited slices' own offsets. The null size pointers leave the position editor
  // nothing to resize.
  Slice* top = FINDROOTSLICE(edited);
  editor_tools_seam.SLICE_EDITOR_XY({&top->X, &top->Y}, {nullptr, nullptr}, top, ses.draw_root, ses.show_ants,
                                    "");
}

}  // namespace

void SLICE_EDITOR_LOAD_SETTINGS(SliceEditorSession& ses) {
  ses.show_positions = READ_CONFIG_BOOL(kShowPositions, false);
  ses.show_sizes = READ_CONFIG_BOOL(kShowSizes, false);
  // In-place editing neither reads nor writes the root setting, so the value its caller chose
  // stays in force and doesn't replace the saved preference.
  if (!ses.in_place) ses.show_root = READ_CONFIG_BOOL(kShowRoot, true);
}

void SLICE_EDITOR_SAVE_SETTINGS(SliceEditorSession& ses) {
  WRITE_CONFIG(kShowPositions, yes_no(ses.show_positions));
  WRITE_CONFIG(kShowSizes, yes_no(ses.show_sizes));
  if (!ses.in_place) WRITE_CONFIG(kShowRoot, yes_no(ses.show_root));
}

// ---- The settings/tools menu -------------------------------------------------------------

void SLICEEDITSETTINGSMENU::UPDATE() {
  // The set of rows varies with the current slice, the calling screen and the colour depth, so a
  // row's position says nothing about its meaning. Each row carries an id, and EACH_TICK goes by
  // that.
  SliceEditorSession& ses = *editor;
  Slice* cur = CURSLICE(ses);
  ADD_ITEM(0, settingsClose, "[Close]");
  if (cur) {
    HEADER("Selected slice:");
    ADD_ITEM(0, settingsVisible, "Visible: " + yes_no(cur->Visible != 0) + " (V)");
    if (cur->NumChildren > 0)
      ADD_ITEM(0, settingsHideChildren,
               "Collapse (hide) children: " + yes_no(cur->EditorHideChildren != 0) + (in_detail_editor ? "" : " (H)"));
    ADD_ITEM(0, settingsReset, "Reset position & alignment (R)");
    ADD_ITEM(0, settingsFocus, "Focus view on the slice (F)");
  }
  if (!in_detail_editor) {
    ADD_SPACER();
    ADD_ITEM(0, settingsExport, "Export collection (F3)");
  }
  HEADER("Editor Settings");
  if (!in_detail_editor) {
    ADD_ITEM(0, settingsShowPositions, "Show positions: " + yes_no(ses.show_positions));
    ADD_ITEM(0, settingsShowSizes, "Show sizes: " + yes_no(ses.show_sizes));
  }
  ADD_ITEM(0, settingsHideLevel,
           SAFE_CAPTIONZ(std::span<const char* const>(kHideLevelCaptions), ses.hide_level, "value") + " (F4)");
  ADD_ITEM(0, settingsShowRoot, "Show root slice: " + yes_no(ses.show_root) + " (F5)");
  ADD_ITEM(0, settingsShiftView, "Shift viewport... (F6)");
  ADD_ITEM(0, settingsShowAnts, "Show ants: " + yes_no(ses.show_ants) + " (F7)");
  const bool pages_32bit = vpages_bitdepth == 32;
  ADD_ITEM(0, settingsColourMode,
           "Switch to " + std::to_string(pages_32bit ? 8 : 32) + "-bit color mode (Ctrl-F3)");
  if (!pages_32bit)
    ADD_ITEM(0, settingsBlendAlgo,
             "Blend algorithm: " +
                 SAFE_CAPTIONZ(std::span<const char* const>(blend_algo_captions), gamedata_game.gen[genBlendAlgorithm],
                               "value") +
                 " (Ctrl-F4)");
}

// Handles the cursor row by its id and returns whether the menu should close. Reset and focus
// close it at once so the result can be seen; toggles keep it open. A change only requests a
// rebuild, since the captions contain the values and would otherwise go stale.
bool SLICEEDITSETTINGSMENU::EACH_TICK() {
  if (state.pt < 0 || state.pt >= static_cast<int32_t>(itemids.size())) return false;
  SliceEditorSession& ses = *editor;
  // Fetched anew each tick and tested in the cases that use it, because a row built earlier
  // doesn't prove that a slice is still selected.
  Slice* cur = CURSLICE(ses);
  bool changed = false;
  bool close = false;
  switch (itemids[state.pt]) {
    case settingsClose: close = ENTER_SPACE_CLICK(state); break;
    case settingsVisible:
      if (cur) changed = toggle(cur->Visible, state);
      break;
    case settingsHideChildren:
      if (cur) changed = toggle(cur->EditorHideChildren, state);
      break;
    case settingsReset:
      if (cur && ENTER_SPACE_CLICK(state)) {
        SLICE_EDITOR_RESET_SLICE(ses, cur);
        close = true;
      }
      break;
    case settingsFocus:
      if (ENTER_SPACE_CLICK(state)) {
        SLICE_EDITOR_FOCUS_ON_SLICE(ses, edited_root);
        close = true;
      }
      break;
    case settingsShowPositions: changed = toggle(ses.show_positions, state); break;
    case settingsShowSizes: changed = toggle(ses.show_sizes, state); break;
    case settingsShowRoot: changed = toggle(ses.show_root, state); break;
    case settingsShowAnts: changed = toggle(ses.show_ants, state); break;
    case settingsExport:
      if (ENTER_SPACE_CLICK(state)) SLICE_EDITOR_EXPORT_PROMPT(ses, edited_root);
      break;
    case settingsHideLevel: changed = INTGRABBER(ses.hide_level, 0, 3, CC_LEFT, CC_RIGHT); break;
    case settingsShiftView:
      if (ENTER_SPACE_CLICK(state)) shift_viewport(ses, edited_root);
      break;
    case settingsColourMode:
      if (ENTER_SPACE_CLICK(state)) {
        TOGGLE_32BIT_VPAGES();
        changed = true;
      }
      break;
    case settingsBlendAlgo: changed = INTGRABBER(gamedata_game.gen[genBlendAlgorithm], 0, 2, CC_LEFT, CC_RIGHT); break;
    default: break;
  }
  if (changed) state.need_update = -1;
  return close;
}

// Runs the menu until it closes. edited is a reference because the menu works on its own copy of
// the root pointer, edited_root, which is handed back afterwards; the caller must go on with the
// returned pointer.
void SLICE_EDITOR_SETTINGS_MENU(SliceEditorSession& ses, Slice*& edited, bool in_detail_editor) {
  SLICEEDITSETTINGSMENU menu;
  menu.editor = &ses;
  menu.edited_root = edited;
  menu.in_detail_editor = in_detail_editor;
  menu.floating = true;
  menu.menuopts.edged = -1;
  menu.title = "Slice editor settings/tools (F8)";
  menu.helpkey = "sliceedit_settings";
  menu.RUN();
  edited = menu.edited_root;
  SLICE_EDITOR_SAVE_SETTINGS(ses);
}

// ---- The shared keys -----------------------------------------------------------------------

void SLICE_EDITOR_COMMON_FUNCTION_KEYS(SliceEditorSession& ses, Slice* edited, MenuState& state,
                                       bool in_detail_editor) {
  const bool ctrl = held(SC_CTRL);
  Slice* cur = CURSLICE(ses);
  // The letter keys are skipped when a rebuild is already pending, so they don't act on top of
  // another change from the same tick, and while Ctrl is held, which leaves Ctrl combinations to
  // others.
  if (state.need_update == 0 && !ctrl) {
    if (pressed(SC_F)) {
      SLICE_EDITOR_FOCUS_ON_SLICE(ses, edited);
      state.need_update = -1;
    }
    if (pressed(SC_R) && cur) {
      SLICE_EDITOR_RESET_SLICE(ses, cur);
      state.need_update = -1;
    }
    if (pressed(SC_V) && cur) {
      cur->Visible = cur->Visible ? 0 : -1;
      state.need_update = -1;
    }
  }
  // Ctrl is excluded because Ctrl-F4 changes the blend algorithm below. The level cycles through
  // 0..3, so 3 is followed by 0.
  if (pressed(SC_F4) && !ctrl) ses.hide_level = (ses.hide_level + 1) % 4;
  if (pressed(SC_F6)) {
    shift_viewport(ses, edited);
    state.need_update = -1;
  }
  if (pressed(SC_F7)) ses.show_ants = !ses.show_ants;
  if (pressed(SC_F8)) {
    SLICE_EDITOR_SETTINGS_MENU(ses, edited, in_detail_editor);
    state.need_update = -1;
  }
  if (ctrl && pressed(SC_F3)) {
    TOGGLE_32BIT_VPAGES();
    state.need_update = -1;
  }
  // The algorithm matters only off 32-bit pages, matching the row in the settings menu. LOOPVAR
  // wraps within 0..2, and the overlay names the new value after the step.
  if (ctrl && pressed(SC_F4) && vpages_bitdepth != 32) {
    LOOPVAR(gamedata_game.gen[genBlendAlgorithm], 0, 2, 1);
    SHOW_OVERLAY_MESSAGE("Blending with " + SAFE_CAPTIONZ(std::span<const char* const>(blend_algo_captions),
                                                          gamedata_game.gen[genBlendAlgorithm], "value"),
                         1.2);
    state.need_update = -1;
  }
}

// ---- The clipboard -------------------------------------------------------------------------

void SLICE_EDITOR_COPY(SliceEditorSession& ses, Slice* sl, Slice* edited) {
  // The session owns the clipboard tree, so the old one is deleted before the pointer is replaced;
  // otherwise it would leak.
  if (ses.clipboard) {
    DELETESLICE(ses.clipboard);
    ses.clipboard = nullptr;
  }
  if (sl) {
    // The clipboard is a holder whose children are the copied slices. A single slice therefore
    // needs a container around it, while a copy of the whole collection below can use the cloned
    // root itself as the holder.
    ses.clipboard = NEWSLICEOFTYPE(slContainer, nullptr, 0);
    std::string message;
    // Without full access, special lookup codes survive only if the search finds nothing forbidden
    // in the slice. The message it fills in isn't shown here.
    const bool keep_special =
        ses.full_access || !SLICE_EDITOR_FORBIDDEN_SEARCH(sl, ses.special_code_table, message);
    if (Slice* copy = CLONESLICETREE(sl, true, keep_special)) SETSLICEPARENT(copy, ses.clipboard);
  } else if (edited) {
    ses.clipboard = CLONESLICETREE(edited, true, true);
  }
}

// Clones the clipboard's children, so the same content can be pasted repeatedly. It walks them
// from last to first and puts each copy before the previous one, which keeps their order: for A,
// B, the copy of B goes in before sl, then A before B.
void SLICE_EDITOR_PASTE(SliceEditorSession& ses, Slice* sl, Slice* edited) {
  if (!ses.clipboard || !edited) return;
  Slice* before = nullptr;  // the copy made before this one
  for (Slice* ch = ses.clipboard->LastChild; ch; ch = ch->PrevSibling) {
    Slice* copy = CLONESLICETREE(ch, true, true);
    if (!copy) continue;
    if (before) {
      INSERTSLICEBEFORE(before, copy);
    } else if (!sl || sl == edited) {
      SETSLICEPARENT(copy, edited);
    } else {
      INSERTSLICEBEFORE(sl, copy);
    }
    // Set only after a successful clone, so a failed one is skipped and the next copy still lands
    // in the right place.
    before = copy;
  }
}
