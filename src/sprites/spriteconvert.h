// Old sprite lumps: the frame ids of old 8-frame hero and walkabout sprites,
// and the one-time conversion of the "pt" and "mxs" lumps into sprite-set files.
#pragma once

#include <cstdint>
#include <string>

struct Frame;

// Hero (0) and walkabout (4) arrays get the frame ids of the sprite-set
// files; other types keep theirs.
void INITIALISE_BACKCOMPAT_PT_FRAMEIDS(Frame* frames, int32_t sprtype);
// Converts the type's pt lump (type 10: the pt1 to pt3 enemy lumps) into its
// sprite-set file; refused (shown bug) when a target file already exists.
void CONVERT_PT_TO_RGFX(int32_t sprtype);
// Every 320x200 page of a planar lump as sets 0, 1, ... of sprtype.
void CONVERT_MXS_TO_RGFX(const std::string& mxs_path, const std::string& rgfx_path,
                         int32_t sprtype);
