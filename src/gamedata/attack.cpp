/*
 * Moves attack records between disk and AttackDefinition by way of one flat word buffer. Loading
 * fills words 0-39 from the ".dt6" record and the rest from attack.bin, then CONVERTATTACKDATA
 * turns words into fields; pack_attack_data goes the other way and SAVEATTACKDATA splits the
 * buffer again. The tables and word constants at the top serve both directions, so a field added
 * to a table is read and written alike. The shared state is the game's: lumpprefix, workingdir,
 * the binsize entry, the fix bits and the element count must describe the same game during a load
 * or save.
 */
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

// While this fix bit is off, CONVERTATTACKDATA derives the failure conditions from old bits 21-36
// instead of the words from 121.
constexpr int32_t kFixAttackElementFails = 17;
// While this fix bit is off, CONVERTATTACKDATA replaces the variance and five multipliers it has
// read with fixed defaults.
constexpr int32_t kFixAttackAimAndDamage = 29;

// Both paths are built anew on each call, so they follow lumpprefix and workingdir when another
// game is opened.
std::string dt6_path() { return lumpprefix + ".dt6"; }
std::string attack_bin_path() { return workingdir + SLASH + "attack.bin"; }

// The game's attack.bin record in words (0 or less: no such file).
int32_t new_attack_words() { return GETBINSIZE(binATTACK) / 2; }

// Words past the buffer read as 0; writes there are dropped.
int32_t word(std::span<const int32_t> buf, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < buf.size() ? buf[static_cast<size_t>(i)] : 0;
}
void put(std::span<int32_t> buf, int32_t i, int32_t value) {
  if (i >= 0 && static_cast<size_t>(i) < buf.size()) buf[static_cast<size_t>(i)] = value;
}

// ---- The buffer layout: one table for the conversion and the packing -------------------

using A = AttackDefinition;

// With 16 bits a word, the old set fills words 20-23, up to the name at 24, and the new set words
// 65-72, up to the description at 73. Neither can grow in place.
constexpr int32_t kOldBits = 20;  // word of the old bit set (bits 0-63)
constexpr int32_t kNewBits = 65;  // word of the new bit set (bits 0-127)

// Bit n of the set starting at word start; words past the buffer read as 0.
bool bit(std::span<const int32_t> buf, int32_t start, int32_t n) {
  // Old bit 37, for example, is bit 5 of word 22: 20 + 37 / 16 and 37 % 16. A negative word does
  // no harm, as the mask keeps just the one bit.
  return (word(buf, start + n / 16) >> (n % 16)) & 1;
}
// The word stays a sign-extended 16-bit value.
void put_bit(std::span<int32_t> buf, int32_t start, int32_t n, bool value) {
  const int32_t w = start + n / 16;
  const int32_t mask = 1 << (n % 16);
  // The cast keeps the sign extension: setting bit 15 of a zero word stores -32768, not 32768. The
  // word's other 15 bits are carried over.
  put(buf, w, static_cast<int16_t>(value ? word(buf, w) | mask : word(buf, w) & ~mask));
}

// The bias is added on reading and subtracted on packing. transmog_enemy has -1, so a stored 0
// reads as -1 (none) and a stored 5 as enemy 4.
struct Word {
  int32_t word;
  int32_t A::*member;
  int32_t bias = 0;  // the field holds the word plus this
};

// The fields of one word each.
constexpr Word kWords[] = {
    // Picture and targets
    {0, &A::picture}, {1, &A::pal}, {2, &A::anim_pattern}, {3, &A::targ_class}, {4, &A::targ_set},
    {19, &A::prefer_targ}, {100, &A::prefer_targ_stat},
    {344, &A::x_offset}, {345, &A::y_offset}, {346, &A::halign}, {347, &A::valign},
    // Damage and aim
    {5, &A::damage_math}, {6, &A::aim_math}, {7, &A::base_atk_stat}, {58, &A::base_def_stat},
    {323, &A::base_acc_stat}, {324, &A::base_dog_stat}, {11, &A::extra_damage}, {17, &A::hits},
    {18, &A::target_stat}, {337, &A::damage_variance}, {338, &A::damage_color},
    {340, &A::counterattack_provoke},
    // Costs
    {8, &A::mp_cost}, {9, &A::hp_cost}, {10, &A::money_cost},
    // Animation and timing
    {14, &A::attacker_anim}, {15, &A::attack_anim}, {16, &A::attack_delay}, {319, &A::turn_delay},
    {320, &A::delay}, {36, &A::caption_time}, {57, &A::caption_delay},
    // Sounds
    {99, &A::sound_effect}, {117, &A::learn_sound_effect},
    // Transmogrification
    {118, &A::transmog_enemy, -1}, {119, &A::transmog_hp}, {120, &A::transmog_stats},
    {339, &A::transmog_rewards},
};

