/*
 * Reads and writes hero definitions in two forms: nodes of heroes.reld and fixed-size records of
 * the ".dt0" lump. Loading looks for the hero's node in the parsed heroes.reld kept in
 * gamedata_game and falls back to the ".dt0" record when the document or the node is absent;
 * saving writes both and then drops the kept document. Plain values live in HeroDefinitionFields,
 * while battle menus and stat options stay in the node tree HeroDefinition::reld, which the
 * definition owns. The node readers switch on name ids, so build_names has to run on a node's
 * document first.
 */
#include "gamedata/heroes.h"

#include "formats/reloadext.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gamedatarecords.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/upgrade.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "util/clock.h"
#include "util/report.h"
#include "util/startup.h"
#include "util/strings.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

using namespace RELOAD;

namespace {

// ---- Element type of TagRangeCheck vectors ------------------------------------------

static_assert(sizeof(TagRangeCheck) == 16, "a TagRangeCheck element is 16 bytes");

// Elements are copied and compared as raw bytes: padding in TagRangeCheck would let memcmp tell
// equal elements apart, and a member owning memory would end up shared by the copies.
void tag_range_check_copyctor(void* dest, const void* src) { std::memcpy(dest, src, sizeof(TagRangeCheck)); }
// The block comes from malloc, so it has to go back through tag_range_check_delete. When malloc
// fails the result is null.
void* tag_range_check_copy(const void* elem) {
  void* block = std::malloc(sizeof(TagRangeCheck));
  if (block) std::memcpy(block, elem, sizeof(TagRangeCheck));
  return block;
}
void tag_range_check_delete(void* block) { std::free(block); }
// The sign follows byte order, not numeric order: on a little-endian machine 256 (bytes 00 01)
// sorts below 1 (bytes 01 00). Zero still means equal.
int tag_range_check_compare(const void* a, const void* b) { return std::memcmp(a, b, sizeof(TagRangeCheck)); }

// ---- Names the reader switches on ---------------------------------------------------

enum HeroName : int32_t {
  // Ids run from 1 without gaps. A new name needs both an enumerator here and its text in
  // kHeroNames, or the switches below can't recognise it.
  hnName = 1, hnMaxlen, hnAppearance, hnWalkabout, hnPortrait, hnBattle, hnPic, hnPal, hnHandA, hnHandB, hnX, hnY,
  hnDefaultLevel, hnDefaultWeapon, hnExpMult, hnStatsAtZero, hnStatsAtMax, hnStat, hnValue, hnBattleMenus,
  hnSpellLists, hnList, hnUseLmp, hnRandom, hnSpells, hnSpell, hnAttack, hnItemlearn, hnLearnlev, hnElements,
  hnElement, hnDamage, hnRenameOnAdd, hnRenameOnStatus, hnHideEmptyLists, hnTags, hnHaveHero, hnIsAlive,
  hnIsLeader, hnIsActive, hnChecks, hnRange, hnKind, hnTag, hnMin, hnMax, hnStatOptions, hnCounterattacks,
  hnNonelemental, hnElemental, hnStatdamage,
};

#define HN(id, text) NameListEntry{id, HASHZSTRING(text), text}
constexpr NameListEntry kHeroNames[] = {
    HN(hnName, "name"), HN(hnMaxlen, "maxlen"), HN(hnAppearance, "appearance"), HN(hnWalkabout, "walkabout"),
    HN(hnPortrait, "portrait"), HN(hnBattle, "battle"), HN(hnPic, "pic"), HN(hnPal, "pal"),
    HN(hnHandA, "hand_a"), HN(hnHandB, "hand_b"), HN(hnX, "x"), HN(hnY, "y"),
    HN(hnDefaultLevel, "default_level"), HN(hnDefaultWeapon, "default_weapon"), HN(hnExpMult, "exp_mult"),
    HN(hnStatsAtZero, "stats_at_zero"), HN(hnStatsAtMax, "stats_at_max"), HN(hnStat, "stat"),
    HN(hnValue, "value"), HN(hnBattleMenus, "battle_menus"), HN(hnSpellLists, "spell_lists"),
    HN(hnList, "list"), HN(hnUseLmp, "use_lmp"), HN(hnRandom, "random"), HN(hnSpells, "spells"),
    HN(hnSpell, "spell"), HN(hnAttack, "attack"), HN(hnItemlearn, "itemlearn"), HN(hnLearnlev, "learnlev"),
    HN(hnElements, "elements"), HN(hnElement, "element"), HN(hnDamage, "damage"),
    HN(hnRenameOnAdd, "rename_on_add"), HN(hnRenameOnStatus, "rename_on_status"),
    HN(hnHideEmptyLists, "hide_empty_lists"), HN(hnTags, "tags"), HN(hnHaveHero, "have_hero"),
    HN(hnIsAlive, "is_alive"), HN(hnIsLeader, "is_leader"), HN(hnIsActive, "is_active"),
    HN(hnChecks, "checks"), HN(hnRange, "range"), HN(hnKind, "kind"), HN(hnTag, "tag"), HN(hnMin, "min"),
    HN(hnMax, "max"), HN(hnStatOptions, "stat_options"), HN(hnCounterattacks, "counterattacks"),
    HN(hnNonelemental, "nonelemental"), HN(hnElemental, "elemental"), HN(hnStatdamage, "statdamage"),
};
#undef HN
constexpr uint32_t kHeroNamesOwner = HASHZSTRING("heroes.reld reader");

// The ids belong to the whole document, not just to the node passed in. name_id_of and
// GETCHILDBYNAMEINDEX rely on this having run.
void build_names(Node* node) {
  BUILDNAMEINDEXTABLE(node_doc(node), kHeroNames, 0, 1, kHeroNamesOwner, 8);
}

// load_hero_fields compares hero_reader_notes before and after a read. A complaint logged without
// being counted would let the hero be cached, and its message would not appear at the next load.
void note(const std::string& text) {
  ++gamedata_game.hero_reader_notes;
  DEBUG(text);
}

// Counts like note, which keeps a hero with stray nodes out of the cache. The stray node is only
// reported; the callers go on with its next sibling.
void unexpected(const char* proc, const char* level, Node* child) {
  const char* name = node_name(child);
  ++gamedata_game.hero_reader_notes;
  DEBUG(std::string("in ") + proc + ": unexpected node " + level + ":/" + (name ? name : ""));
}

// The integer of a child, truncated to 32 bits; 0 when absent.
int32_t child_int(Node* node, const char* name) { return static_cast<int32_t>(GETCHILDNODEINT(node, name)); }
// Keeps the low 32 bits: 4294967297 (2^32 + 1) reads as 1. Array indexes are therefore taken from
// GETINTEGER directly and checked as 64-bit numbers.
int32_t int_of(Node* node) { return static_cast<int32_t>(GETINTEGER(node)); }
// The same by name id, once build_names has run on the node's document.
int32_t child_int(Node* node, HeroName id) { return int_of(GETCHILDBYNAMEINDEX(node, id)); }

std::string heroes_reld_path() { return workingdir + SLASH + "heroes.reld"; }
std::string hero_path(int32_t id) { return "/hero[" + std::to_string(id) + "]"; }
// Hero ids whose read fields load_hero_fields keeps.
constexpr int32_t kMaxKeptHeroFields = 32767;
// Longer than any file system's time stamp step (FAT's is two seconds).
constexpr auto kSettledAfter = std::chrono::seconds(3);

// While passes live, the file is checked at the first use only.

void forget_heroes_document_now() {
  // The field cache is part of HeroesDocument and goes with it. Nodes taken from the document,
  // such as those from kept_hero_node, dangle afterwards. Clearing checked makes the next use
  // within a pass look at the file again.
  if (gamedata_game.heroes_document.doc) FREEDOCUMENT(gamedata_game.heroes_document.doc);
  gamedata_game.heroes_document = HeroesDocument();
  gamedata_game.heroes_passes.checked = false;
}

// Returns the kept document while it still matches the file, and otherwise parses the file anew. A
// file whose identity can't be read gives nullptr and also drops what was kept.
Doc* check_heroes_document(const std::string& path) {
  // The identity is taken before parsing. If the file changes in between, the newer content is
  // stored under the older identity and the next check parses it again.
  FileIdentity identity;
  if (!path_identity(path, identity)) {
    forget_heroes_document_now();
    return nullptr;
  }
  HeroesDocument& kept = gamedata_game.heroes_document;
  // A matching identity counts only for a settled document. A second write within one time stamp
  // step could leave the identity unchanged, so an unsettled document is parsed again at each
  // check.
  if (kept.doc && kept.settled && kept.path == path && kept.identity == identity) return kept.doc;
  // The old document goes first, so a failed load below leaves kept.doc null and the function
  // returns nullptr.
  forget_heroes_document_now();
  using std::chrono::system_clock;
  const system_clock::time_point changed(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(identity.mtime_sec) + std::chrono::nanoseconds(identity.mtime_nsec)));
  // A file changed 2 seconds ago is not settled, one changed 4 seconds ago is. A time stamp in the
  // future gives a negative age, so that file counts as unsettled too.
  const bool settled = WALL_NOW() - changed > kSettledAfter;
  // The empty last member starts a new field cache, since fields read from the previous document
  // may no longer hold.
  if (Doc* doc = LOADDOCUMENT(path, kLoadAll | kLoadQuiet)) kept = {path, identity, settled, doc, {}};
  return kept.doc;
}

