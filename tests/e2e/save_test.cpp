// Saving and loading end to end on the demo game, its meadow allowing saves:
// a new game, a walk, Esc, Save and slot 1 by recorded keys, then Quit and
// Esc; a second run loads slot 1 from the picker after the title and shows
// the meadow as it was left. The slot's tree is compared with a text golden,
// the picker's page (in process, on the fake backend) with an image golden.
// A text box's save action saves too. A hang-up while saving and a window
// close in the load picker end the run cleanly, and only a save makes the
// save folder.
//
// TW_UPDATE_GOLDEN=1 writes this run's pages and tree as the new goldens.
#include "e2e/e2eutil.h"

#include "formats/reload.h"
#include "game/game.h"
#include "game/savepicker.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/textbox.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/debug.h"
#include "script/fadequeue.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "support/demogame.h"
#include "support/fakebackend.h"
#include "support/gamedatalumps.h"
#include "support/golden.h"
#include "support/mapbuilder.h"
#include "support/scriptasm.h"
#include "support/shellgames.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::blank_ticks;
using e2e::lines_with;
using e2e::tap;

// ---- Recordings

void hold(std::vector<TwkkeysTick>& ticks, uint8_t scancode, int32_t from, int32_t to) {
  ticks[from].keys.push_back({scancode, 7});
  for (int32_t t = from + 1; t <= to; ++t) ticks[t].keys.push_back({scancode, 1});
  ticks[to + 1].keys.push_back({scancode, 0});
}

// Enter on the title page at tick 10.
void title_enter(std::vector<TwkkeysTick>& ticks) {
  tap(ticks, 10, SC_ENTER);
  ticks[10].keys.push_back({SC_ANY_ENTER, 7});
  ticks[11].keys.push_back({SC_ANY_ENTER, 0});
}

// The first run: a new game, the opening box dismissed, four tiles right
// (the walk ends on frame 0), Esc, two Downs to Save, Enter; in the picker
// Down from CANCEL to slot 1 and Enter; then Down to Quit, Enter, Wren walks
// to "Yes", Space, and Esc on the title page ends the program.
constexpr int32_t kMenuOpens = 72;
std::vector<TwkkeysTick> save_run_ticks() {
  std::vector<TwkkeysTick> ticks = blank_ticks(150);
  title_enter(ticks);
  tap(ticks, 40, SC_SPACE);
  hold(ticks, SC_RIGHT, 45, 64);
  tap(ticks, kMenuOpens, SC_ESC);
  tap(ticks, kMenuOpens + 6, SC_DOWN);
  tap(ticks, kMenuOpens + 9, SC_DOWN);
  tap(ticks, kMenuOpens + 12, SC_ENTER);  // Save: the picker
  tap(ticks, kMenuOpens + 18, SC_DOWN);   // from CANCEL to slot 1
  tap(ticks, kMenuOpens + 21, SC_ENTER);
  tap(ticks, kMenuOpens + 28, SC_DOWN);   // the menu again: Quit
  tap(ticks, kMenuOpens + 31, SC_ENTER);
  hold(ticks, SC_LEFT, kMenuOpens + 37, kMenuOpens + 44);
  tap(ticks, kMenuOpens + 49, SC_SPACE);
  tap(ticks, kMenuOpens + 63, SC_ESC);
  return ticks;
}

// The second run: Enter on the title, Enter on slot 1 in the picker, a few
// ticks of play; the end of the recording closes the window.
constexpr int32_t kPickerEnter = 16;
std::vector<TwkkeysTick> load_run_ticks() {
  std::vector<TwkkeysTick> ticks = blank_ticks(40);
  title_enter(ticks);
  tap(ticks, kPickerEnter, SC_ENTER);
  return ticks;
}

// ---- The games

// The demo game whose meadow allows saving (map setting 3).
GameBuilder saving_demo_game() {
  GameBuilder game = demo_game();
  std::string settings = game.lump_bytes(std::string(kDemoArchinym) + ".map");
  settings[6] = 1;
  settings[7] = 0;
  game.add_lump(std::string(kDemoArchinym) + ".map", settings);
  return game;
}

