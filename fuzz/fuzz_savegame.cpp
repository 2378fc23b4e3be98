// The input as a .rsav save document, loaded lazily into a freshly reset game
// as a slot load does. Whatever it holds, the load finishes, and the state it
// leaves is a fixed point of saving: saved, reset, loaded and saved again, it
// writes the same bytes.
#include "fuzzsupport.h"
#include "savedworld.h"

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/npcinstances.h"
#include "state/plotstr.h"
#include "state/tags.h"
#include "state/vehiclestate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void game_settings() {
  fuzz::saved_world_settings();
  gamedata_game.gen[genDamageCap] = 9999;
}

// The shipped .gen and a general.reld that saves strings and script slices.
void make_game() {
  fuzz::make_game_folder(&game_settings);
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::SETROOTNODE(doc, RELOAD::CREATENODE(doc, "general"));
  RELOAD::Node* saved = RELOAD::SETCHILDNODE(RELOAD::DOCUMENTROOT(doc), "saved_games");
  RELOAD::SETCHILDNODE(saved, "strings");
  RELOAD::SETCHILDNODE(saved, "sprite_layer");
  RELOAD::SERIALIZEBIN(workingdir + "/general.reld", doc);
  RELOAD::FREEDOCUMENT(doc);
  init_slices();
}

void reset_game() {
  game_settings();
  fuzz::reset_saved_world();
}

bool load(const std::string& path) {
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(path, RELOAD::kLoadQuiet);
  if (!doc) return false;
  // A newer version shows a warning box, which needs a screen: such files are
  // left to the frame's own tests.
  if (RELOAD::GETINTEGER(RELOAD::GETCHILDBYNAME(RELOAD::DOCUMENTROOT(doc), "ver")) > 6) {
    RELOAD::FREEDOCUMENT(doc);
    return false;
  }
  GAMESTATE_FROM_RELOAD(RELOAD::DOCUMENTROOT(doc));
  RELOAD::FREEDOCUMENT(doc);
  return true;
}

std::string saved(const std::string& path) {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::SETROOTNODE(doc, RELOAD::CREATENODE(doc, "rsav"));
  GAMESTATE_TO_RELOAD(RELOAD::DOCUMENTROOT(doc));
  if (!RELOAD::SERIALIZEBIN(path, doc)) fuzz::finding("the loaded state could not be saved");
  RELOAD::FREEDOCUMENT(doc);
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (make_game(), true);
  (void)ready;
  const std::string input = fuzz::write_input("input.rsav", data, size);
  reset_game();
  if (!load(input)) return 0;
  const std::string once_path = fuzz::folder() + "once.rsav";
  const std::string once = saved(once_path);
  reset_game();
  if (!load(once_path)) fuzz::finding("a saved game doesn't load");
  if (saved(fuzz::folder() + "twice.rsav") != once) fuzz::finding("a loaded save changed when saved again");
  close_lazily_closed_files();
  return 0;
}
