// One procedure that puts the base library's shared state back to its start
// values; the engine's and the game layer's resets call it first.
#pragma once

// How much a reset returns to its start values.
enum class ResetScope {
  // What a game loaded, set or cached. The run keeps what outlives its games:
  // the command line's options, the folders, the log, the configuration file
  // of the whole program, hooks installed at start-up, the window and devices.
  game,
  // Everything, as at program load (tests between cases).
  process,
};

void reset_base_state(ResetScope scope);
