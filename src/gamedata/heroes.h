// Hero definitions: the HeroDefinition record, heroes.reld (one "hero" node
// per stored hero under the root "heroes", in the working folder) and the old
// fixed-record ".dt0" lump that heroes missing from heroes.reld come from.
#pragma once

#include "formats/reload.h"
#include "gamedata/sanity.h"
#include "util/array.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kHeroStats = 12;       // HP MP ATK AIM DEF DODGE MAGIC WILL SPEED CTR FOCUS HITX
// Stat numbers: the order of every stat array, in hero and battle records alike.
enum StatNumber : int32_t {
  statHP = 0,
  statMP = 1,
  statATK = 2,
  statAIM = 3,
  statDEF = 4,
  statDODGE = 5,
  statMAGIC = 6,
  statWILL = 7,
  statSPEED = 8,
  statCTR = 9,
  statFOCUS = 10,
  statHITX = 11,
};
inline constexpr int32_t kSpellLists = 4;
inline constexpr int32_t kSpellSlots = 24;
// Bits of HeroDefinition::bits (0-23 are the old per-element flags).
inline constexpr int32_t kHeroBitRenameOnAdd = 24;
inline constexpr int32_t kHeroBitRenameOnStatus = 25;
inline constexpr int32_t kHeroBitHideEmptyLists = 26;
// Bytes of a ".dt0" record as this engine writes it: 301 words, 64 singles.
inline constexpr int32_t kDt0FixedBytes = 602;
inline constexpr int32_t kDt0RecordBytes = kDt0FixedBytes + 4 * kMaxElements;

// An automatic tag on while the hero's level lies in min..max (inclusive).
struct TagRangeCheck {
  int32_t kind = 0;  // 1 = level, the only kind in use
  int32_t tag = 0;
  int32_t min = 0;
  int32_t max = 0;
  bool operator==(const TagRangeCheck&) const = default;
};

// Element type "TagRangeCheck" for vectors: byte-wise copy and compare, no
// constructor, destructor, hash or text form.
extern const TypeTable type_table_TagRangeCheck;
template <> struct VectorType<TagRangeCheck> : VectorTypeIs<&type_table_TagRangeCheck> {};

struct HeroSpell {
  int32_t attack = 0;   // attack number + 1; 0 empty
  int32_t learned = 0;  // 0 learned from an item only; n learned on reaching level n - 1
  bool operator==(const HeroSpell&) const = default;
};

// Every field of a hero definition but its node tree.
struct HeroDefinitionFields {
  std::string name;
  // Pictures; a palette of -1 is the sprite's default palette.
  int32_t battle_sprite = 0;
  int32_t battle_palette = -1;
  int32_t walkabout_sprite = 0;
  int32_t walkabout_palette = -1;
  int32_t portrait_sprite = 0;
  int32_t portrait_palette = -1;
  int32_t default_level = 0;  // -1: the party's average level
  double exp_mult = 0.2;
  int32_t default_weapon = 0;  // item number
  std::array<int32_t, kHeroStats> stats_at_zero{};
  std::array<int32_t, kHeroStats> stats_at_max{};
  std::array<std::array<HeroSpell, kSpellSlots>, kSpellLists> spells{};
  // Counterattacks are attack number + 1, 0 none.
  std::array<float, kMaxElements> elementals;
  std::array<int32_t, kMaxElements> elemental_counterattacks{};
  int32_t nonelemental_counterattack = 0;
  std::array<int32_t, kHeroStats> stat_counterattacks{};
  std::array<int32_t, 3> bits{};  // 16 bits a word; see kHeroBit*
  std::array<std::string, kSpellLists> list_names;
  std::array<int32_t, kSpellLists> list_types{};  // 0 MP, 1 level-MP, 2 random
  // Automatic tags (0 none).
  int32_t have_hero_tag = 0;
  int32_t is_alive_tag = 0;
  int32_t is_leader_tag = 0;
  int32_t is_active_tag = 0;
  std::vector<TagRangeCheck> checks;
  int32_t max_name_length = 0;  // 0: the rename prompt allows 16
  XYPair hand_a{};  // attack frame 0
  XYPair hand_b{};  // attack frame 1

  HeroDefinitionFields() { elementals.fill(1.0f); }
  bool operator==(const HeroDefinitionFields&) const = default;
};

struct HeroDefinition : HeroDefinitionFields {
  // The hero's own node tree (battle menus, stat options, and after a load
  // from heroes.reld the whole hero node), owned, in the scratch document.
  RELOAD::Node* reld = nullptr;

  // The blank hero, its node of value id.
  explicit HeroDefinition(int32_t id = -1);
  ~HeroDefinition();
  HeroDefinition(const HeroDefinition& other);
  HeroDefinition& operator=(const HeroDefinition& other);
  HeroDefinition(HeroDefinition&& other) noexcept;
  HeroDefinition& operator=(HeroDefinition&& other) noexcept;
};

