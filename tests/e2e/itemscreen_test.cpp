// The item screen end to end. On the demo game: a new game, Esc for the main
// menu, Items for the item screen, the cursor moved along the buttons, then
// Esc back to the menu and Esc to play. On the item game: the sort and a
// swap, the Thorn and a Potion used on Wren through the target picker (each
// repeat cancelled), and the Letter, which closes the screen and shows its
// box. Checkpoints compared with goldens.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/demogame.h"
#include "support/golden.h"
#include "support/itemgame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::tap;

namespace fs = std::filesystem;

constexpr int32_t kRunTicks = 92;

class ItemScreenRunTest : public e2e::TarnwickRunTest {};

TEST_F(ItemScreenRunTest, TheMainMenusItemsOpenTheItemScreen) {
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(write_demo_game(game.string()), "");
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < kRunTicks; ++t) ticks.push_back({t, 55});
  ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};  // a new game
  ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  tap(ticks, 34, SC_SPACE);  // the opening box goes
  tap(ticks, 40, SC_ESC);    // the main menu
  tap(ticks, 43, SC_ENTER);  // Items
  tap(ticks, 56, SC_RIGHT);  // the sort button
  tap(ticks, 66, SC_ESC);    // back to the menu
  tap(ticks, 76, SC_ESC);    // back to play
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));

  const e2e::RunResult result =
      run({"-autotest", "-autosnap", "10", "-replayinput", "keys.twkkeys", game.string()},
          [&] { return replay_ended(); });
  const std::string text = log();
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_EQ(text.find("(BUG)"), std::string::npos) << text;
  EXPECT_EQ(text.find("the item screen"), std::string::npos) << text;

  std::vector<std::string> checkpoints;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("checkpoint")) checkpoints.push_back(entry.path().filename());
  std::sort(checkpoints.begin(), checkpoints.end());
  // 4: the item screen, cursor on DONE; 5: on AUTOSORT; 6: the menu again; 8: play again.
  ASSERT_GE(checkpoints.size(), 9u);
  for (size_t i : {4u, 5u, 6u, 8u})
    golden::expect_matches_golden(golden::read_picture(folder_ / checkpoints[i]), (folder_ / checkpoints[i]).string(),
                                  TW_GOLDEN_DIR, TW_E2E_ACTUAL_DIR, "itemscreen_checkpoint" + std::to_string(i) + ".png");
}

// The item game's run: a tap at each tick. A text box takes a use key only
// once its lines are all shown, some ticks after it appears.
constexpr std::pair<int32_t, uint8_t> kItemGameTaps[] = {
    {34, SC_SPACE},  {46, SC_SPACE},  {58, SC_SPACE},  {70, SC_SPACE},  // the chain: Thorn, Potions, Letter
    {80, SC_ESC},    {84, SC_ENTER},                                    // the main menu, Items
    {94, SC_RIGHT},  {99, SC_ENTER},                                    // the sort button, the sort
    {104, SC_DOWN},  {109, SC_ENTER}, {114, SC_LEFT},  {119, SC_ENTER}, // pick a plank, swap it leftwards
    {124, SC_RIGHT}, {129, SC_RIGHT}, {134, SC_ENTER}, {139, SC_ENTER}, // the Thorn picked and used
    {144, SC_ENTER}, {149, SC_ESC},                                     // on Wren; the repeat cancelled
    {154, SC_LEFT},  {159, SC_LEFT},  {164, SC_ENTER}, {169, SC_ENTER}, // a Potion picked and used
    {174, SC_ENTER}, {179, SC_ESC},                                     // on Wren; the repeat cancelled
    {184, SC_RIGHT}, {189, SC_ENTER}, {194, SC_ENTER},                  // the Letter picked and used
    {206, SC_SPACE},                                                    // its box goes
};
constexpr int32_t kItemGameTicks = 216;

// Checkpoints of the run (one a tick on the item screen; the picker's ticks
// give fewer) and what each shows.
constexpr std::pair<int32_t, const char*> kItemGameGoldens[] = {
    {87, "itemgame_opened"},         // the cursor on DONE; Thorn, Potion x2, Letter
    {92, "itemgame_sortbutton"},     // on AUTOSORT, the list as it was
    {97, "itemgame_sorted"},         // Letter, Potion x2, Thorn
    {108, "itemgame_picked"},        // the Potions picked up, the cursor on the Letter
    {118, "itemgame_swapped"},       // Potion x2, Letter (the cursor), Thorn
    {136, "itemgame_thornpicker"},   // the picker for the Thorn: Wren 50/50 HP
    {139, "itemgame_thornagain"},    // pricked to 25/50; the picker again
    {162, "itemgame_potionpicker"},  // the picker for a Potion: 25/50
    {165, "itemgame_potionagain"},   // restored to 50/50, one Potion left; the picker again
    {169, "itemgame_onepotion"},     // the repeat cancelled: Potion x1 on the screen
    {184, "itemgame_letterbox"},     // the screen closed by the Letter, its box shown
    {200, "itemgame_play"},          // the box gone, play goes on
};

TEST_F(ItemScreenRunTest, SortSwapPickerUsesAndATextBoxItem) {
  std::vector<e2e::Hold> holds;
  for (const auto& [tick, scancode] : kItemGameTaps) holds.push_back({scancode, tick, tick});
  const std::string text = play(item_game(), e2e::new_game_recording(kItemGameTicks, holds), 1);
  EXPECT_EQ(e2e::lines_with(text, "the item screen"), std::vector<std::string>{});
  for (const auto& [n, golden] : kItemGameGoldens) {
    SCOPED_TRACE(golden);
    expect_golden(n, std::string(golden) + ".png");
  }
}

}  // namespace
