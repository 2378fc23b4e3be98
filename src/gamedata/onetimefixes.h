// The one-time data fixes near the end of the upgrade: each runs while its
// bit of "fixbits.bin" is clear and records itself, so it runs once in the
// life of a game; some run only in a full upgrade. Unconditional defaults sit
// between them, and the start hero and start text box are checked last.
#pragma once

#include "formats/reload.h"

#include <cstdint>

// What the fixes read of the upgrade's state besides gen and the options.
struct OneTimeFixContext {
  int32_t start_version = 0;          // gen(genVersion) when the upgrade began
  int32_t editor_branch_revision = 0;  // of the editor that last saved the game; 0 unknown
  RELOAD::Node* general_root = nullptr;  // GET_GENERAL_RELD()'s root, written back by the caller
};

// The whole sequence, in order; messages go through UPGRADE_MESSAGE. gen
// changes stay in memory (the upgrade saves gen afterwards).
void RUN_ONE_TIME_FIXES(const OneTimeFixContext& context);
