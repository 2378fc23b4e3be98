// Loading sprites by sprite type and record: from the type's sprite-set file,
// else from the old 4-bit "pt" lumps (column by column, high nibble on top)
// or the planar 320x200 pages of the "mxs" and "til" lumps; and writing a
// planar page back.
#pragma once

#include <cstdint>
#include <string>

struct Frame;

// Bytes of one planar page: four planes of 200 rows of 80 bytes.
inline constexpr int32_t kMxsPageBytes = 64000;

// The sprite's frame array through the sprite cache, one reference for the
// caller (FRAME_UNLOAD); null for an invalid type or record.
Frame* FRAME_LOAD(int32_t sprtype, int32_t record);
// A new frame array owned by the caller, never cached.
Frame* FRAME_LOAD_UNCACHED(int32_t sprtype, int32_t record);
// frames frames of w by h from record `record` of a 4-bit lump; bytes past the
// end of the lump read as colour 0. Null when the file can't be opened.
Frame* FRAME_LOAD_4BIT(const std::string& filename, int32_t record, int32_t frames, int32_t w,
                       int32_t h);
// Page `page` of a planar lump as a 320x200 frame; a blank page on any failure.
Frame* FRAME_LOAD_MXS(const std::string& filename, int32_t page);
// The 160 20x20 tiles of a tileset page stacked into one 20x3200 frame; null
// for a page without pixels. The page is not released.
Frame* MXS_FRAME_TO_TILESET(Frame* page);
// Clears dest and draws page `page` of the lump onto it at (0, 0).
void LOADMXS(const std::string& filename, int32_t page, Frame* dest);
// Writes the top-left 320x200 pixels of src as planar page `page` in place.
void STOREMXS(const std::string& filename, int32_t page, Frame* src);
