/*
 * Builds small BMP files under relative names, reads them back through the importers, and checks
 * pixels, palettes, messages and return values. Reading tests describe a file in a BmpSpec, turn
 * it into bytes on disk, and compare the imported rows with hand-made ones or with what SDL loads
 * from the same path. Writing tests go the other way: they export a frame or surface, check the
 * raw bytes and header fields, and often import the result again. Pictures are compared as rows
 * listed top first, while the files hold the bottom row first, so expected bytes and expected rows
 * run in opposite orders.
 */
#include "image/bmp.h"

#include "gfx/allmodex.h"
#include "gfx/countedref.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "support/enginetest.h"
#include "support/filesizelimit.h"
#include "support/gamebuilder.h"
#include "support/imagefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<uint32_t>>;

// Releases the surface at the end of the scope, including when an ASSERT leaves the test early. A
// null pointer is allowed, so an import result can be wrapped before it is checked. Must not be
// copied, since both copies would release the same pointer.
struct SurfaceRef {
  Surface* surf;
  explicit SurfaceRef(Surface* s) : surf(s) {}
  ~SurfaceRef() {
    if (surf) gfx_surfaceDestroy(&surf);
  }
};

// Copies the 8-bit indices out row by row, stepping by pitch, because a view's rows lie further
// apart than its width.
Rows frame_rows(const Frame* fr) {
  Rows rows(fr->h);
  for (int32_t y = 0; y < fr->h; ++y)
    for (int32_t x = 0; x < fr->w; ++x) rows[y].push_back(fr->image[y * fr->pitch + x]);
  return rows;
}
// Reads pixels32, so it may be given 32-bit surfaces only; callers check the format or know it
// from how the surface was made.
Rows surface_rows(const Surface* s) {
  Rows rows(s->height);
  for (int32_t y = 0; y < s->height; ++y)
    for (int32_t x = 0; x < s->width; ++x) rows[y].push_back(s->pixels32[y * s->pitch + x].col);
  return rows;
}

// Not grey in fact: the three channels differ, so swapped channels show up in a comparison. Red
// and green wrap at 256; entry 5 is (35, 15, 250) and entry 40 is (24, 120, 215).
std::vector<BmpColour> grey_palette(int n) {
  std::vector<BmpColour> pal;
  for (int i = 0; i < n; ++i) pal.push_back({uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i)});
  return pal;
}

// Returns the name it was given so that the call can stand directly inside an import call.
std::string write_bmp(const std::string& name, const BmpSpec& shape) {
  write_file_bytes(name, bmp_file(shape));
  return name;
}

// Every pixel as SDL's own BMP reader sees it, 0xAARRGGBB; empty when SDL refuses the file.
Rows sdl_rows(const std::string& path) {
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (!loaded) return {};
  // Converting brings each SDL depth, paletted or not, to one 32-bit value per pixel in the same
  // layout as the col values it is compared with.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  Rows rows(argb->h);
  for (int y = 0; y < argb->h; ++y) {
    // SDL's pitch counts bytes, so the row address is worked out on a byte pointer before the cast
    // to 32-bit pixels.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
    rows[y].assign(row, row + argb->w);
  }
  SDL_FreeSurface(argb);
  return rows;
}

// ---- Paletted files -----------------------------------------------------------

struct PalettedCase {
  const char* name;
  int16_t bits;
  int32_t headersize;
  int32_t width;
};

