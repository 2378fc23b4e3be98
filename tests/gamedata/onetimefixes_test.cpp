/*
 * Runs RUN_ONE_TIME_FIXES on small games and checks which fixes ran, in what order and with what
 * effect. A fix runs when its bit in fixbits.bin is clear, and the bit is set afterwards so that
 * it does not run again. Tests therefore pick the fixes to exercise by clearing just those bits,
 * using game_with_bits and all_bits_but. The upgrade messages gathered by a LogWatch show what
 * ran, while set_bits and gen show what was recorded and changed. Some repairs of gen settings do
 * not depend on a bit and are tested with every bit set.
 */
#include "gamedata/onetimefixes.h"

#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/sanity.h"
#include "gamedatatest.h"
#include "upgradelog.h"
#include "support/gamedatalumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Fix bits the sequence tests or sets.
const std::vector<int32_t> kSequenceBits = {0, 1, 2, 21, 17, 3, 4, 18, 5, 6, 7, 8, 9, 10, 15,
                                            11, 13, 14, 22, 25, 26, 16, 28, 19, 27};
// Those that only a full upgrade runs.
const std::vector<int32_t> kFullOnlyBits = {21, 17, 4, 18, 11, 19};

// Gives the bits from 0 to sizefixbits, both ends included, without those in clear. An empty list
// gives every bit, which keeps all one-time fixes from running.
std::vector<int32_t> all_bits_but(const std::vector<int32_t>& clear) {
  std::vector<int32_t> bits;
  for (int32_t b = 0; b <= sizefixbits; ++b)
    if (std::find(clear.begin(), clear.end(), b) == clear.end()) bits.push_back(b);
  return bits;
}

class OneTimeFixesTest : public GameDataTest {
 protected:
  // A game with these fix bits set and settings that need no repair.
  void game_with_bits(const std::vector<int32_t>& bits) {
    // With no bits to set, the game gets no fixbits.bin at all, so the fixes start from a missing
    // lump. The gen values are set after write_game, and a test that wants a bad setting must
    // change it after calling this function, or it would be overwritten here.
    GameBuilder game;
    if (!bits.empty()) game.add_lump("fixbits.bin", fixbits_lump(bits));
    write_game(game);
    gamedata_game.gen[genCounterattackRule] = 2;
    gamedata_game.gen[genScreenWidth] = 320;
    gamedata_game.gen[genScreenHeight] = 200;
    gamedata_game.gen[genWindowSize] = 8;
    gamedata_game.gen[genPreviewWindowSize] = 5;
    gamedata_game.gen[genItemStackSize] = 99;
    gamedata_game.gen[genTickMilliseconds] = 55;
    gamedata_game.gen[genHighestHero] = 3;
    gamedata_game.gen[genHighestTextbox] = 10;
  }
  std::vector<int32_t> set_bits() {
    // Drops the cached bits first, so that the result comes from the stored lump and not from what
    // GETFIXBIT remembers.
    CLEAR_FIXBITS_CACHE();
    std::vector<int32_t> bits;
    for (int32_t b = 0; b <= sizefixbits; ++b)
      if (GETFIXBIT(b)) bits.push_back(b);
    return bits;
  }
  OneTimeFixContext context;
};

TEST_F(OneTimeFixesTest, EveryBitSetAndSaneSettingsChangeNothing) {
  game_with_bits(all_bits_but({}));
  const std::string bits_before = read_file_bytes(game_file("fixbits.bin"));
  const auto before = gamedata_game.gen;
  // Both modes are run on the same game without resetting it, so a change made in the partial run
  // would also show up in the full one.
  for (bool full : {false, true}) {
    gamedata_run.full_upgrade = full;
    LogWatch watch;
    RUN_ONE_TIME_FIXES(context);
    EXPECT_EQ(upgrade_log_messages(watch), std::vector<std::string>{});
    EXPECT_EQ(gamedata_game.gen, before);
    // The lazily closed files are closed before the read, so that the comparison is with what is
    // on disk.
    close_lazily_closed_files();
    EXPECT_EQ(read_file_bytes(game_file("fixbits.bin")), bits_before);
  }
}

