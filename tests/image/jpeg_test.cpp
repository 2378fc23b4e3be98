/*
 * Tests JPEG encoding, description and import on small pictures written into the current folder.
 * What jpeg_write produces is decoded with libjpeg as an independent reference, while files from
 * jpeg_file, or put together byte by byte, go through IMAGE_READ_INFO and SURFACE_IMPORT_JPEG.
 * JPEG loses detail, so pictures are mostly compared by a lowest accepted PSNR instead of byte for
 * byte. The jpegtran tests also depend on shared state: PATH, the global tmpdir and the remembered
 * program lookup, which has to be reset after PATH changes and before the next lookup.
 */
#include "image/jpeg.h"

#include "gfx/frame.h"
#include "image/image.h"
#include "image/jpegencode.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "support/imagefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// What libjpeg makes of a file: its size, components and RGB rows; ok false
// when it refuses the file.
struct Decoded {
  bool ok = false;
  int w = 0, h = 0, components = 0;
  // Three bytes a pixel, rows of w * 3 bytes from the top with no padding, also for a grey file.
  std::vector<uint8_t> rgb;
};

// The error manager libjpeg knows, extended by a place to jump to. pub has to stay the first
// member: libjpeg only hands back a pointer to it, and jump_out casts that pointer to the whole
// struct.
struct JumpError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// libjpeg requires that error_exit does not return to its caller. The 1 is what setjmp then
// returns, which leads into the cleanup branch of the function that set the jump.
void jump_out(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JumpError*>(cinfo->err)->jump, 1); }

Decoded libjpeg_decode(const std::string& bytes) {
  Decoded d;
  jpeg_decompress_struct cinfo;
  JumpError err;
  cinfo.err = jpeg_std_error(&err.pub);
  // Comes after jpeg_std_error, which fills in every handler, among them the default error_exit
  // that ends the process.
  err.pub.error_exit = jump_out;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    d.ok = false;
    return d;
  }
  jpeg_create_decompress(&cinfo);
  // libjpeg reads straight from this memory without copying it, so bytes has to live until
  // decoding ends.
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  // Counts the components stored in the file, so a grey file gives 1 although its rows come out as
  // RGB.
  d.components = cinfo.num_components;
  // Has to stand between jpeg_read_header, which chooses a default output format, and
  // jpeg_start_decompress, which puts the choice into effect.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  d.w = static_cast<int>(cinfo.output_width);
  d.h = static_cast<int>(cinfo.output_height);
  d.rgb.resize(size_t(d.w) * d.h * 3);
  // jpeg_read_scanlines advances output_scanline itself, so it serves both as the loop counter and
  // as the index of the next row.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = d.rgb.data() + size_t(cinfo.output_scanline) * d.w * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  d.ok = true;
  return d;
}

// Peak signal-to-noise ratio in decibels, higher meaning closer. Bytes that are all off by 4 have
// a mean squared error of 16 and give about 36.1. The loop and the mean use the length of a, so a
// must not be empty and b must be at least as long.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (a[i] - b[i]);
  const double mse = sum / a.size();
  // Equal pictures would divide by zero; 99 lies above every floor the tests ask for.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The markers of a file up to its scan, then the last two bytes' marker.
std::vector<int> markers(const std::string& f) {
  std::vector<int> m;
  // Segments start after the two bytes of the start marker, whose code byte f[1] is pushed
  // separately because it has no length field.
  size_t at = 2;
  m.push_back(static_cast<uint8_t>(f[1]));
  // The four bytes are the marker and its length, so neither read below goes past the end of a cut
  // file.
  while (at + 4 <= f.size() && static_cast<uint8_t>(f[at]) == 0xFF) {
    const int code = static_cast<uint8_t>(f[at + 1]);
    m.push_back(code);
    // The coded data after the scan header has no length to step over, so the walk ends here.
    if (code == 0xDA) break;
    // The stored big-endian length counts its own two bytes but not the marker: a length of 16
    // moves at by 18.
    at += 2 + (static_cast<uint8_t>(f[at + 2]) << 8 | static_cast<uint8_t>(f[at + 3]));
  }
  m.push_back(static_cast<uint8_t>(f.back()));
  return m;
}

