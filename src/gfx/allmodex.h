// The graphics core's module state and page-level operations: the video-page
// table, the master and display palettes with fades, the resolution and window
// settings, presenting a page, and starting and stopping the engine layer.
#pragma once

#include "gfx/frame.h"
#include "gfx/surface.h"
#include "util/util.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Master palette

// The colour of each index when drawing and converting; all zero at start.
extern RGBcolor masterpal[256];

// Rebuilds the colour-matching structures after masterpal changed: the
// master palette's colour tree and the nearest-colour cache.
void MASTERPAL_CHANGED();
// masterpal all black and no colour look-up built from it, as at program load.
void reset_master_palette();

// What the screen shows; differs from masterpal during and after fades.
extern RGBcolor displaypal[256];  // the backend shows 8-bit pages with it; all zero at start
extern bool palette_dirty;        // displaypal changed since the backend last got it
extern bool palette_is_normal;    // false while the screen is faded out to a solid colour
extern RGBcolor fade_color;       // that colour; 32-bit pages show it in place of the picture

// Makes pal (256 colours) the master and the display palette; the screen is
// normal again. The backend gets it with the next present or palette present.
void SETPAL(const RGBcolor* pal);
// Shows one solid colour at once, without a fade: col.a becomes 255 (the
// caller's variable). On 8-bit pages every display entry becomes col.
void SETPAL_TO_COLOR(RGBcolor& col);
// A palette-only present, counted as a frame: gfx_setpal(displaypal) inside the
// graphics mutex, unless frame limiting skips it (then palette_dirty stays set).
void MAYBE_DO_GFX_SETPAL();
// True when pal differs from masterpal in any of its 1024 bytes, alpha included.
bool MASTERPAL_HAS_CHANGED(const RGBcolor* pal);

// Fades run fade_steps(fadems) ticks of 16.67 ms (SETWAIT/DOWAIT), 60 a second,
// and leave no tick debt behind (SETWAIT(0, 0)). At step i of n the target's
// weight is fade_weight(i, n). 8-bit pages fade displaypal only (the pictures
// are untouched); 32-bit pages blend the visible page with the colour and get
// their own picture back at the end.
//
// Fades the screen in to pal over fadems ms; pal becomes the master palette.
void FADETOPAL(const RGBcolor* pal, int32_t fadems);
// Fades the screen out to col (col.a becomes 255); the screen then stays faded
// (8-bit pages through an all-col display palette, 32-bit pages replaced by
// solid col) until FADETOPAL or SETPAL.
void FADETOCOLOR(RGBcolor& col, int32_t fadems);
// The loop of the two above: 8-bit pages fade displaypal to pal; 32-bit pages
// blend col over the visible page (fading out, or in when fadein).
void FADETOPAL_INTERNAL(const RGBcolor* pal, const RGBcolor& col, int32_t fadems, bool fadein);
// Cross-fades the screen from frompage to topage (a fade in when the screen was
// faded out), then copies topage onto page vpage. Blends pixels on both depths.
void FADETOPAGE(int32_t frompage, int32_t topage, int32_t fadems);
// fadems / 16.67 rounded (halves to even), at least 1.
int32_t fade_steps(int32_t fadems);
// t/2 + 3t^2/2 - t^3 with t = step / steps: 0 at t 0, exactly 1 at the last step.
double fade_weight(int32_t step, int32_t steps);
// One step of a 32-bit fade on page: its picture put back (a copy of page
// picture, or a solid fill with *fill when given), then col blended over the
// whole page at opacity f.
void fade_page_32bit(int32_t page, int32_t picture, const RGBcolor* fill, RGBcolor col, double f);

// ---------------------------------------------------------------------------
// Video pages
//
// Pages are numbered Frames. A slot is empty (null) or holds one counted
// reference; the table only grows and emptied slots are reused lowest first.
// A page number outside the table is a caller error that ends the program
// (fatal bug); an empty slot reads as a null Frame.

extern std::vector<Frame*> vpages;
extern int32_t vpage;            // the game's default page; 0 at start
extern int32_t& current_vpage;   // the page screens draw into: the same number as vpage
extern int32_t vpages_bitdepth;  // 8 or 32
extern XYPair resolution;        // size of the screen the game draws; 320x200 at start
extern int32_t last_vispage;     // last page shown; -1 before anything was shown

