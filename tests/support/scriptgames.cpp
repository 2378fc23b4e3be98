/*
 * Builds three playable test games on top of the demo game, each a GameBuilder whose lumps are
 * changed or added in memory. The two script-only games go through game_with, which patches words
 * of the general data lump and then attaches compiled scripts. The box and menu game instead
 * passes its general data to demo_game in a variant, then adds text boxes, a portrait, menus and
 * one script. Ids in the general data must match the positions or ids of the records added later.
 */
#include "support/scriptgames.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/menudef.h"
#include "gamedata/npcs.h"
#include "gamedata/textbox.h"
#include "gfx/frame.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/mapbuilder.h"
#include "support/menulumps.h"
#include "support/scriptasm.h"
#include "support/spritefiles.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kNewGame = 1, kSumDown = 2, kOnKey = 3;
constexpr int32_t kNoop = 0, kUnsupported = 14;

// The demo game's ".gen" (a BSAVE file: a 7-byte header, then the words)
// with words changed.
void set_gen_words(GameBuilder& game, const std::vector<std::pair<int32_t, int32_t>>& words) {
  constexpr size_t kBsaveHeader = 7;
  const std::string name = std::string(kDemoArchinym) + ".gen";
  std::string bytes = game.lump_bytes(name);
  for (const auto& [index, value] : words) {
    // Words are two bytes each after the header, so index 3 lands on bytes 13 and 14.
    const size_t at = kBsaveHeader + static_cast<size_t>(index) * 2;
    // An index beyond the lump's end grows it with zero bytes, so words in the gap read as 0.
    if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
    // Low byte first, and only the low 16 bits are kept: 300 is stored as 0x2c, 0x01.
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
  }
  game.add_lump(name, bytes);
}

Script script(int32_t id, const char* name, int32_t vars, int32_t args, Node root) {
  Script s;
  s.id = id;
  s.name = name;
  s.vars = vars;
  s.args = args;
  s.root = std::move(root);
  return s;
}

GameBuilder game_with(const std::vector<Script>& scripts, const std::vector<std::pair<int32_t, int32_t>>& gen_words) {
  GameBuilder game = demo_game();
  // Words are applied in order, so a caller's own genDebugMode entry, coming later, would override
  // this 0.
  std::vector<std::pair<int32_t, int32_t>> words = {{genDebugMode, 0}};
  words.insert(words.end(), gen_words.begin(), gen_words.end());
  set_gen_words(game, words);
  ScriptArchive archive;
  archive.scripts = scripts;
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

}  // namespace

// Each wrong turn gives a different noop count. The last block of the switch has no value before
// it and is the default: taking it would end at 70 + 6 + 2 = 78 noops, and the 20 case at 58.
GameBuilder script_milestone_game() {
  // Locals of newgame: 0 the total, 1 and 2 loop variables.
  const Node newgame = do_(
      for_(local(1), 1, 4, 1, do_(inc(local(0), local(1)))),
      switch_(local(0), {10, do_(setvar(local(0), 3)), 20, do_(setvar(local(0), 50)), do_(setvar(local(0), 70))}),
      setvar(local(0), add(local(0), call(kSumDown, 3))), setvar(local(0), add(local(0), global(1))),
      for_(local(2), 1, local(0), 1, do_(cmd(kNoop))));
  // sumdown(n): n + sumdown(n - 1), 0 for n <= 0.
  const Node sumdown =
      do_(if_(greater(local(0), 0), then_(return_(add(local(0), call(kSumDown, subtract(local(0), 1)))))));
  // If this has not run before newgame reads global 1, the total stops at 9 instead of 11.
  const Node onkey = do_(setvar(global(1), 2));
  return game_with({script(kNewGame, "newgame", 3, 0, newgame), script(kSumDown, "sumdown", 1, 1, sumdown),
                    script(kOnKey, "onkey", 0, 0, onkey)},
                   {{genNewGameScript, kNewGame}, {genDefaultKeypressScript, kOnKey}});
}

GameBuilder unsupported_command_game() {
  return game_with({script(kNewGame, "newgame", 0, 0, do_(cmd(kUnsupported)))}, {{genNewGameScript, kNewGame}});
}