// The parsed heroes.reld of the working folder, or nullptr when there is none.
Doc* current_heroes_document() {
  const std::string path = heroes_reld_path();
  HeroesPasses& passes = gamedata_game.heroes_passes;
  // Within a pass the file is checked once per path. A missing file counts as checked as well, so
  // nullptr comes back without another look. When the working folder changes, the paths differ and
  // the check runs again.
  if (passes.depth > 0 && passes.checked && passes.path == path) return gamedata_game.heroes_document.doc;
  Doc* doc = check_heroes_document(path);
  // Set after the check and not before, because check_heroes_document clears checked whenever it
  // drops the old document.
  if (passes.depth > 0) {
    passes.checked = true;
    passes.path = path;
  }
  return doc;
}

void set_bit(std::array<int32_t, 3>& bits, int32_t bit, bool value) { SETBIT(bits.data(), 3, 0, bit, value ? 1 : 0); }
bool get_bit(const std::array<int32_t, 3>& bits, int32_t bit) { return READBIT(bits.data(), 3, 0, bit) != 0; }

void read_picture(Node* node, int32_t& sprite, int32_t& palette) {
  sprite = child_int(node, hnPic);
  // An absent "pal" reads as -1, whereas an absent "pic" reads as 0.
  Node* pal = GETCHILDBYNAMEINDEX(node, hnPal);
  palette = pal ? int_of(pal) : -1;
}

XYPair read_xy(Node* node) { return {child_int(node, hnX), child_int(node, hnY)}; }

void read_appearance(HeroDefinitionFields& hero, Node* node) {
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id_of(ch)) {
      case hnWalkabout: read_picture(ch, hero.walkabout_sprite, hero.walkabout_palette); break;
      case hnPortrait: read_picture(ch, hero.portrait_sprite, hero.portrait_palette); break;
      case hnBattle:
        read_picture(ch, hero.battle_sprite, hero.battle_palette);
        hero.hand_a = read_xy(GETCHILDBYNAMEINDEX(ch, hnHandA));
        hero.hand_b = read_xy(GETCHILDBYNAMEINDEX(ch, hnHandB));
        break;
      default: unexpected("load_hero_from_reload", "appearance", ch);
    }
  }
}

// Lists and slots are placed by the number their node holds, not by position, so they may come in
// a different order or be missing. A missing one keeps its blank value.
void read_spell_lists(HeroDefinitionFields& hero, Node* node) {
  for (Node* list = FIRSTCHILD(node); list; list = NEXTSIBLING(list)) {
    if (name_id_of(list) != hnList) {
      unexpected("load_hero_from_reload", "spell_lists", list);
      continue;
    }
    const int64_t l = GETINTEGER(list);
    // Compared as 64 bits, so a huge number can't wrap round to a valid index.
    if (l < 0 || l >= kSpellLists) {
      note("out-of-bounds spell list " + std::to_string(l) + " for hero " + hero.name);
      continue;
    }
    hero.list_names[l] = GETCHILDNODESTR(list, "name");
    // With both nodes present the list ends up as type 2; with neither, the type keeps its blank
    // value.
    if (GETCHILDBYNAME(list, "use_lmp")) hero.list_types[l] = 1;
    if (GETCHILDBYNAME(list, "random")) hero.list_types[l] = 2;
    for (Node* spell = FIRSTCHILD(GETCHILDBYNAMEINDEX(list, hnSpells)); spell; spell = NEXTSIBLING(spell)) {
      if (name_id_of(spell) != hnSpell) {
        unexpected("load_hero_from_reload", "spells", spell);
        continue;
      }
      const int64_t s = GETINTEGER(spell);
      if (s < 0 || s >= kSpellSlots) {
        note("out-of-bounds spell slot " + std::to_string(s));
        continue;
      }
      HeroSpell& entry = hero.spells[l][s];
      // Attacks are held one higher than in the file, which leaves 0 for an empty slot: attack 7
      // is held as 8, and a missing "attack" child as 1.
      entry.attack = child_int(spell, hnAttack) + 1;
      // 0 stands for "itemlearn" and level n is held as n + 1, so "learnlev" 5 becomes 6. When
      // both nodes are present "itemlearn" wins.
      entry.learned = GETCHILDBYNAMEINDEX(spell, hnItemlearn) ? 0 : child_int(spell, hnLearnlev) + 1;
    }
  }
}

