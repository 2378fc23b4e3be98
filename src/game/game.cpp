/*
 * Runs the program from choosing a game to exit. RUN_GAMES loads a game, PLAY_GAME repeats
 * playthroughs of it (START_OF_PLAY, then ticks, then RESETGAME), and RESET_GAME_FINAL_CLEANUP
 * either exits or makes ready for the next game. Within a tick the order is keys, menus, scripts
 * and movement, a requested load, the death check, drawing on the hidden page and swapping it into
 * view. Much of the control passes through GAMESTATE.want: a request is set in one place and
 * carried out and cleared at a fixed point of the tick, so that a script never tears down what it
 * is running in.
 */
#include "game/game.h"

#include "battle/bmod.h"
#include "audio/music.h"
#include "backends/backends.h"
#include "game/debugdisplays.h"
#include "game/debugmenu.h"
#include "game/gameoptions.h"
#include "game/gamereset.h"
#include "game/loadgame.h"
#include "game/lumpreload.h"
#include "game/savepicker.h"
#include "game/shellrecords.h"
#include "game/windowsettings.h"
#include "game/workingcopies.h"
#include "gamedata/enemy.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/masterpal.h"
#include "gamedata/menudef.h"
#include "gamedata/npcs.h"
#include "gamedata/sanity.h"
#include "gamedata/scripttables.h"
#include "gamedata/tagnames.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "map/doors.h"
#include "map/heropathing.h"
#include "map/herotick.h"
#include "map/mapentry.h"
#include "map/mapslices.h"
#include "map/menustack.h"
#include "map/npcmove.h"
#include "map/npcuse.h"
#include "map/textbox.h"
#include "map/vehicles.h"
#include "map/walkers.h"
#include "os/cmdline.h"
#include "os/debug.h"
#include "script/debugger.h"
#include "script/fadequeue.h"
#include "script/scriptdata.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/fibres.h"
#include "script/scriptlog.h"
#include "script/scriptmisc.h"
#include "script/scripting.h"
#include "script/scriptstate.h"
#include "script/triggers.h"
#include "slices/slices.h"
#include "sprites/spriteload.h"
#include "state/autotags.h"
#include "state/camera.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herolevels.h"
#include "state/lumpreload.h"
#include "state/menustack.h"
#include "state/npcinstances.h"
#include "state/playtimer.h"
#include "state/plotstr.h"
#include "state/roster.h"
#include "state/tagdebugger.h"
#include "state/tags.h"
#include "state/tempfiles.h"
#include "state/virtualgamepad.h"
#include "text/font.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/menusounds.h"
#include "util/lists.h"
#include "util/util.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {

int32_t page_width(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  return fr ? fr->w : 320;
}
int32_t page_height(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  return fr ? fr->h : 200;
}

void fade_out_to_ui(int32_t role) { FADEOUT(gamedata_run.uilook[role], 500); }

}  // namespace

// ---- Start of play -------------------------------------------------------------

void SET_SPEEDCONTROL(int32_t speed) {
  // The clamp comes first, so a speed of 5 becomes 16. Without vsync support 16 then becomes
  // 16.666, a sixtieth of a second, and 33 becomes 33.333, a thirtieth; other lengths stay whole.
  state_game.tick_length_ms = std::clamp(speed, 16, 200);
  if (gfx_vsync_supported && gfx_vsync_supported()) return;
  if (state_game.tick_length_ms == 16) state_game.tick_length_ms = 16.666;
  else if (state_game.tick_length_ms == 33) state_game.tick_length_ms = 33.333;
}

// Runs for every start of play and again before a load asked for during play, in both cases ahead
// of DOLOADGAME, so that the load comes on top of these values.
void INITGAMEDEFAULTS() {
  SET_LAST_SAVE_SLOT(0);
  CLEANINVENTORY(state_play.inventory);
  state_play.gold = gamedata_game.gen[96];
  INIT_WALKERS(gamedata_game.gen[102] * 20, gamedata_game.gen[103] * 20, 2);
  for (PlotString& s : state_play.plotstr) s.col = -1;
}

