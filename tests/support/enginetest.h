// Small value builders shared by the graphics-core tests (twengine_tests only).
#pragma once

#include "gfx/frame.h"
#include "gfx/surface.h"

#include <cstdint>

// A colour from its channels; alpha 255 unless given.
inline RGBcolor rgb(int r, int g, int b, int a = 255) {
  RGBcolor c;
  c.r = static_cast<uint8_t>(r);
  c.g = static_cast<uint8_t>(g);
  c.b = static_cast<uint8_t>(b);
  c.a = static_cast<uint8_t>(a);
  return c;
}

// Draw options that blend at the opacity with the blend mode (0 Normal).
inline DrawOptions blend_opts(float opacity, int mode = 0) {
  DrawOptions o;
  o.blend = 1;
  o.opacity = opacity;
  o.blend_mode = mode;
  return o;
}
