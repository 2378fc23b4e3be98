/*
 * Runs a modal loop in which the player chooses a save slot, and returns its index or a negative
 * code. Before the loop it settles how many slots to list, loads the preview and party sprites of
 * each used one, and duplicates the page as a backdrop. Each tick then reads keys and mouse into
 * one shared Picker record, acts on a choice and redraws everything over the backdrop. Saving over
 * a used slot runs a second loop, for the Yes/No question, on the same pages. The sprites are also
 * registered in shell_game, so they can be released from outside the loop.
 */
#include "game/savepicker.h"

#include "game/game.h"
#include "game/shellrecords.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gamedata/walkabout.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "image/image.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "save/savegame.h"
#include "script/embedtext.h"
#include "script/fadequeue.h"
#include "sprites/spritetypes.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "text/text.h"
#include "ui/menus.h"
#include "ui/menusounds.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Must lie below every row number, because -1 and -2 are real rows (the buttons) and the tests
// read "hover > kNoHover".
constexpr int32_t kNoHover = -10;
constexpr int32_t kLeftButton = 1, kRightButton = 2;

// What one used slot shows. The texts are made once at load time, so drawing a frame only prints
// them.
struct SlotData {
  SlotPreview preview;
  std::string map_name;
  std::string level_text;
};

// Everything the loop, the drawing and the mouse code share while the picker is open.
struct Picker {
  bool loading = false;
  bool title_mode = false;
  std::string left_label, right_label;
  // A slot's data when it holds a saved game, else null: most of up to 1000
  // slots are empty, and a preview record is large.
  std::vector<std::unique_ptr<SlotData>> slots;
  // The battle sprites of slot i's party at 4 * i to 4 * i + 3; the sprite
  // cache's until released (shell_game.picker_sprites points here meanwhile).
  std::vector<SpritePalettePair> sprites;
  // pt is a slot from 0 up, -1 for the left button or -2 for the right one (title mode). Rows top
  // to top + 3 are in view.
  MenuState state;
  int32_t hover = kNoHover;
  // The value of state.top when the current drag began. Scrolling is measured from it, not from
  // the last tick, so small movements add up.
  int32_t drag_anchor = kNoHover;
  int32_t flash = 0;
  int32_t wtog = 0;
};

// Offset of a slot's row from the first visible one: with top 3, slot 5 is drawn 88 pixels down.
int32_t row_y(int32_t row, int32_t top) { return 44 * (row - top); }

// The selection wins over the mouse hover. flash is 0 or 1 and picks between the two neighbouring
// selected colours.
int32_t colour_for(const Picker& p, int32_t item, int32_t flash) {
  if (item == p.state.pt) return gamedata_run.uilook[uiSelected + flash];
  if (item == p.hover) return gamedata_run.uilook[uiMouseHover];
  return gamedata_run.uilook[uiMenuItem];
}

// A box of box style 0..14 centred on (cx, cy); CENTERBOX counts the styles from 1.
void centre_box(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t style, int32_t page) {
  CENTERBOX(cx, cy, w, h, style + 1, page);
}

bool in_rect(const MouseState& m, int32_t x, int32_t y, int32_t w, int32_t h) {
  return m.x >= x && m.x < x + w && m.y >= y && m.y < y + h;
}

