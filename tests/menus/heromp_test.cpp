/*
 * Checks whether a hero counts as having MP and whether the hero uses level MP. The first check
 * works on the hero's stats in memory. The second writes a new heroes.reld for each case, closes
 * the open one and then asks about slot 0, so its answers come from the definition on disk. Log
 * messages are watched along with the results.
 */
#include "menus/heromp.h"

#include "menus/statustest.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using statustest::StatusTest;

class HeroMpTest : public StatusTest {};

// Current and maximum disagree both ways: 5 of 0 must give false and 0 of 1 must give true, so
// reading the wrong array fails.
TEST_F(HeroMpTest, MpIsTheMaximumNotTheCurrent) {
  HeroState& h = hero(0, 0, "Ava");
  h.max[1] = 0;
  h.cur[1] = 5;
  EXPECT_FALSE(HERO_HAS_MP(0));
  h.max[1] = 1;
  h.cur[1] = 0;
  EXPECT_TRUE(HERO_HAS_MP(0));
}

Tree spells_menu(int32_t list) { return Tree{"menu", {Tree{"kind", {Tree{"spells", list}}}}}; }

TEST_F(HeroMpTest, LevelMpComesFromABattleMenuOfANamedType1List) {
  struct Case {
    const char* what;
    std::vector<Tree> menus;
    std::string name2;
    bool lmp2;
    bool want;
    bool stray_logged;
  };
  const Tree weapon{"menu", {Tree{"kind", {Tree{"weapon", 0}}}}};
  const Case cases[] = {
      {"list 2 named, on level MP", {weapon, spells_menu(2)}, "Tech", true, true, false},
      {"unnamed", {weapon, spells_menu(2)}, "", true, false, false},
      {"type 0", {spells_menu(2)}, "Tech", false, false, false},
      {"no menu opens it", {weapon, spells_menu(0)}, "Tech", true, false, false},
      {"a stray child before the menu", {Tree{"extra", 1}, spells_menu(2)}, "Tech", true, true, true},
      {"lists outside 0..3", {spells_menu(4), spells_menu(-1)}, "Tech", true, false, false},
      {"no battle menus", {}, "Tech", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Tree> list2 = {Tree{"name", c.name2}};
    // The flag is a node without a value; leaving it out makes the list the "type 0" case.
    if (c.lmp2) list2.push_back(Tree{"use_lmp"});
    std::vector<Tree> hero_node = {Tree{"name", "Ava"},
                                   Tree{"spell_lists", {Tree{"list", 0, {Tree{"name", "Magic"}}},
                                                        Tree{"list", 2, list2}}}};
    if (!c.menus.empty()) hero_node.push_back(Tree{"battle_menus", c.menus});
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump(std::vector<Tree>{Tree{"hero", 0, hero_node}}));
    // The file has just been rewritten, so a document still open from the previous case must not
    // answer for this one.
    CLOSE_HEROES_RELD();
    hero(0, 0, "Ava");
    LogWatch log;
    EXPECT_EQ(HERO_USES_LMP(0), c.want);
    EXPECT_EQ(log.has("in hero_uses_lmp: unexpected node hero_node:/battle_menus/extra"), c.stray_logged);
  }
}

TEST_F(HeroMpTest, AnEmptySlotLogsAndUsesNoLevelMp) {
  LogWatch log;
  EXPECT_FALSE(HERO_USES_LMP(3));
  EXPECT_TRUE(log.has("hero_uses_lmp: empty hero slot 3"));
}

}  // namespace