void read_elements(HeroDefinitionFields& hero, Node* node) {
  for (Node* el = FIRSTCHILD(node); el; el = NEXTSIBLING(el)) {
    if (name_id_of(el) != hnElement) {
      unexpected("load_hero_from_reload", "elements", el);
      continue;
    }
    const int64_t e = GETINTEGER(el);
    if (e < 0 || e >= kMaxElements) {
      note("out-of-bounds elemental " + std::to_string(e) + " for hero " + hero.name);
      continue;
    }
    // An element node without "damage" counts as 1.0. The value narrows to a single, the width the
    // ".dt0" record holds.
    hero.elementals[e] = static_cast<float>(GETCHILDNODEFLOAT(el, "damage", 1.0));
  }
}

void read_tags(HeroDefinitionFields& hero, Node* node) {
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id_of(ch)) {
      case hnHaveHero: hero.have_hero_tag = int_of(ch); break;
      case hnIsAlive: hero.is_alive_tag = int_of(ch); break;
      case hnIsLeader: hero.is_leader_tag = int_of(ch); break;
      case hnIsActive: hero.is_active_tag = int_of(ch); break;
      case hnChecks:
        for (Node* range = FIRSTCHILD(ch); range; range = NEXTSIBLING(range)) {
          if (name_id_of(range) != hnRange) {
            unexpected("load_hero_from_reload", "checks", range);
            continue;
          }
          const std::string kind = GETCHILDNODESTR(range, "kind");
          // Ranges of another kind are logged and left out of checks, so they are not there to be
          // written when the hero is saved.
          if (kind != "level") {
            note("load_hero_from_reload: Unsupported hero tag check range kind \"" + kind + "\" for " + hero.name);
            continue;
          }
          // Kind 1 is the number for "level" in memory, and the one kind SAVE_HERO_AS_RELOAD
          // writes.
          hero.checks.push_back({1, child_int(range, "tag"), child_int(range, "min"), child_int(range, "max")});
        }
        break;
      default: unexpected("load_hero_from_reload", "tags", ch);
    }
  }
}

// Counterattack attacks are held one higher than in the file, so that 0 means none: attack 0 is
// held as 1. SAVE_HERO_AS_RELOAD takes the 1 off again.
void read_counterattacks(HeroDefinitionFields& hero, Node* node) {
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id_of(ch)) {
      case hnNonelemental:
        for (Node* at = FIRSTCHILD(ch); at; at = NEXTSIBLING(at)) {
          if (name_id_of(at) == hnAttack) hero.nonelemental_counterattack = int_of(at) + 1;
          else unexpected("load_hero_from_reload", "nonelemental", at);
        }
        break;
      case hnElemental:
        for (Node* el = FIRSTCHILD(ch); el; el = NEXTSIBLING(el)) {
          if (name_id_of(el) != hnElement) {
            unexpected("load_hero_from_reload", "elemental", el);
            continue;
          }
          const int64_t e = GETINTEGER(el);
          if (e >= 0 && e < kMaxElements) {
            hero.elemental_counterattacks[e] = child_int(el, "attack") + 1;
          } else {
            note("out-of-bounds elemental " + std::to_string(e) + " for hero " + hero.name + " counter attacks");
          }
        }
        break;
      case hnStatdamage:
        for (Node* st = FIRSTCHILD(ch); st; st = NEXTSIBLING(st)) {
          if (name_id_of(st) != hnStat) {
            unexpected("load_hero_from_reload", "statdamage", st);
            continue;
          }
          const int64_t s = GETINTEGER(st);
          if (s >= 0 && s < kHeroStats) {
            hero.stat_counterattacks[s] = child_int(st, "attack") + 1;
          } else {
            note("out-of-bounds stat " + std::to_string(s) + " for hero " + hero.name + " counter attacks");
          }
        }
        break;
      default: unexpected("load_hero_from_reload", "counterattacks", ch);
    }
  }
}

// ---- Writing ------------------------------------------------------------------------

Node* write_picture(Node* parent, const char* name, int32_t sprite, int32_t palette) {
  Node* node = APPENDCHILDNODE(parent, name);
  APPENDCHILDNODE(node, "pic", sprite);
  // A negative palette is expressed by leaving "pal" out, which read_picture turns back into -1.
  if (palette >= 0) APPENDCHILDNODE(node, "pal", palette);
  return node;
}

void write_xy(Node* parent, const char* name, XYPair pos) {
  Node* node = APPENDCHILDNODE(parent, name);
  APPENDCHILDNODE(node, "x", pos.x);
  APPENDCHILDNODE(node, "y", pos.y);
}

// A copy of reld's child name under node (in node's document); false when reld has none.
bool copy_kept_subtree(const HeroDefinition& hero, Node* node, const char* name) {
  // A hero that was moved from can be without a tree.
  Node* kept = hero.reld ? GETCHILDBYNAME(hero.reld, name) : nullptr;
  if (!kept) return false;
  // The kept tree lives in a different document (the scratch one for a loaded hero), so it is
  // cloned into node's document instead of linked. The hero keeps its own.
  Node* copy = CLONENODETREE(kept, GETDOCUMENT(node));
  if (!copy) return false;
  ADDCHILD(node, copy);
  return true;
}

// ---- The ".dt0" record layout: one table for the reader and the writer -------------------
// Word offsets from the record's start; the multipliers follow the 301 words
// as little-endian singles, element e at byte kDt0FixedBytes + 4e.

using H = HeroDefinitionFields;

