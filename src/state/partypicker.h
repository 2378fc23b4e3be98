// The party member picker: a small box over the screen with a caption and the
// walkabout sprites of the active party, for choosing whom an action is for.
#pragma once

#include <cstdint>
#include <string>

// The active party slot chosen (0-3), or -1 when cancelled. With quick and at
// most one active hero nothing is shown and the leader's slot (-1 for an empty
// active party) is returned at once. Mouse input counts only with the game's
// "/mouse/mouse_menus"; the pointer is taken in the coordinates of the 320x200
// view the picker draws on.
int32_t ONWHO(const std::string& caption, bool quick);
