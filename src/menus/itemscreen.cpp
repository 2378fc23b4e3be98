/*
 * Runs the item screen as a loop of ticks over one slice tree and one ItemScreenState. Input
 * handlers change the inventory at once but only mark the planks stale through refresh; the end of
 * the tick then rebuilds them. A rebuild loads the plank template anew, compares its saved form
 * with the previous one and, when they match, refills the standing planks instead of copying new
 * ones. Since planks may be deleted there, cur, hover and selected are cleared first, and the
 * cursor is chosen again after a draw.
 */
#include "menus/itemscreen.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "menus/autosort.h"
#include "os/debug.h"
#include "sliceedit/sliceedit.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/inventory.h"
#include "state/playtimer.h"
#include "state/tags.h"
#include "ui/menusounds.h"
#include "ui/planks.h"
#include "util/strings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int32_t kLeftButton = 1, kRightButton = 2;

void open_slice_editor(Slice*& root) { SLICE_EDITOR(root, 0, "", false, false); }

// The slot a plank shows, or -1 (none, a button, or outside the inventory).
int32_t plank_slot(Slice* plank) {
  if (!plank) return -1;
  const int32_t s = plank->Extra[0];
  return s >= 0 && s <= inventoryMax ? s : -1;
}

bool slot_used(int32_t s) { return s >= 0 && s <= inventoryMax && state_play.inventory[s].used; }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void update_plank(Slice* plank, ItemScreenState& st) {
  if (plank) UPDATE_ITEM_PLANK(plank, st);
}

// Clears selected before restyling the plank, because UPDATE_ITEM_PLANK gives states 6 to 8 as
// long as st.selected still points at it.
void drop_selection(ItemScreenState& st) {
  Slice* was = st.selected;
  st.selected = nullptr;
  update_plank(was, st);
}

bool is_lookup(Slice* sl, int32_t code) { return sl && sl->Lookup == code; }

// The part of the plank collection that each plank is a copy of.
Slice* plank_source(Slice* templ) {
  Slice* holder = LOOKUPSLICE(SL_PLANK_HOLDER, templ);
  return holder ? holder : templ;
}

// Whether a plank copied from src can be filled in again: its parts are of
// types whose records restore_plank puts back.
bool refillable(Slice* src) {
  for (Slice* sl = src; sl; sl = NEXTDESCENDENT(sl, src))
    if (sl->SliceType != slContainer && sl->SliceType != slRectangle && sl->SliceType != slText) return false;
  return true;
}

// The template slices are deleted after each rebuild, so this serialised form is what the next
// rebuild can compare against.
std::unique_ptr<RELOAD::Doc, FreeReloadDoc> saved_form(Slice* src) {
  std::unique_ptr<RELOAD::Doc, FreeReloadDoc> doc(RELOAD::CREATEDOCUMENT());
  RELOAD::Node* node = RELOAD::CREATENODE(doc.get(), "");
  RELOAD::SETROOTNODE(doc.get(), node);
  SLICESAVETONODE(src, node);
  return doc;
}

// Whether the item list holds exactly the planks the last rebuild left.
bool holds_kept_planks(Slice* list, const std::vector<Slice*>& planks) {
  if (list->NumChildren != static_cast<int32_t>(planks.size())) return false;
  size_t i = 0;
  for (Slice* ch = list->FirstChild; ch; ch = ch->NextSibling, ++i)
    if (i >= planks.size() || planks[i] != ch) return false;
  return i == planks.size();
}

// Puts back on a kept plank what its copy of src had before its texts and
// state were filled in. Between rebuilds the screen changes no more than
// sizes, positions and visibility (layout, states) and the text and
// rectangle records (texts, states, draws).
void restore_plank(Slice* src, Slice* plank) {
  // The two trees are walked in step, which pairs the right parts only while both have the same
  // shape; the compared saved forms vouch for that.
  for (Slice *a = src, *b = plank; a && b; a = NEXTDESCENDENT(a, src), b = NEXTDESCENDENT(b, plank)) {
    b->X = a->X;
    b->Y = a->Y;
    b->Width = a->Width;
    b->Height = a->Height;
    b->Visible = a->Visible;
    b->ScreenX = b->ScreenY = 0;
    // Cloning the record brings back the template's text, so its insert codes can be expanded for
    // the slot's present item.
    if (a->SliceType == slText || a->SliceType == slRectangle) a->Clone(a, b);
    if (b->SliceType == slText) GETTEXTSLICEDATA(b)->insert_tog = 0;
  }
}

