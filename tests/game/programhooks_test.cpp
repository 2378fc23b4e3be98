/*
 * Checks, in child processes, that one call of INSTALL_PROGRAM_HOOKS connects the lower layers'
 * hook tables and the script commands to the rest of the program. The first check probes chosen
 * links and gives each failure its own exit code. The two censuses work by difference: they copy
 * the tables, install, then report the entries that still equal their copies, so the copy has to
 * come before the install. HookCensus also holds the result against a list of permitted
 * exceptions, in both directions. The children end through std::_Exit, and the parent sees only
 * the exit status, with the details on stderr.
 */
#include "game/programhooks.h"

#include "audio/audiofile.h"
#include "audio/music.h"
#include "backends/backends.h"
#include "backends/gfx_sdl2.h"
#include "backends/music_sdl.h"
#include "battle/battlehooks.h"
#include "commands/commands.h"
#include "game/lumpreload.h"
#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/heroes.h"
#include "gamedata/sanity.h"
#include "gamedata/tagnames.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/palette16.h"
#include "image/overlays.h"
#include "image/screenshot.h"
#include "input/input.h"
#include "input/macros.h"
#include "os/cmdline.h"
#include "os/debug.h"
#include "os/os_posix.h"
#include "os/process.h"
#include "script/embedtext.h"
#include "script/scriptcommands.h"
#include "sprites/spritetypes.h"
#include "state/controls.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/mapstate.h"
#include "state/playtimer.h"
#include "state/rename.h"
#include "state/tags.h"
#include "state/tempfiles.h"
#include "state/virtualgamepad.h"
#include "text/markup.h"
#include "text/text.h"
#include "ui/gamemenus.h"
#include "ui/inputmenus.h"
#include "ui/planks.h"
#include "ui/prompts.h"
#include "util/report.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

// Each check exits the child with its own code, so a failure names the link.
void check_wiring() {
  INSTALL_PROGRAM_HOOKS();
  // Comparing with the default table shows only that some other function was installed. The checks
  // against a named function, such as MACRO_MENU, are stricter and fail for any other replacement.
  if (debug_hooks.EXITPROGRAM == default_debug_hooks.EXITPROGRAM) std::_Exit(2);  // the shell's exit
  // A marker value: the hook can return 77 only by reading gamedata_run.uilook when it is called,
  // so this tests where the installed function looks and not merely that the pointer changed.
  gamedata_run.uilook[13] = 77;
  if (drawing_hooks.uilook(13) != 77) std::_Exit(3);  // the game's UI colours
  if (macro_hooks.MACRO_MENU != &MACRO_MENU) std::_Exit(4);  // the macro menu
  if (pacing_hooks.SECONDS2STR != &SECONDS2STR) std::_Exit(6);
  if (sanity_hooks.POP_WARNING == default_sanity_hooks.POP_WARNING) std::_Exit(7);  // the dialogs
  // Set after the wiring, so the link has to read the current GAMESTATE; a value captured during
  // installation would not show this change.
  GAMESTATE.game_running = 1;
  if (!gamedata_run.fade_game_link.game_running()) std::_Exit(8);  // the shell's state
  // Live preview's general pass from every input update and battle tick.
  if (input_hooks.GLOBAL_SETKEYS_HOOK != &GLOBAL_SETKEYS_HOOK) std::_Exit(10);
  if (battle_hooks.TRY_RELOAD_LUMPS_ANYWHERE != &TRY_RELOAD_LUMPS_ANYWHERE) std::_Exit(11);
  // Installing twice must do no harm: the macro menu pointer has to stay the same, and the 77
  // stored above has to survive, so a repeated install may not reset the UI colours either.
  INSTALL_PROGRAM_HOOKS();  // again: the same wiring
  if (macro_hooks.MACRO_MENU != &MACRO_MENU || drawing_hooks.uilook(13) != 77) std::_Exit(9);
  // Reached only when no check has exited earlier. std::_Exit skips static destructors and atexit
  // handlers, so a shutdown step running on half-initialised layers cannot change the status the
  // parent reads.
  std::_Exit(0);
}

