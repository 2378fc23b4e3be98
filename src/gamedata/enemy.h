// Enemies: the EnemyDefinition record and its ".dt1" lump (one record per
// enemy, the game's binsize entry 11; 372 words in this engine), the altered
// copy "dt1.tmp" in tmpdir that scripts change, and the rules that read old
// per-element bits as damage multipliers.
#pragma once

#include "gamedata/attack.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// Record words in the comments. "+ 1" fields: 0 none, n is number n - 1.
struct EnemyDefinition {
  std::string name;             // w0-16, 16 characters one a word
  int32_t steal_item = 0;       // w18
  int32_t steal_rate = 0;       // w19, percent
  int32_t rare_steal_item = 0;  // w20
  int32_t rare_steal_rate = 0;  // w21
  int32_t steal_avail = 0;      // w17: < 0 never, 0 once, > 0 always
  int32_t item = 0;             // w58
  int32_t item_rate = 0;        // w59
  int32_t rare_item = 0;        // w60
  int32_t rare_item_rate = 0;   // w61
  int32_t gold_reward = 0;      // w56
  int32_t exp_reward = 0;       // w57
  int32_t dissolve = 0;         // w22, type + 1 (0 the game's default); needs fix 4
  int32_t dissolve_time = 0;    // w23
  int32_t appear = 0;           // w369, type + 1
  int32_t appear_time = 0;      // w370
  int32_t death_sound = 0;      // w24: sound + 1, 0 the game's default, < 0 none
  XYPair cursor_offset{};       // w25, w26
  int32_t picture = 0;          // w53
  int32_t pal = -1;             // w54
  int32_t size = 0;             // w55: 0 small, 1 medium, 2 large
  std::array<int32_t, 12> stat{};  // w62-73
  std::array<float, maxElements> elemental_damage{};  // w239 + 2k (fix 18), else old bits
  int32_t spawn_count = 1;                  // w91
  int32_t spawn_on_death = 0;               // w79, enemy + 1
  int32_t spawn_on_nonelemental_death = 0;  // w80
  int32_t spawn_when_alone = 0;             // w81
  int32_t spawn_on_nonelemental_hit = 0;    // w82
  std::array<int32_t, maxElements> spawn_on_element_hit{};  // w83 + k (k < 8), w175 + k
  bool spawn_all_elements = false;          // w371 non-zero
  std::array<int32_t, 5> ai_regular{};      // w92-96, attack + 1
  std::array<int32_t, 5> ai_weak{};         // w97-101
  std::array<int32_t, 5> ai_alone{};        // w102-106
  std::array<int32_t, maxElements> elemental_counter{};  // w107 + k (k < 8), w119 + k
  int32_t non_elemental_counter = 0;        // w368, attack + 1
  std::array<int32_t, 12> stat_counter{};   // w115-126
  int32_t death_attack = 0;                 // w367, attack + 1
  // Flags: bits 54-64 of the bit set at word 74
  bool harmed_by_cure = false;
  bool lose_turn_without_mp = false;
  bool is_boss = false;
  bool unescapable = false;
  bool die_without_boss = false;
  bool flee_instead_of_die = false;
  bool untargetable_by_enemies = false;
  bool untargetable_by_heroes = false;
  bool not_needed_to_win = false;
  bool never_flinch = false;
  bool ignore_for_alone = false;

  EnemyDefinition() { elemental_damage.fill(1.0f); }
  bool operator==(const EnemyDefinition&) const = default;
};

// DIMBINSIZE(binDT1) + 1.
int32_t enemy_buffer_size();

// Record id of the ".dt1" lump, or of tmpdir + "dt1.tmp" when altered: the
// game's record size is read into buf (a missing file is logged and reads as
// zeros). The record form unpacks a zeroed buffer of enemy_buffer_size().
void LOADENEMYDATA(std::span<int32_t> buf, int32_t id, bool altered);
void LOADENEMYDATA(EnemyDefinition& enemy, int32_t id, bool altered);
// The record form first zeroes the definition's spawns and counterattacks of
// elements from gen(genNumElements) on, and stores multipliers of those
// elements as 1.0.
void SAVEENEMYDATA(std::span<const int32_t> buf, int32_t id, bool altered);
void SAVEENEMYDATA(EnemyDefinition& enemy, int32_t id, bool altered);

// The exact inverse of the record form of SAVEENEMYDATA (with fixes 4 and 18).
void CONVERTENEMYDATA(std::span<const int32_t> buf, EnemyDefinition& enemy);
float LOADOLDENEMYRESIST(std::span<const int32_t> buf, int32_t k);
// 1.0, doubled when weak, times 0.12 when strong, negated when absorbing.
double BACKCOMPAT_ELEMENT_DMG(bool weak, bool strong, bool absorb);
// Clears flags, then marks the elements that general.reld's "elementals"
// children flag "non_elemental".
void LOAD_NON_ELEMENTAL_ELEMENTS(std::span<int32_t, maxElements> flags);

// From the altered copy.
std::string READENEMYNAME(int32_t id);
// Renames enemy id in the altered copy; refused (error level 8) unless fixes 4
// and 18 are set.
void WRITEENEMYNAME(int32_t id, const std::string& name);

#include "gamedata/gamedatarecords.h"