// One plank per slot 0..LAST_INV_SLOT under list, the kept ones filled in
// again when they are copies of the same template, the missing ones copied,
// the extra ones deleted.
void build_item_planks(ItemScreenState& st, Slice* list, Slice* templ) {
  Slice* src = plank_source(templ);
  std::unique_ptr<RELOAD::Doc, FreeReloadDoc> form;
  if (refillable(src)) form = saved_form(src);
  // form is null when the template has parts that can't be refilled, and st.plank_form is null on
  // the first build; either way the planks are copied anew.
  const bool keep = form && st.plank_form && holds_kept_planks(list, st.planks) &&
                    RELOAD::EXT::COMPARENODES(RELOAD::DOCUMENTROOT(form.get()),
                                              RELOAD::DOCUMENTROOT(st.plank_form.get()), true, false);
  st.plank_form = std::move(form);
  if (!keep) {
    PLANK_MENU_CLEAR(st.m, SL_ITEM_ITEMLIST);
    st.planks.clear();
  }
  const int32_t last = LAST_INV_SLOT();
  // A last of -1 must not reach the cast: no planks are wanted then, while a last of 98 asks for
  // 99.
  const size_t wanted = last < 0 ? 0 : static_cast<size_t>(last) + 1;
  while (st.planks.size() > wanted) {
    DELETESLICE(st.planks.back());
    st.planks.pop_back();
  }
  bool all_built = true;
  for (int32_t slot = 0; slot <= last; ++slot) {
    int32_t s = slot;
    Slice* plank;
    if (static_cast<size_t>(slot) < st.planks.size()) {
      plank = st.planks[static_cast<size_t>(slot)];
      restore_plank(src, plank);
      EXPAND_SLICE_TEXT_INSERT_CODES(plank, &EXPANDTEXTITEMSLOT, &s, &st);
    } else {
      plank = plank_menu_append_under(list, templ, &EXPANDTEXTITEMSLOT, &s, &st);
      if (!plank) {
        DEBUG("Failed to load item plank for slot " + std::to_string(slot));
        // A failed slot leaves st.planks one short, so later entries no longer match their slot
        // numbers. The flag makes the end of the function forget the list, and the next rebuild
        // starts over.
        all_built = false;
        continue;
      }
      st.planks.push_back(plank);
    }
    // UPDATE_ITEM_PLANK reads the slot from here, so it is set first.
    plank->Extra[0] = slot;
    UPDATE_ITEM_PLANK(plank, st);
  }
  // Planks no longer stand one per slot from 0.
  if (!all_built || !st.plank_form) st.planks.clear();
}

}  // namespace

void FreeReloadDoc::operator()(RELOAD::Doc* doc) const { RELOAD::FREEDOCUMENT(doc); }

ItemScreenEditorFn item_screen_editor_seam = &open_slice_editor;

void reset_itemscreen_state() { item_screen_editor_seam = &open_slice_editor; }

// A code not listed here leaves result as it came in. ITEM and DESC give an empty text when the
// cursor has no used slot, apart from DESC on the trash button.
void EXPANDTEXTITEMSCREEN(const std::string& code, std::string& result, void* arg0, void* arg1, void*) {
  Slice* cursor = static_cast<Slice*>(arg0);
  Slice* selected = static_cast<Slice*>(arg1);
  const int32_t s = plank_slot(cursor);
  if (EQUALS_IN_UPPER_CASE(code, "EXIT")) {
    result = READGLOBALSTRING(35, "DONE", 10);
  } else if (EQUALS_IN_UPPER_CASE(code, "SORT")) {
    result = READGLOBALSTRING(36, "AUTOSORT", 10);
  } else if (EQUALS_IN_UPPER_CASE(code, "TRASH")) {
    result = READGLOBALSTRING(37, "TRASH", 10);
  } else if (EQUALS_IN_UPPER_CASE(code, "ITEM")) {
    result = slot_used(s) ? READITEMNAME(state_play.inventory[s].id) : std::string();
  } else if (EQUALS_IN_UPPER_CASE(code, "DESC")) {
    result.clear();
    const int32_t sel = plank_slot(selected);
    if (slot_used(s)) {
      result = READITEMDESCRIPTION(state_play.inventory[s].id);
    } else if (is_lookup(cursor, SL_ITEM_TRASHBUTTON) && slot_used(sel)) {
      // With an item picked, the trash button tells what it would do, such as "Discard Potion" or,
      // for one that must stay, "Cannot Discard Potion!".
      const InventorySlot& it = state_play.inventory[sel];
      const std::string n = rtrim(READITEMNAME(it.id) + INVENTORY_SLOT_NUMBER_STR(it));
      const std::string discard = READGLOBALSTRING(41, "Discard", 10);
      if (ITEM_CAN_BE_DISCARDED(it.id))
        result = discard + " " + n;
      else
        result = READGLOBALSTRING(42, "Cannot", 10) + " " + discard + " " + n + "!";
    }
  }
}

