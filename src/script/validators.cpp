/*
 * Checks the numbers that scripts pass to commands and reports the bad ones. Plain ranges go
 * through the local bound helper to BOUND_ARG, while map layers and tile positions are compared
 * here and build their own SCRIPTERR text. Limits are either the constants below or values taken
 * from the loaded game and current map during the call, so the same number can pass on one map and
 * fail on another.
 */
#include "script/validators.h"

#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/texthelpers.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/plotstr.h"

#include <string>

namespace {

constexpr int32_t kLowestUiColor = -54;  // UI colour constants -1..-54
// These constants are the last accepted values, not counts: 7 here means eight slots, 0 to 7.
constexpr int32_t kLastFormationSlot = 7;
constexpr int32_t kLastCaterpillarRank = 3;
constexpr int32_t kLastPartySlot = 40;
constexpr int32_t kLastJoystick = 15;
constexpr int32_t kLastSaveSlot = 1000;
constexpr int32_t kLastStat = 11;
constexpr int32_t kLastZone = 10000;

bool bound(int32_t n, int32_t lo, int32_t hi, const char* name, int32_t errlvl) {
  return BOUND_ARG(n, lo, hi, name, nullptr, errlvl);
}

}  // namespace

bool VALID_BOX_STYLE(int32_t n) { return bound(n, 0, kLastBoxStyle, "box style ID", 5); }
bool VALID_COLOR(int32_t n) { return bound(n, kLowestUiColor, 255, "color index (0-255) or UI color constant", 5); }
// The gen entry holds the highest ID and not a count, so it serves as the upper limit without
// subtracting one.
bool VALID_FORMATION(int32_t n) { return bound(n, 0, gamedata_game.gen[genHighestFormation], "formation ID", 4); }

bool VALID_FORMATION_SLOT(int32_t formation, int32_t slot) {
  // At most one error is reported per call: formation -1 with slot 9 complains about the formation
  // only.
  return VALID_FORMATION(formation) && bound(slot, 0, kLastFormationSlot, "formation slot", 4);
}

bool VALID_HERO_CATERPILLAR_RANK(int32_t n) {
  return bound(n, 0, kLastCaterpillarRank, "hero caterpillar party rank", 4);
}
// Only the lower end is up to the caller: a minimum of -1 lets -1 through as well.
bool VALID_HERO_PARTY(int32_t n, int32_t minimum) { return bound(n, minimum, kLastPartySlot, "hero party slot", 4); }
bool VALID_ITEM(int32_t n) { return bound(n, 0, gamedata_game.gen[genHighestItem], "item ID", 4); }
bool VALID_ITEM_SLOT(int32_t n) { return bound(n, 0, LAST_INV_SLOT(), "item slot", 4); }
bool VALID_JOYSTICK(int32_t n) { return bound(n, 0, kLastJoystick, "joystick", 5); }
bool VALID_MAP(int32_t n) { return bound(n, 0, gamedata_game.gen[genHighestMap], "map number", 5); }
bool VALID_PLOTSTR(int32_t n, int32_t errlvl) {
  // 100 strings give 99 as the last ID; an empty list gives -1, which leaves no ID that fits.
  return bound(n, 0, static_cast<int32_t>(state_play.plotstr.size()) - 1, "string ID", errlvl);
}
// Save slots, like zones, count from 1, so 0 is refused.
bool VALID_SAVE_SLOT(int32_t n) { return bound(n, 1, kLastSaveSlot, "save slot", 5); }
bool VALID_STAT(int32_t n) { return bound(n, 0, kLastStat, "stat ID", 5); }
bool VALID_ZONE(int32_t n) { return bound(n, 1, kLastZone, "zone ID", 5); }

bool VALID_MAP_LAYER(int32_t layer, int32_t errlvl) {
  // Three layers give a last index of 2. Without layers it is -1, and every number is refused.
  const auto last = static_cast<int32_t>(state_game.maplayers.size()) - 1;
  if (layer >= 0 && layer <= last) return true;
  SCRIPTERR(CURRENT_COMMAND_NAME() + ": invalid map layer " + std::to_string(layer) + " -- last map layer is " +
                std::to_string(last),
            errlvl);
  return false;
}

bool VALID_TILE_POS(int32_t x, int32_t y) {
  // The size itself is already outside: on a map 64 tiles wide, x 63 passes and x 64 is reported.
  if (x >= 0 && x < state_game.mapsize.x && y >= 0 && y < state_game.mapsize.y) return true;
  SCRIPTERR(CURRENT_COMMAND_NAME() + ": invalid map position " + std::to_string(x) + "," + std::to_string(y) +
                " -- map is " + std::to_string(state_game.mapsize.x) + "*" + std::to_string(state_game.mapsize.y) + " tiles",
            5);
  return false;
}

// Tests the number alone, not whether gmap is long enough to hold that index.
bool ALLOW_GMAP_IDX(int32_t i) { return (i >= 0 && i <= 19) || i == 32 || i == 33 || i == 378; }

void UNRESIZABLE_ERROR(Slice* sl, int32_t handle, const std::string& reason, int32_t errlvl) {
  // The reason is joined on directly, so it must bring its own leading space or punctuation; an
  // empty one ends the message after "resized".
  SCRIPTERR(CURRENT_COMMAND_NAME() + ": " + SLICETYPENAME(sl) + " slice handle " + std::to_string(handle) +
                " cannot be resized" + reason,
            errlvl);
}
