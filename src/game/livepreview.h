// The live-preview link with the editor: the three-line handshake that names
// the game and its working folder, and the running messages polled once a tick
// (changed lumps, songs about to change, palettes, screen forwarding, quit).
#pragma once

#include "game/shellrecords.h"

#include <string>

struct IPCChannel;

// spawning_editor_version is "<unknown>" when the first handshake line has
// fewer than four fields. The editor writes its lines once it has taken the
// player's connection, which a loaded machine may delay well past the
// player's own start: hence handshake_wait_ms (game/shellrecords.h).

// Reads and checks the three handshake lines on master_channel (each waited
// for up to handshake_wait_ms), sets spawning_editor_version, source_game and workingdir,
// then protects the working folder: files in it are no longer opened for
// writing and the slice editor keeps no lookup-name list there. Every failure
// is a fatal error.
void HANDSHAKE_WITH_MASTER();

// Pops up a warning when short_version differs from spawning_editor_version.
void CHECK_GAME_SCRIVET_VERSIONS_MATCH();

// The fatal error for an editor speaking another protocol version.
void WRONG_SPAWNED_VERSION_FATAL_ERROR();

// Handles every whole line waiting on master_channel. A nested call returns at
// once. Ends the program with status 0 once the channel is closed, by "Q" or
// because it broke.
void RECEIVE_FILE_UPDATES();

// One running message (a line as received, without its LF): what
// RECEIVE_FILE_UPDATES does with each line it reads. Answers true when the
// line was "Q" (answered and the channel closed).
bool handle_master_message(const std::string& line);

// ---- The editor's end, checked before the channel is used ----

// "" when the socket at path lies in a folder that is not a symbolic link,
// is owned by this process's user and has mode 0700; else why not.
std::string master_channel_folder_problem(const std::string& path);
// "" when the process at the other end of channel runs as this process's
// user (SO_PEERCRED); else why not.
std::string master_channel_peer_problem(const IPCChannel* channel);
// True when name is a bare lump name the unpacker would write straight into
// the working folder (no separator, no byte below 32, not "", "." or "..").
bool master_lump_name_valid(const std::string& name);
