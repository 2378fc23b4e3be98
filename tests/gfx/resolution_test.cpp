// Resolution, user resizing, zoom and the window queries, over a fake backend
// whose answers each test sets and which notes what it is asked.
#include "gfx/allmodex.h"

#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "os/os_posix.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The fake backend's answers.
bool variable_res = true;
// Matters only when enable is nonzero: fake_set_resizable answers 0 to a disable request whatever
// this holds.
bool agree_resizable = true;
bool pending_resize = false;
XYPair resize_to = {0, 0};
// The tests lower structsize to hide fields: at 3 the full-screen flag counts as unknown, at 7 the
// window size does.
WindowState window = {8, -1, 0, 0, 0, -1, {640, 400}, 2};
bool have_windowstate = true;
std::set<std::string> known_options;
float margin = 0;
// Starts at -1, which lies outside the 0 to 0.1 the tests expect, so a call that never arrives
// can't pass for a margin of 0.
float margin_set = -1;
bool margin_supported = false;

// What it was asked, in order.
std::vector<std::string> asked;
std::vector<XYPair> presented;
std::vector<std::string> titles;
std::vector<std::pair<std::string, double>> overlays;
std::vector<bool> slice_updates;

// Comparing sizes as text checks both sides at once and makes a failure readable, such as
// "400x300" against "320x200".
std::string size_text(XYPair s) { return std::to_string(s.x) + "x" + std::to_string(s.y); }

int32_t fake_variable_res() { return variable_res ? -1 : 0; }
// Delivers a resize once: the flag is cleared as the size is handed over, so the next poll answers
// 0 and leaves *size alone. Tests also read pending_resize afterwards to learn whether the resize
// was fetched.
int32_t fake_get_resize(XYPair* size) {
  if (!pending_resize) return 0;
  pending_resize = false;
  *size = resize_to;
  return -1;
}
int32_t fake_set_resizable(int32_t enable, int32_t w, int32_t h) {
  // Noted before the answer is worked out, so refused requests appear in the list too.
  asked.push_back("set_resizable " + std::to_string(enable) + " " + std::to_string(w) + " " +
                  std::to_string(h));
  return enable && agree_resizable ? -1 : 0;
}
WindowState* fake_windowstate() { return have_windowstate ? &window : nullptr; }
void fake_set_window_size(XYPair size, int32_t zoom) {
  asked.push_back("set_window_size " + size_text(size) + " x" + std::to_string(zoom));
}
// Answers 1 only for names in known_options, but notes each attempt first. A fallback therefore
// shows as two entries, such as "zoomonly 2" followed by "zoom 2".
int32_t fake_setoption(const char* name, const char* value) {
  asked.push_back(std::string(name) + " " + value);
  return known_options.count(name) ? 1 : 0;
}
float fake_get_margin() { return margin; }
void fake_set_margin(float m) { margin_set = m; }
int32_t fake_supports_margin() { return margin_supported ? -1 : 0; }
// Differs from the 1280x1024 of os_screen_1280, so the size a caller gets tells which source
// supplied it.
void fake_backend_screen(int32_t* w, int32_t* h) {
  *w = 1920;
  *h = 1080;
}
void fake_title(const char* title) { titles.push_back(title); }
int32_t fake_present(Surface* surf, RGBPalette*) {
  presented.push_back({surf->width, surf->height});
  return 0;
}
void record_overlay(const std::string& text, double seconds) { overlays.emplace_back(text, seconds); }
void record_slice_update(bool clear) { slice_updates.push_back(clear); }

bool os_screen_1280(int32_t& w, int32_t& h) {
  w = 1280;
  h = 1024;
  return true;
}
bool os_no_screen(int32_t&, int32_t&) { return false; }

