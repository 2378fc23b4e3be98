/*
 * Checks the drawing primitives pixel by pixel on small frames, in three ways: against pictures
 * written as text, against slow reference walkers that follow each algorithm step by step, and
 * against a second drawing made another way. The helpers turn frames into strings or vectors and
 * back, so that a failed comparison shows the pixels. The clip rectangle is shared state bound to
 * one frame at a time, so a test that draws the same shape on two clipped frames sets the clip
 * again before each drawing. The fixture gives each test a known palette, known UI colours and
 * tick 0. Time limits in a few tests make sure that huge shapes are cut to the visible part before
 * they are walked.
 */
#include "gfx/drawing.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/surface.h"
#include "support/testutil.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Pixel pictures: one character per pixel, rows separated by '\n'. '.' is 0,
// '1'..'9' are 1..9, 'A'.. are 10...
char glyph(int v) {
  if (v == 0) return '.';
  if (v < 10) return static_cast<char>('0' + v);
  // 15 becomes 'F' and 35 becomes 'Z'. Larger values run on into other characters and finally
  // wrap, so the tests that draw in colours such as 100 or 200 compare pixels() vectors rather
  // than pictures.
  return static_cast<char>('A' + v - 10);
}
int unglyph(char ch) {
  if (ch == '.') return 0;
  // '0' is accepted as well as '.', so a picture may be written with a row "1200"; glyph() prints
  // that row back as "12..", which is the form an expected string needs.
  if (ch >= '0' && ch <= '9') return ch - '0';
  return ch - 'A' + 10;
}

// Steps from row to row by pitch and reads only the first w bytes of each, so padding at the end
// of a row never reaches the string. The newline goes between rows and not after the last one, so
// expected pictures must not end in one.
std::string pic(const Frame* fr) {
  std::string s;
  for (int y = 0; y < fr->h; y++) {
    if (y) s += '\n';
    for (int x = 0; x < fr->w; x++) s += glyph(fr->image[y * fr->pitch + x]);
  }
  return s;
}

// A Frame drawn from a picture.
Frame* from_pic(const std::string& rows) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = rows.find('\n', start);
    lines.push_back(rows.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // The first row sets the width for all of them, and the loop below indexes each row up to that
  // width. The rows of a picture must therefore be equally long, and a newline at the end would
  // add an empty last row.
  Frame* fr = FRAME_NEW(static_cast<int32_t>(lines[0].size()), static_cast<int32_t>(lines.size()));
  for (int y = 0; y < fr->h; y++)
    for (int x = 0; x < fr->w; x++)
      fr->image[y * fr->pitch + x] = static_cast<uint8_t>(unglyph(lines[y][x]));
  return fr;
}

Frame* blank(int w, int h) { return FRAME_NEW(w, h, 1, true); }
// A cleared 32-bit frame holds the colour masterpal[0].col in its pixels, not zero, so these
// frames are compared as colours through pixels32() and as_colours().
Frame* blank32(int w, int h) { return FRAME_NEW(w, h, 1, true, false, true); }

std::vector<uint8_t> pixels(const Frame* fr) {
  std::vector<uint8_t> v;
  for (int y = 0; y < fr->h; y++)
    for (int x = 0; x < fr->w; x++) v.push_back(fr->image[y * fr->pitch + x]);
  return v;
}
std::vector<uint32_t> pixels32(const Frame* fr) {
  std::vector<uint32_t> v;
  const Surface* s = fr->surface;
  // The surface has a pitch of its own, counted in pixels here because it indexes an array of
  // 32-bit colours; the frame's pitch is not used.
  for (int y = 0; y < fr->h; y++)
    for (int x = 0; x < fr->w; x++) v.push_back(s->pixels32[y * s->pitch + x].col);
  return v;
}

int count_nonzero(const Frame* fr) {
  int n = 0;
  for (uint8_t v : pixels(fr)) n += v != 0;
  return n;
}

// ---------------------------------------------------------------------------
// Reference forms: the algorithms written out step by step, unbounded (64-bit,
// no shortcuts), for comparing on shapes small enough to walk in full.

void ref_put(Frame* fr, int64_t x, int64_t y, int c) {
  // Tests the frame's edges only, not the clip. A reference form that has to respect the clip does
  // so itself before it calls this.
  if (x >= 0 && x < fr->w && y >= 0 && y < fr->h) fr->image[y * fr->pitch + x] = static_cast<uint8_t>(c);
}

void ref_drawline(Frame* fr, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int c, int dashcycle,
                  int dashlen) {
  const ClipState C = GET_CLIPRECT(fr);
  // Ordering the ends by y means y never decreases, so ydir is only 0 or 1 and a line gives the
  // same walk whichever end is named first, unless both ends are on the same row.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int64_t xdir = x2 > x1 ? 1 : x2 < x1 ? -1 : 0, ydir = y2 > y1 ? 1 : 0;
  int64_t dx = std::llabs(x2 - x1), dy = y2 - y1;
  int64_t steps, incr, decr;
  bool xmajor = dx > dy;
  if (xmajor) {
    steps = dx, incr = 2 * dy, decr = 2 * dx;
  } else {
    steps = dy, incr = 2 * dx, decr = 2 * dy;
  }
  // The error starts at minus half of decr and the minor coordinate moves when it passes zero.
  // From (0,0) to (7,3), incr is 6, decr 14 and err -7: it goes to -1, then 5, so y moves after
  // two pixels and err drops to -9. That gives the runs of two in the golden picture "shallow".
  // With both ends equal, steps is 0 and one pixel is drawn.
  int64_t err = -decr / 2, x = x1, y = y1;
  int dashpos = 0;
  for (int64_t i = 0; i <= steps; i++) {
    // The dash position advances only on pixels inside the clip, so a dash pattern starts at the
    // first visible pixel and not at the end of the line. An implementation that skips ahead to
    // the clip must therefore start its dash count at 0 there.
    if (C.left <= x && x <= C.right && C.top <= y && y <= C.bottom) {
      if (dashcycle == 0) {
        ref_put(fr, x, y, c);
      } else {
        // With cycle 4 and length 2, positions 0 and 1 are drawn and 2 and 3 are left out. A
        // length of at least the cycle gives a solid line, and a length of 0 draws nothing.
        if (dashpos < dashlen) ref_put(fr, x, y, c);
        if (++dashpos == dashcycle) dashpos = 0;
      }
    }
    err += incr;
    if (err > 0) {
      if (xmajor) y += ydir; else x += xdir;
      err -= decr;
    }
    if (xmajor) x += xdir; else y += ydir;
  }
}

