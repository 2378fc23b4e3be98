// The hero status screen: slice collection kind 3 filled for one party hero
// (texts, sprites, what the hero lacks hidden, a kind-4 plank per shown stat),
// its pages flipped with use, left and right stepping through the active party.
#pragma once

#include <cstdint>

#include "save/saverecords.h"

struct Slice;

struct StatusScreenState {
  Slice* root = nullptr;
  int32_t slot = 0;          // the hero shown
  int32_t entry_slot = 0;    // the slot the screen was opened for
  bool redraw = false;
  bool quit = false;
  // Collection kind 4, kept for the refreshes while its file stays the version
  // it was loaded from (or stays absent); the file as it was then.
  Slice* stat_plank = nullptr;
  KeptFile stat_plank_file;
};

// Runs the screen modally for party slot 0..40.
void STATUS_SCREEN(int32_t slot);
// Fills the collection for the state's hero; the hero's definition is loaded
// once for all of it.
void STATUS_SCREEN_REFRESH(StatusScreenState& st);

// The screen's steps. OPEN builds and fills the tree and plays the accept
// sound (the caller copies the background first); TICK handles one tick's
// input after SETKEYS and refreshes when needed, true when the screen is to
// close; CLOSE plays the cancel sound and deletes the tree.
void STATUS_SCREEN_OPEN(StatusScreenState& st, int32_t slot);
bool STATUS_SCREEN_TICK(StatusScreenState& st);
void STATUS_SCREEN_CLOSE(StatusScreenState& st);

// Test seams: when set, STATUS_SCREEN hands it the slot instead of running;
// the slice editor F8 opens (SLICE_EDITOR by default).
extern void (*status_screen_seam)(int32_t slot);
using StatusScreenEditorFn = void (*)(Slice*& root);
extern StatusScreenEditorFn status_screen_editor_seam;
void reset_statusscreen_state();
