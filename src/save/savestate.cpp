// The save document's "state" section: the current map, the caterpillar
// relative to the map's save offset, the camera, money, play time, the text
// box backdrop and the caps that play changed.
#include <algorithm>
#include <array>
#include <string>

#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "state/camera.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

constexpr const char* kProc = "gamestate_state_from_reload";
constexpr int32_t kStatCaps = 12;
constexpr int32_t kStatCapBase = 65;  // gen(65 + k): the cap of stat k, 0 none

XYPair pixel_offset(int32_t map) {
  const XYPair tiles = map_save_offset(map);
  return {tiles.x * 20, tiles.y * 20};
}

struct StateRecord {
  int32_t index = 0;                                       // caterpillar rank or stat number
  XYPair offset{};                                         // the current map's save offset in pixels
  const std::array<int32_t, kGenSize>* shipped = nullptr;  // the game's own gen (writing)
};
using S = StateRecord;

int32_t narrow(int64_t v) { return static_cast<int32_t>(v); }
template <int32_t I>
int64_t gen_get(const S&) { return gamedata_game.gen[I]; }
template <int32_t I>
void gen_set(S&, int64_t v) { gamedata_game.gen[I] = narrow(v); }
template <int32_t I>
bool gen_changed(const S& r) { return gamedata_game.gen[I] != (*r.shipped)[I]; }

// The smaller of the saved value as read (64 bits) and the maximum level, so a
// value past 32 bits is cut to the maximum rather than to its low bits.
void set_level_cap(S&, int64_t v) {
  gamedata_game.gen[genLevelCap] = narrow(std::min(v, int64_t{gamedata_game.gen[genMaxLevel]}));
}

// Hero positions are kept relative to the map's save offset.
constexpr Field<S> kHeroFields[] = {
    {.id = svX, .kind = fkInt, .get = [](const S& r) -> int64_t { return HEROX(r.index) - r.offset.x; },
     .set = [](S& r, int64_t v) { HEROX(r.index) = narrow(v) + r.offset.x; }},
    {.id = svY, .kind = fkInt, .get = [](const S& r) -> int64_t { return HEROY(r.index) - r.offset.y; },
     .set = [](S& r, int64_t v) { HEROY(r.index) = narrow(v) + r.offset.y; }},
    {.id = svD, .kind = fkInt, .get = [](const S& r) -> int64_t { return HERODIR(r.index); },
     .set = [](S& r, int64_t v) { HERODIR(r.index) = narrow(v); }},
};
constexpr FieldTable<S> kHeroTable{kHeroFields, kProc, "n:/"};

constexpr Field<S> kCameraFields[] = {
    {.id = svX, .kind = fkInt, .get = [](const S&) -> int64_t { return state_play.camera.x; },
     .set = [](S&, int64_t v) { state_play.camera.x = narrow(v); }},
    {.id = svY, .kind = fkInt, .get = [](const S&) -> int64_t { return state_play.camera.y; },
     .set = [](S&, int64_t v) { state_play.camera.y = narrow(v); }},
    {.id = svMode, .kind = fkInt, .get = gen_get<genCameraMode>, .set = gen_set<genCameraMode>},
    {.id = svArg1, .kind = fkInt, .get = gen_get<genCameraMode + 1>, .set = gen_set<genCameraMode + 1>},
    {.id = svArg2, .kind = fkInt, .get = gen_get<genCameraMode + 2>, .set = gen_set<genCameraMode + 2>},
    {.id = svArg3, .kind = fkInt, .get = gen_get<genCameraMode + 3>, .set = gen_set<genCameraMode + 3>},
    {.id = svArg4, .kind = fkInt, .get = gen_get<genCameraMode + 4>, .set = gen_set<genCameraMode + 4>},
};
constexpr FieldTable<S> kCameraTable{kCameraFields, kProc, "_ch1://"};

constexpr Field<S> kPlaytimeFields[] = {
    {.id = svDays, .kind = fkInt, .get = gen_get<genPlayDays>, .set = gen_set<genPlayDays>},
    {.id = svHours, .kind = fkInt, .get = gen_get<genPlayHours>, .set = gen_set<genPlayHours>},
    {.id = svMinutes, .kind = fkInt, .get = gen_get<genPlayMinutes>, .set = gen_set<genPlayMinutes>},
    {.id = svSeconds, .kind = fkInt, .get = gen_get<genPlaySeconds>, .set = gen_set<genPlaySeconds>},
};
constexpr FieldTable<S> kPlaytimeTable{kPlaytimeFields, kProc, "_ch1://"};

