// The debug keys played on the demo game with -debugkeys: the teleport tool
// moves Wren, the tag debugger turns a tag on, and the formation tester of
// the debug menu fights the Slime. Checkpoints every tick are compared with
// the goldens in tests/e2e/golden (TW_UPDATE_GOLDEN=1 remakes them).
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "gamedata/gen.h"
#include "support/demogame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::lines_with;

class DebugKeysRunTest : public e2e::TarnwickRunTest {
 protected:
  // As play(), on the demo game with its debug keys switched off
  // (preference bit 8), a checkpoint every tick; forced on by -debugkeys.
  std::string play_demo(const std::string& recording, bool debugkeys) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "tmp");
    fs::create_directories(folder_ / "config");
    const fs::path path = folder_ / "demo.rpg";
    DemoVariant variant;
    variant.gen = {{genPrefBits1, 1 << 8}};
    EXPECT_EQ(demo_game(variant).write_rpg(path.string()), "");
    write_file(folder_ / "keys.twkkeys", recording);
    std::vector<std::string> args = {"-autotest", "-autosnap", "1", "-replayinput", "keys.twkkeys"};
    if (debugkeys) args.push_back("-debugkeys");
    args.push_back(path.string());
    const e2e::RunResult result = run(args, [&] { return replay_ended(); });
    const std::string text = log();
    if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
    EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
    EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
    return text;
  }
};

// Ticks of the run.
constexpr int32_t kTeleport = 41, kChoosePosition = 47, kTeleportThere = 56;
constexpr int32_t kTagDebugger = 62, kTagToggle = 70, kTagDebuggerOff = 78;
constexpr int32_t kDebugMenu = 84, kFormationRow = 102, kFight = 107;
constexpr int32_t kRunTicks = 180;

TEST_F(DebugKeysRunTest, TeleportTagDebuggerAndFormationTesterByKeys) {
  const std::vector<e2e::Hold> keys = {
      {SC_SPACE, 34, 34},  // the opening box goes
      // Ctrl+F1: the teleport tool; Enter keeps the current map, Right moves
      // the cursor, Enter teleports Wren there.
      {SC_CTRL, kTeleport - 1, kTeleport},
      {SC_F1, kTeleport, kTeleport},
      {SC_ENTER, kChoosePosition, kChoosePosition},
      {SC_RIGHT, kChoosePosition + 3, kChoosePosition + 5},
      {SC_ENTER, kTeleportThere, kTeleportThere},
      // F4: the tag debugger; "=" twice moves its cursor, Tab turns that tag on.
      {SC_F4, kTagDebugger, kTagDebugger},
      {SC_EQUALS, kTagDebugger + 3, kTagDebugger + 3},
      {SC_EQUALS, kTagDebugger + 5, kTagDebugger + 5},
      {SC_TAB, kTagToggle, kTagToggle},
      {SC_F4, kTagDebuggerOff - 3, kTagDebuggerOff - 3},
      {SC_F4, kTagDebuggerOff, kTagDebuggerOff},
      // F8: the debug menu; End to its last row, five up to "Show/test any
      // battle formation"; Enter, then Enter on formation 0 fights the Slime.
      {SC_F8, kDebugMenu, kDebugMenu},
      {SC_END, kDebugMenu + 3, kDebugMenu + 3},
      {SC_UP, kDebugMenu + 5, kDebugMenu + 5},
      {SC_UP, kDebugMenu + 7, kDebugMenu + 7},
      {SC_UP, kDebugMenu + 9, kDebugMenu + 9},
      {SC_UP, kDebugMenu + 11, kDebugMenu + 11},
      {SC_UP, kDebugMenu + 13, kDebugMenu + 13},
      {SC_ENTER, kFormationRow, kFormationRow},
      {SC_ENTER, kFight, kFight},
  };
  const std::string text = play_demo(e2e::new_game_recording(kRunTicks, keys), true);
  EXPECT_NE(text.find("Play begins on map 0"), std::string::npos) << text;
  // Checkpoints are taken by play-time screens (map mode, battles), not by the
  // modal tools and menus in between: their numbers run behind the ticks.
  const std::pair<int32_t, const char*> shown[] = {
      {30, "debugkeys_before_teleport.png"},  // Wren on the path
      {36, "debugkeys_after_teleport.png"},   // further right, the camera following
      {47, "debugkeys_tag_debugger.png"},     // the cursor on tag 2, off
      {50, "debugkeys_tag_on.png"},           // tag 2 on
      {86, "debugkeys_battle_menu.png"},      // the Slime, Wren's command menu
      {120, "debugkeys_battle_struck.png"},   // the Slime struck back
  };
  for (const auto& [n, golden_name] : shown) {
    SCOPED_TRACE(golden_name);
    expect_golden(n, golden_name);
  }
}

// Without -debugkeys the game's switch holds: F4 opens no tag debugger.
TEST_F(DebugKeysRunTest, TheGameCanSwitchTheDebugKeysOff) {
  const std::vector<e2e::Hold> keys = {{SC_SPACE, 34, 34}, {SC_F4, kTagDebugger, kTagDebugger}};
  play_demo(e2e::new_game_recording(kTagDebugger + 10, keys), false);
  expect_golden(kTagDebugger - 5, "debugkeys_switched_off.png");  // the meadow alone
}

}  // namespace
