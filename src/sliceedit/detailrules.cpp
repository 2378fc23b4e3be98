/*
 * Builds the rules that tell how each row of the slice detail screen is edited, and carries out
 * one tick of editing on the row under the cursor. A rule pairs a mode, which picks the input
 * routine for the value its pointer names, with group flags, which add actions such as browsers.
 * SLICE_EDIT_DETAIL_KEYS runs the mode's edit first, then a type change or group actions, and last
 * SLICE_EDIT_UPDATES, which settles settings that exclude each other. A change is reported through
 * need_update, which later steps read. Rules point into the slice, so they must be rebuilt after
 * its type changes.
 */
#include "sliceedit/detailrules.h"

#include "gfx/pacing.h"
#include "gamedata/uilook.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/folders.h"
#include "os/paths.h"
#include "sliceedit/lookupcodes.h"
#include "sliceedit/sliceedit.h"
#include "sliceedit/slicetree.h"
#include "slices/slicearrange.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "ui/browse.h"
#include "ui/colorbrowser.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "ui/stringeditor.h"
#include "util/report.h"
#include "util/strings.h"
#include "gamedata/texthelpers.h"
#include "sliceedit/spritebrowser.h"

#include <string>
#include <type_traits>
#include <utility>

// ---- Links ------------------------------------------------------------------------------

namespace {
// The seam holds plain function pointers, so the browser classes are wrapped in functions that
// create a browser for one call.
int32_t browse_sprite_records(int32_t sprtype, int32_t start) {
  SPRITEOFTYPEBROWSER browser;
  return browser.BROWSE(start, sprtype);
}
int32_t browse_box_borders(int32_t start) {
  BOXBORDERSPRITEBROWSER browser;
  return browser.BROWSE(start);
}
std::string browse_images(int32_t kind, std::string& default_path, const std::string& fmask,
                          const std::string& helpkey, bool needf) {
  return BROWSE(kind, default_path, fmask, helpkey, needf);
}
}  // namespace

const DetailEditorSeam default_detail_editor_seam = {
    .SLICE_EDITOR_XY = &SLICE_EDITOR_XY,
    .COLOR_BROWSER_256 = &COLOR_BROWSER_256,
    .EDIT_SLICE_LOOKUP_CODES = &EDIT_SLICE_LOOKUP_CODES,
    .BROWSE = &browse_images,
    .MULTILINE_STRING_EDITOR = &MULTILINE_STRING_EDITOR,
    .SHOW_HELP = &SHOW_HELP,
    .SPRITEOFTYPEBROWSER_BROWSE = &browse_sprite_records,
    .BOXBORDERSPRITEBROWSER = &browse_box_borders,
};
// The editing code calls through this copy; the const table above stays as it is, so replaced
// entries can be restored from it.
DetailEditorSeam detail_editor_seam = default_detail_editor_seam;

// ---- Rules ------------------------------------------------------------------------------

bool DETAIL_RULE_DATA_FITS(int32_t mode, const DetailRuleData& data) {
  // Ties each mode to the pointer type its editing code expects. edit_value calls std::get without
  // a check of its own, and a rule of the wrong type would make that throw, so a mismatch or a
  // null pointer has to be turned away here.
  const bool null = DETAIL_RULE_ADDRESS(data) == nullptr;
  switch (mode) {
    case RULE_NONE: return std::holds_alternative<std::monostate>(data);
    case RULE_INT:
    case RULE_ENUM:
    case RULE_LOOKUP: return std::holds_alternative<int32_t*>(data) && !null;
    case RULE_TOG: return (std::holds_alternative<int32_t*>(data) || std::holds_alternative<bool*>(data)) && !null;
    case RULE_STR:
    case RULE_TEXT: return std::holds_alternative<std::string*>(data) && !null;
    case RULE_DOUBLE: return std::holds_alternative<double*>(data) && !null;
    case RULE_SINGLE: return std::holds_alternative<float*>(data) && !null;
    default: return false;
  }
}

