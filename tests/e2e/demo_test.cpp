// The demo game end to end: the title screen, a new game and a recorded walk
// on the start map, with the checkpoint screenshots of the title and of play compared
// pixel for pixel with the golden images in tests/e2e/golden, and what the
// run logged.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens into
// the source tree (look at them before committing). On a mismatch the image
// of the run is written to TW_E2E_ACTUAL_DIR, named as its golden.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/demogame.h"
#include "support/gamebuilder.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::lines_with;

constexpr int32_t kDemoRunTicks = 152;

// The milestone run's ticks.
constexpr int32_t kDismissOpening = 40, kTalk = 92, kDismissVillager = 110, kMenu = 120, kQuitChosen = 140;
constexpr int32_t kMilestoneTicks = 200;

// The played-through run's frames: the map before the menu that saves, the
// first after the load, and two with the party back on the meadow, Wren on the
// tile where the Slime stood.
constexpr int32_t kDemoPlayBeforeMenu = 1133, kDemoPlayAfterLoad = 1274;
constexpr int32_t kDemoPlaySlimeGone = 1526, kDemoPlayLast = 1556;

// The Slime run's ticks: Wren's two turns, the key that ends the victory display.
constexpr int32_t kSlimeTurn = 150, kSlimeTurn2 = 215, kSlimeVictoryKey = 275, kSlimeRunTicks = 310;

// Compares the image file the run wrote with golden/<golden_name>.
void expect_matches_golden(const fs::path& written, const std::string& golden_name) {
  golden::expect_matches_golden(golden::read_picture(written), written.string(), TW_GOLDEN_DIR, TW_E2E_ACTUAL_DIR,
                                golden_name);
}

// The lines of the log (which ends them with CR LF) holding part.

class DemoGameRunTest : public e2e::TarnwickRunTest {};

// Holds a key from tick from to tick to: down with 7, held with 1, up after.
void hold(std::vector<TwkkeysTick>& ticks, uint8_t scancode, int32_t from, int32_t to) {
  ticks[from].keys.push_back({scancode, 7});
  for (int32_t t = from + 1; t <= to; ++t) ticks[t].keys.push_back({scancode, 1});
  ticks[to + 1].keys.push_back({scancode, 0});
}

TEST_F(DemoGameRunTest, TitleScreenThenNewGameMatchTheGoldensAndTheLog) {
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(write_demo_game(game.string()), "");
  // Ten ticks of the title, Enter for a new game, then play with a checkpoint
  // every ten ticks: the opening box shows its lines one a frame (its first
  // line in the first checkpoint of play, all of them in the second) until
  // Space dismisses it; Wren stands on the path, walks right along it (the
  // camera following), up beside the villager, left against the villager
  // (who blocks), talks to him with Space (his box shows) and dismisses his
  // box, then walks right and up against the pond's edge (a wall). A tile
  // takes five ticks at speed 4.
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < kDemoRunTicks; ++t) ticks.push_back({t, 55});
  ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  ticks[34].keys = {{SC_SPACE, 7}};  // the opening box, all its lines shown by now, goes
  ticks[35].keys = {{SC_SPACE, 0}};
  hold(ticks, SC_RIGHT, 41, 60);  // four tiles along the path
  hold(ticks, SC_UP, 66, 75);     // two tiles up, beside the villager
  hold(ticks, SC_LEFT, 81, 90);   // into the villager: Wren only turns
  ticks[92].keys = {{SC_SPACE, 7}};  // Wren talks to the villager: his box comes up
  ticks[93].keys = {{SC_SPACE, 0}};
  ticks[104].keys = {{SC_SPACE, 7}};  // and goes
  ticks[105].keys = {{SC_SPACE, 0}};
  hold(ticks, SC_RIGHT, 116, 120);  // one tile right
  hold(ticks, SC_UP, 126, 140);     // one tile up, then the pond's wall
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));

  const e2e::RunResult result =
      run({"-autotest", "-autosnap", "10", "-replayinput", "keys.twkkeys", game.string()},
          [&] { return replay_ended(); });
  const std::string text = log();
  if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  const std::vector<std::string> expected = {
      "----Starting TARNWICK Game----", "----Loading " + game.string() + "----", "Name: Tarnwick Demo",
      "! Autosnap mode enabled every 10 ticks", "savedir: " + (game.parent_path() / game.stem()).string() + ".saves",
      "The end of the playback file was reached.", "Cleaning up and terminating 0", "End."};
  for (const std::string& line : expected)
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
  // Error lines ("! ") are only the options' notes; nothing of the game is missing or short.
  for (const std::string& line : lines_with(text, "  ! "))
    EXPECT_TRUE(line.ends_with("! Autotesting mode enabled!") ||
                line.ends_with("! Autosnap mode enabled every 10 ticks"))
        << line;
  EXPECT_EQ(lines_with(text, "not found"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(text, "failed"), std::vector<std::string>{});
  EXPECT_TRUE(run_folders().empty()) << "the run folder was left behind";

  // A checkpoint every ten ticks: one of the title page, the rest of play.
  std::vector<std::string> checkpoints;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("checkpoint")) checkpoints.push_back(entry.path().filename());
  std::sort(checkpoints.begin(), checkpoints.end());
  std::vector<std::string> expected_checkpoints;
  for (int32_t i = 0; i <= (kDemoRunTicks - 11) / 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "checkpoint%05d.bmp", i);
    expected_checkpoints.push_back(name);
  }
  ASSERT_EQ(checkpoints, expected_checkpoints);
  expect_matches_golden(folder_ / checkpoints[0], "demo_title.png");
  for (size_t i = 1; i < checkpoints.size(); i++)
    expect_matches_golden(folder_ / checkpoints[i], "demo_checkpoint" + std::to_string(i) + ".png");
}

