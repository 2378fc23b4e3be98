#include "state/partypicker.h"

#include "../ui/uitest.h"
#include "support/fakesound.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "state/controls.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/playtimer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using uitest::mouse;

constexpr int32_t kAccept = 21, kCancel = 22, kCursor = 23;  // the sound slots' values
// The menu sounds played, as general-data values.
std::vector<int32_t> played() { return fakesound::FakeSoundRig::played_values(); }
// (direction, frame) asked of each walkabout container.
std::map<Slice*, std::set<std::pair<int32_t, int32_t>>> frames;

// Pointer positions and the left or right button by loop tick (the picker
// reads the keys once before its first tick, so loop tick k is SETKEYS call k + 1).
struct MouseStep {
  int32_t x, y;
  int32_t buttons;  // held after this tick's move
};
std::map<int32_t, MouseStep> mouse_plan;
void mouse_tick(int32_t setkeys_count) {
  auto it = mouse_plan.find(setkeys_count);
  if (it == mouse_plan.end()) return;
  mouse.x = it->second.x;
  mouse.y = it->second.y;
  uitest::mouse_up(3);
  if (it->second.buttons) uitest::mouse_down(it->second.buttons);
}

// A 320x200 view's point, on the screen.
struct Point {
  int32_t x, y;
};

// Every slot empty, the party's walkabout slices deleted with them.
void empty_party() {
  for (HeroState& hero : GAMESTATE.party) DELETESLICE(hero.walkabout_slice);
  reset_gamestate();
}

class PartyPickerTest : public uitest::UiTest {
 protected:
  fakesound::FakeSoundRig sound_;
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    std::filesystem::create_directories("game");
    workingdir = std::filesystem::absolute("game").string();
    CLOSE_GENERAL_RELD();
    fakesound::calls.clear();
    frames.clear();
    mouse_plan.clear();
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    control_hooks.SET_WALKABOUT_FRAME = [](Slice* container, int32_t direction, int32_t frame) {
      frames[container].insert({direction, frame});
    };
    uitest::on_tick = &mouse_tick;
  }
  // A hero in each slot given, whose walkabout sprite is a 20x20 block of
  // colour 20 + slot.
  static void heroes(std::initializer_list<int32_t> slots) {
    for (int32_t s : slots) {
      HeroState& hero = GAMESTATE.party[s];
      hero.id = s;
      hero.walkabout_slice = NEWSLICEOFTYPE(slContainer, nullptr);
      Slice* sprite = NEWRECTANGLESLICE(hero.walkabout_slice);
      sprite->Lookup = SL_WALKABOUT_SPRITE;
      sprite->Width = sprite->Height = 20;
      CHANGERECTANGLESLICE(sprite, -2, 20 + s, 20 + s, -2);
    }
  }
  int32_t pick(const std::vector<uitest::Tap>& keys, bool quick = false, int32_t last_tick = 30) {
    std::vector<TwkkeysTick> ticks = uitest::taps(keys);
    ticks.push_back({last_tick, 55});
    uitest::ticks_seen = 0;
    play(ticks);
    const int32_t slot = ONWHO("Who?", quick);
    STOP_REPLAYING_INPUT("", 0);
    return slot;
  }
};

TEST_F(PartyPickerTest, QuickWithOneActiveHeroAnswersAtOnce) {
  heroes({2, 7});
  CLEARPAGE(vpage, 5);
  EXPECT_EQ(pick({}, true), 2);
  EXPECT_EQ(uitest::ticks_seen, 1) << "the keys are read once";
  EXPECT_EQ(played(), std::vector<int32_t>{});
  EXPECT_EQ(uitest::page_pic(vpage, 150, 95, 1, 1), "5") << "nothing drawn";

  empty_party();
  EXPECT_EQ(pick({}, true), -1) << "no active hero";

  heroes({0, 3});
  EXPECT_EQ(pick({{2, SC_ENTER}}, true), 0) << "two heroes: the box is shown";
  EXPECT_EQ(played(), std::vector<int32_t>{kAccept});
}

