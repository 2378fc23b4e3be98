// String-list files (one escaped entry per line, LF-ended) and the look-up of
// translated texts by code. The player never makes or fills the translation
// table, so every look-up finds nothing and TRANSLATE returns its text.
#pragma once

#include "util/hashtable.h"

#include <string>
#include <string_view>
#include <vector>

// list becomes the file's lines with their backslash codes decoded; a missing
// or empty file gives one empty string.
void LOAD_STRING_LIST(std::vector<std::string>& list, const std::string& filename);
// Every entry escaped and followed by LF; an empty list writes an empty file.
// Written to filename + ".tmp" and renamed over filename.
void SAVE_STRING_LIST(const std::vector<std::string>& list, const std::string& filename);

struct TranslationString {
  std::string text;  // the translated text
};
// translations (in the folder's records): code -> TranslationString*, owned;
// not constructed (no buckets) in the player.

// The record under code, or null: also for an unmade table and an empty text.
const TranslationString* GET_TRANSLATION(std::string_view code);
// The translated text for code, or text.
std::string TRANSLATE(std::string_view text, std::string_view code);
// Frees a record (null is ignored); the table's value destructor.
void TRANSLATIONSTRING_DELETE(void* record);

#include "gamedata/gamedatarecords.h"
