// What one attack does to one target: the hit test, the amount, the change of
// one stat slot (and the attacker's, for absorbing attacks), the damage texts
// and the who-hurt-whom bookkeeping; and the small helpers beside it.
// INFLICT reads nothing but its arguments and game-wide settings, so the
// in-game menus call it on two temporary records as well.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"

#include <cstdint>
#include <string>

inline constexpr int32_t kInflictFailed = 0;
inline constexpr int32_t kInflictMissed = 1;
inline constexpr int32_t kInflictHit = 2;

// Attack by attacker_sprite (bslot index attacker) on target_sprite (index
// target), hitting tcount targets at once; the records may be the same.
// Returns kInflictFailed, kInflictMissed or kInflictHit. h receives the
// amount (positive harms, negative heals) and targstat the stat slot used;
// both stay as they were after a miss or fail, and with damage math 4.
int32_t INFLICT(int32_t& h, int32_t& targstat, int32_t attacker, int32_t target, BattleSprite& attacker_sprite,
                BattleSprite& target_sprite, const AttackDefinition& attack, int32_t tcount);

// harm HP to bslot[target] with damage text (harm capped by gen(63), healing
// not); col 0 or more overrides the text colour.
void QUICKINFLICT(int32_t harm, int32_t target, BattleSprites& bslot, int32_t col);

// a - b clamped to -32768..32767.
int32_t SAFESUBTRACT(int32_t a, int32_t b);

// The battle caption: text with its embed codes expanded, shown for
// show_ticks after delay_ticks.
void SETBATCAP(BattleState& bat, const std::string& text, int32_t show_ticks, int32_t delay_ticks);

// stat.max of slot := new_max after adjusting stat.cur by rule: 0 leave it,
// 1 new_max, 2 scaled by new_max / old max (new_max when the old max is
// below 1), 3 lowered to new_max if above. A slot outside 0-15 is ignored.
void CHANGE_FOE_STAT(BattleSprite& s, int32_t stat, int32_t new_max, int32_t rule);

// 0 <= n <= 15; else "invalid stat number <n>" at error level 7 and false.
bool VALID_STATNUM(int32_t n, const char* context);

// The centre of a battle sprite's slice (its origin when it has none).
XYPair battle_sprite_centre(const BattleSprite& s);
