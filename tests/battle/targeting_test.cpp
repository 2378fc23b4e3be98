/*
 * Checks how a player picks targets, at two levels. The arrow tests call BATTLE_TARGET_ARROWS on
 * bare slices at chosen spots and read the pointer and the spread from TargettingState. The battle
 * tests enter a real battle of one hero and three enemies and run BATTLE_TARGETTING tick by tick
 * with keys or mouse: mode 1 sets the targeting up, mode 2 waits for the player, and mode 0 means
 * it has ended. The end is either an attack in the queue with the hero's turn over, or a dropped
 * attack with the hero still to choose.
 */
#include "battle/targeting.h"

#include "battle/attackqueue.h"
#include "battle/bmod.h"
#include "battletest.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "slices/slices.h"
#include "support/fakesound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using battletest::attack_buffer;

// Three different sound numbers, so that the recorded values tell confirming, cancelling and
// moving apart.
constexpr int32_t kAccept = 11, kCancel = 12, kCursor = 13;

// ---- The arrow search over positions ----------------------------------------------

struct Spot {
  int32_t slot, x, y;
};

// Only positions matter here, so the sprites get plain slices and no battle is started. The slices
// hang under root_, which TearDown deletes.
class TargetArrowsTest : public testing::Test {
 protected:
  void SetUp() override {
    init_slices();
    root_ = NEWSLICE(nullptr);
  }
  void TearDown() override { DELETESLICE(root_); }

  // Valid targets whose slices stand at the spots.
  std::unique_ptr<BattleSprites> standing(const std::vector<Spot>& spots, TargettingState& targ) {
    auto bslot = std::make_unique<BattleSprites>();
    // Clearing both masks first leaves only the given spots valid and nothing selected.
    targ.mask.fill(0);
    targ.selected.fill(0);
    for (const Spot& s : spots) {
      Slice* sl = NEWSLICE(root_);
      sl->X = s.x;
      sl->Y = s.y;
      (*bslot)[s.slot].sl = sl;
      targ.mask[s.slot] = 1;
    }
    return bslot;
  }

  Slice* root_ = nullptr;
};

