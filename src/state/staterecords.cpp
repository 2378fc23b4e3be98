#include "state/staterecords.h"

#include "os/ipc.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/npcinstances.h"
#include "state/roster.h"
#include "state/tempfiles.h"

GameState GAMESTATE;
StatePlay state_play;
StateGame state_game;
StateRun state_run;

void reset_state_play() {
  if (state_play.text_box_display.root_slice) DELETESLICE(state_play.text_box_display.root_slice);
  CLEANNPCL(state_play.npc);
  for (int32_t slot = 0; slot < kPartySlots; ++slot) {
    DELETEHERO(slot, true);  // its walkabout slice goes too
    GAMESTATE.party[slot] = HeroState{};
  }
  state_play = StatePlay{};
}

void reset_state_game() {
  // The play record's slices first (the text box's, the NPCs', the party's
  // walkabouts), then the tree they hang in.
  reset_state_play();
  CLEANUP_GAME_SLICES();
  release_currentmap();
  forget_lump_reload_marks();
  state_game = StateGame{};
}

void reset_state_run() {
  if (state_run.master_channel) CHANNEL_CLOSE(state_run.master_channel);
  release_keepalive_lock();
  state_run = StateRun{};
}