// Also advances the flash and the walking animation, so it should run once per tick, and it goes
// on doing so behind the question box.
void PICKSAVE_DRAW(Picker& p, int32_t page) {
  p.flash ^= 1;
  p.wtog = p.wtog >= MAX_WTOG() ? 0 : p.wtog + 1;
  // top is -1 while the button row counts as the first row in view. The slots are then drawn from
  // 0, since there is no slot -1.
  const int32_t top = std::max(p.state.top, 0);
  const int32_t last = p.state.last;
  const int32_t highlight = p.loading ? 1 : 0;
  centre_box(50, 11, 80, 14, 14, page);
  if (p.title_mode) centre_box(270, 11, 80, 14, 14, page);
  for (int32_t i = top; i <= std::min(top + 3, last); ++i) centre_box(160, 44 + row_y(i, top), 310, 42, 14, page);
  if (p.state.pt == -2) centre_box(270, 11, 82, 16, highlight, page);
  else if (p.state.pt == -1) centre_box(50, 11, 82, 16, highlight, page);
  else centre_box(160, 44 + row_y(p.state.pt, top), 312, 44, highlight, page);

  for (int32_t i = top; i <= std::min(top + 3, last); ++i) {
    const int32_t y0 = row_y(i, top);
    const int32_t col = colour_for(p, i, p.flash);
    if (p.slots[i]) {
      SlotData& slot = *p.slots[i];
      Frame* dest = vpages[page];
      // Sprites start at y0 + 24 and may be taller than the box, so they are cut off at the row's
      // edge.
      SETCLIP(5, y0 + 22, 315, y0 + 63, dest);
      // Backwards, so that where neighbouring sprites overlap the earlier party member ends up in
      // front.
      for (int32_t h = 3; h >= 0; --h) {
        const SpritePalettePair& pair = p.sprites[4 * static_cast<size_t>(i) + static_cast<size_t>(h)];
        if (!pair.sprite) continue;
        const int32_t frame = i == p.state.pt ? WTOG_TO_FRAME(p.wtog) : 0;
        // Only the selected slot's party walks, and a sprite without that many frames stays on its
        // first one.
        Frame* image = frame > 0 && pair.sprite->arraylen > frame ? &pair.sprite[frame] : pair.sprite;
        FRAME_DRAW(image, pair.pal, 140 + 42 * h, y0 + 24, true, page);
      }
      // Opened again before anything else is drawn: the next row and the button labels at y 6 lie
      // outside this row's clip.
      SETCLIP(0, 0, 999999, 999999, dest);
      EDGEPRINT(slot.preview.leader_name, 14, y0 + 25, col, page);
      EDGEPRINT(slot.level_text, 14, y0 + 34, col, page);
      EDGEPRINT(slot.preview.playtime, 14, y0 + 43, col, page);
      EDGEPRINT(slot.map_name, 14, y0 + 52, col, page);
    }
    const std::string number = std::to_string(i + 1);
    // Right-aligned to x 312 at 8 pixels a character: "12" starts at 296.
    EDGEPRINT(number, 312 - 8 * static_cast<int32_t>(number.size()), y0 + 25, col, page);
  }
  auto centred = [](const std::string& text, int32_t x) { return x - 4 * static_cast<int32_t>(text.size()); };
  EDGEPRINT(p.left_label, centred(p.left_label, 50), 6, colour_for(p, -1, p.flash), page);
  if (p.title_mode) EDGEPRINT(p.right_label, centred(p.right_label, 270), 6, colour_for(p, -2, p.flash), page);
  // A copy, so the scrollbar gets no negative row while the real cursor can stay on a button.
  MenuState bar = p.state;
  bar.pt = std::max(bar.pt, 0);
  bar.top = std::max(bar.top, 0);
  DRAW_FULLSCREEN_SCROLLBAR(bar, 0, page, 0);
}

