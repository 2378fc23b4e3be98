// The detail editor's consistency rules after an edit (fill against the
// cover-children setting) and its slice-type chooser, which the tree view's
// "add a slice" uses too.
#pragma once

#include <cstdint>
#include <vector>

struct Slice;

// The side effects of a change of one field of sl, named by the field's
// address (&sl->Width, &sl->Fill, &sl->SliceType...); other fields need nothing.
void SLICE_EDIT_UPDATES(Slice* sl, const void* field);
// Stops sl from filling its parent horizontally (X becomes 0); vertically for the other.
void DISABLE_HORIZ_FILL(Slice* sl);
void DISABLE_VERT_FILL(Slice* sl);
// Asks for one of allowed's types; true and type set when one was chosen.
bool SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(int32_t& type, const std::vector<int32_t>& allowed);
