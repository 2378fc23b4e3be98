// The file browser: a modal picker of one file (or folder) of a browse kind,
// with the drives, the path of the folder shown, its subfolders and files, an
// information line and, for sounds, music and images, a live preview.
#pragma once

#include "ui/menus.h"
#include "ui/uirecords.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

class FILEPREVIEWER;

// What BROWSE lists (the kind argument).
enum BrowseKind : int32_t {
  browseAny = 0,  // files matching the caller's fmask
  browseMusic = 1,
  browseSfx = 2,
  browseGame = 3,  // ".rpg" files and ".rpgdir" folders, captioned with the title
  browseRELOAD = 4,
  browseScripts = 5,
  browseImage = 6,
  browseScreenImage = 7,  // 320 by 200 only
  browseMasterPal = 8,
  browsePalettedImage = 9,
  browseDir = 10,  // folders only
  browseTilemap = 11,
};

// The kind of one list entry; 5 is never given.
enum BrowseEntryKind : int32_t {
  bkDrive = 0,
  bkParentDir = 1,  // a folder on the path of nowdir
  bkSubDir = 2,
  bkSelectable = 3,
  bkRoot = 4,
  bkUnselectable = 6,  // of the kind's masks, but failed its check
};

struct BrowseMenuEntry {
  int32_t kind = bkDrive;
  std::string filename;  // inside nowdir; a drive root; or a path piece ending in "/"
  std::string decoded_filename;
  std::string caption;  // shown; decoded_filename when a listing leaves it empty
  std::string about;    // the information line while the cursor is on the entry
};

struct BrowseMenuState {
  std::string nowdir;  // with a trailing "/"; "" when only the drives are listed
  MenuState mstate;    // first 0, last the last entry
  int32_t kind = 0;
  bool meter_on = false;  // false until the first listing is complete
  int32_t meter_pos = 0;  // pixels of meter drawn in this listing, 0..308
  int32_t drives_shown = 0;  // drive entries at the head; 0: list them again
  std::string alert;         // the information line
  bool show_version = false;
  bool show_hidden = false;
  bool fetch_drive_labels = false;
  std::string fmask;  // when not "", replaces the kind's masks
  FILEPREVIEWER* previewer = nullptr;  // owned by the BROWSE run
  XYPair preview_area{};  // screen width - 322, height - 2
};

// browse_default (ui/uirecords.h): the last path the browser ended on, the
// chosen entry or the folder shown at a cancel.

// Runs the browser. default_path names the folder or file to start at ("" is
// browse_default) and on return holds the chosen path or the folder shown at
// cancellation. Returns nowdir + the chosen entry's filename (a ".rpgdir" game
// is its folder), or "" on cancel. needf fades to black on entry and sets the
// game's master palette after the first frame.
std::string BROWSE(int32_t kind, std::string& default_path, const std::string& fmask = "",
                   const std::string& helpkey = "", bool needf = false);
void SET_BROWSE_DEFAULT(const std::string& path);
void BROWSE_CALC_MENUSIZE(BrowseMenuState& br);
void BROWSE_UPDATE_LAYOUT(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree);
void BROWSE_HOVER(std::vector<BrowseMenuEntry>& tree, BrowseMenuState& br);

// No last path (for tests).
void reset_browse_state();
