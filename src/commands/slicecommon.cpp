/*
 * Turns script handles into slices and applies the rules for creating, protecting and nesting them
 * before a command changes the tree. Handles index slices_run.plotslices, so a number is checked
 * before it is used, and a null slice tells the caller to stop. A new slice gets its handle only
 * after it has been made, and the refuse functions answer true once they have reported.
 */
#include "commands/slicecommon.h"

#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/slicehandles.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/gameslices.h"

#include <string>

Slice* script_slice(int32_t handle, int32_t errlvl) {
  if (!VALID_PLOTSLICE(handle, errlvl)) return nullptr;
  return slices_run.plotslices[static_cast<size_t>(handle)];
}

Slice* waited_slice(int32_t cmdid, int32_t handle) {
  const std::string what = COMMANDNAME(cmdid) + ": ";
  // These limits must be tested before the table is indexed; 0 and negative handles fail the first
  // one.
  if (handle < 1 || handle > slices_game.highest_handle || handle > plotslices_last()) {
    SCRIPTERR(what + "invalid slice handle " + std::to_string(handle), 2);
    return nullptr;
  }
  Slice* sl = slices_run.plotslices[static_cast<size_t>(handle)];
  // An entry within the limits can be null, which tells a deleted slice from a number out of
  // range.
  if (!sl) SCRIPTERR(what + "slice handle " + std::to_string(handle) + " has already been deleted", 2);
  return sl;
}

bool script_slices_both(int32_t first, int32_t second, Slice*& a, Slice*& b) {
  a = script_slice(first);
  b = script_slice(second);
  return a && b;
}

bool script_slices_in_turn(int32_t first, int32_t second, Slice*& a, Slice*& b) {
  a = script_slice(first);
  b = a ? script_slice(second) : nullptr;
  return a && b;
}

int32_t handle_for(Slice* sl) { return FIND_PLOTSLICE_HANDLE(sl); }

Slice* new_script_layer_slice(int32_t type) {
  if (!state_game.SliceTable.ScriptLayer) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": no script layer", 8);
    return nullptr;
  }
  if (!SCRIPT_SLICES_FIT(1)) return nullptr;
  return NEWSLICEOFTYPE(type, state_game.SliceTable.ScriptLayer, 0);
}

int32_t create_script_layer_slice(int32_t type, Slice** made) {
  Slice* sl = new_script_layer_slice(type);
  if (made) *made = sl;
  return sl ? CREATE_PLOTSLICE_HANDLE(sl) : 0;
}

bool refuse_protected(Slice* sl, int32_t handle, const char* what, const char* verb) {
  if (!sl->Protect) return false;
  SCRIPTERR(std::string(what) + ": cannot " + verb + " protected " + SLICETYPENAME(sl) + " slice " +
                std::to_string(handle),
            5);
  return true;
}

namespace {

// Levels above sl up to its root (a root 0).
int64_t depth_of(const Slice* sl) {
  int64_t depth = 0;
  for (const Slice* p = sl->Parent; p; p = p->Parent) ++depth;
  return depth;
}

// Levels of descendants below top (no children 0), counted without
// recursion; the walk stops once more than limit are found.
int64_t subtree_height(const Slice* top, int64_t limit) {
  // Depth-first walk along the child, sibling and parent links. A child that has one child of its
  // own gives height 2.
  int64_t height = 0, depth = 0;
  const Slice* cur = top;
  for (;;) {
    if (cur->FirstChild) {
      cur = cur->FirstChild;
      if (++depth > height && (height = depth) > limit) return height;
      continue;
    }
    // Climbs out of finished branches, stopping at top so that top's own siblings aren't counted.
    while (cur != top && !cur->NextSibling) {
      cur = cur->Parent;
      --depth;
    }
    if (cur == top) return height;
    cur = cur->NextSibling;
  }
}

}  // namespace

bool refuse_too_deep(Slice* sl, Slice* parent, const char* what) {
  if (parent == sl || ISANCESTOR(parent, sl)) return false;
  // Levels left below sl after the move. With a limit of 1000 and parent at depth 998, sl lands at
  // 999 and room is 1: its children fit, its grandchildren don't.
  const int64_t room = kMaxSliceDepth - depth_of(parent) - 1;
  if (room >= 0 && subtree_height(sl, room) <= room) return false;
  SCRIPTERR(std::string(what) + ": can't nest slices more than " + std::to_string(kMaxSliceDepth) + " levels deep",
            5);
  return true;
}

void refresh_screen_position(Slice* sl) { REFRESHSLICESCREENPOS(sl); }
