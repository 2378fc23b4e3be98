#include "engine/allmodex.h"

#include "engine/frame.h"
#include "engine/quantize.h"
#include "engine/surface.h"
#include "os/debug.h"

#include <cmath>
#include <string>

// ---------------------------------------------------------------------------
// Master palette

RGBcolor masterpal[256];

void MASTERPAL_CHANGED() {
  masterpal_tree_rebuild(masterpal);
  clear_nearest_color_cache();
}

// ---------------------------------------------------------------------------
// Video pages

namespace {

int32_t no_background_colour() { return 0; }
void no_overlay_message(const std::string&, double) {}

constexpr VpageHooks kDefaultVpageHooks = {no_background_colour, no_overlay_message};

// Slot of an existing page: a number outside the table ends the program, as
// any out-of-bounds index would.
Frame*& page_slot(int32_t page, const char* procedure) {
  if (page < 0 || page >= static_cast<int32_t>(vpages.size())) {
    debugc(errFatalBug, "Index " + std::to_string(page) + " out of bounds of vpages() in " +
                            procedure + " (ALLMODEX)");
    // Only reached when the fatal hook returns (tests): hand out a dummy slot.
    static thread_local Frame* dummy;
    dummy = nullptr;
    return dummy;
  }
  return vpages[page];
}

// Replaces every compatible view in the table by a fresh one of page vpage.
// Done after the other pages have changed depth, so the views are made on the
// converted base.
void rebuild_view_pages() {
  for (size_t i = 0; i < vpages.size(); i++) {
    Frame* fr = vpages[i];
    if (!fr || fr->fixeddepth || !fr->isview) continue;
    FRAME_ASSIGN(&vpages[i], COMPATPAGE_INTERNAL(VPAGE_FRAME(vpage)));
  }
}

}  // namespace

std::vector<Frame*> vpages;
int32_t vpage = 0;
int32_t& current_vpage = vpage;
int32_t vpages_bitdepth = 8;
XYPair resolution = {320, 200};
int32_t last_vispage = -1;

VpageHooks vpage_hooks = kDefaultVpageHooks;
void reset_vpage_hooks() { vpage_hooks = kDefaultVpageHooks; }

void VPAGES_INIT() {
  VPAGES_QUIT();
  vpages_bitdepth = 8;
  for (int i = 0; i < 4; i++) {
    Frame* fr = FRAME_NEW(320, 200, 1, true);
    REGISTERPAGE(fr);
    FRAME_UNLOAD(&fr);
  }
}

void VPAGES_QUIT() {
  for (Frame*& fr : vpages) FRAME_UNLOAD(&fr);
  vpages.clear();
}

Frame* VPAGE_FRAME(int32_t page) { return page_slot(page, "VPAGE_FRAME"); }

int32_t REGISTERPAGE(Frame* fr) {
  if (fr && fr->refcount != NOREFC) fr->refcount++;
  for (size_t i = 0; i < vpages.size(); i++) {
    if (!vpages[i]) {
      vpages[i] = fr;
      return static_cast<int32_t>(i);
    }
  }
  vpages.push_back(fr);
  return static_cast<int32_t>(vpages.size() - 1);
}

int32_t ALLOCATEPAGE(int32_t w, int32_t h, int32_t bitdepth) {
  if (w < 0) w = resolution.x;
  if (h < 0) h = resolution.y;
  if (bitdepth < 0) bitdepth = vpages_bitdepth;
  if (bitdepth != 8 && bitdepth != 32)
    showbug("allocatepage: Bad bitdepth " + std::to_string(bitdepth));
  Frame* fr = FRAME_NEW(w, h, 1, true, false, bitdepth == 32);
  int32_t page = REGISTERPAGE(fr);
  FRAME_UNLOAD(&fr);
  return page;
}

int32_t COMPATPAGE() {
  Frame* fr = COMPATPAGE_INTERNAL(VPAGE_FRAME(vpage));
  int32_t page = REGISTERPAGE(fr);
  FRAME_UNLOAD(&fr);
  return page;
}

