/*
 * Runs the input recorder and replayer on a fake keyboard and a simulated clock, and compares
 * recorded files with bytes built by twkkeys_lump. Each tick moves the clock by 55 ms and calls
 * SETKEYS, which updates the live input and lets the recorder or replayer take its turn. A
 * recording is checked after it has been stopped, when its file is complete. During a replay the
 * results are in replay_input, which KEYVAL and GETINPUTTEXT then read instead of the live
 * keyboard.
 */
#include "input/replay.h"

#include "gfx/backendtable.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "gfx/pacing.h"
#include "os/filelayer.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace {

// ---- The fake backend: keys the test holds or taps, text it types.

struct FakeKeyboard {
  // Lasts until release(), whereas pressed is cleared by each read.
  bool down[128] = {};
  bool pressed[128] = {};  // pressed since the last read
  std::string text;        // handed over at the next read
};
FakeKeyboard fake;

void fake_keybits(int32_t* keybd) {
  for (int k = 0; k < 128; ++k) {
    // press() thus reads as 3 and then 1, and tap() as 2 and then 0.
    keybd[k] = (fake.down[k] ? 1 : 0) | (fake.pressed[k] ? 2 : 0);
    fake.pressed[k] = false;
  }
}

void fake_textinput(uint16_t* buffer, int32_t size) {
  int32_t i = 0;
  // Stops one short of size to leave room for the terminating zero.
  for (; i < size - 1 && i < static_cast<int32_t>(fake.text.size()); ++i)
    buffer[i] = static_cast<uint8_t>(fake.text[i]);
  buffer[i] = 0;
  // Text belongs to one tick. Anything that didn't fit the buffer is dropped here too.
  fake.text.clear();
}

void press(int key) { fake.down[key] = fake.pressed[key] = true; }
void release(int key) { fake.down[key] = false; }
void tap(int key) { fake.pressed[key] = true; }  // down and up between two reads

double fake_now = 2.5;
double fake_clock() { return fake_now; }

std::vector<std::pair<std::string, double>> overlays;
void record_overlay(const std::string& text, double seconds) { overlays.emplace_back(text, seconds); }

// The seed of recordings started at the fake clock's start: 2.5 s in ns.
constexpr double kStartSeed = 2.5e9;

// What the game saw in one tick.
struct TickInput {
  // A copy, so a stored tick doesn't change when the input is updated again.
  std::vector<int32_t> keys;
  std::string text;
  int32_t ms;
  // Compares keys, text and milliseconds, so a replayed tick must match in all three.
  bool operator==(const TickInput&) const = default;
};
TickInput seen(const InputState& st) { return {st.kb.keybits, st.kb.inputtext, st.elapsed_ms}; }
// GoogleTest finds this by its name and uses it in failure messages. It lists just the keys with
// bits set, which keeps 128 entries readable.
void PrintTo(const TickInput& t, std::ostream* os) {
  *os << "{ms " << t.ms << ", text \"" << t.text << "\", keys";
  for (size_t k = 0; k < t.keys.size(); ++k)
    if (t.keys[k]) *os << " " << k << ":" << t.keys[k];
  *os << "}";
}

// Input read from the fake backend (ticks of 55 ms on a simulated clock), stop
// messages collected, the recorder and replayer installed.
class ReplayTest : public testing::Test {
 protected:
  void SetUp() override {
    fake = FakeKeyboard{};
    overlays.clear();
    fake_now = 2.5;
    io_keybits = &fake_keybits;
    io_textinput = &fake_textinput;
    clock_source.monotonic = &fake_clock;
    vpage_hooks.SHOW_OVERLAY_MESSAGE = &record_overlay;
    INSTALL_REPLAY_HOOKS();
    // Has to come after the clock and the keyboard are installed, since it reads both.
    SETKEYS();  // the first update measures no time; the ticks after it 55 ms
  }
  // Stopping is needed even after a test that failed halfway: the recorder and replayer are global
  // and would keep their files open into the next test.
  void TearDown() override {
    STOP_RECORDING_INPUT("", 1);
    STOP_REPLAYING_INPUT("", 1);
    clear_openfile_hook();
    modex_hooks.STOP_RECORDING_INPUT = default_modex_hooks.STOP_RECORDING_INPUT;
    io_keybits = nullptr;
    io_textinput = nullptr;
  }
  static void tick() {
    fake_now += 0.055;
    SETKEYS();
  }
  static std::string last_overlay() { return overlays.empty() ? "" : overlays.back().first; }
};

