/*
 * Defines the three script state records and their resets, each of which cleans up through other
 * modules before assigning a fresh record.
 */
#include "script/scriptrecords.h"

#include "script/compiledscript.h"
#include "script/embedtext.h"
#include "script/fibres.h"
#include "script/interrupt.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "util/lists.h"

ScriptPlay script_play;
ScriptGame script_game;
ScriptRun script_run;

void reset_script_play() {
  KILLALLSCRIPTS();
  script_play = ScriptPlay{};
}

void reset_script_game() {
  // The fibres give back their references while the cache they point into
  // still stands.
  reset_script_play();
  // This and the stack's release must precede the assignment below, which overwrites the pointers
  // to the cached scripts and the stack's block.
  release_script_cache();
  DESTROYSTACK(script_game.script_stack);
  script_game = ScriptGame{};
  compiled_form_seam = CompiledFormSeam{};
}

void reset_script_run() {
  reset_embed_hooks();
  script_interrupt_seam = nullptr;
  scripterr_dialog_seam = nullptr;
  reload_scripts_question_seam = nullptr;
  script_run = ScriptRun{};
}
