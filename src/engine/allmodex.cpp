/*
 * Keeps the table of video pages, puts a chosen page on the screen, and starts, switches and stops
 * the graphics backend. Pages are reference-counted Frames addressed by their slot number in
 * vpages. SETVISPAGE prepares a temporary page, lets the hooks draw overlays and record it,
 * presents it between GFX_ENTER and GFX_EXIT, and frees it. SETMODEX has to come before
 * presenting, and RESTOREMODE undoes it in roughly the reverse order. Other modules join in
 * through modex_hooks and vpage_hooks, whose defaults let the code here call them without null
 * tests.
 */
#include "engine/allmodex.h"

#include "backends/backends.h"
#include "engine/frame.h"
#include "engine/pacing.h"
#include "engine/palette16.h"
#include "engine/quantize.h"
#include "engine/surface.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/lists.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

// ---------------------------------------------------------------------------
// Master palette

RGBcolor masterpal[256];
// The colours an 8-bit page is presented and recorded with. masterpal is the one used when pages
// are converted to 32 bits, so the two may differ.
RGBcolor displaypal[256];
bool palette_dirty = false;
// When false, a 32-bit screen shows nothing but fade_color; SETVISPAGE tests it for each page it
// presents.
bool palette_is_normal = true;
RGBcolor fade_color = {0};

// Has to follow every change to masterpal, because both the search tree and the cached
// nearest-colour answers are derived from its old contents.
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
  // The negative test is needed as well, since the index is signed while the table's size is not.
  if (page < 0 || page >= static_cast<int32_t>(vpages.size())) {
    debugc(errFatalBug, "Index " + std::to_string(page) + " out of bounds of vpages() in " +
                            procedure + " (ALLMODEX)");
    // Only reached when the fatal hook returns (tests): hand out a dummy slot.
    static thread_local Frame* dummy;
    // Emptied on every use, so a Frame that an earlier caller stored through the reference is not
    // handed out again.
    dummy = nullptr;
    return dummy;
  }
  // The caller gets the slot itself and can replace its Frame. The reference must not be kept
  // across REGISTERPAGE, which may grow the table and move its elements.
  return vpages[page];
}

// Replaces every compatible view in the table by a fresh one of page vpage.
// Done after the other pages have changed depth, so the views are made on the
// converted base.
void rebuild_view_pages() {
  for (size_t i = 0; i < vpages.size(); i++) {
    Frame* fr = vpages[i];
    // Empty slots, pages with a fixed depth and ordinary pages stay as they are.
    if (!fr || fr->fixeddepth || !fr->isview) continue;
    FRAME_ASSIGN(&vpages[i], COMPATPAGE_INTERNAL(VPAGE_FRAME(vpage)));
  }
}

}  // namespace

// A null entry is a free slot. Entries aren't removed one by one, because that would shift the
// numbers of the pages after them.
std::vector<Frame*> vpages;
int32_t vpage = 0;
int32_t& current_vpage = vpage;
int32_t vpages_bitdepth = 8;
XYPair resolution = {320, 200};
// Stays -1 until the first SETVISPAGE; GETVISPAGE falls back to vpage until then.
int32_t last_vispage = -1;

VpageHooks vpage_hooks = kDefaultVpageHooks;
void reset_vpage_hooks() { vpage_hooks = kDefaultVpageHooks; }

// Empties the table first, so a repeated call doesn't leak pages and the four new ones get the
// numbers 0 to 3.
void VPAGES_INIT() {
  VPAGES_QUIT();
  vpages_bitdepth = 8;
  for (int i = 0; i < 4; i++) {
    Frame* fr = FRAME_NEW(320, 200, 1, true);
    REGISTERPAGE(fr);
    // The table took its own reference in REGISTERPAGE. Dropping the local one leaves the table as
    // the sole owner.
    FRAME_UNLOAD(&fr);
  }
}

// Gives up the table's references and makes all page numbers handed out so far invalid. A Frame
// that is also referenced elsewhere lives on.
void VPAGES_QUIT() {
  for (Frame*& fr : vpages) FRAME_UNLOAD(&fr);
  vpages.clear();
}

Frame* VPAGE_FRAME(int32_t page) { return page_slot(page, "VPAGE_FRAME"); }

