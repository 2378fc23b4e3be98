/*
 * Runs the modal screen that lists one slice's properties as menu rows. A refresh turns the
 * slice's values into two parallel lists, captions and rules, and the rule at an index says how
 * the caption at that index is edited, so a row and its rule must be added together. A tick checks
 * leaving, help and section keys, rebuilds the lists when need_update is set, moves the cursor,
 * passes the current row on for editing and draws. Edits ask for a rebuild, so new captions show
 * one tick later. Open sections are kept in the session and outlast the screen.
 */
#include "sliceedit/detaileditor.h"

#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "sliceedit/drawingaids.h"
#include "sliceedit/lookupcodes.h"
#include "slices/slices.h"
#include "state/playtimer.h"
#include "ui/dialogs.h"
#include "util/strings.h"

#include <string>
#include <utility>

void (*slice_edit_detail_seam)(SliceEditorSession& ses, Slice*& edited, Slice* sl) = nullptr;

namespace {

// A KEYVAL of 1 is not enough to count as a press here.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }

std::string yes_no(int32_t value) { return YESORNO(value, "YES", "NO"); }
std::string num(int32_t n) { return std::to_string(n); }

template <size_t N>
std::string caption_of(const char* const (&table)[N], int32_t value, const char* what) {
  return SAFE_CAPTIONZ(table, value, what);
}

// Shown while not filling, or filling along the other axis only.
bool horiz_free(const Slice* sl) { return !sl->Fill || sl->FillMode == 2; }
// FillMode 0 fills both ways, so with Fill on and FillMode 0 neither test holds.
bool vert_free(const Slice* sl) { return !sl->Fill || sl->FillMode == 1; }

// The rows above the first section. Context, access level and the Protect flag decide which of
// them appear, so later rows have no fixed index and the cursor has to be put back by caption.
void identity_rows(SliceEditorSession& ses, std::vector<std::string>& menu, Slice* sl,
                   std::vector<DetailRule>& rules) {
  menu.push_back("Slice type: " + SLICETYPENAME(sl));
  SLICEED_RULE_NONE(rules, "slicetype", GROUP_SLICE_TYPE);

  std::string lookup = "Lookup code: " + SLICE_LOOKUP_CODE_CAPTION(sl->Lookup, ses.lookup_names);
  if (ses.lookup_name_typing) lookup += FGTAG(gamedata_run.uilook[uiText], "_");
  menu.push_back(std::move(lookup));
  // A code the table forbids to this author gets a rule without a pointer, so neither typing nor
  // the code list can change it.
  if (!ses.full_access && LOOKUP_CODE_FORBIDDEN(ses.special_code_table, sl->Lookup)) {
    SLICEED_RULE_NONE(rules, "lookup");
  } else {
    // Negative codes are the special ones, so without full access the lower bound of 0 keeps the
    // author from entering them.
    SLICEED_RULE(rules, "lookup", RULE_LOOKUP, &sl->Lookup, ses.full_access ? -999999999 : 0, 2147483647,
                 GROUP_LOOKUP);
  }

  menu.push_back("Script handle: " + (sl->TableSlot ? num(sl->TableSlot) : std::string("None")));
  SLICEED_RULE_NONE(rules, "scripthandle");
  if (sl->Context) {
    menu.push_back("Info: " + sl->Context->DESCRIPTION());
    SLICEED_RULE_NONE(rules, "metadata");
  }
  if (ses.full_access) {
    menu.push_back("Protected: " + yes_no(sl->Protect));
    SLICEED_RULE_TOG(rules, "protect", &sl->Protect);
  } else if (sl->Protect) {
    // Without full access the flag is only reported, and only when it is set.
    menu.push_back("Protected");
    SLICEED_RULE_NONE(rules, "protect");
  }
}

void dimension_rows(SliceEditorSession& ses, std::vector<std::string>& menu, Slice* sl,
                    std::vector<DetailRule>& rules) {
  SLICEED_HEADER(menu, rules, "[Dimensions]", &ses.dims_open, "");
  if (!ses.dims_open) return;
  if (horiz_free(sl)) {
    menu.push_back(" X: " + num(sl->X));
    // word() gives the rule a plain int32_t pointer to the coordinate, and edit_value writes the
    // new number through it.
    SLICEED_RULE(rules, "pos", RULE_INT, sl->X.word(), -9999, 9999, GROUP_POSITION);
  }
  if (vert_free(sl)) {
    menu.push_back(" Y: " + num(sl->Y));
    SLICEED_RULE(rules, "pos", RULE_INT, sl->Y.word(), -9999, 9999, GROUP_POSITION);
  }
  // Only a line may have a negative width or height; the other types stop at 0.
  const int32_t min_size = sl->SliceType == slLine ? -9999 : 0;
  menu.push_back(" Width: " + num(sl->Width));
  SLICEED_RULE(rules, "size", RULE_INT, sl->Width.word(), min_size, 9999, GROUP_SIZE);
  menu.push_back(" Height: " + num(sl->Height));
  SLICEED_RULE(rules, "size", RULE_INT, sl->Height.word(), min_size, 9999, GROUP_SIZE);
  if (ses.full_access) {
    menu.push_back(" Cover Children: " + caption_of(cover_captions, sl->CoverChildren, "cover"));
    // The value is two bits, 1 for the width and 2 for the height, so 3 covers both.
    SLICEED_RULE_ENUM(rules, "cover", &sl->CoverChildren, 0, 3);
  }
  menu.push_back(" Fill Parent: " + yes_no(sl->Fill));
  SLICEED_RULE_TOG(rules, "fill", sl->Fill.word());
  if (sl->Fill) {
    menu.push_back("  Fill Type: " + caption_of(fillmode_captions, sl->FillMode, "fill type"));
    SLICEED_RULE_ENUM(rules, "fillmode", sl->FillMode.word(), 0, 2);
  }
}

void common_sections(SliceEditorSession& ses, std::vector<std::string>& menu, Slice* sl,
                     std::vector<DetailRule>& rules) {
  SLICEED_HEADER(menu, rules, "[Visibility]", &ses.visibility_open, "");
  if (ses.visibility_open) {
    menu.push_back(" Visible: " + yes_no(sl->Visible));
    SLICEED_RULE_TOG(rules, "vis", sl->Visible.word());
    menu.push_back(" Clip Children: " + yes_no(sl->Clip));
    SLICEED_RULE_TOG(rules, "clip", sl->Clip.word());
  }

  // A slice that fills both ways has no free axis, so the whole section goes, header included.
  // With one axis filled, only the rows of the other axis remain.
  if (!(sl->Fill && sl->FillMode == 0)) {
    SLICEED_HEADER(menu, rules, "[Alignment]", &ses.alignment_open, "");
    if (ses.alignment_open) {
      if (horiz_free(sl)) {
        menu.push_back(" Align horiz. to: " + ALIGN_CAPTION(sl->AlignHoriz, false));
        SLICEED_RULE_ENUM(rules, "align", sl->AlignHoriz.word(), 0, 2);
      }
      if (vert_free(sl)) {
        menu.push_back(" Align vert.  to: " + ALIGN_CAPTION(sl->AlignVert, true));
        SLICEED_RULE_ENUM(rules, "align", sl->AlignVert.word(), 0, 2);
      }
      if (horiz_free(sl)) {
        menu.push_back(" Anchor horiz. at: " + ALIGN_CAPTION(sl->AnchorHoriz, false));
        SLICEED_RULE_ENUM(rules, "anchor", sl->AnchorHoriz.word(), 0, 2);
      }
      if (vert_free(sl)) {
        menu.push_back(" Anchor vert.  at: " + ALIGN_CAPTION(sl->AnchorVert, true));
        SLICEED_RULE_ENUM(rules, "anchor", sl->AnchorVert.word(), 0, 2);
      }
      if (ses.full_access && horiz_free(sl)) {
        menu.push_back(" Clamp horiz.: " + CLAMP_CAPTION(sl->ClampHoriz, false));
        SLICEED_RULE_ENUM(rules, "clamp", sl->ClampHoriz.word(), 0, 2);
      }
      if (ses.full_access && vert_free(sl)) {
        menu.push_back(" Clamp vert.: " + CLAMP_CAPTION(sl->ClampVert, true));
        SLICEED_RULE_ENUM(rules, "clamp", sl->ClampVert.word(), 0, 2);
      }
    }
  }

  SLICEED_HEADER(menu, rules, "[Padding]", &ses.padding_open, "");
  if (ses.padding_open) {
    // Pointers are gathered, not values, so one entry supplies both the number shown and the word
    // its rule edits.
    const std::pair<const char*, int32_t*> pads[] = {{" Top: ", sl->PaddingTop.word()},
                                                     {" Right: ", sl->PaddingRight.word()},
                                                     {" Bottom: ", sl->PaddingBottom.word()},
                                                     {" Left: ", sl->PaddingLeft.word()}};
    for (const auto& [caption, field] : pads) {
      menu.push_back(caption + num(*field));
      SLICEED_RULE(rules, "padding", RULE_INT, field, -9999, 9999);
    }
  }

  SLICEED_HEADER(menu, rules, "[Extra Data]", &ses.extra_open, "");
  if (ses.extra_open) {
    for (int32_t i = 0; i < 3; ++i) {
      menu.push_back(" extra" + num(i) + ": " + num(sl->Extra[i]));
      SLICEED_RULE(rules, "extra", RULE_INT, &sl->Extra[i], INT32_MIN, INT32_MAX);
    }
  }

  SLICEED_HEADER(menu, rules, "[Sorting]", &ses.sorting_open, "");
  if (ses.sorting_open) {
    menu.push_back(" Auto-sort children: " + caption_of(autosort_captions, sl->AutoSort, "auto-sort"));
    SLICEED_RULE_ENUM(rules, "autosort", &sl->AutoSort, 0, 5);
    // The custom order counts only under a parent whose AutoSort is 1. Otherwise, and for a slice
    // without a parent, the row is marked but can still be edited.
    const bool applies = sl->Parent && sl->Parent->AutoSort == 1;
    menu.push_back(std::string(" Custom sort order") + (applies ? "" : " (N/A)") + ": " + num(sl->Sorter));
    SLICEED_RULE(rules, "sortorder", RULE_INT, &sl->Sorter, INT32_MIN, INT32_MAX);
  }
}

bool any_section_open(const SliceEditorSession& ses) {
  return ses.dims_open || ses.type_settings_open || ses.visibility_open || ses.alignment_open || ses.padding_open ||
         ses.extra_open || ses.sorting_open;
}

// Must cover the same flags as any_section_open: a section missing from one of the two would make
// Tab open or close the wrong set.
void set_all_sections(SliceEditorSession& ses, bool open) {
  ses.dims_open = ses.type_settings_open = ses.visibility_open = ses.alignment_open = ses.padding_open =
      ses.extra_open = ses.sorting_open = open;
}

// hide_level 1 changes the menu's bgfill from -1 to 0, level 2 leaves out the tree but keeps the
// menu, and level 3 stops before the menu. The ants depend on show_ants alone.
void draw(DetailScreen& screen) {
  SliceEditorSession& ses = *screen.ses;
  Frame* page = VPAGE_FRAME(ui_run.dpage);
  const int32_t still = 0;
  DRAW_BACKGROUND(page, -2, still, 0, 0, page->w, page->h);
  if (ses.hide_level != 2 && ses.draw_root) DRAWSLICE(ses.draw_root, ui_run.dpage);
  if (ses.show_ants) DRAWSLICEANTS(screen.sl, ui_run.dpage);
  if (ses.hide_level == 3) return;
  screen.options.bgfill = ses.hide_level != 1 ? -1 : 0;
  STANDARDMENU(screen.menu, screen.state, 0, 0, ui_run.dpage, screen.options);
}

}  // namespace