const void* DETAIL_RULE_ADDRESS(const DetailRuleData& data) {
  return std::visit(
      [](auto p) -> const void* {
        // A row without a value holds std::monostate and yields null, which SLICE_EDIT_UPDATES
        // takes as nothing to settle.
        if constexpr (std::is_same_v<decltype(p), std::monostate>) {
          return nullptr;
        } else {
          return p;
        }
      },
      data);
}

void SLICEED_RULE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, DetailRuleData data,
                  int32_t lower, int32_t upper, int32_t group) {
  // The rule is added before its value is checked. The caller adds a caption too, so leaving the
  // rule out on a mismatch would shift the later rules against their rows. A refused rule keeps
  // its help key and group but not the pointer.
  DetailRule& rule = rules.emplace_back();
  rule.helpkey = helpkey;
  rule.group = group;
  if (!DETAIL_RULE_DATA_FITS(mode, data)) {
    showbug("SLICEED_RULE: the value of row '" + helpkey + "' doesn't fit mode " + std::to_string(mode));
    return;
  }
  rule.data = data;
  rule.mode = mode;
  rule.lower = lower;
  rule.upper = upper;
}

void SLICEED_RULE_NONE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t group) {
  SLICEED_RULE(rules, helpkey, RULE_NONE, std::monostate{}, 0, 0, group);
}

void SLICEED_RULE_ENUM(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t* data, int32_t lower,
                       int32_t upper, int32_t group) {
  SLICEED_RULE(rules, helpkey, RULE_ENUM, data, lower, upper, group);
}

void SLICEED_RULE_TOG(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t* data, int32_t group) {
  // Toggles use -1 for true and 0 for false; edit_value doesn't read these bounds for them.
  SLICEED_RULE(rules, helpkey, RULE_TOG, data, -1, 0, group);
}

void SLICEED_RULE_TOG(std::vector<DetailRule>& rules, const std::string& helpkey, bool* data, int32_t group) {
  // The pointer stays a bool pointer in the rule, and edit_value converts the value for the
  // grabber.
  SLICEED_RULE(rules, helpkey, RULE_TOG, data, -1, 0, group);
}

void SLICEED_RULE_STR(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, std::string* data,
                      int32_t maxlen, int32_t group) {
  // For text the upper bound carries the greatest length, which edit_value hands to STRGRABBER.
  SLICEED_RULE(rules, helpkey, mode, data, 0, maxlen, group);
}

void SLICEED_RULE_DOUBLE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, double* data,
                         int32_t lower, int32_t upper, int32_t group) {
  // The bounds are whole hundredths: an upper of 100 allows values up to 1.0, and 50 up to 0.5.
  SLICEED_RULE(rules, helpkey, mode, data, lower, upper, group);
}

void SLICEED_RULE_SINGLE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, float* data,
                         int32_t lower, int32_t upper, int32_t group) {
  SLICEED_RULE(rules, helpkey, mode, data, lower, upper, group);
}

void SLICEED_HEADER(std::vector<std::string>& menu, std::vector<DetailRule>& rules, const std::string& caption,
                    bool* flag, const std::string& helpkey) {
  menu.push_back(FGTAG(gamedata_run.uilook[uiText], caption));
  // Toggling a header flips the section's flag and asks for a rebuild, and that rebuild adds or
  // drops the section's rows. Without a flag the header is a plain caption.
  if (flag) {
    SLICEED_RULE_TOG(rules, helpkey, flag);
  } else {
    SLICEED_RULE_NONE(rules, helpkey);
  }
}


// ---- Editing ----------------------------------------------------------------------------