constexpr Field<S> kTextboxFields[] = {
    {.id = svBackdrop, .kind = fkInt, .get = gen_get<genTextboxBackdrop>, .set = gen_set<genTextboxBackdrop>},
};
constexpr FieldTable<S> kTextboxTable{kTextboxFields, kProc, nullptr, true};

constexpr Field<S> kStatCapFields[] = {
    {.id = svCap, .kind = fkInt, .get = [](const S& r) -> int64_t { return gamedata_game.gen[kStatCapBase + r.index]; },
     .set = [](S& r, int64_t v) { gamedata_game.gen[kStatCapBase + r.index] = narrow(v); }},
};
constexpr FieldTable<S> kStatCapTable{kStatCapFields, kProc, nullptr, true};

// The map is read before the walk (its offset places the caterpillar).
constexpr Field<S> kStateFields[] = {
    {.id = svCurrentMap, .kind = fkInt, .get = [](const S&) -> int64_t { return GAMESTATE.map.current_map; },
     .set = [](S&, int64_t) {}, .missing = fmKeep},
    {.id = svCaterpillar, .kind = fkList, .missing = fmWarnKeep, .sub = &kHeroTable, .item = svHero,
     .count = [](const S&) { return 4; }, .bad_index = "invalid caterpillar hero index ", .where = "_ch1://"},
    {.id = svRandomBattleCountdown, .kind = fkInt,
     .get = [](const S&) -> int64_t { return GAMESTATE.random_battle_countdown; },
     .set = [](S&, int64_t v) { GAMESTATE.random_battle_countdown = narrow(v); }},
    {.id = svCamera, .kind = fkGroup, .missing = fmWarnDefault, .sub = &kCameraTable},
    {.id = svGold, .kind = fkInt, .get = [](const S&) -> int64_t { return state_play.gold; },
     .set = [](S&, int64_t v) { state_play.gold = narrow(v); }},
    {.id = svPlaytime, .kind = fkGroup, .missing = fmWarnDefault, .sub = &kPlaytimeTable},
    {.id = svTextbox, .kind = fkGroup, .sub = &kTextboxTable},
    // Caps are saved only when play changed them from the game's own.
    {.id = svDamageCap, .kind = fkInt, .get = gen_get<genDamageCap>, .set = gen_set<genDamageCap>,
     .missing = fmKeep, .when = gen_changed<genDamageCap>},
    {.id = svLevelCap, .kind = fkInt, .get = gen_get<genLevelCap>, .set = set_level_cap, .missing = fmResettle,
     .when = gen_changed<genLevelCap>},
    {.id = svStats, .kind = fkList, .missing = fmWarnKeep, .sub = &kStatCapTable, .item = svStat,
     .count = [](const S&) { return kStatCaps; }, .bad_index = "invalid stat cap index ", .where = "_ch1://"},
};
constexpr FieldTable<S> kStateTable{kStateFields, kProc, "node:/"};

// The game's own .gen lump as XBLOAD reads it, read again only when the lump
// is another version than the one kept.
const std::array<int32_t, kGenSize>& shipped_gen() {
  ShippedGen& kept = save_game.shipped_gen;
  const std::string path = lumpprefix + ".gen";
  const KeptFile now = kept_file_now(path);
  if (kept.lump.holds(now)) return kept.words;
  std::array<int32_t, kGenSize> words{};
  XBLOAD(path, words, ".gen unreadable");  // a failure ends the program
  kept = ShippedGen{now, words};
  return kept.words;
}

}  // namespace

void GAMESTATE_STATE_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  StateRecord r;
  r.shipped = &shipped_gen();
  Node* state = SETCHILDNODE(parent, "state");
  r.offset = pixel_offset(GAMESTATE.map.current_map);
  write_fields(kStateTable, r, state);
}

void GAMESTATE_STATE_FROM_RELOAD(Node* node) {
  build_names(node);
  Node* map_node = GETCHILDBYNAME(node, "current_map");
  if (!map_node) RSAV_WARN(std::string("in ") + kProc + ": Expected node node:/current_map missing");
  const int64_t map = GETINTEGER(map_node);
  GAMESTATE.map.current_map = static_cast<int32_t>(map);
  if (map < 0 || map > gamedata_game.gen[genHighestMap]) {
    VISIBLE_DEBUG("This save file is corrupt: it is saved on nonexistent map " + std::to_string(map));
    GAMESTATE.map.current_map = 0;
  }
  StateRecord r;
  r.offset = pixel_offset(GAMESTATE.map.current_map);
  read_fields(kStateTable, r, node);
}
