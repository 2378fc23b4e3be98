/*
 * Tests the description, import and export of PNG files, with LodePNG decoding the exports as a
 * reference. Input comes from png_header_only, png_file and with_palette, which build files with a
 * chosen colour mode, bit depth and palette. PNG loses nothing, so indices and colours are
 * compared exactly; only alpha changes, because true-colour import makes every pixel opaque. Loops
 * that reuse a file name call close_lazily_closed_files before writing it again.
 */
#include "image/png.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "support/enginetest.h"
#include "support/imagefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <lodepng.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns a shared static table that callers must not free; each call refills it with the same
// values. Red is i, so no two entries are alike and a wrong index shows up as a wrong colour.
RGBcolor* test_palette() {
  static RGBcolor pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = rgb(i, (i * 7) & 255, 255 - i);
  return pal;
}

// A decoded PNG with its header's colour mode.
struct Decoded {
  // err is LodePNG's code, 0 for success. The colour mode, palette and pixels are filled in only
  // then.
  unsigned err = 0, w = 0, h = 0;
  LodePNGColorType colortype = LCT_GREY;
  unsigned bitdepth = 0;
  std::vector<uint32_t> palette;  // 0xAARRGGBB
  std::vector<uint8_t> rgba;
};
Decoded decode(const std::string& path) {
  Decoded d;
  const std::string file = read_file_bytes(path);
  LodePNGState state;
  // A fresh state asks for 8-bit RGBA output whatever the file holds, while info_png keeps the
  // file's own colour mode. That is why rgba has four bytes a pixel even for a 4-bit palette file.
  lodepng_state_init(&state);
  unsigned char* out = nullptr;
  d.err = lodepng_decode(&out, &d.w, &d.h, &state,
                         reinterpret_cast<const unsigned char*>(file.data()), file.size());
  if (!d.err) {
    d.colortype = state.info_png.color.colortype;
    d.bitdepth = state.info_png.color.bitdepth;
    for (size_t i = 0; i < state.info_png.color.palettesize; ++i) {
      const unsigned char* e = state.info_png.color.palette + 4 * i;
      // LodePNG keeps palette entries as R, G, B, A bytes: 11 22 33 80 in hex becomes 0x80112233.
      d.palette.push_back(uint32_t{e[3]} << 24 | uint32_t{e[0]} << 16 | e[1] << 8 | e[2]);
    }
    d.rgba.assign(out, out + size_t{d.w} * d.h * 4);
  }
  // LodePNG allocates the picture with malloc by default. After a failure out may still be null,
  // which free accepts.
  std::free(out);
  lodepng_state_cleanup(&state);
  return d;
}

TEST(PngTest, InfoFromTheHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    // Bits for a whole pixel, channels times depth: RGBA at 8 bits gives 32, grey with alpha 16.
    int32_t bpp;
    bool paletted, alpha;
  };
  const Case cases[] = {
      {"8-bit palette", png_header_only(320, 200, 3, 8), 8, true, false},
      {"RGB", png_header_only(3, 4, 2, 8), 24, false, false},
      {"RGBA", png_header_only(3, 4, 6, 8), 32, false, true},
      {"1-bit grey", png_header_only(3, 4, 0, 1), 1, false, false},
      {"grey with alpha", png_header_only(3, 4, 4, 8), 16, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes("h.png", c.bytes);
    ImageInfo info;
    PNGINFO("h.png", info);
    EXPECT_EQ(info.imagetype, imPNG);
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.supported);
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.bpp, c.bpp);
    EXPECT_EQ(info.paletted, c.paletted);
    EXPECT_EQ(info.alpha, c.alpha);
    // The next round writes h.png anew, so a handle still held on this one has to go first.
    close_lazily_closed_files();
  }
}

