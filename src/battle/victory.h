// The start of a victory (victory song, gold and experience to the party) and
// the victory display that walks through gold and experience, level-ups,
// learned attacks and found items; the rewards and victory records' start
// values; and the weak picture of a hero low on HP.
#pragma once

#include "battle/battlerecords.h"

#include <cstdint>

// The party's money never passes this.
inline constexpr int32_t kMaxGold = 2000000000;

void TRIGGER_VICTORY(BattleState& bat, BattleSprites& bslot);
// One tick of the victory display into page (vic.state 1-4).
void SHOW_VICTORY(BattleState& bat, BattleSprites& bslot, int32_t page);
// The use or cancel control, a left click, or gen(214) ticks passed (which
// restarts vic.ticks).
bool SHOULD_VICTORY_ADVANCE(BattleState& bat);
// Start values; the captions from the game's global strings.
void RESET_VICTORY_STATE(VictoryState& vic);
void RESET_REWARDS_STATE(RewardsState& rewards);
// A hero slot below gen(188) percent of its maximum HP shows its weak frame
// while no victory is under way.
void ENFORCE_WEAK_PICTURE(int32_t slot, BattleSprites& bslot, BattleState& bat);
// The party's money after gaining amount: summed in 64 bits (no wrap), then
// kept within 0..kMaxGold.
int32_t add_gold(int32_t money, int32_t amount);
