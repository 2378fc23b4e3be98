// The shops' remaining-stock counters (GAMESTATE.stock, one per shop and stock
// index 0..49, with the definition each was set up from in stock_origin): the
// one gate through which the shop screens read a counter.
#pragma once

#include "formats/reload.h"

#include <cstdint>

// The counter of (shop, stockidx) after setting it up or correcting it for
// the definition (type 0 item, 1 hero; stock n >= 0, or -1 infinite):
// 0 is never answered, n + 1 means n left, -1 infinite. A shop outside the
// rows of GAMESTATE.stock (and stock_origin) or an index outside 0..49 has no
// counter: nothing is read or written, the answer is -1, and each such shop
// and index is logged once.
int32_t INITIALIZE_STOCK(int32_t shop, int32_t stockidx, int32_t type, int32_t id, int32_t stock);
// The same for one "stuff_slot" node of LOAD_SHOP_STUFF's list: the thing is
// its "hero" child, else its "item" child; a missing "stockidx" means the
// slot's own value. A null node has no counter (-1).
int32_t INITIALIZE_STOCK(int32_t shop, const RELOAD::Node* stuff_slot);

// Whether (shop, stockidx) names a counter of GAMESTATE.stock and stock_origin.
bool shop_stock_in_bounds(int32_t shop, int32_t stockidx);
