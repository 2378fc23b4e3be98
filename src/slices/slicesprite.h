// Sprite slices: one frame of a game sprite (with its 16-colour palette), an
// image asset of the data folder or a Frame handed over by the program, loaded
// lazily, flipped, scaled to the slice, rotated and zoomed, and dissolving.
#pragma once

#include "gfx/countedref.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "slices/slices.h"
#include "util/util.h"

#include <cstdint>
#include <optional>
#include <string>

// Sprite-slice types are -1 (Frame or asset) to this.
constexpr int32_t kLastSpriteSliceType = 10;

// A copy holds references of its own to the image and palette, so a record
// with an image can serve as a template.
struct SpriteSliceData {
  int32_t spritetype = 0;                 // -1: a Frame or an asset
  std::optional<std::string> assetfile;  // relative to the data folder; none for a Frame
  int32_t load_asset_as_32bit = 0;
  int32_t record = 0;
  int32_t frame = 0;
  int32_t paletted = 0;  // from the sprite-type table
  int32_t pal = 0;       // -1: the sprite's default palette
  int32_t trans = 0;     // colour 0 transparent
  int32_t loaded = 0;    // img matches the fields above
  FrameRef img;          // the frame array
  Palette16Ref img_pal;  // null when unpaletted
  int32_t flipHoriz = 0;
  int32_t flipVert = 0;
  int32_t scaled = 0;  // the image follows the slice's size
  int32_t rotate = 0;  // degrees, clockwise
  float zoom = 0.0f;
  int32_t smooth = 0;  // passed to FRAME_ROTOZOOM
  DrawOptions drawopts = default_drawoptions;
  // Dissolve: length in ticks (-1: from the slice's size), tick -1..d_time+1,
  // style 0..17, backwards, advancing by itself on every draw.
  int32_t dissolving = 0;
  int32_t d_time = 0;
  int32_t d_tick = 0;
  int32_t d_type = 0;
  int32_t d_back = 0;
  int32_t d_auto = 0;
};

Slice* NEWSPRITESLICE(Slice* parent, const SpriteSliceData& tmpl = {});
// spritetype -2, record < 0, pal < -1, frame < 0 and fliph, flipv, trans < -1 keep.
void CHANGESPRITESLICE(Slice* sl, int32_t spritetype = -2, int32_t record = -1, int32_t pal = -2,
                       int32_t frame = -1, int32_t fliph = -2, int32_t flipv = -2,
                       int32_t trans = -2);
void SPRITESLICEUPDATE(Slice* sl);
void LOADSPRITESLICEIMAGE(Slice* sl, bool warn = false);
void LOADASSETSPRITE(Slice* sl, bool warn);
void SETSPRITETOASSET(Slice* sl, const std::string& assetfile, bool warn = false);
// Takes over the caller's references to fr and palette16. pal -2 without a
// palette16: unpaletted.
void SETSPRITETOFRAME(Slice* sl, Frame* fr, Palette16* palette16 = nullptr, int32_t pal = -2);
void SCALESPRITESLICE(Slice* sl, XYPair size);
void UNLOADSPRITESLICE(Slice* sl);
int32_t SPRITESLICENUMFRAMES(Slice* sl);
// Shows a frame that engine code picks by the sprite type's layout (a
// walkabout's direction and step, a battle pose); a set short of that frame
// shows frame 0 (its load logged the short set).
void SHOW_LAYOUT_FRAME(Slice* sl, int32_t frame);
void DISSOLVESPRITESLICE(Slice* sl, int32_t d_type, int32_t d_time = -1, int32_t d_tick = 0,
                         bool d_back = false, bool d_auto = true);
void CANCELSPRITESLICEDISSOLVE(Slice* sl);
bool SPRITESLICEISDISSOLVING(Slice* sl, bool only_auto = false);
SpriteSliceData* GETSPRITESLICEDATA(Slice* sl);

void DRAWSPRITESLICE(Slice* sl, int32_t page);
void DISPOSESPRITESLICE(Slice* sl);
void CLONESPRITESLICE(Slice* source, Slice* copy);
void SAVESPRITESLICE(Slice* sl, RELOAD::Node* node);
void LOADSPRITESLICE(Slice* sl, RELOAD::Node* node);

// Fills the Sprite entry of the type table (init_slices calls it).
void install_sprite_slices();