// The saving demo game whose opening box saves into the slot when it closes.
GameBuilder opening_box_saves_into(int32_t slot) {
  GameBuilder demo = saving_demo_game();
  TextBoxDefinition opening;
  opening.lines = {"This box saves the game", "into slot " + std::to_string(slot) + " when it goes.", "", "", "", "",
                   "", ""};
  opening.savegame_cond = -1;
  opening.save_slot = slot;
  TextBoxDefinition blank;
  blank.lines.resize(8);
  demo.add_lump(std::string(kDemoArchinym) + ".say", say_lump({blank, opening, blank}));
  return demo;
}

// The demo game without its font: its loading fails after the save folder
// was chosen.
GameBuilder fontless_demo_game() {
  const GameBuilder demo = demo_game();
  GameBuilder game;
  for (const std::string& name : demo.lump_names())
    if (!name.ends_with(".fnt") && !name.ends_with(".FNT")) game.add_lump(name, demo.lump_bytes(name));
  return game;
}

// An open field whose new-game script saves into script slot 2 (file
// 1.rsav) every tick, for ever.
GameBuilder saving_every_tick_game() {
  using namespace scriptasm;
  constexpr int32_t kWait = 1, kSaveinslot = 166;
  DemoVariant variant{{MapBuilder(std::vector<std::string>(10, std::string(16, '.')))},
                      {"Wren"},
                      {{genStartX, 4}, {genStartY, 4}, {genStartMap, 0}, {genStartTextbox, 0},
                       {genNewGameScript, 1}, {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);
  Script saver;
  saver.id = 1;
  saver.name = "saver";
  saver.root = do_(while_(num(1), do_(cmd(kSaveinslot, 2), cmd(kWait, 1))));
  ScriptArchive archive;
  archive.scripts = {saver};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

// ---- The slot's tree as text

// A string value quoted, or in hex when it holds bytes outside 32..126.
std::string string_text(const char* bytes, int32_t length) {
  const std::string value(bytes, static_cast<size_t>(length));
  bool plain = true;
  for (const unsigned char c : value) plain = plain && c >= 32 && c < 127;
  if (plain) return "\"" + value + "\"";
  std::string hex = "hex ";
  for (const unsigned char c : value) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

// One line a node: indent, name, value. The engine-version node shows its
// name only (its texts name the build), and the play time's seconds no
// value: the play timer counts the wall clock, which a loaded machine
// stretches.
void dump_node(RELOAD::Node* node, int32_t depth, const std::string& parent, std::string& out) {
  const std::string name = RELOAD::NODENAME(node);
  out += std::string(2 * static_cast<size_t>(depth), ' ') + name;
  if (!(parent == "playtime" && name == "seconds")) {
    switch (node->type) {
      case RELOAD::ntInteger: out += " = " + std::to_string(node->ival); break;
      case RELOAD::ntFloat: out += " = " + std::to_string(node->fval); break;
      case RELOAD::ntString: out += " = " + string_text(node->sval, node->strLength); break;
      default: break;
    }
  }
  out += '\n';
  if (depth == 1 && name == "game_client") return;
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(node); ch; ch = RELOAD::NEXTSIBLING(ch))
    dump_node(ch, depth + 1, name, out);
}

std::string tree_text(const fs::path& file) {
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(file.string(), RELOAD::kLoadAll);
  if (!doc) return "(unreadable)";
  std::string out;
  if (RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc)) dump_node(root, 0, "", out);
  RELOAD::FREEDOCUMENT(doc);
  return out;
}

void expect_text_golden(const std::string& text, const std::string& golden_name) {
  const fs::path golden_file = fs::path(TW_GOLDEN_DIR) / golden_name;
  const char* update = std::getenv("TW_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    std::ofstream(golden_file, std::ios::binary) << text;
    std::fprintf(stderr, "golden written: %s\n", golden_file.c_str());
    return;
  }
  ASSERT_TRUE(fs::exists(golden_file)) << "no golden " << golden_file << "; TW_UPDATE_GOLDEN=1 makes it";
  EXPECT_EQ(text, e2e::read_text(golden_file)) << "the tree differs from " << golden_file;
}

// ---- The picker in process

double now_s = 100.0;
double fake_clock() { return now_s; }
void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }
golden::Picture last_shown;
int32_t capture_present(Surface* surf, RGBPalette* pal) {
  last_shown = golden::from_surface(*surf, pal ? pal->col : nullptr);
  return 0;
}
int32_t ticks_seen = 0;
void tick_limit() {
  if (++ticks_seen > 1000) {
    std::fprintf(stderr, "still running after 1000 ticks\n");
    std::_Exit(3);
  }
}

// The game at game_path loaded as the shell loads it, its title page and
// the load picker under the second run's keys on the fake backend; the slot
// chosen.
int32_t title_and_picker(const fs::path& game_path) {
  const PacingHooks saved_pacing = pacing_hooks;
  const InputHooks saved_input = input_hooks;
  now_s = 100.0;
  clock_source.monotonic = &fake_clock;
  pacing_hooks.sleep_ms = &fake_sleep;
  INSTALL_REPLAY_HOOKS();
  input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
  FakeBackend fake{};
  fake.present = &capture_present;
  load_fake_backend(fake);
  VPAGES_INIT();
  SELECT_AND_LOAD_GAME({game_path.string()});
  LOAD_MASTER_AND_UICOL(gamedata_game.gen[78]);
  SETDRAWPAL(gamedata_run.gamemasterpal);
  SET_SPEEDCONTROL(gamedata_game.gen[198]);
  QUEUE_FADE_IN(0, 0);
  write_file_bytes("picker.twkkeys", twkkeys_lump(load_run_ticks()));
  START_REPLAYING_INPUT("picker.twkkeys", 1);
  const int32_t slot = TITLESCREEN() ? PICKLOAD(true, false) : -3;
  if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  pacing_hooks = saved_pacing;
  input_hooks = saved_input;
  return slot;
}

class SaveRunTest : public e2e::TarnwickRunTest {
 protected:
  // Runs the game in folder_ (which keeps its save folder) under ticks with
  // a checkpoint every tick, first removing the last run's checkpoints.
  e2e::RunResult play_ticks(const fs::path& game, const std::vector<TwkkeysTick>& ticks) {
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().starts_with("checkpoint")) fs::remove(entry.path());
    fs::remove(folder_ / "g_debug.txt");  // the last run's end of playback would stop this one at once
    write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
    const e2e::RunResult result = run({"-autotest", "-autosnap", "1", "-replayinput", "keys.twkkeys", game.string()},
                                      [&] { return replay_ended(); });
    if (std::getenv("TW_SHOW_LOG")) std::fputs(log().c_str(), stderr);
    return result;
  }
  int32_t checkpoint_count() const {
    int32_t n = 0;
    while (fs::exists(checkpoint(n))) ++n;
    return n;
  }
};

