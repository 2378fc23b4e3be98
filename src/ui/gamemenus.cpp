/*
 * Turns game-defined menus into captions, positions and pixels. DRAW_MENU rebuilds item->text for
 * each item, then lets POSITION_MENU size the box from those texts, and draws box, highlight,
 * scrollbar and rows in that order, so text ends up on top. Scripts reach the same MenuDef and
 * item fields by number, through two offset switches that reads and writes share. Menu names are
 * cached in ui_run, and captions pass through the replaceable game_menu_hooks.
 */
#include "ui/gamemenus.h"

#include "audio/music.h"
#include "formats/reload.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "text/text.h"
#include "ui/uirecords.h"
#include "util/report.h"
#include "util/strings.h"

#include <array>
#include <cmath>

namespace {

std::string keep_text(const std::string& text) { return text; }

}  // namespace

const GameMenuHooks default_game_menu_hooks = {
    .EMBEDTEXT = &keep_text,
};
// GET_MENU_ITEM_CAPTION calls through this table with no null test, so a replacement has to keep
// EMBEDTEXT set. The default returns the text unchanged.
GameMenuHooks game_menu_hooks = default_game_menu_hooks;

void reset_game_menus_state() { game_menu_hooks = default_game_menu_hooks; }

// ---- Captions -----------------------------------------------------------------------

