// Games whose new-game script exercises the script engine end to end: the
// demo game with a script archive of its own; and a game of text boxes and
// menus played through the shell.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// The new-game script "newgame" (script 1) sums 1..4 in a for loop (10),
// switches on the sum (10 -> 3), adds what the recursive "sumdown"(3) returns
// (3 + 2 + 1 = 6) and the global that the on-keypress script "onkey" set in a
// fibre of its own started above it in the same step (2), then calls noop
// once per unit of the total: 11 times. The player must hold a key in the
// first step of play, so that the on-keypress fibre runs first.
inline constexpr int32_t kMilestoneNoops = 11;
GameBuilder script_milestone_game();

// The new-game script "newgame" calls command 14, which no version supports.
GameBuilder unsupported_command_game();

// Boxes and menus on a 40 x 30 field (Wren at 8, 8; no title, no load menu):
// - box 3, shown at the start, has Wren's portrait (portraits.rgfx record 0)
//   and the choice "Wait" / "Call"; "Call" sets tag kCallTag, which shows NPC
//   definition 1 (a second villager at 12, 4; definition 0 stands at 4, 4).
//   Its after-box actions give kBoxGold gold and one of item 0 (Herb) and go
//   on to box 4.
// - menu 0 (Esc) holds "Read" (box 2; closes the menu), "More" (menu 1,
//   whose one item is "Back", a label) and "Run" (script kMenuScript
//   "menuscript", which calls noop once; closes the menu).
inline constexpr int32_t kCallTag = 5;
inline constexpr int32_t kBoxGold = 50;
inline constexpr int32_t kMenuScript = 5;
GameBuilder box_and_menu_game();
