/*
 * Writes pages to image files under numbered names and turns the F12 key into single shots or
 * bursts. SCREENSHOT is the common path: it loads the settings on first use, takes the caller's
 * stem or asks NEXT_UNUSED_SCREENSHOT_FILENAME for one, then lets the backend write the file or
 * exports the page itself. SNAPSHOT_CHECK sits on top as a small state machine driven by F12's key
 * bits. The name counter, the burst and the count of kept files live in file-level variables and
 * carry over from call to call.
 */
#include "image/screenshot.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "image/image.h"
#include "image/overlays.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/process.h"
#include "util/strings.h"

#include <vector>

namespace {

std::string no_game() { return ""; }

constexpr ScreenshotHooks kDefaultHooks = {.running_game = &no_game};

// Extensions that count as an existing screenshot, in the order looked for.
constexpr const char* kScreenshotExtensions[] = {".bmp", ".png", ".jpg", ".jpeg", ".dds", ".gif"};
constexpr double kMessageSeconds = 1.5;

bool settings_loaded = false;
bool backend_screenshots = true;
std::string last_prefix;
// The number last given out, tried again first: a name stays on offer until a file with it exists.
int32_t next_number = 0;
bool names_exhausted_told = false;
// The burst: captures of frames while F12 is held, not kept yet.
std::vector<std::string> burst;
int32_t saved_count = 0;  // screenshots kept since F12 went down
std::string first_saved;
bool f12_taken = false;  // F12 is held for a recorder chord

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Looks for the stem with each extension, so a .png and a .gif never share a number.
bool any_screenshot_exists(const std::string& stem) {
  for (const char* ext : kScreenshotExtensions)
    if (ISFILE(stem + ext)) return true;
  return false;
}

}  // namespace

std::string screenshot_format = ".png";
ScreenshotHooks screenshot_hooks = kDefaultHooks;

void LOAD_SCREENSHOT_SETTINGS() {
  settings_loaded = true;
  screenshot_format = "." + lower(READ_CONFIG_STR("gfx.screenshot_format", "png"));
  if (screenshot_format != ".bmp" && screenshot_format != ".png" && screenshot_format != ".gif" &&
      screenshot_format != ".jpg" && screenshot_format != ".jpeg") {
    DEBUG("Unrecognised/unsupported screenshot_format in config file: " + screenshot_format);
    screenshot_format = ".png";
  }
  // The key holds the backend's name, so after a change of backend the answer is stale until the
  // settings are loaded again.
  backend_screenshots = READ_CONFIG_BOOL("gfx.gfx_" + gfx_backend_name + ".backend_screenshot", true);
}

void FORGET_SCREENSHOT_SETTINGS() { settings_loaded = false; }

std::string NEXT_UNUSED_SCREENSHOT_FILENAME() {
  const std::string game = screenshot_hooks.running_game();
  const std::string prefix = game.empty() ? "tarnwick" : TRIMEXTENSION(TRIMPATH(game));
  if (prefix != last_prefix) {
    last_prefix = prefix;
    next_number = 0;
    names_exhausted_told = false;
  }
  // From 10000 on only the last four digits show: the names wrap round to the
  // numbers below the counter.
  for (int32_t n = next_number; n <= 99999; n++) {
    // Pads to four digits by cutting from the right: 37 gives "000037" and so "0037", 12345 gives
    // "000012345" and so "2345".
    const std::string digits = "0000" + std::to_string(n);
    const std::string candidate = prefix + digits.substr(digits.size() - 4);
    if (!any_screenshot_exists(candidate)) {
      next_number = n;
      return candidate;
    }
  }
  // Every name is taken: nothing is overwritten.
  if (!names_exhausted_told) {
    debugc(errError, "Can't save a screenshot: " + prefix + "0000 to " + prefix + "9999 all exist");
    names_exhausted_told = true;
  }
  return "";
}

