/*
 * Brings the records of older games into the form this engine works with, looping from record 0 to
 * the last index held in gen, so those counts must be right before the fixes run. Fixes 0, 1 and
 * 11 change raw 16-bit words through RecordLump, which bounds the loop by the lump's real length.
 * The attack, enemy, item, door and NPC fixes go through the load and save routines of their data,
 * and the hero pass keeps heroes.reld in memory until its end. No fix returns a result to its
 * caller.
 */
#include "gamedata/recordfixes.h"

#include "formats/recordfile.h"
#include "formats/reload.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/doors.h"
#include "gamedata/enemy.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/maplumps.h"
#include "gamedata/npcs.h"
#include "gamedata/sanity.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// ---- Fixed-record lumps rewritten in place ---------------------------------------------

// A lump opened for reading and writing in place, never created: a missing
// lump or one that can't be opened is logged and the fix changes nothing.
// Only the records lying wholly inside the lump are visited.
class RecordLump {
 public:
  // Records are handled as 16-bit words, so an odd size or one under 2 has no whole-word layout
  // and is refused. After either refusal fnum_ is 0, which makes open() false and the destructor
  // do nothing; callers must test open() before any other use.
  RecordLump(const std::string& path, int32_t record_bytes, const char* fix) : path_(path) {
    if (record_bytes < 2 || record_bytes % 2 != 0) {
      DEBUG(std::string(fix) + ": records of " + std::to_string(record_bytes) + " bytes in " + path +
            " can't be rewritten; left as they are");
      return;
    }
    if (!REAL_ISFILE(path) || OPENFILE(path, FOR_BINARY | ACCESS_READ_WRITE, fnum_) != 0) {
      DEBUG(std::string(fix) + ": couldn't open " + path + "; left as it is");
      fnum_ = 0;
      return;
    }
    words_ = record_bytes / 2;
    const int64_t length = FILE_LOF(fnum_);
    // The division drops a cut-off final record: 100 bytes at 40 a record give 2, and the last 20
    // bytes are not visited.
    records_ = length > 0 ? length / record_bytes : 0;
  }
  ~RecordLump() {
    if (fnum_) lazyclose(fnum_);
  }
  RecordLump(const RecordLump&) = delete;
  RecordLump& operator=(const RecordLump&) = delete;

  bool open() const { return fnum_ != 0; }
  int32_t words() const { return words_; }
  // The last record to visit of 0..last: those past the lump's end are left
  // out (logged once).
  int32_t last_record(int32_t last, const char* fix) const {
    // A last index of 9 with 7 records in the lump logs "holds 7 records, not 10" and answers 6.
    // An empty lump answers -1, so a loop from 0 does not run.
    if (int64_t{last} < records_) return last;
    DEBUG(std::string(fix) + ": " + path_ + " holds " + std::to_string(records_) + " records, not " +
          std::to_string(int64_t{last} + 1) + "; the others are not written");
    return static_cast<int32_t>(records_ - 1);
  }
  void read(std::vector<int32_t>& record, int32_t n) const {
    record.assign(static_cast<size_t>(words_), 0);
    LOADRECORD(record, fnum_, words_, n, true, true);
  }
  void write(const std::vector<int32_t>& record, int32_t n) const { STORERECORD(record, fnum_, words_, n); }

 private:
  std::string path_;
  int32_t fnum_ = 0;
  int32_t words_ = 0;
  int64_t records_ = 0;
};

void set_word_bit(std::vector<int32_t>& buf, int32_t word, int32_t bit, bool value) {
  if (word < 0 || static_cast<size_t>(word) >= buf.size()) return;
  if (value) buf[word] |= 1 << bit;
  else buf[word] &= ~(1 << bit);
}
bool word_bit(const std::vector<int32_t>& buf, int32_t word, int32_t bit) {
  return word >= 0 && static_cast<size_t>(word) < buf.size() && (buf[word] >> bit & 1) != 0;
}

// Bit b of a three-word flag set (16 bits a word).
bool flag_bit(const std::array<int32_t, 3>& bits, int32_t b) { return (bits[b / 16] >> (b % 16) & 1) != 0; }

// ---- Attack words ---------------------------------------------------------------------------

