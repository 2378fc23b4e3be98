// Frame: the engine's reference-counted image record (8-bit with optional mask,
// or backed by a Surface), its views and whole-image operations, the per-thread
// clip rectangle and drawing Frames onto Frames.
#pragma once

#include "gfx/surface.h"
#include "util/util.h"
#include "util/vector.h"

#include <cstdint>
#include <string>

struct Palette16;  // palette16.h
struct SPRITESET;  // sprite sets, reached only through frame_sprite_hooks
struct SpriteCacheEntry;

// ---------------------------------------------------------------------------
// The record

struct Frame {
  int32_t w;  // pixels
  int32_t h;
  XYPair offset;     // added (times the draw scale) to the draw position
  int32_t pitch;     // bytes from one row of image/mask to the next; >= w
  uint8_t* image;    // 8-bit pixels, (x, y) at y * pitch + x; null when surface is set
  uint8_t* mask;     // same geometry as image, 0 = transparent; null when absent
  int32_t refcount;  // NOREFC: not counted; FREEDREFC: members freed
  int32_t arraylen;  // Frames in this record's array (same in every element); 1 for a view
  int32_t frameid;   // id within the sprite set; allocation sets the element index
  Frame* base;       // a view's base (never itself a view), holding one reference
  SpriteCacheEntry* cacheentry;  // meaningful only while cached is set

  // Flags
  uint32_t cached : 1;     // the sprite cache holds one reference of its own
  uint32_t arrayelem : 1;  // element 1 or later of an array
  uint32_t isview : 1;
  uint32_t noresize : 1;    // video page keeping its size when the resolution changes
  uint32_t fixeddepth : 1;  // video page keeping its bit depth when pages switch depth

  Surface* surface;   // backing Surface, holding one reference; image and mask null then
  SPRITESET* sprset;  // attached to element 0 of an array, owned by the array
  int32_t defpal;     // default 16-colour palette number; -1 = none
};

constexpr int32_t NOREFC = -1234;     // temporary record in its owner's storage
constexpr int32_t FREEDREFC = -4321;  // written by FRAME_DELETE_MEMBERS

// ---------------------------------------------------------------------------
// Allocation, references and release

// A new array of frames records (element 0 returned) with refcount 1, or null.
// Sizes are refused below 1 and when the pixel bytes would be absurd.
Frame* FRAME_NEW(int32_t w, int32_t h, int32_t frames = 1, bool clr = false, bool wantmask = false,
                 bool with_surface32 = false, bool no_alloc = false);
// A view of the rectangle of spr (bounded to it; may be 0x0), or null.
Frame* FRAME_NEW_VIEW(Frame* spr, int32_t x, int32_t y, int32_t w, int32_t h);
Frame* FRAME_REFERENCE(Frame* fr);
// Releases *variable, then stores fr without taking a reference.
void FRAME_ASSIGN(Frame** variable, Frame* fr);
// Sets *variable to null and drops the reference it held; null address ignored.
void FRAME_UNLOAD(Frame** variable);
void FRAME_FREEMEM(Frame* fr);
void FRAME_DELETE_MEMBERS(Frame* fr);

// ---------------------------------------------------------------------------
// Whole-Frame operations

Frame* FRAME_DUPLICATE(Frame* fr, bool clr = false, bool addmask = false);
Frame* FRAME_RESIZED(Frame* fr, int32_t w, int32_t h, int32_t x = 0, int32_t y = 0,
                     int32_t bgcol = 0);
void FRAME_ADD_MASK(Frame* fr, bool zero = false);
void FRAME_CLEAR(Frame* fr, int32_t colour = 0);
std::string FRAME_DESCRIBE(const Frame* fr);
void FRAME_FLIP_HORIZ(Frame* fr);
void FRAME_FLIP_VERT(Frame* fr);
// Mirrors each of lines lines (starting stride bytes apart) of length elements
// spaced step bytes apart.
void FLIP_IMAGE(uint8_t* pixels, int32_t lines, int32_t stride, int32_t length, int32_t step);
Frame* FRAME_ROTATED_90(Frame* fr);
Frame* FRAME_ROTATED_270(Frame* fr);
// Copies src.w x src.h bytes from srcpixels (pitch src.pitch) to origin +
// y * ystep + x * xstep.
void TRANSFORM_IMAGE(const Frame* src, const uint8_t* srcpixels, uint8_t* origin, intptr_t ystep,
                     intptr_t xstep);
bool FRAME_IS_VALID(Frame* fr);

// Vectors of Frame pointers ("Frame ptr" elements hold counted references).
Frame** FRAME_ARRAY_TO_VECTOR(Frame* fr);
Frame* FRAME_VECTOR_TO_ARRAY(Frame** vec);

