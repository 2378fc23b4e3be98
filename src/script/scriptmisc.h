// Small services the script commands share with the rest of the game: palette
// arithmetic on the game's palette, the song player that remembers its song,
// old-style sound slots, the key test scripts use, and the start-up and exit of
// the script-commands module.
#pragma once

#include <array>
#include <cstdint>

// ---- Palette (gamemasterpal, gamedata/masterpal.h) ---------------------------------

// Entries first..last (the caller checked 0..255): each channel += 4 x its
// argument, clamped to 0..255. Shown when the script next updates the palette.
void TWEAKPALETTE(int32_t red, int32_t green, int32_t blue, int32_t first, int32_t last);
// Entries clamp(script_game.retvals[0])..clamp(script_game.retvals[1]) (0..255)
// become grey round(0.3 r + 0.59 g + 0.11 b), halves to even; alpha kept.
// First > last: nothing.
void GREYSCALEPAL();

// ---- Music -----------------------------------------------------------------------

// script_run.current_song (script/scriptrecords.h) is the song WRAPPEDSONG last
// started; -1 none (start-up and STOPSONG).
// Starts song unless it is script_run.current_song (then it goes on without a
// restart); either way a queued music change is cancelled.
void WRAPPEDSONG(int32_t song);
// script_run.current_song := -1, the music stops, a queued change is cancelled.
void STOPSONG();

// ---- Old-style sound slots ---------------------------------------------------------

// script_run.old_sound_slots (script/scriptrecords.h) holds per slot 0..7 the sound
// effect id + 1 a script put there, 0 empty; script_run.old_sound_slots_used is
// set the first time a script fills a slot and stays set for the run.
// Slot 0..7 holds sfx (others ignored); sets script_run.old_sound_slots_used.
void FILL_OLD_SOUND_SLOT(int32_t slot, int32_t sfx);
// Slot 0..7 empty again (others ignored).
void EMPTY_OLD_SOUND_SLOT(int32_t slot);
// n itself until a slot was filled; then slot n's id (-1 empty) for 0..7, 0 otherwise.
int32_t BACKCOMPAT_SOUND_ID(int32_t n);

// ---- Keys --------------------------------------------------------------------------

// Key bits (1 held, 2 new press with repeat, 4 new press) of key -9..163 for a
// script: keyboard and control codes through KEYVAL, 128..163 as buttons of
// joystick joynum; with "/mouse/click_keys" the mouse buttons for -1, -6, -7, -9;
// numpad and navigation keys alias each other unless preference bit 24 is set;
// arrows, Enter and Esc also read all joysticks unless bit 47 is set. Any other
// key is reported at level 4 (": invalid scancode keyval(" + key + ")") and gives 0.
int32_t SCRIPT_KEYVAL(int32_t key, int32_t joynum = 0);

// ---- Module life -------------------------------------------------------------------

// Once at program start, after the music system started: the slice handle table
// (entries 1..64, slices/plotslices.h), the 16 script timer records,
// script_run.current_song -1.
void SCRIPT_COMMANDS_STARTUP();
// At program end: the timer records freed (the handle table is left to the
// slices still holding handles, which are deleted later).
void SCRIPT_COMMANDS_SHUTDOWN();

#include "script/scriptrecords.h"  // script_run.current_song, script_run.old_sound_slots
