// Small pieces of game data: the game's title and one-line description in
// "browse.txt" (two 20-word records, each a packed record string of at most
// 38 characters), floats stored as two words of a record, and XYPair nodes.
#pragma once

#include "util/util.h"

#include <cstdint>
#include <span>
#include <string>

namespace RELOAD {
struct Node;
}

inline constexpr int32_t kBrowseRecordWords = 20;
inline constexpr int32_t kBrowseTextMax = 38;

// Record 0 (name) or 1 (about line) of file, or of workingdir/browse.txt when
// file is ""; "" when missing.
std::string LOAD_BROWSE_RECORD(const std::string& file, int32_t record);
std::string LOAD_GAMENAME(const std::string& file);
std::string LOAD_ABOUTLINE(const std::string& file);
// Writes text (cut to 38 characters) as record `record` of file, or of
// workingdir/browse.txt when file is "".
void STORE_BROWSE_RECORD(const std::string& file, int32_t record, const std::string& text);
// Writes both records of file.
void SAVE_BROWSE_RECORDS(const std::string& file, const std::string& name, const std::string& about);

// The single-precision float with buf[index] as its low 16 bits and
// buf[index + 1] as its high 16 bits; words past the buffer read as 0.
float DESERSINGLE(std::span<const int32_t> buf, int32_t index);

// The child `name` of parent (made when missing) with integer children "x" and
// "y" holding the pair.
RELOAD::Node* WRITEXYPAIRNODE(RELOAD::Node* parent, const char* name, XYPair pair);
