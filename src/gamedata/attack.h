// Attacks: the attack buffer that joins record id of lumpprefix + ".dt6"
// (words 0-39, 40 words a record) and of workingdir + "/attack.bin" (words 40
// onward, the game's binsize entry 0), its conversion into AttackDefinition,
// and the float and element-condition encodings that enemies share.
#pragma once

#include "util/util.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Per-element arrays hold 64 entries; loops over the game's elements stop at
// the smaller of gen(genNumElements) and this.
inline constexpr int32_t maxElements = 64;
// gen(genNumElements) clamped into 0..maxElements.
int32_t element_count();

inline constexpr int32_t kOldAttackWords = 40;  // words of a ".dt6" record

struct AttackChain {
  int32_t attack = 0;  // attack + 1, 0 none
  int32_t rate = 0;    // percent
  int32_t mode = 0;
  int32_t val1 = 0;
  int32_t val2 = 0;
  // Option word bits 0-4
  bool must_know = false;
  bool ignore_delay = false;
  bool nonblocking = false;
  bool dont_retarget = false;
  bool invert_condition = false;

  bool operator==(const AttackChain&) const = default;
};

struct AttackElementCondition {
  int32_t type = 0;  // bits 0-3 the comparison (0 none, 3-6), bits 4-6 options
  float value = 0.0f;

  bool operator==(const AttackElementCondition&) const = default;
};

struct AttackTagCondition {
  int32_t tag = 0;       // > 0 set on, < 0 set off
  int32_t when = 0;      // 1 on use, 2 on hit, 3 on miss or failure, 4 target killed
  int32_t tagcheck = 0;  // 0 none

  bool operator==(const AttackTagCondition&) const = default;
};

struct AttackItemCost {
  int32_t id = 0;      // item + 1, below 1 none
  int32_t number = 0;  // negative: the attack gives items

  bool operator==(const AttackItemCost&) const = default;
};

// Damage formulas of damage_math, with the factors of A and D; any other
// value gives factors 0.
enum DamageMath : int32_t {
  damageNormal = 0,      // 1.0, 0.5
  damageWeak = 1,        // 0.8, 0.1
  damageStrong = 2,      // 1.3, 1.0
  damageNoDefense = 3,   // 1.0, 0
  damageNone = 4,        // no damage at all
  damagePercentMax = 5,  // a percentage of the target's maximum
  damagePercentCur = 6,  // a percentage of the target's current value
  damageCustom = 7,      // atk_mult, def_mult
};

// Hit tests of aim_math. 9 and above pick A and D by AimStatCode and use the
// configurable factors; 13 and above make the default comparison with them.
enum AimMath : int32_t {
  aimNormal = 0,              // AIM against DODGE x 0.25, both spread by 75%
  aimPoor = 1,                // DODGE x 0.5
  aimBad = 2,                 // DODGE x 1.0
  aimNeverMisses = 3,
  aimMagic = 4,               // MAGIC against WILL x 1.25
  aimPercent = 5,             // random 100 < (100 - DODGE) x AIM / 100
  aimPercentNoDodge = 6,      // random 100 < AIM
  aimMagicPercent = 7,        // as aimPercent with MAGIC and WILL
  aimMagicPercentNoWill = 8,  // random 100 < MAGIC
  aimCustomRange = 9,         // the spread comparison with the factors and bonus
  aimCustomPercent = 10,
  aimCustomErf = 11,          // chance from the Gauss error function
  aimCustomProduct = 12,
};

// Codes of base_acc_stat and base_dog_stat: each names a stat block of 12.
enum AimStatCode : int32_t {
  aimStatOne = -1,         // the value 1
  aimStatAttacker = 0,     // 0..11: the attacker's current stat
  aimStatTarget = 256,     // 256..267: the target's current stat
  aimStatPerTarget = 512,  // 512..523, base_acc_stat only: the attacker's, aim factor / target count
};

// Codes of base_atk_stat, the A of the damage formula; blocks of 12 are stats
// in stat-number order. Below 0 and above 62: the attacker's current ATK.
enum BaseAttackStat : int32_t {
  baseAtkATK = 0,
  baseAtkMagic = 1,           // MAGIC; D becomes the target's WILL
  baseAtkHP = 2,
  baseAtkLostHP = 3,          // maximum minus current
  baseAtkRandom = 4,          // RANDINT(1000)
  baseAtk100 = 5,
  baseAtkStat = 6,            // 6..17: the attacker's current stat
  baseAtkRepeatHarm = 18,
  baseAtkRevengeHarm = 19,
  baseAtkTargetRevengeHarm = 20,
  baseAtkThankvenge = 21,
  baseAtkTargetThankvenge = 22,
  baseAtkTargetStat = 23,     // 23..34: the target's current stat
  baseAtkMaxStat = 35,        // 35..46: the attacker's maximum
  baseAtkTargetMaxStat = 47,  // 47..58: the target's maximum
  baseAtkTargetCount = 59,    // 100 x the target count
  baseAtkLostMP = 60,
  baseAtkTargetLostMP = 61,
  baseAtkTargetLostHP = 62,
};

