// "archinym.lmp", in the game folder without a prefix: line 1 the game's
// archinym (the name prefix of its lumps, used in lower case), line 2 the
// version text of the program that created the game. Lines end in CR LF.
#pragma once

#include <string>

// The archinym of the game whose lumps lie in folder, lower case: the first
// line of folder/archinym.lmp, else the name of the folder's only "*.gen"
// file (logged). With neither, or with an archinym that is no plain file name
// ("/", "\", a byte below 32, "." or ".."), a fatal error naming game_path.
std::string READARCHINYM(const std::string& folder, const std::string& game_path);
// The second line of workingdir/archinym.lmp, or "".
std::string READ_ARCHINYM_VERSION();
// Writes folder/archinym.lmp with the two lines.
void WRITE_ARCHINYM(const std::string& folder, const std::string& name, const std::string& version);
