// A ".stt" global string table, read by every id the screens use and by the
// element, stat, money and price look-ups; no text may pass its maximum.
#include "fuzzsupport.h"

#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_game_folder("x");
  fuzz::write_input("game/x.stt", data, size);
  reset_global_strings();
  LOADGLOBALSTRINGS();

  for (const GlobalStringDef& def : standard_global_strings()) {
    const std::string text = global_string(def.id);
    if (text != def.default_text && static_cast<int32_t>(text.size()) > def.maxlen)
      fuzz::finding("id " + std::to_string(def.id) + " gave " + std::to_string(text.size()) + " bytes");
  }
  for (int32_t id = 0; id < 400; id += 7) {
    if (READGLOBALSTRING(id, "", 255).size() > 255) fuzz::finding("id " + std::to_string(id) + " past 255");
  }
  reset_gen();
  gamedata_game.gen[genNumElements] = 64;
  std::vector<std::string> names;
  GETELEMENTNAMES(names);
  if (names.size() != 64) fuzz::finding("not 64 element names");
  GETSTATNAMES(names);
  MONEY_NAME();
  PRICE_STRING(-123);
  close_lazily_closed_files();
  return 0;
}