namespace {

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

void ask_update(MenuState& state) { state.need_update = -1; }

// The mode's editing of the row's value (Algorithm 1).
void edit_value(SliceEditorSession& ses, MenuState& state, const DetailRule& rule) {
  bool changed = false;
  // An integer row may hold a slice's placement field (Placed::word()).
  int32_t* const* word = std::get_if<int32_t*>(&rule.data);
  // Kept so that a write through the raw pointer can be noticed below by comparing values,
  // whichever mode made it.
  const int32_t before = word && *word ? **word : 0;
  switch (rule.mode) {
    case RULE_INT:
    case RULE_ENUM:
      changed = INTGRABBER(*std::get<int32_t*>(rule.data), rule.lower, rule.upper, CC_LEFT, CC_RIGHT, false, true,
                           false, 2);
      break;
    case RULE_STR: {
      std::string& s = *std::get<std::string*>(rule.data);
      if (rule.group & GROUP_SPRITE_ASSET) {
        // A typed asset path reaches the slice only while it stays inside the data folder.
        std::string typed = s;
        // The typing goes to a copy, so a refused path leaves the slice's own text as it was and
        // asks for no update.
        if (STRGRABBER(typed, rule.upper)) {
          if (relative_path_stays_inside(typed)) {
            s = std::move(typed);
            changed = true;
          } else {
            debugc(errInfo, "Asset paths are relative to the data folder: refused " + typed);
          }
        }
      } else {
        changed = STRGRABBER(s, rule.upper);
      }
      break;
    }
    case RULE_TEXT: {
      std::string& s = *std::get<std::string*>(rule.data);
      if (pressed(SC_ANY_ENTER)) {
        s = detail_editor_seam.MULTILINE_STRING_EDITOR(s, "sliceedit_text_multiline", true);
        // Coming back from the multi-line editor counts as a change even if the text is the same.
        changed = true;
      } else {
        changed = STRGRABBER(s, rule.upper);
      }
      break;
    }
    case RULE_TOG:
      if (bool* const* b = std::get_if<bool*>(&rule.data)) {
        // BOOLGRABBER works on an int32_t, so the bool goes in as -1 or 0 and any nonzero result
        // comes back as true.
        int32_t word = **b ? -1 : 0;
        changed = BOOLGRABBER(word, state);
        **b = word != 0;
      } else {
        changed = BOOLGRABBER(*std::get<int32_t*>(rule.data), state);
      }
      break;
    case RULE_DOUBLE: {
      std::string text;
      // Dividing by 100.0 keeps the fraction; with whole numbers a bound of 50 would become 0. The
      // text the grabber fills in is dropped, since the refresh writes the caption.
      changed = PERCENT_GRABBER(*std::get<double*>(rule.data), text, rule.lower / 100.0, rule.upper / 100.0, 4);
      break;
    }
    case RULE_SINGLE: {
      std::string text;
      changed = PERCENT_GRABBER(*std::get<float*>(rule.data), text, rule.lower / 100.0, rule.upper / 100.0, 4);
      break;
    }
    case RULE_LOOKUP:
      changed = LOOKUP_CODE_GRABBER(*std::get<int32_t*>(rule.data), ses, rule.lower, rule.upper);
      break;
    default: break;
  }
  // Placement fields are reached here through a bare int32_t pointer, so the write has to be
  // announced separately. The call is made for any integer row whose value changed, placement
  // field or not.
  if (word && *word && **word != before) placed_words_written();
  if (changed) ask_update(state);
}

// Algorithm 3: true when the slice took a new type (and a fresh record).
bool change_slice_type(SliceEditorSession& ses, MenuState& state, Slice* sl) {
  // The left and right keys step through positions in this list rather than type numbers, so types
  // that aren't allowed are passed over.
  const std::vector<int32_t> allowed = detail_allowed_slice_types(ses, sl);
  int32_t pos = -1;
  for (size_t i = 0; i < allowed.size(); ++i)
    if (allowed[i] == sl->SliceType) pos = static_cast<int32_t>(i);
  // A slice whose present type isn't in the list can't be changed. This also catches an empty
  // list, whose upper bound would be -1 below.
  if (pos < 0) return false;
  int32_t type = sl->SliceType;
  bool taken = false;
  if (INTGRABBER(pos, 0, static_cast<int32_t>(allowed.size()) - 1, CC_LEFT, CC_RIGHT, false, true, true, 2)) {
    type = allowed[pos];
    taken = true;
  }
  // The list opens on the type chosen so far. Confirming it counts as a choice even for the
  // present type, so the slice gets a fresh record then too.
  if (ENTER_SPACE_CLICK(state) && SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(type, allowed)) taken = true;
  if (!taken) return false;
  Slice* fresh = NEWSLICEOFTYPE(type, nullptr);
  REPLACESLICETYPE(sl, fresh);
  // The new type may allow fewer cover modes, so CoverChildren is trimmed at once.
  SLICE_EDIT_UPDATES(sl, &sl->SliceType);
  ask_update(state);
  return true;
}

// Algorithm 2's actions 2 to 13 on the row's value.
void group_actions(SliceEditorSession& ses, MenuState& state, Slice* sl, const DetailRule& rule) {
  // The group is a set of flags, so one row can trigger several of the actions below. Their order
  // matters: a browser that changes a value sets need_update, and the checks after it react in the
  // same tick.
  const int32_t group = rule.group;
  if (group & GROUP_POSITION) {
    if (ENTER_SPACE_CLICK(state)) {
      // The first pair is what the arrows move and the second what they adjust with Ctrl held. The
      // size row below passes the same pairs the other way round.
      detail_editor_seam.SLICE_EDITOR_XY({&sl->X, &sl->Y}, {&sl->Width, &sl->Height}, sl, ses.draw_root,
                                         ses.show_ants, "Hold CTRL to adjust size");
      ask_update(state);
    }
  }
  if (group & GROUP_SIZE) {
    if (ENTER_SPACE_CLICK(state)) {
      detail_editor_seam.SLICE_EDITOR_XY({&sl->Width, &sl->Height}, {&sl->X, &sl->Y}, sl, ses.draw_root,
                                         ses.show_ants, "Hold CTRL to adjust position");
      ask_update(state);
    }
  }
  int32_t* const* word = std::get_if<int32_t*>(&rule.data);
  if ((group & GROUP_COLOR) && word) {
    if (ENTER_SPACE_CLICK(state)) {
      **word = detail_editor_seam.COLOR_BROWSER_256(**word);
      placed_words_written();
      ask_update(state);
    }
  }
  if ((group & GROUP_LOOKUP) && word) {
    // This row also takes typed names, so Space must not open the code list; Enter or a click
    // does.
    if (ENTER_SPACE_CLICK(state) && KEYVAL(SC_SPACE) == 0) {
      **word = detail_editor_seam.EDIT_SLICE_LOOKUP_CODES(ses, ses.lookup_names, **word, sl->SliceType);
      placed_words_written();
      ask_update(state);
    }
  }
  // Both the type and the record are checked, because the actions below dereference the sprite
  // data without testing it again.
  const bool sprite = sl->SliceType == slSprite && sl->SliceData;
  if ((group & GROUP_SPRITE_RECORD) && sprite) {
    if (ENTER_SPACE_CLICK(state)) {
      SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
      const int32_t rec = detail_editor_seam.SPRITEOFTYPEBROWSER_BROWSE(d.spritetype, d.record);
      CHANGESPRITESLICE(sl, -2, rec);
      ask_update(state);
    }
  }
  // Edits above wrote straight into the sprite's data, so the slice has to be told to catch up
  // with them.
  if ((group & GROUP_SPRITE) && sprite && state.need_update) SPRITESLICEUPDATE(sl);
  if ((group & GROUP_SPRITE_ASSET) && sprite) {
    if (ENTER_SPACE_CLICK(state)) {
      SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
      std::string start;
      // Browsing starts at the present asset if it can be found, otherwise in the data folder.
      if (d.assetfile) start = FINDDATAFILE(*d.assetfile, false);
      if (start.empty()) start = GET_DATA_DIR();
      const std::string file = detail_editor_seam.BROWSE(browseImage, start, "", "browse_import_sprite", false);
      if (!file.empty()) {
        const std::string relative = FILENAME_RELATIVE_TO_DATADIR(file);
        // A picked file is taken only if it has a path relative to the data folder that stays
        // inside it. Otherwise the sprite keeps its asset, as it does when the browser returns
        // nothing.
        if (!relative.empty() && relative_path_stays_inside(relative)) {
          SETSPRITETOASSET(sl, relative);
          ask_update(state);
        }
      }
    }
  }
  const bool rect = sl->SliceType == slRectangle && sl->SliceData;
  if ((group & GROUP_BOX_BORDER) && rect) {
    if (ENTER_SPACE_CLICK(state)) {
      RectangleSliceData& d = *GETRECTANGLESLICEDATA(sl);
      d.raw_box_border = detail_editor_seam.BOXBORDERSPRITEBROWSER(d.raw_box_border);
      ask_update(state);
    }
  }
  // Changing such a row by hand takes the rectangle off its named style by setting style to -1.
  // The border browser above sets need_update, so its choice is seen here as well.
  if ((group & GROUP_RECT_STYLE_OFF) && rect && state.need_update) {
    RectangleSliceData& d = *GETRECTANGLESLICEDATA(sl);
    d.style = -1;
    d.style_loaded = false;
  }
  // The style itself was changed, so it is kept and only marked as not loaded yet.
  if ((group & GROUP_RECT_STYLE) && rect && state.need_update) GETRECTANGLESLICEDATA(sl)->style_loaded = false;
  if ((group & GROUP_SELECT_INDEX) && sl->SliceType == slSelect && sl->SliceData && state.need_update)
    GETSELECTSLICEDATA(sl)->override = -1;
  if ((group & GROUP_LAYOUT_DIR2) && sl->SliceType == slLayout && sl->SliceData) {
    LayoutSliceData& d = *GETLAYOUTSLICEDATA(sl);
    // The row shows a two-way choice, but dir1 has four values. flip is 1 for dir1 1 and 2, and 0
    // otherwise. XOR with 2 swaps 0 with 2 and 1 with 3, which always turns flip over while the
    // lowest bit of dir1 stays. With dir1 at 1, flip is 1; a change makes dir1 3 and flip 0.
    int32_t flip = (d.dir1 == 1 || d.dir1 == 2) ? 1 : 0;
    if (INTGRABBER(flip, 0, 1, CC_LEFT, CC_RIGHT, false, true, true, 2)) {
      d.dir1 ^= 2;
      ask_update(state);
    }
  }
}

}  // namespace

