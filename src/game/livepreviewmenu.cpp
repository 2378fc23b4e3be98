/*
 * Shows the in-game menu that sets how changed lumps are reloaded and forces reloads by hand.
 * LIVE_PREVIEW_MENU runs the loop: in each pass LPM_UPDATE rebuilds the items and tooltips from
 * state_run.lump_reloading, and act then changes a mode or runs a reload on that same state, which
 * the next rebuild shows. Two tables tie an item's value to its entry, so building and acting use
 * the same rows. The mode items and the forced script reload appear only when the editor spawned
 * the game.
 */
#include "game/livepreviewmenu.h"

#include "game/lumpreload.h"
#include "gamedata/menudef.h"
#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "map/mapentry.h"
#include "map/mapreload.h"
#include "script/scriptdata.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/mapstate.h"
#include "ui/dialogs.h"
#include "ui/gamemenus.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"

#include <utility>

namespace {

constexpr int32_t kBottomEdge = 80800000;  // position code: the box's bottom on the page's
constexpr const char* kReadHelp = " (Read Help file!)";

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

// A mode item's entry and its range of modes.
struct ModeRow {
  // value is stored as the menu item's data and is how act finds the row again, so it must be
  // unique and, to be editable, lie from kLpmFirstMode to kLpmLastMode.
  int32_t value;
  const char* name;
  // A pointer to member rather than an address: it is applied to state_run.lump_reloading at each
  // use, so the table itself can be constant.
  LumpReloadState LumpReloading::*entry;
  int32_t min, max;
};
constexpr ModeRow kModeRows[] = {
    {10, "gen. map data", &LumpReloading::gmap, reloadNever, reloadIfUnchanged},
    {11, "tilemap", &LumpReloading::maptiles, reloadMerge, reloadIfUnchanged},
    {12, "wallmap", &LumpReloading::passmap, reloadMerge, reloadIfUnchanged},
    {13, "foemap", &LumpReloading::foemap, reloadNever, reloadAlways},
    {14, "zonemap", &LumpReloading::zonemap, reloadNever, reloadIfUnchanged},
    {15, "npc instances", &LumpReloading::npcl, reloadMerge, reloadAlways},
    {16, "npc defs.", &LumpReloading::npcd, reloadNever, reloadIfUnchanged},
    {17, "scripts", &LumpReloading::scripts, reloadNever, reloadAlways},
};

// Pairs a forced reload with the entry whose dirty and changed marks decide its tooltip. The
// lambdas capture nothing, which is what lets them be stored as plain function pointers.
struct ForceRow {
  int32_t value;
  const char* name;
  LumpReloadState LumpReloading::*entry;
  void (*reload)();
};
constexpr ForceRow kForceRows[] = {
    {100, "general map data", &LumpReloading::gmap, [] { RELOADMAP_GMAP_NO_TILESETS(); }},
    {101, "tiles", &LumpReloading::maptiles, [] { RELOADMAP_TILEMAP_AND_TILESETS(false); }},
    {102, "wallmap", &LumpReloading::passmap, [] { RELOADMAP_PASSMAP(false); }},
    {103, "foemap", &LumpReloading::foemap, [] { RELOADMAP_FOEMAP(); }},
    {104, "zones", &LumpReloading::zonemap, [] { RELOADMAP_ZONEMAP(); }},
    {105, "npc instances", &LumpReloading::npcl, [] { RELOADMAP_NPCL(false); }},
    {106, "npc definitions", &LumpReloading::npcd, [] { RELOADMAP_NPCD(); }},
};

int32_t item_value(const MenuDef& menu, const MenuState& state) {
  // A cursor outside the list yields 0, a value that no row of either table has.
  if (state.pt < 0 || state.pt >= static_cast<int32_t>(menu.items.size())) return 0;
  return menu.items[state.pt]->data;
}

void reload_map() {
  // The map's saved state is deleted first, so that it is gone when PREPARE_MAP sets the map up
  // again.
  DELETEMAPSTATE(GAMESTATE.map.current_map, -1, "map");
  PREPARE_MAP(false, true);
}

// Acts on the item under the cursor; true when the menu is to be left.
bool act(const MenuDef& menu, MenuState& state) {
  const int32_t value = item_value(menu, state);
  // Mode items are handled on every pass without waiting for a confirming key, since INTGRABBER
  // reads the input itself. With value 12 it edits the wallmap's mode between reloadMerge and
  // reloadIfUnchanged.
  if (value >= kLpmFirstMode && value <= kLpmLastMode) {
    for (const ModeRow& row : kModeRows)
      if (row.value == value) INTGRABBER((state_run.lump_reloading.*row.entry).mode, row.min, row.max);
    return false;
  }
  if (!ENTER_SPACE_CLICK(state)) return false;
  if (value == kLpmExit) return true;
  if (value == kLpmReloadMap) reload_map();
  else if (value == kLpmForceScripts) RELOAD_SCRIPTS(true);
  for (const ForceRow& row : kForceRows)
    if (row.value == value) row.reload();
  return false;
}

}  // namespace

std::string LUMP_RELOAD_MODE_TO_STRING(int32_t mode) {
  switch (mode) {
    case reloadNever: return "Never";
    case reloadAlways: return "Always";
    case reloadIfUnchanged: return "If no in-game changes";
    case reloadMerge: return "Merge in-game changes";
    // An unlisted mode gives an empty text, which leaves the item's label ending after its colon.
    default: return "";
  }
}

