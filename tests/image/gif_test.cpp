/*
 * Writes GIF files through GifWriter and the frame and surface exports, decodes them again and
 * checks headers, palettes, indices, disposal and raw LZW codes. A writer goes through GifBegin,
 * one call per frame and GifEnd, and the file is decoded only after GifEnd has closed it. Much
 * rests on index 0 being the transparent index: an opaque file must draw engine colour 0 with
 * another index, and a later frame uses 0 for a pixel that stays as it was. The last tests cover
 * refused input, failed writes and the old file surviving them.
 */
#include "image/gif.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "image/image.h"
#include "support/enginetest.h"
#include "support/filesizelimit.h"
#include "support/giffiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drops the fourth byte of RGBcolor, so that engine colours compare with decoded ones, which have
// three channels.
GifRgb gifrgb(RGBcolor c) { return {c.r, c.g, c.b}; }

// Index i: (i, 255 - i, i * 3); colour 0 is (9, 9, 9), nearest to index 5 (8, 9, 9).
const RGBcolor* test_palette() {
  // Static, so the returned pointer outlives the call. Each call fills the table again with the
  // same values, so a test may keep the pointer or ask anew.
  static RGBcolor pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = rgb(i, 255 - i, (i * 3) & 255);
  // These two entries fix the answer of a nearest-colour search: (9, 9, 9) is one step of red away
  // from (8, 9, 9), while index 5 would otherwise be (5, 250, 15). The tests that expect an opaque
  // 0 to come back as 5 depend on both.
  pal[0] = rgb(9, 9, 9);
  pal[5] = rgb(8, 9, 9);
  return pal;
}

GifPalette gif_palette(const RGBcolor* pal, int bits = 8) {
  GifPalette g;
  g.bits = bits;
  // Reads just the first 2^bits entries of pal, so a short array is enough for a small palette:
  // bits = 1 takes two colours, bits = 2 takes four.
  for (int i = 0; i < (1 << bits); ++i) g.colors[i] = pal[i];
  return g;
}

// An 8-bit Frame whose pixel (x, y) is f(x, y).
template <class F>
Frame* frame_of(int32_t w, int32_t h, F f) {
  // Rows are addressed through the pitch, which need not equal the width. The caller has to unload
  // the frame.
  Frame* fr = FRAME_NEW(w, h, 1, true);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) fr->image[y * fr->pitch + x] = static_cast<uint8_t>(f(x, y));
  return fr;
}

std::vector<uint8_t> pixels_of(int32_t w, int32_t h, uint8_t v) {
  return std::vector<uint8_t>(size_t(w) * h, v);
}

// A writer on path, begun as given.
bool begin(GifWriter& w, const std::string& path, int32_t width, int32_t height, int32_t delay,
           bool transparent, const GifPalette* global) {
  // The result of fopen goes straight in: a file that can't be opened arrives as null, which
  // GifBegin answers with false.
  return GifBegin(w, std::fopen(path.c_str(), "wb"), width, height, delay, transparent, global);
}

