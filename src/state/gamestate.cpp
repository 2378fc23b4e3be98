#include "state/gamestate.h"

GameState GAMESTATE;

void reset_gamestate() { GAMESTATE = GameState(); }
