/*
 * Draws the script debugger's screens over the game and lets the keys page, scroll and step
 * through running scripts. SCRIPTWATCHER is the core: it draws a page bottom up, waits for a key,
 * lets handle_key change the mode or the shared ScriptDebuggerState, and repeats until a key ends
 * it. A step key only records a target in that state and leaves; BREAKPOINT later compares the
 * running record with the target and opens the screen again once it is met. The low two bits of
 * mode pick the view, and the step keys add higher bits that BREAKPOINT strips.
 */
#include "script/debugger.h"

#include "gamedata/scripttables.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "input/input.h"
#include "input/keys.h"
#include "script/commandnames.h"
#include "script/interpreter.h"
#include "script/profiler.h"
#include "script/scriptdata.h"
#include "script/scriptstate.h"
#include "script/scriptstatedisplay.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/menustack.h"
#include "state/playtimer.h"
#include "state/plotstr.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Means no target in step_target_script and step_target_depth. BREAKPOINT tests for it by value,
// so a real record index or depth must stay clear of it.
constexpr int32_t kNone = 999;
constexpr int32_t kLineStep = 9;
constexpr int32_t kEdgedFont = 1;
// draw_globals_page shows 20 rows of 3, so its last id is the scroll plus 59: 49941 + 59 = 50000.
constexpr int32_t kMaxGlobalsScroll = 49941;  // the last page shows globals up to 50000

// Commands whose wait argument the fibre list shows.
bool shows_wait_arg(int32_t cmd) { return cmd == 1 || cmd == 3 || cmd == 4 || cmd == 9 || cmd == 244; }
constexpr int32_t kCmdRunScriptById = 176;

std::string num(int64_t n) { return std::to_string(n); }