bool TITLESCREEN() {
  bool result = true;
  // Held in shell_game and not just in a local, so that EXITPROGRAM can unload it when the program
  // is ended from inside this loop.
  shell_game.title_backdrop = FRAME_LOAD(9, gamedata_game.gen[genTitleBackdrop]);
  Frame* const backdrop = shell_game.title_backdrop;
  const std::string title = LOAD_TITLETEXT();
  if (gamedata_game.gen[genTitleMusic] >= 1) WRAPPEDSONG(gamedata_game.gen[genTitleMusic] - 1);
  SETKEYS(false);
  for (;;) {
    SETWAIT(state_game.tick_length_ms, 0);
    SETKEYS(false);
    // Keys count only once the queued fade-in has run, so a press made before the picture is
    // visible doesn't skip it. Cancel is tested first because it would otherwise pass as any key.
    if (!GAMESTATE.fade_in_queued) {
      if (KEYVAL(CC_CANCEL) > 1) {
        result = false;
        break;
      }
      // F12 is the screenshot key, taken when the page is shown: not "any key".
      const int32_t key = ANYKEYPRESSED(true, true, 2);
      if (key && key != SC_F12) break;
    }
    CLEARPAGE(vpage, -1);
    if (backdrop) {
      // Centred; a backdrop larger than the page gets a negative offset and loses equal parts on
      // both sides: 400 wide on a page of 320 starts at -40.
      FRAME_DRAW(backdrop, nullptr, (page_width(vpage) - backdrop->w) / 2,
                 (page_height(vpage) - backdrop->h) / 2, false, vpage);
    }
    if (!title.empty()) {
      EDGEPRINT(title, 8, page_height(vpage) - TEXTSIZE(title, kNoLimit, 1).y, gamedata_run.uilook[uiText], vpage, false, true);
    }
    SETVISPAGE(vpage, false);
    CHECK_FOR_QUEUED_FADE_IN();
    autosnap_checkpoint();
    DOWAIT();
  }
  if (shell_game.title_backdrop) FRAME_UNLOAD(&shell_game.title_backdrop);
  return result;
}

// Returns false when the player leaves from the title or the load picker, which makes PLAY_GAME
// stop. On true the map is prepared and a fade-in is queued, ready for the first tick.
bool START_OF_PLAY() {
  GAMESTATE.current_master_palette = gamedata_game.gen[78];
  LOAD_MASTER_AND_UICOL(gamedata_game.gen[78]);
  SETDRAWPAL(gamedata_run.gamemasterpal);
  SET_SPEEDCONTROL(gamedata_game.gen[198]);
  SET_ANIMATION_FRAMERATE(gamedata_game.gen[198]);
  INITGAMEDEFAULTS();
  state_game.death_pending = false;
  state_game.check_for_death = false;
  GAMESTATE.gameover = 0;
  state_game.last_formation = -1;
  INIT_GAME_MENU_SET();
  RESET_MENU_CURSOR_MEMORY();
  LOAD_SCRIPT_TRIGGERS_AND_NAMES();
  MAKEBACKUPS();

  // Requests left from the last playthrough must not fire in this one. resetgame and script_args
  // are kept for now: the first decides below whether title and picker are skipped, the second
  // goes to the new-game script.
  GameRequests& want = GAMESTATE.want;
  want.box = want.usedoor = want.battle = want.teleport = want.usenpc = want.loadgame = 0;
  want.loadgame_prefix.clear();
  want.quit = 0;
  LOAD_NON_ELEMENTAL_ELEMENTS(GAMESTATE.non_elemental);
  GAMESTATE.map_name_ticks = 0;
  GAMESTATE.debug_tags = GAMESTATE.debug_npc_info = GAMESTATE.debug_textbox_info = 0;
  GAMESTATE.debug_scripts = GAMESTATE.debug_disable_battles = GAMESTATE.debug_camera_pan = 0;
  reset_debugger_state();
  GAMESTATE.walk_through_walls = 0;
  LOAD_SPECIAL_TAG_CACHES();
  RESET_VEHICLE();
  GAMESTATE.game_running = -1;
  if (GET_GEN_BOOL("/mouse/show_cursor", false)) SHOWMOUSECURSOR();

  // -1 starts a new game, -2 quits, and 0 or more is the save slot to load. It stays -1 when the
  // picker is not shown, as after a reset, so those cases start a new game.
  int32_t slot = -1;
  if (!want.resetgame) {
    QUEUE_FADE_IN(0, 0);
    if (!PREFBIT(11)) {
      if (!TITLESCREEN()) return false;
      if (!PREFBIT(12)) slot = PICKLOAD(true, false);
    } else if (!PREFBIT(12)) {
      // The title screen, which would have started this song and drawn the page, was skipped, so
      // the picker needs both done here.
      if (gamedata_game.gen[genTitleMusic] > 0) WRAPPEDSONG(gamedata_game.gen[genTitleMusic] - 1);
      CLEARPAGE(vpage, -1);
      slot = PICKLOAD(true, false);
    }
  }
  // Must be zero before the first tick, since MAIN_LOOP_TICK ends play while it is set.
  want.resetgame = 0;
  if (!PREFBIT(40)) QUEUE_MUSIC_CHANGE(-1);

  if (slot == -2) {
    fade_out_to_ui(46);
    return false;
  }
  if (slot >= 0) {
    fade_out_to_ui(44);
    DOLOADGAME(slot, "");
  } else {
    fade_out_to_ui(43);
    CLEARPAGE(vpage, -1);
    CLEARPAGE(ui_run.dpage, -1);
    ADDHERO(gamedata_game.gen[genStartHero], 0, -1, true, false);
    // Only a request: INTERPRET_SCRIPTS opens the box in the first tick that runs it, and 0 means
    // no box.
    want.box = gamedata_game.gen[207];
    if (gamedata_game.gen[genNewGameScript] > 0) {
      // The argument count given here and the arguments added right after it come from the same
      // list, so script_args may be cleared only once both are done.
      TRIGGER_SCRIPT(gamedata_game.gen[genNewGameScript], static_cast<int32_t>(want.script_args.size()), true, "newgame", "",
                     script_play.script_queue, 0);
      for (size_t i = 0; i < want.script_args.size(); i++)
        TRIGGER_SCRIPT_ARG(static_cast<int32_t>(i), want.script_args[i], "custom arg");
    }
    want.script_args.clear();
    PREPARE_MAP(false, false);
  }
  // The screen is still faded out to a plain colour. The fade-in runs at the end of the first
  // tick, after the map has been drawn and its page shown.
  QUEUE_FADE_IN(0, 0);
  EVALHEROTAGS();
  UPDATE_HEROES(true);
  SETKEYS(false);
  return true;
}