void SLICE_EDIT_DETAIL_REFRESH(SliceEditorSession& ses, MenuState& state, std::vector<std::string>& menu,
                               MenuOptions& options, Slice* sl, std::vector<DetailRule>& rules) {
  std::string old_caption;
  // Has to be read before the list is replaced. On the screen's first refresh the list holds one
  // empty caption, so nothing is found here and the remembered row number is used instead.
  if (state.pt >= 0 && state.pt < static_cast<int32_t>(menu.size())) old_caption = menu[state.pt];
  menu.assign(1, "Previous Menu");
  rules.clear();
  SLICEED_RULE_NONE(rules, "detail");

  identity_rows(ses, menu, sl, rules);
  dimension_rows(ses, menu, sl, rules);
  // These two types get no settings section of their own.
  if (sl->SliceType != slSpecial && sl->SliceType != slContainer) {
    SLICEED_HEADER(menu, rules, "[" + SLICETYPENAME(sl) + " settings]", &ses.type_settings_open, "");
    if (ses.type_settings_open) SLICE_EDIT_DETAIL_TYPE_ROWS(ses, menu, sl, rules);
  }
  common_sections(ses, menu, sl, rules);

  INIT_MENU_STATE(state, menu, options);
  const size_t colon = old_caption.find(':');
  if (colon == std::string::npos) return;
  // The text up to the colon names the property and survives a change of value. Say a slice fills
  // horizontally and its Width is edited: the fill is dropped, the X row comes back and Width
  // moves down one row, but " Width:" still finds it. A caption without a colon, such as "Previous
  // Menu", keeps its row number. If several rows share the prefix, the last one wins.
  const std::string_view prefix = std::string_view(old_caption).substr(0, colon + 1);
  for (size_t i = 0; i < menu.size(); ++i)
    if (std::string_view(menu[i]).substr(0, prefix.size()) == prefix) state.pt = static_cast<int32_t>(i);
  CORRECT_MENU_STATE(state);
}

