#include "game/debugdisplays.h"

#include "../ui/uitest.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/plotstr.h"
#include "state/textboxstate.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// The text without its markup codes.
std::string plain(const std::string& text) { return std::regex_replace(text, std::regex(R"(\$\{[^}]*\})"), ""); }

using DebugDisplaysTest = uitest::UiTest;

TEST_F(DebugDisplaysTest, PlotStringsDrawOnlyWhenShownInTheirColours) {
  RESET_PLOTSTRINGS();
  state_play.plotstr[0] = PlotString{.str = "A", .x = 10, .y = 20, .col = -1, .bgcol = 0, .bits = 3};  // plain font
  state_play.plotstr[1] = PlotString{.str = "B", .x = 40, .y = 20, .col = 7, .bgcol = 0, .bits = 2};   // hidden
  state_play.plotstr[2] = PlotString{.str = "C", .x = 70, .y = 20, .col = 8, .bgcol = 0, .bits = 3};
  CLEARPAGE(0, 0);
  SHOWPLOTSTRINGS(0);
  // The test font's glyphs are solid 8x8 blocks.
  EXPECT_EQ(uitest::page_pic(0, 9, 20, 10, 1), ".DDDDDDDD.");  // UI colour 13, the Text role
  EXPECT_EQ(uitest::page_pic(0, 38, 18, 12, 1), "............");  // hidden
  EXPECT_EQ(uitest::page_pic(0, 42, 24, 4, 1), "....");
  EXPECT_EQ(uitest::page_pic(0, 73, 24, 2, 1), "88");  // edged font
}

// Labels: at most four characters of the definition number, then at most
// three of slot + 1, 7 pixels apart; a disabled NPC in the Selected-disabled colour.
TEST_F(DebugDisplaysTest, NpcLabelsAreCutToTheirWidth) {
  state_game.mapsize = {16, 10};
  state_game.gmap.assign(40, 0);
  state_play.npc[299].id = 12346;  // definition 12345
  state_play.npc[100].id = -2;     // disabled
  state_play.npc[100].x = 100;
  CLEARPAGE(0, 0);
  NPC_DEBUG_DISPLAY(0, false);
  const std::string first = uitest::page_pic(0, 0, 7, 40, 1);
  // 4 glyphs from x 0, 7 apart, 8 wide and an edge: the last lit pixel is 30 (a fifth would reach 37).
  EXPECT_EQ(first.find_last_not_of('.'), 30u) << first;
  const std::string second = uitest::page_pic(0, 0, 15, 40, 1);
  EXPECT_EQ(second.find_last_not_of('.'), 23u) << second;  // "300"
  EXPECT_EQ(uitest::page_pic(0, 103, 7, 1, 1), "5");  // "1", Selected disabled
}

TEST_F(DebugDisplaysTest, BoxConditions) {
  EXPECT_EQ(BOX_COND_INFO(0, "Battle"), "");
  EXPECT_EQ(BOX_COND_INFO(1, "Battle"), "");
  EXPECT_EQ(BOX_COND_INFO(-1, "Door"), "[Door] ");
  EXPECT_EQ(BOX_COND_INFO(12, "Money"), "[Money:tag12 ON] ");
  EXPECT_EQ(BOX_COND_INFO(-12, "Item"), "[Item:tag12 OFF] ");
}

TEST_F(DebugDisplaysTest, TextBoxPanelText) {
  RESET_TEXT_BOX_DISPLAY();
  state_play.text_box_display.box_id = 4;
  EXPECT_EQ(textbox_debug_text(320), "Text box 4");
  state_play.npc[2].id = 6;
  state_play.text_box_display.speaker_npc = 2;
  state_play.text_box_display.definition.fight_cond = -1;
  state_play.text_box_display.definition.savegame_cond = -7;
  state_play.text_box_display.definition.door_cond = 1;  // never
  state_play.text_box_display.definition.resume_music = true;
  EXPECT_EQ(textbox_debug_text(320),
            "Text box 4\nSpeaker: NPC ref -3 (ID 6)\nActions afterwards:\n[Battle] [Game saving:tag7 OFF] "
            "[Restore music] ");
}

TEST_F(DebugDisplaysTest, NpcDescriptionsCountCopiesAndMarkDisabledNpcs) {
  state_game.npool[0].assign(3, NpcDefinition{});
  state_game.npool[0][2].picture = 5;
  state_game.npool[0][2].tag1 = -30;
  for (int32_t slot : {4, 9, 20}) state_play.npc[static_cast<size_t>(slot)].id = 3;
  state_play.npc[20].x = 45;
  state_play.npc[20].y = 61;
  state_play.npc[20].dir = 3;
  state_play.npc[20].movement_override.mode = 2;
  state_play.npc[20].movement_override.dest = {7, 8};
  state_play.npc[20].suspend_use = true;
  EXPECT_EQ(plain(DESCRIBE_NPCINST(20)),
            "Local ID 2 copy 2 npcref -21\n"
            "NPC Type: Pic 5 Pal -1 Speed 4 MOVETYPE: Stand Still, ACTIVATION: Use, FACE: Change Direction, PUSH: Off "
            "APPEAR: tag 30=OFF\n"
            "NPC Inst: At 45,61 Z 0 tile 2,3 dir W\n"
            "Extra 0:0 1:0 2:0\n"
            "AI: YES Usable: NO Walls: YES Obstruction: YES\n"
            "XYgo: 0,0 Pathing: to 7,8\n"
            "Cooldown: 0 Stillticks: 0, Stops after: 0");
  state_play.npc[9].id = -3;
  state_play.npc[9].pool = 1;
  const std::string disabled = plain(DESCRIBE_NPCINST(9));
  EXPECT_EQ(disabled.substr(0, disabled.find('\n')), "Global ID 2 (DISABLED) npcref -10");
  EXPECT_NE(plain(DESCRIBE_NPCINST(20)).find(" copy 1 "), std::string::npos);  // slot 9 no longer counts
}

}  // namespace
