// Battle formations (".for", 40 words a formation, and its altered copy
// "for.tmp" in tmpdir that scripts change) and the random-battle formation
// sets (".efs", 25 words a set; set n is record n - 1).
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct FormationSlot {
  int32_t id = -1;  // enemy, -1 empty; stored + 1 at word 4s
  int32_t x = 0;    // pixels, word 4s + 1
  int32_t y = 0;    // word 4s + 2

  bool operator==(const FormationSlot&) const = default;
};

struct BattleFormation {
  std::array<FormationSlot, 8> slots{};
  int32_t music;                  // song, -1 silence; stored + 1 at word 33
  int32_t background = 0;         // backdrop, word 32
  int32_t background_frames = 1;  // 1..gen(genNumBackdrops); stored - 1 at word 34
  int32_t background_ticks = 0;   // ticks a frame, word 35
  int32_t victory_tag = 0;        // word 36
  int32_t death_action = 0;       // word 37: 0 a defeat is game over
  int32_t hero_form = 0;          // word 38

  // Music is the game's default battle music, gen(genBattleMusic) - 1.
  BattleFormation();
  bool operator==(const BattleFormation&) const = default;
};

// An unreadable record (missing file, index past the end) is logged
// "LoadFormation: invalid index <index>" and gives a cleared formation.
void LOADFORMATION(BattleFormation& form, const std::string& file, int32_t index);
// From tmpdir + "for.tmp".
void LOADFORMATION(BattleFormation& form, int32_t index);
void SAVEFORMATION(const BattleFormation& form, const std::string& file, int32_t index);
void SAVEFORMATION(const BattleFormation& form, int32_t index);
// Back to a constructed formation.
void CLEARFORMATION(BattleFormation& form);

struct FormationSet {
  int32_t frequency = 0;  // word 0: how much each step lowers the countdown
  int32_t tag = 0;        // word 21: the tag check that makes the set active
  std::array<int32_t, 20> formations{};  // words 1-20 stored + 1; -1 none

  bool operator==(const FormationSet&) const = default;
};

// Set 1..255 of lumpprefix + ".efs"; a missing set reads as frequency 0, tag 0
// and no formations. Another number is shown as a bug and the record is left
// as it was.
void LOADFORMATIONSET(FormationSet& set, int32_t number);
void SAVEFORMATIONSET(const FormationSet& set, int32_t number);
