// A game for the status screen end to end: the demo's meadow and main menu
// (Items, Status, Save, Quit) with Wren, who may be renamed on the status
// screen, is weak to fire and absorbs ice, and has no SPEED stat to show.
#pragma once

#include "support/gamebuilder.h"

GameBuilder status_game();
