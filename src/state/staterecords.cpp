#include "state/staterecords.h"

#include "os/ipc.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/tempfiles.h"

GameState GAMESTATE;
StatePlay state_play;
StateGame state_game;
StateRun state_run;

void reset_state_play() {
  if (text_box_display.root_slice) DELETESLICE(text_box_display.root_slice);
  state_play = StatePlay{};
}

void reset_state_game() {
  // The text box's tree first, then the walkabouts and the tree they hang in;
  // the party's walkabouts are GAMESTATE's, deleted here with the others.
  reset_state_play();
  CLEANUP_GAME_SLICES();
  release_currentmap();
  forget_lump_reload_marks();
  state_game = StateGame{};
}

void reset_state_run() {
  if (master_channel) CHANNEL_CLOSE(master_channel);
  release_keepalive_lock();
  state_run = StateRun{};
}