// Pairs a word offset with the field it belongs to. read_dt0 and write_dt0 walk the same entries,
// so a field added to the table is both read and written, as a signed 16-bit word.
struct Dt0Word {
  int32_t word;
  int32_t H::*member;
};
// The experience multiplier, the tag checks and the counterattacks have no place in this layout. A
// hero loaded from ".dt0" keeps their blank values.
constexpr Dt0Word kDt0Words[] = {
    // Pictures
    {17, &H::battle_sprite}, {18, &H::battle_palette}, {19, &H::walkabout_sprite},
    {20, &H::walkabout_palette}, {239, &H::portrait_sprite}, {287, &H::portrait_palette},
    // Start
    {21, &H::default_level}, {22, &H::default_weapon},
    // Automatic tags
    {292, &H::have_hero_tag}, {293, &H::is_alive_tag}, {294, &H::is_leader_tag}, {295, &H::is_active_tag},
    {296, &H::max_name_length},
};
struct Dt0Point {
  int32_t word;  // x, then y
  XYPair H::*member;
};
// hand_a takes words 297 and 298, hand_b 299 and 300, the last of the 301 fixed words.
constexpr Dt0Point kDt0Points[] = {{297, &H::hand_a}, {299, &H::hand_b}};

constexpr int32_t kDt0NameWord = 0;  // length word, then 16 character words
constexpr int32_t kDt0NameChars = 16;
// There is room for 12 pairs, words 23 to 46, before the spells begin at 47.
constexpr int32_t kDt0StatWord = 23;       // stat i: level 0 at 23 + 2i, maximum level after it
// List 1, slot 2 has its attack at 47 + 2 * 26 = 99. Four lists of 24 slots take 192 words and end
// at 238, right before the portrait sprite at 239.
constexpr int32_t kDt0SpellWord = 47;      // list l, slot s: attack at 47 + 2 (24 l + s), learned after it
constexpr int32_t kDt0BitsWord = 240;      // the three bit words
// List 3 starts at 243 + 33 = 276 and ends at 286, right before the portrait palette at 287.
constexpr int32_t kDt0ListNameWord = 243;  // list l: length word and 10 character words at 243 + 11 l
constexpr int32_t kDt0ListNameChars = 10;
constexpr int32_t kDt0ListTypeWord = 288;  // lists 0-3
static_assert(kDt0FixedBytes == 2 * 301, "the multipliers follow word 300");

// A ".dt0" record's bytes from its start. `held` of them came from the file;
// the rest are zeros.
struct Dt0Record {
  std::vector<uint8_t> bytes;
  int32_t held;

  // A record built for writing counts as fully held. A load passes held to FILE_GET, which
  // replaces it with the count read.
  explicit Dt0Record(int32_t size) : bytes(static_cast<size_t>(size), 0), held(size) {}

