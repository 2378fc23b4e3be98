// The party's shared inventory (`inventory`, state/gameglobals.h): giving,
// taking, using up and counting items, the dry run of a give, the captions
// the old-style menus show, and two questions about an item's definition.
// Every operation keeps to slots 0..LAST_INV_SLOT() and rebuilds the caption
// of each slot it changes.
#pragma once

#include "gamedata/item.h"
#include "gamedata/names.h"

#include <cstdint>
#include <string>

// Adds count items of id: partial stacks first (earliest slot first), then
// empty slots a full stack each; what doesn't fit goes to the overflow
// handler. A stack size below 1 counts as 1.
void GETITEM(int32_t id, int32_t count);
// Removes up to count items of id, earliest slots first (a negative count
// removes none).
void DELITEM(int32_t id, int32_t count);
// Takes one item from inventory slot 0..599; true when the slot became
// empty. A slot outside 0..599 is reported and nothing changes (false).
bool CONSUMEITEM(int32_t slot);
// Items of id over the used usable slots.
int32_t COUNTITEM(int32_t id);
// Equipment slots of the heroes in party slots 0-3 that hold id.
int32_t COUNT_EQUIPPED_ITEM(int32_t id);
// Whether GETITEM(id, count) would place every item; changes nothing.
bool ROOM_FOR_ITEM(int32_t id, int32_t count);
// Items GETITEM couldn't place are dropped with a debug line.
void INVENTORY_OVERFLOW_HANDLER(int32_t id, int32_t count);
// The count text beside an item's name by gen(genItemCountDisplay): "   "
// for a hidden single item, else char 1 and the count padded to 2.
std::string INVENTORY_SLOT_NUMBER_STR(const InventorySlot& slot);
// Rebuilds inventory[slot].text: the name padded to 8 and the count text,
// or 11 spaces for an empty slot. A slot outside 0..599 is ignored.
void UPDATE_INVENTORY_CAPTION(int32_t slot);
// The same with the item's name from names (a pass over many slots).
void UPDATE_INVENTORY_CAPTION(int32_t slot, ItemNames& names);
// False exactly when word 73 of the item is 2 (a key item).
bool ITEM_CAN_BE_DISCARDED(int32_t id);
// 1: usable in battle (word 47), 2: usable outside battle (word 50 or 51).
int32_t ITEM_CAN_BE_USED_BITS(int32_t id);
