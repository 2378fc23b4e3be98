/*
 * Tests the table of video pages and the engine layer that starts a backend, shows pages and
 * limits the frame rate. The first half works on the pages alone: allocating, freeing, copying,
 * resizing and switching between 8-bit and 32-bit. The second half puts an EngineRig over the same
 * fixture, with a fake backend, a simulated clock and hooks that note their calls, so a test can
 * compare call order and the exact pixels presented. Nearly all of this state is global, so the
 * fixture and the rig put it back after each test.
 */
#include "gfx/allmodex.h"

#include "gfx/frame.h"
#include "gfx/surface.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Filled by record_overlay and emptied in SetUp, so a test sees only its own messages.
std::vector<std::pair<std::string, double>> overlays;
void record_overlay(const std::string& text, double seconds) {
  overlays.emplace_back(text, seconds);
}
int32_t background_5() { return 5; }

// The start-up pages, a master palette in which index i is (i, 2i, 3i) mod 256
// with alpha 255, background colour 5, and overlay messages recorded.
class AllmodexTest : public testing::Test {
 protected:
  void SetUp() override {
    // masterpal is a global that other tests use too, so the real entries are kept here until
    // TearDown puts them back.
    std::memcpy(saved_pal_, masterpal, sizeof saved_pal_);
    // The index itself is the red byte, so no two entries share a colour and a 32-bit pixel shows
    // which index it came from. Index 200 gives (200, 144, 88).
    for (int i = 0; i < 256; i++)
      masterpal[i].col = 0xFF000000u | (i << 16) | ((i * 2 & 255) << 8) | (i * 3 & 255);
    vpage_hooks.background_colour = background_5;
    vpage_hooks.SHOW_OVERLAY_MESSAGE = record_overlay;
    overlays.clear();
    VPAGES_INIT();
  }
  void TearDown() override {
    // Tests that shut the engine down come here with an empty table, because RESTOREMODE has
    // already freed the pages.
    VPAGES_QUIT();
    // These globals keep what a test did to them. Without the reset, a test that leaves resolution
    // at 100x60 would change the size of pages allocated in the next one.
    vpage = 0;
    vpages_bitdepth = 8;
    resolution = {320, 200};
    last_vispage = -1;
    std::memcpy(masterpal, saved_pal_, sizeof saved_pal_);
    // The clip rectangle may still point to a Frame that was unloaded with the pages above.
    GET_CLIPRECT().frame = nullptr;
  }
  // Reads a palette index, stepping by pitch rather than by width. It is for 8-bit pages; px32
  // needs a page that has a surface, so tests check that pointer first.
  static uint8_t px(int page, int x, int y) {
    Frame* fr = vpages[page];
    return fr->image[y * fr->pitch + x];
  }
  static uint32_t px32(int page, int x, int y) {
    Surface* s = vpages[page]->surface;
    return s->pixels32[y * s->pitch + x].col;
  }
  RGBcolor saved_pal_[256];
};

TEST_F(AllmodexTest, StartupPagesAndDefaults) {
  ASSERT_EQ(vpages.size(), 4u);
  for (int p = 0; p < 4; p++) {
    SCOPED_TRACE(p);
    Frame* fr = vpages[p];
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->w, 320);
    EXPECT_EQ(fr->h, 200);
    EXPECT_EQ(fr->surface, nullptr);
    EXPECT_EQ(fr->refcount, 1);  // the table's only
    EXPECT_EQ(px(p, 0, 0), 0);
    EXPECT_EQ(px(p, 319, 199), 0);
  }
  EXPECT_FALSE(VPAGES_ARE_32BIT());
  // Both names have to be one variable, not two that happen to hold equal values.
  EXPECT_EQ(&current_vpage, &vpage);

  // A page allocated without a size takes the resolution of that moment.
  resolution = {64, 48};
  int page = ALLOCATEPAGE();
  EXPECT_EQ(vpages[page]->w, 64);
  EXPECT_EQ(vpages[page]->h, 48);
  EXPECT_EQ(vpages[page]->surface, nullptr);
  int page32 = ALLOCATEPAGE(100, 50, 32);  // 32-bit though the pages are 8-bit
  ASSERT_NE(vpages[page32]->surface, nullptr);
  EXPECT_EQ(vpages[page32]->surface->format, SF_32bit);
  EXPECT_EQ(px32(page32, 99, 49), masterpal[0].col);
  LogWatch log;
  // An unsupported depth is logged, but the caller still gets a usable page number, and the page
  // is 8-bit.
  int bad = ALLOCATEPAGE(10, 10, 16);
  EXPECT_TRUE(log.has("allocatepage: Bad bitdepth 16"));
  EXPECT_EQ(vpages[bad]->surface, nullptr);
}

TEST_F(AllmodexTest, FreedNumbersAreReusedLowestFirst) {
  // The start-up pages hold 0 to 3, so the first new number is 4.
  EXPECT_EQ(ALLOCATEPAGE(), 4);
  EXPECT_EQ(ALLOCATEPAGE(), 5);
  FREEPAGE(2);
  FREEPAGE(4);
  EXPECT_EQ(vpages[2], nullptr);
  EXPECT_EQ(ALLOCATEPAGE(), 2);
  EXPECT_EQ(ALLOCATEPAGE(), 4);
  EXPECT_EQ(vpages.size(), 6u);
  EXPECT_EQ(ALLOCATEPAGE(), 6);  // no empty slot: the table grows by one
  EXPECT_EQ(vpages.size(), 7u);

  // A registered Frame gets the table's own reference.
  Frame* fr = FRAME_NEW(8, 8);
  FREEPAGE(0);
  EXPECT_EQ(REGISTERPAGE(fr), 0);
  // One reference is the table's and one is still this test's. FRAME_UNLOAD below drops only the
  // latter, and the page stays registered.
  EXPECT_EQ(fr->refcount, 2);
  FRAME_UNLOAD(&fr);
}