// In a child process: the wiring fills tables of every layer, which this
// test program's other tests expect at their defaults.
TEST(ProgramHooksDeathTest, OneProcedureWiresEveryLayer) {
  // check_wiring never returns, as EXPECT_EXIT requires of its statement. A crash or any other
  // code fails the test, and the empty pattern accepts whatever was written to stderr.
  EXPECT_EXIT(check_wiring(), testing::ExitedWithCode(0), "");
}

// Every up-call entry of every hook table, after the program's wiring, differs
// from its default, except these; each says why it may stay.
struct Allowed {
  // Compared as a whole string with the name judge() receives, so the part before the dot must be
  // the name passed to HookCensus::add, and the part after it the member's spelling.
  const char* entry;   // "table.entry"
  // For the reader only; no check uses it.
  const char* reason;
};
// This list is enforced both ways. An entry named here that the wiring does install is reported,
// and so is a name that no table in the census has. When a hook gains an installer in
// INSTALL_PROGRAM_HOOKS, or is renamed, its line here has to go or change too.
const Allowed kLeftAtDefault[] = {
    {"backends_hooks.SWITCH_GFX", "test seam: the default is the engine's own backend switch"},
    {"gfx_sdl2_hooks.CreateWindow", "test seam: the default is SDL's own function"},
    {"gfx_sdl2_hooks.CreateRenderer", "test seam: the default is SDL's own function"},
    {"gfx_sdl2_hooks.SetWindowFullscreen", "test seam: the default is SDL's own function"},
    {"gfx_sdl2_hooks.GetRelativeMouseState", "test seam: the default is SDL's own function"},
    {"gfx_sdl2_hooks.server_window_size", "test seam: the default asks the display server"},
    {"gfx_sdl2_hooks.place_server_window", "test seam: the default asks the display server"},
    {"music_sdl_hooks.open_mixer_library", "test seam: the default opens the SDL2_mixer library in use"},
    {"sanity_hooks.show_future_warning", "test seam: the default is the warning screen itself"},
    {"modex_hooks.SCREEN_SIZE_UPDATE", "the default is SCREEN_SIZE_UPDATE itself"},
    {"modex_hooks.restore_window_title", "the default re-sends remembered_title, the whole job"},
    {"pacing_hooks.sleep_ms", "test seam: the default sleeps"},
    {"debug_hooks.SEND_BUG_REPORT", "the default is the crash handler's report"},
    {"embed_slot_hooks.SAVESLOT_QUICK_ROOT_NODE", "installed by INIT_SAVE_SYSTEM as each game starts"},
    {"embed_slot_hooks.SAVESLOT_FINDHERO", "installed by INIT_SAVE_SYSTEM as each game starts"},
    {"embed_slot_hooks.SAVESLOT_HERO_NAME_BY_SLOT", "installed by INIT_SAVE_SYSTEM as each game starts"},
    {"embed_slot_hooks.SAVESLOT_RANK_TO_PARTY_SLOT", "installed by INIT_SAVE_SYSTEM as each game starts"},
    {"embed_slot_hooks.SAVESLOT_GLOBAL", "installed by INIT_SAVE_SYSTEM as each game starts"},
    {"embed_slot_hooks.SAVESLOT_PLOTSTR", "installed by INIT_SAVE_SYSTEM as each game starts"},
    {"rename_hooks.running_on_console", "test seam: the default asks the graphics layer"},
    {"rename_hooks.running_on_mobile", "test seam: the default asks the graphics layer"},
    {"vgamepad_hooks.running_on_mobile", "test seam: the default asks the graphics layer"},
    {"modex_hooks.UPDATESCREENSLICE", "installed with the slice types as slices start (init_slices)"},
    {"debug_hooks.display_available", "installed by SETMODEX while a screen mode is set"},
    {"debug_hooks.in_backend_call", "installed by SETMODEX while a screen mode is set"},
    {"os_hooks.screen_size", "filled by the SDL backend as it loads"},
    {"os_hooks.usable_area", "filled by the SDL backend as it loads"},
    {"os_hooks.get_clipboard", "filled by the SDL backend as it loads"},
    {"os_hooks.set_clipboard", "filled by the SDL backend as it loads"},
    {"report_hooks.DEBUGC_INTERNAL", "installed with the debug log by LOWLEVEL_INIT; the default writes to stderr"},
    {"report_hooks.SHOWERROR_INTERNAL", "installed with the debug log by LOWLEVEL_INIT; the default writes to stderr"},
};

