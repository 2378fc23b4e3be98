#include "support/imagefiles.h"

#include "support/gamebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <lodepng.h>

std::string bmp_file(const BmpSpec& shape) {
  const size_t entry = shape.headersize == 12 ? 3 : 4;
  const int32_t headersize = std::max(shape.headersize, 4);  // negative sizes: the field alone
  const size_t offset = 14 + static_cast<size_t>(headersize) + entry * shape.palette.size();
  std::string out = "BM" + le32(static_cast<uint32_t>(offset + shape.pixels.size())) + le32(0) +
                    le32(static_cast<uint32_t>(offset));
  if (shape.headersize == 12) {
    out += le32(12) + le16(static_cast<uint16_t>(shape.width)) +
           le16(static_cast<uint16_t>(shape.height)) + le16(1) +
           le16(static_cast<uint16_t>(shape.bitcount));
  } else {
    std::string info = le32(static_cast<uint32_t>(shape.headersize)) +
                       le32(static_cast<uint32_t>(shape.width)) +
                       le32(static_cast<uint32_t>(shape.height)) + le16(1) +
                       le16(static_cast<uint16_t>(shape.bitcount)) + le32(shape.compression) +
                       le32(static_cast<uint32_t>(shape.pixels.size())) + le32(2834) + le32(2834) +
                       le32(static_cast<uint32_t>(shape.palette.size())) + le32(0);
    for (int i = 0; i < 4; ++i) info += le32(shape.masks[i]);
    info.resize(static_cast<size_t>(headersize), '\0');
    out += info;
  }
  for (const BmpColour& c : shape.palette) {
    out += static_cast<char>(c.b);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.r);
    if (entry == 4) out += '\0';
  }
  return out + shape.pixels;
}

std::string bmp_rows(int32_t width, int16_t bitcount,
                     const std::vector<std::vector<uint32_t>>& rows) {
  std::string out;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::string bytes;
    if (bitcount <= 8) {
      uint32_t acc = 0;
      int filled = 0;
      for (int32_t x = 0; x < width; ++x) {
        acc = acc << bitcount | ((*row)[x] & ((1u << bitcount) - 1));
        filled += bitcount;
        if (filled == 8) {
          bytes += static_cast<char>(acc);
          acc = 0;
          filled = 0;
        }
      }
      if (filled) bytes += static_cast<char>(acc << (8 - filled));
    } else {
      for (int32_t x = 0; x < width; ++x)
        bytes += (bitcount == 24 ? le32((*row)[x]).substr(0, 3) : le32((*row)[x]));
    }
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    out += bytes;
  }
  return out;
}

std::string png_file(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                     int colortype, int bitdepth, const std::vector<uint32_t>& palette) {
  LodePNGState state;
  lodepng_state_init(&state);
  state.info_raw.colortype = static_cast<LodePNGColorType>(colortype);
  state.info_raw.bitdepth = static_cast<unsigned>(bitdepth);
  state.info_png.color.colortype = static_cast<LodePNGColorType>(colortype);
  state.info_png.color.bitdepth = static_cast<unsigned>(bitdepth);
  state.encoder.auto_convert = 0;
  for (uint32_t c : palette) {
    lodepng_palette_add(&state.info_png.color, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
    lodepng_palette_add(&state.info_raw, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
  }
  unsigned char* out = nullptr;
  size_t size = 0;
  const unsigned err = lodepng_encode(&out, &size, pixels.data(), static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), &state);
  EXPECT_EQ(err, 0u) << lodepng_error_text(err);
  std::string bytes(reinterpret_cast<const char*>(out), err ? 0 : size);
  std::free(out);
  lodepng_state_cleanup(&state);
  return bytes;
}

std::string png_header_only(uint32_t width, uint32_t height, int colortype, int bitdepth) {
  auto be32 = [](uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
  };
  std::string chunk = be32(13) + "IHDR" + be32(width) + be32(height) +
                      static_cast<char>(bitdepth) + static_cast<char>(colortype) +
                      std::string(3, '\0') + std::string(4, '\0');
  lodepng_chunk_generate_crc(reinterpret_cast<unsigned char*>(chunk.data()));
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk;
}

std::string jpeg_file(int32_t width, int32_t height, const std::vector<uint8_t>& pixels, bool grey,
                      bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t row = static_cast<size_t>(width) * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t*>(pixels.data()) + row * cinfo.next_scanline};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

std::vector<uint8_t> gradient_rgb(int32_t width, int32_t height) {
  std::vector<uint8_t> px;
  px.reserve(static_cast<size_t>(width) * height * 3);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      px.push_back(static_cast<uint8_t>(x * 255 / std::max(width - 1, 1)));
      px.push_back(static_cast<uint8_t>(y * 255 / std::max(height - 1, 1)));
      px.push_back(static_cast<uint8_t>((x + y) * 127 / std::max(width + height - 2, 1)));
    }
  return px;
}
