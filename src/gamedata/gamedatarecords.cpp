#include "gamedata/gamedatarecords.h"

#include "formats/reload.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/tilesets.h"

GamedataGame gamedata_game;
GamedataRun gamedata_run;

void reset_gamedata_game() {
  UNLOADMAPTILESETS(gamedata_game.tilesets);
  CLOSE_GENERAL_RELD();
  CLOSE_HEROES_RELD();
  CLEANUP_GLOBAL_RELOAD_DOC();  // reports the nodes left in the scratch document
  if (gamedata_game.scratch_doc) RELOAD::FREEDOCUMENT(gamedata_game.scratch_doc);
  gamedata_game = GamedataGame{};  // the translations' records go with the table
}

void reset_gamedata_run() { gamedata_run = GamedataRun{}; }
