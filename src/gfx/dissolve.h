// Dissolve effects: an 8-bit sprite's appearance at tick t of a T-tick vanish
// in one of eighteen styles (0 "Random scatter" .. 17 "Blip"), computed afresh
// from the unchanged sprite on every call.
#pragma once

#include <cstdint>

struct DrawOptions;
struct Frame;
struct Palette16;

constexpr int32_t kLastDissolveStyle = 17;

// A new Frame with a mask (the caller releases it): blank for t > T, an
// unchanged copy for t < 1, else the styles 0 to 11 applied; other styles are
// logged and copied unchanged. Null for a Frame without 8-bit pixels.
Frame* FRAME_DISSOLVED(Frame* spr, int32_t tlength, int32_t t, int32_t style);
// Draws spr as it looks at tick t, as FRAME_DRAW would draw it; styles 12 to
// 17 fade, whiten or stretch it through opacity, blend modes, a whitened copy
// of pal or a zoomed copy. Nothing is drawn for t > T.
void FRAME_DRAW_DISSOLVED(Frame* spr, const Palette16* pal, int32_t x, int32_t y, bool trans,
                          Frame* dest, const DrawOptions& opts, int32_t tlength, int32_t t,
                          int32_t style);
// Proposed length in ticks for a style and a sprite size (pixels).
int32_t DEFAULT_DISSOLVE_TIME(int32_t style, int32_t size);
