// Battle formations, random-battle formation sets and enemy data from
// scripts. Formation edits and enemy writes go to the run's working copies
// (tmpdir's "for.tmp" and "dt1.tmp"), which last until play begins anew; the
// two reset commands copy from the game's own ".for".
#include "commands/commands.h"
#include "commands/partycommon.h"

#include "gamedata/binsize.h"
#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "map/encounters.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/gameglobals.h"
#include "state/plotstr.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Upper limit of the data index, even where the game's records are longer. In shorter records
// last_word_in_record() lowers it further.
constexpr int32_t kLastEnemyWord = 106;
constexpr int32_t kPictureSizeWord = 55;
constexpr int32_t kBattleWidth = 320, kBattleHeight = 200;
constexpr int32_t kLastSet = 255;

// Put together at each call, so it follows tmpdir as it stands then.
std::string enemy_copy() { return tmpdir + "dt1.tmp"; }

// The highest data index inside one enemy record of the game's size.
int32_t last_word_in_record() { return std::min(kLastEnemyWord, GETBINSIZE(binDT1) / 2 - 1); }

// Word index of enemy's record in the working copy, sign-extended; 0 for a
// word past the record or the file. The copy stays open between reads.
int32_t enemy_word(int32_t enemy, int32_t index) {
  if (index > last_word_in_record()) return 0;
  // Widened before the multiplication, so that a high enemy number times the record size can't
  // overflow 32 bits.
  const int64_t pos = static_cast<int64_t>(enemy) * GETBINSIZE(binDT1) + 2 * index;
  uint8_t b[2] = {0, 0};
  if (read_lazily_open(enemy_copy(), FOR_BINARY | ACCESS_READ, pos, b, 2) < 0) return 0;
  // The low byte comes first. The cast to 16 bits restores the sign: bytes FF FF make 65535, which
  // becomes -1.
  return static_cast<int16_t>(b[0] | (b[1] << 8));
}

// The enemy's picture edge in pixels by its size word.
int32_t picture_size(int32_t enemy) {
  // An unlisted size word gives 0, and the position arithmetic that uses the edge then shifts
  // nothing.
  switch (enemy_word(enemy, kPictureSizeWord)) {
    case 0: return 34;
    case 1: return 50;
    case 2: return 80;
    default: return 0;
  }
}

// Both ends belong to the range. These helpers return a plain answer and report no script error,
// unlike the VALID_ and BOUND_ARG checks used elsewhere here.
bool in_range(int32_t n, int32_t lo, int32_t hi) { return n >= lo && n <= hi; }
bool formation_in_range(int32_t n) { return in_range(n, 0, gamedata_game.gen[genHighestFormation]); }
bool set_in_range(int32_t n) { return in_range(n, 1, kLastSet); }
bool enemy_in_range(int32_t n) { return in_range(n, 0, gamedata_game.gen[genHighestEnemy]); }

// Returns a copy of the formation. Changes to it are lost unless the caller hands it to
// SAVEFORMATION.
BattleFormation load(int32_t formation) {
  BattleFormation form;
  LOADFORMATION(form, formation);
  return form;
}

// Does no range check of its own: the slot must have been validated, or come from a loop over
// slots.size().
FormationSlot& slot_of(BattleFormation& form, int32_t slot) { return form.slots[static_cast<size_t>(slot)]; }

// ---- Formations ----------------------------------------------------------------------

void getformationsong(int32_t cmdid) {
  if (!formation_in_range(script_game.retvals[0])) return;
  // One body for two ids: 307 returns the stored number and 189 one more, so a stored 4 reads as 4
  // or 5.
  script_game.script_return_value = load(script_game.retvals[0]).music + (cmdid == 189 ? 1 : 0);
}

void setformationsong(int32_t) {
  const int32_t formation = script_game.retvals[0], song = script_game.retvals[1];
  // A rejected song or formation gives -1 and writes nothing. After a successful change the return
  // value is left untouched.
  if (!formation_in_range(formation) || !in_range(song, -2, gamedata_game.gen[genHighestSong])) {
    script_game.script_return_value = -1;
    return;
  }
  BattleFormation form = load(formation);
  form.music = song;
  SAVEFORMATION(form, formation);
}