// ---- The main loop ------------------------------------------------------------------

void CHECK_FOR_QUEUED_MUSIC_CHANGE() {
  // The delay counts down once a tick and the change happens at 1: a delay of 3 changes the song
  // on the third call. At 0 nothing is queued, and a negative song means silence.
  if (GAMESTATE.music_change_delay == 1) {
    if (GAMESTATE.music_change_song < 0) STOPSONG();
    else WRAPPEDSONG(GAMESTATE.music_change_song);
  }
  GAMESTATE.music_change_delay = std::max(0, GAMESTATE.music_change_delay - 1);
}

bool CHECKFORDEATH() { return LIVEHEROCOUNT() == 0; }

// Scripts run first and leave requests, which are then carried out in the fixed order box, door,
// battle, teleport, NPC. Door, battle and NPC are stored plus one so that 0 can mean none: a
// battle request of 8 fights formation 7. The text box number is used as it is.
void INTERPRET_SCRIPTS() {
  GameRequests& want = GAMESTATE.want;
  RUN_SCRIPTS();
  GAMESTATE.script_log.tick += 1;
  if (want.box > 0) LOADSAY(want.box);
  want.box = 0;
  if (want.usedoor > 0) USEDOOR(want.usedoor - 1, want.door_fade);
  want.usedoor = 0;
  if (want.battle > 0) {
    state_game.death_pending = false;
    GAMESTATE.won_last_battle = BATTLE(want.battle - 1) ? -1 : 0;
    // Cleared before the map is entered again, so that a battle asked for while that happens is
    // kept for the next tick.
    want.battle = 0;
    PREPARE_MAP(true, false);
    // The countdown starts afresh here and after a teleport, so what was left of the old one
    // doesn't bring on a random battle right after the change.
    GAMESTATE.random_battle_countdown = RANGE(100, 60);
    QUEUE_FADE_IN(2, 0);
    SETKEYS(false);
  }
  if (want.teleport) {
    want.teleport = 0;
    PREPARE_MAP(false, false);
    GAMESTATE.random_battle_countdown = RANGE(100, 60);
  }
  if (want.usenpc > 0) USENPC(kUseByScript, want.usenpc - 1);
  want.usenpc = 0;
}