std::string SCREENSHOT(const std::string& stem_in, int32_t page, bool show_message) {
  if (!settings_loaded) LOAD_SCREENSHOT_SETTINGS();
  std::string stem = stem_in.empty() ? NEXT_UNUSED_SCREENSHOT_FILENAME() : stem_in;
  if (stem.empty()) {
    if (show_message) SHOW_OVERLAY_MESSAGE("Can't save screenshot: no unused file name", 3.0);
    return "";
  }
  std::string path;
  bool done = false;
  // The backend can only write the visible page. A nonzero answer means it did, under an extension
  // of its own choice, which the loop below finds by probing.
  if (page == -1 && backend_screenshots && gfx_screenshot && gfx_screenshot(stem.c_str()) != 0) {
    done = true;
    for (const char* ext : kScreenshotExtensions)
      if (ISFILE(stem + ext)) {
        path = stem + ext;
        break;
      }
  }
  if (!done) {
    path = stem + screenshot_format;
    // The colours on screen: the master palette with any fade applied.
    FRAME_EXPORT_IMAGE(VPAGE_FRAME(page == -1 ? GETVISPAGE() : page), path, displaypal, nullptr);
  }
  if (show_message) SHOW_OVERLAY_MESSAGE("Saved screenshot " + TRIMPATH(path), kMessageSeconds);
  return path;
}

// A press (bits above 1) saves one picture at once; frames where F12 is merely held (exactly 1) go
// to temporary files; a key repeat gives those real names and saves the current frame too. With
// five held frames before the first repeat that makes 1 + 5 + 1 files, reported on release as the
// first name "and 6 more". Temporary files still in the burst at release are deleted.
void SNAPSHOT_CHECK(int32_t page) {
  const int32_t f12 = REAL_KEYVAL(SC_F12);
  if (f12 == 0) {
    for (const std::string& file : burst) SAFEKILL(file);
    burst.clear();
    if (saved_count == 1)
      SHOW_OVERLAY_MESSAGE("Saved screenshot " + first_saved, kMessageSeconds);
    else if (saved_count >= 2)
      SHOW_OVERLAY_MESSAGE("Saved " + first_saved + " and " + std::to_string(saved_count - 1) + " more",
                           kMessageSeconds);
    saved_count = 0;
    f12_taken = false;
  } else if (f12_taken || REAL_KEYVAL(SC_CTRL) || REAL_KEYVAL(SC_SHIFT)) {
    // Ctrl+F12 and Shift+F12 belong to the video recorder.
  } else if (f12 == 1) {
    const std::string stem = tmpdir + std::to_string(GET_PROCESS_ID()) + "_tempscreen" +
                             std::to_string(burst.size());
    const std::string path = SCREENSHOT(stem, page, false);
    if (!path.empty()) burst.push_back(path);
  } else {
    for (const std::string& file : burst) {
      const std::string name = NEXT_UNUSED_SCREENSHOT_FILENAME();
      if (name.empty()) break;  // told; the rest of the burst is dropped on release
      // Keeps the extension the capture really got, which may differ from screenshot_format when
      // the backend wrote it.
      const std::string dest = name + "." + JUSTEXTENSION(file);
      if (OS_SHELL_MOVE(file, dest)) {
        if (saved_count++ == 0) first_saved = TRIMPATH(dest);
      }
    }
    burst.clear();
    const std::string path = SCREENSHOT("", page, false);
    if (!path.empty() && saved_count++ == 0) first_saved = TRIMPATH(path);
  }
  // Leaves only the down bit, so a second call before the next SETKEYS doesn't take the same press
  // or repeat again.
  REAL_CLEARKEY(SC_F12);
}

void SNAPSHOT_KEY_TAKEN() { f12_taken = true; }

void reset_screenshot_state() {
  settings_loaded = false;
  backend_screenshots = true;
  screenshot_format = ".png";
  last_prefix.clear();
  next_number = 0;
  names_exhausted_told = false;
  burst.clear();
  saved_count = 0;
  first_saved.clear();
  f12_taken = false;
  screenshot_hooks = kDefaultHooks;
}
