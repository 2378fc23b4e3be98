// Turning true colours back into palette indices: nearest-colour searches
// (exhaustive redmean scan and the master palette's colour k-d tree), the
// median-cut tree builder, error-diffusion dithering, and quantizing 32-bit
// Surfaces and remapping Frames.
#pragma once

#include "gfx/surface.h"

#include <cstdint>
#include <vector>

struct Frame;
struct Palette16;

// ---------------------------------------------------------------------------
// The colour k-d tree. Channels 0, 1, 2 are blue, green, red; distances are
// 3 db^2 + 4 dg^2 + 2 dr^2. One fixed-size block, owned by whoever built it.

struct PaletteTreeNode {
  uint8_t flags;       // bit 7 leaf; bits 0-6 split channel of an inner node
  uint8_t colorindex;  // leaf: the index it answers with
  uint8_t splitval;    // inner: channel values below it go to the lower child
  uint16_t lower;      // child node numbers
  uint16_t upper;
  int32_t first;       // range [first, end) in the working array of entries
  int32_t end;
  int32_t priority;    // entries x largest channel range; 0 for an empty range
};

struct PaletteTreeQueueItem {
  int32_t priority;
  int32_t node;
};

struct PaletteTree {
  int32_t nodecount;
  PaletteTreeNode nodes[512];
  int32_t bits;         // log2 of the palette size, 1 to 8
  RGBcolor colors[256]; // colour of each answer index
  int32_t leafcount;
  PaletteTreeQueueItem queue[256];  // max-heap of leaves, positions 1 to 255
};

constexpr uint8_t PALTREE_LEAF = 0x80;

// Tree of the 2^bits colours of palette; indices below firstindex are never
// answered. Null on bad arguments or no memory.
PaletteTree* palette_tree_build(const RGBcolor* palette, int bits, int firstindex);
void palette_tree_free(PaletteTree* tree);  // null allowed
// Index of a tree entry nearest to the colour's low 24 bits (0xRRGGBB). The
// search prunes with one weight for every channel, so it can miss the true
// nearest entry; callers rely on its exact answers.
int nearest_color_in_tree(const PaletteTree* tree, RGBcolor col);

// Maps width x height packed 32-bit pixels to packed 8-bit indices with error
// diffusion, the carried error bounded by maxerror colour steps (0: no
// dithering). make_palette: first derives a palette from the image and writes
// its 2^bits entries (alpha 255) into palette; otherwise palette is read.
void dither_image(const RGBcolor* image, int32_t width, int32_t height, uint8_t* result,
                  bool make_palette, RGBcolor* palette, int bits, int firstindex, int maxerror);
// Median cut over n colours (alpha ignored) into at most 2^bits - 1 leaves,
// answering with leaf numbers 1 up: colors[k] is leaf k's rounded mean colour,
// colors[0] and the entries past the last leaf black. Null on bad arguments or
// no memory.
PaletteTree* palette_tree_from_colors(const RGBcolor* colors, int64_t n, int bits);
// The diffusion of dither_image against a built tree (answers and colours).
// With prev (width x height pixels), a pixel whose rounded wanted colour equals
// prev's (red, green, blue) becomes 0 and spreads no error.
void dither_with_tree(const RGBcolor* image, int32_t width, int32_t height, uint8_t* result,
                      const PaletteTree* tree, int maxerror, const RGBcolor* prev);
// The maximum carried error dithering uses outside a dither_image call (50).
extern int32_t dither_max_error;

// ---------------------------------------------------------------------------
// Nearest colour

// The master palette's tree, searched by NEARCOLOR_FAST; rebuilt from a palette
// (8 bits, first index 1) whenever the master palette changes.
void masterpal_tree_rebuild(const RGBcolor* masterpal);
void masterpal_tree_free();

// Redmean distance from (r, g, b) to a palette entry.
int32_t color_distance_rgb(int32_t r, int32_t g, int32_t b, RGBcolor entry);
// Exhaustive scan of the 256 entries of pal from searchstart for the colour
// nearest by redmean distance. indexhint (>= searchstart) is answered when it
// holds exactly that colour; entries equal to entry avoid (whole word) are skipped.
int32_t NEARCOLOR(const RGBcolor* pal, int32_t r, int32_t g, int32_t b, int32_t searchstart = 0,
                  int32_t indexhint = -1, int32_t avoid = -1);
// The index nearest to entry index's colour, searching from searchstart.
int32_t NEARCOLOR(const RGBcolor* pal, int32_t index, int32_t searchstart = 0);
// Over the master palette.
int32_t NEARCOLOR_MASTER(RGBcolor col, int32_t searchstart = 0);
// Master palette tree lookup, never 0; each channel clamped to 0..255 first.
int32_t NEARCOLOR_FAST(int32_t r, int32_t g, int32_t b);
int32_t NEARCOLOR_FAST(RGBcolor col);
int32_t COLOR_DISTANCE(const RGBcolor* pal, int32_t index1, int32_t index2);

// ---------------------------------------------------------------------------
// Quantizing and remapping

struct QuantizeOptions {
  int32_t firstindex = 0;          // lowest index NEARCOLOR may answer
  int32_t transparent_color = -1;  // 0xRRGGBB whose pixels become index 0; -1 none
  bool dither = false;             // error-diffusion dithering
  int32_t dither_amount = 0;       // maximum carried error when dithering
  bool make_palette = false;       // derive the palette from the image into palette
  bool fast = false;               // undithered pixels through NEARCOLOR_FAST (master palette)
};

// New 8-bit Frame of a 32-bit Surface's pixels, or null. The Surface reference
// in *surf is always released and the variable nulled.
Frame* QUANTIZE_SURFACE(Surface** surf, RGBcolor* palette, const QuantizeOptions& options);
// Fills fr's pixels from surf: transparent_color and alpha 0 give 0; with compute
// the others get their nearest index, otherwise keep what fr holds.
void QUANTIZE_SURFACE_THRESHOLD(const Surface* surf, Frame* fr, const RGBcolor* palette,
                                const QuantizeOptions& options, bool compute);
// Every pixel p within the calling thread's clip for fr becomes pal->col[p].
void REMAP_TO_PALETTE(Frame* fr, const Palette16* pal);
// The same through a temporary palette of the given indices (at most 256).
void REMAP_TO_PALETTE(Frame* fr, const std::vector<int32_t>& indices);
