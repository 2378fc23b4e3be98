/*
 * Records the live keyboard to a file tick by tick and plays such a file back into replay_input.
 * The file is a header with magic, version and random seed, followed by records of tick number,
 * milliseconds, changed keys and typed text; idle ticks are left out and recognised on replay by
 * the gap in tick numbers. record_state and replay_state hold the two sessions, and neither starts
 * while the other is active or paused. Stopping goes through end_session, which closes the file.
 */
#include "input/replay.h"

#include "gfx/allmodex.h"
#include "input/input.h"
#include "gfx/pacing.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "util/startup.h"
#include "util/util.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

RecordState record_state;
ReplayState replay_state;
double replay_speed = 1.0;
bool replay_overlay_flag = false;

namespace {

constexpr const char* kModule = "replay";
constexpr double kStopMessageSeconds = 3.0;
constexpr int32_t kMaxTextLength = 255;  // one length byte per record
// Tick numbers above this are neither written nor replayed: the replay's own
// counter could then pass INT32_MAX.
constexpr int32_t kMaxTickNumber = std::numeric_limits<int32_t>::max() - 1;

// The input layer reads these flags instead of our state.
void sync_input_flags() {
  // Has to follow every change of an active flag, or the input layer acts on the old state.
  input_record_active = record_state.active;
  input_replay_active = replay_state.active;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

int32_t clamp_to_int32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A failed read, write, seek or close is a run-time error.
void check_io(int32_t result, int line, const char* procedure) {
  if (result != fileOK) raise_runtime_error(result, line, kModule, procedure);
}

void close_file(int32_t fnum, int line, const char* procedure) { check_io(lazyclose(fnum), line, procedure); }

void put_bytes(int32_t fnum, const std::string& bytes, int line, const char* procedure) {
  check_io(FILE_PUT(fnum, kCurrentPos, bytes), line, procedure);
}

// Bytes actually read (fewer at the end of the file).
int32_t get_bytes(int32_t fnum, void* buf, int32_t n, int line, const char* procedure) {
  int32_t got = 0;
  // A short read isn't an error here; callers compare the returned count with what they asked for.
  check_io(FILE_GET(fnum, kCurrentPos, buf, n, &got), line, procedure);
  return got;
}

void append_le32(std::string& out, uint32_t v) {
  // Writes the low byte first whatever the host's byte order: 4 becomes the bytes 4, 0, 0, 0.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
void append_le64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
// The top byte is widened to unsigned first, as shifting it as an int could reach the sign bit.
uint32_t le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24; }
uint64_t le64(const uint8_t* b) { return le32(b) | uint64_t{le32(b + 4)} << 32; }

// Keyboard scancodes 0..127 of a keyboard (fewer if its array is shorter).
int32_t recorded_key_count(const KEYBOARDSTATE& kb) {
  return std::min<int32_t>(kMaxRecordedKeys, static_cast<int32_t>(kb.keybits.size()));
}

void show_stop_message(const std::string& msg, int32_t errlvl) {
  // An empty message makes a stop silent, which callers use when they replace a session or have
  // shown their own notice.
  if (msg.empty()) return;
  debugc(static_cast<errorlevel>(errlvl), msg);
  vpage_hooks.SHOW_OVERLAY_MESSAGE(msg, kStopMessageSeconds);
}

// Marks a recording or replay stopped, then closes its file (a failure is
// reported as at `line` of `procedure`).
template <class Session>
void end_session(Session& s, int line, const char* procedure) {
  // The session is marked stopped before the close, so an error raised there finds no active
  // session or stale file number.
  int32_t fnum = s.file;
  s.file = -1;
  s.active = false;
  s.paused = false;
  sync_input_flags();
  if (fnum > 0) close_file(fnum, line, procedure);
}

void stop_recording_hook(const std::string& msg, int32_t errlvl) { STOP_RECORDING_INPUT(msg, errlvl); }

}  // namespace

void INSTALL_REPLAY_HOOKS() {
  modex_hooks.STOP_RECORDING_INPUT = &stop_recording_hook;
}

void reset_replay_state() {
  record_state = RecordState{};
  replay_state = ReplayState{};
  replay_speed = 1.0;
  replay_overlay_flag = false;
  sync_input_flags();
}

// ---------------------------------------------------------------------------
// Recording

void START_RECORDING_INPUT(const std::string& filename) {
  // A paused replay counts too, because its file is still open.
  if (replay_state.active || replay_state.paused) {
    DEBUG("Can't record input because already replaying input!");
    return;
  }
  INSTALL_REPLAY_HOOKS();
  // A recording still open is finished first, so its last ticks reach its file.
  if (record_state.active || record_state.paused) STOP_RECORDING_INPUT("", errInfo);

  if (!filename.empty() && REAL_ISFILE(filename)) {
    DEBUG("Replacing the input recording that already existed at " + quoted(filename));
  }
  record_state = RecordState{};
  sync_input_flags();

  int32_t fnum = 0;
  if (OPENFILE(filename, FOR_BINARY | ACCESS_WRITE, fnum) != 0) {
    // Neither flag is set at this point, so the call only shows the message and has no file to
    // close.
    STOP_RECORDING_INPUT("Couldn't open " + filename, errError);
    record_state.file = -1;
    return;
  }
  record_state.file = fnum;

  std::string header(kTwkkeysMagic, 12);
  append_le32(header, kTwkkeysVersion);
  // The generator is seeded with the very value that goes into the file; storing its bit pattern
  // rather than text means the replay gets it back without rounding.
  double seed = TIMER() * 1e9;
  RESEED_PRNG(seed);
  append_le64(header, std::bit_cast<uint64_t>(seed));
  put_bytes(fnum, header, __LINE__, __func__);

  // Set only once the header is written, so no tick record can come before it.
  record_state.active = true;
  sync_input_flags();
  DEBUGINFO("Recording keyboard input to: " + quoted(filename));
}

void RECORD_INPUT_TICK() {
  RecordState& r = record_state;
  // While paused, active is false and the tick number stands still, so the pause leaves no gap in
  // the recording.
  if (!r.active || r.file < 0) return;
  if (r.tick >= kMaxTickNumber) {
    // Further ticks couldn't be numbered (and a replay refuses the last number).
    STOP_RECORDING_INPUT("Recording ended: too many ticks", errError);
    return;
  }
  ++r.tick;

  const KEYBOARDSTATE& kb = live_input.kb;
  const int32_t nkeys = std::min(recorded_key_count(kb), recorded_key_count(r.last_keys));
  // A tick with a key held is written even when nothing changed. The replay relies on this: a gap
  // in the tick numbers means no key was down.
  int32_t changed = 0, held = 0;
  for (int32_t k = 0; k < nkeys; ++k) {
    if (kb.keybits[k] != r.last_keys.keybits[k]) ++changed;
    if (kb.keybits[k] != 0) ++held;
  }
  if (changed == 0 && held == 0 && kb.inputtext.empty()) return;  // idle: no record

  // Longer text can't be counted in one byte; the rest is dropped.
  const size_t textlen = std::min<size_t>(kb.inputtext.size(), kMaxTextLength);
  std::string rec;
  // The 7 fixed bytes are tick (4), milliseconds, change count and text length; one changed key
  // without text makes a record of 9 bytes.
  rec.reserve(7 + 2 * changed + textlen);
  append_le32(rec, static_cast<uint32_t>(r.tick));
  rec += static_cast<char>(live_input.elapsed_ms & 0xFF);
  rec += static_cast<char>(changed);
  for (int32_t k = 0; k < nkeys; ++k) {
    if (kb.keybits[k] == r.last_keys.keybits[k]) continue;
    rec += static_cast<char>(k);
    rec += static_cast<char>(kb.keybits[k] & 0xFF);
  }
  rec += static_cast<char>(textlen);
  rec.append(kb.inputtext, 0, textlen);
  put_bytes(r.file, rec, __LINE__, __func__);

  // Idle ticks return earlier without this copy, which is harmless because none of their keys
  // differ from last_keys.
  r.last_keys = kb;
}

void STOP_RECORDING_INPUT(const std::string& msg, int32_t errlvl) {
  // Comes before the activity test so that a failed start can report through this function too.
  show_stop_message(msg, errlvl);
  RecordState& r = record_state;
  if (!r.active && !r.paused) return;
  end_session(r, __LINE__, __func__);
  DEBUGINFO("STOP recording input");
}

void PAUSE_RECORDING_INPUT() {
  if (!record_state.active) return;
  record_state.active = false;
  record_state.paused = true;
  // The snapshot is put back on resume, so keys pressed during the pause don't show up as changes
  // in the next record.
  record_state.last_keys = live_input.kb;
  sync_input_flags();
}

void RESUME_RECORDING_INPUT() {
  if (!record_state.paused) return;
  record_state.active = true;
  record_state.paused = false;
  live_input.kb = record_state.last_keys;
  sync_input_flags();
}

// ---------------------------------------------------------------------------
// Replay

void START_REPLAYING_INPUT(const std::string& filename, int32_t passes) {
  if (record_state.active || record_state.paused) {
    DEBUG("Can't replay input because already recording input!");
    return;
  }
  INSTALL_REPLAY_HOOKS();
  if (replay_state.active || replay_state.paused) STOP_REPLAYING_INPUT("", errInfo);

  replay_state = ReplayState{};
  replay_state.filename = filename;
  sync_input_flags();
  // Records hold only changes, so playback must begin with every key up.
  replay_input.kb.RESET();

  int32_t fnum = 0;
  if (OPENFILE(filename, FOR_BINARY | ACCESS_READ, fnum) != 0) {
    STOP_REPLAYING_INPUT("Couldn't open " + filename, errError);
    replay_state.file = -1;
    return;
  }
  replay_state.file = fnum;
  // Must be set before the header is loaded: when the header is refused, STOP_REPLAYING_INPUT
  // closes the file only for an active or paused session.
  replay_state.active = true;
  replay_state.repeat_count = passes;
  sync_input_flags();
  LOAD_REPLAY_HEADER();
}

// Reads from the current position, at the start and again on every new pass. It returns no result;
// a refused header shows only in the active flag being cleared.
void LOAD_REPLAY_HEADER() {
  ReplayState& r = replay_state;
  uint8_t header[kTwkkeysHeaderSize];
  int32_t got = get_bytes(r.file, header, kTwkkeysHeaderSize, __LINE__, __func__);
  if (got < 12 || std::memcmp(header, kTwkkeysMagic, 12) != 0) {
    STOP_REPLAYING_INPUT("No TARNWICKkeys header in " + quoted(r.filename), errError);
    return;
  }
  // The version is checked before the full length, so a 20-byte file of another version is
  // reported as unknown rather than truncated.
  if (got >= 16) {
    int32_t version = static_cast<int32_t>(le32(header + 12));
    if (version != kTwkkeysVersion) {
      STOP_REPLAYING_INPUT("Unknown twkkey version code " + std::to_string(version) + " in " +
                               quoted(r.filename) + ". Only know how to understand version 4",
                           errError);
      return;
    }
  }
  if (got < kTwkkeysHeaderSize) {
    STOP_REPLAYING_INPUT("Truncated TARNWICKkeys header in " + quoted(r.filename), errError);
    return;
  }
  // Runs on every pass, so each one starts from the same random sequence.
  RESEED_PRNG(std::bit_cast<double>(le64(header + 16)));
  DEBUGINFO("Replaying keyboard input from: " + quoted(r.filename));
  READ_REPLAY_LENGTH();
  if (r.passes_done == 0) SHOW_REPLAY_OVERLAY();
}

// Scans all records ahead of playback to get the total length, skipping keys and text. Damage only
// ends the scan and leaves the length found so far; whether playback stops is decided when the
// record comes up.
void READ_REPLAY_LENGTH() {
  ReplayState& r = replay_state;
  // File positions count from 1, so anything lower is a failed query.
  const int64_t start = FILE_POS(r.file);
  if (start < 1) raise_runtime_error(rteFileIO, __LINE__, kModule, __func__);

  int64_t total_ms = 0;  // at most 255 * 2^31: tick numbers only grow
  int32_t prev = 0;
  for (;;) {
    uint8_t b[4];
    if (get_bytes(r.file, b, 4, __LINE__, __func__) < 4) break;
    // A stored number of 2^31 or more turns negative here and is caught by the order check.
    int32_t tick = static_cast<int32_t>(le32(b));
    if (tick < prev) {
      VISIBLE_DEBUG("Replay corrupt: tick " + std::to_string(tick) + " occurs after " + std::to_string(prev));
      break;
    }
    uint8_t ms = 0, presses = 0, textlen = 0;
    if (get_bytes(r.file, &ms, 1, __LINE__, __func__) < 1) break;
    // The omitted ticks count with this record's milliseconds: tick 13 after tick 10 at 20 ms adds
    // 60. replay_idle_tick advances the play position in the same way.
    total_ms += int64_t{ms} * (int64_t{tick} - prev);
    prev = tick;
    if (get_bytes(r.file, &presses, 1, __LINE__, __func__) < 1) break;
    if (presses > kMaxRecordedKeys) {
      VISIBLE_DEBUG("Replay corrupt: presses=" + std::to_string(presses));
      break;
    }
    check_io(FILE_SEEK(r.file, FILE_POS(r.file) + 2 * presses), __LINE__, __func__);
    if (get_bytes(r.file, &textlen, 1, __LINE__, __func__) < 1) break;
    check_io(FILE_SEEK(r.file, FILE_POS(r.file) + textlen), __LINE__, __func__);
  }
  r.length_ms = clamp_to_int32(total_ms);
  r.length_ticks = prev;
  // Playback reads on from here, so the position must return to the first record.
  check_io(FILE_SEEK(r.file, start), __LINE__, __func__);
}

namespace {

// Reads the pending record's tick number and milliseconds. False when the
// replay was stopped (a damaged record).
bool read_pending_record() {
  ReplayState& r = replay_state;
  uint8_t b[5];
  int32_t got = get_bytes(r.file, b, 5, __LINE__, "REPLAY_INPUT_TICK");
  if (got < 4) {
    STOP_REPLAYING_INPUT("input replay: the file ends inside a tick number", errError);
    return false;
  }
  int32_t tick = static_cast<int32_t>(le32(b));
  if (tick < 0 || tick > kMaxTickNumber) {
    STOP_REPLAYING_INPUT("input replay tick " + std::to_string(tick) + " is out of range", errError);
    return false;
  }
  if (got < 5) {
    STOP_REPLAYING_INPUT("input replay tick " + std::to_string(tick) + " is truncated", errError);
    return false;
  }
  // Stored only after all checks; a record that lies ahead stays pending across calls, with its
  // milliseconds used for the idle ticks before it.
  r.next_tick = tick;
  r.next_tick_ms = b[4];
  return true;
}

// Reads the rest of the pending record and, when it is whole and sound, puts it
// into replay_input. False when the replay was stopped.
bool apply_pending_record() {
  // Reads and checks the whole record before touching replay_input, so a damaged one leaves the
  // replayed keys as they were.
  ReplayState& r = replay_state;
  const std::string tick_text = std::to_string(r.next_tick);
  auto truncated = [&] {
    STOP_REPLAYING_INPUT("input replay tick " + tick_text + " is truncated", errError);
    return false;
  };

  uint8_t presses = 0;
  if (get_bytes(r.file, &presses, 1, __LINE__, "REPLAY_INPUT_TICK") < 1) return truncated();
  // Has to precede the read below, because pairs has room for kMaxRecordedKeys entries only.
  if (presses > kMaxRecordedKeys) {
    STOP_REPLAYING_INPUT(
        "input replay tick " + tick_text + " has invalid number of keypresses " + std::to_string(presses),
        errError);
    return false;
  }
  uint8_t pairs[2 * kMaxRecordedKeys];
  if (get_bytes(r.file, pairs, 2 * presses, __LINE__, "REPLAY_INPUT_TICK") < 2 * presses) return truncated();
  KEYBOARDSTATE& kb = replay_input.kb;
  const int32_t nkeys = recorded_key_count(kb);
  for (int32_t i = 0; i < presses; ++i) {
    if (pairs[2 * i] >= nkeys) {
      STOP_REPLAYING_INPUT(
          "input replay tick " + tick_text + " has invalid scancode " + std::to_string(pairs[2 * i]), errError);
      return false;
    }
  }
  uint8_t textlen = 0;
  if (get_bytes(r.file, &textlen, 1, __LINE__, "REPLAY_INPUT_TICK") < 1) return truncated();
  char text[kMaxTextLength];
  if (get_bytes(r.file, text, textlen, __LINE__, "REPLAY_INPUT_TICK") < textlen) return truncated();

  replay_input.elapsed_ms = r.next_tick_ms;
  r.play_position_ms = clamp_to_int32(int64_t{r.play_position_ms} + r.next_tick_ms);
  // The recorded bits replace the old ones, so a release arrives as a plain 0; if a scancode
  // occurs twice, the later pair wins.
  for (int32_t i = 0; i < presses; ++i) kb.keybits[pairs[2 * i]] = pairs[2 * i + 1];
  kb.inputtext.assign(text, textlen);
  return true;
}

}  // namespace

namespace {

// A tick without a record: the replayed keys stay, no text, 1 ms.
void replay_idle_tick() {
  ReplayState& r = replay_state;
  KEYBOARDSTATE& kb = replay_input.kb;
  for (int32_t k = 0; k < recorded_key_count(kb); ++k) {
    // The recorder writes every tick on which a key is held, so a key down here points to a
    // missing record. One report is enough, hence the break.
    if (kb.keybits[k] != 0) {
      DEBUG("bad recorded key input: key " + std::to_string(k) + " is down, but expected tick " +
            std::to_string(r.tick) + " is missing");
      break;
    }
  }
  replay_input.elapsed_ms = 1;
  // Adds the pending record's milliseconds, not the 1 ms above, to keep in step with length_ms.
  r.play_position_ms = clamp_to_int32(int64_t{r.play_position_ms} + r.next_tick_ms);
  kb.inputtext.clear();
}

}  // namespace

// Plays one tick: starts a new pass at the end of the file if any are left, waits while the
// pending record lies ahead, or applies records until one matches the tick.
void REPLAY_INPUT_TICK() {
  ReplayState& r = replay_state;
  if (!r.active || r.file < 0) return;
  ++r.tick;  // at most INT32_MAX: records beyond kMaxTickNumber are refused

  for (;;) {
    if (FILE_EOF(r.file)) {
      ++r.passes_done;
      // With repeat_count 2, the first end gives 1 and restarts, the second gives 2 and stops. A
      // count of 0 or 1 plays the file once.
      if (r.passes_done >= r.repeat_count) {
        STOP_REPLAYING_INPUT("The end of the playback file was reached.", errInfo);
        return;
      }
      // The tick is back at -1 afterwards, so the new pass's first record, numbered 0 or higher,
      // stays pending and this call ends as an idle tick.
      RESTART_REPLAYING_INPUT();
      if (!r.active) return;  // the header was refused this time
      // A file without records: this call is the new pass's idle tick -1.
      if (FILE_EOF(r.file)) return replay_idle_tick();
    }

    if (r.next_tick == -1 && !read_pending_record()) return;

    if (r.next_tick > r.tick) return replay_idle_tick();

    if (r.next_tick < r.tick) {
      DEBUG("input replay late for tick " + std::to_string(r.next_tick) + " (" +
            std::to_string(r.next_tick - r.tick) + ")");
    }
    if (!apply_pending_record()) return;

    // Compared before next_tick is cleared to -1, the mark for no pending record.
    const bool on_time = r.next_tick == r.tick;
    r.next_tick = -1;
    if (on_time) return;
    // A late record: the following ones may be due too.
  }
}

void STOP_REPLAYING_INPUT(const std::string& msg, int32_t errlvl) {
  show_stop_message(msg, errlvl);
  ReplayState& r = replay_state;
  if (r.active || r.paused) {
    end_session(r, __LINE__, __func__);
    debugc(static_cast<errorlevel>(errlvl), "STOP replaying input");
    // Done only when a session really ended, while the replay speed below returns to normal on
    // every call.
    speedcontrol = true;
  }
  replay_speed = 1.0;
}

void PAUSE_REPLAYING_INPUT() {
  // The file position, tick and replayed keys stay as they are; REPLAY_INPUT_TICK does nothing
  // until the resume.
  if (!replay_state.active) return;
  replay_state.active = false;
  replay_state.paused = true;
  sync_input_flags();
}

void RESUME_REPLAYING_INPUT() {
  if (!replay_state.paused) return;
  replay_state.active = true;
  replay_state.paused = false;
  sync_input_flags();
}

void RESTART_REPLAYING_INPUT() {
  ReplayState& r = replay_state;
  // Only the position within the pass is reset; passes_done and repeat_count carry on, or the
  // replay would never end. Callers must check active afterwards, since the header is read again
  // and may be refused.
  r.tick = -1;
  r.next_tick = -1;
  r.play_position_ms = 0;
  check_io(FILE_SEEK(r.file, 1), __LINE__, __func__);
  LOAD_REPLAY_HEADER();
}

void SHOW_REPLAY_OVERLAY() { replay_overlay_flag = true; }