std::vector<uint8_t> surface_rgb(const Surface* s) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < s->height; ++y)
    for (int32_t x = 0; x < s->width; ++x) {
      // pitch counts pixels here, not bytes, because it indexes pixels32. Alpha is left out to
      // match the RGB vectors.
      const RGBcolor c = s->pixels32[y * s->pitch + x];
      out.insert(out.end(), {c.r, c.g, c.b});
    }
  return out;
}

Surface* surface_of(const std::vector<uint8_t>& rgb, int32_t w, int32_t h) {
  return surface_from_pixel_data(rgb.data(), w, h, 3);
}

// ---- Encoder ------------------------------------------------------------------

TEST(JpegEncodeTest, BaselineFileThatLibjpegDecodesClosely) {
  struct Case {
    int32_t w, h, quality;
    // Lowest PSNR accepted for this case, in decibels.
    double floor;
  };
  // 10x10 and 33x17 do not fill whole 8x8 blocks, so they exercise the padding at the right and
  // bottom edges. Quality 0 has to reach 35 dB, more than is asked of quality 50, so it must not
  // act as the coarsest setting.
  const Case cases[] = {{64, 48, 95, 38.0}, {10, 10, 95, 35.0}, {33, 17, 50, 30.0},
                        {8, 8, 0, 35.0},    {1, 1, 100, 35.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.quality));
    const std::vector<uint8_t> px = gradient_rgb(c.w, c.h);
    ASSERT_TRUE(jpeg_write("e.jpg", px.data(), c.w, c.h, 3, c.quality));
    const std::string file = read_file_bytes("e.jpg");
    // In order: start, JFIF header, quantisation tables, baseline frame, Huffman tables, scan and
    // end. Each kind of table appears once, so all tables of a kind share one segment.
    EXPECT_EQ(markers(file), (std::vector<int>{0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xDA, 0xD9}));
    // Offset 6 skips the start marker, the header's marker and its length. The explicit 5 keeps
    // the closing zero byte in the expected string.
    EXPECT_EQ(file.substr(6, 5), std::string("JFIF\0", 5));
    const Decoded d = libjpeg_decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
    EXPECT_EQ(d.components, 3);
    EXPECT_GE(psnr(d.rgb, px), c.floor);
  }
}

TEST(JpegEncodeTest, QualityScalesTheExampleTables) {
  const std::vector<uint8_t> px = gradient_rgb(8, 8);
  // Each case pairs a quality with the first entries of the two tables. The scale is 200 - 2 *
  // quality from 50 up and 5000 / quality below: 95 gives 10 and 10 gives 500, which turns 16 into
  // 80 and 17 into 85.
  const std::pair<int32_t, std::pair<int, int>> cases[] = {
      {95, {2, 2}},     // scale 10: 16 -> 2, 17 -> 2
      {50, {16, 17}},   // scale 100: the tables themselves
      {10, {80, 85}},   // scale 500
      {-5, {255, 255}}, // counts as 1: scale 5000, clamped
      {100, {1, 1}}};   // scale 0, clamped to 1
  for (auto [quality, firsts] : cases) {
    SCOPED_TRACE(quality);
    std::string out;
    ASSERT_TRUE(jpeg_write(
        [](void* ctx, const uint8_t* b, int32_t n) {
          // The writer takes a plain function, so the lambda captures nothing and finds its string
          // through ctx. Appending makes the number of pieces irrelevant.
          static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(b), size_t(n));
        },
        &out, px.data(), 8, 8, 3, quality));
    const size_t dqt = out.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    // The 5 skips the marker, the length and the byte that names the table. The second table
    // follows 64 entries and its own name byte later, hence 65 below.
    EXPECT_EQ(static_cast<uint8_t>(out[dqt + 5]), firsts.first);         // table 0, entry 0
    EXPECT_EQ(static_cast<uint8_t>(out[dqt + 5 + 65]), firsts.second);  // table 1, entry 0
  }
}