constexpr int32_t kAttackTargetStat = 18;  // 0 HP, 1 MP, 14 the stun register
constexpr int32_t kStatStun = 14;  // the battle stun register
constexpr int32_t kAttackDamageMethod = 5;
constexpr int32_t kAttackExtraValue = 11;
constexpr int32_t kAttackBits1 = 20;     // bit 0: cure instead of harm
constexpr int32_t kAttackBits2 = 65;     // bit 12: only targets that can act
constexpr int32_t kOldDamageMPWord = 23, kOldDamageMPBit = 12;  // bit 60 from word 20
constexpr int32_t kElementFailWord = 121;  // three words an element
constexpr int32_t kElements = 64;

// Fix 2: attacks on the stun register that don't cure target only foes able
// to act; of damage methods 5 and 6 only those with a negative extra value.
bool fix_stun_target(std::vector<int32_t>& buf) {
  // A true answer tells attack_record_pass to save the attack; one whose bit is already set
  // answers false and isn't rewritten for this. With method 5, an extra value of -10 gets the bit
  // and 0 doesn't.
  if (buf[kAttackTargetStat] != kStatStun || word_bit(buf, kAttackBits1, 0)) return false;
  const int32_t method = buf[kAttackDamageMethod];
  if ((method == 5 || method == 6) && buf[kAttackExtraValue] >= 0) return false;
  if (word_bit(buf, kAttackBits2, 12)) return false;
  set_word_bit(buf, kAttackBits2, 12, true);
  return true;
}

// Fix 21: the old "Damage MP" bit becomes the target stat MP.
bool fix_damage_mp_bit(std::vector<int32_t>& buf) {
  if (!word_bit(buf, kOldDamageMPWord, kOldDamageMPBit)) return false;
  // The bit is cleared whatever the target stat is; only HP turns into MP, so an attack aimed at
  // another stat keeps it.
  set_word_bit(buf, kOldDamageMPWord, kOldDamageMPBit, false);
  if (buf[kAttackTargetStat] == statHP) buf[kAttackTargetStat] = statMP;
  return true;
}

// Fix 17: the element failure conditions from the old element bits.
void fix_element_fails(std::vector<int32_t>& buf) {
  // Both loops work on the same buffer: the old settings of the 64 elements are decoded before the
  // first new condition is stored, so a write can't alter what a later element is decoded from.
  std::array<AttackElementCondition, kElements> conds;
  for (int32_t e = 0; e < kElements; ++e) LOADOLDATTACKELEMENTALFAIL(conds[e], buf, e);
  for (int32_t e = 0; e < kElements; ++e) SERATTACKELEMENTCOND(conds[e], buf, kElementFailWord + 3 * e);
}

// ---- Hero, text box and item words ---------------------------------------------------------

constexpr int32_t kHandWords = 297;  // hand A x, y, hand B x, y
constexpr int32_t kHandAX = 24, kHandBX = -20;
constexpr int32_t kSayPortraitWord = 202;
constexpr int32_t kItemElementWord = 82;  // two words an element
constexpr int32_t kOldHeroElements = 8;
constexpr int32_t kNpcDefinitions = 36;
constexpr int32_t kDoorLinks = 200;

}  // namespace

void fix_attack_ammunition() {
  constexpr const char* kFix = "fix 0 (attack ammunition)";
  RecordLump lump(workingdir + SLASH + "attack.bin", GETBINSIZE(binATTACK), kFix);
  if (!lump.open()) return;
  const int32_t last = lump.last_record(gamedata_game.gen[genHighestAttack], kFix);
  std::vector<int32_t> record;
  for (int32_t i = 0; i <= last; ++i) {
    lump.read(record, i);
    for (int32_t w = 53; w <= 59 && w < lump.words(); ++w) record[w] = 0;
    lump.write(record, i);
  }
}

void fix_hero_hand_points() {
  constexpr const char* kFix = "fix 1 (hero hand points)";
  RecordLump lump(lumpprefix + ".dt0", GETBINSIZE(binDT0), kFix);
  if (!lump.open() || lump.words() < kHandWords + 4) return;
  const int32_t last = lump.last_record(gamedata_game.gen[genHighestHero], kFix);
  std::vector<int32_t> record;
  // This loop only reads: a hand point found in the last hero must still leave the first one
  // unwritten, so no write may happen before it ends.
  for (int32_t i = 0; i <= last; ++i) {
    lump.read(record, i);
    for (int32_t w = kHandWords; w < kHandWords + 4; ++w)
      if (record[w] != 0) return;  // the game already places hands
  }
  for (int32_t i = 0; i <= last; ++i) {
    lump.read(record, i);
    // Only the x words are set; both y words are known to be 0 from the loop above. The stored
    // values are non-zero, so running the fix again stops at the first hero.
    record[kHandWords] = kHandAX;
    record[kHandWords + 2] = kHandBX;
    lump.write(record, i);
  }
}

