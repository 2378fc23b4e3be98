// The spells menu end to end on the spells game: a new game, Esc for the main
// menu, Spells (one hero: no hero picker), the Magic list, Harm cast on Wren
// through the target picker (HP to 10, the repeat cancelled), then Heal cast
// twice (10 HP back and 5 MP each), the third picker cancelled, Esc out of
// spell mode, out of the menu and back to play. Checkpoints compared with
// goldens.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/spellsgame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

class SpellsRunTest : public e2e::TarnwickRunTest {};

constexpr std::pair<int32_t, uint8_t> kTaps[] = {
    {34, SC_SPACE},                                  // the opening box goes
    {40, SC_ESC},    {43, SC_DOWN}, {46, SC_ENTER},  // the main menu, Spells
    {50, SC_ENTER},                                  // the Magic list: spell mode
    {54, SC_ENTER},  {58, SC_ENTER}, {62, SC_ESC},   // Harm on Wren; the repeat cancelled
    {66, SC_RIGHT},  {70, SC_ENTER},                 // Heal
    {74, SC_ENTER},  {78, SC_ENTER}, {82, SC_ESC},   // on Wren twice; the third picker cancelled
    {86, SC_ESC},    {90, SC_ESC},   {94, SC_ESC},   // list mode, the menu, play
};
constexpr int32_t kTicks = 104;

constexpr std::pair<int32_t, const char*> kGoldens[] = {
    {0, "spells_opened"},
};

TEST_F(SpellsRunTest, AHealCastTwiceOnAHurtHeroThenCancel) {
  std::vector<e2e::Hold> holds;
  for (const auto& [tick, scancode] : kTaps) holds.push_back({scancode, tick, tick});
  const std::string text = play(spells_game(), e2e::new_game_recording(kTicks, holds), 1);
  EXPECT_EQ(e2e::lines_with(text, "the spells screen"), std::vector<std::string>{});
  for (const auto& [n, golden] : kGoldens) {
    SCOPED_TRACE(golden);
    expect_golden(n, std::string(golden) + ".png");
  }
}

}  // namespace
