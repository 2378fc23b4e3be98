// Master palettes: the game's "palettes.bin" (little-endian header: 16-bit
// header length H, 16-bit record length L; palette n of 256 red, green, blue
// bytes at H + n x L), the old one-palette ".mas" lump (BSAVE, 768 words of
// 6-bit channels), the built-in palette, and gamemasterpal with its UI colours.
#pragma once

#include "gfx/surface.h"

#include <cstdint>

inline constexpr int32_t kPalettesBinHeader = 4;
inline constexpr int32_t kPaletteRecordBytes = 768;

// gamemasterpal (in the folder's records) is the game's master palette: the
// last one LOAD_MASTER_AND_UICOL loaded, all black before. Fades, the
// normal-palette switch and the hover tint read it; masterpal (the display's)
// is filled from it by SETPAL.

// Palette n of palettes.bin (a negative n is logged and palette 0 used), with
// alpha 255; past the end of the file every colour is black. Without
// palettes.bin the ".mas" lump is read whatever n (missing too: fatal). A
// header with a negative field or a record length under 768 is refused:
// logged, black palette.
void LOADPALETTE(RGBcolor* pal, int32_t n);
// Writes palette n into palettes.bin (made with header 4, 768 when shorter
// than 4 bytes), leaving other palettes alone; the ".mas" lump follows when n
// is gen(78). A damaged header, a negative n or a record that would end past
// 2^31 bytes is refused (shown as an error) and nothing changes.
void SAVEPALETTE(const RGBcolor* pal, int32_t n);
// 768 ".mas" words (6-bit red, green, blue per colour) into 256 colours:
// v becomes 4v + 3, 0 stays 0; alpha 255.
void CONVERTPALETTE(const int32_t* old, RGBcolor* pal);
// Rewrites the ".mas" lump from palette gen(78) of palettes.bin.
void UNCONVERTPALETTE();
// The built-in palette; alpha 0 in every entry (loaded palettes have 255, so
// nearest-colour searches that avoid an entry by its whole word tell them apart).
void LOAD_DEFAULT_MASTER_PALETTE(RGBcolor* pal);
// LOADPALETTE(gamemasterpal, n), then LOADUICOLORS for it into uilook and
// boxlook. The caller shows it (SETPAL or SETDRAWPAL).
void LOAD_MASTER_AND_UICOL(int32_t n);

#include "gamedata/gamedatarecords.h"
