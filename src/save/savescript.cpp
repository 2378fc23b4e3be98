// The save document's "script" section: non-zero globals, plot strings, the
// game-over and load-game triggers, the suspend bits and the script backdrop.
#include <algorithm>
#include <string>

#include "gamedata/gen.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "script/scriptstate.h"
#include "state/plotstr.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

constexpr const char* kProc = "gamestate_script_from_reload";

// Suspend bit i of gen(genSuspendBits) and its flag node.
constexpr const char* kSuspendNames[] = {"npcs",      "player",        "obstruction", "herowalls", "npcwalls",
                                         "caterpillar", "randomenemies", "boxadvance", "overlay",   "ambientmusic"};
constexpr int32_t kSuspendIds[] = {svNpcs,        svPlayer,        svObstruction, svHerowalls, svNpcwalls,
                                   svCaterpillar, svRandomenemies, svBoxadvance,  svOverlay,   svAmbientmusic};
constexpr int32_t kSuspendFlags = 10;

bool is_reset(const PlotString& s) {
  return s.str.empty() && s.col == -1 && s.x == 0 && s.y == 0 && s.bgcol == 0 && s.bits == 0;
}

void set_bit(int32_t& word, int32_t bit, bool on) { word = on ? word | (1 << bit) : word & ~(1 << bit); }

void read_suspend(Node* node) {
  bool seen[kSuspendFlags] = {};
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    const int32_t* hit = std::find(std::begin(kSuspendIds), std::end(kSuspendIds), name_id(ch));
    if (hit == std::end(kSuspendIds)) {
      warn_unexpected(kProc, "_ch1://", ch);
      continue;
    }
    seen[hit - std::begin(kSuspendIds)] = true;
  }
  for (int32_t i = 0; i < kSuspendFlags; ++i) set_bit(gen[genSuspendBits], i, seen[i]);
}

void read_plot_string(Node* node, PlotString& s) {
  Node* style = nullptr;
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id(ch)) {
      case svStr: s.str = string_of(ch, "plot string"); break;
      case svX: s.x = int_of(ch); break;
      case svY: s.y = int_of(ch); break;
      case svCol: s.col = int_of(ch); break;
      case svBgcol: s.bgcol = int_of(ch); break;
      case svVisible: set_bit(s.bits, 0, GETINTEGER(ch) != 0); break;
      case svStyle: style = ch; break;
      default: warn_unexpected("gamestate_strings_from_reload", "n:/", ch);
    }
  }
  if (!style) return;
  const int64_t value = GETINTEGER(style);
  if (value < 0 || value > 1)
    RSAV_WARN("invalid plotstr style " + std::to_string(value));
  else
    set_bit(s.bits, 1, value == 1);
}

}  // namespace

void GAMESTATE_GLOBALS_TO_RELOAD(Node* script, int32_t first, int32_t last) {
  if (!script) return;
  first = std::max(first, 0);
  last = std::min(last, max_global_id);
  Node* globals = GETORCREATECHILD(script, "globals");
  for (Node* ch = FIRSTCHILD(globals); ch;) {
    Node* next = NEXTSIBLING(ch);
    const int64_t id = GETINTEGER(ch);
    if (NODENAME(ch) == "global" && id >= first && id <= last) FREENODE(ch);
    ch = next;
  }
  for (int32_t id = first; id <= last; ++id)
    if (script_globals[id] != 0) SETCHILDNODE(APPENDCHILDNODE(globals, "global", id), "int", script_globals[id]);
}

void GAMESTATE_GLOBALS_FROM_RELOAD(Node* script, int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, max_global_id);
  for (int32_t id = first; id <= last; ++id) script_globals[id] = 0;
  build_names(script);
  Node* globals = GETCHILDBYNAME(script, "globals");
  if (!globals) {
    RSAV_WARN("in gamestate_globals_from_reload: Expected node parent:/globals missing");
    return;
  }
  for (Node* ch = FIRSTCHILD(globals); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svGlobal) {
      warn_unexpected("gamestate_globals_from_reload", "parent:/globals/", ch);
      continue;
    }
    const int64_t id = GETINTEGER(ch);
    if (id < 0 || id > max_global_id)
      RSAV_WARN("invalid global id " + std::to_string(id));
    else if (id >= first && id <= last)
      script_globals[id] = child_int(ch, "int");
  }
}

