#include "state/lumpreload.h"

#include <initializer_list>

void forget_lump_reload_marks() {
  for (LumpReloadState* state : {&state_run.lump_reloading.gmap, &state_run.lump_reloading.maptiles, &state_run.lump_reloading.passmap,
                                 &state_run.lump_reloading.foemap, &state_run.lump_reloading.zonemap, &state_run.lump_reloading.npcl,
                                 &state_run.lump_reloading.npcd, &state_run.lump_reloading.scripts})
    *state = LumpReloadState{.mode = state->mode};
}
