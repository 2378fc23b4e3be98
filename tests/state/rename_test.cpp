/*
 * Runs RENAMEHERO, which edits the name of the hero in a party slot, and ADDHERO where it asks for
 * that edit. Input is prepared in advance: a list of Steps becomes key ticks through script, play
 * starts replaying them, and RENAMEHERO then reads them until the name is confirmed or cancelled.
 * The length limit comes from the hero definition written to disk, the name itself from the game
 * state. Results are judged by the return value, the name left in slot 0 and the menu sounds
 * played. Which keyboard is used depends on rename_hooks, so those tests swap the hooks.
 */
#include "state/rename.h"

#include "../ui/uitest.h"
#include "support/fakesound.h"
#include "slices/slices.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/fades.h"
#include "gamedata/masterpal.h"
#include "os/workingdir.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/roster.h"
#include "support/herolumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kAccept = 21, kCancel = 22;  // the sound slots' values
// The menu sounds played, as general-data values.
std::vector<int32_t> played() { return fakesound::FakeSoundRig::played_values(); }

// Keys go down at their tick and up at the next; text is typed at its tick.
struct Step {
  int32_t tick;
  int32_t scancode;  // 0: only text
  std::string text = "";
};
// Steps go out in the order given, without sorting, and a key pressed at tick 3 is released at
// tick 4. Steps should therefore rise by at least two ticks, or a release and the next press fall
// on the same tick. A step with text only still makes both entries, without keys.
std::vector<TwkkeysTick> script(const std::vector<Step>& steps) {
  std::vector<TwkkeysTick> ticks;
  for (const Step& s : steps) {
    TwkkeysTick down{s.tick, 55, {}, s.text};
    if (s.scancode) down.keys.push_back({static_cast<uint8_t>(s.scancode), 7});
    ticks.push_back(down);
    TwkkeysTick up{s.tick + 1, 55};
    if (s.scancode) up.keys.push_back({static_cast<uint8_t>(s.scancode), 0});
    ticks.push_back(up);
  }
  return ticks;
}

class RenameTest : public uitest::UiTest {
 protected:
  fakesound::FakeSoundRig sound_;
  void SetUp() override {
    UiTest::SetUp();
    init_slices();  // the gamepad keyboard is a slice tree
    std::filesystem::create_directories("game");
    workingdir = std::filesystem::absolute("game").string();
    CLOSE_GENERAL_RELD();
    fakesound::calls.clear();
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
  }
  // Hero 0 with this name limit (and bits word 1) in slot 0 as name.
  void hero(const std::string& name, int32_t max_name_length, int32_t bits1 = 0) {
    HeroDefinition def;
    // This differs from the names the tests put in the slot, so an edit that began from the
    // definition would show.
    def.name = "Wren";
    def.max_name_length = max_name_length;
    def.bits[1] = bits1;
    write_file_bytes("game/heroes.reld", heroes_reld_lump({{0, def}}));
    gamedata_game.gen[genHighestHero] = 0;
    GAMESTATE.party[0].id = 0;
    GAMESTATE.party[0].name = name;
  }
  static const std::string& name() { return GAMESTATE.party[0].name; }
};