// Padded on the right with spaces, cut to width.
std::string column(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// A page without a frame is laid out by the screen resolution; page_h does the same.
int32_t page_w(int32_t page) {
  Frame* f = VPAGE_FRAME(page);
  return f ? f->w : resolution.x;
}
int32_t page_h(int32_t page) {
  Frame* f = VPAGE_FRAME(page);
  return f ? f->h : resolution.y;
}

int32_t last_timer_index() { return static_cast<int32_t>(state_play.timers.size()) - 1; }

// Lines drawn from the bottom of the page upwards.
struct BottomUp {
  int32_t page;
  int32_t y;  // top of the next line
  // Leaves y alone, so a label and its value can share a row; the caller calls up() once the row
  // is complete.
  void line(const std::string& text, int32_t x, int32_t colour) const { EDGEPRINT(text, x, y, colour, page); }
  void up() { y -= kLineStep; }
};

// The words for a record that is suspended, queued or waiting. Empty for one in another state,
// which tells draw_fibre_list to work out the text itself.
std::string fibre_row_state(int32_t i) {
  const OldScriptState& st = script_play.scrat[i];
  const ScriptCallRecord& call = script_play.script_calls[i];
  // A negative state is tested first: such a record isn't running, whatever its call record says.
  if (st.state < 0) return call.started ? "Suspended" : "Queued (not started)";
  if (st.state == stwait) {
    std::string text;
    if (call.waiting == 1) {
      text = COMMANDNAME(call.curvalue);
      if (shows_wait_arg(call.curvalue)) text += "(" + num(call.waitarg) + ")";
    } else {
      text = "!WAIT ERROR";
    }
    if (!MENUS_ALLOW_GAMEPLAY()) text = "Suspended by menu; " + text;
    return text;
  }
  return "";
}

// One row for each script record, the lowest index at the bottom. From y 137 in steps of 9 while y
// > 5, 15 rows fit (the last at y 11).
void draw_fibre_list(int32_t page) {
  ScriptDebuggerState& d = script_game.script_debugger;
  EDGEPRINT("# Name           Depth State CmdKn CmdID", 0, 146, gamedata_run.uilook[uiText], page);
  // Moves the scroll just far enough to keep the viewed record among the 15 rows: viewing 20 with
  // scroll 0 gives 6, so rows 6 to 20 show. It can go below 0 here; the loop starts at 0 then.
  d.fibre_list_scroll = std::min(d.fibre_list_scroll, d.viewed_script);
  d.fibre_list_scroll = std::max(d.fibre_list_scroll, d.viewed_script - 14);
  int32_t y = 137;
  for (int32_t i = std::max(d.fibre_list_scroll, 0); i <= script_play.nowscript && y > 5; ++i, y -= kLineStep) {
    const int32_t colour = gamedata_run.uilook[i == d.viewed_script ? 3 : 13];
    const OldScriptState& st = script_play.scrat[i];
    const ScriptCallRecord& call = script_play.script_calls[i];
    EDGEPRINT(num(i), 0, y, colour, page);
    EDGEPRINT(SCRIPTNAME(st.id).substr(0, 17), 16, y, colour, page);
    EDGEPRINT(num(st.depth), 160, y, colour, page);
    std::string text = fibre_row_state(i);
    if (text.empty()) {
      // All arguments of its node are done and another record lies above it, so it is waiting for
      // that one, index i + 1.
      const bool calling = st.curargn >= call.curargc && i != script_play.nowscript;
      if (calling && st.state == stnext && call.curkind == tyscript) {
        text = "Called #" + num(i + 1);
      } else if (calling && st.state == stnext && call.curkind == tyfunct && call.curvalue == kCmdRunScriptById) {
        text = "Called #" + num(i + 1) + " by ID";
      } else {
        // No wording fits, so the raw state and node numbers go into the columns, and continue
        // skips the text drawn below.
        EDGEPRINT(num(st.state), 184, y, colour, page);
        EDGEPRINT(num(call.curkind), 232, y, colour, page);
        EDGEPRINT(num(call.curvalue), 280, y, colour, page);
        continue;
      }
    }
    EDGEPRINT(text, 184, y, colour, page);
  }
}

void draw_state_page(int32_t page, BottomUp& out) {
  const int32_t w = page_w(page);
  if (script_play.nowscript == -1) {
    out.line("Script debugger: no scripts", 0, gamedata_run.uilook[uiSpellDescription]);
    out.up();
    return;
  }
  std::string text = SCRIPTSTATE(script_game.script_debugger.viewed_script, -1);
  // Keeps the tail, where the innermost part of a long state text stands: 197 characters after the
  // dots make 200.
  if (text.size() > 200) text = "..." + text.substr(text.size() - 197);
  const int32_t h = TEXTSIZE(text, w, kEdgedFont, true, page).y;
  // Wrapped text is drawn downwards, so it starts higher by its extra height, and its last line
  // ends where a single line would.
  WRAPPRINT(text, 0, out.y + LINEHEIGHT(kEdgedFont) - h, gamedata_run.uilook[uiSpellDescription], page, w, true, kEdgedFont);
  // Puts y one line step above the text's top. With a line height of 10 and h = 30, the text
  // starts at y - 20 and the next line goes to y - 29.
  out.y -= std::max(h, kLineStep) - LINEHEIGHT(kEdgedFont) + kLineStep;
}

// Up to 9 variables of the viewed record, read from its frame in the script heap, with their
// heading above and the return value on top.
void draw_variables_page(BottomUp& out) {
  const ScriptDebuggerState& d = script_game.script_debugger;
  if (d.viewed_script < 0) return;
  const OldScriptState& st = script_play.scrat[d.viewed_script];
  const ScriptData* scr = script_play.script_calls[d.viewed_script].scr;
  const int32_t vars = scr ? scr->vars : 0;
  const int32_t args = scr ? scr->args : kScriptArgsUnknown;
  if (vars > 0) {
    // Starts at the last row that holds a variable, so short lists leave no gap: 5 variables at
    // scroll 0 give 4 / 3 = 1, rows 1 and 0, and the sixth cell is skipped.
    for (int32_t r = std::min((vars - d.locals_scroll - 1) / 3, 2); r >= 0; --r) {
      for (int32_t c = 2; c >= 0; --c) {
        const int32_t v = r * 3 + d.locals_scroll + c;
        if (v >= vars) continue;
        const std::string name = LOCALVARIABLENAME(v, args) + "=";
        const int32_t slot = st.frames[0] + v;
        // A frame may reach outside the heap; such a slot shows as 0 instead of being read.
        const int32_t value = slot >= 0 && slot <= script_heap_last ? script_play.script_heap[slot] : 0;
        out.line(name, c * 96, gamedata_run.uilook[uiText]);
        out.line(num(value), c * 96 + 8 * static_cast<int32_t>(name.size()), gamedata_run.uilook[uiSpellDescription]);
      }
      out.up();
    }
    if (args == kScriptArgsUnknown) {
      out.line(num(vars) + " local variables and args:", 0, gamedata_run.uilook[uiText]);
    } else {
      out.line(num(args) + " args and " + num(vars - args) + " locals (excluding " + num(scr->nonlocals) +
                   " non-locals):",
               0, gamedata_run.uilook[uiText]);
    }
  } else {
    out.line("Has no variables", 0, gamedata_run.uilook[uiText]);
  }
  out.up();
  out.line("Return value = ", 0, gamedata_run.uilook[uiText]);
  out.line(num(st.ret), 120, gamedata_run.uilook[uiSpellDescription]);
  out.up();
}

void draw_globals_page(BottomUp& out) {
  // Rows go from the last to the first because drawing moves upwards; up() runs even for a row
  // with no valid id, which keeps the layout fixed.
  for (int32_t r = 19; r >= 0; --r) {
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t g = r * 3 + script_game.script_debugger.globals_scroll + c;
      if (g < 0 || g > max_global_id) continue;
      const std::string label = num(g) + "=";
      out.line(label, c * 96, gamedata_run.uilook[uiText]);
      out.line(num(script_play.script_globals[g]), c * 96 + 8 * static_cast<int32_t>(label.size()),
               gamedata_run.uilook[uiSpellDescription]);
    }
    out.up();
  }
  out.line("Global variables:", 0, gamedata_run.uilook[uiText]);
  out.up();
}

