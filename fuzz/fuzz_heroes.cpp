// A heroes.reld document: heroes 0-3 load from it, and what a loaded hero
// writes is a fixed point: it loads back into a hero that writes the same
// bytes again.
#include "fuzzsupport.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The hero written alone as a document's root, as bytes.
std::string written(const HeroDefinition& hero, const std::string& path) {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::SETROOTNODE(doc, RELOAD::CREATENODE(doc, "hero"));
  SAVE_HERO_AS_RELOAD(hero, RELOAD::DOCUMENTROOT(doc));
  RELOAD::SERIALIZEBIN(path, doc);
  RELOAD::FREEDOCUMENT(doc);
  return file_bytes(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_game_folder("x");
  fuzz::write_input("game/heroes.reld", data, size);
  reset_gen();
  gamedata_game.gen[genHighestHero] = 3;
  gamedata_game.gen[genNumElements] = 8;

  const std::string once = workingdir + "/once.reld";
  for (int32_t id = 0; id < 4; ++id) {
    HeroDefinition hero;
    LOADHERODATA(hero, id);
    const std::string first = written(hero, once);
    RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(once, RELOAD::kLoadAll);
    if (!doc) fuzz::finding("hero " + std::to_string(id) + ": its own document doesn't load");
    HeroDefinition again;
    LOAD_HERO_FROM_RELOAD(again, RELOAD::DOCUMENTROOT(doc), id);
    RELOAD::FREEDOCUMENT(doc);
    if (written(again, once) != first) fuzz::finding("hero " + std::to_string(id) + ": changed by a write and a load");
  }
  close_lazily_closed_files();
  return 0;
}
