#include "gamedata/attack.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/smalllumps.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int32_t kOldBits = 20;  // word of the old bit set (bits 0-63)
constexpr int32_t kNewBits = 65;  // word of the new bit set (bits 0-127)

constexpr int32_t kFixAttackElementFails = 17;
constexpr int32_t kFixAttackAimAndDamage = 29;

std::string dt6_path() { return lumpprefix + ".dt6"; }
std::string attack_bin_path() { return workingdir + SLASH + "attack.bin"; }

// The game's attack.bin record in words (0 or less: no such file).
int32_t new_attack_words() { return GETBINSIZE(binATTACK) / 2; }

int32_t word(std::span<const int32_t> buf, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < buf.size() ? buf[static_cast<size_t>(i)] : 0;
}

// Bit n of the set starting at word start; words past the buffer read as 0.
bool bit(std::span<const int32_t> buf, int32_t start, int32_t n) {
  return (word(buf, start + n / 16) >> (n % 16)) & 1;
}

struct FlagBit {
  bool AttackDefinition::*field;
  int32_t set;  // kOldBits or kNewBits
  int32_t n;
  bool inverted = false;
};

// The single flags in declared order (the arrays of elements and target slots
// are read apart).
constexpr FlagBit kFlags[] = {
    {&AttackDefinition::cure_instead, kOldBits, 0},
    {&AttackDefinition::divide_damage, kOldBits, 1},
    {&AttackDefinition::absorb_damage, kOldBits, 2},
    {&AttackDefinition::unreversible_picture, kOldBits, 3},
    {&AttackDefinition::can_steal_item, kOldBits, 4},
    {&AttackDefinition::ignore_extra_hits, kOldBits, 49},
    {&AttackDefinition::erase_rewards, kOldBits, 50},
    {&AttackDefinition::show_damage_without_inflicting, kOldBits, 51},
    {&AttackDefinition::store_targ, kOldBits, 52},
    {&AttackDefinition::delete_stored_targ, kOldBits, 53},
    {&AttackDefinition::old_bit54, kOldBits, 54},
    {&AttackDefinition::show_name, kOldBits, 55},
    {&AttackDefinition::do_not_display_damage, kOldBits, 56},
    {&AttackDefinition::no_miss_text, kNewBits, 26},
    {&AttackDefinition::no_fail_text, kNewBits, 27},
    {&AttackDefinition::reset_targ_stat_before_hit, kOldBits, 57},
    {&AttackDefinition::allow_exceed_max, kOldBits, 58},
    {&AttackDefinition::useable_outside_battle, kOldBits, 59},
    {&AttackDefinition::useable_in_battle, kNewBits, 25, true},
    {&AttackDefinition::hp_to_mp, kOldBits, 60},
    {&AttackDefinition::old_no_variance, kOldBits, 61},
    {&AttackDefinition::allow_zero_damage, kOldBits, 62},
    {&AttackDefinition::cause_heroes_run, kOldBits, 63},
    {&AttackDefinition::force_victory, kNewBits, 21},
    {&AttackDefinition::force_run, kNewBits, 22},
    {&AttackDefinition::mute_disables, kNewBits, 0},
    {&AttackDefinition::fail_vs_poison, kNewBits, 1},
    {&AttackDefinition::fail_vs_regen, kNewBits, 2},
    {&AttackDefinition::fail_vs_stun, kNewBits, 3},
    {&AttackDefinition::fail_vs_mute, kNewBits, 4},
    {&AttackDefinition::percent_as_damage, kNewBits, 5},
    {&AttackDefinition::check_costs_in_battle_menu, kNewBits, 6},
    {&AttackDefinition::chain_only_on_hit, kNewBits, 7},
    {&AttackDefinition::cure_poison, kNewBits, 8},
    {&AttackDefinition::cure_regen, kNewBits, 9},
    {&AttackDefinition::cure_stun, kNewBits, 10},
    {&AttackDefinition::cure_mute, kNewBits, 11},
    {&AttackDefinition::cancel_targ_attack, kNewBits, 12},
    {&AttackDefinition::not_cancellable, kNewBits, 13},
    {&AttackDefinition::no_spawn_on_hit, kNewBits, 14},
    {&AttackDefinition::no_spawn_on_kill, kNewBits, 15},
    {&AttackDefinition::check_costs_as_item, kNewBits, 16},
    {&AttackDefinition::recheck_costs, kNewBits, 17},
    {&AttackDefinition::no_flinch, kNewBits, 18},
    {&AttackDefinition::cap_to_stat, kNewBits, 19},
    {&AttackDefinition::nonblocking, kNewBits, 20},
    {&AttackDefinition::no_elemental_counterattacks, kNewBits, 23},
    {&AttackDefinition::poison_regen_overflow, kNewBits, 24},
};

}  // namespace

int32_t element_count() { return std::clamp(gen[genNumElements], 0, maxElements); }

// ---- Encodings ----------------------------------------------------------------------

