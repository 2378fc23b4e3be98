// A BMP file after a mode byte, imported by the importer the mode picks
// (fuzz/imageimport.h).
#include "imageimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::import_image(fuzz::write_input("input.bmp", data + 1, size - 1), data[0]);
  return 0;
}