std::vector<int32_t> detail_allowed_slice_types(const SliceEditorSession& ses, Slice* sl) {
  int32_t limit = KINDLIMIT_ANY;
  // Ordinary slices may take any editable type, unless they are protected and the author lacks
  // full access.
  if (sl->Lookup >= 0) {
    if (sl->Protect && !ses.full_access) limit = KINDLIMIT_NONE;
  } else {
    const int32_t index = FIND_SPECIAL_LOOKUP_CODE(ses.special_code_table, sl->Lookup);
    // A negative code missing from the table is left to authors with full access. A known code's
    // own limit holds for everybody, full access included.
    if (index < 0) {
      limit = ses.full_access ? KINDLIMIT_ANY : KINDLIMIT_NONE;
    } else {
      limit = ses.special_code_table[index].kind_limit;
    }
  }
  std::vector<int32_t> allowed;
  for (int32_t type : sliceedit_run.editable_slice_types)
    if (SPECIAL_CODE_KINDLIMIT_CHECK(limit, type)) allowed.push_back(type);
  return allowed;
}

void SLICE_EDIT_DETAIL_KEYS(SliceEditorSession& ses, MenuState& state, Slice* sl, std::vector<DetailRule>& rules,
                            bool cursor_moved) {
  if (!sl) return;
  if (state.pt >= 0 && state.pt < static_cast<int32_t>(rules.size())) {
    // A copy, so the rule stays whole whatever happens to the vector while a browser is open.
    const DetailRule rule = rules[state.pt];
    edit_value(ses, state, rule);
    // A new type frees the record the other rows point into; nothing below
    // reads this rule's data then (the type row has none).
    bool retyped = false;
    if (rule.group & GROUP_SLICE_TYPE) retyped = change_slice_type(ses, state, sl);
    // Skipped after a type change, since these actions test need_update, which that change has
    // just set, and would treat it as an edit of the row.
    if (!retyped) group_actions(ses, state, sl, rule);
    if (state.need_update) {
      // Runs for every accepted change to a text slice, whichever row it came from, and before the
      // fill and cover settings are settled.
      if (sl->SliceType == slText && sl->SliceData) UPDATETEXTSLICE(sl);
      // After a type change there is nothing left to settle, since change_slice_type has already
      // done it.
      SLICE_EDIT_UPDATES(sl, retyped ? nullptr : DETAIL_RULE_ADDRESS(rule.data));
    }
  }
  // The typing cursor of a lookup name goes once, after the pause or when the
  // cursor leaves the row; the stamp is cleared so it isn't rebuilt every tick.
  if (ses.lookup_name_time != 0 &&
      (TIMER() - ses.lookup_name_time > kLookupTypingSeconds || cursor_moved)) {
    // Dropping the flag removes the underscore from the lookup row, which takes a rebuild to show.
    ses.lookup_name_typing = false;
    ses.lookup_name_time = 0;
    ask_update(state);
  }
}

