/*
 * Draws the layers laid over a page and acts on the engine's hot keys. One drawing routine handles
 * the frame rate and the message or replay status, the other the mouse cross and held keys. The
 * message text, its expiry time and the replay flag are shared state: showing or hiding a message
 * sets them, and the next draw reads them and drops expired text. The key display keeps a timer
 * per key from one frame to the next. The graphics, input and macro layers reach this code through
 * function pointers, so INSTALL_IMAGE_HOOKS has to run before they can use it.
 */
#include "image/overlays.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "image/image.h"
#include "image/recorder.h"
#include "image/screenshot.h"
#include "input/engineoptions.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/macros.h"
#include "input/replay.h"
#include "os/debug.h"
#include "os/fontdata.h"
#include "os/os_posix.h"
#include "os/process.h"
#include "text/font.h"
#include "text/markup.h"
#include "text/text.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace {

// Relative position codes: anchored to the page's right (bottom) edge with
// the object's right (bottom) end there.
constexpr int32_t kFarEdge = 80800000;
constexpr int32_t kKeyShownMs = 400;  // a tapped key stays on the key display

// The values are the role numbers handed to the uilook hook, so they must keep matching what that
// hook expects.
enum UiRole : int32_t { uiBackground = 0, uiMenuItem = 1, uiSelected = 3, uiSelectedFlash = 4, uiText = 13 };

int32_t ui(int32_t role) { return drawing_hooks.uilook(role); }

// The font table filled with the built-in font when nothing set one yet.
void ensure_fonts() {
  // The first slot alone decides: once it holds a font, the table is left as it is. Callers run
  // this before they measure or print text.
  if (fonts[0]) return;
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
}

// Wraps to the page width less 20 pixels, at most 450: a 320 pixel page gives 300, a 640 pixel
// page 450. The text is measured first because both the centring and the position code need its
// size. The y is kept at 6 or more, so tall text starts near the top instead of above the page.
void plain_textbox(const std::string& text, int32_t colour, int32_t page, int32_t ypos) {
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  const int32_t width = std::min(fr->w - 20, 450);
  const XYPair size = TEXTSIZE(text, width, 1, true, page);
  const int32_t y = std::max(RELATIVE_POS(ypos, fr->h, size.y), 6);
  WRAPPRINT(text, (fr->w - size.x) / 2, y, colour, page, width, true, 1);
}
// Stands in for the menu so that callers can call the hook without a null test.
void nothing() {}

constexpr OverlayHooks kDefaultHooks = {.BASIC_TEXTBOX = &plain_textbox, .GFX_BACKEND_MENU = &nothing};

bool replay_overlay_shown() { return replay_overlay_flag; }

