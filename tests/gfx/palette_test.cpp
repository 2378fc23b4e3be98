// The master and display palettes and the three fades, over a fake backend that
// records every palette and page it is given, with a simulated clock.
#include "gfx/allmodex.h"

#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/quantize.h"
#include "gfx/surface.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Palette = std::array<RGBcolor, 256>;

// What the fake backend was given, in order.
std::vector<Palette> setpals;  // every gfx_setpal
bool setpal_mutex_held = false;
struct Shown {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;  // 8-bit pages coloured through the palette given
  uint32_t at(int x, int y) const { return pixels[y * w + x]; }
};
std::vector<Shown> presents;
int32_t recorded_frames = 0;
bool recording = false;

double fake_now = 100.0;
double fake_clock() { return fake_now; }
void fake_sleep(int32_t ms) { fake_now += ms / 1000.0; }

void fake_setpal(const RGBcolor* pal) {
  Palette p;
  std::memcpy(p.data(), pal, sizeof(RGBcolor) * 256);
  setpals.push_back(p);
  std::thread([] {
    setpal_mutex_held = !gfxmutex.try_lock();
    if (!setpal_mutex_held) gfxmutex.unlock();
  }).join();
}
int32_t fake_present(Surface* surf, RGBPalette* pal) {
  Shown s;
  s.w = surf->width;
  s.h = surf->height;
  for (int y = 0; y < surf->height; y++)
    for (int x = 0; x < surf->width; x++)
      s.pixels.push_back(surf->format == SF_8bit
                             ? (pal ? pal->col[surf->pixels8[y * surf->pitch + x]].col : 0u)
                             : surf->pixels32[y * surf->pitch + x].col);
  presents.push_back(std::move(s));
  return 0;
}
int32_t any_resolution() { return -1; }
bool is_recording() { return recording; }
void count_frame(Frame* fr, const RGBcolor* pal) {
  EXPECT_NE(fr, nullptr);
  EXPECT_EQ(pal, displaypal);
  recorded_frames++;
}

RGBcolor rgb(int r, int g, int b) {
  RGBcolor c;
  c.col = 0xFF000000u | (r << 16) | (g << 8) | b;
  return c;
}
Palette test_palette() {
  Palette p;
  for (int i = 0; i < 256; i++) p[i] = rgb(i, i * 2 & 255, i * 3 & 255);
  return p;
}

// Master and display palette = test_palette() (index i is (i, 2i, 3i) mod 256),
// the start-up pages, a backend that records, and the simulated clock.
class PaletteTest : public testing::Test {
 protected:
  void SetUp() override {
    setpals.clear();
    presents.clear();
    recorded_frames = 0;
    recording = false;
    fake_now = 100.0;
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    gfx_setpal = &fake_setpal;
    gfx_present = &fake_present;
    gfx_supports_variable_resolution = &any_resolution;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    modex_hooks.video_recording = &is_recording;
    modex_hooks.RECORD_FRAME = &count_frame;
    VPAGES_INIT();
    Palette pal = test_palette();
    SETPAL(pal.data());
    palette_dirty = false;
  }
  void TearDown() override {
    VPAGES_QUIT();
    vpage = 0;
    vpages_bitdepth = 8;
    last_vispage = -1;
    std::memset(masterpal, 0, sizeof masterpal);
    MASTERPAL_CHANGED();
    GET_CLIPRECT().frame = nullptr;
  }
  // Page 1 in 32-bit: every pixel (200, 100, 50) except (0, 0), which is (10, 20, 30).
  static void paint_32bit_page() {
    SWITCH_TO_32BIT_VPAGES();
    Surface* s = vpages[1]->surface;
    gfx_surfaceFill(rgb(200, 100, 50).col, nullptr, s);
    s->pixels32[0] = rgb(10, 20, 30);
    last_vispage = 1;
  }
  static uint32_t px32(int page, int x, int y) {
    Surface* s = vpages[page]->surface;
    return s->pixels32[y * s->pitch + x].col;
  }
  static bool only_startup_pages() {
    for (size_t i = 4; i < vpages.size(); i++)
      if (vpages[i]) return false;
    return true;
  }
  static bool all_pixels(const Shown& s, uint32_t col) {
    for (uint32_t p : s.pixels)
      if (p != col) return false;
    return true;
  }
};

