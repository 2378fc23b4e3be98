// The save document's world sections: the current map's NPC instances, the
// tag and one-time bit sets, the script layer's slices with their handles,
// and the vehicle ride.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/npcs.h"
#include "gamedata/tagnames.h"
#include "gamedata/vehicle.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "save/saverecords.h"
#include "save/savesections.h"
#include "slices/plotslices.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/npcinstances.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "util/limits.h"
#include "util/report.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

constexpr int32_t kOnetimeBits = 16000;

int32_t words_for(int32_t bits) { return (bits + 15) / 16; }

// The low 16 bits of each word of bits, the last word cut at count.
std::vector<int32_t> saved_words(std::span<const int32_t> bits, int32_t count) {
  std::vector<int32_t> words(static_cast<size_t>(words_for(count)), 0);
  for (size_t w = 0; w < words.size(); ++w) {
    const int32_t left = count - static_cast<int32_t>(w) * 16;
    words[w] = bits[w] & (left >= 16 ? 0xFFFF : (1 << left) - 1);
  }
  return words;
}

// keep_low: bits 0 and 1 keep their values (tag 0 is none and tag 1 never
// on); the one-time bits have no such bits, and bit 1 is a one-time-use
// NPC's as much as any other.
void load_bits(Node* data, std::span<int32_t> bits, int32_t count, bool keep_low) {
  if (count <= 0) return;
  std::vector<int32_t> words(static_cast<size_t>(words_for(count)), 0);
  EXT::LOADBITSETARRAY(data, words, static_cast<int32_t>(words.size()) - 1);
  // Word by word what SETTAG does bit by bit; a bit beyond the array is reported.
  const int32_t held = static_cast<int32_t>(std::min<int64_t>(count, 16 * static_cast<int64_t>(bits.size())));
  for (int32_t w = 0; w * 16 < held; ++w) {
    const int32_t in_word = std::min(held - w * 16, 16);
    int32_t mask = in_word == 16 ? 0xFFFF : (1 << in_word) - 1;
    if (w == 0 && keep_low) mask &= ~3;
    bits[w] = (bits[w] & ~mask) | (words[w] & mask);
  }
  for (int32_t n = held; n < count; ++n) SETTAG(bits, n, (words[n >> 4] >> (n & 15)) & 1);
}

// ---- Maps: the current map's NPC instances

struct MapsRecord {
  int32_t index = 0;  // the map
};
using M = MapsRecord;
constexpr const char* kMapsProc = "gamestate_maps_from_reload";

// A map node without "npcs" clears the instances.
constexpr Field<M> kMapFields[] = {
    {.id = svNpcs, .kind = fkCustom, .set = [](M& r, int64_t) { GAMESTATE_NPCS_FROM_RELOAD(nullptr, r.index); },
     .read = [](M& r, Node* npcs) { GAMESTATE_NPCS_FROM_RELOAD(npcs, r.index); },
     .write = [](M& r, Node* map) { GAMESTATE_NPCS_TO_RELOAD(map, r.index); }},
};
constexpr FieldTable<M> kMapTable{kMapFields, kMapsProc, nullptr, true};

// The current map alone is written and read; other maps' nodes are skipped.
constexpr Field<M> kMapsField = {
    .id = svMaps, .kind = fkList, .sub = &kMapTable, .item = svMap,
    .count = [](const M&) { return GAMESTATE.map.current_map + 1; },
    .first = [](const M&) { return GAMESTATE.map.current_map; }, .where = "node:/",
    .none_read = "couldn't find saved data for current map "};
constexpr FieldTable<M> kMapsTable{{&kMapsField, 1}, kMapsProc, nullptr};

// ---- Tags and one-time bits: "count", then the bits as "data"

struct BitsRecord {
  int32_t index = 0;
  std::span<int32_t> bits;
  int32_t most = 0;   // the bits the game has: the count written, the most read
  int32_t count = 0;  // the saved bits to load
  bool keep_low = true;  // bits 0 and 1 are not loaded (tags)
};
using B = BitsRecord;

