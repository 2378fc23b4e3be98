// Slice motion, hit tests and drawing options: point and overlap tests on
// screen rectangles brought up to date first, the searches for slices under
// a point or overlapping a slice, clamping, velocities and timed moves, the
// wait for a slice to stop, and the blending options of Sprite and Map slices.
#include "commands/commands.h"
#include "commands/slicecommon.h"

#include "gamedata/texthelpers.h"
#include "gfx/frame.h"
#include "script/fibres.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/scripterr.h"
#include "script/slicehandles.h"
#include "slices/slices.h"
#include "util/limits.h"
#include "util/util.h"

#include <cmath>
#include <string>

namespace {

// ---- Hit tests and clamping ----

void slicecollidepoint(int32_t) {
  // A handle that fails leaves script_return_value as it was; the commands below that return a
  // value follow the same rule.
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  refresh_screen_position(sl);
  script_game.script_return_value =
      script_truth(SLICECOLLIDEPOINT(sl, {script_game.retvals[1], script_game.retvals[2]}));
}

void slicecollide(int32_t) {
  Slice *a = nullptr, *b = nullptr;
  if (!script_slices_in_turn(script_game.retvals[0], script_game.retvals[1], a, b)) return;
  // Both rectangles are refreshed before the test. Refreshing just one would compare a current
  // place with a possibly outdated one.
  refresh_screen_position(a);
  refresh_screen_position(b);
  script_game.script_return_value = script_truth(SLICECOLLIDE(a, b));
}

void slicecontains(int32_t) {
  Slice *outer = nullptr, *inner = nullptr;
  if (script_slices_in_turn(script_game.retvals[0], script_game.retvals[1], outer, inner))
    script_game.script_return_value = script_truth(SLICECONTAINS(outer, inner));
}

void clampslice(int32_t) {
  Slice *moved = nullptr, *bounds = nullptr;
  if (script_slices_in_turn(script_game.retvals[0], script_game.retvals[1], moved, bounds)) SLICECLAMP(bounds, moved);
}

// ---- Searches: the n-th match from 0, or with n < 0 the number of matches ----

int32_t search_result(int32_t n, Slice* found, int32_t counter) {
  // When counting, counter starts at -1 and goes down by one per match, so ~counter is the count:
  // no match leaves -1, and ~-1 is 0; three matches leave -4, and ~-4 is 3.
  return n >= 0 ? handle_for(found) : ~counter;
}

void sliceatpixel(int32_t) {
  // Argument 5 may be left out and then reads as 0, so invisible slices aren't excluded.
  const bool visible_only = GET_OPTIONAL_ARG(5, 0) != 0;
  Slice* parent = script_slice(script_game.retvals[0]);
  if (!parent) return;
  refresh_screen_position(parent);
  const int32_t n = script_game.retvals[3];
  // Every negative n becomes -1, because search_result relies on that start: n = -5 passed on
  // unchanged would give 4 with no match at all.
  int32_t counter = n < 0 ? -1 : n;
  Slice* found = FINDSLICEATPOINT(parent, {script_game.retvals[1], script_game.retvals[2]}, counter,
                                  script_game.retvals[4] != 0, visible_only);
  script_game.script_return_value = search_result(n, found, counter);
}

void findcollidingslice(int32_t) {
  const bool visible_only = GET_OPTIONAL_ARG(4, 0) != 0;
  Slice *parent = nullptr, *sl = nullptr;
  if (!script_slices_both(script_game.retvals[0], script_game.retvals[1], parent, sl)) return;
  refresh_screen_position(parent);
  refresh_screen_position(sl);
  const int32_t n = script_game.retvals[2];
  // Same convention as in sliceatpixel: the search changes counter in place, and search_result
  // reads it afterwards only if n was negative.
  int32_t counter = n < 0 ? -1 : n;
  Slice* found = FINDSLICECOLLISION(parent, sl, counter, script_game.retvals[3] != 0, visible_only);
  script_game.script_return_value = search_result(n, found, counter);
}

// ---- Motion ----

void setslicevelocityx(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  sl->VelX = script_game.retvals[1];
  sl->VelTicksX = script_game.retvals[2];
  // TargTicks is one count for both axes, so setting a velocity on X also ends the vertical part
  // of a timed move. VelY and VelTicksY stay as they are.
  sl->TargTicks = 0;
}

void setslicevelocityy(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  sl->VelY = script_game.retvals[1];
  sl->VelTicksY = script_game.retvals[2];
  sl->TargTicks = 0;
}

void setslicevelocity(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  sl->VelX = script_game.retvals[1];
  sl->VelY = script_game.retvals[2];
  // Both axes get the same tick count; the two single-axis commands can give them different ones.
  sl->VelTicksX = sl->VelTicksY = script_game.retvals[3];
  sl->TargTicks = 0;
}

void getslicevelocityx(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->VelX;
}

void getslicevelocityy(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->VelY;
}

void stopslice(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  // Velocities and tick counts are cleared together with TargTicks, so moving() turns false at
  // once and a script in waitforslice is let go at its next test.
  sl->VelX = sl->VelY = sl->VelTicksX = sl->VelTicksY = 0;
  sl->TargTicks = 0;
}

// The slice of a timed move whose ticks (argument 3) are at least 1.
Slice* timed_move_slice() {
  // Shared by both timed moves, which take the same arguments: slice, x, y, ticks. The handle is
  // checked first, so a bad handle isn't followed by a complaint about the ticks.
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return nullptr;
  const int32_t ticks = script_game.retvals[3];
  // A TargTicks of 0 stands for no timed move in this file, so a move needs at least one tick. The
  // refused call leaves a move already under way untouched.
  if (ticks < 1) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": ticks arg " + std::to_string(ticks) + " mustn't be < 1", 5);
    return nullptr;
  }
  return sl;
}

