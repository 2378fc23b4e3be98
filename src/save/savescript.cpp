// The save document's "script" section: non-zero globals, plot strings, the
// game-over and load-game triggers, the suspend bits and the script backdrop.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gamedata/gen.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "script/scriptstate.h"
#include "state/plotstr.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

constexpr const char* kProc = "gamestate_script_from_reload";
constexpr const char* kStringsProc = "gamestate_strings_from_reload";

// Decides which strings the save leaves out. The reset value of col is -1, so a string that
// differs only by col 0 is still written. The reader leaves a string that isn't listed as it is;
// it doesn't put these values back.
bool is_reset(const PlotString& s) {
  return s.str.empty() && s.col == -1 && s.x == 0 && s.y == 0 && s.bgcol == 0 && s.bits == 0;
}

// Changes one bit and keeps the others: word 1 with bit 1 turned on gives 3, and turned off again
// gives 1.
void set_bit(int32_t& word, int32_t bit, bool on) { word = on ? word | (1 << bit) : word & ~(1 << bit); }

struct ScriptRecord {
  // Set by the list reader and writer before an item's fields run; the plot string accessors below
  // find their string through it.
  int32_t index = 0;                // plot string
  bool keep_game_triggers = false;  // the game's own triggers stay (reading)
};
using R = ScriptRecord;

// Keeps the low 32 bits without a range check: 4294967297 becomes 1.
int32_t narrow(int64_t v) { return static_cast<int32_t>(v); }

// ---- Plot strings

template <int32_t PlotString::*M>
constexpr Field<R> plot_int(int32_t id) {
  // The member is a template argument, so the lambdas capture nothing and convert to the plain
  // function pointers a Field holds.
  return {.id = id,
          .kind = fkInt,
          .get = [](const R& r) -> int64_t { return state_play.plotstr[r.index].*M; },
          .set = [](R& r, int64_t v) { state_play.plotstr[r.index].*M = narrow(v); },
          .missing = fmKeep};
}

// A value other than 0 or 1 is warned about and leaves the style bit as it was.
void set_style(R& r, int64_t value) {
  if (value < 0 || value > 1)
    RSAV_WARN("invalid plotstr style " + std::to_string(value));
  else
    set_bit(state_play.plotstr[r.index].bits, 1, value == 1);
}

// Two fields share the bits word: bit 0 is visible and bit 1 is style, so bits 3 is written as
// visible 1 and style 1. Each setter touches its own bit only, so the children may come in either
// order. Every field is fmKeep: a child missing from the node leaves that part of the string
// unchanged.
constexpr Field<R> kPlotStringFields[] = {
    {.id = svStr, .kind = fkString, .missing = fmKeep,
     .gets = [](const R& r) { return state_play.plotstr[r.index].str; },
     .sets = [](R& r, std::string v) { state_play.plotstr[r.index].str = std::move(v); }, .what = "plot string"},
    plot_int<&PlotString::x>(svX),
    plot_int<&PlotString::y>(svY),
    plot_int<&PlotString::col>(svCol),
    plot_int<&PlotString::bgcol>(svBgcol),
    {.id = svVisible, .kind = fkInt, .get = [](const R& r) -> int64_t { return state_play.plotstr[r.index].bits & 1; },
     .set = [](R& r, int64_t v) { set_bit(state_play.plotstr[r.index].bits, 0, v != 0); }, .missing = fmKeep},
    {.id = svStyle, .kind = fkInt,
     .get = [](const R& r) -> int64_t { return (state_play.plotstr[r.index].bits & 2) ? 1 : 0; },
     .set = set_style, .missing = fmKeep},
};
constexpr FieldTable<R> kPlotStringTable{kPlotStringFields, kStringsProc, "n:/"};

