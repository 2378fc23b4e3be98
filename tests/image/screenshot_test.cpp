// Screenshots, video recorders, overlays and the engine hot keys, driven the
// way the program drives them: SETKEYS reads a fake live keyboard (or a
// replayed .twkkeys file) on a simulated clock, SETVISPAGE shows the page.
#include "image/screenshot.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "image/image.h"
#include "image/overlays.h"
#include "image/recorder.h"
#include "input/engineoptions.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/config.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "support/gamebuilder.h"
#include "support/giffiles.h"
#include "support/testutil.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool down[128], tapped[128];
void fake_keybits(int32_t* keybd) {
  for (int k = 0; k < 128; ++k) {
    keybd[k] = (down[k] ? 1 : 0) | (tapped[k] ? 2 : 0);
    tapped[k] = false;
  }
}
void press(int key) { down[key] = tapped[key] = true; }
void release(int key) { down[key] = false; }

double fake_now = 10.0;
double fake_clock() { return fake_now; }
int32_t variable_resolution() { return -1; }
int32_t ui_colour(int32_t role) { return 100 + role; }
int32_t notified = 0;
int fake_notification(const std::string&, int) { return ++notified, 0; }
std::string game_path;
std::string running_game() { return game_path; }

std::vector<std::string> files_in(const std::string& folder, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Each test starts in an empty folder of its own with the engine as at
// program load, and the engine is reset after it (tests/support/test_main.cpp).
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 128; ++k) down[k] = tapped[k] = false;
    fake_now = 10.0;
    game_path.clear();
    notified = 0;
    tmpdir = (fs::current_path() / "run.tmp").string() + "/";
    fs::create_directory(tmpdir);
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    io_keybits = &fake_keybits;
    gfx_supports_variable_resolution = &variable_resolution;
    clock_source.monotonic = &fake_clock;
    drawing_hooks.uilook = &ui_colour;
    debug_hooks.NOTIFICATION = &fake_notification;
    for (int i = 0; i < 256; ++i) masterpal[i] = displaypal[i] = RGBcolor{static_cast<uint32_t>(i * 0x010305 | 0xFF000000)};
    VPAGES_INIT();
    INSTALL_REPLAY_HOOKS();
    INSTALL_IMAGE_HOOKS();
    screenshot_hooks.running_game = &running_game;
    // No gifsicle: it would rewrite recordings behind the tests' backs.
    path_ = std::make_unique<EnvGuard>("PATH", "/nonexistent");
    SETKEYS();
  }
  std::unique_ptr<EnvGuard> path_;
  // One 55 ms tick of a screen loop: the deadline, the input, the shown page.
  static void tick(double ms = 55) {
    fake_now += ms / 1000;
    waittime = fake_now;
    SETKEYS();
    SETVISPAGE(vpage, false);
  }
};

TEST_F(ScreenTest, NamesFollowTheGameAndSkipFilesOfEveryScreenshotKind) {
  game_path = "/games/Quest.rpg";
  write_file_bytes("Quest0000.png", "x");
  write_file_bytes("Quest0001.bmp", "x");
  EXPECT_EQ(NEXT_UNUSED_SCREENSHOT_FILENAME(), "Quest0002");
  EXPECT_EQ(SCREENSHOT(), "Quest0002.png");
  EXPECT_TRUE(IMAGE_READ_INFO("Quest0002.png").valid);
  EXPECT_EQ(overlay_message, "Saved screenshot Quest0002.png");
  game_path.clear();
  EXPECT_EQ(NEXT_UNUSED_SCREENSHOT_FILENAME(), "tarnwick0000");
}

TEST_F(ScreenTest, TheFormatComesFromTheConfiguration) {
  global_config_file = "tarnwick_config.ini";
  struct Case {
    const char* value;
    const char* ext;
    bool logged;
  };
  for (const Case& c : {Case{"JPG", ".jpg", false}, Case{"gif", ".gif", false}, Case{"tiff", ".png", true}}) {
    SCOPED_TRACE(c.value);
    LogWatch log;
    write_file_bytes(global_config_file, std::string("gfx.screenshot_format = ") + c.value + "\n");
    FORGET_SCREENSHOT_SETTINGS();
    const std::string path = SCREENSHOT("shot", 0, false);
    EXPECT_EQ(path, std::string("shot") + c.ext);
    EXPECT_TRUE(IMAGE_READ_INFO(path).valid || std::string(c.ext) == ".gif");
    EXPECT_EQ(log.has("Unrecognised/unsupported screenshot_format in config file: .tiff"), c.logged);
  }
  EXPECT_TRUE(decode_gif("shot.gif").ok);
}