TEST_F(OneTimeFixesTest, FullUpgradeRunsEveryFixInOrder) {
  game_with_bits({});
  gamedata_run.full_upgrade = true;
  LogWatch watch;
  RUN_ONE_TIME_FIXES(context);
  // The order matters, as the vectors are compared element by element. There are fewer messages
  // than bits in kSequenceBits, partly because bits 10 and 15 share the one message about heroes.
  const std::vector<std::string> expected = {
      "Zero new ammunition data...",
      "Reset hero hand points...",
      "Target disabling old stun attacks...",
      "Remove obsolete 'Damage MP' bit...",
      "Init attack elemental failure conditions...",
      "Initializing default enemy fade...",
      "Initializing default enemy fade (per enemy)...",
      "Initialising enemy elemental resists...",
      "Enabling 'Simulate pushable NPC bug' bitset...",
      "Disable redundant blank door links...",
      "Set default soundeffects...",
      "Initialize extended NPC data...",
      "Initialize hero portraits and elemental resists",
      "Initialize text box portrait data...",
      "Initialize damage display time/distance data...",
      "Set level cap to 99...",
      "Set max level to 99...",
      "Enabling 'Old attack positioning at bottom-left of target' bit",
      "Enabling 'Wrap map layers over edge of Crop maps' bit",
      "Enabling 'Simulate old fail vs. element resist bit' bitset",
      "Initialising default volumes ...",
      "Initialising equipment elemental resists...",
      "Initializing elementals for non-elemental spawning...",
  };
  EXPECT_EQ(upgrade_log_messages(watch), expected);
  // kSequenceBits is in running order while set_bits counts upwards, so a sorted copy is compared.
  // Equality also shows that no bit outside the list was set.
  std::vector<int32_t> sorted = kSequenceBits;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(set_bits(), sorted);
  for (int32_t bit : {16, 25, 36, 37}) EXPECT_TRUE(PREFBIT(bit)) << bit;
  EXPECT_EQ(gamedata_game.gen[genEnemyDeathFade], 0);
  EXPECT_EQ(gamedata_game.gen[genDamageShowTicks], 7);
  EXPECT_EQ(gamedata_game.gen[genDamageRise], 14);
  EXPECT_EQ(gamedata_game.gen[genLevelCap], 99);
  EXPECT_EQ(gamedata_game.gen[genMaxLevel], 99);
  EXPECT_EQ(gamedata_game.gen[genMusicVolume], 50);
  EXPECT_EQ(gamedata_game.gen[genSoundVolume], 75);

  // Once recorded, nothing runs again.
  LogWatch again;
  RUN_ONE_TIME_FIXES(context);
  EXPECT_EQ(upgrade_log_messages(again), std::vector<std::string>{});
}

TEST_F(OneTimeFixesTest, PartialUpgradeLeavesTheFullOnlyFixesClear) {
  game_with_bits({});
  gamedata_run.full_upgrade = false;
  LogWatch watch;
  RUN_ONE_TIME_FIXES(context);
  // These bits must stay clear, not just go without a message: a later full upgrade finds its work
  // by them.
  for (int32_t bit : kFullOnlyBits) EXPECT_FALSE(GETFIXBIT(bit)) << bit;
  // The rest of the sequence must be recorded as usual, which leaves 25 - 6 = 19 bits.
  std::vector<int32_t> expected;
  for (int32_t bit : kSequenceBits)
    if (std::find(kFullOnlyBits.begin(), kFullOnlyBits.end(), bit) == kFullOnlyBits.end()) expected.push_back(bit);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(set_bits(), expected);
  // The attack pass still runs, for the stun fix alone.
  const auto messages = upgrade_log_messages(watch);
  auto has = [&](const std::string& m) { return std::find(messages.begin(), messages.end(), m) != messages.end(); };
  EXPECT_TRUE(has("Target disabling old stun attacks..."));
  for (const char* skipped :
       {"Remove obsolete 'Damage MP' bit...", "Init attack elemental failure conditions...",
        "Initializing default enemy fade (per enemy)...", "Initialising enemy elemental resists...",
        "Initialize text box portrait data...", "Initialising equipment elemental resists..."})
    EXPECT_FALSE(has(skipped)) << skipped;
}

TEST_F(OneTimeFixesTest, EnemyPassMessagesFollowTheirBits) {
  struct Case {
    std::vector<int32_t> clear;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {{4}, {"Initializing default enemy fade (per enemy)..."}},
      {{18}, {"Initialising enemy elemental resists..."}},
      {{4, 18}, {"Initializing default enemy fade (per enemy)...", "Initialising enemy elemental resists..."}},
  };
  // Bits 4 and 18 are both in kFullOnlyBits, so without a full upgrade neither message would
  // appear.
  gamedata_run.full_upgrade = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages.size());
    game_with_bits(all_bits_but(c.clear));
    LogWatch watch;
    RUN_ONE_TIME_FIXES(context);
    EXPECT_EQ(upgrade_log_messages(watch), c.messages);
    // Both bits end up set in each case, whether the pass set them or they were set from the
    // start.
    EXPECT_TRUE(GETFIXBIT(4));
    EXPECT_TRUE(GETFIXBIT(18));
  }
}

TEST_F(OneTimeFixesTest, HeroMessageNamesTheClearBits) {
  struct Case {
    std::vector<int32_t> clear;
    const char* message;
  };
  const Case cases[] = {
      {{10}, "Initialize hero portraits"},
      {{15}, "Initialize hero elemental resists"},
      {{10, 15}, "Initialize hero portraits and elemental resists"},
  };
  // Bits 10 and 15 are not in kFullOnlyBits, so this test need not ask for a full upgrade. When
  // both are clear the work is announced once, with a joined message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    game_with_bits(all_bits_but(c.clear));
    LogWatch watch;
    RUN_ONE_TIME_FIXES(context);
    EXPECT_EQ(upgrade_log_messages(watch), std::vector<std::string>{c.message});
    EXPECT_TRUE(GETFIXBIT(10));
    EXPECT_TRUE(GETFIXBIT(15));
  }
}

