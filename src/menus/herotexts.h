// Text insert codes of the hero status screens: ${HERONAME}, ${LEV}, ${HPCUR},
// ${LMP1} and the rest for the whole screen, ${LABEL}, ${CUR}, ${MAX} and
// ${BASE} for one stat plank. Codes are matched in upper case (the "LMP"
// prefix with case); a code nobody knows stays as written.
#pragma once

#include "gamedata/heroes.h"

#include <array>
#include <cstdint>
#include <string>

// The text code of stat 0..11 ("HP" .. "HITX"); another number logs
// "StatCodeName: invalid stat number N" and gives "???".
std::string STATCODENAME(int32_t stat);

// What the screen's codes read of the hero's definition, taken once for all
// the codes of a refresh.
struct HeroCodeContext {
  explicit HeroCodeContext(const HeroDefinition& def);
  std::array<bool, kHeroStats> hidden{};  // SHOULD_HIDE_HERO_STAT of each stat
};

// Codes of the status screen. arg0 points to the party slot; arg1, when not
// null, is a HeroCodeContext of that hero's definition; without it each code
// loads the definition itself. A slot outside 0..40 or without a hero
// replaces nothing.
void EXPANDTEXTHEROSLOT(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);
// Codes of one stat plank. arg0 points to the party slot, arg1 to the stat; a
// slot outside 0..40 or without a hero, or a stat outside 0..11, replaces nothing.
void EXPANDTEXTHEROSLOTSTAT(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);