// FUZZYRECT on plain coordinates (no codes).
void ref_fuzzyrect(Frame* fr, int64_t x, int64_t y, int64_t w, int64_t h, int c, int fuzz,
                   bool stationary, int zoom, int64_t offset) {
  static const int table[51] = {50, 46, 42, 38, 38, 40, 41, 39, 26, 38, 30, 36, 42, 31, 39, 38, 41,
                                26, 27, 28, 40, 35, 35, 31, 39, 50, 41, 30, 29, 28, 45, 37, 24, 43,
                                23, 42, 21, 28, 11, 16, 20, 22, 18, 17, 19, 32, 17, 16, 15, 14, 50};
  const ClipState C = GET_CLIPRECT(fr);
  int64_t f = std::clamp(fuzz, 1, 99), z = std::max(zoom, 1);
  int64_t startx = 0, starty = 0;
  // A negative size extends the other way and keeps the starting pixel: x 5 with width -3 becomes
  // x 3 with width 3, columns 3 to 5.
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  if (x + w - 1 > C.right) w = C.right - x + 1;
  if (y + h - 1 > C.bottom) h = C.bottom - y + 1;
  // The columns and rows cut off on the left and top are remembered in startx and starty, so the
  // pattern goes on from where it would have been instead of starting again at the clip edge. Cuts
  // on the right and bottom need no such record.
  if (x < C.left) startx = C.left - x, w -= startx, x = C.left;
  if (y < C.top) starty = C.top - y, h -= starty, y = C.top;
  if (w <= 0 || h <= 0) return;
  // Runs after the clipping, so x and y are the first visible pixel. Taking the phase from that
  // position ties the pattern to the frame, which lets separately drawn pieces join without a
  // seam.
  if (stationary) startx = x, starty = y;
  startx += offset;
  starty += offset;
  // f lies between 1 and 99, so the index is between 1 and 50 and entry 0 is not read. Factors
  // above 50 share the step of their mirror image: 70 uses entry 30.
  int64_t g = table[f <= 50 ? f : 100 - f];
  // rowstart is the running sum for the first cell, modulo 100, with that cell's f already added.
  // At the defaults f and g are both 50, so the top row starts at (50 + 50) % 100 = 0 and the next
  // row at 50, which shifts the dots by one pixel and makes the checkerboard.
  int64_t rowstart = ((startx / z + 1) * f + (starty / z + 1) * g) % 100;
  // A negative offset can leave these remainders negative, since % cuts towards zero. The first
  // cell is then longer than z, because left is z - startx, and the tested code has to reproduce
  // exactly that.
  startx %= z;
  starty %= z;
  for (int64_t yy = y; yy < y + h; yy++) {
    int64_t r = rowstart;
    // A sum smaller than f means that adding f carried past 100. Putting the 100 back makes the
    // test for r > 99 see the carry, and a carry is what marks a cell as drawn.
    if (r < f) r += 100;
    starty++;
    // Changes the value for the next row only, since r has already taken the one for this row. The
    // step g is applied once per row of cells, that is, every z pixel rows.
    if (starty == z) rowstart = (g + rowstart) % 100, starty = 0;
    bool draw = r > 99;
    if (draw) r -= 100;
    int64_t left = z - startx;
    for (int64_t xx = x; xx < x + w; xx++) {
      if (draw) ref_put(fr, xx, yy, c);
      if (left == 1) {
        left = z, r += f, draw = r > 99;
        if (draw) r -= 100;
      } else {
        left--;
      }
    }
  }
}

void ref_ellipse(Frame* fr, double x, double y, double radius, int c, int fillcol, double semiminor,
                 double angle) {
  const ClipState C = GET_CLIPRECT(fr);
  const double cx = x + 0.5, cy = y + 0.5, a = radius + 0.5;
  const double b = semiminor == 0 ? a : semiminor + 0.5;
  const double yfrac = std::fmod(cy, 1.0);
  const double s = std::sin(-angle), k = std::cos(angle);
  // A, B and C2 are the coefficients of the turned ellipse A*X^2 + 2*B*X*t + C2*t^2 = 1, with X
  // and t measured from the centre. For each row t is fixed, so the span of the row lies between
  // the two roots of a quadratic in X.
  const double A = s * s / (b * b) + k * k / (a * a), C2 = k * k / (b * b) + s * s / (a * a);
  const double B = k * s * (1 / (b * b) - 1 / (a * a));
  const int64_t n = static_cast<int64_t>(std::nearbyint(std::max(a, b) + 1));
  // Stands for a span with no pixels: the left end is far to the right and the right end far to
  // the left, so the loops over the row above find nothing until a row has met the ellipse.
  const int64_t none = 999999999;
  int64_t xl = none, xr = -none, pl = none, pr = -none;
  // n reaches one row beyond the larger half-axis. The extra row at the bottom is needed because
  // the outline of a row is partly drawn while the row below it is handled.
  for (int64_t yo = n; yo >= -n; yo--) {
    int64_t row = static_cast<int64_t>(std::floor(cy)) - yo;
    // Scans one row more than the clip on both sides. The first scanned row has no span above it
    // and comes out as pure outline, so it must lie above the visible part; the row below the clip
    // completes the last visible one.
    if (row < C.top - 1 || row > C.bottom + 1) continue;
    double t = yfrac - 0.5 + yo;
    double D = (2 * B * t) * (2 * B * t) - 4 * A * (C2 * t * t - 1);
    if (D >= 0) {
      // Rounds the left root up and the right root down, which keeps the pixels whose centres lie
      // inside. For radius 3 at (7,5) the half-axis is 3.5; three rows from the centre the roots
      // are 7 - 1.80 and 7 + 1.80, giving columns 6 to 8, the top row of the golden circle.
      xl = static_cast<int64_t>(-std::floor(-((-2 * B * t - std::sqrt(D)) / (2 * A) + cx - 0.5)));
      xr = static_cast<int64_t>(std::floor((std::sqrt(D) - 2 * B * t) / (2 * A) + cx - 0.5));
      // A thin, slanted ellipse can pass between two pixel centres in a row. Once a row above has
      // met the ellipse, such a row still gets one pixel, so the outline has no gap.
      if (xr < xl && pl != none) xr = xl;
    }
    // Where the span has become narrower than the one above, the pixels of the row above that
    // stick out have nothing below them and belong to the outline. They may have been filled
    // already, and this draws over them.
    for (int64_t i = pl; i <= xl - 1; i++) ref_put(fr, i, row - 1, c);
    for (int64_t i = xr + 1; i <= pr; i++) ref_put(fr, i, row - 1, c);
    bool jumped = false;
    for (int64_t i = xl; i <= xr; i++) {
      ref_put(fr, i, row, c);
      // The outline runs until it touches the span of the row above; from there to stop the pixels
      // are interior. In the golden circle, columns 5 to 9 below 6 to 8 give outline at 5, fill at
      // 6 to 8 and outline at 9. The jumped flag lets this happen once per row, without which the
      // loop could repeat for ever when stop is less than i.
      if (!jumped && i >= pl - 1) {
        jumped = true;
        int64_t stop = std::min(xr - 1, pr);
        for (int64_t j = i + 1; j <= stop; j++)
          if (fillcol != -1) ref_put(fr, j, row, fillcol);
        // When the row above ends to the left of this span, stop is less than i and the walk goes
        // back to it, so outline pixels bridge the sideways step between the two rows.
        i = stop;
      }
    }
    pl = xl;
    pr = xr;
    // Leaves an empty span at the last left edge. If the next row misses the ellipse, xl and xr
    // keep these values, and the second loop over the row above then draws that whole row as
    // outline, which closes the ring at the bottom.
    if (D >= 0) xr = xl - 1;
  }
}

void ref_drawants(Frame* fr, int64_t x, int64_t y, int64_t w, int64_t h, int c, int bg) {
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  int col = 0;
  auto colour = [&](int64_t i) {
    // In C++ the remainder of a negative sum is zero or negative: -5 % 3 is -2, which matches none
    // of the three cases, so the pixel is drawn in whatever col already holds. That is why col
    // lives outside the lambda and carries over from the side edges to the top and bottom ones.
    int64_t phase = (i + x + y + tickcount) % 3;
    if (phase == 0) return false;
    if (phase == 1) col = c;
    if (phase == 2) col = bg;
    return true;
  };
  // Runs at least once, so a box of zero height still draws its first pixel. The sides come first,
  // and a corner keeps the side's colour where the horizontal edge has phase 0 and draws nothing.
  // The right side uses the same phase as the left, since w does not enter the sum.
  for (int64_t i = 0; i <= std::max<int64_t>(h - 1, 0); i++) {
    if (!colour(i)) continue;
    ref_put(fr, x, y + i, col);
    if (w > 0) ref_put(fr, x + w - 1, y + i, col);
  }
  for (int64_t i = 0; i <= std::max<int64_t>(w - 1, 0); i++) {
    if (!colour(i)) continue;
    ref_put(fr, x + i, y, col);
    if (h > 0) ref_put(fr, x + i, y + h - 1, col);
  }
}

