// NPC references, creation and definitions: finding the current map's NPC
// instances by definition, tile, pixel or slot order, asking what they are,
// creating, destroying and re-typing them, and reading and writing the fields
// of NPC definitions.
#include "commands/commands.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/texthelpers.h"
#include "map/mapgeometry.h"
#include "map/npcobstruction.h"
#include "map/walkabouts.h"
#include "os/debug.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/lumpreload.h"
#include "state/npcinstances.h"
#include "state/npcrefs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Script command handlers that translate between definition ids, slots of state_play.npc and the
// references scripts hold, and that create, remove or re-type instances. An instance's id field
// carries the state the scans depend on: 0 is an empty slot, a positive value is the definition id
// plus 1, and a negative one is the same but disabled. Searches walk the slots upward and number
// matching copies from 0, while a new NPC's slot is sought from the top down. Definitions live
// apart in state_game.npool, indexed by pool and then id, so a pool number has to be checked
// before an id can be. A search that finds nothing generally leaves the script's return value as
// it was.
std::string str(int32_t n) { return std::to_string(n); }

// The pool's last definition id; -1 for an empty pool.
int32_t last_npc_id(int32_t pool) { return static_cast<int32_t>(state_game.npool[pool].size()) - 1; }
// An empty pool has last id -1, so no id passes. The pool itself must already be valid, since it
// indexes npool.
bool defined_in(int32_t id, int32_t pool) { return id >= 0 && id <= last_npc_id(pool); }

// Slot 0 becomes -1 and slot 4 becomes -5, which keeps references apart from definition ids, which
// start at 0.
int32_t reference_of(int32_t slot) { return -(slot + 1); }

bool enabled(const NpcInstance& inst) { return inst.id > 0; }

void npcreference(int32_t) {
  const int32_t pool = GET_OPTIONAL_ARG(3, 0);
  if (!BOUND_ARG(pool, 0, 1, "pool id", nullptr, 4)) return;
  const int32_t id = script_game.retvals[0], copy = script_game.retvals[1];
  if (!defined_in(id, pool)) return;
  const bool with_disabled = GET_OPTIONAL_ARG(2, 0) != 0;
  int32_t found = 0;
  for (int32_t i = 0; i < kMaxNpcInstances; i++) {
    // With disabled NPCs included, 5 and -5 both match definition 4. An empty slot yields -1 after
    // the subtraction, which no id accepted by defined_in equals.
    const int32_t value = with_disabled ? std::abs(state_play.npc[i].id) : state_play.npc[i].id;
    if (value - 1 != id || state_play.npc[i].pool != pool) continue;
    if (found == copy) {
      script_game.script_return_value = reference_of(i);
      return;
    }
    found++;
  }
}

// An NPC between tiles belongs only to the tile holding its x and y, not to each tile it overlaps.
bool on_tile(const NpcInstance& inst, int32_t tx, int32_t ty) {
  return enabled(inst) && inst.x / kTileSize == tx && inst.y / kTileSize == ty;
}

void npcatspot(int32_t) {
  const int32_t tx = script_game.retvals[0], ty = script_game.retvals[1], copy = script_game.retvals[2];
  int32_t found = 0;
  for (int32_t i = 0; i < kMaxNpcInstances; i++) {
    if (!on_tile(state_play.npc[i], tx, ty)) continue;
    if (found == copy) {
      script_game.script_return_value = reference_of(i);
      return;
    }
    found++;
  }
  // A copy of -1 never equals found, so the loop has run to the end and found is the full count.
  if (copy == -1) script_game.script_return_value = found;
}

// Pixels hi - 19 .. hi (from the lowest int32 up when that is lower) as a
// test without branches: v is in the range when v - lo, wrapped, is at most
// hi - lo.
struct PixelRange {
  // The subtraction is done in 64 bits so it cannot overflow near the bottom: for INT32_MIN + 5,
  // lo is INT32_MIN and span is 5 instead of 19.
  explicit PixelRange(int32_t hi)
      : lo(static_cast<uint32_t>(std::max<int64_t>(int64_t{hi} - 19, INT32_MIN))),
        span(static_cast<uint32_t>(hi) - lo) {}
  // For hi 100, lo is 81 and span 19: 100 gives 19 and passes, while 80 wraps to 4294967295 and
  // fails, so one comparison covers both ends.
  bool holds(int32_t v) const { return static_cast<uint32_t>(v) - lo <= span; }
  // Members are initialised in declaration order and span is computed from lo, so lo must stay
  // first.
  uint32_t lo, span;
};