TEST_F(AllmodexTest, FreeingABadPageChangesNothing) {
  FREEPAGE(2);
  std::vector<Frame*> before = vpages;
  // An empty slot, a negative number, the first number past the table of four, and one far beyond
  // it.
  for (int page : {2, -1, 4, 1000}) {
    SCOPED_TRACE(page);
    LogWatch log;
    FREEPAGE(page);
    EXPECT_TRUE(log.has("Tried to free unallocated/invalid page " + std::to_string(page)));
    EXPECT_EQ(vpages, before);
  }
}

TEST_F(AllmodexTest, PageNumberOutsideTheTableIsFatal) {
  // EXPECT_EXIT runs the call in a child process, so the fatal error ends that process and not the
  // test run. It checks both the exit code and the message on stderr.
  EXPECT_EXIT(CLEARPAGE(4, 0), testing::ExitedWithCode(1), "out of bounds of vpages");
  EXPECT_EXIT(COPYPAGE(-1, 0), testing::ExitedWithCode(1), "out of bounds of vpages");
}

TEST_F(AllmodexTest, CompatPageIsACentredView) {
  struct Case {
    int32_t w, h;
    int32_t x, y, vw, vh;
  };
  // The offset is half the spare size: (400 - 320) / 2 = 40 and (300 - 200) / 2 = 50. Spare sizes
  // of 1 and 3 give 0.5, which rounds to 0, and 1.5, which rounds to 2.
  const Case cases[] = {
      {400, 300, 40, 50, 320, 200},
      {321, 201, 0, 0, 320, 200},  // halves round to even
      {323, 203, 2, 2, 320, 200},
      {300, 150, 0, 0, 300, 150},  // smaller base: the view is bounded to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    vpage = ALLOCATEPAGE(c.w, c.h);
    Frame* base = vpages[vpage];
    int page = COMPATPAGE();
    Frame* view = vpages[page];
    EXPECT_EQ(view->isview, 1u);
    EXPECT_EQ(view->base, base);
    EXPECT_EQ(view->w, c.vw);
    EXPECT_EQ(view->h, c.vh);
    // The view has no pixels of its own; it points into the base page's rows, so drawing on one
    // changes the other.
    EXPECT_EQ(view->image, base->image + c.y * base->pitch + c.x);
    EXPECT_EQ(view->refcount, 1);
    FREEPAGE(page);
    FREEPAGE(vpage);
  }
}

TEST_F(AllmodexTest, DuplicateCopyAndClear) {
  vpages[1]->image[5] = 77;
  int dup = DUPLICATEPAGE(1);
  EXPECT_EQ(dup, 4);
  // fixeddepth keeps a duplicate at its own depth when the pages are switched between 8-bit and
  // 32-bit.
  EXPECT_EQ(vpages[dup]->fixeddepth, 1u);
  EXPECT_EQ(vpages[1]->fixeddepth, 0u);
  EXPECT_NE(vpages[dup]->image, vpages[1]->image);
  EXPECT_EQ(px(dup, 5, 0), 77);
  EXPECT_EQ(vpages[dup]->refcount, 1);

  // Copying includes colour 0 and is limited to the overlap.
  int small = ALLOCATEPAGE(4, 2);
  CLEARPAGE(small, 9);
  vpages[small]->image[0] = 0;
  CLEARPAGE(2);
  EXPECT_EQ(px(2, 100, 100), 5);  // the background UI colour
  COPYPAGE(small, 2);
  EXPECT_EQ(px(2, 0, 0), 0);
  EXPECT_EQ(px(2, 3, 1), 9);
  EXPECT_EQ(px(2, 4, 1), 5);
  EXPECT_EQ(px(2, 0, 2), 5);
  // Page 1 has its only coloured pixel at x = 5, outside the small page's four columns, so
  // everything that arrives here is colour 0 and the 9s are overwritten.
  COPYPAGE(1, small);
  EXPECT_EQ(px(small, 0, 0), 0);
  EXPECT_EQ(px(small, 3, 1), 0);
}

TEST_F(AllmodexTest, ResizePageKeepsPictureAtTopLeft) {
  vpages[1]->image[0] = 3;
  vpages[1]->image[319 + 199 * 320] = 4;
  // The extra reference keeps the old Frame alive, so the test can show that resizing puts a new
  // Frame into the table and doesn't alter the old one.
  Frame* holder = FRAME_REFERENCE(vpages[1]);
  LOCK_PAGE_SIZE(1, 330, 210);
  Frame* fr = vpages[1];
  EXPECT_NE(fr, holder);
  EXPECT_EQ(fr->w, 330);
  EXPECT_EQ(fr->noresize, 1u);
  EXPECT_EQ(px(1, 0, 0), 3);
  EXPECT_EQ(px(1, 319, 199), 4);
  // The added columns and rows get the background colour, 5.
  EXPECT_EQ(px(1, 320, 199), 5);
  EXPECT_EQ(px(1, 0, 200), 5);
  EXPECT_EQ(holder->w, 320);  // other holders keep the old Frame
  EXPECT_EQ(holder->refcount, 1);
  FRAME_UNLOAD(&holder);

  resolution = {100, 60};
  // Unlocking also brings the page to the current resolution at once, here down from 330x210 to
  // 100x60.
  UNLOCK_PAGE_SIZE(1);
  EXPECT_EQ(vpages[1]->w, 100);
  EXPECT_EQ(vpages[1]->noresize, 0u);

  int dup = DUPLICATEPAGE(1);
  RESIZEPAGE(dup, 50, 50);
  // The resized page is a new Frame without the duplicate's mark, so it no longer keeps its depth
  // through a switch.
  EXPECT_EQ(vpages[dup]->fixeddepth, 0u);

  // 32-bit pages stay 32-bit.
  int page32 = ALLOCATEPAGE(2, 2, 32);
  RESIZEPAGE(page32, 3, 3);
  ASSERT_NE(vpages[page32]->surface, nullptr);
  EXPECT_EQ(px32(page32, 2, 2), masterpal[5].col);
  EXPECT_EQ(px32(page32, 1, 1), masterpal[0].col);

  FREEPAGE(2);
  LogWatch log;
  RESIZEPAGE(2, 10, 10);
  EXPECT_TRUE(log.has("RESIZEPAGE: NULL page"));
  EXPECT_EQ(vpages[2], nullptr);
  // The new Frame is made before the old one is given up, so a size that FRAME_NEW refuses leaves
  // page 3 in place.
  RESIZEPAGE(3, 0, 10);  // refused size: the page stays
  EXPECT_TRUE(log.has("frame_new: bad size 0*10*1"));
  EXPECT_EQ(vpages[3]->w, 320);
}

