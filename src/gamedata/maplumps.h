// Names of the per-map lumps.
#pragma once

#include <cstdint>
#include <string>

// Maps 0..99: lumpprefix + "." + letter + two digits ("t05"); above 99:
// workingdir + "/" + the number + "." + letter. A negative map is shown as a
// bug and named by the last two characters of "0" + the number.
std::string MAPLUMPNAME(int32_t map, const std::string& letter);

struct XYPair;
// Words 20 and 21 (x, y in tiles) of map `map`'s record in the ".map" lump;
// (0, 0) when the lump or record is missing (logged). *whole, when given, is
// set to whether the whole record was read (nothing was logged).
XYPair LOAD_MAP_POS_SAVE_OFFSET(int32_t map, bool* whole = nullptr);