// Shows 20 of the lines debugger_plotstr_lines made. Their first 3 characters are the number or
// blanks, the rest is text.
void draw_plotstr_page(int32_t page, BottomUp& out, const std::vector<std::string>& lines) {
  for (int32_t k = 19; k >= 0; --k) {
    const int32_t n = script_game.script_debugger.plotstr_scroll + k;
    if (n >= 0 && n < static_cast<int32_t>(lines.size())) {
      const std::string& line = lines[n];
      if (!line.empty() && line[0] != ' ') out.line(line.substr(0, 3), 0, gamedata_run.uilook[uiText]);
      TEXTCOLOR(gamedata_run.uilook[uiText], gamedata_run.uilook[uiSpellDescription]);
      // Printed by PRINTSTR at x 24, the width of the 3 prefix characters at 8 pixels each.
      if (line.size() > 3) PRINTSTR(line.substr(3), 24, out.y, page);
    }
    out.up();
  }
  out.line("Plotstrings:", 0, gamedata_run.uilook[uiText]);
  out.up();
}

void draw_timers_page(int32_t page, BottomUp& out) {
  out.line("ID Count Speed Flags Str Trigger", 0, gamedata_run.uilook[uiText]);
  out.up();
  for (int32_t r = std::min(last_timer_index(), 18); r >= 0; --r) {
    const int32_t id = script_game.script_debugger.timers_scroll + r;
    // Scrolling can take the last rows past the final timer; they stay blank so the headings don't
    // move.
    if (id < 0 || id > last_timer_index()) {
      out.up();
      continue;
    }
    const PlotTimer& t = state_play.timers[id];
    std::string row = column(num(id), 3);
    // A negative speed marks a timer that has stopped; "Trigg" shows only in the tick it finished.
    if (t.speed < 0) row += t.finished_tick == GAMESTATE.script_log.tick ? "Trigg " : "Done  ";
    else row += column(num(t.count), 6);
    // Widened before abs, since the lowest 32-bit value has no positive counterpart in 32 bits.
    row += column(num(std::abs(int64_t{t.speed})), 6) + column(num(t.flags), 6) + column(num(t.st), 4);
    if (t.trigger == kTimerTriggerGameOver) row += "Game Over";
    else if (t.trigger >= 0) row += SCRIPTNAME(t.trigger);
    TEXTCOLOR(gamedata_run.uilook[uiText], 0);
    PRINTSTR(row, 0, out.y, page);
    out.up();
  }
  out.line("Timers:", 0, gamedata_run.uilook[uiText]);
  out.up();
}

