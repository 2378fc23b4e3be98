// Command names for messages, the debugger and the trigger log: the game's
// commands.bin (unpacked into tmpdir), then the names built into the player,
// then "cmd" + id. Recent answers are cached until game_data_cache_key changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Built-in names of ids 0..437; "" where only commands.bin names the id.
inline constexpr int32_t kBuiltinCommandNames = 438;
extern const std::array<const char*, kBuiltinCommandNames> builtin_commandnames;

// The command's name ("" only when commands.bin gives an empty name).
std::string COMMANDNAME(int32_t id);

// Longest name read from commands.bin.
inline constexpr int32_t kMaxCommandNameLength = 50;
// Names cached at once.
inline constexpr int32_t kCommandNameCacheSize = 32;
