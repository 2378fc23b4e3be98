// Installs the game's graphics resources into the graphics core's hooks: the
// UI colours (drawing_hooks.uilook, vpage_hooks.background_colour), sprites'
// default palettes (palette16_hooks.GETDEFAULTPAL) and the game's palette
// after the error screen (debug_hooks.restore_game_palette).
#pragma once

// Called once at start-up, before anything is drawn.
void INSTALL_GAME_GRAPHICS_HOOKS();
