/*
 * Carries a text box from loading to closing, with the shared display in state_play holding its
 * state throughout. Loading settles which box to show, applies its opening effects and builds a
 * slice tree from the finished definition. Updates then reveal one line at a time, and the
 * controls ignore the box until the last line is out. Advancing runs the closing actions in a
 * fixed order, then either loads the next box into the same display or ends the chain. Ending the
 * chain refreshes tags, turns the speaker back and resets the display.
 */
#include "map/textbox.h"

#include "audio/music.h"
#include "battle/bmod.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/stringlist.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "input/keys.h"
#include "map/doors.h"
#include "map/harm.h"
#include "map/maprecords.h"
#include "map/mapentry.h"
#include "map/menustack.h"
#include "map/heropathing.h"
#include "menus/inn.h"
#include "menus/shop.h"
#include "os/debug.h"
#include "save/savegame.h"
#include "script/embedtext.h"
#include "script/scriptmisc.h"
#include "script/triggers.h"
#include "script/validators.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "state/autotags.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/heroranks.h"
#include "state/inventory.h"
#include "state/party.h"
#include "state/tags.h"
#include "ui/menusounds.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kSuspendBoxAdvance = 7;      // gen(44)
constexpr int32_t kSuspendChoiceControls = 12;
constexpr int32_t kTextLineLimit = 38;
constexpr int32_t kFacingTurnBack = 1;         // NPC facing: turn to the leader, turn back after
constexpr int64_t kMaxGold = 2000000000;

// Colour code of UI colour role.
constexpr int32_t ui_code(int32_t role) { return -1 - role; }

bool suspended(int32_t bit) { return READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, bit) != 0; }

std::string box_location(int32_t n) { return "box " + std::to_string(n); }

// Used after a battle and after an inn's fade-out; the fade in is only queued here, not run.
void queue_fade_in_next_tick() {
  GAMESTATE.fade_in_queued = -1;
  GAMESTATE.fade_in_delay = 1;
  GAMESTATE.fade_in_script_arg = -1;
}

// The portrait record and palette of a box; record -1 when there is none.
struct Portrait {
  int32_t record = -1;
  int32_t palette = -1;
};

// Accepts any slot number, so callers can pass a lookup result without checking it; an empty slot
// gives no portrait.
Portrait party_portrait(int32_t slot) {
  if (slot < 0 || slot >= kPartySlots) return {};
  const HeroState& hero = GAMESTATE.party[slot];
  if (hero.id < 0) return {};
  return {hero.portrait_pic, hero.portrait_pal};
}

Portrait resolve_portrait(const TextBoxDefinition& box) {
  switch (box.portrait_kind) {
    case 1: return {box.portrait_ref, box.portrait_palette};
    case 2: return party_portrait(RANK_TO_PARTY_SLOT(box.portrait_ref));
    case 3: return party_portrait(box.portrait_ref);
    case 4: {
      // A hero in the party shows the portrait of his current state; one who is not falls back to
      // the portrait in his definition.
      const int32_t slot = FINDHERO(box.portrait_ref, 1, 0);
      if (slot >= 0) return party_portrait(slot);
      HeroDefinition def;
      LOADHERODATA(def, box.portrait_ref);
      return {def.portrait_sprite, def.portrait_palette};
    }
    default: return {};
  }
}