template <void (*SetCount)(B&, int64_t)>
constexpr Field<B> kBitsFields[] = {
    {.id = svCount, .kind = fkInt, .get = [](const B& r) -> int64_t { return r.most; }, .set = SetCount},
    {.id = svData, .kind = fkCustom, .set = [](B& r, int64_t) { load_bits(nullptr, r.bits, r.count, r.keep_low); },
     .read = [](B& r, Node* data) { load_bits(data, r.bits, r.count, r.keep_low); },
     .write = [](B& r, Node* section) {
       const std::vector<int32_t> words = saved_words(r.bits, r.most);
       EXT::SAVEBITSETARRAY(add_child(section, svData), words, static_cast<int32_t>(words.size()));
     }},
};

void set_tag_count(B& r, int64_t count) {
  if (count > r.most) {
    RSAV_WARN("too many saved tags " + std::to_string(r.most) + " < " + std::to_string(count));
    count = r.most;
  } else if (count < 0) {
    RSAV_WARN("invalid saved tag count " + std::to_string(count) + "; no tag is loaded");
    count = 0;
  }
  r.count = static_cast<int32_t>(count);
}

void set_onetime_count(B& r, int64_t count) {
  if (count > r.most) {
    RSAV_WARN("too many saved onetime tags " + std::to_string(count) + " > " + std::to_string(r.most));
    count = r.most;
  } else if (count < 0) {
    RSAV_WARN("invalid saved onetime tag count " + std::to_string(count) + "; no onetime tag is loaded");
    count = 0;
  }
  r.count = static_cast<int32_t>(count);
}

constexpr FieldTable<B> kTagsTable{kBitsFields<set_tag_count>, "gamestate_tags_from_reload", nullptr, true};
constexpr FieldTable<B> kOnetimeTable{kBitsFields<set_onetime_count>, "gamestate_onetime_from_reload", nullptr, true};

B tag_bits() { return {.bits = state_play.tags, .most = MAX_TAG() + 1}; }
B onetime_bits() { return {.bits = state_play.onetime, .most = kOnetimeBits, .keep_low = false}; }

// Run over the saved tree before it loads. Handles outside
// 1..kMaxSavedSliceHandle are warned about and dropped. A handle saved twice
// goes to the later slice, as binding the tree in order would give it; the
// earlier one is warned about and keeps none. String properties longer than
// kMaxStringLength are warned about and cut.
void check_saved_slices(Node* slice_node, std::map<int64_t, Node*>& taken, int32_t depth) {
  if (depth > kMaxNodeDepth) return;
  for (Node* prop = FIRSTCHILD(slice_node); prop; prop = NEXTSIBLING(prop)) {
    const int32_t length = GETZSTRINGSIZE(prop);
    if (length <= kMaxStringLength) continue;
    RSAV_WARN("saved slice " + name_of(prop) + " of " + std::to_string(length) + " bytes is cut to " +
              std::to_string(kMaxStringLength));
    RESIZEZSTRING(prop, static_cast<int32_t>(kMaxStringLength));
  }
  if (Node* prop = GETCHILDBYNAME(slice_node, "tableslot_handle")) {
    const int64_t handle = GETINTEGER(prop);
    if (handle != 0) {
      const std::string h = std::to_string(handle);
      if (handle < 1 || handle > kMaxSavedSliceHandle) {
        RSAV_WARN("invalid saved slice handle " + h + " (1.." + std::to_string(kMaxSavedSliceHandle) +
                  "); the slice keeps no handle");
        SETCONTENT(prop, int64_t{0});
      } else if (Node*& holder = taken[handle]; holder) {
        RSAV_WARN("duplicate saved slice handle " + h + "; the later slice takes it");
        SETCONTENT(holder, int64_t{0});
        holder = prop;
      } else {
        holder = prop;
      }
    }
  }
  for (Node* child = FIRSTCHILD(GETCHILDBYNAME(slice_node, "children")); child; child = NEXTSIBLING(child))
    check_saved_slices(child, taken, depth + 1);
}

// A slice outside the loaded tree that holds one of its handles gives it up
// (and gets a new one when a script next asks), so each handle names one slice.
void release_taken_handles(const std::map<int64_t, Node*>& taken) {
  for (const auto& [handle, prop] : taken) {
    Slice* held = plotslices_entry(static_cast<int32_t>(handle));
    if (!held) continue;
    RSAV_WARN("saved slice handle " + std::to_string(handle) + " was held by another slice; the loaded slice takes it");
    held->TableSlot = 0;
    plotslices_free(static_cast<int32_t>(handle));
  }
}