// ---------------------------------------------------------------------------
// Recording and replaying

TEST_F(ReplayTest, RecordThenReplayGivesTheSameInputTickByTick) {
  // One action before each tick; the last two ticks are idle and leave no record.
  std::vector<std::function<void()>> script = {
      [] {},
      [] { press(SC_A); },
      [] {},
      [] { press(SC_LEFT_SHIFT); },
      [] { release(SC_A), release(SC_LEFT_SHIFT); },
      [] { fake.text = "hi"; },
      [] {},
      [] { press(SC_ENTER); },
      [] { release(SC_ENTER), tap(SC_SPACE); },
      [] {},
      [] {},
  };
  START_RECORDING_INPUT("run.twkkeys");
  ASSERT_TRUE(record_state.active);
  ASSERT_TRUE(input_record_active);
  std::vector<TickInput> recorded;
  for (auto& step : script) {
    step();
    tick();
    recorded.push_back(seen(live_input));
  }
  STOP_RECORDING_INPUT("", 5);
  EXPECT_FALSE(input_record_active);
  // These three checks make sure that the script produced a press, text and a tap at all.
  // Otherwise the comparison below could succeed on empty input.
  ASSERT_EQ(recorded[1].keys[SC_A], 7);
  ASSERT_EQ(recorded[5].text, "hi");
  ASSERT_EQ(recorded[8].keys[SC_SPACE], 6);

  fake = FakeKeyboard{};  // the live keyboard is idle during the replay
  START_REPLAYING_INPUT("run.twkkeys", 1);
  ASSERT_TRUE(input_replay_active);
  // Space reads 6 in tick 8 and 0 in tick 9. That change gets a record, while tick 10 changes
  // nothing and gets none.
  const size_t last_record = 9;  // Space's release
  for (size_t i = 0; i <= last_record; ++i) {
    SCOPED_TRACE("tick " + std::to_string(i));
    tick();
    TickInput want = recorded[i];
    // In these two ticks no key is down, no key changes and no text arrives, so the file has no
    // record for them.
    bool idle = i == 0 || i == 6;
    if (idle) want.ms = 1;  // idle ticks are replayed as 1 ms
    EXPECT_EQ(seen(replay_input), want);
    EXPECT_EQ(GETINPUTTEXT(), want.text);
    EXPECT_EQ(KEYVAL(SC_A), want.keys[SC_A]);  // the game reads the replay
    EXPECT_EQ(REAL_KEYVAL(SC_A), 0);           // hot keys read the real keyboard
  }
  // The length in ticks is the number of the last record, not the count of records.
  EXPECT_EQ(replay_state.length_ticks, 9);
  // Each record adds its ms times the distance from the record before it. Tick 7 follows tick 5,
  // so it adds 2 * 55 and covers the idle tick 6.
  EXPECT_EQ(replay_state.length_ms, 9 * 55);  // each record's ms also counts for the idle ticks before it
  // No record is left, so this tick finds the end of the file and stops the replay.
  tick();
  EXPECT_FALSE(input_replay_active);
  EXPECT_FALSE(replay_state.active);
  EXPECT_EQ(last_overlay(), "The end of the playback file was reached.");
  EXPECT_EQ(overlays.back().second, 3.0);
}

