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
    {50, "status_statspage"},     // Wren: stats without SPEED, HP, MP, money
    {60, "status_elementspage"},  // weak to fire, absorbs ice
    {72, "status_renameprompt"},  // back on the first page, the rename prompt over it
    {88, "status_renamed"},       // the first page again, named Kit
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
  tap(74, SC_ALT);    // the word "Wren" goes; "Kit" typed
  tap(74, SC_BACKSPACE);
  ticks[74].text = "Kit";
  tap(80, SC_ENTER);  // confirmed
  tap(80, SC_ANY_ENTER);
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