// Buffer words in the comments ("w" = buffer word, "old n"/"new n" = bit n of
// the sets at words 20 and 65).
struct AttackDefinition {
  int32_t id = 0;
  std::string name;         // w24, 10 characters, one a word from w26
  std::string description;  // w73, 38 characters packed
  int32_t picture = 0;      // w0
  int32_t pal = 0;          // w1
  bool has_weapon_picture = false;  // w313 > 0
  int32_t weapon_picture = -1;      // w313 - 1, or -1
  int32_t weapon_pal = -1;          // w314, or -1
  std::array<XYPair, 2> weapon_handle{};  // w315-318, only with a weapon picture
  int32_t anim_pattern = 0;   // w2
  int32_t targ_class = 0;     // w3
  int32_t targ_set = 0;       // w4
  int32_t damage_math = 0;    // w5, DamageMath
  int32_t aim_math = 0;       // w6, AimMath
  int32_t base_atk_stat = 0;  // w7, BaseAttackStat
  int32_t base_def_stat = 0;  // w58: 0 default, 1-16 stat + 1
  int32_t mp_cost = 0;        // w8
  int32_t hp_cost = 0;        // w9
  int32_t money_cost = 0;     // w10
  int32_t extra_damage = 0;   // w11, percent
  int32_t attacker_anim = 0;  // w14
  int32_t attack_anim = 0;    // w15
  int32_t attack_delay = 0;   // w16, ticks
  int32_t turn_delay = 0;     // w319, turns
  int32_t delay = 0;          // w320, ticks before the animation
  int32_t hits = 0;           // w17
  int32_t target_stat = 0;    // w18
  int32_t prefer_targ = 0;       // w19
  int32_t prefer_targ_stat = 0;  // w100, stat + 1
  int32_t caption_time = 0;   // w36, ticks
  std::string caption;        // w37, 38 characters packed
  int32_t caption_delay = 0;  // w57, ticks
  std::array<AttackTagCondition, 2> tagset{};  // w59-64
  std::array<AttackItemCost, 3> item_cost{};   // w93-98
  std::array<AttackElementCondition, maxElements> elemental_fail{};  // w121-312 or old 21-36
  int32_t sound_effect = 0;        // w99, sound + 1
  AttackChain chain;               // w12-13, 101-104
  AttackChain else_chain;          // w105-110
  AttackChain instead_chain;       // w111-116
  int32_t learn_sound_effect = 0;  // w117, sound + 1
  int32_t transmog_enemy = -1;     // w118 - 1, -1 none
  int32_t transmog_hp = 0;         // w119
  int32_t transmog_stats = 0;      // w120
  int32_t transmog_rewards = 0;    // w339
  int32_t base_acc_stat = 0;       // w323, AimStatCode
  int32_t base_dog_stat = 0;       // w324, AimStatCode
  float acc_mult = 0.0f;           // w325
  float dog_mult = 0.0f;           // w327
  float atk_mult = 0.0f;           // w329
  float def_mult = 0.0f;           // w331
  float acc_addend = 0.0f;         // w333
  int32_t damage_variance = 0;     // w337, percent
  float absorb_rate = 0.0f;        // w335
  int32_t damage_color = 0;        // w338, colour + 1
  int32_t x_offset = 0;            // w344, pixels
  int32_t y_offset = 0;            // w345
  int32_t halign = 0;              // w346: -1 left, 0 centre, 1 right
  int32_t valign = 0;              // w347: -1 top, 0 centre, 1 bottom

  // Flags
  bool cure_instead = false;           // old 0
  bool divide_damage = false;          // old 1
  bool absorb_damage = false;          // old 2
  bool unreversible_picture = false;   // old 3
  bool can_steal_item = false;         // old 4
  std::array<bool, maxElements> elements{};           // old 5-20, new 80-127
  std::array<bool, 8> cannot_target_enemy_slot{};     // old 37-44
  std::array<bool, 4> cannot_target_hero_slot{};      // old 45-48
  bool ignore_extra_hits = false;      // old 49
  bool erase_rewards = false;          // old 50
  bool show_damage_without_inflicting = false;  // old 51
  bool store_targ = false;             // old 52
  bool delete_stored_targ = false;     // old 53
  bool old_bit54 = false;              // old 54: carried, read by nothing
  bool show_name = false;              // old 55
  bool do_not_display_damage = false;  // old 56
  bool no_miss_text = false;           // new 26
  bool no_fail_text = false;           // new 27
  bool reset_targ_stat_before_hit = false;  // old 57
  bool allow_exceed_max = false;       // old 58
  bool useable_outside_battle = false; // old 59
  bool useable_in_battle = false;      // new 25, inverted
  bool hp_to_mp = false;               // old 60
  bool old_no_variance = false;        // old 61
  bool allow_zero_damage = false;      // old 62
  bool cause_heroes_run = false;       // old 63
  bool force_victory = false;          // new 21
  bool force_run = false;              // new 22
  bool mute_disables = false;          // new 0
  bool fail_vs_poison = false;         // new 1
  bool fail_vs_regen = false;          // new 2
  bool fail_vs_stun = false;           // new 3
  bool fail_vs_mute = false;           // new 4
  bool percent_as_damage = false;      // new 5
  bool check_costs_in_battle_menu = false;  // new 6
  bool chain_only_on_hit = false;      // new 7
  bool cure_poison = false;            // new 8
  bool cure_regen = false;             // new 9
  bool cure_stun = false;              // new 10
  bool cure_mute = false;              // new 11
  bool cancel_targ_attack = false;     // new 12
  bool not_cancellable = false;        // new 13
  bool no_spawn_on_hit = false;        // new 14
  bool no_spawn_on_kill = false;       // new 15
  bool check_costs_as_item = false;    // new 16
  bool recheck_costs = false;          // new 17
  bool no_flinch = false;              // new 18
  bool cap_to_stat = false;            // new 19
  bool nonblocking = false;            // new 20
  int32_t counterattack_provoke = 0;   // w340
  bool no_elemental_counterattacks = false;  // new 23
  bool poison_regen_overflow = false;  // new 24