TEST_F(ReplayTest, HeaderAndRecordsAreWrittenByteForByte) {
  press(SC_A);
  SETKEYS();  // A was held before the recording began: the first record lists it
  START_RECORDING_INPUT("bytes.twkkeys");
  tick();                          // 0: A held
  release(SC_A);
  tick();                          // 1: A released
  tick();                          // 2: idle, no record
  fake.text = "ok";
  tick();                          // 3: text only
  press(SC_Z);
  tick();                          // 4: Z pressed
  tick();                          // 5: Z held, bits changed from 7 to 1
  tick();                          // 6: Z held, nothing changed
  STOP_RECORDING_INPUT("", 5);

  // Tick 6 has a record without any change: while a key is down every tick is written, and a
  // replay treats a gap there as an error. Tick 2 has no key down and is left out. The first
  // record lists A as 1, not 7, because A was already held.
  const std::string want = twkkeys_lump({{0, 55, {{SC_A, 1}}},
                                         {1, 55, {{SC_A, 0}}},
                                         {3, 55, {}, "ok"},
                                         {4, 55, {{SC_Z, 7}}},
                                         {5, 55, {{SC_Z, 1}}},
                                         {6, 55}},
                                        kStartSeed);
  EXPECT_EQ(read_file_bytes("bytes.twkkeys"), want);
}

TEST_F(ReplayTest, IdleRecordingIsTheHeaderAloneAndReplacesAnOldFile) {
  // Longer than the new recording, so leftovers of the old file would show in the size.
  write_file_bytes("idle.twkkeys", twkkeys_lump({{0, 55, {{SC_A, 7}}}}) + "old tail");
  LogWatch log;
  START_RECORDING_INPUT("idle.twkkeys");
  for (int i = 0; i < 5; ++i) tick();
  STOP_RECORDING_INPUT("", 5);
  EXPECT_TRUE(log.has("Replacing the input recording that already existed at \"idle.twkkeys\""));
  EXPECT_TRUE(log.has("Recording keyboard input to: \"idle.twkkeys\""));
  EXPECT_TRUE(log.has("STOP recording input"));
  // The header alone: 12 bytes of magic, the version at offset 12 and an 8-byte seed.
  EXPECT_EQ(read_file_bytes("idle.twkkeys").size(), 24u);
}

TEST_F(ReplayTest, TextLongerThanALengthByteIsCut) {
  START_RECORDING_INPUT("long.twkkeys");
  // Set directly in the live input, and the recorder is called without a tick, so the text doesn't
  // pass through the backend's buffer. No time has been measured yet, which is why the record has
  // 0 ms.
  live_input.kb.inputtext = std::string(300, 'x');
  RECORD_INPUT_TICK();
  STOP_RECORDING_INPUT("", 5);
  EXPECT_EQ(read_file_bytes("long.twkkeys"), twkkeys_lump({{0, 0, {}, std::string(255, 'x')}}, kStartSeed));
}

TEST_F(ReplayTest, PausedRecordingNeitherWritesNorNumbersTicks) {
  START_RECORDING_INPUT("pause.twkkeys");
  press(SC_A);
  tick();  // 0: A pressed (7)
  PAUSE_RECORDING_INPUT();
  EXPECT_FALSE(input_record_active);
  EXPECT_TRUE(record_state.paused);
  press(SC_B);
  // The clock and the live keyboard go on during the pause. The recording must show neither B nor
  // these three ticks.
  for (int i = 0; i < 3; ++i) tick();
  RESUME_RECORDING_INPUT();
  EXPECT_EQ(live_input.kb.keybits[SC_A], 7);  // the keyboard as at the pause
  EXPECT_EQ(live_input.kb.keybits[SC_B], 0);
  release(SC_B);
  // Numbered 1, directly after the tick before the pause, so the replay sees no gap.
  tick();  // 1: A still held
  STOP_RECORDING_INPUT("", 5);
  EXPECT_EQ(read_file_bytes("pause.twkkeys"),
            twkkeys_lump({{0, 55, {{SC_A, 7}}}, {1, 55, {{SC_A, 1}}}}, kStartSeed));
}