// The enabled NPCs whose pixel both ranges hold, four at a time: each NPC's
// x, y, z and id are read as one vector and the four turned into a vector of
// xs, one of ys and one of ids.
int32_t count_at_pixel(const PixelRange& xs, const PixelRange& ys) {
  using U4 = uint32_t __attribute__((vector_size(16)));
  using I4 = int32_t __attribute__((vector_size(16)));
  // The 16-byte copies below start at x and take lanes 0, 1 and 3 as x, y and id; rearranging
  // those fields must stop the build, not spoil the count.
  static_assert(offsetof(NpcInstance, y) == offsetof(NpcInstance, x) + 4 &&
                offsetof(NpcInstance, id) == offsetof(NpcInstance, x) + 12);
  const U4 lox = {xs.lo, xs.lo, xs.lo, xs.lo}, spanx = {xs.span, xs.span, xs.span, xs.span};
  const U4 loy = {ys.lo, ys.lo, ys.lo, ys.lo}, spany = {ys.span, ys.span, ys.span, ys.span};
  I4 hits = {0, 0, 0, 0};  // -1 per NPC found, by lane
  int32_t i = 0;
  for (; i + 4 <= kMaxNpcInstances; i += 4) {
    U4 v[4];
    // memcpy needs neither 16-byte alignment of the instance nor a cast that breaks the aliasing
    // rules.
    for (int32_t k = 0; k < 4; k++) std::memcpy(&v[k], &state_play.npc[i + k].x, sizeof v[k]);
    const U4 xy01 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);  // x0 x1 y0 y1
    const U4 xy23 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const U4 id01 = __builtin_shufflevector(v[0], v[1], 3, 7, 3, 7);  // id0 id1 id0 id1
    const U4 id23 = __builtin_shufflevector(v[2], v[3], 3, 7, 3, 7);
    // Indexes 0 to 3 pick from the first operand and 4 to 7 from the second, so joining the low
    // halves gives x0 x1 x2 x3 and the high halves y0 y1 y2 y3.
    const U4 x = __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5), y = __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7);
    // The ids must be signed again before the test below; as unsigned numbers, disabled ids would
    // look like large positive ones.
    const I4 id = reinterpret_cast<I4>(__builtin_shufflevector(id01, id23, 0, 1, 4, 5));
    // A vector comparison gives -1 where true and 0 where false, so the and keeps -1 only where
    // all three tests hold, and adding it counts downward.
    hits += (x - lox <= spanx) & (y - loy <= spany) & (id > 0);
  }
  // Lanes of -2, -1, 0 and -3 make 6 NPCs found.
  int32_t found = -(hits[0] + hits[1] + hits[2] + hits[3]);
  // Picks up the slots left over when the array size is not a multiple of four, with the same
  // tests in scalar form.
  for (; i < kMaxNpcInstances; i++) {
    const NpcInstance& n = state_play.npc[i];
    found += int32_t{enabled(n)} & int32_t{xs.holds(n.x)} & int32_t{ys.holds(n.y)};
  }
  return found;
}

void npcatpixel(int32_t) {
  const PixelRange xs(script_game.retvals[0]), ys(script_game.retvals[1]);
  const int32_t copy = script_game.retvals[2];
  if (copy == -1) {
    script_game.script_return_value = count_at_pixel(xs, ys);
    return;
  }
  int32_t found = 0;
  // Copies below -1 fail the loop condition at once and leave the return value alone.
  for (int32_t i = 0; copy >= 0 && i < kMaxNpcInstances; i++) {
    const NpcInstance& inst = state_play.npc[i];
    // The increment comes last in the chain, so it runs only for NPCs that match, and it compares
    // the count before adding: copy 0 is the first match.
    if (enabled(inst) && xs.holds(inst.x) && ys.holds(inst.y) && found++ == copy) {
      script_game.script_return_value = reference_of(i);
      return;
    }
  }
}

