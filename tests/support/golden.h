// Images compared pixel for pixel with golden PNGs kept in the source tree.
//
// TW_UPDATE_GOLDEN=1 makes the images of the run the new goldens (look at
// them before committing). On a mismatch the image of the run is written to
// the actual folder, named as its golden.
#pragma once

#include "gfx/surface.h"
#include "image/bmp.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace golden {

namespace fs = std::filesystem;

// An image as 8-bit RGBA rows, top first; error says why it couldn't be read.
struct Picture {
  unsigned w = 0, h = 0;
  std::vector<unsigned char> rgba;
  std::string error;
};

inline Picture read_png(const fs::path& path) {
  Picture pic;
  if (unsigned e = lodepng::decode(pic.rgba, pic.w, pic.h, path.string()))
    pic.error = path.string() + ": " + lodepng_error_text(e);
  return pic;
}

// A surface as shown: 32-bit pixels as they are, 8-bit ones through pal.
inline Picture from_surface(const Surface& surf, const RGBcolor* pal) {
  Picture pic;
  pic.w = static_cast<unsigned>(surf.width);
  pic.h = static_cast<unsigned>(surf.height);
  for (int32_t y = 0; y < surf.height; y++)
    for (int32_t x = 0; x < surf.width; x++) {
      const size_t at = static_cast<size_t>(y) * surf.pitch + x;
      const RGBcolor c = surf.format == SF_8bit ? pal[surf.pixels8[at]] : surf.pixels32[at];
      pic.rgba.insert(pic.rgba.end(), {c.r, c.g, c.b, 255});
    }
  return pic;
}

// BMPs through the engine's own reader, as 32-bit colour whatever was stored.
inline Picture read_bmp(const fs::path& path) {
  Surface* surf = SURFACE_IMPORT_BMP(path.string(), true);
  if (!surf) {
    Picture pic;
    pic.error = path.string() + ": not a readable BMP";
    return pic;
  }
  Picture pic = from_surface(*surf, nullptr);
  surfaceDestroy_SW(&surf);
  return pic;
}

inline Picture read_picture(const fs::path& path) {
  return path.extension() == ".bmp" ? read_bmp(path) : read_png(path);
}

// "" when the pictures are the same size and every pixel's colour matches,
// else what differs (the first differing pixel and how many differ).
inline std::string difference(const Picture& actual, const Picture& golden) {
  if (actual.w != golden.w || actual.h != golden.h)
    return "size " + std::to_string(actual.w) + "x" + std::to_string(actual.h) + ", golden " +
           std::to_string(golden.w) + "x" + std::to_string(golden.h);
  size_t differing = 0, first = 0;
  for (size_t p = 0; p < size_t{actual.w} * actual.h; p++) {
    bool same = true;
    for (size_t c = 0; c < 3; c++) same = same && actual.rgba[4 * p + c] == golden.rgba[4 * p + c];
    if (!same && differing++ == 0) first = p;
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first % actual.w) + ", " +
         std::to_string(first / actual.w) + ")";
}

// Compares actual with golden_dir/golden_name (a PNG), or with
// TW_UPDATE_GOLDEN set, makes it the golden. what names actual in messages.
inline void expect_matches_golden(const Picture& actual, const std::string& what, const fs::path& golden_dir,
                                  const fs::path& actual_dir, const std::string& golden_name) {
  SCOPED_TRACE(golden_name);
  ASSERT_EQ(actual.error, "");
  const fs::path golden_file = golden_dir / golden_name;
  const char* update = std::getenv("TW_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    fs::create_directories(golden_file.parent_path());
    ASSERT_EQ(lodepng::encode(golden_file.string(), actual.rgba, actual.w, actual.h), 0u) << golden_file;
    std::fprintf(stderr, "golden written: %s\n", golden_file.c_str());
    return;
  }
  const Picture golden = read_png(golden_file);
  ASSERT_EQ(golden.error, "") << "no golden image; TW_UPDATE_GOLDEN=1 makes it";
  const std::string diff = difference(actual, golden);
  if (diff.empty()) return;
  const fs::path out = actual_dir / golden_name;
  fs::create_directories(out.parent_path());
  lodepng::encode(out.string(), actual.rgba, actual.w, actual.h);
  ADD_FAILURE() << what << " differs from the golden " << golden_file << ": " << diff << "; this run's image is "
                << out;
}

}  // namespace golden