// Checkpoint n of the first run is the last one before the menu opened (the
// screen it took at tick n + 1 shows the menu); in the second run the title
// takes 0 to 7, 8 is the page the picker faded out, 9 the first of play.
constexpr int32_t kLastBeforeMenu = 66;
constexpr int32_t kFirstAfterLoad = 9;

TEST_F(SaveRunTest, SavedFromTheMenuLoadsFromThePickerWhereItWasLeft) {
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(saving_demo_game().write_rpg(game.string()), "");
  const fs::path slot_file = folder_ / "demo.saves" / "0.rsav";

  const e2e::RunResult saved = play_ticks(game, save_run_ticks());
  const std::string save_log = log();
  EXPECT_EQ(saved.status, 0) << saved.err << "\n" << save_log;
  for (const char* line : {"Saving in slot 0", "savegame: 0 is a valid normal slot, updating lastsaveslot",
                           "...Quit the game.", "Cleaning up and terminating 0"})
    EXPECT_NE(save_log.find(line), std::string::npos) << line << "\n" << save_log;
  EXPECT_EQ(save_log.find("The end of the playback file was reached."), std::string::npos)
      << "the run must end by its own Esc\n" << save_log;
  EXPECT_EQ(lines_with(save_log, "(BUG)"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(save_log, "ERROR"), std::vector<std::string>{});
  ASSERT_TRUE(fs::is_regular_file(slot_file)) << save_log;
  EXPECT_FALSE(fs::exists(slot_file.string() + ".tmp"));
  ASSERT_GT(checkpoint_count(), kLastBeforeMenu + 1);
  const std::string before_menu = checkpoint_bytes(kLastBeforeMenu);
  EXPECT_TRUE(checkpoint_bytes(kLastBeforeMenu - 1) == before_menu) << "Wren is still walking";
  EXPECT_TRUE(checkpoint_bytes(kLastBeforeMenu + 1) != before_menu)
      << "the menu didn't open after checkpoint " << kLastBeforeMenu;
  expect_text_golden(tree_text(slot_file), "save_slot1_tree.txt");

  // The picker after the title, in process on the slot the run wrote.
  {
    DebugHooksGuard debug_guard;
    GameHooksGuard hooks_guard;
    ShellFolders folders;
    EXPECT_EQ(title_and_picker(game), 0);
    golden::expect_matches_golden(last_shown, "the load picker after the title", TW_GOLDEN_DIR, TW_E2E_ACTUAL_DIR,
                                  "save_picker_after_title.png");
  }

  const e2e::RunResult loaded = play_ticks(game, load_run_ticks());
  const std::string load_log = log();
  EXPECT_EQ(loaded.status, 0) << loaded.err << "\n" << load_log;
  for (const char* line : {"Loading save slot 0", "loadgame: 0 is a valid normal slot, updating lastsaveslot"})
    EXPECT_NE(load_log.find(line), std::string::npos) << line << "\n" << load_log;
  EXPECT_EQ(lines_with(load_log, "Save slot 0: "), std::vector<std::string>{}) << "warnings while loading";
  EXPECT_EQ(lines_with(load_log, "(BUG)"), std::vector<std::string>{});
  ASSERT_GT(checkpoint_count(), kFirstAfterLoad);
  EXPECT_TRUE(checkpoint_bytes(kFirstAfterLoad) == before_menu)
      << "the first checkpoint after the load differs from the last one before the menu";
  expect_golden(kFirstAfterLoad, "save_after_load.png");
}

// The opening box saves into slot 3 when it closes.
TEST_F(SaveRunTest, ATextBoxsSaveActionSaves) {
  GameBuilder demo = opening_box_saves_into(3);
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(demo.write_rpg(game.string()), "");
  std::vector<TwkkeysTick> ticks = blank_ticks(60);
  title_enter(ticks);
  tap(ticks, 40, SC_SPACE);
  const e2e::RunResult result = play_ticks(game, ticks);
  const std::string text = log();
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_NE(text.find("Saving in slot 2"), std::string::npos) << text;
  const fs::path slot_file = folder_ / "demo.saves" / "2.rsav";
  ASSERT_TRUE(fs::is_regular_file(slot_file)) << text;
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(slot_file.string(), RELOAD::kLoadAll);
  ASSERT_NE(doc, nullptr);
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc);
  EXPECT_EQ(RELOAD::NODENAME(root), "rsav");
  EXPECT_EQ(RELOAD::GETCHILDNODEINT(root, "ver"), 6);
  EXPECT_EQ(RELOAD::GETSTRING(RELOAD::EXT::NODEBYPATH(root, "/party/slot[0]/name")), "Wren");
  RELOAD::FREEDOCUMENT(doc);
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
}

