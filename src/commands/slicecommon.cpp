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
  return plotslices[static_cast<size_t>(handle)];
}

Slice* waited_slice(int32_t cmdid, int32_t handle) {
  const std::string what = COMMANDNAME(cmdid) + ": ";
  if (handle < 1 || handle > highest_handle || handle > plotslices_last()) {
    SCRIPTERR(what + "invalid slice handle " + std::to_string(handle), 2);
    return nullptr;
  }
  Slice* sl = plotslices[static_cast<size_t>(handle)];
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
  if (!SliceTable.ScriptLayer) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": no script layer", 8);
    return nullptr;
  }
  if (!SCRIPT_SLICES_FIT(1)) return nullptr;
  return NEWSLICEOFTYPE(type, SliceTable.ScriptLayer, 0);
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

void refresh_screen_position(Slice* sl) { REFRESHSLICESCREENPOS(sl); }