TEST_F(AllmodexTest, SwitchingDepthConvertsPagesAndRebuildsViews) {
  vpages[0]->image[0] = 10;
  vpages[2]->image[1] = 20;
  int dup8 = DUPLICATEPAGE(2);  // stays 8-bit
  int view = COMPATPAGE();
  Frame* oldview = vpages[view];

  SWITCH_TO_32BIT_VPAGES();
  EXPECT_TRUE(VPAGES_ARE_32BIT());
  ASSERT_NE(vpages[0]->surface, nullptr);
  EXPECT_EQ(px32(0, 0, 0), masterpal[10].col);
  EXPECT_EQ(px32(2, 1, 0), masterpal[20].col);
  EXPECT_EQ(px32(2, 0, 0), masterpal[0].col);
  EXPECT_EQ(vpages[dup8]->surface, nullptr);
  EXPECT_EQ(vpages[dup8]->image[1], 20);
  // A view shares its base's pixels and the switch replaced those, so the view is built again
  // under the same page number. Frame pointers kept from before the switch are stale.
  Frame* newview = vpages[view];
  EXPECT_NE(newview, oldview);
  ASSERT_NE(newview->surface, nullptr);
  EXPECT_EQ(newview->base, vpages[vpage]);

  int dup32 = DUPLICATEPAGE(2);
  SWITCH_TO_32BIT_VPAGES();  // already 32-bit: nothing changes, not even the views
  EXPECT_EQ(vpages[view], newview);

  SWITCH_TO_8BIT_VPAGES();
  EXPECT_FALSE(VPAGES_ARE_32BIT());
  EXPECT_EQ(vpages[2]->surface, nullptr);
  // The 32-bit picture is dropped, not matched to the palette, so whatever should outlast the
  // switch has to be in a duplicate, as with dup32.
  EXPECT_EQ(px(2, 1, 0), 5);  // not converted back: the background colour
  EXPECT_EQ(px(0, 0, 0), 5);
  ASSERT_NE(vpages[dup32]->surface, nullptr);  // the duplicate keeps its picture
  EXPECT_EQ(px32(dup32, 1, 0), masterpal[20].col);
  EXPECT_EQ(vpages[view]->surface, nullptr);
  // Page and view are both 320x200, so the offset is zero and the two image pointers are equal.
  EXPECT_EQ(vpages[view]->image, vpages[vpage]->image);
  Frame* view8 = vpages[view];
  SWITCH_TO_8BIT_VPAGES();
  EXPECT_EQ(vpages[view], view8);
}

TEST_F(AllmodexTest, ToggleShowsTheNewDepth) {
  // The return value is the new state, true for 32-bit.
  EXPECT_TRUE(TOGGLE_32BIT_VPAGES());
  EXPECT_TRUE(VPAGES_ARE_32BIT());
  EXPECT_FALSE(TOGGLE_32BIT_VPAGES());
  EXPECT_FALSE(VPAGES_ARE_32BIT());
  EXPECT_EQ(overlays, (std::vector<std::pair<std::string, double>>{
                          {"Switched to 32-bit color", 1.2}, {"Switched to 8-bit color", 1.2}}));
}

TEST_F(AllmodexTest, DrawingOntoAPageByNumber) {
  Frame* dot = FRAME_NEW(1, 1);
  dot->image[0] = 42;
  FRAME_DRAW(dot, nullptr, 7, 3, true, 2);
  EXPECT_EQ(px(2, 7, 3), 42);
  FRAME_UNLOAD(&dot);
}

TEST_F(AllmodexTest, VisiblePageAndBitDepth) {
  // last_vispage wins only while it names an existing page. With no page shown yet, a freed page
  // or a number outside the table, the answer is vpage.
  vpage = 1;
  EXPECT_EQ(GETVISPAGE(), 1);
  last_vispage = 3;
  EXPECT_EQ(GETVISPAGE(), 3);
  FREEPAGE(3);
  EXPECT_EQ(GETVISPAGE(), 1);
  last_vispage = 99;
  EXPECT_EQ(GETVISPAGE(), 1);

  // The bits needed to tell n values apart: 16 values fit in 4 bits and 17 need 5. One value or
  // fewer needs none, and a negative count gives 0 too.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0},  {1, 0},   {2, 1},   {16, 4},
                                               {17, 5}, {256, 8}, {257, 9}, {-5, 0}};
  for (auto [n, bits] : cases) EXPECT_EQ(BITDEPTH_NEEDED(n), bits) << n;
}

}  // namespace

// ---------------------------------------------------------------------------
// The engine layer over a fake backend: start-up and shut-down, the graphics
// mutex, presenting pages and frame skipping.

#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "support/fakebackend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Every backend member and engine hook the rig watches, in call order
// (note_call); the polling thread notes too.
void note(const std::string& what) { note_call(what); }
std::vector<std::string> noted() { return noted_calls(); }
void clear_noted() { clear_noted_calls(); }

