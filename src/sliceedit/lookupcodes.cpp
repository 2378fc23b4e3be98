/*
 * Builds the rows of the lookup code chooser, runs the chooser, and edits codes and their names in
 * place on a slice. The sign of a code picks its source: negative codes are special and must be in
 * the session's allowed table, zero means none, and positive codes index the author's name list.
 * Both editors change that list directly, then trim it with SHRINK_LOOKUP_LIST and write it out,
 * so index 0 stays unused and a blank entry waits at the end for the next name. The chooser relies
 * on its captions, its codes and the names growing together.
 */
#include "sliceedit/lookupcodes.h"

#include "gamedata/stringlist.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"

#include <string>
#include <utility>
#include <vector>

// The chooser lists these rows in the order they stand here, which is not numeric. The bound of 94
// is repeated in the header's declaration, so adding or removing a row means changing both; a
// bound larger than the list would leave entries with a null name, which item() would turn into a
// std::string.
const EditorLookupCodeName editor_lookup_code_names[94] = {
    {-100, "editor_splash_menu"},
    {-200, "editor_thingbrowser_thinglist"},
    {-201, "editor_thingbrowser_plank_sprite"},
    {-202, "editor_thingbrowser_back_holder"},
    {-203, "editor_thingbrowser_mode_indicator"},
    {-204, "editor_thingbrowser_new_holder"},
    {-205, "editor_thingbrowser_noscroll_area"},
    {-206, "editor_thingbrowser_filter_holder"},
    {-207, "editor_thingbrowser_type_query"},
    {-208, "editor_thingbrowser_filter_text"},
    {-300, "editor_prompt_for_string_text"},
    {-301, "editor_prompt_for_string_caption"},
    {-400, "editor_ssed_list"},
    {-401, "editor_ssed_set_templ"},
    {-402, "editor_ssed_frame_holder"},
    {-403, "editor_ssed_frame_templ"},
    {-404, "editor_ssed_frame_sprite"},
    {-405, "editor_ssed_info_text"},
    {-406, "editor_ssed_palette_grid"},
    {-407, "editor_ssed_palette_text"},
    {-408, "editor_ssed_set_info"},
    {-409, "editor_ssed_set"},
    {-410, "editor_ssed_palette_root"},
    {-411, "editor_ssed_info_text_right"},
    {-412, "editor_ssed_caption_text"},
    {-500, "editor_enemy_sprite"},
    {-100000, "root"},
    {-100001, "textbox_text"},
    {-100002, "textbox_portrait"},
    {-100003, "textbox_choice0"},
    {-100004, "textbox_choice1"},
    {-100016, "textbox_box"},
    {-100017, "textbox_portrait_box"},
    {-100018, "textbox_choice_box"},
    {-100019, "textbox_root"},
    {-100005, "script_layer"},
    {-100006, "textbox_layer"},
    {-100007, "string_layer"},
    {-100021, "reserve"},
    {-100008, "maproot"},
    {-100009, "obsolete_overhead"},
    {-100020, "map_overlay"},
    {-100010, "walkabout_layer"},
    {-100011, "hero_layer"},
    {-100012, "npc_layer"},
    {-100013, "walkabout_sprite"},
    {-100014, "walkabout_shadow"},
    {-100015, "backdrop"},
    {-101000, "map_layer0"},
    {-101001, "map_layer1"},
    {-101002, "map_layer2"},
    {-101003, "map_layer3"},
    {-101004, "map_layer4"},
    {-101005, "map_layer5"},
    {-101006, "map_layer6"},
    {-101007, "map_layer7"},
    {-101008, "map_layer8"},
    {-101009, "map_layer9"},
    {-101010, "map_layer10"},
    {-101011, "map_layer11"},
    {-101012, "map_layer12"},
    {-101013, "map_layer13"},
    {-101014, "map_layer14"},
    {-101015, "map_layer15"},
    {-102000, "status_portrait"},
    {-102001, "status_walkabout"},
    {-102002, "status_battlesprite"},
    {-102003, "status_page_select"},
    {-102004, "status_statlist"},
    {-102005, "status_hide_if_no_mp"},
    {-102006, "status_hide_if_no_lmp"},
    {-102007, "status_hide_if_max_lev"},
    {-102008, "plank_holder"},
    {-102009, "status_hide_if_no_portrait"},
    {-102010, "item_itemlist"},
    {-102011, "item_exitbutton"},
    {-102012, "item_sortbutton"},
    {-102013, "item_trashbutton"},
    {-102014, "plank_menu_selectable"},
    {-102015, "spell_listlist"},
    {-102016, "spell_spelllist"},
    {-102017, "spell_hide_if_no_list"},
    {-102018, "spell_cancelbutton"},
    {-102019, "virtual_keyboard_button"},
    {-102020, "virtual_keyboard_buttontext"},
    {-102021, "virtual_keyboard_shift"},
    {-102022, "virtual_keyboard_symbols"},
    {-102023, "virtual_keyboard_select"},
    {-102024, "virtual_keyboard_entrytext"},
    {-102025, "virtual_keyboard_del"},
    {-102026, "virtual_keyboard_enter"},
    {-102027, "shop_buy_info_panel"},
    {-102028, "status_hide_if_no_hp"},
    {-102100, "pathfind_dest_display"},
};

