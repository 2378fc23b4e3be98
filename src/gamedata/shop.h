// Shop stuff: a shop's ".sho" record (20 words; word 16 its last stuff index)
// and its stuff records in ".stf" (the game's binsize entry 1; stuff i of shop
// n is record n * 50 + i), turned into the "stuff_slot" tree that the buy and
// hire screens work on.
#pragma once

#include "formats/reload.h"

#include <cstdint>

inline constexpr int32_t kShopStuffSlots = 50;

// Appends one "stuff_slot" child per offered thing to stuff_list (a list that
// isn't empty is logged and appended to). A last index above 49 is taken as
// 49; below 0 gives no slots.
void LOAD_SHOP_STUFF(int32_t shop, RELOAD::Node* stuff_list);
// "trade" = itemplus1 - 1 with "count" = countminus1 + 1, when itemplus1 > 0.
void APPEND_TRADE_NODE(RELOAD::Node* parent, int32_t itemplus1, int32_t countminus1);