// Combines up to three fixes in one load and at most one save per attack. The stun fix looks for
// stat 14 and the MP fix only turns HP into MP, so neither affects the other's choice.
void attack_record_pass(bool stun_targets, bool damage_mp_bit, bool element_fails) {
  std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
  for (int32_t i = 0; i <= gamedata_game.gen[genHighestAttack]; ++i) {
    std::fill(buf.begin(), buf.end(), 0);
    LOADATTACKDATA(buf, i);
    bool changed = false;
    if (stun_targets) changed |= fix_stun_target(buf);
    if (damage_mp_bit) changed |= fix_damage_mp_bit(buf);
    if (element_fails) {
      fix_element_fails(buf);
      changed = true;
    }
    if (changed) SAVEATTACKDATA(buf, i);
  }
}

// No field is changed here: the fix lies in what the load routine fills in and the save routine
// writes.
void enemy_record_pass() {
  for (int32_t i = 0; i <= gamedata_game.gen[genHighestEnemy]; ++i) {
    EnemyDefinition enemy;
    LOADENEMYDATA(enemy, i, false);
    SAVEENEMYDATA(enemy, i, false);
  }
}

void fix_blank_door_links() {
  std::array<DoorLink, kDoorLinks> links;
  for (int32_t m = 0; m <= gamedata_game.gen[genHighestMap]; ++m) {
    const std::string file = MAPLUMPNAME(m, "d");
    if (!REAL_ISFILE(file)) continue;
    links.fill(DoorLink{});
    DESERDOORLINKS(file, links);
    bool seen_blank = false;
    for (DoorLink& link : links) {
      // Door and tags of 0 are also what an untagged link from door 0 looks like, so the first
      // such link is kept. If links 1 to 199 are wholly zero too, those 199 get source door -1; a
      // later one with a destination door or map is kept.
      if (link.source_door != 0 || link.tag1 != 0 || link.tag2 != 0) continue;
      if (!seen_blank) seen_blank = true;
      else if (link.dest_door == 0 && link.dest_map == 0) link.source_door = -1;
    }
    SERDOORLINKS(file, links);
  }
}

void fix_extended_npc_data() {
  std::vector<NpcDefinition> defs;
  for (int32_t m = 0; m <= gamedata_game.gen[genHighestMap]; ++m) {
    const std::string file = MAPLUMPNAME(m, "n");
    if (!REAL_ISFILE(file)) continue;
    // The size comes from one entry for the whole game, so a mismatch ends the fix for the
    // remaining maps too, with one log line.
    if (GETBINSIZE(binN) != 2 * kNpcDefFields) {
      DEBUG("fix 9 (extended NPC data): NPC definitions of " + std::to_string(GETBINSIZE(binN)) +
            " bytes can't be read; left as they are");
      return;
    }
    LOADNPCD(file, defs);
    // Lists longer than 36 keep every definition.
    if (defs.size() < static_cast<size_t>(kNpcDefinitions)) defs.resize(kNpcDefinitions);
    SAVENPCD(file, defs);
  }
}

