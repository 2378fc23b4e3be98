/*
 * Runs the shop menu from opening to closing and checks what it leaves behind: sounds, gold, hit
 * points, queued scripts, painted pixels and calls to replaced hooks. Key presses are recorded
 * before SHOP is entered, since it returns only once the shop has closed. What happens in between
 * is caught by callbacks that note it in statics. The entry list is checked on a ShopMenu opened
 * directly instead, without any keys.
 */
#include "menus/shop.h"

#include "gamedata/masterpal.h"
#include "menus/equipmenu.h"
#include "menus/minimap.h"
#include "menus/teammenu.h"
#include "state/herowalkers.h"
#include "gamedata/uilook.h"
#include "menus/shoptest.h"
#include "script/scriptlog.h"
#include "script/triggers.h"
#include "state/gamehooks.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace shoptest;

// PARTY_CHANGE_UPDATES calls so far (each ends in VISHERO), and the save
// picker's calls and answer.
int32_t party_updates = 0;
int32_t save_picks = 0;

class ShopMenuTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    party_updates = save_picks = 0;
    game_hooks.VISHERO = [] { ++party_updates; };
    game_hooks.PICKSAVE = [] {
      ++save_picks;
      return -1;
    };
    DEQUEUE_SCRIPTS();
  }
  void TearDown() override {
    minimap_seam = nullptr;  // menus/minimap.h has no reset of its own
    ShopTest::TearDown();
  }
  // The taps go in first because SHOP doesn't return until the shop has closed. keys also sets
  // ticks_seen back to 0, so a test can tell that no key was read.
  void shop(int32_t n, const std::vector<uitest::Tap>& taps, int32_t last_tick = 40) {
    keys(taps, last_tick);
    SHOP(n);
    stop_keys();
  }
  // The entries as kind names.
  static std::string entries(const ShopMenu& m) {
    static const char* names[] = {"Buy", "Sell", "Hire", "Inn", "Equip", "Save", "Map", "Team", "Exit"};
    std::string out;
    // Exit sits at index services, after the last service, so the loop includes that index: Map
    // and Sell give services 2 and three entries.
    for (int32_t i = 0; i <= m.services; ++i) {
      out += i ? " " : "";
      out += names[m.kinds[static_cast<size_t>(i)]];
      EXPECT_EQ(m.captions[static_cast<size_t>(i)], names[m.kinds[static_cast<size_t>(i)]]);
    }
    return out;
  }
  GameHooksGuard hooks_;
};

