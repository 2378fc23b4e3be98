/*
 * Draws debugging and script text onto a video page from the live game state. DRAW_DEBUG_DISPLAYS
 * reads the debug switches and calls the NPC overlay and the text box panel; plot strings have an
 * entry point of their own. The NPC overlay walks the instance slots, marks tile sides, prints
 * labels and ends with the tooltip, whose text comes from DESCRIBE_NPCINST and, inside it,
 * DESCRIBE_NPCTYPE. Tooltip and panel both build their whole text first, measure it, lay a
 * background of that size and print last, so measuring and printing must use the same width and
 * font.
 */
#include "game/debugdisplays.h"

#include "gamedata/scripttables.h"
#include "gamedata/tagnames.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/quantize.h"
#include "input/input.h"
#include "map/mapgeometry.h"
#include "map/npcobstruction.h"
#include "map/walkabouts.h"
#include "os/debug.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "state/textboxstate.h"
#include "text/markup.h"
#include "text/text.h"
#include "ui/bitsets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kFontPlain = 0, kFontEdged = 1;
// The largest int32_t, so that no real line is long enough to reach the wrap width.
constexpr int32_t kNoWrap = 2147483647;
constexpr int32_t kTooltipWidth = 280;

// UI colour roles.
constexpr int32_t kRoleBackground = 0, kRoleSelected = 3, kRoleSelectedDisabled = 5, kRoleText = 13,
                  kRoleDescription = 15, kRoleVehicleShadow = 17;

// A page without a frame counts as 0 wide; the tooltip's clamps still get a valid range from that.
int32_t page_width(int32_t page) {
  const Frame* fr = VPAGE_FRAME(page);
  return fr ? fr->w : 0;
}
int32_t page_height(int32_t page) {
  const Frame* fr = VPAGE_FRAME(page);
  return fr ? fr->h : 0;
}

// A gmap too short to hold element 5 reads as edge mode 0.
int32_t map_edge_mode() { return state_game.gmap.size() > 5 ? state_game.gmap[5] : 0; }
// Tiles are 20 pixels square: a map of 64 by 50 tiles is 1280 by 1000 pixels.
XYPair map_pixels() { return {state_game.mapsize.x * 20, state_game.mapsize.y * 20}; }

// A value that TICKLITE makes flash.
std::string tick(const std::string& v) { return "`" + v + "`"; }
std::string tick(int32_t v) { return tick(std::to_string(v)); }
std::string xy_text(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
std::string yes_no(bool b) { return b ? "YES" : "NO"; }

// The flashing colour: the master palette's nearest to a pale green.
int32_t flash_colour() { return NEARCOLOR_FAST(160, 210, 160); }

// caption n of the table, or the number itself outside it.
template <size_t N>
std::string caption(const std::array<const char*, N>& table, int32_t n) {
  // With a table of 4 captions, 3 gives the last one, while 4 and -1 come out as "4" and "-1".
  return n >= 0 && static_cast<size_t>(n) < N ? table[static_cast<size_t>(n)] : std::to_string(n);
}

// Null for a pool other than 0 or 1 or a number past the pool's end. The pointer leads into npool
// itself, so don't keep it across a change to that pool.
const NpcDefinition* definition(int32_t d, int32_t pool) {
  if (pool < 0 || pool > 1 || d < 0 || static_cast<size_t>(d) >= state_game.npool[static_cast<size_t>(pool)].size())
    return nullptr;
  return &state_game.npool[static_cast<size_t>(pool)][static_cast<size_t>(d)];
}

}  // namespace

// ---- Plot strings ----

void SHOWPLOTSTRINGS(int32_t page) {
  for (const PlotString& s : state_play.plotstr) {
    // Bit 0 shows the string and bit 1 picks the font: bits 1 is shown edged, 3 is shown plain, 2
    // is not shown.
    if (!(s.bits & 1)) continue;
    TEXTCOLOR(s.col == -1 ? gamedata_run.uilook[kRoleText] : s.col, s.bgcol);
    WRAPPRINT(s.str, s.x, s.y, -1, page, kNoWrap, false, (s.bits & 2) ? kFontPlain : kFontEdged);
  }
}

// ---- NPC info ----