// The demo played through: the opening box appears line by line and Space
// dismisses it; Wren walks to the villager and talks to him; Esc opens the
// main menu, Quit asks "Quit Playing?", Wren walks to Yes, the title returns
// and Esc there ends the program, all by the recorded input (no window close).
// A checkpoint every tick; the ones named below are compared with goldens.
TEST_F(DemoGameRunTest, OpeningBoxVillagerMenuAndQuitBackToTheTitle) {
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(write_demo_game(game.string()), "");
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < kMilestoneTicks; ++t) ticks.push_back({t, 55});
  auto tap = [&](uint8_t scancode, int32_t t) {
    ticks[t].keys.push_back({scancode, 7});
    ticks[t + 1].keys.push_back({scancode, 0});
  };
  tap(SC_ENTER, 10);  // a new game
  ticks[10].keys.push_back({SC_ANY_ENTER, 7});
  ticks[11].keys.push_back({SC_ANY_ENTER, 0});
  tap(SC_SPACE, kDismissOpening);
  hold(ticks, SC_RIGHT, 45, 64);  // four tiles along the path
  hold(ticks, SC_UP, 70, 79);     // two tiles up, beside the villager
  hold(ticks, SC_LEFT, 85, 86);   // into the villager: Wren turns to him
  tap(SC_SPACE, kTalk);
  tap(SC_SPACE, kDismissVillager);
  tap(SC_ESC, kMenu);
  for (int32_t t = kMenu + 6; t <= kMenu + 16; t += 2) tap(SC_DOWN, t);  // down the seven rows to Quit
  tap(SC_SPACE, kQuitChosen);
  hold(ticks, SC_LEFT, kQuitChosen + 6, kQuitChosen + 13);  // Wren walks over to "Yes"
  tap(SC_SPACE, kQuitChosen + 18);                           // and takes it
  tap(SC_ESC, kMilestoneTicks - 10);  // on the title page again
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));

  const e2e::RunResult result = run({"-autotest", "-autosnap", "1", "-replayinput", "keys.twkkeys", game.string()},
                                    [&] { return replay_ended(); });
  const std::string text = log();
  if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  for (const char* line : {"Play begins on map 0", "...Quit the game.", "Cleaning up and terminating 0"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("The end of the playback file was reached."), std::string::npos)
      << "the run must end by its own Esc\n" << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
  EXPECT_TRUE(run_folders().empty()) << "the run folder was left behind";

  // The checkpoints: the box's first line, then (its second line blank) the
  // third two frames on, the whole box, the meadow once it is gone, the
  // villager's box, the menu, the question, and the title page the run ended on.
  const std::vector<std::pair<int32_t, const char*>> shown = {
      {9, "milestone_opening_line1.png"},   {11, "milestone_opening_line3.png"},
      {20, "milestone_opening_box.png"},
      {44, "milestone_box_dismissed.png"},  {100, "milestone_villager_box.png"},
      {124, "milestone_main_menu.png"},     {146, "milestone_quit_question.png"},
  };
  for (const auto& [number, golden_name] : shown) {
    char name[32];
    std::snprintf(name, sizeof name, "checkpoint%05d.bmp", number);
    ASSERT_TRUE(fs::exists(folder_ / name)) << name;
    expect_matches_golden(folder_ / name, golden_name);
  }
  int32_t last = 0;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("checkpoint"))
      last = std::max(last, std::atoi(entry.path().filename().string().c_str() + 10));
  char name[32];
  std::snprintf(name, sizeof name, "checkpoint%05d.bmp", last);
  expect_matches_golden(folder_ / name, "demo_title.png");
}

