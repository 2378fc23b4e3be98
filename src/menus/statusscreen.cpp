/*
 * Builds a slice tree for one party hero, refills it when something changes, and draws it over a
 * saved copy of the page until the player closes it. STATUS_SCREEN opens the state, then ticks,
 * draws and waits in a loop. STATUS_SCREEN_TICK turns input into a new slot, a flipped page, a
 * rename or an editor call, and mostly just sets the state's redraw flag, which one
 * STATUS_SCREEN_REFRESH at its end answers. The state owns two separate trees, the screen and the
 * stat plank template, so closing must delete both.
 */
#include "menus/statusscreen.h"

#include <array>

#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/levels.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "menus/herotexts.h"
#include "menus/heromp.h"
#include "os/debug.h"
#include "sliceedit/sliceedit.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/party.h"
#include "state/playtimer.h"
#include "state/rename.h"
#include "ui/menusounds.h"
#include "ui/planks.h"

namespace {

constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kStatusScreenKind = 3, kStatPlankKind = 4;
// Sprite types of the hero's pictures.
constexpr int32_t kBattleSprite = 0, kWalkaboutSprite = 4, kPortraitSprite = 8;

void open_slice_editor(Slice*& root) { SLICE_EDITOR(root, 0, "", false, false); }

// SET_SPRITES_BY_LOOKUP_CODE for one sprite slice, leaving it alone when it
// already shows this picture (a refresh would reload each one for nothing).
void set_sprite(Slice* s, int32_t sprtype, int32_t pic, int32_t pal) {
  if (s->SliceType != slSprite) return;
  const SpriteSliceData* d = GETSPRITESLICEDATA(s);
  // A negative picture or palette below -1 keeps the slice's own.
  const bool same = d->spritetype == sprtype && (pic < 0 || d->record == pic) && (pal < -1 || d->pal == pal);
  // The loaded flag matters too: a slice with matching numbers whose picture isn't loaded yet
  // still goes through the change.
  if (same && d->loaded) return;
  CHANGESPRITESLICE(s, sprtype, pic, pal);
}

// The five HIDE_SLICES_BY_LOOKUP_CODE and three SET_SPRITES_BY_LOOKUP_CODE
// calls of a refresh in one walk of the tree: each slice has one lookup code,
// so each is touched by one of them at most.
void show_hero_parts(Slice* root, const HeroState& h, const std::array<bool, 5>& hide) {
  for (Slice* s = root; s; s = NEXTDESCENDENT(s, root)) {
    // Three states: -1 means this slice isn't one of the hideable parts and keeps its visibility,
    // 0 shows it, 1 hides it.
    int32_t hidden = -1;
    switch (s->Lookup) {
      case SL_STATUS_HIDE_IF_NO_HP: hidden = hide[0]; break;
      case SL_STATUS_HIDE_IF_NO_MP: hidden = hide[1]; break;
      case SL_STATUS_HIDE_IF_NO_LMP: hidden = hide[2]; break;
      case SL_STATUS_HIDE_IF_MAX_LEV: hidden = hide[3]; break;
      case SL_STATUS_HIDE_IF_NO_PORTRAIT: hidden = hide[4]; break;
      case SL_STATUS_PORTRAIT: set_sprite(s, kPortraitSprite, h.portrait_pic, h.portrait_pal); break;
      case SL_STATUS_WALKABOUT: set_sprite(s, kWalkaboutSprite, h.walk_pic, h.walk_pal); break;
      case SL_STATUS_BATTLESPRITE: set_sprite(s, kBattleSprite, h.battle_pic, h.battle_pal); break;
      default: break;
    }
    if (hidden >= 0) s->Visible = hidden ? 0 : -1;
  }
}

bool in_party(int32_t slot) { return slot >= 0 && slot < kPartySlots; }

// Does no range check of its own; callers rely on st.slot having passed in_party or come from
// LOOP_ACTIVE_PARTY_SLOT.
HeroState& hero_of(const StatusScreenState& st) { return GAMESTATE.party[static_cast<size_t>(st.slot)]; }

Slice* page_select(const StatusScreenState& st) {
  return st.root ? LOOKUPSLICE(SL_STATUS_PAGE_SELECT, st.root) : nullptr;
}

// Flips the page when there is a page select; true when renaming is allowed now.
bool flip_page(StatusScreenState& st) {
  Slice* select = page_select(st);
  if (!select) return true;
  SELECTSLICENEXT(select);
  MENUSOUND(gamedata_game.gen[genCursorSound]);
  const SelectSliceData* d = select->SliceType == slSelect ? GETSELECTSLICEDATA(select) : nullptr;
  // The index is read after the step, so renaming is allowed on the press that brings page 0 back,
  // not on the one that leaves it. A slice with the page select code that isn't a Select never
  // allows it.
  return d && d->index == 0;
}

void use_action(StatusScreenState& st) {
  // flip_page comes first in the condition because it has to run on every use, also for a hero who
  // can't be renamed or an empty slot.
  if (!flip_page(st) || !hero_of(st).rename_on_status || hero_of(st).id < 0) return;
  RENAMEHERO(st.slot, true);
  st.redraw = true;
  if (KEYVAL(CC_CANCEL) > 1) st.quit = true;  // the renaming was cancelled
}

}  // namespace