// ---- Script slices: the script layer's tree

void load_sprite_layer(Node* saved) {
  if (!saved_games_enable("sprite_layer")) {
    DEBUG("RSAV: Ignoring saved spritelayer");
    return;
  }
  if (!state_game.SliceTable.Root) return;  // no game slice tree to load into
  // A second "slices" section of one document replaces what the first loaded;
  // otherwise a filled layer means the game was not reset before the load.
  if (state_game.SliceTable.ScriptLayer && state_game.SliceTable.ScriptLayer->NumChildren > 0) {
    if (save_game.sprite_layer_doc == GETDOCUMENT(saved))
      RSAV_WARN("sprite_layer loaded again; the earlier one is replaced");
    else
      showbug("RSAV: old sprite_layer meant to be empty");
  }
  save_game.sprite_layer_doc = GETDOCUMENT(saved);
  DELETESLICE(state_game.SliceTable.ScriptLayer);

  Slice* layer = NEWSLICEOFTYPE(slSpecial, state_game.SliceTable.Root);
  if (state_game.SliceTable.TextBox && state_game.SliceTable.TextBox->Parent == state_game.SliceTable.Root)
    INSERTSLICEBEFORE(state_game.SliceTable.TextBox, layer);
  layer->Fill = -1;
  state_game.SliceTable.ScriptLayer = layer;
  REFRESHSLICESCREENPOS(layer);

  std::map<int64_t, Node*> taken;
  check_saved_slices(saved, taken, 0);
  release_taken_handles(taken);
  SLICELOADFROMNODE(layer, saved, true);
  if (layer->Lookup != SL_SCRIPT_LAYER)
    DEBUGERROR("RSAV: sprite_layer has unexpected lookup code " + std::to_string(layer->Lookup));
  layer->Lookup = SL_SCRIPT_LAYER;
}

struct SlicesRecord {
  int32_t index = 0;
};
using L = SlicesRecord;

// Saved only when the game enables it; the reader checks that too.
constexpr Field<L> kSlicesFields[] = {
    {.id = svSpriteLayer, .kind = fkCustom, .missing = fmKeep,
     .when = [](const L&) { return saved_games_enable("sprite_layer") && state_game.SliceTable.ScriptLayer != nullptr; },
     .read = [](L&, Node* saved) { load_sprite_layer(saved); },
     .write = [](L&, Node* slices) { SLICESAVETONODE(state_game.SliceTable.ScriptLayer, add_child(slices, svSpriteLayer), true); }},
};
constexpr FieldTable<L> kSlicesTable{kSlicesFields, "gamestate_slices_from_reload", nullptr, true};

struct VehicleRecord {
  int32_t index = 0;
};
using V = VehicleRecord;
constexpr const char* kVehicleProc = "gamestate_vehicle_from_reload";

template <int32_t VehicleState::*M>
int64_t ride_get(const V&) { return state_play.vstate.*M; }
template <int32_t VehicleState::*M>
void ride_set(V&, int64_t v) { state_play.vstate.*M = static_cast<int32_t>(v); }
template <int32_t VehicleState::*M>
constexpr Field<V> ride_int(int32_t id) { return {.id = id, .kind = fkInt, .get = ride_get<M>, .set = ride_set<M>}; }
template <int32_t VehicleState::*M>
constexpr Field<V> ride_flag(int32_t id) { return {.id = id, .kind = fkFlag, .get = ride_get<M>, .set = ride_set<M>}; }

using VS = VehicleState;
constexpr Field<V> kRideFields[] = {
    ride_int<&VS::active>(svActive),          ride_int<&VS::npc>(svNpc),
    ride_int<&VS::old_speed>(svOldSpeed),     ride_flag<&VS::mounting>(svMounting),
    ride_flag<&VS::rising>(svRising),         ride_flag<&VS::falling>(svFalling),
    ride_flag<&VS::init_dismount>(svInitDismount), ride_flag<&VS::trigger_cleanup>(svTriggerCleanup),
    ride_flag<&VS::ahead>(svAhead),
};
constexpr FieldTable<V> kRideTable{kRideFields, kVehicleProc, "_ch1://"};

