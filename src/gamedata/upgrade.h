// The data upgrade: brings the game in the working folder up to this
// engine's formats before it is played. Every step is guarded by the data
// version, a one-time fix bit or the absence of a lump, so data of any age
// passes through what it still needs in one call and current data passes
// unchanged; ".gen" and "general.reld" are written at the end.
#pragma once

namespace RELOAD {
struct Node;
}

// Runs once per game start, after the game was unpacked into workingdir, gen
// was read, the checks before play ran and the font was loaded (workingdir,
// lumpprefix and tmpdir set; the record-size and fix-bit caches this game's).
// show_messages draws the progress messages on screen as well as logging
// them. A working folder that can't be written is a fatal error. Changes are
// not rolled back: the shell runs it on its own working copy of the game.
void UPGRADE(bool show_messages);

// Gives a hero battle-menu item node the children it lacks, in this order:
// "caption" "", "color" 0, "enable_tag1" 0, "enable_tag2" 0,
// "hide_disabled" 0. Existing children are left as they are.
void UPGRADE_HERO_BATTLE_MENU_ITEM(RELOAD::Node* item);
