// Surfaces: reference-counted 8-bit and 32-bit pixel buffers, RGB palettes, the
// render-procedure table with its software procedures, the nearest-colour cache
// and the conversions between Frames and Surfaces.
#pragma once

#include <cstdint>

struct Frame;
struct Palette16;
struct DrawOptions;

// A 32-bit pixel or palette entry: bytes blue, green, red, alpha in memory order,
// so the word `col` reads 0xAARRGGBB.
union RGBcolor {
  uint32_t col;
  struct {
    uint8_t b, g, r, a;
  };
  bool operator==(const RGBcolor& other) const { return col == other.col; }
};
using PaletteColor = RGBcolor;
static_assert(sizeof(RGBcolor) == 4, "RGBcolor must be one 32-bit word");

enum SurfaceFormat : int32_t {
  SF_8bit = 0,   // one byte (a master-palette index) per pixel
  SF_32bit = 1,  // one RGBcolor word per pixel
};

// Usage tag of every Surface the system creates and of pixel views; views of
// plain Frames carry 0, views of Surfaces copy their base's tag.
constexpr int32_t SU_Def = 2;

// Largest Surface the library allocates, in pixels (for 8-bit Surfaces the
// same byte count: 4 times as many pixels). Keeps every byte size below 2^31.
constexpr int64_t SURFACE_MAX_PIXELS_32BIT = 532676608;
constexpr int64_t SURFACE_MAX_PIXELS_8BIT = SURFACE_MAX_PIXELS_32BIT * 4;

struct Surface {
  int32_t width;     // pixels, never negative
  int32_t height;    // pixels, never negative
  int32_t pitch;     // distance between rows in pixels (not bytes); = width when owning
  int32_t refcount;  // holders; a new Surface starts at 1
  bool isview;       // pixels belong to someone else; false: owns pixels and mask
  SurfaceFormat format;
  int32_t usage;         // tag, see SU_Def; no software procedure reads it
  Frame* base_frame;     // view of a plain Frame: that Frame (one reference held)
  Surface* base_surf;    // view of a Surface: that Surface (one reference held)
  union {
    void* pixels;        // pixel (x, y) is element y * pitch + x
    uint8_t* pixels8;    // SF_8bit
    RGBcolor* pixels32;  // SF_32bit
  };
  uint8_t* mask;  // 8-bit only, optional, laid out like pixels; 0 = transparent
};

// Inclusive corners. A null SurfaceRect* always means the whole Surface.
struct SurfaceRect {
  int32_t left, top, right, bottom;
};

// The 256 colours a backend's present receives with an 8-bit Surface.
struct RGBPalette {
  RGBcolor col[256];
};

// ---------------------------------------------------------------------------
// Software render procedures. All return 0 for success and -1 for failure and
// report through report_error at level 8 (no file or line). Out arguments point
// at the caller's variable; releasing procedures take the variable's address and
// set it to null.

// New owning Surface of zeros (32-bit: transparent black), registered. Negative
// sizes and sizes above the caps are refused.
int surfaceCreate_SW(int32_t width, int32_t height, SurfaceFormat format, int32_t usage,
                     Surface** surfaceOut);
// View of the rectangle (x, y, w, h) of base, clamped into it (possibly 0 by 0);
// holds a reference to base. Registered.
int surfaceCreateView_SW(Surface* base, int32_t x, int32_t y, int32_t w, int32_t h,
                         Surface** surfaceOut);
// Surface over pixels the caller owns and keeps alive (pitch in pixels). Registered.
int surfaceCreatePixelsView(void* pixels, int32_t width, int32_t height, int32_t pitch,
                            SurfaceFormat format, Surface** surfaceOut);
