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

// Checkpoints of the run (one a tick of play time) and what each shows.
constexpr std::pair<int32_t, const char*> kGoldens[] = {
    {42, "spells_opened"},       // the Magic list selected; Harm and Heal below
    {43, "spells_harm"},         // spell mode on Harm: its description, no cost
    {48, "spells_harmpicker"},   // the picker for Harm: Wren 50/50 HP
    {55, "spells_heal"},         // on Heal: "5 MP 20/20"
    {60, "spells_healpicker"},   // the picker for Heal: Wren 10/50 HP
    {62, "spells_healedonce"},   // 5 MP paid: "5 MP 15/20"; the picker opens again
    {64, "spells_healedtwice"},  // "5 MP 10/20"
    {69, "spells_listmode"},     // the third picker and spell mode cancelled
    {73, "spells_mainmenu"},     // the menu closed, the main menu again
    {76, "spells_play"},         // play goes on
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
