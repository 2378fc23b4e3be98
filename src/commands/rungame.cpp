/*
 * Turns a path written in a script into a real path on disk, then tests for a game there or
 * switches to it. Both commands take the text from a string register, resolve it, and accept just
 * what IS_RPG or IS_RPGDIR recognises. The test answers 0 for a path that fails, while the switch
 * reports it and otherwise leaves a request in GAMESTATE.want.
 */
#include "commands/rungame.h"

#include "gamedata/gamekind.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/fibres.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/plotstr.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Empty parts are kept, so "a//b" gives "a", "" and "b"; the caller skips them.
std::vector<std::string> path_components(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '/' || c == '\\') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// The folder holding the running game; the current folder when none is chosen.
fs::path running_game_folder() {
  std::error_code ec;
  if (source_game.empty()) return fs::current_path(ec);
  // Without the trim, the parent of "games/foo/" would be "games/foo" instead of "games".
  return fs::path(TRIM_TRAILING_SLASHES(source_game)).parent_path();
}

}  // namespace

std::string RESOLVE_SCRIPT_GAME_PATH(const std::string& text, std::string& error) {
  error.clear();
  // Catches "C:foo" as well, which has a drive but no slash after it.
  const bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
  if (drive || IS_POSSIBLY_ABSOLUTE_PATH(text) || IS_ABSOLUTE_PATH(text)) {
    error = "Absolute path not allowed: " + text;
    return "";
  }
  const std::string not_found = "Can't find " + text;
  std::error_code ec;
  fs::path folder = fs::canonical(running_game_folder(), ec);
  if (ec) {
    error = not_found;
    return "";
  }
  // The entry named last, as spelled on disk; folder stays a real path. The
  // entry itself is resolved only when a later component goes into it, so a
  // game file keeps its own name.
  std::string last_name;
  // Moves folder into the pending name. It fails when that name is missing or is a file, so a path
  // can't pass through either.
  auto enter_last = [&]() {
    if (last_name.empty()) return true;
    fs::path next = fs::canonical(folder / last_name, ec);
    if (ec || !fs::is_directory(next, ec)) return false;
    folder = next;
    last_name.clear();
    return true;
  };
  for (const std::string& part : path_components(text)) {
    if (part.empty() || part == ".") continue;
    // The pending name is entered before ".." is applied, so "foo/.." fails if foo doesn't exist,
    // and a linked folder is left through its real parent.
    if (!enter_last() || part.find_first_of("*?") != std::string::npos) {
      error = not_found;
      return "";
    }
    if (part == "..") {
      folder = folder.parent_path();
      continue;
    }
    const std::string spelled = FIND_FILE_ANYCASE((folder / part).string(), FT_FILE_OR_DIRECTORY);
    last_name = fs::path(spelled).filename().string();
  }
  // No name is pending after a final ".." or when the text has no real components; the folder
  // itself is then the target.
  const fs::path target = last_name.empty() ? folder : folder / last_name;
  if (!fs::exists(target, ec) || ec) {
    error = not_found;
    return "";
  }
  return target.string();
}

int32_t CHECK_GAME_EXISTS() {
  if (!VALID_PLOTSTR(script_game.retvals[0], 5)) return 0;
  std::string error;
  const std::string path = RESOLVE_SCRIPT_GAME_PATH(state_play.plotstr[script_game.retvals[0]].str, error);
  // The error text is dropped, since a missing game is a normal answer here.
  if (path.empty()) return 0;
  return IS_RPG(path) || IS_RPGDIR(path) ? 1 : 0;
}

void RUN_GAME() {
  if (!VALID_PLOTSTR(script_game.retvals[0], 6)) return;
  if (state_run.spawned_by_editor) {
    SCRIPTERR("Sorry, you can't use " + CURRENT_COMMAND_NAME() + " while Testing Game", 5);
    return;
  }
  std::string error;
  const std::string path = RESOLVE_SCRIPT_GAME_PATH(state_play.plotstr[script_game.retvals[0]].str, error);
  if (path.empty()) {
    SCRIPTERR(INTERPRETER_CONTEXT_NAME() + error, 6);
    return;
  }
  if (!IS_RPG(path) && !IS_RPGDIR(path)) {
    SCRIPTERR(INTERPRETER_CONTEXT_NAME() + "Not a valid game: " + path, 6);
    return;
  }
  DEBUGINFO("rungame: switching to " + path);
  GAMESTATE.want.rungame = path;
  SCRIPT_START_WAITING(0, 0);
}