void hero_record_pass(bool portraits, bool elemental_resists) {
  // heroes.reld is read and written once for the whole pass; each hero is
  // loaded and saved as LOADHERODATA and SAVEHERODATA do.
  const std::string reld_path = workingdir + SLASH + "heroes.reld";
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(reld_path, RELOAD::kLoadAll | RELOAD::kLoadQuiet);
  if (!doc) {
    DEBUGINFO("heroes doc not found, create it");
    doc = RELOAD::CREATEDOCUMENT();
    if (!doc) return;
  }
  if (!RELOAD::DOCUMENTROOT(doc)) RELOAD::SETROOTNODE(doc, RELOAD::CREATENODE(doc, "heroes"));
  const int32_t elements = std::clamp<int32_t>(gamedata_game.gen[genNumElements], 0, kMaxElements);
  const int32_t last = gamedata_game.gen[genHighestHero];
  // Each hero's node, the first "hero" child of its number as NODEBYPATH
  // finds it, looked up once for the pass.
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc);
  std::vector<RELOAD::Node*> nodes(static_cast<size_t>(std::max(0, last + 1)), nullptr);
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(root, "hero"); ch; ch = RELOAD::NEXTSIBLING(ch, "hero")) {
    // Of two nodes with the same number the first wins. Numbers outside 0..last would index past
    // the list, so those nodes are passed over and stay in the document.
    const int64_t id = RELOAD::GETINTEGER(ch);
    if (id >= 0 && id <= last && !nodes[id]) nodes[id] = ch;
  }
  for (int32_t i = 0; i <= last; ++i) {
    HeroDefinition hero;
    if (nodes[i]) LOAD_HERO_FROM_RELOAD(hero, nodes[i], i);
    else LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", hero, i);
    if (portraits) {
      hero.portrait_sprite = -1;
      hero.portrait_palette = -1;
    }
    if (elemental_resists) {
      // The old flags come in three groups of eight, so element 3 uses bits 3, 11 and 19, the last
      // being bit 3 of word 1. A game with 5 elements converts only 5; elements from 8 up have no
      // old flags and get 1.0.
      for (int32_t e = 0; e < std::min(kOldHeroElements, elements); ++e)
        hero.elementals[e] = static_cast<float>(BACKCOMPAT_ELEMENT_DMG(
            flag_bit(hero.bits, e), flag_bit(hero.bits, e + 8), flag_bit(hero.bits, e + 16)));
      for (int32_t e = kOldHeroElements; e < elements; ++e) hero.elementals[e] = 1.0f;
    }
    SAVE_HERO_AS_OLD_DT0(lumpprefix + ".dt0", hero, i);
    if (!nodes[i]) {
      nodes[i] = RELOAD::APPENDCHILDNODE(root, "hero");
      if (nodes[i]) RELOAD::SETCONTENT(nodes[i], int64_t{i});
    }
    SAVE_HERO_AS_RELOAD(hero, nodes[i]);
  }
  RELOAD::SERIALIZEBIN(reld_path, doc);
  RELOAD::FREEDOCUMENT(doc);
}

void fix_textbox_portraits() {
  constexpr const char* kFix = "fix 11 (text box portraits)";
  RecordLump lump(lumpprefix + ".say", GETBINSIZE(binSAY), kFix);
  if (!lump.open() || lump.words() <= kSayPortraitWord) return;
  const int32_t last = lump.last_record(gamedata_game.gen[genHighestTextbox], kFix);
  std::vector<int32_t> record;
  for (int32_t i = 0; i <= last; ++i) {
    lump.read(record, i);
    record[kSayPortraitWord] = -1;
    lump.write(record, i);
  }
}

void fix_item_elementals() {
  std::vector<int32_t> buf;
  std::array<float, kElements> resists;
  for (int32_t i = 0; i <= gamedata_game.gen[genHighestItem]; ++i) {
    LOADITEMDATA(buf, i);
    // The old values are decoded before the singles go in at words 82 to 209, since both share the
    // buffer.
    for (int32_t e = 0; e < kElements; ++e) resists[e] = LOADOLDITEMELEMENTAL(buf, e);
    for (int32_t e = 0; e < kElements; ++e) SERSINGLE(buf, kItemElementWord + 2 * e, resists[e]);
    SAVEITEMDATA(buf, i);
  }
}

void fix_non_elemental_spawning(RELOAD::Node* general_root, int32_t start_version) {
  RELOAD::Node* elementals = RELOAD::GETORCREATECHILD(general_root, "elementals");
  if (!elementals) return;
  for (int32_t e = 0; e < kElements; ++e) {
    // Children are appended without looking for existing ones, so a second run would add another
    // 64.
    RELOAD::Node* element = RELOAD::APPENDCHILDNODE(elementals, "element", int64_t{e});
    // With a start version of 14 or below, elements 8 to 15 get 1 and the other 56 get 0; from 15
    // on all 64 get 0.
    const bool non_elemental = start_version <= 14 && e >= 8 && e <= 15;
    RELOAD::APPENDCHILDNODE(element, "non_elemental", int64_t{non_elemental ? 1 : 0});
  }
}
