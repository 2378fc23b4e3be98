// 16-colour sprite palettes (Palette16: maps colour numbers onto master-palette
// indices), the cache of the game's ".pal" lump by palette number, and the
// recolouring and matching helpers.
#pragma once

#include "gfx/countedref.h"
#include "gfx/surface.h"

#include <cstdint>
#include <string>
#include <vector>

// One heap record owned through its count. Zero-filled when made, so col
// entries a constructor does not write are 0.
struct Palette16 {
  int32_t numcolors;  // meaningful entries of col: 16 from the lump, up to 256 otherwise
  int32_t refcount;   // holders; -4321 written just before the record is freed
  int32_t palnum;     // palette number when cached; -1 uncached
  uint8_t col[256];   // entry i: master-palette index of colour i
};

// ---------------------------------------------------------------------------
// Constructors: new uncached records, refcount 1, palnum -1, released with
// PALETTE16_UNLOAD.

Palette16* PALETTE16_NEW(int32_t numcolors = 16);  // numcolors bounded to 0..256
Palette16* PALETTE16_NEW_IDENTITY(int32_t numcolors);
// One colour per element (its low byte); more than 256 elements is refused (null).
Palette16* PALETTE16_NEW_FROM_INDICES(const std::vector<int32_t>& indices);
Palette16* PALETTE16_DUPLICATE(const Palette16* pal);

// ---------------------------------------------------------------------------
// Releasing

// Drops one reference and nulls *pal; an uncached palette reaching 0 is freed.
void PALETTE16_UNLOAD(Palette16** pal);
// Frees unconditionally (writing -4321 first) and nulls *pal.
void PALETTE16_DELETE(Palette16** pal);
// One more reference to pal (null ignored); returns pal.
Palette16* palette16_reference(Palette16* pal);

// One reference to a Palette16, cached or not, dropped by PALETTE16_UNLOAD.
using Palette16Ref = CountedRef<Palette16, &palette16_reference, &PALETTE16_UNLOAD>;

// ---------------------------------------------------------------------------
// The ".pal" lump and the palette cache

// Path of a graphics lump: name (containing ".") or extension, in the running
// game or else in the default graphics folder; "" when neither exists.
std::string GRAPHICS_FILE(const std::string& lumpname_or_extension);

// The palette to draw sprite (sprtype, record) with: the cached record with one
// more reference, else a blank uncached 16-colour palette. num < 0 means the
// sprite's default palette, or null when sprtype is -2.
Palette16* PALETTE16_LOAD(int32_t num, int32_t sprtype = -2, int32_t record = 0,
                          bool expect_exists = true);
void PALETTE16_FILL_CACHE();
void PALETTE16_EMPTY_CACHE();
void PALETTE16_RELOAD_CACHE();
// Rereads palette num in place, so every holder sees the new colours.
void PALETTE16_UPDATE_CACHE(int32_t num);

// Opens filename for binary reading through OPENFILE and reads its header:
// fh is the file number (the caller closes it with lazyclose), numpalettes
// and headersize (16 or 7) what the header says. False (out arguments
// untouched) when it cannot be opened: silently for a missing file, else the
// failure is shown.
bool OPEN_PAL_AND_READ_HEADER(const std::string& filename, int32_t& fh, int32_t& numpalettes,
                              int32_t& headersize);
// A new 16-colour palette from the next 16 bytes of file number fh; bytes
// missing at the end of the file read as 0.
Palette16* PALETTE16_LOAD_PAL_SINGLE(int32_t fh);
// Palette num of the lump, uncached; null when missing or beyond the lump.
Palette16* PALETTE16_LOAD_PAL_UNCACHED(const std::string& filename, int32_t num);

// ---------------------------------------------------------------------------
// Recolouring (in place) and matching

// mode 0 blends each colour towards col by fraction, mode 1 multiplies; scale
// brightens the palette's own colours first. Results matched with NEARCOLOR_FAST.
void PALETTE16_MIX_N_MATCH(Palette16* pal, RGBcolor col, double fraction, int32_t mode,
                           double scale = 1.0);
// transform 0 luminance, 1 brightest channel, 2 brightened grey.
void PALETTE16_TRANSFORM_N_MATCH(Palette16* pal, int32_t transform);
// indices[i] (in: hint, out: result) = the entry of palette (256 colours,
// searched from firstindex) nearest to imagepal[i].
void FIND_PALETTE_MAPPING(const std::vector<RGBcolor>& imagepal, const RGBcolor* palette,
                          std::vector<int32_t>& indices, int32_t firstindex);
std::string PALETTE16_DESCRIBE(const Palette16* pal);

// ---------------------------------------------------------------------------
// Links to the game's data, installed by the layers that own it.

struct Palette16Hooks {
  int32_t (*GETDEFAULTPAL)(int32_t sprtype, int32_t record);
};
extern Palette16Hooks palette16_hooks;
void reset_palette16_hooks();