  bool operator==(const AttackDefinition&) const = default;
};

// ---- Encodings -------------------------------------------------------------------

// The float's low 16 bits at buf[index], its high 16 bits at buf[index + 1],
// each as a signed 16-bit value; words past the buffer are skipped.
void SERSINGLE(std::span<int32_t> buf, int32_t index, float value);
// type at word w, value as a float at w + 1, w + 2.
void SERATTACKELEMENTCOND(const AttackElementCondition& cond, std::span<int32_t> buf, int32_t w);
void DESERATTACKELEMENTCOND(AttackElementCondition& cond, std::span<const int32_t> buf, int32_t w);

// ---- The attack buffer -------------------------------------------------------------

// 40 + DIMBINSIZE(binATTACK) + 1: room for this engine's layout (348 words)
// and for a game's longer attack.bin records.
int32_t attack_buffer_size();

// Words 0-39 from ".dt6" (a missing lump is logged and reads as zeros).
void LOADOLDATTACKDATA(std::span<int32_t> buf, int32_t id);
// The game's attack.bin record (GETBINSIZE(binATTACK) / 2 words) into part,
// element 0 being buffer word 40; nothing when that size is 0.
void LOADNEWATTACKDATA(std::span<int32_t> part, int32_t id);
void SAVEOLDATTACKDATA(std::span<const int32_t> buf, int32_t id);
void SAVENEWATTACKDATA(std::span<const int32_t> part, int32_t id);
// Both halves; a buffer shorter than the game's record is written with zeros
// for the words it lacks.
void SAVEATTACKDATA(std::span<const int32_t> buf, int32_t id);

// Buffer form: words a buffer shorter than the record lacks are not read;
// words the game's record lacks are left as they were.
void LOADATTACKDATA(std::span<int32_t> buf, int32_t id);
// Record form: a zeroed buffer of attack_buffer_size(), converted; id set.
void LOADATTACKDATA(AttackDefinition& attack, int32_t id);
// Every word 0, then word 1 and 314 -1; with fix 29 also variance 20 (word
// 337) and the five multipliers 1.0.
void INITATTACKDATA(std::span<int32_t> buf);

// ---- Conversion --------------------------------------------------------------------

// Fills every field except id (and weapon_handle when word 313 is 0 or less)
// from a buffer of at least attack_buffer_size() words; words a shorter buffer
// lacks read as 0.
void CONVERTATTACKDATA(std::span<const int32_t> buf, AttackDefinition& attack);
// The inverse of CONVERTATTACKDATA for this engine's layout (stored failure
// conditions and aim and damage data, fixes 17 and 29): writes the words and
// bits that the conversion reads and leaves every other word and bit as it
// was. The weapon words past 313 only with a weapon picture, the elements'
// words only for the game's elements; words past the buffer are skipped.
void pack_attack_data(const AttackDefinition& attack, std::span<int32_t> buf);
void LOADATTACKCHAIN(AttackChain& chain, std::span<const int32_t> buf, int32_t attack_word, int32_t rate_word,
                     int32_t mode_word, int32_t val1_word, int32_t val2_word, int32_t option_word);
// Element k's failure condition from old bits 21-36 (type 3 below or type 5
// above 1.0 for k 0-15; type 0 otherwise, value untouched).
void LOADOLDATTACKELEMENTALFAIL(AttackElementCondition& cond, std::span<const int32_t> buf, int32_t k);

// ---- Names ----------------------------------------------------------------------

// The name from the ".dt6" record alone; "" for a negative id.
std::string READATTACKNAME(int32_t id);
// The description (packed string at word 73, 38 characters) that spell and
// item menus show.
std::string READATTACKCAPTION(int32_t id);