void PICKSAVE_UPDATE_MOUSE(Picker& p) {
  MenuState& st = p.state;
  const MouseState& mouse = READMOUSE();
  const int32_t top = std::max(st.top, 0);
  p.hover = kNoHover;
  for (int32_t i = top; i <= std::min(top + 3, st.last); ++i)
    if (in_rect(mouse, 5, 23 + row_y(i, top), 310, 42)) p.hover = i;
  if (p.title_mode && in_rect(mouse, 229, 3, 82, 16)) p.hover = -2;
  if (in_rect(mouse, 9, 3, 82, 16)) p.hover = -1;
  const bool new_right = mouse.clicks & kRightButton;
  // A right click in the same tick cancels the left one. The right button selects for as long as
  // it is held, so the selection follows the mouse.
  if ((mouse.clicks & kLeftButton) && p.hover > kNoHover && !new_right) st.pt = p.hover;
  if ((mouse.buttons & kRightButton) && p.hover > kNoHover) st.pt = p.hover;
  // With a button selected there is no scrolling: the clamp on pt at the end would push the cursor
  // off the button, -2 becoming at least -1.
  if (st.pt < 0) return;
  if (!(mouse.dragging & kLeftButton)) {
    p.drag_anchor = kNoHover;
  } else {
    if (mouse.drag_dist >= 11 && p.drag_anchor == kNoHover) p.drag_anchor = st.top;
    // One row for each full 44 pixels, a row's height: dragging 90 pixels up moves top 2 rows on
    // from the anchor.
    if (p.drag_anchor > kNoHover) st.top = p.drag_anchor + (mouse.clickstart_y - mouse.y) / 44;
  }
  // A wheel delta of 120 scrolls four rows, a whole page; a delta under 30 is rounded away.
  st.top += mouse.wheel_delta * 4 / 120;
  // The inner max keeps the upper bound from falling below the lower, which std::clamp requires:
  // with last 0 and size 3 it would be -3 against -1.
  st.top = std::clamp(st.top, st.first, std::max(st.first, st.last - st.size));
  st.pt = std::clamp(st.pt, st.top, st.top + st.size);
}

// A left release counts as a click only if the mouse moved 9 or less. Scrolling starts at 11, so
// letting go after a scroll doesn't choose a slot.
bool mouse_activated() {
  const MouseState& mouse = READMOUSE();
  return (mouse.release & kLeftButton) && mouse.drag_dist <= 9 && !(mouse.clicks & kRightButton);
}

// Returns true only for Yes; cancelling counts as No. Called only when saving, which is why it
// runs the play timer without a test.
bool PICKSAVE_CONFIRM(Picker& p, int32_t backdrop, int32_t page) {
  const int32_t y = 44 * (p.state.pt - p.state.top) + 14;
  const std::string options[2] = {READGLOBALSTRING(44, "Yes", 10), READGLOBALSTRING(45, "No", 10)};
  const std::string question = READGLOBALSTRING(102, "Replace Old Data?", 20);
  const int32_t w = 8 * static_cast<int32_t>(std::max(options[0].size(), options[1].size()));
  MenuState menu;
  menu.first = 0;
  menu.last = 1;
  menu.size = 1;
  // Starts on No, so confirming twice in a row doesn't overwrite a game.
  menu.pt = 1;
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
  int32_t flash = 0;
  const bool mouse_menus = GET_GEN_BOOL("/mouse/mouse_menus");
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    flash ^= 1;
    PLAYTIMER();
    if (KEYVAL(CC_CANCEL) > 1) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      return false;
    }
    if (KEYVAL(CC_USE) > 1) return menu.pt == 0;
    USEMENU(menu);
    USEMENUSOUNDS();
    int32_t hover = -1;
    if (mouse_menus) {
      const MouseState& mouse = READMOUSE();
      for (int32_t i = 0; i < 2; ++i)
        if (in_rect(mouse, 208, y - 9 + 9 * i, 40, 9)) hover = i;
      if ((mouse.clicks & kLeftButton) && hover >= 0) menu.pt = hover;
      // The press moves the cursor and the release answers with whatever the cursor is on.
      if ((mouse.release & kLeftButton) && hover >= 0) return menu.pt == 0;
    }
    COPYPAGE(backdrop, page);
    PICKSAVE_DRAW(p, page);
    const int32_t qlen = static_cast<int32_t>(question.size());
    // Wide enough for question, gap and longer option: 17 characters and "Yes" give 24 + 136 + 40
    // = 200, so x 60 to 260. The question then runs from 64 to 200 and the options start at 216.
    centre_box(160, y, w + 8 * qlen + 40, 24, 2, page);
    EDGEPRINT(question, 200 - 8 * qlen, y - 5, gamedata_run.uilook[uiText], page);
    for (int32_t i = 0; i < 2; ++i) {
      const int32_t role = i == menu.pt ? uiSelected + flash : i == hover ? uiMouseHover : uiMenuItem;
      const int32_t col = gamedata_run.uilook[role];
      EDGEPRINT(options[i], 216, y - 9 + 9 * i, col, page);
    }
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
}

