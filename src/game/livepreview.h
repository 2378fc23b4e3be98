// The live-preview link with the editor: the three-line handshake that names
// the game and its working folder, and the running messages polled once a tick
// (changed lumps, songs about to change, palettes, screen forwarding, quit).
#pragma once

#include <string>

struct IPCChannel;

// The editor's version text from the first handshake line; "<unknown>" when
// that line has fewer than four fields. "" before the handshake.
extern std::string spawning_editor_version;

// How long the handshake waits for each of the editor's lines. The editor
// writes them once it has taken the player's connection, which a loaded
// machine may delay well past the player's own start.
extern int32_t handshake_wait_ms;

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

// Back to the state at program load (the channel itself is gameoptions').
void reset_livepreview_state();
