/*
 * Resets the UI colour and box style tables and resolves colour codes to master-palette indices.
 */
#include "gamedata/uilook.h"

#include "gfx/pacing.h"
#include "os/debug.h"

#include <string>

void reset_uilook() {
  gamedata_run.uilook.fill(0);
  gamedata_run.boxlook.fill(BoxLookEntry{});
}

int32_t COLORINDEX(int32_t code, bool flash) {
  if (code >= 0 && code <= 255) return code;
  if (code >= LOWCOLORCODE() && code <= -1) {
    // Code -5 is role 4; with flash it becomes role 3 on even ticks. The lowest code, -54, gives
    // role 53.
    int32_t role = -1 - code;
    if (flash) {
      switch (role) {
        case 4: case 6: case 20: case 28: case 30: case 32: case 34: case 36:
          if ((GET_TICKCOUNT() & 1) == 0) --role;
          break;
        default:
          break;
      }
    }
    return gamedata_run.uilook[role];
  }
  DEBUGERROR("Invalid slice color " + std::to_string(code));
  return 0;
}