// Floats in two words, low half first.
struct Single {
  int32_t word;
  float A::*member;
};
// Each entry also takes the word after the one listed, so the six floats fill words 325-336, right
// up to damage_variance at 337.
constexpr Single kSingles[] = {
    {325, &A::acc_mult}, {327, &A::dog_mult},   {329, &A::atk_mult},
    {331, &A::def_mult}, {333, &A::acc_addend}, {335, &A::absorb_rate},
};

// Texts
constexpr int32_t kNameWord = 24;  // one-per-word string, characters from word 26
// Ten characters fill words 26-35; word 36 is already caption_time.
constexpr int32_t kNameChars = 10;
constexpr int32_t kNameSkip = 1;
// Each text has 20 words of room: 37-56 before caption_delay at 57, and 73-92 before the item
// costs at 93.
constexpr int32_t kCaptionWord = 37;      // packed strings of 38 characters
constexpr int32_t kDescriptionWord = 73;
constexpr int32_t kPackedTextChars = 38;
struct PackedText {
  int32_t word;
  std::string A::*member;
};
constexpr PackedText kPackedTexts[] = {{kCaptionWord, &A::caption}, {kDescriptionWord, &A::description}};

constexpr int32_t kFirstTagset = 59;        // condition i: tag, when, tagcheck at 59 + 3i
constexpr int32_t kFirstItemCost = 93;      // cost j: id, number at 93 + 2j
// Room for all 64 elements: the last condition starts at 121 + 3 * 63 = 310 and ends at 312, just
// before the weapon picture.
constexpr int32_t kFirstElementFail = 121;  // element k's condition at 121 + 3k (fix 17)
constexpr int32_t kFirstOldFailBit = 21;    // before fix 17: old bit 21 + k for elements 0-15
constexpr int32_t kWeaponPicture = 313;     // picture + 1, palette, then handles A x, y, B x, y
constexpr int32_t kFirstEnemySlotBit = 37;  // old bits 37-44
constexpr int32_t kFirstHeroSlotBit = 45;   // old bits 45-48

// The words of a chain: attack + 1, rate, mode, value 1, value 2, option bits.
struct ChainWords {
  // The member order here is not the word order: in the second and third chain the mode word comes
  // before the rate word (106 and 107, 112 and 113).
  AttackChain A::*member;
  int32_t attack, rate, mode, val1, val2, options;
};
constexpr ChainWords kChains[] = {
    {&A::chain, 12, 13, 101, 102, 103, 104},
    {&A::else_chain, 105, 107, 106, 108, 109, 110},
    {&A::instead_chain, 111, 113, 112, 114, 115, 116},
};
// Option bits 0-4.
constexpr bool AttackChain::*kChainOptions[] = {
    &AttackChain::must_know, &AttackChain::ignore_delay, &AttackChain::nonblocking,
    &AttackChain::dont_retarget, &AttackChain::invert_condition,
};

// An inverted flag is stored as its opposite. For useable_in_battle a stored 0 means true, so a
// zeroed record is usable in battle.
struct FlagBit {
  bool A::*field;
  int32_t set;  // kOldBits or kNewBits
  int32_t n;
  bool inverted = false;
};

