// The game's palettes on screen: the nested normal-palette scope of modal
// screens, fades in the game's colours, and the dissolve captions.
#pragma once

#include <cstdint>
#include <string>

// Shows the game's normal master palette until the matching
// RESTORE_PREVIOUS_PALETTE; only the outermost of nested calls switches. While
// a game is running that is its palette in use as stored in the game's files,
// else gamemasterpal.
void ENSURE_NORMAL_PALETTE();
// Leaving the outermost scope shows gamemasterpal again, or the solid colour
// the screen showed on entry. Unbalanced calls restore each time.
void RESTORE_PREVIOUS_PALETTE();

// Fades to gamemasterpal.
void FADEIN(int32_t ms);
// Fades to gamemasterpal's entry index (0..255; others are reported as a bug).
void FADEOUT(int32_t index, int32_t ms);
// Fades to the colour of the channels' low bytes.
void FADEOUT(int32_t red, int32_t green, int32_t blue, int32_t ms);

// "Crossfade" and so on for dissolve types 0..17; else "<type> Invalid!".
std::string DISSOLVE_TYPE_CAPTION(int32_t type);

// The running game's state that the scope reads, owned by the game shell and
// installed by it. Defaults: no game running, palette -1.
struct FadeGameLink {
  bool (*game_running)();                 // play has begun
  int32_t (*current_master_palette)();    // the master palette in use
  bool operator==(const FadeGameLink&) const = default;
};
// fade_game_link (in the folder's records) starts as this.
extern const FadeGameLink default_fade_game_link;

#include "gamedata/gamedatarecords.h"
