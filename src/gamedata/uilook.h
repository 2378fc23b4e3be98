// The UI colour table and box styles every screen draws with, and colour
// codes: one integer naming a master-palette index or a UI colour role.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t kUiColors = 54;   // roles 0..53
inline constexpr int32_t kBoxStyles = 15;  // styles 0..14

// UI colour roles: the indices of uilook, named after their captions.
enum UiColorRole : int32_t {
  uiBackground = 0,
  uiMenuItem = 1,
  uiDisabledItem = 2,  // "Disabled menu item"
  uiSelected = 3,
  uiSelectedFlash = 4,
  uiSelectedDisabled = 5,
  uiSelectedDisabledFlash = 6,
  uiHighlightA = 7,
  uiHighlightB = 8,
  uiTimeBar = 9,
  uiTimeBarFull = 10,
  uiHealthBar = 11,
  uiHealthBarOverfull = 12,
  uiText = 13,
  uiTextOutline = 14,
  uiSpellDescription = 15,
  uiMoney = 16,
  uiVehicleShadow = 17,
  uiSpecialItem = 18,
  uiSelectedSpecial = 19,
  uiSelectedSpecialFlash = 20,
  uiItemSwappingUsable = 21,
  uiItemSwappingUnusable = 22,
  uiItemSwappingUndroppable = 23,
  uiItemUsable = 24,
  uiItemUnusable = 25,
  uiItemUndroppable = 26,
  uiItemSelected = 27,
  uiItemSelectedFlash = 28,
  uiItemSelectedUnusable = 29,
  uiItemSelectedUnusableFlash = 30,
  uiItemSelectedUndroppable = 31,
  uiItemSelectedUndroppableFlash = 32,
  uiItemHighlightSelected = 33,
  uiItemHighlightSelectedFlash = 34,
  uiItemHighlightSwapping = 35,
  uiItemHighlightSwappingFlash = 36,
  uiMouseHover = 37,  // "Mouse hover over menu item"
  uiBattleDamage = 38,
  uiBattleHealing = 39,
  uiBattleAbsorb = 40,
  uiBattlePoison = 41,
  uiBattleRegen = 42,
  uiFadeoutNewGame = 43,
  uiFadeoutLoadGame = 44,
  uiFadeoutDeath = 45,
  uiFadeoutQuit = 46,
  uiFadeoutDoor = 47,
  uiFadeoutInn = 48,  // "Fadeout: stay at inn"
  uiFadeoutEnterBattle = 49,
  uiFadeoutWonBattle = 50,
  uiFadeoutFleeBattle = 51,  // "Fadeout: exit/flee battle"
  uiMpBar = 52,
  uiMpBarOverfull = 53,
};

struct BoxLookEntry {
  int32_t edgecol;  // master-palette index of the edge line
  int32_t bgcol;    // master-palette index of the background
  int32_t border;   // 0 none (plain edge line); n >= 1 box-border sprite n - 1
  bool operator==(const BoxLookEntry&) const = default;
};

using UiColorTable = std::array<int32_t, kUiColors>;
using BoxStyleTable = std::array<BoxLookEntry, kBoxStyles>;

// uilook (a UiColorTable) and boxlook (a BoxStyleTable) are in the folder's
// records; all 0 until defaults are set.

// Zeroes both tables (the state at program start).
void reset_uilook();

// code 0..255 is that index; -1..-54 is uilook(-1 - code). With flash, the
// "(Flash)" roles (4, 6, 20, 28, 30, 32, 34, 36) give the role below them on
// even ticks. Any other code logs "Invalid slice color <code>" and gives 0.
int32_t COLORINDEX(int32_t code, bool flash = false);
// The lowest code COLORINDEX accepts.
inline constexpr int32_t LOWCOLORCODE() { return -54; }

#include "gamedata/gamedatarecords.h"