TEST(GifTest, OneFrameExportIsAStillPictureInTheMasterPalette) {
  Frame* fr = frame_of(7, 3, [](int x, int y) { return x + 10 * y; });
  FRAME_EXPORT_IMAGE(fr, "still.gif", test_palette(), nullptr);
  const DecodedGif gif = decode_gif("still.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 7);
  EXPECT_EQ(gif.height, 3);
  EXPECT_FALSE(gif.loops);
  ASSERT_EQ(gif.global.size(), 256u);
  EXPECT_EQ(gif.global[0], (GifRgb{0, 0, 0}));  // written black whatever colour 0 is
  EXPECT_EQ(gif.global[200], gifrgb(test_palette()[200]));
  ASSERT_EQ(gif.frames.size(), 1u);
  const DecodedGifFrame& f = gif.frames[0];
  EXPECT_EQ(f.delay, 0);
  EXPECT_EQ(f.disposal, 1);  // opaque: do not dispose
  // Index 0 stays marked as transparent even in this opaque file, which is why a pixel that is to
  // show may not be stored as 0.
  EXPECT_EQ(f.transparent, 0);
  EXPECT_TRUE(f.local.empty());
  // Engine colour 0 is opaque here: it takes the nearest other index, 5.
  EXPECT_EQ(f.indices[0], 5);
  EXPECT_EQ(f.indices[1], 1);
  // Pixel 13 is column 6 of row 1, so its value is 6 + 10 * 1 = 16. The decoded rows are 7 wide
  // without padding, whatever the pitch of the engine frame.
  EXPECT_EQ(f.indices[7 + 6], 16);
  FRAME_UNLOAD(&fr);
}

// The exact bytes of a long LZW stream that empties its dictionary many
// times: the coder may change, the codes it writes may not.
TEST(GifTest, TheCodedBytesOfALargeFrameStayTheSame) {
  const GifPalette pal = gif_palette(test_palette());
  std::vector<uint8_t> px(320 * 200);
  // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same pixels on every
  // run; the size and hash below depend on that.
  uint32_t seed = 12345;
  for (size_t i = 0; i < px.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // Runs and noise, so codes both repeat and grow.
    px[i] = (i / 320) % 3 == 0 ? static_cast<uint8_t>(i / 7 % 256) : static_cast<uint8_t>(seed >> 24);
  }
  GifWriter w;
  ASSERT_TRUE(begin(w, "big.gif", 320, 200, 0, false, &pal));
  ASSERT_TRUE(GifWriteFrame8(w, px.data(), 320, 200, 0, nullptr));
  // The second frame is written as a difference from the first: a pixel already below 16 keeps its
  // value under the mask (0x07 stays 7) and is written as 0, while 0x37 becomes 7 and has to be
  // drawn anew.
  for (uint8_t& p : px) p = static_cast<uint8_t>(p & 0x0F);  // 16 colours: the recorder's difference frame
  ASSERT_TRUE(GifWriteFrame8(w, px.data(), 320, 200, 0, nullptr));
  ASSERT_TRUE(GifEnd(w));
  const std::string bytes = read_file_bytes("big.gif");
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Taken as unsigned char, so that a byte of 0x80 or more isn't sign-extended before the xor on
  // platforms where char is signed.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  // Size and hash cover the whole file, so a change in the header, the palettes or the frame
  // blocks shows here as well as one in the codes. The decoding after them shows that the pinned
  // bytes still make a readable GIF.
  EXPECT_EQ(bytes.size(), 105571u);
  EXPECT_EQ(h, 18190468477590945163ull);
  const DecodedGif gif = decode_gif("big.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 2u);
}

TEST(GifTest, Palette16GivesAPowerOfTwoTableWithAnOpaqueCopyOfColourZero) {
  Palette16* pal16 = PALETTE16_NEW(16);
  // Indices 1 to 15 stand for master entries 101 to 115, and index 0 for master entry 0, so the
  // table in the file tells whether the colours were looked up through col.
  for (int i = 0; i < 16; ++i) pal16->col[i] = static_cast<uint8_t>(100 + i);
  pal16->col[0] = 0;
  Frame* fr = frame_of(16, 1, [](int x, int) { return x; });
  FRAME_EXPORT_GIF(fr, "sprite.gif", test_palette(), pal16, false);
  const DecodedGif gif = decode_gif("sprite.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.global.size(), 32u);  // 16 colours + the copy of colour 0 -> 5 bits
  EXPECT_EQ(gif.global[3], gifrgb(test_palette()[103]));
  EXPECT_EQ(gif.global[16], gifrgb(test_palette()[0]));
  EXPECT_EQ(gif.global[17], (GifRgb{0, 0, 0}));
  // Pixel 0 moves to 16, the opaque copy, since 0 itself would be transparent. The other indices
  // stay as they were.
  const std::vector<uint8_t> want = {16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(gif.frames[0].indices, want);
  FRAME_UNLOAD(&fr);
  PALETTE16_UNLOAD(&pal16);
}

// The counterpart of the opaque case: 0 is stored as 0 and not moved to 5. Disposal 2 clears the
// picture before the next frame; otherwise the old frame would show through the transparent pixels
// of the new one.
TEST(GifTest, ATransparentWriterKeepsColourZeroTransparent) {
  GifPalette pal = gif_palette(test_palette());
  GifWriter w;
  ASSERT_TRUE(begin(w, "t.gif", 2, 1, 0, true, &pal));
  const uint8_t px[] = {0, 3};
  ASSERT_TRUE(GifWriteFrame8(w, px, 2, 1, 0, nullptr));
  ASSERT_TRUE(GifEnd(w));
  const DecodedGif gif = decode_gif("t.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames[0].indices, (std::vector<uint8_t>{0, 3}));
  EXPECT_EQ(gif.frames[0].disposal, 2);  // restore to background
  EXPECT_EQ(gif.frames[0].transparent, 0);
}

TEST(GifTest, RecordingLoopsAndWritesOnlyChangedPixels) {
  const GifPalette pal = gif_palette(test_palette());
  GifPalette faded = pal;
  // Colour 1 alone differs, so in the last frame the pixel of index 1 changes on screen although
  // its index does not. Comparing indices without their palettes would miss it.
  faded.colors[1] = rgb(1, 2, 3);
  GifWriter w;
  ASSERT_TRUE(begin(w, "rec.gif", 4, 2, 6, false, &pal));
  std::vector<uint8_t> a = {1, 2, 3, 4, 0, 0, 7, 8};
  std::vector<uint8_t> b = a;
  b[2] = 9;
  ASSERT_TRUE(GifWriteFrame8(w, a.data(), 4, 2, 6, &pal));  // same as the global: no local table
  ASSERT_TRUE(GifWriteFrame8(w, a.data(), 4, 2, 5, nullptr));
  ASSERT_TRUE(GifWriteFrame8(w, b.data(), 4, 2, 6, nullptr));
  ASSERT_TRUE(GifWriteFrame8(w, b.data(), 4, 2, 6, &faded));
  // Turns the delay of the frame written last from 6 into 11, and so has to come before GifEnd.
  // The 5 read back for the second frame shows that earlier frames keep their own delay.
  GifOverwriteLastDelay(w, 11);
  ASSERT_TRUE(GifEnd(w));
  EXPECT_FALSE(w.f);

  const DecodedGif gif = decode_gif("rec.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.frames.size(), 4u);
  EXPECT_TRUE(gif.frames[0].local.empty());
  EXPECT_EQ(gif.frames[0].indices, (std::vector<uint8_t>{1, 2, 3, 4, 5, 5, 7, 8}));
  EXPECT_EQ(gif.frames[1].indices, pixels_of(4, 2, 0));  // identical: all transparent
  EXPECT_EQ(gif.frames[1].delay, 5);
  // Pixels 4 and 5 hold engine colour 0 in both pictures. They were drawn with index 5 and still
  // match, so they become 0 for unchanged, not 5 again.
  EXPECT_EQ(gif.frames[2].indices, (std::vector<uint8_t>{0, 0, 9, 0, 0, 0, 0, 0}));
  // Another palette: a local table, and only the recoloured pixel is written.
  ASSERT_EQ(gif.frames[3].local.size(), 256u);
  EXPECT_EQ(gif.frames[3].local[1], (GifRgb{1, 2, 3}));
  EXPECT_EQ(gif.frames[3].indices, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gif.frames[3].delay, 11);
  std::vector<GifRgb> want;
  // The canvas after all four frames must show b, which is 1, 2, 9, 4, 0, 0, 7, 8, in the faded
  // palette, with each 0 in colour 5.
  for (uint8_t v : b) want.push_back(gifrgb(v ? faded.colors[v] : faded.colors[5]));
  EXPECT_EQ(gif_canvas(gif, 3), want);
}

// A true-colour frame after an 8-bit one is a delta of the 8-bit frame's colours.
TEST(GifTest, ATrueColourFrameAfterAPaletteFrameWritesOnlyChangedPixels) {
  const GifPalette pal = gif_palette(test_palette());
  GifWriter w;
  ASSERT_TRUE(begin(w, "mixed.gif", 4, 1, 6, false, &pal));
  const std::vector<uint8_t> a = {1, 2, 0, 4};  // 0 draws as index 5
  ASSERT_TRUE(GifWriteFrame8(w, a.data(), 4, 1, 6, nullptr));
  // Against what the first frame drew, colours 1, 2, 5 and 4, these pixels are the same, new, the
  // same and new. The third one matches because engine colour 0 was drawn as colour 5, not as (9,
  // 9, 9).
  const std::vector<RGBcolor> b = {pal.colors[1], rgb(200, 10, 10), pal.colors[5], pal.colors[7]};
  ASSERT_TRUE(GifWriteFrame(w, b.data(), 4, 1, 6, 8, false));
  ASSERT_TRUE(GifEnd(w));
  const DecodedGif gif = decode_gif("mixed.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 2u);
  const std::vector<uint8_t>& idx = gif.frames[1].indices;
  ASSERT_EQ(idx.size(), 4u);
  EXPECT_EQ(idx[0], 0);
  // A changed pixel may get any index but 0, since the order of the frame's own table is up to the
  // quantizer. The canvas check below settles the colours.
  EXPECT_NE(idx[1], 0);
  EXPECT_EQ(idx[2], 0);
  EXPECT_NE(idx[3], 0);
  std::vector<GifRgb> want;
  for (RGBcolor c : b) want.push_back(gifrgb(c));
  EXPECT_EQ(gif_canvas(gif, 1), want);
}

TEST(GifTest, CanvasGrowsWithLargerFramesAndShrinkingRestoresTheBackground) {
  const GifPalette pal = gif_palette(test_palette());
  GifWriter w;
  ASSERT_TRUE(begin(w, "grow.gif", 320, 200, 6, false, &pal));
  const std::vector<uint8_t> small = pixels_of(320, 200, 3), large = pixels_of(640, 400, 4);
  ASSERT_TRUE(GifWriteFrame8(w, small.data(), 320, 200, 6, nullptr));
  ASSERT_TRUE(GifWriteFrame8(w, large.data(), 640, 400, 6, nullptr));
  ASSERT_TRUE(GifWriteFrame8(w, small.data(), 320, 200, 6, nullptr));
  ASSERT_TRUE(GifEnd(w));
  const DecodedGif gif = decode_gif("grow.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  // GifBegin was given 320 x 200, yet the screen size in the header must cover the largest frame,
  // whose size comes only with the second call.
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 400);
  EXPECT_EQ(gif.frames[0].disposal, 1);
  // This depends on the size of the third frame, so it can't be settled when the second one is
  // handed in. Without disposal 2, colour 4 would stay visible around the smaller picture.
  EXPECT_EQ(gif.frames[1].disposal, 2);  // followed by a smaller frame
  EXPECT_EQ(gif.frames[2].disposal, 1);
  // The frame after a size change is written whole, not as a delta.
  EXPECT_EQ(gif.frames[1].indices, large);
  EXPECT_EQ(gif.frames[2].indices, small);
  const std::vector<GifRgb> canvas = gif_canvas(gif, 2);
  EXPECT_EQ(canvas[0], gifrgb(pal.colors[3]));
  // The bottom right corner, (639, 399), lies outside the last 320 x 200 frame, so it shows the
  // cleared background and not colour 4.
  EXPECT_EQ(canvas[399 * 640 + 639], (GifRgb{0, 0, 0}));
}

TEST(GifTest, DictionaryIsClearedAfter3838Codes) {
  uint32_t seed = 1;
  std::vector<uint8_t> noise(320 * 200);
  for (uint8_t& v : noise) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<uint8_t>(seed >> 24);
  }
  const GifPalette pal = gif_palette(test_palette());
  GifWriter w;
  // Transparent, so that a noise value of 0 is stored as 0 and the decoded indices can be compared
  // with the input directly.
  ASSERT_TRUE(begin(w, "noise.gif", 320, 200, 0, true, &pal));
  ASSERT_TRUE(GifWriteFrame8(w, noise.data(), 320, 200, 0, nullptr));
  ASSERT_TRUE(GifEnd(w));

  const GifCodes c = gif_lzw_codes("noise.gif", 0);
  // More codes than one filling of the dictionary takes, so the search below meets a clear code in
  // the middle of the stream and not the closing one.
  ASSERT_GT(c.codes.size(), 4000u);
  EXPECT_EQ(c.min_code_size, 8);
  EXPECT_EQ(c.codes[0], 256);
  // Starts past the opening clear code at position 0. With 256 as clear and 257 as end, the
  // dictionary's own entries run from 258 to 4095, which makes 4095 - 258 + 1 = 3838 codes before
  // the next clear.
  size_t second_clear = 1;
  while (second_clear < c.codes.size() && c.codes[second_clear] != 256) second_clear++;
  EXPECT_EQ(second_clear - 1, 3838u);  // one code assigned per code written, 258..4095
  // The stream ends with the pending code, a clear code and the end code.
  EXPECT_EQ(c.codes[c.codes.size() - 2], 256);
  EXPECT_EQ(c.codes.back(), 257);
  const DecodedGif gif = decode_gif("noise.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames[0].indices, noise);
}

// A decoder gives the last pixel's code a dictionary entry too: when that
// entry reaches a power of two, the clear and end codes after it are read one
// bit wider.
TEST(GifTest, TheClosingCodesAreReadAtTheDecodersSize) {
  struct Case {
    std::vector<uint8_t> px;
    std::vector<int32_t> codes;
  };
  // A 2-bit palette makes 4 the clear code, 5 the end code and 6 the first string, and codes start
  // 3 bits wide. In {0, 1, 2} the strings 0-1 and 1-2 take 6 and 7, so the entry for the last
  // pixel's code is 8 = 2^3 and the codes after it need 4 bits. In {0, 1} that entry is 7 and in
  // {3} it is 6, so 3 bits remain enough.
  const Case cases[] = {
      {{0, 1, 2}, {4, 0, 1, 2, 4, 5}},  // its entry is 8: read with 4 bits
      {{0, 1}, {4, 0, 1, 4, 5}},
      {{3}, {4, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.px.size());
    const GifPalette pal = gif_palette(test_palette(), 2);
    GifWriter w;
    // Transparent again: an opaque writer would replace the pixels of value 0, and the expected
    // codes would no longer hold.
    ASSERT_TRUE(begin(w, "end.gif", static_cast<int32_t>(c.px.size()), 1, 0, true, &pal));
    ASSERT_TRUE(GifWriteFrame8(w, c.px.data(), static_cast<int32_t>(c.px.size()), 1, 0, nullptr));
    ASSERT_TRUE(GifEnd(w));
    // Closing codes written at another width than the one they are read with would come out as
    // other numbers than 4 and 5.
    EXPECT_EQ(gif_lzw_codes("end.gif", 0).codes, c.codes);
  }
}

TEST(GifTest, TwoColourFramesUseCodeSizeTwo) {
  RGBcolor two[2] = {rgb(0, 0, 0), rgb(255, 255, 255)};
  const GifPalette pal = gif_palette(two, 1);
  GifWriter w;
  ASSERT_TRUE(begin(w, "two.gif", 5, 2, 0, true, &pal));
  const uint8_t px[] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1};
  ASSERT_TRUE(GifWriteFrame8(w, px, 5, 2, 0, nullptr));
  ASSERT_TRUE(GifEnd(w));
  // One bit per pixel still gives a minimum code size of 2, as GIF has no code size 1. The colour
  // table keeps its two entries all the same.
  EXPECT_EQ(gif_lzw_codes("two.gif", 0).min_code_size, 2);
  const DecodedGif gif = decode_gif("two.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.global.size(), 2u);
  EXPECT_EQ(gif.frames[0].indices, std::vector<uint8_t>(px, px + 10));
}

std::vector<RGBcolor> stripes(int32_t w, int32_t h, int colours) {
  std::vector<RGBcolor> px(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Stripes two pixels wide that move on by one colour per row: with six colours, x = 5 and y
      // = 2 give k = 2 + 2 = 4, the colour (160, 135, 24). Up to 7 colours keep red and green
      // within 0 to 255; blue is masked.
      const int k = (x / 2 + y) % colours;
      px[size_t(y) * w + x] = rgb(k * 40, 255 - k * 30, (k * 70) & 255);
    }
  return px;
}

TEST(GifTest, TrueColourFramesGetTheirOwnTables) {
  std::vector<RGBcolor> a = stripes(16, 8, 6), b = a;
  // (1, 2, 250) is none of the stripe colours, so pixel 5 is sure to differ and the second frame's
  // table has to hold a seventh colour.
  b[5] = rgb(1, 2, 250);
  GifWriter w;
  ASSERT_TRUE(begin(w, "rgb.gif", 16, 8, 6, false, nullptr));
  ASSERT_TRUE(GifWriteFrame(w, a.data(), 16, 8, 6, 8, false));
  ASSERT_TRUE(GifWriteFrame(w, b.data(), 16, 8, 6, 8, false));
  ASSERT_TRUE(GifWriteFrame(w, b.data(), 16, 8, 6, 4, true));
  ASSERT_TRUE(GifEnd(w));
  const DecodedGif gif = decode_gif("rgb.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.global.size(), 2u);  // no global palette: two black entries
  EXPECT_EQ(gif.frames[0].local.size(), 256u);
  // The bits passed with the frame set the size of its table, 2^8 and 2^4 here, not the number of
  // colours in use.
  EXPECT_EQ(gif.frames[2].local.size(), 16u);
  std::vector<GifRgb> want;
  for (RGBcolor c : b) want.push_back(gifrgb(c));
  // Six colours fit the table exactly; the second frame adds one changed pixel.
  std::vector<GifRgb> first;
  for (RGBcolor c : a) first.push_back(gifrgb(c));
  EXPECT_EQ(gif_canvas(gif, 0), first);
  EXPECT_EQ(gif_canvas(gif, 1), want);
  std::vector<uint8_t> only_changed(16 * 8, 0);
  // The index of the new colour is the quantizer's choice, so it is taken from the file. What is
  // checked is that it isn't 0, that the other pixels are, and that its table entry is the colour
  // asked for.
  only_changed[5] = gif.frames[1].indices[5];
  EXPECT_NE(only_changed[5], 0);
  EXPECT_EQ(gif.frames[1].indices, only_changed);
  EXPECT_EQ(gif.frames[1].local[only_changed[5]], (GifRgb{1, 2, 250}));
  // Dithered against an unchanged frame: every wanted colour is the old one.
  EXPECT_EQ(gif.frames[2].indices, pixels_of(16, 8, 0));
}

TEST(GifTest, SurfaceExportMatchesAFewColoursExactly) {
  Surface* surf = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(12, 5, SF_32bit, 0, &surf), 0);
  const std::vector<RGBcolor> px = stripes(12, 5, 5);
  // Copies the picture as one block, so this relies on the surface's rows being 12 pixels apart
  // with no gap between them.
  std::copy(px.begin(), px.end(), surf->pixels32);
  SURFACE_EXPORT_IMAGE(surf, "surface.gif");
  const DecodedGif gif = decode_gif("surface.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  std::vector<GifRgb> want;
  for (RGBcolor c : px) want.push_back(gifrgb(c));
  EXPECT_EQ(gif_canvas(gif, 0), want);
  gfx_surfaceDestroy(&surf);
}

TEST(GifTest, RefusedArgumentsWriteNothing) {
  GifWriter closed;
  const uint8_t px8[4] = {};
  const RGBcolor px32[4] = {};
  // A refused GifBegin leaves the writer without a file, and the calls after it must return false
  // instead of writing.
  EXPECT_FALSE(GifBegin(closed, nullptr, 2, 2, 0, false, nullptr));
  EXPECT_FALSE(GifWriteFrame8(closed, px8, 2, 2, 0, nullptr));
  EXPECT_FALSE(GifWriteFrame(closed, px32, 2, 2, 0, 8, false));
  EXPECT_FALSE(GifEnd(closed));

  GifWriter w;
  ASSERT_TRUE(begin(w, "bad.gif", 2, 2, 0, false, nullptr));
  EXPECT_FALSE(GifWriteFrame8(w, px8, 2, 2, 0, nullptr));  // neither a global nor a local palette
  // The bits of a true-colour frame run from 1 to 8: 0 and 9 are the nearest values outside, and 1
  // is accepted below.
  EXPECT_FALSE(GifWriteFrame(w, px32, 2, 2, 0, 0, false));
  EXPECT_FALSE(GifWriteFrame(w, px32, 2, 2, 0, 9, false));
  EXPECT_TRUE(GifWriteFrame(w, px32, 2, 2, 0, 1, false));
  EXPECT_TRUE(GifEnd(w));
  const DecodedGif gif = decode_gif("bad.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.size(), 1u);  // the refused frames left nothing behind
}

TEST(GifTest, AFailedWriteMakesGifEndFail) {
  const GifPalette pal = gif_palette(test_palette());
  GifWriter w;
  ASSERT_TRUE(begin(w, "/dev/full", 64, 64, 0, false, &pal));
  const std::vector<uint8_t> px = pixels_of(64, 64, 1);
  // The result is left unchecked on purpose: /dev/full opens normally and fails writes for lack of
  // space, but stdio buffers them, so the error may come up here or only at the closing flush.
  // GifEnd has to report it in either case.
  GifWriteFrame8(w, px.data(), 64, 64, 0, nullptr);
  EXPECT_FALSE(GifEnd(w));
}

TEST(GifTest, AFullDiskKeepsTheOldFile) {
  write_file_bytes("frame.gif", "precious");
  write_file_bytes("surface.gif", "precious");
  LogWatch log;
  // Declared outside the inner block, so that the same pictures can be exported again once the
  // limit is gone.
  Frame* fr = nullptr;
  Surface* surf = nullptr;
  {
    FileSizeLimit limit;
    // Noise: at least a byte per pixel in the file, twice the limit.
    const int32_t h = static_cast<int32_t>(2 * limit.limit() / 1024 + 1);
    uint32_t seed = 12345;
    // Ignores its coordinates and steps one seed, which the surface loop goes on using. The shift
    // leaves the top byte, 0 to 255.
    auto noise = [&](int, int) { return (seed = seed * 1103515245 + 12345) >> 24; };
    fr = frame_of(1024, h, noise);
    ASSERT_EQ(gfx_surfaceCreate(1024, h, SF_32bit, 0, &surf), 0);
    // The factor spreads one noise byte over the colour channels: 1 becomes 0x010301.
    for (int32_t i = 0; i < 1024 * h; ++i) surf->pixels32[i].col = noise(0, 0) * 0x010301;
    FRAME_EXPORT_GIF(fr, "frame.gif", test_palette(), nullptr, false);
    SURFACE_EXPORT_GIF(surf, "surface.gif", false);
  }
  for (const char* f : {"frame.gif", "surface.gif"}) {
    SCOPED_TRACE(f);
    // A full disk shows only while the output is being written, when opening the target itself
    // would already have emptied it. Hence the checks for both the old bytes and a leftover .tmp
    // file.
    EXPECT_EQ(read_file_bytes(f), "precious");
    EXPECT_FALSE(std::filesystem::exists(std::string(f) + ".tmp"));
    EXPECT_TRUE(log.has(std::string("GifEnd failed: couldn't write ") + f)) << log.text();
  }
  // With room the same exports replace the old files.
  FRAME_EXPORT_GIF(fr, "frame.gif", test_palette(), nullptr, false);
  SURFACE_EXPORT_GIF(surf, "surface.gif", false);
  EXPECT_TRUE(decode_gif("frame.gif").ok);
  EXPECT_TRUE(decode_gif("surface.gif").ok);
  gfx_surfaceDestroy(&surf);
  FRAME_UNLOAD(&fr);
}

TEST(GifTest, ExportsRefuseUnusablePictures) {
  LogWatch log;
  Surface* s8 = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(4, 4, SF_8bit, 0, &s8), 0);
  Surface* s32 = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(4, 4, SF_32bit, 0, &s32), 0);
  Surface* view = nullptr;
  // The view is 2 pixels wide but keeps the pitch of its 4-pixel parent, so its rows don't lie
  // back to back, which the export refuses. The frame view below is the same case.
  ASSERT_EQ(gfx_surfaceCreateView(s32, 0, 0, 2, 2, &view), 0);
  SURFACE_EXPORT_GIF(nullptr, "a.gif", false);
  SURFACE_EXPORT_GIF(s8, "b.gif", false);
  SURFACE_EXPORT_GIF(view, "c.gif", false);
  for (const char* m : {"SURFACE_EXPORT_GIF: NULL Surface", "SURFACE_EXPORT_GIF: 8bit Surface",
                        "SURFACE_EXPORT_GIF: pitch doesn't match width"})
    EXPECT_TRUE(log.has(m)) << m;
  Frame* base = frame_of(4, 4, [](int, int) { return 1; });
  Frame* fview = FRAME_NEW_VIEW(base, 1, 1, 2, 2);
  FRAME_EXPORT_GIF(fview, "d.gif", test_palette(), nullptr, false);
  EXPECT_TRUE(log.has("FRAME_EXPORT_GIF: pitch doesn't match width"));
  // The refusal has to come before a file is made, so a log message alone is not enough.
  for (const char* f : {"a.gif", "b.gif", "c.gif", "d.gif"}) EXPECT_FALSE(std::filesystem::exists(f)) << f;

  FRAME_EXPORT_GIF(base, "nofolder/e.gif", test_palette(), nullptr, false);
  EXPECT_TRUE(log.has("GifWriter(nofolder/e.gif) failed"));
  // The views go before the pictures whose pixels they show.
  FRAME_UNLOAD(&fview);
  FRAME_UNLOAD(&base);
  gfx_surfaceDestroy(&view);
  gfx_surfaceDestroy(&s32);
  gfx_surfaceDestroy(&s8);
}

}  // namespace
