// The battle's own slice tree: a root, the backdrop and a sorted layer of
// sprite containers, one per battle sprite that has a picture. The slices
// follow the battle sprite records every tick (UPDATE_BATTLE_SLICES).
#pragma once

#include "battle/battlerecords.h"

#include <cstdint>

// Battle sprite types (the sprite-type table's numbering).
inline constexpr int32_t kSprTypeHero = 0;
inline constexpr int32_t kSprTypeSmallEnemy = 1;  // + the enemy's size 0-2
inline constexpr int32_t kSprTypeWeapon = 5;
inline constexpr int32_t kSprTypeAttack = 6;
inline constexpr int32_t kSprTypeBackdrop = 9;

// Makes bat.root (no parent), bat.backdrop_slice (centred in root) and
// bat.sprite_layer (fills root, sorted by sort key when drawn).
void SETUP_BATTLE_SLICES(BattleState& bat);

// Gives a battle sprite its slices and picture: without slices or without
// keep, the old sl goes with its subtree and a new container sl (under
// sprite_layer) with a sprite slice inside is made; then the picture's type,
// record and palette are set (frame unchanged) and sl takes the picture's size.
void SETUP_BATTLESPRITE_SLICE(BattleSprite& s, BattleState& bat, int32_t sprtype, int32_t picture,
                              int32_t palette, bool keep);

// An enemy sprite's slices from s.enemy (type = size + 1, its picture and palette).
void SETUP_ENEMY_SLICE(BattleSprite& s, BattleState& bat, bool keep);
// Test seam: when set, told of every SETUP_ENEMY_SLICE after it ran.
inline void (*enemy_slice_seam)(BattleSprite& s, bool keep) = nullptr;

// Shows backdrop bat.backdrop (modulo the game's backdrop count) in backdrop_slice.
void SHOW_BACKDROP(BattleState& bat);

// The frame of s's picture; nothing without slices.
void SET_SPRITE_FRAME(BattleSprite& s, int32_t frame);
// The frame shown, 0 without slices.
int32_t GET_SPRITE_FRAME(const BattleSprite& s);

// Per tick, slots 0-24 with slices: visibility, mirror, appear and death
// dissolves, and the sort key (bottom edge * 1000 + slot).
void UPDATE_BATTLE_SLICES(BattleSprites& bslot);
