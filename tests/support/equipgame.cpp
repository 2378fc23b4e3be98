/*
 * Builds a game around the demo's meadow with two heroes, two items, a three-row menu and a
 * new-game script. equip_game takes the base from demo_game, adds its own lumps under the same
 * general data entries, then restores that data. The party layout exists only once the script has
 * run.
 */
#include "support/equipgame.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/menudef.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/menulumps.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kGetitem = 17, kAddhero = 66, kSwapbyposition = 89;
constexpr int32_t kAsh = 1;
// Indexes shared by a hero's stat arrays and an item's bonus array.
enum Stat { kHP = 0, kATK = 2, kDEF = 4 };

std::string prefixed(const char* ext) { return std::string(kDemoArchinym) + "." + ext; }

}  // namespace

GameBuilder equip_game() {
  // The empty map list selects the meadow; the highest item and the new-game script must match the
  // ids written below.
  DemoVariant variant{{},
                      {"Wren", "Ash"},
                      {{genNewGameScript, 1}, {genStartTextbox, 0}, {genHighestItem, kEquipSword}, {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);
  // demo_game puts the general data back before returning, so the entries are set again here for
  // the writers below.
  const auto saved_gen = gamedata_game.gen;
  for (const auto& [index, value] : variant.gen) gamedata_game.gen[index] = value;

  // Both heroes: 50 HP, ATK 10, DEF 4; the Stick (item 0) is the default weapon.
  std::vector<std::pair<int32_t, HeroDefinition>> heroes;
  for (int32_t id = 0; id < 2; ++id) {
    HeroDefinition hero;
    CLEARHERODATA(hero);
    hero.name = variant.heroes[id];
    hero.walkabout_sprite = 0;
    hero.walkabout_palette = id % 2;
    hero.default_level = 1;
    hero.default_weapon = kEquipStick;
    // Level 0 and the top level get equal values. ATK 10 becomes 11 with the Stick and 15 with the
    // Sword.
    for (const auto& [stat, value] : {std::pair{kHP, 50}, {kATK, 10}, {kDEF, 4}})
      hero.stats_at_zero[stat] = hero.stats_at_max[stat] = value;
    heroes.emplace_back(id, hero);
  }
  game.add_lump("heroes.reld", heroes_reld_lump(heroes));

  std::array<int32_t, 12> stick{}, sword{};
  stick[kATK] = 1;
  sword[kATK] = 5;
  // An item's place in this list is its id, so the order must follow kEquipStick and kEquipSword.
  game.add_lump(prefixed("itm"),
                item_lump({equip_item_buffer({"Stick", "A plain stick", 1 << 0, {0, 1}, stick}),
                           equip_item_buffer({"Sword", "A sharp sword", 1 << 0, {0, 1}, sword})},
                          CURBINSIZE(binITM)));

  const MenuLumps menus = menu_lumps(
      {[](MenuDef& menu) {
        menu.name = "Main Menu";
        APPEND_MENU_ITEM(menu, "", 1, 3);   // Equip
        APPEND_MENU_ITEM(menu, "", 1, 5);   // Team
        APPEND_MENU_ITEM(menu, "", 1, 10);  // Quit
      }},
      CURBINSIZE(binMENUS), CURBINSIZE(binMENUITEM));
  game.add_lump("menus.bin", menus.menus).add_lump("menuitem.bin", menus.items);

  // Ash joins in slot 1 and moves to the reserve; a Sword for Wren.
  Script script;
  script.id = 1;
  script.name = "equipstart";
  script.vars = 0;
  // Ash must join before the swap, which trades slot 1 with slot 4 and leaves Wren alone in the
  // active party.
  script.root = flow(flowDo, {cmd(kAddhero, kAsh), cmd(kSwapbyposition, 1, 4), cmd(kGetitem, kEquipSword, 1)});
  ScriptArchive archive;
  archive.scripts = {script};
  add_scripts(game, kDemoArchinym, archive);
  gamedata_game.gen = saved_gen;
  return game;
}