TEST_F(PaletteTest, SetpalMakesBothPalettesAndTheScreenNormal) {
  RGBcolor grey = rgb(9, 9, 9);
  SETPAL_TO_COLOR(grey);
  Palette pal = test_palette();
  for (RGBcolor& c : pal) c.col ^= 0x00FFFFFFu;  // inverted, and 255 - i is unique
  SETPAL(pal.data());
  EXPECT_EQ(std::memcmp(masterpal, pal.data(), sizeof masterpal), 0);
  EXPECT_EQ(std::memcmp(displaypal, pal.data(), sizeof displaypal), 0);
  EXPECT_TRUE(palette_dirty);
  EXPECT_TRUE(palette_is_normal);
  // The colour search structures follow the new palette.
  EXPECT_EQ(NEARCOLOR_FAST(pal[77]), 77);
  EXPECT_TRUE(setpals.empty());  // sent with the next present, not now

  // The display palette itself may be passed.
  displaypal[5] = rgb(1, 2, 3);
  SETPAL(displaypal);
  EXPECT_EQ(masterpal[5].col, rgb(1, 2, 3).col);
  EXPECT_EQ(masterpal[6].col, pal[6].col);
}

TEST_F(PaletteTest, SetpalToColorIsASolidScreenWithoutAFade) {
  RGBcolor col;
  col.col = 0x00123456u;  // alpha 0
  SETPAL_TO_COLOR(col);
  EXPECT_EQ(col.a, 255);  // the caller's variable
  EXPECT_EQ(fade_color.col, 0xFF123456u);
  EXPECT_FALSE(palette_is_normal);
  EXPECT_TRUE(palette_dirty);
  for (const RGBcolor& c : displaypal) ASSERT_EQ(c.col, 0xFF123456u);
  EXPECT_EQ(masterpal[7].col, test_palette()[7].col);  // drawing is unaffected
  EXPECT_TRUE(setpals.empty());

  // 32-bit pages show fade_color in place of the picture; displaypal stays.
  SETPAL(test_palette().data());
  SWITCH_TO_32BIT_VPAGES();
  RGBcolor red = rgb(255, 0, 0);
  SETPAL_TO_COLOR(red);
  EXPECT_EQ(displaypal[7].col, test_palette()[7].col);
  SETVISPAGE(0, false);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_TRUE(all_pixels(presents[0], red.col));
}

TEST_F(PaletteTest, PalettePresentIsAFrameThatMayBeSkipped) {
  fps_time = fake_now;
  displaypal[3] = rgb(7, 8, 9);
  palette_dirty = true;
  int32_t count = setvispage_count;
  MAYBE_DO_GFX_SETPAL();
  ASSERT_EQ(setpals.size(), 1u);
  EXPECT_EQ(setpals[0][3].col, rgb(7, 8, 9).col);
  EXPECT_TRUE(setpal_mutex_held);
  EXPECT_FALSE(palette_dirty);
  EXPECT_EQ(setvispage_count, count + 1);
  EXPECT_EQ(fps_frames_drawn, 1);

  // Far more frames asked for than maxfps and the clock standing still: skipped,
  // and the palette is still owed to the backend.
  requested_fps = 1e6;
  last_shown_time = fake_now;
  MAYBE_DO_GFX_SETPAL();
  EXPECT_EQ(setpals.size(), 1u);
  EXPECT_TRUE(palette_dirty);
  EXPECT_EQ(fps_frames_requested, 2);
  EXPECT_EQ(fps_frames_drawn, 1);

  // Inside an open graphics section the call is refused, not deadlocked.
  requested_fps = 0;
  ASSERT_TRUE(GFX_ENTER());
  MAYBE_DO_GFX_SETPAL();
  GFX_EXIT();
  EXPECT_EQ(setpals.size(), 1u);
}