TEST(PngTest, DamagedAndMissingFiles) {
  write_file_bytes("short.png", std::string(20, 'x'));
  LogWatch log;
  ImageInfo info;
  PNGINFO("short.png", info);
  EXPECT_FALSE(info.valid);
  EXPECT_NE(info.error, "");
  EXPECT_TRUE(log.has("PNGINFO: error ")) << log.text();
  // The text given to the caller has to be the one in the log.
  EXPECT_TRUE(log.has(info.error));

  ImageInfo missing;
  PNGINFO("missing.png", missing);
  EXPECT_FALSE(missing.valid);
  // Unlike a damaged file, a missing one gives the caller no error text; the reason stands only in
  // the log.
  EXPECT_EQ(missing.error, "");
  EXPECT_TRUE(log.has("Couldn't open missing.png"));
  EXPECT_EQ(SURFACE_IMPORT_PNG("missing.png", true), nullptr);
  RGBcolor pal[256];
  EXPECT_EQ(FRAME_IMPORT_PALETTED_PNG("missing.png", pal), nullptr);
  EXPECT_TRUE(log.has("FRAME_IMPORT_PALETTED_PNG: error "));
}

TEST(PngTest, PalettedImportGivesIndicesAndPalette) {
  std::vector<uint32_t> palette;
  // Entry 3, for example, is 0x83300A0B. The alpha differs in every entry, so the comparison below
  // also proves that transparency reaches the palette.
  for (int i = 0; i < 16; ++i) palette.push_back(uint32_t(0x80 + i) << 24 | uint32_t(i * 16) << 16 | 0x0A0B);
  // A 3x2 picture of 4-bit indices (LodePNG packs raw rows without padding).
  write_file_bytes("p16.png", png_file(3, 2, {0x12, 0x3F, 0xED}, 3, 4, palette));
  RGBcolor pal[256];
  // Filled with junk first, so the zeros expected in entries 16 to 255 must come from the import.
  for (RGBcolor& e : pal) e.col = 0x12345678;
  Frame* fr = FRAME_IMPORT_PALETTED_PNG("p16.png", pal);
  ASSERT_TRUE(fr);
  const uint8_t want[] = {1, 2, 3, 15, 14, 13};
  // Rows are pitch bytes apart, which need not equal the width, so the running number i is split
  // into row and column.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fr->image[(i / 3) * fr->pitch + i % 3], want[i]) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pal[i].col, palette[i]) << i;
  for (int i = 16; i < 256; ++i) ASSERT_EQ(pal[i].col, 0u) << i;
  FRAME_UNLOAD(&fr);

  // Without always_32bit: an 8-bit Surface of the raw indices.
  Surface* s8 = SURFACE_IMPORT_PNG("p16.png", false);
  ASSERT_TRUE(s8);
  EXPECT_EQ(s8->format, SF_8bit);
  EXPECT_EQ(s8->pixels8[3 * 0 + 2], 3);
  gfx_surfaceDestroy(&s8);

  // An RGB file has no indices to give.
  write_file_bytes("rgb.png", png_file(1, 1, {1, 2, 3}, 2));
  LogWatch log;
  EXPECT_EQ(FRAME_IMPORT_PALETTED_PNG("rgb.png", pal), nullptr);
  EXPECT_TRUE(log.has("FRAME_IMPORT_PALETTED_PNG: error "));
}