TEST_F(ReplayTest, RecordingEndsBeforeItsTickNumbersRunOut) {
  START_RECORDING_INPUT("limit.twkkeys");
  // The next tick gets the maximum minus 1, which is written. The one after would get the maximum
  // itself, which a replay refuses as out of range, so the recording ends there.
  record_state.tick = std::numeric_limits<int32_t>::max() - 2;
  press(SC_A);
  tick();  // the last number a replay accepts
  tick();
  EXPECT_FALSE(record_state.active);
  EXPECT_EQ(last_overlay(), "Recording ended: too many ticks");
  EXPECT_EQ(read_file_bytes("limit.twkkeys"),
            twkkeys_lump({{std::numeric_limits<int32_t>::max() - 1, 55, {{SC_A, 7}}}}, kStartSeed));
}

// Starting a recording seeds the generator with the number that goes into the file's header, and
// starting a replay seeds it from there.
TEST_F(ReplayTest, ReplaySeedsTheGeneratorSoRandoRepeats) {
  START_RECORDING_INPUT("seed.twkkeys");
  std::vector<double> recorded;
  for (int i = 0; i < 5; ++i) recorded.push_back(RANDO());
  press(SC_A);
  tick();
  STOP_RECORDING_INPUT("", 5);

  // Moves the generator away from the recorded sequence, so that equal numbers can only come from
  // the seed in the file.
  RESEED_PRNG(99);
  START_REPLAYING_INPUT("seed.twkkeys", 2);
  std::vector<double> replayed;
  for (int i = 0; i < 5; ++i) replayed.push_back(RANDO());
  EXPECT_EQ(replayed, recorded);

  tick();  // tick 0 of pass 1
  // Disturbs it again, this time to show that each new pass reseeds as well.
  RESEED_PRNG(99);
  tick();  // end of pass 1: restarted, reseeded again
  ASSERT_TRUE(replay_state.active);
  std::vector<double> second_pass;
  for (int i = 0; i < 5; ++i) second_pass.push_back(RANDO());
  EXPECT_EQ(second_pass, recorded);
}

TEST_F(ReplayTest, PassesRepeatTheFileAndTheEndRestoresSpeed) {
  write_file_bytes("two.twkkeys", twkkeys_lump({{0, 30, {{SC_A, 7}}}, {1, 30, {{SC_A, 0}}}}));
  START_REPLAYING_INPUT("two.twkkeys", 2);
  EXPECT_TRUE(replay_overlay_flag);
  // Both are set away from their normal values to show that the end of the replay restores them.
  replay_speed = 8.0;
  speedcontrol = false;

  // Pass 1: ticks 0 and 1. The end of the file restarts it, and that tick is
  // idle; pass 2 replays tick 0 on the tick after.
  std::vector<int32_t> a_bits, positions, ms;
  for (int i = 0; i < 5; ++i) {
    tick();
    a_bits.push_back(replay_input.kb.keybits[SC_A]);
    positions.push_back(replay_state.play_position_ms);
    ms.push_back(replay_input.elapsed_ms);
  }
  EXPECT_EQ(a_bits, (std::vector<int32_t>{7, 0, 0, 7, 0}));
  EXPECT_EQ(ms, (std::vector<int32_t>{30, 30, 1, 30, 30}));
  // The position adds the ms of the record played or waited for. The restart begins again at 0,
  // and its idle tick already adds 30 for the coming record although the game gets 1 ms. The
  // second pass therefore ends at 90 instead of 60.
  EXPECT_EQ(positions, (std::vector<int32_t>{30, 60, 30, 60, 90}));
  // The second pass has played its last record, but it counts as done only when the next tick
  // finds the end of the file.
  EXPECT_EQ(replay_state.passes_done, 1);
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(replay_speed, 8.0);

  tick();
  EXPECT_FALSE(replay_state.active);
  EXPECT_EQ(replay_state.passes_done, 2);
  EXPECT_EQ(last_overlay(), "The end of the playback file was reached.");
  EXPECT_EQ(replay_speed, 1.0);
  EXPECT_TRUE(speedcontrol);
  EXPECT_EQ(replay_state.file, -1);

  replay_speed = 3.0;
  STOP_REPLAYING_INPUT("", 1);  // the speed goes back to 1.0 even with no replay
  EXPECT_EQ(replay_speed, 1.0);
}

