// A ".say" lump read record by record at the record size the input's first two
// bytes give (a signed 16-bit value, as binsize.bin holds it); every record
// must load within its limits and save and load back unchanged, whatever
// part of it the record size leaves out.
#include "fuzzsupport.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/textbox.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <cstdint>

namespace {

constexpr int32_t kMaxRecords = 16;

void check(bool ok, const std::string& what, int32_t record) {
  if (!ok) fuzz::finding("record " + std::to_string(record) + ": " + what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::fresh_game_folder("x");
  fuzz::write_input("game/x.say", data + 2, size - 2);
  reset_gen();
  gamedata_game.gen[genHighestTextbox] = kMaxRecords - 1;
  gamedata_game.gen[genHighestFormation] = 30;
  gamedata_game.gen[genHighestShop] = 5;
  gamedata_game.gen[genHighestHero] = 10;
  gamedata_game.gen[genHighestItem] = 40;
  gamedata_game.gen[genHighestMenu] = 3;
  CLEAR_BINSIZE_CACHE();
  SETBINSIZE(binSAY, static_cast<int16_t>(data[0] | data[1] << 8));

  for (int32_t record = 0; record < kMaxRecords; ++record) {
    TextBoxDefinition box;
    LOADTEXTBOX(box, record);
    check(box.lines.size() == 8, "not 8 lines", record);
    for (const std::string& line : box.lines) check(line.size() <= 38, "a line of " + std::to_string(line.size()), record);
    for (const std::string& caption : box.choice_caption) check(caption.size() <= 15, "a long caption", record);
    check(box.door_id >= 0 && box.door_id <= 99, "door " + std::to_string(box.door_id), record);
    check(box.next_box <= kMaxRecords - 1 && box.replace_with <= kMaxRecords - 1, "a box past the last", record);
    check(box.item_change >= -41 && box.item_change <= 41, "item " + std::to_string(box.item_change), record);
    check(box.load_slot >= -3 && box.load_slot <= 1000, "load slot", record);
    GET_TEXT_BOX_HEIGHT(box);
    TEXTBOX_PREVIEW_LINE(box, 800);

    SAVETEXTBOX(box, record);
    TextBoxDefinition again;
    LOADTEXTBOX(again, record);
    check(again == box, "changed by a save and a load", record);
  }
  close_lazily_closed_files();
  return 0;
}