// What one gfx_present received, coloured into 32-bit pixels.
struct Presented {
  int32_t w = 0, h = 0;
  SurfaceFormat format = SF_8bit;
  bool had_palette = false;
  RGBPalette pal{};
  std::vector<uint32_t> pixels;  // row by row; 8-bit pixels through pal
  bool in_backend_call = false;  // as the error screen saw it
  bool mutex_held = false;       // another thread could not take gfxmutex
  uint32_t at(int x, int y) const { return pixels[y * w + x]; }
};
std::vector<Presented> presents;
bool variable_resolution = true;
void (*during_present)() = nullptr;  // run once from inside the next present

int32_t fake_supports_variable_resolution() { return variable_resolution ? -1 : 0; }

// The fake backend's gfx_present (which notes "gfx_present" itself).
int32_t fake_present(Surface* surf, RGBPalette* pal) {
  // The pixels are copied during the call because SETVISPAGE frees its scratch page before it
  // returns, so the surface can't be looked at later.
  Presented p;
  p.w = surf->width;
  p.h = surf->height;
  p.format = surf->format;
  p.had_palette = pal != nullptr;
  if (pal) p.pal = *pal;
  for (int y = 0; y < surf->height; y++) {
    for (int x = 0; x < surf->width; x++) {
      if (surf->format == SF_8bit) {
        uint8_t v = surf->pixels8[y * surf->pitch + x];
        p.pixels.push_back(pal ? pal->col[v].col : v);
      } else {
        p.pixels.push_back(surf->pixels32[y * surf->pitch + x].col);
      }
    }
  }
  p.in_backend_call = debug_hooks.in_backend_call();
  // The attempt is made from a second thread because the presenting thread owns the mutex itself,
  // and its own try_lock would prove nothing. The join keeps p alive until the thread has written
  // to it.
  std::thread([&p] {
    p.mutex_held = !gfxmutex.try_lock();
    if (!p.mutex_held) gfxmutex.unlock();
  }).join();
  // Stored before the callback runs, so presents is already up to date if the callback shows
  // another page.
  presents.push_back(std::move(p));
  if (auto run = during_present) {
    // Cleared first, so a present that happens inside the callback can't run it again.
    during_present = nullptr;
    run();
  }
  return 0;
}

FakeBackend fake;
bool fake_load() { return load_fake_backend(fake); }

// The simulated engine clock: it only moves when a test moves it.
double fake_now = 500.0;
double fake_clock() { return fake_now; }
// Sleeping only moves the simulated clock on, so a wait is over at once and the timing results
// don't depend on the machine.
void fake_sleep(int32_t ms) { fake_now += ms / 1000.0; }

// Engine hooks that note their calls.
bool input_debug = false;
bool recording_video = false;
bool scribble_overlays = false;  // the recordable overlays write 77 at (0, 0)
std::vector<int32_t> hook_pages;   // page numbers the drawing hooks were given
const RGBcolor* recorded_pal = nullptr;

