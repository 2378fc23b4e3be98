// What a party hero pays spells with: an MP pool, and level MP through a
// battle menu entry that opens a level-MP spell list.
#pragma once

#include <cstdint>

struct HeroDefinition;

// The hero's maximum MP is 1 or more (the current MP doesn't matter). slot is
// 0..40; the record is read as it stands, filled or not.
bool HERO_HAS_MP(int32_t slot);
// Some "menu" entry of the hero's "battle_menus" opens a named spell list of
// type 1. An empty slot logs and gives false; other child names are logged
// and skipped.
bool HERO_USES_LMP(int32_t slot);
// The same test on a definition already loaded.
bool HERO_USES_LMP(const HeroDefinition& hero);