std::string one_decimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Gives the fewest digits that read back as the same number: 2.0 becomes "2" and 0.5 stays "0.5".
// to_chars writes no terminating zero, so the end comes from r.ptr.
std::string shortest(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string replay_status() {
  const ReplayState& r = replay_state;
  std::string text = "Pos: " + MS_TO_STRING(r.play_position_ms) + "/" + MS_TO_STRING(r.length_ms) + "  " +
                     RPAD(std::to_string(r.tick) + "/" + std::to_string(r.length_ticks), " ", 9);
  // passes_done counts finished passes, so the second of three shows as "#2/3". A single pass
  // shows no counter.
  if (r.repeat_count > 1) text += "#" + std::to_string(r.passes_done + 1) + "/" + std::to_string(r.repeat_count);
  text += "\nSpeed: " + RPAD(shortest(speed_multiplier) + "x", " ", 5) + "FPS:" + one_decimal(fps_requested_rate) +
          " [F1 for help]";
  return text;
}

// Per key, milliseconds it stays on the key display; made on first use.
std::vector<int32_t> key_display_ms;

// Updates the timers and draws in the same pass, so a tapped key fades only as frames are drawn.
// Returns false, with nothing painted, when no key is left to show.
bool draw_key_display(int32_t page) {
  const InputState& st = input_replay_active ? replay_input : live_input;
  const KEYBOARDSTATE& kb = st.kb;
  if (key_display_ms.empty()) key_display_ms.assign(kb.keybits.size(), 0);
  std::string modifiers, keys;
  // The table is sized once, from whichever input was in use then, so the loop is bounded by both
  // it and the current keyboard.
  const int32_t last = std::min<int32_t>(kb.maxkey(), static_cast<int32_t>(key_display_ms.size()) - 1);
  for (int32_t k = 0; k <= last; k++) {
    const bool held = kb.keybits[k] != 0;
    int32_t& ms = key_display_ms[k];
    // A held key stores what is left of the 400 ms since it went down; a released one counts that
    // down. Tapped for 100 ms, a key stays about 300 ms more; held for 500 ms, it goes as soon as
    // it is released.
    ms = held ? kKeyShownMs - kb.keydown_ms[k] : ms - st.elapsed_ms;
    if (ms < 0) ms = 0;
    if (!held && ms == 0) continue;
    // Keys that combine a left and a right one are skipped, since the separate keys are listed
    // themselves. The lock keys are left out as well.
    if (k == SC_SHIFT || k == SC_ALT || k == SC_UNFILTERED_ALT || k == SC_CTRL || k == SC_ANY_ENTER ||
        k == SC_NUM_LOCK || k == SC_CAPS_LOCK || k == SC_SCROLL_LOCK)
      continue;
    std::string name = SCANCODENAME(k, false);
    // The arrow keys are exempt, as shortening would leave them with a bare "L" or "R".
    if (k != SC_LEFT && k != SC_RIGHT) {
      REPLACESTR(name, "Left", "L");
      REPLACESTR(name, "Right", "R");
    }
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    // Released keys get the menu item colour. The markup goes on last, so the shortening and space
    // removal above work on the plain name.
    if (!held) name = FGCOL_TEXT(name, ui(uiMenuItem));
    const bool modifier = k == SC_LEFT_SHIFT || k == SC_RIGHT_SHIFT || k == SC_LEFT_ALT || k == SC_RIGHT_ALT ||
                          k == SC_LEFT_CTRL || k == SC_RIGHT_CTRL;
    (modifier ? modifiers : keys) += " " + name;
  }
  std::string text = modifiers + keys;
  const size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') + 1 - first);
  if (text.empty()) return false;
  // The background is sized from the text with its markup left out of the width, plus 2 pixels,
  // and painted first so the text lands on top.
  RECTANGLE(kFarEdge, 0, TEXTWIDTH(text, 0, true) + 2, 10, ui(uiBackground), page);
  EDGEPRINT(text, kFarEdge - 1, 0, ui(uiText), page, true);
  return true;
}

}  // namespace

std::string overlay_message;
double overlay_hide_time = 0;
int32_t showfps = 0;
OverlayHooks overlay_hooks = kDefaultHooks;

bool DRAW_ALLMODEX_OVERLAYS(int32_t page) {
  if (!overlays_enabled) return false;
  bool drawn = false;
  ensure_fonts();
  if (showfps) {
    const std::string text = showfps == 2 ? "Draw:" + one_decimal(fps_requested_rate) + " FPS"
                                          : "Display:" + one_decimal(fps_drawn_rate) + " FPS";
    // The rate sits at the bottom of the page, but moves to the top while the replay status
    // occupies the message box.
    EDGEPRINT(text, kFarEdge - 14, replay_overlay_shown() ? 0 : kFarEdge, ui(uiText), page);
    drawn = true;
  }
  if (!replay_overlay_shown()) {
    if (TIMER() > overlay_hide_time) overlay_message.clear();
  } else {
    // Zero marks the status text as already expired: once the replay flag goes off, the next draw
    // clears it, and OVERLAY_MESSAGE_VISIBLE doesn't count it as a message.
    overlay_hide_time = 0;
    overlay_message = replay_status();
  }
  if (!overlay_message.empty()) {
    // The text's y: the box reaches 5 pixels below the text, so its frame
    // ends 2 pixels above the page's bottom edge.
    overlay_hooks.BASIC_TEXTBOX(overlay_message, ui(uiText), page, kFarEdge - 7);
    drawn = true;
  }
  return drawn;
}