void GAMESTATE_STRINGS_TO_RELOAD(Node* script) {
  if (!saved_games_enable("strings")) return;
  Node* strings = APPENDCHILDNODE(script, "strings");
  for (int32_t i = 0; i < kPlotStrings; ++i) {
    const PlotString& s = plotstr[i];
    if (is_reset(s)) continue;
    Node* node = APPENDCHILDNODE(strings, "string", i);
    SETCHILDNODE(node, "str", s.str);
    SETCHILDNODE(node, "x", s.x);
    SETCHILDNODE(node, "y", s.y);
    SETCHILDNODE(node, "col", s.col);
    SETCHILDNODE(node, "bgcol", s.bgcol);
    SETCHILDNODE(node, "visible", s.bits & 1);
    SETCHILDNODE(node, "style", (s.bits & 2) ? 1 : 0);
  }
}

void GAMESTATE_STRINGS_FROM_RELOAD(Node* strings) {
  if (!strings || !saved_games_enable("strings")) return;
  build_names(strings);
  for (Node* ch = FIRSTCHILD(strings); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svString) {
      warn_unexpected("gamestate_strings_from_reload", "stringsnode:/", ch);
      continue;
    }
    const int64_t id = GETINTEGER(ch);
    if (id < 0 || id >= kPlotStrings) {
      RSAV_WARN("invalid plotstring id " + std::to_string(id));
      continue;
    }
    read_plot_string(ch, plotstr[id]);
  }
}

void SCRIPT_TRIGGER_TO_RELOAD(Node* parent, const char* name, int32_t script_id) {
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
  Node* script = SETCHILDNODE(parent, "script");
  GAMESTATE_GLOBALS_TO_RELOAD(script, 0, max_global_id);
  GAMESTATE_STRINGS_TO_RELOAD(script);
  SCRIPT_TRIGGER_TO_RELOAD(script, "gameover_script", gen[genGameOverScript]);
  SCRIPT_TRIGGER_TO_RELOAD(script, "loadgame_script", gen[genLoadGameScript]);
  Node* suspend = SETCHILDNODE(script, "suspend");
  for (int32_t i = 0; i < kSuspendFlags; ++i)
    if ((gen[genSuspendBits] >> i) & 1) SETCHILDNODE(suspend, kSuspendNames[i]);
  SETCHILDNODE(script, "backdrop", gen[genScriptBackdrop]);
}

void GAMESTATE_SCRIPT_FROM_RELOAD(Node* node) {
  GAMESTATE_GLOBALS_FROM_RELOAD(node, 0, max_global_id);
  const bool keep_game_triggers = PREFBIT(18);
  build_names(node);

  bool seen[svAmbientmusic + 1] = {};
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    const int32_t id = name_id(ch);
    switch (id) {
      case svGlobals: break;
      case svStrings: GAMESTATE_STRINGS_FROM_RELOAD(ch); break;
      case svGameoverScript:
      case svLoadgameScript: {
        const int32_t script_id = SCRIPT_TRIGGER_FROM_RELOAD(ch);
        if (!keep_game_triggers) gen[id == svGameoverScript ? genGameOverScript : genLoadGameScript] = script_id;
        break;
      }
      case svSuspend: read_suspend(ch); break;
      case svBackdrop: gen[genScriptBackdrop] = int_of(ch); break;
      default: warn_unexpected(kProc, "node:/", ch); continue;
    }
    seen[id] = true;
  }
  if (!keep_game_triggers) {
    if (!seen[svGameoverScript]) gen[genGameOverScript] = 0;
    if (!seen[svLoadgameScript]) gen[genLoadGameScript] = 0;
  }
  if (!seen[svSuspend]) {
    RSAV_WARN(std::string("in ") + kProc + ": Did not see expected node node:/suspend");
    read_suspend(nullptr);
  }
  if (!seen[svBackdrop]) gen[genScriptBackdrop] = 0;
}
