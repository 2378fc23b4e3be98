// Live preview's reload of the lumps the editor changed: the queue
// changed_lumps is worked off by a general pass that any screen may run and a
// map pass that map mode runs after it. What no pass handles is logged and
// dropped by the map pass.
#pragma once

#include <string>

// The general pass: receives the editor's messages, then handles every queued
// lump that can be reloaded whatever screen is running (general data, fonts,
// palettes, songs, sound effects, sprites, heroes, items, strings, vehicles,
// scripts) and leaves the rest queued. A nested call returns at once.
void TRY_RELOAD_LUMPS_ANYWHERE();
// The map pass: the general pass, then map settings, doors, per-map lumps,
// tile animations and the enemy and formation working copies; every entry
// left is dropped ("did not reload " + name).
void TRY_TO_RELOAD_LUMPS_ONMAP();
// The input update's end-of-tick hook: the general pass while a game runs
// under the editor.
void GLOBAL_SETKEYS_HOOK();

// Each answers true when it handled the lump (name = base + "." + extension).
bool TRY_RELOAD_GFX_LUMP(const std::string& name, const std::string& extension);
bool TRY_RELOAD_MUSIC_LUMP(const std::string& base, const std::string& extension);
bool TRY_RELOAD_SFX_LUMP(const std::string& base);

// ".gen" taken over index by index (the run-time indices kept); fatal when
// unreadable.
void RELOAD_GEN();
// "general.reld" read again: its cache, the UI colours and box styles, the
// non-elemental elements.
void RELOAD_GENERAL_RELD();
// Every party hero's state refreshed from "heroes.reld".
void RELOAD_HEROES_RELD();

