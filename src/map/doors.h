// Doors of the current map and their links: a leader arriving on a door tile,
// or a text box or script asking for a door, takes the door's first link whose
// tags hold into the destination map.
#pragma once

#include "gamedata/doors.h"
#include "util/util.h"

#include <cstdint>
#include <span>

// The lowest existing door of the current map at tile pos, or -1.
int32_t FIND_DOOR(XYPair pos);
// The first link from door whose two tags hold; -1 when none or when the
// door record doesn't exist.
int32_t FIND_DOORLINK_ID(int32_t door, const DoorRecord& record, std::span<const DoorLink> links);
// The door's usable link of map (-1 the current map) into link. False for a
// door outside 0..99 (logged), a missing door, no usable link, or a link to a
// door outside 0..99 (logged).
bool FIND_DOORLINK(DoorLink& link, int32_t door, int32_t map = -1);
// Goes through door of the current map (fading when fade is set) into its
// link's destination; nothing happens without a usable link.
void USEDOOR(int32_t door, int32_t fade);
// The door under the leader, unless doors are suspended (gen(44) bit 10) or
// the ridden vehicle doesn't take doors.
void CHECKDOORS();