// The file with its PLTE chunk holding these entries (0xAARRGGBB; the tRNS
// chunk, if any, is left as it is).
std::string with_palette(std::string file, const std::vector<uint32_t>& palette) {
  // A chunk starts with its four-byte length, just before the name that find locates. The file
  // must already have a PLTE chunk.
  const size_t at = file.find("PLTE") - 4;
  const size_t old_length = size_t{uint8_t(file[at])} << 24 | size_t{uint8_t(file[at + 1])} << 16 |
                            size_t{uint8_t(file[at + 2])} << 8 | uint8_t(file[at + 3]);
  // Length and name take 8 bytes, each colour 3 and the checksum 4, so 20 entries make 72 bytes.
  std::string chunk(8 + palette.size() * 3 + 4, '\0');
  auto put32 = [&](size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) chunk[pos + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(0, static_cast<uint32_t>(palette.size() * 3));
  chunk.replace(4, 4, "PLTE");
  for (size_t i = 0; i < palette.size(); ++i)
    for (int c = 0; c < 3; ++c) chunk[8 + 3 * i + c] = static_cast<char>(palette[i] >> (16 - 8 * c));
  // The checksum covers the name and the data, so it is computed once both are in place.
  lodepng_chunk_generate_crc(reinterpret_cast<unsigned char*>(chunk.data()));
  // 12 is the old chunk's length field, name and checksum, on top of its data.
  return file.replace(at, 12 + old_length, chunk);
}

TEST(PngTest, FourBitFilesGiveTheirOwnIndicesWhateverThePaletteHolds) {
  // 20 entries, more than 4 bits index; 16 to 19 and 5 repeat the colours of 0 to 3.
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 16; ++i) palette.push_back(0xFF000000 | (i * 16) << 16 | (255 - i) << 8);
  // Index 2 occurs in the picture, so an import that looked pixels up by colour could return 5 or
  // 18 instead.
  palette[5] = palette[2];
  const std::vector<uint32_t> opaque16(palette.begin(), palette.end());
  for (int i = 0; i < 4; ++i) palette.push_back(palette[i]);
  // The file is first built with the 16 entries that 4 bits can index, and the longer palette is
  // put in afterwards. The bytes hold the indices 0, 1, 2, 3, 4 and 15.
  write_file_bytes("p20.png", with_palette(png_file(6, 1, {0x01, 0x23, 0x4F}, 3, 4, opaque16), palette));
  const std::vector<uint8_t> want = {0, 1, 2, 3, 4, 15};

  RGBcolor pal[256];
  Frame* fr = FRAME_IMPORT_PALETTED_PNG("p20.png", pal);
  ASSERT_TRUE(fr);
  EXPECT_EQ(std::vector<uint8_t>(fr->image, fr->image + 6), want);
  EXPECT_EQ(pal[17].col, palette[17]);  // the entries are the file's, as it has them
  FRAME_UNLOAD(&fr);

  // The 16-colour import maps each index through its own slot.
  SpritePalettePair pair;
  ASSERT_TRUE(IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(pair, "p20.png", nullptr));
  ASSERT_TRUE(pair.sprite);
  ASSERT_TRUE(pair.pal);
  EXPECT_EQ(std::vector<uint8_t>(pair.sprite->image, pair.sprite->image + 6), want);
  EXPECT_EQ(pair.pal->numcolors, 16);
  FRAME_UNLOAD(&pair.sprite);
  PALETTE16_UNLOAD(&pair.pal);
}

TEST(PngTest, TrueColourImportDropsAlpha) {
  struct Case {
    const char* name;
    std::string file;
    uint32_t want[2];
  };
  // Alpha is replaced, not blended: the fully transparent pixel 10, 20, 30 keeps its colour as
  // 0xFF0A141E. The palette case stores index 1 before 0, so its colours come out in reverse
  // order.
  const Case cases[] = {
      {"RGBA", png_file(2, 1, {10, 20, 30, 0, 40, 50, 60, 128}, 6), {0xFF0A141E, 0xFF28323C}},
      {"grey", png_file(2, 1, {7, 200}, 0), {0xFF070707, 0xFFC8C8C8}},
      {"palette, always 32-bit", png_file(2, 1, {1, 0}, 3, 8, {0x00112233, 0x80445566}),
       {0xFF445566, 0xFF112233}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes("t.png", c.file);
    Surface* s = SURFACE_IMPORT_PNG("t.png", true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->format, SF_32bit);
    EXPECT_EQ(s->pixels32[0].col, c.want[0]);
    EXPECT_EQ(s->pixels32[1].col, c.want[1]);
    gfx_surfaceDestroy(&s);
    close_lazily_closed_files();
  }
}

TEST(PngTest, ImportRefusesPicturesOverTheSizeLimit) {
  // Only the header claims the size: nothing may be decoded or allocated for it.
  write_file_bytes("huge.png", png_header_only(4097, 10, 3, 8));
  LogWatch log;
  EXPECT_EQ(SURFACE_IMPORT_PNG("huge.png", true), nullptr);
  RGBcolor pal[256];
  EXPECT_EQ(FRAME_IMPORT_PALETTED_PNG("huge.png", pal), nullptr);
  // One message from each importer, so both check the size.
  EXPECT_EQ(log_count("huge.png: image of 4097*10 pixels is too large to import"), 2);
}

TEST(PngTest, ExportWithAndWithoutPalette16) {
  Frame* fr = FRAME_NEW(3, 2);
  // The indices run from 0 to 10 in steps of 2, so they fit the 4-bit file written first.
  for (int i = 0; i < 6; ++i) fr->image[(i / 3) * fr->pitch + i % 3] = uint8_t(i * 2);
  Palette16* pal16 = PALETTE16_NEW(16);
  for (int i = 0; i < 16; ++i) pal16->col[i] = uint8_t(100 + i);
  ASSERT_TRUE(FRAME_EXPORT_PNG(fr, "p4.png", test_palette(), pal16, 1));
  Decoded d4 = decode("p4.png");
  ASSERT_EQ(d4.err, 0u);
  EXPECT_EQ(d4.colortype, LCT_PALETTE);
  EXPECT_EQ(d4.bitdepth, 4u);
  ASSERT_EQ(d4.palette.size(), 16u);
  // Slot i has to hold the master colour that pal16 names, entry 100 + i, written as opaque.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(d4.palette[i], test_palette()[100 + i].col | 0xFF000000u) << i;

  ASSERT_TRUE(FRAME_EXPORT_PNG(fr, "p8.png", test_palette(), nullptr, 0));
  Decoded d8 = decode("p8.png");
  ASSERT_EQ(d8.err, 0u);
  EXPECT_EQ(d8.bitdepth, 8u);
  ASSERT_EQ(d8.palette.size(), 256u);
  RGBcolor pal[256];
  Frame* back = FRAME_IMPORT_PALETTED_PNG("p8.png", pal);
  ASSERT_TRUE(back);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back->image[(i / 3) * back->pitch + i % 3], i * 2);
  EXPECT_EQ(pal[10].col, test_palette()[10].col);
  FRAME_UNLOAD(&back);
  PALETTE16_UNLOAD(&pal16);
  FRAME_UNLOAD(&fr);
}