void DRAWANTS_FOR_TILE(int32_t page, int32_t tile_x, int32_t tile_y, int32_t direction) {
  XYPair s{};
  // s holds the tile's place on the page only when this returns true.
  if (!FRAMEWALKABOUT({tile_x * 20, tile_y * 20}, s, map_pixels(), map_edge_mode(), 0)) return;
  Frame* fr = VPAGE_FRAME(page);
  // Each side is a strip one pixel thick within the tile's own 20 pixels. For a tile at x 100 the
  // right side is drawn at 119 and the next tile's left side at 120, so the marks of two
  // neighbours don't cover each other.
  switch (direction) {
    case 0: DRAWANTS(fr, s.x, s.y, 20, 1); break;
    case 1: DRAWANTS(fr, s.x + 19, s.y, 1, 20); break;
    case 2: DRAWANTS(fr, s.x, s.y + 19, 20, 1); break;
    case 3: DRAWANTS(fr, s.x, s.y, 1, 20); break;
    default:
      DEBUGINFO("drawants_for_tile: " + std::to_string(tile_x) + " " + std::to_string(tile_y) +
                " invalid direction " + std::to_string(direction));
  }
}

void NPC_DEBUG_DISPLAY(int32_t page, bool show_obstructions) {
  // The foot offset shifts only where the label is drawn; the obstruction checks below use the
  // NPC's position without it.
  const int32_t foot = state_game.gmap.size() > 11 ? state_game.gmap[11] : 0;
  for (int32_t slot = 0; slot < kMaxNpcInstances; slot++) {
    NpcInstance& n = state_play.npc[static_cast<size_t>(slot)];
    // An id of 0 marks an empty slot. Otherwise the definition number is abs(id) - 1, and a
    // negative id means the NPC is disabled.
    if (n.id == 0) continue;
    XYPair s{};
    if (!FRAMEWALKABOUT({n.x, n.y + foot}, s, map_pixels(), map_edge_mode(), 20)) continue;
    if (show_obstructions && n.id >= 1) {
      // An NPC between two tiles counts as on the nearer one: x 29 gives tile 1, x 30 gives tile
      // 2.
      const int32_t tx = static_cast<int32_t>(std::lround(n.x / 20.0));
      const int32_t ty = static_cast<int32_t>(std::lround(n.y / 20.0));
      // Tests the four sides of the NPC's tile and of its eight neighbours, 36 checks for each
      // enabled NPC in view, which is why this part has its own switch value.
      for (int32_t dy = -1; dy <= 1; dy++)
        for (int32_t dx = -1; dx <= 1; dx++)
          for (int32_t dir = 0; dir < 4; dir++) {
            // Filled by the check but not used here; only the yes or no matters.
            int32_t kind = 0;
            if (NPC_COLLISION_CHECK_AT(n, {tx + dx, ty + dy}, dir, kind))
              DRAWANTS_FOR_TILE(page, tx + dx, ty + dy, dir);
          }
    }
    const int32_t colour = gamedata_run.uilook[n.id >= 1 ? kRoleText : kRoleSelectedDisabled];
    // An id of 3 in pool 1 reads "2g".
    const std::string first = std::to_string(std::abs(n.id) - 1) + (n.pool == 1 ? "g" : "");
    // Characters are printed one by one at a fixed step of 7 pixels, and anything after the fourth
    // is dropped.
    for (size_t i = 0; i < first.size() && i < 4; i++)
      EDGEPRINT(first.substr(i, 1), s.x + 7 * static_cast<int32_t>(i), s.y + 3, colour, page);
    // Slot + 1 runs to 300 at most, so three characters are enough.
    const std::string second = std::to_string(slot + 1);
    for (size_t i = 0; i < second.size() && i < 3; i++)
      EDGEPRINT(second.substr(i, 1), s.x + 7 * static_cast<int32_t>(i), s.y + 11, gamedata_run.uilook[kRoleDescription],
                page);
  }
  NPC_DEBUG_DISPLAY_TOOLTIP(page);
}

void NPC_DEBUG_DISPLAY_TOOLTIP(int32_t page) {
  const MouseState& mouse = READMOUSE();
  if (!mouse.active) return;
  // Adding the camera turns a page position into a map position: mouse x 50 with the camera at 400
  // is map x 450.
  XYPair pixel{mouse.x + state_play.camera.x, mouse.y + state_play.camera.y};
  WRAPXY(pixel, 20);
  std::string text;
  // Asks for the first, second, third NPC at this pixel and so on until there is none. The limit
  // lies above the number of slots and only bounds the loop.
  for (int32_t n = 0; n < 1000; n++) {
    const int32_t slot = NPC_AT_PIXEL(pixel, n, true);
    if (slot < 0) break;
    if (!text.empty()) text += "\n";
    text += DESCRIBE_NPCINST(slot);
  }
  if (text.empty()) return;
  const XYPair size = TEXTSIZE(text, kTooltipWidth, kFontEdged, true, page);
  const int32_t w = page_width(page), h = page_height(page);
  // Slides the box left when it would run off the page: on a page 320 wide, a box 280 wide with
  // the mouse at 100 starts at 40. The inner max keeps the upper bound from going below 0, as
  // std::clamp requires low <= high.
  int32_t x = std::clamp(mouse.x, 0, std::max(0, w - size.x));
  int32_t y = std::clamp(mouse.y + 7, 0, std::max(0, h - size.y));
  // Without room below the mouse the box goes above it. On a page 200 high, with the mouse at 150
  // and a box 80 high, 237 is past the end, so the box covers 70 to 149.
  if (h < mouse.y + size.y + 7) y = std::clamp(mouse.y - size.y, 0, std::max(0, h - size.y));
  TRANS_RECTANGLE(VPAGE_FRAME(page), RectType{x, y, size.x, size.y}, masterpal[gamedata_run.uilook[kRoleVehicleShadow]],
                  0.6);
  WRAPPRINT(text, x, y, gamedata_run.uilook[kRoleText], page, kTooltipWidth, true, kFontEdged);
}