void addenemytoformation(int32_t) {
  const int32_t formation = script_game.retvals[0], enemy = script_game.retvals[1], x = script_game.retvals[2],
                y = script_game.retvals[3], preferred = script_game.retvals[4];
  // Set before the checks, so that each early return already reports failure.
  script_game.script_return_value = -1;
  const bool formation_ok = VALID_FORMATION(formation);
  if (!formation_ok || !enemy_in_range(enemy)) return;
  BattleFormation form = load(formation);
  int32_t slot = -1;
  // Finds the first free slot, one whose id is -1. It serves as the fallback when the preferred
  // slot can't be used.
  for (int32_t s = 0; s < static_cast<int32_t>(form.slots.size()); ++s) {
    if (slot_of(form, s).id == -1) {
      slot = s;
      break;
    }
  }
  // The preferred slot wins only if it is free. With slots 0 and 1 taken, a preference of 5 gives
  // 5, while a preference of 1 gives 2, the first free one.
  if (in_range(preferred, 0, 7) && slot_of(form, preferred).id == -1) slot = preferred;
  if (slot >= 0) {
    // The script gives the bottom centre of the picture, but the slot stores its top left corner.
    // With an edge of 50, (160, 100) is stored as (135, 50); formationslotpos adds the same
    // amounts back.
    const int32_t size = picture_size(enemy);
    FormationSlot& fs = slot_of(form, slot);
    fs.id = enemy;
    // In 64 bits: a position near the int32 limits clamps to its own side.
    fs.x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} - size / 2, -size / 2, kBattleWidth - size / 2));
    // The limits apply to the stored corner and let half the picture hang over an edge: with an
    // edge of 50, y runs from -25 to 175.
    fs.y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} - size, -size / 2, kBattleHeight - size / 2));
  }
  // With no free slot, slot is still -1: the formation is written back unchanged and -1 is
  // returned.
  SAVEFORMATION(form, formation);
  script_game.script_return_value = slot;
}

// Searches for the copy-th match, counted from 0; an enemy of -1 matches any filled slot. With ids
// 3, -1, 3, 7, enemy 3 and copy 1 give slot 2, while copy -1 gives the number of matches, 2.
void findenemyinformation(int32_t) {
  const int32_t enemy = script_game.retvals[1], copy = script_game.retvals[2];
  if (!VALID_FORMATION(script_game.retvals[0])) return;
  BattleFormation form = load(script_game.retvals[0]);
  int32_t count = 0;
  script_game.script_return_value = -1;
  for (int32_t s = 0; s < static_cast<int32_t>(form.slots.size()); ++s) {
    const int32_t id = slot_of(form, s).id;
    if (id < 0 || (enemy != -1 && id != enemy)) continue;
    if (count == copy) {
      script_game.script_return_value = s;
      return;
    }
    ++count;
  }
  // The loop can't have returned early for copy -1, because count starts at 0. By now it has seen
  // every slot and count is the full total.
  if (copy == -1) script_game.script_return_value = count;
}

void deleteenemyfromformation(int32_t) {
  const int32_t formation = script_game.retvals[0], slot = script_game.retvals[1];
  if (!VALID_FORMATION_SLOT(formation, slot)) return;
  BattleFormation form = load(formation);
  // Only the id is cleared, which is what marks a slot as free. The old position stays in the slot
  // until addenemytoformation overwrites it.
  slot_of(form, slot).id = -1;
  SAVEFORMATION(form, formation);
}

void formationslotenemy(int32_t) {
  script_game.script_return_value = -1;
  if (!VALID_FORMATION_SLOT(script_game.retvals[0], script_game.retvals[1])) return;
  BattleFormation form = load(script_game.retvals[0]);
  // An empty slot also yields -1, the same result as an invalid formation or slot.
  script_game.script_return_value = slot_of(form, script_game.retvals[1]).id;
}

