/*
 * Checks the wording built from elemental damage factors, first for single factors, then for a
 * hero's whole summary. write_texts puts test templates in place of the default wording, so it has
 * to run before a text is asked for; the tests for the defaults skip it. The summaries read their
 * factors from the hero in the party.
 */
#include "menus/elementtexts.h"

#include "menus/statustest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using statustest::StatusTest;

// Element texts that show every placeholder; elements 0-2 Fire, Ice, Bolt.
class ElementTextsTest : public StatusTest {
 protected:
  void write_texts(const std::string& header) {
    write_game({{130, "Nothing"},
                {162, "Weak $E X$X D$D"},
                {165, "Strong $E R$R D$D"},
                {168, "Immune $E"},
                {171, "Absorb $E A$A D$D"},
                {174, "Fire"},
                {176, "Ice"},
                {178, "Bolt"},
                {302, header},
                {303, "-"}});  // the table holds entry 302 even when it is empty
  }
};

TEST_F(ElementTextsTest, EachMultiplierChoosesItsText) {
  write_texts("Effects:");
  struct Case {
    float m;
    std::string want;
  };
  // The factor picks the template: 1.5 is Weak, with X = 1.5 - 1 = 50% and D = 150%, while -0.5 is
  // Absorb with A = 50%. Values as close to zero as 0.000004 count as Immune, so a tiny negative
  // remainder doesn't become Absorb.
  const Case cases[] = {
      {0.0f, "Immune Fire"},
      {0.000004f, "Immune Fire"},
      {-0.000004f, "Immune Fire"},
      {-0.5f, "Absorb Fire A50% D-50%"},
      {0.25f, "Strong Fire R75% D25%"},
      {1.5f, "Weak Fire X50% D150%"},
      {1.0f, ""},
      {0.9f, "Strong Fire R10% D90%"},  // 1 - m in double precision: 10%, not 9.99%
  };
  for (const Case& c : cases) EXPECT_EQ(HERO_ELEMENTAL_RESIST_MSG("Fire", c.m), c.want) << c.m;
  // Text brought in by "$E" is replaced by the later placeholders.
  EXPECT_EQ(HERO_ELEMENTAL_RESIST_MSG("$R", 0.25f), "Strong 75% R75% D25%");
}

TEST_F(ElementTextsTest, TheDefaultTextsNameTheElement) {
  EXPECT_EQ(HERO_ELEMENTAL_RESIST_MSG("Fire", 0.0f), "Immune to Fire");
  EXPECT_EQ(HERO_ELEMENTAL_RESIST_MSG("Fire", -1.0f), "Absorb Fire");
  EXPECT_EQ(HERO_ELEMENTAL_RESIST_MSG("Fire", 0.5f), "Strong to Fire");
  EXPECT_EQ(HERO_ELEMENTAL_RESIST_MSG("Fire", 2.0f), "Weak to Fire");
}

TEST_F(ElementTextsTest, TheSummaryListsEachElementOnItsLine) {
  struct Case {
    const char* what;
    std::string header;
    std::array<float, 3> m;
    std::string want;
  };
  // A factor of 1 adds no line, so Ice is absent from the first case. The no-effects text has no
  // newline, and an empty header leaves no blank line.
  const Case cases[] = {
      {"two lines", "Effects:", {0.5f, 1.0f, 2.0f}, "Effects:\nStrong Fire R50% D50%\nWeak Bolt X100% D200%\n"},
      {"no effects: the header goes", "Effects:", {1.0f, 1.0f, 1.0f}, "Nothing"},
      {"an empty header", "", {1.0f, 0.0f, 1.0f}, "Immune Ice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_texts(c.header);
    gamedata_game.gen[genEquipResistMerge] = 1;  // without equipment the hero's own factors stand
    HeroState& h = hero(4, 0, "Ava");
    for (size_t e = 0; e < 3; ++e) h.elementals[e] = c.m[e];
    EXPECT_EQ(GET_ELEMENTAL_INFO_TEXT(4), c.want);
  }
}

TEST_F(ElementTextsTest, DefaultSummaryTexts) {
  hero(0, 0, "Ava");
  EXPECT_EQ(GET_ELEMENTAL_INFO_TEXT(0), "No Elemental Effects");
  GAMESTATE.party[0].elementals[1] = 0.0f;
  // rfind from position 0 can match just at the start, so this tests the prefix and leaves the
  // element's name open.
  EXPECT_EQ(GET_ELEMENTAL_INFO_TEXT(0).rfind("Elemental Effects:\nImmune to ", 0), 0u);
}

}  // namespace
