// The script slice handle table: scripts name slices by small positive
// handles into plotslices. The slice code frees a deleted slice's entry and
// restores saved handles here; the script-facing checks are
// script/slicehandles.h's.
#pragma once

#include <cstdint>
#include <vector>

struct Slice;

// Entry h (1..plotslices_last()) is the slice whose handle is h, or null when
// h is free. Index 0 is unused. Never shrinks.
extern std::vector<Slice*> plotslices;
// Where the next search for a free entry starts.
extern int32_t next_handle_search;
// Entries freed at an index below next_handle_search since the search last
// went back to 1; above 5000 the search starts again at 1.
extern int32_t handles_freed_below_search;
// The largest handle given out or restored since the last RESET_PLOTSLICES.
extern int32_t highest_handle;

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
// The script commands' start-up calls it; the slice module's reset too.
void init_plotslices();
