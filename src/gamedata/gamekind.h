// What makes a path a game: a lumped game file or an unlumped game folder.
// The shell's game selection and the scripts' game switching share it.
#pragma once

#include <string>

// A ".rpg" file (any case) or a folder holding "archinym.lmp".
bool IS_RPG(const std::string& path);
bool IS_RPGDIR(const std::string& path);