TEST(BmpReadTest, PalettedFilesGiveTheirIndicesAndColourTable) {
  const PalettedCase cases[] = {
      {"1-bit, width 9", 1, 40, 9},      {"4-bit, width 5", 4, 40, 5},
      {"8-bit, width 3", 8, 40, 3},      {"1-bit core header", 1, 12, 11},
      {"4-bit core header", 4, 12, 3},   {"8-bit core header", 8, 12, 5},
      {"8-bit, 124-byte header", 8, 124, 2},
  };
  for (const PalettedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The highest index the depth can hold, 15 for 4 bits. The pattern below wraps at top + 1: in
    // row 1, column 2 gives 10 + 3 + 1 = 14 and column 3 gives 19 % 16 = 3.
    const uint32_t top = (1u << c.bits) - 1;
    Rows rows(3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < c.width; ++x) rows[y].push_back((x * 5 + y * 3 + 1) % (top + 1));
    BmpSpec shape;
    shape.width = c.width;
    shape.height = 3;
    shape.bitcount = c.bits;
    shape.headersize = c.headersize;
    shape.palette = grey_palette(1 << c.bits);
    shape.pixels = bmp_rows(c.width, c.bits, rows);
    // Depth and header size together differ for each case, so no case overwrites another's file.
    const std::string path = write_bmp(std::string("p") + std::to_string(c.bits) + "_" +
                                           std::to_string(c.headersize) + ".bmp",
                                       shape);

    FrameRef fr(FRAME_IMPORT_BMP_RAW(path));
    ASSERT_TRUE(fr.get());
    EXPECT_EQ(frame_rows(fr.get()), rows);

    RGBcolor pal[256];
    // A recognisable filler, so that the checks below can tell entries that were written, cleared
    // or left alone.
    for (RGBcolor& e : pal) e.col = 0x11223344;
    EXPECT_EQ(LOADBMPPAL(path, pal), c.bits);
    for (int i = 0; i < (1 << c.bits); ++i)
      EXPECT_EQ(pal[i].col, rgb(shape.palette[i].r, shape.palette[i].g, shape.palette[i].b).col) << i;
    // Only tables shorter than 256 entries leave a tail; at 8 bits entry 255 comes from the file.
    if (c.bits < 8) {
      EXPECT_EQ(pal[255].col & 0xFFFFFF, 0u) << "colours past the table are cleared";
      EXPECT_EQ(pal[255].a, 0x11) << "alpha past the table is left";
    }

    // The colour table applied, checked against SDL's reader.
    SurfaceRef s32(SURFACE_IMPORT_BMP(path, true));
    ASSERT_TRUE(s32.surf);
    EXPECT_EQ(s32.surf->format, SF_32bit);
    if (c.headersize != 124) {
      EXPECT_EQ(surface_rows(s32.surf), sdl_rows(path));
    }
    // With false as the second argument a paletted file keeps its indices in an 8-bit surface,
    // where true gave 32-bit colours.
    SurfaceRef s8(SURFACE_IMPORT_BMP(path, false));
    ASSERT_TRUE(s8.surf);
    EXPECT_EQ(s8.surf->format, SF_8bit);
    EXPECT_EQ(s8.surf->pixels8[0], rows[0][0]);
  }
}

// ---- Run-length files ---------------------------------------------------------

TEST(BmpReadTest, Rle8RunsEscapesAndAMissingEndCode) {
  BmpSpec shape;
  shape.width = 5;
  shape.height = 4;
  shape.compression = 1;
  shape.palette = grey_palette(256);
  // Bottom row: a run of 3 sevens, an absolute run of 3 (odd: padded), cut at
  // the right edge; end of line; row 2: delta (1, 1) to row 1; a run of 9 that
  // the right edge cuts; end of line; row 0: no end-of-bitmap code.
  shape.pixels = bytes({3, 7, 0, 3, 1, 2, 9, 0, 0, 0, 0, 2, 1, 1, 9, 4, 0, 0, 2, 5});
  const std::string path = write_bmp("rle8.bmp", shape);
  FrameRef fr(FRAME_IMPORT_BMP_RAW(path));
  ASSERT_TRUE(fr.get());
  // Top row first, the reverse of the stream. Pixels no code reaches are index 0: all of row 2,
  // which the delta leaves at once, column 0 of row 1, and the last three of the top row.
  const Rows want = {{5, 5, 0, 0, 0}, {0, 4, 4, 4, 4}, {0, 0, 0, 0, 0}, {7, 7, 7, 1, 2}};
  EXPECT_EQ(frame_rows(fr.get()), want);

  // SDL refuses cut runs and a missing end code; a tidy stream is checked against it.
  shape.pixels = bytes({2, 7, 0, 3, 1, 2, 9, 0, 0, 0, 0, 2, 1, 1, 4, 4, 0, 0, 2, 5, 0, 1});
  // Here the run after the delta is 4 long, which fills columns 1 to 4 of the 5 exactly, and the
  // stream closes with the code 0, 1.
  const std::string tidy = write_bmp("rle8tidy.bmp", shape);
  SurfaceRef s(SURFACE_IMPORT_BMP(tidy, true));
  ASSERT_TRUE(s.surf);
  EXPECT_EQ(surface_rows(s.surf), sdl_rows(tidy));
  // The top-left pixel belongs to the last run in the stream, so it has index 5 and takes that
  // palette entry's colour.
  EXPECT_EQ(s.surf->pixels32[0].col, rgb(5 * 7, 5 * 3, 255 - 5).col);
}

TEST(BmpReadTest, Rle4NibblesAndPaddedAbsoluteRuns) {
  BmpSpec shape;
  shape.width = 6;
  shape.height = 3;
  shape.bitcount = 4;
  shape.compression = 2;
  shape.palette = grey_palette(16);
  // Bottom row: 5 pixels alternating 1 and 2, end of line; middle row: an
  // absolute run of 5 (3 bytes and a pad byte), end of line; top row: an
  // absolute run of 6 (3 bytes and a pad byte), then end of bitmap and
  // bytes after it that are never read.
  shape.pixels = bytes({5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0,
                       0, 6, 0x9A, 0xBC, 0xDE, 0, 0, 1, 4, 0xFF});
  const std::string path = write_bmp("rle4.bmp", shape);
  FrameRef fr(FRAME_IMPORT_BMP_RAW(path));
  ASSERT_TRUE(fr.get());
  // A run repeats its two nibbles in turn, so 5, 0x12 gives 1 2 1 2 1. The absolute run 0x34 0x56
  // 0x70 gives 3 to 7 and drops the spare low nibble. Column 5 of the two lower rows is never
  // written and stays 0.
  const Rows want = {{9, 10, 11, 12, 13, 14}, {3, 4, 5, 6, 7, 0}, {1, 2, 1, 2, 1, 0}};
  EXPECT_EQ(frame_rows(fr.get()), want);
}

