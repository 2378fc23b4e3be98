/*
 * Takes the program from launch to a game ready to play. GAME_STARTUP sets up folders, the log,
 * configuration, graphics and music; SELECT_AND_LOAD_GAME then resets the screen, finds a game and
 * loads its data, and has to follow it. Its steps talk through shared globals, chiefly
 * source_game, workingdir, archinym and game_is_folder, so their order matters. A chosen game,
 * packed or a folder, ends up as loose lumps in a working folder, and the later reads go there
 * through lumpprefix. A game spawned by the editor skips both the choice and the copy.
 */
#include "game/game.h"

#include "audio/music.h"
#include "backends/backends.h"
#include "formats/lumpfile.h"
#include "game/livepreview.h"
#include "game/shellrecords.h"
#include "game/windowsettings.h"
#include "gamedata/archinym.h"
#include "gamedata/binsize.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/masterpal.h"
#include "gamedata/names.h"
#include "gamedata/npcs.h"
#include "gamedata/sanity.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gamedata/upgrade.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/palette16.h"
#include "input/input.h"
#include "os/buildinfo.h"
#include "os/cmdline.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/scripting.h"
#include "script/scriptlog.h"
#include "script/scriptmisc.h"
#include "sprites/spritecache.h"
#include "sprites/spriteload.h"
#include "state/gameglobals.h"
#include "save/savegame.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/tempfiles.h"
#include "text/font.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "util/util.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace {

std::string current_folder() {
  std::error_code ec;
  // The error_code overload doesn't throw: a current folder that can't be read comes back as an
  // empty string.
  return std::filesystem::current_path(ec).string();
}

std::string date_time_line() {
  const std::tm tm = LOCAL_TIME();
  char text[32];
  std::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &tm);
  return text;
}

int32_t page_width(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  return fr ? fr->w : 320;
}

// Back to the built-in look before a game is chosen.
void reset_screen_for_new_game() {
  // No game palette is current yet. The default one is loaded first because SETPAL and
  // DEFAULTUICOLORS are both handed the array it fills.
  GAMESTATE.current_master_palette = -1;
  LOAD_DEFAULT_MASTER_PALETTE(gamedata_run.gamemasterpal);
  SETPAL(gamedata_run.gamemasterpal);
  DEFAULTUICOLORS(gamedata_run.gamemasterpal, gamedata_run.uilook, gamedata_run.boxlook);
  std::vector<int32_t> font(kFontArrayLength);
  GETDEFAULTFONT(font);
  SETFONT(font);
  CLEARPAGE(vpage, -1);
  SETVISPAGE(vpage, false);
}

void default_gamepads() {
  static const int32_t kGamepad[12] = {0, 0, 0, 0, 28, 1, 1, 1, 73, 81, 71, 79};
  for (int32_t player = 0; player < 4; ++player) REMAP_ANDROID_GAMEPAD(player, kGamepad);
  HIDE_VIRTUAL_GAMEPAD();
  static const int32_t kTouch[6] = {28, 1, 0, 0, 0, 0};
  for (int32_t button = 0; button < 6; ++button) REMAP_TOUCHSCREEN_BUTTON(button, kTouch[button]);
}

void default_window_settings() {
  SETWINDOWTITLE("TARNWICK");
  DEFAULTMOUSECURSOR();
  MOUSERECT(-1, -1, -1, -1);
  DEBUGINFO("Setting default window settings...");
  SET_SAFE_ZONE_MARGIN(DEFAULT_MARGIN());
  // A window mode or zoom given on the command line wins over these defaults. gfx_setwindowed is a
  // function pointer that may be null, hence the last test.
  if (!window_mode_given_on_cmdline && SUPPORTS_FULLSCREEN_WELL() && gfx_setwindowed) gfx_setwindowed(1);
  SET_RESOLUTION(320, 200);
  if (!zoom_given_on_cmdline) SET_SCALE_FACTOR(2, true);
}

// The working folder "playing.tmp" of the run folder, made empty.
void make_fresh_workingdir() {
  // tmpdir already ends in a separator, so the name is appended directly; settings_dir doesn't and
  // needs SLASH.
  workingdir = tmpdir + "playing.tmp";
  if (ISDIR(workingdir)) {
    DEBUG(workingdir + " already exists!");
    KILLDIR(workingdir, true);
  }
  if (MAKEDIR(workingdir) != 0) FATALERROR("Couldn't create " + workingdir);
}

