/*
 * Builds a demo game with one trader whose text box opens a shop selling an item and a hireable
 * hero. The records are linked by number: the NPC names the box, the box the shop, and the shop's
 * stuff the item and the hero. The general data is set globally while the lumps are written and
 * put back at the end.
 */
#include "support/shopgame.h"

#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/npcs.h"
#include "gamedata/textbox.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"

#include <string>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kGetitem = 17, kSetherostat = 83;
constexpr int32_t kHerb = 0, kGem = 2, kAsh = 1;
constexpr int32_t kTraderBox = 1;

std::string prefixed(const char* ext) { return std::string(kDemoArchinym) + "." + ext; }

// One item record as words, zero wherever nothing is set. The name starts at word 0 with a limit
// of 8, the description at word 9 with a limit of 36, and the value follows at word 46.
std::vector<int32_t> item(const std::string& name, const std::string& description, int32_t value) {
  std::vector<int32_t> buf(item_buffer_size(), 0);
  WRITEBADBINSTRING(name, buf, 0, 8, 0);
  WRITEBADBINSTRING(description, buf, 9, 36, 0);
  buf[46] = value;
  return buf;
}

}  // namespace

GameBuilder shop_game() {
  NpcDefinition trader;
  trader.picture = 1;
  trader.textbox = kTraderBox;
  MapBuilder field(std::vector<std::string>(10, std::string(16, '.')));
  field.npc_def(trader).npc(0, {kShopTraderX, kShopStartY}, 3).name("Market");

  DemoVariant variant{{field},
                      {"Wren", "Ash"},
                      {{genStartX, kShopStartX},
                       {genStartY, kShopStartY},
                       {genStartTextbox, 0},
                       {genNewGameScript, 1},
                       {genStartMoney, kShopStartGold},
                       {genPrefBits1, 1 << 1},  // the caterpillar party
                       {genHighestItem, 2},
                       {genHighestShop, 0},
                       {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);
  // demo_game puts gen back; the writers below size records by it.
  const auto saved_gen = gamedata_game.gen;
  // The copy above must be taken before this loop. Any writer that depends on these values has to
  // run between here and the restore at the end.
  for (const auto& [index, value] : variant.gen) gamedata_game.gen[index] = value;

  // Position is the item id, so the Gem must stay third to match kGem and genHighestItem.
  game.add_lump(prefixed("itm"), item_lump({item("Herb", "A bitter leaf", kShopHerbValue),
                                            item("Stick", "A sturdy stick", 6), item("Gem", "It glitters", 40)},
                                           CURBINSIZE(binITM)));
  TextBoxDefinition box;
  box.lines = {"Welcome to my shop!"};
  box.lines.resize(8);
  box.shop_cond = -1;  // always
  // The shop number is stored plus one.
  box.shop_or_inn = 1;  // shop 0
  // Box 0 is a blank filler that puts the greeting at kTraderBox.
  game.add_lump(prefixed("say"), say_lump({TextBoxDefinition{}, box}, CURBINSIZE(binSAY)));
  game.add_lump(prefixed("sho"),
                shop_lump({{.name = "Trader",
                            .last_stuff = 1,
                            .services = shopBitBuy | shopBitSell | shopBitHire | shopBitInn | shopBitEquip | shopBitSave,
                            .inn_price = kShopInnPrice}}));
  // Two entries, 0 and 1, matching last_stuff. Type 0 makes the id an item and type 1 a hero, so
  // kAsh counts into the variant's list of heroes.
  game.add_lump(prefixed("stf"), stuff_lump({{{.name = "Gem", .type = 0, .id = kGem, .stock = kShopGemStock,
                                              .price = kShopGemPrice},
                                             {.name = "Ash", .type = 1, .id = kAsh, .stock = -1,
                                              .price = kShopAshPrice}}},
                                            CURBINSIZE(binSTF)));

  // The new game: a Herb to sell and Wren hurt, for the inn.
  Script start;
  // Must equal the genNewGameScript value in the variant.
  start.id = 1;
  start.name = "newgame";
  // Wren is hero 0; lowering HP below the full 50 gives the inn something to heal.
  start.root = do_(cmd(kGetitem, kHerb, 1), cmd(kSetherostat, 0, 0, kShopWrenHp, 0));
  ScriptArchive archive;
  archive.scripts = {start};
  add_scripts(game, kDemoArchinym, archive);
  gamedata_game.gen = saved_gen;
  return game;
}
