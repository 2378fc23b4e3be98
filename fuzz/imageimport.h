// What the image targets share: the file after a mode byte, imported through
// the importer the mode picks (every importer of src/image), and the shape of
// whatever comes back checked.
#pragma once

#include "fuzzsupport.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "gfx/surface.h"
#include "image/image.h"
#include "os/filelayer.h"

#include <cstdint>
#include <string>

namespace fuzz {

inline constexpr int kImporters = 10;

inline void expect_frame(const Frame* fr, const std::string& what) {
  if (!fr) return;
  if (fr->w < 1 || fr->h < 1 || fr->w > kMaxImageImportSize || fr->h > kMaxImageImportSize)
    finding(what + " gave a Frame of " + std::to_string(fr->w) + "x" + std::to_string(fr->h));
}

inline void expect_surface(const Surface* surf, const std::string& what) {
  if (!surf) return;
  if (surf->width < 1 || surf->height < 1 || surf->width > kMaxImageImportSize ||
      surf->height > kMaxImageImportSize)
    finding(what + " gave a Surface of " + std::to_string(surf->width) + "x" + std::to_string(surf->height));
}

// A palette of distinct colours for the importers that match against one.
inline void fill_test_palette(RGBcolor* pal) {
  for (int i = 0; i < 256; ++i) {
    pal[i].r = static_cast<uint8_t>(i);
    pal[i].g = static_cast<uint8_t>(i * 7);
    pal[i].b = static_cast<uint8_t>(255 - i);
    pal[i].a = 255;
  }
}

// Imports path with importer mode % kImporters; bit 0x40 of mode picks the
// second flavour of the importers that have two. The importers of a file's
// own indices and palette are for paletted files only (a true-colour file
// there is the caller's bug), so they are asked, as their callers do, only
// when IMAGE_READ_INFO calls the file importable and paletted.
inline void import_image(const std::string& path, uint8_t mode) {
  static const bool palette_set = [] {
    fill_test_palette(masterpal);
    MASTERPAL_CHANGED();
    return true;
  }();
  (void)palette_set;
  const bool flavour = mode & 0x40;
  RGBcolor pal[256];
  fill_test_palette(pal);
  const int importer = mode % kImporters;
  if (importer == 4 || importer == 5 || importer == 8) {
    const ImageInfo info = IMAGE_READ_INFO(path);
    if (!info.supported || !info.paletted) {
      close_lazily_closed_files();
      return;
    }
  }
  switch (importer) {
    case 0: {
      const ImageInfo info = IMAGE_READ_INFO(path);
      if (info.supported && (info.size.x < 1 || info.size.y < 1))
        finding("IMAGE_READ_INFO calls a " + std::to_string(info.size.x) + "x" + std::to_string(info.size.y) +
                " image importable");
      break;
    }
    case 1: {
      Surface* surf = IMAGE_IMPORT_AS_SURFACE(path, flavour);
      expect_surface(surf, "IMAGE_IMPORT_AS_SURFACE");
      if (surf) gfx_surfaceDestroy(&surf);
      break;
    }
    case 2: {
      Frame* fr = IMAGE_IMPORT_AS_FRAME_32BIT(path);
      expect_frame(fr, "IMAGE_IMPORT_AS_FRAME_32BIT");
      FRAME_UNLOAD(&fr);
      break;
    }
    case 3: {
      QuantizeOptions options;
      options.firstindex = flavour ? 1 : 0;
      options.transparent_color = flavour ? 0xFF00FF : -1;
      Frame* fr = IMAGE_IMPORT_AS_FRAME_QUANTIZED(path, pal, options);
      expect_frame(fr, "IMAGE_IMPORT_AS_FRAME_QUANTIZED");
      FRAME_UNLOAD(&fr);
      break;
    }
    case 4: {
      Frame* fr = IMAGE_IMPORT_AS_FRAME_PALETTED(path, pal);
      expect_frame(fr, "IMAGE_IMPORT_AS_FRAME_PALETTED");
      FRAME_UNLOAD(&fr);
      break;
    }
    case 5: {
      Frame* fr = IMAGE_IMPORT_AS_FRAME_RAW(path);
      expect_frame(fr, "IMAGE_IMPORT_AS_FRAME_RAW");
      FRAME_UNLOAD(&fr);
      break;
    }
    case 6: {
      Frame* fr = IMAGE_IMPORT_AS_FRAME_8BIT(path, pal, flavour, flavour ? -1 : 0x000000);
      expect_frame(fr, "IMAGE_IMPORT_AS_FRAME_8BIT");
      FRAME_UNLOAD(&fr);
      break;
    }
    case 7: {
      SpritePalettePair pair;
      Palette16* fallback = PALETTE16_NEW_IDENTITY(16);
      IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(pair, path, flavour ? fallback : nullptr);
      expect_frame(pair.sprite, "IMAGE_IMPORT_AS_FRAME_AND_PALETTE16");
      if (pair.pal && (pair.pal->numcolors < 0 || pair.pal->numcolors > 256))
        finding("IMAGE_IMPORT_AS_FRAME_AND_PALETTE16 gave a palette of " + std::to_string(pair.pal->numcolors));
      if (pair.pal && pair.sprite && pair.sprite->image) {
        // Every pixel is a colour of the sprite's own palette.
        for (int32_t y = 0; y < pair.sprite->h; ++y)
          for (int32_t x = 0; x < pair.sprite->w; ++x)
            if (pair.sprite->image[y * pair.sprite->pitch + x] >= pair.pal->numcolors)
              finding("IMAGE_IMPORT_AS_FRAME_AND_PALETTE16: pixel " +
                      std::to_string(pair.sprite->image[y * pair.sprite->pitch + x]) + " of a " +
                      std::to_string(pair.pal->numcolors) + "-colour palette");
      }
      FRAME_UNLOAD(&pair.sprite);
      PALETTE16_UNLOAD(&pair.pal);
      PALETTE16_UNLOAD(&fallback);
      break;
    }
    case 8: {
      const int32_t depth = IMAGE_LOAD_PALETTE(path, pal);
      if (depth < 0 || depth > 32) finding("IMAGE_LOAD_PALETTE answered " + std::to_string(depth));
      break;
    }
    default: {
      // What the file browser's preview does: the description, then the import.
      const ImageInfo info = IMAGE_READ_INFO(path);
      if (!info.supported) break;
      Surface* surf = IMAGE_IMPORT_AS_SURFACE(path, true);
      expect_surface(surf, "the preview's import");
      if (surf && (surf->width != info.size.x || surf->height != info.size.y))
        finding("a " + std::to_string(info.size.x) + "x" + std::to_string(info.size.y) + " image imported as " +
                std::to_string(surf->width) + "x" + std::to_string(surf->height));
      if (surf) gfx_surfaceDestroy(&surf);
      break;
    }
  }
  close_lazily_closed_files();
}

}  // namespace fuzz