TEST_F(PartyPickerTest, KeysMoveOverOccupiedSlotsWrappingAndChooseOrCancel) {
  heroes({0, 2, 3, 9});
  struct Case {
    const char* what;
    std::vector<uitest::Tap> keys;
    int32_t want;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {"use on the leader", {{2, SC_ENTER}}, 0, {kAccept}},
      {"right skips the empty slot", {{2, SC_RIGHT}, {4, SC_ENTER}}, 2, {kAccept, kCursor}},
      {"right wraps", {{2, SC_RIGHT}, {4, SC_RIGHT}, {6, SC_RIGHT}, {8, SC_SPACE}}, 0,
       {kAccept, kCursor, kCursor, kCursor}},
      {"left wraps to the last", {{2, SC_LEFT}, {4, SC_ENTER}}, 3, {kAccept, kCursor}},
      {"cancel on a hero", {{2, SC_RIGHT}, {4, SC_ESC}}, -1, {kAccept, kCursor, kCancel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakesound::calls.clear();
    EXPECT_EQ(pick(c.keys), c.want);
    EXPECT_EQ(played(), c.sounds);
  }

  // No active hero: the cursor stays at -1.
  empty_party();
  heroes({5});
  EXPECT_EQ(pick({{2, SC_LEFT}, {4, SC_RIGHT}, {6, SC_ENTER}}), -1);
}

TEST_F(PartyPickerTest, MouseChoosesMovesOrCancelsInTheViewsCoordinates) {
  heroes({0, 2, 3});
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  struct Case {
    const char* what;
    std::map<int32_t, MouseStep> plan;  // in view coordinates
    std::vector<uitest::Tap> keys;
    int32_t want;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {"a click on a hero chooses it", {{3, {165, 105, 1}}, {4, {165, 105, 0}}}, {}, 2,
       {kAccept, kCursor}},
      {"a press elsewhere and a release over a hero only moves the cursor",
       {{3, {100, 80, 1}}, {4, {190, 120, 0}}}, {{8, SC_ENTER}}, 3,
       {kAccept, kCursor}},
      {"an empty slot only plays the cancel sound", {{3, {135, 105, 1}}, {4, {135, 105, 0}}}, {{7, SC_ENTER}}, 0,
       {kAccept, kCancel}},
      {"a click outside the box cancels", {{3, {20, 20, 1}}, {4, {20, 20, 0}}}, {}, -1, {kAccept, kCancel}},
      {"a click inside the box but on no slot doesn't", {{3, {92, 76, 1}}, {4, {92, 76, 0}}}, {{7, SC_ENTER}}, 0,
       {kAccept}},
      {"a right click anywhere cancels", {{3, {165, 105, 2}}, {4, {165, 105, 0}}}, {}, -1, {kAccept, kCancel}},
  };
  fake_.supports_variable_resolution = [] { return int32_t{-1}; };
  load_fake_backend(fake_);
  io_mousebits = &uitest::fake_mousebits;
  for (const auto& [w, h] : {std::pair{320, 200}, {400, 300}}) {
    SET_RESOLUTION(w, h);
    ASSERT_EQ(vpages[vpage]->w, w);
    const Point offset{(w - 320) / 2, (h - 200) / 2};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " on " << w << "x" << h);
      fakesound::calls.clear();
      mouse = uitest::FakeMouse{};
      mouse_plan.clear();
      for (const auto& [tick, step] : c.plan)
        mouse_plan[tick] = {step.x + offset.x, step.y + offset.y, step.buttons};
      EXPECT_EQ(pick(c.keys), c.want);
      EXPECT_EQ(played(), c.sounds);
    }
  }
  SET_RESOLUTION(320, 200);

  SET_GEN_BOOL("/mouse/mouse_menus", false);
  mouse_plan = {{3, {165, 105, 1}}, {4, {165, 105, 0}}};
  EXPECT_EQ(pick({{7, SC_ENTER}}), 0) << "the mouse is off";
}

TEST_F(PartyPickerTest, BoxShowsTheHeroesTheBlinkingArrowAndTheCursorHeroWalking) {
  heroes({0, 1, 3});
  CLEARPAGE(vpage, 5);
  // The rig's font of solid blocks, with the arrow (character 25) solid too.
  std::vector<int32_t> font(kFontArrayLength, 0);
  for (int c = 25; c < 127; c = c == 25 ? 33 : c + 1)
    for (int k = 0; k < 4; k++) font[4 * c + k] = 0xFFFF;
  SETFONT(font);
  static std::vector<std::string> arrows;
  arrows.clear();
  uitest::on_tick = [](int32_t n) {
    // What loop tick n - 1 drew: the arrow's middle over slot 1.
    if (n >= 2) arrows.push_back(uitest::page_pic(vpage, 139, 93, 1, 1));
  };
  EXPECT_EQ(pick({{2, SC_RIGHT}, {9, SC_ENTER}}, false, 12), 1);
  // Blink: UI colours 3 and 4 in turn while the cursor is on slot 1.
  // Sample 0 is the held screen; tick 0's arrow is over slot 0; the closing
  // read sees the last tick again.
  EXPECT_EQ(arrows, (std::vector<std::string>{"5", "9", "3", "4", "3", "4", "3", "4", "3", "3"}));
  // Only the cursor's hero walks; all face down.
  const std::set<std::pair<int32_t, int32_t>> standing = {{2, 0}};
  EXPECT_EQ(frames[GAMESTATE.party[0].walkabout_slice], standing);
  EXPECT_EQ(frames[GAMESTATE.party[3].walkabout_slice], standing);
  EXPECT_EQ(frames[GAMESTATE.party[1].walkabout_slice], (std::set<std::pair<int32_t, int32_t>>{{2, 0}, {2, 1}}));

  // Every fourth pixel of x 86-233, y 70-131: the box (Background 9 inside
  // an edge of 1) on the held screen (5), the caption (13: D), the arrow over
  // slot 1 (3, edged in E) and the sprites of slots 0, 1 and 3 (K, L, N).
  std::string pic;
  for (int32_t y = 70; y < 132; y += 4) {
    for (int32_t x = 86; x < 234; x += 4) pic += uitest::page_pic(vpage, x, y, 1, 1);
    pic += '\n';
  }
  EXPECT_EQ(pic,
            "5555555555555555555555555555555555555\n"
            "5111111111111111111111111111111111115\n"
            "5199999999999999999999999999999999995\n"
            "519999999999999DDDDDDDD99999999999995\n"
            "519999999999999DDDDDDDD99999999999995\n"
            "5199999999999EE9999999999999999999995\n"
            "5199999999999339999999999999999999995\n"
            "5199999999999339999999999999999999995\n"
            "5199KKKKK99LLLLL9999999999NNNNN999995\n"
            "5199KKKKK99LLLLL9999999999NNNNN999995\n"
            "5199KKKKK99LLLLL9999999999NNNNN999995\n"
            "5199KKKKK99LLLLL9999999999NNNNN999995\n"
            "5199KKKKK99LLLLL9999999999NNNNN999995\n"
            "5199999999999999999999999999999999995\n"
            "5555555555555555555555555555555555555\n"
            "5555555555555555555555555555555555555\n");
}

}  // namespace
