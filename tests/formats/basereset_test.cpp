// The base library's reset: a game's paths go between games, what the run
// keeps stays; the whole reset puts every owner's state and hooks back.
#include "formats/basereset.h"

#include "os/cmdline.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/process.h"
#include "os/workingdir.h"
#include "util/report.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

template <class Table>
bool same_table(const Table& a, const Table& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool fake_screen_size(int32_t& w, int32_t& h) { return w = h = 1, true; }
std::string fake_backend_name() { return "fake"; }
int fake_notification(const std::string&, int) { return 0; }

// A run with a game loaded, its options read and its hooks installed.
void set_run_and_game_state() {
  workingdir = "/run/playing.tmp";
  archinym = "first";
  lumpprefix = workingdir + "/first";
  config_file = "/settings/first/gameconfig.ini";
  config_prefix = "game.game_first.";
  global_config_file = "/app/tarnwick_config.ini";
  tmpdir = "/tmp/run/";
  settings_dir = "/settings";
  log_dir = "/logs/";
  zoom_given_on_cmdline = true;
  os_hooks.screen_size = &fake_screen_size;
  process_hooks.gfx_backend_name = &fake_backend_name;
  debug_hooks.NOTIFICATION = &fake_notification;
}

TEST(BaseResetTest, BetweenGamesOnlyTheGamesPathsGo) {
  set_run_and_game_state();
  reset_base_state(ResetScope::game);
  EXPECT_EQ(workingdir, "");
  EXPECT_EQ(archinym, "");
  EXPECT_EQ(lumpprefix, "");
  EXPECT_EQ(config_file, "");
  EXPECT_EQ(config_prefix, "game.");
  // The run's.
  EXPECT_EQ(global_config_file, "/app/tarnwick_config.ini");
  EXPECT_EQ(tmpdir, "/tmp/run/");
  EXPECT_EQ(settings_dir, "/settings");
  EXPECT_EQ(log_dir, "/logs/");
  EXPECT_TRUE(zoom_given_on_cmdline);
  EXPECT_EQ(os_hooks.screen_size, &fake_screen_size);
  EXPECT_EQ(process_hooks.gfx_backend_name, &fake_backend_name);
  EXPECT_EQ(debug_hooks.NOTIFICATION, &fake_notification);
}

TEST(BaseResetTest, TheWholeResetIsProgramLoad) {
  set_run_and_game_state();
  RESEED_PRNG(5);
  RANDINT(1000000);
  set_error_callback([](errorlevel, const char*) {});
  reset_base_state(ResetScope::process);
  EXPECT_EQ(global_config_file, "");
  EXPECT_EQ(tmpdir, "");
  EXPECT_EQ(settings_dir, "");
  EXPECT_EQ(log_dir, "");
  EXPECT_FALSE(zoom_given_on_cmdline);
  EXPECT_TRUE(same_table(os_hooks, default_os_hooks));
  EXPECT_TRUE(same_table(process_hooks, default_process_hooks));
  EXPECT_TRUE(same_table(debug_hooks, default_debug_hooks));
  // The log is installed again, as at start-up.
  EXPECT_NE(report_hooks.DEBUGC_INTERNAL, default_report_hooks.DEBUGC_INTERNAL);
  // Unseeded: the first draw is the one of the default seed, not seed 5's second.
  const int32_t unseeded_draw = RANDINT(1000000);
  RESEED_PRNG(327680);
  EXPECT_EQ(unseeded_draw, RANDINT(1000000));
}

}  // namespace
