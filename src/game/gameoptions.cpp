/*
 * Turns the player's command-line words into run settings, ties the run to the editor's channel,
 * and saves the full-screen choice. GAME_SETOPTION compares a word with its own names and answers
 * how many words it used, so the option chain knows what to skip. The -slave option goes through
 * open_master_channel, which marks the run as spawned by the editor only when the channel passed
 * its checks; the live preview code relies on that mark. reset_gameoptions_state undoes what the
 * options set.
 */
#include "game/gameoptions.h"

#include "game/livepreview.h"
#include "game/windowsettings.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "os/cmdline.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/ipc.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "util/strings.h"

#include <cstdio>

namespace {

// The channel is used only when nobody but this user can have made its socket
// or be at its other end: the editor's lines name the folder the player
// works in and the lumps it reloads.
std::string master_channel_problem(const std::string& name) {
  // The folder is examined before connecting and the peer after it, since the peer can be asked
  // about only on an open channel. Each step runs only while problem is still empty, so the first
  // reason found is the one reported.
  std::string problem = master_channel_folder_problem(name);
  if (problem.empty() && !CHANNEL_OPEN_CLIENT(state_run.master_channel, name)) return "can't connect";
  if (problem.empty()) problem = master_channel_peer_problem(state_run.master_channel);
  if (!problem.empty()) CHANNEL_CLOSE(state_run.master_channel);
  return problem;
}

int32_t open_master_channel(const std::string& name) {
  if (name.empty()) {
    DEBUG("-slave option ignored because channel not specified");
    return 1;
  }
  const std::string problem = master_channel_problem(name);
  if (problem.empty()) {
    // Set only once the channel is open and both ends are checked, because RECEIVE_FILE_UPDATES
    // starts reading the channel on this flag alone.
    state_run.spawned_by_editor = true;
    DEBUGINFO("Reading commands from master channel '" + name + "'");
    HOOK_AFTER_ATTACH_TO_MASTER(true);
    return 2;
  }
  // The editor waits on this process's status: a failure must not read as success.
  DEBUG("Failed to open channel '" + name + "': " + problem);
  std::fprintf(stderr, "Failed to open channel '%s': %s\n", name.c_str(), problem.c_str());
  HOOK_AFTER_ATTACH_TO_MASTER(false);
  debug_hooks.EXITPROGRAM(false, 1);
  return 2;  // only when a test's exit hook returns
}

}  // namespace

int32_t GAME_SETOPTION(const std::string& name, const std::string& value) {
  if (name == "errlvl") {
    int32_t level = 0;
    if (PARSE_INT(value, &level)) {
      state_run.err_suppress_lvl = level;
      return 2;
    }
    // Without a number the level becomes 3 and only the option itself is consumed: "errlvl 5" sets
    // 5 and uses two words, while "errlvl foo" sets 3 and leaves "foo" to be read as the next
    // argument.
    state_run.err_suppress_lvl = 3;
    return 1;
  }
  if (name == "autotest") {
    DEBUG("Autotesting mode enabled!");
    state_run.autotest_mode = true;
    speedcontrol = false;
    return 1;
  }
  if (name == "scriptlog") {
    GAMESTATE.script_log.enabled = -1;
    return 1;
  }
  if (name == "debugkeys") {
    DEBUGINFO("--debugkeys used");
    state_run.debug_keys_forced = true;
    return 1;
  }
  if (name == "autosnap") {
    int32_t ticks = 0;
    if (PARSE_INT(value, &ticks)) {
      state_run.autosnap_interval = ticks;
      DEBUG("Autosnap mode enabled every " + std::to_string(ticks) + " ticks");
      return 2;
    }
    DEBUG("WARNING: autosnap argument was ignored because it should be followed by an integer");
    return 1;
  }
  if (name == "slave") return open_master_channel(value);
  return 0;
}

void SAVE_GAME_CONFIG() {
  // With no toggle the file is left untouched, so a setting already in it survives the run.
  if (!FULLSCREEN_TOGGLED_THIS_RUN()) return;
  bool fullscreen = false;
  if (!TRY_CHECK_FULLSCREEN(fullscreen)) return;
  const int32_t value = fullscreen ? 1 : 0;
  DEBUGINFO("write " + GAMESTATE.fullscreen_config_file + " : gfx.fullscreen = " + std::to_string(value));
  WRITE_INI_VALUE(GAMESTATE.fullscreen_config_file, "gfx.fullscreen", value);
}

void reset_gameoptions_state() {
  state_run.err_suppress_lvl = 0;
  state_run.autotest_mode = false;
  state_run.autosnap_interval = 0;
  state_run.debug_keys_forced = false;
  state_run.spawned_by_editor = false;
  if (state_run.master_channel) CHANNEL_CLOSE(state_run.master_channel);
  state_run.master_channel = nullptr;
  state_game.game_settings_dir.clear();
}