// Adds a reference for the table, so the caller still owns its own and has to unload it. The
// lowest free slot is reused: with 0, 1 and 3 taken, the new page becomes 2. A null fr fills no
// slot for good, as its entry still counts as free.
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
  // Negative arguments stand for the current resolution and page depth.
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
  // Centres a 320 by 200 window on the base: a 640 by 480 page gives the offset 160,140. A base
  // smaller than that gives negative offsets, such as -10 for a width of 300.
  int32_t x = static_cast<int32_t>(std::lrint((base->w - 320) / 2.0));
  int32_t y = static_cast<int32_t>(std::lrint((base->h - 200) / 2.0));
  return FRAME_NEW_VIEW(base, x, y, 320, 200);
}

int32_t DUPLICATEPAGE(int32_t page) {
  Frame* fr = FRAME_DUPLICATE(page_slot(page, "DUPLICATEPAGE"));
  // Keeps the copy out of the depth switches, so it retains the format it was copied in.
  if (fr) fr->fixeddepth = 1;
  int32_t ret = REGISTERPAGE(fr);
  FRAME_UNLOAD(&fr);
  return ret;
}

// Only the Frame is released. The slot stays in the table for REGISTERPAGE to fill again, so the
// other pages keep their numbers.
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
  // -1 is not a colour but a request for the background colour, which the hook supplies at the
  // time of the call.
  if (colour == -1) colour = vpage_hooks.background_colour();
  FRAME_CLEAR(page_slot(page, "CLEARPAGE"), colour);
}

void RESIZEPAGE(int32_t page, int32_t w, int32_t h) {
  // Taken by reference so that the new Frame can replace the old one in the table under the same
  // page number.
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
  // Resizing puts a new Frame into the slot, so the flag is set afterwards and on a freshly
  // fetched pointer. Set earlier, it would land on the Frame being replaced.
  if (Frame* fr = page_slot(page, "LOCK_PAGE_SIZE")) fr->noresize = 1;
}

void UNLOCK_PAGE_SIZE(int32_t page) {
  RESIZEPAGE(page, resolution.x, resolution.y);
  if (Frame* fr = page_slot(page, "UNLOCK_PAGE_SIZE")) fr->noresize = 0;
}

bool VPAGES_ARE_32BIT() { return vpages_bitdepth == 32; }

void SWITCH_TO_32BIT_VPAGES() {
  if (vpages_bitdepth == 32) return;
  // Set before the pages are converted, and also the value ALLOCATEPAGE uses when no depth is
  // given.
  vpages_bitdepth = 32;
  for (Frame* fr : vpages) {
    // Views are left out here because rebuild_view_pages makes them anew once their base has been
    // converted.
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
    // Unlike the switch to 32 bits, which converts the picture, this direction discards it and
    // clears the page to the background. Callers have to redraw.
    FRAME_DROP_SURFACE(fr);
    CLEARPAGE(static_cast<int32_t>(i), -1);
  }
  rebuild_view_pages();
}

// Returns true when the pages are 32-bit after the call.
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
  // The page shown last may have been freed since, or the table may have become shorter, so the
  // number is checked before use.
  if (last_vispage >= 0 && last_vispage < static_cast<int32_t>(vpages.size()) &&
      vpages[last_vispage])
    return last_vispage;
  return vpage;
}

int32_t BITDEPTH_NEEDED(int32_t n) {
  int32_t count = 0;
  // Counts the bits of the highest value, n - 1, not of n itself: 256 values need 8 bits and 257
  // need 9. For n of 1 or less the loop doesn't run and the result is 0.
  for (int32_t x = n - 1; x > 0; x >>= 1) count++;
  return count;
}

// ---------------------------------------------------------------------------
// Presenting a page

int32_t setvispage_count = 0;
double last_shown_time = 0;
int32_t maxfps = 60;
bool recordoverlays = false;
bool logslow = false;
int32_t fps_frames_requested = 0;
int32_t fps_frames_drawn = 0;
double fps_time = 0;
double fps_requested_rate = 0;
double fps_drawn_rate = 0;
SkippedFrame skipped_frame;

namespace {

std::string ms_text(double seconds) { return std::to_string(std::lrint(seconds * 1000)) + "ms"; }

// gfx_present of surf, with displaypal when it is 8-bit.
void present_surface(Surface* surf) {
  // Without a present function nothing is shown, and palette_dirty keeps its value.
  if (!gfx_present) return;
  RGBPalette* pal = nullptr;
  // A 32-bit surface carries its own colours, so pal stays null for it.
  if (surf->format == SF_8bit) gfx_paletteFromRGB(displaypal, &pal);
  gfx_present(surf, pal);
  palette_dirty = false;
  gfx_paletteDestroy(&pal);
}

}  // namespace