namespace {

// A key counts as pressed only above 1, while down() accepts any nonzero value.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool down(int32_t key) { return KEYVAL(key) != 0; }

// An empty text is blank too, since the search then finds nothing; only the space character is
// ignored, so a tab would count as a name.
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Colour code of a UI colour (-1 is UI colour 0).
constexpr int32_t ui_code(int32_t role) { return -1 - role; }

// Marks rows that pick nothing. It can't be 0, which is the real choice "None", and the table
// above has no code -1.
constexpr int32_t kNoCode = -1;
constexpr char kCurrentMark = 26;

}  // namespace

std::string slice_lookup_file() {
  if (workingdir.empty()) return "slicelookup.txt";
  return workingdir.back() == '/' ? workingdir + "slicelookup.txt" : workingdir + "/slicelookup.txt";
}

// An instance without its own working copy still edits the names in memory, but they aren't
// written.
void save_lookup_names(const std::vector<std::string>& names) {
  if (!sliceedit_run.own_working_copy) return;
  SAVE_STRING_LIST(names, slice_lookup_file());
}

// Code 0 marks a free entry, so an entry left blank by the table's setup is filled before the
// table grows.
void APPEND_SPECIALCODE(SliceEditorSession& ses, int32_t code, int32_t kind_limit) {
  SpecialCodeEntry entry{code, SLICELOOKUPCODENAME(code, true), kind_limit};
  for (SpecialCodeEntry& e : ses.special_code_table)
    if (e.code == 0) {
      e = std::move(entry);
      // Leaving here matters: entry has been moved from and must not be stored again in a second
      // free slot or at the end.
      return;
    }
  ses.special_code_table.push_back(std::move(entry));
}

int32_t FIND_SPECIAL_LOOKUP_CODE(const std::vector<SpecialCodeEntry>& table, int32_t code) {
  // Without this test code 0 would match a free entry and look like an allowed special code.
  if (code >= 0) return -1;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].code == code) return static_cast<int32_t>(i);
  return -1;
}

bool LOOKUP_CODE_FORBIDDEN(const std::vector<SpecialCodeEntry>& table, int32_t code) {
  // Zero and positive codes are never forbidden; only negative ones are looked up.
  return code < 0 && FIND_SPECIAL_LOOKUP_CODE(table, code) < 0;
}

bool SPECIAL_CODE_KINDLIMIT_CHECK(int32_t kind_limit, int32_t slice_type) {
  switch (kind_limit) {
    case KINDLIMIT_NONE: return false;
    case KINDLIMIT_ANY: return true;
    case KINDLIMIT_GRID: return slice_type == slGrid;
    case KINDLIMIT_SELECT: return slice_type == slSelect;
    case KINDLIMIT_SPRITE: return slice_type == slSprite;
    case KINDLIMIT_TEXT_RECT_SELECT:
      return slice_type == slText || slice_type == slRectangle || slice_type == slSelect;
    case KINDLIMIT_TEXT: return slice_type == slText;
    case KINDLIMIT_GRID_OR_LAYOUT: return slice_type == slGrid || slice_type == slLayout;
    default:
      DEBUG("Unknown slice lookup code kindlimit constant " + std::to_string(kind_limit));
      return false;
  }
}

