// Battles fought by the real binary: random encounters on a small game of
// tests/support/battlegames, played from recorded keys and checked by the
// checkpoint screenshots and what the after-battle script logged.
//
// TW_UPDATE_GOLDEN=1 writes this run's images as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/battlegames.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// A recording of ticks ticks: Enter on the title page at tick 10, then the
// keys held as given (down on the first tick, up after the last).
struct Hold {
  uint8_t scancode;
  int32_t from, to;
};
std::string keys(int32_t ticks, const std::vector<Hold>& holds) {
  std::vector<TwkkeysTick> out;
  for (int32_t t = 0; t < ticks; ++t) out.push_back({t, 55});
  out[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  out[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  for (const Hold& h : holds) {
    out[h.from].keys.push_back({h.scancode, 7});
    for (int32_t t = h.from + 1; t <= h.to; ++t) out[t].keys.push_back({h.scancode, 1});
    out[h.to + 1].keys.push_back({h.scancode, 0});
  }
  return twkkeys_lump(out);
}

class BattleRunTest : public e2e::TarnwickRunTest {
 protected:
  std::string play(const GameBuilder& game, const std::string& recording) {
    const fs::path path = folder_ / "game.rpg";
    EXPECT_EQ(game.write_rpg(path.string()), "");
    write_file(folder_ / "keys.twkkeys", recording);
    const e2e::RunResult result = run({"-autotest", "-autosnap", "5", "-replayinput", "keys.twkkeys", path.string()},
                                      [&] { return replay_ended(); });
    const std::string text = log();
    if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
    EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
    EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
    return text;
  }
  fs::path checkpoint(int32_t n) const {
    char name[32];
    std::snprintf(name, sizeof name, "checkpoint%05d.bmp", n);
    return folder_ / name;
  }
  void expect_golden(int32_t n, const std::string& golden_name) {
    ASSERT_TRUE(fs::exists(checkpoint(n))) << checkpoint(n);
    golden::expect_matches_golden(golden::read_picture(checkpoint(n)), checkpoint(n).string(), TW_GOLDEN_DIR,
                                  TW_E2E_ACTUAL_DIR, golden_name);
  }
};

TEST_F(BattleRunTest, AFormationWithoutHpIsWonAtOnce) {
  const std::string text = play(victory_game(), keys(60, {{SC_RIGHT, 20, 20}}));
  EXPECT_EQ(lines_with(text, "afterbattle: encountered clean noop").size(), 1u) << text;
}

}  // namespace