// The game's file name without folder or extension: "/games/foo.rpg" and "/games/foo.rpgdir" both
// give "foo". It names the settings folder and the config prefix, here "game.game_foo.".
std::string short_game_name() { return TRIMEXTENSION(TRIMPATH(source_game)); }

void per_game_settings() {
  const std::string name = short_game_name();
  state_game.game_settings_dir = settings_dir + SLASH + name;
  if (!ISDIR(state_game.game_settings_dir)) MAKEDIR(state_game.game_settings_dir);
  config_file = state_game.game_settings_dir + SLASH + "gameconfig.ini";
  config_prefix = "game.game_" + name + ".";
  // A game entered through rungame keeps the file set by the game before it, so the fullscreen
  // setting stays with the game the player started.
  if (GAMESTATE.fullscreen_config_file.empty() || !GAMESTATE.started_by_rungame)
    GAMESTATE.fullscreen_config_file = config_file;
  FLUSH_GFX_CONFIG_SETTINGS();
}

void restart_log_for_game() {
  std::string folder = TRIMFILENAME(source_game);
  // The log goes beside the game if possible, else beside the program, else into the game's
  // settings folder. That last choice needs per_game_settings to have run.
  if (folder.empty() || !DIRISWRITEABLE(folder)) {
    folder = DIRISWRITEABLE(app_dir) ? app_dir : state_game.game_settings_dir;
  }
  END_DEBUG();
  if (chdir(folder.c_str()) != 0) DEBUG("Couldn't change to " + folder);
  // Taken from the actual current folder rather than from folder, so it still names a real place
  // when chdir failed.
  if (!log_dir_given_on_cmdline) log_dir = ADD_TRAILING_SLASH(current_folder());
  START_NEW_DEBUG("Loading " + source_game);
  log_buffering = false;
  DEBUGINFO("curdir: " + current_folder());
  DEBUGINFO("tmpdir: " + tmpdir);
  DEBUGINFO("settings_dir: " + settings_dir);
}

void loading_screen() {
  RECTANGLE(0, 0, page_width(vpage), 17, gamedata_run.uilook[uiBackground], vpage);
  const std::string text = "Loading...";
  // Centred: on a 320 wide page a text 80 wide starts at x = 120.
  EDGEPRINT(text, (page_width(vpage) - TEXTWIDTH(text, 1)) / 2, 6, gamedata_run.uilook[uiText], vpage);
  SETVISPAGE(vpage, false);
}

// The archinym and gen of the chosen game, before its lumps are in workingdir.
void load_general_data() {
  std::string dest = tmpdir;
  if (state_game.game_is_folder) {
    // The editor's lumps are in its working folder; a folder game's in the folder.
    const std::string lumps = state_run.spawned_by_editor ? workingdir : source_game;
    // The archinym must be known before genfile is put together below; the wildcard copy doesn't
    // need it.
    archinym = READARCHINYM(lumps, source_game);
    COPYLUMP(lumps, "*.gen", dest, true);
  } else {
    COPYLUMP(source_game, "archinym.lmp", dest, true);
    // Set afresh so that the second copy doesn't depend on what the first left in dest.
    dest = tmpdir;
    COPYLUMP(source_game, "*.gen", dest, true);
    // Reads the archinym.lmp just copied out of the packed game, so it can't move above that copy.
    archinym = READARCHINYM(tmpdir, source_game);
  }
  const std::string genfile = tmpdir + archinym + ".gen";
  if (!ISFILE(genfile)) {
    FATALERROR("general game data missing from " + source_game);
    return;
  }
  XBLOAD(genfile, gamedata_game.gen, "general game data missing from " + source_game);
  // The copy in tmpdir served only this early read.
  KILLFILE(genfile);
  if (gamedata_game.gen[genVersion] > kCurrentGenVersion) {
    DEBUG("genVersion = " + std::to_string(gamedata_game.gen[genVersion]));
    FUTURE_RPG_WARNING();
  }
}

