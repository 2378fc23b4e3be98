#include "state/tags.h"

#include "gamedata/gen.h"
#include "state/menustack.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class TagsTest : public testing::Test {
 protected:
  void TearDown() override {
    tag_hooks = default_tag_hooks;
  }
};

TEST_F(TagsTest, FixedTags) {
  state_play.tags.fill(0xFFFF);
  for (int32_t bits : {0, 0xFFFF}) {
    state_play.tags.fill(bits);
    EXPECT_EQ(ISTAG(0, 7), 7);
    EXPECT_EQ(ISTAG(1, 7), 0);
    EXPECT_EQ(ISTAG(-1, 7), -1);
  }
}

TEST_F(TagsTest, ReadAndWriteByNumber) {
  SETTAG(20, -1);
  EXPECT_EQ(state_play.tags[1], 1 << 4);
  EXPECT_EQ(ISTAG(20, 0), -1);
  EXPECT_EQ(ISTAG(-20, 0), 0);
  SETTAG(20, 0);
  EXPECT_EQ(ISTAG(20, 0), 0);
  EXPECT_EQ(ISTAG(-20, 0), -1);

  SETTAG(5, kTagSetBySign);
  EXPECT_EQ(ISTAG(5, 0), -1);
  SETTAG(-5, kTagSetBySign);
  EXPECT_EQ(ISTAG(5, 0), 0);
  SETTAG(-5, -1);  // any other value: on, whatever the sign
  EXPECT_EQ(ISTAG(5, 0), -1);
  SETTAG(5, 0);
  EXPECT_EQ(ISTAG(5, 0), 0);
  SETTAG(5, 2);
  EXPECT_EQ(ISTAG(5, 0), -1);

  for (int32_t n : {0, 1, -1}) {
    for (int32_t v : {0, -1, kTagSetBySign}) SETTAG(n, v);
  }
  EXPECT_EQ(state_play.tags[0], 1 << 5);
  EXPECT_EQ(state_play.onetime, (std::array<int32_t, kTagElements>{}));
}

TEST_F(TagsTest, NumbersBeyondMaxTagFoldIntoOneTimeBits) {
  state_play.onetime[0] = 0b100;  // one-time bit 2
  EXPECT_EQ(ISTAG(1000, 9), 9);  // one-time "bit 0": no tag
  EXPECT_EQ(ISTAG(1001, 9), 0);
  EXPECT_EQ(ISTAG(-1001, 9), -1);
  EXPECT_EQ(ISTAG(1002, 9), -1);
  EXPECT_EQ(ISTAG(-1002, 9), 0);
  EXPECT_EQ(ISTAG(2, 9), 0);  // the ordinary tag 2 is another bit
  SETTAG(1010, -1);
  EXPECT_EQ(state_play.onetime[0] >> 10 & 1, 1);
  EXPECT_EQ(state_play.tags[0], 0);
  EXPECT_EQ(ISTAG(20000, 5), 5);  // one-time bit 19000 lies past 16015

  SETPREFBIT(32, true);
  EXPECT_EQ(ISTAG(1002, 9), 0);  // an ordinary tag now
  SETTAG(15999, -1);
  EXPECT_EQ(state_play.tags[999] >> 15 & 1, 1);
  EXPECT_EQ(ISTAG(16002, 9), -1);
  EXPECT_EQ(ISTAG(16000, 9), 9);
}

TEST_F(TagsTest, ExtremeNumbers) {
  // The most negative number has no 32-bit magnitude; folded it is still
  // far beyond the bits.
  EXPECT_EQ(ISTAG(INT_MIN, 4), 4);
  EXPECT_EQ(ISTAG(INT_MAX, 4), 4);
  EXPECT_EQ(ISTAG(state_play.tags, INT_MIN, 4), 4);
  EXPECT_EQ(ISTAG(state_play.tags, 16015, 4), 0);
  EXPECT_EQ(ISTAG(state_play.tags, 16016, 4), 4);
  LogWatch log;
  SETTAG(state_play.tags, INT_MIN, -1);
  SETTAG(INT_MIN, -1);
  SETTAG(state_play.tags, 16016, -1);
  EXPECT_TRUE(log.has("setbit overflow: ub 1000, wordnum 0, bitnum 16016, v 1"));
  EXPECT_FALSE(log.has("(BUG)")) << "a tag number from data or a script is not an engine fault";
  EXPECT_EQ(state_play.tags, (std::array<int32_t, kTagElements>{}));
  SETTAG(state_play.tags, 16015, -1);
  EXPECT_EQ(state_play.tags[1000], 0x8000);
}

TEST_F(TagsTest, TagUpdatesReachTheNpcsWhenAskedAndTheOpenMenusAlways) {
  static int npcs;
  npcs = 0;
  tag_hooks.VISNPC = [] { ++npcs; };
  state_play.open_menus.push_back(std::make_unique<MenuDef>());
  state_play.open_menu_states.emplace_back();
  state_play.top_menu = 0;
  MenuDefItem* item = APPEND_MENU_ITEM(*state_play.open_menus[0], "Shop", 0, 0);
  item->tag1 = 5;
  TAG_UPDATES(false);
  EXPECT_EQ(npcs, 0);
  EXPECT_TRUE(item->disabled) << "tag 5 is off";
  SETTAG(5, -1);
  TAG_UPDATES(true);
  EXPECT_EQ(npcs, 1);
  EXPECT_FALSE(item->disabled);
  clear_menu_stack();
}

}  // namespace
