// The working copies of the enemy and formation lumps that a run reads (and
// scripts change) instead of the lumps: tmpdir + "dt1.tmp" and "for.tmp".
#pragma once

#include <string>

// Copies the game's ".dt1" and ".for" over the working copies; a lump the game
// lacks is skipped, a copy that fails is logged.
void MAKEBACKUPS();
// The working copy of lumpprefix + "." + ext ("dt1" or "for") made again from
// the lump, losing what scripts changed in it; false (logged) when the copy
// failed.
bool refresh_working_copy(const std::string& ext);
