// A shop of the demo game in play (demoplay.h): the shop's records, stuff and
// the data they name replaced from the input (playinput.h), then the shop run
// as a text box or NPC runs it, with the input's keys (its menu, the buy,
// hire and sell screens, the inn), the party carrying a few items. The
// party's money never goes below 0 and no used inventory slot is empty,
// whatever the stuff says.
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"
#include "playinput.h"
#include "upgradeinput.h"

#include "gamedata/binsize.h"
#include "menus/shop.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/gameglobals.h"
#include "state/inventory.h"

#include <fstream>
#include <string>

namespace {

constexpr int32_t kGold = 100000;
constexpr size_t kMaxKeys = 96;  // with Esc after them, well within kMaxTicks

std::string game_name(const std::string& name) {
  return name.starts_with("quest.") ? archinym + name.substr(5) : name;
}

void play(const uint8_t* data, size_t size) {
  if (!fuzz::start_demo_play()) return;
  const int32_t shop = data[0] % 3;
  const size_t keys = std::min({size_t{data[1]}, size - 2, kMaxKeys});
  size_t at = 2 + keys;
  for (const auto& [name, bytes] : decode_lump_chunks(kShopLumps, data, size, at))
    std::ofstream(workingdir + "/" + game_name(name), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  close_lazily_closed_files();
  CLEAR_BINSIZE_CACHE();
  state_play.gold = kGold;
  // What the demo's player starts with, and a Sword: things to sell.
  GETITEM(kDemoHerb, kDemoStartHerbs);
  GETITEM(kDemoStick, 1);
  GETITEM(kDemoSword, 1);
  fuzz::feed_keys(data + 2, keys);
  SHOP(shop);
  if (state_play.gold < 0) fuzz::finding("the shop left the party " + std::to_string(state_play.gold) + " gold");
  for (const InventorySlot& slot : state_play.inventory)
    if (slot.used && slot.num < 1)
      fuzz::finding("an inventory slot holds " + std::to_string(slot.num));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 128 * 1024) return 0;
  const bool stopped = fuzz::play_one_input([&] { play(data, size); });
  fuzz::end_demo_input(stopped);
  return 0;
}
