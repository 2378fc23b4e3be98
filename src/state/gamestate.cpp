#include "state/gamestate.h"

#include <utility>

void QUEUE_MUSIC_CHANGE(int32_t song) {
  GAMESTATE.music_change_delay = 2;
  GAMESTATE.music_change_song = song;
}

void reset_gamestate() { GAMESTATE = GameState(); }

void reset_gamestate_for_next_game() {
  GameState& gs = GAMESTATE;
  GameState next;
  next.start_time = gs.start_time;
  next.game_chosen = gs.game_chosen;
  next.browsed_for_game = gs.browsed_for_game;
  next.started_by_rungame = gs.started_by_rungame;
  next.shared_fullscreen_setting = gs.shared_fullscreen_setting;
  next.fullscreen_config_file = std::move(gs.fullscreen_config_file);
  next.want.rungame = std::move(gs.want.rungame);
  next.want.script_args = std::move(gs.want.script_args);
  next.script_log.enabled = gs.script_log.enabled;
  next.script_log.filename = std::move(gs.script_log.filename);
  gs = std::move(next);
}