  // Little-endian; the cast restores the sign, so bytes FF FF make 65535 and then -1. w has to lie
  // inside the record.
  int32_t word(int32_t w) const { return static_cast<int16_t>(bytes[2 * w] | bytes[2 * w + 1] << 8); }
  // Keeps the low 16 bits. Values from -32768 to 32767 come back unchanged through word; 40000
  // would come back as -25536.
  void put(int32_t w, int32_t value) {
    bytes[2 * w] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * w + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  // A length word, then maxlen character words (their low bytes); a length
  // past maxlen keeps maxlen, and only characters the file held count.
  std::string vstr(int32_t w, int32_t maxlen) const {
    // If the file held only 12 bytes, a text at word 0 has 12 - 2 = 10 bytes after its length
    // word, so 5 characters count whatever the length says.
    const int32_t chars_held = std::clamp(held - 2 * (w + 1), 0, 2 * maxlen) / 2;
    // A negative length word counts as 0.
    const int32_t keep = std::min({std::max(word(w), 0), maxlen, chars_held});
    std::string text(static_cast<size_t>(keep), '\0');
    for (int32_t i = 0; i < keep; ++i) text[i] = static_cast<char>(bytes[2 * (w + 1 + i)]);
    return text;
  }
  void put_vstr(int32_t w, int32_t maxlen, const std::string& text) {
    const int32_t len = std::min<int32_t>(maxlen, static_cast<int32_t>(text.size()));
    put(w, len);
    // Places past the text are filled with zero words. The cast to uint8_t keeps a character above
    // 127 from spreading its sign into the high byte: E9 is stored as 00E9, not FFE9.
    for (int32_t i = 0; i < maxlen; ++i) put(w + 1 + i, i < len ? static_cast<uint8_t>(text[i]) : 0);
  }
  float single(int32_t e) const {
    const uint8_t* b = &bytes[kDt0FixedBytes + 4 * e];
    // The bytes are put together in a fixed order, so the host's byte order doesn't matter. The
    // top byte is widened first because 128 or more shifted left by 24 doesn't fit an int.
    const uint32_t u = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  void put_single(int32_t e, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int32_t k = 0; k < 4; ++k) bytes[kDt0FixedBytes + 4 * e + k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
  }
};

// The record's fields but the multipliers.
void read_dt0(const Dt0Record& rec, HeroDefinitionFields& hero) {
  // Reads up to word 300, so rec needs at least kDt0FixedBytes. Words the file didn't hold are
  // zeros and overwrite the blank values.
  hero.name = rec.vstr(kDt0NameWord, kDt0NameChars);
  for (const Dt0Word& f : kDt0Words) hero.*f.member = rec.word(f.word);
  for (const Dt0Point& p : kDt0Points) hero.*p.member = {rec.word(p.word), rec.word(p.word + 1)};
  for (int32_t i = 0; i < kHeroStats; ++i) {
    hero.stats_at_zero[i] = rec.word(kDt0StatWord + 2 * i);
    hero.stats_at_max[i] = rec.word(kDt0StatWord + 2 * i + 1);
  }
  for (int32_t l = 0; l < kSpellLists; ++l) {
    for (int32_t s = 0; s < kSpellSlots; ++s) {
      const int32_t at = kDt0SpellWord + 2 * (kSpellSlots * l + s);
      // The record stores both numbers in the form used in memory, so the + 1 that
      // read_spell_lists applies has no place here.
      hero.spells[l][s] = {rec.word(at), rec.word(at + 1)};
    }
    hero.list_names[l] = rec.vstr(kDt0ListNameWord + (1 + kDt0ListNameChars) * l, kDt0ListNameChars);
    hero.list_types[l] = rec.word(kDt0ListTypeWord + l);
  }
  for (int32_t k = 0; k < 3; ++k) hero.bits[k] = rec.word(kDt0BitsWord + k);
}

// Mirrors read_dt0. What the two tables don't cover has to be changed in both functions together.
void write_dt0(Dt0Record& rec, const HeroDefinitionFields& hero) {
  rec.put_vstr(kDt0NameWord, kDt0NameChars, hero.name);
  for (const Dt0Word& f : kDt0Words) rec.put(f.word, hero.*f.member);
  for (const Dt0Point& p : kDt0Points) {
    rec.put(p.word, (hero.*p.member).x);
    rec.put(p.word + 1, (hero.*p.member).y);
  }
  for (int32_t i = 0; i < kHeroStats; ++i) {
    rec.put(kDt0StatWord + 2 * i, hero.stats_at_zero[i]);
    rec.put(kDt0StatWord + 2 * i + 1, hero.stats_at_max[i]);
  }
  for (int32_t l = 0; l < kSpellLists; ++l) {
    for (int32_t s = 0; s < kSpellSlots; ++s) {
      const int32_t at = kDt0SpellWord + 2 * (kSpellSlots * l + s);
      rec.put(at, hero.spells[l][s].attack);
      rec.put(at + 1, hero.spells[l][s].learned);
    }
    rec.put_vstr(kDt0ListNameWord + (1 + kDt0ListNameChars) * l, kDt0ListNameChars, hero.list_names[l]);
    rec.put(kDt0ListTypeWord + l, hero.list_types[l]);
  }
  for (int32_t k = 0; k < 3; ++k) rec.put(kDt0BitsWord + k, hero.bits[k]);
}

}  // namespace

// constinit has the table filled before dynamic initialisation starts, so static constructors
// elsewhere find it ready.
constinit const TypeTable type_table_TagRangeCheck = {
    sizeof(TagRangeCheck), 0, nullptr, tag_range_check_copyctor, nullptr, tag_range_check_copy,
    tag_range_check_delete, tag_range_check_compare, nullptr, nullptr, nullptr, "TagRangeCheck"};

// ---- The record ------------------------------------------------------------------------

HeroDefinition::HeroDefinition(int32_t id) { CREATE_BLANK_HERO_RELD(*this, id); }

// The tree hangs under the scratch document's root, which outlives the definition. Without this it
// would stay there until CLEANUP_GLOBAL_RELOAD_DOC.
HeroDefinition::~HeroDefinition() {
  if (reld) FREENODE(reld);
}

// Relies on reld being null to begin with, since the assignment frees the tree it finds.
HeroDefinition::HeroDefinition(const HeroDefinition& other) { *this = other; }

HeroDefinition& HeroDefinition::operator=(const HeroDefinition& other) {
  if (this == &other) return *this;
  Node* old = reld;
  // Each definition gets a tree of its own; a shared one would be freed twice. The old tree is
  // freed last, when reld already points at the new one.
  reld = other.reld ? GET_RELOAD_COPY(other.reld) : nullptr;
  HeroDefinitionFields::operator=(other);
  if (old) FREENODE(old);
  return *this;
}

HeroDefinition::HeroDefinition(HeroDefinition&& other) noexcept {
  // The tree pointer is taken and cleared in other before the assignment, so the tree changes
  // hands without being cloned. other keeps its plain fields but has no tree left.
  Node* theirs = other.reld;
  other.reld = nullptr;
  *this = static_cast<const HeroDefinition&>(other);  // copies no node: other.reld is null
  reld = theirs;
}

HeroDefinition& HeroDefinition::operator=(HeroDefinition&& other) noexcept {
  if (this == &other) return *this;
  Node* theirs = other.reld;
  other.reld = nullptr;
  // The trees are swapped: other receives this definition's old one and frees it in its
  // destructor. reld is cleared first, because the assignment would otherwise free that tree while
  // mine still points at it.
  Node* mine = reld;
  reld = nullptr;
  *this = static_cast<const HeroDefinition&>(other);  // copies no node: other.reld is null
  reld = theirs;
  other.reld = mine;
  return *this;
}

bool operator==(const HeroDefinition& a, const HeroDefinition& b) {
  if (!(static_cast<const HeroDefinitionFields&>(a) == b)) return false;
  // Two heroes without trees are equal here; one with and one without are not.
  if (!a.reld || !b.reld) return a.reld == b.reld;
  return EXT::COMPARENODES(a.reld, b.reld, true, false);
}

// Replaces the tree only and leaves the plain fields alone; CLEARHERODATA resets both. The new
// menu holds weapon, one "spells" entry for each spell list, then items.
void CREATE_BLANK_HERO_RELD(HeroDefinition& hero, int32_t id) {
  if (hero.reld) FREENODE(hero.reld);
  hero.reld = GET_RELOAD_EMPTY("hero");
  SETCONTENT(hero.reld, id);
  Node* menus = APPENDCHILDNODE(hero.reld, "battle_menus");
  ADD_HERO_BATTLE_MENU_ITEM(menus, "weapon", 0);
  for (int32_t l = 0; l < kSpellLists; ++l) ADD_HERO_BATTLE_MENU_ITEM(menus, "spells", l);
  ADD_HERO_BATTLE_MENU_ITEM(menus, "items", 0);
  APPENDCHILDNODE(hero.reld, "stat_options");
}

// The value is stored for "attack" and "spells" and ignored for "weapon" and "items". Another kind
// leaves the "kind" node without a child. The upgrade runs last, when the kind is in place.
Node* ADD_HERO_BATTLE_MENU_ITEM(Node* node, const std::string& kind, int32_t value) {
  if (!node) return nullptr;
  Node* menu = APPENDCHILDNODE(node, "menu");
  Node* kind_node = APPENDCHILDNODE(menu, "kind");
  if (kind == "weapon" || kind == "items") {
    APPENDCHILDNODE(kind_node, kind.c_str());
  } else if (kind == "attack" || kind == "spells") {
    APPENDCHILDNODE(kind_node, kind.c_str(), static_cast<int64_t>(value));
  }
  UPGRADE_HERO_BATTLE_MENU_ITEM(menu);
  return menu;
}

void CLEARHERODATA(HeroDefinition& hero) {
  // Assigning just the base part leaves reld untouched, so the next call can still free the old
  // tree. The blank tree gets -1 as its id.
  static_cast<HeroDefinitionFields&>(hero) = HeroDefinitionFields();
  CREATE_BLANK_HERO_RELD(hero, -1);
}

// ---- heroes.reld ---------------------------------------------------------------------------

void READSTATSNODE(Node* node, std::array<int32_t, kHeroStats>& stats) {
  // A missing node, like a missing stat inside one, leaves the caller's numbers as they are.
  if (!node) return;
  // Repeated here although read_hero_fields has done it, since this function can also be given a
  // node by itself.
  build_names(node);
  for (Node* st = FIRSTCHILD(node); st; st = NEXTSIBLING(st)) {
    if (name_id_of(st) != hnStat) {
      unexpected("ReadStatsNode", "stats", st);
      continue;
    }
    const int64_t n = GETINTEGER(st);
    if (n >= 0 && n < kHeroStats) {
      stats[n] = child_int(st, hnValue);
    } else {
      // Counted by hand, as note logs through DEBUG and this message goes to DEBUGINFO. The count
      // still keeps the hero out of the cache.
      ++gamedata_game.hero_reader_notes;
      DEBUGINFO("ReadStatsNode: unknown stat id " + std::to_string(n));
    }
  }
}

// Gives the sprite as x and the palette as y without reading the rest of the hero. No node, or one
// without a portrait, gives the blank hero's pair.
XYPair read_hero_portrait(Node* node) {
  const HeroDefinitionFields blank;
  int32_t sprite = blank.portrait_sprite, palette = blank.portrait_palette;
  if (!node) return {sprite, palette};
  LOADNODE(node, true);
  build_names(node);
  // As read_hero_fields: the last portrait of the last appearance counts.
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    if (name_id_of(ch) != hnAppearance) continue;
    for (Node* pic = FIRSTCHILD(ch); pic; pic = NEXTSIBLING(pic))
      if (name_id_of(pic) == hnPortrait) read_picture(pic, sprite, palette);
  }
  return {sprite, palette};
}