// Reference r names slot -r - 1, so starting at -r begins just past it: -1 continues at slot 1,
// and 0 starts at slot 0. Passing 0 and then each result visits the enabled NPCs in slot order.
void nextnpc(int32_t) {
  const int32_t ref = script_game.retvals[0];
  if (ref > 0) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": invalid npc reference " + str(ref), 5);
    return;
  }
  // 64 bits: the most negative reference must not wrap to a negative start.
  for (int64_t i = -int64_t{ref}; i < kMaxNpcInstances; i++) {
    if (enabled(state_play.npc[i])) {
      script_game.script_return_value = reference_of(static_cast<int32_t>(i));
      return;
    }
  }
}

void getnpcid(int32_t) {
  const int32_t slot = GETNPCREF(script_game.retvals[0]);
  // abs drops the disabled mark, so 5 and -5 both report definition 4.
  script_game.script_return_value = slot >= 0 ? std::abs(state_play.npc[slot].id) - 1 : -1;
}

void npccopycount(int32_t) {
  const int32_t pool = GET_OPTIONAL_ARG(1, 0);
  if (!BOUND_ARG(pool, 0, 1, "pool id", nullptr, 4)) return;
  const int32_t id = script_game.retvals[0];
  if (!defined_in(id, pool)) return;
  int32_t count = 0;
  // Disabled NPCs are not counted, as their negative ids can never match a valid definition id.
  for (const NpcInstance& inst : state_play.npc)
    if (inst.id - 1 == id && inst.pool == pool) count++;
  script_game.script_return_value = count;
}

void npcisdisabled(int32_t) {
  const int32_t slot = GETNPCREF(script_game.retvals[0]);
  // A reference that resolves to no slot also answers true.
  script_game.script_return_value = script_truth(slot < 0 || state_play.npc[slot].id < 0);
}

void getnpcpool(int32_t) {
  const int32_t ref = script_game.retvals[0];
  if (ref >= 0) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": invalid npc reference " + str(ref) + " (Can't be an ID)", 5);
    return;
  }
  const int32_t slot = GET_VALID_NPC(ref, 4);
  if (slot >= 0) script_game.script_return_value = state_play.npc[slot].pool;
}

// The slot a new NPC goes in: the highest empty one, else the highest
// disabled one (reported); -1 (reported) when all 300 hold enabled NPCs.
int32_t slot_for_new_npc(int32_t id, int32_t tx, int32_t ty) {
  for (int32_t i = kMaxNpcInstances - 1; i >= 0; i--)
    if (state_play.npc[i].id == 0) return i;
  // tx and ty are still uncropped script values, so the pixel position in the message is worked
  // out in 64 bits.
  const std::string what =
      "create NPC: trying to create NPC id " + str(id) + " at " + std::to_string(int64_t{tx} * kTileSize) + "," +
      std::to_string(int64_t{ty} * kTileSize);
  for (int32_t i = kMaxNpcInstances - 1; i >= 0; i--) {
    // No id is 0 by now, so whatever is not positive is disabled.
    if (state_play.npc[i].id > 0) continue;
    SCRIPTERR(what + "; warning: had to overwrite tag-disabled NPC id " + str(std::abs(state_play.npc[i].id) - 1) +
                  " at " + str(state_play.npc[i].x) + "," + str(state_play.npc[i].y) + ": too many NPCs exist",
              2);
    return i;
  }
  SCRIPTERR(what + "; failed: too many NPCs exist", 5);
  return -1;
}

void createnpc(int32_t) {
  const int32_t pool = GET_OPTIONAL_ARG(4, 0);
  if (!BOUND_ARG(pool, 0, 1, "npc pool", nullptr, 4)) return;
  const int32_t id = script_game.retvals[0];
  if (!defined_in(id, pool)) return;
  int32_t tx = script_game.retvals[1], ty = script_game.retvals[2];
  const int32_t slot = slot_for_new_npc(id, tx, ty);
  if (slot < 0) return;
  NpcInstance& inst = state_play.npc[slot];
  // Clears what the slot held, possibly an overwritten disabled NPC, and so must precede the
  // assignments.
  CLEANNPCINST(inst);
  inst.id = id + 1;
  inst.pool = pool;
  CROPPOSITION(tx, ty, 1);
  inst.x = tx * kTileSize;
  inst.y = ty * kTileSize;
  inst.dir = std::abs(script_game.retvals[3] % 4);
  // This call and the zone update receive only the slot number, so the instance's id, pool and
  // position are filled in first.
  inst.slice = CREATE_NPC_SLICES(slot);
  UPDATE_NPC_ZONES(slot);
  script_game.script_return_value = reference_of(slot);
}