bool riding(const V&) { return state_play.vstate.id >= 0; }
// Nothing but the empty node without a ride.
constexpr Field<V> kVehicleFields[] = {
    {.id = svId, .kind = fkInt, .get = ride_get<&VS::id>, .set = ride_set<&VS::id>, .missing = fmKeep, .when = riding},
    {.id = svState, .kind = fkGroup, .when = riding, .sub = &kRideTable},
};
constexpr FieldTable<V> kVehicleTable{kVehicleFields, kVehicleProc, "node:/"};

}  // namespace

// ---- Maps and NPC instances ---------------------------------------------------------

void GAMESTATE_MAPS_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  M r;
  detail::write_list(kMapsField, r, SETCHILDNODE(parent, "maps"));
}

void GAMESTATE_NPCS_TO_RELOAD(Node* map_node, int32_t /*map*/) { GETORCREATECHILD(map_node, "npcs"); }

void GAMESTATE_MAPS_FROM_RELOAD(Node* node) {
  build_names(node);
  M r;
  detail::read_list(kMapsField, kMapsTable, r, node);
}

void GAMESTATE_NPCS_FROM_RELOAD(Node* npcs, int32_t map) {
  const XYPair offset = map_save_offset(map);
  CLEANNPCL(state_play.npc);
  for (Node* ch = FIRSTCHILD(npcs); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svNpc) {
      warn_unexpected("gamestate_npcs_from_reload", "node:/", ch);
      continue;
    }
    const int64_t n = GETINTEGER(ch);
    if (n < 0 || n >= kMaxNpcInstances) {
      RSAV_WARN("invalid npc instance " + std::to_string(n));
      continue;
    }
    LOAD_NPC_INSTANCE(ch, state_play.npc[n], offset);
  }
}

// ---- Tags and one-time bits ---------------------------------------------------------

void GAMESTATE_TAGS_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  B r = tag_bits();
  write_fields(kTagsTable, r, SETCHILDNODE(parent, "tags"));
}

void GAMESTATE_ONETIME_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  B r = onetime_bits();
  write_fields(kOnetimeTable, r, SETCHILDNODE(parent, "onetime"));
}

void GAMESTATE_TAGS_FROM_RELOAD(Node* node) {
  build_names(node);
  B r = tag_bits();
  read_fields(kTagsTable, r, node);
}

void GAMESTATE_ONETIME_FROM_RELOAD(Node* node) {
  build_names(node);
  B r = onetime_bits();
  read_fields(kOnetimeTable, r, node);
}

// ---- Script slices -------------------------------------------------------------------

void GAMESTATE_SLICES_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  L r;
  write_fields(kSlicesTable, r, SETCHILDNODE(parent, "slices"));
}

void GAMESTATE_SLICES_FROM_RELOAD(Node* node) {
  build_names(node);
  L r;
  read_fields(kSlicesTable, r, node);
}

// ---- The vehicle ---------------------------------------------------------------------

void GAMESTATE_VEHICLE_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  V r;
  write_fields(kVehicleTable, r, SETCHILDNODE(parent, "vehicle"));
}

void GAMESTATE_VEHICLE_FROM_RELOAD(Node* node) {
  if (!GETCHILDBYNAME(node, "id")) return;
  build_names(node);
  V r;
  read_fields(kVehicleTable, r, node);
  if (state_play.vstate.id < 0) return;
  // The ride indexes the NPC instances and the vehicle lump with these.
  if (state_play.vstate.id > gamedata_game.gen[genHighestVehicle] || state_play.vstate.npc < 0 || state_play.vstate.npc >= kMaxNpcInstances) {
    RSAV_WARN("invalid saved ride: vehicle " + std::to_string(state_play.vstate.id) + ", npc " + std::to_string(state_play.vstate.npc) +
              "; the ride is reset");
    reset_vehiclestate();
    return;
  }
  LOADVEHICLE(lumpprefix + ".veh", state_play.vstate.definition, state_play.vstate.id);
}