// Settles which record is viewed, then draws the page for mode. Mode 1 draws nothing, mode 2 draws
// on a cleared page, and the others leave the picture behind the text.
void draw(int32_t mode, int32_t page, bool drawing_only, const std::vector<std::string>& plot_lines) {
  ScriptDebuggerState& d = script_game.script_debugger;
  if (mode == 1) return;
  if (!drawing_only) {
    if (mode == 2) CLEARPAGE(page);
    else if (last_vispage >= 0 && last_vispage != page) COPYPAGE(last_vispage, page);
  } else if (mode == 2) {
    CLEARPAGE(page);
  }

  // handle_key moves viewed_script without limits; this clamp must come before the pages index
  // records with it.
  d.viewed_script = std::clamp(d.viewed_script, 0, std::max(script_play.nowscript, 0));
  if (script_play.nowscript == -1) d.viewed_script = -1;
  // A view that was on the top record at the last draw follows the top: viewing 4 of 4, then a
  // call makes 5 the top, and 5 is viewed. A view moved to a lower record stays there.
  if (d.viewed_script == d.last_top_script) d.viewed_script = script_play.nowscript;
  d.last_top_script = script_play.nowscript;

  BottomUp out{page, page_h(page) - LINEHEIGHT(kEdgedFont)};
  if (mode > 1) {
    switch (d.page) {
      case 0: draw_state_page(page, out); break;
      case 1: draw_variables_page(out); break;
      case 2: draw_globals_page(out); break;
      case 3: draw_plotstr_page(page, out, plot_lines); break;
      case 4: draw_timers_page(page, out); break;
      default: break;
    }
    if (d.page <= 1) draw_fibre_list(page);
  }
}

// 0 when no valid record with a script is viewed, which makes the scroll limit for locals 0 too.
int32_t viewed_vars() {
  const int32_t v = script_game.script_debugger.viewed_script;
  if (v < 0 || v > script_play.nowscript || !script_play.script_calls[v].scr) return 0;
  return script_play.script_calls[v].scr->vars;
}

// What SCRIPTWATCHER does after a key: draw again, end at once, or end unless mode is still 2.
enum class KeyResult { redraw, leave, fall_through };

