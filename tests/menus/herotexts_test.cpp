/*
 * Checks the text codes of the status screen, both those that need only a hero slot and those of a
 * plank, which need a stat number too. The helpers wrap a code in "${...}", run the callback on it
 * and return the result, so a code the callback leaves alone comes back as written. Other tests
 * compare the hidden stats gathered in HeroCodeContext with single look-ups, and expand a whole
 * loaded slice collection.
 */
#include "menus/herotexts.h"

#include "formats/reload.h"
#include "gamedata/texthelpers.h"
#include "menus/statustest.h"
#include "slices/slicelookup.h"
#include "slices/slicetext.h"
#include "support/testutil.h"
#include "ui/planks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using statustest::StatusTest;

class HeroTextsTest : public StatusTest {
 protected:
  // The code after the screen's callback, preset as written.
  static std::string screen_code(const std::string& code, int32_t slot) {
    // The callback gets the bare code and may overwrite the result; the slot travels as a pointer
    // to this function's own copy.
    std::string result = "${" + code + "}";
    EXPANDTEXTHEROSLOT(code, result, &slot, nullptr, nullptr);
    return result;
  }
  // As screen_code, with the stat number passed as a second pointer.
  static std::string plank_code(const std::string& code, int32_t slot, int32_t stat) {
    std::string result = "${" + code + "}";
    EXPANDTEXTHEROSLOTSTAT(code, result, &slot, &stat, nullptr);
    return result;
  }
};

TEST_F(HeroTextsTest, StatCodeNames) {
  const std::vector<std::string> want = {"HP",    "MP",   "ATK",   "AIM", "DEF",   "DODGE",
                                         "MAGIC", "WILL", "SPEED", "CTR", "FOCUS", "HITX"};
  for (int32_t s = 0; s < kHeroStats; ++s) EXPECT_EQ(STATCODENAME(s), want[static_cast<size_t>(s)]) << s;
  // The neighbours of the valid range 0 to 11 must give the placeholder and a log entry, not an
  // array access.
  for (int32_t bad : {12, -1}) {
    LogWatch log;
    EXPECT_EQ(STATCODENAME(bad), "???");
    EXPECT_TRUE(log.has("StatCodeName: invalid stat number " + std::to_string(bad))) << bad;
  }
}

// The expected numbers follow from the stat's index: current is 20 + index, maximum 30 + index and
// base 10 + index. SPEED is stat 8, so SPEEDCUR is 28, and HITX is stat 11, so HITXMAX is 41.
// EXPNEED is 200 - 120 = 80.
TEST_F(HeroTextsTest, ScreenCodes) {
  HeroState& ava = hero(0, 0, "Ava");
  ava.exp = 120;
  ava.exp_next = 200;
  hero(1, 2, "Cy");  // HP and ATK hidden
  state_play.gold = 1234;
  struct Case {
    const char* code;
    int32_t slot;
    std::string want;
  };
  const Case cases[] = {
      {"HERONAME", 0, "Ava"},
      {"HeroName", 0, "Ava"},
      {"heroname", 0, "Ava"},
      {"LEV", 0, "5"},
      {"levlabel", 0, "Level"},
      {"EXPLABEL", 0, "Experience"},
      {"FORNEXT", 0, "for next"},
      {"LEVMPLABEL", 0, "Level MP"},
      {"EXPCUR", 0, "120"},
      {"EXPNEXT", 0, "200"},
      {"EXPNEED", 0, "80"},
      {"MONEY", 0, PRICE_STRING(1234)},
      {"LMP1", 0, "101"},
      {"LMP8", 0, "108"},
      {"lmp1", 0, "${lmp1}"},  // the prefix is compared with case
      {"LMP0", 0, "${LMP0}"},
      {"LMP9", 0, "${LMP9}"},
      {"LMPX", 0, "${LMPX}"},
      {"LMP", 0, "${LMP}"},
      {"HPCUR", 0, "20"},
      {"hpmax", 0, "30"},
      {"ATKBASE", 0, "12"},
      {"ATKLABEL", 0, "Attack"},
      {"HITXMAX", 0, "41"},
      {"SPEEDCUR", 0, "28"},
      {"ATK", 0, "${ATK}"},
      {"ATKCUR", 1, "${ATKCUR}"},  // hidden stats are left as written
      {"HPMAX", 1, "${HPMAX}"},
      {"MPCUR", 1, "21"},
      {"NOSUCH", 0, "${NOSUCH}"},
      {"HERONAME", 2, "${HERONAME}"},  // an empty slot
      {"HERONAME", 41, "${HERONAME}"},
      {"HERONAME", -1, "${HERONAME}"},
  };
  for (const Case& c : cases) EXPECT_EQ(screen_code(c.code, c.slot), c.want) << c.code << " slot " << c.slot;
}