TEST_F(TargetArrowsTest, TheNearestTargetInTheSectorElseTheNarrowestAngle) {
  struct Case {
    const char* what;
    std::vector<Spot> spots;  // the cursor starts on the first
    int32_t step, axis;
    int32_t want;
  };
  // Seen from slot 4 the others lie at (40,10), (20,50), (-40,0) and (100,0). To the right, 5 and
  // 8 are within the sector and 5 is nearer. Downwards, 5 is 10 ahead but 40 aside and so falls
  // outside, which leaves 6.
  const std::vector<Spot> field = {{4, 100, 100}, {5, 140, 110}, {6, 120, 150}, {7, 60, 100}, {8, 200, 100}};
  // The sector reaches 45 degrees to each side, edge included: the target at (30,30) counts and
  // wins with a squared distance of 1800 against 2500. With the sector empty the angle decides:
  // (20,50) leans 2.5 to 1 away from the arrow and (30,100) about 3.3 to 1, so slot 6 wins.
  // Targets behind the cursor, such as 7 in the same case, aren't considered.
  const Case cases[] = {
      {"right: the nearer of two in the sector", field, 1, 0, 5},
      {"down: 5 lies too far to the side", field, 1, 1, 6},
      {"left", field, -1, 0, 7},
      {"up: nothing ahead, the cursor stays", field, -1, 1, 4},
      {"right, outside the sector: the smallest angle",
       {{4, 100, 100}, {6, 120, 150}, {9, 130, 200}, {7, 60, 100}}, 1, 0, 6},
      {"a tie goes to the lower slot", {{4, 100, 100}, {8, 140, 110}, {5, 140, 90}}, 1, 0, 5},
      {"a tie of angles goes to the lower slot", {{4, 100, 100}, {9, 110, 150}, {6, 110, 50}}, 1, 0, 6},
      {"exactly on the sector's edge counts", {{4, 100, 100}, {5, 130, 130}, {6, 150, 100}}, 1, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargettingState targ;
    auto bslot = standing(c.spots, targ);
    targ.pointer = c.spots[0].slot;
    // The last argument permits spreading and is passed as true for the horizontal arrows only. No
    // case here spreads, as targ.opt.spread isn't set.
    BATTLE_TARGET_ARROWS(c.step, c.axis, *bslot, targ, c.axis == 0 ? -1 : 0);
    EXPECT_EQ(targ.pointer, c.want);
  }
}

// For targets on the same spot the slot number stands in for the position: right goes to the
// higher slot, left to the lower. Without this rule the cursor could not get from 5 to 7, as
// neither lies ahead of the other.
TEST_F(TargetArrowsTest, CombatantsOnOneSpotTakeTurnsBySlotFirst) {
  TargettingState targ;
  auto bslot = standing({{5, 100, 100}, {7, 100, 100}, {9, 150, 100}, {4, 50, 100}}, targ);
  targ.pointer = 5;
  // From 9 leftwards 5 and 7 tie: the lower slot wins.
  const std::pair<int32_t, int32_t> steps[] = {{1, 7}, {-1, 5}, {1, 7}, {1, 9}, {-1, 5}, {-1, 4}};
  // One walk, with each step starting where the last one ended. Coming back from 9 the cursor
  // lands on 5, so the next step left goes on to 4 without passing 7.
  for (auto [step, want] : steps) {
    BATTLE_TARGET_ARROWS(step, 0, *bslot, targ, -1);
    EXPECT_EQ(targ.pointer, want);
  }
}

// The cursor starts on the leftmost target, so left finds nothing ahead. With spread at 1 that
// turns it into 2, which means all targets are selected; with 0 the key does nothing.
TEST_F(TargetArrowsTest, LeftPastTheLastTargetSpreadsOnlyASpreadableAttack) {
  for (int32_t spread : {0, 1}) {
    SCOPED_TRACE(spread);
    TargettingState targ;
    auto bslot = standing({{4, 50, 100}, {5, 100, 100}, {6, 150, 90}}, targ);
    targ.pointer = 4;
    targ.opt.spread = spread;
    BATTLE_TARGET_ARROWS(-1, 0, *bslot, targ, -1);
    EXPECT_EQ(targ.pointer, 4);
    EXPECT_EQ(targ.opt.spread, spread == 1 ? 2 : 0);
    // Selected slots hold -1 although the valid mask was filled with 1, so the two masks can't be
    // compared with each other directly.
    const TargetMask all = {0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0};
    EXPECT_EQ(targ.selected, spread == 1 ? all : TargetMask{});
    BATTLE_TARGET_ARROWS(-1, 1, *bslot, targ, 0);  // up never spreads
    EXPECT_EQ(targ.opt.spread, spread == 1 ? 2 : 0);
  }
}

// ---- Targeting in a battle ------------------------------------------------------------

constexpr int32_t kHit = 0, kBlast = 1, kWheel = 2, kFirst = 3, kHush = 4, kSelfless = 5, kAuto = 6;

// One hero faces three enemies in slots 4 to 6. The attacks are written in the order of the
// constants above, because an attack's position in the list is its id.
class TargetingTest : public battletest::BattleTest {
 protected:
  fakesound::FakeSoundRig sound_rig_;

  void SetUp() override {
    BattleTest::SetUp();
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    write_attacks({setting("Hit", 0), setting("Blast", 2), setting("Wheel", 3), setting("First", 4),
                   edited("Hush", [](AttackDefinition& a) { a.mute_disables = true; }),
                   edited("Selfless", [](AttackDefinition& a) { a.targ_class = 5; }),
                   edited("Auto", [](AttackDefinition& a) { a.old_bit54 = true; })});
    write_enemies({battletest::enemy("Slime", 30, 0)});
    write_formations({formation_of({0, 0, 0})});  // at x 10, 40 and 70, y 50
    HeroDefinition hero(0);
    hero.name = "Def";
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump({{0, hero}}));
    put_hero(0, "Ann", 40, 0);
    battle_enter(*b, 0);
    // Queue and recorded sounds are emptied after battle_enter, so the tests see only what
    // targeting itself adds.
    CLEAR_ATTACK_QUEUE();
    fakesound::calls.clear();
  }
  void TearDown() override {
    // The battle has to be left before the base class takes down what it was running on.
    battle_exit(*b, 0);
    BattleTest::TearDown();
  }

  static std::vector<int32_t> setting(const std::string& name, int32_t targ_set) {
    std::vector<int32_t> buf = attack_buffer(name);
    // Unpacks the ready-made record, changes two fields and packs it again, so the attack reaches
    // the battle through the same record format as game data.
    AttackDefinition a;
    CONVERTATTACKDATA(buf, a);
    a.old_bit54 = false;  // the player targets
    a.targ_set = targ_set;
    pack_attack_data(a, buf);
    return buf;
  }
  // Takes the record from setting with target setting 0 and applies one more change. Auto uses
  // this to set old_bit54 again, which setting has just cleared.
  static std::vector<int32_t> edited(const std::string& name, void (*edit)(AttackDefinition&)) {
    std::vector<int32_t> buf = setting(name, 0);
    AttackDefinition a;
    CONVERTATTACKDATA(buf, a);
    edit(a);
    pack_attack_data(a, buf);
    return buf;
  }

  // Hero 0 chose attack and targeting runs its first tick (no keys).
  void choose(int32_t attack) {
    bat().hero_turn = 0;
    // The hero stores the attack id plus one, as 0 stands for no attack; Hit, with id 0, would
    // otherwise look like no choice. The item and spell level get values other than -1 so that
    // expect_dropped can see them cleared.
    hero().attack = attack + 1;
    hero().consume_item = 3;
    hero().spell_level = 2;
    bat().targ.mode = 1;
    tick_with({});
  }
  void tick_with(std::vector<int32_t> keys) {
    // Even a tick without keys has to refresh the key state, or the press of the tick before would
    // still count as new.
    if (keys.empty()) SETKEYS();
    else press_now(keys);
    BATTLE_TARGETTING(bat(), bslot());
  }

  std::vector<QueuedAttack> queued() {
    // The queue is a global list with unused entries in it, so only the used ones are copied out,
    // in order.
    std::vector<QueuedAttack> out;
    for (const QueuedAttack& q : battle_run.atkq)
      if (q.used) out.push_back(q);
    return out;
  }
  // The chosen attack was dropped for the command menu.
  void expect_dropped() {
    EXPECT_EQ(bat().targ.mode, 0);
    // The hero keeps the turn here, whereas a confirmed attack sets hero_turn to -1.
    EXPECT_EQ(bat().hero_turn, 0);
    EXPECT_EQ(hero().attack, 0);
    EXPECT_EQ(hero().consume_item, -1);
    EXPECT_EQ(hero().spell_level, -1);
    EXPECT_TRUE(queued().empty());
  }

  BattleState& bat() { return b->bat; }
  BattleSprites& bslot() { return b->bslot; }
  BattleSprite& hero() { return b->bslot[0]; }
  std::unique_ptr<Battle> b = std::make_unique<Battle>();
};

