// Waiting commands and script control: waits on ticks, walkers, the camera,
// keys and text boxes; requests the game loop carries out between ticks
// (doors, battles, teleports, NPC use, game over, a new game, another game);
// starting scripts by id and questions about scripts.
#include "commands/commands.h"
#include "commands/rungame.h"

#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "input/input.h"
#include "input/keys.h"
#include "map/heropathing.h"
#include "script/fibres.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptmisc.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/npcrefs.h"
#include "state/textboxstate.h"
#include "util/strings.h"

#include <string>

namespace {

constexpr int32_t kSuspendNpcsBit = 0;
constexpr int32_t kSuspendBoxAdvanceBit = 7;

// The record of the call at nowscript. A wait test finds here what its body passed to
// SCRIPT_START_WAITING: the first value as waitarg, the second as waitarg2.
ScriptCallRecord& waiting_call() { return script_play.script_calls[script_play.nowscript]; }

bool suspended(int32_t bit) { return READBIT(gamedata_game.gen.data(), kGenSize, genSuspendBits, bit) != 0; }

// Camera modes 2 and 3 move the camera on their own.
bool camera_moving() { return gamedata_game.gen[genCameraMode] == 2 || gamedata_game.gen[genCameraMode] == 3; }


// Both conditions are needed: a hero whose xgo and ygo are 0 while a path is still active would
// otherwise count as arrived. The rank indexes herow directly, so callers must keep it within the
// caterpillar.
bool hero_still(int32_t rank) {
  const HeroWalker& h = state_game.herow[static_cast<size_t>(rank)];
  return h.xgo == 0 && h.ygo == 0 && !HERO_IS_PATHFINDING(rank);
}

// Waits whose test ends them at the first check: the game loop has acted on
// the command's request by then.
void end_at_next_test(int32_t) { SCRIPT_STOP_WAITING(0); }
// Waits that never end here: the game loop resets the game first.
void never_ends(int32_t) {}

// ---- Ticks, walkers and the camera ----

void wait_command(int32_t) {
  // Zero or a negative count starts no wait, and the script goes straight on.
  if (script_game.retvals[0] > 0) SCRIPT_START_WAITING(script_game.retvals[0], 0);
}
void wait_test(int32_t) {
  ScriptCallRecord& call = waiting_call();
  // The count is lowered before it is compared: a wait of 3 goes to 2, 1 and 0, and ends at the
  // third check.
  call.waitarg -= 1;
  if (call.waitarg <= 0) SCRIPT_STOP_WAITING(0);
}

void waitforall(int32_t) { SCRIPT_START_WAITING(script_game.retvals[0], 0); }
// Returns at the first thing still moving, so the wait ends only in a check where heroes, NPCs and
// camera are all found at rest together.
void waitforall_test(int32_t) {
  for (int32_t rank = 0; rank < kCaterpillarRanks; rank++)
    if (!hero_still(rank)) return;
  const bool npcs_suspended = suspended(kSuspendNpcsBit);
  for (const NpcInstance& n : state_play.npc) {
    if (n.id <= 0) continue;
    // Steps hold up the wait only while NPCs are suspended. Otherwise an NPC that keeps walking by
    // itself could keep the script waiting indefinitely. A movement override, tested next, counts
    // in both cases.
    if (npcs_suspended && (n.xgo != 0 || n.ygo != 0)) return;
    if (n.movement_override.mode != 0) return;
  }
  if (camera_moving()) return;
  SCRIPT_STOP_WAITING(0);
}

void waitforhero(int32_t) {
  if (VALID_HERO_CATERPILLAR_RANK(script_game.retvals[0])) SCRIPT_START_WAITING(script_game.retvals[0], 0);
}
void waitforhero_test(int32_t) {
  const int32_t rank = waiting_call().waitarg;
  // The rank is checked again before it indexes herow. The wait is stopped along with the error,
  // or the same error would come back at each check.
  if (rank < 0 || rank >= kCaterpillarRanks) {
    SCRIPTERR("waiting for nonexistant hero " + std::to_string(rank), 8);
    SCRIPT_STOP_WAITING(0);
    return;
  }
  if (hero_still(rank)) SCRIPT_STOP_WAITING(0);
}

void waitfornpc(int32_t) {
  const int32_t ref = script_game.retvals[0];
  // A reference from 0 up names an NPC definition and a negative one an instance, so the accepted
  // range runs from -kMaxNpcInstances to the last definition of pool 0.
  const int32_t last_definition = static_cast<int32_t>(state_game.npool[0].size()) - 1;
  // A definition without an instance on the map doesn't wait either.
  if (ref < -kMaxNpcInstances || ref > last_definition || GETNPCREF(ref, 0, 0) < 0) return;
  // The current map is stored with the reference, so that the test can notice a map change.
  SCRIPT_START_WAITING(ref, GAMESTATE.map.current_map);
}
void waitfornpc_test(int32_t) {
  const ScriptCallRecord& call = waiting_call();
  // The reference is resolved anew at each check, because the NPC may have gone since the last
  // one. That, or a different current map, ends the wait instead of leaving the script stuck.
  const int32_t i = GETNPCREF(call.waitarg, 0, 0);
  if (i < 0 || GAMESTATE.map.current_map != call.waitarg2) {
    SCRIPT_STOP_WAITING(0);
    return;
  }
  const NpcInstance& n = state_play.npc[static_cast<size_t>(i)];
  if (n.xgo == 0 && n.ygo == 0 && n.movement_override.mode == 0) SCRIPT_STOP_WAITING(0);
}

void waitforcamera(int32_t) { SCRIPT_START_WAITING(script_game.retvals[0], 0); }
void waitforcamera_test(int32_t) {
  if (!camera_moving()) SCRIPT_STOP_WAITING(0);
}

// ---- Keys ----

constexpr int32_t kWaitforkey = 9;

// Scripts compiled before "3U " passed the old key codes: 0..5 the controls,
// 99 any key.
int32_t old_key_code(int32_t k) {
  // Turns old codes into the negative ones used now: 0 becomes -2, 5 becomes -7, and 99 becomes
  // -1, any key. Negative codes pass unchanged. Any other number is reported and treated as any
  // key.
  if (k < 0) return k;
  if (k == 99) return -1;
  if (k <= 5) return -2 - k;
  SCRIPTERR("You wrongly passed a scancode (eg. key:space) to the 'wait for key' command. This was equivalent to "
            "'anykey', but 'wait for key' now genuinely supports scancodes. if you reimport your scripts, this will "
            "wait for that key instead of for anykey.",
            5);
  return -1;
}

void waitforkey(int32_t cmdid) {
  int32_t k = script_game.retvals[0];
  // This body serves two command ids. Only kWaitforkey, and only in scripts with the older
  // definitions, has its argument translated; the other id takes the code as given.
  if (cmdid == kWaitforkey && !script_game.definitions_3u_or_later) k = old_key_code(k);
  // Checked after the translation, so an old 99 has already become -1 here. A code outside the
  // range is reported and starts no wait.
  if (k < -9 || k > 163) {
    SCRIPTERR("Unrecognised scancode " + std::to_string(k), 5);
    return;
  }
  SCRIPT_START_WAITING(k, 0);
}

bool new_press(int32_t scancode) { return KEYVAL(scancode) > 1; }

void waitforkey_test(int32_t) {
  const int32_t k = waiting_call().waitarg;
  // With a text box showing in touch mode, releasing the mouse button of bit 0 ends the wait as a
  // key press would. In other cases the input side is told that a script wants keys.
  if (TEXTBOX_SHOWING() && USE_TOUCH_TEXTBOXES()) {
    if (READMOUSE().release & 1) {
      SCRIPT_STOP_WAITING(0);
      return;
    }
  } else {
    A_SCRIPT_WANTS_KEYS();
  }
  if (k != -1) {
    // The unfiltered Alt key also counts as the menu and cancel controls, so a wait for either of
    // them ends on a new Alt press.
    const bool alt_counts = k == CC_MENU || k == CC_CANCEL;
    if (SCRIPT_KEYVAL(k, 0) > 1 || (alt_counts && new_press(SC_UNFILTERED_ALT))) SCRIPT_STOP_WAITING(0);
    return;
  }
  int32_t pressed = ANYKEYPRESSED(true, GAMESTATE.click_keys != 0, 2);
  // Alt is looked up separately and replaces whatever ANYKEYPRESSED found. The key that ended the
  // wait is passed on as its result; 0 means nothing was pressed and the wait goes on.
  if (new_press(SC_UNFILTERED_ALT)) pressed = SC_UNFILTERED_ALT;
  if (pressed != 0) SCRIPT_STOP_WAITING(pressed);
}

// ---- Text boxes ----

void waitfortextbox(int32_t) {
  if (!suspended(kSuspendBoxAdvanceBit)) SCRIPT_START_WAITING(script_game.retvals[0], 0);
}
void waitfortextbox_test(int32_t) {
  // The suspend bit is tested here as well as in the body: if box advancing becomes suspended
  // during the wait, the script is released rather than held by a box that may not close.
  if (!TEXTBOX_SHOWING() || suspended(kSuspendBoxAdvanceBit)) SCRIPT_STOP_WAITING(0);
}

// ---- Requests to the game loop ----

void usedoor(int32_t) {
  // Stored one higher than the door number, so that door 0 becomes 1 and differs from a cleared
  // request. The NPC and battle requests below use the same shift.
  GAMESTATE.want.usedoor = script_game.retvals[0] + 1;
  // The second argument is optional and defaults to 1, so leaving it out asks for the fade.
  GAMESTATE.want.door_fade = GET_OPTIONAL_ARG(1, 1) != 0 ? -1 : 0;
  SCRIPT_START_WAITING(0, 0);
}

void fightformation(int32_t) {
  const int32_t formation = script_game.retvals[0];
  // A bad formation gives -1 at once, without a wait. A real battle gives 1 or 0 from the wait
  // test, so a script can tell the three apart.
  if (formation < 0 || formation > gamedata_game.gen[genHighestFormation]) {
    script_game.script_return_value = -1;
    return;
  }
  GAMESTATE.want.battle = formation + 1;
  SCRIPT_START_WAITING(0, 0);
}
void fightformation_test(int32_t) { SCRIPT_STOP_WAITING(GAMESTATE.won_last_battle != 0 ? 1 : 0); }

void usenpc(int32_t) {
  const int32_t i = GETNPCREF(script_game.retvals[0], 0, 0);
  if (i < 0) return;
  GAMESTATE.want.usenpc = i + 1;
  SCRIPT_START_WAITING(0, 0);
}

void teleporttomap(int32_t) {
  if (!VALID_MAP(script_game.retvals[0])) return;
  GAMESTATE.map.current_map = script_game.retvals[0];
  // The arguments are tiles and the position is in pixels, 20 to a tile: tile (3, 2) becomes (60,
  // 40).
  SET_HEROPOS(0, XYPair{script_game.retvals[1] * 20, script_game.retvals[2] * 20});
  GAMESTATE.want.teleport = -1;
  SCRIPT_START_WAITING(0, 0);
}

void gameover(int32_t) {
  GAMESTATE.gameover = -1;
  SCRIPT_START_WAITING(0, 0);
}

void resetgame(int32_t) {
  const int32_t n = script_command_argc();
  GAMESTATE.want.resetgame = -1;
  // The arguments are copied into the request, whose reader runs after this command has returned.
  GAMESTATE.want.script_args.assign(script_game.retvals, script_game.retvals + n);
  SCRIPT_START_WAITING(0, 0);
}

void rungame(int32_t) { RUN_GAME(); }
void checkgameexists(int32_t) { script_game.script_return_value = CHECK_GAME_EXISTS(); }

// ---- Scripts ----

void setdeathscript(int32_t) {
  gamedata_game.gen[genGameOverScript] = script_game.retvals[0] > 0 ? script_game.retvals[0] : 0;
}

void runscriptbyid(int32_t) {
  // RUNSCRIPT prepares the new script's state; the arguments are copied first.
  const int32_t n = script_command_argc();
  int32_t args[max_script_args];
  for (int32_t i = 0; i < n; i++) args[i] = script_game.retvals[i];
  const int32_t id = args[0];
  // Id 0 and a failed load share one path: an error and a result of -1. Arguments may be set only
  // after RUNSCRIPT has succeeded, as they go to the new script.
  if (id == 0 || RUNSCRIPT(id, false, false, "runscriptbyid") != 1) {
    SCRIPTERR("run script by id failed loading " + std::to_string(id), 6);
    script_game.script_return_value = -1;
    return;
  }
  // Argument 0 was the script's id, so the rest move down by one: args[1] becomes the new script's
  // argument 0.
  for (int32_t i = 1; i < n; i++) SETSCRIPTARG(i - 1, args[i]);
}

void getcallingscriptid(int32_t) {
  const int32_t depth = script_game.retvals[0];
  if (depth < 1) {
    SCRIPTERR("get calling script id: expected a depth of at least 1", 5);
    return;
  }
  script_game.script_return_value = ANCESTOR_SCRIPT_ID(script_play.nowscript, depth);
}

void decodetrigger(int32_t) { script_game.script_return_value = DECODETRIGGER(script_game.retvals[0], false); }

}  // namespace

