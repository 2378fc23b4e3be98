// Salvaging a damaged lumped archive: a byte scan for anything that looks like
// an entry header, each lump found extracted up to the next header, and the
// standard lumps of a game that weren't seen.
#pragma once

#include <string>
#include <vector>

// Extracts the lumps found in archive as destination + lower-cased name
// (destination is a folder; a trailing separator is added). What is skipped,
// and each lump found, goes to the debug log; then CHECK_EXPECTED_LUMPS.
void RECOVER_LUMPED_FILE(const std::string& archive, const std::string& destination);
// Prints "lastmap = <n>" and a "Didn't see <name>" line for each standard lump
// of a game (archinym "tarnwick") missing from found (lower-cased names) to
// standard output.
void CHECK_EXPECTED_LUMPS(const std::vector<std::string>& found);