// Laid out (and measured) only when the text, the page width or the fonts
// change; a drawing walks only the lines that show.
void draw_value_display(int32_t page) {
  const std::string& text = GAMESTATE.shown_string;
  const int32_t wide = page_width(page);
  const int32_t colour = gamedata_run.uilook[uiText];
  Frame* fr = VPAGE_FRAME(page);
  Font* font = GET_FONT(0);
  if (fr && font) {
    ValueDisplayLayout& kept = shell_game.value_display;
    // A new text throws the whole layout away. A change of width, font or colour is found by
    // TEXT_LAYOUT_HOLDS below, which then has the same text laid out again.
    if (kept.text != text) {
      kept = ValueDisplayLayout{};
      kept.text = text;
    }
    if (!TEXT_LAYOUT_HOLDS(kept.layout, wide, font, true, true, colour, 0, 0)) {
      TEXT_LAYOUT_MAKE(kept.layout, text, wide, font, true, true, colour, 0, 0);
      kept.height = TEXTSIZE(text, wide).y;  // measured without markup, though drawn with it
    }
    TextRenderState state;
    state.font = font;
    state.fg_col = colour;
    // Drawn from the kept layout, the work ends here; otherwise the text is wrapped from scratch
    // below. Both ways put its last line at the foot of the page: 20 high on a page of 200 starts
    // at y 180.
    if (RENDER_TEXT_LAYOUT(fr, state, kept.layout, 0, page_height(page) - kept.height)) return;
  }
  const int32_t h = TEXTSIZE(text, wide).y;
  WRAPPRINT(text, 0, page_height(page) - h, colour, page, wide);
}

// Draws the whole picture on ui_run.dpage, which is not in view yet. Later parts cover earlier
// ones, so the menus lie over the map and the debug displays over both. The text box is updated
// before the slice tree is drawn, so that its changes show in the same tick.
void DISPLAYALL() {
  PREPARE_MAP_DRAW();
  UPDATE_BACKDROP_SLICE();
  if (TEXTBOX_SHOWING()) UPDATE_TEXTBOX();
  CLEARPAGE(ui_run.dpage, -1);
  if (state_game.SliceTable.Root) DRAWSLICE(state_game.SliceTable.Root, ui_run.dpage);
  AFTER_MAP_DRAW(ui_run.dpage);
  DRAW_GAME_MENUS(ui_run.dpage);
  if (!GAMESTATE.shown_string.empty()) draw_value_display(ui_run.dpage);
  SHOWPLOTSTRINGS(ui_run.dpage);
  if (GAMESTATE.map_name_ticks >= 1) {
    // Counted in drawn ticks, and drawing goes on during a pause, so the name runs out then too.
    GAMESTATE.map_name_ticks -= 1;
    const std::string& name = GAMESTATE.map_name_display;
    const XYPair size = TEXTSIZE(name, page_width(ui_run.dpage));
    WRAPPRINT(name, (page_width(ui_run.dpage) - size.x) / 2, page_height(ui_run.dpage) - 10 - size.y,
              gamedata_run.uilook[uiText], ui_run.dpage, page_width(ui_run.dpage));
  }
  DRAW_DEBUG_DISPLAYS(ui_run.dpage);
  if (GAMESTATE.debug_tags != 0) TAGDISPLAY(ui_run.dpage);
  if (GAMESTATE.debug_scripts != 0) SCRIPTWATCHER(GAMESTATE.debug_scripts, true);
}

// Both arguments are references to the page numbers themselves. After the swap the first names the
// page now in view and the second the one to draw next, so a modal screen that copies vpage in the
// next tick gets the picture the player sees.
void SWAP_OR_FADE_PAGE(int32_t& shown, int32_t& drawn) {
  if (GAMESTATE.fade_in_by_page) {
    // This fade stands in for a queued one as well, so both flags are cleared; otherwise
    // CHECK_FOR_QUEUED_FADE_IN would fade in a second time. The key read uses up presses made
    // during the half second.
    FADETOPAGE(shown, drawn, 500);
    SETKEYS(false);
    GAMESTATE.fade_in_by_page = 0;
    GAMESTATE.fade_in_queued = 0;
    SCRIPT_LOG_OUT("\nFading in the screen");
  } else {
    SETVISPAGE(drawn, true);
  }
  std::swap(shown, drawn);
}