TEST_F(ScreenTest, WhenEveryNumberIsTakenNothingIsOverwritten) {
  for (int n = 0; n < 10000; ++n) {
    const std::string d = "000" + std::to_string(n);
    write_file_bytes("tarnwick" + d.substr(d.size() - 4) + ".jpg", "keep");
  }
  LogWatch log;
  EXPECT_EQ(SCREENSHOT(), "");
  EXPECT_EQ(read_file_bytes("tarnwick9999.jpg"), "keep");
  EXPECT_FALSE(fs::exists("tarnwick9999.png"));
  EXPECT_TRUE(log.has("tarnwick0000 to tarnwick9999 all exist"));
}

TEST_F(ScreenTest, F12TapsAndBurstsKeepNumberedScreenshots) {
  press(SC_F12);
  tick();
  release(SC_F12);
  tick();
  EXPECT_EQ(files_in(".", "tarnwick"), std::vector<std::string>{"tarnwick0000.png"});
  EXPECT_EQ(overlay_message, "Saved screenshot tarnwick0000.png");

  // Held: a capture every frame, kept at each auto-repeat (after 500 ms, then
  // every 200 ms); captures after the last repeat go on release.
  SETKEYREPEAT(500, 200);
  press(SC_F12);
  tick();
  size_t captured = 0;
  for (int i = 0; i < 30; ++i) {  // until the first repeat keeps the captures
    tick();
    const size_t n = files_in(tmpdir, "_tempscreen").size();
    if (n < captured) break;
    captured = n;
  }
  ASSERT_GE(captured, 5u);
  tick();
  tick();
  ASSERT_EQ(files_in(tmpdir, "_tempscreen").size(), 2u);
  const size_t kept = files_in(".", "tarnwick").size();
  release(SC_F12);
  tick();
  EXPECT_TRUE(files_in(tmpdir, "_tempscreen").empty());
  const std::vector<std::string> all = files_in(".", "tarnwick");
  EXPECT_EQ(all.size(), kept);
  EXPECT_GE(all.size(), 10u);  // the new press, the captures kept at the repeat
  EXPECT_EQ(overlay_message, "Saved tarnwick0001.png and " + std::to_string(all.size() - 2) + " more");
}

TEST_F(ScreenTest, CtrlOrShiftF12RecordsAGifInsteadOfAScreenshot) {
  for (int modifier : {SC_CTRL, SC_LEFT_SHIFT}) {
    SCOPED_TRACE(modifier);
    down[modifier] = true;
    press(SC_F12);
    tick();
    release(SC_F12);
    down[modifier] = false;
    EXPECT_TRUE(RECORDING_GIF());
    EXPECT_EQ(overlay_message, "Shft/Ctrl-F12 to stop recording");
    tick();
    tick();
    down[modifier] = true;
    press(SC_F12);
    tick();
    release(SC_F12);
    down[modifier] = false;
    EXPECT_FALSE(active_recorder());
  }
  EXPECT_EQ(files_in(".", "tarnwick"), (std::vector<std::string>{"tarnwick0000.gif", "tarnwick0001.gif"}));
  const DecodedGif gif = decode_gif("tarnwick0000.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_TRUE(gif.loops);
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.frames.size(), 3u);  // the starting tick's frame and two more
}

// The chord's F12 is the recorder's until it is released: held on after Shift
// is let go it captures no burst and keeps no screenshot, and the screen never
// sees its press.
TEST_F(ScreenTest, F12OfARecordingChordIsNoScreenshotKeyTillReleased) {
  SETKEYREPEAT(500, 55);
  down[SC_LEFT_SHIFT] = true;
  press(SC_F12);
  fake_now += 0.055;
  waittime = fake_now;
  SETKEYS();
  EXPECT_EQ(KEYVAL(SC_F12), 1) << "the press reached the screen";
  SETVISPAGE(vpage, false);
  ASSERT_TRUE(RECORDING_GIF());
  down[SC_LEFT_SHIFT] = false;
  for (int i = 0; i < 20; ++i) {  // past F12's first repeats
    tick();
    ASSERT_TRUE(files_in(tmpdir, "_tempscreen").empty()) << i;
  }
  release(SC_F12);
  tick();
  EXPECT_EQ(files_in(".", "tarnwick"), std::vector<std::string>{"tarnwick0000.gif"});
  EXPECT_TRUE(RECORDING_GIF());
  // Released, F12 is the screenshot key again.
  press(SC_F12);
  tick();
  release(SC_F12);
  tick();
  EXPECT_EQ(files_in(".", "tarnwick0001"), std::vector<std::string>{"tarnwick0001.png"});
}

