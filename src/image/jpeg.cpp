#include "image/jpeg.h"

#include "gfx/frame.h"
#include "image/jpegencode.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/recentfiles.h"
#include "util/vector.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr int32_t kJpegtranTimeoutMs = 5000;

// One decode of one file through libjpeg: headers only or the whole picture as
// packed grey or red-green-blue rows. Progressive files are refused (code 7)
// after their size is known, as a baseline decoder would.
class JpegDecoder {
 public:
  explicit JpegDecoder(bool headers_only) : headers_only_(headers_only) {}

  void decode(const std::string& path) {
    error_ = jpegOK;
    valid_ = false;
    too_short_ = false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      error_ = jpegIOError;
      return;
    }
    file_bytes_ = fseeko(f, 0, SEEK_END) == 0 ? std::max<int64_t>(ftello(f), 0) : 0;
    std::rewind(f);
    run(f);
    std::fclose(f);
    if (too_short_)
      DEBUGINFO(path + ": " + std::to_string(file_bytes_) + " bytes can't hold a picture of " +
                std::to_string(width_) + "*" + std::to_string(height_) + " pixels");
  }

  int32_t error() const { return error_; }
  bool valid() const { return valid_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool colour() const { return components_ == 3; }
  // Rows of width() pixels of 3 (colour) or 1 bytes; null without a picture.
  const uint8_t* image() const { return valid_ && !pixels_.empty() ? pixels_.data() : nullptr; }

 private:
  struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool corrupt;  // libjpeg carried on over damaged data
    bool decoding;  // in the scans: damaged data ends the decode
  };

  static void on_error(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
  }
  // Warnings are about damaged data. In the scans libjpeg would make up the
  // rest of the picture (a file cut short reads on as zeros); it is refused
  // anyway, so the decode stops there.
  static void on_message(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level >= 0) return;
    err->corrupt = true;
    if (err->decoding) std::longjmp(err->jump, 1);
  }

  // Huffman-coded scans spend at least two bits on every 8x8 block of every
  // component (its DC code and an end of block, or a last coefficient), so a
  // file with fewer bits can't hold the picture its header claims: it was cut
  // short, and decoding it would make up nearly all of it.
  bool too_short(const jpeg_decompress_struct& cinfo) const {
    int64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
      blocks += int64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
    return file_bytes_ * 8 < 2 * blocks;
  }

  // Only objects without destructors live in this frame: libjpeg's errors
  // longjmp back into it.
  void run(FILE* f) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    err.pub.emit_message = on_message;
    err.corrupt = false;
    err.decoding = false;
    if (setjmp(err.jump)) {
      const int code = err.pub.msg_code;
      error_ = code == JERR_NO_SOI || code == JERR_INPUT_EMPTY ? jpegNotJpeg : jpegSyntaxError;
      valid_ = false;
      jpeg_destroy_decompress(&cinfo);
      return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    width_ = static_cast<int32_t>(cinfo.image_width);
    height_ = static_cast<int32_t>(cinfo.image_height);
    components_ = cinfo.num_components;
    if (cinfo.progressive_mode) {
      error_ = jpegUnsupported;
    } else if ((components_ != 1 && components_ != 3) || cinfo.arith_code) {
      error_ = jpegSyntaxError;  // not a baseline file
    } else if (too_short(cinfo)) {
      error_ = jpegSyntaxError;
      too_short_ = true;
    } else if (headers_only_) {
      valid_ = true;
    } else {
      cinfo.out_color_space = components_ == 3 ? JCS_RGB : JCS_GRAYSCALE;
      err.decoding = true;
      jpeg_start_decompress(&cinfo);
      const size_t row = size_t{cinfo.output_width} * cinfo.output_components;
      pixels_.assign(row * cinfo.output_height, 0);
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {pixels_.data() + row * cinfo.output_scanline};
        jpeg_read_scanlines(&cinfo, rows, 1);
      }
      jpeg_finish_decompress(&cinfo);
      if (err.corrupt)
        error_ = jpegSyntaxError;
      else
        valid_ = true;
    }
    jpeg_destroy_decompress(&cinfo);
  }

  bool headers_only_;
  int64_t file_bytes_ = 0;
  bool too_short_ = false;  // the last file was refused by too_short
  int32_t error_ = jpegOK;
  bool valid_ = false;
  int32_t width_ = 0, height_ = 0, components_ = 0;
  std::vector<uint8_t> pixels_;
};

std::string upper_hex(int32_t v) { return strprintf("%X", static_cast<unsigned>(v)); }

}  // namespace

namespace {
bool jpegtran_looked_for = false;
std::string jpegtran_path;
}  // namespace

void reset_jpegtran_lookup() {
  jpegtran_looked_for = false;
  jpegtran_path.clear();
}