TEST(JpegEncodeTest, GreyInputAndRefusedArguments) {
  std::vector<uint8_t> grey(16 * 16);
  // 16 * 16 pixels hold each grey level from 0 to 255 exactly once.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i);
  ASSERT_TRUE(jpeg_write("g.jpg", grey.data(), 16, 16, 1, 95));
  const Decoded d = libjpeg_decode(read_file_bytes("g.jpg"));
  ASSERT_TRUE(d.ok);
  std::vector<uint8_t> want;
  // libjpeg_decode returns RGB for grey files too, so each level is tripled before comparing.
  for (uint8_t g : grey) want.insert(want.end(), {g, g, g});
  EXPECT_GE(psnr(d.rgb, want), 35.0);

  write_file_bytes("old.jpg", "old");
  const uint8_t px[4] = {};
  EXPECT_FALSE(jpeg_write("old.jpg", nullptr, 1, 1, 3, 95));
  EXPECT_FALSE(jpeg_write("old.jpg", px, 0, 1, 3, 95));
  EXPECT_FALSE(jpeg_write("old.jpg", px, 1, 1, 2, 95));
  // JPEG stores its sizes in 16 bits, at most 65535. px has only four bytes, so this width has to
  // be refused before pixels are read.
  EXPECT_FALSE(jpeg_write("old.jpg", px, 70000, 1, 3, 95));
  EXPECT_EQ(read_file_bytes("old.jpg"), "old") << "a refused write keeps the old file";
}

TEST(JpegEncodeTest, SurfaceAndFrameExport) {
  const std::vector<uint8_t> px = gradient_rgb(20, 12);
  Surface* s = surface_of(px, 20, 12);
  ASSERT_TRUE(SURFACE_EXPORT_JPEG(s, "s.jpg", 95));
  EXPECT_GE(psnr(libjpeg_decode(read_file_bytes("s.jpg")).rgb, px), 38.0);

  LogWatch log;
  Surface* view = nullptr;
  // A view shares the rows of the 20-pixel-wide surface, so its pitch is not its own width, and
  // the exporter has to refuse it.
  ASSERT_EQ(gfx_surfaceCreateView(s, 1, 1, 5, 5, &view), 0);
  EXPECT_FALSE(SURFACE_EXPORT_JPEG(view, "view.jpg", 95));
  EXPECT_TRUE(log.has("SURFACE_EXPORT_JPEG: Unsupported image pitch"));
  gfx_surfaceDestroy(&view);
  gfx_surfaceDestroy(&s);

  Frame* fr = FRAME_NEW(4, 4, 1, true);
  RGBcolor pal[256] = {};
  // The value reads 0xAARRGGBB, so the exported first pixel should be near red 0x33, green 0x66
  // and blue 0x99.
  pal[0] = RGBcolor{.col = 0xFF336699};
  Surface* s8 = nullptr;
  ASSERT_EQ(gfx_surfaceCreateFrameView(fr, &s8), 0);
  EXPECT_FALSE(SURFACE_EXPORT_JPEG(s8, "s8.jpg", 95));
  EXPECT_TRUE(log.has("SURFACE_EXPORT_JPEG: 8-bit surfaces not supported"));
  EXPECT_FALSE(std::filesystem::exists("s8.jpg"));
  gfx_surfaceDestroy(&s8);

  ASSERT_TRUE(FRAME_EXPORT_JPEG(fr, "f.jpg", pal, nullptr, 95));
  const Decoded d = libjpeg_decode(read_file_bytes("f.jpg"));
  ASSERT_TRUE(d.ok);
  EXPECT_NEAR(d.rgb[0], 0x33, 3);
  EXPECT_NEAR(d.rgb[1], 0x66, 3);
  EXPECT_NEAR(d.rgb[2], 0x99, 3);
  FRAME_UNLOAD(&fr);
}

// ---- Decoding -----------------------------------------------------------------

// Keeps "jpegtran" out of reach: PATH holds only an empty folder.
struct NoJpegtran {
  NoJpegtran() {
    std::filesystem::create_directory("emptybin");
    // Members are initialised before this body runs, so PATH already names the empty folder when
    // the remembered lookup is dropped.
    reset_jpegtran_lookup();
  }
  EnvGuard path{"PATH", (std::filesystem::current_path() / "emptybin").c_str()};
};

