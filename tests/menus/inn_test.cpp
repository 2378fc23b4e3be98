#include "menus/inn.h"

#include "menus/shoptest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace shoptest;

class InnTest : public ShopTest {
 protected:
  // USEINN over a copy of the page under the recorded keys.
  bool stay(int32_t price, const std::vector<uitest::Tap>& taps) {
    keys(taps);
    const int32_t background = DUPLICATEPAGE(vpage);
    const bool paid = USEINN(price, background);
    FREEPAGE(background);
    stop_keys();
    return paid;
  }
};

TEST_F(InnTest, PaysWhenTheMoneyIsThereAndOtherwiseStaysUntilCancelled) {
  hero(0, "Ann", 3, 40);
  struct Case {
    const char* what;
    int32_t gold, price;
    std::vector<uitest::Tap> taps;
    bool paid;
    int32_t gold_after;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {"money equal to the price", 25, 25, {{2, SC_ENTER}}, true, 0, {kAccept, kAccept}},
      {"one below: Pay refuses and stays, Cancel leaves", 24, 25, {{2, SC_ENTER}, {4, SC_DOWN}, {6, SC_ENTER}},
       false, 24, {kAccept, kCancel, kCursor, kCancel}},
      {"a price of 0 is always paid", 0, 0, {{2, SC_SPACE}}, true, 0, {kAccept, kAccept}},
      {"right toggles to Cancel", 50, 25, {{2, SC_RIGHT}, {4, SC_ENTER}}, false, 50, {kAccept, kCursor, kCancel}},
      {"left twice toggles back to Pay", 50, 25, {{2, SC_LEFT}, {4, SC_LEFT}, {6, SC_ENTER}}, true, 25,
       {kAccept, kCursor, kCursor, kAccept}},
      {"up wraps to Cancel", 50, 25, {{2, SC_UP}, {4, SC_ENTER}}, false, 50, {kAccept, kCursor, kCancel}},
      {"the cancel key", 50, 25, {{2, SC_ESC}}, false, 50, {kAccept, kCancel}},
      // A negative price (the signed words of the data hold one) adds money,
      // kept within the cap instead of wrapping.
      {"a negative price stops at the cap", 1999999990, -32768, {{2, SC_ENTER}}, true, 2000000000,
       {kAccept, kAccept}},
      {"money above the cap with a negative price doesn't wrap", 2147480000, -32768, {{2, SC_ENTER}}, true,
       2000000000, {kAccept, kAccept}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakesound::calls.clear();
    state_play.gold = c.gold;
    EXPECT_EQ(stay(c.price, c.taps), c.paid);
    EXPECT_EQ(state_play.gold, c.gold_after);
    EXPECT_EQ(played(), c.sounds);
    EXPECT_EQ(GAMESTATE.party[0].cur[0], 3) << "restoring the party is the caller's";
  }
}

TEST_F(InnTest, DrawsThePartyTheCostsAndTheFlashingChoice) {
  // Heroes in slots 0 and 2 only: two rows in a box 24 high.
  hero(0, "Ann", 7, 40);
  hero(2, "Bo", 12, 99);
  state_play.gold = 30;
  CLEARPAGE(vpage, 5);
  static std::vector<std::string> pics;
  pics.clear();
  uitest::on_tick = [](int32_t n) {
    // What loop tick n - 3 drew, every fourth pixel of x 0-219 and every second of y 1-31, and
    // the middle of both choices' rows.
    if (n < 3 || n > 5) return;
    std::string pic;
    for (int32_t y = 1; y < 32; y += 2) {
      for (int32_t x = 0; x < 220; x += 4) pic += uitest::page_pic(vpage, x, y, 1, 1);
      pic += '\n';
    }
    pic += uitest::page_pic(vpage, 160, 97, 1, 1) + uitest::page_pic(vpage, 160, 105, 1, 1);
    pics.push_back(pic);
  };
  keys({{5, SC_ESC}}, 8);
  EXPECT_FALSE(USEINN(25, DUPLICATEPAGE(vpage)));
  stop_keys();
  ASSERT_EQ(pics.size(), 3u);
  // Box style 0 (Background 9 edged in 1) from y 3 (its bottom edge at 26,
  // y 27 the held screen 5 again) and x 0 to 217; names in Text (D, edged in
  // E) end at x 127, "current/max" HP from x 136. Then the middle of Pay and
  // of Cancel: the cursor's choice in Selected (3) and Selected (Flash) (4)
  // by turns, the other in Menu item (1).
  EXPECT_EQ(pics[0],
            "5555555555555555555555555555555555555555555555555555555\n"
            "1111111111111111111111111111111111111111111111111111111\n"
            "19999999999999999999999999EEEEEE999EEEEEEEE999999999999\n"
            "19999999999999999999999999DDDDDDE9EDDDDDDDD999999999999\n"
            "19999999999999999999999999DDDDDDE9EDDDDDDDD999999999999\n"
            "19999999999999999999999999DDDDDDE9EDDDDDDDD999999999999\n"
            "19999999999999999999999999DDDDDDE9EDDDDDDDD999999999999\n"
            "1999999999999999999999999999EEEE999EEEEEEEEEE9999999999\n"
            "1999999999999999999999999999DDDDE9EDDDDDDDDDD9999999999\n"
            "1999999999999999999999999999DDDDE9EDDDDDDDDDD9999999999\n"
            "1999999999999999999999999999DDDDE9EDDDDDDDDDD9999999999\n"
            "1999999999999999999999999999DDDDE9EDDDDDDDDDD9999999999\n"
            "1999999999999999999999999999999999999999999999999999999\n"
            "5555555555555555555555555555555555555555555555555555555\n"
            "5555555555555555555555555555555555555555555555555555555\n"
            "5555555555555555555555555555555555555555555555555555555\n"
            "41");
  EXPECT_EQ(pics[1].substr(pics[1].size() - 2), "31");
  EXPECT_EQ(pics[2].substr(pics[2].size() - 2), "41");
}

TEST_F(InnTest, MouseChoosesInsideThePromptAndCancelsOutsideIt) {
  hero(0, "Ann", 3, 40);
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  struct Case {
    const char* what;
    std::map<int32_t, MouseStep> plan;  // in view coordinates
    std::vector<uitest::Tap> taps;
    bool paid;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {"a click on Pay pays", {{3, {160, 96, 1}}, {4, {160, 96, 0}}}, {}, true, {kAccept, kAccept}},
      {"a click on Cancel declines", {{3, {135, 103, 1}}, {4, {135, 103, 0}}}, {}, false, {kAccept, kCancel}},
      {"holding over Cancel only moves the cursor", {{3, {185, 104, 1}}}, {{7, SC_ENTER}}, false,
       {kAccept, kCancel}},
      {"a click in the prompt off the choices does nothing", {{3, {70, 65, 1}}, {4, {70, 65, 0}}},
       {{7, SC_ENTER}}, true, {kAccept, kAccept}},
      {"a right click in the prompt cancels", {{3, {160, 96, 2}}, {4, {160, 96, 0}}}, {}, false,
       {kAccept, kCancel}},
      {"a left click outside cancels", {{3, {20, 20, 1}}, {4, {20, 20, 0}}}, {}, false, {kAccept, kCancel}},
      {"a left drag of 10 pixels outside doesn't",
       {{3, {20, 20, 1}}, {4, {26, 20, 1}}, {5, {32, 20, 1}}, {6, {38, 20, 1}}, {7, {38, 20, 0}}}, {{10, SC_ENTER}},
       true,
       {kAccept, kAccept}},
  };
  for (const auto& [w, h] : {std::pair{320, 200}, {640, 400}}) {
    use_resolution(w, h);
    ASSERT_EQ(vpages[vpage]->w, w);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " on " << w << "x" << h);
      fakesound::calls.clear();
      uitest::mouse = uitest::FakeMouse{};
      mouse_plan = c.plan;
      state_play.gold = 100;
      EXPECT_EQ(stay(10, c.taps), c.paid);
      EXPECT_EQ(played(), c.sounds);
    }
  }

  SET_GEN_BOOL("/mouse/mouse_menus", false);
  mouse_plan = {{3, {135, 103, 1}}, {4, {135, 103, 0}}};
  EXPECT_TRUE(stay(10, {{7, SC_ENTER}})) << "the mouse is off";
}

}  // namespace