std::string GET_JPEGTRAN() {
  if (!jpegtran_looked_for) {
    jpegtran_looked_for = true;
    jpegtran_path = FIND_HELPER_APP("jpegtran");
    if (jpegtran_path.empty())
      VISIBLE_DEBUG(
          "Can only read progressive JPEGs when the jpegtran program is installed (Debian "
          "package libjpeg-turbo-progs)");
  }
  return jpegtran_path;
}

std::string JPEG_CONVERT_TO_BASELINE(const std::string& filename) {
  DEBUGINFO("jpeg_convert_to_baseline");
  const std::string jpegtran = GET_JPEGTRAN();
  if (jpegtran.empty()) return "";
  const std::string outfile = tmpdir + "jpegtran_" + TRIMPATH(filename);
  // A copy left by an earlier run must not pass for this one's output.
  SAFEKILL(outfile);
  const std::vector<std::string> args = {"-outfile", outfile, filename};
  DEBUGINFO(jpegtran + " -outfile " + outfile + " " + filename);
  ProcessHandle proc = OPEN_PROCESS(jpegtran, args, true, false);
  const int32_t status = WAIT_FOR_PROCESS(proc, kJpegtranTimeoutMs);
  if (status != 0 || !REAL_ISFILE(outfile)) {
    // A killed or failing run may have left half a file.
    SAFEKILL(outfile);
    DEBUG("jpegtran failed");
    return "";
  }
  return outfile;
}

void JPEGINFO(const std::string& filename, ImageInfo& info) {
  info.imagetype = imJPEG;
  JpegDecoder dec(true);
  LOG_OPENFILE(filename.c_str());
  dec.decode(filename);
  const int32_t code = dec.error();
  bool invalid = !dec.valid();
  if (invalid && code == jpegUnsupported && !GET_JPEGTRAN().empty()) invalid = false;
  if (invalid) {
    if (code == jpegNotJpeg) {
      info.error = "Not a JPEG file";
    } else if (code == jpegIOError) {
      info.error = "Could not read file, IO error";
    } else if (code == jpegUnsupported) {
      info.error = "Progressive, jpegtran not installed";
      info.valid = true;
    } else {
      info.error = "Error code " + upper_hex(code);
      info.valid = code == jpegSyntaxError || code > 0xFEFF;
    }
    return;
  }
  if (code == jpegUnsupported) info.info = "Progressive";
  info.valid = true;
  info.supported = true;
  info.size = XYPair{dec.width(), dec.height()};
  info.bpp = dec.colour() ? 24 : 8;
}

Surface* SURFACE_IMPORT_JPEG(const std::string& filename) {
  // The size first, so that a huge picture is never decoded.
  JpegDecoder header(true);
  header.decode(filename);
  if ((header.valid() || header.error() == jpegUnsupported) &&
      image_import_too_large(filename, header.width(), header.height()))
    return nullptr;

  JpegDecoder dec(false);
  LOG_OPENFILE(filename.c_str());
  dec.decode(filename);
  if (dec.error() == jpegUnsupported) {
    const std::string baseline = JPEG_CONVERT_TO_BASELINE(filename);
    if (baseline.empty()) return nullptr;
    dec.decode(baseline);
    KILLFILE(baseline);
  }
  if (dec.error() != jpegOK || !dec.valid()) {
    DEBUG("ujDecodeFile error " + std::to_string(dec.error()) + " in " + filename);
    return nullptr;
  }
  const uint8_t* picture = dec.image();
  if (!picture) {
    DEBUG("ujGetImage error " + std::to_string(dec.error()) + " importing " + filename);
    return nullptr;
  }
  return surface_from_pixel_data(picture, dec.width(), dec.height(), dec.colour() ? 3 : 1);
}

bool SURFACE_EXPORT_JPEG(Surface* surf, const std::string& filename, int32_t quality) {
  if (surf->format != SF_32bit) {
    debugc(errShowBug, "SURFACE_EXPORT_JPEG: 8-bit surfaces not supported");
    return false;
  }
  if (surf->pitch != surf->width) {
    debugc(errShowBug, "SURFACE_EXPORT_JPEG: Unsupported image pitch");
    return false;
  }
  uint8_t* pixels = surface_to_pixel_data(surf, 3);
  const bool ok = jpeg_write(filename, pixels, surf->width, surf->height, 3, quality);
  if (!ok) DEBUG("Couldn't write to " + filename);
  std::free(pixels);
  return ok;
}

bool FRAME_EXPORT_JPEG(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                       const Palette16* pal16, int32_t quality) {
  Surface* surf = FRAME_TO_SURFACE32(fr, masterpal, const_cast<Palette16*>(pal16));
  if (!surf) return false;
  const bool ok = SURFACE_EXPORT_JPEG(surf, filename, quality);
  gfx_surfaceDestroy(&surf);
  return ok;
}
