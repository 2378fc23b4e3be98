#include "support/itemgame.h"

#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/textbox.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kAttackHeal = 0, kAttackPrick = 1;

std::string prefixed(const char* ext) { return std::string(kDemoArchinym) + "." + ext; }

TextBoxDefinition box(std::vector<std::string> lines, int32_t gives_item, int32_t next) {
  TextBoxDefinition b;
  lines.resize(8);
  b.lines = std::move(lines);
  if (gives_item >= 0) {
    b.item_cond = -1;  // always
    b.item_change = gives_item + 1;
  }
  if (next > 0) {
    b.next_cond = -1;
    b.next_box = next;
  }
  return b;
}

std::vector<int32_t> item(const std::string& name, const std::string& description, int32_t out_of_battle,
                          int32_t consumption) {
  std::vector<int32_t> buf(item_buffer_size(), 0);
  WRITEBADBINSTRING(name, buf, 0, 8, 0);
  WRITEBADBINSTRING(description, buf, 9, 36, 0);
  buf[51] = out_of_battle;  // attack + 1, or -(text box)
  buf[73] = consumption;    // 0 kept, 1 used up
  return buf;
}

// An HP attack on one hero that sets HP to (100 + extra) percent of the
// maximum: exact, always hitting outside battle.
std::vector<int32_t> hp_attack(const std::string& name, int32_t extra) {
  AttackDefinition atk;
  atk.name = name;
  atk.targ_class = 3;
  atk.damage_math = 5;
  atk.extra_damage = extra;
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  INITATTACKDATA(buf);
  pack_attack_data(atk, buf);
  return buf;
}

}  // namespace

GameBuilder item_game() {
  DemoVariant variant;
  variant.heroes = {"Wren"};
  variant.gen = {{genHighestItem, 2}, {genHighestAttack, 1}, {genHighestTextbox, kLetterBox},
                 {genAutoSortMode, 2}};
  GameBuilder game = demo_game(variant);
  // demo_game puts gen back; the writers below size records by it.
  const auto saved_gen = gamedata_game.gen;
  for (const auto& [index, value] : variant.gen) gamedata_game.gen[index] = value;

  game.add_lump(prefixed("itm"),
                item_lump({item("Potion", "Restores all HP", kAttackHeal + 1, 1),
                           item("Thorn", "Pricks to half HP", kAttackPrick + 1, 0),
                           item("Letter", "A letter for Wren", -kLetterBox, 1)},
                          CURBINSIZE(binITM)));
  const AttackLumps attacks = attack_lumps({hp_attack("Heal", 0), hp_attack("Prick", -50)});
  game.add_lump(prefixed("dt6"), attacks.dt6).add_lump("attack.bin", attacks.attack_bin);

  // 0 unused, 1 the opening box, 2 the villager's, 3-5 the rest of the
  // opening chain, 6 the Letter's.
  game.add_lump(prefixed("say"),
                say_lump({box({}, -1, 0), box({"Welcome, Wren! Take this Thorn."}, kItemThorn, 3),
                          box({"Lovely weather for a walk."}, -1, 0), box({"And a Potion..."}, kItemPotion, 4),
                          box({"...and another Potion..."}, kItemPotion, 5),
                          box({"...and a Letter. Esc: the menu."}, kItemLetter, 0),
                          box({kLetterText, "", "Yours, the villager"}, -1, 0)},
                         CURBINSIZE(binSAY)));
  gamedata_game.gen = saved_gen;
  return game;
}