// The start-up pages at 320x200 over the fake backend.
class ResolutionTest : public testing::Test {
 protected:
  // The fakes are plain functions that share the variables above, so everything a test may have
  // changed is put back here before the pages are made.
  void SetUp() override {
    variable_res = agree_resizable = have_windowstate = true;
    pending_resize = margin_supported = false;
    window = {8, -1, 0, 0, 0, -1, {640, 400}, 2};
    known_options.clear();
    margin = 0;
    margin_set = -1;
    asked.clear();
    presented.clear();
    titles.clear();
    overlays.clear();
    slice_updates.clear();
    // Must come before the assignments below, which then replace the defaults with the fakes.
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    gfx_supports_variable_resolution = &fake_variable_res;
    gfx_get_resize = &fake_get_resize;
    gfx_set_resizable = &fake_set_resizable;
    gfx_getwindowstate = &fake_windowstate;
    gfx_setoption = &fake_setoption;
    gfx_get_safe_zone_margin = &fake_get_margin;
    gfx_set_safe_zone_margin = &fake_set_margin;
    gfx_supports_safe_zone_margin = &fake_supports_margin;
    gfx_get_screen_size = &fake_backend_screen;
    gfx_windowtitle = &fake_title;
    gfx_present = &fake_present;
    vpage_hooks.SHOW_OVERLAY_MESSAGE = &record_overlay;
    modex_hooks.UPDATESCREENSLICE = &record_slice_update;
    VPAGES_INIT();
  }
  // The pages go first, then the globals that outlive the fixture are reset. The clip's frame
  // pointer is cleared because it may name a page that has just been freed.
  void TearDown() override {
    VPAGES_QUIT();
    os_hooks = saved_os_hooks_;
    vpage = 0;
    last_vispage = -1;
    GET_CLIPRECT().frame = nullptr;
  }
  static XYPair size_of(int32_t page) { return {vpages[page]->w, vpages[page]->h}; }
  // Copied when the fixture is constructed, before the test body can replace a hook, so TearDown
  // can restore the earlier set.
  OsHooks saved_os_hooks_ = os_hooks;
};

// Takes width and height separately because the preprocessor splits macro arguments at commas
// inside braces. A braced pair passed as the first argument needs its own parentheses for the same
// reason.
#define EXPECT_SIZE(pair, w, h) EXPECT_EQ(size_text(pair), size_text(XYPair{w, h}))

TEST_F(ResolutionTest, SetResolutionResizesThePagesAndShowsVpage) {
  vpages[0]->image[0] = 7;
  LogWatch log;
  SET_RESOLUTION(640, 400);
  EXPECT_TRUE(log.has("set_resolution 640*400"));
  EXPECT_SIZE(GET_RESOLUTION(), 640, 400);
  for (int p = 0; p < 4; p++) EXPECT_SIZE(size_of(p), 640, 400);
  EXPECT_EQ(vpages[0]->image[0], 7);  // the old picture stays at the top left
  ASSERT_EQ(presented.size(), 1u);    // page vpage at once, in the new size
  EXPECT_SIZE(presented[0], 640, 400);
  ASSERT_FALSE(slice_updates.empty());
  EXPECT_FALSE(slice_updates[0]);

  // The game's request wins over a user resize still pending.
  pending_resize = true;
  // Unlike both the old and the requested size, so the result would show it if the pending resize
  // were applied.
  resize_to = {500, 300};
  SET_RESOLUTION(400, 250);
  EXPECT_SIZE(resolution, 400, 250);
  // The resize was fetched and then dropped; left pending, it would override the game's size at
  // the next poll.
  EXPECT_FALSE(pending_resize);
  EXPECT_TRUE(overlays.empty());
}

