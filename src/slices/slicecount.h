// How many slices exist: kept by NEWSLICE and DELETESLICE, read by the
// bound on the slices scripts make.
#pragma once

#include <cstdint>

// Slices made by NEWSLICE and not yet deleted.
int64_t LIVE_SLICE_COUNT();
