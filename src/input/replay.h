// Recording the keyboard input of a run into a .twkkeys file, and replaying such
// a file tick by tick into replay_input (keyboard macros are the same files).
// A recording and a replay exclude each other.
#pragma once

#include "input/keys.h"

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// The .twkkeys format (little-endian throughout)
//
// Header, 24 bytes:
//   0  12  magic "TARNWICKkeys" (no terminator)
//   12  4  int32 version, 4
//   16  8  double random seed (IEEE binary64)
// Then tick records up to the end of the file, no count, no terminator:
//   0   4  int32 tick number, from 0, strictly increasing; missing ticks are idle
//   4   1  uint8 elapsed milliseconds of the tick
//   5   1  uint8 n, scancodes whose key bits changed (0..128)
//   6  2n  n pairs in ascending scancode order: uint8 scancode 0..127, uint8 new key bits
//   6+2n 1 uint8 L, length of the text typed in the tick
//   7+2n L the text, 8-bit characters
// Changes are relative to the previous record; before the first, every key is up.

inline constexpr char kTwkkeysMagic[] = "TARNWICKkeys";  // the 12 bytes, without the NUL
inline constexpr int32_t kTwkkeysVersion = 4;
inline constexpr int32_t kTwkkeysHeaderSize = 24;
inline constexpr int32_t kMaxRecordedKeys = 128;  // scancodes 0..127 are recorded

// ---------------------------------------------------------------------------
// State

// The one recording. active and paused are never both true.
struct RecordState {
  int32_t file = -1;        // OPENFILE number; -1 when no file is open
  bool active = false;      // ticks are being written
  bool paused = false;      // started, then paused
  int32_t tick = -1;        // last tick processed; -1 before the first
  KEYBOARDSTATE last_keys;  // the keyboard as of the last record written (or the pause)
};

// The one replay. active and paused are never both true.
struct ReplayState {
  bool active = false;           // ticks are being replayed
  bool paused = false;           // started, then paused
  std::string filename;          // as given to START_REPLAYING_INPUT; used in messages
  int32_t file = -1;             // OPENFILE number; -1 when no file is open
  int32_t tick = -1;             // current replay tick; -1 before the first
  int32_t next_tick = -1;        // tick of the record whose number and ms were read; -1 none
  int32_t next_tick_ms = 55;     // that record's milliseconds byte
  int32_t length_ticks = 0;      // tick number of the last record (pre-scan)
  int32_t length_ms = 0;         // estimated play length (pre-scan)
  int32_t play_position_ms = 0;  // milliseconds replayed in this pass
  int32_t repeat_count = 0;      // passes requested
  int32_t passes_done = 0;       // passes that reached the end of the file
};

extern RecordState record_state;
extern ReplayState replay_state;
// Tick lengths are divided by it while replaying (the hot-key step copies it into
// speed_multiplier every tick); 1.0 whenever no replay runs, 0.125..512 otherwise.
extern double replay_speed;
// While set, the overlay layer shows the replay status instead of a message.
extern bool replay_overlay_flag;

// Puts the recorder into the engine's shut-down hook. The start procedures
// call it too.
void INSTALL_REPLAY_HOOKS();
// Back to the state at program load; closes nothing. For tests sharing a process.
void reset_replay_state();

// ---------------------------------------------------------------------------
// Recording

// Records into filename (created or emptied). Refused while a replay is active
// or paused; a recording already open is stopped (and its file closed) first.
void START_RECORDING_INPUT(const std::string& filename);
// Writes this tick of live_input; SETKEYS calls it while recording is active.
void RECORD_INPUT_TICK();
// Logs a non-empty message at errlvl and shows it for 3 seconds; closes the file.
void STOP_RECORDING_INPUT(const std::string& msg, int32_t errlvl);
void PAUSE_RECORDING_INPUT();
// The live keyboard becomes the one seen at the pause.
void RESUME_RECORDING_INPUT();

// ---------------------------------------------------------------------------
// Replay

// Replays filename passes times. Refused while a recording is active or paused;
// a replay already open is stopped (and its file closed) first.
void START_REPLAYING_INPUT(const std::string& filename, int32_t passes);
// Checks the header at the current position, reseeds the random generator with
// the stored seed and pre-scans the length. A bad header stops the replay.
void LOAD_REPLAY_HEADER();
// Fills length_ticks and length_ms from the records; leaves the position as found.
void READ_REPLAY_LENGTH();
// Fills replay_input with the next tick; SETKEYS calls it while a replay is active.
// A damaged record (bad count or scancode, cut short, tick number out of range)
// stops the replay with a message; nothing of it is applied.
void REPLAY_INPUT_TICK();
// Logs a non-empty message at errlvl and shows it for 3 seconds; closes the file,
// turns speed control back on; replay_speed becomes 1.0 in every case.
void STOP_REPLAYING_INPUT(const std::string& msg, int32_t errlvl);
void PAUSE_REPLAYING_INPUT();
void RESUME_REPLAYING_INPUT();
// Starts the open file over for the next pass (header checked and seed applied again).
void RESTART_REPLAYING_INPUT();
void SHOW_REPLAY_OVERLAY();
