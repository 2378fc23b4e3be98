// Text insert codes of the hero status screens: ${HERONAME}, ${LEV}, ${HPCUR},
// ${LMP1} and the rest for the whole screen, ${LABEL}, ${CUR}, ${MAX} and
// ${BASE} for one stat plank. Codes are matched in upper case (the "LMP"
// prefix with case); a code nobody knows stays as written.
#pragma once

#include <cstdint>
#include <string>

struct HeroDefinition;

// The text code of stat 0..11 ("HP" .. "HITX"); another number logs
// "StatCodeName: invalid stat number N" and gives "???".
std::string STATCODENAME(int32_t stat);

// Codes of the status screen. arg0 points to the party slot; arg1, when not
// null, is that hero's definition, already loaded (a refresh loads it once
// for all its codes); without it each code loads the definition itself. A slot
// outside 0..40 or without a hero replaces nothing.
void EXPANDTEXTHEROSLOT(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);
// Codes of one stat plank. arg0 points to the party slot, arg1 to the stat; a
// slot outside 0..40 or without a hero, or a stat outside 0..11, replaces nothing.
void EXPANDTEXTHEROSLOTSTAT(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);