// One member of a hook table, reduced to its name and byte position so that tables of different
// types can share the same checking code.
struct Entry {
  const char* name;
  size_t offset;
};
// A macro because it needs the member both as text and as an identifier: E(TagHooks, VISNPC)
// becomes {"VISNPC", offsetof(TagHooks, VISNPC)}. A misspelt or removed member therefore stops the
// build.
#define E(Table, entry) Entry{#entry, offsetof(Table, entry)}

using AnyFn = void (*)();

// Copies each table as it stands (the defaults, in a fresh process) and later
// names every entry still equal to its copy.
class HookCensus {
 public:
  // Call this before the wiring, since the table's state at this moment becomes its default. The
  // table is held by reference and read again in run(), so it must outlive the census; the name is
  // kept as a pointer, for which a string literal serves.
  template <class Table>
  void add(const char* name, Table& live, std::initializer_list<Entry> entries) {
    // The code below treats a table as a row of pointer-sized slots, so a size that is not a whole
    // number of them is refused at compile time.
    static_assert(sizeof(Table) % sizeof(AnyFn) == 0, "a hook table holds function pointers only");
    // The capture "saved = live" takes the copy now, while &live keeps track of the real table.
    // The entries go into a vector because the array behind an initializer_list is gone once the
    // call to add() has ended. Storing a closure hides the Table type, so one list can hold the
    // checks for all tables.
    checks_.push_back([name, &live, saved = live, list = std::vector<Entry>(entries)](HookCensus& c) {
      std::set<size_t> listed;
      for (const Entry& e : list) {
        listed.insert(e.offset);
        // The members have different function types, so the raw bytes of one pointer are compared
        // at the entry's offset, which needs no cast to each signature.
        const bool at_default = std::memcmp(reinterpret_cast<const char*>(&live) + e.offset,
                                            reinterpret_cast<const char*>(&saved) + e.offset, sizeof(AnyFn)) == 0;
        c.judge(std::string(name) + "." + e.name, at_default);
      }
      // Keeps the hand-written lists complete. With 8-byte pointers, a table of three entries has
      // offsets 0, 8 and 16; if only the first two are listed, byte 16 is reported. A hook added
      // to a table therefore fails the test until it is listed in census_of_hooks().
      for (size_t off = 0; off < sizeof(Table); off += sizeof(AnyFn))
        if (!listed.count(off)) c.problems_.push_back(std::string(name) + ": the entry at byte " + std::to_string(off) + " is not listed in this test");
    });
  }

  // Call once, after the wiring: problems are appended to the member list, so a second run would
  // report them again.
  std::vector<std::string> run() {
    for (auto& check : checks_) check(*this);
    // This has to follow the table checks, which fill seen_. It catches exceptions left behind
    // after a hook was renamed or removed, which would otherwise go unnoticed.
    for (const Allowed& a : kLeftAtDefault)
      if (!seen_.count(a.entry)) problems_.push_back(std::string(a.entry) + ": allowed at its default but no table has it");
    return problems_;
  }

 private:
  // Sorts an entry into one of four cases. Changed and not excepted, or unchanged and excepted, is
  // fine; the other two are problems. For example, "os_hooks.get_clipboard" must still be at its
  // default, while "tag_hooks.VISNPC" must not be.
  void judge(const std::string& entry, bool at_default) {
    seen_.insert(entry);
    bool allowed = false;
    for (const Allowed& a : kLeftAtDefault) allowed |= entry == a.entry;
    if (at_default && !allowed) problems_.push_back(entry + ": left at its default");
    if (!at_default && allowed) problems_.push_back(entry + ": installed, yet allowed at its default");
  }

  // One closure for each add(), run in the order added. The census is passed in as an argument
  // instead of being captured.
  std::vector<std::function<void(HookCensus&)>> checks_;
  std::vector<std::string> problems_;
  // Full names of the entries judged so far, whatever the verdict, for the check of the exception
  // list in run().
  std::set<std::string> seen_;
};