TEST_F(OneTimeFixesTest, CropWrapFollowsTheLastEditorsRevision) {
  struct Case {
    const char* name;
    int32_t revision;
    bool wraps;
  };
  // The limit lies between the two revisions: 6472 still gets the old wrapping and 6473 does not.
  // A revision of 0 stands for an unknown editor and counts as old.
  const Case cases[] = {{"revision 6472", 6472, true}, {"revision 6473", 6473, false}, {"no version", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_with_bits(all_bits_but({26}));
    // Zeroed for each case, so that the preference bit set for revision 6472 can't carry over into
    // the case of 6473.
    gamedata_game.gen[genPrefBits2 + 1] = 0;
    context.editor_branch_revision = c.revision;
    LogWatch watch;
    RUN_ONE_TIME_FIXES(context);
    EXPECT_EQ(PREFBIT(37), c.wraps);
    EXPECT_EQ(upgrade_log_messages(watch).size(), c.wraps ? 1u : 0u);
    if (c.wraps) {
      EXPECT_EQ(upgrade_log_messages(watch)[0], "Enabling 'Wrap map layers over edge of Crop maps' bit");
    }
    // The fix is recorded even when it decides against wrapping, so the question is settled once.
    EXPECT_TRUE(GETFIXBIT(26));
  }
}

TEST_F(OneTimeFixesTest, DefaultSoundEffectsCopyAcceptAndCancel) {
  game_with_bits(all_bits_but({8}));
  gamedata_game.gen[genAcceptSound] = 3;
  gamedata_game.gen[genCancelSound] = 4;
  RUN_ONE_TIME_FIXES(context);
  // The accept sound, 3, goes to the first, third, fourth and fifth word, and the cancel sound, 4,
  // to the other three.
  const int32_t expected[] = {3, 4, 3, 3, 3, 4, 4};  // 179 .. 185
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(gamedata_game.gen[genTargetChosenSound + i], expected[i]) << 179 + i;
}

TEST_F(OneTimeFixesTest, DefaultsRepairedEveryTime) {
  struct Case {
    int32_t index, before, after;
  };
  // The pairs sit on the edges of the accepted ranges. A stack size must be 1 to 99, so 100, 0 and
  // -5 all become 99 while 1 stays. A screen side of 9 is replaced but 10 is kept, and window
  // sizes and the tick length are replaced at 0.
  const Case cases[] = {
      {genCounterattackRule, 0, 1}, {genCounterattackRule, 3, 3}, {genItemStackSize, 100, 99},
      {genItemStackSize, 0, 99},    {genItemStackSize, -5, 99},   {genItemStackSize, 1, 1},
      {genScreenWidth, 9, 320},     {genScreenWidth, 10, 10},     {genScreenHeight, 9, 200},
      {genScreenHeight, 10, 10},    {genWindowSize, 0, 8},        {genWindowSize, 1, 1},
      {genPreviewWindowSize, 0, 5}, {genPreviewWindowSize, 1, 1}, {genTickMilliseconds, 0, 55},
      {genTickMilliseconds, 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gen(" << c.index << ") = " << c.before);
    game_with_bits(all_bits_but({}));
    gamedata_game.gen[c.index] = c.before;
    LogWatch watch;
    RUN_ONE_TIME_FIXES(context);
    EXPECT_EQ(gamedata_game.gen[c.index], c.after);
    // These repairs are silent, unlike the one-time fixes.
    EXPECT_EQ(upgrade_log_messages(watch), std::vector<std::string>{});
  }
}

TEST_F(OneTimeFixesTest, StartHeroAndTextboxMustExist) {
  struct Case {
    int32_t hero, textbox;
    int32_t hero_after, textbox_after;
    std::vector<std::string> messages;
  };
  // The game has heroes 0..3 and text boxes 0..10.
  const Case cases[] = {
      {3, 10, 3, 10, {}},
      {4, 0, 0, 0, {"genStartHero invalid: 4"}},
      {-1, 11, 0, 0, {"genStartHero invalid: -1", "genStartTextbox invalid: 11"}},
      {0, -2, 0, 0, {"genStartTextbox invalid: -2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hero << ", " << c.textbox);
    game_with_bits(all_bits_but({}));
    gamedata_game.gen[genStartHero] = c.hero;
    gamedata_game.gen[genStartTextbox] = c.textbox;
    LogWatch watch;
    RUN_ONE_TIME_FIXES(context);
    EXPECT_EQ(gamedata_game.gen[genStartHero], c.hero_after);
    EXPECT_EQ(gamedata_game.gen[genStartTextbox], c.textbox_after);
    EXPECT_EQ(upgrade_log_messages(watch), c.messages);
  }
}

}  // namespace
