// The inn's prompt: the price and the party's money in a box, Pay or
// Cancel, and each active hero's HP in the top-left corner. Drawn on the
// 320x200 view centred in the page.
#pragma once

#include <cstdint>

// Asks whether to pay price for a night, drawn over page (the caller's copy
// of the screen, which it keeps). True when paid: gold falls by price (the sum
// taken in 64 bits and kept within 0..2,000,000,000), restoring the party is
// the caller's. Too little money plays the cancel sound and keeps the prompt.
// PARTY_CHANGE_UPDATES runs before it returns, paid or not.
bool USEINN(int32_t price, int32_t page);

// Test seam: when set, USEINN hands its arguments to it and answers what it
// answers (for its callers' tests).
extern bool (*inn_prompt_seam)(int32_t price, int32_t page);
void reset_inn_state();