TEST_F(ShopMenuTest, OffersTheServicesInBitOrderThenExit) {
  struct Case {
    const char* what;
    int32_t bits;
    std::string entries;
    bool autopick;
  };
  // 0xFF00 sets eight bits that name no service. With Team added one service remains, so the shop
  // still counts as having a single choice.
  const Case cases[] = {
      {"Map and Sell", shopBitMap | shopBitSell, "Sell Map Exit", false},
      {"the Inn alone", shopBitInn, "Inn Exit", true},
      {"every service", 0xFF, "Buy Sell Hire Inn Equip Save Map Team Exit", false},
      {"bits 8 to 15 are ignored", 0xFF00 | shopBitTeam, "Team Exit", true},
      {"Save, Equip and Hire", shopBitSave | shopBitEquip | shopBitHire, "Hire Equip Save Exit", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_shops({{.name = "Mart", .services = c.bits}});
    ShopMenu m;
    ASSERT_TRUE(shop_menu_open(m, 0));
    EXPECT_EQ(entries(m), c.entries);
    EXPECT_EQ(m.autopick, c.autopick);
    EXPECT_EQ(m.name, "Mart");
    EXPECT_EQ(m.record.size(), static_cast<size_t>(kShopBufferWords));
    shop_menu_close(m);
  }

  // A damaged name length shows the 15 characters the record holds.
  write_shops({{.name = "General Goods Co", .services = shopBitBuy, .name_length = 40}});
  ShopMenu m;
  ASSERT_TRUE(shop_menu_open(m, 0));
  // The text written is 16 characters long, so its last o is lost. A length of 40 taken at its
  // word would run past the name.
  EXPECT_EQ(m.name, "General Goods C");
  shop_menu_close(m);
}

TEST_F(ShopMenuTest, AShopOfferingNothingReturnsAtOnceSilently) {
  write_shops({{.name = "Closed", .inn_price = 5}, {.name = "Open", .services = shopBitInn}});
  // Colour 5 fills the page before the shops run, so a pixel still reading 5 afterwards was not
  // painted over.
  CLEARPAGE(vpage, 5);
  for (int32_t n : {0, 7, -1}) {  // no bits, no such record, a bad number
    SCOPED_TRACE(n);
    shop(n, {});
    EXPECT_EQ(uitest::ticks_seen, 0) << "no keys read";
    EXPECT_EQ(played(), std::vector<int32_t>{});
    EXPECT_EQ(party_updates, 0);
    EXPECT_EQ(uitest::page_pic(vpage, 160, 90, 1, 1), "5") << "nothing drawn";
  }
}

TEST_F(ShopMenuTest, AnInnAloneRunsThePromptAtOnceAndClosesWhateverTheAnswer) {
  write_shops({{.name = "Inn", .services = shopBitInn, .inn_price = 10}});
  hero(0, "Ann", 3, 40);
  CLEARPAGE(vpage, 5);
  struct Case {
    const char* what;
    int32_t gold;
    std::vector<uitest::Tap> taps;
    std::vector<int32_t> sounds;  // the shop's accept, then the prompt's
    int32_t gold_after, hp_after;
  };
  // The three sounds of the paid case are the shop opening, the prompt opening and the payment.
  // With 9 gold against a price of 10, Enter is refused with a cancel sound and the prompt stays
  // until Esc adds a second one.
  const Case cases[] = {
      {"paid", 10, {{3, SC_ENTER}}, {kAccept, kAccept, kAccept}, 0, 40},
      {"declined", 10, {{3, SC_ESC}}, {kAccept, kAccept, kCancel}, 10, 3},
      {"too little money, then declined", 9, {{3, SC_ENTER}, {5, SC_ESC}}, {kAccept, kAccept, kCancel, kCancel},
       9, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakesound::calls.clear();
    state_play.gold = c.gold;
    GAMESTATE.party[0].cur[0] = 3;
    shop(0, c.taps);
    EXPECT_EQ(played(), c.sounds);
    EXPECT_EQ(state_play.gold, c.gold_after);
    EXPECT_EQ(GAMESTATE.party[0].cur[0], c.hp_after);
    EXPECT_EQ(uitest::page_pic(vpage, 113, 130, 1, 1), "5") << "the list is never drawn";
  }
}

TEST_F(ShopMenuTest, CancelOnTheFirstTickClosesAnAutoPickShopBeforeItsService) {
  write_shops({{.name = "Inn", .services = shopBitInn, .inn_price = 10}});
  hero(0, "Ann", 3, 40);
  // Enough to pay the price, so unchanged gold comes from the prompt never opening, not from a
  // lack of money.
  state_play.gold = 10;
  shop(0, {{1, SC_ESC}});
  EXPECT_EQ(played(), (std::vector<int32_t>{kAccept, kCancel})) << "no prompt";
  EXPECT_EQ(state_play.gold, 10);
  EXPECT_EQ(party_updates, 1) << "the updates of leaving";
}

TEST_F(ShopMenuTest, APaidInnWithAScriptTriggersItAndClosesTheShop) {
  std::vector<ShopRecord> shops(4);
  // Shops 0 to 2 stay at their defaults and only fill the file up to record 3. That number comes
  // back in the trigger's location, ID 3.
  shops[3] = {.name = "Rest", .services = shopBitBuy | shopBitInn, .inn_price = 10, .inn_script = 5};
  write_shops(shops);
  hero(0, "Ann", 3, 40);
  state_play.gold = 15;
  // Down to the Inn, choose it, pay in the prompt: the shop is gone.
  shop(3, {{2, SC_DOWN}, {4, SC_ENTER}, {7, SC_ENTER}});
  EXPECT_EQ(played(), (std::vector<int32_t>{kAccept, kCursor, kAccept, kAccept}));
  EXPECT_EQ(state_play.gold, 5);
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 40);
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  EXPECT_EQ(script_play.script_queue[0]->script_id, 5);
  EXPECT_EQ(script_play.script_queue[0]->trigger_type, "inn");
  EXPECT_EQ(script_play.script_queue[0]->trigger_loc, "ID 3");
  EXPECT_EQ(GAMESTATE.fade_in_queued, 0) << "no fade";
}

TEST_F(ShopMenuTest, APaidInnWithoutAScriptFadesOutAndInAndTheListStays) {
  write_shops({{.name = "Rest", .services = shopBitBuy | shopBitInn, .inn_price = 10}});
  hero(0, "Ann", 3, 40);
  state_play.gold = 15;
  GAMESTATE.script_log.filename = std::filesystem::absolute("script_log.txt").string();
  START_SCRIPT_TRIGGER_LOG();
  // The fade-out's colour: UI colour 48, a master colour of its own.
  gamedata_run.uilook[48] = 77;
  gamedata_run.gamemasterpal[77] = RGBcolor{.col = 0x123456};
  // Static so that the lambda can reach it without a capture, which also means it must be cleared
  // by hand for each run.
  static bool faded_out;
  faded_out = false;
  fake_.present = [](Surface*, RGBPalette* pal) -> int32_t {
    // Entries 0 and 200 must both hold the fade colour, so one entry that happens to match isn't
    // enough. The mask leaves only the 24 colour bits to compare.
    if (pal && (pal->col[0].col & 0xFFFFFF) == 0x123456 && (pal->col[200].col & 0xFFFFFF) == 0x123456)
      faded_out = true;
    return 0;
  };
  load_fake_backend(fake_);
  io_mousebits = &uitest::fake_mousebits;
  shop(0, {{2, SC_DOWN}, {4, SC_ENTER}, {7, SC_ENTER}, {10, SC_ESC}});
  EXPECT_EQ(played(), (std::vector<int32_t>{kAccept, kCursor, kAccept, kAccept, kCancel}))
      << "the shop's cancel sound: the list stayed";
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 40);
  EXPECT_TRUE(faded_out);
  EXPECT_NE(read_file_bytes(GAMESTATE.script_log.filename).find("Fading in the screen"), std::string::npos);
  EXPECT_EQ(GAMESTATE.fade_in_queued, 0) << "the fade-in ran";
  EXPECT_TRUE(script_play.script_queue.empty());
}