void hook_sprite_init() { note("sprite cache init"); }
void hook_sprite_quit() { note("sprite cache quit"); }
void hook_unload_fonts() { note("unload fonts"); }
void hook_stop_input(const std::string& msg, int32_t errlvl) {
  note("stop recording input '" + msg + "' " + std::to_string(errlvl));
}
void hook_stop_video() { note("stop recording video"); }
bool hook_video_recording() { return recording_video; }
void hook_record_frame(Frame*, const RGBcolor* pal) {
  note("record frame");
  recorded_pal = pal;
}
void hook_snapshot(int32_t page) {
  note("snapshot check");
  hook_pages.push_back(page);
}
void hook_forget_screenshot() { note("forget screenshot settings"); }
void hook_recordable(int32_t page) {
  note("recordable overlays");
  hook_pages.push_back(page);
  // Writes through image, so it needs an 8-bit page. The value shows whether a hook drew on the
  // scratch page or on the game's own.
  if (scribble_overlays) vpages[page]->image[0] = 77;
}
void hook_overlays(int32_t page) {
  note("overlays");
  hook_pages.push_back(page);
}
void hook_screen_size() { note("screen size update"); }
Surface* hook_no_image(const std::string&, bool) { return nullptr; }
void hook_window_title() { note("restore window title"); }
int32_t hook_cursor() { return 0; }
// Runs on the engine's polling thread until pollthread_stop is set. Its two notes show when the
// thread began and ended beside the main thread's calls.
void hook_polling_thread() {
  note("polling thread started");
  while (!pollthread_stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  note("polling thread ended");
}
void hook_reset_polled() { note("reset polled mouse"); }
bool hook_input_debugging() { return input_debug; }
bool hook_native_text() {
  note("native text input");
  return false;
}
void hook_numpad_off() { note("numpad remapping off"); }
void hook_screen_slice(bool clear) { note(std::string("update screen slice ") + (clear ? "-1" : "0")); }

constexpr ModexHooks kRecordingHooks = {
    .SPRITE_CACHE_INIT = &hook_sprite_init,
    .SPRITE_CACHE_QUIT = &hook_sprite_quit,
    .unload_fonts = &hook_unload_fonts,
    .STOP_RECORDING_INPUT = &hook_stop_input,
    .STOP_RECORDING_VIDEO = &hook_stop_video,
    .video_recording = &hook_video_recording,
    .RECORD_FRAME = &hook_record_frame,
    .SNAPSHOT_CHECK = &hook_snapshot,
    .forget_screenshot_settings = &hook_forget_screenshot,
    .IMAGE_IMPORT_AS_SURFACE = &hook_no_image,
    .DRAW_ALLMODEX_RECORDABLE_OVERLAYS = &hook_recordable,
    .DRAW_ALLMODEX_OVERLAYS = &hook_overlays,
    .SCREEN_SIZE_UPDATE = &hook_screen_size,
    .restore_window_title = &hook_window_title,
    .GETCURSORVISIBILITY = &hook_cursor,
    .POLLINGTHREAD = &hook_polling_thread,
    .reset_polled_mouse = &hook_reset_polled,
    .input_debugging = &hook_input_debugging,
    .default_native_text_input = &hook_native_text,
    .disable_numpad_remapping = &hook_numpad_off,
    .UPDATESCREENSLICE = &hook_screen_slice,
};

// The fake backend as the program's "sdl2" entry, the recording hooks and the
// simulated clock; everything is put back when it goes.
class EngineRig {
 public:
  // The rig resets the recorders and switches too, because they are globals and several tests
  // build one rig for each case.
  EngineRig() {
    clear_noted();
    presents.clear();
    hook_pages.clear();
    variable_resolution = true;
    during_present = nullptr;
    input_debug = recording_video = scribble_overlays = false;
    recorded_pal = nullptr;
    fake_now = 500.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    fake = FakeBackend{};
    fake.present = &fake_present;
    fake.supports_variable_resolution = &fake_supports_variable_resolution;
    // A copy, so a test can replace a single hook for itself, as CombinedScreenPutsTheImageBelow
    // does.
    modex_hooks = kRecordingHooks;
    // Distinct colours, so a present shows which index each pixel had.
    std::memcpy(displaypal, masterpal, sizeof displaypal);
  }
  ~EngineRig() {
    // The engine is shut down first, while the fake backend and the noting hooks are still in
    // place for it to call. The members undo their own changes after this body.
    RESTOREMODE();
    reset_modex_state();
    reset_pacing_state();
  }
  // SETMODEX, then forgets what start-up noted.
  void start() {
    SETMODEX();
    clear_noted();
  }
  FakeBackendRig backends{&fake_load};

 private:
  DebugHooksGuard debug_guard_;
};

// The search goes on one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(AllmodexTest, StartUpAndShutDownInOrder) {
  EngineRig rig;
  // Makes start-up pass the input-debug option to the backend, which is the gfx_setoption entry in
  // the list below.
  input_debug = true;
  EXPECT_FALSE(modex_initialised);
  EXPECT_FALSE(debug_hooks.display_available());
  LogWatch startlog;
  SETMODEX();
  EXPECT_TRUE(modex_initialised);
  EXPECT_TRUE(screen_mode_active);
  EXPECT_EQ(noted(), (std::vector<std::string>{"sprite cache init", "gfx_init", "gfx_setoption -input-debug ''",
                                               "reset polled mouse", "io_init", "native text input"}));
  EXPECT_EQ(vpages.size(), 4u);
  EXPECT_EQ(macrofile, tmpdir + "macro" + std::to_string(GET_PROCESS_ID()) + ".twkkeys");
  // The "sdl2" entry needs no polling thread, so none may be started for it.
  EXPECT_FALSE(startlog.has("Starting IO polling thread"));
  EXPECT_TRUE(startlog.has("disable_native_text_input=0"));

  // The error route now sees the display and the quit request.
  EXPECT_TRUE(debug_hooks.display_available());
  EXPECT_FALSE(debug_hooks.in_backend_call());
  EXPECT_FALSE(debug_hooks.GETQUITFLAG());
  POST_TERMINATE_SIGNAL();
  EXPECT_TRUE(debug_hooks.GETQUITFLAG());

  // The file has to exist here for the check after shut-down to show that RESTOREMODE deleted it.
  write_file_bytes(macrofile, twkkeys_lump({}));  // the run's macro recording
  // Shut-down has to forget a skipped frame, since its page goes with the table and could no
  // longer be shown.
  skipped_frame.page = 2;
  clear_noted();
  LogWatch log;
  RESTOREMODE();
  // The backend is closed before the fonts and the sprite cache are released.
  EXPECT_EQ(noted(), (std::vector<std::string>{"forget screenshot settings", "gfx_close",
                                               "stop recording input '' 5", "stop recording video",
                                               "unload fonts", "sprite cache quit"}));
  EXPECT_FALSE(modex_initialised);
  EXPECT_TRUE(vpages.empty());
  EXPECT_EQ(skipped_frame.page, -1);
  EXPECT_FALSE(REAL_ISFILE(macrofile));
  std::string text = log.text();
  size_t closing = text.find("Closing gfx backend & allmodex...");
  ASSERT_NE(closing, std::string::npos);
  EXPECT_NE(text.find("...done", closing), std::string::npos);
  // The error route has to go back to its default hooks, because the display it would ask about is
  // closed.
  EXPECT_EQ(debug_hooks.display_available, default_debug_hooks.display_available);
  EXPECT_EQ(debug_hooks.in_backend_call, default_debug_hooks.in_backend_call);
  EXPECT_EQ(debug_hooks.GETQUITFLAG, default_debug_hooks.GETQUITFLAG);

  // A second shut-down does nothing and logs nothing.
  clear_noted();
  LogWatch again;
  RESTOREMODE();
  EXPECT_TRUE(noted().empty());
  EXPECT_EQ(again.text(), "");
}

TEST_F(AllmodexTest, RestoreModeBeforeSetModexDoesNothing) {
  EngineRig rig;
  LogWatch log;
  RESTOREMODE();
  EXPECT_TRUE(noted().empty());
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(vpages.size(), 4u);  // the fixture's pages are untouched
}

TEST_F(AllmodexTest, BackendWithoutVariableResolutionForces320x200) {
  EngineRig rig;
  variable_resolution = false;
  resolution = {640, 400};
  LogWatch log;
  SETMODEX();
  EXPECT_TRUE(log.has("Resolution changing not supported"));
  EXPECT_EQ(resolution.x, 320);
  EXPECT_EQ(resolution.y, 200);
  EXPECT_EQ(noted().back(), "screen size update");
}