// sprites points at this slot's four entries. Those of absent party members, or of an unused slot,
// are left as they were, and drawing skips entries without a sprite.
void load_slot_data(SlotData& data, int32_t slot, SpritePalettePair* sprites) {
  GET_SAVE_SLOT_PREVIEW(slot, data.preview);
  if (!data.preview.valid) return;
  data.map_name = EMBED_TEXT_CODES(GETMAPNAME(data.preview.current_map), slot);
  data.level_text = READGLOBALSTRING(43, "Level", 10) + " " + std::to_string(data.preview.leader_lev);
  for (int32_t h = 0; h < 4; ++h)
    if (data.preview.hero_id[h] > 0)
      LOAD_SPRITE_AND_PAL(sprites[h], 0, data.preview.hero[h].battle_pic, data.preview.hero[h].battle_pal);
}

// Gives the open picker's sprites back when it ends, by its own way out or by
// an exception; when the program ends from inside it (std::exit unwinds
// nothing), EXITPROGRAM does through RELEASE_PICKER_SPRITES.
struct HeldSprites {
  explicit HeldSprites(std::vector<SpritePalettePair>& sprites) { shell_game.picker_sprites = &sprites; }
  ~HeldSprites() { RELEASE_PICKER_SPRITES(); }
  // A copy's destructor would release the sprites while the picker still draws them.
  HeldSprites(const HeldSprites&) = delete;
  HeldSprites& operator=(const HeldSprites&) = delete;
};

}  // namespace

void RELEASE_PICKER_SPRITES() {
  std::vector<SpritePalettePair>* sprites = shell_game.picker_sprites;
  // Null when no picker is open or the sprites are already released, which makes a second call
  // harmless.
  if (!sprites) return;
  for (SpritePalettePair& pair : *sprites) UNLOAD_SPRITE_AND_PAL(pair);
  shell_game.picker_sprites = nullptr;
}

// The setting is a count, the result an index: 0 gives four slots (last 3), 1000 gives 999, and
// 1001 is logged and cut to 999.
int32_t PICKER_LAST_SLOT() {
  const int32_t last = gamedata_game.gen[genSaveSlots] - 1;
  if (last < 0) return 3;
  if (last > 999) {
    DEBUG("Can't allow last save slot to be " + std::to_string(last) + ", 999 is the max.");
    return 999;
  }
  return last;
}