void detail_screen_open(DetailScreen& screen, SliceEditorSession& ses, Slice* edited, Slice* sl) {
  screen.ses = &ses;
  screen.edited = edited;
  screen.sl = sl;
  screen.menu.assign(1, "");
  screen.rules.assign(1, DetailRule{});
  screen.state = MenuState{};
  screen.state.pt = sliceedit_run.remembered_detail_row;
  // Makes the first tick build the real rows; until then menu and rules hold one placeholder each.
  screen.state.need_update = -1;
  screen.state.autosize = -1;
  screen.options = MenuOptions{};
  screen.options.edged = -1;
  screen.options.highlight = -1;
}

bool detail_screen_tick(DetailScreen& screen) {
  SliceEditorSession& ses = *screen.ses;
  MenuState& state = screen.state;
  Slice* sl = screen.sl;
  if (pressed(CC_CANCEL)) {
    sliceedit_run.remembered_detail_row = state.pt;
    return false;
  }
  if (pressed(SC_F1)) {
    std::string key;
    if (state.pt >= 0 && state.pt < static_cast<int32_t>(screen.rules.size())) key = screen.rules[state.pt].helpkey;
    // Section headers carry an empty key, so F1 on them opens the general "sliceedit_detail" page.
    detail_editor_seam.SHOW_HELP("sliceedit_" + (key.empty() ? std::string("detail") : key));
  }
  if (pressed(SC_TAB)) {
    // Tab closes everything if at least one section is open, and opens everything otherwise.
    set_all_sections(ses, !any_section_open(ses));
    state.need_update = -1;
  }
  if (UPDATESCREENSLICE()) state.need_update = -1;
  if (state.need_update) {
    REFRESHSLICETREESCREENPOS(ses.draw_root ? ses.draw_root : FINDROOTSLICE(sl));
    // Has to come before the row's keys are handled. After a type change the old rules still point
    // into the record that was freed, and this rebuild replaces them before one is used again.
    SLICE_EDIT_DETAIL_REFRESH(ses, state, screen.menu, screen.options, sl, screen.rules);
    // Cleared before the editing, because the steps there take a nonzero value as a sign that the
    // row has just been changed.
    state.need_update = 0;
  }
  const bool moved = USEMENU(state, CC_UP, CC_DOWN);
  // Row 0 is "Previous Menu"; it leaves just as the cancel key does, keeping the cursor row for
  // the next opening.
  if (state.pt == 0 && ENTER_SPACE_CLICK(state)) {
    sliceedit_run.remembered_detail_row = state.pt;
    return false;
  }
  SLICE_EDIT_DETAIL_KEYS(ses, state, sl, screen.rules, moved);
  slice_editor_keys_seam(ses, screen.edited, state, true);
  draw(screen);
  return true;
}

void SLICE_EDIT_DETAIL(SliceEditorSession& ses, Slice*& edited, Slice* sl) {
  if (!sl) return;
  if (slice_edit_detail_seam) {
    slice_edit_detail_seam(ses, edited, sl);
    return;
  }
  DetailScreen screen;
  detail_screen_open(screen, ses, edited, sl);
  SETKEYS(true);
  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    // The leaving tick returns before it draws, so the loop ends without swapping the pages.
    if (!detail_screen_tick(screen)) break;
    // The page just drawn becomes the visible one, and the next tick draws on the other.
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    autosnap_checkpoint();
    DOWAIT();
  }
}

