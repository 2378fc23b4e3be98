// The map camera: the map pixel shown at the screen's top-left corner. Map
// mode moves it every drawn frame; saves and scripts read and set it.
#pragma once

#include "util/util.h"

extern XYPair camera;

// Camera x and y := 0 (a game reset).
void RESET_CAMERA();