// Roles other than these three give 1, so a drawing that asks for a different role gets a colour
// other than 4, 6 or 9.
int32_t test_uilook(int32_t role) { return role == 0 ? 4 : role == 2 ? 6 : role == 13 ? 9 : 1; }

// Distinct colours in masterpal (index i is 0xFF000000 | i * 0x010307), the UI
// colours Background 4, Disabled 6 and Text 9, tick 0; everything put back
// afterwards.
class DrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_pal_, masterpal, sizeof saved_pal_);
    // From index 254 on the product needs more than 24 bits. The mask keeps the overflow out of
    // the alpha byte, and the wrapped colours still differ from the others: 254 becomes 0x0100F2,
    // while index 1 is 0x010307.
    for (uint32_t i = 0; i < 256; i++) masterpal[i].col = 0xFF000000u | (i * 0x010307u & 0xFFFFFFu);
    drawing_hooks.uilook = test_uilook;
    tickcount = 0;
  }
  void TearDown() override {
    std::memcpy(masterpal, saved_pal_, sizeof saved_pal_);
    MASTERPAL_CHANGED();
    tickcount = 0;
    // The clip is shared between tests, so this keeps one test's clip from staying bound to a
    // frame that the test has already unloaded.
    GET_CLIPRECT().frame = nullptr;
  }
  // The 32-bit picture an 8-bit one stands for.
  static std::vector<uint32_t> as_colours(const Frame* fr) {
    std::vector<uint32_t> v;
    for (uint8_t p : pixels(fr)) v.push_back(masterpal[p].col);
    return v;
  }

 private:
  RGBcolor saved_pal_[256];
};

// ---------------------------------------------------------------------------
// Pixels

TEST_F(DrawingTest, PutAndReadPixelCheckOnlyTheFrame) {
  Frame* fr = blank(4, 3);
  SETCLIP(1, 1, 1, 1, fr);
  PUTPIXEL(fr, 0, 0, 0x10F);  // low byte; outside the clip is fine
  // Both of these lie just beside the frame, where checking only the offset y * pitch + x would
  // not be enough: with a pitch of 4, (4,0) would hit the first pixel of row 1 and (-1,2) the last
  // one.
  PUTPIXEL(fr, 4, 0, 7);
  PUTPIXEL(fr, -1, 2, 7);
  EXPECT_EQ(pic(fr), "F...\n....\n....");
  EXPECT_EQ(READPIXEL(fr, 0, 0), 15);
  EXPECT_EQ(READPIXEL(fr, 3, 3), -1);
  EXPECT_EQ(READPIXEL(fr, -1, 0), -1);

  Frame* fr32 = blank32(2, 2);
  // On a 32-bit frame the value is stored as a whole colour and not looked up in the palette as an
  // index.
  PUTPIXEL(fr32, 1, 1, 0x12345678);
  EXPECT_EQ(READPIXEL(fr32, 1, 1), 0x12345678);
  EXPECT_EQ(static_cast<uint32_t>(READPIXEL(fr32, 0, 0)), masterpal[0].col);
  FRAME_UNLOAD(&fr32);
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, PixelPageFormsRespectTheClip) {
  VPAGES_INIT();
  Frame* page = vpages[1];
  SETCLIP(10, 10, 20, 20, page);
  PUTPIXEL(9, 10, 3, 1);
  PUTPIXEL(10, 10, 3, 1);
  EXPECT_EQ(READPIXEL(page, 9, 10), 0);
  EXPECT_EQ(READPIXEL(page, 10, 10), 3);
  EXPECT_EQ(READPIXEL(10, 10, 1), 3);
  // Column 21 is one past the right edge, which is inclusive. The page form answers -1 there
  // although the page has such a pixel, whereas the form taking a Frame reads (9,10) outside the
  // clip without trouble.
  EXPECT_EQ(READPIXEL(21, 10, 1), -1);
  PUTPIXEL(0, 0, 5, 2);  // another page: the clip is bound to it whole
  EXPECT_EQ(READPIXEL(0, 0, 2), 5);
  VPAGES_QUIT();
}

TEST_F(DrawingTest, PixelsOnFramesWithoutUsablePixelsAreReported) {
  Surface* s8 = nullptr;
  ASSERT_EQ(surfaceCreate_SW(3, 3, SF_8bit, SU_Def, &s8), 0);
  Frame* fr8 = FRAME_WITH_SURFACE(s8);
  // Gives up the test's own hold on the surface. The calls below still report that surface as not
  // 32-bit, so the frame has to keep it alive by itself.
  gfx_surfaceDestroy(&s8);
  Frame* none = FRAME_NEW(3, 3, 1, false, false, false, true);
  {
    LogWatch log;
    PUTPIXEL(fr8, 1, 1, 1);
    EXPECT_EQ(READPIXEL(fr8, 1, 1), -1);
    EXPECT_TRUE(log.has("PUTPIXEL: surf isn't 32bit")) << log.text();
    EXPECT_TRUE(log.has("READPIXEL: surf isn't 32bit"));
  }
  {
    LogWatch log;
    PUTPIXEL(none, 1, 1, 1);
    EXPECT_EQ(READPIXEL(none, 1, 1), -1);
    EXPECT_TRUE(log.has("PUTPIXEL: NULL image and surface")) << log.text();
    EXPECT_TRUE(log.has("READPIXEL: NULL image and surface"));
  }
  {
    LogWatch log;
    DRAWLINE(fr8, 0, 0, 2, 2, 1);
    EXPECT_TRUE(log.has("DRAWLINE: surf not 32bit")) << log.text();
    DRAWLINE(none, 0, 0, 2, 2, 1);
    EXPECT_TRUE(log.has("drawline: bad Frame"));
    FUZZYRECT(none, RectType{0, 0, 3, 3}, 1);
    EXPECT_TRUE(log.has("fuzzyrect: bad dest Frame"));
    TRANS_RECTANGLE(fr8, RectType{0, 0, 3, 3}, masterpal[1], 0.5);
    EXPECT_TRUE(log.has("TRANS_RECTANGLE: 8-bit Surface backed Frame not supported"));
    PAINTAT(fr8, 1, 1, 2);
    REPLACECOLOR(fr8, 0, 1);
    EXPECT_EQ(COUNTCOLOR(fr8, 0), 0);
    EXPECT_TRUE(log.has("PAINTAT:  NULL Frame.image"));
    EXPECT_TRUE(log.has("REPLACECOLOR:  NULL Frame.image"));
    EXPECT_TRUE(log.has("COUNTCOLOR:  NULL Frame.image"));
  }
  {
    // A whole shape on such a Frame is reported once, not once per pixel.
    LogWatch log;
    ELLIPSE(fr8, 1, 1, 5, 1, 2, 0, 0);
    std::string text = log.text();
    size_t first = text.find("PUTPIXEL: surf isn't 32bit");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("PUTPIXEL: surf isn't 32bit", first + 1), std::string::npos);
  }
  FRAME_UNLOAD(&none);
  FRAME_UNLOAD(&fr8);
}

// ---------------------------------------------------------------------------
// Lines