// The plot strings not in their reset state.
constexpr Field<R> kStringsFields[] = {
    {.id = svStrings, .kind = fkList, .sub = &kPlotStringTable, .item = svString,
     .count = [](const R&) { return kPlotStrings; },
     .item_when = [](const R& r) { return !is_reset(state_play.plotstr[r.index]); },
     .bad_index = "invalid plotstring id ", .where = "stringsnode:/"},
};
// The null path plays no part in reading, because GAMESTATE_STRINGS_FROM_RELOAD hands the list
// field straight to read_field and never walks this table.
constexpr FieldTable<R> kStringsTable{kStringsFields, kStringsProc, nullptr};

// ---- The script node

// Suspend bit I of gen(genSuspendBits).
template <int32_t I>
constexpr Field<R> suspend_flag(int32_t id) {
  // The presence of the node is the value. Reading passes -1 for a node that is there and 0 for
  // one that is missing, so v != 0 sets the bit or clears it.
  return {.id = id,
          .kind = fkFlag,
          .get = [](const R&) -> int64_t { return (gamedata_game.gen[genSuspendBits] >> I) & 1; },
          .set = [](R&, int64_t v) { set_bit(gamedata_game.gen[genSuspendBits], I, v != 0); }};
}
constexpr Field<R> kSuspendFields[] = {
    suspend_flag<0>(svNpcs),        suspend_flag<1>(svPlayer),        suspend_flag<2>(svObstruction),
    suspend_flag<3>(svHerowalls),   suspend_flag<4>(svNpcwalls),      suspend_flag<5>(svCaterpillar),
    suspend_flag<6>(svRandomenemies), suspend_flag<7>(svBoxadvance),  suspend_flag<8>(svOverlay),
    suspend_flag<9>(svAmbientmusic),
};
// When the whole suspend group is missing, the reader warns once and then settles each flag to 0,
// which clears bits 0 to 9 and leaves the higher bits alone.
constexpr FieldTable<R> kSuspendTable{kSuspendFields, kProc, "_ch1://"};

// A game trigger unless the game keeps its own (a missing one is none).
template <int32_t Id, int32_t Gen>
constexpr Field<R> trigger() {
  // For a custom field, set runs only when the node is missing, and gets the fallback 0; a node
  // that is there goes through read. Both must test keep_game_triggers, or a save without the node
  // would clear a trigger the game keeps.
  return {.id = Id,
          .kind = fkCustom,
          .set = [](R& r, int64_t v) {
            if (!r.keep_game_triggers) gamedata_game.gen[Gen] = narrow(v);
          },
          .read = [](R& r, Node* node) {
            // The node is decoded even when the result is dropped, so its warnings still appear.
            const int32_t script_id = SCRIPT_TRIGGER_FROM_RELOAD(node);
            if (!r.keep_game_triggers) gamedata_game.gen[Gen] = script_id;
          },
          .write = [](R&, Node* script) { SCRIPT_TRIGGER_TO_RELOAD(script, save_name(Id), gamedata_game.gen[Gen]); }};
}

// The globals are read before the walk, over their whole range.
constexpr Field<R> kScriptFields[] = {
    {.id = svGlobals, .kind = fkCustom, .missing = fmKeep, .read = [](R&, Node*) {},
     .write = [](R&, Node* script) { GAMESTATE_GLOBALS_TO_RELOAD(script, 0, max_global_id); }},
    {.id = svStrings, .kind = fkCustom, .missing = fmKeep,
     .read = [](R&, Node* node) { GAMESTATE_STRINGS_FROM_RELOAD(node); },
     .write = [](R&, Node* script) { GAMESTATE_STRINGS_TO_RELOAD(script); }},
    trigger<svGameoverScript, genGameOverScript>(),
    trigger<svLoadgameScript, genLoadGameScript>(),
    {.id = svSuspend, .kind = fkGroup, .missing = fmWarnDefault, .sub = &kSuspendTable},
    {.id = svBackdrop, .kind = fkInt, .get = [](const R&) -> int64_t { return gamedata_game.gen[genScriptBackdrop]; },
     .set = [](R&, int64_t v) { gamedata_game.gen[genScriptBackdrop] = narrow(v); }},
};
// The writer follows the order of this table, while the reader follows the document. The globals
// entry has an empty read so that the walk knows the name and doesn't report it as unexpected.
constexpr FieldTable<R> kScriptTable{kScriptFields, kProc, "node:/"};

}  // namespace

