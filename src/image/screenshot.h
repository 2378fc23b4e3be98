// Screenshots: numbered file names beside the running game's name, the
// configured format, the backend's own screenshots, and the F12 key with its
// bursts (every frame captured while F12 is held, kept at each key repeat).
#pragma once

#include <cstdint>
#include <string>

// "gfx.screenshot_format" as ".bmp", ".png", ".gif", ".jpg" or ".jpeg"
// (".png" when unset or not one of these), and whether the backend may write
// screenshots itself. Read again after FORGET_SCREENSHOT_SETTINGS.
void LOAD_SCREENSHOT_SETTINGS();
void FORGET_SCREENSHOT_SETTINGS();
extern std::string screenshot_format;

// The running game's file name without folder and extension ("tarnwick"
// without a game) + the first four-digit number, from the last one given, for
// which no screenshot file of any kind exists in the current folder. "" (and
// a message) when every number is taken.
std::string NEXT_UNUSED_SCREENSHOT_FILENAME();

// Saves page (-1: the visible page, which the backend may write itself) as
// stem + an extension; an empty stem takes the next unused name. The path
// written, "" when no name was free. show_message: "Saved screenshot <name>".
std::string SCREENSHOT(const std::string& stem = "", int32_t page = -1, bool show_message = true);

// The F12 key, once per shown frame (page: the frame as shown, overlays
// included); reads the physical keyboard, also during a replay.
void SNAPSHOT_CHECK(int32_t page);
// F12's press started or stopped a recording (with Ctrl or Shift): until F12
// is released it takes no screenshot and captures no burst, even once the
// modifier is let go first.
void SNAPSHOT_KEY_TAKEN();

// Links upward, installed by the game shell. The default knows no game.
struct ScreenshotHooks {
  std::string (*running_game)();  // the running game's path; "" before a game is chosen
};
extern ScreenshotHooks screenshot_hooks;

// Back to the state at program load, hooks included. For tests sharing a process.
void reset_screenshot_state();