// Runs in a child and never returns. A new hook table needs its own add() line here, before the
// install; nothing detects a table that is left out altogether.
void census_of_hooks() {
  HookCensus census;
  census.add("music_hooks", music_hooks, {E(MusicHooks, set_music_backend_info)});
  census.add("backends_hooks", backends_hooks, {E(BackendsHooks, MULTICHOICE), E(BackendsHooks, SWITCH_GFX)});
  census.add("gfx_sdl2_hooks", gfx_sdl2_hooks,
             {E(GfxSdl2Hooks, running_as_slave), E(GfxSdl2Hooks, CreateWindow), E(GfxSdl2Hooks, CreateRenderer),
              E(GfxSdl2Hooks, SetWindowFullscreen), E(GfxSdl2Hooks, GetRelativeMouseState),
              E(GfxSdl2Hooks, server_window_size), E(GfxSdl2Hooks, place_server_window)});
  census.add("music_sdl_hooks", music_sdl_hooks,
             {E(MusicSdlHooks, gfx_backend_name), E(MusicSdlHooks, open_mixer_library),
              E(MusicSdlHooks, run_settings_menu)});
  census.add("battle_hooks", battle_hooks,
             {E(BattleHooks, QUEUE_FADE_IN), E(BattleHooks, CHECK_FOR_QUEUED_FADE_IN),
              E(BattleHooks, TRY_RELOAD_LUMPS_ANYWHERE)});
  census.add("command_hooks", command_hooks,
             {E(CommandHooks, APPLY_GAME_WINDOW_SETTINGS), E(CommandHooks, SET_SPEEDCONTROL),
              E(CommandHooks, DEBUG_MENU)});
  census.add("box_border_hooks", box_border_hooks, {E(BoxBorderHooks, load_border_sprite)});
  // This table is a member of gamedata_run rather than a global of its own; only that member is
  // copied and compared.
  census.add("fade_game_link", gamedata_run.fade_game_link,
             {E(FadeGameLink, game_running), E(FadeGameLink, current_master_palette)});
  census.add("sanity_hooks", sanity_hooks, {E(SanityHooks, show_future_warning), E(SanityHooks, POP_WARNING)});
  census.add("vpage_hooks", vpage_hooks, {E(VpageHooks, background_colour), E(VpageHooks, SHOW_OVERLAY_MESSAGE)});
  census.add("modex_hooks", modex_hooks,
             {E(ModexHooks, SPRITE_CACHE_INIT), E(ModexHooks, SPRITE_CACHE_QUIT), E(ModexHooks, unload_fonts),
              E(ModexHooks, STOP_RECORDING_INPUT), E(ModexHooks, STOP_RECORDING_VIDEO), E(ModexHooks, video_recording),
              E(ModexHooks, RECORD_FRAME), E(ModexHooks, SNAPSHOT_CHECK), E(ModexHooks, forget_screenshot_settings),
              E(ModexHooks, IMAGE_IMPORT_AS_SURFACE), E(ModexHooks, DRAW_ALLMODEX_RECORDABLE_OVERLAYS),
              E(ModexHooks, DRAW_ALLMODEX_OVERLAYS), E(ModexHooks, SCREEN_SIZE_UPDATE),
              E(ModexHooks, restore_window_title), E(ModexHooks, GETCURSORVISIBILITY), E(ModexHooks, POLLINGTHREAD),
              E(ModexHooks, reset_polled_mouse), E(ModexHooks, input_debugging),
              E(ModexHooks, default_native_text_input), E(ModexHooks, disable_numpad_remapping),
              E(ModexHooks, UPDATESCREENSLICE)});
  census.add("gfx_backend_hooks", gfx_backend_hooks,
             {E(GfxBackendHooks, INIT_PREFERRED_GFX_BACKEND), E(GfxBackendHooks, SWITCH_GFX_BACKEND),
              E(GfxBackendHooks, IO_AMX_KEYBITS), E(GfxBackendHooks, IO_AMX_MOUSEBITS)});
  census.add("drawing_hooks", drawing_hooks, {E(DrawingHooks, uilook)});
  census.add("frame_sprite_hooks", frame_sprite_hooks,
             {E(FrameSpriteHooks, release_global_anim), E(FrameSpriteHooks, delete_spriteset),
              E(FrameSpriteHooks, describe_spriteset), E(FrameSpriteHooks, SPRITE_TO_B_CACHE),
              E(FrameSpriteHooks, SPRITE_REMOVE_CACHE)});
  census.add("pacing_hooks", pacing_hooks,
             {E(PacingHooks, sleep_ms), E(PacingHooks, SECONDS2STR)});
  census.add("palette16_hooks", palette16_hooks,
             {E(Palette16Hooks, GETDEFAULTPAL)});
  census.add("overlay_hooks", overlay_hooks, {E(OverlayHooks, BASIC_TEXTBOX), E(OverlayHooks, GFX_BACKEND_MENU)});
  census.add("screenshot_hooks", screenshot_hooks, {E(ScreenshotHooks, running_game)});
  census.add("input_hooks", input_hooks,
             {E(InputHooks, ALLMODEX_CONTROLS), E(InputHooks, GLOBAL_SETKEYS_HOOK), E(InputHooks, EXIT_GRACEFULLY),
              E(InputHooks, PREFBIT), E(InputHooks, current_font_type)});
  census.add("macro_hooks", macro_hooks,
             {E(MacroHooks, MACRO_MENU), E(MacroHooks, REPLAY_MENU), E(MacroHooks, SHOW_HELP),
              E(MacroHooks, HIDE_OVERLAYS)});
  census.add("cmdline_hooks", cmdline_hooks,
             {E(CmdlineHooks, LOAD_PREFERRED_GFX_BACKEND), E(CmdlineHooks, max_fps), E(CmdlineHooks, gfx_backend_name),
              E(CmdlineHooks, gfx_describe_options)});
  census.add("debug_hooks", debug_hooks,
             {E(DebugHooks, NOTIFICATION), E(DebugHooks, display_available), E(DebugHooks, in_backend_call),
              E(DebugHooks, show_error_screen), E(DebugHooks, GETQUITFLAG), E(DebugHooks, restore_game_palette),
              E(DebugHooks, interpreter_running), E(DebugHooks, INTERPRETER_CONTEXT_NAME), E(DebugHooks, SCRIPTERR),
              E(DebugHooks, SHOULD_DISPLAY_ERROR_TO_USER), E(DebugHooks, SEND_BUG_REPORT), E(DebugHooks, EXITPROGRAM),
              E(DebugHooks, unattended)});
  census.add("os_hooks", os_hooks,
             {E(OsHooks, screen_size), E(OsHooks, usable_area), E(OsHooks, get_clipboard), E(OsHooks, set_clipboard)});
  census.add("process_hooks", process_hooks,
             {E(ProcessHooks, gfx_backend_name), E(ProcessHooks, clear_and_show_page),
              E(ProcessHooks, WAITFORKEYRELEASE), E(ProcessHooks, SETWAIT), E(ProcessHooks, SETKEYS),
              E(ProcessHooks, KEYVAL), E(ProcessHooks, show_wait_box), E(ProcessHooks, DOWAIT)});
  // All of these entries are excepted, yet the table still belongs here: it shows that the wiring
  // leaves them alone, and that each excepted name exists.
  census.add("embed_slot_hooks", embed_slot_hooks,
             {E(EmbedSaveSlotHooks, SAVESLOT_QUICK_ROOT_NODE), E(EmbedSaveSlotHooks, SAVESLOT_FINDHERO),
              E(EmbedSaveSlotHooks, SAVESLOT_HERO_NAME_BY_SLOT), E(EmbedSaveSlotHooks, SAVESLOT_RANK_TO_PARTY_SLOT),
              E(EmbedSaveSlotHooks, SAVESLOT_GLOBAL), E(EmbedSaveSlotHooks, SAVESLOT_PLOTSTR)});
  census.add("sprite_hooks", sprite_hooks, {E(SpriteHooks, gen_word)});
  census.add("control_hooks", control_hooks, {E(ControlHooks, SET_WALKABOUT_FRAME)});
  census.add("game_hooks", game_hooks,
             {E(GameHooks, SETUPMAPSLICES), E(GameHooks, CREATE_HERO_SLICES), E(GameHooks, VISHERO),
              E(GameHooks, TRIGGER_SCRIPT), E(GameHooks, TRIGGER_SCRIPT_ARG), E(GameHooks, PICKLOAD),
              E(GameHooks, PICKSAVE)});
  census.add("mapstate_hooks", mapstate_hooks,
             {E(MapStateHooks, GMAP_UPDATES), E(MapStateHooks, VISNPC),
              E(MapStateHooks, RESET_NPC_GRAPHICS), E(MapStateHooks, new_tilemap_loaded), E(MapStateHooks, LOADMAP),
              E(MapStateHooks, CURRENT_COMMAND_NAME)});
  census.add("rename_hooks", rename_hooks,
             {E(RenameHooks, running_on_console), E(RenameHooks, running_on_mobile),
              E(RenameHooks, TOUCH_VIRTUAL_KEYBOARD)});
  census.add("tag_hooks", tag_hooks, {E(TagHooks, VISNPC)});
  // The same member name also occurs in rename_hooks. The table prefix keeps the two apart, so
  // each needs its own line in kLeftAtDefault.
  census.add("vgamepad_hooks", vgamepad_hooks, {E(VirtualGamepadHooks, running_on_mobile)});
  census.add("markup_hooks", markup_hooks, {E(MarkupHooks, last_palette_number)});
  census.add("text_hooks", text_hooks, {E(TextHooks, use_default_palette)});
  census.add("game_menu_hooks", game_menu_hooks, {E(GameMenuHooks, EMBEDTEXT)});
  census.add("plank_hooks", plank_hooks, {E(PlankHooks, EMBED_TEXT_CODES)});
  census.add("editor_hooks", editor_hooks, {E(EditorHooks, SLICE_EDITOR)});
  census.add("report_hooks", report_hooks, {E(ReportHooks, DEBUGC_INTERNAL), E(ReportHooks, SHOWERROR_INTERNAL)});
  // Must stay between the last add() and run(). Any table added after it would be copied with its
  // hooks already installed, and those would all look as if they were at their defaults.
  INSTALL_PROGRAM_HOOKS();
  const std::vector<std::string> problems = census.run();
  // Everything found is printed before the exit, so one run shows all the problems and not just
  // the first.
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::_Exit(problems.empty() ? 0 : 1);
}

