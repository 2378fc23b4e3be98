// Attacks outside battle: which party slots an attack may target, the modal
// target picker of spells and items, and the cure that applies an attack to
// party heroes through the battle system's own rule.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "menus/menusrecords.h"

#include <cstdint>
#include <string>

// Whether party slot target (0..40) is a valid target of attack outside
// battle; attack -1 (teaching) accepts any living hero. user is the caster's
// slot or -1 for an item.
bool CHKOOBTARG(int32_t user, int32_t target, int32_t attack);
// Steps cursor by direction (+1 or -1) through slots 0..3, wrapping, to the
// next valid target; false with cursor -1 when none of the four is valid.
bool GETOOBTARG(int32_t direction, int32_t user, int32_t& cursor, int32_t attack);

// The modal picker. attack or learn_attack may be -1; x_offset shifts the
// list and its caption. True when the hero learned learn_attack or attack was
// applied to at least one target (only when apply).
bool MENU_ATTACK_TARG_PICKER(int32_t attack, int32_t learn_attack, int32_t user, const std::string& caption,
                             int32_t x_offset, bool apply);

// The picker a tick at a time (for MENU_ATTACK_TARG_PICKER, tests and the
// benchmark): OPEN loads the attacks, settles the remembered target and spread
// and reads the keys; TICK (after SETKEYS) handles the input and draws, true
// when the picker is to close; CLOSE frees the pages.
struct TargPickerState {
  int32_t attack = -1, learn_attack = -1, user = -1, x_offset = 0;
  std::string caption;
  bool apply = false;
  AttackDefinition atk, learn;
  int32_t setting = 0;  // the attack's target setting
  int32_t page = -1, holdscreen = -1;
  int32_t tog = 0, wtog = 0;
  bool result = false;
};
void TARG_PICKER_OPEN(TargPickerState& ps, int32_t attack, int32_t learn_attack, int32_t user,
                      const std::string& caption, int32_t x_offset, bool apply);
bool TARG_PICKER_TICK(TargPickerState& ps);
void TARG_PICKER_CLOSE(TargPickerState& ps);

// Applies attack to party slot target, or with spread to every valid slot of
// 0..3; then asks for the death check and brings the tags up to date. True
// when at least one slot was treated.
bool OUTSIDE_BATTLE_CURE(int32_t attack, int32_t target, int32_t user, bool spread);
// One application from user (or, with -1, the active party's average) to
// target, the attack being spread over target_count targets.
void OOBCURE(int32_t user, int32_t target, int32_t attack, int32_t target_count);

// Test seam: the damage rule OOBCURE calls (INFLICT by default).
using OobInflictFn = int32_t (*)(int32_t& h, int32_t& targstat, int32_t attacker, int32_t target,
                                 BattleSprite& attacker_sprite, BattleSprite& target_sprite,
                                 const AttackDefinition& attack, int32_t tcount);
extern OobInflictFn oobcure_inflict_seam;

// The picker's remembered target and spread flag are menus/menusrecords.h's
// oob_remembered_target and oob_remembered_spread.
// The seam back to INFLICT.
void reset_oobtarget_state();