// The run ends (the recording runs out and the window is closed) while the
// Status screen is open: the exit leaves from inside the screen, whose tree
// still holds the hero's sprites, and must free them before the sprite cache
// goes, so no leak is reported.
TEST_F(DemoGameRunTest, ClosingWithTheStatusScreenOpenLeaksNoSprite) {
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(write_demo_game(game.string()), "");
  std::vector<TwkkeysTick> ticks = e2e::blank_ticks(110);
  ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};  // a new game
  ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  e2e::tap(ticks, kDismissOpening, SC_SPACE);
  e2e::tap(ticks, 60, SC_ESC);  // the menu
  e2e::tap(ticks, 66, SC_DOWN);
  e2e::tap(ticks, 69, SC_DOWN);
  e2e::tap(ticks, 75, SC_ENTER);  // Status, open to the end
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));

  const e2e::RunResult result =
      run({"-autotest", "-replayinput", "keys.twkkeys", game.string()}, [&] { return replay_ended(); });
  const std::string text = log();
  if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  EXPECT_NE(text.find("Cleaning up and terminating 0"), std::string::npos) << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
}

// The demo's first battle. After the opening box Wren walks left to the end
// of the path and down into the meadow's bottom-left corner, where a Slime
// waits. Two Strikes (Enter on his command menu, Enter on the Slime) fell it
// while it strikes back; the victory display shows its gold and experience
// until Space, and Wren stands in the corner again. A checkpoint every tick.
TEST_F(DemoGameRunTest, TheSlimeInTheMeadowsCornerIsFoughtAndWon) {
  const std::vector<e2e::Hold> keys = {{SC_SPACE, 34, 34},  // the opening box goes
                                       {SC_LEFT, 41, 100},  // eleven tiles along the path, then the trees
                                       {SC_DOWN, 106, 125},  // four tiles down, onto the corner
                                       {SC_ENTER, kSlimeTurn, kSlimeTurn},
                                       {SC_ENTER, kSlimeTurn + 4, kSlimeTurn + 4},
                                       {SC_ENTER, kSlimeTurn2, kSlimeTurn2},
                                       {SC_ENTER, kSlimeTurn2 + 4, kSlimeTurn2 + 4},
                                       {SC_SPACE, kSlimeVictoryKey, kSlimeVictoryKey}};
  const std::string text = play(demo_game(), e2e::new_game_recording(kSlimeRunTicks, keys), 1);
  EXPECT_NE(text.find("Play begins on map 0"), std::string::npos) << text;
  const std::pair<int32_t, const char*> shown[] = {
      {140, "demo_battle_menu.png"},      // Wren's command menu, the Slime on the meadow's backdrop
      {145, "demo_battle_target.png"},    // the cursor on the Slime
      {170, "demo_battle_damage.png"},    // Wren's 10 over the Slime
      {180, "demo_battle_answer.png"},    // the Slime strikes back
      {235, "demo_battle_dissolve.png"},  // the second strike: the Slime falls apart
      {250, "demo_battle_victory.png"},   // its gold and experience
      {300, "demo_battle_after.png"},     // Wren in the corner of the meadow again
  };
  for (const auto& [n, golden_name] : shown) {
    SCOPED_TRACE(golden_name);
    expect_golden(n, golden_name);
  }
  EXPECT_EQ(checkpoint_bytes(250), checkpoint_bytes(270)) << "the victory display waits for its key";
}