TEST_F(DrawingTest, LineGoldenCases) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, dashcycle, dashlen;
    const char* expect;
  };
  const Case cases[] = {
      {"one point", 3, 2, 3, 2, 0, 0, "........\n........\n...1....\n........"},
      {"shallow", 0, 0, 7, 3, 0, 0, "11......\n..11....\n....11..\n......11"},
      {"steep upwards is drawn downwards", 2, 3, 0, 0, 0, 0,
       "1.......\n.1......\n.1......\n..1....."},
      {"dashes 4/2", 0, 1, 9, 1, 4, 2, "........\n11..11..\n........\n........"},
      {"dashes start at the first visible pixel", -3, 1, 9, 1, 4, 2,
       "........\n11..11..\n........\n........"},
      {"entirely outside", -5, -1, 20, -1, 0, 0, "........\n........\n........\n........"},
      {"dash longer than cycle is solid", 0, 0, 5, 0, 2, 3,
       "111111..\n........\n........\n........"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame* fr = blank(8, 4);
    DRAWLINE(fr, c.x1, c.y1, c.x2, c.y2, 1, c.dashcycle, c.dashlen);
    EXPECT_EQ(pic(fr), c.expect);
    FRAME_UNLOAD(&fr);
  }
  // A dashed line of 10 pixels on a wide Frame: 0, 1, 4, 5, 8 and 9.
  Frame* fr = blank(12, 1);
  DRAWLINE(fr, 0, 0, 9, 0, 1, 4, 2);
  EXPECT_EQ(pic(fr), "11..11..11..");
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, LineReversedDrawsTheSamePixels) {
  Frame* a = blank(8, 8);
  Frame* b = blank(8, 8);
  DRAWLINE(a, 5, 5, 0, 0, 1);
  DRAWLINE(b, 0, 0, 5, 5, 1);
  EXPECT_EQ(pic(a), pic(b));
  EXPECT_EQ(count_nonzero(a), 6);
  FRAME_UNLOAD(&a);
  FRAME_UNLOAD(&b);
}

TEST_F(DrawingTest, LinesMatchTheUnclippedWalk) {
  std::mt19937 rng(1234);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 3000; trial++) {
    Frame* got = blank(16, 10);
    Frame* want = blank(16, 10);
    int x1 = rnd(-30, 45), y1 = rnd(-30, 40), x2 = rnd(-30, 45), y2 = rnd(-30, 40);
    // About a quarter of the lines are solid. In the others the length may be 0, which draws
    // nothing, or exceed the cycle, which draws a solid line.
    int cycle = rnd(0, 3) == 0 ? 0 : rnd(1, 7), len = rnd(0, 5);
    // The right edge may be l - 1 and the bottom edge t - 1, so some trials ask for an empty clip.
    int l = rnd(0, 15), t = rnd(0, 9), r = rnd(l - 1, 15), b = rnd(t - 1, 9);
    // Set separately for each frame just before it is drawn on, because binding the clip to one
    // frame takes it away from the other.
    SETCLIP(l, t, r, b, want);
    ref_drawline(want, x1, y1, x2, y2, 3, cycle, len);
    SETCLIP(l, t, r, b, got);
    DRAWLINE(got, x1, y1, x2, y2, 3, cycle, len);
    ASSERT_EQ(pic(got), pic(want)) << x1 << "," << y1 << " to " << x2 << "," << y2 << " dash "
                                   << cycle << "/" << len << " clip " << l << "," << t << ","
                                   << r << "," << b;
    FRAME_UNLOAD(&got);
    FRAME_UNLOAD(&want);
  }
}

TEST_F(DrawingTest, LongLinesWalkOnlyTheClip) {
  // Lines of millions of steps from far outside: the same pixels as the full walk.
  struct Case {
    int x1, y1, x2, y2, cycle, len;
  };
  const Case cases[] = {
      {-3000000, -1000003, 3000007, 1000011, 0, 0},
      {3000007, -1000003, -3000000, 1000011, 5, 2},
      {-7, -4000001, 9, 4000003, 3, 1},
      {-2500000, 4, 2600000, 6, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    Frame* got = blank(16, 10);
    Frame* want = blank(16, 10);
    ref_drawline(want, c.x1, c.y1, c.x2, c.y2, 2, c.cycle, c.len);
    DRAWLINE(got, c.x1, c.y1, c.x2, c.y2, 2, c.cycle, c.len);
    EXPECT_EQ(pic(got), pic(want));
    FRAME_UNLOAD(&got);
    FRAME_UNLOAD(&want);
  }
}

TEST_F(DrawingTest, LinesAcrossThe32BitRangeAreQuickAndExact) {
  Frame* fr = blank(16, 10);
  // The first lines below are four thousand million steps long, so the limit can only be met by
  // working out where a line enters the frame instead of walking to it. The coordinate differences
  // do not fit in 32 bits either.
  auto start = std::chrono::steady_clock::now();
  DRAWLINE(fr, -2000000000, 5, 2000000000, 5, 1);
  DRAWLINE(fr, -2000000000, -2000000000, 2000000000, 2000000000, 2);
  DRAWLINE(fr, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 3);  // misses the Frame
  // The dash count begins at row 0, the first visible pixel, and not at the line's end 2^31 rows
  // higher. With cycle 2 and length 1 that draws rows 0, 2, 4, 6 and 8.
  DRAWLINE(fr, 3, INT32_MIN, 3, INT32_MAX, 4, 2, 1);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::milliseconds(100));
  // Row 5 in 1, the diagonal in 2, and every other row of column 3 in 4;
  // the line from corner to corner of the 32-bit range passes only where
  // x + y = -1.
  EXPECT_EQ(pic(fr),
            "2..4............\n"
            ".2..............\n"
            "..24............\n"
            "...2............\n"
            "...42...........\n"
            "1111121111111111\n"
            "...4..2.........\n"
            ".......2........\n"
            "...4....2.......\n"
            ".........2......");
  FRAME_UNLOAD(&fr);
}

// ---------------------------------------------------------------------------
// Rectangles