// 312 the x, 313 the y of the slot's enemy's bottom centre.
void formationslotpos(int32_t cmdid) {
  if (!VALID_FORMATION_SLOT(script_game.retvals[0], script_game.retvals[1])) return;
  BattleFormation form = load(script_game.retvals[0]);
  const FormationSlot& fs = slot_of(form, script_game.retvals[1]);
  const bool want_x = cmdid == 312;
  int32_t v = want_x ? fs.x : fs.y;
  // An empty slot has no picture to measure, so its stored position is returned as it is. For a
  // filled one the corner is moved to the bottom centre: half the edge in x, the whole edge in y.
  if (fs.id >= 0) {
    const int32_t size = picture_size(fs.id);
    v += want_x ? size / 2 : size;
  }
  script_game.script_return_value = v;
}

void setformationbackground(int32_t) {
  const int32_t formation = script_game.retvals[0], background = script_game.retvals[1];
  const bool formation_ok = VALID_FORMATION(formation);
  if (!formation_ok || !in_range(background, 0, gamedata_game.gen[genNumBackdrops] - 1)) return;
  BattleFormation form = load(formation);
  form.background = background;
  // An unknown background cancels the command, but frames and ticks are pulled into range instead:
  // 0 frames become 1, and 2000 ticks become 1000.
  form.background_frames = std::clamp(script_game.retvals[2], 1, 50);
  form.background_ticks = std::clamp(script_game.retvals[3], 0, 1000);
  SAVEFORMATION(form, formation);
}

void getformationbackground(int32_t) {
  if (VALID_FORMATION(script_game.retvals[0]))
    script_game.script_return_value = load(script_game.retvals[0]).background;
}

void lastformation(int32_t) { script_game.script_return_value = state_game.last_formation; }

std::string game_formations() { return lumpprefix + ".for"; }

void resetformation(int32_t) {
  const int32_t formation = script_game.retvals[0];
  if (!VALID_FORMATION(formation)) return;
  BattleFormation form;
  // The three-argument load names the file to read, here the game's own formations. The save below
  // names none and goes to the working copy, so the game's data stays as it was.
  LOADFORMATION(form, game_formations(), formation);
  SAVEFORMATION(form, formation);
}

void resetformationslot(int32_t) {
  const int32_t formation = script_game.retvals[0], slot = script_game.retvals[1];
  if (!VALID_FORMATION_SLOT(formation, slot)) return;
  BattleFormation original;
  LOADFORMATION(original, game_formations(), formation);
  BattleFormation form = load(formation);
  // Only this slot is taken from the original. The other slots, the music and the background keep
  // whatever the run has changed.
  slot_of(form, slot) = slot_of(original, slot);
  SAVEFORMATION(form, formation);
}

// ---- Formation sets ------------------------------------------------------------------

void randomformation(int32_t) {
  if (set_in_range(script_game.retvals[0])) script_game.script_return_value = RANDOM_FORMATION(script_game.retvals[0]);
}

void formationsetfrequency(int32_t) {
  if (!set_in_range(script_game.retvals[0])) return;
  FormationSet set;
  LOADFORMATIONSET(set, script_game.retvals[0]);
  script_game.script_return_value = set.frequency;
}

void formationprobability(int32_t) {
  if (!set_in_range(script_game.retvals[0])) return;
  FormationSet set;
  LOADFORMATIONSET(set, script_game.retvals[0]);
  const auto& f = set.formations;
  // Negative entries are empty and don't count towards the total, so the result is a share of the
  // filled entries: 2 matches among 5 filled give 40.
  const auto filled = std::count_if(f.begin(), f.end(), [](int32_t v) { return v >= 0; });
  const auto matches = std::count(f.begin(), f.end(), script_game.retvals[1]);
  // Leaves before the division by zero that an empty set would cause, with the return value
  // untouched.
  if (filled == 0) return;
  // In the default rounding mode halves go to the even neighbour: 1 match among 8 filled entries
  // is 12.5 and gives 12.
  script_game.script_return_value = static_cast<int32_t>(std::nearbyint(static_cast<double>(matches) * 100.0 / filled));
}

// ---- Enemy data ------------------------------------------------------------------------

