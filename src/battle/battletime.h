// The two time models a battle runs on: active-time (ready meters fill by
// SPEED, whoever is full takes a turn) and turn-based (everyone chooses, then
// the chosen attacks run in initiative order). Both decide whose turn it is,
// let time pass for queued attacks, start the next due attack, and apply
// poison, regeneration, stun and mute.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/formation.h"

#include <cstdint>

inline constexpr int32_t kReadyMeterFull = 1000;
inline constexpr int32_t kRepeatActs = 1500;  // poison and regen accumulators

// ---- Active-time ----
void ACTIVE_MODE_STATE_MACHINE(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
bool BATTLE_TIME_CAN_PASS(const BattleState& bat);
bool BATTLE_METERS_CAN_ADVANCE(const BattleState& bat, const BattleSprites& bslot);
void BATTLE_METERS(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
bool READY_METER_MAY_GROW(const BattleState& bat, const BattleSprites& bslot, int32_t slot);
void BATTLE_CHECK_FOR_HERO_TURNS(BattleState& bat, BattleSprites& bslot, const BattleFormation& formdata);
void BATTLE_CHECK_FOR_ENEMY_TURNS(BattleState& bat, BattleSprites& bslot, const BattleFormation& formdata);

// ---- Turn-based ----
void TURN_MODE_STATE_MACHINE(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
void START_NEXT_TURN(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
void READY_ALL_VALID_UNITS(BattleSprites& bslot, const BattleFormation& formdata);
void CALC_INITIATIVE_ORDER(BattleSprites& bslot, const BattleFormation& formdata);
void APPLY_INITIATIVE_ORDER(const BattleSprites& bslot);
void TURN_MODE_TIME_PASSAGE(BattleState& bat, BattleSprites& bslot);
void TURN_MODE_DECREMENT_ATTACK_QUEUE_DELAYS(const BattleSprites& bslot);

// ---- Shared ----
bool HERO_OR_ENEMY_CAN_TAKE_A_TURN(int32_t slot, const BattleState& bat, const BattleSprites& bslot);
bool BATTLE_CHECK_A_HERO_TURN(BattleState& bat, BattleSprites& bslot, int32_t slot);
bool BATTLE_CHECK_AN_ENEMY_TURN(BattleState& bat, BattleSprites& bslot, int32_t slot);
// Starts the first due queued attack (at most one).
void BATTLE_CHECK_DELAYS(BattleState& bat, BattleSprites& bslot);
void DO_POISON(int32_t slot, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
void DO_REGEN(int32_t slot, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
