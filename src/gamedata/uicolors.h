// UI colours and box styles per master palette: the built-in and old
// defaults, guesses by nearest colour, the filling of roles stored data lacks,
// and both stores, the "uicolors" node of general.reld and "uicolors.bin"
// (one record of 63 words per palette: roles 0..17, then bgcol and edgecol of
// styles 0..14, then their borders).
#pragma once

#include "formats/reload.h"
#include "gamedata/uilook.h"
#include "gfx/surface.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kOldUiColors = 18;   // roles 0..17, the ones uicolors.bin holds
inline constexpr int32_t kUiColorsRecordWords = 63;

// pal is always a master palette of 256 colours.

// ---- Defaults and guesses -------------------------------------------------------

// The built-in defaults (indices of the built-in master palette) for roles
// 0..17 and styles; roles 18..53 guessed on pal.
void DEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors, BoxStyleTable& boxes);
// The defaults of games made before UI colours existed.
void OLDDEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors, BoxStyleTable& boxes);
// Guesses everything, then sets roles 0..17 and every style (bgcol 2s,
// edgecol 2s + 1, border 0) from the given defaults.
void INTERNALDEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors,
                             const std::array<int32_t, kOldUiColors>& role_defaults, BoxStyleTable& boxes,
                             const std::array<int32_t, 2 * kBoxStyles>& box_defaults);
// Each role the nearest colour of pal to its reference colour. Role 17 never
// gets index 0; roles 1..8 skip every index holding the colour of the index
// the program-wide uilook(0) holds when they are guessed (so, guessing into
// uilook itself, the background just guessed).
void GUESSDEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors);
void GUESSDEFAULTBOXSTYLES(const RGBcolor* pal, BoxStyleTable& boxes, bool keep_borders);
// The colour of a role stored data lacks: a copy of an earlier role of colors
// for most roles 18..53, else the guess on pal. Roles below 18 are logged.
int32_t FILLMISSINGUICOLOR(int32_t role, const UiColorTable& colors, const RGBcolor* pal);

// ---- The stores -----------------------------------------------------------------

// Fills the tables for master palette palnum: from its "forpalette" node in
// general.reld, else its uicolors.bin record (palnum 0..gen(79), file present),
// else DEFAULTUICOLORS. pal serves the guesses of missing roles.
void LOADUICOLORS(UiColorTable& colors, BoxStyleTable& boxes, int32_t palnum, const RGBcolor* pal);
// From one "forpalette" node: roles it lacks are filled, styles it lacks keep
// their values; unknown children and out-of-range numbers are logged.
void LOADUICOLORSNODE(RELOAD::Node* node, UiColorTable& colors, BoxStyleTable& boxes, const RGBcolor* pal);
// Stores the tables as palette palnum's in general.reld (every matching
// "forpalette" node, else a new one; the document is written) and in
// uicolors.bin. A palette outside 0..gen(79) is refused as a shown bug.
void SAVEUICOLORS(const UiColorTable& colors, const BoxStyleTable& boxes, int32_t palnum);
// Replaces node's children with 54 "uilook" and 15 "boxlook" children.
void SAVEUICOLORSNODE(RELOAD::Node* node, const UiColorTable& colors, const BoxStyleTable& boxes);

// ---- Captions and the hover tint --------------------------------------------------

// "Menu item" and so on; another number gives "<number>(!?)".
std::string UICOLORCAPTION(int32_t role);
// The colour of a mouse-hovered menu item drawn normally in c (-1: the menu
// item colour): c shifted by the difference between the hover and menu item
// colours, matched on gamemasterpal, never c's colour or the background.
int32_t MOUSE_HOVER_TINTED_COLOR(int32_t c = -1);