// The single flags in declared order (the arrays of elements and target slots
// are apart).
constexpr FlagBit kFlags[] = {
    {&A::cure_instead, kOldBits, 0},
    {&A::divide_damage, kOldBits, 1},
    {&A::absorb_damage, kOldBits, 2},
    {&A::unreversible_picture, kOldBits, 3},
    {&A::can_steal_item, kOldBits, 4},
    {&A::ignore_extra_hits, kOldBits, 49},
    {&A::erase_rewards, kOldBits, 50},
    {&A::show_damage_without_inflicting, kOldBits, 51},
    {&A::store_targ, kOldBits, 52},
    {&A::delete_stored_targ, kOldBits, 53},
    {&A::old_bit54, kOldBits, 54},
    {&A::show_name, kOldBits, 55},
    {&A::do_not_display_damage, kOldBits, 56},
    {&A::no_miss_text, kNewBits, 26},
    {&A::no_fail_text, kNewBits, 27},
    {&A::reset_targ_stat_before_hit, kOldBits, 57},
    {&A::allow_exceed_max, kOldBits, 58},
    {&A::useable_outside_battle, kOldBits, 59},
    {&A::useable_in_battle, kNewBits, 25, true},
    {&A::hp_to_mp, kOldBits, 60},
    {&A::old_no_variance, kOldBits, 61},
    {&A::allow_zero_damage, kOldBits, 62},
    {&A::cause_heroes_run, kOldBits, 63},
    {&A::force_victory, kNewBits, 21},
    {&A::force_run, kNewBits, 22},
    {&A::mute_disables, kNewBits, 0},
    {&A::fail_vs_poison, kNewBits, 1},
    {&A::fail_vs_regen, kNewBits, 2},
    {&A::fail_vs_stun, kNewBits, 3},
    {&A::fail_vs_mute, kNewBits, 4},
    {&A::percent_as_damage, kNewBits, 5},
    {&A::check_costs_in_battle_menu, kNewBits, 6},
    {&A::chain_only_on_hit, kNewBits, 7},
    {&A::cure_poison, kNewBits, 8},
    {&A::cure_regen, kNewBits, 9},
    {&A::cure_stun, kNewBits, 10},
    {&A::cure_mute, kNewBits, 11},
    {&A::cancel_targ_attack, kNewBits, 12},
    {&A::not_cancellable, kNewBits, 13},
    {&A::no_spawn_on_hit, kNewBits, 14},
    {&A::no_spawn_on_kill, kNewBits, 15},
    {&A::check_costs_as_item, kNewBits, 16},
    {&A::recheck_costs, kNewBits, 17},
    {&A::no_flinch, kNewBits, 18},
    {&A::cap_to_stat, kNewBits, 19},
    {&A::nonblocking, kNewBits, 20},
    {&A::no_elemental_counterattacks, kNewBits, 23},
    {&A::poison_regen_overflow, kNewBits, 24},
};

// Element k's flag: old bits 5-20 for elements 0-15, new bits 80-127 after.
struct SetBit {
  int32_t set, n;
};
// The numbering jumps because old bits from 21 on are taken: element 15 is old bit 20, element 16
// is new bit 80 and element 63 is new bit 127, the last of the set.
constexpr SetBit element_bit(int32_t k) { return k < 16 ? SetBit{kOldBits, k + 5} : SetBit{kNewBits, k + 64}; }

}  // namespace

// The clamp keeps every loop over elements inside the 64-entry arrays and the words and bits
// reserved for them, whatever the game's general data holds.
int32_t element_count() { return std::clamp(gamedata_game.gen[genNumElements], 0, maxElements); }

// ---- Encodings ----------------------------------------------------------------------