namespace {

// Bit k set: v[k] is not 0 (k < n <= 32).
uint32_t nonzero_mask(const int32_t* v, int32_t n) {
  // The values 5, 0, -1 give mask 5: bits 0 and 2 are set.
  uint32_t mask = 0;
  for (int32_t k = 0; k < n; ++k) mask |= static_cast<uint32_t>(v[k] != 0) << k;
  return mask;
}

// Reads exactly 32 values, so the caller may pass only a full block. Both branches give the same
// mask as nonzero_mask(v, 32).
uint32_t nonzero_mask32(const int32_t* v) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint32_t zeros = 0;
  for (int32_t k = 0; k < 32; k += 4) {
    // An unaligned load, since a block may start at any global.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k));
    // The compare fills each lane that equals zero with ones, and movemask gathers the four sign
    // bits. Shifted by k they land on the bits of v[k] to v[k + 3].
    zeros |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, zero)))) << k;
  }
  // The bits gathered so far mark zeros; the inverse marks the non-zero values.
  return ~zeros;
#else
  return nonzero_mask(v, 32);
#endif
}

}  // namespace

void GAMESTATE_GLOBALS_TO_RELOAD(Node* script, int32_t first, int32_t last) {
  if (!script) return;
  // Both bounds are inclusive and are cut to the globals that exist. A range that ends up empty
  // writes nothing.
  first = std::max(first, 0);
  last = std::min(last, max_global_id);
  // The node is made even when every global is 0, because the reader warns when it is missing.
  Node* globals = GETORCREATECHILD(script, "globals");
  // Old entries inside the range are removed first, so writing twice into one document doesn't
  // list a global twice. Entries outside the range stay.
  for (Node* ch = FIRSTCHILD(globals); ch;) {
    // Taken before the free, after which ch can't be followed.
    Node* next = NEXTSIBLING(ch);
    const int64_t id = GETINTEGER(ch);
    if (NODENAME(ch) == "global" && id >= first && id <= last) FREENODE(ch);
    ch = next;
  }
  if (!globals) return;
  WriteNames names(globals);
  // The names are taken at the first global written (the table keeps the
  // order of first use).
  int32_t global_name = -2, int_name = -2;
  const int32_t* values = script_play.script_globals;
  // Most globals are 0: a mask of each block's non-zero ones (built without
  // a branch per global) leads to them.
  constexpr int32_t kBlock = 32;
  // With first 0 and last 40 the blocks are 0 to 31 and 32 to 40; the second has n = 9 and takes
  // the loop version, which doesn't read past last.
  for (int32_t base = first; base <= last; base += kBlock) {
    const int32_t n = std::min(kBlock, last - base + 1);
    uint32_t mask = n == kBlock ? nonzero_mask32(values + base) : nonzero_mask(values + base, n);
    // Each step clears the lowest set bit, so the ids come out in ascending order. With base 32
    // and mask 10 (bits 1 and 3) they are 33 and 35.
    for (; mask; mask &= mask - 1) {
      const int32_t id = base + std::countr_zero(mask);
      // -2 means not looked up yet. It differs from -1, which the look-up gives when the table
      // can't take the name, so a failed look-up isn't repeated for each global.
      if (global_name == -2) {
        global_name = WriteNames::index(node_doc(globals), svGlobal);
        int_name = WriteNames::index(node_doc(globals), svInt);
      }
      // Global 7 with value 12 becomes a "global" node holding 7 with an "int" child holding 12.
      append_child_inline(append_child_inline(globals, global_name, int64_t{id}), int_name, int64_t{values[id]});
    }
  }
}

