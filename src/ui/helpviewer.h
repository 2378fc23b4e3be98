// The help viewer: context help texts from the help folder, searched as the
// user types, edited in place and saved back when the folder is writable;
// and the import and export of a text string to a ".txt" file.
#pragma once

#include <string>

// Modal; opens over the shown page and slides away when the user leaves.
void SHOW_HELP(const std::string& helpkey);
// The lines of the help file, each followed by "\n", or the no-help text. A
// key holding "/" or ".." names no file.
std::string LOAD_HELP_FILE(const std::string& helpkey);
// Writes text without its trailing spaces, CRs and LFs and with one line end;
// failures are shown.
void SAVE_HELP_FILE(const std::string& helpkey, const std::string& text);
// Asks for a ".txt" file and appends it to (or replaces) s.
void IMPORT_STRING_FROM_FILE(std::string& s);
// Asks for a file name and writes s to that ".txt" file.
void EXPORT_STRING_TO_FILE(const std::string& s);
