/*
 * Links slices and script handles in both directions: the table entry points at the slice and the
 * slice's TableSlot holds the index. New handles come from a forward scan that starts at a shared
 * search point, and the table grows when the scan runs off its end. Restored handles go straight
 * to their own entry and leave the search point alone. Freed entries behind that point are only
 * counted until there are enough of them to restart the scan.
 */
#include "slices/plotslices.h"

#include "os/debug.h"
#include "slices/slices.h"
#include "util/report.h"

#include <cmath>
#include <string>

namespace {

// Freed entries below the search point that make the search start again at 1.
constexpr int32_t kRestartAfterFrees = 5000;

// What a report says about the slice in an entry: its place in the tree.
std::string describe(Slice* sl) { return sl ? SLICEPATH(sl) : "no slice"; }

// Grows the table to the upper bound round(u * 1.5 + 32), halves to even.
void grow_from(int32_t u) {
  // With u = 64 this gives 128; with u = 67, 132.5 rounds to 132. The result always exceeds u, so
  // entry u exists afterwards.
  const auto last = static_cast<int32_t>(std::nearbyint(u * 1.5 + 32.0));
  slices_run.plotslices.resize(static_cast<size_t>(last) + 1, nullptr);
}

// The caller must have made sure that the entry exists and is free, and that sl has no handle.
void bind(Slice* sl, int32_t handle) {
  slices_run.plotslices[handle] = sl;
  sl->TableSlot = handle;
  if (handle > slices_game.highest_handle) slices_game.highest_handle = handle;
}

}  // namespace

int32_t plotslices_last() {
  return slices_run.plotslices.empty() ? 0 : static_cast<int32_t>(slices_run.plotslices.size()) - 1;
}

Slice* plotslices_entry(int32_t handle) {
  if (handle < 1 || handle > plotslices_last()) return nullptr;
  return slices_run.plotslices[handle];
}

void plotslices_free(int32_t handle) {
  if (handle < 1 || handle > plotslices_last()) return;
  slices_run.plotslices[handle] = nullptr;
  // An entry at or past the search point needs no count, since the forward scan will still reach
  // it.
  if (handle < slices_game.next_handle_search) ++slices_game.handles_freed_below_search;
}

int32_t CREATE_PLOTSLICE_HANDLE(Slice* sl) {
  if (!sl) {
    REPORTERR("create_plotslice_handle null ptr", 8);
    return 0;
  }
  if (sl->TableSlot != 0) {
    REPORTERR("Error: " + SLICETYPENAME(sl) + " " + describe(sl) + " references plotslices(" +
                  std::to_string(sl->TableSlot) + ") which has " + describe(plotslices_entry(sl->TableSlot)),
              8);
    return 0;
  }
  // The 5001st counted free triggers the restart; until then gaps below the search point stay
  // unused, even if the table has to grow.
  if (slices_game.handles_freed_below_search > kRestartAfterFrees) {
    slices_game.next_handle_search = 1;
    slices_game.handles_freed_below_search = 0;
  }
  const int32_t last = plotslices_last();
  for (int32_t h = slices_game.next_handle_search < 1 ? 1 : slices_game.next_handle_search; h <= last; ++h) {
    if (slices_run.plotslices[h]) continue;
    bind(sl, h);
    slices_game.next_handle_search = h + 1;
    return h;
  }
  grow_from(last);
  const int32_t h = last + 1;
  bind(sl, h);
  slices_game.next_handle_search = h + 1;
  return h;
}

int32_t FIND_PLOTSLICE_HANDLE(Slice* sl) {
  if (!sl) return 0;
  if (sl->TableSlot != 0) return sl->TableSlot;
  return CREATE_PLOTSLICE_HANDLE(sl);
}

void SET_PLOTSLICE_HANDLE(Slice* sl, int32_t handle) {
  if (!sl) {
    debugc(errShowBug, "SET_PLOTSLICE_HANDLE: null ptr");
    return;
  }
  const std::string h = std::to_string(handle);
  if (handle < 1 || handle > kMaxSavedSliceHandle) {
    REPORTERR("set_plotslice_handle: handle " + h + " is outside 1.." + std::to_string(kMaxSavedSliceHandle) +
                  "; ignored",
              5);
    return;
  }
  if (sl->TableSlot != 0) {
    REPORTERR("set_plotslice_handle shouldn't be called on a slice with existing TableSlot: " + describe(sl) +
                  " has handle " + std::to_string(sl->TableSlot) + "; handle " + h + " ignored",
              5);
    return;
  }
  // Growing first makes the lookup below valid: handle 100 in a table ending at 64 extends it to
  // 182.
  if (handle > plotslices_last()) grow_from(handle);
  if (Slice* held = slices_run.plotslices[handle]) {
    REPORTERR("set_plotslice_handle: non-empty plotslices(" + h + ") holds " + describe(held) + "; " +
                  describe(sl) + " keeps no handle",
              5);
    return;
  }
  bind(sl, handle);
}

void RESET_PLOTSLICES() { reset_slices_game(); }

void init_plotslices() {
  slices_run.plotslices.assign(kPlotSlicesStartLast + 1, nullptr);
  RESET_PLOTSLICES();
}
