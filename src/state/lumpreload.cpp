/*
 * Resets the dirty, changed and hash marks of every kind, carrying over only its mode.
 */
#include "state/lumpreload.h"

#include <initializer_list>

void forget_lump_reload_marks() {
  LumpReloading& r = state_run.lump_reloading;
  for (LumpReloadState* state : {&r.gmap, &r.maptiles, &r.passmap, &r.foemap, &r.zonemap, &r.npcl, &r.npcd, &r.scripts})
    *state = LumpReloadState{.mode = state->mode};
}
