// System commands: the clock and date, random numbers, script globals and
// gen, the platform answers, engine settings and small game-state queries.
#include "commands/commands.h"

#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "image/screenshot.h"
#include "script/scriptcommands.h"
#include "script/scriptmisc.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "slices/plotslices.h"
#include "state/gamestate.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"
#include "util/clock.h"
#include "util/strings.h"
#include "util/startup.h"
#include "util/util.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Powers of two are exact in a double, so the range tests and the wrapping below lose nothing to
// rounding.
constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo32 = 4294967296.0;

// The nearest integer (halves to even), or INT32_MIN when x is not a number
// or rounds outside the 32-bit range.
int32_t round_to_int32(double x) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(x);
  // Written as a negated "in range" so that NaN, which fails both comparisons, also takes this
  // exit. Casting a NaN or an out-of-range double to int32_t would be undefined behaviour.
  if (!(r >= -kTwoTo31 && r < kTwoTo31)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// x wrapped into the signed 32-bit range, then rounded.
int32_t wrapped_int32(double x) { return round_to_int32(std::fmod(x + kTwoTo31, kTwoTo32) - kTwoTo31); }

// ---- Clock and time ----

void playtimedays(int32_t) { script_game.script_return_value = gamedata_game.gen[genPlayDays]; }
void playtimehours(int32_t) { script_game.script_return_value = gamedata_game.gen[genPlayHours]; }
void playtimeminutes(int32_t) { script_game.script_return_value = gamedata_game.gen[genPlayMinutes]; }

// Each command reads the clock anew and cuts its field out of the text.
std::string time_text() {
  const std::tm t = LOCAL_TIME();
  char buf[40];
  // The fixed two-digit fields keep the positions constant, as in "09:05:30", where the hour
  // starts at character 1, the minute at 4 and the second at 7. The callers of field rely on these
  // positions.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}
std::string date_text() {
  const std::tm t = LOCAL_TIME();
  char buf[40];
  // tm_mon counts from 0 and tm_year from 1900, hence the two additions. March 7 of 2024 becomes
  // "03-07-2024", so the month comes first and the year takes four characters from position 7.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buf;
}
// Characters first..first + length - 1 (1-based) as a number, 0 when they aren't one.
int32_t field(const std::string& text, size_t first, size_t length) {
  // The test comes first because substr throws when it starts beyond the end. A first of 0 wraps
  // to a huge unsigned number and gives 0 too. With "14:05:09", 4 and 2, the piece is "05" and the
  // result 5.
  return first - 1 < text.size() ? STR2INT(std::string_view(text).substr(first - 1, length), 0) : 0;
}

void systemhour(int32_t) { script_game.script_return_value = field(time_text(), 1, 2); }
void systemminute(int32_t) { script_game.script_return_value = field(time_text(), 4, 2); }
void systemsecond(int32_t) { script_game.script_return_value = field(time_text(), 7, 2); }
void systemmonth(int32_t) { script_game.script_return_value = field(date_text(), 1, 2); }
void systemday(int32_t) { script_game.script_return_value = field(date_text(), 4, 2); }
void systemyear(int32_t) { script_game.script_return_value = field(date_text(), 7, 4); }

void milliseconds(int32_t) {
  // The count passes 2147483647 after almost 25 days and goes on from the negative end of the
  // range: 2147483648 reads as -2147483648. Scripts should compare differences, not absolute
  // values.
  script_game.script_return_value = wrapped_int32((TIMER() - program_start_time) * 1000.0);
}

// Counts from TIMER's own zero point, not from program_start_time, and runs through the whole
// 32-bit range about every 72 minutes.
void microseconds(int32_t) { script_game.script_return_value = wrapped_int32(TIMER() * 1000000.0); }

// ---- Random numbers and arithmetic ----

void seedrandom(int32_t) {
  const int32_t seed = script_game.retvals[0];
  // A nonzero seed is passed on unchanged, so a script can ask for the same seed again. Zero means
  // "seed from the clock", scaled up so that fractions of a second count as well.
  RESEED_PRNG(seed != 0 ? static_cast<double>(seed) : TIMER() * 1000000000.0);
}

void multdiv(int32_t) {
  const int32_t a = script_game.retvals[0], b = script_game.retvals[1], c = script_game.retvals[2];
  // Reported before the division; the return value is left as it was.
  if (c == 0) {
    SCRIPTERR("division by zero: " + std::to_string(a) + "*" + std::to_string(b) + "/0", 5);
    return;
  }
  // The product is formed as a double because a * b can far exceed 32 bits. The quotient then
  // saturates instead of wrapping: 2000000000 * 2 / 1 ends as 2147483647.
  const double x = BOUND(static_cast<double>(a) * b / c, -kTwoTo31, kTwoTo31 - 1);
  // Adding a half and flooring sends halves upward on both sides of zero: 5 * 1 / 2 gives 3, and
  // -5 * 1 / 2 gives -2.
  script_game.script_return_value = round_to_int32(std::floor(x + 0.5));
}

// ---- Script globals and gen ----

void readgeneral(int32_t) {
  // An index outside gen is ignored without a script error, and the return value stays untouched.
  if (script_game.retvals[0] >= 0 && script_game.retvals[0] < kGenSize)
    script_game.script_return_value = gamedata_game.gen[script_game.retvals[0]];
}

void writegeneral(int32_t) {
  // Stores the number without checking its value and refreshes nothing that depends on the entry.
  // A new screen size written here isn't applied by this command, as setresolution would do.
  if (script_game.retvals[0] >= 0 && script_game.retvals[0] < kGenSize)
    gamedata_game.gen[script_game.retvals[0]] = script_game.retvals[1];
}

void lastmapid(int32_t) { script_game.script_return_value = gamedata_game.gen[genHighestMap]; }
void resolutionwidth(int32_t) { script_game.script_return_value = gamedata_game.gen[genScreenWidth]; }
void resolutionheight(int32_t) { script_game.script_return_value = gamedata_game.gen[genScreenHeight]; }

// ---- Platform and engine settings ----

void answer_1(int32_t) { script_game.script_return_value = 1; }
// Sets nothing, so the answer is the value script_return_value already holds when the command
// starts.
void answer_0(int32_t) {}
void runningonmobile(int32_t) { script_game.script_return_value = script_truth(RUNNING_ON_MOBILE()); }
void runningonconsole(int32_t) { script_game.script_return_value = script_truth(RUNNING_ON_CONSOLE()); }
void runningonouya(int32_t) { script_game.script_return_value = script_truth(RUNNING_ON_OUYA()); }

void setresolution(int32_t) {
  const int32_t w = script_game.retvals[0], h = script_game.retvals[1];
  // Both limits are inclusive: 10 by 10 and 1280 by 960 pass. A refused size changes neither gen
  // nor the window.
  if (w <= 9 || w > 1280 || h <= 9 || h > 960) {
    SCRIPTERR(INTERPRETER_CONTEXT_NAME() + "invalid resolution " + std::to_string(w) + "," + std::to_string(h) +
                  " should be in the range of 10,10 to 1280,960",
              4);
    return;
  }
  // Both entries are stored before the hook runs, so whatever it calls finds the new size in gen,
  // as resolutionwidth and resolutionheight do.
  gamedata_game.gen[genScreenWidth] = w;
  gamedata_game.gen[genScreenHeight] = h;
  command_hooks.APPLY_GAME_WINDOW_SETTINGS(0);
}

void enablespeedcontrol(int32_t) { speedcontrol = true; }
void disablespeedcontrol(int32_t) { speedcontrol = false; }

// The one place that changes the tick length, so that the speed control and the animation rate get
// the same number of milliseconds.
void set_tick_length(int32_t ms) {
  command_hooks.SET_SPEEDCONTROL(ms);
  SET_ANIMATION_FRAMERATE(ms);
}

void settickmilliseconds(int32_t) {
  const int32_t ms = script_game.retvals[0];
  // The limits stand for 62.5 down to 5 ticks a second. Outside them the old tick length stays.
  if (BOUND_ARG(ms, 16, 200, "milliseconds (must be in the range 16 to 200)", nullptr, 4)) set_tick_length(ms);
}

// Goes back to the length stored in gen, which is passed on without the 16 to 200 test.
void resettickmilliseconds(int32_t) { set_tick_length(gamedata_game.gen[genTickMilliseconds]); }

constexpr int32_t kBattleMeterPauseBit = 13;
void battlemeterpause(int32_t) { script_game.script_return_value = script_truth(PREFBIT(kBattleMeterPauseBit)); }
// Any nonzero argument switches the bit on. The reader above uses the same constant, so the two
// can't drift apart.
void setbattlemeterpause(int32_t) { SETPREFBIT(kBattleMeterPauseBit, script_game.retvals[0] != 0); }

void enableinputtext(int32_t) { GAMESTATE.text_input_enabled = script_game.retvals[0]; }
void inputtextenabled(int32_t) { script_game.script_return_value = GAMESTATE.text_input_enabled; }

void takescreenshot(int32_t) { SCREENSHOT("", -1, true); }

// ---- Game-state queries ----

void randombattlecountdown(int32_t) { script_game.script_return_value = GAMESTATE.random_battle_countdown; }
// A negative argument is stored as 0, so -5 and 0 have the same effect.
void setrandombattlecountdown(int32_t) { GAMESTATE.random_battle_countdown = LARGE(0, script_game.retvals[0]); }

void currentvehicle(int32_t) { script_game.script_return_value = state_play.vstate.active ? state_play.vstate.id : -1; }
void currentvehiclenpc(int32_t) {
  // The complement turns index n into -(n + 1): 0 becomes -1 and 5 becomes -6. References made
  // from indices are therefore negative, which leaves 0 free to mean "no vehicle".
  script_game.script_return_value = state_play.vstate.active ? ~state_play.vstate.npc : 0;
}

void slicehandleisvalid(int32_t) {
  script_game.script_return_value = script_truth(plotslices_entry(script_game.retvals[0]) != nullptr);
}

// The NPC of the current text box chain as an NPC reference; 0 for none.
void textboxnpc(int32_t) { script_game.script_return_value = ~state_play.text_box_display.speaker_npc; }

// An index, not a count: three layers give 2, and an empty list gives -1.
int32_t last_map_layer() { return static_cast<int32_t>(state_game.maplayers.size()) - 1; }
void lastmaplayer(int32_t) { script_game.script_return_value = last_map_layer(); }
void maplayerbelowwalkabouts(int32_t) {
  // A gmap of 31 entries or fewer has no index 31 and counts as 0 here.
  const int32_t below = state_game.gmap.size() > 31 ? state_game.gmap[31] : 0;
  // The value less one is held between 0 and the last layer: 3 with five layers gives 2, while 0
  // would give -1 and is raised to 0. The sum is done in 64 bits so that the subtraction can't
  // overflow for the lowest 32-bit value.
  script_game.script_return_value =
      static_cast<int32_t>(BOUND(int64_t{below} - 1, int64_t{0}, int64_t{last_map_layer()}));
}

// ---- Old-style sound slots ----

void setbackcompatsoundslot(int32_t) { FILL_OLD_SOUND_SLOT(script_game.retvals[0], script_game.retvals[1]); }
void clearbackcompatsoundslot(int32_t) { EMPTY_OLD_SOUND_SLOT(script_game.retvals[0]); }
void backcompatsoundslots(int32_t) { script_game.script_return_value = script_run.old_sound_slots_used ? 8 : 0; }

}  // namespace

// Ties the command numbers to their bodies. Several numbers may share a body, as 596 and 597 do
// with answer_0; the bodies above ignore the number they are passed.
void install_system_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {92, &playtimedays},
      {93, &playtimehours},
      {94, &playtimeminutes},
      {108, &seedrandom},
      {kReadGlobalCommand, &readglobal_command},
      {kWriteGlobalCommand, &writeglobal_command},
      {147, &readgeneral},
      {148, &writegeneral},
      {195, &setbackcompatsoundslot},
      {196, &clearbackcompatsoundslot},
      {200, &systemhour},
      {201, &systemminute},
      {202, &systemsecond},
      {226, &systemday},
      {227, &systemmonth},
      {228, &systemyear},
      {237, &backcompatsoundslots},
      {273, &milliseconds},
      {439, &slicehandleisvalid},
      {532, &enableinputtext},
      {533, &inputtextenabled},
      {542, &microseconds},
      {553, &answer_1},
      {554, &runningonmobile},
      {555, &runningonconsole},
      {570, &battlemeterpause},
      {571, &setbattlemeterpause},
      {595, &answer_1},
      {596, &answer_0},
      {597, &answer_0},
      {600, &runningonouya},
      {621, &randombattlecountdown},
      {622, &setrandombattlecountdown},
      {643, &resolutionwidth},
      {644, &resolutionheight},
      {645, &setresolution},
      {647, &enablespeedcontrol},
      {648, &disablespeedcontrol},
      {649, &multdiv},
      {660, &takescreenshot},
      {666, &currentvehicle},
      {667, &currentvehiclenpc},
      {675, &textboxnpc},
      {683, &settickmilliseconds},
      {684, &resettickmilliseconds},
      {707, &lastmapid},
      {723, &lastmaplayer},
      {724, &maplayerbelowwalkabouts},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
