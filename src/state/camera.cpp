/*
 * Puts the map camera back at the map's origin.
 */
#include "state/camera.h"

void RESET_CAMERA() { state_play.camera = {0, 0}; }