void SkippedFrame::SHOW() {
  // Passes false so that the postponed page can't be skipped a second time. A negative page means
  // that nothing is waiting.
  if (page >= 0) SETVISPAGE(page, false);
}

void SETVISPAGE(int32_t page, bool skippable) {
  // Recorded before the skip test, so GETVISPAGE also names a page whose display was postponed.
  last_vispage = page;
  setvispage_count++;
  if (skippable && SHOULD_SKIP_FRAME()) {
    // Any older postponed page is dropped first; only the latest one is worth showing later.
    skipped_frame.DROP();
    skipped_frame.page = page;
    UPDATE_FPS_COUNTER(true);
    return;
  }
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) {
    showbug("SETVISPAGE: NULL page " + std::to_string(page));
    return;
  }
  UPDATE_FPS_COUNTER(false);
  double t0 = engine_clock();

  if (gfx_supports_variable_resolution && !gfx_supports_variable_resolution() &&
      (fr->w != 320 || fr->h != 200)) {
    // Resizes the caller's own page, not a copy. RESIZEPAGE may replace the Frame in the slot, so
    // fr has to be fetched again afterwards.
    RESIZEPAGE(page, 320, 200);
    showbug("setvispage: page was not 320x200 even though gfx backend forbade it");
    fr = VPAGE_FRAME(page);
    if (!fr) return;
  }
  // Taken from the caller's page before the temporary one exists; it chooses the way of presenting
  // further down.
  const bool page_has_surface = fr->surface != nullptr;

  // A private page for the overlays, so the game's page stays untouched. A
  // 32-bit screen faded to a colour shows only that colour.
  int32_t drawpage;
  if (VPAGES_ARE_32BIT() && !palette_is_normal) {
    drawpage = ALLOCATEPAGE(fr->w, fr->h, 32);
    Frame* draw = VPAGE_FRAME(drawpage);
    if (draw && draw->surface) gfx_surfaceFill(fade_color.col, nullptr, draw->surface);
  } else {
    drawpage = DUPLICATEPAGE(page);
  }
  if (!VPAGE_FRAME(drawpage)) return;  // out of memory: the empty slot is reused later

  // Screenshots and recordings get the mouse cross and key display, and the
  // message and frame-rate overlays only with recordoverlays.
  modex_hooks.DRAW_ALLMODEX_RECORDABLE_OVERLAYS(drawpage);
  if (recordoverlays) modex_hooks.DRAW_ALLMODEX_OVERLAYS(drawpage);
  modex_hooks.SNAPSHOT_CHECK(drawpage);
  if (modex_hooks.video_recording()) modex_hooks.RECORD_FRAME(VPAGE_FRAME(drawpage), displaypal);
  if (!recordoverlays) modex_hooks.DRAW_ALLMODEX_OVERLAYS(drawpage);

  // Together with the later addition this cuts the present out of the timing. Say t0 is 10.000 and
  // it is now 10.003: t0 becomes -0.003. If the present ends at 10.013, t0 becomes 10.010, and a
  // final reading of 10.014 gives 4 ms: 3 before the present and 1 after it.
  t0 -= engine_clock();
  double tp = engine_clock();
  // When entry is refused, both the present and GFX_EXIT are left out, as the lock then belongs to
  // an earlier GFX_ENTER.
  if (GFX_ENTER()) {
    if (page_has_surface)
      PRESENT_INTERNAL_SURFACE(drawpage);
    else
      PRESENT_INTERNAL_FRAME(drawpage);
    GFX_EXIT();
  }
  double now = engine_clock();
  if (logslow && now > tp + 0.008) DEBUGINFO("SETVISPAGE(gfx_present) took " + ms_text(now - tp));
  // t0 moves forward by the present's time, so the check below measures the rest.
  t0 += engine_clock();

  FREEPAGE(drawpage);
  // A page has now been shown, so an older postponed one must not appear over it.
  skipped_frame.DROP();
  modex_hooks.SCREEN_SIZE_UPDATE();
  now = engine_clock();
  if (logslow && now > t0 + 0.005) DEBUGINFO("SETVISPAGE() took " + ms_text(now - t0));
}

