// The baseline JPEG encoder: JFIF, 8x8 blocks without chroma subsampling, the
// example quantisation and Huffman tables of the JPEG standard scaled by quality.
#pragma once

#include <cstdint>
#include <string>

// Receives encoded bytes in order.
using JpegWriteFn = void (*)(void* context, const uint8_t* bytes, int32_t count);

// pixels: width x height pixels of components bytes (1 grey; 3 red, green,
// blue; 4 the same and an ignored byte), rows packed. quality 1-100 (0 means 90,
// others are bounded). False when the arguments can't be encoded.
bool jpeg_write(JpegWriteFn write, void* context, const uint8_t* pixels, int32_t width,
                int32_t height, int32_t components, int32_t quality);
// The same into a file, written whole through path + ".tmp" (the old file stays
// on failure). False when the arguments are refused or the file can't be written.
bool jpeg_write(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                int32_t components, int32_t quality);
