/*
 * Builds a game on the demo game with its own hero and item records, made so that the numbers on a
 * status screen are known in advance. The global gamedata_game.gen carries the variant's values
 * while the records are built and gets its earlier contents back at the end.
 */
#include "support/statusgame.h"

#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/heroes.h"
#include "support/demogame.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"

#include <string>

#include <utility>
#include <vector>

namespace {

constexpr int32_t kItemElementalsWord = 82;  // one single per element, two words each

}  // namespace

GameBuilder status_game() {
  DemoVariant variant;
  variant.heroes = {"Wren"};
  variant.gen = {{genNumElements, 8}};
  GameBuilder game = demo_game(variant);
  const auto saved_gen = gamedata_game.gen;
  for (const auto& [index, value] : variant.gen) gamedata_game.gen[index] = value;

  // Weak to element 0, absorbs element 1; stat 8 is SPEED.
  HeroDefinition wren = status_hero("Wren", {8}, {{0, 1.5f}, {1, -0.5f}});
  wren.walkabout_sprite = 0;
  wren.default_level = 1;
  // Pairs of stat number and value; each value is used at both ends of the level range, so the
  // level doesn't change it.
  const std::pair<int32_t, int32_t> stats[] = {{0, 50}, {1, 12}, {2, 9}, {3, 7}, {4, 6}, {8, 40}};
  for (const auto& [stat, value] : stats) wren.stats_at_zero[stat] = wren.stats_at_max[stat] = value;
  // The bits lie 16 to a word: bit 20, for example, would be bit 4 of word 1.
  wren.bits[kHeroBitRenameOnStatus / 16] |= 1 << (kHeroBitRenameOnStatus % 16);
  game.add_lump("heroes.reld", heroes_reld_lump({{0, wren}}));

  // The demo's items again, with the plain element factor 1 (the default
  // weapon, item 0, is merged into Wren's factors).
  std::vector<std::vector<int32_t>> items;
  for (const auto& [name, description] : kDemoItemTexts) {
    std::vector<int32_t> buf(item_buffer_size(), 0);
    WRITEBADBINSTRING(name, buf, 0, 8, 0);
    WRITEBADBINSTRING(description, buf, 9, 36, 0);
    // Element 3 starts at word 82 + 2 * 3 = 88. The loop fills all maxElements factors, not just
    // the 8 elements this game uses.
    for (int32_t e = 0; e < maxElements; ++e) SERSINGLE(buf, kItemElementalsWord + 2 * e, 1.0f);
    items.push_back(std::move(buf));
  }
  game.add_lump(std::string(kDemoArchinym) + ".itm", item_lump(items, CURBINSIZE(binITM)));
  gamedata_game.gen = saved_gen;
  return game;
}