// Loads box n into display's definition following replacement boxes. False
// when a script replaced the box (queued; nothing is shown and the display,
// definition included, stays as it was).
bool load_box(int32_t n) {
  TextBoxDisplay& d = state_play.text_box_display;
  // Loading goes into a local box, so the display's definition stays intact until the chain of
  // replacements has settled.
  TextBoxDefinition box;
  for (int32_t replacements = 0;; ++replacements) {
    error_context = "Textbox " + std::to_string(n);
    LOADTEXTBOX(box, n);
    if (!ISTAG(box.replace_cond, 0)) break;
    if (box.replace_with < 0) {
      // A negative replacement is a script number: -12 runs script 12 in place of the box.
      TRIGGER_SCRIPT(-box.replace_with, 0, true, "textbox instead", box_location(n), script_play.script_queue, 0);
      d.speaker_npc = -1;
      error_context.clear();
      return false;
    }
    if (box.replace_with == 0 || box.replace_with == n) break;
    // Stops cycles such as box 3 replaced by 5 and 5 by 3. The counter starts at 0 for the first
    // box, so exactly kMaxTextBoxReplacements replacements are followed before the box then
    // reached is shown.
    if (replacements == kMaxTextBoxReplacements) {
      REPORTERR("replacement boxes go on past " + std::to_string(kMaxTextBoxReplacements) +
                    " boxes (a cycle?); showing this one",
                errError);
      break;
    }
    n = box.replace_with;
  }

  d.definition = std::move(box);
  TextBoxDefinition& def = d.definition;
  // n is by now the last box of the replacements, so the translation keys below belong to the box
  // really shown.
  d.box_id = n;
  d.choice_cursor = MenuState{};
  d.choice_cursor.pt = 0;
  d.choice_cursor.last = 1;
  d.choice_cursor.size = 2;
  d.choice_cursor.hover = -1;  // no caption is under the mouse until the controls look
  // Translation comes before embedding, so codes inside translated text are expanded too, and both
  // come before the slices are built from the lines.
  TRANSLATE_TEXTBOX(def, n);
  for (std::string& line : def.lines) EMBEDTEXT(line, kTextLineLimit, -1);

  // These tags are set before menu_cond is tested below, so a box can open its menu through a tag
  // it sets itself.
  if (ISTAG(def.tagset_cond, 0)) {
    SETTAG(def.tagset_a, 4444);
    SETTAG(def.tagset_b, 4444);
    TAG_UPDATES(false);
  }
  if (def.has_choices) MENUSOUND(gamedata_game.gen[genAcceptSound]);
  gamedata_game.gen[genTextboxBackdrop] = def.backdrop_id;
  // Song numbers are stored one higher, 0 leaving the music alone and a negative one stopping it.
  // The song playing before is noted only when the box changes it, so a later box in the chain
  // without a song keeps the earlier note for resume_music.
  if (def.song > 0) {
    d.music_before = script_run.current_song;
    WRAPPEDSONG(def.song - 1);
  } else if (def.song < 0) {
    d.music_before = script_run.current_song;
    STOPSONG();
  }
  if (def.sfx > 0) PLAYSFX(def.sfx - 1, 0, 1.0f);
  if (ISTAG(def.menu_cond, 0)) ADD_MENU(def.menu_id, false);

  d.on_screen = -1;
  d.all_lines_shown = 0;
  d.lines_shown = -1;
  INIT_TEXT_BOX_SLICES(d);
  if (GET_GEN_BOOL("/mouse/move_hero/cancel_on_textbox", true)) CANCEL_HERO_PATHFINDING(0, true);
  error_context.clear();
  return true;
}

}  // namespace

// ---- Display -----------------------------------------------------------------

void LOADSAY(int32_t box) { load_box(box); }

void TRANSLATE_TEXTBOX(TextBoxDefinition& box, int32_t n) {
  const std::string key = "tb" + std::to_string(n);
  if (const TranslationString* tr = GET_TRANSLATION(key)) {
    // Must run before the lines are replaced, since it measures the untranslated text. A last line
    // of 3 gives 50, so a box 41 to 59 pixels high counts as fitted to its text and gets -1.
    if (box.box_shrink != -1) {
      const int32_t fitted = 10 * TEXT_BOX_LAST_LINE(box.lines) + 20;
      if (std::abs(GET_TEXT_BOX_HEIGHT(box) - fitted) <= 9) box.box_shrink = -1;
    }
    TEXTBOX_TRANSLATION_TO_LINES(box, tr->text);
    // Moves the box up if the translated text made it too tall for its place. box_y counts steps
    // of 4 pixels plus 4: at a resolution 200 high, a box of 100 gets at most 24, which is Y 100
    // and ends exactly at 200.
    box.box_y = std::min(box.box_y, (GET_RESOLUTION().y - 4 - GET_TEXT_BOX_HEIGHT(box)) / 4);
  }
  // Captions have their own keys, such as tb12c0 and tb12c1, and are looked up even when the text
  // itself has no translation.
  if (box.has_choices) {
    for (int32_t i = 0; i < 2; ++i)
      box.choice_caption[i] = TRANSLATE(box.choice_caption[i], key + "c" + std::to_string(i));
  }
}

