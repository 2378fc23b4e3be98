// Scripts end to end: a game whose new-game script computes with loops, a
// switch, a recursive script and a second fibre and reports the result by
// calling noop that many times; and a game whose script calls a command no
// version supports, which shows the script error screen and ends the run.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/gamebuilder.h"
#include "support/golden.h"
#include "support/scriptgames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::lines_with;


// Enter on the title page at tick 10; with hold_space, Space is held from
// tick 5 to 20, so the first step of play sees a key held.
std::string title_keys(bool hold_space) {
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 40; ++t) ticks.push_back({t, 55});
  if (hold_space) ticks[5].keys = {{SC_SPACE, 7}};
  ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  if (hold_space) ticks[20].keys = {{SC_SPACE, 0}};
  return twkkeys_lump(ticks);
}

class ScriptRunTest : public e2e::TarnwickRunTest {
 protected:
  std::string log_text() {
    const std::string text = log();
    if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
    return text;
  }
};

TEST_F(ScriptRunTest, NewGameScriptReportsItsResultAsThatManyNoops) {
  const fs::path game = folder_ / "scripts.rpg";
  ASSERT_EQ(script_milestone_game().write_rpg(game.string()), "");
  write_file(folder_ / "keys.twkkeys", title_keys(true));
  const e2e::RunResult result =
      run({"-autotest", "-replayinput", "keys.twkkeys", game.string()}, [&] { return replay_ended(); });
  const std::string text = log_text();
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  const std::vector<std::string> noops = lines_with(text, "encountered clean noop");
  ASSERT_EQ(noops.size(), static_cast<size_t>(kMilestoneNoops)) << text;
  for (const std::string& line : noops) EXPECT_TRUE(line.ends_with("Scripterr(1): newgame: encountered clean noop")) << line;
  EXPECT_EQ(lines_with(text, "Scripterr(").size(), noops.size()) << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
}

TEST_F(ScriptRunTest, UnsupportedCommandShowsTheScriptErrorScreenAndEndsTheRun) {
  const fs::path game = folder_ / "unsupported.rpg";
  ASSERT_EQ(unsupported_command_game().write_rpg(game.string()), "");
  // No key held: the error screen must not take one as the player's choice.
  write_file(folder_ / "keys.twkkeys", title_keys(false));
  const e2e::RunResult result =
      run({"-autotest", "-replayinput", "keys.twkkeys", game.string()}, [&] { return replay_ended(); });
  const std::string text = log_text();
  EXPECT_EQ(result.status, 1) << result.err << "\n" << text;
  const std::vector<std::string> errors = lines_with(text, "Scripterr(");
  ASSERT_EQ(errors.size(), 1u) << text;
  EXPECT_TRUE(errors[0].ends_with("Scripterr(7): newgame: Unsupported script command 14 cmd14. Try downloading the "
                                  "latest version of the TARNWICK."))
      << errors[0];
  ASSERT_TRUE(fs::exists(folder_ / "checkpoint00000.bmp"));
  golden::expect_matches_golden(golden::read_picture(folder_ / "checkpoint00000.bmp"),
                                (folder_ / "checkpoint00000.bmp").string(), TW_GOLDEN_DIR, TW_E2E_ACTUAL_DIR,
                                "script_error.png");
}

}  // namespace