// With no records the end is reached again right after each restart. Using up one pass per tick
// keeps this from looping within a single tick.
TEST_F(ReplayTest, HeaderOnlyFileEndsAfterOneTickPerPass) {
  write_file_bytes("empty.twkkeys", twkkeys_lump({}));
  START_REPLAYING_INPUT("empty.twkkeys", 2);
  EXPECT_EQ(replay_state.length_ms, 0);
  EXPECT_EQ(replay_state.length_ticks, 0);
  tick();  // end of pass 1, restarted: an idle tick
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(replay_input.elapsed_ms, 1);
  tick();
  EXPECT_FALSE(replay_state.active);
  // The restart between passes shows no message, only the final end does.
  EXPECT_EQ(overlays.size(), 1u);
  EXPECT_EQ(last_overlay(), "The end of the playback file was reached.");
}

TEST_F(ReplayTest, TicksBeforeTheFirstRecordAreIdle) {
  write_file_bytes("five.twkkeys", twkkeys_lump({{5, 40, {{SC_A, 7}}, "go"}}));
  START_REPLAYING_INPUT("five.twkkeys", 1);
  EXPECT_EQ(replay_state.length_ticks, 5);
  // The single record stands for the five ticks before it: 5 * 40 = 200.
  EXPECT_EQ(replay_state.length_ms, 200);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    tick();
    // An idle tick gives the game 1 ms but moves the play position by the 40 ms of the coming
    // record.
    EXPECT_EQ(replay_input.elapsed_ms, 1);
    EXPECT_EQ(replay_input.kb.keybits[SC_A], 0);
    EXPECT_EQ(replay_state.play_position_ms, 40 * (i + 1));
  }
  tick();
  EXPECT_EQ(replay_state.tick, 5);
  EXPECT_EQ(replay_input.elapsed_ms, 40);
  EXPECT_EQ(replay_input.kb.keybits[SC_A], 7);
  EXPECT_EQ(GETINPUTTEXT(), "go");
  tick();
  EXPECT_FALSE(replay_state.active);
}

// The record numbers run 5, 1, 2, 7. Records 1 and 2 come after 5 in the file, so they are already
// in the past when they are read.
TEST_F(ReplayTest, OverdueRecordsAreAppliedTogether) {
  write_file_bytes("late.twkkeys", twkkeys_lump({{5, 20, {{SC_A, 7}}},
                                                 {1, 20, {{SC_B, 7}}},
                                                 {2, 20, {{SC_C, 7}}},
                                                 {7, 20, {{SC_D, 7}}}}));
  LogWatch log;
  START_REPLAYING_INPUT("late.twkkeys", 1);
  EXPECT_TRUE(log.has("Replay corrupt: tick 1 occurs after 5"));
  EXPECT_EQ(replay_state.length_ticks, 5);  // the pre-scan stopped there
  for (int i = 0; i <= 5; ++i) tick();
  EXPECT_EQ(replay_input.kb.keybits[SC_A], 7);
  EXPECT_EQ(replay_input.kb.keybits[SC_B], 0);

  tick();  // 6: records 1 and 2 are overdue; 7 lies ahead, so this tick is idle
  // Both overdue records are taken in the same tick, so the replay catches up instead of falling
  // further behind.
  EXPECT_EQ(replay_input.kb.keybits[SC_B], 7);
  EXPECT_EQ(replay_input.kb.keybits[SC_C], 7);
  EXPECT_EQ(replay_input.kb.keybits[SC_D], 0);
  EXPECT_EQ(replay_input.elapsed_ms, 1);
  // The number in brackets is the record's tick minus the current one: 1 - 6 = -5, and 2 - 6 = -4
  // below.
  EXPECT_TRUE(log.has("input replay late for tick 1 (-5)"));
  EXPECT_TRUE(log.has("input replay late for tick 2 (-4)"));
  // A is still down from tick 5, and a recording has a record for each tick with a key down. A
  // missing tick 6 is therefore reported.
  EXPECT_TRUE(log.has("bad recorded key input: key 30 is down, but expected tick 6 is missing"));
  tick();
  EXPECT_EQ(replay_input.kb.keybits[SC_D], 7);
  EXPECT_TRUE(replay_state.active);
}

