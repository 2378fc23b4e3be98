#include "state/lumpreload.h"

LumpReloading lump_reloading;

void RESET_LUMP_RELOADING() { lump_reloading = LumpReloading{}; }
