#include "state/camera.h"

void RESET_CAMERA() { camera = {0, 0}; }