// Names in folder that a run or a save left unfinished: "*.tmp" files and
// folders, and the player's run folders.
std::vector<std::string> temporary_names(const fs::path& folder) {
  std::vector<std::string> found;
  if (!fs::is_directory(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp") || name.starts_with("tarnwick")) found.push_back(name);
  }
  return found;
}

// A hang-up (the terminal closed) while a script saves every tick ends the
// run as a window close does: the save in hand finishes, the program cleans
// up, and neither a temporary save file nor the unpacked game stays.
TEST_F(SaveRunTest, AHangUpWhileSavingCleansUpAsAWindowCloseDoes) {
  const fs::path game = folder_ / "saver.rpg";
  ASSERT_EQ(saving_every_tick_game().write_rpg(game.string()), "");
  const fs::path saves = folder_ / "saver.saves";
  write_file(folder_ / "keys.twkkeys", e2e::new_game_recording(400, {}));
  for (const size_t saves_before : {1u, 4u, 9u}) {
    SCOPED_TRACE(testing::Message() << "hung up after " << saves_before << " saves");
    fs::remove_all(saves);                 // a saved slot would make the title open the load picker
    fs::remove(folder_ / "g_debug.txt");  // the last run's lines would stop this one at once
    const e2e::RunResult result =
        run({"-autotest", "-replayinput", "keys.twkkeys", game.string()},
            [&] { return lines_with(log(), "Saving in slot 1").size() >= saves_before; }, SIGHUP);
    const std::string text = log();
    EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
    for (const char* line : {"Cleaning up and terminating 0", "Deleting tmpdir", "End."})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(temporary_names(saves), std::vector<std::string>{});
    EXPECT_EQ(temporary_names(folder_ / "tmp"), std::vector<std::string>{}) << "the run folder was left behind";
    EXPECT_EQ(tree_text(saves / "1.rsav").find("(unreadable)"), std::string::npos);
    EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
  }
}

// Closing the window while the title's load picker shows its previews gives
// their sprites back before the program ends: no leak is reported.
TEST_F(SaveRunTest, ClosingTheWindowInTheLoadPickerReportsNoLeak) {
  GameBuilder demo = opening_box_saves_into(1);
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(demo.write_rpg(game.string()), "");
  std::vector<TwkkeysTick> ticks = blank_ticks(60);
  title_enter(ticks);
  tap(ticks, 40, SC_SPACE);
  ASSERT_EQ(play_ticks(game, ticks).status, 0) << log();
  ASSERT_TRUE(fs::is_regular_file(folder_ / "demo.saves" / "0.rsav")) << log();

  // Enter on the title opens the picker; it stays open when the keys run out.
  std::vector<TwkkeysTick> to_picker = blank_ticks(30);
  title_enter(to_picker);
  const e2e::RunResult result = play_ticks(game, to_picker);
  const std::string text = log();
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_EQ(text.find("Loading save slot"), std::string::npos) << "the picker was to stay open\n" << text;
  EXPECT_NE(text.find("End."), std::string::npos) << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
}

// The save folder beside a game is made by the first save only: a run from
// the title to its end and a game that fails to load leave none.
TEST_F(SaveRunTest, OnlyASaveMakesTheSaveFolder) {
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(saving_demo_game().write_rpg(game.string()), "");
  std::vector<TwkkeysTick> ticks = blank_ticks(12);
  tap(ticks, 5, SC_ESC);
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  const e2e::RunResult quit = run({"-autotest", "-replayinput", "keys.twkkeys", game.string()});
  EXPECT_EQ(quit.status, 0) << quit.err << "\n" << log();
  EXPECT_NE(log().find("savedir: " + (folder_ / "demo.saves").string()), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(folder_ / "demo.saves"));

  const fs::path broken = folder_ / "broken.rpg";
  ASSERT_EQ(fontless_demo_game().write_rpg(broken.string()), "");
  // The fatal error waits for a key; a window close ends it.
  run({"-autotest", broken.string()}, [&] { return log().find("font missing from") != std::string::npos; });
  EXPECT_NE(log().find("font missing from"), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(folder_ / "broken.saves"));
}

}  // namespace
