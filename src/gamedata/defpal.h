// Default 16-colour palettes of sprites: "defpal<t>.bin" per sprite type t
// (0..8) in the working folder (in the data folder "defaultgfx" without a
// game), word i the signed 16-bit default palette of sprite i; no header.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kDefpalTypes = 9;  // sprite types 0..8

// The default palette of sprite i of type t; -1 when the file is missing or
// i is negative, 0 past the end of the file. Another t is reported as a bug
// and gives -1. The files are read once and kept until DEFPAL_CACHE_FORGET or
// a change of workingdir or lumpprefix.
int32_t GETDEFAULTPAL(int32_t t, int32_t i);
// Drops the kept files: after they changed behind this module (live preview).
void DEFPAL_CACHE_FORGET();

// Entries 0..size - 1 from the working folder's file (0 past its end), or the
// guess when it can't be opened.
void LOADDEFAULTPALS(int32_t t, std::vector<int32_t>& table);
// Writes entries 0..last (those the table has) as the type's whole file,
// through a temporary file: a failed write keeps the old file and is reported
// ("savedefaultpals: couldn't write " + path, an error). False then.
bool SAVEDEFAULTPALS(int32_t t, const std::vector<int32_t>& table, int32_t last);
// Zeroes the table, then each record that draws a sprite of type t within the
// table sets that sprite's entry to its palette, the last one winning: heroes
// (battle sprites for 0, walkabouts for 4), enemies of the size t - 1 (1..3),
// NPC definitions of every map (4), weapons (5), attacks (6).
void GUESSDEFAULTPALS(int32_t t, std::vector<int32_t>& table);
