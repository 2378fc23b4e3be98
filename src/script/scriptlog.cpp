/*
 * Writes a text trace of triggered scripts, indented by their place on the script stack. The
 * WATCHED_ functions report a script's trigger, start and finish, and SCRIPT_LOG_TICK closes each
 * step with a tick line when there is something to tell. Text normally goes through
 * SCRIPT_LOG_OUT, which turns logging off when a write fails. The shared last_logged holds the
 * stack slot whose line is still open, or -1, and decides whether an event continues that line or
 * starts a new one.
 */
#include "script/scriptlog.h"

#include "gamedata/names.h"
#include "gamedata/scripttables.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/commandnames.h"
#include "script/fibres.h"
#include "script/scriptstate.h"
#include "script/profiler.h"
#include "script/triggers.h"
#include "state/gamestate.h"
#include "util/clock.h"
#include "util/report.h"

#include <cstdio>

#include <unistd.h>

namespace {

// text with every "\n" as CR LF.
std::string with_crlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// Appends bytes to the log file, never through a symbolic link in its place;
// false when it couldn't be opened or written.
bool append_to_log(const std::string& bytes) {
  const int fd = open_own_file(GAMESTATE.script_log.filename.c_str(), true);
  if (fd < 0) return false;
  std::FILE* f = fdopen(fd, "ab");
  // fdopen takes over the descriptor only when it succeeds; on failure it must be closed here or
  // it would leak.
  if (!f) {
    ::close(fd);
    return false;
  }
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is evaluated first so that the file is closed even after a short write. It also flushes
  // the buffer, so a full disk may show up only here.
  return std::fclose(f) == 0 && wrote;
}

std::string two_digits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

std::string header_stamp(const std::tm& t) {
  // tm_mon counts from 0 and tm_year from 1900, hence the corrections.
  return two_digits(t.tm_mon + 1) + "-" + two_digits(t.tm_mday) + "-" + std::to_string(t.tm_year + 1900) + " " +
         two_digits(t.tm_hour) + ":" + two_digits(t.tm_min) + ":" + two_digits(t.tm_sec);
}

constexpr const char* kHeaderLines[] = {
    "",
    "Solid lines '|' show triggered scripts which have already started running but are",
    "waiting or paused due to either another script which was triggered (indicated by a",
    "line to its right) or while waiting for a script they called (not shown).",
    "Dotted lines ':' show triggered scripts which have not even had a chance to start.",
    "(...as above...) means that a script continues waiting multiple ticks for the same reason.",
    "",
    " Symbols in front of script names:",
    "+ -- A script was triggered (queued), possibly also started, possibly also finished",
    "! -- As above, but triggered as a side effect of something the script above it did,",
    "     such as running \"close menu\", interrupting that script.",
    "     (Note: ! is used only if the command didn't cause an implicit 'wait')",
    "* -- A queued script was started, possibly also finished",
    "- -- A previously started script finished",
    "",
};

}  // namespace

void START_SCRIPT_TRIGGER_LOG() {
  TriggerLogState& log = GAMESTATE.script_log;
  log.enabled = -1;
  log.last_logged = -1;  // no script line is open in a new file
  const std::string& path = log.filename;
  // Later writes only append, so an old log has to be removed first or the new one would follow
  // it.
  if (ISFILE(path)) KILLFILE(path);
  std::string text = "Script trigger log for " + GETDISPLAYNAME(TRIMPATH(source_game)) + ", " +
                     header_stamp(LOCAL_TIME()) + "\r\n";
  for (const char* line : kHeaderLines) text += std::string(line) + "\r\n";
  // Goes straight to append_to_log because the text already ends its lines with CR LF;
  // SCRIPT_LOG_OUT would turn each into CR CR LF and also mark output as pending.
  if (path.empty() || !append_to_log(text)) {
    debugc(errShowInfo, ("Could not open " + path + ". Script logging disabled.").c_str());
    KEEP_CALL_SITE();
    log.enabled = 0;
  }
}

void SCRIPT_LOG_OUT(const std::string& text) {
  TriggerLogState& log = GAMESTATE.script_log;
  if (!log.enabled) return;
  if (!append_to_log(with_crlf(text))) {
    log.enabled = 0;
    return;
  }
  // Makes the next SCRIPT_LOG_TICK print its line, so events are followed by the tick they
  // happened in.
  log.output_pending = -1;
}

std::string SCRIPT_LOG_INDENT(int32_t upto, int32_t spaces) {
  // -1 stands for the scripts below the running one. With slot 0 running, upto stays -1 and the
  // loop adds nothing. With slot 2 running, slot 0 watched and started and slot 1 watched but not
  // started, the result ends in "| : ".
  if (upto == -1) upto = script_play.nowscript - 1;
  std::string out(static_cast<size_t>(std::max(0, spaces)), ' ');
  for (int32_t depth = 0; depth <= upto && depth <= script_records; depth++) {
    const ScriptCallRecord& call = script_play.script_calls[depth];
    if (call.watched) out += call.started ? "| " : ": ";
  }
  return out;
}

