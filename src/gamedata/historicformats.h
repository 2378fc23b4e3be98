// The upgrade's steps for data of the engine's first years: the 1997
// conversion, the element count, the format steps from version 0 to 6, the
// bump to the current version, the password storage conversion and the one
// wipe of gen(199..499). Each step tests the version its predecessor set (or
// a fix bit), so data of any age passes through what it needs in one call.
// gen changes stay in memory; the upgrade saves gen at its end. Messages go
// through UPGRADE_MESSAGE.
#pragma once

#include <cstdint>

// Version 0 data without ".map": each map's word gen(1 + m) moves into word 0
// of its ".map" record, every NPC instance of its old placement lump faces
// down, and preference bit 11 is set. Maps past 498 have no word (logged).
void UPGRADE_1997();
// Clears words 4..19 of every ".map" record that holds garbage there (logged
// per map); refuses data of version 3 or later (logged).
void ZERO_OUT_PRE_JULY_8_1999_GENERAL_MAP_DATA_GARBAGE();

// gen(89): 16 once under fix bit 20, then 64 with a visible notice when below 1.
void upgrade_element_count();
// Format step `from` (0..5) when gen(95) equals from; false after a fatal
// error (a bad ".dor", a missing or bad old ".pal").
bool upgrade_format_step(int32_t from);
// The element count, format steps 0..5 in turn and the bump to 21; false
// after a fatal error.
bool upgrade_historic_formats();
// PW2 or PW3 storage moved to the hash form, by gen(5).
void upgrade_password_storage();
// Once, under fix bit 24: gen(199..499) = 0.
void wipe_upper_general_words();