// Makes the start-up pages 0 to 3 (320x200, 8-bit, cleared to 0), emptying the
// table first. VPAGES_QUIT releases every slot and empties the table.
void VPAGES_INIT();
void VPAGES_QUIT();

// The Frame in slot page (null when empty); ends the program for a number
// outside the table.
Frame* VPAGE_FRAME(int32_t page);

int32_t REGISTERPAGE(Frame* fr);
// Negative arguments mean resolution.x, resolution.y and vpages_bitdepth.
int32_t ALLOCATEPAGE(int32_t w = -1, int32_t h = -1, int32_t bitdepth = -1);
int32_t COMPATPAGE();
// The 320x200 view centred in base (bounded to it); the caller owns the reference.
Frame* COMPATPAGE_INTERNAL(Frame* base);
// Where that view's top left sits in the shown page, never left of or above
// it: what a pointer position on the page is shifted by to hit the view.
XYPair compat_view_offset();
int32_t DUPLICATEPAGE(int32_t page);
void FREEPAGE(int32_t page);
void COPYPAGE(int32_t src, int32_t dest);
// colour -1: the background UI colour.
void CLEARPAGE(int32_t page, int32_t colour = -1);
void RESIZEPAGE(int32_t page, int32_t w, int32_t h);
void LOCK_PAGE_SIZE(int32_t page, int32_t w, int32_t h);
void UNLOCK_PAGE_SIZE(int32_t page);
bool VPAGES_ARE_32BIT();
void SWITCH_TO_32BIT_VPAGES();
void SWITCH_TO_8BIT_VPAGES();
// True when the pages are now 32-bit.
bool TOGGLE_32BIT_VPAGES();
int32_t GETVISPAGE();
// Bits needed to index n values: 0 for n <= 1.
int32_t BITDEPTH_NEEDED(int32_t n);

// Links to the layers above, installed at start-up. The defaults give the
// background colour 0 and show no overlay.
struct VpageHooks {
  int32_t (*background_colour)();  // uilook(0), the "Background" UI colour
  void (*SHOW_OVERLAY_MESSAGE)(const std::string& text, double seconds);
};
extern VpageHooks vpage_hooks;
void reset_vpage_hooks();

// ---------------------------------------------------------------------------
// Resolution, scaling and window settings
//
// resolution (above) is the size of the screen the game draws; the backend owns
// the zoom. The resolution changes only here (the game, a user resize, a zoom
// that keeps the window's size) and in AFTER_BACKEND_INIT. Backend members that
// are absent count as their dummies: no variable resolution, no resize.

extern XYPair min_resolution;      // smallest size while resizing is allowed; 0x0 at start
extern bool resolution_unlocked;   // the backend's answer to the last gfx_set_resizable
extern std::string remembered_title;  // the title the game set; re-sent after a backend switch

// Changes the resolution (not below min_resolution, and 1 to 16384 pixels a
// side) when the backend can show other sizes, discarding a pending user
// resize, and shows page vpage at once.
void SET_RESOLUTION(int32_t w, int32_t h);
XYPair GET_RESOLUTION();
// Takes a user resize from the backend (shown as "W x H" for 0.7 s; bounded as
// above), resizes the pages that are neither views nor locked to their size,
// rebuilds compatible views on replaced pages, and resizes the screen's root
// slice.
void SCREEN_SIZE_UPDATE();
void LOCK_RESOLUTION();
// Allows user resizing down to min_w x min_h; the minimum is kept even when the
// backend can't resize.
void UNLOCK_RESOLUTION(int32_t min_w, int32_t min_h);
bool RESOLUTION_UNLOCKED();
// Sets the zoom, bounded to 1..16. Without change_windowsize the window keeps
// its size and the resolution follows it (at least 320x200) where possible.
void SET_SCALE_FACTOR(int32_t scale, bool change_windowsize);
// The TV safe-zone margin in whole percent, 0..10.
int32_t GET_SAFE_ZONE_MARGIN();
void SET_SAFE_ZONE_MARGIN(int32_t percent);  // bounded to 0..10
bool SUPPORTS_SAFE_ZONE_MARGIN();
// The usable desktop area in pixels: the system's answer, else the backend's.
void GET_SCREEN_SIZE(int32_t& w, int32_t& h);
bool SUPPORTS_FULLSCREEN_WELL();
// True with the window's full-screen state when the backend can tell; otherwise
// false and fullscreen untouched.
bool TRY_CHECK_FULLSCREEN(bool& fullscreen);
bool RUNNING_ON_CONSOLE();
bool RUNNING_ON_MOBILE();
bool RUNNING_ON_OUYA();
bool RUNNING_ON_DESKTOP();
// Remembers the title and sets it inside the graphics mutex (when that section
// is refused the title is still remembered).
void SETWINDOWTITLE(const std::string& title);
// Sets the title without remembering it.
void SETTEMPORARYWINDOWTITLE(const std::string& title);