// Changes mode through the reference, so the choice outlasts the screen. Step keys return
// fall_through with bit 8 added to mode, which makes it differ from 2 and closes the screen.
KeyResult handle_key(int32_t key, int32_t& mode, int32_t page, const std::vector<std::string>& plot_lines) {
  ScriptDebuggerState& d = script_game.script_debugger;
  switch (key) {
    case SC_ESC:
    case SC_F10:
      mode = 0;
      // Both keys are cleared so that the press doesn't act again after the screen closes.
      CLEARKEY(SC_ESC);
      CLEARKEY(SC_F10);
      CLEARPAGE(page);
      SETVISPAGE(page, true);
      return KeyResult::leave;
    case SC_V:
      d.page = (d.page + 1) % 5;
      return KeyResult::redraw;
    case SC_PAGE_UP:
      d.viewed_script += 1;
      d.locals_scroll = 0;
      return KeyResult::redraw;
    case SC_PAGE_DOWN:
      d.viewed_script -= 1;
      d.locals_scroll = 0;
      return KeyResult::redraw;
    case SC_MINUS:
    case SC_NUMPAD_MINUS:
      switch (d.page) {
        case 1: d.locals_scroll = std::max(d.locals_scroll - 3, 0); break;
        case 2: d.globals_scroll = std::max(d.globals_scroll - 21, 0); break;
        case 3: d.plotstr_scroll = std::max(d.plotstr_scroll - 1, 0); break;
        case 4: d.timers_scroll = std::max(d.timers_scroll - 4, 0); break;
        default: break;
      }
      return KeyResult::redraw;
    case SC_EQUALS:
    case SC_NUMPAD_PLUS: {
      // The last scroll that still fills the 20 rows, or 0 when there are fewer lines.
      const int32_t plot_max = std::max(static_cast<int32_t>(plot_lines.size()) - 20, 0);
      switch (d.page) {
        case 1: d.locals_scroll = std::min(d.locals_scroll + 3, std::max(viewed_vars() - 8, 0)); break;
        case 2: d.globals_scroll = std::min(d.globals_scroll + 21, kMaxGlobalsScroll); break;
        case 3: d.plotstr_scroll = std::min(d.plotstr_scroll + 1, plot_max); break;
        case 4: d.timers_scroll = std::min(d.timers_scroll + 4, std::max(0, last_timer_index() - 18)); break;
        default: break;
      }
      return KeyResult::redraw;
    }
    case SC_F1:
      SHOW_HELP("game_script_debugger");
      return KeyResult::redraw;
    case SC_P:
      mode = mode == 2 ? 3 : 2;
      return KeyResult::redraw;
    case SC_N:
      mode |= 8;
      d.step_mode = 8;
      // BREAKPOINT passes over this record and stops as soon as another index is on top.
      d.step_start_script = script_play.nowscript;
      return KeyResult::fall_through;
    case SC_U:
      if (script_play.nowscript < 0) return KeyResult::fall_through;
      mode |= 8;
      d.step_mode = 3;
      // Stops once this record's depth has dropped by one, or the record is gone; records above it
      // run through.
      d.step_target_depth = script_play.scrat[script_play.nowscript].depth - 1;
      d.step_target_script = script_play.nowscript;
      return KeyResult::fall_through;
    case SC_W:
      mode |= 8;
      // Stops when the viewed record is on top again, at whatever depth, or has ended.
      d.step_target_script = d.viewed_script;
      d.step_mode = 4;
      return KeyResult::fall_through;
    case SC_S:
      mode |= 8 | 64;
      d.step_mode = 1;
      // With no target, the next BREAKPOINT that passes the flow node test stops.
      d.step_target_script = kNone;
      return KeyResult::fall_through;
    case SC_F:
      if (script_play.nowscript < 0) return KeyResult::fall_through;
      mode |= 8 | 64;
      d.step_mode = 2;
      d.step_target_script = script_play.nowscript;
      // No depth of 0 or more meets this target, so the run goes on until the record has ended.
      d.step_target_depth = -1;
      return KeyResult::fall_through;
    default: return KeyResult::fall_through;
  }
}

}  // namespace

// Splits each plotstring into lines of at most 37 characters, also at line breaks. An empty string
// still gives one line, its number.
std::vector<std::string> debugger_plotstr_lines() {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < kPlotStrings; ++i) {
    const std::string& s = state_play.plotstr[i].str;
    // Cut to 3 characters: "7: " stays whole and "12: " becomes "12:". Continuation lines get 3
    // blanks instead.
    std::string prefix = (num(i) + ": ").substr(0, 3);
    std::string cur;
    for (size_t j = 0; j < s.size(); ++j) {
      cur += s[j];
      // No split after the last character, or a string of exactly 37 would gain an empty line; 80
      // characters give 37, 37 and 6.
      if ((cur.size() == 37 || s[j] == '\n') && j + 1 != s.size()) {
        lines.push_back(prefix + cur);
        prefix = "   ";
        cur.clear();
      }
    }
    lines.push_back(prefix + cur);
  }
  return lines;
}