// A fresh process (the threadsafe style runs the test program again), so the
// copies are the tables' own defaults; a failure lists the entries.
TEST(ProgramHooksDeathTest, EveryUpCallIsInstalled) {
  // Set inside the test because GoogleTest restores its flags after each test; the setting does
  // not carry over to the others.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(census_of_hooks(), testing::ExitedWithCode(0), "");
}

// Every command id of a family gets its body from the program's wiring, so
// the family fallback ("have no bodies installed") is never reached in play.
void census_of_script_commands() {
  // A full copy of the command table, taken before the wiring for the same reason as in the hook
  // census: afterwards there would be nothing to compare with.
  const ScriptCommandTable defaults = script_run.script_commands;
  INSTALL_PROGRAM_HOOKS();
  int32_t left = 0;
  for (int32_t id = 0; id < kScriptCommandCount; ++id) {
    // Skips commands whose family name is empty, which are not required to have a body, and those
    // whose body has changed. What remains belongs to a family and still has the body it started
    // with.
    if (!*script_command_family(id) || script_run.script_commands[id].body != defaults[id].body) continue;
    std::fprintf(stderr, "%d %s (%s): no body installed\n", id, COMMANDNAME(id).c_str(), script_command_family(id));
    ++left;
  }
  // The count is reduced to 0 or 1 because a POSIX exit status keeps only eight bits: 256 commands
  // without a body would otherwise come out as 0 and pass.
  std::_Exit(left == 0 ? 0 : 1);
}

TEST(ProgramHooksDeathTest, EveryScriptCommandOfAFamilyGetsItsBody) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(census_of_script_commands(), testing::ExitedWithCode(0), "");
}

}  // namespace
