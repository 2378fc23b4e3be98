// The item screen end to end on the demo game: a new game, Esc for the main
// menu, Items for the item screen, the cursor moved along the buttons, then
// Esc back to the menu and Esc to play; checkpoints compared with goldens.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/demogame.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRunTicks = 92;

class ItemScreenRunTest : public e2e::TarnwickRunTest {};

void tap(std::vector<TwkkeysTick>& ticks, int32_t t, uint8_t scancode) {
  ticks[t].keys.push_back({scancode, 7});
  ticks[t + 1].keys.push_back({scancode, 0});
}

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

}  // namespace