void make_working_copy() {
  // The editor's working folder already holds loose lumps and is used in place.
  if (state_run.spawned_by_editor) return;
  if (!state_game.game_is_folder) {
    std::string dest = workingdir;  // UNLUMP appends "/" to its folder
    UNLUMP(source_game, dest, true, false);
    return;
  }
  if (!DIRISWRITEABLE(workingdir)) DEBUGINFO(workingdir + " not writeable");
  // Choosing a folder game pointed workingdir at the game itself. It goes back to the folder from
  // make_fresh_workingdir before copying, so that the game is played from a copy and not from its
  // own files.
  workingdir = tmpdir + "playing.tmp";
  COPYFILES(source_game, workingdir, false, true);
  // From here on the game counts as an unpacked one. load_general_data has to run earlier, since
  // it uses this flag to tell where the lumps are.
  state_game.game_is_folder = false;
}

void load_game_data() {
  // Built only now, because make_working_copy may have changed workingdir. The lump paths below
  // depend on it.
  lumpprefix = workingdir + SLASH + archinym;
  // A new random key keeps entries cached under the previous game's key from matching, and the two
  // closed documents are read anew for this game.
  game_data_cache_key = std::to_string(RANDINT(2147483647));
  CLOSE_GENERAL_RELD();
  CLOSE_HEROES_RELD();

  const std::string name = GETDISPLAYNAME("");
  DEBUGINFO("Name: " + name);
  // A game without a display name shows its file name, extension included: "foo.rpg", or "Testing
  // foo.rpg" under the editor.
  std::string title = name.empty() ? TRIMPATH(source_game) : name;
  if (state_run.spawned_by_editor) title = "Testing " + title;
  SETWINDOWTITLE(title);
  if (state_run.spawned_by_editor) CHECK_GAME_SCRIVET_VERSIONS_MATCH();

  RPG_SANITY_CHECKS();
  shell_game.game_font.assign(kFontArrayLength, 0);
  if (!ISFILE(lumpprefix + ".fnt")) FATALERROR("font missing from " + source_game);
  else XBLOAD(lumpprefix + ".fnt", shell_game.game_font, "font missing from " + source_game);
  if (!state_run.spawned_by_editor) UPGRADE(!GAMESTATE.started_by_rungame);
  // The stored volumes are percentages: 50 becomes 0.5.
  SET_MUSIC_VOLUME(gamedata_game.gen[211] * 0.01f);
  SET_GLOBAL_SFX_VOLUME(gamedata_game.gen[212] * 0.01f);

  // DIMBINSIZE gives the last index, hence the + 1: 19 makes 20 entries. A negative result still
  // leaves one entry.
  state_game.gmap.assign(static_cast<size_t>(std::max(0, DIMBINSIZE(4))) + 1, 0);
  SPRITE_EMPTY_CACHE();
  PALETTE16_RELOAD_CACHE();
  SETFONT(shell_game.game_font);
  LOADGLOBALSTRINGS();
  GETSTATNAMES(gamedata_game.statnames);

  // The global NPC definitions are optional; without the file the pool is left as it is.
  if (ISFILE(GLOBAL_NPCDEF_FILENAME(1))) LOADNPCD(GLOBAL_NPCDEF_FILENAME(1), state_game.npool[1]);
  LOAD_GAME_SCRIPTS();
  if (GAMESTATE.script_log.enabled) START_SCRIPT_TRIGGER_LOG();
  FADEOUT(0, 0, 0, 500);
  APPLY_GAME_WINDOW_SETTINGS();
  // Read after per_game_settings has switched the config file and prefix, so a game can have its
  // own margin.
  SET_SAFE_ZONE_MARGIN(READ_CONFIG_INT("gfx.margin", DEFAULT_MARGIN_FOR_GAME()));
  SETUPGAMESLICES();
  RESET_GAME_STATE();
}

}  // namespace

// ---- Start-up ---------------------------------------------------------------------