// ---------------------------------------------------------------------------
// Presenting a page
//
// SETVISPAGE shows a page once per tick: it may skip the frame (frame limiting),
// draws the overlays on a private copy, feeds the screenshot key and the video
// recorder, and hands the copy to gfx_present inside the graphics mutex.

extern int32_t setvispage_count;  // SETVISPAGE calls and palette-only presents; low 31 bits used
extern double last_shown_time;    // engine clock of the last frame let through by limiting
extern int32_t maxfps;            // frames per second shown before frames are skipped; 60
extern bool recordoverlays;       // all overlays go into screenshots and recordings (-recordoverlays)
extern bool logslow;              // log presents and waits that took too long (-logslow)

// Frame-rate counter over intervals of just over a second.
extern int32_t fps_frames_requested;  // SETVISPAGE calls since fps_time, shown or skipped
extern int32_t fps_frames_drawn;      // of those, the ones shown
extern double fps_time;               // engine clock when the counts started
extern double fps_requested_rate;     // frames per second of the last interval
extern double fps_drawn_rate;

// The last skipped frame not yet superseded by a shown one.
struct SkippedFrame {
  int32_t page = -1;  // -1 none
  void DROP() { page = -1; }
  // Shows the remembered page now (not skippable); nothing when none.
  void SHOW();
};
extern SkippedFrame skipped_frame;

// Shows page, or only counts it when skippable and frame limiting says so.
// Callers that must see the frame pass skippable false.
void SETVISPAGE(int32_t page, bool skippable);
bool SHOULD_SKIP_FRAME();
// gfx_present of a page without (with) a backing Surface, with displaypal for
// 8-bit pages. Must be called inside the graphics mutex.
void PRESENT_INTERNAL_FRAME(int32_t page);
void PRESENT_INTERNAL_SURFACE(int32_t page);
void UPDATE_FPS_COUNTER(bool skipped);
// New 32-bit Frame with fr on top and the image file below it, the rest in the
// background colour; pal colours an 8-bit fr. Null when the file can't be read.
// The caller owns the result.
Frame* COMBINED_SCREEN(Frame* fr, const RGBcolor* pal, const std::string& filename);

// ---------------------------------------------------------------------------
// Engine start-up, shut-down and the graphics mutex
//
// The one non-recursive graphics mutex serialises the backend calls that touch
// the window, the display palette and the input devices. The main thread takes
// it only through GFX_ENTER/GFX_EXIT; a section opened while one is open is
// reported ("GFX_ENTER reentered!", a bug) and skipped rather than deadlocked.
// The IO polling thread locks gfxmutex directly.

extern std::mutex gfxmutex;
extern std::atomic<bool> in_gfx_mutex;       // the main thread is inside a section
extern std::atomic<bool>& in_backend_call;   // the same flag, as the error screen names it
extern std::atomic<bool> modex_initialised;  // SETMODEX has run and RESTOREMODE has not
extern std::atomic<bool>& screen_mode_active;
extern std::atomic<bool> pollthread_stop;    // tells the IO polling thread to end
extern std::string macrofile;                // the keyboard-macro recording of this run

// True when the section may run; the caller then ends it with GFX_EXIT. False
// (reported) when a section is already open: skip the section and its GFX_EXIT.
bool GFX_ENTER();
void GFX_EXIT();

