// The built-in script commands' bodies, one file per family, and what the
// families share. The game's init installs every family's rows (and wait
// tests) into the dispatcher's table.
#pragma once

#include <cstdint>
#include <ctime>

// Installs the bodies of every command family.
void INSTALL_SCRIPT_COMMANDS();

// One family each.
void install_string_commands();
void install_system_commands();
void install_suspend_commands();
void install_control_commands();
void install_tag_commands();
void install_hero_commands();
void install_zone_commands();
void install_npc_commands();
void install_npc_motion_commands();
void install_map_commands();
void install_camera_commands();
void install_party_commands();
void install_hero_stat_commands();
void install_hero_spell_commands();
void install_hero_equip_commands();
void install_item_commands();
void install_formation_commands();
void install_game_menu_commands();
void install_debugging_commands();
void install_save_slot_commands();
void install_timer_commands();
void install_slice_tree_commands();
void install_slice_place_commands();
void install_slice_motion_commands();
// Sprite slices (slicesprites.cpp); the other slice kinds (slicekinds.cpp).
void install_sprite_slice_commands();
void install_slice_kind_commands();
void install_input_commands();
void install_palette_commands();
void install_game_string_commands();
void install_audio_commands();
void install_screen_commands();

// 1 for true, 0 for false: the truth results of most commands.
constexpr int32_t script_truth(bool b) { return b ? 1 : 0; }

// What the commands reach above their layer (the game shell installs those
// in INSTALL_PROGRAM_HOOKS), and the clocks, which tests replace.
struct CommandHooks {
  // Up-calls into the shell.
  void (*APPLY_GAME_WINDOW_SETTINGS)(int32_t unused);
  void (*SET_SPEEDCONTROL)(int32_t ms);
  // Up-call into the shell: the map-mode debug menu, run modally.
  void (*DEBUG_MENU)();
};
extern CommandHooks command_hooks;
extern const CommandHooks default_command_hooks;

// Hooks back to their defaults (the program's reset).
void reset_command_state();
