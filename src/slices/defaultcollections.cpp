/*
 * Holds slice trees as constant tables and turns a table into live slices. A record names its
 * parent by number: 0 is the root passed in, and n is the n-th record of the same table, counted
 * from 1. BUILD_DEFAULT_COLLECTION makes root a filling Container, has make_slice turn each record
 * into a slice and hangs it under its parent; the DEFAULT functions at the end pair a table with
 * it. The on-screen keyboard's table isn't written out but computed by a constexpr function while
 * compiling.
 */
#include "slices/defaultcollections.h"

#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "util/report.h"

#include <array>
#include <string_view>
#include <vector>

namespace {

using R = DefaultSliceRecord;

// The item screen: a style-0 box of buttons above a three-column list, and a
// style-1 description strip along the bottom.
constexpr std::array<R, 17> item_screen = {{
    // 1
    {.parent = 0, .type = slContainer, .padt = 5, .padl = 8, .padr = 8, .padb = 16, .fill = 1},
    // 2
    {.parent = 1, .type = slRectangle, .padt = 6, .padl = 6, .padr = 6, .padb = 5, .fill = 1, .rect_style = 0},
    // 3
    {.parent = 2, .type = slScroll, .clip = 1, .fill = 1},
    // 4: the button row
    {.parent = 3, .type = slGrid, .h = 8, .fill = 1, .fillmode = 1, .cols = 3},
    // 5-7
    {.parent = 4, .type = slContainer, .lookup = SL_ITEM_EXITBUTTON, .padl = 4, .padr = 4, .fill = 1},
    {.parent = 5, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 20, .border = -2},
    {.parent = 5, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 56, .h = 10, .s = "${EXIT}", .col = -2},
    // 8-10
    {.parent = 4, .type = slContainer, .lookup = SL_ITEM_SORTBUTTON, .padl = 4, .padr = 4, .fill = 1},
    {.parent = 8, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 20, .border = -2},
    {.parent = 8, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 56, .h = 10, .s = "${SORT}", .col = -2},
    // 11-13
    {.parent = 4, .type = slContainer, .lookup = SL_ITEM_TRASHBUTTON, .padl = 4, .padr = 4, .fill = 1},
    {.parent = 11, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 20, .border = -2},
    {.parent = 11, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 64, .h = 10, .s = "${TRASH}", .col = -2},
    // 14: the item list
    {.parent = 3, .type = slGrid, .lookup = SL_ITEM_ITEMLIST, .y = 8, .h = 8, .fill = 1, .fillmode = 1, .cols = 3},
    // 15-17: the description strip
    {.parent = 0,
     .type = slContainer,
     .h = 16,
     .alignh = 2,
     .alignv = 2,
     .anchorh = 1,
     .anchorv = 2,
     .padl = 2,
     .padr = 2,
     .fill = 1,
     .fillmode = 1},
    {.parent = 15, .type = slRectangle, .fill = 1, .rect_style = 1},
    {.parent = 16,
     .type = slText,
     .w = 56,
     .h = 10,
     .alignh = 1,
     .alignv = 1,
     .anchorh = 1,
     .anchorv = 1,
     .s = "${DESC}",
     .col = -14,
     .outline = 1},
}};

// One item row: a highlight rectangle, the name at the left, the count at the right.
constexpr std::array<R, 4> item_plank = {{
    {.parent = 0, .type = slContainer, .lookup = SL_PLANK_HOLDER, .x = 140, .y = 70, .w = 117, .h = 8, .padl = 4,
     .padr = 4},
    {.parent = 1, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 19, .border = -2},
    {.parent = 1, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 56, .h = 10, .s = "${ITEM}"},
    {.parent = 1, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 48, .h = 10, .alignh = 2, .anchorh = 2,
     .s = "${NUM}"},
}};

// The spell screen: a fuzzy style-0 box around a vertical panel; its top
// 42 percent holds the list of spell lists beside the hero's name, the rest
// the three-column spell grid above a strip with the description, the cancel
// text and the cost.
constexpr std::array<R, 27> spell_screen = {{
    // 1-3
    {.parent = 0, .type = slContainer, .padt = 9, .padl = 5, .padr = 5, .padb = 8, .fill = 1},
    {.parent = 1, .type = slRectangle, .fill = 1, .rect_style = 0, .trans = 1},
    {.parent = 2, .type = slPanel, .fill = 1, .vertical = 1, .percent = 0.42},
    // 4-9: the list of spell lists
    {.parent = 3, .type = slPanel, .fill = 1, .pixels = 98, .percent = 0.0},
    {.parent = 4, .type = slContainer, .padt = 11, .padl = 10, .padr = 4, .padb = 6, .fill = 1},
    {.parent = 5, .type = slRectangle, .padt = 4, .padl = 2, .padr = 2, .padb = 4, .fill = 1, .rect_style = 1},
    {.parent = 6, .type = slScroll, .clip = 1, .fill = 1},
    {.parent = 7, .type = slGrid, .lookup = SL_SPELL_LISTLIST, .h = 8, .fill = 1, .fillmode = 1},
    {.parent = 8, .type = slRectangle, .fill = 1, .fg = -9, .border = -2},
    // 10-12: the hero's name
    {.parent = 4, .type = slContainer, .padt = 19, .padl = 5, .padr = 9, .padb = 8, .fill = 1},
    {.parent = 10, .type = slRectangle, .h = 17, .fill = 1, .fillmode = 1, .rect_style = 1},
    {.parent = 11,
     .type = slText,
     .w = 88,
     .h = 10,
     .alignh = 1,
     .alignv = 1,
     .anchorh = 1,
     .anchorv = 1,
     .s = "${HERONAME}",
     .col = -14},
    // 13-20: the spell grid
    {.parent = 3, .type = slContainer, .padl = 2, .padr = 2, .padb = 10, .fill = 1},
    {.parent = 13, .type = slRectangle, .fill = 1, .rect_style = 1},
    {.parent = 14, .type = slPanel, .fill = 1, .vertical = 1, .primary = 1, .pixels = 26, .percent = 0.0},
    {.parent = 15, .type = slContainer, .padt = 4, .padl = 6, .padr = 6, .padb = 4, .fill = 1},
    {.parent = 16, .type = slScroll, .clip = 1, .fill = 1},
    {.parent = 17, .type = slGrid, .lookup = SL_SPELL_SPELLLIST, .h = 8, .fill = 1, .fillmode = 1, .cols = 3},
    {.parent = 18, .type = slContainer, .fill = 1},
    {.parent = 19, .type = slRectangle, .w = 84, .fill = 1, .fillmode = 2, .fg = -8, .border = -2},
    // 21-27: the description strip
    {.parent = 15, .type = slContainer, .fill = 1},
    {.parent = 21, .type = slRectangle, .lookup = SL_SPELL_HIDE_IF_NO_LIST, .h = 1, .fill = 1, .fillmode = 1,
     .bg = -16},
    {.parent = 21, .type = slText, .lookup = SL_SPELL_HIDE_IF_NO_LIST, .x = 4, .y = 3, .w = 56, .h = 10,
     .s = "${DESC}", .col = -16},
    {.parent = 21, .type = slRectangle, .y = 12, .h = 1, .fill = 1, .fillmode = 1, .bg = -16},
    {.parent = 21, .type = slContainer, .h = 13, .alignv = 2, .anchorv = 2, .fill = 1, .fillmode = 1},
    {.parent = 25, .type = slText, .x = 12, .y = 2, .w = 72, .h = 10, .s = "${CANCEL}", .col = -2},
    {.parent = 25,
     .type = slText,
     .x = -10,
     .y = 2,
     .w = 56,
     .h = 10,
     .alignh = 2,
     .anchorh = 2,
     .s = "${COST}",
     .col = -16},
}};

// One row of the list of spell lists, and one spell: the text sits inside the
// rectangle, which keeps its own width and fills the holder's height.
constexpr std::array<R, 3> spell_list_plank = {{
    {.parent = 0, .type = slContainer, .lookup = SL_PLANK_HOLDER, .x = 110, .y = 90, .w = 88, .h = 8},
    {.parent = 1, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 88, .fill = 1, .fillmode = 2,
     .fg = -9, .border = -2},
    {.parent = 2, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 88, .h = 10, .s = "${LISTNAME}",
     .col = -2},
}};
// Shares its fg of -8 with the rectangle in spell_screen's spell grid, as the plank above shares
// -9 with the one in the list of lists. The text width is 8 pixels a character as written:
// "${ATTACK}" has 9, so 72.
constexpr std::array<R, 3> spell_spell_plank = {{
    {.parent = 0, .type = slContainer, .lookup = SL_PLANK_HOLDER, .x = 110, .y = 90, .w = 88, .h = 8},
    {.parent = 1, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 88, .fill = 1, .fillmode = 2,
     .fg = -8, .border = -2},
    {.parent = 2, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 72, .h = 10, .s = "${ATTACK}",
     .col = -2},
}};

// ---------------------------------------------------------------------------
// The on-screen keyboard (kind 21): an entry box over three key layouts in a
// Select, with SHIFT, DEL, "123" and ENTER laid over the layouts' side cells.

// A layout row, one character a cell: '|' a gap (no padding), '^' a blank
// (padded, no key), any other character the key that types it.
struct KeyboardLayout {
  // The string's length is the row's number of columns: 10 in row 0 and 9 in the others. A
  // character's position is its cell's column, so dropping one shifts the keys after it and the
  // row no longer lines up with the overlay's 9 columns.
  std::string_view rows[4];
  // Negative, so the space key reaches out of its own cell over the blanks beside it. At 320
  // pixels wide a cell is 32: -60 on both sides makes the key 32 + 120 = 152 wide, over two blanks
  // a side, and -30 makes it 92, over one.
  int32_t space_padding;  // the space key's left and right padding
};
// Lower case, upper case, then digits and signs. They become the Select's children in this order,
// so its index 0 shows the lower-case keys. The padding has to go with the number of '^' around
// the space: two a side at -60, one at -30.
constexpr KeyboardLayout kKeyboardLayouts[3] = {
    {{"qwertyuiop", "asdfghjkl", "|zxcvbnm|", "|/^^ ^^.|"}, -60},
    {{"QWERTYUIOP", "ASDFGHJKL", "|ZXCVBNM|", "|/^^ ^^.|"}, -60},
    {{"1234567890", "@#$%&-+()", "|*\"':;!?|", "|,_^ ^\\.|"}, -30},
};

// One-character texts, so a key's caption can point at a constant.
constexpr std::array<char, 256> kCharTexts = [] {
  // Two bytes a character: the character at 2c, and after it a zero left from the initialisation,
  // which ends the string. 'A' is 65, so it sits at 130 and its terminator at 131.
  std::array<char, 256> t{};
  for (int c = 0; c < 128; ++c) t[2 * c] = static_cast<char>(c);
  return t;
}();
// c must be below 128, the table's range. The pointer leads into a constant with static storage,
// so a record can keep it for the whole run.
constexpr const char* char_text(char c) { return &kCharTexts[2 * static_cast<unsigned char>(c)]; }

struct SpecialKey {
  // Goes on the key's rectangle in place of the shared button code, so these keys can be told
  // apart from the typing keys and from one another.
  int32_t lookup;
  int32_t fg;
  int32_t text_w;
  const char* caption;
};
// Rows 2 and 3 of the overlay: the key in column 0, then the one in column 8.
constexpr SpecialKey kSpecialKeys[2][2] = {
    {{SL_VIRTUAL_KEYBOARD_SHIFT, -6, 40, "SHIFT"}, {SL_VIRTUAL_KEYBOARD_DEL, -6, 24, "DEL"}},
    {{SL_VIRTUAL_KEYBOARD_SYMBOLS, -6, 24, "123"}, {SL_VIRTUAL_KEYBOARD_ENTER, -9, 40, "ENTER"}},
};

// 7 slices for the panel, entry box, keyboard container and Select, 104 for each of the two letter
// layouts, 108 for the third and 34 for the overlay: 7 + 208 + 108 + 34 = 357. A typing key costs
// 3 (cell, rectangle, text), a gap or blank 1, so turning a '^' into a key adds 2. A layout change
// that alters the sum must change this number too.
constexpr size_t kVirtualKeyboardSlices = 357;

// Writes the records parent first and passes the numbers that add returns on as the parents of
// later ones. The panel is record 1, with the entry box and the keyboard container as its
// children. That container stacks two things in one area: the Select with the three layouts and
// the overlay of special keys.
constexpr std::array<R, kVirtualKeyboardSlices> make_virtual_keyboard_records() {
  std::array<R, kVirtualKeyboardSlices> t{};
  size_t n = 0;
  // n is raised before it is returned, so the result is the record's number counted from 1, as
  // .parent expects: the first call stores at t[0] and returns 1.
  auto add = [&](const R& r) {
    t[n++] = r;
    return static_cast<int32_t>(n);
  };
  auto container = [&](int32_t parent) { return add({.parent = parent, .type = slContainer, .fill = 1}); };
  auto padded = [&](int32_t parent, int32_t t_, int32_t l, int32_t r_, int32_t b) {
    return add({.parent = parent, .type = slContainer, .padt = t_, .padl = l, .padr = r_, .padb = b, .fill = 1});
  };
  auto grid = [&](int32_t parent, int32_t rows, int32_t cols) {
    return add({.parent = parent, .type = slGrid, .fill = 1, .rows = rows, .cols = cols});
  };
  // A row grid of 9 or 10 cells; rows 1-3 sit in a container padded 16 at the sides.
  auto row_grid = [&](int32_t parent, int32_t row, int32_t cols) {
    // The side padding makes the 9-cell rows' cells as wide as the top row's on a 320-pixel
    // screen: 320 / 10 = 32 and (320 - 32) / 9 = 32. The inner call runs first, so the padded
    // container is recorded before the grid that names it as parent.
    return grid(row == 0 ? parent : padded(parent, 0, 16, 16, 0), 1, cols);
  };

  // A vertical split: the first child, the entry box, gets a quarter of the height and the second,
  // the keyboard, the rest.
  const int32_t panel = add({.parent = 0, .type = slPanel, .fill = 1, .vertical = 1, .percent = 0.25});
  const int32_t entry_box = add({.parent = panel,
                                 .type = slRectangle,
                                 .padt = 4,
                                 .padl = 4,
                                 .padr = 4,
                                 .padb = 4,
                                 .fill = 1,
                                 .fg = -2,
                                 .border = -2,
                                 .trans = 1});
  const int32_t entry_bg = add({.parent = entry_box, .type = slRectangle, .fill = 1, .fg = -1, .border = -2});
  add({.parent = entry_bg,
       .type = slText,
       .y = 4,
       .w = 72,
       .h = 10,
       .alignh = 1,
       .anchorh = 1,
       .s = "${PROMPT}",
       .col = -2,
       .outline = 1});
  add({.parent = entry_bg,
       .type = slText,
       .lookup = SL_VIRTUAL_KEYBOARD_ENTRYTEXT,
       .y = 5,
       .w = 128,
       .h = 10,
       .alignh = 1,
       .alignv = 1,
       .anchorh = 1,
       .anchorv = 1,
       .s = "This is the text",
       .bgcol = -8});
  const int32_t keyboard = container(panel);
  // A Select shows one child at a time, so the layouts share the same area and changing the index
  // swaps the keys in place.
  const int32_t select =
      add({.parent = keyboard, .type = slSelect, .lookup = SL_VIRTUAL_KEYBOARD_SELECT, .fill = 1, .index = 0});

  for (const KeyboardLayout& layout : kKeyboardLayouts) {
    const int32_t rows = grid(container(select), 4, 0);
    for (int32_t row = 0; row < 4; ++row) {
      const std::string_view cells = layout.rows[row];
      const int32_t cols = row_grid(rows, row, static_cast<int32_t>(cells.size()));
      for (const char c : cells) {
        if (c == '|') {
          // A gap or blank still needs a slice, because the Grid gives out cells in child order
          // and a missing one would shift the keys after it.
          container(cols);
        } else if (c == '^') {
          padded(cols, 2, 2, 2, 2);
        } else {
          // A normal key is inset by 2 on its four sides, so in a 32-pixel cell it is 28 wide. The
          // space key takes its layout's value at the left and right alone; top and bottom stay 2.
          const int32_t side = c == ' ' ? layout.space_padding : 2;
          const int32_t cell = padded(cols, 2, side, side, 2);
          const int32_t rect = add({.parent = cell,
                                    .type = slRectangle,
                                    .lookup = SL_VIRTUAL_KEYBOARD_BUTTON,
                                    .fill = 1,
                                    .fg = -2,
                                    .border = -2});
          add({.parent = rect,
               .type = slText,
               .lookup = SL_VIRTUAL_KEYBOARD_BUTTONTEXT,
               .w = 8,
               .h = 10,
               .alignh = 1,
               .alignv = 1,
               .anchorh = 1,
               .anchorv = 1,
               .s = char_text(c),
               .col = -14,
               .outline = 1});
        }
      }
    }
  }

  // The special keys reach 14 pixels outwards, over the gap cells the layouts
  // leave at the row ends.
  const int32_t overlay = grid(container(keyboard), 4, 0);
  // Empty containers for rows 0 and 1, so that the special keys land in rows 2 and 3.
  container(overlay);
  container(overlay);
  for (const auto& keys : kSpecialKeys) {
    // Both passes give row 2, since row_grid just tells the top row from the others and this picks
    // the padded 9-cell form.
    const int32_t cols = row_grid(overlay, 2, 9);
    for (int32_t col = 0; col < 9; ++col) {
      if (col == 5) {
        container(cols);
      } else if (col != 0 && col != 8) {
        padded(cols, 2, 2, 2, 2);
      } else {
        const SpecialKey& key = keys[col == 0 ? 0 : 1];
        // The outward side is padded -14, the other 2. At 320 pixels wide column 0 starts at 16,
        // so its key runs from 2 to 46, 44 pixels, enough for the 40 of "SHIFT"; column 8 mirrors
        // it, from 274 to 318.
        const int32_t cell = col == 0 ? padded(cols, 2, -14, 2, 2) : padded(cols, 2, 2, -14, 2);
        const int32_t rect =
            add({.parent = cell, .type = slRectangle, .lookup = key.lookup, .fill = 1, .fg = key.fg, .border = -2});
        add({.parent = rect,
             .type = slText,
             .w = key.text_w,
             .h = 10,
             .alignh = 1,
             .alignv = 1,
             .anchorh = 1,
             .anchorv = 1,
             .s = key.caption,
             .col = 0,
             .outline = 1});
      }
    }
  }
  // Reaching a throw while compiling is an error, so a constant set too high stops the build here.
  // One set too low stops it earlier, when add writes past the array's end.
  if (n != kVirtualKeyboardSlices) throw "the keyboard table's size is wrong";
  return t;
}

constexpr std::array<R, kVirtualKeyboardSlices> virtual_keyboard_screen = make_virtual_keyboard_records();
// The status screen: a fuzzy box holding the hero's summary above a two-page
// select (the stat list beside HP, MP, level MP and money; the elements).
constexpr std::array<R, 29> status_screen = {{
    // 1-3
    {.parent = 0, .type = slContainer, .padt = 8, .padl = 8, .padr = 8, .padb = 8, .fill = 1},
    {.parent = 1, .type = slRectangle, .fill = 1, .rect_style = 3, .trans = 1, .fuzzfactor = 45},
    {.parent = 2, .type = slPanel, .padt = 8, .padl = 8, .padr = 8, .padb = 12, .fill = 1, .vertical = 1,
     .pixels = 42, .padding = 8, .percent = 0.0},
    // 4-9: the name, level and experience
    {.parent = 3, .type = slRectangle, .fill = 1, .rect_style = 3},
    {.parent = 4, .type = slPanel, .fill = 1, .primary = 1, .pixels = 45, .percent = 0.0},
    {.parent = 5, .type = slContainer, .fill = 1},
    {.parent = 6, .type = slText, .y = 4, .w = 88, .h = 10, .alignh = 1, .anchorh = 1, .s = "${HERONAME}"},
    {.parent = 6, .type = slText, .y = 14, .w = 144, .h = 10, .alignh = 1, .anchorh = 1,
     .s = "${LEVLABEL} ${LEV}"},
    {.parent = 6, .type = slText, .lookup = SL_STATUS_HIDE_IF_MAX_LEV, .x = 4, .y = 24, .w = 360, .h = 10,
     .alignh = 1, .anchorh = 1, .s = "${EXPNEED} ${EXPLABEL} ${FORNEXT} ${LEVLABEL}"},
    // 10-13: the battle sprite and the portrait
    {.parent = 5, .type = slContainer, .fill = 1},
    {.parent = 10, .type = slSprite, .lookup = SL_STATUS_BATTLESPRITE, .x = 1, .w = 32, .h = 40, .alignh = 1,
     .alignv = 1, .anchorh = 1, .anchorv = 1},
    {.parent = 10, .type = slRectangle, .lookup = SL_STATUS_HIDE_IF_NO_PORTRAIT, .x = 8, .y = -8, .w = 50,
     .h = 50, .alignh = 2, .anchorh = 2, .rect_style = 3},
    {.parent = 12, .type = slSprite, .lookup = SL_STATUS_PORTRAIT, .w = 50, .h = 50, .alignh = 1, .alignv = 1,
     .anchorh = 1, .anchorv = 1, .sprtype = 8},
    // 14: the pages
    {.parent = 3, .type = slSelect, .lookup = SL_STATUS_PAGE_SELECT, .fill = 1},
    // 15-18: page one, the stat list
    {.parent = 14, .type = slPanel, .fill = 1, .padding = 12},
    {.parent = 15, .type = slRectangle, .fill = 1, .rect_style = 3},
    {.parent = 16, .type = slScroll, .padt = 2, .padl = 4, .padr = 4, .padb = 2, .fill = 1},
    {.parent = 17, .type = slGrid, .lookup = SL_STATUS_STATLIST, .h = 10, .fill = 1, .fillmode = 1},
    // 19-27: page one, HP, MP, level MP and money
    {.parent = 15, .type = slRectangle, .fill = 1, .rect_style = 3},
    {.parent = 19, .type = slScroll, .clip = 1, .padt = 2, .padl = 4, .padr = 4, .padb = 2, .fill = 1},
    {.parent = 20, .type = slText, .lookup = SL_STATUS_HIDE_IF_NO_HP, .y = 3, .w = 80, .h = 10, .alignh = 1,
     .anchorh = 1, .s = "${HPLABEL}"},
    {.parent = 20, .type = slText, .lookup = SL_STATUS_HIDE_IF_NO_HP, .y = 13, .w = 136, .h = 10, .alignh = 1,
     .anchorh = 1, .s = "${HPCUR}/${HPMAX}"},
    {.parent = 20, .type = slText, .lookup = SL_STATUS_HIDE_IF_NO_MP, .y = 34, .w = 80, .h = 10, .alignh = 1,
     .anchorh = 1, .s = "${MPLABEL}"},
    {.parent = 20, .type = slText, .lookup = SL_STATUS_HIDE_IF_NO_MP, .y = 44, .w = 136, .h = 10, .alignh = 1,
     .anchorh = 1, .s = "${MPCUR}/${MPMAX}"},
    {.parent = 20, .type = slText, .lookup = SL_STATUS_HIDE_IF_NO_LMP, .y = 65, .w = 104, .h = 10, .alignh = 1,
     .anchorh = 1, .s = "${LEVMPLABEL}"},
    {.parent = 20, .type = slText, .lookup = SL_STATUS_HIDE_IF_NO_LMP, .y = 75, .w = 248, .h = 20, .alignh = 1,
     .anchorh = 1, .s = "${LMP1}/${LMP2}/${LMP3}/${LMP4}\n${LMP5}/${LMP6}/${LMP7}/${LMP8}"},
    {.parent = 20, .type = slText, .y = 101, .w = 64, .h = 10, .alignh = 1, .anchorh = 1, .s = "${MONEY}",
     .col = -17},
    // 28-29: page two, the elements; the box clips, so a list longer than it
    // holds stays inside its frame
    {.parent = 14, .type = slRectangle, .clip = 1, .padt = 4, .padl = 8, .padr = 8, .padb = 4, .fill = 1,
     .rect_style = 3},
    {.parent = 28, .type = slText, .fill = 1, .s = "${ELEMENTS}", .wrap = 1},
}};

// One stat row: the name at the left edge, the value at the right.
constexpr std::array<R, 3> status_stat_plank = {{
    {.parent = 0, .type = slContainer, .lookup = SL_PLANK_HOLDER, .x = 70, .y = 50, .w = 129, .h = 10},
    {.parent = 1, .type = slText, .w = 64, .h = 10, .s = "${LABEL}"},
    {.parent = 1, .type = slText, .w = 48, .h = 10, .alignh = 2, .anchorh = 2, .s = "${CUR}"},
}};

// Makes one unparented slice, copies the fields shared by the slice types, then those of its own
// type. Gives null when NEWSLICEOFTYPE does. Fields of another type are ignored: .cols on a
// Container has no effect.
Slice* make_slice(const DefaultSliceRecord& r) {
  Slice* sl = NEWSLICEOFTYPE(r.type, nullptr, 0);
  if (!sl) return nullptr;
  sl->Lookup = r.lookup;
  sl->X = r.x;
  sl->Y = r.y;
  sl->Width = r.w;
  sl->Height = r.h;
  // -1 leaves the clipping the new slice came with. Other values set it, with -1 as true, as for
  // Fill below: a table's .clip = 1 becomes -1.
  if (r.clip != -1) sl->Clip = r.clip != 0 ? -1 : 0;
  sl->AlignHoriz = r.alignh;
  sl->AlignVert = r.alignv;
  sl->AnchorHoriz = r.anchorh;
  sl->AnchorVert = r.anchorv;
  sl->PaddingTop = r.padt;
  sl->PaddingLeft = r.padl;
  sl->PaddingRight = r.padr;
  sl->PaddingBottom = r.padb;
  sl->Fill = r.fill != 0 ? -1 : 0;
  sl->FillMode = r.fillmode;
  switch (r.type) {
    case slRectangle:
      CHANGERECTANGLESLICE(sl, r.rect_style, r.bg, r.fg, r.border, r.trans, r.fuzzfactor, -3);
      break;
    case slText:
      CHANGETEXTSLICE(sl, r.s, r.col, r.outline, r.wrap, r.bgcol);
      break;
    case slGrid:
      CHANGEGRIDSLICE(sl, r.rows, r.cols, r.show);
      break;
    case slScroll:
      CHANGESCROLLSLICE(sl, r.scroll_style, r.check_depth);
      break;
    case slSelect:
      CHANGESELECTSLICE(sl, r.index, -2);
      break;
    case slPanel:
      // Both sizes are passed on. The records here that give pixels write percent as 0.0 beside
      // them, so that just one of the two counts.
      CHANGEPANELSLICE(sl, r.vertical, r.primary, r.pixels, r.percent, r.padding);
      break;
    case slSprite:
      CHANGESPRITESLICE(sl, r.sprtype, r.rec, r.pal, r.frame, -2, -2, -2);
      break;
    default:
      break;
  }
  return sl;
}

}  // namespace