bool DRAW_ALLMODEX_RECORDABLE_OVERLAYS(int32_t page) {
  bool drawn = false;
  if (showmouse) {
    const MouseState& m = READMOUSE();
    // The cross alternates between two colours with dowait_parity, which helps it stand out on any
    // background.
    const int32_t c = ui(dowait_parity ? uiSelectedFlash : uiSelected);
    // Both bars are 9 pixels long and centred on the pointer, from 4 before it to 4 after. The
    // squares for buttons 1 and 2 fill the upper left and upper right corners between them.
    RECTANGLE(m.x - 4, m.y, 9, 1, c, page);
    RECTANGLE(m.x, m.y - 4, 1, 9, c, page);
    if (m.buttons & 1) RECTANGLE(m.x - 3, m.y - 3, 3, 3, c, page);
    if (m.buttons & 2) RECTANGLE(m.x + 1, m.y - 3, 3, 3, c, page);
    drawn = true;
  }
  if (showkeys && active_recorder() && active_recorder()->ACTIVE()) {
    ensure_fonts();
    // The call stands first in the expression on purpose: after "drawn ||" it would be skipped
    // whenever the cross was drawn, and the key timers would stop.
    drawn = draw_key_display(page) || drawn;
  }
  return drawn;
}

void SHOW_OVERLAY_MESSAGE(const std::string& text, double seconds) {
  overlay_message = text;
  overlay_hide_time = TIMER() + seconds;
  replay_overlay_flag = false;
}

// Compares the clock too, because expired text stays in overlay_message until the next draw clears
// it.
bool OVERLAY_MESSAGE_VISIBLE() { return !overlay_message.empty() && TIMER() < overlay_hide_time; }

void HIDE_OVERLAYS() {
  overlay_message.clear();
  replay_overlay_flag = false;
}

void TOGGLE_FPS_DISPLAY() { showfps = (showfps + 1) % 3; }

void ALLMODEX_CONTROLS() {
  auto held = [](int32_t k) { return REAL_KEYVAL(k) != 0; };
  // Three strengths of test: held accepts any nonzero value, pressed needs more than the lowest
  // bit, and first_press needs the new-press bit itself. The toggles use first_press so that one
  // key stroke flips them once.
  auto pressed = [](int32_t k) { return REAL_KEYVAL(k) > 1; };
  auto first_press = [](int32_t k) { return (REAL_KEYVAL(k) & KEYBIT_NEWPRESS) != 0; };
  const bool ctrl = held(SC_CTRL), shift = held(SC_SHIFT);
  const bool shift_tab = shift && held(SC_TAB);

  if (held(SC_PAGE_UP) && held(SC_PAGE_DOWN) && pressed(SC_ESC)) quit_requested = true;
  // Tested apart from the key chord, so a quit requested elsewhere is acted on here as well.
  if (quit_requested) input_hooks.EXIT_GRACEFULLY(false);
  // Shift+Tab+F3 and Shift+Tab+F6 are kept free for crash-handler tests.
  if (shift_tab && pressed(SC_F4)) INTERRUPT_SELF();
  if (shift_tab && pressed(SC_F5)) FATALERROR("User hit Tab-Shift-F5");
  if ((ctrl || shift) && first_press(SC_F7)) overlay_hooks.GFX_BACKEND_MENU();
  if (ctrl && shift && first_press(SC_N)) {
    numpad_remapping_enabled = !numpad_remapping_enabled;
    SHOW_OVERLAY_MESSAGE(std::string("Numpad remapping ") + (numpad_remapping_enabled ? "ON" : "OFF"), 3.0);
  }
  if ((ctrl || shift) && first_press(SC_F8)) OPEN_DOCUMENT(log_dir + "g_debug.txt");
  if ((ctrl || shift) && first_press(SC_F12)) {
    // The chord's F12 is not also a key press for the screen, nor a screenshot.
    REAL_CLEARKEY(SC_F12);
    SNAPSHOT_KEY_TAKEN();
    TOGGLE_RECORDING_GIF();
  }
  if (ctrl && first_press(SC_BACKQUOTE)) TOGGLE_FPS_DISPLAY();
  // Worked out afresh from replay_speed on each call, so the boost ends with the chord and doesn't
  // build up: a speed of 2 runs at 12 while Shift+Tab is held.
  speed_multiplier = replay_speed * (shift_tab ? 6.0 : 1.0);
  if (replay_state.active) REPLAY_CONTROLS();
  if ((ctrl || shift) && pressed(SC_F11)) {
    REAL_CLEARKEY(SC_F11, true);
    MACRO_CONTROLS();
  }
  if (pressed(SC_PAUSE) && (record_state.active || replay_state.active)) {
    REAL_CLEARKEY(SC_PAUSE);
    // Both flags are read before pausing, so what gets resumed is what was active when the key was
    // hit, whatever the pause calls do to the flags.
    const bool replaying = replay_state.active, recording = record_state.active;
    PAUSE_REPLAYING_INPUT();
    PAUSE_RECORDING_INPUT();
    debug_hooks.NOTIFICATION("Replaying/recording is PAUSED", 0);
    if (replaying) RESUME_REPLAYING_INPUT();
    if (recording) RESUME_RECORDING_INPUT();
  }
  // The resolution keys read the input in use, so replays drive them too.
  if (KEYVAL(SC_SHIFT) && KEYVAL(SC_1)) {
    if (KEYVAL(SC_RIGHT_BRACKET) > 1) SET_RESOLUTION(resolution.x + 10, resolution.y + 10);
    if (KEYVAL(SC_LEFT_BRACKET) > 1) SET_RESOLUTION(resolution.x - 10, resolution.y - 10);
    // The flag takes the backend's answer, not the wish, so it stays true to the window if the
    // request is refused. Backends without the function skip the key.
    if (KEYVAL(SC_R) > 1 && gfx_set_resizable)
      resolution_unlocked =
          gfx_set_resizable(resolution_unlocked ? 0 : -1, min_resolution.x, min_resolution.y) != 0;
  }
  if (KEYVAL(SC_SCROLL_LOCK) > 1 && mouse_confinement_wanted()) {
    CLEARKEY(SC_SCROLL_LOCK, true);
    suspend_mouse_confinement();  // frees the pointer until the next click
  }
}

