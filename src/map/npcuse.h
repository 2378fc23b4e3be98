// Using NPCs: the NPC the use key reaches and what using one does (its item,
// facing, one-time bit, script, vehicle and text box).
#pragma once

#include <cstdint>

// USENPC's how.
inline constexpr int32_t kUseByKey = 0;
inline constexpr int32_t kUseByTouch = 1;   // touched or stepped on
inline constexpr int32_t kUseByScript = 2;  // ignores suspend_use, never turns the NPC

// The lowest live instance on, walking onto, or walking away from the tile in
// front of the leader (that last one has its step reversed); -1 none. Step-on
// NPCs, suspended-use NPCs and the ridden vehicle are skipped.
int32_t FIND_USEABLE_NPC();

// Uses instance npcnum; false when nothing happened (npcnum not a live
// instance slot, or its use suspended and how isn't kUseByScript).
bool USENPC(int32_t how, int32_t npcnum);
