#include "map/npcuse.h"

#include "map/harm.h"
#include "map/mapgeometry.h"
#include "map/textbox.h"
#include "map/vehicles.h"
#include "script/triggers.h"
#include "sprites/tilemapdraw.h"
#include "state/autotags.h"
#include "state/currentmap.h"
#include "state/gamehooks.h"
#include "state/herowalkers.h"
#include "state/inventory.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "util/strings.h"
#include "util/util.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kActivationStepOn = 2;
constexpr int32_t kFacingNeverTurn = 2;

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

bool on_grid(int32_t v) { return v % kTileSize == 0; }

}  // namespace

int32_t FIND_USEABLE_NPC() {
  XYPair ahead = HEROPOS(0);
  WRAPAHEADXY(ahead, HERODIR(0), kTileSize, kTileSize);
  for (int32_t j = 0; j < kMaxNpcInstances; ++j) {
    NpcInstance& inst = state_play.npc[j];
    if (inst.id <= 0 || inst.suspend_use) continue;
    if (state_play.vstate.active && state_play.vstate.npc == j) continue;
    const NpcDefinition* def = live_npc_definition(inst);
    if (!def || def->activation == kActivationStepOn) continue;
    if (inst.x == ahead.x && inst.y == ahead.y) return j;
    // Only an NPC in the middle of a step along one axis can be met there.
    if (on_grid(inst.x) == on_grid(inst.y)) continue;
    XYPair dest{inst.x - inst.xgo, inst.y - inst.ygo};
    CROPPOSITION(dest.x, dest.y, kTileSize);
    if (dest.x == ahead.x && dest.y == ahead.y) return j;
    const XYPair origin{dest.x + kTileSize * sign(inst.xgo), dest.y + kTileSize * sign(inst.ygo)};
    if (origin.x == ahead.x && origin.y == ahead.y) {
      // Walk back the distance already walked.
      inst.xgo = sign(-inst.xgo) * (kTileSize - std::abs(inst.xgo));
      inst.ygo = sign(-inst.ygo) * (kTileSize - std::abs(inst.ygo));
      return j;
    }
  }
  return -1;
}

bool USENPC(int32_t how, int32_t npcnum) {
  if (npcnum < 0 || npcnum >= kMaxNpcInstances) return false;
  NpcInstance& inst = state_play.npc[npcnum];
  if (inst.suspend_use && how != kUseByScript) return false;
  // Scripts reach any slot through an NPC reference: an empty or disabled
  // slot has no definition to use.
  if (inst.id <= 0) return false;
  const NpcDefinition* found = live_npc_definition(inst);
  if (!found) return false;
  const NpcDefinition def = *found;  // a script or box may reload the pool

  if (def.item != 0) {
    GETITEM(def.item - 1, 1);
    EVALITEMTAGS();
  }

  int32_t& old_dir = state_play.text_box_display.speaker_old_dir;
  old_dir = -1;
  if (how != kUseByScript && def.facing != kFacingNeverTurn) {
    old_dir = inst.dir;
    inst.dir = (HERODIR(0) + 2) & 3;
  }

  // Set before the script is queued and the box loads, so both see it.
  if (def.onetime > 0) SETBIT(state_play.onetime.data(), kTagElements, 0, def.onetime, 1);

  if (def.script > 0) {
    const std::string where = "NPC ID " + std::to_string(inst.id - 1) + " at " + to_string(XYPair{inst.x, inst.y});
    TRIGGER_SCRIPT(def.script, 2, true, "NPC", where, script_play.script_queue, 0);
    TRIGGER_SCRIPT_ARG(0, def.script_arg, "arg");
    TRIGGER_SCRIPT_ARG(1, -1 - npcnum, "npcref");
  }

  if (def.vehicle != 0) TRY_MOUNT_VEHICLE(def.vehicle - 1, npcnum, false);

  if (def.textbox > 0) {
    state_play.text_box_display.speaker_npc = npcnum;
    LOADSAY(def.textbox);
    TAG_UPDATES(false);
  } else {
    TAG_UPDATES(true);
  }
  return true;
}
