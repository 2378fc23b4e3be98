/*
 * Checks how a hero's elemental factors merge with those of its worn items. The first two tests
 * call the merge functions on bare numbers and pin their arithmetic. HeroElementalsTest then goes
 * through game data: SetUp writes three items and one party hero, equip() puts item ids into
 * slots, and merged() sets the game's merge rule and runs CALC_HERO_ELEMENTALS. Its output arrays
 * are filled with 7.0 beforehand, so an element that was never written can be told apart.
 */
#include "state/elementals.h"

#include "itemgame.h"
#include "state/gamestate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// NaN marks a slot that adds no factor. Zero can't serve, because 0.0 is a real factor that means
// immunity.
constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

TEST(ElementalMergeTest, WorkedTable) {
  struct Case {
    std::vector<float> values;  // the hero's factor, then equipped items
    float compatible, multiplicative, additive;
  };
  // The additive column is 1 plus each value's distance from 1: {2.0, 0.12} gives 1 + 1 - 0.88 =
  // 1.12, and {2.0, -1.0} gives 1 + 1 - 2 = 0.
  const Case cases[] = {
      {{1.0f}, 1.0f, 1.0f, 1.0f},
      {{1.0f, 2.0f}, 2.0f, 2.0f, 2.0f},
      {{2.0f, 2.0f}, 2.0f, 4.0f, 3.0f},
      {{1.0f, 0.5f}, 0.6981f, 0.5f, 0.5f},
      {{2.0f, 0.5f}, 0.8421f, 1.0f, 1.5f},
      {{0.12f}, 0.12f, 0.12f, 0.12f},
      {{2.0f, 0.12f}, 0.24f, 0.24f, 1.12f},
      {{1.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
      {{1.0f, -1.0f}, -1.0f, -1.0f, -1.0f},
      {{2.0f, -1.0f}, -2.0f, -2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // Empty equipment slots around the values change nothing.
    std::vector<float> values = c.values;
    values.insert(values.begin() + 1, kEmpty);
    values.push_back(kEmpty);
    SCOPED_TRACE(testing::Message() << "values " << testing::PrintToString(c.values));
    EXPECT_NEAR(EQUIP_ELEMENTAL_MERGE(values, kMergeCompatible), c.compatible, 0.00005);
    EXPECT_NEAR(EQUIP_ELEMENTAL_MERGE(values, kMergeMultiplicative), c.multiplicative, 0.00005);
    EXPECT_NEAR(EQUIP_ELEMENTAL_MERGE(values, kMergeAdditive), c.additive, 0.00005);
    for (int32_t rule : {-1, 3, 88}) EXPECT_EQ(EQUIP_ELEMENTAL_MERGE(values, rule), 0.0f) << "rule " << rule;
  }
  // Several absorbing sources negate once.
  const std::vector<float> two_absorbs = {-2.0f, -0.5f};
  // The sizes multiply to 1.0 and the sign is applied once. A plain product of -2.0 and -0.5 would
  // be +1.0 and lose the absorption.
  EXPECT_FLOAT_EQ(MULTIPLICATIVE_EQUIP_ELEMENTAL_MERGING(two_absorbs), -1.0f);
  EXPECT_LT(AWFUL_COMPATIBLE_EQUIP_ELEMENTAL_MERGING(two_absorbs), 0.0f);
}

TEST(ElementalMergeTest, FuzzyStrongAmount) {
  // The points fit straight pieces: 0 up to 0.12, rising to 1 at 0.24, falling to 0 at 1.0, then x
  // - 1. So 0.18 and 0.62, each midway along a slope, both give 0.5.
  const std::pair<double, double> cases[] = {{0.0, 0.0}, {0.12, 0.0}, {0.18, 0.5}, {0.24, 1.0},
                                            {0.62, 0.5}, {1.0, 0.0}, {3.0, 2.0}};
  for (const auto& [x, want] : cases) EXPECT_NEAR(FUZZY_STRONG_AMOUNT(x), want, 1e-12) << "x " << x;
}

// Items 0 Flame (weak to element 0), 1 Frost (strong against element 0),
// 2 Half (0.5 for element 0); element 1 is 1.0 on all of them.
class HeroElementalsTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    gamedata_game.gen[genNumElements] = 2;
    write_items({item("Flame", 2.0f), item("Frost", 0.12f), item("Half", 0.5f)});
    write_game(GameBuilder().add_lump("fixbits.bin", fixbits_lump({19})));  // stored item factors
    HeroState& h = GAMESTATE.party[0];
    h.id = 0;
    h.elementals.fill(1.0f);
    // Item id 0 is Flame, so an empty slot has to be -1; a zeroed slot would wear Flame.
    for (EquipSlot& e : h.equip) e.id = -1;
  }
  // Each float factor fills two words of the item record: element 0 takes words 82 and 83, element
  // 1 takes 84 and 85.
  static TestItem item(const char* name, float element0) {
    std::vector<int32_t> buf(240, 0);
    SERSINGLE(buf, 82, element0);
    SERSINGLE(buf, 84, 1.0f);
    return {name, 1, {{82, buf[82]}, {83, buf[83]}, {84, buf[84]}, {85, buf[85]}}};
  }
  // Slots past the end of the list keep what they wore, so a caller that loops over cases has to
  // empty them first.
  static void equip(std::vector<int32_t> items) {
    for (size_t e = 0; e < items.size(); ++e) GAMESTATE.party[0].equip[e].id = items[e];
  }
  static std::array<float, maxElements> merged(int32_t rule) {
    gamedata_game.gen[genEquipResistMerge] = rule;
    std::array<float, maxElements> result;
    result.fill(7.0f);
    CALC_HERO_ELEMENTALS(result, 0);
    return result;
  }
};

TEST_F(HeroElementalsTest, WithoutEquipmentTheHeroKeepsItsOwnFactors) {
  gamedata_game.gen[genNumElements] = 4;
  GAMESTATE.party[0].elementals = {2.0f, 0.12f, -1.0f, 1.0f};
  for (int32_t rule : {kMergeCompatible, kMergeMultiplicative, kMergeAdditive}) {
    SCOPED_TRACE(testing::Message() << "rule " << rule);
    const auto r = merged(rule);
    EXPECT_FLOAT_EQ(r[0], 2.0f);
    EXPECT_NEAR(r[1], 0.12f, 1e-6);
    EXPECT_FLOAT_EQ(r[2], -1.0f);
    EXPECT_FLOAT_EQ(r[3], 1.0f);
    EXPECT_EQ(r[4], 7.0f) << "an element above the game's count is left alone";
  }
}

TEST_F(HeroElementalsTest, EquipmentMergedByTheGamesRule) {
  struct Case {
    const char* what;
    std::vector<int32_t> equipment;
    int32_t rule;
    float element0;
  };
  // The position in each list is the equipment slot. Flame and Frost give 2.0 * 0.12 = 0.24 under
  // the compatible rule but 1 + 1 - 0.88 = 1.12 under the additive one.
  const Case cases[] = {
      {"weak and strong items on a normal hero", {0, -1, 1}, kMergeCompatible, 0.24f},
      {"two weak items stay weak", {0, 0}, kMergeCompatible, 2.0f},
      {"two weak items multiply", {0, -1, -1, -1, 0}, kMergeMultiplicative, 4.0f},
      {"two halves add up to immunity", {2, 2}, kMergeAdditive, 0.0f},
      {"strong against weak", {1, 0}, kMergeAdditive, 1.12f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (EquipSlot& e : GAMESTATE.party[0].equip) e.id = -1;
    equip(c.equipment);
    const auto r = merged(c.rule);
    EXPECT_NEAR(r[0], c.element0, 1e-6);
    EXPECT_FLOAT_EQ(r[1], 1.0f);
    EXPECT_EQ(r[2], 7.0f);
  }
}

TEST_F(HeroElementalsTest, AnUnknownRuleMakesTheHeroImmuneToEverything) {
  equip({0});
  // Element 1 drops to 0 as well, although hero and Flame are both a neutral 1.0 there; element 2
  // lies past the count of 2 and isn't written.
  for (int32_t rule : {3, -1}) {
    const auto r = merged(rule);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 7.0f);
  }
}

TEST_F(HeroElementalsTest, BadPartySlotChangesNothing) {
  std::array<float, maxElements> result;
  result.fill(7.0f);
  CALC_HERO_ELEMENTALS(result, 41);
  CALC_HERO_ELEMENTALS(result, -1);
  EXPECT_EQ(result[0], 7.0f);
}

}  // namespace