int32_t PICKSAVELOAD(bool loading, bool title_mode, bool sound_when_empty) {
  SHOW_VIRTUAL_GAMEPAD();
  Picker p;
  p.loading = loading;
  p.title_mode = loading && title_mode;
  int32_t result = 0;

  // Most slots are empty: one listing of the save folder answers for them.
  std::optional<SaveFolderListing> listing(std::in_place);
  int32_t last = PICKER_LAST_SLOT();
  // Drops the unused slots at the end of the list but keeps at least four. If slot 6 is the last
  // used one, loading ends at 6, while saving ends at 7 to offer one empty slot.
  if (PREFBIT(44)) {
    for (int32_t i = last; i >= 4; --i) {
      if (SAVE_SLOT_USED(i, "")) break;
      last = loading ? i - 1 : i;
    }
  }
  p.state.first = -1;
  p.state.last = last;
  p.state.size = 3;
  p.state.top = -1;
  // lastsaveslot counts from 1, so 0 puts the cursor on the button row.
  p.state.pt = loading ? 0 : save_game.lastsaveslot - 1;
  if (p.state.pt > last) p.state.pt = last;
  // Scrolls just far enough to show the cursor on the bottom row: pt 6 gives top 3.
  if (p.state.pt > p.state.top + p.state.size) p.state.top = p.state.pt - p.state.size;
  if (p.title_mode) {
    p.left_label = READGLOBALSTRING(52, "NEW GAME", 10);
    p.right_label = READGLOBALSTRING(53, "EXIT", 10);
  } else {
    p.left_label = READGLOBALSTRING(59, "CANCEL", 10);
  }

  const int32_t page = COMPATPAGE();
  // The screen as it was before the picker drew on it. Copying it back each tick wipes the
  // previous frame.
  const int32_t backdrop = DUPLICATEPAGE(page);
  p.slots.resize(static_cast<size_t>(last) + 1);
  p.sprites.resize(4 * (static_cast<size_t>(last) + 1));
  // Declared after p, so it is destroyed first, while p.sprites still exists, and before the first
  // load, so an exception there releases what was already loaded.
  const HeldSprites held(p.sprites);
  bool any_valid = false;
  // A slot without a game leaves the record as it was given (only `valid` is
  // set), so one record goes on from slot to slot until one holds a game.
  std::unique_ptr<SlotData> data;
  for (int32_t i = 0; i <= last; ++i) {
    if (!data) data = std::make_unique<SlotData>();
    load_slot_data(*data, i, &p.sprites[4 * static_cast<size_t>(i)]);
    if (!data->preview.valid) continue;
    // Moving empties data, so the next slot gets a new record. From here on a non-null entry is
    // what marks a slot as used.
    p.slots[i] = std::move(data);
    any_valid = true;
  }
  listing.reset();

  // The way out for every normal return. The sprites are released here, so the guard's later call
  // finds nothing to do.
  auto finish = [&](int32_t value) {
    FREEPAGE(page);
    FREEPAGE(backdrop);
    CLEARKEYS();
    RELEASE_PICKER_SPRITES();
    return value;
  };

  if (loading && !any_valid) {
    if (sound_when_empty) MENUSOUND(gamedata_game.gen[genCancelSound]);
    return finish(-1);
  }
  if (!GAMESTATE.fade_in_queued) MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
  const bool mouse_menus = GET_GEN_BOOL("/mouse/mouse_menus");
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    if (!loading) PLAYTIMER();
    if (KEYVAL(CC_CANCEL) > 1) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      result = -2;
      break;
    }
    // The EXIT button moves as the row of buttons (-1) does.
    const bool on_exit = p.state.pt == -2;
    // USEMENU knows no row below first (-1), so the cursor visits -1 for the call and returns to
    // -2 only if no key moved it.
    if (on_exit) p.state.pt = -1;
    if (!USEMENU(p.state) && on_exit) p.state.pt = -2;
    USEMENUSOUNDS();
    if (mouse_menus) PICKSAVE_UPDATE_MOUSE(p);
    if (p.title_mode && p.state.pt < 0) {
      if (KEYVAL(CC_LEFT) > 1) {
        p.state.pt = -1;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
      }
      if (KEYVAL(CC_RIGHT) > 1) {
        p.state.pt = -2;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
      }
    }
    if (KEYVAL(CC_USE) > 1 || (mouse_menus && mouse_activated())) {
      const int32_t pt = p.state.pt;
      if (p.title_mode && pt == -1) {
        MENUSOUND(gamedata_game.gen[genAcceptSound]);
        result = -1;
        break;
      }
      if (pt >= 0) {
        const bool valid = p.slots[pt] != nullptr;
        // Loading needs a used slot. Saving takes an empty one at once and asks about a used one;
        // a refusal keeps the picker open.
        bool accepted = loading ? valid : true;
        if (!loading && valid) accepted = PICKSAVE_CONFIRM(p, backdrop, page);
        if (accepted) {
          MENUSOUND(gamedata_game.gen[genAcceptSound]);
          result = pt;
          break;
        }
        MENUSOUND(gamedata_game.gen[genCancelSound]);
      } else {
        MENUSOUND(gamedata_game.gen[genCancelSound]);
        result = -2;
        break;
      }
    }
    COPYPAGE(backdrop, page);
    PICKSAVE_DRAW(p, page);
    SETVISPAGE(vpage, true);
    // After the page is shown, so that a waiting fade-in brings up the picker rather than the
    // screen before it.
    CHECK_FOR_QUEUED_FADE_IN();
    DOWAIT();
  }
  return finish(result);
}

int32_t PICKLOAD(bool title_mode, bool sound_when_empty) { return PICKSAVELOAD(true, title_mode, sound_when_empty); }

int32_t PICKSAVE() { return PICKSAVELOAD(false, false, false); }
