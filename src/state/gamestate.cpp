/*
 * Queues music changes and resets GAMESTATE, wholly or for the next game.
 */
#include "state/gamestate.h"

void QUEUE_MUSIC_CHANGE(int32_t song) {
  GAMESTATE.music_change_delay = 2;
  GAMESTATE.music_change_song = song;
}

void reset_gamestate() { GAMESTATE = GameState(); }

void reset_gamestate_for_next_game() {
  // Assigning through a base reference replaces that part alone, so want.rungame and the log's
  // filename survive.
  static_cast<GameStateGame&>(GAMESTATE) = GameStateGame();
  static_cast<GameRequestsGame&>(GAMESTATE.want) = GameRequestsGame();
  static_cast<TriggerLogGame&>(GAMESTATE.script_log) = TriggerLogGame();
}