void GAME_STARTUP(std::vector<std::string>& args) {
  GAMESTATE.start_time = TIMER();
  state_game.gmap.assign(1, 0);

  // Remembered before anything changes folder; restart_log_for_game later does. The arguments file
  // is looked for here.
  orig_dir = current_folder();
  SET_APP_DIR();
  log_dir = ADD_TRAILING_SLASH(orig_dir);
  log_buffering = true;
  START_NEW_DEBUG("Starting TARNWICK Game");
  // Set again so that buffering stays on whatever START_NEW_DEBUG did with the flag.
  // restart_log_for_game turns it off once the game's own log is open.
  log_buffering = true;
  DEBUGINFO(date_time_line());
  DEBUGINFO(long_version + build_options);
  DEBUGINFO("exepath: " + app_dir + ", exe: " + shell_run.argv0);
  DEBUGINFO("orig_dir: " + orig_dir);
  DEBUGINFO("curdir: " + current_folder());
  READ_BACKEND_INFO();
  DEBUGINFO("Runtime info: " + gfx_backend_info + "  " + music_backend_info + "  " + system_info);

  settings_dir = GET_SETTINGS_DIR();
  documents_dir = GET_DOCUMENTS_DIR();
  tmpdir = GET_TMPDIR();
  REFRESH_KEEPALIVE_FILE();
  SET_GLOBAL_CONFIG_FILE();
  // Settings shared by all games, until per_game_settings narrows the prefix to one game.
  config_prefix = "game.";
  // The configured backend is preferred before SETMODEX starts the graphics.
  const std::string backend = READ_CONFIG_STR("gfx.backend", "");
  if (!backend.empty()) PREFER_GFX_BACKEND(backend);
  state_game.changed_lumps.clear();
  state_game.changed_lumps.reserve(2);

  PROCESSCOMMANDLINE(args, &GAMESCRIVET_SETOPTION, orig_dir + SLASH + "tarnwick_arguments.txt");
  if (state_run.spawned_by_editor) DEBUGINFO("Spawned from Scrivet");

  SETMODEX();
  ui_run.dpage = 1;
  vpage = 0;
  SETUPMUSIC();
  SCRIPT_COMMANDS_STARTUP();
}

// ---- Game selection -------------------------------------------------------------

bool SELECT_RPG_OR_RPGDIR(const std::string& path) {
  // Nothing is changed when the path is neither kind of game, so callers can try one path after
  // another.
  if (IS_RPG(path)) {
    source_game = ABSOLUTE_PATH(path);
    state_game.game_is_folder = false;
  } else if (IS_RPGDIR(path)) {
    source_game = TRIM_TRAILING_SLASHES(ABSOLUTE_PATH(path));
    // Only provisional: make_working_copy moves workingdir to the copy.
    workingdir = source_game;
    state_game.game_is_folder = true;
  } else {
    return false;
  }
  GAMESTATE.game_chosen = -1;
  return true;
}

bool SEEK_RPG_OR_RPGDIR_AND_SELECT_IT(const std::string& folder, const std::string& name) {
  const std::string base = TRIM_TRAILING_SLASHES(folder) + SLASH + name;
  // The packed file wins over the folder: "foo" in "/games/" tries "/games/foo.rpg", then
  // "/games/foo.rpgdir".
  return SELECT_RPG_OR_RPGDIR(base + ".rpg") || SELECT_RPG_OR_RPGDIR(base + ".rpgdir");
}

bool EXE_NAME_SEEKS_GAME(const std::string& exe_name) {
  std::string lower = exe_name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower != "tarnwick" && exe_name != "tarnwick-game";
}