// The context's hidden stats are SHOULD_HIDE_HERO_STAT's for every stat,
// however the definition's "stat_options" is written: a number twice (its
// first node decides), numbers out of range, other children, values of
// other types.
TEST_F(HeroTextsTest, TheCodeContextHidesWhatEachStatLookUpHides) {
  using namespace RELOAD;
  struct Stat {
    const char* name;
    int64_t number;
    bool hide;
  };
  // In the third case stat 3 stays visible and stat 4 is hidden, as the first node of each number
  // decides. In the fourth, 1LL << 33 has only zeros in its low 32 bits, so a number cut to 32
  // bits would wrongly hide stat 0.
  const std::vector<std::vector<Stat>> cases = {
      {},
      {{"stat", 0, true}, {"stat", 11, true}},
      {{"stat", 3, false}, {"stat", 3, true}, {"stat", 4, true}, {"stat", 4, false}},
      {{"stat", -1, true}, {"stat", 12, true}, {"stat", 1LL << 33, true}, {"other", 5, true}},
      {{"stat", 7, false}, {"stats", 8, true}, {"stat", 9, true}, {"stat", 2, true}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    HeroDefinition def(0);
    Node* options = GETCHILDBYNAME(def.reld, "stat_options");
    ASSERT_NE(options, nullptr);
    for (const Stat& stat : cases[c]) {
      Node* n = APPENDCHILDNODE(options, stat.name, stat.number);
      if (stat.hide) APPENDCHILDNODE(n, "hide");
      // Each node gets a child that isn't "hide", so merely having children must not hide a stat.
      APPENDCHILDNODE(n, "note", "x");
    }
    const HeroCodeContext codes(def);
    for (int32_t stat = 0; stat < kHeroStats; ++stat)
      EXPECT_EQ(codes.hidden[static_cast<size_t>(stat)], SHOULD_HIDE_HERO_STAT(def, stat)) << stat;
  }
  HeroDefinition none(0);
  // A definition without the node at all must hide nothing.
  FREENODE(GETCHILDBYNAME(none.reld, "stat_options"));
  const HeroCodeContext codes(none);
  EXPECT_EQ(std::count(codes.hidden.begin(), codes.hidden.end(), true), 0);
}

TEST_F(HeroTextsTest, PlankCodes) {
  hero(0, 0, "Ava");
  struct Case {
    const char* code;
    int32_t slot, stat;
    std::string want;
  };
  // The stat argument picks the value: CUR with stat 3 is 20 + 3 = 23. Codes that carry a stat's
  // name, such as HPCUR, belong to the screen and stay unexpanded here.
  const Case cases[] = {
      {"LABEL", 0, 2, "Attack"}, {"label", 0, 8, "Speed"}, {"CUR", 0, 3, "23"},       {"MAX", 0, 11, "41"},
      {"Base", 0, 0, "10"},      {"HPCUR", 0, 0, "${HPCUR}"}, {"CUR", 1, 2, "${CUR}"},  // empty slot
      {"CUR", 41, 2, "${CUR}"},  {"CUR", 0, 12, "${CUR}"},    {"CUR", 0, -1, "${CUR}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plank_code(c.code, c.slot, c.stat), c.want) << c.code << " slot " << c.slot << " stat " << c.stat;
}

TEST_F(HeroTextsTest, NegativeValuesAreWrittenPlain) {
  HeroState& h = hero(0, 0, "Ava");
  h.cur[4] = -7;
  // The codes count levels from 1 and the array from 0, so LMP3 reads index 2.
  h.level_mp[2] = -3;
  EXPECT_EQ(screen_code("DEFCUR", 0), "-7");
  EXPECT_EQ(screen_code("LMP3", 0), "-3");
  EXPECT_EQ(plank_code("CUR", 0, 4), "-7");
}

TEST_F(HeroTextsTest, TheDefaultScreensJoinedTextsExpand) {
  hero(0, 0, "Ava");
  Slice* root = NEWSLICEOFTYPE(slSpecial, nullptr);
  LOAD_SLICE_COLLECTION(root, 3, 0);
  int32_t slot = 0;
  // Expansion walks the loaded tree in place, so the texts are collected only afterwards. Several
  // codes share one text here, with plain characters and a line break between them.
  EXPAND_SLICE_TEXT_INSERT_CODES(root, &EXPANDTEXTHEROSLOT, &slot);
  std::vector<std::string> texts;
  for (Slice* s = root; s; s = NEXTDESCENDENT(s, root))
    if (s->SliceType == slText) texts.push_back(GETTEXTSLICEDATA(s)->s);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "20/30"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "101/102/103/104\n105/106/107/108"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Level 5"), texts.end());
  DELETESLICE(root);
}

}  // namespace
