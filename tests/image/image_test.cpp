/*
 * Checks the layer that picks an image reader or writer by file extension and turns files into
 * engine frames, surfaces and palettes. The import tests install a known master palette, write a
 * tiny BMP or PNG with colours chosen by hand, import it and compare the result. The recurring
 * rule is that index 0 means transparent: an opaque black pixel must become the near-black index 1
 * and not 0. The master palette is shared state, so a test that matches colours installs its own
 * first.
 */
#include "image/image.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "image/bmp.h"
#include "os/filelayer.h"
#include "support/enginetest.h"
#include "support/imagefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A master palette of distinct colours; entry 0 is black, as 1 nearly is.
void install_test_masterpal() {
  RGBcolor pal[256];
  // Red equals the index, so no two entries are alike; index 20, say, is (20, 228, 28). Image
  // colours built with the same formula thus have an exact match at a known index.
  for (int i = 0; i < 256; ++i) pal[i] = rgb(i, (i * 37) & 255, (i * 91) & 255);
  // Replaces (1, 37, 91), so that black has one clear nearest entry once index 0 is ruled out.
  pal[1] = rgb(1, 0, 0);
  SETDRAWPAL(pal);
}

// Writes a BMP whose pixel values count up row by row and wrap at 2^bits: a 3 x 2 picture holds 0
// to 5 at 4 bits, but 0, 1, 0, 1, 0, 1 at 1 bit. Returns the name, so that the call can stand
// where a path is wanted.
std::string paletted_bmp(const std::string& name, int16_t bits, int32_t w, int32_t h,
                         const std::vector<BmpColour>& palette) {
  std::vector<std::vector<uint32_t>> rows(h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[y].push_back((x + y * w) % (1u << bits));
  BmpSpec shape;
  shape.width = w;
  shape.height = h;
  shape.bitcount = bits;
  shape.palette = palette;
  // Pads the table with black to its full 2^bits entries, so that every pixel value has a colour.
  shape.palette.resize(size_t(1) << bits, BmpColour{0, 0, 0});
  shape.pixels = bmp_rows(w, bits, rows);
  write_file_bytes(name, bmp_file(shape));
  return name;
}

TEST(ImageTest, FileTypeByExtension) {
  // Just the text after the last dot of the file name counts, in upper or lower case: a dot in a
  // folder name makes no extension, and archive.tar.gz is judged by gz.
  const std::pair<const char*, ImageFileType> cases[] = {
      {"PHOTO.JPEG", imJPEG}, {"a.Jpg", imJPEG},       {"x.BMP", imBMP},  {"dir.png/pic.gif", imGIF},
      {"shot.png", imPNG},    {"noextension", imUnknown}, {"archive.tar.gz", imUnknown},
      {"dir.bmp/file", imUnknown}};
  for (auto [name, type] : cases) EXPECT_EQ(IMAGE_FILE_TYPE(name), type) << name;
}

TEST(ImageTest, DescriptionTexts) {
  write_file_bytes("pal.png", png_header_only(320, 200, 3, 8));
  write_file_bytes("rgba.png", png_header_only(5, 6, 6, 8));
  // One pixel past the largest side allowed. The 4096 x 4096 file after it sits exactly on the
  // limit and passes.
  write_file_bytes("wide.png", png_header_only(4097, 10, 2, 8));
  write_file_bytes("edge.png", png_header_only(4096, 4096, 2, 8));
  write_file_bytes("pic.gif", "GIF89a");
  write_file_bytes("junk.bmp", "not a bitmap");
  BmpSpec wide_topdown;  // a reader's own error is kept over "Too large!"
  wide_topdown.width = 5000;
  wide_topdown.height = -3;
  write_file_bytes("wide.bmp", bmp_file(wide_topdown));
  struct Case {
    const char* file;
    const char* info;
    const char* error;
    bool supported;
  };
  // file.xyz is not written at all and pic.gif holds no more than a signature, yet the error for
  // both speaks of the extension, not of the contents.
  const Case cases[] = {
      {"pal.png", "PNG, 320*200 pixels, 8-bit color, paletted", "", true},
      {"rgba.png", "PNG, 5*6 pixels, 32-bit color, alpha", "", true},
      {"wide.png", "PNG, 4097*10 pixels, 24-bit color", "Too large!", false},
      {"edge.png", "PNG, 4096*4096 pixels, 24-bit color", "", true},
      {"pic.gif", "Invalid GIF", "File extension not recognised", false},
      {"file.xyz", "Invalid Invalid", "File extension not recognised", false},
      {"junk.bmp", "Invalid BMP", "Is not a BMP file", false},
      {"wide.bmp", "Unsupported BMP, 5000*-3 pixels, 8-bit color, paletted",
       "Unsupported non-flipped image", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImageInfo info = IMAGE_READ_INFO(c.file);
    EXPECT_EQ(info.info, c.info);
    EXPECT_EQ(info.error, c.error);
    EXPECT_EQ(info.supported, c.supported);
  }
  EXPECT_EQ(IMAGE_READ_INFO("pal.png").type_name, "PNG");
}

TEST(ImageTest, PalettedImportMatchedToAPalette) {
  install_test_masterpal();
  // Image colour 0 is black, which the master palette holds only at index 0.
  const std::string path =
      paletted_bmp("p.bmp", 4, 4, 4,
                   {{0, 0, 0}, {255, (255 * 37) & 255, (255 * 91) & 255}, {10, (10 * 37) & 255, (10 * 91) & 255}});
  for (bool keep_col0 : {false, true}) {
    SCOPED_TRACE(keep_col0);
    Frame* fr = IMAGE_IMPORT_AS_FRAME_8BIT(path, masterpal, keep_col0, -1);
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->image[0], keep_col0 ? 0 : 1) << "index 0 only for colour 0 kept";
    EXPECT_EQ(fr->image[1], 255);
    EXPECT_EQ(fr->image[2], 10);
    // Pixels 3 to 15 use the black padding entries. Even with colour 0 kept they must not become
    // 0, as the exception is for image index 0 and not for black as such.
    for (int i = 1; i < 16; ++i) EXPECT_NE(fr->image[(i / 4) * fr->pitch + i % 4], 0) << i;
    FRAME_UNLOAD(&fr);
  }
}

TEST(ImageTest, TrueColourImportQuantizedWithTransparency) {
  install_test_masterpal();
  // Black (which only index 0 holds), the transparent colour, a clear pixel, index 20's colour.
  const std::vector<uint8_t> rgba = {0, 0, 0, 255, 9, 8, 7, 255, 50, 50, 50, 0,
                                     20, (20 * 37) & 255, (20 * 91) & 255, 255};
  write_file_bytes("t.png", png_file(4, 1, rgba, 6));
  BmpSpec clear;
  clear.width = 4;
  clear.bitcount = 32;
  // Each pixel is one 0xAARRGGBB word; 0x00323232 is the PNG's third pixel, (50, 50, 50) with
  // alpha 0.
  clear.pixels = bmp_rows(4, 32, {{0xFF000000, 0xFF090807, 0x00323232, 0xFF000000u | (20u << 16) |
                                                                         (((20 * 37) & 255u) << 8) |
                                                                         ((20 * 91) & 255u)}});
  write_file_bytes("t.bmp", bmp_file(clear));
  // PNG import drops alpha; the BMP keeps it, so its clear pixel becomes 0.
  const std::pair<const char*, std::vector<int>> cases[] = {{"t.png", {1, 0, -1, 20}},
                                                           {"t.bmp", {1, 0, 0, 20}}};
  for (const auto& [file, want] : cases) {
    SCOPED_TRACE(file);
    // 0x090807 is (9, 8, 7), the second pixel, which becomes 0 by request. Black is an ordinary
    // colour here and goes to 1.
    Frame* fr = IMAGE_IMPORT_AS_FRAME_8BIT(file, masterpal, false, 0x090807);
    ASSERT_TRUE(fr);
    for (int x = 0; x < 4; ++x) {
      // A wanted value of -1 stands for any index but 0: (50, 50, 50) has no exact entry, and
      // which one is nearest is not at issue.
      if (want[x] >= 0) {
        EXPECT_EQ(fr->image[x], want[x]) << x;
      } else {
        EXPECT_NE(fr->image[x], 0) << x;
      }
    }
    FRAME_UNLOAD(&fr);
    close_lazily_closed_files();
  }
}

TEST(ImageTest, SpriteAndPalette16Import) {
  install_test_masterpal();
  struct Case {
    const char* name;
    int16_t bits;
    int32_t numcolors;
  };
  // A 1-bit file still gets a palette of 16 entries, as a 4-bit one does.
  const Case cases[] = {{"1-bit", 1, 16}, {"4-bit", 4, 16}, {"8-bit", 8, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = paletted_bmp(std::string("s") + c.name + ".bmp", c.bits, 3, 2,
                                          {{0, 0, 0}, {7, (7 * 37) & 255, (7 * 91) & 255}});
    SpritePalettePair pair;
    pair.pal = PALETTE16_NEW(4);  // released by the import
    ASSERT_TRUE(IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(pair, path, nullptr));
    ASSERT_TRUE(pair.sprite);
    ASSERT_TRUE(pair.pal);
    EXPECT_EQ(pair.pal->numcolors, c.numcolors);
    EXPECT_EQ(pair.pal->col[0], 0);
    EXPECT_EQ(pair.pal->col[1], 7);
    // The sprite keeps the file's indices and the Palette16 leads them to the master palette: 1
    // goes to 7, whose colour (7, 3, 125) is entry 1 of the file.
    EXPECT_EQ(pair.sprite->image[1], 1) << "the file's own indices";
    FRAME_UNLOAD(&pair.sprite);
    PALETTE16_UNLOAD(&pair.pal);
  }

  // A preferred index holding exactly the image colour is kept.
  RGBcolor pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = rgb(i, (i * 37) & 255, (i * 91) & 255);
  // Two master entries now hold the same colour, so matching by colour can't tell 7 from 200.
  // Getting 200 below shows that the preferred index was used. The file is the 4-bit one left by
  // the loop above.
  pal[200] = pal[7];
  SETDRAWPAL(pal);
  Palette16* preferred = PALETTE16_NEW(16);
  preferred->col[1] = 200;
  SpritePalettePair pair;
  ASSERT_TRUE(IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(pair, "s4-bit.bmp", preferred));
  EXPECT_EQ(pair.pal->col[1], 200);
  FRAME_UNLOAD(&pair.sprite);
  PALETTE16_UNLOAD(&pair.pal);
  PALETTE16_UNLOAD(&preferred);

  // True colour: quantized to the master palette, no Palette16.
  install_test_masterpal();
  write_file_bytes("rgb.png", png_file(1, 1, {7, (7 * 37) & 255, (7 * 91) & 255}, 2));
  ASSERT_TRUE(IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(pair, "rgb.png", nullptr));
  EXPECT_EQ(pair.pal, nullptr);
  EXPECT_EQ(pair.sprite->image[0], 7);
  FRAME_UNLOAD(&pair.sprite);
  EXPECT_FALSE(IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(pair, "missing.png", nullptr));
}

TEST(ImageTest, OtherImportersAndTheirRefusals) {
  install_test_masterpal();
  const std::string path = paletted_bmp("p8.bmp", 8, 3, 3, {{1, 2, 3}, {4, 5, 6}});
  Frame* raw = IMAGE_IMPORT_AS_FRAME_RAW(path);
  ASSERT_TRUE(raw);
  // Row 2, column 2 holds 2 + 2 * 3 = 8, the index in the file; the raw import does no colour
  // matching.
  EXPECT_EQ(raw->image[raw->pitch * 2 + 2], 8);
  FRAME_UNLOAD(&raw);
  RGBcolor pal[256];
  // The result is the bit depth of the file, not a count of colours; the refused call further down
  // returns 0.
  EXPECT_EQ(IMAGE_LOAD_PALETTE(path, pal), 8);
  EXPECT_EQ(pal[1].col, rgb(4, 5, 6).col);
  write_file_bytes("p.png", png_file(1, 1, {0}, 3, 8, {0xFF0A0B0C}));
  EXPECT_EQ(IMAGE_LOAD_PALETTE("p.png", pal), 8);
  EXPECT_EQ(pal[0].col, 0xFF0A0B0Cu);

  Frame* f32 = IMAGE_IMPORT_AS_FRAME_32BIT(path);
  ASSERT_TRUE(f32);
  ASSERT_TRUE(f32->surface);
  // The frame holds the sole reference to its surface, so unloading the frame must free the
  // surface too. The count after it would show one left behind.
  EXPECT_EQ(f32->surface->refcount, 1);
  EXPECT_EQ(f32->surface->pixels32[0].col, rgb(1, 2, 3).col);
  FRAME_UNLOAD(&f32);
  EXPECT_EQ(live_surface_count(), 0);

  LogWatch log;
  EXPECT_EQ(IMAGE_IMPORT_AS_SURFACE("a.gif", true), nullptr);
  // A JPEG has no palette, so it is refused here although the type itself is known to the other
  // importers.
  EXPECT_EQ(IMAGE_IMPORT_AS_FRAME_PALETTED("a.jpg", pal), nullptr);
  EXPECT_EQ(IMAGE_LOAD_PALETTE("a.gif", pal), 0);
  EXPECT_TRUE(log.has("image_import_as_surface: Unrecognised: a.gif"));
  EXPECT_TRUE(log.has("image_import_as_frame_paletted: invalid image type a.jpg"));
  EXPECT_TRUE(log.has("load_image_palette: Unrecognised: a.gif"));
}

TEST(ImageTest, ExportByExtension) {
  install_test_masterpal();
  Frame* fr = FRAME_NEW(4, 3);
  // Pixel i holds i * 20, from 0 to 220. Pixel 5, in row 1 and column 1, is thus index 100, the
  // colour (100, 116, 140).
  for (int i = 0; i < 12; ++i) fr->image[(i / 4) * fr->pitch + i % 4] = uint8_t(i * 20);
  for (const char* name : {"out.bmp", "out.png", "out.jpg"}) {
    SCOPED_TRACE(name);
    FRAME_EXPORT_IMAGE(fr, name, masterpal);
    Frame* back = IMAGE_IMPORT_AS_FRAME_32BIT(name);
    ASSERT_TRUE(back);
    const RGBcolor got = back->surface->pixels32[5];
    const RGBcolor want = masterpal[100];
    // The margin of 12 per channel is there for JPEG, which is lossy; BMP and PNG merely share the
    // check.
    EXPECT_NEAR(got.r, want.r, 12);
    EXPECT_NEAR(got.g, want.g, 12);
    EXPECT_NEAR(got.b, want.b, 12);
    FRAME_UNLOAD(&back);
    close_lazily_closed_files();
  }
  Surface* s = FRAME_TO_SURFACE32(fr, masterpal);
  SURFACE_EXPORT_IMAGE(s, "surf.png");
  Frame* back = IMAGE_IMPORT_AS_FRAME_8BIT("surf.png", masterpal, false, -1);
  ASSERT_TRUE(back);
  // Pixel 5 again. PNG is lossless, so its colour has an exact match and the old index 100 comes
  // back.
  EXPECT_EQ(back->image[back->pitch + 1], 100);
  FRAME_UNLOAD(&back);

  LogWatch log;
  // An unknown extension is logged and no file is made, as there is no default format to fall back
  // on.
  FRAME_EXPORT_IMAGE(fr, "out.tga", masterpal);
  SURFACE_EXPORT_IMAGE(s, "surf.xyz");
  EXPECT_TRUE(log.has("Can't write image: unknown or unsupported file extension: out.tga"));
  EXPECT_TRUE(log.has("Can't write image: unknown or unsupported file extension: surf.xyz"));
  EXPECT_FALSE(std::filesystem::exists("out.tga"));
  gfx_surfaceDestroy(&s);
  FRAME_UNLOAD(&fr);
}

}  // namespace
