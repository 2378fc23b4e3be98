/*
 * Builds a game on the demo game and adds its own attacks, hero and menus as lumps. The attack
 * records come first, and the hero's spell list then refers to them by number. While the lumps are
 * made, the global gamedata_game.gen holds the variant's values; the caller gets its earlier
 * contents back.
 */
#include "support/spellsgame.h"

#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "support/demogame.h"
#include "support/herolumps.h"
#include "support/menulumps.h"
#include "support/recordlumps.h"
#include "ui/menus.h"

#include <string>
#include <utility>
#include <vector>

namespace {

std::string prefixed(const char* ext) { return std::string(kDemoArchinym) + "." + ext; }

// A cure of (100 + extra) percent of the target's maximum HP.
std::vector<int32_t> heal_buffer(const std::string& name, const std::string& description, int32_t mp_cost,
                                 int32_t extra) {
  // With an extra of -80 the cure is 100 - 80 = 20 percent, so 10 HP for a target with a maximum
  // of 50.
  AttackDefinition atk;
  atk.name = name;
  atk.description = description;
  atk.targ_class = 3;
  atk.damage_math = 5;
  atk.percent_as_damage = true;
  atk.cure_instead = true;
  atk.extra_damage = extra;
  atk.mp_cost = mp_cost;
  atk.useable_outside_battle = true;
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  INITATTACKDATA(buf);
  pack_attack_data(atk, buf);
  return buf;
}

}  // namespace

GameBuilder spells_game() {
  DemoVariant variant;
  variant.heroes = {"Wren"};
  variant.gen = {{genHighestAttack, 1}};
  GameBuilder game = demo_game(variant);
  const auto saved_gen = gamedata_game.gen;
  for (const auto& [index, value] : variant.gen) gamedata_game.gen[index] = value;

  // The position in this list is the attack number, so the order must match kSpellsGameHarm (0)
  // and kSpellsGameHeal (1), and genHighestAttack must name the last one.
  const AttackLumps attacks = attack_lumps({spell_attack_buffer("Harm", "Drops HP to a fifth", 0, true, -80),
                                            heal_buffer("Heal", "Restores a fifth of HP", kSpellsGameHealCost, -80)});
  game.add_lump(prefixed("dt6"), attacks.dt6).add_lump("attack.bin", attacks.attack_bin);

  HeroDefinition wren;
  CLEARHERODATA(wren);
  wren.name = "Wren";
  wren.walkabout_sprite = 0;
  wren.default_level = 1;
  // Equal values at both ends keep the stat the same at any level.
  wren.stats_at_zero[0] = wren.stats_at_max[0] = 50;
  wren.stats_at_zero[1] = wren.stats_at_max[1] = 20;
  wren.list_names[0] = "Magic";
  // Spells are stored as attack number plus one, so Harm, attack 0, is written as 1.
  wren.spells[0][0] = {kSpellsGameHarm + 1, 1};  // known from level 0
  wren.spells[0][1] = {kSpellsGameHeal + 1, 1};
  game.add_lump("heroes.reld", heroes_reld_lump({{0, wren}}));

  const MenuLumps menus = menu_lumps(
      {[](MenuDef& menu) {
        menu.name = "Main Menu";
        APPEND_MENU_ITEM(menu, "", 1, 0);   // Items
        APPEND_MENU_ITEM(menu, "", 1, 1);   // Spells
        APPEND_MENU_ITEM(menu, "", 1, 2);   // Status
        APPEND_MENU_ITEM(menu, "", 1, 10);  // Quit
      }},
      CURBINSIZE(binMENUS), CURBINSIZE(binMENUITEM));
  game.add_lump("menus.bin", menus.menus).add_lump("menuitem.bin", menus.items);
  // Put back only after the last lump is built; otherwise the variant's values would leak into
  // whatever runs next.
  gamedata_game.gen = saved_gen;
  return game;
}