// Builds the tree afresh from the display's definition, which must already be translated and
// embedded. Any earlier tree is deleted first, so a chained box never leaves the previous one
// behind.
void INIT_TEXT_BOX_SLICES(TextBoxDisplay& display) {
  if (display.root_slice) DELETESLICE(display.root_slice);
  const TextBoxDefinition& def = display.definition;
  Slice* layer = state_game.SliceTable.TextBox;

  Slice* root = NEWSLICEOFTYPE(slContainer, layer, SL_TEXTBOX_ROOT);
  display.root_slice = root;
  // The display holds the root: scripts may neither free it nor move it away
  // (its parts are looked up by code, so they may go).
  root->Protect = -1;
  if (layer) {
    // Takes the layer's size once and keeps it.
    root->Fill = -1;
    layer->ChildRefresh(layer, root, -1, false);
    root->Fill = 0;
  }

  Slice* box = NEWSLICEOFTYPE(slRectangle, root, SL_TEXTBOX_BOX);
  box->X = 0;
  box->Y = def.box_y * 4 + 4;
  box->Width = 312;
  box->Height = GET_TEXT_BOX_HEIGHT(def);
  box->PaddingLeft = box->PaddingRight = 4;
  box->PaddingTop = box->PaddingBottom = 3;
  REALIGNSLICE(box, 1, 0, 1, 0);
  if (def.hide_box) CHANGERECTANGLESLICE(box, -2, -999, -999, -2, 2);
  else CHANGERECTANGLESLICE(box, def.box_style, -999, -999, -3, def.solid_box ? 0 : 1);

  const int32_t col = def.text_colour > 0 ? def.text_colour : ui_code(13);
  std::string text;
  for (const std::string& line : def.lines) text += line + "\n";
  Slice* text_sl = NEWSLICEOFTYPE(slText, box, SL_TEXTBOX_TEXT);
  text_sl->Fill = -1;
  CHANGETEXTSLICE(text_sl, text, col, 1, 0);
  GETTEXTSLICEDATA(text_sl)->line_limit = 0;  // UPDATE_TEXTBOX reveals the lines

  const Portrait portrait = resolve_portrait(def);
  if (portrait.record >= 0) {
    Slice* frame = NEWSLICEOFTYPE(slRectangle, box, SL_TEXTBOX_PORTRAIT_BOX);
    // Takes off the box's padding of 4 and 3, so portrait_x and portrait_y count from the box's
    // outer corner.
    frame->X = def.portrait_x - 4;
    frame->Y = def.portrait_y - 3;
    frame->Width = frame->Height = 50;
    if (def.portrait_frame) CHANGERECTANGLESLICE(frame, def.box_style, -999, -999, -3, 1);
    else CHANGERECTANGLESLICE(frame, -2, -999, -999, -2, 2);
    Slice* sprite = NEWSLICEOFTYPE(slSprite, frame, SL_TEXTBOX_PORTRAIT);
    CHANGESPRITESLICE(sprite, 8, portrait.record, portrait.palette);
  }

  if (def.has_choices) {
    const size_t longest = std::max(def.choice_caption[0].size(), def.choice_caption[1].size());
    Slice* choices = NEWSLICEOFTYPE(slRectangle, root, SL_TEXTBOX_CHOICE_BOX);
    // Room for 8 pixels a character plus 10: captions "Yes" and "No" give 34.
    choices->Width = 8 * static_cast<int32_t>(longest) + 10;
    choices->Height = 24;
    REALIGNSLICE(choices, 1, -1, 1, -1);
    choices->Y = box->Y + box->Height + 12;
    // When the choices would end less than 4 pixels above the root's bottom, they move to the
    // upper part instead. With a root 200 high, any Y above 172 becomes 32.
    if (choices->Y > root->Height - 24 - 4) choices->Y = 32;
    CHANGERECTANGLESLICE(choices, def.box_style);
    for (int32_t i = 0; i < 2; ++i) {
      Slice* caption = NEWSLICEOFTYPE(slText, choices, i == 0 ? SL_TEXTBOX_CHOICE0 : SL_TEXTBOX_CHOICE1);
      CHANGETEXTSLICE(caption, def.choice_caption[i], ui_code(1), 1, 0);
      REALIGNSLICE(caption, 1, -1, 1, -1);
      caption->Y = 10 * i + 2;
    }
  }
}