void EXPANDTEXTITEMSLOT(const std::string& code, std::string& result, void* arg0, void* arg1, void*) {
  const int32_t s = arg0 ? *static_cast<int32_t*>(arg0) : -1;
  auto* st = static_cast<ItemScreenState*>(arg1);
  if (EQUALS_IN_UPPER_CASE(code, "ITEM"))
    result = !slot_used(s) ? std::string()
             : st         ? ITEM_PLANK_LOOK(*st, state_play.inventory[s].id).name
                          : READITEMNAME(state_play.inventory[s].id);
  else if (EQUALS_IN_UPPER_CASE(code, "NUM"))
    result = slot_used(s) ? INVENTORY_SLOT_NUMBER_STR(state_play.inventory[s]) : std::string();
}

void ITEM_SCREEN_EXPAND_TEXTS(ItemScreenState& st) {
  EXPAND_SLICE_TEXT_INSERT_CODES(st.m, &EXPANDTEXTITEMSCREEN, st.cur, st.selected, nullptr);
}

void ITEM_SCREEN_REFRESH(ItemScreenState& st) {
  // Done while the old planks and cursor still exist, as the lines below forget them.
  if (st.keepcursor) SAVE_PLANK_SELECTION(st);
  st.cur = nullptr;
  st.hover = nullptr;
  st.selected = nullptr;
  st.looks.clear();  // each item record is read once per rebuild
  // A game's own collection may lack the list.
  Slice* list = st.m ? LOOKUPSLICE(SL_ITEM_ITEMLIST, st.m) : nullptr;
  if (!list) st.planks.clear();

  Slice* templ = NEWSLICEOFTYPE(slSpecial, nullptr);
  if (!templ) {
    if (list) PLANK_MENU_CLEAR(st.m, SL_ITEM_ITEMLIST);
    st.planks.clear();
    DEBUG("item_screen_refresh: plank collection not found");
    return;
  }
  LOAD_SLICE_COLLECTION(templ, 2, 0);
  if (list) build_item_planks(st, list, templ);
  for (int32_t code : {SL_ITEM_EXITBUTTON, SL_ITEM_SORTBUTTON, SL_ITEM_TRASHBUTTON}) {
    if (Slice* button = LOOKUPSLICE(code, st.m)) {
      // Marks the button as holding no slot, which UPDATE_ITEM_PLANK shows as usable and
      // plank_slot reports as -1.
      button->Extra[0] = -1;
      UPDATE_ITEM_PLANK(button, st);
    }
  }
  DELETESLICE(templ);
  // This draw lays the tree out, giving new and refilled planks their screen positions before the
  // cursor is chosen by position. ITEM_SCREEN paints the background over the result before it
  // shows a page.
  DRAWSLICE(st.m, vpage);

  if (st.keepcursor) {
    RESTORE_PLANK_SELECTION(st);
    st.keepcursor = false;
  } else {
    st.cur = TOP_LEFT_PLANK(st);
  }
  update_plank(st.cur, st);
  ITEM_SCREEN_EXPAND_TEXTS(st);
  if (st.cur) UPDATE_PLANK_SCROLLING(st);
}