TEST(JpegDecodeTest, BaselineColourAndGreyFiles) {
  const std::vector<uint8_t> px = gradient_rgb(24, 16);
  write_file_bytes("c.jpg", jpeg_file(24, 16, px, false));
  std::vector<uint8_t> grey(24 * 16);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i % 200);
  write_file_bytes("g.jpg", jpeg_file(24, 16, grey, true));

  const ImageInfo colour = IMAGE_READ_INFO("c.jpg");
  EXPECT_EQ(colour.info, "JPEG, 24*16 pixels, 24-bit color");
  EXPECT_TRUE(colour.supported);
  const ImageInfo g = IMAGE_READ_INFO("g.jpg");
  EXPECT_EQ(g.info, "JPEG, 24*16 pixels, 8-bit color");

  Surface* s = SURFACE_IMPORT_JPEG("c.jpg");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->format, SF_32bit);
  EXPECT_GE(psnr(surface_rgb(s), px), 30.0);
  // JPEG has no alpha, so the importer has to fill in opaque.
  EXPECT_EQ(s->pixels32[5].a, 255);
  gfx_surfaceDestroy(&s);

  Surface* sg = SURFACE_IMPORT_JPEG("g.jpg");
  ASSERT_TRUE(sg);
  for (int i = 0; i < 24 * 16; ++i) {
    const RGBcolor c = sg->pixels32[i];
    // Colour conversion must not tint a grey file: all three channels have to be exactly equal,
    // not just close.
    ASSERT_TRUE(c.r == c.g && c.g == c.b && c.a == 255) << i;
  }
  gfx_surfaceDestroy(&sg);

  // Our own files read back through the importer too.
  ASSERT_TRUE(jpeg_write("own.jpg", px.data(), 24, 16, 3, 95));
  Surface* own = SURFACE_IMPORT_JPEG("own.jpg");
  ASSERT_TRUE(own);
  EXPECT_GE(psnr(surface_rgb(own), px), 38.0);
  gfx_surfaceDestroy(&own);
}

TEST(JpegDecodeTest, BadFilesGiveTheirErrorTexts) {
  const std::string good = jpeg_file(16, 16, gradient_rgb(16, 16), false);
  write_file_bytes("text.jpg", "This is not a picture.\n");
  write_file_bytes("cut.jpg", good.substr(0, good.size() / 2));
  write_file_bytes("headcut.jpg", good.substr(0, 30));
  struct Case {
    const char* file;
    const char* error;
    bool valid;
  };
  // valid says whether the file was recognised as a JPEG at all. The header cut after 30 bytes
  // still counts as one, though it cannot be read; text and a missing file do not.
  const Case cases[] = {
      {"text.jpg", "Not a JPEG file", false},
      {"missing.jpg", "Could not read file, IO error", false},
      {"headcut.jpg", "Error code 8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImageInfo info = IMAGE_READ_INFO(c.file);
    EXPECT_EQ(info.error, c.error);
    EXPECT_EQ(info.valid, c.valid);
    EXPECT_FALSE(info.supported);
    LogWatch log;
    EXPECT_EQ(SURFACE_IMPORT_JPEG(c.file), nullptr);
    EXPECT_TRUE(log.has(std::string("ujDecodeFile error ")));
  }
  // A file cut inside its scan is refused, not half made up.
  LogWatch log;
  EXPECT_EQ(SURFACE_IMPORT_JPEG("cut.jpg"), nullptr);
  EXPECT_TRUE(log.has("ujDecodeFile error 8 in cut.jpg"));
}

TEST(JpegDecodeTest, ImportRefusesPicturesOverTheSizeLimit) {
  // A single row of 4100 pixels has a tiny area, so the limit has to apply to the length of a
  // side.
  std::vector<uint8_t> grey(4100 * 1, 100);
  write_file_bytes("wide.jpg", jpeg_file(4100, 1, grey, true));
  const ImageInfo info = IMAGE_READ_INFO("wide.jpg");
  EXPECT_FALSE(info.supported);
  EXPECT_EQ(info.error, "Too large!");
  LogWatch log;
  EXPECT_EQ(SURFACE_IMPORT_JPEG("wide.jpg"), nullptr);
  EXPECT_TRUE(log.has("wide.jpg: image of 4100*1 pixels is too large to import"));
}

// A 236-byte baseline grey file claiming 4096 x 4096 pixels: one-code Huffman
// tables (two bits a block), a restart marker wanted after every block, and
// 90 bytes of scan for its 262144 blocks.
std::string tiny_file_of_a_huge_picture() {
  // The test below patches this file at fixed offsets: height and width at 76 to 79, the restart
  // interval at 128 to 133, and the scan from 144 on. A change in any segment's length moves them.
  std::string f = bytes({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00}) + std::string(64, '\x01');
  f += bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x10, 0x00, 0x10, 0x00, 0x01, 0x01, 0x11, 0x00});
  for (uint8_t table : {0x00, 0x10})  // DC 0 and AC 0: one code of one bit, for symbol 0
    f += bytes({0xFF, 0xC4, 0x00, 0x14, table, 0x01}) + std::string(15, '\0') + bytes({0x00});
  f += bytes({0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});
  f += bytes({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  // Zero bits decode as DC symbol 0, no change, and then AC symbol 0, end of block. The 90 bytes
  // are 720 bits, enough for 360 blocks.
  return f + std::string(90, '\0') + bytes({0xFF, 0xD9});
}

TEST(JpegDecodeTest, AFileTooShortForItsPictureIsRefusedFromItsHeader) {
  const std::string tiny = tiny_file_of_a_huge_picture();
  ASSERT_EQ(tiny.size(), 236u);
  write_file_bytes("tiny.jpg", tiny);
  LogWatch log;
  const ImageInfo info = IMAGE_READ_INFO("tiny.jpg");
  EXPECT_TRUE(info.valid);
  EXPECT_FALSE(info.supported);
  EXPECT_EQ(info.error, "Error code 8");
  // Even at two bits a block, 262144 blocks need 65536 bytes of scan, so the file size alone rules
  // the picture out.
  EXPECT_TRUE(log.has("tiny.jpg: 236 bytes can't hold a picture of 4096*4096 pixels")) << log.text();
  // The browser's 8-bit preview asks for the description first; the 32-bit
  // one imports at once, and the decoder refuses before the scans.
  RGBcolor pal[256] = {};
  EXPECT_EQ(IMAGE_IMPORT_AS_FRAME_8BIT("tiny.jpg", pal, false, -1), nullptr);
  EXPECT_EQ(SURFACE_IMPORT_JPEG("tiny.jpg"), nullptr);
  EXPECT_TRUE(log.has("ujDecodeFile error 8 in tiny.jpg"));

  // The same tables over scan enough for every block (each one empty) make a
  // picture, though the file holds no more than that.
  std::string whole = tiny.substr(0, 144) + std::string(4096, '\0') + bytes({0xFF, 0xD9});
  // Without this cut a restart marker would be due after every block. It lies behind offset 76, so
  // the next replacement still hits the size fields.
  whole.replace(128, 6, "");              // no restart interval
  // The height comes first in the frame header: 0x0200 is 512 and 0x0800 is 2048. 16384 blocks at
  // two bits need exactly the 4096 zero bytes supplied.
  whole.replace(76, 4, bytes({0x02, 0x00, 0x08, 0x00}));  // 2048 * 512 pixels: 16384 blocks
  write_file_bytes("flat.jpg", whole);
  EXPECT_TRUE(IMAGE_READ_INFO("flat.jpg").supported);
  Surface* flat = SURFACE_IMPORT_JPEG("flat.jpg");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->width, 2048);
  EXPECT_EQ(flat->height, 512);
  // The last pixel shows that decoding got through the final block.
  EXPECT_EQ(flat->pixels32[2048 * 512 - 1].col, 0xFF808080u);  // DC 0: mid grey
  gfx_surfaceDestroy(&flat);
}