void read_hero_fields(HeroDefinitionFields& hero, Node* node) {
  // Nothing of the hero passed in survives; a null node yields the blank fields.
  hero = HeroDefinitionFields();
  if (!node) return;
  // Both calls have to come before the loop, which needs the children in memory and their names
  // mapped to ids.
  LOADNODE(node, true);
  build_names(node);

  // SAVE_HERO_AS_RELOAD leaves a negative level out, so its absence has to read back as -1. A null
  // node has returned by now and keeps the blank level instead.
  bool saw_default_level = false;
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id_of(ch)) {
      case hnName:
        hero.name = GETSTRING(ch);
        // The length is a child of the name node. An absent one reads as 0, and values below 1 are
        // not written.
        hero.max_name_length = child_int(ch, "maxlen");
        break;
      case hnAppearance: read_appearance(hero, ch); break;
      case hnDefaultLevel:
        hero.default_level = int_of(ch);
        saw_default_level = true;
        break;
      case hnDefaultWeapon: hero.default_weapon = int_of(ch); break;
      case hnExpMult: hero.exp_mult = GETFLOAT(ch); break;
      case hnStatsAtZero: READSTATSNODE(ch, hero.stats_at_zero); break;
      case hnStatsAtMax: READSTATSNODE(ch, hero.stats_at_max); break;
      case hnSpellLists: read_spell_lists(hero, ch); break;
      case hnElements: read_elements(hero, ch); break;
      // For these three flags the node's presence sets the bit; its value is not looked at.
      case hnRenameOnAdd: set_bit(hero.bits, kHeroBitRenameOnAdd, true); break;
      case hnRenameOnStatus: set_bit(hero.bits, kHeroBitRenameOnStatus, true); break;
      case hnHideEmptyLists: set_bit(hero.bits, kHeroBitHideEmptyLists, true); break;
      case hnTags: read_tags(hero, ch); break;
      case hnCounterattacks: read_counterattacks(hero, ch); break;
      case hnBattleMenus:
      case hnStatOptions: break;  // read through reld
      default: unexpected("load_hero_from_reload", "hero", ch);
    }
  }
  // The other absent names read as the blank hero has them.
  if (!saw_default_level) hero.default_level = -1;
}

void LOAD_HERO_FROM_RELOAD(HeroDefinition& hero, Node* node, int32_t /*id*/) {
  // With a node, the blank hero's tree would only be replaced by the copy.
  if (!node) return CLEARHERODATA(hero);
  read_hero_fields(hero, node);  // from the blank fields
  // node must not be the hero's own tree, which is freed here before the copy is taken.
  if (hero.reld) FREENODE(hero.reld);
  hero.reld = GET_RELOAD_COPY(node);
}

void CLOSE_HEROES_RELD() { forget_heroes_document_now(); }

// Passes may nest. depth counts the live ones, and the mark set by the first check lasts until the
// outermost pass ends.
HeroesReldPass::HeroesReldPass() { ++gamedata_game.heroes_passes.depth; }

HeroesReldPass::~HeroesReldPass() {
  // The document itself stays kept. Only the mark goes, so the next use compares it with the file
  // again.
  if (--gamedata_game.heroes_passes.depth == 0) gamedata_game.heroes_passes.checked = false;
}

// The pointer leads to the one record in gamedata_game, whose contents change when a later check
// parses the file again.
const HeroesDocument* kept_heroes_document() {
  return current_heroes_document() ? &gamedata_game.heroes_document : nullptr;
}

// The node belongs to the kept document and is valid until that is dropped. After the first check
// a live HeroesReldPass prevents further checks for the same path, but CLOSE_HEROES_RELD and
// SAVEHERODATA still free the document.
Node* kept_hero_node(int32_t id) {
  Doc* doc = current_heroes_document();
  return doc ? EXT::NODEBYPATH(doc, hero_path(id)) : nullptr;
}

void LOADHERODATA(HeroDefinition& hero, int32_t id) {
  bool loaded = false;
  if (Doc* doc = current_heroes_document()) {
    if (Node* node = EXT::NODEBYPATH(doc, hero_path(id))) {
      LOAD_HERO_FROM_RELOAD(hero, node, id);
      loaded = true;
    }
  }
  if (!loaded) LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", hero, id);
}

void load_hero_fields(HeroDefinitionFields& hero, int32_t id) {
  if (Doc* doc = current_heroes_document()) {
    // A party load asks for each of its heroes at every load: a read that
    // logged nothing is kept with the document and copied.
    auto& kept = gamedata_game.heroes_document.fields;
    // The upper limit bounds how far a stray id can make the vector grow. Ids outside the range
    // are still looked up, but not kept.
    const bool keepable = id >= 0 && id <= kMaxKeptHeroFields;
    // An empty slot means the hero was not read yet or its read logged something. Either way the
    // node is read again, so complaints are repeated at each load.
    if (keepable && static_cast<size_t>(id) < kept.size() && kept[static_cast<size_t>(id)]) {
      hero = *kept[static_cast<size_t>(id)];
      return;
    }
    if (Node* node = EXT::NODEBYPATH(doc, hero_path(id))) {
      const int64_t notes = gamedata_game.hero_reader_notes;
      read_hero_fields(hero, node);
      // If the count was 12 before the read and a stray node raised it to 13, the result is handed
      // out but not kept.
      if (keepable && gamedata_game.hero_reader_notes == notes) {
        // Id 9 in an empty cache makes 10 slots, nine of them null.
        if (kept.size() <= static_cast<size_t>(id)) kept.resize(static_cast<size_t>(id) + 1);
        kept[static_cast<size_t>(id)] = std::make_shared<const HeroDefinitionFields>(hero);
      }
      return;
    }
  }
  // The old loader fills a whole definition including its tree, so a temporary one takes it and
  // only the fields are passed on. This result isn't cached, as the cache belongs to the
  // heroes.reld document.
  HeroDefinition definition;
  LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", definition, id);
  hero = static_cast<const HeroDefinitionFields&>(definition);
}

