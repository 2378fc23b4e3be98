// The "Quit Playing?" question of the in-game menu, where the party leader's
// walkabout sprite walks left to "Yes" or right to "No". What it needs of map
// mode (the leader, its speed and frames) comes through control_hooks
// (state/controls.h).
#pragma once

// Runs the question until it is decided or cancelled; on "Yes" sets
// GAMESTATE.gameover and fades out to UI colour 46. Advances the play timer
// every tick.
void VERIFY_QUIT();