namespace {

// Pads the text to exactly 8 lines, dropping extra ones. The lines go in after the clear so that
// it cannot wipe them.
TextBoxDefinition box_of(std::vector<std::string> lines) {
  TextBoxDefinition box;
  CLEARTEXTBOX(box);
  lines.resize(8);
  box.lines = std::move(lines);
  return box;
}

// A 50 x 50 face in the walkabout palette's colours (1 skin, 2 hair, 5 outline).
FramePixels portrait_pixels() {
  FramePixels px(50 * 50, 0);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 50; ++x) {
      // The face is a disc of radius 20 around (25, 26), so it covers rows 6 to 46 and stays
      // inside the picture.
      const int32_t dx = x - 25, dy = y - 26;
      uint8_t c = 0;
      if (dx * dx + dy * dy <= 20 * 20) c = y < 16 ? 2 : 1;
      // Runs after the fill so that the outline replaces skin and hair. At (25, 7) the squared
      // distance is 361, above 324, so it is outline; at (25, 10) it is 256 and stays hair.
      if (dx * dx + dy * dy > 18 * 18 && dx * dx + dy * dy <= 20 * 20) c = 5;
      if (y == 24 && (x == 18 || x == 32)) c = 5;  // eyes
      if (y == 36 && x >= 20 && x <= 30) c = 5;    // mouth
      px[static_cast<size_t>(y) * 50 + x] = c;
    }
  return px;
}

}  // namespace

// The records refer to each other by number: the start box, the highest ids, the choice tag and
// the menu items' targets all have to agree with the lists built below.
GameBuilder box_and_menu_game() {
  constexpr int32_t kPrefNoTitleNoLoad = (1 << 11) | (1 << 12);
  NpcDefinition villager, caller;
  villager.picture = 1;
  caller.picture = 1;
  caller.tag1 = kCallTag;  // only while the tag is on
  MapBuilder field(std::vector<std::string>(30, std::string(40, '.')));
  field.npc_def(villager).npc_def(caller).npc(0, {4, 4}).npc(1, {12, 4}).name("Field");
  DemoVariant variant{{field},
                      {},
                      {{genStartX, 8},
                       {genStartY, 8},
                       {genPrefBits1, kPrefNoTitleNoLoad},
                       {genStartTextbox, 3},
                       {genHighestTextbox, 4},
                       {genHighestPortrait, 0},
                       {genHighestMenu, 1},
                       {genHighestMenuItem, 3},
                       {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);

  TextBoxDefinition ask = box_of({"Shall I call my friend?"});
  ask.portrait_kind = 1;
  ask.portrait_ref = 0;
  ask.portrait_palette = 0;
  ask.portrait_x = 4;
  ask.portrait_y = 4;
  ask.has_choices = true;
  ask.choice_caption = {"Wait", "Call"};
  // One entry per caption, in the same order. Only "Call" turns on the tag that the caller NPC's
  // tag1 waits for.
  ask.choice_set_tag = {-kCallTag, kCallTag};
  ask.gold_cond = -1;  // always
  ask.gold_change = kBoxGold;
  ask.item_cond = -1;
  ask.item_change = 1;  // one of item 0
  ask.next_cond = -1;
  ask.next_box = 4;
  // A box's position in this list is its number: ask comes fourth and is box 3, the start box, and
  // the Herb text is box 4, its next_box.
  game.add_lump(std::string(kDemoArchinym) + ".say",
                say_lump({box_of({}), box_of({"Unused"}), box_of({"A note from the menu."}), ask,
                          box_of({"Here is some gold and a Herb."})},
                         CURBINSIZE(binSAY)));
  game.add_lump("portraits.rgfx", lump_written_in_scratch("portraits.rgfx", [](const std::string& folder) {
                  // The frame is owned here: it must live until the file is written and is
                  // unloaded afterwards.
                  Frame* face = frames_from_pixels(50, 50, {portrait_pixels()});
                  write_rgfx_file(folder + "/portraits.rgfx", 8, {{0, face}});
                  FRAME_UNLOAD(&face);
                }));

  // Position gives the menu number here too. The last argument of an item is its target: box 2,
  // menu 1 or the script. The four items in total are why genHighestMenuItem is 3.
  const MenuLumps menus = menu_lumps(
      {[](MenuDef& menu) {
         menu.name = "Main Menu";
         APPEND_MENU_ITEM(menu, "Read", 3, 2)->close_menu_on_use = true;
         APPEND_MENU_ITEM(menu, "More", 2, 1);
         APPEND_MENU_ITEM(menu, "Run", 4, kMenuScript)->close_menu_on_use = true;
       },
       [](MenuDef& menu) {
         menu.name = "More";
         APPEND_MENU_ITEM(menu, "Back", 0, 0);
       }},
      CURBINSIZE(binMENUS), CURBINSIZE(binMENUITEM));
  game.add_lump("menus.bin", menus.menus).add_lump("menuitem.bin", menus.items);

  ScriptArchive archive;
  // The id must be the one the "Run" item names. It equals kCallTag only by number; scripts and
  // tags are counted separately.
  archive.scripts = {script(kMenuScript, "menuscript", 0, 0, do_(cmd(kNoop)))};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
