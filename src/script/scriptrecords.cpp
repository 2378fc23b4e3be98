#include "script/scriptrecords.h"

#include "script/embedtext.h"
#include "script/interrupt.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "state/plotstr.h"
#include "util/lists.h"

ScriptGame script_game;
ScriptRun script_run;

void reset_script_game() {
  // The records point into the cache (and hold its references): both go at once.
  release_script_cache();
  DESTROYSTACK(script_game.script_stack);
  script_game = ScriptGame{};
  RESET_PLOTSTRINGS();
}

void reset_script_run() {
  reset_embed_hooks();
  script_interrupt_seam = nullptr;
  scripterr_dialog_seam = nullptr;
  reload_scripts_question_seam = nullptr;
  script_run = ScriptRun{};
}