bool IMMEDIATE_SHOWTEXTBOX() { return PREFBIT(34); }

void CLEANUP_TEXT_BOX() { RESET_TEXT_BOX_DISPLAY(); }

// ---- Glue ----------------------------------------------------------------------

void UPDATE_TEXTBOX() {
  TextBoxDisplay& d = state_play.text_box_display;
  map_game.choice_flash ^= 1;
  const std::vector<std::string>& lines = d.definition.lines;
  if (!d.all_lines_shown) {
    const int32_t n = ++d.lines_shown;
    // Lines that are empty or only spaces appear without a sound. The bounds test also covers a
    // box with no lines at all.
    if (n >= 0 && n < static_cast<int32_t>(lines.size()) && lines[n].find_first_not_of(' ') != std::string::npos) {
      // 1 and up is the box's own sound, 0 the game's default, and a negative value means silence.
      const int32_t sound = d.definition.letter_sound;
      if (sound >= 1) MENUSOUND(sound);
      else if (sound == 0) MENUSOUND(gamedata_game.gen[genTextboxLineSound]);
    }
    // The cast keeps this signed: with no lines the right side is -1, so the box counts as fully
    // shown on the first call.
    if (n >= static_cast<int32_t>(lines.size()) - 1) d.all_lines_shown = -1;
    // The limit counts lines: lines 0..n are revealed.
    if (Slice* text = d.root_slice ? LOOKUPSLICE(SL_TEXTBOX_TEXT, d.root_slice) : nullptr)
      GETTEXTSLICEDATA(text)->line_limit = d.all_lines_shown ? -1 : n + 1;
  }
  if (TEXTBOX_HAS_CHOICE() && state_game.SliceTable.Root) {
    Slice* captions[2] = {LOOKUPSLICE(SL_TEXTBOX_CHOICE0, state_game.SliceTable.Root),
                          LOOKUPSLICE(SL_TEXTBOX_CHOICE1, state_game.SliceTable.Root)};
    // Scripts may delete the captions, so both are checked before they are recoloured.
    if (captions[0] && captions[1]) {
      for (int32_t i = 0; i < 2; ++i) {
        int32_t col = ui_code(1);
        if (d.choice_cursor.hover == i) col = ui_code(37);
        // Tested after the hover, so the chosen caption keeps its flashing colour while the mouse
        // is over it.
        if (d.choice_cursor.pt == i) col = ui_code(3 + map_game.choice_flash);
        CHANGETEXTSLICE(captions[i], "\x01\xff", col);
      }
    }
  }
}

bool USER_TEXTBOX_ADVANCE() {
  const MouseState& mouse = READMOUSE();
  if (USE_TOUCH_TEXTBOXES() && (mouse.release & 1)) {
    // Without choices a release anywhere advances. With choices it must fall inside the choice
    // box, unless that slice has been deleted, in which case any place will do again.
    if (!TEXTBOX_HAS_CHOICE()) return true;
    Slice* root = state_game.SliceTable.Root;
    Slice* choices = root ? LOOKUPSLICE(SL_TEXTBOX_CHOICE_BOX, root) : nullptr;
    if (!choices) return true;
    return SLICECOLLIDEPOINT(choices, XYPair{mouse.x, mouse.y});
  }
  return KEYVAL(CC_USE) > 1;
}

void CHOICEBOX_CONTROLS() {
  TextBoxDisplay& d = state_play.text_box_display;
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  USEMENU(d.choice_cursor, CC_UP, CC_DOWN);
  if (!GET_GEN_BOOL("/mouse/mouse_menus", false)) return;
  const MouseState& mouse = READMOUSE();
  int32_t hover = -1;
  Slice* root = state_game.SliceTable.Root;
  for (int32_t i = 0; i < 2; ++i) {
    Slice* caption = root ? LOOKUPSLICE(i == 0 ? SL_TEXTBOX_CHOICE0 : SL_TEXTBOX_CHOICE1, root) : nullptr;
    if (caption && SLICECOLLIDEPOINT(caption, XYPair{mouse.x, mouse.y})) hover = i;
  }
  d.choice_cursor.hover = hover;
  // A click only moves the cursor; advancing is left to USER_TEXTBOX_ADVANCE.
  if ((mouse.clicks & 1) && hover >= 0) d.choice_cursor.pt = hover;
}

