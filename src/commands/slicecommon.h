// What the slice command families share: turning script slice handles into
// slices with the handle table's reports, making the slices that commands
// create on the script layer, the handles commands hand back, and the
// protect rule. Every check that fails has already reported through
// SCRIPTERR; the command then stops and leaves its result at 0.
#pragma once

#include <cstdint>

struct Slice;

// ---- Handles to slices ------------------------------------------------------------

// The slice handle names, after VALID_PLOTSLICE at errlvl; null when the
// check failed.
Slice* script_slice(int32_t handle, int32_t errlvl = 5);

// The slice a waiting command waits on. Wait tests run outside the
// interpreter, so the report names cmdid itself: "<name>: invalid slice
// handle N" or "<name>: slice handle N has already been deleted", level 2;
// null then.
Slice* waited_slice(int32_t cmdid, int32_t handle);

// Two handles, both checked at level 5 even when the first fails (so both
// can report); true when both name live slices, which go to a and b.
bool script_slices_both(int32_t first, int32_t second, Slice*& a, Slice*& b);
// Two handles at level 5, the second checked only when the first passed.
bool script_slices_in_turn(int32_t first, int32_t second, Slice*& a, Slice*& b);

// The handle a command returns for a slice it found: the slice's own, else a
// new one made for it; 0 for null.
int32_t handle_for(Slice* sl);

// ---- Slices that commands create ----------------------------------------------------

// A new slice of the slice type code as the last child of the script layer,
// lookup code 0. Null (reported at level 8, "<command>: no script layer")
// when the game's tree has no script layer.
Slice* new_script_layer_slice(int32_t type);
// new_script_layer_slice with a new script handle: the handle, or 0. The
// slice goes to *made when made is not null (null when none was made).
int32_t create_script_layer_slice(int32_t type, Slice** made = nullptr);

// ---- Arguments and rules ------------------------------------------------------------

// A truth argument as slices store it: -1 for any nonzero value, 0 for 0.
constexpr int32_t stored_truth(int32_t arg) { return arg != 0 ? -1 : 0; }

// The protect rule of freeing and reparenting: when sl is protected, reports
// "<what>: cannot <verb> protected <type name> slice <handle>" at level 5 and
// answers true (the command stops); false for an unprotected slice.
// (freeslice: "free slice", "free"; setparent: "set parent", "reparent".)
bool refuse_protected(Slice* sl, int32_t handle, const char* what, const char* verb);

// The nesting rule of setparent and the moves: when putting sl (with its
// subtree) under parent would place a slice more than kMaxSliceDepth levels
// below the root, reports "<what>: can't nest slices more than 1000 levels
// deep" at level 5 and answers true (the command stops). A parent inside
// sl's own subtree is left to the tree's own report.
bool refuse_too_deep(Slice* sl, Slice* parent, const char* what);

// Brings sl's screen position up to date through its parents' placement
// rules (the hit tests and screen getters call it first).
void refresh_screen_position(Slice* sl);