void moveslicetoposition(int32_t) {
  if (Slice* sl = timed_move_slice())
    SETSLICETARG(sl, script_game.retvals[1], script_game.retvals[2], script_game.retvals[3]);
}

// The offset counts from where the slice is now, not from the target of a move still running: at X
// = 10, halfway to 20, an offset of 5 aims at 15. The sum is made in 64 bits before clamp32, so
// 2147483600 + 100 ends at 2147483647.
void moveslicebyoffset(int32_t) {
  // The target saturates: an offset past the ends of the integers doesn't wrap.
  if (Slice* sl = timed_move_slice())
    SETSLICETARG(sl, clamp32(int64_t{sl->X} + script_game.retvals[1]), clamp32(int64_t{sl->Y} + script_game.retvals[2]),
                 script_game.retvals[3]);
}

bool moving(const Slice* sl) { return sl->VelX != 0 || sl->VelY != 0 || sl->TargTicks > 0; }

void waitforslice(int32_t) {
  // The wait keeps the handle, not the pointer, as the slice can be deleted while the script
  // waits. waitforslice_test looks it up again each time.
  if (script_slice(script_game.retvals[0])) SCRIPT_START_WAITING(script_game.retvals[0], 0);
}

// Ends when the slice is gone (reported at level 2) or stands still; the
// velocity tick counts don't matter.
void waitforslice_test(int32_t cmdid) {
  const Slice* sl = waited_slice(cmdid, script_play.script_calls[script_play.nowscript].waitarg);
  if (!sl || (sl->VelX == 0 && sl->VelY == 0 && sl->TargTicks == 0)) SCRIPT_STOP_WAITING(0);
}

void sliceismoving(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = script_truth(moving(sl));
}

// ---- Drawing options of Sprite and Map slices ----

// The slice's drawing options; null when the handle failed or the slice has
// none (reported when report is set).
DrawOptions* drawing_options(bool report) {
  // Both ways to get null look the same to the caller. A command that must tell them apart, such
  // as getopacity, fetches the slice itself.
  Slice* sl = script_slice(script_game.retvals[0]);
  return sl ? GET_SLICE_DRAWOPTS(sl, report) : nullptr;
}