void TEXT_BOX_CONTROLS() {
  const TextBoxDisplay& d = state_play.text_box_display;
  if (!d.on_screen || !d.all_lines_shown) return;
  // The advance is tested before the choice controls, so it uses the row chosen in earlier ticks
  // and not a cursor move made in this one.
  if (!suspended(kSuspendBoxAdvance) && USER_TEXTBOX_ADVANCE()) ADVANCE_TEXT_BOX();
  // Asked again: the advance may have closed the box or shown the next one.
  if (d.on_screen && d.all_lines_shown && !suspended(kSuspendChoiceControls) && TEXTBOX_HAS_CHOICE())
    CHOICEBOX_CONTROLS();
}

// ---- Advance -------------------------------------------------------------------

void ADVANCE_TEXT_BOX() {
  TextBoxDisplay& d = state_play.text_box_display;
  // A copy: the actions may load other boxes into the display.
  const TextBoxDefinition box = d.definition;
  // Kept for the same reason as the copy: the script trigger at the end must name the box being
  // closed.
  const int32_t box_id = d.box_id;
  error_context = "Textbox " + std::to_string(box_id);
  // Cleared first; a following box sets its own backdrop when it loads.
  gamedata_game.gen[genTextboxBackdrop] = 0;

  if (box.has_choices) {
    MENUSOUND(gamedata_game.gen[genAcceptSound]);
    // Keeps the row inside the two choice tags whatever the cursor holds. The tag is set ahead of
    // the conditions below, so the answer can decide the fight, the shop or the next box.
    const int32_t row = std::clamp(d.choice_cursor.pt, 0, 1);
    SETTAG(box.choice_set_tag[row], 4444);
    TAG_UPDATES(false);
  }
  if (box.resume_music) {
    // The map's song is stored one higher: 5 plays song 4 and 0 means silence. A negative value
    // goes back to the song noted when the box changed the music, or to silence if none was
    // playing.
    const int32_t map_song = state_game.gmap.size() > 1 ? state_game.gmap[1] : 0;
    if (map_song > 0) WRAPPEDSONG(map_song - 1);
    else if (map_song == 0) STOPSONG();
    else if (d.music_before >= 0) WRAPPEDSONG(d.music_before);
    else STOPSONG();
  }
  if (box.sfx > 0 && box.stop_sfx_on_close) STOPSFX(box.sfx - 1);
  if (ISTAG(box.gold_cond, 0)) {
    // Added in 64 bits, since two large amounts could overflow 32. 50 gold with a change of -80
    // ends at 0.
    const int64_t sum = static_cast<int64_t>(state_play.gold) + box.gold_change;
    state_play.gold = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kMaxGold));
  }
  if (ISTAG(box.fight_cond, 0)) {
    state_game.death_pending = false;
    GAMESTATE.won_last_battle = BATTLE(box.fight_formation) ? -1 : 0;
    PREPARE_MAP(true, false);
    GAMESTATE.random_battle_countdown = RANGE(100, 60);
    queue_fade_in_next_tick();
  }
  if (ISTAG(box.item_cond, 0)) {
    // Item numbers are stored one higher with the sign as direction: 3 gives item 2 and -3 takes
    // item 2 away.
    if (box.item_change > 0) GETITEM(box.item_change - 1, 1);
    else if (box.item_change < 0) DELITEM(-box.item_change - 1, 1);
  }
  if (ISTAG(box.shop_cond, 0)) {
    // Positive opens a shop, negative an inn at that price, and 0 restores the party without
    // asking.
    if (box.shop_or_inn > 0) {
      SHOP(box.shop_or_inn - 1);
    } else if (box.shop_or_inn < 0) {
      const int32_t page = DUPLICATEPAGE(vpage);
      // The restore and the fade happen only if the stay was accepted, but the page copy is freed
      // either way.
      if (USEINN(-box.shop_or_inn, page)) {
        INNRESTORE();
        FADEOUT(gamedata_run.uilook[uiFadeoutInn], 500);
        queue_fade_in_next_tick();
      }
      FREEPAGE(page);
    } else {
      INNRESTORE();
    }
  }
  if (ISTAG(box.party_cond, 0)) ADD_REM_SWAP_LOCK_HERO(box);
  // Saving comes after the gold, item and party changes, so the save includes them, and before the
  // door is used.
  if (ISTAG(box.savegame_cond, 0)) DELETE_SAVE_LOAD_GAME(box);
  if (ISTAG(box.door_cond, 0)) USEDOOR(box.door_id, 1);

  if (ISTAG(box.next_cond, 0) && box.next_box > 0) {
    error_context.clear();
    // A box replaced by a script ends the chain: the closed box must not stay
    // on screen to be advanced again.
    if (!load_box(box.next_box)) END_TEXT_BOX_CHAIN();
    // Returns without ending the chain, so the speaker and its old direction are kept for the last
    // box to use.
    return;
  }
  if (ISTAG(box.next_cond, 0) && box.next_box < 0)
    TRIGGER_SCRIPT(-box.next_box, 0, true, "textbox", box_location(box_id), script_play.script_queue, 0);
  END_TEXT_BOX_CHAIN();
}

