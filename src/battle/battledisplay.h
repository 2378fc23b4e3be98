// Drawing a battle and the per-tick sprite animation that isn't attack
// playback: walking, weak and victory frames, death and appear dissolves,
// fleeing; the backdrop's animation; damage numbers; the hero rows with their
// ready, HP and MP meters, the caption, the menus and the target cursors.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/formation.h"
#include "gamedata/heroes.h"

#include <array>

#include <cstdint>

// The backdrop's frame animation, one tick.
void BATTLE_BACKGROUND_ANIM(BattleState& bat, const BattleFormation& formation);

// One tick of sprite animation: heroes' frames, then the motion and attack
// sprite frames of playback, then dissolving, fleeing and appearing.
void BATTLE_ANIMATE(BattleState& bat, BattleSprites& bslot);
// The parts of BATTLE_ANIMATE before and after the playback's motion step.
void BATTLE_ANIMATE_HEROES(BattleState& bat, BattleSprites& bslot);
void BATTLE_ANIMATE_DISSOLVES(BattleState& bat, BattleSprites& bslot);

// Moves the displayed length `meter` towards full_width * cur / max (clamped)
// and returns the master colour to draw it in (uilook[colour_index], or the
// over-full colour + wtog while the command menu is the mode).
int32_t UPDATE_STAT_METER(const BattleState& bat, double& meter, int32_t full_width, int32_t cur,
                          int32_t max, int32_t colour_index);

// Drawing, in tick order after the slice tree.
void DRAW_DAMAGE_TEXT(BattleSprites& bslot, int32_t page);
// st: the battle's hero definitions (party slot order), for the hidden stats.
void BATTLE_DISPLAY(BattleState& bat, BattleSprites& bslot, const std::array<HeroDefinition, 4>& st, int32_t page);
void SHOW_ENEMY_METERS(const BattleState& bat, const BattleSprites& bslot, const BattleFormation& formation,
                       int32_t page);
void SHOW_FIRST_BATTLE_TIMER(int32_t page);

// The whole drawing step of a tick before the victory display: the root
// resized to page, UPDATE_BATTLE_SLICES, the slice tree, DRAW_DAMAGE_TEXT
// and BATTLE_DISPLAY.
void DRAW_BATTLE(BattleState& bat, BattleSprites& bslot, const std::array<HeroDefinition, 4>& st, int32_t page);