// 8-bit view of a plain Frame (holds a Frame reference, not registered), or a
// view of a Surface-backed Frame's whole Surface (registered).
int surfaceCreateFrameView_SW(Frame* frame, Surface** surfaceOut);
// Releases the reference held in *surfaceIn and nulls the variable.
int surfaceDestroy_SW(Surface** surfaceIn);
// Adds a reference; returns surf (null stays null).
Surface* surfaceReference_SW(Surface* surf);
// 8-bit: writes the low byte of fillColor; 32-bit: the whole word.
int surfaceFill_SW(uint32_t fillColor, const SurfaceRect* rect, Surface* surf);
// 32-bit only: blends fillColor (0xRRGGBB bits) over the rectangle at alpha
// 0.0 to 1.0, leaving alpha bytes 255.
int surfaceFillAlpha_SW(uint32_t fillColor, double alpha, const SurfaceRect* rect, Surface* surf);
// Copies (or blends, by opts) srcRect of src onto destRect of dest. palette (256
// colours) is required between 8-bit and 32-bit Surfaces; pal maps 8-bit source
// values; trans skips transparent source pixels. opts is required.
int surfaceCopy_SW(const SurfaceRect* srcRect, const Surface* src, const RGBcolor* palette,
                   const Palette16* pal, bool trans, const SurfaceRect* destRect, Surface* dest,
                   const DrawOptions* opts);
// New all-zero palette, registered.
int paletteCreate_SW(RGBPalette** palOut);
// New palette of the 256 colours with every alpha 255 (not registered).
int paletteFromRGB_SW(const RGBcolor* colorsIn, RGBPalette** palOut);
// Frees *palIn (null allowed) and nulls the variable; always 0.
int paletteDestroy_SW(RGBPalette** palIn);

// ---------------------------------------------------------------------------
// The render-procedure table. Filled with the software procedures above from
// program load; the backend layer may install others at start-up.
extern int (*gfx_surfaceCreate)(int32_t width, int32_t height, SurfaceFormat format,
                                int32_t usage, Surface** surfaceOut);
extern int (*gfx_surfaceCreateView)(Surface* base, int32_t x, int32_t y, int32_t w, int32_t h,
                                    Surface** surfaceOut);
extern int (*gfx_surfaceCreatePixelsView)(void* pixels, int32_t width, int32_t height,
                                          int32_t pitch, SurfaceFormat format,
                                          Surface** surfaceOut);
extern int (*gfx_surfaceCreateFrameView)(Frame* frame, Surface** surfaceOut);
extern int (*gfx_surfaceDestroy)(Surface** surfaceIn);
extern Surface* (*gfx_surfaceReference)(Surface* surf);
extern int (*gfx_surfaceFill)(uint32_t fillColor, const SurfaceRect* rect, Surface* surf);
extern int (*gfx_surfaceFillAlpha)(uint32_t fillColor, double alpha, const SurfaceRect* rect,
                                   Surface* surf);
extern int (*gfx_surfaceCopy)(const SurfaceRect* srcRect, const Surface* src,
                              const RGBcolor* palette, const Palette16* pal, bool trans,
                              const SurfaceRect* destRect, Surface* dest,
                              const DrawOptions* opts);
extern int (*gfx_paletteCreate)(RGBPalette** palOut);
extern int (*gfx_paletteFromRGB)(const RGBcolor* colorsIn, RGBPalette** palOut);
extern int (*gfx_paletteDestroy)(RGBPalette** palIn);

// Puts the software procedures back into all twelve slots.
void set_software_render_procs();

// ---------------------------------------------------------------------------
// Blend arithmetic shared by the Surface copy and the 8-bit blitter. MODE is a
// blend_mode: 0 Normal, 1 Add, anything else Multiply; a = opacity x 256, 0..256.

template <int MODE>
inline uint8_t blend_channel(uint32_t c_old, uint32_t c_new, uint32_t a) {
  if constexpr (MODE == 0) {
    return (uint8_t)((c_old * (256 - a) + c_new * a) >> 8);
  } else if constexpr (MODE == 1) {
    const uint32_t v = c_old + ((c_new * a) >> 8);
    return (uint8_t)(v < 255 ? v : 255);
  } else {
    const uint32_t v = (c_old * (256 - a) + ((c_new * c_old * a) >> 8)) >> 8;
    return (uint8_t)(v < 255 ? v : 255);
  }
}