TEST_F(ShopMenuTest, TheListAndTheNameBoxAreDrawnOverTheHeldScreen) {
  write_shops({{.name = "Mart", .services = 0xFF}});
  CLEARPAGE(vpage, 5);
  static std::vector<std::string> rows;
  rows.clear();
  uitest::on_tick = [](int32_t n) {
    // What loop ticks 0 and 1 drew: the name, the cursor's row (Buy) and
    // the Exit row, at y 189.
    if (n != 3 && n != 4) return;
    // Each string reads name, cursor row, Exit row, gap. With nine rows of 10 pixels from y 109,
    // Exit is at 109 + 8 * 10 = 189, and y 103 lies just above the list.
    rows.push_back(uitest::page_pic(vpage, 150, 87, 1, 1) + uitest::page_pic(vpage, 150, 112, 1, 1) +
                   uitest::page_pic(vpage, 150, 192, 1, 1) + uitest::page_pic(vpage, 150, 103, 1, 1));
  };
  shop(0, {{4, SC_ESC}});
  // Name in Text (D), the cursor flashing Selected (Flash) (4) and Selected
  // (3), Exit in Menu item (1), the held screen (5) between the name box and
  // the list.
  EXPECT_EQ(rows, (std::vector<std::string>{"D415", "D315"}));
}

TEST_F(ShopMenuTest, EquipMapAndTeamOpenTheirScreensForTheShop) {
  // Rows: Equip, Map, Team, Exit.
  write_shops({{.name = "Guild", .services = shopBitEquip | shopBitMap | shopBitTeam}});
  hero(0, "Ann", 30, 40);
  SET_HEROPOS(0, {140, 60});
  static std::vector<std::string> seen;
  seen.clear();
  minimap_seam = [](int32_t x, int32_t y) { seen.push_back("minimap " + std::to_string(x) + "," + std::to_string(y)); };
  // An open menu is noted on each tick it stays open, so seen holds runs of the same string.
  // mouse_tick is called at the end because this lambda replaces it as the tick callback.
  uitest::on_tick = [](int32_t n) {
    if (menus_game.equip_menu_open)
      seen.push_back("equip " + std::to_string(menus_game.equip_menu_open->who) + " " +
                     std::to_string(menus_game.equip_menu_open->can_switch_hero));
    if (menus_game.hero_swap_menu_open)
      seen.push_back("team " + std::to_string(menus_game.hero_swap_menu_open->allow_reserve));
    mouse_tick(n);
  };
  const auto first_of_each = [] {
    std::vector<std::string> out;
    for (const std::string& s : seen)
      if (out.empty() || out.back() != s) out.push_back(s);
    return out;
  };
  // A lone active hero is picked without asking; the equipment screen may
  // switch heroes. The minimap is at the leader; the team menu reaches the
  // reserve.
  shop(0, {{2, SC_ENTER}, {8, SC_ESC}, {14, SC_DOWN}, {17, SC_ENTER}, {22, SC_DOWN}, {25, SC_ENTER},
           {31, SC_ESC}, {37, SC_ESC}},
       50);
  // The taps at 2, 17 and 25 choose Equip, Map and Team, and the Esc at 8 and 31 closes the first
  // and last of these. The map needs no closing key, as its seam only notes the position and
  // returns.
  EXPECT_EQ(first_of_each(), (std::vector<std::string>{"equip 0 -1", "minimap 140,60", "team -1"}));
  EXPECT_EQ(played().front(), kAccept);
  EXPECT_EQ(played().back(), kCancel) << "the shop left last";
}

