// NPC movement, position and appearance: placing, turning and walking one NPC,
// reading its position, its walk frame and extra values, its behaviour flags
// (three of them stored with the opposite sense scripts use), pathing errands
// toward a tile or another NPC, the wall ahead of it, and its slice.
#include "commands/commands.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/walkabout.h"
#include "map/mapgeometry.h"
#include "map/npcmove.h"
#include "map/wallmap.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "state/currentmap.h"
#include "state/npcrefs.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Script command handlers that read their arguments from script_game.retvals, usually turn
// argument 0 into a slot of state_play.npc, and read or change that instance in place. Answers go
// into script_game.script_return_value, which keeps its earlier value when a handler returns
// early. Movement is only requested here: walknpc fills xgo and ygo, while the pathing commands
// fill movement_override. install_npc_motion_commands ties the handlers to their command ids, so
// it must run before a script can reach them.
constexpr int32_t kNpcisnotwalking = 117;

// The slot named by argument 0: lenient (any instance slot, or the first live
// NPC of a definition id in pool 0, silently) or checked (level 5).
NpcInstance* lenient_npc() {
  const int32_t slot = GETNPCREF(script_game.retvals[0]);
  // Slot 0 is valid, so failure is a negative number; callers get null instead and must test it
  // before use.
  return slot >= 0 ? &state_play.npc[slot] : nullptr;
}
NpcInstance* checked_npc() {
  const int32_t slot = GET_VALID_NPC(script_game.retvals[0], 5);
  return slot >= 0 ? &state_play.npc[slot] : nullptr;
}

void npcx(int32_t) {
  // Integer division truncates toward zero: pixel 59 gives tile 2, and pixel -5 gives tile 0, not
  // -1.
  if (const NpcInstance* n = lenient_npc()) script_game.script_return_value = n->x / 20;
}
void npcy(int32_t) {
  if (const NpcInstance* n = lenient_npc()) script_game.script_return_value = n->y / 20;
}
void npcpixelx(int32_t) {
  if (const NpcInstance* n = lenient_npc()) script_game.script_return_value = n->x;
}
void npcpixely(int32_t) {
  if (const NpcInstance* n = lenient_npc()) script_game.script_return_value = n->y;
}
void npcdirection(int32_t) {
  if (const NpcInstance* n = lenient_npc()) script_game.script_return_value = n->dir;
}
void getnpcz(int32_t) {
  if (const NpcInstance* n = checked_npc()) script_game.script_return_value = n->z;
}
void setnpcdirection(int32_t) {
  // The remainder lies in -3..3 before abs sees it, so the result is 0..3 even for the most
  // negative int; -1 becomes 1, not 3.
  if (NpcInstance* n = lenient_npc()) n->dir = std::abs(script_game.retvals[1] % 4);
}
void setnpcz(int32_t) {
  if (NpcInstance* n = checked_npc()) n->z = script_game.retvals[1];
}

void putnpc(int32_t) {
  NpcInstance* n = lenient_npc();
  if (!n) return;
  int32_t x = script_game.retvals[1], y = script_game.retvals[2];
  // Cropping works on the local copies, here in pixels and so with a unit of 20; setnpcposition
  // crops whole tiles with a unit of 1 and scales to pixels afterwards.
  CROPPOSITION(x, y, 20);
  n->x = x;
  n->y = y;
}

void setnpcposition(int32_t) {
  NpcInstance* n = lenient_npc();
  if (!n) return;
  int32_t x = script_game.retvals[1], y = script_game.retvals[2];
  CROPPOSITION(x, y, 1);
  n->x = x * 20;
  n->y = y * 20;
}

void walknpc(int32_t) {
  NpcInstance* n = lenient_npc();
  if (!n) return;
  const int32_t dir = script_game.retvals[1];
  // Taken modulo 2^32 like the script's own arithmetic.
  const auto d = static_cast<int32_t>(static_cast<int64_t>(script_game.retvals[2]) * 20);
  // Just the axis walked along is written, and positive means opposite things to directions 1 and
  // 3: three tiles give xgo -60 for 1 and 60 for 3. Any other direction returns before dir is
  // touched.
  switch (dir) {
    case 0: n->ygo = d; break;
    case 1: n->xgo = -d; break;
    case 2: n->ygo = -d; break;
    case 3: n->xgo = d; break;
    default: return;
  }
  n->dir = dir;
}

// 177 npciswalking and 117 npcisnotwalking.
void npciswalking(int32_t cmdid) {
  const NpcInstance* n = lenient_npc();
  if (!n) return;
  // A pathing errand counts as walking even while xgo and ygo are both 0, for instance between two
  // steps.
  const bool walking = n->xgo != 0 || n->ygo != 0 || n->movement_override.mode != 0;
  script_game.script_return_value = script_truth(cmdid == kNpcisnotwalking ? !walking : walking);
}

void checknpcwall(int32_t) {
  const NpcInstance* n = lenient_npc();
  if (!n) return;
  int32_t xgo = 0, ygo = 0;
  // The step goes into locals, so the NPC's own xgo and ygo are not disturbed; a direction that
  // gives no step leaves the return value alone.
  if (!tile_step_go(script_game.retvals[1], xgo, ygo)) return;
  script_game.script_return_value = script_truth(WRAPPASS(n->x / 20, n->y / 20, xgo, ygo, false, false));
}

void camerafollowsnpc(int32_t) {
  const int32_t slot = GETNPCREF(script_game.retvals[0]);
  if (slot < 0) return;
  gamedata_game.gen[genCameraMode] = 1;
  // The camera argument holds the slot number, not the negative reference scripts use.
  gamedata_game.gen[genCameraArg1] = slot;
}

