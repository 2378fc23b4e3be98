#include "support/herolumps.h"

#include "formats/reloadext.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "os/workingdir.h"
#include "support/gamedatalumps.h"

std::string heroes_reld_lump(const std::vector<std::pair<int32_t, HeroDefinition>>& heroes) {
  DocumentPtr doc = make_document(Tree{"heroes"});
  for (const auto& [id, hero] : heroes)
    SAVE_HERO_AS_RELOAD(hero, RELOAD::EXT::NODEBYPATH(doc.get(), "/hero[" + std::to_string(id) + "]", true));
  return lump_written_in_scratch("heroes.reld", [&](const std::string& folder) {
    RELOAD::SERIALIZEBIN(folder + "/heroes.reld", doc.get());
  });
}

std::string heroes_reld_lump(const std::vector<Tree>& hero_nodes) {
  return reload_lump(Tree{"heroes", hero_nodes});
}

std::string dt0_lump(const std::vector<HeroDefinition>& heroes, int32_t record_size) {
  std::string bytes = lump_written_in_scratch("x.dt0", [&](const std::string& folder) {
    CLEAR_BINSIZE_CACHE();
    CLEAR_FIXBITS_CACHE();
    SETBINSIZE(binDT0, record_size);
    SETFIXBIT(15, true);  // the hero elementals fix: saving is allowed
    for (size_t k = 0; k < heroes.size(); ++k)
      SAVE_HERO_AS_OLD_DT0(folder + "/x.dt0", heroes[k], static_cast<int32_t>(k));
  }, true);
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  return bytes;
}

std::string heroform_lump(const std::vector<Tree>& forms) { return reload_lump(Tree{"heroforms", forms}); }

std::string heroes_reld_lump(const std::vector<std::pair<int32_t, HeroDefinition>>& heroes,
                             const std::vector<std::pair<int32_t, std::vector<int32_t>>>& hidden) {
  DocumentPtr doc = make_document(Tree{"heroes"});
  for (const auto& [id, hero] : heroes)
    SAVE_HERO_AS_RELOAD(hero, RELOAD::EXT::NODEBYPATH(doc.get(), "/hero[" + std::to_string(id) + "]", true));
  for (const auto& [id, stats] : hidden)
    for (int32_t stat : stats)
      RELOAD::EXT::NODEBYPATH(doc.get(), "/hero[" + std::to_string(id) + "]/stat_options/stat[" +
                                              std::to_string(stat) + "]/hide", true);
  return lump_written_in_scratch("heroes.reld", [&](const std::string& folder) {
    RELOAD::SERIALIZEBIN(folder + "/heroes.reld", doc.get());
  });
}

Tree spell_lists_hero_node(int32_t id, const std::string& name, const std::vector<int32_t>& menus,
                           const std::vector<SpellListNode>& lists, bool hide_empty_lists) {
  std::vector<Tree> entries;
  for (int32_t list : menus) {
    if (list < 0)
      entries.push_back(Tree{"junk"});
    else
      entries.push_back(Tree{"menu", {Tree{"kind", {Tree{"spells", list}}}}});
  }
  std::vector<Tree> list_nodes;
  for (const SpellListNode& l : lists) {
    std::vector<Tree> children{Tree{"name", l.name}, Tree{"spells"}};
    if (l.type == 1) children.push_back(Tree{"use_lmp"});
    if (l.type == 2) children.push_back(Tree{"random"});
    list_nodes.push_back(Tree{"list", l.list, children});
  }
  std::vector<Tree> children{Tree{"name", name}, Tree{"battle_menus", entries}, Tree{"spell_lists", list_nodes}};
  if (hide_empty_lists) children.push_back(Tree{"hide_empty_lists"});
  return Tree{"hero", id, children};
}

HeroDefinition status_hero(const std::string& name, const std::vector<int32_t>& hidden_stats,
                           const std::vector<std::pair<int32_t, float>>& elementals, int32_t level_mp_list) {
  HeroDefinition h;
  h.name = name;
  for (int32_t stat : hidden_stats)
    RELOAD::EXT::NODEBYPATH(h.reld, "/stat_options/stat[" + std::to_string(stat) + "]/hide", true);
  for (const auto& [element, factor] : elementals) h.elementals[static_cast<size_t>(element)] = factor;
  if (level_mp_list >= 0 && level_mp_list < kSpellLists) {
    h.list_names[static_cast<size_t>(level_mp_list)] = "Tech";
    h.list_types[static_cast<size_t>(level_mp_list)] = 1;
  }
  return h;
}
