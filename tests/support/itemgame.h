// A game for the item screen end to end: the demo's meadow and main menu, a
// hero of 50 HP, and an opening chain of text boxes that hands over a Thorn,
// two Potions and a Letter. The Thorn's attack takes the hero to half HP, the
// Potion's restores it (both exact, through the target picker), and the
// Letter shows a text box. The sort is alphabetical by caption.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// Item ids.
inline constexpr int32_t kItemPotion = 0, kItemThorn = 1, kItemLetter = 2;
// The text box the Letter shows, and its first line.
inline constexpr int32_t kLetterBox = 6;
inline constexpr const char* kLetterText = "Dear Wren, the pond is lovely.";

GameBuilder item_game();
