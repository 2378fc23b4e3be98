// The upgrade's last steps before the one-time fixes: UI colours and box
// styles for master palettes that have none, the vehicle-shadow colour, the
// default sprite palettes, the full upgrade's conversion of old sprite and
// backdrop lumps into sprite-set files, and preference bit 39.
#pragma once

#include "gfx/surface.h"

#include <cstdint>
#include <vector>

// All of the steps in order. start_version is gen(95) as the upgrade found
// it; palette is the upgrade's work palette (256 colours).
void upgrade_ui_colours_and_sprites(int32_t start_version, std::vector<RGBcolor>& palette);

// Each step on its own (the order above).
// Palettes past the whole records of "uicolors.bin" get guessed UI colours
// and box styles (start_version 8 and up) or the old fixed ones.
void add_default_ui_colours(int32_t start_version, std::vector<RGBcolor>& palette);
// UI colour 17 of 0 becomes the index from 1 nearest to colour 0.
void fill_vehicle_shadow_colours(std::vector<RGBcolor>& palette);
// Rewrites "defpal<t>.bin" of sprite types 0..8 for their records (made
// where missing, never shortened).
void rewrite_default_palettes();
// Converts one row of the old sprite lumps (types 0, 10, 4, 5, 6, 8, 7) into
// its ".rgfx" file unless that exists, then deletes the old lumps once the
// ".rgfx" file exists as a regular file (a failed conversion keeps them).
void TRY_UPGRADE_PT(int32_t sprtype);
// ".mxs" into "backdrops.rgfx" in the same way.
void try_upgrade_backdrops();