TEST_F(TargetingTest, ConfirmingQueuesTheAttackAndEndsTheTurn) {
  // The hero starts out ready with a filled meter, so that the zeros checked at the end show the
  // turn was really spent.
  hero().ready = -1;
  hero().ready_meter = 1000;
  choose(kHit);
  ASSERT_EQ(bat().targ.mode, 2);
  EXPECT_EQ(bat().targ.pointer, 4);
  tick_with({SC_RIGHT});
  EXPECT_EQ(bat().targ.pointer, 5);
  tick_with({SC_ENTER});
  const std::vector<QueuedAttack> q = queued();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].attack, kHit);
  EXPECT_EQ(q[0].attacker, 0);
  // Targets are packed from the front of the list and the unused places hold -1; the index is not
  // a slot number.
  EXPECT_EQ(q[0].t, (TargetList{5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(bat().hero_turn, -1);
  EXPECT_EQ(bat().targ.mode, 0);
  EXPECT_EQ(hero().attack, 0);
  EXPECT_EQ(hero().ready, 0);
  EXPECT_EQ(hero().ready_meter, 0);
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), (std::vector<int32_t>{kCursor, kAccept}));
}

TEST_F(TargetingTest, SpreadingToAllAndBack) {
  choose(kBlast);
  ASSERT_EQ(bat().targ.opt.spread, 1);
  tick_with({SC_LEFT});  // the cursor is on the leftmost enemy
  EXPECT_EQ(bat().targ.opt.spread, 2);
  // Right first leaves the spread: it goes from 2 back to 1 and the selection is emptied, but the
  // cursor stays on 4 and doesn't step to 5.
  tick_with({SC_RIGHT});
  EXPECT_EQ(bat().targ.opt.spread, 1);
  EXPECT_EQ(bat().targ.selected, TargetMask{});
  EXPECT_EQ(bat().targ.pointer, 4) << "leaving the spread doesn't move the cursor";
  // Spreading works again after having been left, and confirming then queues each selected slot
  // rather than the one under the cursor.
  tick_with({SC_LEFT});
  tick_with({SC_ENTER});
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(queued()[0].t, (TargetList{4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(TargetingTest, RouletteAndFirstMoveTheCursorThemselves) {
  choose(kWheel);
  ASSERT_EQ(bat().targ.roulette, -1);
  std::vector<int32_t> seen;
  for (int32_t t = 0; t < 20; ++t) {
    tick_with({SC_LEFT});  // arrows are ignored
    EXPECT_TRUE(bat().targ.pointer >= 4 && bat().targ.pointer <= 6) << bat().targ.pointer;
    seen.push_back(bat().targ.pointer);
  }
  // If the cursor had stood still, the first value would occur in all twenty ticks.
  EXPECT_NE(std::count(seen.begin(), seen.end(), seen[0]), 20) << "the cursor wanders";
  tick_with({SC_ENTER});
  ASSERT_EQ(queued().size(), 1u);
  // The pointer is read after the tick of the confirmation, not taken from the last value seen, so
  // a move within that tick doesn't matter.
  EXPECT_EQ(queued()[0].t[0], bat().targ.pointer) << "confirming takes where it rests";

  CLEAR_ATTACK_QUEUE();
  choose(kFirst);
  // The cursor is put on the last enemy by hand, yet 4 is queued: the first target is chosen again
  // in the tick that confirms.
  bat().targ.pointer = 6;
  tick_with({SC_ENTER});
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(queued()[0].t[0], 4);
}

TEST_F(TargetingTest, LeavingSilentlyWithoutTargetsOrWhenMuted) {
  // Class 5 covers the attacker's own side without the attacker, and this party has a single hero.
  // No target is valid, so the first tick already drops the attack.
  choose(kSelfless);
  expect_dropped();
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{});

  choose(kHush);
  ASSERT_EQ(bat().targ.mode, 2);
  // A mute stat of 0 means muted. It is set only once targeting is under way, so the check has to
  // be made during the choice too; it comes before Enter is obeyed, as nothing is queued and no
  // sound is played.
  hero().stat.cur[STAT_MUTE] = 0;
  tick_with({SC_ENTER});
  expect_dropped();
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{});
}

TEST_F(TargetingTest, CancellingDropsTheAttackAndItsItem) {
  choose(kHit);
  // Unlike the silent exits, leaving by key plays the cancel sound.
  tick_with({SC_ESC});
  expect_dropped();
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kCancel});
}