// The enemy (level 4) and the data index (level 5) are both checked; the
// index must also lie inside one record of the game's size, so a short record
// never reaches the next enemy's words.
bool enemy_data_args(int32_t enemy, int32_t index) {
  // Both checks run before their results are combined. Joined directly with &&, a bad enemy would
  // keep a bad index from being checked at all.
  const bool enemy_ok = BOUND_ARG(enemy, 0, gamedata_game.gen[genHighestEnemy], "enemy ID", nullptr, 4);
  const bool index_ok = BOUND_ARG(index, 0, last_word_in_record(), "data index", nullptr, 5);
  return enemy_ok && index_ok;
}

void readenemydata(int32_t) {
  if (enemy_data_args(script_game.retvals[0], script_game.retvals[1]))
    script_game.script_return_value = enemy_word(script_game.retvals[0], script_game.retvals[1]);
}

void writeenemydata(int32_t) {
  const int32_t enemy = script_game.retvals[0], index = script_game.retvals[1];
  if (!enemy_data_args(enemy, index)) return;
  // The result is ignored on purpose: a value out of range goes through the check but doesn't stop
  // the write. It is clamped instead, so 40000 is stored as 32767.
  BOUND_ARG(script_game.retvals[2], -32768, 32767, "value", nullptr, 4);
  const int32_t value = std::clamp(script_game.retvals[2], -32768, 32767);
  const int64_t pos = static_cast<int64_t>(enemy) * GETBINSIZE(binDT1) + 2 * index;
  // The same offset that enemy_word computes, plus one, as WRITESHORT counts positions from 1.
  WRITESHORT(enemy_copy(), pos + 1, value);
}

void enemyelementaldamage(int32_t) {
  const int32_t enemy = script_game.retvals[0], element = script_game.retvals[1];
  if (!BOUND_ARG(enemy, 0, gamedata_game.gen[genHighestEnemy], "enemy id", nullptr, 5)) return;
  if (!BOUND_ARG(element, 0, gamedata_game.gen[genNumElements] - 1, "element number", nullptr, 4)) return;
  EnemyDefinition def;
  LOADENEMYDATA(def, enemy, true);
  const int32_t percent = percent_from_factor(def.elemental_damage[static_cast<size_t>(element)]);
  // INT32_MIN is singled out and becomes 0, so that scripts don't receive it as a percentage.
  script_game.script_return_value = percent == INT32_MIN ? 0 : percent;
}

void getenemyname(int32_t) {
  const int32_t enemy = script_game.retvals[0], reg = script_game.retvals[1];
  // The string is checked first because it is written in either case: a bad enemy ID clears it, so
  // no earlier text is left to pass for a name.
  if (!VALID_PLOTSTR(reg)) return;
  state_play.plotstr[static_cast<size_t>(reg)].str =
      BOUND_ARG(enemy, 0, gamedata_game.gen[genHighestEnemy], "enemy ID", nullptr, 4) ? READENEMYNAME(enemy) : "";
}

void setenemyname(int32_t) {
  const int32_t enemy = script_game.retvals[0], reg = script_game.retvals[1];
  // Either failed check returns before the write, so the stored name stays as it was.
  if (!BOUND_ARG(enemy, 0, gamedata_game.gen[genHighestEnemy], "enemy ID", nullptr, 4)) return;
  if (!VALID_PLOTSTR(reg)) return;
  WRITEENEMYNAME(enemy, state_play.plotstr[static_cast<size_t>(reg)].str);
}

}  // namespace

void install_formation_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  // Ids 307 and 189 share a body, as do 312 and 313. Those bodies tell their commands apart by the
  // id they receive, so a changed id here must be changed there too.
  static constexpr Row kRows[] = {
      {307, &getformationsong},      {189, &getformationsong},      {190, &setformationsong},
      {308, &addenemytoformation},   {309, &findenemyinformation},  {310, &deleteenemyfromformation},
      {311, &formationslotenemy},    {312, &formationslotpos},      {313, &formationslotpos},
      {314, &setformationbackground}, {315, &getformationbackground}, {316, &lastformation},
      {653, &resetformation},        {654, &resetformationslot},    {317, &randomformation},
      {318, &formationsetfrequency}, {319, &formationprobability},  {230, &readenemydata},
      {231, &writeenemydata},        {543, &enemyelementaldamage},  {712, &getenemyname},
      {713, &setenemyname},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
