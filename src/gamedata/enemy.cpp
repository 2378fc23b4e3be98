/*
 * Translates between an enemy's record, a flat run of words, and EnemyDefinition. The tables below
 * give each field's place once and drive both directions, so reader and writer can't drift apart.
 * Loading fills a word buffer and CONVERTENEMYDATA unpacks it; saving packs the definition into a
 * zeroed buffer and stores that. Fix bits tell the reader whether the dissolve words and the
 * stored multipliers are valid or older rules apply. The altered flag selects which of two files
 * is used.
 */
#include "gamedata/enemy.h"

#include "formats/recordfile.h"
#include "formats/reload.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/fixbits.h"
#include "gamedata/general.h"
#include "gamedata/smalllumps.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <vector>

namespace {

// Numbers of the fix bits that CONVERTENEMYDATA heeds. SAVEENEMYDATA writes the newer layout
// without asking them, which is why WRITEENEMYNAME checks both first.
constexpr int32_t kFixEnemyDissolve = 4;
constexpr int32_t kFixEnemyElementals = 18;

// ---- The record layout: one table for the reader and the writer ------------------------

using E = EnemyDefinition;

constexpr int32_t kNameWord = 0;          // length word, then 16 characters one a word
constexpr int32_t kNameChars = 16;
constexpr int32_t kCursorOffsetWord = 25;  // x, then y
constexpr int32_t kFlagBits = 74;         // word of the bit set
constexpr int32_t kFirstFlagBit = 54;     // the eleven flags: bits 54-64
// A float takes two words: element 3 is at 245 and 246.
constexpr int32_t kFirstMultiplier = 239;  // element k's float at 239 + 2k
constexpr int32_t kSpawnAllElementsWord = 371;  // non-zero: true

// Pairs a record word with a member, so one loop can read or write the whole table.
struct Word {
  int32_t word;
  int32_t E::*member;
};

// The fields of one word each.
constexpr Word kWords[] = {
    // Theft
    {17, &E::steal_avail}, {18, &E::steal_item}, {19, &E::steal_rate},
    {20, &E::rare_steal_item}, {21, &E::rare_steal_rate},
    // Death and entrance (the dissolve words count only with fix 4)
    {22, &E::dissolve}, {23, &E::dissolve_time}, {24, &E::death_sound},
    {369, &E::appear}, {370, &E::appear_time},
    // Picture
    {53, &E::picture}, {54, &E::pal}, {55, &E::size},
    // Rewards and drops
    {56, &E::gold_reward}, {57, &E::exp_reward},
    {58, &E::item}, {59, &E::item_rate}, {60, &E::rare_item}, {61, &E::rare_item_rate},
    // Spawning
    {79, &E::spawn_on_death}, {80, &E::spawn_on_nonelemental_death}, {81, &E::spawn_when_alone},
    {82, &E::spawn_on_nonelemental_hit}, {91, &E::spawn_count},
    // Attacks
    {367, &E::death_attack}, {368, &E::non_elemental_counter},
};

// Arrays in consecutive words from `word`.
template <size_t N>
struct Run {
  int32_t word;
  std::array<int32_t, N> E::*member;
};
constexpr Run<12> kStatRuns[] = {{62, &E::stat}, {115, &E::stat_counter}};
constexpr Run<5> kAttackLists[] = {{92, &E::ai_regular}, {97, &E::ai_weak}, {102, &E::ai_alone}};

// Per-element arrays: the first eight elements' words come first, the rest
// after the words added later.
constexpr int32_t spawn_word(int32_t k) { return k < 8 ? 83 + k : 175 + k; }
// Elements 0..7 are at 107..114 and element 8 resumes at 127, because stat_counter occupies
// 115..126. spawn_word likewise jumps from 90 to 183.
constexpr int32_t counter_word(int32_t k) { return k < 8 ? 107 + k : 119 + k; }
struct ElementWords {
  int32_t (*word)(int32_t k);
  std::array<int32_t, maxElements> E::*member;
};
constexpr ElementWords kElementWords[] = {{spawn_word, &E::spawn_on_element_hit},
                                          {counter_word, &E::elemental_counter}};

// The flags in declared order, bit 54 first.
constexpr bool E::*kFlags[] = {
    &E::harmed_by_cure,          &E::lose_turn_without_mp, &E::is_boss,
    &E::unescapable,             &E::die_without_boss,     &E::flee_instead_of_die,
    &E::untargetable_by_enemies, &E::untargetable_by_heroes, &E::not_needed_to_win,
    &E::never_flinch,            &E::ignore_for_alone,
};

std::string enemy_file(bool altered) { return altered ? tmpdir + "dt1.tmp" : lumpprefix + ".dt1"; }

// Words past the buffer read as 0; writes there are dropped.
int32_t word(std::span<const int32_t> buf, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < buf.size() ? buf[static_cast<size_t>(i)] : 0;
}
void put(std::span<int32_t> buf, int32_t i, int32_t value) {
  if (i >= 0 && static_cast<size_t>(i) < buf.size()) buf[static_cast<size_t>(i)] = value;
}

// Bit n counts from bit 0 of word 74, 16 bits to a word: bit 54 is bit 6 of word 77. n must not be
// negative.
bool bit(std::span<const int32_t> buf, int32_t n) { return (word(buf, kFlagBits + n / 16) >> (n % 16)) & 1; }

template <size_t N>
void read_run(std::span<const int32_t> buf, const Run<N>& run, E& e) {
  for (size_t i = 0; i < N; ++i) (e.*run.member)[i] = word(buf, run.word + static_cast<int32_t>(i));
}
template <size_t N>
void put_run(std::span<int32_t> buf, const Run<N>& run, const E& e) {
  for (size_t i = 0; i < N; ++i) put(buf, run.word + static_cast<int32_t>(i), (e.*run.member)[i]);
}

}  // namespace

