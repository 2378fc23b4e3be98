// Experience and levels of party heroes: total experience, gaining and
// setting it, the stat growth and spells of new levels, the battle's
// experience share, and the count of living active heroes. Party slots
// 0-40; a slot outside them or without a hero gains nothing.
#pragma once

#include <array>
#include <cstdint>

// TOTAL_EXP_TO_LEVEL(lev, exp_mult) + exp; 0 for a slot outside 0-40.
int32_t HERO_TOTAL_EXP(int32_t slot);
// The slot holds a hero below the highest level.
bool ALLOWED_TO_GAIN_LEVELS(int32_t slot);
// Adds amount to exp and takes the levels it reaches into lev and lev_gain
// (stats unchanged); at the highest level exp becomes 0. lev_gain is 0
// first. False, nothing added, when the hero may not gain levels.
bool GIVEHEROEXPERIENCE(int32_t slot, int32_t amount);
// Sets the hero's total experience: a total below the current level's drops
// it to level 0 first. lev_gain ends as new level - old level; after a loss
// learnmask is empty. The automatic hero tags and tag updates follow.
void SETHEROEXPERIENCE(int32_t slot, int32_t total, bool allow_forgetting);
// Applies the lev_gain levels: base stat growth, maxima, restored HP, MP
// and level MP (unless preference bits 2 and 3), current stats 2-11 at their
// maxima, and the spells of the new level into learnmask.
void UPDATESTATSLEVELUP(int32_t slot, bool allow_forgetting);
// Fills the empty spell entries whose definition level is reached, marking
// each in learnmask; with allow_forgetting empties those of higher levels.
void LEARN_SPELLS_FOR_CURRENT_LEVEL(int32_t slot, bool allow_forgetting);
// Shares amount among the party (reserve heroes by gen(90) and gen(91)
// percent, the dead only with preference bit 19), levels them up, and returns
// a full share's amount, 0 when nobody could gain.
int32_t DISTRIBUTE_PARTY_EXPERIENCE(int32_t amount);
// Active slots 0-3 holding a hero with HP above 0 or maximum HP 0 or less.
int32_t LIVEHEROCOUNT();

// learnmask bit list * 24 + entry.
bool learnmask_bit(const std::array<int32_t, 6>& mask, int32_t list, int32_t entry);
