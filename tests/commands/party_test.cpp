/*
 * Runs the party script commands by number on a small party and compares the answer, the slots
 * afterwards and the messages reported. Tests fill slots with add(), call run_command(), then read
 * the party back through slot() or the dotted string of ids(). The later tests replay key taps so
 * that the hero picker and the naming screen come to an end without a player. Slots 0 to 3 are the
 * active party and 4 to 40 the reserve, and many expected numbers rest on that border.
 */
#include "commands/partytest.h"

#include "gamedata/names.h"
#include "input/replay.h"
#include "slices/plotslices.h"
#include "state/plotstr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace partytest;

// Ids 693 and 715 lie past the built-in names. Their names come from the commands.bin that the
// fixture writes, and the expected messages carry them.
constexpr int32_t kLeader = 19, kAddhero = 66, kDeletehero = 67, kSwapouthero = 68, kSwapinhero = 69,
                  kRoominactiveparty = 70, kLockhero = 71, kUnlockhero = 72, kSwapbyposition = 89,
                  kFindhero = 90, kHerobyslot = 133, kHerobyrank = 134, kPickhero = 145,
                  kRenameherobyslot = 146, kGetheroslicebyslot = 693, kDeleteherobyslot = 715;
constexpr int32_t kPickHeroText = 135;  // the game's global text of the picker's caption

// "-" for each empty slot from `from` to 40.
std::string empties(int32_t from) {
  // The first dash has no dot before it, so the caller supplies that dot: "0." + empties(1)
  // describes a party with hero 0 alone, and empties(39) is "-.-".
  std::string out;
  for (int32_t s = from; s < kPartySlots; ++s) out += s == from ? "-" : ".-";
  return out;
}

class PartyCommandsTest : public PartyCommandTest {};

