// Putting items on and taking them off party heroes. The default weapon
// (def_wep - 1) is no inventory item while it is worn in slot 0: it enters
// and leaves that slot without touching the inventory.
#pragma once

#include <cstdint>

// Puts item (or -1) into equipment slot 0-4 of party slot who (0-40): the old
// item is taken off first (UNEQUIP without re-equip), the stats recomputed,
// then one item taken from the inventory (unless it is the default weapon in
// slot 0), then the automatic tags and TAG_UPDATES. Checks nothing about
// the item; bad slot numbers are reported and change nothing.
void DOEQUIP(int32_t item, int32_t who, int32_t slot);
// Takes the item off equipment slot 0-4 of party slot who and gives it back
// to the inventory (not the default weapon in slot 0); with reequip, slot 0
// gets the default weapon again. Then the automatic tags and TAG_UPDATES.
// An empty slot does nothing.
void UNEQUIP(int32_t who, int32_t slot, bool reequip);
