// Follow-up attacks and new enemies: the counterattack a target queues after
// being hit, the regular, else and instead chains that lead one attack to
// another, and enemies spawned into free formation slots when an enemy is hit
// or dies.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "gamedata/formation.h"

#include <cstdint>

// Replacements by instead-chains in a row before the attack is dropped as an
// endless loop.
inline constexpr int32_t kMaxInsteadChains = 100;

// After attack was inflicted on target with INFLICT's amount h, stat slot
// targstat and result (0 failed, 1 missed, 2 hit): queues at most one
// counterattack of the target, if the attack's provoke rule lets it
// (elemental first, then non-elemental, then by the damaged stat).
void BATTLE_COUNTERATTACKS(BattleState& bat, int32_t h, int32_t targstat, int32_t target,
                           const AttackDefinition& attack, BattleSprites& bslot, int32_t result);

// Whether chain fires now for bat.acting: the rate roll, the must-know rule
// and the condition (inverted by invert_condition). Bad modes, tags and stat
// numbers are reported and count as a false condition.
bool CHECK_ATTACK_CHAIN(const AttackChain& chain, const BattleState& bat, const BattleSprites& bslot);
// Starts (bat.atk.id) or queues the chained attack of chain; true when it did.
// attack is the attack just finished, or with instead the one about to start.
bool SPAWN_CHAINED_ATTACK(const AttackChain& chain, bool instead, const AttackDefinition& attack, BattleState& bat,
                          BattleSprites& bslot);
// The instead-chains of attack (loaded for bat.atk.id), followed while each
// replacement is animated at once; attack ends loaded with the final one.
// False when no script is to be made now: the replacement went to the queue
// (bat.atk.id -1), the attacker is blocked by a queued attack, or after more
// than kMaxInsteadChains replacements ("Endless instead-chain loop detected
// for <name>" in the log, bat.atk.id -1).
bool battle_instead_chains(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot);

// Whether combatant who has attack_id: a hero in its command menu or spell
// lists, an enemy in its three attack lists.
bool KNOWS_ATTACK(int32_t who, int32_t attack_id, const BattleSprites& bslot);

// The spawns of enemy slot target after an attack was inflicted on it (by
// the animated attack's elements, or its lack of them).
void BATTLE_SPAWN_ON_HIT(int32_t target, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
// The spawns of enemy slot dead as it dies by killing_attack (-1 none); each
// kind spawns once.
void SPAWN_ON_DEATH(int32_t dead, int32_t killing_attack, BattleState& bat, BattleFormation& formdata,
                    BattleSprites& bslot);
// The first formation slot 0-7 without an enemy, -1 when all are taken.
int32_t FIND_EMPTY_ENEMY_SLOT(const BattleFormation& formdata);
// Brings count enemies of id into free formation slots (LOADFOE), skipping
// those with no room. It tries at most as many times as slots were free when
// it began: an enemy born dead frees its slot at once, and its own spawns
// would otherwise refill it count times over, level under level. The spawns
// that one outermost call sets off load at most 256 enemies between them.
void spawn_enemies(int32_t id, int32_t count, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
