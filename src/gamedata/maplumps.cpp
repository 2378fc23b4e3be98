/*
 * Builds the file names of per-map lumps and reads one x, y pair from a map's record.
 */
#include "gamedata/maplumps.h"

#include "os/workingdir.h"
#include "os/debug.h"
#include "os/paths.h"
#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "util/util.h"

#include <algorithm>
#include <vector>

std::string MAPLUMPNAME(int32_t map, const std::string& letter) {
  if (map < 0) showbug("maplumpname: Bad map " + std::to_string(map));
  if (map > 99) return workingdir + SLASH + std::to_string(map) + "." + letter;
  // Keeping the last two characters turns "05" into "05" and "042" into "42".
  std::string digits = "0" + std::to_string(map);
  return lumpprefix + "." + letter + digits.substr(digits.size() - 2);
}

XYPair LOAD_MAP_POS_SAVE_OFFSET(int32_t map, bool* whole) {
  // At least 22 words, so buf[20] and buf[21] exist even for smaller records.
  std::vector<int32_t> buf(static_cast<size_t>(std::max(DIMBINSIZE(4) + 1, 22)), 0);
  const bool read = LOADRECORD(buf, lumpprefix + ".map", GETBINSIZE(4) / 2, map, true, false);
  if (whole) *whole = read;
  return {buf[20], buf[21]};
}
