/*
 * Checks how a hero formation is built from fixed default slots, with the entries of heroform.reld
 * laid over them. Each test writes a lump or leaves it out, loads one formation by number through
 * the fixture and compares its four slots. Slots without an accepted stance must keep their
 * defaults, and the refused parts must be named in the log.
 */
#include "gamedata/heroform.h"

#include "gamedatatest.h"
#include "support/herolumps.h"

#include <gtest/gtest.h>

namespace {

class HeroFormTest : public GameDataTest {
 protected:
  HeroFormation load(int32_t n) {
    HeroFormation form;
    LOAD_HERO_FORMATION(form, n);
    return form;
  }
  void expect_default(const HeroFormation& form, int32_t slot) {
    EXPECT_EQ(form.slots[slot].id, slot);
    EXPECT_EQ(form.slots[slot].pos, (XYPair{16 + 8 * slot, 40 + 20 * slot}));
  }
};

Tree stance(int32_t value, std::vector<Tree> xy) { return Tree{"stance", value, std::move(xy)}; }

TEST_F(HeroFormTest, DefaultsWithoutTheLumpOrTheFormation) {
  HeroFormation form = load(0);
  for (int32_t s = 0; s < 4; ++s) expect_default(form, s);
  EXPECT_EQ(form.slots[3].pos, (XYPair{40, 100}));
  // The lump can be read but holds only form 0, so asking for form 2 must still give plain
  // defaults.
  write_game(GameBuilder().add_lump("heroform.reld",
                                    heroform_lump({Tree{"form", 0, {Tree{"slot", 1, {stance(0, {Tree{"x", 5}})}}}}})));
  form = load(2);
  for (int32_t s = 0; s < 4; ++s) expect_default(form, s);
}

TEST_F(HeroFormTest, FileOverlaysTheDefaults) {
  write_game(GameBuilder().add_lump(
      "heroform.reld",
      heroform_lump({
          Tree{"form", 1, {Tree{"slot", 0, {stance(0, {Tree{"x", -7}, Tree{"y", 9}})}}}},
          Tree{"form", 2,
               {Tree{"slot", 0, {stance(1, {Tree{"x", 50}})}},
                Tree{"slot", 4, {stance(0, {Tree{"x", 1}})}},
                Tree{"slot", 1, {stance(0, {Tree{"x", 100}}), Tree{"pose"}}},
                Tree{"hero"}}},
          Tree{"form", 2, {Tree{"slot", 3, {stance(0, {Tree{"y", 3}})}}}},
          Tree{"layout"},
      })));
  LogWatch log;
  const HeroFormation form = load(2);
  expect_default(form, 0);  // its only stance was refused
  EXPECT_EQ(form.slots[1].id, -1);
  // Only x came from the file; y keeps slot 1's default of 40 + 20 * 1 = 60. A slot with an
  // accepted stance also loses its default id and gets -1.
  EXPECT_EQ(form.slots[1].pos, (XYPair{100, 60}));
  expect_default(form, 2);
  EXPECT_EQ(form.slots[3].id, -1);
  EXPECT_EQ(form.slots[3].pos, (XYPair{40, 3}));  // the second form 2 applies too
  EXPECT_TRUE(log.has("form 2 slot 0 nonzero stance is not allowed (1)"));
  EXPECT_TRUE(log.has("form 2 slot 4 is invalid"));
  EXPECT_TRUE(log.has("in load_hero_formation: unexpected node slot:/pose"));
  EXPECT_TRUE(log.has("in load_hero_formation: unexpected node form:/hero"));
  EXPECT_TRUE(log.has("in load_hero_formation: unexpected node heroforms:/layout"));
  // The same lump read for form 1: both coordinates are replaced, and a negative x is kept as it
  // is.
  EXPECT_EQ(load(1).slots[0].pos, (XYPair{-7, 9}));
}

TEST_F(HeroFormTest, UnreadableLumpGivesTheDefaults) {
  write_game(GameBuilder().add_lump("heroform.reld", "not a document"));
  LogWatch log;
  const HeroFormation form = load(0);
  for (int32_t s = 0; s < 4; ++s) expect_default(form, s);
  EXPECT_TRUE(log.has("heroform.reld could not be openend, return defaults"));
}

}  // namespace
