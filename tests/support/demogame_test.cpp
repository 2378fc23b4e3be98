// The demo game as the player gets it: the archive unpacks, passes the checks
// before play, and its lumps read back with the game-data readers.
#include "support/demogame.h"

#include "battle/battlerecords.h"
#include "battle/targets.h"
#include "formats/lumpfile.h"
#include "game/gfxhooks.h"
#include "gamedata/archinym.h"
#include "gamedata/doors.h"
#include "gamedata/gamedatatest.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/masterpal.h"
#include "gamedata/menudef.h"
#include "gamedata/npcs.h"
#include "gamedata/smalllumps.h"
#include "gamedata/textbox.h"
#include "gamedata/tilemaps.h"
#include "gamedata/uicolors.h"
#include "gamedata/zonemap.h"
#include "gfx/frame.h"
#include "menus/sellscreen.h"
#include "os/filehelpers.h"
#include "os/fontdata.h"
#include "sprites/spriteload.h"
#include "state/inventory.h"
#include "state/npcinstances.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class DemoGameTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    INSTALL_GAME_GRAPHICS_HOOKS();
    ASSERT_EQ(write_demo_game("demo.rpg"), "");
    std::string destination = workingdir + "/";
    UNLUMP("demo.rpg", destination, true, false);
    archinym = READARCHINYM(workingdir, "demo.rpg");
    lumpprefix = workingdir + "/" + archinym;
    std::vector<int32_t> words(kGenSize);
    XBLOAD(lumpprefix + ".gen", words, "no gen");
    std::copy(words.begin(), words.end(), gamedata_game.gen.begin());
  }
};

TEST_F(DemoGameTest, UnpacksAndPassesTheChecksBeforePlay) {
  EXPECT_EQ(archinym, kDemoArchinym);
  std::vector<std::string> warnings;
  static std::vector<std::string>* seen;
  seen = &warnings;
  sanity_hooks.show_future_warning = [](const std::string& t) { seen->push_back("future: " + t); };
  sanity_hooks.POP_WARNING = [](const std::string& t) { seen->push_back("pop: " + t); };
  ReportCapture reports;
  LogWatch log;
  RPG_SANITY_CHECKS();
  CHECK_MAP_COUNT();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_FALSE(log.has("rpgfix:")) << log.text();  // the map count was right
  for (const auto& r : reports.reports()) EXPECT_LT(r.level, errShowError) << r.message;
  EXPECT_EQ(gamedata_game.gen[genHighestMap], kDemoVillageMap);
  EXPECT_EQ(LOAD_TITLETEXT(), kDemoTitleText);
}

TEST_F(DemoGameTest, GraphicsReadBack) {
  std::array<RGBcolor, 256> pal{};
  LOADPALETTE(pal.data(), gamedata_game.gen[genMasterPalette]);
  std::set<uint32_t> distinct;
  for (const RGBcolor& c : pal) distinct.insert(c.r << 16 | c.g << 8 | c.b);
  EXPECT_GT(distinct.size(), 200u);  // a real palette, not the built-in one or zeros

  UiColorTable colors{};
  BoxStyleTable boxes{};
  LOADUICOLORS(colors, boxes, 0, pal.data());
  EXPECT_NE(colors[13], colors[0]);  // text stands out from the background

  std::vector<int32_t> font(1024), builtin;
  XBLOAD(lumpprefix + ".fnt", font, "no font");
  GETDEFAULTFONT(builtin);
  for (int32_t& w : font) w &= 0xFFFF;  // words are read back signed
  EXPECT_EQ(font, builtin);

  Frame* backdrop = FRAME_LOAD(9, gamedata_game.gen[genTitleBackdrop]);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->w, 320);
  EXPECT_EQ(backdrop->h, 200);
  std::set<uint8_t> used(backdrop->image, backdrop->image + 320 * 200);
  EXPECT_GT(used.size(), 60u);  // sky, hills and title shades
  FRAME_UNLOAD(&backdrop);
  Frame* tiles = FRAME_LOAD(12, 0);
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->h, 3200);
  EXPECT_NE(tiles->image[20 * 20 * 3 + 20 * 10 + 10], 0);  // the water tile's middle
  FRAME_UNLOAD(&tiles);
  Frame* walkabout = FRAME_LOAD(4, 1);
  ASSERT_NE(walkabout, nullptr);
  EXPECT_EQ(walkabout->arraylen, 8);
  FRAME_UNLOAD(&walkabout);
}