TEST_F(ShopMenuTest, MouseMovesChoosesAndCancelsInTheViewsCoordinates) {
  // Rows: Inn at y 109, Save at 119, Exit at 129; the box x 112-207, y 104-143.
  write_shops({{.name = "Mart", .services = shopBitInn | shopBitSave}});
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  struct Case {
    const char* what;
    std::map<int32_t, MouseStep> plan;
    std::vector<uitest::Tap> taps;
    int32_t picks;
    std::vector<int32_t> sounds;
  };
  // In the plans, y 121 falls in Save's row (119 to 128), 131 in Exit's and 141 below the rows but
  // inside the box. A press that travels from x 20 to 38 counts as a drag, so its release leaves
  // the shop open, and Down and Enter then still reach Save.
  const Case cases[] = {
      {"a release over Save chooses it", {{3, {160, 121, 1}}, {4, {160, 121, 0}}}, {{8, SC_ESC}}, 1,
       {kAccept, kCancel}},
      {"holding over Save only moves the cursor", {{3, {120, 120, 1}}}, {{8, SC_ESC}}, 0, {kAccept, kCancel}},
      {"held then Enter: Save", {{3, {200, 122, 1}}}, {{8, SC_ENTER}, {10, SC_ESC}}, 1, {kAccept, kCancel}},
      {"a click on Exit leaves", {{3, {160, 131, 1}}, {4, {160, 131, 0}}}, {}, 0, {kAccept, kCancel}},
      {"a right click on a row leaves", {{3, {160, 121, 2}}, {4, {160, 121, 0}}}, {}, 0, {kAccept, kCancel}},
      {"a left click outside leaves", {{3, {20, 20, 1}}, {4, {20, 20, 0}}}, {}, 0, {kAccept, kCancel}},
      {"a left drag outside doesn't",
       {{3, {20, 20, 1}}, {4, {26, 20, 1}}, {5, {32, 20, 1}}, {6, {38, 20, 1}}, {7, {38, 20, 0}}},
       {{10, SC_DOWN}, {12, SC_ENTER}, {14, SC_ESC}}, 1, {kAccept, kCursor, kCancel}},
      {"a click in the box below the rows does nothing", {{3, {160, 141, 1}}, {4, {160, 141, 0}}},
       {{8, SC_ESC}}, 0, {kAccept, kCancel}},
  };
  // At 640x400 the view starts at (160, 100), so mouse_tick turns the planned point (160, 121)
  // into (320, 221) on the page. The same cases must pass at both sizes.
  for (const auto& [w, h] : {std::pair{320, 200}, {640, 400}}) {
    use_resolution(w, h);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " on " << w << "x" << h);
      fakesound::calls.clear();
      save_picks = 0;
      // The cases that hold Save never let go of the button, so a fresh mouse keeps it from being
      // still pressed in the next case.
      uitest::mouse = uitest::FakeMouse{};
      mouse_plan = c.plan;
      shop(0, c.taps);
      EXPECT_EQ(save_picks, c.picks);
      EXPECT_EQ(played(), c.sounds);
    }
  }

  // The plan of the first case again with the mouse switched off: the release over Save chooses
  // nothing, and Esc closes the shop.
  SET_GEN_BOOL("/mouse/mouse_menus", false);
  save_picks = 0;
  mouse_plan = {{3, {160, 121, 1}}, {4, {160, 121, 0}}};
  shop(0, {{8, SC_ESC}});
  EXPECT_EQ(save_picks, 0) << "the mouse is off";
}

}  // namespace
