// The map camera: the map pixel shown at the screen's top-left corner. Map
// mode moves it every drawn frame; saves and scripts read and set it. It is
// a field of state_game (state/staterecords.h).
#pragma once

#include "state/staterecords.h"

// Camera x and y := 0 (a game reset).
void RESET_CAMERA();
