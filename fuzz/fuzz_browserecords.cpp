// What the file browser reads of a listed file itself: a game's title and
// description straight from the "browse.txt" lump of an archive, and the
// script-source check of a text file. Titles stay within 38 characters.
#include "fuzzsupport.h"

#include "gamedata/smalllumps.h"
#include "ui/browselist.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string game = fuzz::write_input("game.rpg", data, size);
  std::string name, about;
  const bool found = read_game_browse_records(game, name, about);
  if (name.size() > static_cast<size_t>(kBrowseTextMax) || about.size() > static_cast<size_t>(kBrowseTextMax))
    fuzz::finding("browse records longer than 38 characters");
  if (!found && (!name.empty() || !about.empty())) fuzz::finding("browse records given for a game without them");
  (void)CHECK_IS_SCRIPTS_FILE(game);
  return 0;
}