void END_TEXT_BOX_CHAIN() {
  TextBoxDisplay& d = state_play.text_box_display;
  // Item and hero tags are brought up to date before TAG_UPDATES acts on them.
  EVALITEMTAGS();
  EVALHEROTAGS();
  TAG_UPDATES(true);
  // An old direction of -1 means the NPC was not turned when used, so there is nothing to undo.
  // This must come before the cleanup, which resets the display holding the speaker.
  if (d.speaker_npc >= 0 && d.speaker_npc < static_cast<int32_t>(state_play.npc.size()) && d.speaker_old_dir != -1) {
    NpcInstance& inst = state_play.npc[d.speaker_npc];
    const NpcDefinition* def = live_npc_definition(inst);
    // The definition is looked up again because the NPC may have gone or changed while the boxes
    // were open.
    if (def && def->facing == kFacingTurnBack) inst.dir = d.speaker_old_dir;
  }
  CLEANUP_TEXT_BOX();
  SETKEYS(false);
  error_context.clear();
}

// Works in the order erase, save, load, so a slot just erased is no longer found for loading
// unless the box saved to it again.
void DELETE_SAVE_LOAD_GAME(const TextBoxDefinition& box) {
  // Slots are numbered from 1 here, with 0 for none yet: a last slot of 3 is index 2. It is read
  // once, so all three steps mean the slot that was last on entry.
  const int32_t last = save_game.lastsaveslot;
  auto used = [](int32_t slot) { return SAVE_SLOT_USED(slot, ""); };

  if (box.erase_slot == -1) {
    if (last > 0 && used(last - 1)) ERASE_SAVE_SLOT(last - 1);
  } else if (box.erase_slot > 0) {
    if (VALID_SAVE_SLOT(box.erase_slot) && used(box.erase_slot - 1)) ERASE_SAVE_SLOT(box.erase_slot - 1);
  }

  if (box.save_slot == -2) {
    const int32_t slot = game_hooks.PICKSAVE();
    // A negative pick means no slot was chosen, and nothing is saved.
    if (slot >= 0) SAVEGAME(slot, "");
  } else if (box.save_slot == -1) {
    if (last > 0) SAVEGAME(last - 1, "");
  } else if (box.save_slot > 0) {
    if (VALID_SAVE_SLOT(box.save_slot)) SAVEGAME(box.save_slot - 1, "");
  }

  GameRequests& want = GAMESTATE.want;
  if (box.load_slot == -3) {
    GAMESTATE.gameover = -1;
  } else if (box.load_slot == -2) {
    // The load is only requested, with the slot counted from 1, so the rest of the advance still
    // runs. A pick of -1 becomes 0.
    want.loadgame = game_hooks.PICKLOAD(false, false) + 1;
  } else if (box.load_slot == -1) {
    if (last > 0 && used(last - 1)) want.loadgame = last;
  } else if (box.load_slot > 0) {
    if (VALID_SAVE_SLOT(box.load_slot) && used(box.load_slot - 1)) want.loadgame = box.load_slot;
  }
}