// One tick of map mode; false ends the playthrough. The wait set here is completed by
// END_TICK_WAIT, so the work of the tick counts towards its length.
bool MAIN_LOOP_TICK() {
  GameState& gs = GAMESTATE;
  GameRequests& want = gs.want;
  SETWAIT(state_game.tick_length_ms, 0);
  if (state_run.spawned_by_editor) TRY_TO_RELOAD_LUMPS_ONMAP();
  if (!gs.paused) PLAYTIMER();
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  SETKEYS(gs.text_input_enabled != 0);
  if (!PREFBIT(8) || state_run.debug_keys_forced) CHECK_DEBUG_KEYS();

  if (!gs.paused) {
    UPDATE_MENU_ITEMS();
    PLAYER_MENU_KEYS();
    if (MENUS_ALLOW_GAMEPLAY()) TRIGGER_ONKEYPRESS_SCRIPT();
    if (gs.debug_scripts > 1) BREAKPOINT(gs.debug_scripts, 4);
    if (MENUS_ALLOW_GAMEPLAY()) {
      INTERPRET_SCRIPTS();
      DOTIMER(0);
      // With a page fade waiting, the player, heroes and NPCs hold still for this tick;
      // SWAP_OR_FADE_PAGE clears the flag at its end.
      if (!gs.fade_in_by_page) MAP_MODE_CONTROLS();
    } else {
      // A menu that stops gameplay also stops scripts and walkers, but the timers are still
      // called, with 2 in place of 0.
      DOTIMER(2);
    }
  }

  // Carried out here and not among the other requests, because RESETGAME throws away the scripts
  // that may have asked for it. Slot and prefix are copied first since the request is cleared
  // before the reset. A request of 4 loads slot 3.
  if (want.loadgame > 0) {
    DEBUGINFO("  Loadgame requested; resetgame");
    const int32_t slot = want.loadgame - 1;
    const std::string prefix = want.loadgame_prefix;
    if (!PREFBIT(40)) QUEUE_MUSIC_CHANGE(-1);
    // A load with the prefix "quick" goes ahead without fading the screen out and in.
    if (prefix != "quick") {
      fade_out_to_ui(44);
      QUEUE_FADE_IN(1, -1);
    }
    want.loadgame = 0;
    want.loadgame_prefix.clear();
    // The order matters: the reset empties the old playthrough, the defaults fill in a fresh one,
    // and the save is loaded over them.
    RESETGAME();
    INITGAMEDEFAULTS();
    DOLOADGAME(slot, prefix);
  }

  // The party is counted only when something asked for it, and a death already pending stays
  // pending whatever the count says.
  if (state_game.check_for_death) {
    state_game.death_pending = state_game.death_pending || CHECKFORDEATH();
    state_game.check_for_death = false;
  }
  if (state_game.death_pending) {
    CLEANUP_TEXT_BOX();
    // With a game-over script play goes on and the script decides what follows, so the pending
    // death is dropped or it would trigger again each tick. If the palette is not the normal one,
    // a fade-in is queued so that the script can be seen. Without a script the screen fades out
    // and gameover ends play below.
    if (gamedata_game.gen[genGameOverScript] > 0) {
      TRIGGER_SCRIPT(gamedata_game.gen[genGameOverScript], 0, false, "death", "", script_play.script_queue, 0);
      state_game.death_pending = false;
      if (!palette_is_normal) QUEUE_FADE_IN(1, -1);
    } else {
      fade_out_to_ui(45);
      gs.gameover = -1;
    }
  }

  DISPLAYALL();
  // The last tick is drawn but not shown: leaving before the swap keeps the screen faded out after
  // a game over.
  if (gs.gameover || want.resetgame || !want.rungame.empty()) return false;

  SWAP_OR_FADE_PAGE(vpage, ui_run.dpage);
  // During a pause queued songs and fades keep their place and go on when it ends.
  if (!gs.paused) {
    CHECK_FOR_QUEUED_MUSIC_CHANGE();
    CHECK_FOR_QUEUED_FADE_IN();
  }
  return true;
}

void END_TICK_WAIT() { DOWAIT(); }

// Opens the main menu, or runs the script that replaces it, once the leader stands on a tile. A
// queued request outlives the ticks in which the leader is between tiles, but is dropped as soon
// as controls, map or vehicle forbid the menu, so that it doesn't open later by surprise.
void MAIN_MENU_REQUEST() {
  HeroPathing& leader = GAMESTATE.hero_pathing[0];
  // A map record too short to hold this entry counts as 0, which allows the menu.
  const int32_t menu_setting = state_game.gmap.size() > 379 ? state_game.gmap[379] : 0;
  if (NORMAL_CONTROLS_DISABLED() || menu_setting > 0 || VEHICLE_RIDDEN()) {
    leader.queued_menu = 0;
    return;
  }
  UPDATE_HERO_PATHFINDING_MENU_QUEUE();
  if (!(USER_TRIGGERED_MAIN_MENU() || leader.queued_menu) || !WALKER_ON_TILE(0)) return;
  leader.queued_menu = 0;
  // The script takes the menu's place entirely, so ALLOWED_TO_OPEN_MAIN_MENU is not asked for it.
  if (gamedata_game.gen[196] > 0) {
    TRIGGER_SCRIPT(gamedata_game.gen[196], 0, false, "", "", script_play.script_queue, 0);
  } else if (ALLOWED_TO_OPEN_MAIN_MENU()) {
    ADD_MENU(0, false);
    MENUSOUND(gamedata_game.gen[genAcceptSound]);
  }
}