bool SHOULD_SKIP_FRAME() {
  double now = engine_clock();
  // Once a full frame interval has passed since the last shown frame, the next one is due. At 60
  // frames a second that is about 16.7 ms.
  if (now > last_shown_time + 1.0 / maxfps) {
    last_shown_time = now;
    return false;
  }
  double ratio = requested_fps / maxfps;
  if (!(ratio > 1)) return false;
  // Clears the sign bit, so the remainder below is never taken of a negative count.
  setvispage_count &= 0x7FFFFFFF;
  if (std::fmod(static_cast<double>(setvispage_count), ratio) <= 1) {
    last_shown_time = now;
    return false;
  }
  return true;
}

void PRESENT_INTERNAL_FRAME(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  Surface* view = nullptr;
  if (!fr || gfx_surfaceCreateFrameView(fr, &view) != 0 || !view) return;
  present_surface(view);
  // The view exists only for this call and has to be released here, after the backend has finished
  // with it.
  gfx_surfaceDestroy(&view);
}

void PRESENT_INTERNAL_SURFACE(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  // A page without a surface takes the other route, so callers may choose this one without
  // checking first.
  if (!fr->surface) {
    PRESENT_INTERNAL_FRAME(page);
    return;
  }
  present_surface(fr->surface);
}

void UPDATE_FPS_COUNTER(bool skipped) {
  fps_frames_requested++;
  if (!skipped) fps_frames_drawn++;
  double now = engine_clock();
  double elapsed = now - fps_time;
  // The rates are renewed about once a second and divided by the time that really passed: 120
  // requests and 60 drawn frames in 1.2 seconds give 100 and 50.
  if (elapsed > 1.0) {
    fps_requested_rate = fps_frames_requested / elapsed;
    fps_drawn_rate = fps_frames_drawn / elapsed;
    fps_frames_requested = 0;
    fps_frames_drawn = 0;
    fps_time = now;
  }
}

// Stacks the picture from the file below fr on a new 32-bit Frame, which the caller has to unload.
// Returns null when fr is null, the file can't be read or the Frame can't be made.
Frame* COMBINED_SCREEN(Frame* fr, const RGBcolor* pal, const std::string& filename) {
  Surface* image = nullptr;
  if (fr && ISFILE(filename)) image = modex_hooks.IMAGE_IMPORT_AS_SURFACE(filename, true);
  if (!image) {
    DEBUGINFO("combined_screen: couldn't read file");
    return nullptr;
  }
  // As wide as the wider part and as high as both together: 320 by 200 above 400 by 100 gives 400
  // by 300.
  Frame* result = FRAME_NEW(LARGE(fr->w, image->width), fr->h + image->height, 1, false, false, true);
  if (result) {
    // The narrower part leaves a strip uncovered, which shows the background colour.
    FRAME_CLEAR(result, vpage_hooks.background_colour());
    FRAME_DRAW(fr, pal, nullptr, 0, 0, false, result, default_drawoptions);
    Frame* wrapper = FRAME_WITH_SURFACE(image);
    FRAME_DRAW(wrapper, pal, nullptr, 0, fr->h, false, result, default_drawoptions);
    FRAME_UNLOAD(&wrapper);
  }
  // Outside the branch, so the imported image is released even when no result could be made.
  gfx_surfaceDestroy(&image);
  return result;
}

// ---------------------------------------------------------------------------
// Engine start-up, shut-down and the graphics mutex

std::mutex gfxmutex;
// Kept beside the mutex because a std::mutex can't be asked whether it is held. The error screen
// reads it through inside_backend_call.
std::atomic<bool> in_gfx_mutex{false};
std::atomic<bool>& in_backend_call = in_gfx_mutex;
std::atomic<bool> modex_initialised{false};
std::atomic<bool>& screen_mode_active = modex_initialised;
std::atomic<bool> pollthread_stop{false};
std::string macrofile;

namespace {

std::thread pollthread;  // joinable while the IO polling thread runs

void nothing() {}
void no_recording_to_stop(const std::string&, int32_t) {}
bool answer_false() { return false; }
void no_frame_to_record(Frame*, const RGBcolor*) {}
void no_page_hook(int32_t) {}
Surface* no_image(const std::string&, bool) { return nullptr; }
int32_t backend_default_cursor() { return -2; }
// Without the text-input module the setting keeps its default: native input on.
bool native_text_input_on() { return false; }

// The error screen's questions, installed while the engine layer runs.
bool display_is_up() { return modex_initialised && current_gfx_backend; }
bool inside_backend_call() { return in_gfx_mutex; }

void stop_polling_thread() {
  // Makes the call harmless when the thread never started or has already been joined.
  if (!pollthread.joinable()) return;
  // Has to be raised before join, which waits until the thread's function returns.
  pollthread_stop = true;
  pollthread.join();
}

}  // namespace