TEST_F(TargetingTest, AutomaticTargetingQueuesAtOnce) {
  // No key is pressed: the tick inside choose both targets and queues, and ends the hero's turn.
  choose(kAuto);
  EXPECT_EQ(bat().hero_turn, -1);
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(queued()[0].t[0], 4);
}

// The sprites stand in the 320x200 view, which a larger screen shows centred:
// the pointer is taken relative to the view.
TEST_F(TargetingTest, TheMouseMovesConfirmsAndCancelsInTheViewOfAnyScreen) {
  SET_GEN_BOOL("/mouse/mouse_battles", true);
  const BattleSprite& middle = bslot()[5];
  ASSERT_NE(middle.sl, nullptr);
  // Two pixels inside the corner of the middle enemy, in the coordinates of the 320x200 view.
  const int32_t mx = middle.sl->X + 2, my = middle.sl->Y + 2;
  // The hero gets a slice of a known place and size, so that the click at (255, 65) surely hits a
  // sprite that isn't a valid target.
  hero().sl = NEWSLICE(bat().sprite_layer);
  hero().sl->X = 250;
  hero().sl->Y = 60;
  hero().sl->Width = hero().sl->Height = 20;
  // The backend has to report a variable resolution before it is loaded, so that SET_RESOLUTION
  // can reach 400x300.
  fake_.supports_variable_resolution = [] { return int32_t{-1}; };
  load_fake_backend(fake_);
  io_mousebits = &uitest::fake_mousebits;
  for (const auto& [w, h] : {std::pair{320, 200}, {400, 300}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    SET_RESOLUTION(w, h);
    ASSERT_EQ(vpages[vpage]->w, w);
    // Half of the extra width and height: 0 and 0 at 320x200, 40 and 50 at 400x300. Clicks without
    // this shift would miss the sprites on the larger screen.
    const int32_t ox = (w - 320) / 2, oy = (h - 200) / 2;
    // Move, press and release each get a tick of their own, so targeting sees the pointer at rest
    // before the button goes down.
    auto click = [&](int32_t button, int32_t x, int32_t y) {
      uitest::mouse.x = x + ox;
      uitest::mouse.y = y + oy;
      tick_with({});  // the move is no drag
      uitest::mouse_down(button);
      tick_with({});
      uitest::mouse_up(button);
      tick_with({});
    };
    CLEAR_ATTACK_QUEUE();
    fakesound::calls.clear();
    choose(kHit);
    click(1, 255, 65);
    EXPECT_EQ(bat().targ.mode, 2) << "a hero is not a valid target: only the cancel sound";
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kCancel});

    fakesound::calls.clear();
    // The first click on an enemy only moves the cursor there; a second click on the target
    // already chosen confirms it.
    click(1, mx, my);
    EXPECT_EQ(bat().targ.pointer, 5);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{kCursor});
    click(1, mx, my);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].t[0], 5);

    CLEAR_ATTACK_QUEUE();
    choose(kHit);
    // Button 2 cancels, even over a valid target.
    click(2, mx, my);
    expect_dropped();
  }
  // The screen outlives this test, so its size is put back for the tests that follow.
  SET_RESOLUTION(320, 200);
}

}  // namespace
