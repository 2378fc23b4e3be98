/*
 * Converts battle formations and formation sets between their structs and fixed-length word
 * records. Ids and songs are stored plus one, so a zero word reads back as -1, none; each load and
 * save pair has to keep the same word numbers and offsets. Both kinds of save start from a zeroed
 * buffer, so words without a field, such as 4s + 3, are written as 0.
 */
#include "gamedata/formation.h"

#include "formats/recordfile.h"
#include "gamedata/gen.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "util/report.h"

#include <algorithm>

namespace {

constexpr int32_t kFormationWords = 40;
constexpr int32_t kSetWords = 25;

std::string altered_file() { return tmpdir + "for.tmp"; }
std::string sets_file() { return lumpprefix + ".efs"; }

// Sets count from 1 but records from 0, so number 0 would become record -1; callers return before
// touching the file.
bool valid_set(int32_t number, const char* caller) {
  if (number >= 1 && number <= 255) return true;
  debugc(errShowBug, std::string(caller) + ": invalid formation set " + std::to_string(number));
  return false;
}

}  // namespace

// Reads gen at construction: with gen still all 0 this gives -1, silence.
BattleFormation::BattleFormation() : music(gamedata_game.gen[genBattleMusic] - 1) {}

void CLEARFORMATION(BattleFormation& form) { form = BattleFormation(); }

void LOADFORMATION(BattleFormation& form, const std::string& file, int32_t index) {
  std::array<int32_t, kFormationWords> buf{};
  // A negative index is caught here and never reaches LOADRECORD.
  if (index < 0 || !LOADRECORD(buf, file, kFormationWords, index, true, false)) {
    DEBUG("LoadFormation: invalid index " + std::to_string(index));
    CLEARFORMATION(form);
    return;
  }
  for (int32_t s = 0; s < 8; ++s) form.slots[s] = {buf[4 * s] - 1, buf[4 * s + 1], buf[4 * s + 2]};
  form.background = buf[32];
  form.music = buf[33] - 1;
  // The upper bound first: with no backdrops the lower one wins.
  form.background_frames = std::max(std::min(buf[34] + 1, gamedata_game.gen[genNumBackdrops]), 1);
  form.background_ticks = buf[35];
  form.victory_tag = buf[36];
  form.death_action = buf[37];
  form.hero_form = buf[38];
}

void LOADFORMATION(BattleFormation& form, int32_t index) { LOADFORMATION(form, altered_file(), index); }

void SAVEFORMATION(const BattleFormation& form, const std::string& file, int32_t index) {
  std::array<int32_t, kFormationWords> buf{};
  for (int32_t s = 0; s < 8; ++s) {
    buf[4 * s] = form.slots[s].id + 1;
    buf[4 * s + 1] = form.slots[s].x;
    buf[4 * s + 2] = form.slots[s].y;
  }
  buf[32] = form.background;
  buf[33] = form.music + 1;
  // One frame is stored as 0. The load clamps, so a word of 4 with 3 backdrops loads as 3 frames
  // and is saved back as 2.
  buf[34] = form.background_frames - 1;
  buf[35] = form.background_ticks;
  buf[36] = form.victory_tag;
  buf[37] = form.death_action;
  buf[38] = form.hero_form;
  STORERECORD(buf, file, kFormationWords, index);
}

void SAVEFORMATION(const BattleFormation& form, int32_t index) { SAVEFORMATION(form, altered_file(), index); }

void LOADFORMATIONSET(FormationSet& set, int32_t number) {
  if (!valid_set(number, "LOADFORMATIONSET")) return;
  std::array<int32_t, kSetWords> buf{};
  // The result isn't checked: a missing set leaves zeros, which become -1 formations below.
  LOADRECORD(buf, sets_file(), kSetWords, number - 1, false, false);
  set.frequency = buf[0];
  for (int32_t i = 0; i < 20; ++i) set.formations[i] = buf[i + 1] - 1;
  set.tag = buf[21];
}

void SAVEFORMATIONSET(const FormationSet& set, int32_t number) {
  if (!valid_set(number, "SAVEFORMATIONSET")) return;
  std::array<int32_t, kSetWords> buf{};
  buf[0] = set.frequency;
  for (int32_t i = 0; i < 20; ++i) buf[i + 1] = set.formations[i] + 1;
  buf[21] = set.tag;
  STORERECORD(buf, sets_file(), kSetWords, number - 1);
}