TEST_F(DrawingTest, RectangleGoldenCases) {
  // Codes: 40400000 centres, 80800000 puts the end at the page's end, a size
  // anchored at the end (60600000 - 2) is the page size less 2.
  struct Case {
    const char* name;
    int x, y, w, h;
    const char* expect;
  };
  // On this 8 x 5 frame a centred 2 x 1 box lands at x (8 - 2) / 2 = 3 and y (5 - 1) / 2 = 2. The
  // end-aligned one starts at 8 - 2 - 1 = 5, and the size taken from the page is 8 - 2 = 6
  // columns.
  const Case cases[] = {
      {"plain", 1, 1, 3, 2, "........\n.111....\n.111....\n........\n........"},
      {"negative width extends left", 5, 1, -3, 2, "........\n...111..\n...111..\n........\n........"},
      {"negative height extends up", 0, 4, 2, -2, "........\n........\n........\n11......\n11......"},
      {"zero width", 2, 2, 0, 2, "........\n........\n........\n........\n........"},
      {"clipped at the corner", 6, 3, 5, 5, "........\n........\n........\n......11\n......11"},
      {"entirely outside", -5, 0, 4, 5, "........\n........\n........\n........\n........"},
      {"centred", 40400000, 40400000, 2, 1, "........\n........\n...11...\n........\n........"},
      {"end-aligned with offset", 80800000 - 1, 0, 2, 1, ".....11.\n........\n........\n........\n........"},
      {"size from the page", 1, 4, 60600000 - 2, 1, "........\n........\n........\n........\n.111111."},
      {"full extent", 5, 3, 999999, 999999, "........\n........\n........\n.....111\n.....111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame* fr = blank(8, 5);
    RECTANGLE(fr, c.x, c.y, c.w, c.h, 1);
    EXPECT_EQ(pic(fr), c.expect);
    FRAME_UNLOAD(&fr);
  }

  Frame* fr = blank(16, 16);
  RECTANGLE(fr, RectType{10, 10, -4, 3}, 1);  // columns 7 to 10 of rows 10 to 12
  EXPECT_EQ(count_nonzero(fr), 12);
  EXPECT_EQ(READPIXEL(fr, 7, 10), 1);
  EXPECT_EQ(READPIXEL(fr, 10, 12), 1);
  EXPECT_EQ(READPIXEL(fr, 11, 10), 0);
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, RectangleSizesAtTheEndsOfThe32BitRange) {
  Frame* fr = blank(6, 4);
  // Turning the width -2^31 around gives 2^31: from 0 to beyond the right edge.
  RECTANGLE(fr, INT32_MAX, 1, INT32_MIN, 1, 1);
  // The last column is -2000000000 + 2147483647 - 1 = 147483646, well beyond the right edge, so
  // the whole row is covered.
  RECTANGLE(fr, -2000000000, 3, INT32_MAX, 1, 2);
  RECTANGLE(fr, INT32_MIN, 0, INT32_MIN, 1, 3);  // ends far to the left
  EXPECT_EQ(pic(fr), "......\n111111\n......\n222222");
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, ClipRectangleReportsWhatWasCutOff) {
  Frame* fr = blank(20, 10);
  SETCLIP(5, 2, 14, 7, fr);
  // Covers columns 3 to 8 and rows 1 to 3. The clip starts at column 5 and row 2, so two columns
  // and one row are cut off, leaving 4 x 2 at (5,2). The offsets tell a caller how far into its
  // source the visible part begins.
  RectType r = {3, 1, 6, 3};
  int32_t xoff = 0, yoff = 0;
  CLIP_RECTANGLE_DRAW(fr, r, xoff, yoff);
  EXPECT_EQ(r, (RectType{5, 2, 4, 2}));
  EXPECT_EQ(xoff, 2);
  EXPECT_EQ(yoff, 1);

  r = {6, 3, 20, -2};  // rows 2 and 3; cut on the right only
  xoff = yoff = 77;
  CLIP_RECTANGLE_DRAW(fr, r, xoff, yoff);
  EXPECT_EQ(r, (RectType{6, 2, 9, 2}));
  EXPECT_EQ(xoff, 77);  // untouched when nothing was cut there
  EXPECT_EQ(yoff, 77);

  r = {INT32_MIN, 0, 1, 1};
  xoff = 0;
  CLIP_RECTANGLE_DRAW(fr, r, xoff, yoff);
  // A width of zero or less is how the result says that nothing is left to draw.
  EXPECT_LE(r.wide, 0);
  EXPECT_EQ(xoff, INT32_MAX);  // 5 - INT32_MIN, saturated
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, DrawboxEdgesAndThickness) {
  struct Case {
    const char* name;
    int x, y, w, h, thickness;
    const char* expect;
  };
  // The edges belong to the box as given, not to its visible part: in the clipped case the box
  // covers columns -2 to 2, so only its right and bottom edges appear and no new edge is drawn
  // along the frame's border.
  const Case cases[] = {
      {"one pixel", 1, 1, 5, 4, 1, "........\n.11111..\n.1...1..\n.1...1..\n.11111..\n........"},
      {"negative sizes", 5, 4, -5, -4, 1, "........\n.11111..\n.1...1..\n.1...1..\n.11111..\n........"},
      {"thick", 0, 0, 8, 6, 2, "11111111\n11111111\n11....11\n11....11\n11111111\n11111111"},
      {"thicker than the box", 2, 1, 4, 4, 3, "........\n..1111..\n..1111..\n..1111..\n..1111..\n........"},
      {"zero height", 0, 2, 8, 0, 1, "........\n........\n........\n........\n........\n........"},
      {"centred", 40400000, 40400000, 4, 2, 1, "........\n........\n..1111..\n..1111..\n........\n........"},
      {"clipped", -2, -1, 5, 3, 1, "..1.....\n111.....\n........\n........\n........\n........"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame* fr = blank(8, 6);
    DRAWBOX(fr, c.x, c.y, c.w, c.h, 1, c.thickness);
    EXPECT_EQ(pic(fr), c.expect);
    FRAME_UNLOAD(&fr);
  }
  Frame* fr = blank(24, 4);
  DRAWBOX(fr, 2, 1, 20, 2, 1, 10);  // the top edge alone covers it
  EXPECT_EQ(count_nonzero(fr), 40);
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, TransRectangleMixesTowardsTheColour) {
  // A grey ramp: index i is (i, i, i), so a mix lands exactly on an index.
  for (uint32_t i = 0; i < 256; i++) masterpal[i].col = 0xFF000000u | i * 0x010101u;
  MASTERPAL_CHANGED();
  Frame* fr = blank(6, 3);
  RECTANGLE(fr, 0, 0, 6, 3, 100);
  SETCLIP(0, 0, 4, 2, fr);
  ClipState before = GET_CLIPRECT(fr);
  TRANS_RECTANGLE(fr, RectType{2, 1, 10, 1}, masterpal[200], 0.5);
  // Read without naming a frame, so that the checks see the state TRANS_RECTANGLE left behind. The
  // caller's clip must survive the call.
  ClipState after = GET_CLIPRECT();
  EXPECT_EQ(after.frame, before.frame);
  EXPECT_EQ(after.right, 4);
  EXPECT_EQ(after.bottom, 2);
  std::vector<uint8_t> want(18, 100);
  // The rectangle asks for columns 2 to 11, but the clip ends at 4. Index 6 + x is column x of row
  // 1, and halfway from 100 to 200 is 150.
  for (int x = 2; x <= 4; x++) want[6 + x] = 150;
  EXPECT_EQ(pixels(fr), want);
  FRAME_UNLOAD(&fr);

  // 32-bit: blended over the pixels exactly (alpha 0.25 of 256 is 64).
  Frame* fr32 = blank32(3, 1);
  masterpal[0].col = 0xFF000000u;
  RECTANGLE(fr32, 0, 0, 3, 1, 0);
  // White over black at 64/256 gives 255 * 64 / 256 = 63.75, cut down to 63, which is 0x3F in each
  // channel. The alpha byte stays at FF.
  TRANS_RECTANGLE(fr32, RectType{1, 0, 1, 1}, RGBcolor{.col = 0xFFFFFFFFu}, 0.25);
  EXPECT_EQ(pixels32(fr32), (std::vector<uint32_t>{0xFF000000u, 0xFF3F3F3Fu, 0xFF000000u}));
  FRAME_UNLOAD(&fr32);
}

// ---------------------------------------------------------------------------
// Fuzzy rectangles

TEST_F(DrawingTest, FuzzyrectPatterns) {
  Frame* fr = blank(8, 4);
  FUZZYRECT(fr, RectType{0, 0, 8, 4}, 1);
  EXPECT_EQ(pic(fr), "1.1.1.1.\n.1.1.1.1\n1.1.1.1.\n.1.1.1.1");
  FRAME_UNLOAD(&fr);

  fr = blank(8, 4);
  FUZZYRECT(fr, RectType{0, 0, 8, 4}, 1, 50, false, 2);
  EXPECT_EQ(pic(fr), "11..11..\n11..11..\n..11..11\n..11..11");
  FRAME_UNLOAD(&fr);

  // Not stationary: the pattern goes with the rectangle.
  fr = blank(8, 4);
  FUZZYRECT(fr, RectType{3, 1, 4, 2}, 1);
  EXPECT_EQ(pic(fr), "........\n...1.1..\n....1.1.\n........");
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, FuzzFactorsAreBoundedAndCoverTheirShare) {
  // Along a row of 100 single-pixel cells exactly fuzzfactor are drawn; 0 and
  // 100 act as 1 and 99.
  for (int fuzz : {0, 1, 13, 50, 77, 99, 100}) {
    SCOPED_TRACE(fuzz);
    Frame* fr = blank(100, 7);
    FUZZYRECT(fr, RectType{0, 0, 100, 7}, 1, fuzz);
    // The count is exact because each cell adds fuzz to a sum modulo 100: over 100 cells the sum
    // grows by 100 * fuzz and so carries exactly fuzz times, wherever the row starts.
    const int want = std::clamp(fuzz, 1, 99);
    for (int y = 0; y < 7; y++) {
      int n = 0;
      for (int x = 0; x < 100; x++) n += READPIXEL(fr, x, y) == 1;
      EXPECT_EQ(n, want) << "row " << y;
    }
    Frame* ref = blank(100, 7);
    FUZZYRECT(ref, RectType{0, 0, 100, 7}, 1, std::clamp(fuzz, 1, 99));
    EXPECT_EQ(pic(fr), pic(ref));
    FRAME_UNLOAD(&ref);
    FRAME_UNLOAD(&fr);
  }
}

TEST_F(DrawingTest, FuzzyrectClippingAndStationaryPiecesKeepThePattern) {
  // Clipped on the left and top, the rest of the pattern stays where it was.
  Frame* whole = blank(16, 10);
  Frame* clipped = blank(16, 10);
  FUZZYRECT(whole, RectType{1, 1, 14, 8}, 1, 30, false, 2);
  SETCLIP(4, 3, 15, 9, clipped);
  FUZZYRECT(clipped, RectType{1, 1, 14, 8}, 1, 30, false, 2);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 16; x++)
      EXPECT_EQ(READPIXEL(clipped, x, y), x >= 4 && y >= 3 ? READPIXEL(whole, x, y) : 0)
          << x << "," << y;
  FRAME_UNLOAD(&clipped);

  // A stationary rectangle drawn in two halves matches one call.
  Frame* halves = blank(16, 10);
  FRAME_CLEAR(whole, 0);
  FUZZYRECT(whole, RectType{0, 0, 16, 10}, 2, 37, true, 3, 5);
  FUZZYRECT(halves, RectType{0, 0, 7, 10}, 2, 37, true, 3, 5);
  // The second piece starts at phase 7 + 5 = 12, which is the start of cell 4 for cells of 3
  // pixels. In the single call column 0 is the last pixel of cell 1, columns 1 to 6 are cells 2
  // and 3, and column 7 starts cell 4 as well, so the halves meet.
  FUZZYRECT(halves, RectType{7, 0, 9, 10}, 2, 37, true, 3, 5);
  EXPECT_EQ(pic(halves), pic(whole));
  FRAME_UNLOAD(&halves);
  FRAME_UNLOAD(&whole);
}

TEST_F(DrawingTest, FuzzyrectMatchesThePixelWalk) {
  // Row masks and their reuse against the walk of every pixel, with offsets
  // that make the phases negative and rectangles far wider than the period.
  std::mt19937 rng(99);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 1500; trial++) {
    // A row repeats after 100 cells, at most 700 pixels at zoom 7, so the frames 1500 wide hold
    // more than two full periods. About a third of the trials use them.
    const int fw = rnd(1, 3) == 1 ? 1500 : rnd(1, 40), fh = rnd(1, 30);
    Frame* got = blank(fw, fh);
    Frame* want = blank(fw, fh);
    int x = rnd(-20, fw), y = rnd(-20, fh), w = rnd(-fw - 10, fw + 20), h = rnd(-30, 40);
    // Goes past the accepted ranges on purpose: factors outside 1 to 99 and zooms below 1 must be
    // brought to the nearest allowed value, as the reference does.
    int fuzz = rnd(-5, 105), zoom = rnd(-1, 7), offset = rnd(0, 3) == 0 ? rnd(-500, 500) : 0;
    bool stationary = rnd(0, 1);
    int l = rnd(0, fw - 1), t = rnd(0, fh - 1), r = rnd(l, fw - 1), b = rnd(t, fh - 1);
    SETCLIP(l, t, r, b, want);
    ref_fuzzyrect(want, x, y, w, h, 5, fuzz, stationary, zoom, offset);
    SETCLIP(l, t, r, b, got);
    FUZZYRECT(got, RectType{x, y, w, h}, 5, fuzz, stationary, zoom, offset);
    ASSERT_EQ(pixels(got), pixels(want))
        << "frame " << fw << "x" << fh << " rect " << x << "," << y << "," << w << "," << h
        << " fuzz " << fuzz << " zoom " << zoom << " offset " << offset << " stationary "
        << stationary;
    FRAME_UNLOAD(&got);
    FRAME_UNLOAD(&want);
  }
}