// Turns the player's input into a path, a use or a step. The mouse is read even while the leader
// is between tiles; the use key and the arrows count only on a tile, and use goes before the
// arrows.
void PLAYER_CONTROL() {
  GameState& gs = GAMESTATE;
  if (NORMAL_CONTROLS_DISABLED() || !MENUS_ALLOW_PLAYER()) {
    // A hold goes on only from a click these controls took: a button pressed
    // or kept down while they were off (a text box, a menu, a scene) would
    // otherwise walk the leader to the pointer as soon as they are back.
    gs.mouse_pathing_hold = false;
    return;
  }
  if (GET_GEN_BOOL("/mouse/move_hero", false)) {
    const MouseState& mouse = READMOUSE();
    if (!(mouse.buttons & 1)) gs.mouse_pathing_hold = false;
    if (mouse.clicks & 1) {
      CANCEL_HERO_PATHFINDING(0, false);
      USER_TRIGGER_HERO_PATHFINDING();
      gs.mouse_pathing_time = TIMER();
      // One click sets one goal. Held for more than 0.75 seconds, the button sets the goal anew
      // every tick: pressed at 10.0, nothing changes at 10.5, and after 10.75 the leader follows
      // the pointer.
      gs.mouse_pathing_hold = true;
    } else if (gs.mouse_pathing_hold && (mouse.buttons & 1) && TIMER() - gs.mouse_pathing_time > 0.75) {
      CANCEL_HERO_PATHFINDING(0, false);
      USER_TRIGGER_HERO_PATHFINDING();
    }
  }
  if (!WALKER_ON_TILE(0)) return;
  // Only a use that succeeds ends the turn; with no NPC to use, a held arrow still moves the
  // leader.
  if (KEYVAL(CC_USE) > 1 && !VEHICLE_RIDDEN() &&
      USENPC(kUseByKey, FIND_USEABLE_NPC())) {
    CANCEL_HERO_PATHFINDING(0, false);
    return;
  }
  // The first held arrow wins: up, down, left, right.
  static const struct {
    int32_t key;
    bool vertical;
    // Up and left are positive, the reverse of screen coordinates.
    int32_t go;
    // Clockwise from up: 0 up, 1 right, 2 down, 3 left.
    int32_t dir;
  } kArrows[] = {{CC_UP, true, 20, 0}, {CC_DOWN, true, -20, 2}, {CC_LEFT, false, 20, 3}, {CC_RIGHT, false, -20, 1}};
  for (const auto& arrow : kArrows) {
    // Above 0 takes a held key, so walking goes on from tile to tile. An arrow also ends a path
    // set with the mouse, or the two would steer against each other.
    if (KEYVAL(arrow.key) > 0) {
      SET_LEADER_STEP(arrow.vertical, arrow.go, arrow.dir);
      CANCEL_HERO_PATHFINDING(0, false);
      break;
    }
  }
}

// The menu request comes first, while the leader may still stand on a tile: a step set by
// PLAYER_CONTROL would put it off. Paths are continued after the player's input, so they start
// from what was just chosen or cancelled. Heroes and NPCs move only then, and the slices advance
// last.
void MAP_MODE_CONTROLS() {
  MAIN_MENU_REQUEST();
  PLAYER_CONTROL();
  for (int32_t rank = 0; rank < 4; ++rank) {
    if (WALKER_ON_TILE(rank)) UPDATE_HERO_PATHFINDING(rank);
  }
  TEXT_BOX_CONTROLS();
  if (VEHICLE_RIDDEN()) UPDATE_VEHICLE_STATE();
  UPDATE_HEROES(false);
  UPDATE_NPCS();
  if (state_game.SliceTable.Root) ADVANCESLICE(state_game.SliceTable.Root);
}