namespace {

// Describes one subtype of a type 1 item. string_id, caption and maxlen go to READGLOBALSTRING
// together, while annotation is appended only when the menu is in edit mode.
struct SpecialScreen {
  int32_t code;
  const char* caption;
  int32_t string_id;
  int32_t maxlen;
  const char* annotation;
};

// Rows are found by code, not by position: there is no row 15, so code 16 sits at index 15. Row 6
// has a null caption, which must never reach READGLOBALSTRING; its row exists for the annotation.
constexpr SpecialScreen kSpecials[] = {
    {0, "Items", 60, 10, ""},
    {1, "Spells", 61, 10, ""},
    {2, "Status", 62, 10, ""},
    {3, "Equip", 63, 10, ""},
    {4, "Order", 64, 10, ""},
    {5, "Team", 65, 10, ""},
    {6, nullptr, 0, 10, " [general bitset]"},
    {7, "Map", 68, 10, " [if allowed by map]"},
    {8, "Save", 66, 10, " [if allowed by map]"},
    {9, "Load", 322, 20, ""},
    {10, "Quit", 67, 10, ""},
    {11, "Volume", 69, 10, " [menu]"},
    {12, "Map", 68, 10, ""},
    {13, "Save", 66, 10, ""},
    {14, "Margins", 308, 10, " [if available]"},
    {16, "Windowed", 314, 20, " [if fullscreen]"},
    {17, "Fullscreen", 316, 20, " [if windowed]"},
    {18, "Music", 318, 20, ""},
    {19, "Sound", 320, 20, ""},
};

const SpecialScreen* special(int32_t code) {
  for (const SpecialScreen& s : kSpecials) {
    if (s.code == code) return &s;
  }
  return nullptr;
}

// Strips spaces only, not tabs. A text of nothing but spaces has to return early, because a would
// be npos and substr would throw.
std::string trimmed_spaces(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::string GET_SPECIAL_MENU_CAPTION(int32_t code) {
  // This caption depends on a preference bit, so it is chosen on each call: bit 5 set gives
  // "Team", clear gives "Order". It must return before the table lookup because of the null
  // caption there.
  if (code == 6) return PREFBIT(5) ? READGLOBALSTRING(65, "Team", 10) : READGLOBALSTRING(64, "Order", 10);
  const SpecialScreen* s = special(code);
  return s ? READGLOBALSTRING(s->string_id, s->caption, s->maxlen) : "";
}

std::string GET_MENU_ITEM_EDITING_ANNOTATION(const MenuDefItem& item) {
  if (item.type != 1) return "";
  const SpecialScreen* s = special(item.subtype);
  return s ? s->annotation : "";
}

std::string GETMENUNAME(int32_t record) {
  // Negative records can't be cache keys (free entries use a negative key).
  if (record >= 0) {
    std::string hit = SEARCH_STRING_CACHE(ui_run.menu_name_cache, record, game_data_cache_key);
    if (!hit.empty()) return hit;
  }
  MenuDef menu;
  LOADMENUDATA(game_menu_paths(), menu, record, true);
  if (record >= 0) ADD_STRING_CACHE(ui_run.menu_name_cache, record, menu.name);
  return menu.name;
}

// The order of steps matters. The fallback caption comes first, then the edit-mode marks, then
// embed expansion, and clipping last, so max_chars limits the text that is really shown, marks and
// expanded codes included.
std::string GET_MENU_ITEM_CAPTION(const MenuDefItem& item, const MenuDef& menu) {
  std::string cap = item.caption;
  if (cap.empty()) {
    switch (item.type) {
      case 1: cap = GET_SPECIAL_MENU_CAPTION(item.subtype); break;
      case 2:
        cap = GETMENUNAME(item.subtype);
        // A nameless menu still needs something readable, so record 7 without a name shows as
        // "Menu 7".
        if (cap.empty()) cap = "Menu " + std::to_string(item.subtype);
        break;
      case 3: cap = "Text Box " + std::to_string(item.subtype); break;
      case 4: cap = SCRIPTNAME(item.subtype); break;
      default: break;
    }
  }
  if (menu.edit_mode) {
    if (trimmed_spaces(cap).empty()) cap = "[BLANK]";
    if (item.disabled && item.hide_when_disabled) cap += " [hidden]";
    cap += GET_MENU_ITEM_EDITING_ANNOTATION(item);
  }
  cap = game_menu_hooks.EMBEDTEXT(cap);
  if (menu.max_chars > 0) {
    // Text with markup is clipped by pixel width, at 8 pixels a character, since cutting by bytes
    // could split a markup code. Plain text is cut by length: with max_chars 4, "abcdef" becomes
    // "abcd", or "cdef" when right-aligned.
    if (menu.with_markup) {
      cap = menu.text_align == 2 ? TEXT_RIGHT(cap, menu.max_chars * 8, false, true, 0)
                                 : TEXT_LEFT(cap, menu.max_chars * 8, false, true, 0);
    } else if (static_cast<int32_t>(cap.size()) > menu.max_chars) {
      cap = menu.text_align == 2 ? cap.substr(cap.size() - menu.max_chars) : cap.substr(0, menu.max_chars);
    }
  }
  return cap;
}

// ---- Script access by word offset --------------------------------------------------

namespace {

void bad_offset(const char* who, int32_t offset) {
  REPORTERR(std::string(who) + std::to_string(offset) + " is an invalid integer offset", 5);
}

// The menu field of a plain offset, or null.
int32_t* menu_field(MenuDef& menu, int32_t offset) {
  // Offset 15 has no case because it is the packed flag word, which both callers handle before
  // they get here. Other gaps, such as 26, return null and end up as a reported error.
  switch (offset) {
    case 12: return &menu.box_style;
    case 13: return &menu.text_color;
    case 14: return &menu.max_rows;
    case 16: return &menu.offset.x;
    case 17: return &menu.offset.y;
    case 18: return &menu.anchor_horiz;
    case 19: return &menu.anchor_vert;
    case 20: return &menu.text_align;
    case 21: return &menu.min_chars;
    case 22: return &menu.max_chars;
    case 23: return &menu.border;
    case 24: return &menu.on_close_script;
    case 25: return &menu.esc_menu;
    case 27: return &menu.item_spacing;
    case 28: return &menu.disabled_text_color;
    default: return nullptr;
  }
}

// Works like menu_field for items; here the packed flag word is offset 28, again handled by the
// callers first.
int32_t* item_field(MenuDefItem& item, int32_t offset) {
  switch (offset) {
    case 22: return &item.type;
    case 23: return &item.subtype;
    case 24: return &item.tag1;
    case 25: return &item.tag2;
    case 26: return &item.set_tag;
    case 27: return &item.toggle_tag;
    // Three offsets in a row share one array, so offset 30 is extra[1].
    case 29: case 30: case 31: return &item.extra[offset - 29];
    case 32: return &item.col;
    case 33: return &item.disabled_col;
    default: return nullptr;
  }
}

// These three fields, the two anchors and text_align, are stored one higher than scripts see them.
// A right-aligned menu holds text_align 2, and a script reads it as 1; writing 1 stores 2 again.
// Reads and writes must both use this test or the values drift.
bool stored_plus_one(int32_t offset) { return offset >= 18 && offset <= 20; }

}  // namespace

int32_t READ_MENU_INT(const MenuDef& menu, int32_t offset) {
  if (offset == 15) {
    std::vector<int32_t> bits;
    MENUBITSTOARRAY(menu, bits);
    return bits[0];
  }
  // The const_cast only lets reading share the switch with writing; nothing is changed through
  // this pointer.
  const int32_t* f = menu_field(const_cast<MenuDef&>(menu), offset);
  if (!f) {
    bad_offset("read_menu_int: ", offset);
    return 0;
  }
  return stored_plus_one(offset) ? *f - 1 : *f;
}

void WRITE_MENU_INT(MenuDef& menu, int32_t offset, int32_t value) {
  if (offset == 15) {
    MENUBITSFROMARRAY(menu, {value});
    return;
  }
  int32_t* f = menu_field(menu, offset);
  if (!f) {
    bad_offset("write_menu_int: ", offset);
    return;
  }
  *f = stored_plus_one(offset) ? value + 1 : value;
}

int32_t READ_MENU_ITEM_INT(const MenuDefItem& item, int32_t offset) {
  if (offset == 28) {
    std::vector<int32_t> bits;
    MENUITEMBITSTOARRAY(item, bits);
    return bits[0];
  }
  const int32_t* f = item_field(const_cast<MenuDefItem&>(item), offset);
  if (!f) {
    bad_offset("read_menu_item_int: ", offset);
    return 0;
  }
  return *f;
}

void WRITE_MENU_ITEM_INT(MenuDefItem& item, int32_t offset, int32_t value) {
  if (offset == 28) {
    MENUITEMBITSFROMARRAY(item, {value});
    return;
  }
  int32_t* f = item_field(item, offset);
  if (!f) {
    bad_offset("write_menu_item_int: ", offset);
    return;
  }
  *f = value;
}

// ---- Built-in menus -------------------------------------------------------------------

void CREATE_VOLUME_MENU(MenuDef& menu) {
  // Menu 0 lends its look to the volume menu. Without a loaded game lumpprefix is empty, and the
  // header keeps its default values.
  MenuDef header;
  if (!lumpprefix.empty()) LOADMENUDATA(game_menu_paths(), header, 0, true);
  ADD_ITEM_TO_(menu, 18, false);
  ADD_ITEM_TO_(menu, 19, false);
  // Ten characters give 80 pixels between the margins, which is the full width DRAW_MENU allows a
  // meter.
  menu.min_chars = 10;
  menu.box_style = header.box_style;
  menu.text_color = header.text_color;
  menu.fuzzy_box = header.fuzzy_box;
  menu.border = header.border;
  menu.text_align = header.text_align;
}

// ---- Placement and drawing --------------------------------------------------------------

namespace {

XYPair page_size(int32_t page) {
  if (const Frame* fr = VPAGE_FRAME(page)) return XYPair{fr->w, fr->h};
  // A page without a frame is measured as the current resolution.
  return resolution;
}

int32_t margin(const MenuDef& menu) { return menu.border + 8; }

}  // namespace

// Needs item.text to be current, since widths are measured from it. The height grows by 10 for
// each visible item plus the spacing between them: three visible items with border 0 and spacing 2
// give 16 + 30 + 4 = 50.
void POSITION_MENU(MenuDef& menu, int32_t page) {
  const int32_t m = margin(menu);
  RectType& r = menu.rect;
  r.wide = r.high = 2 * m;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const MenuDefItem& item = *menu.items[i];
    if (!VISIBLE(item)) continue;
    r.wide = std::max(r.wide, 2 * m + TEXTWIDTH(item.text, 0, true));
    r.high += 10;
    if (i > 0) r.high += menu.item_spacing;
  }
  r.wide = std::max(r.wide, menu.min_chars * 8 + 2 * m);
  const XYPair size = page_size(page);
  r.wide = std::min(r.wide, size.x);
  r.high = std::min(r.high, size.y);
  // Zero or less means no row limit. With two rows, spacing 2 and border 0 the cap is 16 + 24 - 2
  // = 38, the last subtraction removing the gap below the final row.
  if (menu.max_rows >= 1) {
    r.high = std::min(r.high, 2 * m + menu.max_rows * (menu.item_spacing + 10) - menu.item_spacing);
  }
  // The align fields pick a point on the page and the anchor fields a point on the box; the two
  // are made to meet, shifted by offset. This has to follow the size limits, as the anchor point
  // depends on the final size.
  r.x = ANCHOR_POINT(menu.align_horiz, size.x) + menu.offset.x - ANCHOR_POINT(menu.anchor_horiz, r.wide);
  r.y = ANCHOR_POINT(menu.align_vert, size.y) + menu.offset.y - ANCHOR_POINT(menu.anchor_vert, r.high);
}

// row counts from the first row on screen, not from the first item, and menu.rect must already be
// placed.
XYPair POSITION_MENU_ITEM(const MenuDef& menu, const std::string& text, int32_t row) {
  const int32_t m = margin(menu);
  const RectType& r = menu.rect;
  XYPair pos{r.x + m, r.y + m + row * (menu.item_spacing + 10)};
  if (menu.text_align == 1) {
    const int32_t w = TEXTWIDTH(text, 0, true);
    pos.x = r.x + static_cast<int32_t>(std::nearbyint((r.wide - w) / 2.0));
  } else if (menu.text_align == 2) {
    pos.x = r.x + r.wide - m - TEXTWIDTH(text, 0, true);
  }
  return pos;
}

bool MENU_ITEM_IS_ACTIVATABLE(const MenuDefItem& item) {
  if (item.type == 0 && (item.subtype == 1 || item.subtype == 2)) return false;
  // These are meters with nothing to open. Subtype 11 is drawn with a meter too, but stays
  // activatable.
  if (item.type == 1 && (item.subtype == 14 || item.subtype == 18 || item.subtype == 19)) return false;
  return true;
}

void DRAW_MENU(MenuDef& menu, MenuState& state, int32_t page) {
  ++menu.draw_count;
  for (MenuDefItem* item : menu.items) item->text = GET_MENU_ITEM_CAPTION(*item, menu);
  POSITION_MENU(menu, page);
  const int32_t m = margin(menu);
  state.has_been_drawn = -1;
  // state.rect is the area inside the margins. It and the spacing are set before RECALC_MENU_SIZE,
  // which is given only the state to work from.
  state.rect = RectType{menu.rect.x + m, menu.rect.y + m, menu.rect.wide - 2 * m, menu.rect.high - 2 * m};
  state.spacing = 10 + menu.item_spacing;
  if (state.autosize) RECALC_MENU_SIZE(state);
  if (!menu.hide_box) {
    EDGEBOXSTYLE(menu.rect.x, menu.rect.y, menu.rect.wide, menu.rect.high, menu.box_style, page,
                            menu.fuzzy_box, false);
  }
  state.tog = state.tog ? 0 : 1;
  Frame* fr = VPAGE_FRAME(page);
  if (menu.highlight_cursor_row && fr) {
    const int32_t row = state.pt - state.top;
    if (row >= 0 && row <= state.size) {
      // The band begins half the spacing above the text so that the row sits in its middle: with
      // spacing 4 it starts 2 pixels higher and is 14 tall.
      RECTANGLE(fr, menu.rect.x + 4, menu.rect.y + m + state.spacing * row - menu.item_spacing / 2,
                menu.rect.wide - 8, state.spacing, drawing_hooks.uilook(7));
    }
  }
  if (!menu.hide_scrollbar) DRAW_SCROLLBAR(state, menu, page, 2);
  const int32_t count = static_cast<int32_t>(menu.items.size());
  // state.size is the offset of the last row, not a count, so size 4 draws five rows. Rows past
  // the end of the list are skipped by the index test.
  for (int32_t r = 0; r <= state.size; ++r) {
    const int32_t index = state.top + r;
    if (index < 0 || index >= count) continue;
    const MenuDefItem& item = *menu.items[index];
    const int32_t colour = MENU_ITEM_COLOR(state, index, item.disabled, item.unselectable, item.col,
                                           item.disabled_col, menu.text_color, menu.disabled_text_color);
    if (!VISIBLE(item)) continue;
    const XYPair pos = POSITION_MENU_ITEM(menu, item.text, r);
    // Only the filled part of the meter is drawn, from the left edge of a centred strip w pixels
    // wide. With w 80, a volume of 0.5 or a safe zone margin of 5 fills 40 pixels. Subtypes 11 and
    // 18 both show the music volume.
    if (item.type == 1 && (item.subtype == 11 || item.subtype == 14 || item.subtype == 18 || item.subtype == 19)) {
      const int32_t w = std::min(state.rect.wide, 80);
      int32_t filled;
      if (item.subtype == 19) {
        filled = static_cast<int32_t>(std::nearbyint(w * static_cast<double>(GET_GLOBAL_SFX_VOLUME())));
      } else if (item.subtype == 14) {
        filled = w * GET_SAFE_ZONE_MARGIN() / 10;
      } else {
        filled = static_cast<int32_t>(std::nearbyint(w * static_cast<double>(GET_MUSIC_VOLUME())));
      }
      EDGEBOXSTYLE(menu.rect.x + (menu.rect.wide - w) / 2, pos.y, filled, 10, menu.box_style, page,
                              false, true);
    }
    EDGEPRINT(item.text, pos.x, pos.y, colour, page, menu.with_markup);
  }
}