TEST_F(ReplayTest, PausedReplayLeavesTheGameOnTheLiveKeyboard) {
  write_file_bytes("p.twkkeys", twkkeys_lump({{0, 55, {{SC_A, 7}}}, {1, 55, {{SC_A, 1}}}}));
  START_REPLAYING_INPUT("p.twkkeys", 1);
  tick();
  EXPECT_EQ(KEYVAL(SC_A), 7);
  PAUSE_REPLAYING_INPUT();
  EXPECT_FALSE(input_replay_active);
  press(SC_B);
  tick();
  tick();
  // The replay stands still at tick 0 although two live ticks have passed.
  EXPECT_EQ(replay_state.tick, 0);
  // A is down only in the replay and B only on the live keyboard, so the two checks together tell
  // which one the game reads.
  EXPECT_EQ(KEYVAL(SC_A), 0);
  EXPECT_NE(KEYVAL(SC_B), 0);
  RESUME_REPLAYING_INPUT();
  tick();
  EXPECT_EQ(replay_state.tick, 1);
  EXPECT_EQ(KEYVAL(SC_A), 1);
  // B is still held on the real keyboard, but it is hidden again once the replay has resumed.
  EXPECT_EQ(KEYVAL(SC_B), 0);
}

// ---------------------------------------------------------------------------
// Starting and stopping

TEST_F(ReplayTest, RecordingAndReplayExcludeEachOther) {
  write_file_bytes("r.twkkeys", twkkeys_lump({{0, 55, {{SC_A, 7}}}}));
  // A paused recording has input_record_active off but still owns its file, so it must block a
  // replay just like a running one.
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "recording paused" : "recording active");
    START_RECORDING_INPUT("rec.twkkeys");
    if (paused) PAUSE_RECORDING_INPUT();
    LogWatch log;
    START_REPLAYING_INPUT("r.twkkeys", 1);
    EXPECT_TRUE(log.has("Can't replay input because already recording input!"));
    EXPECT_FALSE(replay_state.active);
    EXPECT_EQ(replay_state.file, -1);
    STOP_RECORDING_INPUT("", 5);
  }
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "replay paused" : "replay active");
    // Removed first, so that the check below shows that the refusal comes before any file is
    // created.
    std::filesystem::remove("new.twkkeys");
    START_REPLAYING_INPUT("r.twkkeys", 1);
    if (paused) PAUSE_REPLAYING_INPUT();
    LogWatch log;
    START_RECORDING_INPUT("new.twkkeys");
    EXPECT_TRUE(log.has("Can't record input because already replaying input!"));
    EXPECT_FALSE(record_state.active);
    EXPECT_FALSE(std::filesystem::exists("new.twkkeys"));
    STOP_REPLAYING_INPUT("", 1);
  }
}