TEST_F(PaletteTest, MasterpalHasChangedComparesEveryByte) {
  Palette pal = test_palette();
  EXPECT_FALSE(MASTERPAL_HAS_CHANGED(pal.data()));
  pal[255].a = 254;  // only an alpha byte
  EXPECT_TRUE(MASTERPAL_HAS_CHANGED(pal.data()));
}

TEST_F(PaletteTest, FadeStepsAndCurve) {
  const std::pair<int32_t, int32_t> steps[] = {{500, 30}, {1000, 60}, {50, 3}, {25, 1},
                                               {26, 2},   {8, 1},     {0, 1},  {-100, 1}};
  for (auto [ms, n] : steps) EXPECT_EQ(fade_steps(ms), n) << ms << " ms";
  EXPECT_EQ(fade_weight(0, 30), 0.0);
  EXPECT_EQ(fade_weight(15, 30), 0.5);
  EXPECT_EQ(fade_weight(30, 30), 1.0);
  EXPECT_DOUBLE_EQ(fade_weight(1, 3), 8.0 / 27);
  EXPECT_DOUBLE_EQ(fade_weight(2, 3), 19.0 / 27);
}

// 500 ms to black: 30 steps, one palette each; the channels follow the curve,
// rounded halves to even, and the pages are never touched.
TEST_F(PaletteTest, EightBitFadeOutChangesOnlyTheDisplayPalette) {
  vpages[0]->image[0] = 85;
  const double start = fake_now;
  const int32_t ticks = tickcount;
  RGBcolor black = rgb(0, 0, 0);
  black.a = 0;
  FADETOCOLOR(black, 500);

  ASSERT_EQ(setpals.size(), 30u);
  EXPECT_EQ(tickcount - ticks, 30);
  EXPECT_TRUE(presents.empty());
  auto channels = [](const Palette& p, int i) {
    return std::array<int, 3>{p[i].r, p[i].g, p[i].b};
  };
  // Index 1 is (1, 2, 3), index 85 is (85, 170, 255).
  EXPECT_EQ(channels(setpals[0], 85), (std::array<int, 3>{83, 167, 250}));
  EXPECT_EQ(channels(setpals[0], 1), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(channels(setpals[14], 1), (std::array<int, 3>{0, 1, 2}));      // 0.5, 1, 1.5
  EXPECT_EQ(channels(setpals[14], 85), (std::array<int, 3>{42, 85, 128}));  // 42.5 .. 127.5
  EXPECT_EQ(channels(setpals[28], 85), (std::array<int, 3>{2, 3, 5}));
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(setpals[29][i].col, 0xFF000000u) << i;  // alpha kept from the start palette
    ASSERT_EQ(displaypal[i].col, 0xFF000000u) << i;
  }
  EXPECT_EQ(black.a, 255);
  EXPECT_EQ(fade_color.col, 0xFF000000u);
  EXPECT_FALSE(palette_is_normal);
  EXPECT_FALSE(MASTERPAL_HAS_CHANGED(test_palette().data()));
  EXPECT_EQ(vpages[0]->image[0], 85);

  // Ticks of 16.67 ms on the simulated clock, and no tick debt left behind.
  EXPECT_GT(fake_now - start, 29 * 0.01667);
  EXPECT_LT(fake_now - start, 31 * 0.01667);
  EXPECT_DOUBLE_EQ(waittime, fake_now);

  // A page drawn now is shown black, until the fade in.
  vpages[2]->image[0] = 200;
  SETVISPAGE(2, false);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_TRUE(all_pixels(presents[0], 0xFF000000u));

  setpals.clear();
  FADETOPAL(test_palette().data(), 500);
  ASSERT_EQ(setpals.size(), 30u);
  EXPECT_EQ(channels(setpals[14], 85), (std::array<int, 3>{42, 85, 128}));
  EXPECT_EQ(std::memcmp(setpals[29].data(), test_palette().data(), sizeof(Palette)), 0);
  EXPECT_TRUE(palette_is_normal);
  EXPECT_EQ(std::memcmp(displaypal, test_palette().data(), sizeof displaypal), 0);
  SETVISPAGE(2, false);
  EXPECT_EQ(presents.back().at(0, 0), test_palette()[200].col);
}

