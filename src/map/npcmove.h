// The map's NPC instances each tick: every live instance that stands idle
// picks its next one-tile step by its script-set pathing errand or by its
// definition's movement type, then walks it at its speed; a step blocked at
// its start gives the movement type's reaction. The rules only set the
// facing, the step remainder (xgo, ygo: positive toward left / up) or the
// walk counter. Random choices use the engine's seeded RANDINT.
#pragma once

#include "util/util.h"

#include <cstdint>

struct NpcDefinition;
struct NpcInstance;

// Movement types (definition word 2); any other value stands still.
enum NpcMoveType : int32_t {
  npcmoveStandStill = 0,
  npcmoveWander = 1,
  npcmovePace = 2,
  npcmoveRightTurns = 3,
  npcmoveLeftTurns = 4,
  npcmoveRandomTurns = 5,
  npcmoveChaseMeandering = 6,
  npcmoveAvoidMeandering = 7,
  npcmoveWalkInPlace = 8,
  npcmoveChaseDirect = 9,
  npcmoveAvoidDirect = 10,
  npcmoveFollowWallsRight = 11,
  npcmoveFollowWallsLeft = 12,
  npcmoveFollowWallsRightStop = 13,
  npcmoveFollowWallsLeftStop = 14,
  npcmoveChasePathfinding = 15,
};

// The instance's tile: its pixel position / 20, rounded to the nearest (halves
// to even).
XYPair NPC_TILE(const NpcInstance& npc);

// Once a tick of map play, after the heroes moved: slots 0..299 in order.
// The ridden vehicle copies the leader; others pick an action when idle and
// allowed to (not the text box's speaker, NPCs not suspended, not
// suspend_move; or on a pathing errand), walk, count still ticks and update
// their zones.
void UPDATE_NPCS();
// The errand's pathing step, else the movement type's rule (nothing at speed
// 0 except walking in place).
void PICK_NPC_ACTION(NpcInstance& npc, const NpcDefinition& def);
// One tick of instance npcnum's step: the walk counter, the obstruction test
// where a tile begins (NPCHITWALL on a block), the pixel step, cropping at a
// map edge that doesn't wrap, and touch activation. True when the instance
// has just come to stand on a tile.
bool PERFORM_NPC_MOVE(int32_t npcnum, NpcInstance& npc, const NpcDefinition& def);
// The movement type's reaction to a blocked step of collision kind (1-5):
// turns for types 2-5, waiting for types 13 and 14 blocked by an NPC or the
// leader. Nothing under suspend_move or a pathing errand.
void NPCHITWALL(NpcInstance& npc, const NpcDefinition& def, int32_t collision);
// Ends the pathing errand (dest (-1, -1)); stillticks and waiting stay.
void CANCEL_NPC_MOVEMENT_OVERRIDE(NpcInstance& npc);

// ---- The movement rules

// A one-tile step in dir.
void NPCMOVE_WALK_AHEAD(NpcInstance& npc);
void NPCMOVE_CHANGE_DIR_AND_WALK_AHEAD(NpcInstance& npc, int32_t dir);
// The walk counter advances, wrapping after MAX_WTOG.
void NPCMOVE_WALK_IN_PLACE(NpcInstance& npc);
// A step in a random direction with 25 percent chance (5 when the leader
// touches the instance).
void NPCMOVE_RANDOM_WANDER(NpcInstance& npc);
// Half the time along y, else along x, toward the leader (the shorter way
// round a wrapping map), or away with avoid; a random way when level on it.
void NPCMOVE_MEANDERING_CHASE(NpcInstance& npc, bool avoid);
void NPCMOVE_MEANDERING_AVOID(NpcInstance& npc);
// Along the axis with the shorter (chase) or longer (avoid) tile distance to
// the leader, the other axis when that way is blocked.
void NPCMOVE_DIRECT_CHASE(NpcInstance& npc, const NpcDefinition& def);
void NPCMOVE_DIRECT_AVOID(NpcInstance& npc, const NpcDefinition& def);
// Keeps a wall on side (1 right, -1 left): round corners that bend away,
// turning away from a wall ahead.
void NPCMOVE_FOLLOW_WALLS(NpcInstance& npc, const NpcDefinition& def, int32_t side);
// The same route by walls and zones alone; once waiting_for_others (set
// when an NPC or the leader blocked it) it walks straight on when the way
// ahead is clear of them.
void NPCMOVE_FOLLOW_WALLS_STOP_FOR_OTHERS(NpcInstance& npc, const NpcDefinition& def, int32_t side);
// The first step of a bounded A* path to the leader (movement type 15) or to
// the errand's NPC or tile; a search that finds no step waits 10 ticks
// unless a still-tick limit is set. Ends the errand at its target, at its
// still-tick limit or when the target NPC is gone.
void NPCMOVE_PATHFINDING_CHASE(NpcInstance& npc, const NpcDefinition& def);