void SERSINGLE(std::span<int32_t> buf, int32_t index, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int32_t halves[2] = {static_cast<int16_t>(bits & 0xFFFF), static_cast<int16_t>(bits >> 16)};
  for (int32_t k = 0; k < 2; ++k) {
    const int64_t at = int64_t{index} + k;
    if (at >= 0 && static_cast<size_t>(at) < buf.size()) buf[static_cast<size_t>(at)] = halves[k];
  }
}

void SERATTACKELEMENTCOND(const AttackElementCondition& cond, std::span<int32_t> buf, int32_t w) {
  if (w >= 0 && static_cast<size_t>(w) < buf.size()) buf[static_cast<size_t>(w)] = cond.type;
  SERSINGLE(buf, w + 1, cond.value);
}

void DESERATTACKELEMENTCOND(AttackElementCondition& cond, std::span<const int32_t> buf, int32_t w) {
  cond.type = word(buf, w);
  cond.value = DESERSINGLE(buf, w + 1);
}

// ---- The attack buffer ------------------------------------------------------------------

int32_t attack_buffer_size() { return kOldAttackWords + DIMBINSIZE(binATTACK) + 1; }

void LOADOLDATTACKDATA(std::span<int32_t> buf, int32_t id) {
  LOADRECORD(buf, dt6_path(), kOldAttackWords, id, true, false);
}

void LOADNEWATTACKDATA(std::span<int32_t> part, int32_t id) {
  const int32_t words = new_attack_words();
  if (words > 0) LOADRECORD(part, attack_bin_path(), words, id, true, false);
}

void SAVEOLDATTACKDATA(std::span<const int32_t> buf, int32_t id) {
  STORERECORD(buf, dt6_path(), kOldAttackWords, id);
}

void SAVENEWATTACKDATA(std::span<const int32_t> part, int32_t id) {
  const int32_t words = new_attack_words();
  if (words > 0) STORERECORD(part, attack_bin_path(), words, id);
}

void SAVEATTACKDATA(std::span<const int32_t> buf, int32_t id) {
  SAVEOLDATTACKDATA(buf, id);
  const int32_t words = new_attack_words();
  if (words <= 0) return;
  std::vector<int32_t> part(static_cast<size_t>(words), 0);
  if (buf.size() > static_cast<size_t>(kOldAttackWords)) {
    const size_t n = std::min(part.size(), buf.size() - kOldAttackWords);
    std::copy_n(buf.begin() + kOldAttackWords, n, part.begin());
  }
  SAVENEWATTACKDATA(part, id);
}

void LOADATTACKDATA(std::span<int32_t> buf, int32_t id) {
  LOADOLDATTACKDATA(buf, id);
  // The record goes straight into the buffer's second half: LOADRECORD keeps
  // only the words that fit.
  if (buf.size() > static_cast<size_t>(kOldAttackWords)) LOADNEWATTACKDATA(buf.subspan(kOldAttackWords), id);
}

void LOADATTACKDATA(AttackDefinition& attack, int32_t id) {
  std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
  LOADATTACKDATA(buf, id);
  CONVERTATTACKDATA(buf, attack);
  attack.id = id;
}

void INITATTACKDATA(std::span<int32_t> buf) {
  std::fill(buf.begin(), buf.end(), 0);
  auto put = [&](int32_t i, int32_t v) {
    if (static_cast<size_t>(i) < buf.size()) buf[static_cast<size_t>(i)] = v;
  };
  put(1, -1);
  put(314, -1);
  if (GETFIXBIT(kFixAttackAimAndDamage)) {
    put(337, 20);
    for (int32_t w : {325, 327, 329, 331, 335}) SERSINGLE(buf, w, 1.0f);
  }
}

// ---- Conversion ----------------------------------------------------------------------------

void LOADATTACKCHAIN(AttackChain& chain, std::span<const int32_t> buf, int32_t attack_word, int32_t rate_word,
                     int32_t mode_word, int32_t val1_word, int32_t val2_word, int32_t option_word) {
  chain.attack = word(buf, attack_word);
  chain.rate = word(buf, rate_word);
  chain.mode = word(buf, mode_word);
  chain.val1 = word(buf, val1_word);
  chain.val2 = word(buf, val2_word);
  const int32_t options = word(buf, option_word);
  chain.must_know = options & 1;
  chain.ignore_delay = options & 2;
  chain.nonblocking = options & 4;
  chain.dont_retarget = options & 8;
  chain.invert_condition = options & 16;
}

void LOADOLDATTACKELEMENTALFAIL(AttackElementCondition& cond, std::span<const int32_t> buf, int32_t k) {
  if (k >= 0 && k < 16 && bit(buf, kOldBits, k + 21)) {
    cond.type = k < 8 ? 3 : 5;
    cond.value = 1.0f;
  } else {
    cond.type = 0;
  }
}