void GAMESTATE_GLOBALS_FROM_RELOAD(Node* script, int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, max_global_id);
  // A save lists only non-zero globals, so the range is zeroed first, or a global absent from the
  // save would keep its earlier value. It comes before the check for the node, so a script node
  // without "globals" also leaves the range at 0.
  if (first <= last) std::fill(&script_play.script_globals[first], &script_play.script_globals[last] + 1, 0);
  // The name_id comparisons below depend on this table.
  build_names(script);
  Node* globals = GETCHILDBYNAME(script, "globals");
  if (!globals) {
    RSAV_WARN("in gamestate_globals_from_reload: Expected node parent:/globals missing");
    return;
  }
  for (Node* ch = FIRSTCHILD(globals); ch; ch = ch->nextSibling) {
    if (name_id(ch) != svGlobal) {
      warn_unexpected("gamestate_globals_from_reload", "parent:/globals/", ch);
      continue;
    }
    const int64_t id = ch->type == ntInteger ? ch->ival : GETINTEGER(ch);
    // An id that no global has is warned about; a valid one outside the requested range is skipped
    // silently. The id is tested in 64 bits, before it is used as an index. If an id is listed
    // twice, the last entry wins.
    if (id < 0 || id > max_global_id) {
      RSAV_WARN("invalid global id " + std::to_string(id));
    } else if (id >= first && id <= last) {
      // As written, "int" is a loaded global's first child.
      Node* value = ch->firstChild;
      // The shortcut needs loaded children with "int" in front; otherwise the child is looked up
      // by name. If there is none, the global becomes 0.
      if ((ch->flags & nfNotLoaded) || !value || name_id(value) != svInt) value = GETCHILDBYNAMEINDEX(ch, svInt);
      script_play.script_globals[id] =
          value && value->type == ntInteger ? static_cast<int32_t>(value->ival) : int_of(value);
    }
  }
}

void GAMESTATE_STRINGS_TO_RELOAD(Node* script) {
  if (!saved_games_enable("strings")) return;
  WriteNames names(script);
  R r;
  write_fields(kStringsTable, r, script);
}

void GAMESTATE_STRINGS_FROM_RELOAD(Node* strings) {
  if (!strings || !saved_games_enable("strings")) return;
  build_names(strings);
  R r;
  // The node passed in is the list itself. read_fields would look for a "strings" child inside it,
  // so the field is read directly.
  detail::read_field(kStringsFields[0], kStringsTable, r, strings);
}

void SCRIPT_TRIGGER_TO_RELOAD(Node* parent, const char* name, int32_t script_id) {
  // An existing trigger node of that name is reused. Script id 0 is written too, and stands for no
  // trigger.
  SETCHILDNODE(GETORCREATECHILD(parent, name), "id", script_id);
}

int32_t SCRIPT_TRIGGER_FROM_RELOAD(Node* trigger) {
  if (!trigger) return 0;
  if (GETCHILDBYNAME(trigger, "name")) {
    RSAV_WARN("still don't have code to lookup a script id by string!");
    return 0;
  }
  if (Node* id = GETCHILDBYNAME(trigger, "id")) return int_of(id);
  RSAV_WARN("neither 'id' nor 'name' found in script trigger node");
  return 0;
}

void GAMESTATE_SCRIPT_TO_RELOAD(Node* parent) {
  // Opened around the whole section, so the scopes that the globals and strings writers open for
  // the same document share its name indexes.
  WriteNames names(parent);
  R r;
  write_fields(kScriptTable, r, SETCHILDNODE(parent, "script"));
}

void GAMESTATE_SCRIPT_FROM_RELOAD(Node* node) {
  // Runs before the table walk, whose globals entry does nothing.
  GAMESTATE_GLOBALS_FROM_RELOAD(node, 0, max_global_id);
  R r;
  // Must be set before read_fields, since the trigger fields test it both when read and when
  // settled as missing.
  r.keep_game_triggers = PREFBIT(18);
  build_names(node);
  read_fields(kScriptTable, r, node);
}
