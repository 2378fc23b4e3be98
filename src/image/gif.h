// The GIF writer (GIF89a; there is no reader): one-frame exports of Frames and
// Surfaces, and the animated files of screen recordings. Unchanged pixels of an
// opaque writer's frames become transparent index 0, showing the frame before.
#pragma once

#include "gfx/surface.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct Frame;
struct Palette16;

// A GIF colour table of 2^bits entries (bits 1..8). Entry 0 is the transparent
// index of every frame and is always written as black.
struct GifPalette {
  int32_t bits = 8;
  RGBcolor colors[256] = {};
};

// One open GIF file. Delays are in hundredths of a second.
struct GifWriter {
  FILE* f = nullptr;  // null: closed (never begun, ended, or failed)
  // The previous frame, width x height: its colours with the GIF index in byte
  // a. After an opaque 8-bit frame compared with nothing, its pixel values
  // (lastpixels, their colours in lastcolours) stand for it instead, turned
  // into colours when a frame is compared with it: a one-frame file never
  // needs them.
  std::vector<RGBcolor> oldimage;
  std::vector<uint8_t> lastpixels;
  std::array<RGBcolor, 256> lastcolours{};
  bool firstframe = true;
  bool opaque = false;  // begun without transparency: unchanged pixels become index 0
  std::unique_ptr<GifPalette> globalpal;  // null: no global table
  int32_t maxwidth = 0, maxheight = 0;    // largest frame written
  int32_t lastwidth = 0, lastheight = 0;  // the last frame's size
  bool canvas_changed = false;            // a frame of another size was written
  int64_t last_gce_pos = -1;              // file offset of the last graphic control extension
};

// Takes over file (fclose'd by GifEnd); false when file is null. delay not 0
// marks an animation and writes the loop-forever block; global (may be null) is
// the global colour table and is copied.
bool GifBegin(GifWriter& writer, FILE* file, int32_t width, int32_t height, int32_t delay,
              bool transparent, const GifPalette* global);
// An 8-bit frame of palette indices (pitch = width); pal null uses the global
// table. False when closed or without any palette.
bool GifWriteFrame8(GifWriter& writer, const uint8_t* pixels, int32_t width, int32_t height,
                    int32_t delay, const GifPalette* pal);
// A 32-bit frame (pitch = width) with its own table of 2^bits entries; false
// when closed or bits is outside 1..8.
bool GifWriteFrame(GifWriter& writer, const RGBcolor* pixels, int32_t width, int32_t height,
                   int32_t delay, int32_t bits, bool dither);
// Rewrites the delay of the last frame written (nothing before the first).
void GifOverwriteLastDelay(GifWriter& writer, int32_t delay);
// Finishes and closes the file and frees the buffers. False when it was not
// open, or when a write or the close failed.
bool GifEnd(GifWriter& writer);

// masterpal's 256 colours, or with pal16 its n colours plus a copy of colour 0
// (n + 1 entries, rounded up to a power of two).
void GIFPALETTE_FROM_PAL(GifPalette& gifpal, const RGBcolor* masterpal, const Palette16* pal16);

// One-frame files; failures are logged.
void FRAME_EXPORT_GIF(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                      const Palette16* pal16, bool transparent);
void SURFACE_EXPORT_GIF(Surface* surf, const std::string& filename, bool dither);
