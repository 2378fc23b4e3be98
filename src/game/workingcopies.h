// The working copies of the enemy and formation lumps that a run reads (and
// scripts change) instead of the lumps: tmpdir + "dt1.tmp" and "for.tmp".
#pragma once

// Copies the game's ".dt1" and ".for" over the working copies; a lump the game
// lacks is skipped, a copy that fails is logged.
void MAKEBACKUPS();
