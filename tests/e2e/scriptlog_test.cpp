// The script debugging tools in the real program: the trigger log of a run
// with -scriptlog, switching to another game from a script, and the
// assertion's message.
#include "e2e/e2eutil.h"
#include "support/scriptloggames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using e2e::lines_with;
using e2e::read_text;
namespace fs = std::filesystem;

// Each test hands play_with a built game and gets back the debug text to search, with the exit
// status and the absence of "(BUG)" lines already checked.
class ScriptLogRunTest : public e2e::TarnwickRunTest {
 protected:
  // ticks of 55 ms without a key.
  static std::string quiet_recording(int32_t ticks) {
    std::vector<TwkkeysTick> out;
    // Ticks are numbered from 0, so 40 gives ticks 0 to 39, or 40 x 55 = 2200 ms of recording.
    for (int32_t t = 0; t < ticks; ++t) out.push_back({t, 55});
    return twkkeys_lump(out);
  }
  // Runs game.rpg (written from game) with the extra options; checks a clean end.
  std::string play_with(const GameBuilder& game, const std::vector<std::string>& options, int32_t ticks) {
    const fs::path path = folder_ / "game.rpg";
    // This helper returns a string, so it can't use ASSERT_ macros, which need a void function. A
    // failure here is recorded and the run still goes ahead.
    EXPECT_EQ(game.write_rpg(path.string()), "");
    write_file(folder_ / "keys.twkkeys", quiet_recording(ticks));
    // The caller's options come first and the game's path last, after the replay arguments.
    std::vector<std::string> args = options;
    for (const char* a : {"-autotest", "-replayinput", "keys.twkkeys"}) args.push_back(a);
    args.push_back(path.string());
    const e2e::RunResult result = run(args, [&] { return replay_ended(); });
    std::string text = log();
    // The archived log goes in front of the current one, because RungameSwitchesIntoTheSecondGame
    // compares positions in the joined text.
    if (fs::exists(folder_ / "g_debug_archive.txt")) text = read_text(folder_ / "g_debug_archive.txt") + text;
    if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
    EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
    EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
    return text;
  }
};

// The header's date and time, which change from run to run.
std::string without_stamp(const std::string& text) {
  // The class [^\r\n]* keeps the match on the header's own line. A header ending in ", 01-02-2030
  // 03:04:05" comes out ending in ", mm-dd-yyyy hh:mm:ss"; text without such a header is returned
  // unchanged.
  static const std::regex stamp(R"(^(Script trigger log for [^\r\n]*, )\d\d-\d\d-\d\d\d\d \d\d:\d\d:\d\d)");
  return std::regex_replace(text, stamp, "$1mm-dd-yyyy hh:mm:ss", std::regex_constants::format_first_only);
}

TEST_F(ScriptLogRunTest, ScriptlogLeavesTheGoldenTriggerLog) {
  const std::string debug = play_with(trigger_log_game(), {"-scriptlog"}, 40);
  const fs::path log_path = folder_ / "script_log.txt";
  ASSERT_TRUE(fs::exists(log_path)) << debug;
  const std::string actual = without_stamp(read_text(log_path));
  // Equal texts would mean that no stamp was found and replaced.
  EXPECT_NE(actual, read_text(log_path)) << "the header has its date and time";
  const fs::path golden = fs::path(TW_GOLDEN_DIR) / "script_log.txt";
  // The rewrite comes before the comparison, so an updating run compares against the file it has
  // just written.
  if (std::getenv("TW_UPDATE_GOLDEN")) write_file(golden, actual);
  EXPECT_EQ(actual, read_text(golden)) << "TW_UPDATE_GOLDEN=1 rewrites " << golden;
}

TEST_F(ScriptLogRunTest, AssertequalWithUnequalValuesLogsItsMessage) {
  const std::string debug = play_with(trigger_log_game(), {}, 40);
  EXPECT_EQ(lines_with(debug, "two == three [actual values were 2 == 3]").size(), 1u) << debug;
  EXPECT_EQ(lines_with(debug, "TRACE: tick = 3").size(), 1u) << debug;
  EXPECT_EQ(lines_with(debug, "TRACE: arg = 7").size(), 1u) << debug;
  EXPECT_EQ(lines_with(debug, "TRACE: done").size(), 1u) << "the script goes on after its error\n" << debug;
  EXPECT_FALSE(fs::exists(folder_ / "script_log.txt")) << "no trigger log without -scriptlog";
}

TEST_F(ScriptLogRunTest, RungameSwitchesIntoTheSecondGame) {
  // The name on disk differs in case from the "second.rpg" given to the script, so the switch has
  // to find it regardless of case. The expected log lines use the canonical path.
  const fs::path second = folder_ / "Second.RPG";
  ASSERT_EQ(switched_to_game().write_rpg(second.string()), "");
  const std::string debug = play_with(switching_game("second.rpg"), {}, 60);
  EXPECT_EQ(lines_with(debug, "TRACE: exists = 1").size(), 1u) << debug;
  EXPECT_EQ(lines_with(debug, "rungame: switching to " + fs::canonical(second).string()).size(), 1u) << debug;
  EXPECT_EQ(lines_with(debug, "not reached"), std::vector<std::string>{});
  const std::vector<std::string> loading = lines_with(debug, "Loading " + fs::canonical(second).string());
  EXPECT_FALSE(loading.empty()) << debug;
  EXPECT_FALSE(lines_with(debug, "Name: ").empty()) << debug;
  EXPECT_EQ(lines_with(debug, "TRACE: second game").size(), 1u) << debug;
  EXPECT_TRUE(fs::exists(checkpoint(0))) << "the second game's _checkpoint";
  // The search starts from the last load of the second game, so a trace logged before it would not
  // count.
  const size_t second_at = debug.rfind("Loading " + fs::canonical(second).string());
  ASSERT_NE(second_at, std::string::npos);
  EXPECT_NE(debug.find("TRACE: second game", second_at), std::string::npos) << "the trace comes after the switch";
}

}  // namespace
