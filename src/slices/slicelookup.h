// The engine's special lookup codes: fixed negative codes by which engine
// screens find their parts, with the names SLICELOOKUPCODENAME gives them.
#pragma once

#include <cstdint>

// Editor and tool screens
constexpr int32_t SL_EDITOR_SPLASH_MENU = -100;
// A new group of editor codes starts at a round hundred and counts down from there: this one runs
// from -200 to -208. Lookup compares the plain number, so changing a value loses any slice that
// still carries the old one.
constexpr int32_t SL_EDITOR_THINGBROWSER_THINGLIST = -200;
constexpr int32_t SL_EDITOR_THINGBROWSER_PLANK_SPRITE = -201;
constexpr int32_t SL_EDITOR_THINGBROWSER_BACK_HOLDER = -202;
constexpr int32_t SL_EDITOR_THINGBROWSER_MODE_INDICATOR = -203;
constexpr int32_t SL_EDITOR_THINGBROWSER_NEW_HOLDER = -204;
constexpr int32_t SL_EDITOR_THINGBROWSER_NOSCROLL_AREA = -205;
constexpr int32_t SL_EDITOR_THINGBROWSER_FILTER_HOLDER = -206;
constexpr int32_t SL_EDITOR_THINGBROWSER_TYPE_QUERY = -207;
constexpr int32_t SL_EDITOR_THINGBROWSER_FILTER_TEXT = -208;
// The next group, from -300, leaves the numbers after -208 free for the one above.
constexpr int32_t SL_EDITOR_PROMPT_FOR_STRING_TEXT = -300;
constexpr int32_t SL_EDITOR_PROMPT_FOR_STRING_CAPTION = -301;
constexpr int32_t SL_EDITOR_SSED_LIST = -400;
constexpr int32_t SL_EDITOR_SSED_SET_TEMPL = -401;
constexpr int32_t SL_EDITOR_SSED_FRAME_HOLDER = -402;
constexpr int32_t SL_EDITOR_SSED_FRAME_TEMPL = -403;
constexpr int32_t SL_EDITOR_SSED_FRAME_SPRITE = -404;
constexpr int32_t SL_EDITOR_SSED_INFO_TEXT = -405;
constexpr int32_t SL_EDITOR_SSED_PALETTE_GRID = -406;
constexpr int32_t SL_EDITOR_SSED_PALETTE_TEXT = -407;
constexpr int32_t SL_EDITOR_SSED_SET_INFO = -408;
constexpr int32_t SL_EDITOR_SSED_SET = -409;
constexpr int32_t SL_EDITOR_SSED_PALETTE_ROOT = -410;
constexpr int32_t SL_EDITOR_SSED_INFO_TEXT_RIGHT = -411;
constexpr int32_t SL_EDITOR_SSED_CAPTION_TEXT = -412;
constexpr int32_t SL_EDITOR_ENEMY_SPRITE = -500;

// The game's standard tree
constexpr int32_t SL_ROOT = -100000;
// These codes count down by one without gaps, from -100000 to -100021. A code put in the middle
// would shift the numbers after it, so a new one belongs after the last.
constexpr int32_t SL_TEXTBOX_TEXT = -100001;
constexpr int32_t SL_TEXTBOX_PORTRAIT = -100002;
constexpr int32_t SL_TEXTBOX_CHOICE0 = -100003;
constexpr int32_t SL_TEXTBOX_CHOICE1 = -100004;
constexpr int32_t SL_SCRIPT_LAYER = -100005;
constexpr int32_t SL_TEXTBOX_LAYER = -100006;
constexpr int32_t SL_STRING_LAYER = -100007;
constexpr int32_t SL_MAPROOT = -100008;
// Still holds its number and its entry in the name table, so the number is not free for another
// use.
constexpr int32_t SL_OBSOLETE_OVERHEAD = -100009;
constexpr int32_t SL_WALKABOUT_LAYER = -100010;
constexpr int32_t SL_HERO_LAYER = -100011;
constexpr int32_t SL_NPC_LAYER = -100012;
constexpr int32_t SL_WALKABOUT_SPRITE = -100013;
constexpr int32_t SL_WALKABOUT_SHADOW = -100014;
constexpr int32_t SL_BACKDROP = -100015;
constexpr int32_t SL_TEXTBOX_BOX = -100016;
constexpr int32_t SL_TEXTBOX_PORTRAIT_BOX = -100017;
constexpr int32_t SL_TEXTBOX_CHOICE_BOX = -100018;
constexpr int32_t SL_TEXTBOX_ROOT = -100019;
constexpr int32_t SL_MAP_OVERLAY = -100020;
constexpr int32_t SL_RESERVE = -100021;