std::string DESCRIBE_NPCTYPE(int32_t d, int32_t pool) {
  const NpcDefinition* def = definition(d, pool);
  std::string text = FGCOL_TEXT("NPC Type: ", gamedata_run.uilook[kRoleSelected]);
  // Also reached with d = -1, which DESCRIBE_NPCINST passes for an empty slot.
  if (!def) return TICKLITE(text + "(none)", flash_colour());
  text += "Pic " + tick(def->picture) + " Pal " + tick(def->palette) + " Speed " + tick(def->speed) +
          " MOVETYPE: " + tick(caption(npc_movetypes, def->movetype)) +
          ", ACTIVATION: " + tick(caption(npc_usetypes, def->activation)) +
          ", FACE: " + tick(caption(npc_facetypes, def->facing)) + ", PUSH: " + tick(caption(npc_pushtypes, def->push));
  if (def->tag1 != 0 || def->tag2 != 0 || def->onetime != 0) {
    text += " APPEAR:";
    // The number shown is the tag without its sign; the sign goes to ONOROFF, which supplies the
    // state after "=".
    for (int32_t tag : {def->tag1, def->tag2})
      if (tag != 0) text += " tag " + tick(std::to_string(std::abs(tag)) + "=" + ONOROFF(tag));
    if (def->onetime != 0) text += " Onetime-use flag " + tick(def->onetime);
  }
  return TICKLITE(text, flash_colour());
}

std::string DESCRIBE_NPCINST(int32_t slot) {
  if (slot < 0 || slot >= kMaxNpcInstances) return "";
  const NpcInstance& n = state_play.npc[static_cast<size_t>(slot)];
  const int32_t d = std::abs(n.id) - 1;
  std::string text = std::string(n.pool == 1 ? "Global" : "Local") + " ID " + tick(d);
  if (n.id > 0) {
    // Counts the earlier slots with the same id and pool, so copies number from 0: if slots 2, 5
    // and 9 hold the same NPC, slot 9 is copy 2. Disabled ones have a negative id and don't count.
    int32_t copy = 0;
    for (int32_t i = 0; i < slot; i++) {
      const NpcInstance& other = state_play.npc[static_cast<size_t>(i)];
      if (other.id == n.id && other.pool == n.pool) copy++;
    }
    text += " copy " + tick(copy);
  } else {
    text += " (DISABLED)";
  }
  // References are negative so that slot 0 has one too: slot 0 is -1, slot 4 is -5.
  text += " npcref " + tick(-1 - slot) + "\n";
  text += DESCRIBE_NPCTYPE(d, n.pool) + "\n";
  text += FGCOL_TEXT("NPC Inst: ", gamedata_run.uilook[kRoleSelected]);
  const char dirs[] = "NESW";
  // The tile comes from integer division, so x 59 is on tile 2 here. A direction outside 0 to 3 is
  // shown as its number, which also keeps the index within dirs.
  text += "At " + tick(xy_text(n.x, n.y)) + " Z " + tick(n.z) + " tile " + tick(xy_text(n.x / 20, n.y / 20)) +
          " dir " + tick(n.dir >= 0 && n.dir < 4 ? std::string(1, dirs[n.dir]) : std::to_string(n.dir));
  if (n.slice) {
    Slice* sprite = LOOKUPSLICE(SL_WALKABOUT_SPRITE, n.slice);
    // SliceData has no type of its own, so the slice type must be checked before the cast.
    if (sprite && sprite->SliceType == slSprite && sprite->SliceData)
      text += " frame " + tick(static_cast<SpriteSliceData*>(sprite->SliceData)->frame);
  }
  text += "\nExtra 0:" + tick(n.extra[0]) + " 1:" + tick(n.extra[1]) + " 2:" + tick(n.extra[2]) + "\n";
  // The flags are stored as exceptions (suspended, ignored) and are turned round here, so YES
  // means the normal behaviour is on.
  text += "AI: " + tick(yes_no(!n.suspend_move)) + " Usable: " + tick(yes_no(!n.suspend_use)) +
          " Walls: " + tick(yes_no(!n.ignore_walls)) + " Obstruction: " + tick(yes_no(!n.not_obstruction)) +
          "\nXYgo: " + tick(xy_text(n.xgo, n.ygo)) + " Pathing: ";
  const NpcMovementOverride& o = n.movement_override;
  if (o.mode == 1 || o.mode == 2) {
    if (o.mode == 1)
      text += "to NPC " + tick(o.dest_npc) + " stop when reached: " + tick(yes_no(o.stop_when_npc_reached));
    else text += "to " + tick(xy_text(o.dest.x, o.dest.y));
    text += "\nCooldown: " + tick(o.cooldown) + " Stillticks: " + tick(n.stillticks) +
            ", Stops after: " + tick(o.stop_after_stillticks);
  } else {
    text += tick("N/A");
  }
  // The type line inside has been through TICKLITE already; this pass handles the backquotes added
  // around it.
  return TICKLITE(text, flash_colour());
}

