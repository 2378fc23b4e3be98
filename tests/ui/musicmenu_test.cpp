/*
 * Drives the modal MODPLUG settings menu with recorded key taps, then checks the settings and row
 * text that the menu object holds afterwards.
 */
#include "ui/musicmenu.h"

#include "backends/music_sdl.h"
#include "uitest.h"

#include <gtest/gtest.h>

namespace {

using namespace uitest;

class MusicMenuTest : public UiTest {};

TEST_F(MusicMenuTest, RowsAreEditedWithTheGrabbersUntilCancelled) {
  MODPLUGSETTINGSMENU menu;
  menu.settings.mBassAmount = 100;
  // Noise reduction toggled, reverb stepped up twice and then typed, megabass
  // stepped past 100 (wrapping to 0 clears its flag).
  play(taps({{2, SC_DOWN},
             {4, SC_SPACE},
             {6, SC_DOWN},
             {8, SC_RIGHT},
             {10, SC_RIGHT},
             {12, SC_5},
             {14, SC_DOWN},
             {16, SC_DOWN},
             {18, SC_RIGHT},
             {20, SC_ESC}}));
  RUN_MODPLUG_SETTINGS_MENU(menu);
  // Two steps right leave 2, and the typed 5 joins it as a further digit: 25.
  EXPECT_EQ(menu.settings.mReverbDepth, 25);
  EXPECT_EQ(menu.settings.mBassAmount, 0);
  EXPECT_EQ(menu.settings.mFlags, MODPLUG_ENABLE_NOISE_REDUCTION | MODPLUG_ENABLE_REVERB);
  EXPECT_EQ(menu.rows[2], "Reverb: 25%");
}

TEST_F(MusicMenuTest, PreviousMenuRowCloses) {
  MODPLUGSETTINGSMENU menu;
  play(taps({{2, SC_RIGHT}, {4, SC_ENTER}}));
  RUN_MODPLUG_SETTINGS_MENU(menu);
  EXPECT_EQ(menu.settings.mFlags, 0);
  // Enter goes down at tick 4, so a menu that ignored it would run past 6.
  EXPECT_LE(ticks_seen, 6);
}

}  // namespace
