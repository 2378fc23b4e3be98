// The current map's NPC instance slots as the run holds them: releasing a
// slot (its walkabout slice and zones vector) and the loaders that release
// every slot before filling them from a placement lump, an "npcs" document or
// an old save's buffer. The record and its single-node RELOAD form are
// gamedata's (gamedata/npcs.h).
#pragma once

#include "gamedata/npcs.h"

#include <cstdint>
#include <span>
#include <string>

namespace RELOAD {
struct Node;
}

// Deletes the slot's slice and zones vector and empties the slot.
void CLEANNPCINST(NpcInstance& npc);
void CLEANNPCL(std::span<NpcInstance> npcs);

// Clears the slots and fills up to 300 from a placement lump (tiles x, y + 1,
// id, dir, frame, pool: blocks of 300 words after a 7-byte header).
void LOADNPCL(const std::string& filename, std::span<NpcInstance> npcs);

// Clears each slot, then loads the "npc" child whose value is the slot's index.
void LOAD_NPC_INSTANCES(RELOAD::Node* node, std::span<NpcInstance> npcs);
void LOAD_NPC_INSTANCES(const std::string& filename, std::span<NpcInstance> npcs);

// Old saves: count x values (+ xoffset), then count y (+ yoffset), id, dir,
// frame, xgo and ygo, from buffer[index] on; index ends past them. A count
// above the slots is logged and only the slots are filled.
void DESERNPCL(std::span<NpcInstance> npcs, int32_t& index, std::span<const int32_t> buffer, int32_t count,
               int32_t xoffset, int32_t yoffset);
