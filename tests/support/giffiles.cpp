/*
 * Reads GIF files back for checking, in two independent ways. decode_gif uses giflib to copy
 * sizes, color tables, pixel indices and frame controls into plain structs, and gif_canvas paints
 * those frames over one another to get the picture shown after a given frame. gif_lzw_codes skips
 * giflib and walks the raw bytes itself, because the compressed code stream is gone once a decoder
 * has expanded it.
 */
#include "support/giffiles.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::vector<GifRgb> table(const ColorMapObject* map) {
  std::vector<GifRgb> out;
  // A missing table becomes an empty one, which gif_canvas takes as the sign to use the global
  // table.
  if (!map) return out;
  for (int i = 0; i < map->ColorCount; i++)
    out.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return out;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

DecodedGif decode_gif(const std::string& path) {
  DecodedGif out;
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) {
    out.error = GifErrorString(err);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    // The error has to be fetched before DGifCloseFile, which frees gif.
    out.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &err);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.global = table(gif->SColorMap);
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage& img = gif->SavedImages[i];
    DecodedGifFrame fr;
    fr.left = img.ImageDesc.Left;
    fr.top = img.ImageDesc.Top;
    fr.width = img.ImageDesc.Width;
    fr.height = img.ImageDesc.Height;
    fr.local = table(img.ImageDesc.ColorMap);
    // RasterBits belongs to giflib and goes away on close, so the indices are copied, one byte a
    // pixel.
    fr.indices.assign(img.RasterBits, img.RasterBits + size_t(fr.width) * fr.height);
    GraphicsControlBlock gcb;
    // A frame without a graphics control block keeps the defaults of DecodedGifFrame.
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      fr.delay = gcb.DelayTime;
      fr.disposal = gcb.DisposalMode;
      fr.transparent = gcb.TransparentColor;
    }
    // giflib attaches an extension to the image that follows it, and those after the last image to
    // the file itself. The looping marker can be in either place, so both lists are searched.
    for (int e = 0; e < img.ExtensionBlockCount; e++) {
      const ExtensionBlock& b = img.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
        out.loops = true;
    }
    out.frames.push_back(std::move(fr));
  }
  for (int e = 0; e < gif->ExtensionBlockCount; e++) {
    const ExtensionBlock& b = gif->ExtensionBlocks[e];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
      out.loops = true;
  }
  DGifCloseFile(gif, &err);
  out.ok = true;
  return out;
}

std::vector<GifRgb> gif_canvas(const DecodedGif& gif, size_t last) {
  // Starts out black. last is inclusive, and a value past the end stops at the final frame.
  std::vector<GifRgb> canvas(size_t(gif.width) * gif.height, GifRgb{0, 0, 0});
  for (size_t i = 0; i <= last && i < gif.frames.size(); i++) {
    const DecodedGifFrame& fr = gif.frames[i];
    // Disposal 2 clears the previous frame's rectangle just before the next frame is drawn, so the
    // frame at last is still visible in the result.
    if (i > 0 && gif.frames[i - 1].disposal == 2) {
      const DecodedGifFrame& p = gif.frames[i - 1];
      for (int y = p.top; y < p.top + p.height && y < gif.height; y++)
        for (int x = p.left; x < p.left + p.width && x < gif.width; x++) canvas[size_t(y) * gif.width + x] = {0, 0, 0};
    }
    const std::vector<GifRgb>& pal = fr.local.empty() ? gif.global : fr.local;
    for (int y = 0; y < fr.height; y++)
      for (int x = 0; x < fr.width; x++) {
        const uint8_t v = fr.indices[size_t(y) * fr.width + x];
        const int cx = fr.left + x, cy = fr.top + y;
        // Transparent pixels, those outside the canvas and indices beyond the table leave the
        // earlier color in place.
        if (v == fr.transparent || cx >= gif.width || cy >= gif.height || v >= pal.size()) continue;
        canvas[size_t(cy) * gif.width + cx] = pal[v];
      }
  }
  return canvas;
}

GifCodes gif_lzw_codes(const std::string& path, size_t n) {
  GifCodes out;
  const std::string s = file_bytes(path);
  // Reads beyond the end give 0, which also looks like a block terminator, so a file cut short
  // ends the walk without an invalid access.
  auto byte = [&](size_t i) { return i < s.size() ? uint8_t(s[i]) : uint8_t(0); };
  if (s.size() < 13) return out;
  // The signature and screen descriptor take 13 bytes. A global table follows if bit 7 of byte 10
  // is set; low bits of 7 mean 3 << 8 = 768 bytes, or 256 colors.
  size_t pos = 13;
  if (byte(10) & 0x80) pos += 3u << ((byte(10) & 7) + 1);
  size_t image = 0;
  while (pos < s.size()) {
    const uint8_t b = byte(pos);
    if (b == 0x21) {  // extension: label, sub-blocks
      pos += 2;
      while (pos < s.size() && byte(pos)) pos += byte(pos) + 1;
      pos++;
    } else if (b == 0x2C) {
      const uint8_t packed = byte(pos + 9);
      pos += 10;
      if (packed & 0x80) pos += 3u << ((packed & 7) + 1);
      const int32_t minsize = byte(pos++);
      // Codes can straddle sub-blocks, so the pieces are joined before any bits are read.
      std::string data;
      while (pos < s.size() && byte(pos)) {
        data.append(s, pos + 1, byte(pos));
        pos += byte(pos) + 1;
      }
      pos++;
      // Images before the nth are walked in full too, as that is how the start of the next one is
      // found.
      if (image++ != n) continue;
      out.min_code_size = minsize;
      // With minsize 2, clear is 4, the end code is 5, the first free entry is 6 and codes start 3
      // bits wide.
      const int32_t clear = 1 << minsize;
      int32_t size = minsize + 1, next = clear + 2;
      bool after_clear = true;
      uint64_t bitpos = 0;
      while (bitpos + size <= data.size() * 8) {
        int32_t code = 0;
        // Bits are packed lowest first, so the first bit read is the lowest of the code.
        for (int32_t k = 0; k < size; k++, bitpos++)
          code |= ((uint8_t(data[bitpos / 8]) >> (bitpos % 8)) & 1) << k;
        out.codes.push_back(code);
        if (code == clear) {
          size = minsize + 1;
          next = clear + 2;
          after_clear = true;
          continue;
        }
        if (code == clear + 1) break;
        // The decoder adds an entry for every code but the first after a clear.
        if (!after_clear && next < 4096) {
          next++;
          // Continuing with minsize 2: the first code after a clear adds nothing, the second moves
          // next to 7 and the third to 8 = 1 << 3, so the fourth is read with 4 bits. The width
          // stops at 12 until another clear.
          if (next == (1 << size) && size < 12) size++;
        }
        after_clear = false;
      }
      return out;
    } else {
      break;
    }
  }
  // Reached when the file has no nth image; codes is then empty.
  return out;
}