TEST_F(PartyCommandsTest, AddheroTakesTheLowestFreeActiveSlotThenTheReserve) {
  struct Case {
    const char* what;
    std::vector<int32_t> occupied;
    int32_t hero, result;
    bool adds;
    std::vector<Report> reports;
  };
  std::vector<int32_t> all(kPartySlots);
  for (int32_t s = 0; s < kPartySlots; ++s) all[s] = s;
  // With 0, 2 and 5 taken, slot 1 is the lowest gap; with 0 to 3 and 5 taken, the search runs on
  // to slot 4. A refused id answers 0, the same number as a hero placed in slot 0, so the adds
  // field tells the checks below whether the result may be read as a slot.
  const Case cases[] = {
      {"a gap in the active party", {0, 2, 5}, kAsh, 1, true, {}},
      {"the active party full", {0, 1, 2, 3, 5}, kAsh, 4, true, {}},
      {"an empty party", {}, kAsh, 0, true, {}},
      {"a full party", all, kAsh, -1, false, {}},
      {"an id past the last hero gives 0 like slot 0", {1}, kFar + 1, 0, false,
       {{4, "addhero: invalid hero ID 65"}}},
      {"a negative id", {1}, -1, 0, false, {{4, "addhero: invalid hero ID -1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Party slots point at walkabout slices, so the old slices go before the state is reset, and
    // map mode's slices are built again before new heroes need them.
    CLEANUP_GAME_SLICES();
    reset_gamestate();
    set_up_map_mode_slices();
    for (int32_t s : c.occupied) add(s, kCole);
    const std::string before = ids();
    EXPECT_EQ(run_command(kAddhero, {c.hero}), c.result);
    EXPECT_EQ(reports, c.reports);
    if (c.adds) {
      EXPECT_EQ(slot(c.result).id, c.hero);
      EXPECT_EQ(slot(c.result).name, "Ash");
      EXPECT_NE(slot(c.result).walkabout_slice, nullptr);
    } else {
      EXPECT_EQ(ids(), before) << "nothing added";
    }
  }
}

TEST_F(PartyCommandsTest, DeleteheroRemovesTheFirstCopyButNeverTheLastHero) {
  add(0, kWren);
  EXPECT_EQ(run_command(kDeletehero, {kWren}), 0);
  EXPECT_EQ(slot(0).id, kWren) << "the only hero stays";
  EXPECT_EQ(reports, std::vector<Report>{});

  // The copy in slot 40 is added before the one in slot 7, so the later check shows that the slot
  // number decides which goes first, not the order of adding.
  add(40, kAsh);
  add(7, kAsh);
  run_command(kDeletehero, {-1});
  run_command(kDeletehero, {kCole});
  EXPECT_EQ(reports, (std::vector<Report>{{2, "deletehero: Couldn't find hero with ID 3 in the party"}}));
  run_command(kDeletehero, {kAsh});
  EXPECT_EQ(slot(7).id, -1) << "the first copy, searching upward";
  // An emptied slot keeps a readable name and is marked by id -1, so test the id, never the name,
  // to learn whether a slot is empty.
  EXPECT_EQ(slot(7).name, "Ash(deleted)");
  EXPECT_EQ(slot(7).walkabout_slice, nullptr);
  run_command(kDeletehero, {kAsh});
  EXPECT_EQ(slot(40).id, -1) << "slot 40 of a party of two";
  EXPECT_EQ(ids(), "0." + empties(1));
}

TEST_F(PartyCommandsTest, DeleteherobySlotRefusesBadEmptyAndLastSlots) {
  add(0, kWren);
  add(6, kAsh);
  struct Case {
    const char* what;
    int32_t arg, result;
    std::vector<Report> reports;
    std::string party;
  };
  // Wren (id 0) stands in slot 0 and Ash (id 1) in slot 6, with five empty slots between them;
  // empties(7) covers slots 7 to 40.
  const std::string two = "0.-.-.-.-.-.1." + empties(7);
  // The rows share one party and depend on their order: the third removes Wren, which makes Ash
  // the lone hero that the fourth must fail to remove.
  const Case cases[] = {
      {"slot 41", 41, -1, {{4, "deleteherobyslot: invalid hero party slot 41"}}, two},
      {"an empty slot", 3, -1, {}, two},
      // The leader goes; the reserve hero moves into the emptied active party.
      {"the only active hero", 0, 0, {}, "1." + empties(1)},
      {"the last hero", 0, -1, {{5, "deleteherobyslot: can't delete the last hero in the party"}},
       "1." + empties(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(kDeleteherobyslot, {c.arg}), c.result);
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(ids(), c.party);
  }
  EXPECT_EQ(error_screens, std::vector<std::string>{}) << "no empty-party bug";
}

TEST_F(PartyCommandsTest, CopiesOfAHeroAreFoundForwardOrBackward) {
  add(0, kWren);
  add(2, kCole);
  add(7, kCole);
  EXPECT_EQ(run_command(kFindhero, {kCole}), 2);
  EXPECT_EQ(run_command(kFindhero, {kBrin}), -1);
  EXPECT_EQ(reports, std::vector<Report>{}) << "findhero is silent";

  // Locking searches upward, so of the copies in slots 2 and 7 only slot 2 changes. The flag is
  // stored as -1 for true.
  run_command(kLockhero, {kCole});
  EXPECT_EQ(slot(2).locked, -1);
  EXPECT_EQ(slot(7).locked, 0);
  run_command(kUnlockhero, {kCole});
  EXPECT_EQ(slot(2).locked, 0);
  run_command(kLockhero, {kBrin});
  EXPECT_EQ(reports, (std::vector<Report>{{2, "lockhero: Couldn't find hero with ID 2 in the party"}}));

  // Cole stands in 2 and 7. Swapping in takes the copy in 7 to slot 1, the lowest gap; swapping
  // out then meets slot 1 first and sends that copy to 40, so slot 2 is untouched throughout.
  run_command(kSwapinhero, {kCole});
  EXPECT_EQ(slot(7).id, -1);
  EXPECT_EQ(slot(1).id, kCole) << "the last copy to the lowest free active slot";
  EXPECT_EQ(slot(2).id, kCole);
  run_command(kSwapouthero, {kCole});
  EXPECT_EQ(slot(1).id, -1);
  EXPECT_EQ(slot(40).id, kCole) << "the first copy to the highest free reserve slot";
  EXPECT_EQ(slot(2).id, kCole);
}

TEST_F(PartyCommandsTest, SwappingTheOnlyActiveHeroOutBringsTheFirstHeroBack) {
  add(0, kWren);
  add(5, kAsh);
  // Wren goes from slot 0 to 40, which leaves nobody active, so Ash is pulled from slot 5 to slot
  // 0.
  run_command(kSwapouthero, {kWren});
  EXPECT_EQ(slot(40).id, kWren);
  EXPECT_EQ(slot(0).id, kAsh) << "FORCEPARTY takes the first occupied slot";

  // A full reserve: nothing moves, nothing is said.
  for (int32_t s = 4; s < kPartySlots; ++s)
    if (slot(s).id < 0) add(s, kBrin);
  // Wren still holds slot 40 and Brin fills 4 to 39, so Ash has no free reserve slot to go to.
  const std::string before = ids();
  run_command(kSwapouthero, {kAsh});
  EXPECT_EQ(ids(), before);
  // A full active party: swapinhero neither.
  for (int32_t s = 1; s < 4; ++s) add(s, kCole);
  // Ash and three copies of Cole now hold slots 0 to 3. Brin can be found in the reserve, but
  // there is no gap to bring a copy into.
  const std::string full = ids();
  run_command(kSwapinhero, {kBrin});
  EXPECT_EQ(ids(), full);
  EXPECT_EQ(reports, std::vector<Report>{});
}

TEST_F(PartyCommandsTest, RanksSlotsAndRoom) {
  add(3, kCole);
  add(10, kAsh);
  // Only slot 3 of the four active slots is taken; the hero in slot 10 does not count.
  EXPECT_EQ(run_command(kRoominactiveparty, {}), 3);
  add(0, kWren);
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
    std::vector<Report> reports = {};
  };
  // Ranks count the occupied active slots from 0: Wren in slot 0 is rank 0 and Cole in slot 3 is
  // rank 1. Ash in slot 10 has no rank, so rank 2 answers -1.
  const Case cases[] = {
      {"the leader", kLeader, {}, kWren},
      {"rank 1 is slot 3", kHerobyrank, {1}, kCole},
      {"rank 2 is nobody", kHerobyrank, {2}, -1},
      {"rank 4", kHerobyrank, {4}, -1},
      {"rank -1", kHerobyrank, {-1}, -1},
      {"room ignores the reserve", kRoominactiveparty, {}, 2},
      {"a reserve slot", kHerobyslot, {10}, kAsh},
      {"an empty slot", kHerobyslot, {5}, -1},
      {"slot 41", kHerobyslot, {41}, -1, {{4, "herobyslot: invalid hero party slot 41"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }

  // An empty active party with heroes in the reserve has room for four.
  run_command(kSwapbyposition, {0, 20});
  // Unlike swapouthero, swapbyposition does not refill an emptied active party, so there is no
  // leader afterwards.
  run_command(kSwapbyposition, {3, 21});
  EXPECT_EQ(run_command(kRoominactiveparty, {}), 4);
  EXPECT_EQ(run_command(kLeader, {}), -1);
}

TEST_F(PartyCommandsTest, SwapbypositionClampsBothSlots) {
  add(0, kWren);
  add(6, kAsh);
  // -5 becomes slot 0 and 99 becomes slot 40, without a message.
  run_command(kSwapbyposition, {-5, 99});
  EXPECT_EQ(slot(0).id, -1);
  EXPECT_EQ(slot(40).id, kWren);
  run_command(kSwapbyposition, {6, 1});
  EXPECT_EQ(slot(1).id, kAsh) << "into an empty slot";
  EXPECT_EQ(reports, std::vector<Report>{});
}

TEST_F(PartyCommandsTest, GetheroslicebyslotGivesOneHandlePerHero) {
  add(1, kWren);
  const int32_t handle = run_command(kGetheroslicebyslot, {1});
  EXPECT_GT(handle, 0);
  EXPECT_EQ(plotslices_entry(handle), slot(1).walkabout_slice);
  // Asking again must return the same handle, so a script may compare handles. Zero is kept for
  // "no slice".
  EXPECT_EQ(run_command(kGetheroslicebyslot, {1}), handle);
  EXPECT_EQ(run_command(kGetheroslicebyslot, {2}), 0) << "an empty slot has no slice";
  EXPECT_EQ(run_command(kGetheroslicebyslot, {-1}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, "getheroslicebyslot: invalid hero party slot -1"}}));
}

// The picker and the naming screen, driven by recorded keys.
class PartyScreensTest : public PartyCommandTest {
 protected:
  // Runs command id with these key taps, ending by last_tick.
  int32_t with_keys(int32_t id, const std::vector<int32_t>& args, const std::vector<uitest::Tap>& keys,
                    int32_t last_tick = 30) {
    std::vector<TwkkeysTick> ticks = uitest::taps(keys);
    // This closing entry sets the length of the recording, so last_tick must come after the last
    // tap.
    ticks.push_back({last_tick, 55});
    // Counted anew for each command, so that a test can tell from the ticks whether a screen was
    // shown.
    uitest::ticks_seen = 0;
    play(ticks);
    const int32_t result = run_command(id, args);
    STOP_REPLAYING_INPUT("", 0);
    return result;
  }
};

TEST_F(PartyScreensTest, PickheroChoosesCancelsOrAnswersAtOnce) {
  add(0, kWren);
  add(2, kAsh);
  state_play.plotstr[4].str = "Who drinks?";
  struct Case {
    const char* what;
    std::vector<int32_t> args;
    std::vector<uitest::Tap> keys;
    int32_t result;
    std::vector<Report> reports = {};
  };
  // The answer is a party slot, not a hero id or a rank: one step right from slot 0 skips the
  // empty slot 1 and gives 2, although Ash there has id 1.
  const Case cases[] = {
      {"the built-in caption, the leader", {}, {{2, SC_ENTER}}, 0},
      {"a register's caption, the next hero", {4}, {{2, SC_RIGHT}, {4, SC_ENTER}}, 2},
      {"cancelled", {4, 0}, {{2, SC_ESC}}, -1},
      {"a bad register opens nothing", {100}, {{2, SC_ENTER}}, -1, {{5, "pickhero: invalid string ID 100"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(with_keys(kPickhero, c.args, c.keys), c.result);
    EXPECT_EQ(reports, c.reports);
  }
  EXPECT_EQ(with_keys(kPickhero, {4, 7}, {{2, SC_RIGHT}, {4, SC_ENTER}}), 2) << "two heroes: quick still asks";

  // With slot 2 emptied only Wren is left, so the quick option answers slot 0 without any key
  // being tapped.
  run_command(kDeleteherobyslot, {2});
  EXPECT_EQ(with_keys(kPickhero, {-1, 1}, {}), 0) << "one hero, quick";
  EXPECT_EQ(uitest::ticks_seen, 1) << "nothing shown";
}

TEST_F(PartyScreensTest, PickheroCaptionComesFromTheRegisterOrTheGamesText) {
  add(0, kWren);
  add(1, kAsh);
  // The screen as the picker shows it at its third tick.
  static std::string shown;
  // The hook captures nothing and so needs a static to write to. It copies the page at tick 3,
  // before the Escape at tick 6 closes the picker.
  uitest::on_tick = [](int32_t tick) {
    if (tick == 3) shown = uitest::page_pic(vpage, 0, 0, 320, 200);
  };
  auto picker_screen = [&](std::vector<int32_t> args) {
    shown.clear();
    with_keys(kPickhero, args, {{6, SC_ESC}});
    return shown;
  };
  // Register 1 holds the same words as the built-in caption, so equal pictures show that the
  // default was drawn.
  state_play.plotstr[1].str = "Which Hero?";
  state_play.plotstr[2].str = "";
  const std::string with_default = picker_screen({});
  EXPECT_EQ(picker_screen({1}), with_default) << "no .stt: the built-in text";
  const std::string empty = picker_screen({2});
  EXPECT_NE(empty, with_default);

  // The lump stores an empty caption, which must be told apart from a caption that is not stored
  // at all; only the latter falls back to the built-in text.
  write_file_bytes(lumpprefix + ".stt", stt_lump({{kPickHeroText, ""}, {kPickHeroText + 1, "Other"}}));
  LOADGLOBALSTRINGS();
  EXPECT_EQ(picker_screen({}), empty) << "a stored empty text stays empty";
}

TEST_F(PartyScreensTest, RenameherobyslotEditsTheNameOrKeepsItWhenCancelled) {
  add(0, kWren);
  add(5, kAsh);
  // Two backspaces turn "Ash" into "A" and Enter keeps it, answering 1. Escape below throws the
  // edit of "Wren" away and answers 0.
  EXPECT_EQ(with_keys(kRenameherobyslot, {5}, {{2, SC_BACKSPACE}, {4, SC_BACKSPACE}, {6, SC_ENTER}}), 1);
  EXPECT_EQ(slot(5).name, "A");
  EXPECT_EQ(with_keys(kRenameherobyslot, {0}, {{2, SC_BACKSPACE}, {4, SC_ESC}}), 0);
  EXPECT_EQ(slot(0).name, "Wren");

  EXPECT_EQ(with_keys(kRenameherobyslot, {3}, {{2, SC_ENTER}}), 0) << "an empty slot opens nothing";
  EXPECT_EQ(uitest::ticks_seen, 0);
  EXPECT_EQ(run_command(kRenameherobyslot, {41}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, "renameherobyslot: invalid hero party slot 41"}}));
}

}  // namespace
