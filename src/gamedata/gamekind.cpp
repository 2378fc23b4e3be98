/*
 * Tells games from other paths by name and by which files exist; IS_RPG tests the ending before it
 * asks the disk.
 */
#include "gamedata/gamekind.h"

#include "os/paths.h"

#include <cctype>

bool IS_RPG(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".rpg" && ISFILE(path);
}

bool IS_RPGDIR(const std::string& path) {
  return ISDIR(path) && ISFILE(TRIM_TRAILING_SLASHES(path) + SLASH + "archinym.lmp");
}