TEST_F(PaletteTest, ZeroLengthFadeIsOneStepToTheTarget) {
  const int32_t ticks = tickcount;
  RGBcolor white = rgb(255, 255, 255);
  FADETOCOLOR(white, 0);
  ASSERT_EQ(setpals.size(), 1u);
  for (const RGBcolor& c : setpals[0]) ASSERT_EQ(c.col, 0xFFFFFFFFu);
  EXPECT_EQ(tickcount - ticks, 1);
}

// Fading from red to black goes from the all-red display palette.
TEST_F(PaletteTest, EightBitFadeStartsFromTheShownPalette) {
  RGBcolor red = rgb(255, 0, 0);
  FADETOCOLOR(red, 0);
  setpals.clear();
  RGBcolor black = rgb(0, 0, 0);
  FADETOCOLOR(black, 50);
  ASSERT_EQ(setpals.size(), 3u);
  for (int i = 0; i < 256; i++) ASSERT_EQ(setpals[0][i].col, rgb(179, 0, 0).col) << i;
  EXPECT_EQ(setpals[2][0].col, 0xFF000000u);
}

// Before the first step a skipped frame is shown and an owed palette sent.
TEST_F(PaletteTest, FadeStartsFromWhatTheGameLastDrew) {
  vpages[3]->image[0] = 9;
  skipped_frame.page = 3;
  displaypal[9] = rgb(1, 1, 1);
  palette_dirty = true;
  recording = true;
  RGBcolor black = rgb(0, 0, 0);
  FADETOCOLOR(black, 500);
  ASSERT_GE(presents.size(), 1u);
  EXPECT_EQ(presents[0].at(0, 0), rgb(1, 1, 1).col);
  EXPECT_EQ(skipped_frame.page, -1);
  // The skipped frame was presented, so the palette went with it: 30 steps only.
  EXPECT_EQ(setpals.size(), 30u);
  // The shown frame and every third step went to the recorder.
  EXPECT_EQ(recorded_frames, 1 + 10);
}

// 50 ms = 3 steps; opacities 8/27, 19/27 and 1 give blend weights 75, 180 and
// 256 of 256. The page gets its own picture back at the end.
TEST_F(PaletteTest, ThirtyTwoBitFadeOutBlendsThePage) {
  paint_32bit_page();
  recording = true;
  RGBcolor red = rgb(255, 0, 0);
  FADETOCOLOR(red, 50);
  ASSERT_EQ(presents.size(), 3u);
  EXPECT_EQ(presents[0].at(5, 5), rgb(216, 70, 35).col);
  EXPECT_EQ(presents[1].at(5, 5), rgb(238, 29, 14).col);
  EXPECT_TRUE(all_pixels(presents[2], red.col));
  EXPECT_TRUE(setpals.empty());
  EXPECT_EQ(recorded_frames, 3 + 1);  // every shown frame, and the third step
  EXPECT_EQ(px32(1, 5, 5), rgb(200, 100, 50).col);
  EXPECT_EQ(px32(1, 0, 0), rgb(10, 20, 30).col);
  EXPECT_FALSE(palette_is_normal);
  EXPECT_TRUE(only_startup_pages());  // the copy of the picture is freed

  // Faded: every frame shows the solid colour until the fade in.
  SETVISPAGE(1, false);
  EXPECT_TRUE(all_pixels(presents.back(), red.col));

  presents.clear();
  FADETOPAL(test_palette().data(), 50);
  ASSERT_EQ(presents.size(), 3u);
  EXPECT_EQ(presents[0].at(5, 5), rgb(238, 29, 14).col);
  EXPECT_EQ(presents[1].at(5, 5), rgb(216, 70, 35).col);
  EXPECT_EQ(presents[2].at(5, 5), rgb(200, 100, 50).col);  // exactly the picture
  EXPECT_EQ(presents[2].at(0, 0), rgb(10, 20, 30).col);
  EXPECT_TRUE(palette_is_normal);
}

