#include "state/camera.h"

XYPair camera{0, 0};

void RESET_CAMERA() { camera = {0, 0}; }
