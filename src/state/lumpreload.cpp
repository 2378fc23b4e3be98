#include "state/lumpreload.h"

#include <initializer_list>

void forget_lump_reload_marks() {
  for (LumpReloadState* state : {&state_run.lump_reloading.gmap, &lump_reloading.maptiles, &lump_reloading.passmap,
                                 &lump_reloading.foemap, &lump_reloading.zonemap, &lump_reloading.npcl,
                                 &lump_reloading.npcd, &lump_reloading.scripts})
    *state = LumpReloadState{.mode = state->mode};
}
