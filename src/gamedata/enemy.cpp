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

std::array<int32_t, maxElements> non_elemental_elements{};

namespace {

constexpr int32_t kFlagBits = 74;      // word of the bit set
constexpr int32_t kFirstFlagBit = 54;  // the eleven flags: bits 54-64
constexpr int32_t kFixEnemyDissolve = 4;
constexpr int32_t kFixEnemyElementals = 18;

// The flags in declared order, bit 54 first.
constexpr bool EnemyDefinition::*kFlags[] = {
    &EnemyDefinition::harmed_by_cure,          &EnemyDefinition::lose_turn_without_mp,
    &EnemyDefinition::is_boss,                 &EnemyDefinition::unescapable,
    &EnemyDefinition::die_without_boss,        &EnemyDefinition::flee_instead_of_die,
    &EnemyDefinition::untargetable_by_enemies, &EnemyDefinition::untargetable_by_heroes,
    &EnemyDefinition::not_needed_to_win,       &EnemyDefinition::never_flinch,
    &EnemyDefinition::ignore_for_alone,
};

std::string enemy_file(bool altered) { return altered ? tmpdir + "dt1.tmp" : lumpprefix + ".dt1"; }

int32_t word(std::span<const int32_t> buf, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < buf.size() ? buf[static_cast<size_t>(i)] : 0;
}

bool bit(std::span<const int32_t> buf, int32_t n) { return (word(buf, kFlagBits + n / 16) >> (n % 16)) & 1; }

// Record words of element k's spawn and counterattack.
int32_t spawn_word(int32_t k) { return k < 8 ? 83 + k : 175 + k; }
int32_t counter_word(int32_t k) { return k < 8 ? 107 + k : 119 + k; }

}  // namespace

int32_t enemy_buffer_size() { return DIMBINSIZE(binDT1) + 1; }

void LOADENEMYDATA(std::span<int32_t> buf, int32_t id, bool altered) {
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
  std::vector<int32_t> buf(static_cast<size_t>(enemy_buffer_size()), 0);
  auto put = [&](int32_t i, int32_t v) { buf[static_cast<size_t>(i)] = v; };
  WRITEBADBINSTRING(e.name, buf, 0, 16, 0);
  put(17, e.steal_avail);
  put(18, e.steal_item);
  put(19, e.steal_rate);
  put(20, e.rare_steal_item);
  put(21, e.rare_steal_rate);
  put(22, e.dissolve);
  put(23, e.dissolve_time);
  put(24, e.death_sound);
  put(25, e.cursor_offset.x);
  put(26, e.cursor_offset.y);
  put(53, e.picture);
  put(54, e.pal);
  put(55, e.size);
  put(56, e.gold_reward);
  put(57, e.exp_reward);
  put(58, e.item);
  put(59, e.item_rate);
  put(60, e.rare_item);
  put(61, e.rare_item_rate);
  for (int32_t s = 0; s < 12; ++s) put(62 + s, e.stat[s]);
  put(369, e.appear);
  put(370, e.appear_time);
  for (int32_t f = 0; f < 11; ++f) SETBIT(buf, kFlagBits, kFirstFlagBit + f, e.*kFlags[f] ? 1 : 0);
  put(79, e.spawn_on_death);
  put(80, e.spawn_on_nonelemental_death);
  put(81, e.spawn_when_alone);
  put(82, e.spawn_on_nonelemental_hit);

  const int32_t elements = element_count();
  std::fill(e.spawn_on_element_hit.begin() + elements, e.spawn_on_element_hit.end(), 0);
  for (int32_t k = 0; k < maxElements; ++k) put(spawn_word(k), e.spawn_on_element_hit[k]);
  put(91, e.spawn_count);
  for (int32_t i = 0; i < 5; ++i) {
    put(92 + i, e.ai_regular[i]);
    put(97 + i, e.ai_weak[i]);
    put(102 + i, e.ai_alone[i]);
  }
  put(371, e.spawn_all_elements ? 1 : 0);
  std::fill(e.elemental_counter.begin() + elements, e.elemental_counter.end(), 0);
  for (int32_t k = 0; k < maxElements; ++k) put(counter_word(k), e.elemental_counter[k]);
  for (int32_t s = 0; s < 12; ++s) put(115 + s, e.stat_counter[s]);
  for (int32_t k = 0; k < maxElements; ++k) SERSINGLE(buf, 239 + 2 * k, k < elements ? e.elemental_damage[k] : 1.0f);
  put(367, e.death_attack);
  put(368, e.non_elemental_counter);
  SAVEENEMYDATA(std::span<const int32_t>(buf), id, altered);
}

