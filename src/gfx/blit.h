// The 8-bit blitters that draw one 8-bit Frame onto another (palette mapping,
// transparency, mask copy, blending through the nearest-colour cache), and the
// smooth integer zoom used to present pages in a window.
#pragma once

#include "gfx/surface.h"

#include <cstdint>

struct Frame;
struct Palette16;
struct DrawOptions;

// How blittwk matches blended colours back to master-palette indices:
// 0 "Dither", 1 "Less dither", 2 "No dithering". Set by the slice drawer.
extern int32_t blend_algorithm;
// Back to 0, as at program load.
void reset_blend_algorithm();

// Draws spr onto destspr over destination columns startx..endx and rows
// starty..endy (inclusive, already clipped to both Frames, non-empty).
// startoffset is the index in spr's image (and mask) of the pixel drawn at
// (startx, starty). pal (optional) maps source values; trans skips pixels whose
// mask byte (or value, without a mask) is 0. opts is required.
void blittwk(const Frame* spr, Frame* destspr, const Palette16* pal, int32_t startoffset,
             int32_t startx, int32_t starty, int32_t endx, int32_t endy, bool trans,
             const DrawOptions* opts);

// The unmapped, unblended rows of blittwk, for callers that have checked the
// Frames and clipped the rectangle themselves: w x h pixels (both >= 1) from s
// onto d. m, when given, is what a transparent draw tests: the source's mask
// at the same offset, or s itself when the source has none (both srcpitch
// apart); pixels whose byte is 0 are skipped. m null: the rows are copied. No
// mask is written.
void blit8_rows(const uint8_t* s, const uint8_t* m, int32_t srcpitch, uint8_t* d,
                int32_t destpitch, int32_t w, int32_t h);

// Draws spr placed at (x, y) and enlarged by opts->scale over destination columns
// startx..endx and rows starty..endy (inclusive; an empty range draws nothing).
// No blending.
void blittwkscaled(const Frame* spr, Frame* destspr, const Palette16* pal, int32_t x, int32_t y,
                   int32_t startx, int32_t starty, int32_t endx, int32_t endy, bool trans,
                   const DrawOptions* opts);

// Integer zoom of a packed width x height image into dest (dest_pitch in pixels,
// zoom 1 to 16), each pixel replicated to a zoom x zoom block; smooth = 1 rounds
// diagonal staircases. palette (256 colours) is used by smoothzoom_8_to_32 only.
void smoothzoom_8(const uint8_t* src, uint8_t* dest, int32_t width, int32_t height,
                  int32_t dest_pitch, int32_t zoom, int32_t smooth, const RGBcolor* palette);
void smoothzoom_8_to_32(const uint8_t* src, RGBcolor* dest, int32_t width, int32_t height,
                        int32_t dest_pitch, int32_t zoom, int32_t smooth,
                        const RGBcolor* palette);
void smoothzoom_32(const RGBcolor* src, RGBcolor* dest, int32_t width, int32_t height,
                   int32_t dest_pitch, int32_t zoom, int32_t smooth, const RGBcolor* palette);

// Composes smoothed zooms 4, 6, 8, 9, 12 and 16 from several passes. Returns 1
// when it produced the image, 0 when the caller must zoom itself. Depths 8/8,
// 8/32 and 32/32 only.
int multismoothblit(int srcbitdepth, int destbitdepth, const void* src, void* dest,
                    int32_t width, int32_t height, int32_t dest_pitch, int32_t zoom,
                    const int32_t* smooth, const RGBcolor* palette);
