// Playing the attack animation script: a few ops a tick until one waits, the
// per-tick motion and attack-sprite frames that the ops set going, and the
// cleanup when the script ends.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "gamedata/formation.h"

// One tick of the script of bat.atk.id: waits out anim_wait, then runs ops
// until one waits or the attack ends (cleanup follows at once). Past the end
// of the script reads as the end op.
void BATTLE_ATTACK_ANIM_PLAYBACK(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                                 BattleFormation& formdata);
// After the attack ended: the caption of a whole-attack caption ends, the
// death check runs, the rest of the script goes and the regular or else chain
// may start the next attack.
void BATTLE_ATTACK_ANIM_CLEANUP(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                                BattleFormation& formdata);

// The motion and attack-sprite frame part of BATTLE_ANIMATE, one tick:
// slots 0-23 take one step on each moving axis; visible attack sprites
// advance their frame cycle.
void BATTLE_ANIMATE_MOTION(BattleState& bat, BattleSprites& bslot);

// Test seam: when set, BATTLE_ATTACK_ANIM_PLAYBACK hands each tick of the
// attack to it instead of running the script. Null (the script runs) by default.
extern void (*attack_playback_seam)(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                                    BattleFormation& formdata);
