// PNG import of a 640x480 RGB picture (IMAGE_IMPORT_AS_SURFACE: the header
// read, the decode and the 32-bit Surface) against LodePNG's own decode of the
// same file to 24-bit RGB, in the same run. The limit is 1.5x.
#include "image/image.h"

#include "gfx/surface.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <lodepng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned kW = 640, kH = 480;
constexpr double kLimit = 1.5;

std::string png_path;

// A picture with smooth areas and noise, as screenshots and artwork have.
bool write_picture(const std::string& path) {
  std::vector<unsigned char> rgb(size_t{kW} * kH * 3);
  uint32_t seed = 12345;
  for (unsigned y = 0; y < kH; ++y)
    for (unsigned x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      unsigned char* p = &rgb[(size_t{y} * kW + x) * 3];
      p[0] = static_cast<unsigned char>(x * 255 / kW);
      p[1] = static_cast<unsigned char>(y * 255 / kH);
      p[2] = static_cast<unsigned char>((x / 16 + y / 16) % 2 ? seed >> 24 : 128);
    }
  return lodepng_encode24_file(path.c_str(), rgb.data(), kW, kH) == 0;
}

void BM_LodepngDecode24(benchutil::State& state) {
  for (auto _ : state) {
    unsigned char* out = nullptr;
    unsigned w = 0, h = 0;
    if (lodepng_decode24_file(&out, &w, &h, png_path.c_str()) != 0) state.SkipWithError("decode");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}

void BM_ImageImportPng(benchutil::State& state) {
  for (auto _ : state) {
    Surface* surf = IMAGE_IMPORT_AS_SURFACE(png_path, true);
    if (!surf) state.SkipWithError("import");
    benchmark::DoNotOptimize(surf);
    gfx_surfaceDestroy(&surf);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder;
  if (folder.path().empty()) return 1;
  png_path = folder.path() + "/picture.png";
  if (!write_picture(png_path)) {
    std::fprintf(stderr, "could not write %s\n", png_path.c_str());
    return 1;
  }
  bench.add("BM_LodepngDecode24", BM_LodepngDecode24);
  bench.add("BM_ImageImportPng", BM_ImageImportPng);
  bench.ratio("PNG import 640x480 / lodepng_decode24_file", "BM_ImageImportPng",
              "BM_LodepngDecode24", kLimit);
  bool ok = bench.run();
  return ok ? 0 : 1;
}
