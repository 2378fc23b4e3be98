// Checks of script command arguments. Each answers whether the value may be
// used; a false answer has already been reported (inside a command with the
// command's name in front), so the command only has to stop. The limits that
// come from game data are read at each call.
#pragma once

#include <cstdint>
#include <string>

struct Slice;

// ---- Ranges: "invalid <argument name> N" through BOUND_ARG --------------------
bool VALID_BOX_STYLE(int32_t n);      // 0..14, level 5
bool VALID_COLOR(int32_t n);          // -54..255 (a UI colour constant or an index), level 5
bool VALID_FORMATION(int32_t n);      // 0..gen(37), level 4
// The formation first; the slot 0..7 only when the formation passed.
bool VALID_FORMATION_SLOT(int32_t formation, int32_t slot);
bool VALID_HERO_CATERPILLAR_RANK(int32_t n);         // 0..3, level 4
bool VALID_HERO_PARTY(int32_t n, int32_t minimum = 0);  // minimum..40, level 4
bool VALID_ITEM(int32_t n);           // 0..gen(82), level 4
bool VALID_ITEM_SLOT(int32_t n);      // 0..LAST_INV_SLOT(), level 4
bool VALID_JOYSTICK(int32_t n);       // 0..15, level 5
bool VALID_MAP(int32_t n);            // 0..gen(0), level 5
bool VALID_PLOTSTR(int32_t n, int32_t errlvl = 4);  // 0..99
// 1..1000, level 5. Outside a script (the text box's save actions) the report
// is "invalid save slot N" without a command prefix.
bool VALID_SAVE_SLOT(int32_t n);
bool VALID_STAT(int32_t n);           // 0..11, level 5
bool VALID_ZONE(int32_t n);           // 1..10000, level 5

// ---- Their own messages ----------------------------------------------------------
// 0..the current map's last tile layer: "<command>: invalid map layer L --
// last map layer is N" at errlvl.
bool VALID_MAP_LAYER(int32_t layer, int32_t errlvl);
// Inside the current map (tiles, half open): "<command>: invalid map position
// X,Y -- map is W*H tiles" at level 5.
bool VALID_TILE_POS(int32_t x, int32_t y);

// ---- Helpers --------------------------------------------------------------------------
// The gmap indices scripts may read and write: 0..19, 32, 33 and 378. Silent.
bool ALLOW_GMAP_IDX(int32_t i);
// "<command>: <type> slice handle N cannot be resized<reason>" at errlvl.
void UNRESIZABLE_ERROR(Slice* sl, int32_t handle, const std::string& reason, int32_t errlvl);
// GET_OPTIONAL_ARG: script/scriptcommands.h.