// Only Huffman coding spends bits on every block: an arithmetic-coded file is
// not read (no baseline decoder reads them), so no small file stands for a
// huge picture.
TEST(JpegDecodeTest, ArithmeticCodedFilesAreRefused) {
  jpeg_compress_struct cinfo;
  JumpError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jump_out;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A libjpeg built without arithmetic coding reports an error when compression starts and lands
  // here, so the test is skipped instead of failed.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    GTEST_SKIP() << "this libjpeg writes no arithmetic-coded files";
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = cinfo.image_height = 64;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  // Set after jpeg_set_defaults, which makes its own choice of coding.
  cinfo.arith_code = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(64, 90);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // out and size are final only after jpeg_finish_compress. The bytes are copied into the string
  // before the buffer, which jpeg_mem_dest leaves to the caller, is freed.
  write_file_bytes("arith.jpg", std::string(reinterpret_cast<char*>(out), size));
  std::free(out);
  // libjpeg can read the file, so the refusals below come from its coding and not from damage.
  ASSERT_TRUE(libjpeg_decode(read_file_bytes("arith.jpg")).ok);
  const ImageInfo info = IMAGE_READ_INFO("arith.jpg");
  EXPECT_TRUE(info.valid);
  EXPECT_FALSE(info.supported);
  EXPECT_EQ(info.error, "Error code 8");
  EXPECT_EQ(SURFACE_IMPORT_JPEG("arith.jpg"), nullptr);
}