// Blue, green and red of c_new mixed into c_old; c_old's alpha kept.
template <int MODE>
inline RGBcolor blend_rgb(RGBcolor c_old, RGBcolor c_new, uint32_t a) {
  RGBcolor out = c_old;
  out.b = blend_channel<MODE>(c_old.b, c_new.b, a);
  out.g = blend_channel<MODE>(c_old.g, c_new.g, a);
  out.r = blend_channel<MODE>(c_old.r, c_new.r, a);
  return out;
}

// ---------------------------------------------------------------------------
// Nearest-colour cache: one master-palette index per RGB565 key, 0 = not yet
// known. Shared with the 8-bit blitter; cleared on every master-palette change.
extern uint8_t nearest_color_cache[65536];

inline uint32_t rgb565_key(RGBcolor col) {
  return (uint32_t)(col.r >> 3) << 11 | (uint32_t)(col.g >> 2) << 5 | (uint32_t)(col.b >> 3);
}
// Cache miss: looks up the key's box centre in the master palette and stores it.
uint8_t nearcolor_cache_fill(RGBcolor col);
// Master-palette index 1-255 for a colour (alpha ignored).
inline uint8_t nearcolor_cached(RGBcolor col) {
  uint8_t idx = nearest_color_cache[rgb565_key(col)];
  return idx ? idx : nearcolor_cache_fill(col);
}
void clear_nearest_color_cache();

// ---------------------------------------------------------------------------
// Helpers

// Logs the registered Surfaces at level 1; returns how many there are.
int dump_live_surfaces();
// Number of registered Surfaces and RGBPalettes (for tests and the dump).
int live_surface_count();
int live_palette_count();
// New Surface of the same size, format and usage holding a copy of the pixels;
// null when creation fails.
Surface* surface_duplicate(const Surface* surf);
// Fills *dest (caller-owned, normally on the stack) as an unregistered 8-bit view
// of fr's pixels that never frees anything; returns 0, or 1 (dest untouched)
// when fr has a Surface.
int temp_surface_from_frame(Frame* fr, Surface* dest);
// New 32-bit Surface from packed rows: 1 byte per pixel is grey, otherwise 3
// bytes red, green, blue; alpha 255. Null on failure.
Surface* surface_from_pixel_data(const uint8_t* pixels, int32_t width, int32_t height,
                                 int bytes_per_pixel);
// New malloc'd packed rows of a 32-bit Surface: the red byte (1 byte per pixel)
// or red, green, blue. Null for a null or 8-bit Surface. Caller frees with free().
uint8_t* surface_to_pixel_data(const Surface* surf, int bytes_per_pixel);
// Area-averaging resize of a 32-bit Surface (12-bit fixed point); new Surface
// or null.
Surface* surface_scale(Surface* surf, int32_t width, int32_t height);

// ---------------------------------------------------------------------------
// Frame <-> Surface conversions

// New 1x1-record Frame wrapping surf (takes its own reference); null for null.
Frame* FRAME_WITH_SURFACE(Surface* surf);
// Makes surf (with a new reference) the Frame's surface and copies its size.
void INIT_FRAME_WITH_SURFACE(Frame* fr, Surface* surf);
// New 32-bit Surface holding fr drawn with masterpal and pal; null on failure.
Surface* FRAME_TO_SURFACE32(Frame* fr, const RGBcolor* masterpal, Palette16* pal = nullptr);
// Replaces a plain 8-bit Frame's pixels by a 32-bit Surface; cached Frames refused.
void FRAME_CONVERT_TO_32BIT(Frame* fr, const RGBcolor* masterpal, Palette16* pal = nullptr);
// Back to a plain 8-bit Frame (a 32-bit Surface's content is dropped: zeros).
void FRAME_DROP_SURFACE(Frame* fr);
// New Surface-backed Frame: fr resized to w by h by area averaging; null on failure.
Frame* FRAME_SCALED32(Frame* fr, int32_t w, int32_t h, const RGBcolor* masterpal,
                      Palette16* pal = nullptr);
// Releases the variable's Surface, then stores newsurf (taking over the caller's
// reference).
void SURFACE_ASSIGN(Surface** ptr_to_replace, Surface* newsurf);