// Map layers
constexpr int32_t SL_MAP_LAYER0 = -101000;
// The code of layer n is -101000 - n, so layer 7 has -101007. The constants cover layers 0 to 15;
// numbers beyond that have no name in the table.
constexpr int32_t SL_MAP_LAYER1 = -101001;
constexpr int32_t SL_MAP_LAYER2 = -101002;
constexpr int32_t SL_MAP_LAYER3 = -101003;
constexpr int32_t SL_MAP_LAYER4 = -101004;
constexpr int32_t SL_MAP_LAYER5 = -101005;
constexpr int32_t SL_MAP_LAYER6 = -101006;
constexpr int32_t SL_MAP_LAYER7 = -101007;
constexpr int32_t SL_MAP_LAYER8 = -101008;
constexpr int32_t SL_MAP_LAYER9 = -101009;
constexpr int32_t SL_MAP_LAYER10 = -101010;
constexpr int32_t SL_MAP_LAYER11 = -101011;
constexpr int32_t SL_MAP_LAYER12 = -101012;
constexpr int32_t SL_MAP_LAYER13 = -101013;
constexpr int32_t SL_MAP_LAYER14 = -101014;
constexpr int32_t SL_MAP_LAYER15 = -101015;

// Menu screens and their parts
constexpr int32_t SL_STATUS_PORTRAIT = -102000;
constexpr int32_t SL_STATUS_WALKABOUT = -102001;
constexpr int32_t SL_STATUS_BATTLESPRITE = -102002;
constexpr int32_t SL_STATUS_PAGE_SELECT = -102003;
constexpr int32_t SL_STATUS_STATLIST = -102004;
constexpr int32_t SL_STATUS_HIDE_IF_NO_MP = -102005;
constexpr int32_t SL_STATUS_HIDE_IF_NO_LMP = -102006;
constexpr int32_t SL_STATUS_HIDE_IF_MAX_LEV = -102007;
// From here on the group is numbered in sequence and not by screen: the codes of one screen need
// not be neighbours, so a range test cannot tell which screen a code belongs to.
constexpr int32_t SL_PLANK_HOLDER = -102008;
constexpr int32_t SL_STATUS_HIDE_IF_NO_PORTRAIT = -102009;
constexpr int32_t SL_ITEM_ITEMLIST = -102010;
constexpr int32_t SL_ITEM_EXITBUTTON = -102011;
constexpr int32_t SL_ITEM_SORTBUTTON = -102012;
constexpr int32_t SL_ITEM_TRASHBUTTON = -102013;
constexpr int32_t SL_PLANK_MENU_SELECTABLE = -102014;
constexpr int32_t SL_SPELL_LISTLIST = -102015;
constexpr int32_t SL_SPELL_SPELLLIST = -102016;
constexpr int32_t SL_SPELL_HIDE_IF_NO_LIST = -102017;
constexpr int32_t SL_SPELL_CANCELBUTTON = -102018;
constexpr int32_t SL_VIRTUAL_KEYBOARD_BUTTON = -102019;
constexpr int32_t SL_VIRTUAL_KEYBOARD_BUTTONTEXT = -102020;
constexpr int32_t SL_VIRTUAL_KEYBOARD_SHIFT = -102021;
constexpr int32_t SL_VIRTUAL_KEYBOARD_SYMBOLS = -102022;
constexpr int32_t SL_VIRTUAL_KEYBOARD_SELECT = -102023;
constexpr int32_t SL_VIRTUAL_KEYBOARD_ENTRYTEXT = -102024;
constexpr int32_t SL_VIRTUAL_KEYBOARD_DEL = -102025;
constexpr int32_t SL_VIRTUAL_KEYBOARD_ENTER = -102026;
constexpr int32_t SL_SHOP_BUY_INFO_PANEL = -102027;
// A status code that takes the next number in line and stands apart from its relatives at -102005
// to -102007.
constexpr int32_t SL_STATUS_HIDE_IF_NO_HP = -102028;

// Map mode
constexpr int32_t SL_PATHFIND_DEST_DISPLAY = -102100;

// One row of the name table. A new code needs a constant, a row, and a higher bound both here and
// in slicelookup.cpp. A constant without a row still works for lookups, but SLICELOOKUPCODENAME
// then has no name for it and gives "Lookup" with the number, or an empty text.
struct SpecialLookupCode {
  // Must be unique within the table: the scan stops at the first match, so a second row with the
  // same code would never be seen.
  int32_t code;
  // Points to a string literal, which lives as long as the program. The text is the constant's
  // name without SL_, in lower case and with spaces, as in "map layer3" for SL_MAP_LAYER3.
  const char* name;
};

// Every special code, in the order above.
extern const SpecialLookupCode special_lookup_codes[94];
