/*
 * Checks how a tag number becomes a stored bit, and how TAG_UPDATES passes changes on. A number
 * within the limit picks a bit in state_play.tags; one beyond it is folded into
 * state_play.onetime, and a negative number asks for the opposite of the bit. After tests with
 * worked numbers, a random one compares ISTAG and SETTAG with plain models of the same rules.
 */
#include "state/tags.h"

#include "gamedata/gen.h"
#include "gamedata/tagnames.h"
#include "state/menustack.h"
#include "support/testutil.h"
#include "util/strings.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

namespace {

class TagsTest : public testing::Test {
 protected:
  // tag_hooks is global, so a counting hook left in place could be called by later tests.
  void TearDown() override {
    tag_hooks = default_tag_hooks;
  }
};

TEST_F(TagsTest, FixedTags) {
  state_play.tags.fill(0xFFFF);
  // All bits off, then all bits on: the answers for 0, 1 and -1 must not depend on the stored
  // words.
  for (int32_t bits : {0, 0xFFFF}) {
    state_play.tags.fill(bits);
    EXPECT_EQ(ISTAG(0, 7), 7);
    EXPECT_EQ(ISTAG(1, 7), 0);
    EXPECT_EQ(ISTAG(-1, 7), -1);
  }
}

TEST_F(TagsTest, ReadAndWriteByNumber) {
  SETTAG(20, -1);
  // 20 = 1 * 16 + 4, so word 1, bit 4.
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

  // Writes to 0, 1 and -1 do nothing, so the only bit left in word 0 is the one tag 5 got above.
  for (int32_t n : {0, 1, -1}) {
    for (int32_t v : {0, -1, kTagSetBySign}) SETTAG(n, v);
  }
  EXPECT_EQ(state_play.tags[0], 1 << 5);
  EXPECT_EQ(state_play.onetime, (std::array<int32_t, kTagElements>{}));
}

TEST_F(TagsTest, NumbersBeyondMaxTagFoldIntoOneTimeBits) {
  state_play.onetime[0] = 0b100;  // one-time bit 2
  // The limit is 999, so the fold takes off 1000: 1002 becomes one-time bit 2, which is set, and
  // -1002 asks for the opposite.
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
  // With the limit at 15999 the fold takes off 16000, so it is now 16002 that reaches one-time bit
  // 2.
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
  // The last word is 1000, and 1000 * 16 + 15 = 16015, so 16016 is the first number past the bits.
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

// ISTAG and SETTAG (the inline word reads and the preference bit read from
// its gen word) beside their steps through PREFBIT, READBIT and SETBIT.
TEST_F(TagsTest, TagNumbersReadAndWriteAsTheirStepsOnRandomBits) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const int32_t edges[] = {INT_MIN, INT_MIN + 1, -17016, -16016, -16015, -16000, -15999, -1002, -1001, -1000,
                           -999, -2, -1, 0, 1, 2, 999, 1000, 1001, 1002, 15999, 16000, 16015, 16016, 17015,
                           17016, 32031, INT_MAX};
  using Bits = std::array<int32_t, kTagElements>;
  auto plain_max_tag = [] { return PREFBIT(32) ? 15999 : 999; };
  // The array and number the entry forms fold to.
  auto fold = [&](int32_t n, bool& onetime) {
    // 64-bit arithmetic keeps the steps below from overflowing near the ends of the int32_t range.
    // With m = 999, -1002 gives -1002 + 1000 = -2.
    const int64_t m = plain_max_tag();
    onetime = n > m || n < -m;
    const int64_t sign = n > 0 ? 1 : n < 0 ? -1 : 0;
    return onetime ? static_cast<int32_t>(n - sign * (m + 1)) : n;
  };
  auto plain_istag = [](const Bits& bits, int32_t n, int32_t dflt) -> int32_t {
    if (n == 0) return dflt;
    if (n == 1) return 0;
    if (n == -1) return -1;
    const int64_t bit = n < 0 ? -int64_t{n} : n;
    if (bit >= 16 * int64_t{kTagElements}) return dflt;
    const bool set = READBIT(bits.data(), kTagElements, 0, static_cast<int32_t>(bit)) != 0;
    return (n > 0 && set) || (n < 0 && !set) ? -1 : 0;
  };
  auto plain_settag = [](Bits& bits, int32_t n, int32_t value) {
    if (n >= -1 && n <= 1) return;
    // The loop skips folded numbers beyond the bits before it calls this, so the negation can't
    // overflow.
    const int32_t bit = n < 0 ? -n : n;
    SETBIT(bits.data(), kTagElements, 0, bit, value == kTagSetBySign ? n > 1 : value != 0);
  };
  for (int32_t round = 0; round < 20000; ++round) {
    // Between refills the writes of up to 50 rounds build up, so reads also meet bits that SETTAG
    // stored.
    if (round % 50 == 0)
      for (int32_t i = 0; i < kTagElements; ++i) {
        state_play.tags[i] = pick(0, 3) ? 0 : pick(0, 0xFFFF);
        state_play.onetime[i] = pick(0, 3) ? 0 : pick(0, 0xFFFF);
      }
    for (int32_t w : {int32_t{genPrefBits2}, genPrefBits2 + 1}) gamedata_game.gen[w] = pick(0, 1) ? pick(0, 3) : pick(INT_MIN, INT_MAX);
    // Two draws in three come from the edges, where the limit and the fold change the answer.
    const int32_t n = pick(0, 2) ? edges[pick(0, static_cast<int32_t>(std::size(edges)) - 1)] : pick(-20000, 20000);
    const int32_t dflt = pick(0, 1) ? 7 : pick(INT_MIN, INT_MAX);
    bool onetime = false;
    const int32_t folded = fold(n, onetime);
    const std::string at = "round " + std::to_string(round) + " tag " + std::to_string(n);
    ASSERT_EQ(MAX_TAG(), plain_max_tag()) << at;
    ASSERT_EQ(ISTAG(n, dflt), plain_istag(onetime ? state_play.onetime : state_play.tags, folded, dflt)) << at;
    // Writes beyond the bits are reported and tested elsewhere.
    if (std::abs(int64_t{folded}) >= 16 * int64_t{kTagElements}) continue;
    // kTagSetBySign - 1 stands next to the special value but must act like any other non-zero one.
    const int32_t values[] = {0, 1, -1, kTagSetBySign, kTagSetBySign - 1, INT_MIN};
    const int32_t value = values[pick(0, 5)];
    // The copies are taken before SETTAG runs and both arrays are compared afterwards, so a write
    // that lands in the wrong one is seen.
    Bits tags = state_play.tags, ones = state_play.onetime;
    plain_settag(onetime ? ones : tags, folded, value);
    SETTAG(n, value);
    ASSERT_EQ(state_play.tags, tags) << at << " value " << value;
    ASSERT_EQ(state_play.onetime, ones) << at << " value " << value;
  }
}

TEST_F(TagsTest, TagUpdatesReachTheNpcsWhenAskedAndTheOpenMenusAlways) {
  static int npcs;
  npcs = 0;
  tag_hooks.VISNPC = [] { ++npcs; };
  // The menu, its state and the top_menu index have to agree: one of each, with the top at 0.
  state_play.open_menus.push_back(std::make_unique<MenuDef>());
  state_play.open_menu_states.emplace_back();
  state_play.top_menu = 0;
  MenuDefItem* item = APPEND_MENU_ITEM(*state_play.open_menus[0], "Shop", 0, 0);
  item->tag1 = 5;
  // Passing false leaves out the NPC hook only; the menu item is still brought up to date.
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
