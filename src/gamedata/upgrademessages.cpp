/*
 * Logs and times upgrade progress and can print it on a scrolling text console. UPGRADE_MESSAGE
 * sets the console up at the first message it shows; later text goes through CONSOLE_SHOW_MESSAGE,
 * which breaks the line, to CONSOLE_APPEND_MESSAGE, which wraps, scrolls and draws. Cursor and
 * region live in gamedata_run.console_state, so CONSOLE_RESET has to run before text is placed.
 */
#include "gamedata/upgrademessages.h"

#include "gamedata/gamedatarecords.h"
#include "gamedata/sanity.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "os/debug.h"
#include "text/text.h"

#include <cstdio>

std::string format_upgrade_seconds(double value, int32_t decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), value);
  std::string r = text;
  // Without a point the zeros belong to the number: 100 at 0 decimals must not shrink to 1.
  if (r.find('.') != std::string::npos) {
    while (r.back() == '0') r.pop_back();
    if (r.back() == '.') r.pop_back();
  }
  // -0.0004 at 3 decimals prints as "-0.000", which the trimming above turns into "-0".
  if (r == "-0") r = "0";
  return r;
}

void UPGRADE_MESSAGE(const std::string& s) {
  if (!gamedata_run.upgrade_console_started && gamedata_run.upgrade_messages) {
    gamedata_run.upgrade_console_started = true;
    CONSOLE_RESET(20, 0);
    CONSOLE_SHOW_MESSAGE("Auto-updating game");
  }
  if (gamedata_run.time_upgrade) {
    const double t1 = TIMER();
    // Subtracting the start here and adding the end below leaves the time between: from 10.0 to
    // 10.2 the total grows by 0.2.
    gamedata_run.upgrade_wasted_time -= t1;
    if (gamedata_run.upgrade_last_message_time != 0)
      DEBUGINFO("...done in " + format_upgrade_seconds((t1 - gamedata_run.upgrade_last_message_time) * 1000, 1) + "ms");
  }
  DEBUGINFO("rpgfix:" + s);
  if (gamedata_run.upgrade_messages) CONSOLE_SHOW_MESSAGE(s);
  if (gamedata_run.time_upgrade) {
    const double t2 = TIMER();
    gamedata_run.upgrade_last_message_time = t2;
    gamedata_run.upgrade_wasted_time += t2;
  }
}

namespace {

Frame* console_page() { return vpage >= 0 && vpage < static_cast<int32_t>(vpages.size()) ? vpages[vpage] : nullptr; }

bool ends_in_comma(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
  return end > 0 && s[end - 1] == ',';
}

}  // namespace

void CONSOLE_RESET(int32_t top, int32_t bottom) {
  ConsoleState& con = gamedata_run.console_state;
  Frame* page = console_page();
  const int32_t page_w = page ? page->w : resolution.x;
  const int32_t page_h = page ? page->h : resolution.y;
  con.margin = 4;
  con.top = top;
  con.h = page_h - top - bottom;
  con.x = con.margin;
  con.y = top + con.margin;
  con.c = gamedata_run.uilook[uiBackground];
  // Without a page the state is still set, using the screen resolution, but nothing is drawn.
  if (!page) return;
  if (Frame* view = FRAME_NEW_VIEW(page, 0, top, page_w, con.h)) {
    FRAME_CLEAR(view, con.c);
    FRAME_UNLOAD(&view);
  }
}

void CONSOLE_SHOW_MESSAGE(const std::string& s) {
  ConsoleState& con = gamedata_run.console_state;
  if (con.x > con.margin) {
    con.x = con.margin;
    con.y += 8;
  }
  CONSOLE_APPEND_MESSAGE(s);
}

void CONSOLE_APPEND_MESSAGE(const std::string& s) {
  ConsoleState& con = gamedata_run.console_state;
  Frame* page = console_page();
  if (!page) return;
  bool present = !ends_in_comma(s);
  const int32_t w = TEXTWIDTH(s, 0);
  if (con.x > con.margin && con.x + w > page->w - con.margin) {
    con.x = con.margin;
    con.y += 8;
    present = true;
  }
  // On a 200-row page with top 20 and bottom 0, h is 180 and the limit 188: a line due at 192
  // scrolls the region and lands at 176.
  if (con.y >= con.top + con.h - con.margin - 8) {
    Frame* view = FRAME_NEW_VIEW(page, 0, con.top + 16, page->w, con.h - 16);
    if (view) {
      // The copy is taken before the clear because source and destination overlap; drawn 16 rows
      // higher, it leaves the bottom 16 rows blank.
      Frame* copy = FRAME_DUPLICATE(view);
      FRAME_CLEAR(view, con.c);
      if (copy) FRAME_DRAW(copy, nullptr, 0, con.top, false, page);
      FRAME_UNLOAD(&copy);
      FRAME_UNLOAD(&view);
    }
    con.y -= 16;
  }
  PRINTSTR(s, con.x, con.y, vpage);
  con.x += w;
  if (present) SETVISPAGE(vpage, true);
}
