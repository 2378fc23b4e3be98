// Sprite files made for the sprite tests: old 4-bit "pt" lumps and planar
// "mxs"/"til" pages, ".rgfx" documents as Trees (any content, damaged ones
// included) and written through the sprite-set writer.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Frame;

// One frame's pixels, row by row.
using FramePixels = std::vector<uint8_t>;

// Pixel (x, y) = (x * 7 + y * 3 + seed) % modulo.
FramePixels pattern_pixels(int32_t w, int32_t h, int32_t seed, int32_t modulo = 16);

// A pt lump of w by h frames: each record a list of frames (colours 0..15),
// stored column by column, two pixels a byte, the upper one in the high nibble.
std::string pt_lump(int32_t w, int32_t h, const std::vector<std::vector<FramePixels>>& records);
// A planar lump of 320x200 pages (64000 pixels each), written with STOREMXS.
std::string mxs_lump(const std::vector<FramePixels>& pages);

// ---- .rgfx documents as trees

struct FrameSpec {
  std::optional<int64_t> id;         // nullopt: no "id"
  std::optional<std::string> image;  // nullopt: no "image"
};
struct FramesetSpec {
  int64_t w = 1;
  int64_t h = 1;
  std::optional<int64_t> bits = 8;  // nullopt: no "bits"
  int64_t format = 0;
  std::vector<FrameSpec> frames;
};
// Frames of w by h at bits with these ids and pattern images of the right length.
FramesetSpec frameset_spec(int64_t w, int64_t h, int64_t bits, const std::vector<int64_t>& ids);
Tree frameset_tree(const FramesetSpec& shape);

struct SpritesetSpec {
  int64_t id;
  FramesetSpec frames;
  std::optional<int64_t> defpal = std::nullopt;
  std::vector<Tree> extra = {};  // further children (animations, ...)
};
// Root `root` with `version` (nullopt: none), "spritesets", then root_extra.
Tree rgfx_tree(const std::vector<SpritesetSpec>& sets, std::vector<Tree> root_extra = {},
               std::optional<int64_t> version = 1, const std::string& root = "rgfx");

// ---- Through the project's writers

// A new frame array (refcount 1) of w by h 8-bit frames with these pixels.
Frame* frames_from_pixels(int32_t w, int32_t h, const std::vector<FramePixels>& frames);
// Writes path with RGFX_CREATE_DOC, RGFX_SAVE_SPRITESET of each (record,
// frames) in order (default palette -1) and SERIALIZEBIN.
void write_rgfx_file(const std::string& path, int32_t sprtype,
                     const std::vector<std::pair<int32_t, Frame*>>& sets);