std::string SLICE_LOOKUP_CODE_CAPTION(int32_t code, const std::vector<std::string>& names) {
  if (code == 0) return "None";
  if (code > 0) {
    std::string caption = std::to_string(code);
    // With 11 names the valid indexes are 0 to 10, so code 10 can show its name and code 11 falls
    // through to "(Unnamed)". Names made of spaces count as missing.
    if (code < static_cast<int64_t>(names.size()) && !blank(names[code])) return caption + " sli:" + names[code];
    return caption + " (Unnamed)";
  }
  return "[sl:" + SLICELOOKUPCODENAME(code, true) + "]";
}

void SHRINK_LOOKUP_LIST(std::vector<std::string>& names) {
  int32_t last_named = 0;
  for (int32_t i = static_cast<int32_t>(names.size()) - 1; i >= 0; --i) {
    const size_t start = names[i].find_first_not_of(' ');
    if (start != std::string::npos) {
      last_named = i;
      break;
    }
  }
  // Adding 2 turns the last named index into a size that has one blank after it: {"", "door", "",
  // ""} gives last_named 1 and size 3. The list can also grow, as {"", "door"} becomes size 3 as
  // well. With no names at all the size is 2, so code 1 can still be named.
  names.resize(static_cast<size_t>(last_named) + 2);
}

// Each helper pushes to items and codes together, so a row number is valid in both vectors.
LookupCodeMenu lookup_code_menu(const SliceEditorSession& ses, const std::vector<std::string>& names, int32_t code,
                                int32_t slice_type) {
  LookupCodeMenu m;
  auto item = [&m](const std::string& caption, int32_t item_code) {
    BasicMenuItem it;
    it.text = caption;
    m.items.push_back(std::move(it));
    m.codes.push_back(item_code);
  };
  auto header = [&m](const std::string& caption) {
    BasicMenuItem it;
    it.text = caption;
    it.unselectable = true;
    it.col = ui_code(13);
    m.items.push_back(std::move(it));
    m.codes.push_back(kNoCode);
  };
  item("Previous Menu...", kNoCode);
  item("None", 0);
  bool special_header = false;
  for (const SpecialCodeEntry& e : ses.special_code_table) {
    // Free entries and codes not meant for this slice type are left out. The header is added with
    // the first entry that passes, so an empty section shows no header.
    if (e.code == 0 || !SPECIAL_CODE_KINDLIMIT_CHECK(e.kind_limit, slice_type)) continue;
    if (!special_header) header("Special Lookup Codes");
    special_header = true;
    item(e.caption, e.code);
  }
  // This section ignores kind limits and may repeat codes listed above; the chooser's cursor then
  // starts on the first of the two.
  if (ses.collection_group == -1) {
    header("All Special Lookup Codes");
    for (const EditorLookupCodeName& e : editor_lookup_code_names) item(e.name, e.code);
  }
  header("User Defined Lookup Codes");
  // The name with index n ends up in row user_header + n, because index 0 gets no row.
  m.user_header = static_cast<int32_t>(m.items.size()) - 1;
  for (int32_t n = 1; n < static_cast<int32_t>(names.size()); ++n) item(names[n], n);
  // Rows that pick a code get one leading character, the mark or a space, so their captions line
  // up. The headers and "Previous Menu..." keep their text as it is.
  for (size_t i = 0; i < m.items.size(); ++i)
    if (m.codes[i] != kNoCode)
      m.items[i].text = std::string(1, m.codes[i] == code ? kCurrentMark : ' ') + m.items[i].text;
  return m;
}

