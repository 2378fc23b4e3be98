// Reading back the GIFs the program writes, with an independent decoder
// (giflib), for the image tests: the logical screen, tables, loop block,
// per-frame control data and indices, the picture as a viewer composes it,
// and the raw LZW codes of a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifRgb {
  uint8_t r, g, b;
  bool operator==(const GifRgb&) const = default;
};

struct DecodedGifFrame {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t delay = -1;        // hundredths; -1 without a graphic control extension
  int32_t disposal = -1;     // 1 keep, 2 restore to background
  int32_t transparent = -1;  // index, -1 none
  std::vector<GifRgb> local;  // the local table; empty when none
  std::vector<uint8_t> indices;
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int32_t width = 0, height = 0;  // logical screen
  std::vector<GifRgb> global;     // empty when none
  bool loops = false;             // a NETSCAPE2.0 loop block is present
  std::vector<DecodedGifFrame> frames;
};

DecodedGif decode_gif(const std::string& path);

// The logical screen after frames 0..last are drawn (transparent pixels keep
// what is below; "restore to background" clears a frame's area to black before
// the next one).
std::vector<GifRgb> gif_canvas(const DecodedGif& gif, size_t last);

// The LZW minimum code size byte and the codes of image n, as a decoder reads
// them (code sizes grow and reset as the stream says); empty when unreadable.
struct GifCodes {
  int32_t min_code_size = 0;
  std::vector<int32_t> codes;
};
GifCodes gif_lzw_codes(const std::string& path, size_t n);