RELOAD::Node* WRITESTATSNODE(Node* parent, const char* name, const std::array<int32_t, kHeroStats>& stats) {
  Node* node = APPENDCHILDNODE(parent, name);
  // Zeros are written too, so each stat has its node and none depends on the reader's starting
  // values.
  for (int32_t i = 0; i < kHeroStats; ++i) APPENDCHILDNODE(APPENDCHILDNODE(node, "stat", i), "value", stats[i]);
  return node;
}

void SAVE_HERO_AS_RELOAD(const HeroDefinition& hero, Node* node) {
  if (!node) return;
  // The node is rebuilt from nothing, so children the definition doesn't hold are lost. node must
  // not be hero.reld: emptying it would remove the menus and stat options copied below.
  FREECHILDREN(node);
  Node* name = APPENDCHILDNODE(node, "name", hero.name);
  if (hero.max_name_length >= 1) APPENDCHILDNODE(name, "maxlen", hero.max_name_length);

  Node* appearance = APPENDCHILDNODE(node, "appearance");
  write_picture(appearance, "walkabout", hero.walkabout_sprite, hero.walkabout_palette);
  write_picture(appearance, "portrait", hero.portrait_sprite, hero.portrait_palette);
  Node* battle = write_picture(appearance, "battle", hero.battle_sprite, hero.battle_palette);
  write_xy(battle, "hand_a", hero.hand_a);
  write_xy(battle, "hand_b", hero.hand_b);

  if (hero.default_level >= 0) APPENDCHILDNODE(node, "default_level", hero.default_level);
  APPENDCHILDNODE(node, "default_weapon", hero.default_weapon);
  APPENDCHILDNODE(node, "exp_mult", hero.exp_mult);
  WRITESTATSNODE(node, "stats_at_zero", hero.stats_at_zero);
  WRITESTATSNODE(node, "stats_at_max", hero.stats_at_max);
  // Without a kept tree no "battle_menus" node is written, whereas "stat_options" gets an empty
  // node further down.
  copy_kept_subtree(hero, node, "battle_menus");

  Node* lists = APPENDCHILDNODE(node, "spell_lists");
  for (int32_t l = 0; l < kSpellLists; ++l) {
    Node* list = APPENDCHILDNODE(lists, "list", l);
    APPENDCHILDNODE(list, "name", hero.list_names[l]);
    Node* spells = APPENDCHILDNODE(list, "spells");
    if (hero.list_types[l] == 1) APPENDCHILDNODE(list, "use_lmp");
    if (hero.list_types[l] == 2) APPENDCHILDNODE(list, "random");
    for (int32_t s = 0; s < kSpellSlots; ++s) {
      const HeroSpell& entry = hero.spells[l][s];
      // Slots below 1 are empty and get no node. The others lose the 1 that read_spell_lists
      // added, so 8 is written as attack 7.
      if (entry.attack < 1) continue;
      Node* spell = APPENDCHILDNODE(spells, "spell", s);
      APPENDCHILDNODE(spell, "attack", int64_t{entry.attack} - 1);
      if (entry.learned < 1) APPENDCHILDNODE(spell, "itemlearn");
      else APPENDCHILDNODE(spell, "learnlev", int64_t{entry.learned} - 1);
    }
  }

  Node* elements = APPENDCHILDNODE(node, "elements");
  // Multipliers past the game's element count are not written and read back as the blank ones.
  for (int32_t e = 0; e < element_count(); ++e)
    APPENDCHILDNODE(APPENDCHILDNODE(elements, "element", e), "damage", static_cast<double>(hero.elementals[e]));

  if (get_bit(hero.bits, kHeroBitRenameOnAdd)) APPENDCHILDNODE(node, "rename_on_add");
  if (get_bit(hero.bits, kHeroBitRenameOnStatus)) APPENDCHILDNODE(node, "rename_on_status");
  if (get_bit(hero.bits, kHeroBitHideEmptyLists)) APPENDCHILDNODE(node, "hide_empty_lists");

  Node* tags = APPENDCHILDNODE(node, "tags");
  // Tags below 1 get no node, and reading then leaves the blank value in place.
  if (hero.have_hero_tag >= 1) APPENDCHILDNODE(tags, "have_hero", hero.have_hero_tag);
  if (hero.is_alive_tag >= 1) APPENDCHILDNODE(tags, "is_alive", hero.is_alive_tag);
  if (hero.is_leader_tag >= 1) APPENDCHILDNODE(tags, "is_leader", hero.is_leader_tag);
  if (hero.is_active_tag >= 1) APPENDCHILDNODE(tags, "is_active", hero.is_active_tag);
  Node* checks = APPENDCHILDNODE(tags, "checks");
  for (const TagRangeCheck& check : hero.checks) {
    if (check.kind != 1) {
      DEBUG("save_hero_as_reload: Unsupported hero tag check range kind \"" + std::to_string(check.kind) +
            "\" for " + hero.name);
      continue;
    }
    Node* range = APPENDCHILDNODE(checks, "range");
    APPENDCHILDNODE(range, "kind", std::string("level"));
    APPENDCHILDNODE(range, "tag", check.tag);
    APPENDCHILDNODE(range, "min", check.min);
    APPENDCHILDNODE(range, "max", check.max);
  }

  if (!copy_kept_subtree(hero, node, "stat_options")) APPENDCHILDNODE(node, "stat_options");

  Node* counters = APPENDCHILDNODE(node, "counterattacks");
  // Only 0 means none, so a negative number is written as well. Widening to 64 bits before
  // subtracting keeps the lowest 32-bit value from overflowing.
  if (hero.nonelemental_counterattack != 0)
    APPENDCHILDNODE(APPENDCHILDNODE(counters, "nonelemental"), "attack",
                    int64_t{hero.nonelemental_counterattack} - 1);
  Node* elemental = APPENDCHILDNODE(counters, "elemental");
  for (int32_t e = 0; e < element_count(); ++e) {
    if (hero.elemental_counterattacks[e] == 0) continue;
    APPENDCHILDNODE(APPENDCHILDNODE(elemental, "element", e), "attack",
                    int64_t{hero.elemental_counterattacks[e]} - 1);
  }
  Node* statdamage = APPENDCHILDNODE(counters, "statdamage");
  for (int32_t s = 0; s < kHeroStats; ++s) {
    if (hero.stat_counterattacks[s] == 0) continue;
    APPENDCHILDNODE(APPENDCHILDNODE(statdamage, "stat", s), "attack", int64_t{hero.stat_counterattacks[s]} - 1);
  }
}