void WATCHED_SCRIPT_TRIGGERED(const ScriptFibre& fibre) {
  TriggerLogState& log = GAMESTATE.script_log;
  if (script_play.nowscript < 0) return;
  // Set even if the write below fails; finish_running_script relies on this flag to decide whether
  // to report the finish or a resume.
  script_play.script_calls[script_play.nowscript].watched = -1;
  // The line last written belongs to a script that hasn't started, and another is now stacked on
  // it, so that line is completed with " (queued)".
  if (log.last_logged >= 0 && log.last_logged <= script_records && !script_play.script_calls[log.last_logged].started) {
    SCRIPT_LOG_OUT(" (queued)");
  }
  // "+": a queued trigger; inside the interpreter "!" when a command of the
  // script below (now suspended) caused it.
  std::string marker = "+";
  if (script_game.insideinterpreter)
    marker = (script_play.nowscript > 0 && script_play.scrat[script_play.nowscript - 1].state < 0) ? "!" : "\\";
  // The 11 spaces match the width of "tick " plus the 6-character tick number, so the indent
  // columns line up with those of the tick lines.
  std::string line = "\n" + SCRIPT_LOG_INDENT(-1, 11) + marker + fibre.log_line + ") " + fibre.trigger_type + " script";
  if (!fibre.trigger_loc.empty()) line += ", " + fibre.trigger_loc;
  SCRIPT_LOG_OUT(line);
  log.last_logged = script_play.nowscript;
}

void WATCHED_SCRIPT_RESUMED() {
  TriggerLogState& log = GAMESTATE.script_log;
  if (script_play.nowscript < 0) return;
  ScriptCallRecord& call = script_play.script_calls[script_play.nowscript];
  // If this script's trigger line is still open, its start needs no line of its own; a "*" line
  // appears only when something else was logged in between.
  if (log.last_logged != script_play.nowscript && !call.started) {
    SCRIPT_LOG_OUT("\n" + SCRIPT_LOG_INDENT(-1, 11) + "* " + SCRIPTNAME(script_play.scrat[script_play.nowscript].id) +
                   " started");
    log.last_logged = script_play.nowscript;
  }
  call.started = -1;
}

void WATCHED_SCRIPT_FINISHED() {
  TriggerLogState& log = GAMESTATE.script_log;
  if (script_play.nowscript < 0) return;
  // With nothing logged since this script's own line, the finish is added to the end of it;
  // otherwise a separate "-" line names the script.
  std::string text = log.last_logged == script_play.nowscript
                         ? std::string(" ... finished")
                         : "\n" + SCRIPT_LOG_INDENT(-1, 11) + "- " +
                               SCRIPTNAME(script_play.scrat[script_play.nowscript].id) + " finished";
  if (script_run.script_profiling) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "  (took %.1fms)", log.last_script_time * 1000.0);
    text += buf;
  }
  SCRIPT_LOG_OUT(text);
  log.last_logged = -1;
}

void SCRIPT_LOG_TICK() {
  TriggerLogState& log = GAMESTATE.script_log;
  bool print = log.output_pending != 0;
  std::string wait;
  if (script_play.nowscript >= 0 && script_play.nowscript <= script_records &&
      script_play.script_calls[script_play.nowscript].waiting == 1) {
    wait = "waiting on " + COMMANDNAME(script_play.script_calls[script_play.nowscript].curvalue) + " in " +
           SCRIPTNAME(script_play.scrat[script_play.nowscript].id);
  }
  // A different wait, or the change to none, restarts the count, so the new situation is printed
  // in full.
  if (wait != log.last_wait_msg) {
    log.last_wait_msg = wait;
    log.wait_repeats = 0;
  }
  log.wait_repeats += 1;
  // An unchanged wait prints its text on the first tick and "...as above..." on the second. From
  // the third on the tick is silent unless other output is pending, and then the full text appears
  // again.
  if (log.wait_repeats <= 2) print = true;
  // An idle tick has no wait to repeat.
  if (log.wait_repeats == 2 && !wait.empty()) wait = "...as above...";
  if (!print) return;
  std::string digits = std::to_string(log.tick);
  // Keeps the last five digits and pads to six characters, so tick 1234567 prints as "34567 " and
  // the columns hold.
  if (digits.size() > 5) digits = digits.substr(digits.size() - 5);
  digits.resize(6, ' ');
  std::string line = "\ntick " + digits + SCRIPT_LOG_INDENT(script_play.nowscript, 0);
  if (!wait.empty()) line += "     (" + wait + ")";
  SCRIPT_LOG_OUT(line);
  // Cleared after the write because SCRIPT_LOG_OUT sets it; otherwise each tick line would force
  // another on the next tick.
  log.output_pending = 0;
  log.last_logged = -1;
}

void SCRIPT_LOG_RESETGAME() {
  TriggerLogState& log = GAMESTATE.script_log;
  if (log.enabled) SCRIPT_LOG_OUT("\n--- Game ended ---\n\n");
  // Counting starts afresh for the next game, while the enabled flag and file name stay, so
  // logging carries on in the same file.
  log.tick = 0;
  log.wait_repeats = 0;
}