TEST(PngTest, ViewsOfFramesExportTheirOwnRows) {
  Frame* base = FRAME_NEW(8, 4);
  // Each value tells its place, row * 16 + column: 18 is row 1, column 2.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) base->image[y * base->pitch + x] = uint8_t(y * 16 + x);
  // The view starts at column 2, row 1 and is 3 wide and 2 high. Its second row has to begin at
  // 34; stepping by the view's width instead of the base's pitch would give 21.
  Frame* view = FRAME_NEW_VIEW(base, 2, 1, 3, 2);
  ASSERT_TRUE(FRAME_EXPORT_PNG(view, "view.png", test_palette(), nullptr, 1));
  RGBcolor pal[256];
  Frame* back = FRAME_IMPORT_PALETTED_PNG("view.png", pal);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->w, 3);
  const uint8_t want[] = {18, 19, 20, 34, 35, 36};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back->image[(i / 3) * back->pitch + i % 3], want[i]) << i;
  FRAME_UNLOAD(&back);
  // The view goes before the frame whose pixels it shows.
  FRAME_UNLOAD(&view);
  FRAME_UNLOAD(&base);
}

TEST(PngTest, TrueColourExportIsLossless) {
  Surface* s = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(4, 3, SF_32bit, SU_Def, &s), 0);
  // Alpha alternates between 0 and 0x10. The largest colour, 11 * 0x102030 = 0xB16210, stays below
  // the alpha byte.
  for (int i = 0; i < 12; ++i) s->pixels32[i].col = 0x10000000u * (i % 2) + 0x00102030u * i;
  ASSERT_TRUE(SURFACE_EXPORT_PNG(s, "t.png", test_palette(), nullptr, 2));
  Surface* back = SURFACE_IMPORT_PNG("t.png", true);
  ASSERT_TRUE(back);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back->pixels32[i].col, s->pixels32[i].col | 0xFF000000u);
  gfx_surfaceDestroy(&back);

  // A failed save keeps the old file and is reported.
  write_file_bytes("keep.png", "old");
  // A folder with the temporary file's name keeps the exporter from opening it for writing, which
  // is LodePNG's error 79. The save thus fails before keep.png is replaced.
  std::filesystem::create_directory("keep.png.tmp");
  LogWatch log;
  EXPECT_FALSE(SURFACE_EXPORT_PNG(s, "keep.png", test_palette(), nullptr, 1));
  EXPECT_EQ(read_file_bytes("keep.png"), "old");
  EXPECT_TRUE(log.has("SURFACE_EXPORT_PNG: error 79"));
  gfx_surfaceDestroy(&s);
}

}  // namespace
