// The stuck-script dialog and the script debugger played by the binary: the
// new-game script loops without waiting; a key the recording presses while it
// runs opens the dialog, whose choices the recording makes: continue running
// (the loop goes on to its end and the script calls noop), or enter the
// debugger, step twice with S and leave with Esc (the loop then ends too).
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/debuggergame.h"
#include "support/gamebuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::lines_with;

struct Press {
  int32_t tick;
  uint8_t scancode;
};

// 120 ticks: Enter on the title page at tick 10 (a new game); Q and W
// pressed in turn from tick 11 to 19, so that whichever of those ticks the
// new-game script starts in has a new key press; then the presses given
// (each down for one tick).
std::string recording(const std::vector<Press>& presses) {
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 120; ++t) ticks.push_back({t, 55});
  ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  for (int32_t t = 11; t <= 19; ++t) {
    const uint8_t down = t % 2 ? SC_Q : SC_W, up = t % 2 ? SC_W : SC_Q;
    ticks[t].keys.push_back({down, 7});
    if (t > 11) ticks[t].keys.push_back({up, 0});
  }
  ticks[20].keys.push_back({SC_Q, 0});
  ticks[20].keys.push_back({SC_W, 0});
  for (const Press& p : presses) {
    ticks[p.tick].keys.push_back({p.scancode, 7});
    ticks[p.tick + 1].keys.push_back({p.scancode, 0});
  }
  return twkkeys_lump(ticks);
}

class DebuggerRunTest : public e2e::TarnwickRunTest {};

TEST_F(DebuggerRunTest, StuckScriptInterruptedAndContinued) {
  const std::string text = play(stuck_script_game(), recording({{30, SC_ENTER}}), 1);
  ASSERT_EQ(lines_with(text, "Script interpreter: ignoring interruption").size(), 1u) << text;
  ASSERT_EQ(lines_with(text, "Script interpreter: received interruption").size(), 1u) << text;
  EXPECT_EQ(lines_with(text, "Script interrupted: stuck").size(), 1u) << text;
  // Continued: the loop ran to its end and the script went on.
  const size_t interrupted = text.find("received interruption");
  const size_t noop = text.find("stuck: encountered clean noop");
  ASSERT_NE(noop, std::string::npos) << text;
  EXPECT_LT(interrupted, noop);
}

TEST_F(DebuggerRunTest, DebuggerFromTheDialogStepsAndLeaves) {
  // Up from "Continue running" is "Enter script debugger"; S, S, Esc.
  const std::string text = play(stuck_script_game(),
                                recording({{30, SC_UP}, {32, SC_ENTER}, {36, SC_S}, {42, SC_S}, {48, SC_ESC}}), 1);
  ASSERT_EQ(lines_with(text, "Script interpreter: received interruption").size(), 1u) << text;
  ASSERT_NE(text.find("stuck: encountered clean noop"), std::string::npos) << text;
  // The debugger's screens, one checkpoint each: opened from the dialog, then
  // after each S.
  expect_golden(9, "debugger_opened.png");
  expect_golden(10, "debugger_step1.png");
  expect_golden(11, "debugger_step2.png");
  if (const char* dump = std::getenv("TW_DUMP_CHECKPOINTS")) {
    for (int32_t n = 0; n < 80; ++n) {
      if (fs::exists(checkpoint(n)))
        fs::copy_file(checkpoint(n), std::string(dump) + "/" + std::to_string(n) + ".bmp",
                      fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