void EMAIL_FILES(const std::string& address, const std::string& subject, const std::string& body,
                 const std::string& file1, const std::string& file2, const std::string& file3) {
  DEBUGINFO("Emailing " + file1 + " " + file2 + " " + file3 + " to " + address);
  DEBUGINFO(" subject: '" + subject + "' body: '" + body + "'");
  DEBUG("email_files only supported on Android");
}

namespace {

void draw_overlays(int32_t page) { DRAW_ALLMODEX_OVERLAYS(page); }
void draw_recordable_overlays(int32_t page) { DRAW_ALLMODEX_RECORDABLE_OVERLAYS(page); }
bool recorder_active() { return active_recorder() && active_recorder()->ACTIVE(); }
// Looks the recorder up on each frame, so a frame arriving when there is none is simply dropped.
void record_frame(Frame* fr, const RGBcolor* pal) {
  if (active_recorder()) active_recorder()->RECORD_FRAME(fr, pal);
}

}  // namespace

void INSTALL_IMAGE_HOOKS() {
  modex_hooks.DRAW_ALLMODEX_OVERLAYS = &draw_overlays;
  modex_hooks.DRAW_ALLMODEX_RECORDABLE_OVERLAYS = &draw_recordable_overlays;
  modex_hooks.SNAPSHOT_CHECK = &SNAPSHOT_CHECK;
  modex_hooks.forget_screenshot_settings = &FORGET_SCREENSHOT_SETTINGS;
  modex_hooks.STOP_RECORDING_VIDEO = &STOP_RECORDING_VIDEO;
  modex_hooks.video_recording = &recorder_active;
  modex_hooks.RECORD_FRAME = &record_frame;
  modex_hooks.IMAGE_IMPORT_AS_SURFACE = &IMAGE_IMPORT_AS_SURFACE;
  vpage_hooks.SHOW_OVERLAY_MESSAGE = &SHOW_OVERLAY_MESSAGE;
  input_hooks.ALLMODEX_CONTROLS = &ALLMODEX_CONTROLS;
  macro_hooks.HIDE_OVERLAYS = &HIDE_OVERLAYS;
}

// Emptying key_display_ms makes the next key display size its table again. The pointers placed in
// other modules' hook tables are not touched.
void reset_overlay_state() {
  overlay_message.clear();
  overlay_hide_time = 0;
  showfps = 0;
  key_display_ms.clear();
  overlay_hooks = kDefaultHooks;
}
