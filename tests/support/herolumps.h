// Makers of the hero lumps, written through the game-data modules' own
// writers: heroes.reld, ".dt0" records of either size, heroform.reld.
#pragma once

#include "gamedata/heroes.h"
#include "support/gamebuilder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// heroes.reld holding each (id, hero) in order, written by SAVE_HERO_AS_RELOAD
// with the element count gen holds now.
std::string heroes_reld_lump(const std::vector<std::pair<int32_t, HeroDefinition>>& heroes);
// heroes.reld of hand-made hero nodes (odd and damaged ones included): root
// "heroes" with these children.
std::string heroes_reld_lump(const std::vector<Tree>& hero_nodes);
// ".dt0": hero k as record k at record_size bytes (858 in games of this
// engine, 636 in older ones), written by SAVE_HERO_AS_OLD_DT0 with the
// element count gen holds now.
std::string dt0_lump(const std::vector<HeroDefinition>& heroes, int32_t record_size = kDt0RecordBytes);
// heroform.reld: root "heroforms" with these children.
std::string heroform_lump(const std::vector<Tree>& forms);
// The same with stats hidden: "/stat_options/stat[N]/hide" under each hero
// of hidden (id, stats).
std::string heroes_reld_lump(const std::vector<std::pair<int32_t, HeroDefinition>>& heroes,
                             const std::vector<std::pair<int32_t, std::vector<int32_t>>>& hidden);

// One spell list of a hand-made hero node: its number, its name ("" unnamed)
// and its type (0 MP, 1 level MP, 2 random).
struct SpellListNode {
  int32_t list = 0;
  std::string name;
  int32_t type = 0;
};
// A "hero" node of id with a name, a "battle_menus" node holding one "menu"
// entry per number of menus that opens that spell list (a negative number
// puts a stray child "junk" there instead), these spell lists, and
// "hide_empty_lists" when asked.
Tree spell_lists_hero_node(int32_t id, const std::string& name, const std::vector<int32_t>& menus,
                           const std::vector<SpellListNode>& lists, bool hide_empty_lists = false);
// A definition for the hero status screens: named, each stat of hidden_stats
// marked "/stat_options/stat[N]/hide", the (element, multiplier) pairs set,
// and spell list level_mp_list (0..3, -1 none) named "Tech" and of type 1, so
// that its battle menu entry runs on level MP.
HeroDefinition status_hero(const std::string& name, const std::vector<int32_t>& hidden_stats = {},
                           const std::vector<std::pair<int32_t, float>>& elementals = {},
                           int32_t level_mp_list = -1);
