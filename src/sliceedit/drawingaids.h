// Drawing aids of the slice editor: marching ants around a slice (with its
// grid cells or panel parts), and Select slices previewing the branch that
// holds the current slice.
#pragma once

#include <cstdint>

struct Slice;

// At the screen position and size of the slice's last position refresh; a
// null slice draws nothing.
void DRAWSLICEANTS(Slice* sl, int32_t page);
// Every Select ancestor of sl shows the child on the path to it, through its
// override; the saved index stays.
void PREVIEW_SELECTSLICE_PARENTS(Slice* sl);