// With drawing_only it draws once and returns without waiting. Otherwise it holds the game in its
// key loop until a key ends it.
void SCRIPTWATCHER(int32_t& mode, bool drawing_only) {
  ScriptDebuggerState& d = script_game.script_debugger;
  // Decided once, before the keys can change mode, so that the push and the pop stay paired.
  const bool pushed = mode > 1 && !drawing_only;
  if (pushed) PUSH_AND_RESET_GFXIO_STATE();

  // Built once for the whole stay: the strings don't change while the loop waits for keys, and
  // scrolling needs the line count.
  const std::vector<std::string> plot_lines = debugger_plotstr_lines();
  d.plotstr_scroll = std::max(std::min(d.plotstr_scroll, static_cast<int32_t>(plot_lines.size()) - 20), 0);
  // The top record's call record may lag behind the node being run; it is brought up to date
  // because the pages read the node from there.
  if (script_play.nowscript >= 0 && script_game.current_node) {
    ScriptCallRecord& call = script_play.script_calls[script_play.nowscript];
    call.curkind = script_game.current_node[0];
    call.curvalue = script_game.current_node[1];
    call.curargc = script_game.current_node[2];
  }
  // Mode 1 shows no screen, so a step still pending is dropped.
  if (mode == 1) {
    d.step_target_script = d.step_target_depth = kNone;
    d.step_mode = 0;
  }

  while (true) {
    draw(mode, ui_run.dpage, drawing_only, plot_lines);
    if (drawing_only || mode <= 1) break;
    SETVISPAGE(ui_run.dpage, false);
    if (state_run.autotest_mode) WRITE_CHECKPOINT();  // each screen the author would see, for test runs
    const int32_t key = WAITFORANYKEY(false, 4);
    const KeyResult r = handle_key(key, mode, ui_run.dpage, plot_lines);
    if (r == KeyResult::redraw) continue;
    if (r == KeyResult::leave) break;
    // In mode 2 an unassigned key just draws again; in mode 3 it lets the game go on.
    if (mode != 2) break;
  }

  if (pushed) {
    POP_GFXIO_STATE();
    CLEARKEYS();  // the keys that answered the screen don't act in the game or interrupt a script
  }
  if (!drawing_only) delay_interpreter_checks();
}

// Opens the debugger unless a pending step isn't met yet. An early return leaves the step in place
// for the next call.
void BREAKPOINT(int32_t& mode, int32_t callspot) {
  ScriptDebuggerState& d = script_game.script_debugger;
  if (d.step_mode != 0) {
    // With no script left the step can't be met, except for mode 8, which waits for a change of
    // the top record.
    if (script_play.nowscript == -1 && d.step_mode != 8) {
      d.step_mode = 0;
      d.step_target_script = d.step_target_depth = kNone;
      return;
    }
    if (d.step_target_script != kNone) {
      // A record above the target is running; wait until it has ended.
      if (script_play.nowscript > d.step_target_script) return;
      // The target has ended, so the step stops in the record below it.
      if (script_play.nowscript < d.step_target_script) {
        d.step_target_script = d.step_target_depth = kNone;
      } else if (d.step_target_depth == kNone) {
        // Back in the target with no depth asked for: reached.
        d.step_target_script = kNone;
      } else if (script_play.scrat[script_play.nowscript].depth > d.step_target_depth) {
        return;
      } else {
        d.step_target_script = d.step_target_depth = kNone;
      }
    }
    const int32_t curargn = script_play.nowscript >= 0 ? script_play.scrat[script_play.nowscript].curargn : 0;
    switch (d.step_mode) {
      case 4: break;
      case 8:
        if (script_play.nowscript == d.step_start_script) return;
        break;
      case 1:
      case 2:
      case 3:
        // At call spot 1 an if or while node stops only with curargn 1, and a for node only with
        // 4, so one statement doesn't stop at each argument. The target is already cleared here,
        // so the next call goes straight to this test.
        if (callspot == 1 && script_game.current_node && script_game.current_node[0] == tyflow) {
          const int32_t v = script_game.current_node[1];
          if ((v == flowif && curargn != 1) || (v == flowfor && curargn != 4) || (v == flowwhile && curargn != 1))
            return;
        }
        break;
      default: return;
    }
  }
  // Drops the step bits and keeps the view: 2 | 8 | 64 = 74 becomes 2.
  mode &= 3;
  d.step_mode = 0;
  SCRIPTWATCHER(mode, false);
}

// Opens the debugger from a script. Fibre timing is stopped around it, so the wait for keys isn't
// counted.
void SCRIPT_DEBUGGER_COMMAND() {
  STOP_FIBRE_TIMING();
  // A reference to the game's own mode: while it is nonzero, quick_call turns down its in-place
  // calls.
  int32_t& mode = GAMESTATE.debug_scripts;
  // Modes 0 and 1 would show nothing, so the command raises them to the full screen.
  if (mode == 0 || mode == 1) mode = 2;
  SCRIPTWATCHER(mode, false);
  delay_interpreter_checks();
  START_FIBRE_TIMING();
}

// Page, scrolls and any pending step all go back to their initial values.
void reset_debugger_state() { script_game.script_debugger = ScriptDebuggerState{}; }