void SERSINGLE(std::span<int32_t> buf, int32_t index, float value) {
  // Works on the bit pattern, so no precision is lost. 1.0f is 0x3F800000 and gives the words 0
  // and 16256; -1.0f is 0xBF800000 and gives 0 and -16512.
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int32_t halves[2] = {static_cast<int16_t>(bits & 0xFFFF), static_cast<int16_t>(bits >> 16)};
  for (int32_t k = 0; k < 2; ++k) {
    // The 64-bit sum cannot overflow for a large index. Each half is checked by itself, so a float
    // that straddles the buffer's end stores just its low half.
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
  // The record length comes from the game's own binsize entry, not from this layout, since records
  // of another length would put every id after 0 at the wrong place.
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
  // The ".dt6" half is already saved here; a game without attack.bin keeps just that.
  if (words <= 0) return;
  std::vector<int32_t> part(static_cast<size_t>(words), 0);
  // The test must come before the subtraction, which is unsigned and would wrap for a shorter
  // buffer. With a 308-word record, a buffer of 349 words copies 308 and drops the last, while one
  // of 140 words copies 100 and leaves 208 zeros.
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
  // The zeros matter: words that a shorter game record does not supply stay 0 and convert as such.
  std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
  LOADATTACKDATA(buf, id);
  CONVERTATTACKDATA(buf, attack);
  attack.id = id;
}

void INITATTACKDATA(std::span<int32_t> buf) {
  std::fill(buf.begin(), buf.end(), 0);
  put(buf, 1, -1);                   // the picture's default palette
  put(buf, kWeaponPicture + 1, -1);  // the weapon picture's
  // Without the fix these words can stay 0, because CONVERTATTACKDATA supplies the same defaults
  // itself. The literal word numbers repeat entries of kWords and kSingles and must move with
  // them. Word 333, the addend, is left at 0.
  if (GETFIXBIT(kFixAttackAimAndDamage)) {
    put(buf, 337, 20);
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
  // Bit b belongs to entry b of kChainOptions, so an option word of 5 sets must_know and
  // nonblocking. Reordering that table would change the meaning of stored data.
  for (size_t b = 0; b < std::size(kChainOptions); ++b) chain.*kChainOptions[b] = (options >> b) & 1;
}

void LOADOLDATTACKELEMENTALFAIL(AttackElementCondition& cond, std::span<const int32_t> buf, int32_t k) {
  // Element 8, for example, is tested at old bit 29, which is bit 13 of word 21, and gets type 5
  // when set.
  if (k >= 0 && k < 16 && bit(buf, kOldBits, kFirstOldFailBit + k)) {
    cond.type = k < 8 ? 3 : 5;
    cond.value = 1.0f;
  } else {
    cond.type = 0;
  }
}

void CONVERTATTACKDATA(std::span<const int32_t> buf, AttackDefinition& a) {
  auto w = [&](int32_t i) { return word(buf, i); };
  a.name = READBADBINSTRING(buf, kNameWord, kNameChars, kNameSkip);
  for (const PackedText& t : kPackedTexts) a.*t.member = READBINSTRING(buf, t.word, kPackedTextChars);
  for (const Word& f : kWords) a.*f.member = w(f.word) + f.bias;
  for (const Single& f : kSingles) a.*f.member = DESERSINGLE(buf, f.word);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t at = kFirstTagset + 3 * i;
    a.tagset[i] = {w(at), w(at + 1), w(at + 2)};
  }
  for (int32_t j = 0; j < 3; ++j) a.item_cost[j] = {w(kFirstItemCost + 2 * j), w(kFirstItemCost + 2 * j + 1)};
  for (const ChainWords& c : kChains) {
    LOADATTACKCHAIN(a.*c.member, buf, c.attack, c.rate, c.mode, c.val1, c.val2, c.options);
  }

  // Reset first, so that a reused record does not keep the weapon picture of the attack converted
  // before.
  a.has_weapon_picture = false;
  a.weapon_picture = -1;
  a.weapon_pal = -1;
  // The word holds picture + 1, so 0 means none and 1 means picture 0.
  if (w(kWeaponPicture) > 0) {
    a.has_weapon_picture = true;
    a.weapon_picture = w(kWeaponPicture) - 1;
    a.weapon_pal = w(kWeaponPicture + 1);
    a.weapon_handle[0] = {w(kWeaponPicture + 2), w(kWeaponPicture + 3)};
    a.weapon_handle[1] = {w(kWeaponPicture + 4), w(kWeaponPicture + 5)};
  }

  // Array entries from this count on are not touched and keep what the caller's record held.
  const int32_t elements = element_count();
  const bool stored_fails = GETFIXBIT(kFixAttackElementFails);
  for (int32_t k = 0; k < elements; ++k) {
    if (stored_fails)
      DESERATTACKELEMENTCOND(a.elemental_fail[k], buf, kFirstElementFail + 3 * k);
    else
      LOADOLDATTACKELEMENTALFAIL(a.elemental_fail[k], buf, k);
  }

  // Comparing with inverted flips the bit where needed: a stored 1 for useable_in_battle gives
  // true != true, which is false.
  for (const FlagBit& f : kFlags) a.*f.field = bit(buf, f.set, f.n) != f.inverted;
  for (int32_t k = 0; k < elements; ++k) a.elements[k] = bit(buf, element_bit(k).set, element_bit(k).n);
  for (int32_t s = 0; s < 8; ++s) a.cannot_target_enemy_slot[s] = bit(buf, kOldBits, kFirstEnemySlotBit + s);
  for (int32_t s = 0; s < 4; ++s) a.cannot_target_hero_slot[s] = bit(buf, kOldBits, kFirstHeroSlotBit + s);

  // Must follow the table loops: it overwrites the values they read and needs old_no_variance,
  // which the flag loop has just set. acc_addend is not replaced.
  if (!GETFIXBIT(kFixAttackAimAndDamage)) {
    // Saved before the aim and damage data existed.
    a.damage_variance = a.old_no_variance ? 0 : 20;
    a.acc_mult = a.dog_mult = a.atk_mult = a.def_mult = a.absorb_rate = 1.0f;
  }
}

void pack_attack_data(const AttackDefinition& a, std::span<int32_t> buf) {
  WRITEBADBINSTRING(a.name, buf, kNameWord, kNameChars, kNameSkip);
  for (const PackedText& t : kPackedTexts) WRITEBINSTRING(a.*t.member, buf, t.word, kPackedTextChars);
  // Undoes the bias and narrows to the 16 bits a word stores: transmog_enemy -1 becomes 0, and a
  // field of 40000 would be stored as -25536.
  for (const Word& f : kWords) put(buf, f.word, static_cast<int16_t>(a.*f.member - f.bias));
  for (const Single& f : kSingles) SERSINGLE(buf, f.word, a.*f.member);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t at = kFirstTagset + 3 * i;
    put(buf, at, a.tagset[i].tag);
    put(buf, at + 1, a.tagset[i].when);
    put(buf, at + 2, a.tagset[i].tagcheck);
  }
  for (int32_t j = 0; j < 3; ++j) {
    put(buf, kFirstItemCost + 2 * j, a.item_cost[j].id);
    put(buf, kFirstItemCost + 2 * j + 1, a.item_cost[j].number);
  }
  for (const ChainWords& c : kChains) {
    const AttackChain& chain = a.*c.member;
    put(buf, c.attack, chain.attack);
    put(buf, c.rate, chain.rate);
    put(buf, c.mode, chain.mode);
    put(buf, c.val1, chain.val1);
    put(buf, c.val2, chain.val2);
    for (size_t b = 0; b < std::size(kChainOptions); ++b) {
      // Set bit by bit, so that bits 5-15 of the option word, which no field carries, survive a
      // load and save.
      put_bit(buf, c.options, static_cast<int32_t>(b), chain.*kChainOptions[b]);
    }
  }

  // A 0 here is what marks the picture as absent; words 314-318 then keep their old contents,
  // which the conversion ignores.
  put(buf, kWeaponPicture, a.has_weapon_picture ? a.weapon_picture + 1 : 0);
  if (a.has_weapon_picture) {
    put(buf, kWeaponPicture + 1, a.weapon_pal);
    put(buf, kWeaponPicture + 2, a.weapon_handle[0].x);
    put(buf, kWeaponPicture + 3, a.weapon_handle[0].y);
    put(buf, kWeaponPicture + 4, a.weapon_handle[1].x);
    put(buf, kWeaponPicture + 5, a.weapon_handle[1].y);
  }

  const int32_t elements = element_count();
  // Written in the stored form whatever the fix bit says; old bits 21-36 are left as they are.
  for (int32_t k = 0; k < elements; ++k) SERATTACKELEMENTCOND(a.elemental_fail[k], buf, kFirstElementFail + 3 * k);

  // The same comparison as on reading, which undoes itself: useable_in_battle true is stored as 0.
  // Each put_bit rewrites one bit of a shared word, so these four loops could run in any order.
  for (const FlagBit& f : kFlags) put_bit(buf, f.set, f.n, a.*f.field != f.inverted);
  for (int32_t k = 0; k < elements; ++k) put_bit(buf, element_bit(k).set, element_bit(k).n, a.elements[k]);
  for (int32_t s = 0; s < 8; ++s) put_bit(buf, kOldBits, kFirstEnemySlotBit + s, a.cannot_target_enemy_slot[s]);
  for (int32_t s = 0; s < 4; ++s) put_bit(buf, kOldBits, kFirstHeroSlotBit + s, a.cannot_target_hero_slot[s]);
}

// ---- Names ----------------------------------------------------------------------------------

std::string READATTACKNAME(int32_t id) {
  if (id < 0) return "";
  // The ".dt6" half is enough, as the name ends at word 35; attack.bin is not opened.
  std::vector<int32_t> buf(kOldAttackWords, 0);
  LOADRECORD(buf, dt6_path(), kOldAttackWords, id, true, false);
  return READBADBINSTRING(buf, kNameWord, kNameChars, kNameSkip);
}

std::string READATTACKCAPTION(int32_t id) {
  // Needs the full buffer, since word 73 lies in the attack.bin half. The text returned is the
  // description field, not the caption at word 37.
  std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
  LOADATTACKDATA(buf, id);
  return READBINSTRING(buf, kDescriptionWord, kPackedTextChars);
}