TEST_F(ResolutionTest, ResolutionLimits) {
  struct Case {
    const char* name;
    XYPair minimum, asked, result;
  };
  // Each side is raised to its own minimum, and to at least 1, then held to 16384. The area is
  // limited as well, by cutting the height: 16384 * 1024 is the same number of pixels as 4096 *
  // 4096, so 16384x16384 becomes 16384x1024 while 4096x4096 passes unchanged.
  const Case cases[] = {
      {"below the unlocked minimum", {320, 200}, {200, 100}, {320, 200}},
      {"one side below the minimum", {320, 200}, {400, 100}, {400, 200}},
      {"no minimum", {0, 0}, {200, 100}, {200, 100}},
      {"zero and negative sizes", {0, 0}, {0, -10}, {1, 1}},
      {"beyond the largest page", {0, 0}, {100000, 10}, {16384, 10}},
      {"more pixels than the largest page", {0, 0}, {16384, 16384}, {16384, 1024}},
      {"the largest area", {0, 0}, {4096, 4096}, {4096, 4096}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UNLOCK_RESOLUTION(c.minimum.x, c.minimum.y);
    ReportCapture reports;
    SET_RESOLUTION(c.asked.x, c.asked.y);
    EXPECT_SIZE(resolution, c.result.x, c.result.y);
    EXPECT_SIZE(size_of(1), c.result.x, c.result.y);
    // The streamed message is evaluated only when the check fails, so reports()[0] is not read
    // from an empty list.
    EXPECT_TRUE(reports.empty()) << reports.reports()[0].message;
    LOCK_RESOLUTION();
  }
}

TEST_F(ResolutionTest, WithoutVariableResolutionNothingChanges) {
  variable_res = false;
  LogWatch log;
  SET_RESOLUTION(640, 400);
  UNLOCK_RESOLUTION(400, 300);
  EXPECT_SIZE(resolution, 320, 200);
  EXPECT_SIZE(size_of(0), 320, 200);
  EXPECT_SIZE(min_resolution, 400, 300);  // kept for a backend that can resize
  EXPECT_FALSE(RESOLUTION_UNLOCKED());
  // Not even set_resizable is requested when the backend can't vary its resolution.
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(presented.empty());
  EXPECT_EQ(log.text(), "");
}

TEST_F(ResolutionTest, UnlockAndLock) {
  LogWatch log;
  UNLOCK_RESOLUTION(400, 300);
  EXPECT_TRUE(log.has("unlock_resolution(400,300)"));
  EXPECT_TRUE(RESOLUTION_UNLOCKED());
  EXPECT_SIZE(resolution, 400, 300);  // raised to the minimum
  EXPECT_SIZE(size_of(3), 400, 300);
  // Only the width is below the 400x300 minimum, so it is raised to 400 while the height of 350
  // stands.
  SET_RESOLUTION(350, 350);
  EXPECT_SIZE(resolution, 400, 350);

  LOCK_RESOLUTION();
  EXPECT_TRUE(log.has("lock_resolution()"));
  EXPECT_FALSE(RESOLUTION_UNLOCKED());
  EXPECT_SIZE(min_resolution, 0, 0);
  SET_RESOLUTION(200, 100);
  EXPECT_SIZE(resolution, 200, 100);
  // One request for the unlock and one for the lock: the SET_RESOLUTION calls between and after
  // them add none.
  EXPECT_EQ(asked, (std::vector<std::string>{"set_resizable -1 400 300", "set_resizable 0 0 0"}));

  // A backend that refuses: the minimum still applies.
  agree_resizable = false;
  // The resolution is 200x100 at this point, so reaching 330x210 shows that the minimum was
  // applied although the backend answered 0.
  UNLOCK_RESOLUTION(330, 210);
  EXPECT_FALSE(RESOLUTION_UNLOCKED());
  EXPECT_SIZE(resolution, 330, 210);
}

// The user drags the window to 400x250: unlocked pages follow, a locked page
// and the views on it stay, and a compatible page of vpage is rebuilt centred.
TEST_F(ResolutionTest, UserResizeAfterAShownFrame) {
  vpages[0]->image[0] = 7;
  const int32_t view = COMPATPAGE();
  LOCK_PAGE_SIZE(2, 320, 200);
  Frame* locked = vpages[2];
  // COMPATPAGE makes its view on the current vpage, so vpage points at the locked page just for
  // this call.
  vpage = 2;
  const int32_t locked_view = COMPATPAGE();
  vpage = 0;
  Frame* old_locked_view = vpages[locked_view];
  pending_resize = true;
  resize_to = {400, 250};

  SETVISPAGE(0, false);
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_SIZE(presented[0], 320, 200);  // shown before the resize is taken
  EXPECT_SIZE(resolution, 400, 250);
  EXPECT_SIZE(size_of(0), 400, 250);
  EXPECT_SIZE(size_of(1), 400, 250);
  EXPECT_SIZE(size_of(3), 400, 250);
  EXPECT_EQ(vpages[0]->image[0], 7);
  // Comparing pointers shows that the locked page and its view were not recreated, which equal
  // sizes alone would not prove.
  EXPECT_EQ(vpages[2], locked);
  EXPECT_EQ(vpages[locked_view], old_locked_view);

  Frame* v = vpages[view];
  EXPECT_TRUE(v->isview);
  EXPECT_EQ(v->base, vpages[0]);
  EXPECT_SIZE((XYPair{v->w, v->h}), 320, 200);
  // The 320x200 view is centred in 400x250: (250 - 200) / 2 = 25 rows down and (400 - 320) / 2 =
  // 40 pixels across, at one byte per pixel.
  EXPECT_EQ(v->image, vpages[0]->image + 25 * vpages[0]->pitch + 40);
  EXPECT_EQ(overlays, (std::vector<std::pair<std::string, double>>{{"400 x 250", 0.7}}));
  EXPECT_EQ(slice_updates, std::vector<bool>{false});

  // Nothing pending: nothing changes and nothing is shown.
  SETVISPAGE(0, false);
  // Without a resize the view keeps its address, so pointers to it stay valid from one shown frame
  // to the next.
  EXPECT_EQ(vpages[view], v);
  EXPECT_EQ(overlays.size(), 1u);
}

// A backend without variable resolution: after its start every unlocked page
// is 320x200 again, whatever the game had set.
TEST_F(ResolutionTest, BackendWithoutVariableResolutionAfterStart) {
  SET_RESOLUTION(640, 400);
  LOCK_PAGE_SIZE(3, 100, 100);
  // Switched off only after the pages have grown, as when a game moves to a less capable backend
  // while running.
  variable_res = false;
  AFTER_BACKEND_INIT();
  EXPECT_SIZE(resolution, 320, 200);
  for (int p = 0; p < 3; p++) EXPECT_SIZE(size_of(p), 320, 200);
  EXPECT_SIZE(size_of(3), 100, 100);
}

TEST_F(ResolutionTest, ScaleFactor) {
  struct Case {
    const char* name;
    int32_t scale;
    bool change_windowsize;
    int32_t structsize;
    XYPair window;
    bool has_set_window_size;
    std::set<std::string> options;  // those the backend knows
    std::vector<std::string> asked;
    XYPair resolution;  // afterwards, from 400x300
  };
  // With the window kept, the new size is the window divided by the zoom: 1280x1000 at 2 gives
  // 640x500. 640x400 at 3 gives about 213x133, which is raised to 320x200. The resolution stays
  // 400x300 in the set_window_size rows because the fake only notes the request and queues no
  // resize. When the window may grow, "zoom" is tried first; if it is unknown, width and height
  // are sent instead: 400 * 16 = 6400 and 300 * 16 = 4800.
  const Case cases[] = {
      {"window kept: 960x600 gives 320x200", 3, false, 8, {960, 600}, true, {},
       {"set_window_size 320x200 x3"}, {400, 300}},
      {"window kept: too small, asks for the minimum", 3, false, 8, {640, 400}, true, {},
       {"set_window_size 320x200 x3"}, {400, 300}},
      {"window kept: 1280x1000 at zoom 2", 2, false, 8, {1280, 1000}, true, {},
       {"set_window_size 640x500 x2"}, {400, 300}},
      {"window kept by zoomonly", 2, false, 8, {1280, 800}, false, {"zoomonly"},
       {"zoomonly 2"}, {400, 300}},
      {"window too small: the resolution drops and the window grows", 3, false, 8, {640, 400},
       false, {"zoom"}, {"zoom 3"}, {320, 200}},
      {"window size unknown", 2, false, 7, {640, 400}, true, {"zoom"},
       {"zoomonly 2", "zoom 2"}, {400, 300}},
      {"window grows, zoom 0 is 1", 0, true, 8, {640, 400}, true, {"zoom", "zoomonly"},
       {"zoom 1"}, {400, 300}},
      {"zoom 40 is 16, by width and height", 40, true, 8, {640, 400}, true, {},
       {"zoom 16", "width 6400", "height 4800"}, {400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the starting size, since one row leaves 320x200 behind. The list of requests is
    // cleared afterwards so that it holds just what SET_SCALE_FACTOR asks.
    SET_RESOLUTION(400, 300);
    asked.clear();
    window.structsize = c.structsize;
    window.windowsize = c.window;
    gfx_set_window_size = c.has_set_window_size ? &fake_set_window_size : nullptr;
    known_options = c.options;
    SET_SCALE_FACTOR(c.scale, c.change_windowsize);
    // Comparing whole lists checks the order too, and fails on an extra request as well as on a
    // lacking one.
    EXPECT_EQ(asked, c.asked);
    EXPECT_SIZE(resolution, c.resolution.x, c.resolution.y);
  }
}

TEST_F(ResolutionTest, ScaleFactorLogLines) {
  gfx_set_window_size = nullptr;
  window.windowsize = {640, 400};
  LogWatch log;
  SET_SCALE_FACTOR(3, false);
  EXPECT_TRUE(log.has("Setting graphics scaling to x3 change_windowsize=0"));
  EXPECT_TRUE(log.has(" ...current window size 640,400"));
  EXPECT_TRUE(log.has(" ...too small, increasing res"));
  EXPECT_TRUE(log.has("set_resolution 320*200"));
  SET_SCALE_FACTOR(2, true);
  // A true flag is logged as -1, not 1.
  EXPECT_TRUE(log.has("Setting graphics scaling to x2 change_windowsize=-1"));
}

TEST_F(ResolutionTest, SafeZoneMargin) {
  // The percentage is cut off, not rounded: 0.057 is 5.7 percent and gives 5. Results are held to
  // 0..10, so 0.5 gives 10, and a NaN gives 0.
  const std::pair<float, int32_t> gets[] = {
      {0.057f, 5}, {0.5f, 10}, {0.0f, 0}, {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (auto [m, percent] : gets) {
    margin = m;
    EXPECT_EQ(GET_SAFE_ZONE_MARGIN(), percent) << m;
  }
  // The same 0..10 range applies on the way in, before the division by 100: 15 becomes 10 and then
  // 0.1, and -3 becomes 0.
  const std::pair<int32_t, float> sets[] = {{5, 0.05f}, {15, 0.1f}, {-3, 0.0f}};
  for (auto [percent, m] : sets) {
    SET_SAFE_ZONE_MARGIN(percent);
    EXPECT_EQ(margin_set, m) << percent;
  }
  EXPECT_FALSE(SUPPORTS_SAFE_ZONE_MARGIN());
  margin_supported = true;
  EXPECT_TRUE(SUPPORTS_SAFE_ZONE_MARGIN());
}

TEST_F(ResolutionTest, FullScreenStateOnlyWhenTheBackendCanTell) {
  struct Case {
    bool have;
    int32_t structsize, fullscreen;
    bool known, result;
  };
  // A structsize of 4 is the smallest here for which the full-screen flag is believed; at 3 the
  // flag is ignored even though it is set.
  const Case cases[] = {
      {true, 3, -1, false, false}, {true, 4, -1, true, true}, {true, 8, 0, true, false},
      {false, 8, -1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "structsize " << c.structsize << (c.have ? "" : ", no state"));
    have_windowstate = c.have;
    window.structsize = c.structsize;
    window.fullscreen = c.fullscreen;
    // Both starting values are tried because an unknown state must leave the argument untouched;
    // with one value, a stray write of that same value would go unnoticed.
    for (bool before : {false, true}) {
      bool fullscreen = before;
      EXPECT_EQ(TRY_CHECK_FULLSCREEN(fullscreen), c.known);
      EXPECT_EQ(fullscreen, c.known ? c.result : before);
    }
  }
  EXPECT_TRUE(SUPPORTS_FULLSCREEN_WELL());
  EXPECT_TRUE(RUNNING_ON_DESKTOP());
  EXPECT_FALSE(RUNNING_ON_CONSOLE() || RUNNING_ON_MOBILE() || RUNNING_ON_OUYA());
}

TEST_F(ResolutionTest, ScreenSizeFallsBackToTheBackend) {
  os_hooks.screen_size = &os_screen_1280;
  os_hooks.usable_area = nullptr;
  int32_t w = 0, h = 0;
  LogWatch log;
  GET_SCREEN_SIZE(w, h);
  EXPECT_SIZE((XYPair{w, h}), 1280, 1024);
  // Has to be checked before the second call, because the same log watch covers both and the
  // fallback line appears there.
  EXPECT_FALSE(log.has("Falling back"));
  EXPECT_TRUE(log.has("Desktop resolution: 1280*1024"));

  os_hooks.screen_size = &os_no_screen;
  GET_SCREEN_SIZE(w, h);
  EXPECT_SIZE((XYPair{w, h}), 1920, 1080);
  EXPECT_TRUE(log.has("Falling back to gfx_get_screen_size"));
  EXPECT_TRUE(log.has("Desktop resolution: 1920*1080"));
}

TEST_F(ResolutionTest, WindowTitles) {
  SETWINDOWTITLE("My Game");
  SETTEMPORARYWINDOWTITLE("My Game (ScrlLock to free mouse)");
  // The temporary title reaches the backend but doesn't replace the remembered one, which is what
  // restore_window_title sends again.
  EXPECT_EQ(remembered_title, "My Game");
  modex_hooks.restore_window_title();  // what a backend switch does
  EXPECT_EQ(titles, (std::vector<std::string>{"My Game", "My Game (ScrlLock to free mouse)",
                                               "My Game"}));

  // From inside a graphics section: remembered, not shown.
  LogWatch log;
  // Holding the section makes the entry attempt inside SETWINDOWTITLE fail. That logs the reentry
  // and skips the backend call, so the count of titles stays at 3.
  ASSERT_TRUE(GFX_ENTER());
  SETWINDOWTITLE("Other");
  GFX_EXIT();
  EXPECT_TRUE(log.has("GFX_ENTER reentered!"));
  EXPECT_EQ(titles.size(), 3u);
  EXPECT_EQ(remembered_title, "Other");
}

}  // namespace
