#include "save/saverecords.h"

#include "save/oldsave.h"
#include "save/saveslotquery.h"

SaveGame save_game;
SaveRun save_run;

void reset_save_game() {
  forget_embed_document();
  forget_old_file();
  save_game = SaveGame{};
}

void reset_save_run() { save_run = SaveRun{}; }