void SAVEHERODATA(const HeroDefinition& hero, int32_t id) {
  SAVE_HERO_AS_OLD_DT0(lumpprefix + ".dt0", hero, id);
  const std::string path = heroes_reld_path();
  // The file is opened afresh instead of changing the kept document, whose cached fields would no
  // longer match its nodes.
  Doc* doc = LOADDOCUMENT(path, kLoadQuiet);
  if (!doc) {
    DEBUGINFO("heroes doc not found, create it");
    doc = CREATEDOCUMENT();
    if (!doc) return;
  }
  // The hero's path needs a root to start from, which a document just created may not have.
  if (!DOCUMENTROOT(doc)) SETROOTNODE(doc, CREATENODE(doc, "heroes"));
  SAVE_HERO_AS_RELOAD(hero, EXT::NODEBYPATH(doc, hero_path(id), true));
  SERIALIZEBIN(path, doc);
  FREEDOCUMENT(doc);
  // Dropped at once instead of leaving it to the time stamp check: within a live pass the file
  // would not be looked at again, and readers would go on getting the hero as it was before the
  // save.
  forget_heroes_document_now();
}

// The existence of the "hide" node decides, not its value. Stat 3 is looked up as
// "/stat_options/stat[3]/hide".
bool SHOULD_HIDE_HERO_STAT(const HeroDefinition& hero, int32_t stat) {
  return EXT::NODEBYPATH(hero.reld, "/stat_options/stat[" + std::to_string(stat) + "]/hide") != nullptr;
}

// Loads the whole hero for one answer. To ask about several stats, load the hero once and use the
// other overload.
bool SHOULD_HIDE_HERO_STAT(int32_t hero_id, int32_t stat) {
  HeroDefinition hero;
  LOADHERODATA(hero, hero_id);
  return SHOULD_HIDE_HERO_STAT(hero, stat);
}

XYPair GETHEROHANDPOS(int32_t id, int32_t frame) {
  HeroDefinition hero;
  LOADHERODATA(hero, id);
  // Frame 1 gives hand_b; other frames, negative ones included, give hand_a.
  return frame == 1 ? hero.hand_b : hero.hand_a;
}

// ---- The ".dt0" record ---------------------------------------------------------------------

void LOADSTATS2(int32_t fnum, int32_t* stats_at_zero, int32_t* stats_at_max) {
  // Reads from the current file position in pairs, level 0 before maximum level, the order the
  // ".dt0" record uses. Both arrays need room for kHeroStats numbers.
  if (!stats_at_zero || !stats_at_max) return;
  for (int32_t i = 0; i < kHeroStats; ++i) {
    stats_at_zero[i] = READSHORT(fnum, kCurrentPos);
    stats_at_max[i] = READSHORT(fnum, kCurrentPos);
  }
}

void SAVESTATS2(int32_t fnum, const int32_t* stats_at_zero, const int32_t* stats_at_max) {
  // The pairs have to go out in the order LOADSTATS2 reads them. With a null array nothing is
  // written and the file position stays put.
  if (!stats_at_zero || !stats_at_max) return;
  for (int32_t i = 0; i < kHeroStats; ++i) {
    WRITESHORT(fnum, kCurrentPos, stats_at_zero[i]);
    WRITESHORT(fnum, kCurrentPos, stats_at_max[i]);
  }
}

void LOAD_HERO_FROM_OLD_DT0(const std::string& path, HeroDefinition& hero, int32_t id) {
  // Blanked first, so the early returns below leave a blank hero and not the previous one.
  CLEARHERODATA(hero);
  if (id < 0 || id > gamedata_game.gen[genHighestHero]) {
    DEBUG("load_hero_from_old_dt0: out of bounds record " + std::to_string(id));
    return;
  }
  const int32_t record_size = GETBINSIZE(binDT0);
  if (record_size < 1) return;  // a damaged binsize.bin places no record
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) return;
  // The record size only places the record: with more elements than a short
  // record holds, the multipliers read on into the next record.
  const int32_t elements = element_count();
  // With 8 elements this is 602 + 32 = 634 bytes, whatever the record size says.
  Dt0Record rec(kDt0FixedBytes + 4 * elements);
  // File positions count from 1: with records of 700 bytes, hero 2 starts at 2 * 700 + 1 = 1401.
  // The product is formed in 64 bits.
  const int32_t result = FILE_GET(fnum, int64_t{id} * record_size + 1, rec.bytes.data(),
                                  static_cast<int32_t>(rec.bytes.size()), &rec.held);
  // Closed before the result is examined, so a failed read doesn't leave the file open.
  lazyclose(fnum);
  if (result != fileOK) raise_runtime_error(result, __LINE__, "heroes", __func__);
  read_dt0(rec, hero);
  // read_dt0 leaves these out because their number depends on the game. Elements past the count
  // keep the blank hero's multipliers.
  for (int32_t e = 0; e < elements; ++e) hero.elementals[e] = rec.single(e);
}

void SAVE_HERO_AS_OLD_DT0(const std::string& path, const HeroDefinition& hero, int32_t id) {
  const int32_t record_size = GETBINSIZE(binDT0);
  // The 301 fixed words have to fit whole; only the multipliers after them may be cut off.
  if (record_size < kDt0FixedBytes) {
    // The size is the game's (binsize.bin): damaged data, not an engine bug.
    report_error(errError, nullptr, 0, "save_hero_as_old_dt0: records of %d bytes can't hold hero %d", record_size,
                 id);
    return;
  }
  if (id < 0) return;
  Dt0Record rec(kDt0RecordBytes);
  write_dt0(rec, hero);
  if (!GETFIXBIT(15)) showbug("possible corruption: tried to save hero data with fixHeroElementals=0");
  const int32_t elements = element_count();
  // Elements the game doesn't use are stored as 1.0 instead of the buffer's zeros, so a later rise
  // in the element count finds 1.0 wherever the record had room.
  for (int32_t e = 0; e < kMaxElements; ++e) rec.put_single(e, e < elements ? hero.elementals[e] : 1.0f);

  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY, fnum) != 0) return;
  // The multipliers that don't fit a shorter record would land in the next one.
  const int32_t n = std::min<int32_t>(record_size, static_cast<int32_t>(rec.bytes.size()));
  // When the game's records are longer than the buffer, the tail of the record stays as the file
  // has it.
  FILE_PUT(fnum, int64_t{id} * record_size + 1, rec.bytes.data(), n);
  lazyclose(fnum);
}