// Without a title screen, ending a game would lead straight into a new one. So the program quits
// if the picker is skipped too, if there is no save to pick, or if quitting was asked for. With a
// title screen the answer is false and play returns there.
bool GAME_OVER_QUITS() {
  return PREFBIT(11) && (PREFBIT(12) || COUNT_USED_SAVE_SLOTS() == 0 || GAMESTATE.want.quit);
}

void PLAY_GAME() {
  for (;;) {
    bool quit = !START_OF_PLAY();
    if (!quit) {
      // Tests and bench_startup tell by this line that a game was played.
      DEBUGINFO("Play begins on map " + std::to_string(GAMESTATE.map.current_map));
      while (MAIN_LOOP_TICK()) END_TICK_WAIT();
      // The requests are read after this, so RESETGAME has to leave them alone. A game to run next
      // leaves the loop, a reset goes round again without title and picker, and the rest is up to
      // GAME_OVER_QUITS.
      RESETGAME();
      RESETSFX();
      if (!GAMESTATE.want.rungame.empty()) {
        quit = true;
      } else if (!GAMESTATE.want.resetgame) {
        quit = GAME_OVER_QUITS();
      }
    }
    if (quit) break;
  }
  log_buffering = true;
  DEBUGINFO("...Quit the game.\r\n");  // a blank line ends the game's part of the log
}

// ---- Reset and exit -------------------------------------------------------------------

void RESET_MAP_STATE(GameMapState& map) {
  map.current_map = gamedata_game.gen[genStartMap];
  // Both ends are valid maps: with a highest map of 4, the numbers 0 to 4 pass and 5 falls back to
  // 0.
  if (map.current_map < 0 || map.current_map > gamedata_game.gen[genHighestMap]) {
    DEBUG("This game is corrupt: it starts on nonexistent map " + std::to_string(map.current_map) +
          "; starting on map 0");
    map.current_map = 0;
  }
  map.last_map = -1;
  map.same_map = 0;
  map.map_name.clear();
}

void RESET_GAME_STATE() {
  GameState& gs = GAMESTATE;
  RESET_MAP_STATE(gs.map);
  gs.won_last_battle = 0;
  gs.music_before_battle = -1;
  gs.random_battle_countdown = RANGE(100, 60);
  gs.mouse_is_keypress = 0;
  DEFAULTMOUSECURSOR();
  gs.vgamepad.last_shown = 0;
  // One entry per number from 0 up: a value of 4 gives five, and a negative one still gives one.
  const size_t shops = static_cast<size_t>(std::max(0, gamedata_game.gen[97])) + 1;
  gs.stock.assign(shops, {});
  gs.stock_origin.assign(shops, {});
  RESET_GAMEPADS();
  REMAP_VIRTUAL_GAMEPAD("virtual_gamepad");
}

void RESETGAME() {
  GameState& gs = GAMESTATE;
  gs.map.current_map = 0;
  gs.text_input_enabled = 0;
  SCRIPT_LOG_RESETGAME();
  gs.shown_string.clear();
  gs.debug_camera_pan = 0;
  gs.paused = 0;
  if (!ISFILE(lumpprefix + ".gen")) FATALERROR("General data is missing from " + source_game);
  else XBLOAD(lumpprefix + ".gen", gamedata_game.gen, "General data is missing from " + source_game);
  // What a new playthrough starts afresh, in the order the end of a game
  // resets it: the scripts' fibres, globals and trigger queue, then state's
  // party, inventory, NPCs, trail, money, tags, menus, camera, ride, text
  // box, plot strings and timers.
  reset_script_play();
  reset_state_play();
  DELETETEMPS();  // the map snapshots of the playthrough
  // Scripts the editor changed that couldn't be reloaded while they ran.
  if (state_run.lump_reloading.scripts.changed != 0) RELOAD_SCRIPTS(true);
  CLEANUP_GAME_SLICES();
  SETUPGAMESLICES();
  // Must follow the reload of gen above, from which it takes the start map and the number of
  // shops.
  RESET_GAME_STATE();
}