// Every hook has a function, so the code here calls them unchecked; a new hook needs an entry as
// well. Designated initialisers must follow the order of the members in ModexHooks.
const ModexHooks default_modex_hooks = {
    .SPRITE_CACHE_INIT = &nothing,
    .SPRITE_CACHE_QUIT = &nothing,
    .unload_fonts = &nothing,
    .STOP_RECORDING_INPUT = &no_recording_to_stop,
    .STOP_RECORDING_VIDEO = &nothing,
    .video_recording = &answer_false,
    .RECORD_FRAME = &no_frame_to_record,
    .SNAPSHOT_CHECK = &no_page_hook,
    .forget_screenshot_settings = &nothing,
    .IMAGE_IMPORT_AS_SURFACE = &no_image,
    .DRAW_ALLMODEX_RECORDABLE_OVERLAYS = &no_page_hook,
    .DRAW_ALLMODEX_OVERLAYS = &no_page_hook,
    .SCREEN_SIZE_UPDATE = &nothing,
    .restore_window_title = &nothing,
    .GETCURSORVISIBILITY = &backend_default_cursor,
    .POLLINGTHREAD = &nothing,
    .reset_polled_mouse = &nothing,
    .input_debugging = &answer_false,
    .default_native_text_input = &native_text_input_on,
    .disable_numpad_remapping = &nothing,
};
ModexHooks modex_hooks = default_modex_hooks;

// Each true result needs one GFX_EXIT. After false the caller must neither call the backend nor
// GFX_EXIT. The flag is tested first because locking a std::mutex twice from one thread is
// undefined.
bool GFX_ENTER() {
  if (in_gfx_mutex) {
    debugc(errBug, "GFX_ENTER reentered!");
    return false;
  }
  in_gfx_mutex = true;
  gfxmutex.lock();
  return true;
}

void GFX_EXIT() {
  // Unlocking a mutex this thread doesn't hold would be undefined.
  if (!in_gfx_mutex) {
    debugc(errBug, "GFX_EXIT without GFX_ENTER");
    return;
  }
  gfxmutex.unlock();
  in_gfx_mutex = false;
}

void SETMODEX() {
  debug_hooks.display_available = &display_is_up;
  debug_hooks.in_backend_call = &inside_backend_call;
  debug_hooks.GETQUITFLAG = &GETQUITFLAG;
  backends_hooks.SWITCH_GFX = &SWITCH_GFX;
  MODEX_INIT();
  INIT_PREFERRED_GFX_BACKEND();
  AFTER_BACKEND_INIT();
  // Set last, so display_is_up answers false until the backend is ready for use.
  modex_initialised = true;
}

void MODEX_INIT() {
  // The per-thread clip record is a thread_local of the Frame module and
  // gfxmutex lives as long as the program, so neither needs making here.
  MASTERPAL_CHANGED();
  PALETTE16_RELOAD_CACHE();
  VPAGES_INIT();
  modex_hooks.SPRITE_CACHE_INIT();
  // The process number keeps two running copies of the program from sharing one macro file.
  // MODEX_QUIT deletes it.
  macrofile = tmpdir + "macro" + std::to_string(GET_PROCESS_ID()) + ".twkkeys";
}

