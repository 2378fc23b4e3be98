// The status screen end to end on the status game: a new game, Esc for the
// main menu, Status (Wren alone, so the picker takes her at once), use for the
// elements page, use back to the first page, which offers the rename: "Kit"
// typed over the name and confirmed; then Esc to the menu and Esc to play.
// Checkpoints compared with goldens (TW_UPDATE_GOLDEN=1 writes them).
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/statusgame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

class StatusScreenRunTest : public e2e::TarnwickRunTest {};

constexpr int32_t kRunTicks = 120;

// Checkpoints of the run (one a tick) and what each shows.
constexpr std::pair<int32_t, const char*> kGoldens[] = {
    {42, "status_statspage"},     // Wren: the stats without SPEED, HP, MP, money
    {49, "status_elementspage"},  // weak to element 1, absorbs element 2
    {60, "status_renameprompt"},  // the prompt over the last frame, "Wren" in it
    {70, "status_renametyped"},   // "Kit" typed over it
    {74, "status_renamed"},       // the first page again, named Kit
};

TEST_F(StatusScreenRunTest, UseFlipsThePagesAndRenamesTheHero) {
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < kRunTicks; ++t) ticks.push_back({t, 55});
  auto tap = [&](int32_t t, uint8_t scancode) {
    ticks[static_cast<size_t>(t)].keys.push_back({scancode, 7});
    ticks[static_cast<size_t>(t) + 1].keys.push_back({scancode, 0});
  };
  tap(10, SC_ENTER);  // a new game
  tap(10, SC_ANY_ENTER);
  tap(34, SC_SPACE);  // the opening box goes
  tap(40, SC_ESC);    // the main menu
  tap(43, SC_DOWN);   // Status
  tap(46, SC_ENTER);
  tap(56, SC_ENTER);  // the elements page
  tap(66, SC_ENTER);  // the first page; the rename prompt
  for (int32_t t : {70, 72, 74, 76}) tap(t, SC_BACKSPACE);  // "Wren" goes
  ticks[78].text = "Kit";
  tap(82, SC_ENTER);  // confirmed
  tap(82, SC_ANY_ENTER);
  tap(96, SC_ESC);   // back to the menu
  tap(106, SC_ESC);  // back to play
  const std::string text = play(status_game(), twkkeys_lump(ticks), 1);
  EXPECT_EQ(e2e::lines_with(text, "the status screen"), std::vector<std::string>{});
  EXPECT_EQ(e2e::lines_with(text, "StatCodeName"), std::vector<std::string>{});
  for (const auto& [n, golden] : kGoldens) {
    SCOPED_TRACE(golden);
    expect_golden(n, std::string(golden) + ".png");
  }
}

}  // namespace
