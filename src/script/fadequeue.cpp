/*
 * Keeps one fade-in request in GAMESTATE, counts its delay down and carries it out from a repeated
 * check.
 */
#include "script/fadequeue.h"

#include "gamedata/fades.h"
#include "gamedata/masterpal.h"
#include "gfx/frame.h"
#include "input/input.h"
#include "script/scriptlog.h"
#include "state/gamestate.h"

void QUEUE_FADE_IN(int32_t delay, int32_t script_arg) {
  GAMESTATE.fade_in_queued = -1;
  GAMESTATE.fade_in_delay = delay;
  GAMESTATE.fade_in_script_arg = script_arg;
  if (delay == 0) SETDRAWPAL(gamedata_run.gamemasterpal);
}

void CHECK_FOR_QUEUED_FADE_IN() {
  if (!GAMESTATE.fade_in_queued) return;
  // The check that empties the delay doesn't fade yet: delay 2 fades on the third check.
  if (GAMESTATE.fade_in_delay > 0) {
    if (--GAMESTATE.fade_in_delay == 0) SETDRAWPAL(gamedata_run.gamemasterpal);
    return;
  }
  GAMESTATE.fade_in_queued = 0;
  SCRIPT_LOG_OUT("\nFading in the screen");
  FADEIN(500);
  SETKEYS(false);
}
