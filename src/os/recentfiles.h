// The list of recently opened files that crash reports name: every open of
// the file layer, the image, music and sound loaders notes its path here.
#pragma once

#include <cstdint>

// Notes an open of path now; the list keeps the 6 most recent distinct paths.
void LOG_OPENFILE(const char* path);
// Entry index 0..5: its path (the pointer stays valid; the text changes when
// the entry is replaced) and its open time in seconds since program start.
// False for an unused entry, another index, or while the list is being changed.
bool READ_RECENT_FILES_LIST(int32_t index, const char** path, double* time);
// Empties the list (for tests that share one process).
void reset_recent_files();
