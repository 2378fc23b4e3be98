// What the map display draws over the map after the slice tree and the
// menus: the script plot strings, and the author's NPC info overlay and text
// box info panel that the debug keys switch on. Nothing here keeps state.
#pragma once

#include <cstdint>
#include <string>

// Every plot string with bit 0 set, at its x, y, unwrapped and without markup,
// in its colour (-1: UI colour 13) on its background (0: none), plain font
// with bit 1, else edged.
void SHOWPLOTSTRINGS(int32_t page);

// Labels every NPC (definition number, "g" for the global pool, then slot + 1)
// and, with show_obstructions, outlines the tile sides enabled NPCs may not
// leave by; then the tooltip for the NPCs under the mouse.
void NPC_DEBUG_DISPLAY(int32_t page, bool show_obstructions);
void NPC_DEBUG_DISPLAY_TOOLTIP(int32_t page);
// Several lines on NPC instance slot 0..299 and its definition, with
// backquoted values flashing.
std::string DESCRIBE_NPCINST(int32_t slot);
// One line on definition d of pool (0 the map's, 1 the global ones).
std::string DESCRIBE_NPCTYPE(int32_t d, int32_t pool);
// Marching ants along side direction (0 up, 1 right, 2 down, 3 left) of the tile.
void DRAWANTS_FOR_TILE(int32_t page, int32_t tile_x, int32_t tile_y, int32_t direction);

// The shown text box: its number, speaker and what happens after it, at the
// bottom left over a fuzzy background. Nothing while no box shows.
void SHOW_TEXTBOX_DEBUG_INFO(int32_t page);
// The panel's text for a page width w (the "after" condition is described
// within w - 96).
std::string textbox_debug_text(int32_t w);
// "" for never (0, 1), "[label] " for always, else "[label:tag<n> ON|OFF] ".
std::string BOX_COND_INFO(int32_t condition, const std::string& label);

// The overlays the debug state switches on: the NPC info while
// GAMESTATE.debug_npc_info is 1 or 2 (2 with obstructions), the text-box
// panel while debug_textbox_info is set.
void DRAW_DEBUG_DISPLAYS(int32_t page);