TEST_F(DrawingTest, AntifuzzyrectDithersOnlyOutside) {
  Frame* anti = blank(16, 10);
  Frame* whole = blank(16, 10);
  RectType hole = {4, 3, 6, 4};
  ANTIFUZZYRECT(anti, hole, 1, 40, 2);
  // The area around the hole must look like one stationary dither over the whole frame with offset
  // 0, with no seams where the hole's edges would divide it.
  FUZZYRECT(whole, RectType{0, 0, 16, 10}, 1, 40, true, 2, 0);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 16; x++) {
      bool inside = x >= 4 && x < 10 && y >= 3 && y < 7;
      EXPECT_EQ(READPIXEL(anti, x, y), inside ? 0 : READPIXEL(whole, x, y)) << x << "," << y;
    }
  FRAME_UNLOAD(&anti);
  FRAME_UNLOAD(&whole);
}

// ---------------------------------------------------------------------------
// Ellipses

TEST_F(DrawingTest, EllipseGolden) {
  Frame* fr = blank(15, 11);
  ELLIPSE(fr, 7.0, 5.0, 3, 1, 2, 0, 0);
  // A closed ring whose top and bottom rows are all outline, filled inside.
  EXPECT_EQ(pic(fr),
            "...............\n"
            "...............\n"
            "......111......\n"
            ".....12221.....\n"
            "....1222221....\n"
            "....1222221....\n"
            "....1222221....\n"
            ".....12221.....\n"
            "......111......\n"
            "...............\n"
            "...............");
  FRAME_CLEAR(fr, 0);
  // Half-axes 6 and 3, turned 0.6 radians anticlockwise; outline only.
  ELLIPSE(fr, 7.0, 5.0, 6, 1, -1, 3, 0.6);
  EXPECT_EQ(pic(fr),
            "...............\n"
            "........11111..\n"
            "......11....1..\n"
            "....11......1..\n"
            "...1........1..\n"
            "...1.......1...\n"
            "..1........1...\n"
            "..1......11....\n"
            "..1....11......\n"
            "..11111........\n"
            "...............");
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, EllipsesMatchTheFullScan) {
  std::mt19937 rng(7);
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 2000; trial++) {
    Frame* got = blank(16, 10);
    Frame* want = blank(16, 10);
    // The radius goes down to -1, where the half-axis radius + 0.5 is negative. The ellipse
    // equation uses only its square, but the number of rows scanned depends on its sign, so these
    // cases are compared too.
    double x = real(-12, 28), y = real(-12, 22), radius = real(-1, 14);
    double semiminor = rnd(0, 3) == 0 ? 0 : real(-1, 10), angle = rnd(0, 2) == 0 ? 0 : real(-4, 4);
    // Whole-number centres and radii are rare among random reals, and they are where roots can
    // fall exactly on pixel centres, so a quarter of the trials force them.
    if (rnd(0, 3) == 0) x = std::floor(x), y = std::floor(y), radius = std::floor(radius);
    int fill = rnd(0, 1) ? -1 : 2;
    int l = rnd(0, 15), t = rnd(0, 9), r = rnd(l, 15), b = rnd(t, 9);
    SETCLIP(l, t, r, b, want);
    ref_ellipse(want, x, y, radius, 1, fill, semiminor, angle);
    SETCLIP(l, t, r, b, got);
    ELLIPSE(got, x, y, radius, 1, fill, semiminor, angle);
    ASSERT_EQ(pic(got), pic(want)) << "at " << x << "," << y << " radius " << radius
                                   << " semiminor " << semiminor << " angle " << angle
                                   << " fill " << fill << " clip " << l << "," << t << "," << r
                                   << "," << b;
    FRAME_UNLOAD(&got);
    FRAME_UNLOAD(&want);
  }
}