void CONVERTENEMYDATA(std::span<const int32_t> buf, EnemyDefinition& e) {
  auto w = [&](int32_t i) { return word(buf, i); };
  e.name = READBADBINSTRING(buf, 0, 16, 0);
  e.steal_avail = w(17);
  e.steal_item = w(18);
  e.steal_rate = w(19);
  e.rare_steal_item = w(20);
  e.rare_steal_rate = w(21);
  const bool dissolve_stored = GETFIXBIT(kFixEnemyDissolve);
  e.dissolve = dissolve_stored ? w(22) : 0;
  e.dissolve_time = dissolve_stored ? w(23) : 0;
  e.death_sound = w(24);
  e.cursor_offset = {w(25), w(26)};
  e.picture = w(53);
  e.pal = w(54);
  e.size = w(55);
  e.gold_reward = w(56);
  e.exp_reward = w(57);
  e.item = w(58);
  e.item_rate = w(59);
  e.rare_item = w(60);
  e.rare_item_rate = w(61);
  for (int32_t s = 0; s < 12; ++s) e.stat[s] = w(62 + s);
  for (int32_t f = 0; f < 11; ++f) e.*kFlags[f] = bit(buf, kFirstFlagBit + f);
  e.spawn_on_death = w(79);
  e.spawn_on_nonelemental_death = w(80);
  e.spawn_when_alone = w(81);
  e.spawn_on_nonelemental_hit = w(82);
  e.spawn_count = w(91);
  for (int32_t i = 0; i < 5; ++i) {
    e.ai_regular[i] = w(92 + i);
    e.ai_weak[i] = w(97 + i);
    e.ai_alone[i] = w(102 + i);
  }
  for (int32_t s = 0; s < 12; ++s) e.stat_counter[s] = w(115 + s);

  const int32_t elements = element_count();
  const bool stored_damage = GETFIXBIT(kFixEnemyElementals);
  for (int32_t k = 0; k < elements; ++k) {
    e.spawn_on_element_hit[k] = w(spawn_word(k));
    e.elemental_counter[k] = w(counter_word(k));
    e.elemental_damage[k] = stored_damage ? DESERSINGLE(buf, 239 + 2 * k) : LOADOLDENEMYRESIST(buf, k);
  }
  e.death_attack = w(367);
  e.non_elemental_counter = w(368);
  e.appear = w(369);
  e.appear_time = w(370);
  e.spawn_all_elements = w(371) != 0;
}

double BACKCOMPAT_ELEMENT_DMG(bool weak, bool strong, bool absorb) {
  double m = 1.0;
  if (weak) m *= 2.0;
  if (strong) m *= 0.12;
  if (absorb) m = -m;
  return m;
}

float LOADOLDENEMYRESIST(std::span<const int32_t> buf, int32_t k) {
  if (k >= 0 && k < 8) return static_cast<float>(BACKCOMPAT_ELEMENT_DMG(bit(buf, k), bit(buf, k + 8), bit(buf, k + 16)));
  if (k >= 8 && k < 16) return bit(buf, k + 16) ? 1.8f : 1.0f;
  return 1.0f;
}

void LOAD_NON_ELEMENTAL_ELEMENTS(std::span<int32_t, maxElements> flags) {
  std::fill(flags.begin(), flags.end(), 0);
  RELOAD::Node* root = GET_GENERAL_RELD();
  if (!root) return;
  bool created = !RELOAD::GETCHILDBYNAME(root, "elementals");
  RELOAD::Node* elementals = RELOAD::GETORCREATECHILD(root, "elementals");
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(elementals); ch; ch = RELOAD::NEXTSIBLING(ch)) {
    const std::string name = RELOAD::NODENAME(ch);
    if (name != "element") {
      DEBUG("in load_non_elemental_elements: unexpected node elementals:/" + name);
      continue;
    }
    const int64_t element = RELOAD::GETINTEGER(ch);
    if (element < 0 || element >= maxElements) continue;
    if (!RELOAD::GETCHILDBYNAME(ch, "non_elemental")) created = true;
    if (RELOAD::GETINTEGER(RELOAD::GETORCREATECHILD(ch, "non_elemental")) != 0) flags[static_cast<size_t>(element)] = -1;
  }
  if (created) general_reld_changed();
}

std::string READENEMYNAME(int32_t id) {
  std::vector<int32_t> buf(static_cast<size_t>(enemy_buffer_size()), 0);
  LOADENEMYDATA(buf, id, true);
  return READBADBINSTRING(buf, 0, 16, 0);
}

void WRITEENEMYNAME(int32_t id, const std::string& name) {
  if (!GETFIXBIT(kFixEnemyDissolve) || !GETFIXBIT(kFixEnemyElementals)) {
    debugc(errShowBug, "WRITEENEMYNAME: doesn't support obsolete .rpgs");
    return;
  }
  EnemyDefinition enemy;
  LOADENEMYDATA(enemy, id, true);
  enemy.name = name;
  SAVEENEMYDATA(enemy, id, true);
}