void getopacity(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  // A valid slice without drawing options counts as fully opaque, so 100 is set before the options
  // are looked up, and their absence isn't reported.
  script_game.script_return_value = 100;
  const DrawOptions* opts = GET_SLICE_DRAWOPTS(sl, false);
  // The stored opacity counts only while blending is on. Rounding to nearest, not cutting off,
  // gives back the whole percent that was set, since hundredths are mostly inexact as floats.
  if (opts && opts->blend) script_game.script_return_value = static_cast<int32_t>(std::lrintf(opts->opacity * 100.0f));
}

void setopacity(int32_t) {
  DrawOptions* opts = drawing_options(true);
  if (!opts) return;
  const int32_t percent = script_game.retvals[1];
  // Out-of-range percentages are clamped without a report: 150 is stored as 1.0 and -20 as 0.0.
  opts->opacity = static_cast<float>(BOUND(percent, 0, 100) * 0.01);
  // Anything below 100 needs blending to show, so it is switched on. 100 or more leaves the switch
  // alone, so blending chosen for its mode survives a return to full opacity.
  if (percent <= 99) opts->blend = -1;
}

void getblending(int32_t) {
  const DrawOptions* opts = drawing_options(false);
  if (opts) script_game.script_return_value = script_truth(opts->blend != 0);
}

void setblending(int32_t) {
  // Only the switch changes. Opacity and mode stay stored and apply again when blending is turned
  // back on.
  if (DrawOptions* opts = drawing_options(true)) opts->blend = stored_truth(script_game.retvals[1]);
}

void getblendmode(int32_t) {
  const DrawOptions* opts = drawing_options(false);
  // With blending off the stored mode isn't reported, and the return value stays as it was.
  if (opts && opts->blend) script_game.script_return_value = opts->blend_mode;
}

void setblendmode(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  const int32_t mode = script_game.retvals[1];
  // The handle is checked before the mode, so a bad handle yields no second error about the mode.
  if (!sl || !BOUND_ARG(mode, 0, 2, "blend mode", nullptr, 5)) return;
  if (DrawOptions* opts = GET_SLICE_DRAWOPTS(sl, true)) {
    opts->blend_mode = mode;
    // Choosing a mode switches blending on, even for mode 0. Truth fields are stored as -1 or 0.
    opts->blend = -1;
  }
}

}  // namespace

void install_slice_motion_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
    // Null for commands that don't make the script wait.
    WaitConditionTest test;
  };
  static constexpr Row kRows[] = {
      {384, &slicecollidepoint, nullptr},
      {385, &slicecollide, nullptr},
      {386, &slicecontains, nullptr},
      {387, &clampslice, nullptr},
      {433, &sliceatpixel, nullptr},
      {434, &findcollidingslice, nullptr},
      {500, &setslicevelocityx, nullptr},
      {501, &setslicevelocityy, nullptr},
      {502, &getslicevelocityx, nullptr},
      {503, &getslicevelocityy, nullptr},
      {504, &setslicevelocity, nullptr},
      {505, &stopslice, nullptr},
      {506, &moveslicetoposition, nullptr},
      {507, &moveslicebyoffset, nullptr},
      {508, &waitforslice, &waitforslice_test},
      {509, &sliceismoving, nullptr},
      {695, &getopacity, nullptr},
      {696, &setopacity, nullptr},
      {697, &getblending, nullptr},
      {698, &setblending, nullptr},
      {699, &getblendmode, nullptr},
      {700, &setblendmode, nullptr},
  };
  for (const Row& row : kRows) {
    INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
    // The test goes under the same id as the command that starts the wait, so a new waiting
    // command needs just one row with both functions.
    if (row.test) INSTALL_WAIT_CONDITION(row.id, row.test);
  }
}