TEST_F(RenameTest, KeyboardEditsTheNameWithinItsLimit) {
  struct Case {
    const char* what;
    std::string start;
    int32_t max_name_length;
    bool may_cancel;
    std::vector<Step> steps;
    std::string want;
    bool confirmed;
    std::vector<int32_t> sounds;
  };
  // Text beyond the limit is cut, not refused whole: 18 letters leave 16, and xyzw after Ann at
  // limit 5 adds just xy. For Annie at limit 3, z is refused at five letters and again at four;
  // two more backspaces leave An, and then z fits.
  const Case cases[] = {
      {"limit 0 allows 16", "", 0, true, {{1, 0, "ABCDEFGHIJKLMNOPQR"}, {3, SC_ENTER}}, "ABCDEFGHIJKLMNOP", true,
       {kAccept}},
      {"limit 5", "Ann", 5, true, {{1, 0, "xyzw"}, {3, SC_ENTER}}, "Annxy", true, {kAccept}},
      {"a longer name is kept and takes no typing until shorter than the limit",
       "Annie",
       3,
       true,
       {{1, 0, "z"}, {3, SC_BACKSPACE}, {5, 0, "z"}, {7, SC_BACKSPACE}, {9, SC_BACKSPACE}, {11, 0, "z"}, {13, SC_ENTER}},
       "Anz",
       true,
       {kAccept}},
      {"space types a space and doesn't confirm", "Ann", 0, true, {{1, SC_SPACE, " "}, {3, SC_ENTER}}, "Ann ", true,
       {kAccept}},
      {"an empty name can't be confirmed", "", 0, true, {{1, SC_ENTER}, {3, 0, "Q"}, {5, SC_ENTER}}, "Q", true,
       {kCancel, kAccept}},
      {"cancel puts back the name of entry", "Ann", 0, true, {{1, 0, "xyz"}, {3, SC_BACKSPACE}, {5, SC_ESC}}, "Ann",
       false, {kCancel}},
      {"without may_cancel, cancel only puts the name back", "Ann", 0, false,
       {{1, 0, "xyz"}, {3, SC_ESC}, {5, 0, "B"}, {7, SC_ENTER}}, "AnnB", true, {kCancel, kAccept}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakesound::calls.clear();
    hero(c.start, c.max_name_length);
    play(script(c.steps));
    EXPECT_EQ(RENAMEHERO(0, c.may_cancel), c.confirmed);
    EXPECT_EQ(name(), c.want);
    EXPECT_EQ(played(), c.sounds);
    // The replay is global, so it is ended before the next case starts its own.
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(RenameTest, PromptFieldAndNameAreDrawnOverTheHeldScreen) {
  // A limit of 5 at 8 pixels a letter gives the field its 40 pixels, although the final name has
  // only four letters.
  hero("Ann", 5);
  // Colour 5 plays the screen held behind the box. None of it may show in the compared area, which
  // lies within the box.
  CLEARPAGE(vpage, 5);
  play(script({{1, 0, "x"}, {3, SC_ENTER}}));
  EXPECT_TRUE(RENAMEHERO(0, true));
  // The last tick drew "Annx" (1, edged in E) on a field 40 pixels wide (7)
  // below the prompt (13: D), in the box (Background 9, its bottom edge 1):
  // x 132-187, y 86-115 of the 320x200 page.
  EXPECT_EQ(uitest::page_pic(vpage, 132, 86, 56, 30),
            "99999999999999999999999999999999999999999999999999999999\n"
            "99999999999999999999999999999999999999999999999999999999\n"
            "99999999999999999999999999999999999999999999999999999999\n"
            "99999999999999999999999999999999999999999999999999999999\n"
            "EEEEEEEEE99999999EEEEEEEEEEEEEEEEEEEEEEEE99999999EEEEEEE\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "DDDDDDDDDE999999EDDDDDDDDDDDDDDDDDDDDDDDDE999999EDDDDDDD\n"
            "EEEEEEEEE99999999EEEEEEEEEEEEEEEEEEEEEEEE99999999EEEEEEE\n"
            "9999999999999EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE99999999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "999999997777E11111111111111111111111111111111E7799999999\n"
            "9999999977777EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE77799999999\n"
            "99999999777777777777777777777777777777777777777799999999\n"
            "99999999999999999999999999999999999999999999999999999999\n"
            "99999999999999999999999999999999999999999999999999999999\n"
            "99999999999999999999999999999999999999999999999999999999\n"
            "99999999999999999999999999999999999999999999999999999999\n"
            "11111111111111111111111111111111111111111111111111111111");
}

TEST_F(RenameTest, FadedOutScreenFadesInForTheEntryAndOutAfterwards) {
  // Red equals the palette index, so the red of fade_color tells which palette entry was faded to.
  for (int32_t i = 0; i < 256; i++) {
    gamedata_run.gamemasterpal[i].col = 0xFF000000;
    gamedata_run.gamemasterpal[i].r = static_cast<uint8_t>(i);
  }
  hero("Ann", 0);
  // Static, so that the lambda can set it without a capture.
  static bool normal_while_typing;
  normal_while_typing = false;
  uitest::on_tick = [](int32_t tick) {
    // Tick 3 lies before the Enter at tick 4, so the sample is taken while the entry is still
    // open.
    if (tick == 3) normal_while_typing = palette_is_normal;
  };
  FADEOUT(0, 1);
  ASSERT_FALSE(palette_is_normal);
  play(script({{4, SC_ENTER}}));
  EXPECT_TRUE(RENAMEHERO(0, true));
  EXPECT_TRUE(normal_while_typing);
  EXPECT_FALSE(palette_is_normal);
  EXPECT_EQ(fade_color.r, gamedata_run.uilook[43]) << "faded out to UI colour 43";

  // On a visible screen nothing fades.
  STOP_REPLAYING_INPUT("", 0);
  FADEIN(1);
  ASSERT_TRUE(palette_is_normal);
  play(script({{2, SC_ENTER}}));
  EXPECT_TRUE(RENAMEHERO(0, true));
  EXPECT_TRUE(palette_is_normal);
}

TEST_F(RenameTest, ConsoleAndTouchKeyboardsAreUsedOnTheirPlatforms) {
  hero("Ann", 4);
  rename_hooks.running_on_console = [] { return true; };
  // The gamepad keyboard: "A" twice (the second beyond the limit), then DONE.
  play(uitest::taps({{2, SC_ENTER}, {4, SC_ENTER}, {6, SC_LEFT}, {8, SC_DOWN}, {10, SC_ENTER}}));
  EXPECT_TRUE(RENAMEHERO(0, true));
  EXPECT_EQ(name(), "AnnA");
  // Picking letters on the gamepad keyboard adds no menu sound; the single one comes from DONE.
  EXPECT_EQ(played(), std::vector<int32_t>{kAccept});
  STOP_REPLAYING_INPUT("", 0);

  static std::string asked;
  rename_hooks.running_on_console = [] { return false; };
  rename_hooks.running_on_mobile = [] { return true; };
  rename_hooks.TOUCH_VIRTUAL_KEYBOARD = [](const std::string& text, int32_t maxlen, const std::string& prompt) {
    asked = text + "/" + std::to_string(maxlen) + "/" + prompt;
    // An empty answer is the telling one: the normal keyboard refuses to confirm an empty name,
    // while this path accepts it.
    return std::string();
  };
  // Set to something other than 0, so the 0 expected below must have been written during the call.
  GAMESTATE.vgamepad.last_shown = -1;
  fakesound::calls.clear();
  // No keys are replayed here, so this path has to finish without waiting for any.
  EXPECT_TRUE(RENAMEHERO(0, true)) << "whatever the touch keyboard gives is confirmed";
  EXPECT_EQ(asked, "AnnA/4/Name the Hero");
  EXPECT_EQ(name(), "");
  EXPECT_EQ(GAMESTATE.vgamepad.last_shown, 0) << "the main loop shows the gamepad again";
  EXPECT_EQ(played(), std::vector<int32_t>{kAccept});
}

TEST_F(RenameTest, AddheroAsksARenameOnAddHeroForANameThatCantBeCancelled) {
  // Bits are numbered through 16-bit words, so a flag's place in word 1 is its number less 16.
  hero("", 0, 1 << (kHeroBitRenameOnAdd - 16));
  // The slot is emptied again, because hero() filled it and ADDHERO is to fill it here.
  GAMESTATE.party[0].id = -1;
  // The entry starts from the definition's Wren. The s makes Wrens, Esc plays the cancel sound and
  // goes back to Wren without leaving, and the last two steps confirm Wren!.
  play(script({{1, 0, "s"}, {3, SC_ESC}, {5, 0, "!"}, {7, SC_ENTER}}));
  ADDHERO(0, 0);
  EXPECT_EQ(name(), "Wren!");
  EXPECT_EQ(played(), (std::vector<int32_t>{kCancel, kAccept}));
}

}  // namespace
