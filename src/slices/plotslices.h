// The script slice handle table: scripts name slices by small positive
// handles into plotslices. The slice code frees a deleted slice's entry and
// restores saved handles here; the script-facing checks are
// script/slicehandles.h's.
#pragma once

#include <cstdint>
#include <vector>

struct Slice;

// The table and its search are slicesrecords.h's: entry h of plotslices
// (1..plotslices_last()) is the slice whose handle is h, or null when h is
// free; index 0 is unused and the table never shrinks. next_handle_search is
// where the next search for a free entry starts; handles_freed_below_search
// counts entries freed below it since it last went back to 1 (above 5000 the
// search starts again at 1); highest_handle is the largest handle given out
// or restored since the last RESET_PLOTSLICES.

// The table's last index (its upper bound); 0 when it has no entries.
int32_t plotslices_last();
// Entry handle, or null for a free entry or a handle outside 1..last.
Slice* plotslices_entry(int32_t handle);
// Clears entry handle for a deleted slice, counting it when it lies below
// the search point. Handles outside the table are ignored.
void plotslices_free(int32_t handle);

// Gives sl, which has no handle, the next free one and returns it (growing
// the table when it is full); 0 for a null slice or one that has a handle
// already (both reported at level 8).
int32_t CREATE_PLOTSLICE_HANDLE(Slice* sl);
// sl's handle, giving it one if it has none; 0 for a null slice.
int32_t FIND_PLOTSLICE_HANDLE(Slice* sl);
// Binds sl to handle (a handle restored with a saved tree, 1..300000), growing
// the table to round(handle * 1.5 + 32) when handle lies beyond it. A slice
// that has a handle already, or an entry that is taken, is reported and the
// binding is skipped, so no entry ever points at a slice that does not name it.
void SET_PLOTSLICE_HANDLE(Slice* sl, int32_t handle);

// After the game's slice tree went (deleting a slice frees its entry): every
// handle invalid, the search back at 1, no freed count. The table keeps its
// size and its entries.
void RESET_PLOTSLICES();
// The table as at program start: entries 1..64, all free, counters reset.
// The script commands' start-up calls it.
void init_plotslices();

#include "slices/slicesrecords.h"
