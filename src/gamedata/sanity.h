// Checks of a game's data before play: sizes, fixes, elements and scripts
// newer than this engine; the once-per-game warning about them; the map
// count; and the upgrade's command-line options.
#pragma once

#include <cstdint>
#include <string>

// full_upgrade and time_upgrade (in the folder's records, reached through
// gamedata/gen.h) are set by the options "full-upgrade" and "time-upgrade";
// never cleared.

// This engine's limits on compiled scripts.
inline constexpr int32_t kSupportedWrpFormat = 1;
inline constexpr int32_t kSupportedWrzFormat = 3;
inline constexpr int32_t kMaxScriptFunction = 724;
inline constexpr int32_t kMaxElements = 64;

// Warns (log and FUTURE_RPG_WARNING) about data a newer engine wrote; cuts
// gen(89) to 64 elements; shows a missing binsize.bin of a version-6 game.
void RPG_SANITY_CHECKS();
// The full-screen "Unsupported RPG File" warning, once per source_game.
void FUTURE_RPG_WARNING();
// Sets gen(0) to the last map before the first without any lump; missing
// lumps of counted maps are shown; no map at all is fatal.
void CHECK_MAP_COUNT();
// "full-upgrade" and "time-upgrade" (exact case): set the flag, answer 1.
int32_t COMMON_SETOPTION(const std::string& option, const std::string& value);

struct SanityHooks {
  // Test seam: shows the warning text (with colour markup) on page 0, fades
  // in and waits for a key. The default is that screen.
  void (*show_future_warning)(const std::string& text);
  // Up-call: a warning pop-up (POP_WARNING), installed by the dialogs. The
  // default only logs.
  void (*POP_WARNING)(const std::string& text);
};
extern SanityHooks sanity_hooks;
extern const SanityHooks default_sanity_hooks;
void reset_sanity_hooks();