TEST_F(ReplayTest, StartingASecondRecordingFinishesTheFirst) {
  START_RECORDING_INPUT("first.twkkeys");
  press(SC_A);
  tick();
  int32_t first_file = record_state.file;
  // Computed from the clock just as the recorder's seed is, because the file is compared byte for
  // byte and the last bit of the double counts.
  double second_seed = fake_now * 1e9;
  LogWatch log;
  START_RECORDING_INPUT("second.twkkeys");
  EXPECT_TRUE(log.has("STOP recording input"));
  EXPECT_TRUE(record_state.active);
  // No tick recorded yet. The first one becomes number 0.
  EXPECT_EQ(record_state.tick, -1);
  // The first file is closed and holds its last tick.
  EXPECT_EQ(read_file_bytes("first.twkkeys"), twkkeys_lump({{0, 55, {{SC_A, 7}}}}, kStartSeed));
  {
    std::lock_guard lock(openfiles_mutex);
    // The handle may be freed, closed or already in use again for the second recording. Each of
    // these means that the first file isn't held open.
    EXPECT_TRUE(!openfiles[first_file] || !openfiles[first_file]->open || first_file == record_state.file);
  }
  tick();
  STOP_RECORDING_INPUT("", 5);
  // A has been down since the first recording. The new file starts from an empty keyboard and so
  // lists it again, as held (1).
  EXPECT_EQ(read_file_bytes("second.twkkeys"), twkkeys_lump({{0, 55, {{SC_A, 1}}}}, second_seed));
}

TEST_F(ReplayTest, StartingASecondReplayClosesTheFirst) {
  write_file_bytes("one.twkkeys", twkkeys_lump({{0, 55, {{SC_A, 7}}}}));
  write_file_bytes("two.twkkeys", twkkeys_lump({{0, 55, {{SC_B, 7}}}}));
  START_REPLAYING_INPUT("one.twkkeys", 1);
  int32_t first_file = replay_state.file;
  LogWatch log;
  START_REPLAYING_INPUT("two.twkkeys", 1);
  EXPECT_TRUE(log.has("STOP replaying input"));
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(replay_state.filename, "two.twkkeys");
  // If the second replay got the same handle, the first file can't still be using it, and there is
  // nothing to check.
  if (first_file != replay_state.file) {
    std::lock_guard lock(openfiles_mutex);
    EXPECT_TRUE(!openfiles[first_file] || !openfiles[first_file]->open);
  }
  tick();
  // Nothing of the first file may reach the replay's input after the switch.
  EXPECT_EQ(replay_input.kb.keybits[SC_A], 0);
  EXPECT_EQ(replay_input.kb.keybits[SC_B], 7);
}

// A failed open must leave neither an active state nor a file number behind, and the message names
// the file.
TEST_F(ReplayTest, FilesThatCantBeOpened) {
  START_REPLAYING_INPUT("missing.twkkeys", 1);
  EXPECT_FALSE(replay_state.active);
  EXPECT_EQ(replay_state.file, -1);
  EXPECT_EQ(last_overlay(), "Couldn't open missing.twkkeys");
  START_RECORDING_INPUT("no/such/folder.twkkeys");
  EXPECT_FALSE(record_state.active);
  EXPECT_EQ(record_state.file, -1);
  EXPECT_EQ(last_overlay(), "Couldn't open no/such/folder.twkkeys");
}

