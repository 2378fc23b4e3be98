// Sending the game's author a saved game with the player's debug logs: the
// files gathered, default texts filled in, the recipient taken from the
// distribution info, all handed to the platform's mail service (EMAIL_FILES,
// which on this platform only logs what it would send).
#pragma once

#include <cstdint>
#include <string>

// slot: a save slot (0-based), negative for no save file; prefix: the save
// file's name prefix, which may hold no folder part (else a bug report and
// nothing is sent). The logs go along only with a save file. An empty subject
// becomes the game's display name + " feedback", an empty message a request
// to describe the problem.
void EMAIL_SAVE_TO_DEVELOPER(int32_t slot, const std::string& prefix, const std::string& subject,
                             const std::string& message);