TEST_F(DrawingTest, HugeEllipsesScanOnlyTheClipRows) {
  // Large enough for the full scan to be slow but still possible.
  Frame* got = blank(16, 10);
  Frame* want = blank(16, 10);
  // The left tip lies near column 3, 300003 - 300000, so the strongly curved end of the ellipse
  // passes through the small frame while nearly all of it is outside.
  ref_ellipse(want, 300003.0, 7.0, 300000, 1, 2, 2000, 0.00001);
  ELLIPSE(got, 300003.0, 7.0, 300000, 1, 2, 2000, 0.00001);
  EXPECT_EQ(pic(got), pic(want));
  EXPECT_GT(count_nonzero(got), 0);

  // A circle of radius 10^9 whose top passes through row 5: flat at this
  // scale, so row 5 is outline and the rows below it are inside.
  FRAME_CLEAR(got, 0);
  auto start = std::chrono::steady_clock::now();
  ELLIPSE(got, 0.0, 1000000005.0, 1000000000, 1, 2, 0, 0);
  ELLIPSE(got, 1e300, 0.0, 1e300, 3, 3, 0, 0);  // beyond 2^52: nothing
  // An infinite radius must end quickly and leave no pixel: colour 3 does not occur in the picture
  // below.
  ELLIPSE(got, 5.0, 5.0, INFINITY, 3, 3, 0, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(pic(got),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "1111111111111111\n"
            "2222222222222222\n"
            "2222222222222222\n"
            "2222222222222222\n"
            "2222222222222222");
  FRAME_UNLOAD(&got);
  FRAME_UNLOAD(&want);
}

// ---------------------------------------------------------------------------
// Ants, cubes, backgrounds

TEST_F(DrawingTest, AntsMarchOnePixelPerTick) {
  // Phase (i + x + y + tick) rem 3: 1 is the colour (1), 2 the background (4),
  // 0 nothing.
  Frame* fr = blank(8, 5);
  DRAWANTS(fr, 1, 2, 6, 1, 1);
  EXPECT_EQ(pic(fr), "........\n........\n..14.14.\n........\n........");
  FRAME_CLEAR(fr, 0);
  tickcount = 1;
  DRAWANTS(fr, 1, 2, 6, 1, 1);  // the right end (6, 2) comes from the side edges
  EXPECT_EQ(pic(fr), "........\n........\n.14.141.\n........\n........");
  FRAME_CLEAR(fr, 0);
  tickcount = 0;
  DRAWANTS(fr, 0, 0, 8, 5);  // the UI text colour (9)
  EXPECT_EQ(pic(fr), ".94.94.9\n9......9\n4......4\n........\n994.94.9");
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, AntsMatchTheWalkWithNegativePhases) {
  // Negative sums reuse the previous pixel's colour (0 before the first).
  std::mt19937 rng(3);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 1000; trial++) {
    tickcount = rnd(0, 5);
    Frame* got = blank(12, 9);
    Frame* want = blank(12, 9);
    int x = rnd(-15, 14), y = rnd(-15, 12), w = rnd(-16, 16), h = rnd(-16, 16);
    ref_drawants(want, x, y, w, h, 1, 4);
    DRAWANTS(got, x, y, w, h, 1);
    ASSERT_EQ(pic(got), pic(want)) << x << "," << y << "," << w << "," << h << " tick "
                                   << tickcount;
    FRAME_UNLOAD(&got);
    FRAME_UNLOAD(&want);
  }
  // Edges of 2^31 pixels walk only what lands in the Frame.
  tickcount = 0;
  Frame* fr = blank(6, 4);
  Frame* want = blank(6, 4);
  DRAWANTS(fr, 2, -2000000000, 3, INT32_MAX, 1);
  for (int row = 0; row < 4; row++) {
    // i is row + 2000000000 on the side edges, so the phase comes down to (row + 2) % 3: row 0
    // gets the background 4, row 1 nothing and row 2 the colour. The top and bottom edges are far
    // outside the frame, and the sides are columns 2 and 2 + 3 - 1 = 4.
    int64_t phase = (int64_t{row} + 2000000000 + 2 - 2000000000) % 3;
    if (phase == 0) continue;
    ref_put(want, 2, row, phase == 1 ? 1 : 4);
    ref_put(want, 4, row, phase == 1 ? 1 : 4);
  }
  EXPECT_EQ(pic(fr), pic(want));
  FRAME_UNLOAD(&want);
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, CubeJoinsFrontAndBackFaces) {
  Frame* fr = blank(10, 8);
  RectType rect = {1, 3, 5, 4};
  XYPair offset = {3, -2};
  // The front face covers columns 1 to 5 and rows 3 to 6; the back face is the same box moved by
  // the offset, columns 4 to 8 and rows 1 to 4. Both are drawn complete, with no hidden lines left
  // out, and lines join the matching corners.
  DRAWCUBE(fr, rect, offset, 1, 1);
  EXPECT_EQ(pic(fr),
            "..........\n"
            "....11111.\n"
            "..111.111.\n"
            ".11111..1.\n"
            ".1..11111.\n"
            ".111.111..\n"
            ".11111....\n"
            "..........");
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, BackgroundPlainOrChequered) {
  Frame* fr = blank(12, 6);
  Frame* want = blank(12, 6);
  const int32_t scroll = 9;
  DRAW_BACKGROUND(fr, 7, scroll, 1, 1, 3, 2);
  RECTANGLE(want, 1, 1, 3, 2, 7);
  EXPECT_EQ(pic(fr), pic(want));

  // -1: background colour, then the disabled colour at 25% in 3-pixel cells,
  // shifted by scroll / 4; other negative values keep it still.
  DRAW_BACKGROUND(fr, -1, scroll, 0, 0, 12, 6);
  RECTANGLE(want, 0, 0, 12, 6, 4);
  // The last argument is scroll / 4 in whole numbers, 9 / 4 = 2. The dither is drawn over the
  // plain rectangle, so the order of these two calls matters.
  FUZZYRECT(want, RectType{0, 0, 12, 6}, 6, 25, false, 3, 2);
  EXPECT_EQ(pic(fr), pic(want));
  DRAW_BACKGROUND(fr, -2, scroll, 0, 0, 12, 6);
  RECTANGLE(want, 0, 0, 12, 6, 4);
  FUZZYRECT(want, RectType{0, 0, 12, 6}, 6, 25, false, 3, 0);
  EXPECT_EQ(pic(fr), pic(want));
  FRAME_UNLOAD(&want);
  FRAME_UNLOAD(&fr);
}

// ---------------------------------------------------------------------------
// Colour operations

TEST_F(DrawingTest, FloodFillGoldenCases) {
  struct Case {
    const char* name;
    int x, y;
    RectType clip;  // wide 0: the whole Frame
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"region with holes, stopped by its border", 2, 1, {0, 0, 0, 0},
       "11111111\n1......1\n1.11.1.1\n1.11...1\n1....1.1\n11111111",
       "11111111\n15555551\n15115151\n15115551\n15555151\n11111111"},
      {"reaches the Frame's edges", 0, 0, {0, 0, 0, 0},
       "..1.....\n..1.11..\n..1..1..\n.....1..",
       "55155555\n55151155\n55155155\n55555155"},
      {"enclosed area", 4, 2, {0, 0, 0, 0},
       "........\n.11111..\n.1...1..\n.11111..\n........",
       "........\n.11111..\n.15551..\n.11111..\n........"},
      {"stops at the clip", 0, 3, {1, 1, 5, 3},
       "........\n........\n........\n........\n........",
       "........\n........\n........\n........\n........"},
      {"inside the clip only", 3, 2, {1, 1, 5, 3},
       "........\n........\n........\n........\n........",
       "........\n.55555..\n.55555..\n.55555..\n........"},
      {"already the colour", 0, 0, {0, 0, 0, 0}, "55.\n.5.", "55.\n.5."},
      {"serpentine", 0, 0, {0, 0, 0, 0},
       ".......\n111111.\n.......\n.111111\n.......",
       "5555555\n1111115\n5555555\n5111111\n5555555"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame* fr = from_pic(c.before);
    // The last two fields are passed as the right and bottom edges, not as a size. Since the
    // clipped cases start at (1,1), both readings give columns 1 to 5 and rows 1 to 3; a case with
    // another corner would have to give edges.
    if (c.clip.wide) SETCLIP(c.clip.x, c.clip.y, c.clip.wide, c.clip.high, fr);
    PAINTAT(fr, c.x, c.y, 5);
    EXPECT_EQ(pic(fr), c.after);
    FRAME_UNLOAD(&fr);
  }
}

