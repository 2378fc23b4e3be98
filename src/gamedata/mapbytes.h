// Byte helpers shared by the map lumps of 16-bit little-endian words (doors,
// door links, NPC definitions and placements): whole lumps in and out.
#pragma once

#include <cstdint>
#include <string>

// The whole file; false (nothing shown) when it isn't readable.
bool read_lump_bytes(const std::string& path, std::string& bytes);
// The signed 16-bit word at byte offset; 0 for bytes past the end.
int32_t lump_word(const std::string& bytes, size_t offset);
// Appends the low 16 bits of value.
void append_word(std::string& bytes, int32_t value);
// Writes bytes to path through path + ".tmp" and a rename; on failure the old
// file stays and "Couldn't save " + path is shown. True when saved.
bool save_lump_bytes(const std::string& path, const std::string& bytes);
