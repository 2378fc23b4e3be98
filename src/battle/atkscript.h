// The attack animation script: a linear run of ops (a code and its operands)
// that the generator writes onto bstack above the battle's base position for
// the attack being shown, and playback (animplayback.h) pops and runs.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"

#include <cstdint>

// bstack_depth_at_init (battlerecords.h) is STACKPOS when the current battle
// began; the script occupies exactly the bstack entries above it.

// Op codes. 1, 4 and 12 are unassigned.
enum AnimOp : int32_t {
  animEND = 0,
  animSETMOVE = 2,      // who, xticks, yticks, xstep, ystep
  animSETPOS = 3,       // who, x, y, mirror
  animAPPEAR = 5,       // who
  animDISAPPEAR = 6,    // who
  animSETFRAME = 7,     // who, frame
  animABSMOVE = 8,      // who, x, y, xticks, yticks
  animWAITFORALL = 9,   //
  animINFLICT = 10,     // target, target count
  animSETZ = 11,        // who, z
  animWAIT = 13,        // ticks
  animWALKTOGGLE = 14,  // who
  animZMOVE = 15,       // who, zticks, zstep
  animSOUND = 16,       // sound effect
  animALIGN = 17,       // who, target, edge (0 top, 1 right, 2 bottom, 3 left), offset
  animSETCENTER = 18,   // who, target, xoffset, yoffset
  animALIGN2 = 19,      // who, target, right, bottom, xoffset, yoffset
  animRELMOVE = 20,     // who, dx, dy, xticks, yticks
  animSETDIR = 21,      // who, mirror
  animSKIP_AHEAD_IF_TARGETLESS = 22,
  animSKIP_TO_HERE = 23,  // two marker words
  animABSZMOVE = 24,      // who, z, zticks
  animCHECKPOINT = 25,
};

// The two words after animSKIP_TO_HERE's code that mark a landing point.
inline constexpr int32_t kSkipMarker = 1861213935;  // 0x6EEFDEEF

// Operand count of an op code; -1 for an unassigned code.
int32_t anim_op_operands(int32_t code);

// Hit rounds of one attack at most.
inline constexpr int32_t kMaxAttackHits = 20;
// Values the reversal of a script can hold.
inline constexpr int32_t kScriptScratch = 16385;

// A placement: ground position and height.
struct Placement {
  int32_t x = 0, y = 0, z = 0;
};

// ---- Op emitters: push the code, then the operands in the listed order ----

void ANIM_END();
void ANIM_SETMOVE(int32_t who, int32_t xticks, int32_t yticks, int32_t xstep, int32_t ystep);
void ANIM_SETPOS(int32_t who, int32_t x, int32_t y, int32_t mirror);
void ANIM_APPEAR(int32_t who);
void ANIM_DISAPPEAR(int32_t who);
void ANIM_SETFRAME(int32_t who, int32_t frame);
void ANIM_ABSMOVE(int32_t who, int32_t x, int32_t y, int32_t xticks, int32_t yticks);
void ANIM_WAITFORALL();
void ANIM_INFLICT(int32_t target, int32_t target_count);
void ANIM_SETZ(int32_t who, int32_t z);
void ANIM_WAIT(int32_t ticks);
void ANIM_WALKTOGGLE(int32_t who);
void ANIM_ZMOVE(int32_t who, int32_t zticks, int32_t zstep);
void ANIM_SOUND(int32_t sound);
void ANIM_ALIGN(int32_t who, int32_t target, int32_t edge, int32_t offset);
void ANIM_SETCENTER(int32_t who, int32_t target, int32_t xoffset, int32_t yoffset);
void ANIM_ALIGN2(int32_t who, int32_t target, int32_t right, int32_t bottom, int32_t xoffset, int32_t yoffset);
void ANIM_RELMOVE(int32_t who, int32_t dx, int32_t dy, int32_t xticks, int32_t yticks);
void ANIM_SETDIR(int32_t who, int32_t mirror);
void ANIM_SKIP_AHEAD_IF_TARGETLESS();
void ANIM_SKIP_TO_HERE();
void ANIM_ABSZMOVE(int32_t who, int32_t z, int32_t zticks);
void ANIM_CHECKPOINT();

// ---- Compound emitters, by the attack's attacker_anim ----

// Once before the hit loop: the attacker steps or walks up to the first target.
void ANIM_ADVANCE(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot, const TargetList& targets);
// A hero attacker at the start of every hit (the weapon swing and its kin).
void ANIM_HERO(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot, const TargetList& targets);
// An enemy attacker at the start of every hit.
void ANIM_ENEMY(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot, const TargetList& targets);
// Once after the hit loop: back to the resting place.
void ANIM_RETREAT(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot);
// A target pushed back and shown hurt, and its return; nothing when the target
// or the attack has no_flinch.
void ANIM_FLINCHSTART(int32_t target, const BattleSprites& bslot, const AttackDefinition& attack);
void ANIM_FLINCHDONE(int32_t target, const BattleSprites& bslot, const AttackDefinition& attack);

// ---- Placements, measured now ----

// The attack sprite over battle sprite target.
Placement ATTACK_PLACEMENT_OVER_TARGET(const AttackDefinition& attack, int32_t target, const BattleState& bat,
                                       const BattleSprites& bslot, int32_t mirror);
// The attack sprite over a sprite at position (x, y, z) of size.
Placement ATTACK_PLACEMENT_OVER_TARGETPOS(const AttackDefinition& attack, Placement position, XYPair size,
                                          bool over_own_hero, int32_t mirror);
// Where a projectile leaves attacker.
Placement PROJECTILE_START_POSITION(const AttackDefinition& attack, int32_t attacker, const BattleState& bat,
                                    const BattleSprites& bslot, int32_t mirror);

// Writes the script of bat.atk.id (attack is loaded here, and replaced when an
// instead-chain fires) for attacker bat.acting and targets (compacted in
// place), then sets anim_ready -1 and atk.was_id; or cancels the attack
// (atk.id -1) without a script; or, while the attacker is blocked by a queued
// attack, leaves everything for the next tick.
void GENERATE_ATKSCRIPT(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot, TargetList& targets);

// Reverses the bstack entries above bstack_depth_at_init, so that the first
// value pushed is popped first.
void INVERTSTACK();
