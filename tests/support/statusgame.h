// A game for the status screen end to end: the demo's meadow and main menu
// (Items, Status, Save, Quit) with Wren, who may be renamed on the status
// screen, is weak to element 1 and absorbs element 2, and has no SPEED stat
// to show. The items keep the plain element factor 1.
#pragma once

#include "support/gamebuilder.h"

GameBuilder status_game();
