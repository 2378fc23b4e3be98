/*
 * Drives the bitset editor with replayed key presses and checks the resulting bits, cursor and
 * return value. Each script is queued before the editor is called, since the call returns only
 * when the editor ends. Drawing is checked through a tick callback that samples the page while the
 * menu is open. The last test covers moving preference bits between the game's general data and a
 * plain vector, and the tables for two ready-made editors.
 */
#include "ui/bitsets.h"

#include "gamedata/gen.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uitest;

class BitsetsTest : public UiTest {};

// The shown page's pixels at the centre and left edge of the first bit row's
// circle, after the first draw (tick 1 is the SETKEYS of the state push).
std::string circle_centre_seen;
// Row 1 starts 8 pixels down, below the first row. The centre pixel comes first in the string,
// then the edge pixel.
void look_at_row1_circle(int32_t tick) {
  if (tick == 3) circle_centre_seen = page_pic(vpage, 4, 8 + 3, 1, 1) + page_pic(vpage, 1, 8 + 3, 1, 1);
}

TEST_F(BitsetsTest, KeysOnRowsAndTheFirstRow) {
  const std::vector<BitMenuItem> items = {{-1, " Heading"}, {3, "!Inverted"}, {4, "Plain"}};
  // The result is 0 after Esc, 1 for the first row and 2 when exit_on_change ends the editor on a
  // change. Cursor -1 is the first row, otherwise an index into items. In the last case Enter,
  // Enter and Space toggle three times, so bit 3 ends up set: 16 + 8.
  struct Case {
    const char* name;
    std::vector<TwkkeysTick> input;
    bool exit_on_change;
    int32_t want_result;
    int32_t want_word;  // bits start as 1 << 4
    int32_t want_cursor;
  } cases[] = {
      {"cancel at once", taps({{1, SC_ESC}}), false, 0, 1 << 4, -1},
      {"the first row", taps({{1, SC_ENTER}}), false, 1, 1 << 4, -1},
      {"left on a ! row checks it off: bit set", taps({{1, SC_DOWN}, {3, SC_LEFT}}), true, 2, 1 << 4 | 1 << 3, 1},
      {"right on a ! row clears the bit", taps({{1, SC_DOWN}, {3, SC_RIGHT}, {5, SC_ESC}}), false, 0, 1 << 4, 1},
      {"comma clears a plain bit, the heading is skipped",
       taps({{1, SC_DOWN}, {3, SC_DOWN}, {5, SC_COMMA}, {7, SC_ESC}}), false, 0, 0, 2},
      {"enter toggles, twice", taps({{1, SC_DOWN}, {3, SC_ENTER}, {5, SC_ENTER}, {7, SC_SPACE}, {9, SC_ESC}}), false,
       0, 1 << 4 | 1 << 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(c.input);
    std::vector<int32_t> bits{1 << 4};
    int32_t cursor = -1;
    EXPECT_EQ(EDITBITSET(bits, 0, items, "", cursor, c.exit_on_change), c.want_result);
    EXPECT_EQ(bits[0], c.want_word);
    EXPECT_EQ(cursor, c.want_cursor);
    // An editor that closes early can leave part of its script unplayed, which would run into the
    // next case.
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(BitsetsTest, InvertedRowWithBitClearShowsAFilledCircle) {
  on_tick = &look_at_row1_circle;
  play(taps({{3, SC_ESC}}));
  std::vector<int32_t> bits{0, 0};
  int32_t cursor = -1;
  // The second argument picks the word to edit, here bits[1]; bits[0] stays 0 in both runs.
  EDITBITSET(bits, 1, std::vector<BitMenuItem>{{0, "!Inverted"}}, "", cursor);
  EXPECT_EQ(circle_centre_seen, "32");  // filled in UI colour 3, outlined in 2

  // The callback looks only at tick 3, so the count must restart for the second run to be sampled.
  ticks_seen = 0;
  circle_centre_seen.clear();
  play(taps({{3, SC_ESC}}));
  bits = {0, 1};
  EDITBITSET(bits, 1, std::vector<BitMenuItem>{{0, "!Inverted"}}, "", cursor);
  EXPECT_EQ(circle_centre_seen, ".2");  // background inside
}

TEST_F(BitsetsTest, HiddenRowsAndTheCaptionArrayForm) {
  const std::vector<BitMenuItem> items = {{3, "##Secret"}, {4, "Plain"}};
  for (bool show_hidden : {false, true}) {
    SCOPED_TRACE(show_hidden);
    play(taps({{1, SC_DOWN}, {3, SC_ENTER}}));
    std::vector<int32_t> bits{0};
    int32_t cursor = -1;
    EXPECT_EQ(EDITBITSET(bits, 0, items, "", cursor, true, "", "Back", false, show_hidden), 2);
    // The same keys land on different rows: Down reaches "Plain" while the hidden row is left out,
    // and "##Secret" once it is shown.
    EXPECT_EQ(bits[0], show_hidden ? 1 << 3 : 1 << 4);
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
  // Bits with empty captions have no row: the first Down lands on bit 17.
  std::vector<std::string> captions(20);
  captions[17] = "Seventeen";
  play(taps({{1, SC_DOWN}, {3, SC_ENTER}}));
  std::vector<int32_t> bits{0, 0};
  int32_t cursor = -1;
  EXPECT_EQ(EDITBITSET(bits, 0, captions, "", cursor, true), 2);
  // Words hold 16 bits, so bit 17 is bit 1 of the second word.
  EXPECT_EQ(bits[1], 1 << 1);
}

TEST_F(BitsetsTest, PreferenceBitsGatherScatterAndTheEditorTables) {
  gamedata_game.gen[101] = 1;
  gamedata_game.gen[178] = 2;
  gamedata_game.gen[225] = -32768;
  std::vector<int32_t> bits;
  GATHER_GEN_BITS(bits);
  // Entry 0 comes from gen[101], entries 1 and 2 from gen[177] and gen[178], and the last from
  // gen[225]. The negative value has to keep its sign on the way.
  EXPECT_EQ(bits, (std::vector<int32_t>{1, 0, 2, 0, 0, 0, -32768}));
  bits[1] = 7;
  SCATTER_GEN_BITS(bits);
  EXPECT_EQ(gamedata_game.gen[177], 7);

  EXPECT_EQ(backcompat_bitset_captions()[50], "");
  gamedata_game.gen[genBattleMode] = 1;
  // The caption depends on the battle mode when the function is called, so the list must be
  // fetched again after the mode changes.
  EXPECT_EQ(backcompat_bitset_captions()[50], "!Non-turn attack delays can also cause turn delays");
  EXPECT_EQ(general_bitset_items().size(), 33u);

  // Hero swapping (bit 5) is row 17 of the general editor.
  play(taps({{1, SC_END}, {3, SC_PAGE_UP}, {5, SC_ESC}}));
  EDIT_GENERAL_BITSETS();
  play(taps({{1, SC_ESC}}));
  EDIT_BACKCOMPAT_BITSETS();
  EXPECT_EQ(gamedata_game.gen[177], 7);  // nothing changed by moving about
}

}  // namespace
