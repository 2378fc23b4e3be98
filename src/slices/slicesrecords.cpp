#include "slices/slicesrecords.h"

SlicesGame slices_game;
SlicesRun slices_run;
SlicesProcess slices_process;
// No reset touches it: only the hit tests' check of their kept rectangles
// may clear it.
bool slice_placement_changed = true;

void reset_slices_game() { slices_game = SlicesGame{}; }

void reset_slices_run() {
  // Entries freed while the screen's tree goes touch the old table only.
  if (slices_run.screen_slice) DELETESLICE(slices_run.screen_slice);
  slices_run = SlicesRun{};
}