// ---- The text box panel ----

std::string BOX_COND_INFO(int32_t condition, const std::string& label) {
  // 1 and -1 stand for never and always, so they must be caught before the last line, which would
  // print them as tag 1. A condition of -25 for "Door" gives "[Door:tag25 OFF] ".
  if (condition == 0 || condition == 1) return "";
  if (condition == -1) return "[" + label + "] ";
  return "[" + label + ":tag" + std::to_string(std::abs(condition)) + " " + (condition > 0 ? "ON" : "OFF") + "] ";
}

std::string textbox_debug_text(int32_t width) {
  const TextBoxDisplay& box = state_play.text_box_display;
  const TextBoxDefinition& def = box.definition;
  std::string text = "Text box " + std::to_string(box.box_id);
  if (box.speaker_npc >= 0 && box.speaker_npc < kMaxNpcInstances) {
    text += "\nSpeaker: NPC ref " + std::to_string(-1 - box.speaker_npc) + " (ID " +
            std::to_string(state_play.npc[static_cast<size_t>(box.speaker_npc)].id) + ")";
  }
  std::string actions;
  // The sign tells what follows: 12 is box 12, -40 runs script 40, 0 is nothing.
  if (def.next_box != 0) {
    actions += DESCRIBE_TAG_CONDITION(def.next_cond, "NEVER", width - 96);
    if (def.next_box > 0) actions += ": box " + std::to_string(def.next_box) + "\n";
    else actions += ": run " + SCRIPTNAME(-def.next_box) + "\n";
  }
  actions += BOX_COND_INFO(def.fight_cond, "Battle");
  actions += BOX_COND_INFO(def.door_cond, "Door");
  actions += BOX_COND_INFO(def.gold_cond, "Money");
  actions += BOX_COND_INFO(def.item_cond, "Item");
  actions += BOX_COND_INFO(def.shop_cond, "Shop/Inn");
  actions += BOX_COND_INFO(def.party_cond, "Party change");
  actions += BOX_COND_INFO(def.savegame_cond, "Game saving");
  if (def.resume_music) actions += "[Restore music] ";
  if (def.backdrop_id > 0) actions += "[Remove backdrop] ";
  if (!actions.empty()) text += "\nActions afterwards:\n" + actions;
  return text;
}

void SHOW_TEXTBOX_DEBUG_INFO(int32_t page) {
  if (!TEXTBOX_SHOWING()) return;
  const int32_t w = page_width(page);
  const std::string text = textbox_debug_text(w);
  const XYPair size = TEXTSIZE(text, w, kFontEdged, true, page);
  // Anchored to the bottom edge: text 40 high on a page 200 high starts at 160. Text taller than
  // the page gets a negative y and loses its top lines, not its last.
  const int32_t y = page_height(page) - size.y;
  FUZZYRECT(0, y, size.x, size.y, gamedata_run.uilook[kRoleBackground], page, 55);
  WRAPPRINT(text, 0, y, gamedata_run.uilook[kRoleText], page, w, true, kFontEdged);
}

// The panel is drawn second and so covers NPC labels that lie beneath it.
void DRAW_DEBUG_DISPLAYS(int32_t page) {
  if (GAMESTATE.debug_npc_info >= 1) NPC_DEBUG_DISPLAY(page, GAMESTATE.debug_npc_info == 2);
  if (GAMESTATE.debug_textbox_info) SHOW_TEXTBOX_DEBUG_INFO(page);
}