void (*status_screen_seam)(int32_t slot) = nullptr;
StatusScreenEditorFn status_screen_editor_seam = &open_slice_editor;

void reset_statusscreen_state() {
  status_screen_seam = nullptr;
  status_screen_editor_seam = &open_slice_editor;
}

void STATUS_SCREEN_REFRESH(StatusScreenState& st) {
  if (!st.root || !in_party(st.slot)) return;
  Slice* list = LOOKUPSLICE(SL_STATUS_STATLIST, st.root);  // a game's own collection may lack it
  // Cleared before the empty slot test below, so stepping to a slot without a hero doesn't leave
  // the previous hero's stats listed.
  if (list) PLANK_MENU_CLEAR(st.root, SL_STATUS_STATLIST);

  const HeroState& h = hero_of(st);
  int32_t slot = st.slot;
  // An empty slot has no definition to load: its texts are expanded without a code context, and
  // sprites and hidden parts stay as they were.
  if (h.id < 0) {
    EXPAND_SLICE_TEXT_INSERT_CODES(st.root, &EXPANDTEXTHEROSLOT, &slot);
    return;
  }
  HeroDefinition def;
  LOADHERODATA(def, h.id);
  HeroCodeContext codes(def);
  EXPAND_SLICE_TEXT_INSERT_CODES(st.root, &EXPANDTEXTHEROSLOT, &slot, &codes);

  // The array's order must match the hide[] indices in show_hero_parts: HP, MP, level MP, maximum
  // level, portrait. A hero at level 99 with a maximum of 99 has the fourth part hidden, as the
  // test is <=.
  show_hero_parts(st.root, h,
                  {codes.hidden[0], !HERO_HAS_MP(slot) || codes.hidden[1], !HERO_USES_LMP(def),
                   CURRENT_MAX_LEVEL() <= h.lev, h.portrait_pic < 0});

  if (!list) return;
  // The plank collection as its file stands now (the slice editor may have
  // saved it since the last refresh).
  const KeptFile now = kept_file_now(slice_collection_file(kStatPlankKind, 0));
  // A default identity stands for no file. Two absent states match when their paths do, so a
  // missing file doesn't cause a reload on each refresh.
  const bool absent = now.identity == FileIdentity{};
  const KeptFile& was = st.stat_plank_file;
  if (!st.stat_plank || !(absent ? was.path == now.path && was.identity == FileIdentity{} : was.holds(now))) {
    if (st.stat_plank) DELETESLICE(st.stat_plank);
    st.stat_plank = NEWSLICEOFTYPE(slSpecial, nullptr);
    LOAD_SLICE_COLLECTION(st.stat_plank, kStatPlankKind, 0);
    st.stat_plank_file = now;
  }
  // Starts at 2 because stats 0 and 1 get no plank here; their hidden flags went to the HP and MP
  // parts above.
  for (int32_t stat = 2; stat < kHeroStats; ++stat) {
    if (codes.hidden[static_cast<size_t>(stat)]) continue;
    plank_menu_append_under(list, st.stat_plank, &EXPANDTEXTHEROSLOTSTAT, &slot, &stat);
  }
}