TEST_F(AllmodexTest, SwitchingToAPollingBackendAndBack) {
  EngineRig rig;
  rig.backends.add("classic", &fake_load, true);  // a polling backend; turns numpad remapping off
  rig.start();
  LogWatch log;
  SWITCH_GFX("classic");
  EXPECT_EQ(gfx_backend_name, "classic");
  EXPECT_TRUE(log.has("switch_gfx classic"));
  EXPECT_TRUE(log.has("Starting IO polling thread"));
  std::vector<std::string> seen = noted();
  // Holds seen by reference, so it looks at the newest list after each reassignment, also after
  // the second switch.
  auto has = [&](const std::string& what) { return std::find(seen.begin(), seen.end(), what) != seen.end(); };
  // The thread may write its note after SWITCH_GFX has returned, so this waits for it, for 2000
  // steps of at least 1 ms.
  for (int i = 0; i < 2000 && !has("polling thread started"); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen = noted();
  }
  EXPECT_TRUE(has("polling thread started"));
  // What the switch did on the main thread, in order.
  seen.erase(std::find(seen.begin(), seen.end(), "polling thread started"));
  EXPECT_EQ(seen, (std::vector<std::string>{"forget screenshot settings", "gfx_close", "gfx_init",
                                            "reset polled mouse", "io_init", "native text input",
                                            "numpad remapping off", "restore window title",
                                            "io_setmousevisibility 0"}));

  clear_noted();
  SWITCH_GFX("sdl2");
  EXPECT_EQ(gfx_backend_name, "sdl2");
  seen = noted();
  ASSERT_GE(seen.size(), 2u);
  // The thread has ended before the classic backend is closed, and no new one starts.
  EXPECT_EQ(seen[0], "polling thread ended");
  EXPECT_EQ(seen[1], "forget screenshot settings");
  EXPECT_EQ(seen[2], "gfx_close");
  EXPECT_FALSE(has("numpad remapping off"));
  // The log covers both switches, so a count of one means that returning to "sdl2" started no
  // second thread.
  EXPECT_EQ(count_of(log.text(), "Starting IO polling thread"), 1u);
}

TEST_F(AllmodexTest, GfxEnterReentryIsReportedAndSkipped) {
  EngineRig rig;
  rig.start();
  LogWatch log;
  ASSERT_TRUE(GFX_ENTER());
  EXPECT_TRUE(in_gfx_mutex);
  EXPECT_TRUE(debug_hooks.in_backend_call());
  bool taken = true;
  // Asks from another thread, since the question is whether others are kept out while this one
  // holds the mutex.
  std::thread([&] {
    taken = gfxmutex.try_lock();
    if (taken) gfxmutex.unlock();
  }).join();
  EXPECT_FALSE(taken);

  // A nested section is refused at once rather than deadlocking; a frame shown
  // meanwhile is not presented, but everything else about it runs.
  EXPECT_FALSE(GFX_ENTER());
  size_t pages = vpages.size();
  skipped_frame.page = 3;
  SETVISPAGE(0, false);
  EXPECT_TRUE(presents.empty());
  // The first four slots are full, so the scratch page got a new number. Freeing it empties the
  // slot but doesn't shrink the table.
  EXPECT_EQ(vpages.size(), pages + 1);
  EXPECT_EQ(vpages.back(), nullptr);  // the scratch page was freed
  EXPECT_EQ(skipped_frame.page, -1);
  EXPECT_EQ(noted().back(), "screen size update");
  // One report is from the direct call above and one from the GFX_ENTER inside SETVISPAGE.
  EXPECT_EQ(count_of(log.text(), "! (BUG) GFX_ENTER reentered!"), 2u);
  EXPECT_TRUE(in_gfx_mutex);  // the outer section is still open

  // One exit is enough: the refused calls took nothing, so there is nothing of theirs to give
  // back.
  GFX_EXIT();
  EXPECT_FALSE(in_gfx_mutex);
  std::thread([&] {
    taken = gfxmutex.try_lock();
    if (taken) gfxmutex.unlock();
  }).join();
  EXPECT_TRUE(taken);
  SETVISPAGE(0, false);
  EXPECT_EQ(presents.size(), 1u);
}

TEST_F(AllmodexTest, FrameShownFromInsideABackendCallIsSkipped) {
  EngineRig rig;
  rig.start();
  LogWatch log;
  // As when a backend member raises an error whose screen shows a page.
  during_present = [] { SETVISPAGE(1, false); };
  SETVISPAGE(0, false);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_TRUE(presents[0].in_backend_call);
  EXPECT_TRUE(presents[0].mutex_held);
  EXPECT_TRUE(log.has("GFX_ENTER reentered!"));
  EXPECT_FALSE(in_gfx_mutex);
  // The outer call set last_vispage to 0 before it presented, and the nested call then set it to
  // 1. A present can therefore change this value before SETVISPAGE returns.
  EXPECT_EQ(last_vispage, 1);
}

TEST_F(AllmodexTest, EightBitPageIsShownWithTheDisplayPalette) {
  EngineRig rig;
  rig.start();
  // The index is the low byte of x + y, so a pixel's position tells which palette entry it should
  // show.
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) vpages[2]->image[y * 320 + x] = static_cast<uint8_t>(x + y);
  // Mid-fade: the display palette differs from the master palette.
  for (int i = 0; i < 256; i++) displaypal[i].col = 0x00010101u * static_cast<uint32_t>(255 - i);
  palette_dirty = true;
  size_t pages = vpages.size();
  SETVISPAGE(2, false);
  ASSERT_EQ(presents.size(), 1u);
  const Presented& p = presents[0];
  EXPECT_EQ(p.w, 320);
  EXPECT_EQ(p.h, 200);
  EXPECT_EQ(p.format, SF_8bit);
  ASSERT_TRUE(p.had_palette);
  for (int i = 0; i < 256; i++) ASSERT_EQ(p.pal.col[i].col, displaypal[i].col | 0xFF000000u) << i;
  EXPECT_EQ(p.at(0, 0), 0xFFFFFFFFu);
  // Index 10 + 5 = 15 has grey level 255 - 15 = 240. At the far corner 319 + 199 = 518 wraps to
  // index 6, grey level 249.
  EXPECT_EQ(p.at(10, 5), 0xFF000000u | 0x00010101u * (255 - 15));
  EXPECT_EQ(p.at(319, 199), 0xFF000000u | 0x00010101u * (255 - (518 & 255)));
  EXPECT_TRUE(p.mutex_held);
  EXPECT_FALSE(palette_dirty);
  EXPECT_EQ(last_vispage, 2);
  EXPECT_EQ(vpages.size(), pages + 1);
  EXPECT_EQ(vpages[4], nullptr);  // the scratch page was freed
}