void CHOOSE_GAME(const std::vector<std::string>& args) {
  // The sources are tried in order: a game requested by rungame, the command line, a game named
  // like the program, then the browser. Each later one is skipped once game_chosen is set.
  if (!GAMESTATE.want.rungame.empty()) {
    const std::string path = GAMESTATE.want.rungame;
    if (!SELECT_RPG_OR_RPGDIR(path)) FATALERROR(path + " disappeared!");
    GAMESTATE.started_by_rungame = -1;
    GAMESTATE.want.rungame.clear();
  }
  if (!GAMESTATE.game_chosen && !shell_run.args_scanned) {
    // The arguments are looked at once per run; a later choice must not pick the same game again.
    shell_run.args_scanned = true;
    for (const std::string& arg : args) {
      // The first argument that names a game ends the scan, and those after it are not looked at.
      if (SELECT_RPG_OR_RPGDIR(arg)) break;
      if (ISDIR(arg)) {
        // A plain folder isn't a game but becomes the browser's starting point; of several, the
        // last one counts.
        shell_run.browse_start = ABSOLUTE_PATH(arg);
      } else {
        const std::string msg = "Unrecognised commandline argument " + arg + " ignored";
        std::fprintf(stderr, "%s\n", msg.c_str());
        // A mistyped game path gets a second line saying that nothing is
        // there (an option begins with "-"); both are shown together.
        if (!arg.empty() && arg[0] != '-' && IS_NOT_FILE(arg)) {
          const std::string missing = "There is no file or folder named " + arg;
          std::fprintf(stderr, "%s\n", missing.c_str());
          DEBUG(msg);
          DEBUG(missing);
          debug_hooks.NOTIFICATION(msg + "\n" + missing + "\nPress any key...", 0);
        } else {
          VISIBLE_DEBUG(msg);
        }
        // Matters only if the browser is then cancelled: the program ends with status 1 instead of
        // a normal exit.
        shell_run.bad_game_argument = true;
      }
    }
  }
  if (!GAMESTATE.game_chosen) {
    const std::string exe =
        TRIMEXTENSION(TRIMPATH(shell_run.argv0.empty() ? std::string("tarnwick") : shell_run.argv0));
    if (EXE_NAME_SEEKS_GAME(exe)) SEEK_RPG_OR_RPGDIR_AND_SELECT_IT(app_dir, exe);
  }
  if (!GAMESTATE.game_chosen) {
    GAMESTATE.browsed_for_game = -1;
    SHOW_VIRTUAL_GAMEPAD();
    const std::string answer = game_browse_seam(3, shell_run.browse_start, "", "game_browse_rpg", true);
    HIDE_VIRTUAL_GAMEPAD();
    if (answer.empty()) {
      // A game named on the command line that isn't there is a failed run, not a cancel.
      if (shell_run.bad_game_argument) {
        DEBUG("No game to play: the game named on the command line was not found");
        EXITPROGRAM(false, 1);
      }
      EXIT_GRACEFULLY(false);
    }
    if (ISDIR(answer)) {
      state_game.game_is_folder = true;
      workingdir = TRIM_TRAILING_SLASHES(answer);
      source_game = TRIM_TRAILING_SLASHES(ABSOLUTE_PATH(answer));
    } else {
      // A packed game leaves workingdir at the fresh folder it will be unpacked into.
      source_game = ABSOLUTE_PATH(answer);
    }
    GAMESTATE.game_chosen = -1;
  }
  shell_run.bad_game_argument = false;  // only the first choice answers for the command line
}

void SELECT_AND_LOAD_GAME(const std::vector<std::string>& args) {
  reset_screen_for_new_game();
  default_gamepads();
  // With a rungame request pending the window stays as the previous game left it. The test must
  // come before CHOOSE_GAME, which clears the request.
  if (GAMESTATE.want.rungame.empty()) default_window_settings();
  GAMESTATE.game_chosen = 0;
  GAMESTATE.started_by_rungame = 0;
  state_game.game_is_folder = false;
  shell_run.browse_start.clear();  // a start folder given on the command line serves only the first choice

  if (state_run.spawned_by_editor) {
    HANDSHAKE_WITH_MASTER();
    // Makes CHOOSE_GAME pass over the command line, the program's name and the browser.
    GAMESTATE.game_chosen = -1;
    state_game.game_is_folder = true;
  } else {
    // Has to come before CHOOSE_GAME, which may point workingdir at a folder game; emptying it
    // afterwards would hit the wrong folder.
    make_fresh_workingdir();
  }
  CHOOSE_GAME(args);
  per_game_settings();
  restart_log_for_game();
  INIT_SAVE_SYSTEM();
  // log_dir may have just been moved by restart_log_for_game, so the script log lands beside the
  // main log.
  GAMESTATE.script_log.filename = log_dir + "script_log.txt";
  loading_screen();
  load_general_data();
  make_working_copy();
  load_game_data();
}

// To be called before GAME_STARTUP, which logs the path. CHOOSE_GAME takes the program's name from
// it and falls back to "tarnwick" when it is empty.
void set_program_path(const std::string& path) { shell_run.argv0 = path; }