void BUILD_DEFAULT_COLLECTION(Slice* root, std::span<const DefaultSliceRecord> records) {
  if (!root) {
    debugc(errBug, "BUILD_DEFAULT_COLLECTION: null root");
    return;
  }
  Slice* container = NEWSLICEOFTYPE(slContainer, nullptr);
  // Whatever type root had, it becomes a Container that fills its parent, and the table's top
  // records become its children. So a plank table's SL_PLANK_HOLDER slice is a child of root, not
  // root itself.
  REPLACESLICETYPE(root, container);
  root->Fill = -1;

  // Parents come before their children, so appending in record order gives
  // every parent its children in table order.
  std::vector<Slice*> made;
  made.reserve(records.size());
  for (const DefaultSliceRecord& r : records) {
    Slice* sl = make_slice(r);
    // A null is stored too, so that made[k - 1] stays the slice of record k.
    made.push_back(sl);
    // In item_screen, record 7, the "${EXIT}" text, has parent 5, so it goes under made[4], the
    // exit button's container. A parent number must be lower than the record's own, or the index
    // runs past the slices made so far.
    if (sl) SETSLICEPARENT(sl, r.parent == 0 ? root : made[static_cast<size_t>(r.parent) - 1]);
  }
}

// Screen and rows are built by separate calls: this tree's item list is an empty Grid, and
// DEFAULT_ITEM_PLANK builds a single row with its "${ITEM}" and "${NUM}" texts.
void DEFAULT_ITEM_SCREEN(Slice* root) { BUILD_DEFAULT_COLLECTION(root, item_screen); }

