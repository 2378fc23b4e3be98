// The equipment screen and the team order menu end to end on the equip game:
// Esc opens the main menu, Equip opens Wren's screen at once (the only active
// hero), the weapon slot lists the Sword and the Stick; the Sword is worn,
// then remove-all gives the Stick back. Team then swaps Ash from the reserve
// into slot 1 and sends him back through REMOVE. Checkpoints compared with
// goldens.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/equipgame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using EquipRunTest = e2e::TarnwickRunTest;

constexpr std::pair<int32_t, uint8_t> kTaps[] = {
    {30, SC_ESC},                                                       // the main menu, on Equip
    {34, SC_ENTER},                                                     // Wren's screen, on the weapon slot
    {40, SC_ENTER},                                                     // its list: the Sword, the Stick
    {46, SC_ENTER},                                                     // the Sword worn
    {50, SC_UP},     {54, SC_UP},     {58, SC_ENTER},                   // remove all: the Stick again
    {64, SC_ESC},                                                       // back to the menu
    {68, SC_DOWN},   {72, SC_ENTER},                                    // Team
    {76, SC_RIGHT},  {80, SC_ENTER},  {84, SC_DOWN},  {88, SC_ENTER},   // slot 1, then Ash: swapped in
    {94, SC_UP},     {98, SC_ENTER},  {102, SC_DOWN}, {106, SC_ENTER},  // Ash, then REMOVE: back to slot 4
    {112, SC_ESC},   {116, SC_ESC},                                     // the menu closes, play goes on
};
constexpr int32_t kTicks = 124;

// Checkpoints (one a tick; the screens' opening and closing key reads take
// ticks of the recording without one) and what each shows.
constexpr std::pair<int32_t, const char*> kGoldens[] = {
    {33, "equip_slots"},     // Wren's slots, the cursor on the Stick; ATK 11, "A plain stick"
    {37, "equip_preview"},   // the list: the Sword (the cursor), the Stick; Atk+4 and 15 flashing
    {43, "equip_sword"},     // the Sword worn: ATK 15
    {53, "equip_removed"},   // after remove-all: the Stick again, ATK 11
    {67, "team_opened"},     // Team: Wren in slot 0 with her name, the list of Ash and REMOVE
    {82, "team_swapped"},    // Ash in slot 1, the list down to REMOVE
    {100, "team_back"},      // Ash back in the reserve
};

TEST_F(EquipRunTest, EquipASwordRemoveAllAndSwapAReserveHeroInAndOut) {
  std::vector<e2e::Hold> holds;
  for (const auto& [tick, scancode] : kTaps) holds.push_back({scancode, tick, tick});
  const std::string text = play(equip_game(), e2e::new_game_recording(kTicks, holds), 1);
  EXPECT_EQ(e2e::lines_with(text, "Scripterr"), std::vector<std::string>{});
  EXPECT_EQ(e2e::lines_with(text, "loaditemdata"), std::vector<std::string>{});
  for (const auto& [n, golden] : kGoldens) {
    SCOPED_TRACE(golden);
    expect_golden(n, std::string(golden) + ".png");
  }
}

}  // namespace
