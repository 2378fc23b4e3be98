#include "gamedata/maplumps.h"

#include "os/workingdir.h"
#include "os/debug.h"
#include "os/paths.h"

std::string MAPLUMPNAME(int32_t map, const std::string& letter) {
  if (map < 0) showbug("maplumpname: Bad map " + std::to_string(map));
  if (map > 99) return workingdir + SLASH + std::to_string(map) + "." + letter;
  std::string digits = "0" + std::to_string(map);
  return lumpprefix + "." + letter + digits.substr(digits.size() - 2);
}