TEST_F(ReplayTest, FailedWriteIsARunTimeError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The block runs in a child process, since the error ends the program. The exit status must be
  // nonzero and the error output must match the pattern.
  EXPECT_EXIT(
      {
        START_RECORDING_INPUT("/dev/full");  // writes are buffered; the close fails
        STOP_RECORDING_INPUT("", 5);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      "runtime error 3 \\(file I/O error\\) at line [0-9]+ of replay::STOP_RECORDING_INPUT");
}

// Damaged files stop the replay with a message and apply nothing of the bad record.
TEST_F(ReplayTest, DamagedFilesStopTheReplay) {
  struct Case {
    const char* name;
    std::string bytes;
    // Header faults show at the start, so they have 0 here. Record faults come after the good tick
    // 0, so they have 1.
    int ticks_before;  // ticks replayed normally first
    std::string message;
  };
  const std::string f = "\"bad.twkkeys\"";
  const std::string header = twkkeys_lump({});
  // A good tick 0, then tick bad.
  auto after_ok = [](const TwkkeysTick& bad) { return twkkeys_lump({{0, 55, {{SC_Q, 7}}}, bad}); };
  // The limits are those of the keyboard: 128 keys, so 129 presses are one too many and 128 is the
  // first bad scancode. Several bad records begin with a valid press of A. That it stays up shows
  // that a record is checked completely before any part is applied.
  const std::vector<Case> cases = {
      {"short file", truncated(header, 16), 0, "No TARNWICKkeys header in " + f},
      {"wrong magic", flipped(header, 8, 0x20), 0, "No TARNWICKkeys header in " + f},
      {"wrong version", patched_le32(header, 12, 3), 0,
       "Unknown twkkey version code 3 in " + f + ". Only know how to understand version 4"},
      {"header cut in the seed", truncated(header, 4), 0, "Truncated TARNWICKkeys header in " + f},
      {"too many presses", after_ok({1, 55, TwkkeysTick::Keys(129, {SC_A, 7})}), 1,
       "input replay tick 1 has invalid number of keypresses 129"},
      {"scancode past the keyboard", after_ok({1, 55, {{SC_A, 7}, {128, 7}}}), 1,
       "input replay tick 1 has invalid scancode 128"},
      {"scancode 255", after_ok({1, 55, {{255, 1}}}), 1, "input replay tick 1 has invalid scancode 255"},
      {"cut in the tick number", truncated(after_ok({1, 55}), 5), 1,
       "input replay: the file ends inside a tick number"},
      {"cut after the tick number", truncated(after_ok({1, 55}), 3), 1, "input replay tick 1 is truncated"},
      {"cut in the pairs", truncated(after_ok({1, 55, {{SC_A, 7}, {SC_B, 7}}}), 2), 1,
       "input replay tick 1 is truncated"},
      {"cut in the text", truncated(after_ok({1, 55, {{SC_A, 7}}, "hello"}), 3), 1,
       "input replay tick 1 is truncated"},
      {"negative tick", after_ok({-1, 55, {{SC_A, 7}}}), 1, "input replay tick -1 is out of range"},
      {"tick at the 32-bit limit", after_ok({std::numeric_limits<int32_t>::max(), 55, {{SC_A, 7}}}), 1,
       "input replay tick 2147483647 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    close_lazily_closed_files();  // the file is replaced under the same name
    write_file_bytes("bad.twkkeys", c.bytes);
    overlays.clear();
    START_REPLAYING_INPUT("bad.twkkeys", 1);
    for (int i = 0; i < c.ticks_before; ++i) {
      // The damage lies further on in the file, so the replay has to be running up to that point.
      ASSERT_TRUE(replay_state.active);
      tick();
    }
    // This tick reads the damaged record. With a damaged header the replay has already ended, and
    // the tick just updates the live input.
    tick();
    EXPECT_FALSE(replay_state.active);
    EXPECT_FALSE(input_replay_active);
    EXPECT_EQ(replay_state.file, -1);
    ASSERT_FALSE(overlays.empty());
    EXPECT_EQ(overlays.back().first, c.message);
    EXPECT_EQ(overlays.back().second, 3.0);
    // The good tick presses Q, so A could be down only through the bad record.
    EXPECT_EQ(replay_input.kb.keybits[SC_A], 0);
    EXPECT_EQ(replay_speed, 1.0);
  }
}

TEST_F(ReplayTest, PreScanReportsTooManyPresses) {
  write_file_bytes("n.twkkeys", twkkeys_lump({{3, 10}, {4, 10, TwkkeysTick::Keys(129, {1, 1})}}));
  LogWatch log;
  START_REPLAYING_INPUT("n.twkkeys", 1);
  EXPECT_TRUE(log.has("Replay corrupt: presses=129"));
  EXPECT_TRUE(log.has("Replaying keyboard input from: \"n.twkkeys\""));
  EXPECT_EQ(replay_state.length_ticks, 4);
  // 3 * 10 for the first record and 1 * 10 for the second. The bad record's tick and ms are still
  // counted before the scan stops at its number of presses.
  EXPECT_EQ(replay_state.length_ms, 40);
  EXPECT_TRUE(replay_state.active);  // the pre-scan only stops counting
}

}  // namespace