// Element functions of "Frame ptr"; arguments point at Frame* elements.
// The table's destructor is FRAME_UNLOAD of the element.
void _FRAME_COPYCTOR(void* dest, const void* src);
void* FRAME_PTR_COPY(const void* elem);
void FRAME_PTR_DELETE(void* block);
int FRAME_PTR_COMPARE_FUNC(const void* a, const void* b);

extern const TypeTable type_table_Frame_ptr;  // "Frame ptr"; constant from load time
template <>
struct VectorType<Frame*> : VectorTypeIs<&type_table_Frame_ptr> {};

// ---------------------------------------------------------------------------
// Links to sprite sets and the sprite cache, installed by that module. The
// defaults do nothing (and describe nothing), as no sprite set or cache entry
// exists without it.

struct FrameSpriteHooks {
  // SPRITESET_UNLOAD of the sprite set's global-animation link, if it has one.
  void (*release_global_anim)(SPRITESET* sprset);
  // Runs the SPRITESET destructor and frees the record.
  void (*delete_spriteset)(SPRITESET* sprset);
  // The sprite set's DESCRIBE text.
  std::string (*describe_spriteset)(const SPRITESET* sprset);
  // Parks an array only the cache references, or frees it.
  void (*SPRITE_TO_B_CACHE)(SpriteCacheEntry* entry);
  void (*SPRITE_REMOVE_CACHE)(SpriteCacheEntry* entry);
};
extern FrameSpriteHooks frame_sprite_hooks;
void reset_frame_sprite_hooks();

// ---------------------------------------------------------------------------
// Drawing options and clipping

enum BlendMode : int32_t {
  blendModeNormal = 0,
  blendModeAdd = 1,
  blendModeMultiply = 2,
};

struct DrawOptions {
  int32_t scale = 1;       // whole-number magnification; only between plain 8-bit Frames
  int32_t write_mask = 0;  // also copy the source's mask (or pixels) into dest's mask
  int32_t blend = 0;       // blending on
  int32_t blend_mode = blendModeNormal;
  float opacity = 1.0f;  // 0.0 to 1.0
  explicit DrawOptions(int32_t scale_ = 1) : scale(scale_) {}
};
// Plain drawing, scale 1. Shared; callers must not change it.
extern DrawOptions default_drawoptions;

// The clip rectangle of the calling thread, bound to one Frame at a time;
// inclusive edges. Callers narrowing it save and restore it by value.
struct ClipState {
  Frame* frame;
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The calling thread's record; when fr is given and not the record's Frame,
// the record is first reset to the whole of fr.
ClipState& GET_CLIPRECT(Frame* fr = nullptr);
// The calling thread's record bound to no Frame (a freed Frame's address may come back).
void reset_clip_state();
void SETCLIP(int32_t left = 0, int32_t top = 0, int32_t right = 999999, int32_t bottom = 999999,
             Frame* fr = nullptr);
// True when something drawable remains.
bool SHRINKCLIP(int32_t left, int32_t top, int32_t right, int32_t bottom, Frame* fr);

// ---------------------------------------------------------------------------
// Drawing Frames. pal may be null; x and y may be relative position codes;
// trans skips transparent pixels. masterpal_array is 256 colours.

void FRAME_DRAW(Frame* src, const PaletteColor* masterpal_array, const Palette16* pal, int32_t x,
                int32_t y, bool trans, Frame* dest, const DrawOptions& opts = default_drawoptions);
void FRAME_DRAW(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans, Frame* dest,
                const DrawOptions& opts = default_drawoptions);
// Onto video page vpages[page]; page must be an existing page.
void FRAME_DRAW(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans, int32_t page,
                const DrawOptions& opts = default_drawoptions);
void FRAME_DRAW_INTERNAL(Frame* src, const PaletteColor* masterpal_array, const Palette16* pal,
                         int32_t x, int32_t y, bool trans, Frame* dest, const DrawOptions& opts);
void DRAW_CLIPPED(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans, Frame* dest,
                  const DrawOptions& opts);
void DRAW_CLIPPED_SCALED(Frame* src, const Palette16* pal, int32_t x, int32_t y, bool trans,
                         Frame* dest, const DrawOptions& opts);
void DRAW_CLIPPED_SURF(Surface* src, const PaletteColor* palette_colours, const Palette16* pal,
                       int32_t x, int32_t y, bool trans, Surface* dest, const DrawOptions& opts);
// Installs 256 colours as masterpal and rebuilds what depends on it.
void SETDRAWPAL(const PaletteColor* pal);
