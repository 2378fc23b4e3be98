/*
 * Builds a playable demo game around one script. The base game comes from demo_game, then
 * walkabout, enemy and formation lumps are added, and last the script, whose statements are
 * collected in a node list and wrapped in a single block. The script first changes the party,
 * inventory and formation, then reads them back into menu captions, using string register 0 as the
 * scratch text for each caption.
 */
#include "support/partygame.h"

#include "gamedata/binsize.h"
#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gfx/frame.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"
#include "support/spritefiles.h"

#include <string>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kWait = 1, kGetitem = 17, kGetmoney = 20, kAddhero = 66, kDeletehero = 67, kSetheropicture = 110,
                  kSetherolevel = 183, kGetherostat = 64, kInventory = 82, kPartymoney = 249,
                  kAppendnumber = 213, kSetstringfromtable = 251, kAppendstringfromtable = 252,
                  kGetenemyname = 712, kAddenemytoformation = 308, kFormationslotx = 312, kFormationsloty = 313,
                  kCreatemenu = 279, kAddmenuitem = 283, kSetmenuitemcaption = 286, kSelectmenuitem = 296,
                  kWritemenuint = 276;
constexpr int32_t kAsh = 1, kBrin = 2, kCole = 3;
constexpr int32_t kWalkabout = 1, kLevelStat = 12, kHerb = 0, kSlime = 0;

// Locals: 0 the menu, 1 the Slime's formation slot, 2 its item.
Node menu_var() { return local(0); }

// A new item of the menu captioned by string register 0.
std::vector<Node> item_from_register(Node item_var) {
  return {setvar(item_var, cmd(kAddmenuitem, menu_var())), cmd(kSetmenuitemcaption, item_var, 0)};
}

// 20 by 20 walkabout frames, all eight alike: 0 a hero in a tunic, 1 one in a wide helmet.
FramePixels figure(bool helmet) {
  // 20 * 20 = 400 pixels, starting as colour 0. The corners given to fill are inclusive and later
  // fills paint over earlier ones, so the face has to be drawn after the helmet block it cuts
  // into.
  FramePixels px(400, 0);
  auto fill = [&px](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) px[static_cast<size_t>(y * 20 + x)] = c;
  };
  if (helmet) {
    fill(3, 1, 16, 7, 5);
    fill(6, 4, 13, 7, 1);
  } else {
    fill(7, 2, 12, 3, 2);
    fill(7, 4, 12, 7, 1);
  }
  fill(5, 8, 14, 15, 3);
  fill(6, 16, 8, 19, 4);
  fill(11, 16, 13, 19, 4);
  return px;
}

}  // namespace

GameBuilder party_game() {
  // The names are in hero id order, which is why kAsh is 1 and not 0. The highest enemy and
  // formation are 0 because one record of each is added below.
  DemoVariant variant{{},
                      {"Wren", "Ash", "Brin", "Cole"},
                      {{genNewGameScript, 1},
                       {genStartTextbox, 0},
                       {genPrefBits1, 1 << 1},  // the caterpillar party
                       {genHighestEnemy, 0},
                       {genHighestFormation, 0},
                       {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);

  game.add_lump("walkabouts.rgfx", lump_written_in_scratch("walkabouts.rgfx", [](const std::string& folder) {
    std::vector<std::pair<int32_t, Frame*>> records;
    // Record 1 is the helmeted figure that the script gives to Cole. The list holds bare frame
    // pointers, so they are released only after the file has been written.
    for (int32_t r = 0; r < 2; ++r) records.emplace_back(r, frames_from_pixels(20, 20, std::vector(8, figure(r == 1))));
    write_rgfx_file(folder + "/walkabouts.rgfx", 4, records);
    for (auto& record : records) FRAME_UNLOAD(&record.second);
  }));
  EnemyDefinition slime;
  slime.name = "Slime";
  slime.size = 0;
  // The record size is taken from the engine's current size for this lump, not from dt1_lump's
  // default argument.
  game.add_lump(std::string(kDemoArchinym) + ".dt1", dt1_lump({slime}, CURBINSIZE(binDT1)));
  game.add_lump(std::string(kDemoArchinym) + ".for", formation_lump({BattleFormation{}}));

  // Statements run in this order and later ones depend on earlier ones: Brin must join before
  // being removed, local 1 must hold the Slime's slot before the last caption reads it, and the
  // menu must exist before items are added to it.
  std::vector<Node> body = {
      cmd(kAddhero, kAsh), cmd(kAddhero, kBrin), cmd(kAddhero, kCole), cmd(kDeletehero, kBrin),
      cmd(kSetherolevel, 1, kPartyAshLevel), cmd(kSetheropicture, 3, 1, kWalkabout),
      cmd(kGetitem, kHerb, kPartyHerbs), cmd(kGetmoney, kPartyGold),
      setvar(local(1), cmd(kAddenemytoformation, 0, kSlime, kPartySlimeX, kPartySlimeY, 3)),
      cmd(kWait, 25),  // the leader walks meanwhile, the caterpillar behind
      setvar(menu_var(), cmd(kCreatemenu)),
      cmd(kWritemenuint, menu_var(), 21, 16),  // at least 16 characters wide
  };
  auto append = [&body](std::vector<Node> nodes) { body.insert(body.end(), nodes.begin(), nodes.end()); };
  // Setting the string replaces what the previous caption left in register 0, and the number is
  // then appended: a party holding 250 gets "Gold 250".
  append({cmd(kSetstringfromtable, 0, text("Gold ")), cmd(kAppendnumber, 0, cmd(kPartymoney))});
  append(item_from_register(local(2)));
  append({cmd(kSetstringfromtable, 0, text("Herbs ")), cmd(kAppendnumber, 0, cmd(kInventory, kHerb))});
  append(item_from_register(local(2)));
  append({cmd(kSetstringfromtable, 0, text("Ash level ")),
          cmd(kAppendnumber, 0, cmd(kGetherostat, 1, kLevelStat, 0))});
  append(item_from_register(local(2)));
  // The Slime's slot and where it stands, read back from the formation.
  append({cmd(kGetenemyname, kSlime, 0), cmd(kAppendstringfromtable, 0, text(" ")),
          cmd(kAppendnumber, 0, local(1)), cmd(kAppendstringfromtable, 0, text(" at ")),
          cmd(kAppendnumber, 0, cmd(kFormationslotx, 0, local(1))), cmd(kAppendstringfromtable, 0, text(",")),
          cmd(kAppendnumber, 0, cmd(kFormationsloty, 0, local(1)))});
  append(item_from_register(local(2)));
  // Each item reused local 2, so by now it holds the handle of the last one, the Slime's. The long
  // wait keeps the script running after the selection.
  append({cmd(kSelectmenuitem, local(2)), cmd(kWait, 1000)});

  Script script;
  // Must equal the genNewGameScript value above, or the new game would not start this script.
  script.id = 1;
  script.name = "partyscene";
  // Covers locals 0 to 2; a script that uses another local needs a higher count.
  script.vars = 3;
  script.root = flow(flowDo, body);
  ScriptArchive archive;
  archive.scripts = {script};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