void LPM_APPEND_RELOAD_MODE_ITEM(MenuDef& menu, std::vector<std::string>& tooltips, const std::string& what,
                                 const LumpReloadState& info, int32_t value) {
  APPEND_MENU_ITEM(menu, "Reload " + what + ": " + LUMP_RELOAD_MODE_TO_STRING(info.mode), 0, 0, value);
  // Tooltips are looked up by the item's index, so the list grows with the menu; the new entry is
  // empty.
  tooltips.resize(menu.items.size());
}

void LPM_APPEND_FORCE_RELOAD_ITEM(MenuDef& menu, std::vector<std::string>& tooltips, const std::string& what,
                                  const LumpReloadState& info, int32_t value, bool hide_dirty) {
  MenuDefItem* item = APPEND_MENU_ITEM(menu, "Force reload of " + what, 0, 0, value);
  tooltips.resize(menu.items.size());
  // hide_dirty keeps the scripts' changes out of the tip and out of the test below: an entry that
  // is only dirty then reads "No changes" and is disabled.
  const bool dirty = info.dirty != 0 && !hide_dirty;
  const bool changed = info.changed != 0;
  std::string& tip = tooltips.back();
  if (!dirty && !changed) {
    tip = "No changes";
    item->disabled = true;
    return;
  }
  // Both marks give "Modified by scripts, by Scrivet"; the changed mark alone gives "Modified by
  // Scrivet".
  tip = "Modified by";
  if (dirty) tip += " scripts";
  if (dirty && changed) tip += ", by";
  if (changed) tip += " Scrivet";
}

void LPM_UPDATE(MenuDef& menu, MenuState& state, std::vector<std::string>& tooltips) {
  DELETEMENUITEMS(menu);
  // Drops the tips of the last pass, leaving the one for "Exit"; the later resizes fill up to the
  // item count.
  tooltips.assign(1, "");
  APPEND_MENU_ITEM(menu, "Exit", 0, 0, kLpmExit);
  APPEND_MENU_ITEM(menu, "Reload map", 0, 0, kLpmReloadMap);
  tooltips.resize(menu.items.size());
  if (state_run.spawned_by_editor) {
    for (const ModeRow& row : kModeRows)
      LPM_APPEND_RELOAD_MODE_ITEM(menu, tooltips, row.name, state_run.lump_reloading.*row.entry, row.value);
    // This relies on the scripts row being the last of kModeRows; a row added after it would get
    // the help hint instead.
    tooltips.back() = kReadHelp;  // the scripts' mode
  }
  // 105 is the npc instances row: its dirty mark is hidden, so only a change from the editor
  // enables the item.
  for (const ForceRow& row : kForceRows)
    LPM_APPEND_FORCE_RELOAD_ITEM(menu, tooltips, row.name, state_run.lump_reloading.*row.entry, row.value,
                                 row.value == 105);
  if (state_run.spawned_by_editor) {
    LPM_APPEND_FORCE_RELOAD_ITEM(menu, tooltips, "scripts", state_run.lump_reloading.scripts, kLpmForceScripts);
    // Appended rather than assigned, to keep the change report: an untouched entry reads "No
    // changes (Read Help file!)".
    tooltips.back() += kReadHelp;
  }
  INIT_MENU_STATE(state, menu);
  tooltips.resize(menu.items.size());
}

void LIVE_PREVIEW_MENU() {
  // A copy of the screen as it was when the menu opened. It is the backdrop of every frame, so the
  // previous menu drawing never shows through.
  const int32_t holdpage = DUPLICATEPAGE(vpage);
  MenuDef menu;
  menu.box_style = 3;
  menu.fuzzy_box = true;
  menu.text_align = 0;
  menu.min_chars = 38;
  menu.offset.y = -6;
  MenuState state;
  state.pt = 0;  // "Exit": the first rebuild keeps a valid cursor where it is
  std::vector<std::string> tooltips;
  PUSH_AND_RESET_GFXIO_STATE();
  while (true) {
    SETWAIT(55);
    SETKEYS();
    // Runs before the rebuild, so the labels and tips of this pass already reflect what was
    // reloaded.
    if (state_run.spawned_by_editor) TRY_TO_RELOAD_LUMPS_ONMAP();
    if (pressed(CC_CANCEL)) break;
    if (pressed(SC_F1)) SHOW_HELP("game_live_preview_menu");
    // The rebuild comes before USEMENU and act because both need the items, which don't exist
    // before the first pass.
    LPM_UPDATE(menu, state, tooltips);
    USEMENU(state, menu);
    // Leaving skips the drawing and the wait, but like the cancel key it still reaches the
    // clean-up below the loop.
    if (act(menu, state)) break;

    COPYPAGE(holdpage, ui_run.dpage);
    DRAW_MENU(menu, state, ui_run.dpage);
    if (state.pt >= 0 && state.pt < static_cast<int32_t>(tooltips.size()) && !tooltips[state.pt].empty())
      BASIC_TEXTBOX(tooltips[state.pt], -1, ui_run.dpage, kBottomEdge);
    // The freshly drawn page becomes vpage and the old one is drawn on next time, so a half-drawn
    // menu is never the page shown.
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  // Undoes the push made before the loop. Both ways out are breaks; a return inside the loop would
  // miss this and the freeing of holdpage.
  POP_GFXIO_STATE();
  FREEPAGE(holdpage);
}