TEST(JpegDecodeTest, ProgressiveWithoutJpegtran) {
  NoJpegtran none;
  write_file_bytes("prog.jpg", jpeg_file(16, 8, gradient_rgb(16, 8), false, true));
  LogWatch log;
  const ImageInfo info = IMAGE_READ_INFO("prog.jpg");
  EXPECT_EQ(info.info, "Unsupported JPEG");
  EXPECT_EQ(info.error, "Progressive, jpegtran not installed");
  EXPECT_TRUE(info.valid);
  EXPECT_EQ(SURFACE_IMPORT_JPEG("prog.jpg"), nullptr);
  // Both the description and the import needed jpegtran, yet the message may appear only once.
  EXPECT_EQ(log_count("Can only read progressive JPEGs when the jpegtran program is installed "
                      "(Debian package libjpeg-turbo-progs)"),
            1)
      << "looked for once per run";
}

TEST(JpegDecodeTest, ProgressiveThroughJpegtran) {
  if (FIND_HELPER_APP("jpegtran").empty()) GTEST_SKIP() << "jpegtran is not installed";
  // An earlier test may have left a lookup made under another PATH.
  reset_jpegtran_lookup();
  std::filesystem::create_directory("runtmp");
  const std::string saved_tmpdir = tmpdir;
  // File names are appended to tmpdir directly, so it needs the closing slash.
  tmpdir = (std::filesystem::current_path() / "runtmp").string() + "/";
  const std::vector<uint8_t> px = gradient_rgb(40, 24);
  write_file_bytes("prog.jpg", jpeg_file(40, 24, px, false, true));
  // A stale copy from before must not be taken for jpegtran's output.
  write_file_bytes(tmpdir + "jpegtran_prog.jpg", "stale");

  const ImageInfo info = IMAGE_READ_INFO("prog.jpg");
  EXPECT_EQ(info.info, "JPEG, 40*24 pixels, 24-bit color, Progressive");
  EXPECT_TRUE(info.supported);
  LogWatch log;
  Surface* s = SURFACE_IMPORT_JPEG("prog.jpg");
  ASSERT_TRUE(s) << log.text();
  // jpegtran rearranges the coefficients without loss, so the floor is the same as for a baseline
  // file.
  EXPECT_GE(psnr(surface_rgb(s), px), 30.0);
  gfx_surfaceDestroy(&s);
  EXPECT_TRUE(log.has("jpeg_convert_to_baseline"));
  EXPECT_FALSE(std::filesystem::exists(tmpdir + "jpegtran_prog.jpg")) << "the copy is deleted";

  // jpegtran refusing the file fails cleanly.
  write_file_bytes("notreally.jpg", "garbage");
  EXPECT_EQ(JPEG_CONVERT_TO_BASELINE("notreally.jpg"), "");
  EXPECT_TRUE(log.has("jpegtran failed"));
  tmpdir = saved_tmpdir;
}

// A jpegtran that writes half a file and fails: the half file is no result.
TEST(JpegDecodeTest, FailingJpegtranLeavesNoCopy) {
  std::filesystem::create_directories("fakebin");
  // The script writes to its second argument, so the test relies on the output path being passed
  // there. Otherwise no half file would appear and the check for its removal would prove nothing.
  write_file_bytes("fakebin/jpegtran", "#!/bin/sh\nprintf half > \"$2\"\nexit 3\n");
  std::filesystem::permissions("fakebin/jpegtran", std::filesystem::perms::owner_all);
  EnvGuard path{"PATH", (std::filesystem::current_path() / "fakebin").c_str()};
  // Has to follow the change of PATH, or a jpegtran found earlier would run instead of the script.
  reset_jpegtran_lookup();
  std::filesystem::create_directory("runtmp");
  const std::string saved_tmpdir = tmpdir;
  tmpdir = (std::filesystem::current_path() / "runtmp").string() + "/";
  write_file_bytes("prog.jpg", jpeg_file(8, 8, gradient_rgb(8, 8), false, true));

  LogWatch log;
  EXPECT_EQ(JPEG_CONVERT_TO_BASELINE("prog.jpg"), "");
  EXPECT_TRUE(log.has("jpegtran failed"));
  EXPECT_FALSE(std::filesystem::exists(tmpdir + "jpegtran_prog.jpg")) << "the half file is deleted";
  tmpdir = saved_tmpdir;
  // Drops the fake program so that later tests search again.
  reset_jpegtran_lookup();
}

}  // namespace