// The fields compare, and reld's trees by COMPARENODES.
bool operator==(const HeroDefinition& a, const HeroDefinition& b);

// ---- Loading and saving ------------------------------------------------------------

// From heroes.reld, else from the ".dt0" lump, else the blank hero. The
// parsed heroes.reld is kept while the file on disk stays the same version.
void LOADHERODATA(HeroDefinition& hero, int32_t id);
// LOADHERODATA's fields alone, without copying the hero's node tree.
void load_hero_fields(HeroDefinitionFields& hero, int32_t id);
// Forgets the kept heroes.reld (a game's data is loaded or replaced).
void CLOSE_HEROES_RELD();
// While one lives, the kept heroes.reld is checked against the file on disk
// at its first use only: for a pass over many heroes while the file stays as
// it is (saving or loading a game). Passes nest.
class HeroesReldPass {
 public:
  HeroesReldPass();
  ~HeroesReldPass();
  HeroesReldPass(const HeroesReldPass&) = delete;
  HeroesReldPass& operator=(const HeroesReldPass&) = delete;
};
struct HeroesDocument;  // gamedata/gamedatarecords.h
// The kept heroes.reld as kept_hero_node finds it (read or checked first as
// it is); null when there is no such file.
const HeroesDocument* kept_heroes_document();
// Hero id's node in the kept heroes.reld (read first when needed); null when
// there is no such file or hero. Valid until heroes.reld is next read, written
// or forgotten.
RELOAD::Node* kept_hero_node(int32_t id);
// From one hero node of any document; unexpected nodes and out-of-range
// numbers are logged and skipped.
void LOAD_HERO_FROM_RELOAD(HeroDefinition& hero, RELOAD::Node* node, int32_t id);
// The fields alone, from the blank values, as LOAD_HERO_FROM_RELOAD reads
// them (for readers that need no node tree, such as the tag caches).
void read_hero_fields(HeroDefinitionFields& hero, RELOAD::Node* node);
// The portrait sprite and palette read_hero_fields would give, from that node
// alone (for writers that compare a hero with its definition's portrait).
XYPair read_hero_portrait(RELOAD::Node* node);
// A null node changes nothing.
void READSTATSNODE(RELOAD::Node* node, std::array<int32_t, kHeroStats>& stats);
// Writes both forms: the ".dt0" record, then heroes.reld (created when missing).
void SAVEHERODATA(const HeroDefinition& hero, int32_t id);
// Replaces node's children with the hero's tree.
void SAVE_HERO_AS_RELOAD(const HeroDefinition& hero, RELOAD::Node* node);
RELOAD::Node* WRITESTATSNODE(RELOAD::Node* parent, const char* name, const std::array<int32_t, kHeroStats>& stats);

void CLEARHERODATA(HeroDefinition& hero);
void CREATE_BLANK_HERO_RELD(HeroDefinition& hero, int32_t id);
// A "menu" child of node for a kind "weapon", "items", "attack" or "spells"
// (the last two with value), given the default children of an entry; returns it.
RELOAD::Node* ADD_HERO_BATTLE_MENU_ITEM(RELOAD::Node* node, const std::string& kind, int32_t value);

// The definition's node tree has "/stat_options/stat[stat]/hide" (any value).
bool SHOULD_HIDE_HERO_STAT(const HeroDefinition& hero, int32_t stat);
// The same for definition hero_id, loaded with LOADHERODATA.
bool SHOULD_HIDE_HERO_STAT(int32_t hero_id, int32_t stat);

// hand_a (frame 0) or hand_b (frame 1) of definition id.
XYPair GETHEROHANDPOS(int32_t id, int32_t frame);

// ---- The ".dt0" record ---------------------------------------------------------------
// Record id at byte id * GETBINSIZE(binDT0); 16-bit little-endian words, then
// one little-endian single per element.

// The hero is cleared first; an id outside 0..gen(genHighestHero) is logged.
void LOAD_HERO_FROM_OLD_DT0(const std::string& path, HeroDefinition& hero, int32_t id);
// Writes the record, never past its end: a record shorter than
// kDt0RecordBytes keeps only the multipliers that fit, one shorter than
// kDt0FixedBytes isn't written (reported).
void SAVE_HERO_AS_OLD_DT0(const std::string& path, const HeroDefinition& hero, int32_t id);
// 12 pairs (level 0, maximum level) at the file's current position; nothing
// unless both arrays are given.
void LOADSTATS2(int32_t fnum, int32_t* stats_at_zero, int32_t* stats_at_max);
void SAVESTATS2(int32_t fnum, const int32_t* stats_at_zero, const int32_t* stats_at_max);
