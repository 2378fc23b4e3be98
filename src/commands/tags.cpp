// Tags and text boxes: reading and writing tags and one-time-use bits (each
// write refreshes what depends on tags), showing and advancing text boxes and
// asking which one shows.
#include "commands/commands.h"

#include "gamedata/tagnames.h"
#include "gamedata/texthelpers.h"
#include "map/textbox.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"
#include "state/tags.h"
#include "state/textboxstate.h"

#include <cstdlib>

namespace {

constexpr int32_t kLastOnetimeBit = 15999;
constexpr int32_t kOnetimeBits = 16 * kTagElements;

void checktag(int32_t) { script_game.script_return_value = std::abs(ISTAG(script_game.retvals[0], 0)); }

void settag(int32_t) {
  const int32_t t = script_game.retvals[0];
  if (t <= 1) return;
  const int32_t highest = MAX_TAG();
  if (t <= highest) {
    SETTAG(state_play.tags, t, script_game.retvals[1]);
  } else {
    SCRIPTERR("Setting onetime tags with the settag command is deprecated", 1);
    // A bit beyond the array is the script's error, not the engine's.
    const int32_t bit = t - (highest + 1);
    if (!BOUND_ARG(bit, 0, kOnetimeBits - 1, "onetime use tag", nullptr, 4)) return;
    SETTAG(state_play.onetime, bit, script_game.retvals[1]);
  }
  TAG_UPDATES(true);
}

bool valid_onetime_bit(int32_t n) { return BOUND_ARG(n, 1, kLastOnetimeBit, "onetime use tag", nullptr, 4); }

void checkonetimetag(int32_t) {
  if (valid_onetime_bit(script_game.retvals[0]))
    script_game.script_return_value = std::abs(ISTAG(state_play.onetime, script_game.retvals[0], 0));
}

void setonetimetag(int32_t) {
  if (!valid_onetime_bit(script_game.retvals[0])) return;
  SETTAG(state_play.onetime, script_game.retvals[0], script_game.retvals[1]);
  TAG_UPDATES(true);
}

void showtextbox(int32_t) {
  GameRequests& want = GAMESTATE.want;
  want.box = script_game.retvals[0] > 0 ? script_game.retvals[0] : 0;
  if (IMMEDIATE_SHOWTEXTBOX() && want.box > 0) {
    const int32_t box = want.box;
    want.box = 0;
    LOADSAY(box);
  }
}

void advancetextbox(int32_t) { ADVANCE_TEXT_BOX(); }

// A requested box wins over the one still on screen.
void currenttextbox(int32_t) {
  script_game.script_return_value = -1;
  if (state_play.text_box_display.on_screen != 0) script_game.script_return_value = state_play.text_box_display.box_id;
  if (!IMMEDIATE_SHOWTEXTBOX() && GAMESTATE.want.box > 0) script_game.script_return_value = GAMESTATE.want.box;
}

}  // namespace

void install_tag_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {11, &showtextbox},     {12, &checktag},       {13, &settag},          {86, &advancetextbox},
      {320, &currenttextbox}, {540, &checkonetimetag}, {541, &setonetimetag},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
