// The item screen's sort button: packs the used inventory slots to the front
// and orders them by the game's sort mode gen(genAutoSortMode).
#pragma once

// Moves whole slot records (captions included) within 0..LAST_INV_SLOT();
// plays the accept sound when anything moved, else the cancel sound.
void INVENTORY_AUTOSORT();