// The demo played as a player would, by recorded keys and a checkpoint every
// frame: a new game; Wren walks to the house, whose scene asks a choice (yes),
// Ash walks up and joins after a fade; the chest gives its Sword; out on the
// meadow the party walks into the Slime by the road and wins the fight with
// two Slimes, which waits while a hero's menu is open, and where Ash heals
// Wren with a Herb; Wren casts Mend from the
// Spells menu; through the gate to the village, where the trader sells a Herb
// and the inn takes its price; Wren equips the Sword; the menu's Save writes
// slot 1; Quit returns to the title, where Enter and the picker load the slot:
// the party stands where it saved and the Status screen shows the Sword's
// ATK, the HP and the gold as saved. Back through the gate on the meadow, the
// beaten Slime (a one-time NPC) stays gone: Wren walks onto its tile and no
// fight starts.
TEST_F(DemoGameRunTest, PlayedFromTheTitleThroughSceneFightShopInnEquipSaveAndLoad) {
  std::vector<e2e::Hold> all = {
      {SC_SPACE, 34, 34},                                              // the opening box goes
      {SC_LEFT, 41, 80},   {SC_UP, 86, 100},                           // along the road, up to the house
      {SC_SPACE, 150, 150}, {SC_SPACE, 200, 200},                      // "Of course!"; Ash's box goes
      {SC_UP, 235, 239},   {SC_LEFT, 245, 254}, {SC_LEFT, 260, 260},   // to the chest
      {SC_SPACE, 265, 265}, {SC_SPACE, 285, 285},                      // its Sword; the box goes
      {SC_RIGHT, 292, 301}, {SC_DOWN, 306, 310},                       // out through the door
      {SC_DOWN, 325, 339}, {SC_RIGHT, 345, 364},                       // down to the road, along it
      {SC_DOWN, 370, 374}, {SC_DOWN, 380, 384},                        // into the Slime
  };
  // The fight: Ash's command menu opens first and stays open for some three
  // seconds, while nothing moves. Then Enter every few ticks (Strike, the
  // first Slime) until a Slime has struck Wren; at Ash's next turn Item and
  // the Herb, whose cursor starts on Wren, the one hurt; then Enter again
  // until both Slimes fall and the victory display goes; the party stands on
  // the road's edge again.
  for (int32_t t = 462; t < 554; t += 4) all.push_back({SC_ENTER, t, t});
  all.push_back({SC_DOWN, 554, 554});
  for (int32_t t : {558, 562, 566}) all.push_back({SC_ENTER, t, t});
  for (int32_t t = 574; t < 700; t += 4) all.push_back({SC_ENTER, t, t});
  // Then one key at a time, each a number of ticks after the one before.
  int32_t t = 720;
  auto key = [&](uint8_t scancode, int32_t after) {
    t += after;
    all.push_back({scancode, t, t});
  };
  auto walk = [&](uint8_t scancode, int32_t tiles, int32_t after = 6) {
    t += after;
    all.push_back({scancode, t, t + 5 * tiles - 1});
    t += 5 * tiles;
  };
  key(SC_ESC, 10), key(SC_DOWN, 6), key(SC_ENTER, 6);    // the menu, Spells
  key(SC_ENTER, 8), key(SC_ENTER, 8), key(SC_ENTER, 8);  // Wren, Magic, Mend
  key(SC_ENTER, 8), key(SC_ESC, 8), key(SC_ESC, 6);      // on Wren; the picker again goes
  key(SC_ESC, 6), key(SC_ESC, 6);                        // the spell screen and the menu close
  walk(SC_UP, 1, 21), walk(SC_RIGHT, 15);                // up to the road, east through the gate
  walk(SC_RIGHT, 5, 20), walk(SC_UP, 1), key(SC_UP, 6);  // to the trader
  key(SC_SPACE, 6), key(SC_SPACE, 12);                   // his box; the shop
  key(SC_ENTER, 10), key(SC_ENTER, 10);                  // Buy, a Herb
  key(SC_ESC, 10), key(SC_ESC, 8);                       // out of the shop
  walk(SC_DOWN, 1, 10), walk(SC_RIGHT, 7), key(SC_UP, 6);  // to the innkeeper
  key(SC_SPACE, 6), key(SC_SPACE, 12);                   // her box; the inn
  key(SC_ENTER, 8);                                      // Pay
  key(SC_ESC, 40), key(SC_DOWN, 6), key(SC_DOWN, 3), key(SC_DOWN, 3), key(SC_ENTER, 6);  // the menu, Equip
  key(SC_ENTER, 8), key(SC_ENTER, 8);                    // Wren, his weapon
  key(SC_ENTER, 14);                                     // the Sword
  key(SC_ESC, 16);                                       // back to the menu
  key(SC_DOWN, 8), key(SC_DOWN, 3), key(SC_ENTER, 6);    // Save
  key(SC_DOWN, 8), key(SC_ENTER, 4);                     // slot 1
  key(SC_DOWN, 10), key(SC_ENTER, 4);                    // Quit
  walk(SC_LEFT, 2), key(SC_SPACE, 6);                    // Wren walks to "Yes"
  key(SC_ENTER, 20), key(SC_ANY_ENTER, 0), key(SC_ENTER, 8);  // the title, the picker's slot 1
  key(SC_ESC, 20), key(SC_DOWN, 6), key(SC_DOWN, 3), key(SC_ENTER, 6);  // the menu, Status
  key(SC_ENTER, 8), key(SC_ESC, 20), key(SC_ESC, 8);     // Wren's; closed again
  walk(SC_LEFT, 12, 10);                                 // west along the road and out of the village
  walk(SC_LEFT, 15, 20), walk(SC_DOWN, 2);               // along the meadow's road, onto the Slime's tile
  const std::string text = play(full_demo_game(), e2e::new_game_recording(t + 40, all), 1);
  for (const char* line : {"Play begins on map 0", "Saving in slot 0", "Loading save slot 0",
                           "Cleaning up and terminating 0"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(lines_with(text, "ERROR"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(text, "not found"), std::vector<std::string>{});
  EXPECT_TRUE(run_folders().empty()) << "the run folder was left behind";

  const std::pair<int32_t, const char*> shown[] = {
      {110, "demo_play_scene_choice.png"},    // Ash asks; the choice box
      {160, "demo_play_ash_joins.png"},       // Ash walked up to Wren
      {270, "demo_play_chest.png"},           // the chest's Sword; Ash follows Wren
      {320, "demo_play_meadow.png"},          // out of the house, two heroes
      {390, "demo_play_battle.png"},          // two Slimes on the meadow's backdrop
      {440, "demo_play_battle_waits.png"},    // Ash's menu open for seconds: the Slimes wait, Wren 50/50
      {552, "demo_play_battle_items.png"},    // Ash's item menu: two Herbs, the Sword
      {556, "demo_play_battle_herb_target.png"},  // the Herb's cursor on Wren, struck to 44/50
      {576, "demo_play_battle_herb.png"},     // the Herb's +20 over Wren: 50/50 HP
      {766, "demo_play_mend_target.png"},     // the Spells menu: Mend on Wren, 44/50 HP
      {770, "demo_play_mend_cast.png"},       // cast: 50/50 HP, 8/12 MP
      {980, "demo_play_shop.png"},            // the trader's box and the shop menu
      {996, "demo_play_herb_bought.png"},     // a Herb bought: $22, two owned (one went in the fight)
      {1092, "demo_play_inn.png"},            // the inn's price
      {1170, "demo_play_equip.png"},          // Wren's weapon list: the Sword, then his Stick to go back to
      {1220, "demo_play_save_picker.png"},    // the save picker, slot 1 chosen
      {1265, "demo_play_title.png"},          // quit to the title after saving
      {1320, "demo_play_loaded_status.png"},  // after the load: ATK 16 (the Sword), 50/50 HP, $12
      {kDemoPlaySlimeGone, "demo_play_slime_gone.png"},  // the meadow after the load: Wren where the Slime was
  };
  for (const auto& [n, golden_name] : shown) {
    SCOPED_TRACE(golden_name);
    expect_golden(n, golden_name);
  }
  EXPECT_EQ(checkpoint_bytes(kDemoPlayAfterLoad), checkpoint_bytes(kDemoPlayBeforeMenu))
      << "the first frame after the load differs from the map before the menu that saved";
  EXPECT_EQ(checkpoint_bytes(kDemoPlaySlimeGone), checkpoint_bytes(kDemoPlayLast))
      << "something started on the beaten Slime's tile after the load";
}

}  // namespace
