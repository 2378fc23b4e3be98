// Strings from game data: hero, item, map and attack names, the global text
// strings, text-box lines, slice lookup-code names, and expanding a string
// register's embed codes in place.
#include "commands/commands.h"

#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gamedata/textbox.h"
#include "gamedata/texthelpers.h"
#include "os/debug.h"
#include "script/embedtext.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "slices/slices.h"
#include "state/gamestate.h"
#include "state/plotstr.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Moves text between game data and the script's string registers. Most commands name the target
// register in retvals[0], check it along with the other arguments, and only then replace its text,
// so a refused argument leaves the register as it was. The name and global string commands also
// return 1 on success, and setheroname copies the other way, from register to hero. The text-box
// commands load the box into a local record, trim and expand a local string, and store it in the
// register last.
constexpr int32_t kLastGlobalString = 309;
constexpr int32_t kGlobalStringMax = 255;

// Returns a reference without checking id, so each caller runs VALID_PLOTSTR first. Assigning
// through it replaces the register's text.
std::string& text_of(int32_t id) { return state_play.plotstr[id].str; }

// Blanks (32) off both ends; other white space stays.
std::string trim_blanks(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  // A string of nothing but blanks has no such position, and substr would throw if given npos as
  // its start. With two blanks, "ab" and one blank, first is 2, last is 3, and two characters are
  // kept.
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// The text box's line, or "" past its last line.
std::string box_line(const TextBoxDefinition& box, int32_t line) {
  if (line < 0 || line >= static_cast<int32_t>(box.lines.size())) return "";
  return box.lines[static_cast<size_t>(line)];
}

bool valid_attack_number(int32_t n, int32_t errlvl) {
  // Scripts count attacks from 1 and records count from 0, hence the + 1. With 9 as the highest
  // record, n may be 1..10 and callers read record n - 1, which is 0..9.
  return BOUND_ARG(n, 1, gamedata_game.gen[genHighestAttack] + 1, "attack ID", nullptr, errlvl);
}

// ---- Names ----

void getheroname(int32_t) {
  const int32_t id = script_game.retvals[0], slot = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4) || !VALID_HERO_PARTY(slot)) return;
  text_of(id) = GAMESTATE.party[static_cast<size_t>(slot)].name;
  script_game.script_return_value = 1;
}

void setheroname(int32_t) {
  const int32_t id = script_game.retvals[0], slot = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4) || !VALID_HERO_PARTY(slot)) return;
  GAMESTATE.party[static_cast<size_t>(slot)].name = text_of(id);
  script_game.script_return_value = 1;
}

void getitemname(int32_t) {
  const int32_t id = script_game.retvals[0], item = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4) || !VALID_ITEM(item)) return;
  text_of(id) = READITEMNAME(item);
  script_game.script_return_value = 1;
}

void getitemdescription(int32_t) {
  const int32_t id = script_game.retvals[0], item = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4) || !VALID_ITEM(item)) return;
  text_of(id) = READITEMDESCRIPTION(item);
  script_game.script_return_value = 1;
}

void getmapname(int32_t) {
  const int32_t id = script_game.retvals[0], map = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4) || !VALID_MAP(map)) return;
  text_of(id) = GETMAPNAME(map);
  script_game.script_return_value = 1;
}

// The older numbering: n reads record n + 1, silently refused outside.
void getattackname(int32_t) {
  const int32_t id = script_game.retvals[0];
  // Widened to 64 bits before adding, so the largest 32-bit argument can't overflow. An argument
  // of -1 gives record 0, the one getattacknamebynumber reaches with 1.
  const int64_t record = static_cast<int64_t>(script_game.retvals[1]) + 1;
  if (!VALID_PLOTSTR(id, 4) || record < 0 || record > gamedata_game.gen[genHighestAttack]) return;
  text_of(id) = READATTACKNAME(static_cast<int32_t>(record));
  script_game.script_return_value = 1;
}

void getattacknamebynumber(int32_t) {
  const int32_t id = script_game.retvals[0], n = script_game.retvals[1];
  const bool id_ok = VALID_PLOTSTR(id, 4);
  // Both checks run before either result is tested, so two bad arguments are both checked and
  // reported. Joining them with && would skip the second, as happens in getattackcaption.
  const bool n_ok = valid_attack_number(n, 4);
  if (!id_ok || !n_ok) return;
  text_of(id) = READATTACKNAME(n - 1);
  script_game.script_return_value = 1;
}

void getattackcaption(int32_t) {
  const int32_t id = script_game.retvals[0], n = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 5) || !valid_attack_number(n, 5)) return;
  text_of(id) = READATTACKCAPTION(n - 1);
  script_game.script_return_value = 1;
}