void install_control_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
    WaitConditionTest test;
  };
  // A row with a null test belongs to a command that finishes within its body. A body that calls
  // SCRIPT_START_WAITING needs a test here to decide when the script resumes.
  static constexpr Row kRows[] = {
      {1, &wait_command, &wait_test},
      {2, &waitforall, &waitforall_test},
      {3, &waitforhero, &waitforhero_test},
      {4, &waitfornpc, &waitfornpc_test},
      {9, &waitforkey, &waitforkey_test},
      {15, &usedoor, &end_at_next_test},
      {16, &fightformation, &fightformation_test},
      {35, &usenpc, &end_at_next_test},
      {42, &waitforcamera, &waitforcamera_test},
      {59, &waitfortextbox, &waitfortextbox_test},
      {61, &teleporttomap, &end_at_next_test},
      {73, &gameover, &never_ends},
      {74, &setdeathscript, nullptr},
      {176, &runscriptbyid, nullptr},
      {244, &waitforkey, &waitforkey_test},
      {438, &resetgame, &never_ends},
      {568, &getcallingscriptid, nullptr},
      {620, &rungame, &never_ends},  // the main loop ends the game in the same tick
      {627, &checkgameexists, nullptr},
      {691, &decodetrigger, nullptr},
  };
  for (const Row& row : kRows) {
    INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
    if (row.test) INSTALL_WAIT_CONDITION(row.id, row.test);
  }
  // Waits of commands whose bodies live in other families.
  INSTALL_WAIT_CONDITION(76, &end_at_next_test);  // fadescreenin: the main loop fades in
  INSTALL_WAIT_CONDITION(234, &never_ends);       // loadmenu: the load kills the scripts first
}