void setnpcframe(int32_t) {
  // wtog counts ticks, not frames, so frame 1 is stored as WTOG_TICKS(); npcframe converts back.
  if (NpcInstance* n = lenient_npc()) n->wtog = BOUND(script_game.retvals[1], 0, 1) * WTOG_TICKS();
}
void npcframe(int32_t) {
  if (const NpcInstance* n = lenient_npc()) script_game.script_return_value = WTOG_TO_FRAME(n->wtog);
}

// Guards the index into extra for both the reader and the writer.
bool valid_extra(int32_t i) { return i >= 0 && i <= 2; }
void npcextra(int32_t) {
  const NpcInstance* n = lenient_npc();
  if (n && valid_extra(script_game.retvals[1])) script_game.script_return_value = n->extra[script_game.retvals[1]];
}
void setnpcextra(int32_t) {
  NpcInstance* n = lenient_npc();
  if (n && valid_extra(script_game.retvals[1])) n->extra[script_game.retvals[1]] = script_game.retvals[2];
}

void getnpcslice(int32_t) {
  if (const NpcInstance* n = checked_npc()) script_game.script_return_value = FIND_PLOTSLICE_HANDLE(n->slice);
}

// The four behaviour flags; `inverted` ones store the opposite of what
// scripts set and read.
struct FlagCommand {
  // A pointer to member, so one handler can reach whichever flag the command id selects.
  bool NpcInstance::*field;
  bool inverted;
};
// Row order is part of the lookup: npcflag computes (id - 472) / 2, so 476 and 477 both land on
// row 2.
constexpr FlagCommand kFlagFor[] = {
    {&NpcInstance::ignore_walls, false},    // 472, 473
    {&NpcInstance::not_obstruction, true},  // 474, 475
    {&NpcInstance::suspend_use, true},      // 476, 477
    {&NpcInstance::suspend_move, true},     // 478, 479
};
// 472..479: even ids set, odd ids get.
void npcflag(int32_t cmdid) {
  NpcInstance* n = checked_npc();
  if (!n) return;
  // The index is not range checked, so npcflag may be installed only for ids 472 to 479.
  const FlagCommand& flag = kFlagFor[(cmdid - 472) / 2];
  if ((cmdid - 472) % 2 == 0) {
    // Comparing with inverted flips the value only for inverted flags: 478 with argument 1 stores
    // false in suspend_move, and 479 then reads that false back as true.
    n->*flag.field = (script_game.retvals[1] != 0) != flag.inverted;
  } else {
    script_game.script_return_value = script_truth((n->*flag.field) != flag.inverted);
  }
}

// A nonzero limit restarts the still count, so ticks spent standing before the errand do not use
// it up.
void start_stillticks_limit(NpcInstance& n, int32_t stops_after) {
  n.movement_override.stop_after_stillticks = stops_after;
  if (stops_after != 0) n.stillticks = 0;
}

void pathnpctotile(int32_t) {
  NpcInstance* n = checked_npc();
  if (!n) return;
  // Cancelling comes before the new fields are filled in, so that it clears the old errand and not
  // this one.
  CANCEL_NPC_MOVEMENT_OVERRIDE(*n);
  n->movement_override.mode = 2;
  n->movement_override.dest = {script_game.retvals[1], script_game.retvals[2]};
  start_stillticks_limit(*n, script_game.retvals[3]);
}

void pathnpctonpc(int32_t) {
  const int32_t slot = GET_VALID_NPC(script_game.retvals[0], 5);
  const int32_t target = GET_VALID_NPC(script_game.retvals[1], 5);
  // Both references are resolved before anything changes, so one bad reference leaves the current
  // errand running.
  if (slot < 0 || target < 0) return;
  NpcInstance& n = state_play.npc[slot];
  CANCEL_NPC_MOVEMENT_OVERRIDE(n);
  n.movement_override.mode = 1;
  n.movement_override.dest_npc = target;
  n.movement_override.stop_when_npc_reached = script_game.retvals[2] != 0;
  start_stillticks_limit(n, script_game.retvals[3]);
}

void stopnpcwalking(int32_t) {
  NpcInstance* n = checked_npc();
  if (!n) return;
  CANCEL_NPC_MOVEMENT_OVERRIDE(*n);
  // Keeps the sign and the part of a tile still to go: -45 becomes -5, so the NPC finishes its
  // step, while -40 becomes 0.
  n->xgo %= 20;
  n->ygo %= 20;
}

void npcpathingtarget(int32_t) {
  const NpcInstance* n = checked_npc();
  // dest_npc is meaningful in mode 1; slot 4 is returned as reference -5.
  if (n && n->movement_override.mode == 1) script_game.script_return_value = -(n->movement_override.dest_npc + 1);
}

}  // namespace

void install_npc_motion_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  // npciswalking and npcflag appear under several ids because they branch on the id they are
  // called with.
  static constexpr Row kRows[] = {
      {26, &setnpcframe},     {39, &camerafollowsnpc}, {45, &npcx},           {46, &npcy},
      {52, &walknpc},         {54, &setnpcdirection},  {88, &setnpcposition}, {101, &npcdirection},
      {117, &npciswalking},   {136, &putnpc},          {140, &npcpixelx},     {141, &npcpixely},
      {177, &npciswalking},   {192, &npcframe},        {193, &npcextra},      {194, &setnpcextra},
      {259, &checknpcwall},   {472, &npcflag},         {473, &npcflag},       {474, &npcflag},
      {475, &npcflag},        {476, &npcflag},         {477, &npcflag},       {478, &npcflag},
      {479, &npcflag},        {520, &getnpcslice},     {548, &getnpcz},       {549, &setnpcz},
      {628, &pathnpctotile},  {629, &pathnpctonpc},    {630, &stopnpcwalking}, {706, &npcpathingtarget},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