// A frame is shown until the next one comes: a tick held up for 3 s shows in
// the delay of the frame that stood on the screen, and the last frame's delay
// runs to the stop.
TEST_F(ScreenTest, RecordedDelaysFollowTheFramesAsShown) {
  down[SC_LEFT_SHIFT] = true;
  press(SC_F12);
  tick(50);  // starts, frame 0
  release(SC_F12);
  down[SC_LEFT_SHIFT] = false;
  tick(50);  // frame 1
  fake_now += 3.0;  // the next tick is late
  tick(50);  // frame 2
  tick(50);  // frame 3
  fake_now += 0.5;
  down[SC_LEFT_SHIFT] = true;
  press(SC_F12);
  fake_now += 0.05;
  SETKEYS();  // stops
  ASSERT_FALSE(active_recorder());
  const DecodedGif gif = decode_gif("tarnwick0000.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  std::vector<int32_t> delays;
  for (const DecodedGifFrame& f : gif.frames) delays.push_back(f.delay);
  EXPECT_EQ(delays, (std::vector<int32_t>{5, 305, 5, 55}));
}

TEST_F(ScreenTest, RecordedDelaysKeepUpWithTheClock) {
  struct Case {
    double tick_ms;
    std::vector<int32_t> delays;
  };
  const Case cases[] = {
      {55, {6, 5, 6, 5, 6, 5}},     // every tick written; the sum keeps up with the time
      {16, {0, 0, 5, 0, 0, 5, 0}},  // frames closer than 1/30 s are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick_ms);
    GIFRECORDER rec("delays.gif", "");
    ASSERT_TRUE(rec.ACTIVE());
    rec.last_frame_end = 100.0;
    fake_now = 100.0;
    std::vector<int32_t> got;
    for (size_t i = 0; i < c.delays.size(); ++i) {
      fake_now += c.tick_ms / 1000;
      got.push_back(rec.CALC_DELAY());
    }
    EXPECT_EQ(got, c.delays);
    rec.STOP();
  }
}

TEST_F(ScreenTest, TheScreenForwarderKeepsOneFileUpToDateAndCtrlF12StopsIt) {
  const std::string target = tmpdir + "screen.png";
  START_FORWARDING_SCREEN(target);
  tick();
  EXPECT_TRUE(IMAGE_READ_INFO(target).valid);
  EXPECT_TRUE(files_in(tmpdir, "forwarding").empty());
  down[SC_CTRL] = true;
  press(SC_F12);
  tick();
  EXPECT_FALSE(active_recorder());  // stopped, no GIF started
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(files_in(".", ".gif").empty());
}

TEST_F(ScreenTest, TheScreenForwarderReplacesItsFileOnlyWithThisFramesPicture) {
  // The frame can't be written (a folder stands where the exporter's temporary
  // file goes): a temporary file left by an earlier run must not take its place.
  const std::string target = tmpdir + "screen.png";
  const std::string temp = tmpdir + "screen.forwarding.png";
  write_file_bytes(target, "last frame");
  write_file_bytes(temp, "stale");
  fs::create_directory(temp + ".tmp");
  START_FORWARDING_SCREEN(target);
  tick();
  EXPECT_EQ(read_file_bytes(target), "last frame");
  EXPECT_FALSE(fs::exists(temp));
  fs::remove(temp + ".tmp");
  tick();
  EXPECT_TRUE(IMAGE_READ_INFO(target).supported);
  STOP_RECORDING_VIDEO();
}

TEST_F(ScreenTest, StoppingDeletesOnlyFilesInsideARunFolder) {
  // The screen forwarder's target and a recording's second screen: deleted
  // inside this run's temporary folder, kept anywhere else.
  write_file_bytes("kept.png", "mine");
  START_FORWARDING_SCREEN(fs::absolute("kept.png").string());
  STOP_RECORDING_VIDEO();
  EXPECT_EQ(read_file_bytes("kept.png"), "mine");

  Frame* pic = VPAGE_FRAME(1);
  FRAME_EXPORT_IMAGE(pic, tmpdir + "second.png", masterpal, nullptr);
  FRAME_EXPORT_IMAGE(pic, "second.png", masterpal, nullptr);
  for (const std::string& second : {tmpdir + "second.png", std::string("second.png")}) {
    START_RECORDING_GIF(second);
    tick();
    tick();
    STOP_RECORDING_VIDEO();
  }
  EXPECT_FALSE(fs::exists(tmpdir + "second.png"));
  EXPECT_TRUE(fs::exists("second.png"));
  const DecodedGif gif = decode_gif("tarnwick0000.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.height, 400);  // the page with the second screen below it
}

TEST_F(ScreenTest, GifsicleRunsOnTheFinishedRecording) {
  const std::string bin = (fs::current_path() / "bin").string();
  fs::create_directory(bin);
  write_file_bytes(bin + "/gifsicle", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + bin + "/args.tmp\"\n/bin/mv \"" + bin +
                                          "/args.tmp\" \"" + bin + "/args\"\n");
  fs::permissions(bin + "/gifsicle", fs::perms::owner_all);
  EnvGuard path("PATH", bin.c_str());
  START_RECORDING_GIF();
  tick();
  STOP_RECORDING_VIDEO();
  EXPECT_EQ(overlay_message, "Recorded tarnwick0000.gif (Compressing...)");
  for (int i = 0; i < 500 && !fs::exists(bin + "/args"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string gif = fs::absolute("tarnwick0000.gif").string();
  EXPECT_EQ(read_file_bytes(bin + "/args"), "-O2|" + gif + "|-o|" + gif + "|");
}

TEST_F(ScreenTest, MessagesExpireAndHiddenOverlaysDrawNothing) {
  SHOW_OVERLAY_MESSAGE("Hello", 1.5);
  fake_now += 1.4;
  EXPECT_TRUE(OVERLAY_MESSAGE_VISIBLE());
  EXPECT_TRUE(DRAW_ALLMODEX_OVERLAYS(0));
  fake_now += 0.2;
  EXPECT_FALSE(OVERLAY_MESSAGE_VISIBLE());
  EXPECT_FALSE(DRAW_ALLMODEX_OVERLAYS(0));
  EXPECT_EQ(overlay_message, "");

  SHOW_OVERLAY_MESSAGE("Hidden", 5);
  showfps = 1;
  showmouse = true;
  overlays_enabled = false;
  EXPECT_FALSE(DRAW_ALLMODEX_OVERLAYS(0));
  CLEARPAGE(0, 0);
  EXPECT_TRUE(DRAW_ALLMODEX_RECORDABLE_OVERLAYS(0));
  const MouseState& m = READMOUSE();
  EXPECT_NE(VPAGE_FRAME(0)->image[m.y * VPAGE_FRAME(0)->pitch + m.x + 4], 0);
}

TEST_F(ScreenTest, HotKeysActOnFirstPressesOfTheLiveKeyboard) {
  down[SC_CTRL] = true;
  std::vector<int32_t> fps;
  for (int i = 0; i < 3; ++i) {
    press(SC_BACKQUOTE);
    tick();
    fps.push_back(showfps);
    tick();  // still held: no new press
    fps.push_back(showfps);
    release(SC_BACKQUOTE);
    tick();
  }
  EXPECT_EQ(fps, (std::vector<int32_t>{1, 1, 2, 2, 0, 0}));

  down[SC_RIGHT_SHIFT] = true;
  press(SC_N);
  tick();
  EXPECT_FALSE(numpad_remapping_enabled);
  EXPECT_EQ(overlay_message, "Numpad remapping OFF");
  down[SC_CTRL] = false;
  release(SC_N);

  down[SC_TAB] = true;
  tick();
  EXPECT_DOUBLE_EQ(speed_multiplier, 6.0);
  down[SC_TAB] = false;
  tick();
  EXPECT_DOUBLE_EQ(speed_multiplier, 1.0);
}

TEST_F(ScreenTest, ReplayedInputDrivesTheResolutionKeysButNotF12) {
  // Shift+1 held, then ] and F12 pressed, in the recording only.
  write_file_bytes("keys.twkkeys", twkkeys_lump({{0, 55, {{SC_1, 7}, {SC_SHIFT, 7}}},
                                                 {1, 55, {{SC_1, 1}, {SC_RIGHT_BRACKET, 7}, {SC_F12, 7}, {SC_SHIFT, 1}}},
                                                 {2, 55, {{SC_RIGHT_BRACKET, 1}, {SC_F12, 1}}},
                                                 {3, 55, {{SC_1, 0}, {SC_RIGHT_BRACKET, 0}, {SC_F12, 0}, {SC_SHIFT, 0}}}}));
  START_REPLAYING_INPUT("keys.twkkeys", 1);
  ASSERT_TRUE(replay_state.active);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(resolution.x, 330);
  EXPECT_EQ(resolution.y, 210);
  EXPECT_TRUE(files_in(".", "tarnwick").empty());

  // The live Ctrl+F12 records although the replay holds no such keys.
  down[SC_CTRL] = true;
  press(SC_F12);
  tick();
  EXPECT_TRUE(RECORDING_GIF());
}

}  // namespace