TEST_F(PaletteTest, ThirtyTwoBitFadeInOfANormalScreenShowsThePageUnblended) {
  paint_32bit_page();
  FADETOPAL(test_palette().data(), 50);
  ASSERT_EQ(presents.size(), 3u);
  for (const Shown& s : presents) {
    EXPECT_EQ(s.at(5, 5), rgb(200, 100, 50).col);
    EXPECT_EQ(s.at(0, 0), rgb(10, 20, 30).col);
  }
}

TEST_F(PaletteTest, ThirtyTwoBitFadeFromOneColourToAnother) {
  paint_32bit_page();
  RGBcolor black = rgb(0, 0, 0);
  FADETOCOLOR(black, 0);
  presents.clear();
  RGBcolor red = rgb(255, 0, 0);
  FADETOCOLOR(red, 50);
  ASSERT_EQ(presents.size(), 3u);
  EXPECT_TRUE(all_pixels(presents[0], rgb(74, 0, 0).col));  // from black, not the picture
  EXPECT_TRUE(all_pixels(presents[1], rgb(179, 0, 0).col));
  EXPECT_TRUE(all_pixels(presents[2], red.col));
  EXPECT_EQ(px32(1, 5, 5), rgb(200, 100, 50).col);
}

// Page 1 from (200, 100, 50) to page 2 (0, 0, 250) in 32-bit.
TEST_F(PaletteTest, CrossFadeBetweenPages) {
  paint_32bit_page();
  gfx_surfaceFill(rgb(0, 0, 250).col, nullptr, vpages[2]->surface);
  recording = true;
  FADETOPAGE(1, 2, 50);
  ASSERT_EQ(presents.size(), 3u);
  EXPECT_EQ(presents[0].at(5, 5), rgb(141, 70, 108).col);  // weight 75 of 256
  EXPECT_EQ(presents[1].at(5, 5), rgb(59, 29, 190).col);   // 180
  EXPECT_TRUE(all_pixels(presents[2], rgb(0, 0, 250).col));
  EXPECT_EQ(recorded_frames, 3 + 1);
  EXPECT_EQ(px32(vpage, 5, 5), rgb(0, 0, 250).col);  // topage is left on vpage
  EXPECT_EQ(px32(1, 5, 5), rgb(200, 100, 50).col);
  EXPECT_TRUE(only_startup_pages());  // the scratch page is freed
  EXPECT_DOUBLE_EQ(waittime, fake_now);
}

TEST_F(PaletteTest, ZeroLengthCrossFadeShowsTopageAtOnce) {
  vpages[2]->image[0] = 85;
  vpages[1]->image[0] = 1;
  vpage = 3;
  FADETOPAGE(1, 2, 0);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(presents[0].at(0, 0), test_palette()[85].col);
  EXPECT_EQ(vpages[3]->image[0], 85);
  EXPECT_TRUE(setpals.empty());  // 8-bit: the blend is in the pixels
}