int32_t enemy_buffer_size() { return DIMBINSIZE(binDT1) + 1; }

void LOADENEMYDATA(std::span<int32_t> buf, int32_t id, bool altered) {
  // The binsize is in bytes, two to a stored word. When it gives no words, buf stays as it was, so
  // the definition overload then unpacks its zeroed buffer.
  const int32_t words = GETBINSIZE(binDT1) / 2;
  if (words > 0) LOADRECORD(buf, enemy_file(altered), words, id, true, false);
}

void LOADENEMYDATA(EnemyDefinition& enemy, int32_t id, bool altered) {
  std::vector<int32_t> buf(static_cast<size_t>(enemy_buffer_size()), 0);
  LOADENEMYDATA(buf, id, altered);
  CONVERTENEMYDATA(buf, enemy);
}

void SAVEENEMYDATA(std::span<const int32_t> buf, int32_t id, bool altered) {
  const int32_t words = GETBINSIZE(binDT1) / 2;
  if (words > 0) STORERECORD(buf, enemy_file(altered), words, id);
}

void SAVEENEMYDATA(EnemyDefinition& e, int32_t id, bool altered) {
  // Starts from zeros, not from the stored record: a word without an entry in the tables or a line
  // here is saved as 0. A new field therefore has to be added to both this function and
  // CONVERTENEMYDATA, or to a table they share.
  std::vector<int32_t> buf(static_cast<size_t>(enemy_buffer_size()), 0);
  WRITEBADBINSTRING(e.name, buf, kNameWord, kNameChars, 0);
  for (const Word& f : kWords) put(buf, f.word, e.*f.member);
  put(buf, kCursorOffsetWord, e.cursor_offset.x);
  put(buf, kCursorOffsetWord + 1, e.cursor_offset.y);
  for (const auto& run : kStatRuns) put_run(buf, run, e);
  for (const auto& run : kAttackLists) put_run(buf, run, e);
  for (size_t f = 0; f < std::size(kFlags); ++f) {
    SETBIT(buf, kFlagBits, kFirstFlagBit + static_cast<int32_t>(f), e.*kFlags[f] ? 1 : 0);
  }
  put(buf, kSpawnAllElementsWord, e.spawn_all_elements ? 1 : 0);

  // Elements the game lacks are stored as none, their multipliers as 1.0.
  const int32_t elements = element_count();
  for (const ElementWords& el : kElementWords) {
    // A reference into the caller's definition, so the entries zeroed here change there as well.
    // The multipliers below are replaced only in the buffer.
    std::array<int32_t, maxElements>& values = e.*el.member;
    std::fill(values.begin() + elements, values.end(), 0);
    for (int32_t k = 0; k < maxElements; ++k) put(buf, el.word(k), values[k]);
  }
  for (int32_t k = 0; k < maxElements; ++k) {
    SERSINGLE(buf, kFirstMultiplier + 2 * k, k < elements ? e.elemental_damage[k] : 1.0f);
  }
  SAVEENEMYDATA(std::span<const int32_t>(buf), id, altered);
}