Frame* COMPATPAGE_INTERNAL(Frame* base) {
  if (!base) return nullptr;
  int32_t x = static_cast<int32_t>(std::lrint((base->w - 320) / 2.0));
  int32_t y = static_cast<int32_t>(std::lrint((base->h - 200) / 2.0));
  return FRAME_NEW_VIEW(base, x, y, 320, 200);
}

int32_t DUPLICATEPAGE(int32_t page) {
  Frame* fr = FRAME_DUPLICATE(page_slot(page, "DUPLICATEPAGE"));
  if (fr) fr->fixeddepth = 1;
  int32_t ret = REGISTERPAGE(fr);
  FRAME_UNLOAD(&fr);
  return ret;
}

void FREEPAGE(int32_t page) {
  if (page < 0 || page >= static_cast<int32_t>(vpages.size()) || !vpages[page]) {
    showbug("Tried to free unallocated/invalid page " + std::to_string(page));
    return;
  }
  FRAME_UNLOAD(&vpages[page]);
}

void COPYPAGE(int32_t src, int32_t dest) {
  FRAME_DRAW(page_slot(src, "COPYPAGE"), nullptr, 0, 0, false, page_slot(dest, "COPYPAGE"),
             default_drawoptions);
}

void CLEARPAGE(int32_t page, int32_t colour) {
  if (colour == -1) colour = vpage_hooks.background_colour();
  FRAME_CLEAR(page_slot(page, "CLEARPAGE"), colour);
}

void RESIZEPAGE(int32_t page, int32_t w, int32_t h) {
  Frame*& slot = page_slot(page, "RESIZEPAGE");
  if (!slot) {
    debugc(errShowBug, "RESIZEPAGE: NULL page");
    return;
  }
  Frame* fr = FRAME_RESIZED(slot, w, h, 0, 0, vpage_hooks.background_colour());
  // A refused size (already reported) keeps the old page rather than
  // emptying the slot.
  if (!fr) return;
  FRAME_ASSIGN(&slot, fr);
}

void LOCK_PAGE_SIZE(int32_t page, int32_t w, int32_t h) {
  RESIZEPAGE(page, w, h);
  if (Frame* fr = page_slot(page, "LOCK_PAGE_SIZE")) fr->noresize = 1;
}

void UNLOCK_PAGE_SIZE(int32_t page) {
  RESIZEPAGE(page, resolution.x, resolution.y);
  if (Frame* fr = page_slot(page, "UNLOCK_PAGE_SIZE")) fr->noresize = 0;
}

bool VPAGES_ARE_32BIT() { return vpages_bitdepth == 32; }

void SWITCH_TO_32BIT_VPAGES() {
  if (vpages_bitdepth == 32) return;
  vpages_bitdepth = 32;
  for (Frame* fr : vpages) {
    if (!fr || fr->fixeddepth || fr->isview) continue;
    FRAME_CONVERT_TO_32BIT(fr, masterpal);
  }
  rebuild_view_pages();
}

void SWITCH_TO_8BIT_VPAGES() {
  if (vpages_bitdepth == 8) return;
  vpages_bitdepth = 8;
  for (size_t i = 0; i < vpages.size(); i++) {
    Frame* fr = vpages[i];
    if (!fr || fr->fixeddepth || fr->isview) continue;
    FRAME_DROP_SURFACE(fr);
    CLEARPAGE(static_cast<int32_t>(i), -1);
  }
  rebuild_view_pages();
}

bool TOGGLE_32BIT_VPAGES() {
  if (!VPAGES_ARE_32BIT()) {
    SWITCH_TO_32BIT_VPAGES();
    vpage_hooks.SHOW_OVERLAY_MESSAGE("Switched to 32-bit color", 1.2);
    return true;
  }
  SWITCH_TO_8BIT_VPAGES();
  vpage_hooks.SHOW_OVERLAY_MESSAGE("Switched to 8-bit color", 1.2);
  return false;
}

int32_t GETVISPAGE() {
  if (last_vispage >= 0 && last_vispage < static_cast<int32_t>(vpages.size()) &&
      vpages[last_vispage])
    return last_vispage;
  return vpage;
}

int32_t BITDEPTH_NEEDED(int32_t n) {
  int32_t count = 0;
  for (int32_t x = n - 1; x > 0; x >>= 1) count++;
  return count;
}