void ITEM_SCREEN_CANCEL_ACTION(ItemScreenState& st) {
  MENUSOUND(gamedata_game.gen[genCancelSound]);
  // The first cancel puts a picked item down; one with nothing picked closes the screen.
  if (st.selected)
    drop_selection(st);
  else
    st.quit = true;
}

void ITEM_SCREEN_USABLE_ITEM_ACTION(ItemScreenState& st) {
  if (!st.cur) {
    DEBUG("item_screen_usable_item_action: no cursor ptr");
    return;
  }
  const int32_t s = plank_slot(st.cur);
  if (!slot_used(s) || state_play.inventory[s].num < 1) return;
  if (ITEM_CAN_BE_USED_BITS(state_play.inventory[s].id) & 2) {
    bool emptied = false;
    // After a successful use the next tick runs the action again at the cursor, so several can be
    // used in a row. It stops when USE_ITEM_IN_SLOT returns false or the slot runs empty.
    if (USE_ITEM_IN_SLOT(s, st.textbox, emptied)) st.useagain = -1;
  }
  st.refresh = true;
  st.keepcursor = true;
  drop_selection(st);
}

// The three buttons are handled first. On an item plank, a first use picks it, a second on the
// same plank uses the item, and one on another plank swaps the two slots.
void ITEM_SCREEN_USE_ACTION(ItemScreenState& st) {
  Slice* cur = st.cur;
  if (!cur) {
    DEBUG("item_screen_use_action: no cursor ptr");
    return;
  }
  if (cur->Lookup == SL_ITEM_EXITBUTTON) {
    st.quit = true;
  } else if (cur->Lookup == SL_ITEM_SORTBUTTON) {
    if (st.selected) {
      drop_selection(st);
    } else {
      INVENTORY_AUTOSORT();
      st.refresh = true;
      st.keepcursor = true;
    }
  } else if (cur->Lookup == SL_ITEM_TRASHBUTTON) {
    if (st.selected) {
      const int32_t s = plank_slot(st.selected);
      if (slot_used(s) && ITEM_CAN_BE_DISCARDED(state_play.inventory[s].id)) {
        MENUSOUND(gamedata_game.gen[genAcceptSound]);
        // The whole stack goes, whatever its count, and the tags are evaluated afterwards so that
        // they see the slot empty.
        state_play.inventory[s].used = false;
        state_play.inventory[s].id = 0;
        state_play.inventory[s].num = 0;
        EVALITEMTAGS();
        TAG_UPDATES(true);
      }
      if (s >= 0) UPDATE_INVENTORY_CAPTION(s);
      st.refresh = true;
      st.keepcursor = true;
    }
  } else if (st.useagain) {
    st.useagain = 0;
    ITEM_SCREEN_USABLE_ITEM_ACTION(st);
  } else if (!st.selected) {
    st.selected = cur;
    UPDATE_ITEM_PLANK(cur, st);
  } else if (st.selected != cur) {
    const int32_t a = plank_slot(st.selected), b = plank_slot(cur);
    // Whole slots are exchanged, so a swap with an empty slot moves the item there.
    if (a >= 0 && b >= 0) std::swap(state_play.inventory[a], state_play.inventory[b]);
    st.refresh = true;
    st.keepcursor = true;
    drop_selection(st);
  } else {
    ITEM_SCREEN_USABLE_ITEM_ACTION(st);
  }
}

void ITEM_SCREEN_MOUSE_HANDLER(ItemScreenState& st) {
  const MouseState& mouse = READMOUSE();
  Slice* old_hover = st.hover;
  if (PLANK_MENU_UPDATE_HOVER(st) || old_hover != st.hover) {
    update_plank(old_hover, st);
    update_plank(st.hover, st);
  }
  if (st.selected && (mouse.buttons & kRightButton)) drop_selection(st);

  Slice* old_cur = st.cur;
  const bool left_released = mouse.release & kLeftButton;
  // A release that ends a drag of 10 or more counts as scrolling, not as a click, and leaves the
  // cursor where it is.
  if (st.hover && (left_released || (mouse.clicks & kRightButton)) && mouse.drag_dist <= 9) {
    st.cur = st.hover;
    update_plank(old_cur, st);
    update_plank(st.cur, st);
  }
  if (st.cur) {
    if (st.cur != old_cur) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      UPDATE_PLANK_SCROLLING(st);
      ITEM_SCREEN_EXPAND_TEXTS(st);
      if (left_released) {
        // The click that moves the cursor also completes a swap or discard when an item is picked.
        // Otherwise a plank needs a second click, and just exit and sort react to the first.
        if (st.selected && st.selected != st.cur) ITEM_SCREEN_USE_ACTION(st);
        if (st.cur && (st.cur->Lookup == SL_ITEM_EXITBUTTON || st.cur->Lookup == SL_ITEM_SORTBUTTON))
          ITEM_SCREEN_USE_ACTION(st);
      }
    } else if (st.hover == st.cur && left_released) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      ITEM_SCREEN_USE_ACTION(st);
    }
  }
  PLANK_MENU_DRAG_SCROLL(st, 1, 10);
  PLANK_MENU_MOUSE_WHEEL(st, 30);
}