TEST_F(DemoGameTest, HeroItemsMapTextBoxesAndMenusReadBack) {
  HeroDefinition hero;
  LOADHERODATA(hero, gamedata_game.gen[genStartHero]);
  EXPECT_EQ(hero.name, "Wren");

  // Every item up to the highest id reads without a log line (a missing or
  // short record logs one); the Stick and the Sword are weapons.
  EXPECT_EQ(gamedata_game.gen[genHighestItem], kDemoFullItems - 1);
  LogWatch watch;
  for (int32_t id = 0; id < kDemoFullItems; id++) {
    SCOPED_TRACE(id);
    ItemDefinition item;
    LOADITEMDATA(item, id);
    if (id < kDemoItems) {
      EXPECT_EQ(item.name, kDemoItemTexts[id].first);
      EXPECT_EQ(item.description, kDemoItemTexts[id].second);
    }
    EXPECT_EQ(item.equippable[0], id != kDemoHerb);
  }
  EXPECT_EQ(watch.text(), "");
  EXPECT_EQ(hero.default_weapon, kDemoStick);

  std::vector<TileMap> layers;
  ASSERT_TRUE(LOADTILEMAPS(layers, lumpprefix + ".t00", true));
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].wide, kDemoMapWide);
  EXPECT_EQ(layers[0].high, kDemoMapHigh);
  TileMap walls;
  LOADTILEMAP(walls, lumpprefix + ".p00");
  const int start = gamedata_game.gen[genStartY] * kDemoMapWide + gamedata_game.gen[genStartX];
  EXPECT_EQ(walls.data.at(start), 0);  // the hero starts on open ground
  EXPECT_EQ(walls.data.at(0), 15);     // the border trees block
  ZoneMap zones;
  LOADZONEMAP(zones, lumpprefix + ".z00");
  ZoneInfo* pond = GETZONEINFO(zones, 1);
  ASSERT_NE(pond, nullptr);
  EXPECT_EQ(pond->name, "Pond");
  DELETEZONEMAP(zones);

  std::vector<NpcDefinition> defs;
  LOADNPCD(lumpprefix + ".n00", defs);
  ASSERT_GE(defs.size(), 2u);
  EXPECT_EQ(defs[0].textbox, 2);
  EXPECT_EQ(defs[1].activation, 1);  // the Slime by the road fights on touch
  std::vector<NpcInstance> npcs(300);
  LOADNPCL(lumpprefix + ".l00", npcs);
  EXPECT_EQ(npcs[0].id, 1);
  EXPECT_EQ(npcs[0].x, 15 * 20);
  std::array<DoorRecord, 100> doors{};
  DESERDOORS(lumpprefix + ".dox", doors, 0);
  EXPECT_TRUE(doors[0].exists && doors[1].exists);

  TextBoxDefinition box;
  LOADTEXTBOX(box, gamedata_game.gen[genStartTextbox]);
  ASSERT_FALSE(box.lines.empty());
  EXPECT_EQ(box.lines[0], "Welcome to the meadow, Wren!");

  INIT_GAME_MENU_SET();
  MenuDef menu;
  LOADMENUDATA(gamedata_game.game_menu_set, menu, 0);
  EXPECT_EQ(menu.name, "Main Menu");
  EXPECT_EQ(menu_item_count(menu), 7);
}

// The first fight is fair to a player who reads the menus: active-time meters
// stop while a hero's menu or target cursor is open, and the Herb and Mend aim
// at the party, the most hurt hero first, from either hero.
TEST_F(DemoGameTest, BattlesWaitForTheMenusAndCuresAimAtTheParty) {
  EXPECT_TRUE(PREFBIT(13)) << "battles run on while a menu is open";
  auto bslot = std::make_unique<BattleSprites>();
  for (int32_t slot : {0, 1, 4, 5}) {
    (*bslot)[slot].vis = -1;
    (*bslot)[slot].stat.cur[0] = (*bslot)[slot].stat.max[0] = 40;
  }
  (*bslot)[1].stat.cur[0] = 10;  // the second hero is hurt
  for (const char* name : {"Herb", "Mend"}) {
    int32_t id = -1;
    AttackDefinition cure;
    for (int32_t a = 0; a <= gamedata_game.gen[genHighestAttack] && id < 0; ++a) {
      LOADATTACKDATA(cure, a);
      if (cure.name == name) id = a;
    }
    ASSERT_GE(id, 0) << name;
    for (int32_t user : {0, 1}) {
      SCOPED_TRACE(std::string(name) + " used by hero " + std::to_string(user));
      TargetMask mask;
      GET_VALID_TARGS(mask, user, cure, *bslot);
      std::string valid;  // per slot 0-11: 1 valid, 0 not
      for (int32_t m : mask) valid += m ? '1' : '0';
      EXPECT_EQ(valid, "110000000000") << "the two heroes only";
      EXPECT_EQ(FIND_PREFERRED_TARGET(mask, user, cure, *bslot), 1);
    }
  }
}

// The trader buys back what it sells, and the file browser shows the whole
// description.
TEST_F(DemoGameTest, TheTraderBuysHerbsAndTheBrowserShowsTheWholeDescription) {
  GETITEM(kDemoHerb, 1);
  GETITEM(kDemoSword, 1);
  std::vector<int32_t> stuff;
  LOADSHOPSTUF(stuff, 0);
  SellUnsellable unsellable;
  SellPrices price{};
  SELLSTUFF_REFRESH(1, kStuffWords, unsellable, price, stuff);
  EXPECT_EQ(price[0], kDemoHerbSellPrice);
  EXPECT_EQ(price[1], kDemoSwordSellPrice);
  std::string info;
  SELLSTUFF_INFOSTR(0, info, stuff, unsellable, price, 1, kStuffWords);
  EXPECT_EQ(info, "Worth $" + std::to_string(kDemoHerbSellPrice));

  EXPECT_EQ(LOAD_ABOUTLINE(workingdir + "/browse.txt"), kDemoAboutLine);
  EXPECT_EQ(LOAD_ABOUTLINE(""), kDemoAboutLine);
}

}  // namespace