// ---- True-colour files --------------------------------------------------------

TEST(BmpReadTest, TrueColourFilesAndTheirAlpha) {
  struct Case {
    const char* name;
    int16_t bits;
    uint32_t compression;
    int32_t headersize;
    uint32_t masks[4];
    uint32_t stored;  // the top-left pixel in the file
    uint32_t want;    // what it becomes, 0xAARRGGBB
  };
  // Without alpha in the file the result is opaque. With red and blue masks swapped, 0x80112233
  // yields red 0x33 and blue 0x11. In the last case each mask covers eight adjacent bits, starting
  // at bits 21, 13 and 5; 0x00404040 sets bits 22, 14 and 6, so each channel becomes 2.
  const Case cases[] = {
      {"24-bit, width 1 padded", 24, 0, 40, {}, 0x112233, 0xFF112233},
      {"32-bit plain keeps the fourth byte", 32, 0, 40, {}, 0x80112233, 0x80112233},
      {"bit fields, 124-byte header", 32, 3, 124,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0x80112233, 0x80112233},
      {"bit fields, 108-byte header, red and blue swapped", 32, 3, 108,
       {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, 0x80112233, 0x80332211},
      {"bit fields, 52-byte header: no alpha", 32, 3, 52,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, 0x80112233, 0xFF112233},
      {"bit fields, alpha mask 0", 32, 3, 56,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, 0x80112233, 0xFF112233},
      {"bit fields, 9-bit masks", 32, 3, 56,
       {0x1FE00000, 0x001FE000, 0x00001FE0, 0}, 0x00404040, 0xFF020202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One 24-bit pixel takes 3 bytes and needs a pad byte, the case where a reader that ignores
    // padding would go wrong on the second row. At 32 bits rows need no padding.
    const int32_t w = c.bits == 24 ? 1 : 2;
    const Rows rows = w == 1 ? Rows{{c.stored}, {0x445566}}
                             : Rows{{c.stored, 0x7F000000}, {0x00445566, 0xFFFFFFFF}};
    BmpSpec shape;
    shape.width = w;
    shape.height = 2;
    shape.bitcount = c.bits;
    shape.compression = c.compression;
    shape.headersize = c.headersize;
    for (int i = 0; i < 4; ++i) shape.masks[i] = c.masks[i];
    shape.pixels = bmp_rows(w, c.bits, rows);
    // The distance from the start of the array is the case's index, which works only because c is
    // a reference into the array and not a copy.
    const std::string path = write_bmp("tc" + std::to_string(&c - cases) + ".bmp", shape);
    SurfaceRef s(SURFACE_IMPORT_BMP(path, false));
    ASSERT_TRUE(s.surf);
    EXPECT_EQ(s.surf->format, SF_32bit);
    EXPECT_EQ(s.surf->pixels32[0].col, c.want);
    // Two rows of 3 bytes, each padded to 4, make the 8 bytes expected here.
    if (c.bits == 24) {
      EXPECT_EQ(shape.pixels.size(), 8u);
      EXPECT_EQ(surface_rows(s.surf), sdl_rows(path));
    }
  }
}

// An alpha of zero in every pixel is kept as it is; the reader does not take it as a sign that the
// fourth byte is unused and make the picture opaque.
TEST(BmpReadTest, Plain32BitFileWithZeroFourthBytesIsTransparent) {
  BmpSpec shape;
  shape.width = 3;
  shape.height = 1;
  shape.bitcount = 32;
  shape.pixels = bmp_rows(3, 32, {{0x00102030, 0x00405060, 0x00FFFFFF}});
  SurfaceRef s(SURFACE_IMPORT_BMP(write_bmp("clear.bmp", shape), true));
  ASSERT_TRUE(s.surf);
  EXPECT_EQ(surface_rows(s.surf), (Rows{{0x00102030, 0x00405060, 0x00FFFFFF}}));
}

// ---- Refused files ------------------------------------------------------------

TEST(BmpReadTest, RefusedVariantsGiveTheirTextAndResult) {
  struct Case {
    const char* name;
    BmpSpec shape;
    const char* error;
    // In the table below, 1 goes with variants the importers don't handle and 0 with headers that
    // make no sense. A depth of 3 gives 0 although its text says unsupported.
    int32_t info;  // BMPINFO's result
  };
  auto shape = [](int16_t bits, uint32_t compression = 0, int32_t headersize = 40,
                 int32_t height = 1) {
    BmpSpec s;
    s.bitcount = bits;
    s.compression = compression;
    s.headersize = headersize;
    s.height = height;
    // The count constructor is needed for a string of zero bytes; a literal of them would end at
    // the first one.
    s.pixels = std::string(4, '\0');
    return s;
  };
  BmpSpec masks40 = shape(32, 3, 40);
  masks40.masks[0] = 0x00FF0000;  // not taken from a 40-byte header
  masks40.masks[1] = 0x0000FF00;
  masks40.masks[2] = 0x000000FF;
  // A size of 53 gets no masks read, though 52 and 56 do, so the message again shows four zeros
  // rather than the values set here.
  BmpSpec masks53 = masks40;
  masks53.headersize = 53;
  // At 56 bytes the masks are read, so the message shows them. The colour masks are ones accepted
  // elsewhere with this header size; the four-bit alpha mask is what gets the file refused.
  BmpSpec alpha_f000 = masks40;
  alpha_f000.headersize = 56;
  alpha_f000.masks[3] = 0x0000F000;
  // Varies only the picture size, keeping compression 0 and a 40-byte header, so that the size
  // alone causes the refusal.
  auto sized = [&](int16_t bits, int32_t width, int32_t height) {
    BmpSpec s = shape(bits, 0, 40, height);
    s.width = width;
    return s;
  };
  const Case cases[] = {
      {"header size 20", shape(8, 0, 20), "Unsupported DIB header size 20", 1},
      {"negative header size", shape(8, 0, -40), "Unsupported DIB header size -40", 1},
      {"16-bit", shape(16), "Unsupported bitdepth 16", 1},
      {"2-bit", shape(2), "Unsupported bitdepth 2", 1},
      {"3-bit", shape(3), "Unsupported bitdepth 3", 0},
      {"RLE8 at 4 bits", shape(4, 1), "Invalid compression scheme 1 in 4bpp BMP", 0},
      {"RLE4 at 8 bits", shape(8, 2), "Invalid compression scheme 2 in 8bpp BMP", 0},
      {"bit fields at 24 bits", shape(24, 3), "Unsupported compression scheme 3 in 24-bit BMP", 1},
      {"compression 4", shape(32, 4), "Unsupported compression scheme 4 in 32-bit BMP", 1},
      {"masks of a 40-byte header", masks40, "Unsupported BMP RGBA bitmasks 0 0 0 0", 1},
      {"masks of a 53-byte header", masks53, "Unsupported BMP RGBA bitmasks 0 0 0 0", 1},
      {"alpha mask F000", alpha_f000, "Unsupported BMP RGBA bitmasks FF0000 FF00 FF F000", 1},
      {"top row first", shape(8, 0, 40, -1), "Unsupported non-flipped image", 1},
      {"8-bit, width 0", sized(8, 0, 3), "Invalid image size 0*3", 0},
      {"24-bit, width 0", sized(24, 0, 3), "Invalid image size 0*3", 0},
      {"24-bit, width -2", sized(24, -2, 3), "Invalid image size -2*3", 0},
      {"4-bit, height 0", sized(4, 5, 0), "Invalid image size 5*0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_bmp("bad" + std::to_string(&c - cases) + ".bmp", c.shape);
    LogWatch log;
    BmpInfoHeader info;
    std::string error;
    EXPECT_EQ(BMPINFO(path, info, error), c.info);
    EXPECT_EQ(error, c.error);
    // The log line is the same text as the returned error, with the path in front.
    EXPECT_TRUE(log.has(path + ": " + c.error));
    // Both importers and the general image query must agree with BMPINFO, whichever of the two
    // results it gave.
    EXPECT_EQ(FRAME_IMPORT_BMP_RAW(path), nullptr);
    EXPECT_EQ(SURFACE_IMPORT_BMP(path, true), nullptr);
    EXPECT_FALSE(IMAGE_READ_INFO(path).supported);
  }
  // Counts surfaces still alive after all the refusals, so a path that makes a surface before it
  // rejects the header and forgets it would show here.
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(BmpReadTest, MissingAndForeignFiles) {
  BmpInfoHeader info;
  std::string error;
  LogWatch log;
  EXPECT_EQ(BMPINFO("missing.bmp", info, error), 0);
  EXPECT_EQ(error, "Couldn't open file");
  EXPECT_TRUE(log.has("open_bmp_and_read_header: couldn't open missing.bmp"));

  write_file_bytes("text.bmp", "hello, world");
  // Without the BM signature the result is 0 and the header is not looked at further.
  EXPECT_EQ(BMPINFO("text.bmp", info, error), 0);
  EXPECT_EQ(error, "Is not a BMP file");
  // Cut inside the info header: the missing bytes read as zeros.
  write_file_bytes("cut.bmp", "BM" + std::string(14, '\0'));
  // The 16 bytes hold the 14-byte file header and only half of the 4-byte size field, which
  // therefore comes out as 0. With the signature present the result is 1, not 0.
  EXPECT_EQ(BMPINFO("cut.bmp", info, error), 1);
  EXPECT_EQ(error, "Unsupported DIB header size 0");
}

TEST(BmpReadTest, ImageInfoOfABmp) {
  BmpSpec shape;
  shape.width = 7;
  shape.height = -2;
  shape.pixels = std::string(16, '\0');
  ImageInfo info;
  BMPINFO(write_bmp("topdown.bmp", shape), info);
  EXPECT_EQ(info.imagetype, imBMP);
  EXPECT_TRUE(info.valid);
  EXPECT_FALSE(info.supported);
  EXPECT_EQ(info.error, "Unsupported non-flipped image");
  // Size, depth and palette flag are filled in even though the file is refused, so a caller can
  // still describe it.
  EXPECT_EQ(info.size.x, 7);
  EXPECT_EQ(info.bpp, 8);
  EXPECT_TRUE(info.paletted);

  // The 16 data bytes stay as they were, although 7 * 2 pixels of 4 bytes would need 56: support
  // is judged from the header, not from the amount of data.
  shape.height = 2;
  shape.bitcount = 32;
  ImageInfo info32;
  BMPINFO(write_bmp("rgba.bmp", shape), info32);
  EXPECT_TRUE(info32.supported);
  EXPECT_TRUE(info32.alpha);
  EXPECT_FALSE(info32.paletted);
}

TEST(BmpReadTest, ImportersRefuseImagesOverTheSizeLimit) {
  // Headers claiming huge pictures over a few bytes of data: nothing may be
  // allocated for them.
  for (int16_t bits : {8, 24}) {
    SCOPED_TRACE(bits);
    BmpSpec shape;
    shape.width = 4097;
    shape.height = 1;
    shape.bitcount = bits;
    shape.pixels = std::string(16, '\0');
    const std::string path = write_bmp("wide" + std::to_string(bits) + ".bmp", shape);
    LogWatch log;
    EXPECT_EQ(FRAME_IMPORT_BMP_RAW(path), nullptr);
    EXPECT_EQ(SURFACE_IMPORT_BMP(path, true), nullptr);
    EXPECT_TRUE(log.has("too large"));
  }
  BmpSpec tall;
  tall.width = 1;
  // The largest positive 32-bit height. One 24-bit pixel pads to 4 bytes per row, so the full size
  // would be 8589934588 bytes, beyond 32-bit arithmetic; the file must be refused before such a
  // product matters.
  tall.height = 0x7FFFFFFF;
  tall.bitcount = 24;
  EXPECT_EQ(SURFACE_IMPORT_BMP(write_bmp("tall.bmp", tall), false), nullptr);
}

// The results fit the shift that brings a mask to exactly 0xFF, or -1 if there is none. 0x1FE and
// 0x1FF both become 0xFF when shifted by 1, so the lowest bit of the nine-bit mask is let go,
// while 0xF800 has only five bits set and can never reach 0xFF.
TEST(BmpReadTest, DecodeBitmask) {
  const std::pair<uint32_t, int32_t> cases[] = {
      {0x00FF0000, 16}, {0x0000FF00, 8}, {0x000000FF, 0}, {0xFF000000, 24},
      {0x000001FE, 1},  {0x0000F800, -1}, {0, -1},        {0x000001FF, 1}};
  for (auto [mask, shift] : cases) EXPECT_EQ(DECODE_BMP_BITMASK(mask), shift) << std::hex << mask;
}

TEST(BmpReadTest, CallerMisuseIsReportedAndSurvived) {
  BmpSpec shape;
  shape.bitcount = 24;
  shape.pixels = std::string(4, '\0');
  const std::string path = write_bmp("rgb.bmp", shape);
  LogWatch log;
  EXPECT_EQ(FRAME_IMPORT_BMP_RAW(path), nullptr);
  RGBcolor pal[256];
  // All bits set, so that the check below can tell clearing from leaving alone: colour goes to 0
  // while alpha keeps its 0xFF. The depth, 24, is returned all the same.
  for (RGBcolor& e : pal) e.col = 0xFFFFFFFF;
  EXPECT_EQ(LOADBMPPAL(path, pal), 24);
  EXPECT_EQ(pal[0].col, 0xFF000000u);
  EXPECT_TRUE(log.has("frame_import_bmp_raw should not have been called!")) << log.text();
  EXPECT_TRUE(log.has("(BUG) loadbmppal shouldn't have been called!")) << log.text();
}

// ---- Writing ------------------------------------------------------------------

uint32_t field(const std::string& file, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file[offset + i]);
  return v;
}

// The array is static, so the pointer stays valid after the call, and each call refills it with
// the same values. Entry 7 is (7, 248, 3).
RGBcolor* test_palette() {
  static RGBcolor pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = rgb(i, 255 - i, i / 2);
  return pal;
}

TEST(BmpWriteTest, EightBitLayoutAndRoundTrip) {
  FrameRef fr(FRAME_NEW(3, 2));
  const uint8_t px[] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) fr.get()->image[(i / 3) * fr.get()->pitch + i % 3] = px[i];
  FRAME_EXPORT_BMP("e8.bmp", fr.get(), test_palette());
  const std::string file = read_file_bytes("e8.bmp");
  // 54 bytes of headers and 256 colours of 4 bytes make 1078; two rows of 3 pixels, each padded to
  // 4, add 8.
  ASSERT_EQ(file.size(), 1086u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(field(file, 2), 1086u);
  EXPECT_EQ(field(file, 10), 1078u);
  EXPECT_EQ(field(file, 14), 40u);
  EXPECT_EQ(field(file, 34), 8u);
  EXPECT_EQ(field(file, 38), 2834u);
  EXPECT_EQ(field(file, 46), 256u);
  EXPECT_EQ(field(file, 50), 256u);
  EXPECT_EQ(field(file, 54 + 4 * 7), (0x00u << 24) | (7u << 16) | (248u << 8) | 3u)
      << "blue, green, red, 0 though the palette's alpha is 255";
  // The bottom row, 4 5 6, comes first, and each row ends in one zero pad byte.
  EXPECT_EQ(file.substr(1078), bytes({4, 5, 6, 0, 1, 2, 3, 0}));

  FrameRef back(FRAME_IMPORT_BMP_RAW("e8.bmp"));
  ASSERT_TRUE(back.get());
  EXPECT_EQ(frame_rows(back.get()), frame_rows(fr.get()));
}

TEST(BmpWriteTest, ViewsAreWrittenThroughThePitch) {
  FrameRef base(FRAME_NEW(6, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) base.get()->image[y * base.get()->pitch + x] = uint8_t(y * 10 + x);
  // The view starts at column 1, row 1 of the base, whose pixels are y * 10 + x. A writer that
  // stepped by the view's width of 3 would start the second row at 14 instead of 21.
  FrameRef view(FRAME_NEW_VIEW(base.get(), 1, 1, 3, 2));
  FRAME_EXPORT_BMP("view.bmp", view.get(), test_palette());
  FrameRef back(FRAME_IMPORT_BMP_RAW("view.bmp"));
  ASSERT_TRUE(back.get());
  EXPECT_EQ(frame_rows(back.get()), (Rows{{11, 12, 13}, {21, 22, 23}}));
}

TEST(BmpWriteTest, FourBitThroughAPalette16) {
  FrameRef fr(FRAME_NEW(5, 2));
  for (int i = 0; i < 10; ++i) fr.get()->image[(i / 5) * fr.get()->pitch + i % 5] = uint8_t(i + 3);
  Palette16Ref pal16(PALETTE16_NEW(16));
  // Runs backwards from 200, so a writer that took the first 16 master colours instead of going
  // through this table would give different colours.
  for (int i = 0; i < 16; ++i) pal16->col[i] = uint8_t(200 - i);
  FRAME_EXPORT_BMP("e4.bmp", fr.get(), test_palette(), pal16.get());
  const std::string file = read_file_bytes("e4.bmp");
  // 54 bytes of headers and 16 colours of 4 bytes make 118; five 4-bit pixels take 3 bytes, padded
  // to 4, for two rows.
  ASSERT_EQ(file.size(), 118u + 8u);
  EXPECT_EQ(field(file, 10), 118u);
  EXPECT_EQ(field(file, 34), 8u);
  EXPECT_EQ(field(file, 46), 16u);
  // Bottom row 8..12 first: three bytes, the last low nibble 0, one pad byte.
  EXPECT_EQ(file.substr(118, 4), bytes({0x89, 0xAB, 0xC0, 0}));

  RGBcolor pal[256];
  EXPECT_EQ(LOADBMPPAL("e4.bmp", pal), 4);
  for (int i = 0; i < 16; ++i) {
    // File colour i is the master colour that pal16 names, so entry 0 is master colour 200 and
    // entry 15 is 185.
    RGBcolor want = test_palette()[200 - i];
    EXPECT_EQ(pal[i].col, want.col) << i;
  }
  FrameRef back(FRAME_IMPORT_BMP_RAW("e4.bmp"));
  // The pixels come back as the same numbers, 3 to 12, since they are stored as positions in the
  // 16-colour table and not as master colours.
  EXPECT_EQ(frame_rows(back.get()), frame_rows(fr.get()));
}

TEST(BmpWriteTest, TwentyFourBitKeepsColoursOfClearPixels) {
  Surface* surf = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(1, 2, SF_32bit, SU_Def, &surf), 0);
  SurfaceRef s(surf);
  surf->pixels32[0].col = 0x00ABCDEF;  // fully transparent
  // In a surface one pixel wide index 1 is the second row, so this pixel is the first one in the
  // file.
  surf->pixels32[1].col = 0xFF010203;
  SURFACE_EXPORT_BMP("e24.bmp", surf, test_palette());
  const std::string file = read_file_bytes("e24.bmp");
  ASSERT_EQ(file.size(), 54u + 8u);
  EXPECT_EQ(field(file, 10), 54u);
  EXPECT_EQ(field(file, 46), 0u);
  EXPECT_EQ(file.substr(54), bytes({3, 2, 1, 0, 0xEF, 0xCD, 0xAB, 0}));
  SurfaceRef back(SURFACE_IMPORT_BMP("e24.bmp", false));
  ASSERT_TRUE(back.surf);
  // The file has no room for alpha, so the clear pixel returns opaque, but its colour 0xABCDEF
  // survives.
  EXPECT_EQ(surface_rows(back.surf), (Rows{{0xFFABCDEF}, {0xFF010203}}));
  EXPECT_EQ(surface_rows(back.surf), sdl_rows("e24.bmp"));
}

TEST(BmpWriteTest, OverwritingCutsTheOldFileAndAFailedWriteKeepsIt) {
  // Longer than the 1086 bytes written next, so any leftover tail of the old file would show in
  // the size.
  write_file_bytes("old.bmp", std::string(5000, 'x'));
  FrameRef fr(FRAME_NEW(2, 2, 1, true));
  FRAME_EXPORT_BMP8("old.bmp", fr.get(), test_palette());
  EXPECT_EQ(read_file_bytes("old.bmp").size(), 1078u + 8u);

  // The temporary file can't be made: the old file stays as it was.
  write_file_bytes("keep.bmp", "precious");
  // A directory takes the name the writer wants for its temporary file, so opening that file fails
  // before the target is touched.
  std::filesystem::create_directory("keep.bmp.tmp");
  LogWatch log;
  FRAME_EXPORT_BMP8("keep.bmp", fr.get(), test_palette());
  EXPECT_EQ(read_file_bytes("keep.bmp"), "precious");
  EXPECT_TRUE(log.has("write_bmp_header: couldn't open keep.bmp"));
}

TEST(BmpWriteTest, AFullDiskKeepsTheOldFile) {
  write_file_bytes("full.bmp", "precious");
  LogWatch log;
  {
    FileSizeLimit limit;
    // Each row is 1024 bytes, so one row more than the limit divided by 1024 puts the pixels alone
    // over it: a limit of 10000 would give 9 + 1 = 10 rows, or 10240 bytes.
    FrameRef fr(FRAME_NEW(1024, static_cast<int32_t>(limit.limit() / 1024 + 1), 1, true));
    FRAME_EXPORT_BMP8("full.bmp", fr.get(), test_palette());
  }
  EXPECT_EQ(read_file_bytes("full.bmp"), "precious");
  // A write that fails midway must also remove its temporary file, not just spare the target.
  EXPECT_FALSE(std::filesystem::exists("full.bmp.tmp"));
  EXPECT_TRUE(log.has("write_bmp: couldn't write full.bmp")) << log.text();
}

TEST(BmpWriteTest, WriteBmpHeaderLeavesTheRestToTheCaller) {
  FrameRef fr(FRAME_NEW(3, 2));
  for (int i = 0; i < 6; ++i) fr->image[(i / 3) * fr->pitch + i % 3] = uint8_t(i + 1);
  FRAME_EXPORT_BMP8("exported.bmp", fr.get(), test_palette());

  // Returns an open file number with only the 54 header bytes written. The caller must add the
  // colour table and the padded rows, bottom row first, and then close the file.
  const int32_t fnum = WRITE_BMP_HEADER("by_hand.bmp", 3, 2, 8);
  ASSERT_GT(fnum, 0);
  EXPECT_EQ(FILE_POS(fnum), 55);  // 1-based: byte 54 is next
  std::string rest;
  // The colours of test_palette in file order: blue i / 2, green 255 - i, red i, then a zero byte.
  // This has to match that function for the byte comparison below to hold.
  for (int i = 0; i < 256; ++i) rest += bytes({uint8_t(i / 2), uint8_t(255 - i), uint8_t(i), 0});
  rest += bytes({4, 5, 6, 0, 1, 2, 3, 0});
  ASSERT_EQ(FILE_PUT(fnum, kCurrentPos, rest), fileOK);
  ASSERT_EQ(FILE_CLOSE(fnum), fileOK);
  EXPECT_EQ(read_file_bytes("by_hand.bmp"), read_file_bytes("exported.bmp"));
  FrameRef back(FRAME_IMPORT_BMP_RAW("by_hand.bmp"));
  ASSERT_TRUE(back.get());
  EXPECT_EQ(frame_rows(back.get()), frame_rows(fr.get()));

  // 4 and 24 bits: the offsets, colour counts and image sizes of their layouts.
  const int32_t f4 = WRITE_BMP_HEADER("h4.bmp", 5, 2, 4);
  ASSERT_GT(f4, 0);
  FILE_CLOSE(f4);
  const std::string h4 = read_file_bytes("h4.bmp");
  ASSERT_EQ(h4.size(), 54u);
  // The size field already counts the table and pixels still to come, 126 bytes, while the file
  // itself holds only 54.
  EXPECT_EQ(field(h4, 2), 118u + 8u);
  EXPECT_EQ(field(h4, 10), 118u);
  EXPECT_EQ(field(h4, 34), 8u);
  EXPECT_EQ(field(h4, 46), 16u);
  const int32_t f24 = WRITE_BMP_HEADER("h24.bmp", 1, 3, 24);
  ASSERT_GT(f24, 0);
  FILE_CLOSE(f24);
  const std::string h24 = read_file_bytes("h24.bmp");
  EXPECT_EQ(field(h24, 10), 54u);
  // One 24-bit pixel pads to 4 bytes, times three rows.
  EXPECT_EQ(field(h24, 34), 12u);
  EXPECT_EQ(field(h24, 46), 0u);
  // The depth is a 16-bit field, so the mask drops the two bytes of the next field that are read
  // along with it.
  EXPECT_EQ(field(h24, 28) & 0xFFFF, 24u);

  LogWatch log;
  EXPECT_EQ(WRITE_BMP_HEADER("nofolder/h.bmp", 3, 2, 8), -1);
  EXPECT_TRUE(log.has("write_bmp_header: couldn't open nofolder/h.bmp"));
}

TEST(BmpWriteTest, RefusedExports) {
  LogWatch log;
  Surface* surf32 = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(2, 2, SF_32bit, SU_Def, &surf32), 0);
  SurfaceRef s32(surf32);
  FrameRef backed(FRAME_WITH_SURFACE(surf32));
  Palette16Ref pal16(PALETTE16_NEW(16));
  // This frame keeps its picture in a surface and has no 8-bit image, which the 4-bit writer
  // needs, so the export is refused.
  FRAME_EXPORT_BMP("no4.bmp", backed.get(), test_palette(), pal16.get());
  Surface* surf8 = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(2, 2, SF_8bit, SU_Def, &surf8), 0);
  SurfaceRef s8(surf8);
  SURFACE_EXPORT_BMP("no8.bmp", surf8, test_palette());
  SURFACE_EXPORT_BMP24("no24.bmp", surf8);
  EXPECT_TRUE(log.has("Error: FRAME_EXPORT_BMP4:  NULL Frame.image")) << log.text();
  EXPECT_TRUE(log.has("surface_export_bmp: SF_8bit not supported"));
  EXPECT_TRUE(log.has("surface_export_bmp24 got 8bit Surface"));
  // A refusal must come before any file is made, so none of the three names may exist.
  for (const char* f : {"no4.bmp", "no8.bmp", "no24.bmp"}) EXPECT_FALSE(std::filesystem::exists(f));

  // A Surface-backed Frame without a Palette16 goes out as 24 bits.
  FRAME_EXPORT_BMP("backed.bmp", backed.get(), test_palette());
  EXPECT_EQ(field(read_file_bytes("backed.bmp"), 28) & 0xFFFF, 24u);
}

TEST(BmpWriteTest, ScreenshotUsesTheShownPalette) {
  // The video pages must exist before one is drawn on, and are given back at the end of the test.
  VPAGES_INIT();
  // Sets the palette being shown to colours of its own, with blue at 0, so entry 9 of the file
  // proves which palette was saved.
  for (int i = 0; i < 256; ++i) displaypal[i] = rgb(i, i, 0);
  vpages[vpage]->image[0] = 9;
  // The name is given without an extension; the screenshot lands in shot.bmp.
  BMP_SCREENSHOT("shot");
  RGBcolor pal[256];
  EXPECT_EQ(LOADBMPPAL("shot.bmp", pal), 8);
  EXPECT_EQ(pal[9].col, rgb(9, 9, 0).col);
  FrameRef back(FRAME_IMPORT_BMP_RAW("shot.bmp"));
  ASSERT_TRUE(back.get());
  EXPECT_EQ(back.get()->w, 320);
  EXPECT_EQ(back.get()->image[0], 9);
  VPAGES_QUIT();
}

}  // namespace
