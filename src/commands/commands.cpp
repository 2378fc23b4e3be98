/*
 * Runs the installer of every command family and holds the hook table through which command bodies
 * call into the layer above. While the defaults stand, each hook only writes its own name to the
 * debug log, so a call made before installation leaves a trace instead of going through a null
 * pointer.
 */
#include "commands/commands.h"

#include "os/debug.h"
#include "util/util.h"

#include <string>

namespace {

void log_not_installed(const char* name) {
  DEBUG(std::string(name) + ": the game shell didn't install it");
}

}  // namespace

// The hooks are plain function pointers, so these lambdas can capture nothing. A field added to
// CommandHooks without an entry here would be null.
const CommandHooks default_command_hooks = {
    .APPLY_GAME_WINDOW_SETTINGS = [](int32_t) { log_not_installed("APPLY_GAME_WINDOW_SETTINGS"); },
    .SET_SPEEDCONTROL = [](int32_t) { log_not_installed("SET_SPEEDCONTROL"); },
    .DEBUG_MENU = [] { log_not_installed("DEBUG_MENU"); },
};
CommandHooks command_hooks = default_command_hooks;

void INSTALL_SCRIPT_COMMANDS() {
  install_string_commands();
  install_system_commands();
  install_suspend_commands();
  install_control_commands();
  install_tag_commands();
  install_hero_commands();
  install_zone_commands();
  install_npc_commands();
  install_npc_motion_commands();
  install_map_commands();
  install_camera_commands();
  install_party_commands();
  install_hero_stat_commands();
  install_hero_spell_commands();
  install_hero_equip_commands();
  install_item_commands();
  install_formation_commands();
  install_game_menu_commands();
  install_debugging_commands();
  install_save_slot_commands();
  install_timer_commands();
  install_slice_tree_commands();
  install_slice_place_commands();
  install_slice_motion_commands();
  install_sprite_slice_commands();
  install_slice_kind_commands();
  install_input_commands();
  install_palette_commands();
  install_game_string_commands();
  install_audio_commands();
  install_screen_commands();
}

void reset_command_state() {
  command_hooks = default_command_hooks;
}
