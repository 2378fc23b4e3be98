// Installs the game's graphics resources into the graphics core's hooks: the
// UI colours (drawing_hooks.uilook, vpage_hooks.background_colour), sprites'
// default palettes (palette16_hooks.GETDEFAULTPAL), the error screen's
// palette and the game's after it (text_hooks.use_default_palette,
// debug_hooks.restore_game_palette), the text helpers' boxes
// (text_helper_hooks.EDGEBOXSTYLE) and the scrollbars' box-style colours
// (slice_hooks.boxstyle_bgcol, boxstyle_edgecol), box borders and gen for the
// sprites, the overlays' text box and the screenshots' game name.
#pragma once

// Called once at start-up, before anything is drawn.
void INSTALL_GAME_GRAPHICS_HOOKS();