// From a screen faded out on 8-bit pages: the background is the master index
// nearest to the fade colour, and the pages are shown in their own colours
// again (an all-fade-colour display palette would hide the whole cross-fade).
TEST_F(PaletteTest, EightBitCrossFadeFromAFadedScreenIsAFadeIn) {
  CLEARPAGE(2, 85);
  RGBcolor c = test_palette()[40];
  FADETOCOLOR(c, 0);
  FADETOPAGE(1, 2, 50);
  ASSERT_EQ(presents.size(), 3u);
  // Index 85 over index 40 at opacity 8/27: a colour between the two.
  RGBcolor first;
  first.col = presents[0].at(100, 100);
  EXPECT_GT(first.r, 40);
  EXPECT_LT(first.r, 85);
  EXPECT_TRUE(all_pixels(presents[2], test_palette()[85].col));
  EXPECT_TRUE(palette_is_normal);
  EXPECT_EQ(std::memcmp(displaypal, masterpal, sizeof displaypal), 0);
}

// The one-pass 32-bit step gives the pixels of restoring the picture and then
// TRANS_RECTANGLE over the whole page, for any opacity, on odd widths and on a
// view page (whose rows are further apart than its width).
TEST_F(PaletteTest, ThirtyTwoBitStepMatchesCopyThenTranslucentRectangle) {
  SWITCH_TO_32BIT_VPAGES();
  auto paint = [](int32_t page) {
    Surface* s = vpages[page]->surface;
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++)
        s->pixels32[y * s->pitch + x].col = 0x9E3779B9u * static_cast<uint32_t>(y * 1000 + x + 1);
  };
  const int32_t big = ALLOCATEPAGE(400, 300);
  paint(big);
  vpage = big;
  const int32_t view = COMPATPAGE();
  vpage = 0;
  const int32_t odd = ALLOCATEPAGE(7, 3);
  paint(odd);
  const double opacities[] = {0, 1e-9, 8.0 / 27, 0.5, 0.99999, 1, -0.5, 1.5, std::nan("")};
  const uint32_t colours[] = {0xFF000000u, 0x00FFFFFFu, 0x80C01F73u};
  for (int32_t page : {odd, view, 2}) {
    const int32_t picture = DUPLICATEPAGE(page);
    const int32_t expect = DUPLICATEPAGE(page);
    for (double f : opacities) {
      for (uint32_t c : colours) {
        for (bool from_fill : {false, true}) {
          SCOPED_TRACE(testing::Message() << "page " << page << " opacity " << f << " colour "
                                          << std::hex << c << (from_fill ? " from a fill" : ""));
          RGBcolor col, fill;
          col.col = c;
          fill.col = 0x12345678u;
          Frame* want = vpages[expect];
          if (from_fill)
            gfx_surfaceFill(fill.col, nullptr, want->surface);
          else
            COPYPAGE(picture, expect);
          TRANS_RECTANGLE(want, RectType{0, 0, want->w, want->h}, col, f);
          fade_page_32bit(page, picture, from_fill ? &fill : nullptr, col, f);
          Frame* got = vpages[page];
          int bad = 0;
          for (int y = 0; y < got->h; y++)
            for (int x = 0; x < got->w; x++)
              if (got->surface->pixels32[y * got->surface->pitch + x].col !=
                  want->surface->pixels32[y * want->surface->pitch + x].col)
                bad++;
          EXPECT_EQ(bad, 0);
        }
      }
    }
    FREEPAGE(expect);
    FREEPAGE(picture);
  }
}

// With a clip rectangle on the page only the clipped part is restored and
// blended, as the copy and the rectangle would do.
TEST_F(PaletteTest, ThirtyTwoBitStepKeepsToTheClip) {
  paint_32bit_page();
  const int32_t picture = DUPLICATEPAGE(1);
  gfx_surfaceFill(rgb(1, 2, 3).col, nullptr, vpages[1]->surface);
  SETCLIP(10, 10, 19, 19, vpages[1]);
  fade_page_32bit(1, picture, nullptr, rgb(255, 0, 0), 1.0);
  EXPECT_EQ(px32(1, 15, 15), rgb(255, 0, 0).col);
  EXPECT_EQ(px32(1, 5, 5), rgb(1, 2, 3).col);
  EXPECT_EQ(px32(1, 20, 15), rgb(1, 2, 3).col);
  FREEPAGE(picture);
}

}  // namespace