void CONVERTENEMYDATA(std::span<const int32_t> buf, EnemyDefinition& e) {
  auto w = [&](int32_t i) { return word(buf, i); };
  e.name = READBADBINSTRING(buf, kNameWord, kNameChars, 0);
  for (const Word& f : kWords) e.*f.member = w(f.word);
  // Has to come after the table loop, which has just copied both words.
  if (!GETFIXBIT(kFixEnemyDissolve)) e.dissolve = e.dissolve_time = 0;  // stored only since the fix
  e.cursor_offset = {w(kCursorOffsetWord), w(kCursorOffsetWord + 1)};
  for (const auto& run : kStatRuns) read_run(buf, run, e);
  for (const auto& run : kAttackLists) read_run(buf, run, e);
  for (size_t f = 0; f < std::size(kFlags); ++f) e.*kFlags[f] = bit(buf, kFirstFlagBit + static_cast<int32_t>(f));
  e.spawn_all_elements = w(kSpawnAllElementsWord) != 0;

  // Elements from this count on are not assigned: they keep what e held, which is 0 and a
  // multiplier of 1.0 in a fresh definition.
  const int32_t elements = element_count();
  for (const ElementWords& el : kElementWords) {
    for (int32_t k = 0; k < elements; ++k) (e.*el.member)[k] = w(el.word(k));
  }
  const bool stored_damage = GETFIXBIT(kFixEnemyElementals);
  for (int32_t k = 0; k < elements; ++k) {
    e.elemental_damage[k] = stored_damage ? DESERSINGLE(buf, kFirstMultiplier + 2 * k) : LOADOLDENEMYRESIST(buf, k);
  }
}

// The flags combine: weak and strong together give 0.24, weak and absorb give -2.0.
double BACKCOMPAT_ELEMENT_DMG(bool weak, bool strong, bool absorb) {
  double m = 1.0;
  if (weak) m *= 2.0;
  if (strong) m *= 0.12;
  if (absorb) m = -m;
  return m;
}

float LOADOLDENEMYRESIST(std::span<const int32_t> buf, int32_t k) {
  // Elements 0..7 have three bits each, eight apart. Element 2 uses bit 2 for weak, bit 10 for
  // strong and bit 18 for absorb, the last being bit 2 of word 75.
  if (k >= 0 && k < 8)
    return static_cast<float>(BACKCOMPAT_ELEMENT_DMG(bit(buf, k), bit(buf, k + 8), bit(buf, k + 16)));
  // Elements 8..15 have a single bit each, 24..31, which raises the damage to 1.8. Later elements
  // have no old bits and stay at 1.0.
  if (k >= 8 && k < 16) return bit(buf, k + 16) ? 1.8f : 1.0f;
  return 1.0f;
}

void LOAD_NON_ELEMENTAL_ELEMENTS(std::span<int32_t, maxElements> flags) {
  std::fill(flags.begin(), flags.end(), 0);
  RELOAD::Node* root = GET_GENERAL_RELD();
  if (!root) return;
  // Remembers whether nodes had to be added, so that general_reld_changed is called only when this
  // read altered the document.
  bool created = !RELOAD::GETCHILDBYNAME(root, "elementals");
  RELOAD::Node* elementals = RELOAD::GETORCREATECHILD(root, "elementals");
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(elementals); ch; ch = RELOAD::NEXTSIBLING(ch)) {
    const std::string name = RELOAD::NODENAME(ch);
    if (name != "element") {
      DEBUG("in load_non_elemental_elements: unexpected node elementals:/" + name);
      continue;
    }
    const int64_t element = RELOAD::GETINTEGER(ch);
    // Skipped before the child lookup, so an element out of range gets no new node and never
    // indexes flags.
    if (element < 0 || element >= maxElements) continue;
    if (!RELOAD::GETCHILDBYNAME(ch, "non_elemental")) created = true;
    if (RELOAD::GETINTEGER(RELOAD::GETORCREATECHILD(ch, "non_elemental")) != 0)
      flags[static_cast<size_t>(element)] = -1;
  }
  if (created) general_reld_changed();
}

std::string READENEMYNAME(int32_t id) {
  std::vector<int32_t> buf(static_cast<size_t>(enemy_buffer_size()), 0);
  LOADENEMYDATA(buf, id, true);
  return READBADBINSTRING(buf, kNameWord, kNameChars, 0);
}

void WRITEENEMYNAME(int32_t id, const std::string& name) {
  // Renaming rewrites the whole record. Without fix 4 the dissolve words would be lost, as they
  // load as 0. Without fix 18 the old element bits would be saved as zeros, and the next load,
  // still going by those bits, would give every multiplier as 1.0.
  if (!GETFIXBIT(kFixEnemyDissolve) || !GETFIXBIT(kFixEnemyElementals)) {
    debugc(errShowBug, "WRITEENEMYNAME: doesn't support obsolete .rpgs");
    return;
  }
  EnemyDefinition enemy;
  LOADENEMYDATA(enemy, id, true);
  enemy.name = name;
  SAVEENEMYDATA(enemy, id, true);
}
