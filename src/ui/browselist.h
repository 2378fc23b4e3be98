// The file browser's listing: drives, root and path pieces, subfolders and the
// files of the browse kind, each file checked for the kind (regular files
// only, opened without blocking), sorted and with the cursor placed.
#pragma once

#include "ui/browse.h"

#include <cstdint>
#include <string>
#include <vector>

struct ImageInfo;

// The lists start with and grow by this many entries.
inline constexpr int32_t kBrowseListChunk = 256;

// Rebuilds the list for br's folder and kind and places the cursor; a root
// that can't be read sets alert "Disk not readable" and empties nowdir.
void BUILD_LISTING(std::vector<BrowseMenuEntry>& tree, BrowseMenuState& br);
// last + 1, the list grown by 256 blank entries when last reaches its end.
void APPEND_TREE_RECORD(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree);
// filetype FT_FILE or FT_DIRECTORY.
void BROWSE_ADD_FILES(const std::string& mask, int32_t filetype, BrowseMenuState& br,
                      std::vector<BrowseMenuEntry>& tree);
bool BROWSE_CHECK_IMAGE(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree, ImageInfo& info);
bool BROWSE_GET_RELOAD_INFO(const std::string& filepath, std::string& about);
bool CHECK_IS_SCRIPTS_FILE(const std::string& filepath);
// formats: MusicFormat bits (511 all, 280 WAV, MP3 and OGG).
bool LEGAL_AUDIO_FILE(const std::string& filepath, int32_t formats);
void DRAW_BROWSE_METER(BrowseMenuState& br);

// The entries start..last sorted as the listing sorts them: an exchange sort
// by caption (numeric runs by value, case ignored), then by kind keeping the
// caption order within a kind.
void sort_browse_entries(std::vector<BrowseMenuEntry>& tree, int32_t start, int32_t last);

// The title and description of a game (a ".rpg" archive or ".rpgdir" folder)
// from its "browse.txt", read straight from the lump (at most its first two
// 40-byte records). False, with both "", when the game has no readable one.
bool read_game_browse_records(const std::string& game, std::string& name, std::string& about);
// Up to n bytes from the start of a regular file, opened without blocking;
// false when it isn't one or can't be opened or read.
bool read_file_head(const std::string& path, size_t n, std::string& bytes);
// A regular file (links followed) is at path.
bool is_regular_file(const std::string& path);