TEST_F(DrawingTest, FloodFillOfLargeAreasNeedsNoRecursion) {
  // A comb of 1-pixel teeth over a big Frame: one long winding region.
  Frame* fr = blank(1201, 1000);
  // The walls in columns 1, 5, 9 and so on leave only the bottom row open, and those in columns 3,
  // 7, 11 only the top row. The 601 open columns therefore form a single corridor, with 601000 +
  // 600 gaps = 601600 pixels to fill.
  for (int x = 1; x < 1200; x += 2) RECTANGLE(fr, x, x % 4 == 1 ? 0 : 1, 1, 999, 1);
  const int32_t open = COUNTCOLOR(fr, 0);
  PAINTAT(fr, 0, 0, 3);
  EXPECT_EQ(COUNTCOLOR(fr, 3), open);
  EXPECT_EQ(COUNTCOLOR(fr, 0), 0);
  // A colour outside 0..255 fills with its low byte, and one whose low byte is
  // already there does nothing.
  PAINTAT(fr, 0, 0, 256 + 3);
  EXPECT_EQ(COUNTCOLOR(fr, 3), open);
  PAINTAT(fr, 0, 0, 256 + 7);
  EXPECT_EQ(COUNTCOLOR(fr, 7), open);
  FRAME_UNLOAD(&fr);
}

TEST_F(DrawingTest, ReplaceSwapAndCountWithinTheClip) {
  Frame* fr = from_pic("1212\n2121\n1200");
  REPLACECOLOR(fr, 1, 2);
  EXPECT_EQ(pic(fr), "2222\n2222\n22..");
  FRAME_UNLOAD(&fr);

  fr = from_pic("1212\n2121\n1200");
  // The two colours have to change places in one pass: replacing 1 by 2 and then 2 by 1 would
  // leave a single colour.
  SWAPCOLORS(fr, 1, 2);
  EXPECT_EQ(pic(fr), "2121\n1212\n21..");
  SETCLIP(1, 0, 2, 1, fr);
  EXPECT_EQ(COUNTCOLOR(fr, 1), 2);
  EXPECT_EQ(COUNTCOLOR(fr, 2), 2);
  // Only the 2s at (2,0) and (1,1) are inside the clip; those at (0,0), (3,1) and (0,2) stay.
  REPLACECOLOR(fr, 2, 7, true);
  EXPECT_EQ(pic(fr), "2171\n1712\n21..");
  FRAME_UNLOAD(&fr);

  fr = blank(20, 20);
  SETCLIP(5, 5, 14, 14, fr);
  // Clip edges are inclusive, so 5 to 14 is 10 columns by 10 rows.
  EXPECT_EQ(COUNTCOLOR(fr, 0), 100);
  FRAME_UNLOAD(&fr);
}

// ---------------------------------------------------------------------------
// Surface-backed Frames and page forms

TEST_F(DrawingTest, ThirtyTwoBitFramesGetTheMasterColours) {
  // Each drawing on a 32-bit Frame is the 8-bit drawing in masterpal colours.
  const std::vector<std::pair<const char*, std::function<void(Frame*)>>> drawings = {
      {"rectangle", [](Frame* f) { RECTANGLE(f, 2, 1, -3, 5, 7); }},
      {"box", [](Frame* f) { DRAWBOX(f, 1, 1, 10, 6, 3, 2); }},
      {"fuzzy", [](Frame* f) { FUZZYRECT(f, RectType{-1, 1, 13, 7}, 200, 33, false, 2, 1); }},
      {"line", [](Frame* f) { DRAWLINE(f, -3, 9, 14, -2, 9, 3, 2); }},
      {"ellipse filled", [](Frame* f) { ELLIPSE(f, 6, 4, 4, 5, 6, 2, 0.4); }},
      {"ellipse outline", [](Frame* f) { ELLIPSE(f, 6, 4, 4, 5, -1, 0, 0); }},
      {"ants", [](Frame* f) { DRAWANTS(f, 1, 1, 9, 6, 3); }},
      {"cube", [](Frame* f) {
         RectType r = {1, 3, 5, 4};
         XYPair o = {3, -2};
         DRAWCUBE(f, r, o, 8, 1);
       }},
      {"background", [](Frame* f) { DRAW_BACKGROUND(f, -2, 0, 0, 0, 12, 8); }},
  };
  for (const auto& [name, draw] : drawings) {
    SCOPED_TRACE(name);
    Frame* fr8 = blank(12, 8);
    Frame* fr32 = blank32(12, 8);
    SETCLIP(0, 1, 10, 7, fr8);
    // Each drawing runs once per frame and must do the same both times. The ants depend on
    // tickcount, which stays at 0 throughout this test.
    draw(fr8);
    SETCLIP(0, 1, 10, 7, fr32);
    draw(fr32);
    EXPECT_EQ(pixels32(fr32), as_colours(fr8));
    FRAME_UNLOAD(&fr32);
    FRAME_UNLOAD(&fr8);
  }
  // A 32-bit Frame whose Surface has another pitch can't take lines.
  Frame* big = blank32(8, 8);
  Frame* view = FRAME_NEW_VIEW(big, 1, 1, 4, 4);
  // Forces the frame's pitch to differ from that of its surface, which belongs to an 8-pixel-wide
  // frame. The line code must refuse such a frame rather than write to the wrong rows.
  view->pitch = 4;
  LogWatch log;
  DRAWLINE(view, 0, 0, 3, 3, 1);
  EXPECT_TRUE(log.has("DRAWLINE: mismatched pitch")) << log.text();
  FRAME_UNLOAD(&view);
  FRAME_UNLOAD(&big);
}

TEST_F(DrawingTest, PageFormsDrawOnTheirPage) {
  VPAGES_INIT();
  Frame* want = blank(320, 200);
  // The page forms take the page number, here 2, directly after the colour and before the optional
  // arguments. Each pair of calls differs only in that, so an argument shifted by one place would
  // show up as a different picture.
  RECTANGLE(3, 4, 10, 5, 1, 2);
  RECTANGLE(want, 3, 4, 10, 5, 1);
  DRAWBOX(20, 4, 10, 5, 2, 2, 2);
  DRAWBOX(want, 20, 4, 10, 5, 2, 2);
  DRAWLINE(0, 50, 100, 80, 3, 2, 5, 3);
  DRAWLINE(want, 0, 50, 100, 80, 3, 5, 3);
  FUZZYRECT(40, 40, 60, 30, 4, 2, 30, true, 2, 1);
  FUZZYRECT(want, RectType{40, 40, 60, 30}, 4, 30, true, 2, 1);
  EXPECT_EQ(pixels(vpages[2]), pixels(want));
  // Page 1 must stay empty, which shows that the drawings went to the page named and nowhere on
  // this one.
  EXPECT_EQ(count_nonzero(vpages[1]), 0);
  FRAME_UNLOAD(&want);
  VPAGES_QUIT();
}

TEST_F(DrawingTest, NullFramesAreReportedAsBugs) {
  LogWatch log;
  // A null frame must produce a log message and a normal return, not a crash; COUNTCOLOR, which
  // has to return something, gives 0.
  RECTANGLE(nullptr, 0, 0, 1, 1, 1);
  ELLIPSE(nullptr, 0, 0, 1, 1, -1, 0, 0);
  EXPECT_EQ(COUNTCOLOR(nullptr, 0), 0);
  EXPECT_TRUE(log.has("RECTANGLE: null Frame")) << log.text();
  EXPECT_TRUE(log.has("ELLIPSE: null Frame"));
  EXPECT_TRUE(log.has("COUNTCOLOR: null Frame"));
}

}  // namespace