void STATUS_SCREEN_OPEN(StatusScreenState& st, int32_t slot) {
  // Overwrites the state without deleting anything, so a state that is still open must go through
  // STATUS_SCREEN_CLOSE first.
  st = StatusScreenState{};
  st.slot = st.entry_slot = slot;
  st.root = NEWSLICEOFTYPE(slSpecial, nullptr);
  st.root->Fill = -1;
  REFRESHSLICESCREENPOS(st.root);
  LOAD_SLICE_COLLECTION(st.root, kStatusScreenKind, 0);
  STATUS_SCREEN_REFRESH(st);
  SHOW_VIRTUAL_GAMEPAD();
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
}

bool STATUS_SCREEN_TICK(StatusScreenState& st) {
  if (KEYVAL(CC_CANCEL) > 1) return true;
  bool use = KEYVAL(CC_USE) > 1;
  if (GET_GEN_BOOL("/mouse/mouse_menus")) {
    const MouseState& mouse = READMOUSE();
    // A left release counts as use and wins when both buttons are let go in the same tick; a right
    // release alone closes the screen.
    if (mouse.release & kLeftButton)
      use = true;
    else if (mouse.release & kRightButton)
      return true;
  }
  if (use) {
    use_action(st);
    if (st.quit) return true;
  }
  // Tests the slot the screen was opened for, not the one shown: opened on a hero outside the
  // active party, it stays on that hero. If left and right arrive together, right wins.
  if (IS_ACTIVE_PARTY_SLOT(st.entry_slot)) {
    int32_t direction = 0;
    if (KEYVAL(CC_LEFT) > 1) direction = -1;
    if (KEYVAL(CC_RIGHT) > 1) direction = 1;
    if (direction != 0) {
      st.slot = LOOP_ACTIVE_PARTY_SLOT(st.slot, direction);
      st.redraw = true;
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
  }
  if (KEYVAL(SC_F8) > 1) {
    status_screen_editor_seam(st.root);
    // The editor leaves its preview index on Selects; the pages follow the index.
    if (Slice* select = page_select(st); select && select->SliceType == slSelect)
      CHANGESELECTSLICE(select, -2, -1);
    st.redraw = true;
  }
  if (UPDATESCREENSLICE()) st.redraw = true;
  // Slot change, rename, editor and screen update may all ask in one tick, yet the tree is
  // refilled once.
  if (st.redraw) {
    STATUS_SCREEN_REFRESH(st);
    st.redraw = false;
  }
  return false;
}

void STATUS_SCREEN_CLOSE(StatusScreenState& st) {
  MENUSOUND(gamedata_game.gen[genCancelSound]);
  if (st.root) DELETESLICE(st.root);
  // The template is a root of its own, never a child of st.root, so deleting the screen doesn't
  // free it.
  if (st.stat_plank) DELETESLICE(st.stat_plank);
  SETKEYS();
}

void STATUS_SCREEN(int32_t slot) {
  // The seam is tried before the range check, so it also receives slots the screen itself would
  // reject.
  if (status_screen_seam) return status_screen_seam(slot);
  if (!in_party(slot)) {
    DEBUG("STATUS_SCREEN: bad party slot " + std::to_string(slot));
    return;
  }
  const int32_t background = DUPLICATEPAGE(vpage);
  StatusScreenState st;
  STATUS_SCREEN_OPEN(st, slot);
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    PLAYTIMER();
    if (STATUS_SCREEN_TICK(st)) break;
    // Restoring the saved page each frame wipes the previous frame's slices before the tree is
    // drawn again.
    COPYPAGE(background, vpage);
    if (st.root) DRAWSLICE(st.root, vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  FREEPAGE(background);
  STATUS_SCREEN_CLOSE(st);
}
