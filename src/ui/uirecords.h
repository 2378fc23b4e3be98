// The UI folder's state that lasts the run (UiRun, ui_run): the pages and
// depths of the engine's dialogs, the clipboards, the value editors' pending
// entry, the file browser's last path and the menu-name cache. The UI keeps
// nothing per game; the hook tables stay with their modules.
#pragma once

#include "ui/dialogs.h"
#include "ui/menus.h"
#include "util/strings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct UiRun {
  // Dialogs (dialogs.cpp).
  std::vector<GfxIOState> gfxio_state_stack;  // what each open dialog saved; top at the back
  int32_t modal_depth = 0;         // open engine dialogs; menus take the mouse while > 0
  int32_t notification_depth = 0;  // NOTIFICATION nesting, at most 5
  int32_t dpage = 1;               // the page modal screens draw into before swapping it with vpage
  // Editing (grabbers.cpp, lineedit.cpp, menus.cpp).
  int64_t int_clipboard = 0;                // the number last copied by a value grabber
  double percent_clipboard = 0;             // the percentage last copied
  // The variable the pending percent text belongs to; it counts only while
  // menu_edit_state.percent_pending is set, so RESET_MENU_EDIT_STATE forgets it.
  const void* percent_pending_var = nullptr;
  std::string stredit_clipboard;            // the text last copied or pasted by STREDIT
  MenuEditState menu_edit_state;            // the value editors' pending typed entry
  // Browsing and captions (browse.cpp, gamemenus.cpp).
  std::string browse_default;  // the browser's last path: the chosen entry, or the folder shown at a cancel
  std::array<StringCacheEntry, 33> menu_name_cache{};  // GETMENUNAME's names of records 0..32
  bool operator==(const UiRun&) const = default;
};
extern UiRun ui_run;

// A fresh record, and the UI's hook tables back to their defaults.
void reset_ui_run();