// Ends one game for good. It returns only if another can follow, because this one was picked in
// the browser or names a game to run next; otherwise it exits the program.
void RESET_GAME_FINAL_CLEANUP() {
  GameState& gs = GAMESTATE;
  gs.game_running = 0;
  // Saved before anything of the game is released, while its settings are still in memory.
  SAVE_GAME_CONFIG();
  if (gs.want.rungame.empty()) gs.shared_fullscreen_setting = 0;
  forget_fullscreen_toggle();
  CLEANUP_TEXT_BOX();
  RESETINTERPRETER();
  UNLOAD_MAP_DATA();
  STOPSONG();
  CLEANUP_OTHER_TEMP_FILES();
  // Everything of the game goes, from its slices and records to its sprites,
  // sound effects and paths; what the run keeps for the next game stays.
  reset_game_layer_state(ResetScope::game);
  if (!gs.browsed_for_game && gs.want.rungame.empty()) EXITPROGRAM(true, 0);

  DEBUGINFO("Recreating " + tmpdir);
  KILLDIR(tmpdir, true);
  // Made afresh and private, as at start-up: a name someone else took in the
  // meantime is not ours to use.
  if (mkdir(TRIM_TRAILING_SLASHES(tmpdir).c_str(), 0700) != 0) FATALERROR("Can't recreate temp directory " + tmpdir);
  REFRESH_KEEPALIVE_FILE();
  fade_out_to_ui(43);
}

// Never returns. Scripts and music stop first, then whatever holds sprites is released, then the
// display is restored; the log and the files left to close come last, so that the steps before can
// still write to them.
void EXITPROGRAM(bool fadeout, int exitcode) {
  DEBUGINFO("Cleaning up and terminating " + std::to_string(exitcode));
  GAMESTATE.game_running = 0;
  if (fadeout && debug_hooks.display_available()) fade_out_to_ui(46);
  RELEASESTACK();
  RESETINTERPRETER();
  SCRIPT_COMMANDS_SHUTDOWN();
  CLOSEMUSIC();
  // Empty when the exit comes before a temporary folder was chosen.
  if (!tmpdir.empty()) {
    DEBUGINFO("Deleting tmpdir " + tmpdir);
    KILLDIR(tmpdir, true);
  }
  state_game.changed_lumps.clear();
  // The trees (the game's, a battle's left mid-fight) and the map's tilesets
  // hold cached sprites, which must go before the sprite cache does.
  release_current_battle_slices();
  CLEANUP_GAME_SLICES();
  // Modal screens the exit left from inside never ran their own clean-up.
  release_detached_slice_trees();
  RELEASE_PICKER_SPRITES();
  UNLOAD_MAP_DATA();
  if (shell_game.title_backdrop) FRAME_UNLOAD(&shell_game.title_backdrop);
  RESTOREMODE();
  DEBUGINFO("End.");
  if (exitcode == 0) END_DEBUG();
  close_lazily_closed_files();
  // Destroys statics but not the locals of functions still on the stack, which is why the steps
  // above release by hand what an open screen may hold.
  std::exit(exitcode);
}

// Without a loaded game there is no configuration to save. Leaving from the fatal error screen
// gives exit code 1, so a caller can tell it from a normal quit.
void EXIT_GRACEFULLY(bool fadeout) {
  if (!source_game.empty()) SAVE_GAME_CONFIG();
  EXITPROGRAM(fadeout, fatal_error_screen_showing() ? 1 : 0);
}

// Goes round again only when RESET_GAME_FINAL_CLEANUP returns, so the sole way out is through
// EXITPROGRAM.
[[noreturn]] void RUN_GAMES(const std::vector<std::string>& args) {
  for (;;) {
    SELECT_AND_LOAD_GAME(args);
    PLAY_GAME();
    RESET_GAME_FINAL_CLEANUP();
  }
}

// Lower layers reach the shell through these pointers instead of calling it by name, so they have
// to be set before any of those layers needs one.
void INSTALL_GAME_SHELL_HOOKS() {
  debug_hooks.EXITPROGRAM = [](bool fadeout, int exitcode) { EXITPROGRAM(fadeout, exitcode); };
  debug_hooks.unattended = [] { return state_run.autotest_mode; };
  input_hooks.EXIT_GRACEFULLY = [](bool fadeout) { EXIT_GRACEFULLY(fadeout); };
  set_option_handler(optchainGame, &GAME_SETOPTION);
  set_option_handler(optchainCommon, &COMMON_SETOPTION);
  gamedata_run.fade_game_link.game_running = [] { return GAMESTATE.game_running != 0; };
  gamedata_run.fade_game_link.current_master_palette = [] { return GAMESTATE.current_master_palette; };
  battle_hooks.QUEUE_FADE_IN = &QUEUE_FADE_IN;
  battle_hooks.CHECK_FOR_QUEUED_FADE_IN = &CHECK_FOR_QUEUED_FADE_IN;
}