bool ITEM_SCREEN_TICK(ItemScreenState& st) {
  if (KEYVAL(CC_CANCEL) > 1) ITEM_SCREEN_CANCEL_ACTION(st);
  if (KEYVAL(CC_USE) > 1 || st.useagain) ITEM_SCREEN_USE_ACTION(st);
  // Skipped when a use has just asked to be repeated, so a click in the same tick can't act before
  // the repeat.
  if (GET_GEN_BOOL("/mouse/mouse_menus") && st.useagain != -1) ITEM_SCREEN_MOUSE_HANDLER(st);

  // Taken after the mouse has moved the cursor, so the sound and scrolling below answer to the
  // arrow keys alone.
  st.prevcursor = st.cur;
  if (st.cur) PLANK_MENU_ARROWS(st);
  if (st.cur != st.prevcursor) {
    update_plank(st.prevcursor, st);
    update_plank(st.cur, st);
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    UPDATE_PLANK_SCROLLING(st);
    ITEM_SCREEN_EXPAND_TEXTS(st);
  }
  if (KEYVAL(SC_F8) > 1) {
    item_screen_editor_seam(st.m);
    // The editor may have deleted or changed any slice the record points at.
    st.cur = st.hover = st.selected = st.prevcursor = nullptr;
    // With the record of planks forgotten, the rebuild deletes what the editor left in the item
    // list and copies the planks anew.
    st.planks.clear();
    st.refresh = true;
  }
  if (st.quit) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return true;
  }
  if (st.textbox >= 1) return true;
  if (UPDATESCREENSLICE()) st.refresh = true;
  if (st.refresh) {
    ITEM_SCREEN_REFRESH(st);
    st.refresh = false;
  }
  return false;
}

void ITEM_SCREEN_OPEN(ItemScreenState& st) {
  // This forgets a previous tree without deleting it, so a record in use must go through
  // ITEM_SCREEN_CLOSE first.
  st = ItemScreenState{};
  st.m = NEWSLICEOFTYPE(slSpecial, nullptr);
  st.m->Fill = -1;
  REFRESHSLICESCREENPOS(st.m);
  // Both callbacks must stand before the first rebuild, which styles planks through them.
  st.is_plank = &IS_ITEM_PLANK;
  st.state_callback = &SET_ITEM_PLANK_STATE;
  LOAD_SLICE_COLLECTION(st.m, 1, 0);
  ITEM_SCREEN_REFRESH(st);
  SHOW_VIRTUAL_GAMEPAD();
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
}

void ITEM_SCREEN_CLOSE(ItemScreenState& st) {
  // Deleting the root takes the planks along, so the pointers to them are dropped; textbox stays
  // for ITEM_SCREEN to return.
  DELETESLICE(st.m);
  st.cur = st.hover = st.selected = st.prevcursor = nullptr;
  st.planks.clear();
  st.plank_form.reset();
  SETKEYS();
}

int32_t ITEM_SCREEN() {
  // Copied before opening, because the first rebuild already draws on vpage.
  const int32_t background = DUPLICATEPAGE(vpage);
  ItemScreenState st;
  ITEM_SCREEN_OPEN(st);
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    PLAYTIMER();
    if (ITEM_SCREEN_TICK(st)) break;
    COPYPAGE(background, vpage);
    if (st.m) DRAWSLICE(st.m, vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  FREEPAGE(background);
  ITEM_SCREEN_CLOSE(st);
  return st.textbox;
}