// Starts the engine layer and the preferred backend (once, after the command
// line is processed), and installs the error screen's display and backend-call
// tests and the engine's backend switch.
void SETMODEX();
void MODEX_INIT();
// Steps after any backend started (first start and every switch).
void AFTER_BACKEND_INIT();
// Steps before any backend stops or is switched.
void BEFORE_BACKEND_QUIT();
void MODEX_QUIT();
// Stops the backend and the engine layer and puts back the hooks SETMODEX
// installed. Does nothing unless modex_initialised, so it is safe to repeat.
void RESTOREMODE();
// Replaces the running backend by the named one (or whatever the backend layer
// falls back to).
void SWITCH_GFX(const std::string& name);
// Forgets configuration settings read for the old backend (screenshot format).
void FLUSH_GFX_CONFIG_SETTINGS();
// Upper-case hexadecimal digits of p, no prefix or leading zeros ("0" for null).
std::string HEXPTR(const void* p);

// Links to modules that start or stop with the engine layer or draw into the
// presented page, installed by them. The defaults behave as a program without
// them: nothing to start, stop, draw or record.
struct ModexHooks {
  // Sprite cache: an empty table of 31 buckets and an empty unreferenced list.
  void (*SPRITE_CACHE_INIT)();
  // Sprite cache: empties its table at shut-down.
  void (*SPRITE_CACHE_QUIT)();
  // Fonts: FONT_UNLOAD of every entry of the font table.
  void (*unload_fonts)();
  // Input recording: STOP_RECORDING_INPUT(message, error level).
  void (*STOP_RECORDING_INPUT)(const std::string& msg, int32_t errlvl);
  // Video recorder: finishes a GIF recording or screen forwarding.
  void (*STOP_RECORDING_VIDEO)();
  // Video recorder: true while recording.
  bool (*video_recording)();
  // Video recorder: records one frame; an 8-bit Frame is coloured with pal.
  void (*RECORD_FRAME)(Frame* fr, const RGBcolor* pal);
  // Screenshots: the per-frame hot-key check, capturing page.
  void (*SNAPSHOT_CHECK)(int32_t page);
  // Screenshots: forget the settings read from the configuration.
  void (*forget_screenshot_settings)();
  // Image files: a new Surface with the image file's picture, or null.
  Surface* (*IMAGE_IMPORT_AS_SURFACE)(const std::string& path, bool always_32bit);
  // Overlays: the mouse cross and key display, drawn into every screenshot.
  void (*DRAW_ALLMODEX_RECORDABLE_OVERLAYS)(int32_t page);
  // Overlays: the overlay message and the frame-rate display.
  void (*DRAW_ALLMODEX_OVERLAYS)(int32_t page);
  // Window settings: pages follow a resolution or window change after every
  // shown frame and backend start. Default: SCREEN_SIZE_UPDATE.
  void (*SCREEN_SIZE_UPDATE)();
  // Window settings: the remembered title again, after a switch or a temporary
  // title. Default: SETWINDOWTITLE(remembered_title).
  void (*restore_window_title)();
  // Mouse: the remembered cursor visibility (-2 backend default, -1 shown, 0 hidden).
  int32_t (*GETCURSORVISIBILITY)();
  // IO polling thread: its body; returns once pollthread_stop is set.
  void (*POLLINGTHREAD)();
  // IO polling thread: clears the clicks and button state it accumulated.
  void (*reset_polled_mouse)();
  // Input: the "input-debug" option was given.
  bool (*input_debugging)();
  // Text input: unless a native-keyboard option chose, native text input on;
  // answers disable_native_text_input.
  bool (*default_native_text_input)();
  // Input: turns numpad remapping off.
  void (*disable_numpad_remapping)();
  // Slices: UPDATESCREENSLICE(clear), the screen's root slice takes the page size.
  void (*UPDATESCREENSLICE)(bool clear);
};
extern ModexHooks modex_hooks;
extern const ModexHooks default_modex_hooks;

// Back to the state at program load: display palette, shown page, presentation and window state,
// flags and hooks (the page table is VPAGES_QUIT's). For tests that share one
// process; only while no polling thread runs.
void reset_modex_state();
