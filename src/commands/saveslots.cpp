// Save slots from scripts: saving, the save and load pickers, load requests,
// slot queries and deletion, moving globals between the game and a slot, the
// last-save-slot number and embed codes from a slot. Scripts number slots
// 1..1000; the save system's slot is one less.
#include "commands/commands.h"

#include <algorithm>

#include "gamedata/fades.h"
#include "gamedata/uilook.h"
#include "save/feedbackmail.h"
#include "save/savegame.h"
#include "script/embedtext.h"
#include "script/fibres.h"
#include "script/profiler.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/slicehandles.h"
#include "script/validators.h"
#include "slices/plotslices.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/plotstr.h"

namespace {

constexpr int32_t kLastGlobal = max_global_id;
constexpr int32_t kFadeoutNewGame = 43;

// The picker is a blocking screen: the fibre's time isn't counted meanwhile.
void savemenu(int32_t cmdid) {
  UntimedScope untimed;
  int32_t slot = game_hooks.PICKSAVE() + 1;
  if (slot < 0) slot = 0;
  script_game.script_return_value = slot;
  if (slot > 0 && (cmdid == 155 || script_game.retvals[0] != 0)) SAVEGAME(slot - 1, "");
}

void saveinslot(int32_t) {
  if (VALID_SAVE_SLOT(script_game.retvals[0])) SAVEGAME(script_game.retvals[0] - 1, "");
}

void lastsaveslot_command(int32_t) { script_game.script_return_value = save_game.lastsaveslot; }

void setlastsaveslot(int32_t) {
  if (script_game.retvals[0] == 0 || VALID_SAVE_SLOT(script_game.retvals[0]))
    save_game.lastsaveslot = script_game.retvals[0];
}

void saveslotused(int32_t) {
  if (VALID_SAVE_SLOT(script_game.retvals[0]))
    script_game.script_return_value = script_truth(SAVE_SLOT_USED(script_game.retvals[0] - 1, ""));
}

// The load happens at the game loop's next check and replaces every script,
// this one included: it waits and never resumes.
void request_load(int32_t slot) {
  GAMESTATE.want.loadgame = slot;
  SCRIPT_START_WAITING(0, 0);
}

void loadfromslot(int32_t) {
  const int32_t argc = script_command_argc();
  if (argc < 1) {
    SCRIPTERR("load from slot: Expected save slot as argument", 5);
    return;
  }
  const int32_t slot = script_game.retvals[0];
  if (!VALID_SAVE_SLOT(slot) || !SAVE_SLOT_USED(slot - 1, "")) return;
  GAMESTATE.want.script_args.assign(script_game.retvals + 1, script_game.retvals + std::min(argc, max_script_args));
  request_load(slot);
}

// The picker answers a slot, -1 for NEW GAME (or nothing to load) and -2 for
// EXIT, CANCEL and the cancel key: the script sees the slot + 1, 0 or -1.
void loadmenu(int32_t) {
  UntimedScope untimed;
  const bool offer_new_game = GET_OPTIONAL_ARG(1, 1) != 0;
  const int32_t answer = game_hooks.PICKLOAD(offer_new_game, false) + 1;
  script_game.script_return_value = answer;
  if (script_game.retvals[0] != 0) {
    if (answer == -1) {
      GAMESTATE.gameover = -1;
      GAMESTATE.want.quit = -1;
      SCRIPT_START_WAITING(0, 0);
      FADEOUT(gamedata_run.uilook[kFadeoutNewGame], 500);
    } else if (answer > 0) {
      request_load(answer);
    }
  }
}

void deletesave(int32_t) {
  if (VALID_SAVE_SLOT(script_game.retvals[0])) ERASE_SAVE_SLOT(script_game.retvals[0] - 1);
}

void importglobals(int32_t) {
  const int32_t slot = script_game.retvals[0];
  if (!VALID_SAVE_SLOT(slot)) return;
  int32_t first = script_game.retvals[1], last = script_game.retvals[2];
  if (first == -1) {
    first = 0;
    last = kLastGlobal;
  }
  if (first < 0 || first > kLastGlobal) return;
  if (last == -1) {
    // One global: answered from the slot, the game's value kept.
    const int32_t kept = script_play.script_globals[first];
    LOADGLOBALVARS(slot - 1, first, first);
    script_game.script_return_value = script_play.script_globals[first];
    script_play.script_globals[first] = kept;
    return;
  }
  if (last <= kLastGlobal && first <= last) LOADGLOBALVARS(slot - 1, first, last);
}

void exportglobals(int32_t) {
  const int32_t slot = script_game.retvals[0];
  if (!VALID_SAVE_SLOT(slot)) return;
  const int32_t first = script_game.retvals[1], last = script_game.retvals[2];
  if (first >= 0 && last <= kLastGlobal && first <= last) SAVEGLOBALVARS(slot - 1, first, last);
}

void embedslicetext(int32_t) {
  const int32_t handle = script_game.retvals[0];
  const int32_t slot = GET_OPTIONAL_ARG(1, 0);
  if (!VALID_PLOTSLICE(handle, 5)) return;
  script_game.script_return_value = handle;
  if (slot == 0 || VALID_SAVE_SLOT(slot)) EMBEDSLICETREE(plotslices_entry(handle), slot - 1);
}

// The subject and message come from string registers; -1 or a bad id leaves
// the text empty (the receiver fills in defaults).
void emailsavetodeveloper(int32_t) {
  const int32_t slot = script_game.retvals[0];
  if (slot != 0 && !VALID_SAVE_SLOT(slot)) return;
  auto text = [](int32_t id) { return id != -1 && VALID_PLOTSTR(id, 4) ? state_play.plotstr[id].str : std::string(); };
  EMAIL_SAVE_TO_DEVELOPER(slot - 1, "", text(script_game.retvals[1]), text(script_game.retvals[2]));
}

}  // namespace

void install_save_slot_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  constexpr Row kRows[] = {
      {170, &savemenu},     {155, &savemenu},      {166, &saveinslot},    {167, &lastsaveslot_command},
      {674, &setlastsaveslot}, {171, &saveslotused}, {174, &loadfromslot}, {234, &loadmenu},
      {175, &deletesave},   {172, &importglobals}, {173, &exportglobals}, {704, &embedslicetext},
      {604, &emailsavetodeveloper},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