void destroynpc(int32_t) {
  const int32_t slot = GETNPCREF(script_game.retvals[0]);
  if (slot >= 0) CLEANNPCINST(state_play.npc[slot]);
}

void changenpcid(int32_t) {
  // -1 means no pool was given: a definition id is then looked up in pool 0, and the NPC found
  // keeps its own pool.
  int32_t pool = GET_OPTIONAL_ARG(2, -1);
  if (pool != -1 && !BOUND_ARG(pool, 0, 1, "npc pool", nullptr, 4)) return;
  const int32_t slot = GETNPCREF(script_game.retvals[0], 0, pool == -1 ? 0 : pool);
  if (slot < 0) return;
  NpcInstance& inst = state_play.npc[slot];
  if (pool == -1) {
    pool = inst.pool;
    if (!BOUND_ARG(pool, 0, 1, "npc pool", nullptr, 4)) return;
  }
  const int32_t id = script_game.retvals[1];
  // Tested before any assignment, so a bad id leaves the NPC unchanged.
  if (!defined_in(id, pool)) {
    SCRIPTERR("change NPC ID: NPC ID " + str(id) + " (from pool " + str(pool) + ") doesn't exist", 5);
    return;
  }
  // The stored value is positive whatever the old sign was, so a disabled NPC becomes enabled
  // here, before VISNPC runs.
  inst.id = id + 1;
  inst.pool = pool;
  const NpcDefinition& def = state_game.npool[pool][id];
  if (inst.slice) SET_WALKABOUT_SPRITE(inst.slice, def.picture, def.palette);
  else DEBUG("null container slice in set_walkabout_sprite");
  VISNPC();
}

constexpr int32_t kNpcStatScript = 12;

void readnpc(int32_t) {
  const int32_t stat = script_game.retvals[1];
  if (!BOUND_ARG(stat, 0, 18, "NPCstat: constant", nullptr, 5)) return;
  int32_t id = 0, pool = 0;
  // Fills in id and pool on success; npool must not be indexed with them otherwise.
  if (!GET_VALID_NPC_ID_POOL(script_game.retvals[0], GET_OPTIONAL_ARG(2, -1), id, pool)) return;
  const int32_t value = GETNPCD(state_game.npool[pool][id], stat);
  // The script stat is kept in trigger form and is decoded before a script sees it.
  script_game.script_return_value = stat == kNpcStatScript ? DECODETRIGGER(value, false) : value;
}

void alternpc(int32_t) {
  const int32_t stat = script_game.retvals[1], value = script_game.retvals[2];
  if (!BOUND_ARG(stat, 0, 18, "NPCstat: constant", nullptr, 5)) return;
  int32_t id = 0, pool = 0;
  if (!GET_VALID_NPC_ID_POOL(script_game.retvals[0], GET_OPTIONAL_ARG(3, -1), id, pool)) return;
  state_run.lump_reloading.npcd.dirty = -1;
  if (stat == 0) {
    // An out-of-range picture abandons the change, so neither the sprite call nor SETNPCD runs.
    if (value < 0 || value > gamedata_game.gen[genHighestWalkabout]) return;
    CHANGE_NPC_DEF_SPRITE(id, value, pool);
  } else if (stat == 1) {
    CHANGE_NPC_DEF_PAL(id, value, pool);
  }
  SETNPCD(state_game.npool[pool][id], stat, value);
}

}  // namespace

void install_npc_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  // Each handler has a single id here, so none of them needs the id it is called with.
  static constexpr Row kRows[] = {
      {78, &alternpc},       {120, &npcreference}, {121, &npcatspot},    {122, &getnpcid},
      {123, &npccopycount},  {124, &changenpcid},  {125, &createnpc},    {126, &destroynpc},
      {165, &npcatpixel},    {182, &readnpc},      {560, &npcisdisabled}, {598, &nextnpc},
      {709, &getnpcpool},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
