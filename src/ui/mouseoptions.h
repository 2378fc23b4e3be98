// The debug menu's mouse options editor: a full-screen menu of the game's
// "/mouse/..." settings in general.reld, changed in memory as the user goes.
#pragma once

// Modal; returns when the user leaves (cancel or "Previous menu...").
void EDIT_MOUSE_OPTIONS();