void getglobalstring(int32_t) {
  const int32_t id = script_game.retvals[0], n = script_game.retvals[1];
  // An index outside 0..309 is refused with no error raised here, unlike the attack numbers that
  // go through BOUND_ARG.
  if (!VALID_PLOTSTR(id, 4) || n < 0 || n > kLastGlobalString) return;
  text_of(id) = READGLOBALSTRING(n, "", kGlobalStringMax);
  script_game.script_return_value = 1;
}

void getlookupcodename(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!VALID_PLOTSTR(id, 4)) return;
  text_of(id) = SLICELOOKUPCODENAME(script_game.retvals[1], script_game.retvals[2] != 0);
}

// ---- Text boxes and embed codes ----

// Box and line are clamped, never refused.
void stringfromtextbox(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!VALID_PLOTSTR(id, 4)) return;
  TextBoxDefinition box;
  // std::clamp needs its low bound no higher than its high one, so the inner max keeps the upper
  // bound at 0 or more.
  LOADTEXTBOX(box, std::clamp(script_game.retvals[1], 0, std::max(gamedata_game.gen[genHighestTextbox], 0)));
  const int32_t last_line = static_cast<int32_t>(box.lines.size()) - 1;
  std::string text = trim_blanks(box_line(box, std::clamp(script_game.retvals[2], 0, std::max(last_line, 0))));
  // Expansion follows trimming, so blanks that an embed code brings in at either end are kept.
  EMBEDTEXT(text);
  text_of(id) = std::move(text);
}

bool valid_textbox_args(int32_t id, int32_t box) {
  return VALID_PLOTSTR(id, 5) && BOUND_ARG(box, 0, gamedata_game.gen[genHighestTextbox], "textbox", nullptr, 5);
}

void textboxline(int32_t) {
  const int32_t id = script_game.retvals[0], box_id = script_game.retvals[1], line = script_game.retvals[2];
  if (!valid_textbox_args(id, box_id)) return;
  // Only a negative line is an error. One past the end goes through and leaves the register empty,
  // where stringfromtextbox would fall back to the last line.
  if (line < 0) {
    REPORTERR("invalid line number " + std::to_string(line), 5, "textbox line");
    return;
  }
  TextBoxDefinition box;
  LOADTEXTBOX(box, box_id);
  std::string text = box_line(box, line);
  // The trim flag is the last argument but is applied first, so expanded text is never trimmed.
  // textboxtext keeps the same order, with its flags one position lower.
  if (script_game.retvals[4] != 0) text = trim_blanks(text);
  if (script_game.retvals[3] != 0) EMBEDTEXT(text);
  text_of(id) = std::move(text);
}

void textboxtext(int32_t) {
  const int32_t id = script_game.retvals[0], box_id = script_game.retvals[1];
  if (!valid_textbox_args(id, box_id)) return;
  TextBoxDefinition box;
  LOADTEXTBOX(box, box_id);
  std::string text = TEXTBOX_LINES_TO_STRING(box, "\n");
  // Trims only the two ends of the joined text. Blanks beside inner line breaks stay, and trimming
  // stops at a line break because only the blank character counts.
  if (script_game.retvals[3] != 0) text = trim_blanks(text);
  if (script_game.retvals[2] != 0) EMBEDTEXT(text);
  text_of(id) = std::move(text);
}

// Slot 0 expands from the running game, 1..1000 from save slot file slot - 1.
void expandstring(int32_t) {
  const int32_t id = script_game.retvals[0];
  const int32_t slot = GET_OPTIONAL_ARG(1, 0);
  if (!VALID_PLOTSTR(id, 4)) return;
  // Returns the register's id, not 1, and is set before the slot is looked at, so a refused save
  // slot still returns the id with the text unchanged.
  script_game.script_return_value = id;
  if (slot == 0) {
    EMBEDTEXT(text_of(id));
  } else if (VALID_SAVE_SLOT(slot)) {
    EMBEDTEXT(text_of(id), 0, slot - 1);
  }
}

}  // namespace

// Each body has a number to itself, so none of them uses the command number it is passed.
void install_game_string_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {204, &getheroname},       {205, &setheroname},          {206, &getitemname},
      {557, &getitemdescription}, {207, &getmapname},          {208, &getattackname},
      {468, &getattacknamebynumber}, {526, &getattackcaption}, {209, &getglobalstring},
      {708, &getlookupcodename}, {240, &stringfromtextbox},    {529, &textboxline},
      {626, &textboxtext},       {241, &expandstring},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
