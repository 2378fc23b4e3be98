// The save and load slot picker: four slots a page with previews, keys,
// mouse drags and the wheel, and "Replace Old Data?" before saving over a game.
#pragma once

#include <cstdint>

// A slot 0.., -1 new game (title mode) or nothing to load, -2 cancelled.
int32_t PICKSAVELOAD(bool loading, bool title_mode, bool sound_when_empty);
int32_t PICKLOAD(bool title_mode, bool sound_when_empty);
// A slot, or -2.
int32_t PICKSAVE();
// The picker's last slot for the game (gen(197) - 1, 3 when below 0, at most 999).
int32_t PICKER_LAST_SLOT();
// Gives back the battle sprites of the open picker, if one is open. The
// picker does so itself; EXITPROGRAM calls it for a program that ends from
// inside the picker (the window closed while it shows).
void RELEASE_PICKER_SPRITES();