int32_t EDIT_SLICE_LOOKUP_CODES(SliceEditorSession& ses, std::vector<std::string>& names, int32_t code,
                                int32_t slice_type) {
  // names[0] is cleared on leaving, so it has to exist.
  if (names.empty()) names.resize(1);
  LookupCodeMenu m = lookup_code_menu(ses, names, code, slice_type);
  std::vector<BasicMenuItem>& menu = m.items;
  std::vector<int32_t>& codes = m.codes;
  const int32_t user_header = m.user_header;
  MenuState state;
  INIT_MENU_STATE(state, menu);
  // A code that has no row, such as a special code not allowed here, leaves the cursor where
  // INIT_MENU_STATE put it.
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code && codes[i] != kNoCode) {
      state.pt = static_cast<int32_t>(i);
      break;
    }
  CORRECT_MENU_STATE(state);

  int32_t result = code;
  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    USEMENU(state, menu);
    if (pressed(CC_CANCEL)) break;
    if (pressed(SC_F1)) SHOW_HELP("slice_lookup_codes");
    bool confirmed = false;
    // A held Space doesn't confirm, which leaves it free for typing into a name.
    if (!down(SC_SPACE) && ENTER_SPACE_CLICK(state)) confirmed = true;
    if (confirmed) {
      // Confirming on "Previous Menu..." keeps the code that was passed in, just as cancelling
      // does.
      if (state.pt >= 0 && codes[state.pt] != kNoCode) result = codes[state.pt];
      break;
    }
    // Only rows below the user header have an entry in names that can be typed into.
    if (state.pt > user_header && state.pt < static_cast<int32_t>(menu.size())) {
      const int32_t n = codes[state.pt];
      if (STRGRABBER(names[n], 70)) {
        names[n] = SANITIZE_SCRIPT_IDENTIFIER(names[n], true);
        menu[state.pt].text = " " + names[n];
      }
      // Naming the last row opens the next one. With 12 names the last row holds code 11; naming
      // it adds names[12], a row and code 12. The name is added first because the new code is
      // computed from the new size, and state.last must follow for the cursor to reach the row.
      if (state.pt == static_cast<int32_t>(menu.size()) - 1 && !blank(names[n])) {
        names.emplace_back();
        menu.emplace_back();
        codes.push_back(static_cast<int32_t>(names.size()) - 1);
        state.last = static_cast<int32_t>(menu.size()) - 1;
      }
    }
    CLEARPAGE(ui_run.dpage);
    DRAW_FULLSCREEN_SCROLLBAR(state, 0, ui_run.dpage, 2);
    STANDARDMENU(menu, state, 0, 0, ui_run.dpage);
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  // Names typed before cancelling are kept too, since both ways out of the loop come through here.
  SHRINK_LOOKUP_LIST(names);
  names[0].clear();
  save_lookup_names(names);
  return result;
}

bool LOOKUP_CODE_GRABBER(int32_t& code, SliceEditorSession& ses, int32_t min, int32_t max) {
  std::vector<std::string>& names = ses.lookup_names;
  const int32_t last = static_cast<int32_t>(names.size()) - 1;
  // While a name is being typed the number grabber is skipped, so digits go into the name; Left or
  // Right returns to changing the number.
  if (!ses.lookup_name_typing || down(CC_LEFT) || down(CC_RIGHT)) {
    // No clamping of an untouched code: an allowed special code below min
    // stays on the slice until the author edits the number.
    if (INTGRABBER(code, min, max, CC_LEFT, CC_RIGHT, false, true, false, 2)) {
      // When a Left press leaves the code at max, it is pulled down to the last index of the name
      // list: with 12 names that is 11, the blank entry waiting for a name.
      if (code == max && down(CC_LEFT)) code = LARGE(last, 0);
      ses.lookup_name_typing = false;
      return true;
    }
    // Typed letters fall through to the name below.
    if (ses.lookup_name_typing) return false;
  }
  // Zero, special codes and numbers past the list have no name entry, so typing does nothing for
  // them.
  if (code >= 1 && code <= last) {
    if (STRGRABBER(names[code], 40)) {
      names[code] = SANITIZE_SCRIPT_IDENTIFIER(names[code], true);
      // Trimming after each change also provides the next blank entry: naming index 11 of 12 makes
      // the list 13 long.
      SHRINK_LOOKUP_LIST(names);
      save_lookup_names(names);
      ses.lookup_name_typing = true;
      ses.lookup_name_time = TIMER();
      return true;
    }
  }
  return false;
}
