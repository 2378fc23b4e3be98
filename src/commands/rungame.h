// Switching games from scripts (checkgameexists, rungame). A script names a
// game file or game folder relative to the folder holding the running game
// (source_game), never the current folder; ".." may leave it, since reaching
// another game is the point. Each component is matched ignoring case, the
// folders are resolved to their real paths, and the path goes to the game
// selection of the next game, never to a shell.
#pragma once

#include <cstdint>
#include <string>

// The absolute path that a script's path text names, or "" with error set to
// "Absolute path not allowed: <text>" or "Can't find <text>".
std::string RESOLVE_SCRIPT_GAME_PATH(const std::string& text, std::string& error);

// script_game.retvals[0] is a string id: 1 when it names a game file or folder,
// else 0.
int32_t CHECK_GAME_EXISTS();
// script_game.retvals[0] is a string id: asks the main loop to end this game and start
// that one, and makes the running script wait (it never resumes). Refused
// while the editor's live preview runs.
void RUN_GAME();
