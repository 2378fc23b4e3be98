// The old single save file (<game folder><save name>.sav): every slot in one
// file of fixed records, read only. The slot operations of savegame.h fall
// back to these when a slot has no .rsav file.
#pragma once

#include <cstdint>
#include <string>

#include "save/savegame.h"

// Slot n is the 60000 bytes from n * 60000: records A and B of 15000 16-bit
// little-endian words each.
inline constexpr int32_t kOldSlotWords = 15000;
inline constexpr int64_t kOldSlotBytes = 60000;
// Record B word 6060 holds this when the per-hero picture block is filled.
inline constexpr int32_t kOldPictureMagic = 4444;
// Word 0 of record A: 0 empty; 2 and 3 load; only 3 counts as used.
inline constexpr int32_t kOldUsedVersion = 3;

// Loads the slot over the game state; the error text, empty on success.
std::string OLD_LOADGAME(int32_t slot);
bool OLD_SAVE_SLOT_USED(int32_t slot);
// Used slots among 0..3.
int32_t OLD_COUNT_USED_SAVE_SLOTS();
// Clears the slot's version word in place; the rest of the slot stays.
void OLD_ERASE_SAVE_SLOT(int32_t slot);
// Reads the slot through the old file kept open while its path still names
// the same file (reopened when it was replaced).
void OLD_GET_SAVE_SLOT_PREVIEW(int32_t slot, SlotPreview& preview);
// Closes the old file the preview keeps open.
void forget_old_file();
// Globals first..last (last cut to 4095) from the slot; the caller has zeroed them.
void OLD_LOADGLOBALVARS(int32_t slot, int32_t first, int32_t last);
