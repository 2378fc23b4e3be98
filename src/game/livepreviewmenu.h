// The live-preview menu: per kind of the current map's data the reload mode
// (cycled with left and right), a forced reload of each kind with a tooltip
// saying who changed it, and reloading the whole map without its saved state.
// Without the editor link only "Exit", "Reload map" and the forced reloads of
// map data are offered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LumpReloadState;
struct MenuDef;
struct MenuState;

// Item data values.
inline constexpr int32_t kLpmExit = 1, kLpmReloadMap = 2;
inline constexpr int32_t kLpmFirstMode = 10, kLpmLastMode = 17;
inline constexpr int32_t kLpmFirstForce = 100, kLpmLastForce = 106, kLpmForceScripts = 110;

// Runs the menu modally over a copy of the shown page until cancelled or
// "Exit" is chosen.
void LIVE_PREVIEW_MENU();
// Rebuilds the items and the tooltips (one per item, "" for none) from the
// reload states; the cursor stays where it is still valid.
void LPM_UPDATE(MenuDef& menu, MenuState& state, std::vector<std::string>& tooltips);
// "Reload <what>: <mode caption>" with value in its data; an empty tooltip.
void LPM_APPEND_RELOAD_MODE_ITEM(MenuDef& menu, std::vector<std::string>& tooltips, const std::string& what,
                                 const LumpReloadState& info, int32_t value);
// "Force reload of <what>" with value in its data, its tooltip saying who
// changed the data ("No changes": drawn disabled, still choosable);
// hide_dirty leaves the game's own changes out.
void LPM_APPEND_FORCE_RELOAD_ITEM(MenuDef& menu, std::vector<std::string>& tooltips, const std::string& what,
                                  const LumpReloadState& info, int32_t value, bool hide_dirty = false);
// 0 "Never", 1 "Always", 2 "If no in-game changes", -1 "Merge in-game
// changes", else "".
std::string LUMP_RELOAD_MODE_TO_STRING(int32_t mode);
