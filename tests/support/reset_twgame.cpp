/*
 * Defines reset_program_state by handing over to reset_game_layer_state at process scope.
 */
#include "support/programreset.h"

#include "game/gamereset.h"

void reset_program_state() { reset_game_layer_state(ResetScope::process); }