// ---- Consistency after an edit ------------------------------------------------------------

void DISABLE_HORIZ_FILL(Slice* sl) {
  if (!sl->Fill) return;
  // FillMode 1 fills horizontally only, so the fill is switched off altogether. FillMode 0 fills
  // both ways and becomes 2, which keeps the vertical half. X restarts at 0 because its row was
  // hidden while the slice filled this way. With FillMode 2 there is nothing to do.
  if (sl->FillMode == 1) {
    sl->Fill = 0;
    sl->X = 0;
  } else if (sl->FillMode == 0) {
    sl->FillMode = 2;
    sl->X = 0;
  }
}

void DISABLE_VERT_FILL(Slice* sl) {
  if (!sl->Fill) return;
  // The mirror of the horizontal case: 2 switches the fill off, 0 becomes 1 and keeps the
  // horizontal half, and 1 is left alone.
  if (sl->FillMode == 2) {
    sl->Fill = 0;
    sl->Y = 0;
  } else if (sl->FillMode == 0) {
    sl->FillMode = 1;
    sl->Y = 0;
  }
}

// Fill, cover and a fixed size compete for the same axis, and the setting edited last wins. The
// field is recognised by its address within sl, so a pointer to a copy of the value would match
// nothing. A null field or an unrelated one changes nothing.
void SLICE_EDIT_UPDATES(Slice* sl, const void* field) {
  if (!sl || !field) return;
  if (field == &sl->Width) {
    DISABLE_HORIZ_FILL(sl);
    // Only the width's bit goes: CoverChildren 3 becomes 2 and the height still covers the
    // children.
    sl->CoverChildren &= ~1;
  } else if (field == &sl->Height) {
    DISABLE_VERT_FILL(sl);
    sl->CoverChildren &= ~2;
  } else if (field == &sl->Fill || field == &sl->FillMode) {
    // Here the fill was edited, so the cover modes give way to it.
    sl->CoverChildren &= SLICELEGALCOVERMODES(sl);
  } else if (field == &sl->CoverChildren) {
    // Here the cover was edited, so the fill gives way on each covered axis. That comes before the
    // mask, so that the legal modes are worked out for the slice without the conflicting fill.
    // With FillMode 0 and a new cover of 1, FillMode becomes 2 and X becomes 0.
    if (sl->CoverChildren & 1) DISABLE_HORIZ_FILL(sl);
    if (sl->CoverChildren & 2) DISABLE_VERT_FILL(sl);
    sl->CoverChildren &= SLICELEGALCOVERMODES(sl);
  } else if (field == &sl->SliceType) {
    sl->CoverChildren &= SLICELEGALCOVERMODES(sl);
  }
}

bool SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(int32_t& type, const std::vector<int32_t>& allowed) {
  if (allowed.empty()) return false;
  std::vector<std::string> captions;
  int32_t default_index = 0;
  // Captions are added in the order of allowed, so the index the author picks also finds the type.
  for (size_t i = 0; i < allowed.size(); ++i) {
    captions.push_back(SLICETYPENAME(allowed[i]));
    // If the present type isn't in the list, the cursor starts on the first entry.
    if (allowed[i] == type && default_index == 0) default_index = static_cast<int32_t>(i);
  }
  const int32_t choice = MULTICHOICE("What type of slice?", captions, default_index, -1, "sliceedit_browse_slicetype");
  // Cancelling gives -1, and type is then left untouched.
  if (choice < 0 || choice >= static_cast<int32_t>(allowed.size())) return false;
  type = allowed[choice];
  return true;
}