void DEFAULT_ITEM_PLANK(Slice* root) { BUILD_DEFAULT_COLLECTION(root, item_plank); }

// Unlike the item list, the two grids of this tree aren't empty: record 9 is a rectangle in the
// list of lists, and records 19 and 20 a container with a rectangle in the spell grid.
void DEFAULT_SPELL_SCREEN(Slice* root) { BUILD_DEFAULT_COLLECTION(root, spell_screen); }

void DEFAULT_SPELL_LIST_PLANK(Slice* root) { BUILD_DEFAULT_COLLECTION(root, spell_list_plank); }

void DEFAULT_SPELL_SPELL_PLANK(Slice* root) { BUILD_DEFAULT_COLLECTION(root, spell_spell_plank); }

// Root gets a single child from this table, the panel of record 1; the other 356 slices hang below
// it.
void DEFAULT_VIRTUAL_KEYBOARD_SCREEN(Slice* root) { BUILD_DEFAULT_COLLECTION(root, virtual_keyboard_screen); }
void DEFAULT_STATUS_SCREEN(Slice* root) { BUILD_DEFAULT_COLLECTION(root, status_screen); }

// Builds one row, "${LABEL}" and "${CUR}", in a tree of its own; the stat list in status_screen is
// a Grid without children.
void DEFAULT_STATUS_STAT_PLANK(Slice* root) { BUILD_DEFAULT_COLLECTION(root, status_stat_plank); }