// Runs after start-up and again after every change of backend, so it has to cope with state left
// over from the previous one.
void AFTER_BACKEND_INIT() {
  if (gfx_setoption && modex_hooks.input_debugging()) gfx_setoption("-input-debug", "");
  // Lowered before the thread starts; left raised by an earlier stop, it would tell the new thread
  // to end at once.
  pollthread_stop = false;
  modex_hooks.reset_polled_mouse();
  // The joinable test matters: assigning to a std::thread that is still running ends the program.
  if (want_polling_thread && !pollthread.joinable()) {
    DEBUGINFO("Starting IO polling thread");
    try {
      pollthread = std::thread(modex_hooks.POLLINGTHREAD);
    } catch (const std::system_error& e) {
      // Failure here isn't fatal: the error is logged and start-up goes on without a polling
      // thread.
      debugc(errError, std::string("Couldn't start IO polling thread: ") + e.what());
    }
  }
  if (io_init) io_init();
  bool disabled = modex_hooks.default_native_text_input();
  DEBUGINFO(std::string("disable_native_text_input=") + (disabled ? "-1" : "0"));
  if (gfx_backend_name == "classic") modex_hooks.disable_numpad_remapping();
  // Restarts the frame-rate measurement, so the time spent opening the backend doesn't lower the
  // first figures.
  fps_time = engine_clock();
  fps_frames_requested = 0;
  fps_frames_drawn = 0;
  if (gfx_supports_variable_resolution && !gfx_supports_variable_resolution()) {
    DEBUGINFO("Resolution changing not supported");
    resolution = {320, 200};
    modex_hooks.SCREEN_SIZE_UPDATE();
  }
}

void BEFORE_BACKEND_QUIT() {
  // Comes first, so the thread isn't still polling a backend while it is being closed.
  stop_polling_thread();
  skipped_frame.DROP();
  FLUSH_GFX_CONFIG_SETTINGS();
}

void MODEX_QUIT() {
  // Both recordings end before the pages and fonts are released.
  modex_hooks.STOP_RECORDING_INPUT("", 5);
  modex_hooks.STOP_RECORDING_VIDEO();
  VPAGES_QUIT();
  modex_hooks.unload_fonts();
  modex_hooks.SPRITE_CACHE_QUIT();
  RELEASESTACK();
  // The name is empty when MODEX_INIT never ran, and then there is nothing to delete.
  if (!macrofile.empty()) SAFEKILL(macrofile);
}

void RESTOREMODE() {
  // Makes a second call do nothing.
  if (!modex_initialised) return;
  // Cleared before anything is closed, so an error during shut-down finds display_is_up false and
  // doesn't count on the display.
  modex_initialised = false;
  DEBUGINFO("Closing gfx backend & allmodex...");
  BEFORE_BACKEND_QUIT();
  if (gfx_close) gfx_close();
  MODEX_QUIT();
  DEBUGINFO("...done");
  // The hooks go back only after everything is closed, so the steps above still run with the
  // engine's own ones.
  debug_hooks.display_available = default_debug_hooks.display_available;
  debug_hooks.in_backend_call = default_debug_hooks.in_backend_call;
  debug_hooks.GETQUITFLAG = default_debug_hooks.GETQUITFLAG;
  backends_hooks.SWITCH_GFX = default_backends_hooks.SWITCH_GFX;
}

// Changes only the backend: the pages, palettes and loaded fonts aren't touched, and
// modex_initialised stays true throughout.
void SWITCH_GFX(const std::string& name) {
  DEBUGINFO("switch_gfx " + name);
  BEFORE_BACKEND_QUIT();
  SWITCH_GFX_BACKEND(name);
  AFTER_BACKEND_INIT();
  modex_hooks.restore_window_title();
  // The window title and the cursor setting belong to the backend, so they have to be given to the
  // new one again.
  if (io_setmousevisibility) io_setmousevisibility(modex_hooks.GETCURSORVISIBILITY());
}

void FLUSH_GFX_CONFIG_SETTINGS() { modex_hooks.forget_screenshot_settings(); }

std::string HEXPTR(const void* p) {
  // Two hex digits for each byte and one place for the ending zero: 17 characters when pointers
  // have 64 bits.
  char text[2 * sizeof(uintptr_t) + 1];
  std::snprintf(text, sizeof text, "%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

void reset_modex_state() {
  // The thread must be gone before its stop flag is lowered and the hooks are replaced. The page
  // table isn't reset here.
  stop_polling_thread();
  pollthread_stop = false;
  modex_hooks = default_modex_hooks;
  modex_initialised = false;
  in_gfx_mutex = false;
  macrofile.clear();
  setvispage_count = 0;
  last_shown_time = 0;
  maxfps = 60;
  recordoverlays = false;
  logslow = false;
  fps_frames_requested = 0;
  fps_frames_drawn = 0;
  fps_time = 0;
  fps_requested_rate = 0;
  fps_drawn_rate = 0;
  skipped_frame.DROP();
  std::memset(displaypal, 0, sizeof displaypal);
  palette_dirty = false;
  palette_is_normal = true;
  fade_color.col = 0;
}