void CONVERTATTACKDATA(std::span<const int32_t> buf, AttackDefinition& a) {
  auto w = [&](int32_t i) { return word(buf, i); };
  a.name = READBADBINSTRING(buf, 24, 10, 1);
  a.description = READBINSTRING(buf, 73, 38);
  a.picture = w(0);
  a.pal = w(1);
  a.anim_pattern = w(2);
  a.targ_class = w(3);
  a.targ_set = w(4);
  a.damage_math = w(5);
  a.aim_math = w(6);
  a.base_atk_stat = w(7);
  a.base_def_stat = w(58);
  a.mp_cost = w(8);
  a.hp_cost = w(9);
  a.money_cost = w(10);
  a.extra_damage = w(11);
  a.attacker_anim = w(14);
  a.attack_anim = w(15);
  a.attack_delay = w(16);
  a.turn_delay = w(319);
  a.delay = w(320);
  a.hits = w(17);
  a.target_stat = w(18);
  a.prefer_targ = w(19);
  a.prefer_targ_stat = w(100);
  a.caption_time = w(36);
  a.caption = READBINSTRING(buf, 37, 38);
  a.caption_delay = w(57);

  for (int32_t i = 0; i < 2; ++i) a.tagset[i] = {w(59 + 3 * i), w(60 + 3 * i), w(61 + 3 * i)};
  for (int32_t j = 0; j < 3; ++j) a.item_cost[j] = {w(93 + 2 * j), w(94 + 2 * j)};

  const int32_t elements = element_count();
  const bool stored_fails = GETFIXBIT(kFixAttackElementFails);
  for (int32_t k = 0; k < elements; ++k) {
    if (stored_fails)
      DESERATTACKELEMENTCOND(a.elemental_fail[k], buf, 121 + 3 * k);
    else
      LOADOLDATTACKELEMENTALFAIL(a.elemental_fail[k], buf, k);
  }

  a.sound_effect = w(99);
  a.learn_sound_effect = w(117);
  a.transmog_enemy = w(118) - 1;
  a.transmog_hp = w(119);
  a.transmog_stats = w(120);
  a.transmog_rewards = w(339);

  a.has_weapon_picture = false;
  a.weapon_picture = -1;
  a.weapon_pal = -1;
  if (w(313) > 0) {
    a.has_weapon_picture = true;
    a.weapon_picture = w(313) - 1;
    a.weapon_pal = w(314);
    a.weapon_handle[0] = {w(315), w(316)};
    a.weapon_handle[1] = {w(317), w(318)};
  }

  a.base_acc_stat = w(323);
  a.base_dog_stat = w(324);
  a.acc_mult = DESERSINGLE(buf, 325);
  a.dog_mult = DESERSINGLE(buf, 327);
  a.atk_mult = DESERSINGLE(buf, 329);
  a.def_mult = DESERSINGLE(buf, 331);
  a.acc_addend = DESERSINGLE(buf, 333);
  a.absorb_rate = DESERSINGLE(buf, 335);
  a.damage_variance = w(337);
  a.damage_color = w(338);
  a.counterattack_provoke = w(340);
  a.x_offset = w(344);
  a.y_offset = w(345);
  a.halign = w(346);
  a.valign = w(347);

  LOADATTACKCHAIN(a.chain, buf, 12, 13, 101, 102, 103, 104);
  LOADATTACKCHAIN(a.else_chain, buf, 105, 107, 106, 108, 109, 110);
  LOADATTACKCHAIN(a.instead_chain, buf, 111, 113, 112, 114, 115, 116);

  for (const FlagBit& f : kFlags) a.*f.field = bit(buf, f.set, f.n) != f.inverted;
  for (int32_t k = 0; k < std::min(16, elements); ++k) a.elements[k] = bit(buf, kOldBits, k + 5);
  for (int32_t k = 16; k < elements; ++k) a.elements[k] = bit(buf, kNewBits, k + 64);
  for (int32_t s = 0; s < 8; ++s) a.cannot_target_enemy_slot[s] = bit(buf, kOldBits, 37 + s);
  for (int32_t s = 0; s < 4; ++s) a.cannot_target_hero_slot[s] = bit(buf, kOldBits, 45 + s);

  if (!GETFIXBIT(kFixAttackAimAndDamage)) {
    // Saved before the aim and damage data existed.
    a.damage_variance = a.old_no_variance ? 0 : 20;
    a.acc_mult = a.dog_mult = a.atk_mult = a.def_mult = a.absorb_rate = 1.0f;
  }
}

// ---- Names ----------------------------------------------------------------------------------

std::string READATTACKNAME(int32_t id) {
  if (id < 0) return "";
  std::vector<int32_t> buf(kOldAttackWords, 0);
  LOADRECORD(buf, dt6_path(), kOldAttackWords, id, true, false);
  return READBADBINSTRING(buf, 24, 10, 1);
}

std::string READATTACKCAPTION(int32_t id) {
  std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
  LOADATTACKDATA(buf, id);
  return READBINSTRING(buf, 73, 38);
}