TEST_F(AllmodexTest, ThirtyTwoBitPagesAndTheFadedScreen) {
  EngineRig rig;
  rig.start();
  SWITCH_TO_32BIT_VPAGES();
  Surface* s = vpages[1]->surface;
  // x can be above 255 and then spills into the red byte, while y stays below 200 and fits the
  // blue one, so each pixel has its own colour.
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) s->pixels32[y * s->pitch + x].col = 0xFF000000u | (x << 8) | y;
  SETVISPAGE(1, false);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(presents[0].format, SF_32bit);
  EXPECT_FALSE(presents[0].had_palette);
  EXPECT_EQ(presents[0].at(300, 150), 0xFF000000u | (300 << 8) | 150);

  // Faded out to a colour: only the colour is shown; the page keeps its picture.
  palette_is_normal = false;
  fade_color.col = 0xFF112233u;
  SETVISPAGE(1, false);
  ASSERT_EQ(presents.size(), 2u);
  EXPECT_EQ(presents[1].w, 320);
  for (uint32_t px : presents[1].pixels) ASSERT_EQ(px, 0xFF112233u);
  EXPECT_EQ(s->pixels32[150 * s->pitch + 300].col, 0xFF000000u | (300 << 8) | 150);
}

TEST_F(AllmodexTest, OverlaysDrawOnAPrivateCopy) {
  struct Case {
    bool recordoverlays;
    std::vector<std::string> order;
  };
  // recordoverlays moves the "overlays" step ahead of the snapshot and the recording, so those
  // overlays are captured as well. Otherwise they reach only the screen.
  const Case cases[] = {
      {false, {"recordable overlays", "snapshot check", "record frame", "overlays", "gfx_present"}},
      {true, {"recordable overlays", "overlays", "snapshot check", "record frame", "gfx_present"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordoverlays ? "recordoverlays" : "default");
    EngineRig rig;
    rig.start();
    recording_video = true;
    scribble_overlays = true;
    recordoverlays = c.recordoverlays;
    vpages[0]->image[0] = 9;
    SETVISPAGE(0, false);
    std::vector<std::string> seen = noted();
    seen.pop_back();  // screen size update
    EXPECT_EQ(seen, c.order);
    // The recordable overlays, the snapshot check and the overlays each got a page number: the
    // same scratch page, and not page 0, which was asked for.
    ASSERT_EQ(hook_pages.size(), 3u);
    EXPECT_NE(hook_pages[0], 0);
    EXPECT_EQ(hook_pages[1], hook_pages[0]);
    EXPECT_EQ(hook_pages[2], hook_pages[0]);
    // Compares addresses: the recorder is handed the display palette itself, so a recording
    // follows fades.
    EXPECT_EQ(recorded_pal, displaypal);
    ASSERT_EQ(presents.size(), 1u);
    // The scribble over the scratch page is what appears on screen, while the game's page keeps
    // its 9.
    EXPECT_EQ(presents[0].at(0, 0), masterpal[77].col);
    EXPECT_EQ(vpages[0]->image[0], 9);  // the game's page is untouched
  }
}

TEST_F(AllmodexTest, BackendWithoutVariableResolutionGetsTheTopLeft320x200) {
  EngineRig rig;
  rig.start();
  // Switched off only after start-up, which would otherwise have forced the resolution. This
  // reaches the later check in SETVISPAGE.
  variable_resolution = false;
  int32_t page = ALLOCATEPAGE(640, 400, 8);
  vpages[page]->image[0] = 12;
  vpages[page]->image[399 * 640 + 639] = 13;
  LogWatch log;
  SETVISPAGE(page, false);
  EXPECT_TRUE(log.has("setvispage: page was not 320x200 even though gfx backend forbade it"));
  // The page itself is cut down, not just the picture shown, which is why the second call below
  // has nothing to report.
  EXPECT_EQ(vpages[page]->w, 320);
  EXPECT_EQ(vpages[page]->h, 200);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(presents[0].w, 320);
  EXPECT_EQ(presents[0].h, 200);
  EXPECT_EQ(presents[0].at(0, 0), masterpal[12].col);

  // Now 320x200: shown without another report.
  LogWatch again;
  SETVISPAGE(page, false);
  EXPECT_FALSE(again.has("setvispage: page was not"));
}

// The present and the rest of SETVISPAGE are timed apart: a slow present is
// not also counted against the rest.
TEST_F(AllmodexTest, SlowPresentIsLoggedWithLogslow) {
  EngineRig rig;
  rig.start();
  logslow = true;
  // Only the present moves the clock, by 10 ms, so the time measured for the rest of SETVISPAGE is
  // zero.
  during_present = [] { fake_now += 0.010; };
  LogWatch log;
  SETVISPAGE(0, false);
  EXPECT_TRUE(log.has("SETVISPAGE(gfx_present) took 10ms"));
  EXPECT_FALSE(log.has("SETVISPAGE() took"));

  logslow = false;
  during_present = [] { fake_now += 0.010; };
  LogWatch quiet;
  SETVISPAGE(0, false);
  EXPECT_EQ(quiet.text(), "");
}

TEST_F(AllmodexTest, ShowingAFreedPageIsACallerError) {
  EngineRig rig;
  rig.start();
  FREEPAGE(2);
  LogWatch log;
  SETVISPAGE(2, false);
  EXPECT_TRUE(log.has("SETVISPAGE: NULL page 2"));
  EXPECT_TRUE(presents.empty());
}

// Frame limiting with the clock standing still after the first frame: which of
// eight consecutive skippable frames are shown ('x') or skipped ('.').
TEST_F(AllmodexTest, FrameSkippingPattern) {
  struct Case {
    const char* name;
    double requested;
    int32_t max;
    const char* pattern;
  };
  const Case cases[] = {
      {"game slower than maxfps", 18.2, 60, "xxxxxxxx"},
      {"exactly maxfps", 60, 60, "xxxxxxxx"},
      {"ratio 2 keeps every frame", 120, 60, "xxxxxxxx"},
      {"ratio 4", 240, 60, "x..xx..x"},
      {"speed control off", 1e6, 60, "x......."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new rig, because the limiter carries state from frame to frame and a shared
    // one would shift the next pattern.
    EngineRig rig;
    rig.start();
    requested_fps = c.requested;
    maxfps = c.max;
    std::string shown;
    for (int i = 0; i < 8; i++) {
      // A frame counts as shown if the backend received a present, whatever the engine's own
      // counters say.
      size_t before = presents.size();
      SETVISPAGE(0, true);
      shown += presents.size() > before ? 'x' : '.';
    }
    EXPECT_EQ(shown, c.pattern);
    // Skipped frames count as requested too; only presented ones count as drawn.
    EXPECT_EQ(fps_frames_requested, 8);
    EXPECT_EQ(fps_frames_drawn, static_cast<int32_t>(std::count(shown.begin(), shown.end(), 'x')));
  }
}

TEST_F(AllmodexTest, WithoutSpeedControlAboutMaxfpsFramesAreShown) {
  EngineRig rig;
  rig.start();
  speedcontrol = false;
  // One tick per simulated millisecond for just over a second.
  for (int i = 0; i < 1002; i++) {
    // A 55 ms tick would ask for about 18 frames a second, but with speed control off SETWAIT sets
    // requested_fps to 1e6 and the limiter has to thin the frames.
    SETWAIT(55);
    SETVISPAGE(0, true);
    fake_now += 0.001;
  }
  EXPECT_EQ(requested_fps, 1e6);
  // One call per simulated millisecond is 1000 a second. The loop runs for 1.002 seconds, long
  // enough for a full second to be measured.
  EXPECT_NEAR(fps_requested_rate, 1000, 5);
  EXPECT_GE(fps_drawn_rate, 55);
  EXPECT_LE(fps_drawn_rate, 61);
}

TEST_F(AllmodexTest, SkippedFrameCanBeShownOnce) {
  EngineRig rig;
  rig.start();
  requested_fps = 1e6;
  SETVISPAGE(0, true);  // shown
  // The clock hasn't moved since the first frame, so the limiter holds this one back, yet
  // last_vispage is updated all the same.
  SETVISPAGE(3, true);  // skipped
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(skipped_frame.page, 3);
  EXPECT_EQ(last_vispage, 3);
  // Drawn after the skip and still shown by SHOW: only the page number is remembered, not a copy
  // of the picture.
  vpages[3]->image[0] = 21;
  skipped_frame.SHOW();
  ASSERT_EQ(presents.size(), 2u);
  EXPECT_EQ(presents[1].at(0, 0), masterpal[21].col);
  EXPECT_EQ(skipped_frame.page, -1);
  // The first SHOW set the page to -1, so a second one has nothing left to present.
  skipped_frame.SHOW();
  EXPECT_EQ(presents.size(), 2u);
}

// Stands in for the image loader and ignores the file's contents. It also checks that
// COMBINED_SCREEN asks for a 32-bit surface.
Surface* image_100x300(const std::string&, bool always_32bit) {
  EXPECT_TRUE(always_32bit);
  Surface* s = nullptr;
  if (gfx_surfaceCreate(100, 300, SF_32bit, SU_Def, &s) != 0) return nullptr;
  // The rectangle names its last column and row, so 99 and 299 cover all of 100x300.
  SurfaceRect all = {0, 0, 99, 299};
  gfx_surfaceFill(0xFFABCDEFu, &all, s);
  return s;
}

TEST_F(AllmodexTest, CombinedScreenPutsTheImageBelow) {
  EngineRig rig;
  modex_hooks.IMAGE_IMPORT_AS_SURFACE = &image_100x300;
  FRAME_CLEAR(vpages[0], 7);
  // The contents are never decoded, but the file has to exist: a missing one gives null, as
  // checked below.
  write_file_bytes("under.png", "picture");
  Frame* both = COMBINED_SCREEN(vpages[0], masterpal, "under.png");
  ASSERT_NE(both, nullptr);
  ASSERT_NE(both->surface, nullptr);
  // The wider of 320 and 100, by 200 + 300 = 500 rows. The image starts at row 200, and the space
  // to its right has the background colour.
  EXPECT_EQ(both->w, 320);
  EXPECT_EQ(both->h, 500);
  auto at = [&](int x, int y) { return both->surface->pixels32[y * both->surface->pitch + x].col; };
  EXPECT_EQ(at(319, 199), masterpal[7].col);
  EXPECT_EQ(at(0, 200), 0xFFABCDEFu);
  EXPECT_EQ(at(99, 499), 0xFFABCDEFu);
  EXPECT_EQ(at(100, 200), masterpal[5].col);  // the background UI colour
  EXPECT_EQ(at(319, 499), masterpal[5].col);
  FRAME_UNLOAD(&both);

  LogWatch log;
  EXPECT_EQ(COMBINED_SCREEN(vpages[0], masterpal, "missing.png"), nullptr);
  EXPECT_TRUE(log.has("combined_screen: couldn't read file"));
}

TEST_F(AllmodexTest, HexPtr) {
  // Upper-case digits with no prefix and no leading zeros; null is a plain 0.
  EXPECT_EQ(HEXPTR(nullptr), "0");
  EXPECT_EQ(HEXPTR(reinterpret_cast<void*>(0xABCu)), "ABC");
  EXPECT_EQ(HEXPTR(reinterpret_cast<void*>(0x1F00u)), "1F00");
}

}  // namespace
