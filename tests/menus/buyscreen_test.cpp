/*
 * Checks the shop's buy and hire screen against a small game written to disk: what may be bought,
 * what a purchase changes, how the slices are laid out, and how the open screen reacts tick by
 * tick. A test writes its shops as lumps, fills the global party, gold and inventory, and then
 * takes one of two paths. It either loads shop 0 into a bare state record and calls single
 * functions on it, or opens the whole screen and feeds it keys and clicks. Results are read back
 * from the slices, the global game state and the recorded sounds. Because that state is global, a
 * test that runs several cases resets it before each one.
 */
#include "menus/buyscreen.h"

#include "../ui/uitest.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/levels.h"
#include "gamedata/names.h"
#include "gamedata/shop.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "sliceedit/detailrules.h"
#include "sliceedit/sliceedit.h"
#include "sliceedit/slicetree.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritetypes.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/tags.h"
#include "support/fakesound.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The numbers are all different, so a recorded list of played values shows which sounds came and
// in what order.
constexpr int32_t kAccept = 10, kCancel = 11, kCursor = 12, kBuy = 13, kHire = 14, kCantBuy = 15;
// Items
constexpr int32_t kPotion = 0, kSword = 1, kHerb = 2, kGem = 3;
// Heroes: 0 Wren (level 2, portrait 4), 1 Ash (the party's average level, no portrait)
constexpr int32_t kWren = 0, kAsh = 1;

// Entries are named as their things, as an editor names them.
StuffRecord item_stuff(int32_t id, int32_t price, int32_t stock = -1) {
  // Indexed by id without a check. hero_stuff also passes its hero id through here before
  // replacing the name, so hero ids must stay in 0 to 3 as well.
  static const char* const kNames[] = {"Potion", "Sword", "Herb", "Gem"};
  StuffRecord s;
  s.name = kNames[id];
  s.id = id;
  s.price = price;
  s.stock = stock;
  return s;
}
// level_plus1 is the level plus one, so the default 0 becomes -1 and the entry has no level of its
// own, while 7 + 1 becomes 7. The price and the unlimited stock come from item_stuff.
StuffRecord hero_stuff(int32_t id, int32_t price, int32_t level_plus1 = 0) {
  StuffRecord s = item_stuff(id, price);
  s.name = id == kWren ? "Wren" : "Ash";
  s.type = 1;
  // Word 26 is the hire level; LOAD_SHOP_STUFF writes a level child for 0 or more.
  s.sell_type_or_level = level_plus1 - 1;
  return s;
}
// trade-in pairs (item, count) into words 25, 30, 31-36.
StuffRecord with_trades(StuffRecord s, const std::vector<std::pair<int32_t, int32_t>>& trades) {
  // The item is stored one higher and the count one lower: {kHerb, 3} becomes 3 and 2. The record
  // has room for four pairs, so a fifth would be dropped silently.
  for (size_t k = 0; k < trades.size() && k < 4; ++k) {
    s.trade[2 * k] = trades[k].first + 1;
    s.trade[2 * k + 1] = trades[k].second - 1;
  }
  return s;
}

// The text a text slice shows.
std::string text_of(Slice* sl) { return GETTEXTSLICEDATA(sl)->s; }

// Offers two separate ways in. load_shop builds st_ over doc_ for calls to single functions, while
// bs_ is a complete screen that a test opens with BUYSTUFF_OPEN and steps with tick. A test uses
// whichever it needs, and TearDown frees what was made.
class BuyScreenTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    // The working directory, the archinym and the lump prefix have to agree with the "quest" lumps
    // that write_shops puts there, because the loading code finds the game through these globals.
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    gamedata_game.gen[genBuySound] = kBuy;
    gamedata_game.gen[genHireSound] = kHire;
    gamedata_game.gen[genCantBuySound] = kCantBuy;
    // These are highest indexes, not counts. They match the four items and two heroes that
    // write_shops writes and the two rows of stock counters in fresh_game_state.
    gamedata_game.gen[genHighestItem] = 3;
    gamedata_game.gen[genHighestHero] = 1;
    gamedata_game.gen[genHighestShop] = 1;
    // Sprite slices keep records up to these (the words the sprite layer reads).
    sprite_hooks.gen_word(genHighestHeroSprite) = 30;
    // Wren's portrait 4 lies within this limit, and the hero sprites in use, 3 from the
    // definitions and 20 to 23 from put_hero, lie within the 30 above.
    sprite_hooks.gen_word(genHighestPortrait) = 10;
    fresh_game_state();
  }
  // A set doc marks bs_ as open. The stuff list in st_ points into doc_, so the slices go first
  // and the document after them, and the base class is torn down last.
  void TearDown() override {
    if (bs_.doc) BUYSTUFF_CLOSE(bs_);
    if (st_.root) DELETESLICE(st_.root);
    if (doc_) RELOAD::FREEDOCUMENT(doc_);
    UiTest::TearDown();
  }
  // Resets the globals that purchases change. It leaves gamedata_game.gen alone, so a case that
  // changes a word there has to put it back itself.
  static void fresh_game_state() {
    // A default HeroState has id -1, which the tests read as an empty party slot.
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{false, 0, 0, "           ", 0};
    // One row of zeroed counters for each of the two shops. A counter at 0 has not been set up;
    // listing the entry gives it stock + 1, so stock 1 becomes 2 and stock 0 becomes 1, which
    // means sold out. Unlimited stock is kept as -1.
    GAMESTATE.stock.assign(2, {});
    GAMESTATE.stock_origin.assign(2, {});
    state_play.tags.fill(0);
    state_play.gold = 0;
  }
  // The game with these shops (shop n's stuff in .stf records n * 50 + i).
  void write_shops(const std::vector<std::vector<StuffRecord>>& shops) {
    // Builds one item record of 240 words, which is the 480 bytes given to item_lump and to the
    // last binsize entry. The three sizes have to change together.
    auto item = [](const std::string& name, const std::string& desc, std::vector<std::pair<int32_t, int32_t>> words) {
      std::vector<int32_t> buf(240, 0);
      WRITEBADBINSTRING(name, buf, 0, 8, 0);
      WRITEBADBINSTRING(desc, buf, 9, 36, 0);
      // Set before the extra words are applied, so that an item can override it. Herb does so with
      // 99 and stacks onto Herbs already held; the other items keep 1.
      buf[210] = 1;
      for (auto [w, v] : words) buf[w] = v;
      return buf;
    };
    // Sword: a weapon for Wren only, HP +7, ATK +5, DEF -3.
    const std::vector<std::vector<int32_t>> items = {
        item("Potion", "Heals a little of what ails you", {}),
        item("Sword", "", {{49, 1}, {54, 7}, {56, 5}, {58, -3}, {66, 1 << kWren}}),
        item("Herb", "", {{210, 99}}), item("Gem", "", {})};
    // Wren has a default level, a default weapon with an HP bonus, and a portrait, so the info
    // panel has something to show for each. Her HP runs from 10 to 109, the same two numbers that
    // InfoPanelLines uses for its expected values.
    HeroDefinition wren;
    wren.name = "Wren";
    wren.default_level = 2;
    wren.default_weapon = kSword;
    wren.battle_sprite = 3;
    wren.battle_palette = 1;
    wren.portrait_sprite = 4;
    wren.portrait_palette = 2;
    wren.stats_at_zero[0] = 10;
    wren.stats_at_max[0] = 109;
    // Starts as a copy of Wren and so shares her HP range and battle sprite. Ash differs in having
    // no fixed level and no portrait, and in a default weapon, Potion, that adds no bonus.
    HeroDefinition ash = wren;
    ash.name = "Ash";
    ash.default_level = -1;
    ash.default_weapon = kPotion;
    ash.portrait_sprite = -1;
    std::vector<int16_t> last;
    // The lump wants the index of the last entry, so an empty shop gives -1. The size is made
    // signed before the subtraction, since 0 - 1 on an unsigned size would wrap.
    for (const auto& s : shops) last.push_back(static_cast<int16_t>(static_cast<int32_t>(s.size()) - 1));
    // Successive cases rewrite the same directory, so files still held open from the previous game
    // are closed before their lumps are replaced.
    close_lazily_closed_files();
    // write_rpgdir reports success with an empty string. ASSERT_EQ can stand here because the
    // method returns void; on failure it leaves this method but not the calling test.
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                  .add_lump("quest.itm", item_lump(items, 480))
                  .add_lump("heroes.reld", heroes_reld_lump({{kWren, wren}, {kAsh, ash}}))
                  .add_lump("quest.sho", shop_lump(last))
                  .add_lump("quest.stf", stuff_lump(shops))
                  .write_rpgdir(workingdir),
              "");
    // The heroes document and the binsize cache may still describe the previous game. Dropping
    // them makes the next load read the lumps just written.
    CLOSE_HEROES_RELD();
    CLEAR_BINSIZE_CACHE();
  }
  // The state record of shop 0 over its stuff document, with the slices built.
  RELOAD::Node* load_shop(int32_t kind = 0) {
    // Frees what an earlier call built, so a loop can call this once per case. The shop is read
    // from the lumps, so write_shops has to come first.
    if (st_.root) DELETESLICE(st_.root);
    if (doc_) RELOAD::FREEDOCUMENT(doc_);
    doc_ = RELOAD::CREATEDOCUMENT();
    RELOAD::Node* list = RELOAD::CREATENODE(doc_, "stuff_list");
    RELOAD::SETROOTNODE(doc_, list);
    LOAD_SHOP_STUFF(0, list);
    st_.shop_id = 0;
    st_.shoptype = kind;
    st_.stuff_list = list;
    BUYSTUFF_MAKE_SLICES(st_);
    // Screen positions are computed here because no draw happens on this path, and both the layout
    // test and BUYSTUFF_INIT_INFO_MENU depend on them.
    REFRESHSLICETREESCREENPOS(st_.root);
    return RELOAD::FIRSTCHILD(list, "stuff_slot");
  }
  // The sprite record is 20 plus the slot, so a test can tell from a sprite which slot it shows:
  // slot 2 has record 22. The reference returned lets the caller add equipment.
  static HeroState& put_hero(int32_t slot, int32_t id, int32_t lev, const std::string& name = "") {
    HeroState& h = GAMESTATE.party[static_cast<size_t>(slot)];
    h.id = id;
    h.lev = lev;
    h.name = name.empty() ? "P" + std::to_string(slot) : name;
    h.battle_pic = 20 + slot;
    h.battle_pal = 5;
    return h;
  }
  // Writes the slot directly instead of going through the code that adds items, so a test can set
  // up any count, such as three Potions in one slot.
  static void hold(int32_t slot, int32_t id, int32_t num) { state_play.inventory[slot] = InventorySlot{true, id, num, "", 0}; }
  // The alert line's text while its box shows, else "".
  std::string alert(BUYSTUFF_STATE& st) { return st.alert_box_sl->Visible ? text_of(st.alert_sl) : ""; }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }
  // One tick of the open screen, the keys newly down.
  bool tick(std::vector<int32_t> scancodes = {}) {
    // With no argument no key is newly down, which is how the tests let time pass.
    press_now(scancodes);
    // True means that the screen is finished. Its slices and document stay in place until
    // BUYSTUFF_CLOSE.
    return BUYSTUFF_TICK(bs_);
  }
  std::vector<std::string> list_captions() {
    std::vector<std::string> out;
    for (MenuDefItem* it : bs_.list.items) out.push_back(it->caption);
    return out;
  }

  fakesound::FakeSoundRig sound_;
  BUYSTUFF_STATE st_;
  // Owned by the fixture. The nodes that load_shop returns live in this document and die with the
  // next load_shop call.
  RELOAD::Doc* doc_ = nullptr;
  BuyScreen bs_;
};

// ---- Purchase rules ------------------------------------------------------------------------

TEST_F(BuyScreenTest, PurchaseRules) {
  // One entry in one shop, and what should come of it. For an entry that isn't listed, can_buy,
  // alert and sounds are not compared, but check still runs.
  struct Case {
    const char* name;
    StuffRecord stuff;
    std::function<void()> setup;
    bool listed, can_buy;
    std::string alert;
    std::vector<int32_t> sounds;
    std::function<void()> check;  // after the purchase (or the refusal)
  };
  // Reads the counter of shop 0, entry 0, which is enough because each case writes a single entry.
  auto counter = [] { return GAMESTATE.stock[0][0]; };
  // Most cases sit on a boundary: gold 7 buys at price 7 but not at 8. The negative price in the
  // last case pays the buyer, and 1999999998 + 5 would be 2000000003, so the gold stops at its
  // limit of 2000000000.
  const std::vector<Case> cases = {
      {"stock 1 (sold out) is not listed", item_stuff(kPotion, 5, 0), [] { state_play.gold = 10; }, false, false, "", {},
       [&] { EXPECT_EQ(counter(), 1); }},
      {"stock -1 is listed and never lowered", item_stuff(kPotion, 5, -1), [] { state_play.gold = 10; }, true, true,
       "Purchased Potion", {kBuy},
       [&] {
         // Unlimited stock stays at -1 after the sale, whereas a stocked entry loses one: stock 2
         // starts as counter 3 and ends as 2.
         EXPECT_EQ(counter(), -1);
         EXPECT_EQ(state_play.gold, 5);
         EXPECT_EQ(COUNTITEM(kPotion), 1);
       }},
      {"the last of a stocked entry (counter 2) goes", item_stuff(kPotion, 5, 1), [] { state_play.gold = 10; }, true, true,
       "Purchased Potion", {kBuy}, [&] { EXPECT_EQ(counter(), 1); }},
      {"a counter of 3 becomes 2", item_stuff(kPotion, 5, 2), [] { state_play.gold = 10; }, true, true, "Purchased Potion",
       {kBuy}, [&] { EXPECT_EQ(counter(), 2); }},
      {"gold equal to the price leaves 0", item_stuff(kGem, 7), [] { state_play.gold = 7; }, true, true, "Purchased Gem",
       {kBuy}, [] { EXPECT_EQ(state_play.gold, 0); }},
      {"too little gold for an item", item_stuff(kGem, 8), [] { state_play.gold = 7; }, true, false, "Cannot Afford",
       {kCantBuy}, [] { EXPECT_EQ(state_play.gold, 7); EXPECT_EQ(COUNTITEM(kGem), 0); }},
      {"too little gold for a hero", hero_stuff(kWren, 8), [] { state_play.gold = 7; put_hero(0, kWren, 1); }, true, false,
       "Cannot Hire", {kCantBuy}, [] { EXPECT_EQ(GAMESTATE.party[1].id, -1); }},
      {"four active heroes and room in the reserve", hero_stuff(kAsh, 0),
       [] { for (int32_t s = 0; s < 4; ++s) put_hero(s, kWren, 1); }, true, false, "No room in party", {kCantBuy},
       [] { EXPECT_EQ(GAMESTATE.party[4].id, -1); }},
      {"no room in the inventory", item_stuff(kGem, 0),
       [] {
         // Limits the inventory to slots 0 to 2 and fills all three with something other than a
         // Gem, so the Gem has neither a free slot nor a stack to join.
         gamedata_game.gen[genLastInventorySlot] = 2;
         for (int32_t s = 0; s <= 2; ++s) hold(s, kPotion, 1);
       },
       true, false, "No room in inventory", {kCantBuy}, [] { EXPECT_EQ(COUNTITEM(kGem), 0); }},
      {"a hire without a level joins at the average level", hero_stuff(kAsh, 0),
       [] { put_hero(0, kWren, 2); put_hero(1, kWren, 5); }, true, true, "Ash Joined!", {kHire},
       [] {
         // The hire goes to the first free slot, which is 2. Levels 2 and 5 average 3.5, which
         // becomes 4; cutting off the fraction would give 3.
         EXPECT_EQ(GAMESTATE.party[2].id, kAsh);
         EXPECT_EQ(GAMESTATE.party[2].lev, 4) << "3.5 rounds to even";
       }},
      {"a hire at the entry's level", hero_stuff(kWren, 0, 7 + 1), [] { put_hero(0, kAsh, 2); }, true, true,
       "Wren Joined!", {kHire}, [] { EXPECT_EQ(GAMESTATE.party[1].lev, 7); }},
      {"a trade-in short of its count", with_trades(item_stuff(kGem, 0), {{kHerb, 3}}), [] { hold(0, kHerb, 2); },
       true, false, "Cannot Afford", {kCantBuy}, [] { EXPECT_EQ(COUNTITEM(kHerb), 2); }},
      {"two trade-ins of one item each checked against the whole count",
       with_trades(item_stuff(kGem, 0), {{kHerb, 3}, {kHerb, 3}}), [] { hold(0, kHerb, 4); }, true, true,
       "Purchased Gem", {kBuy},
       [] {
         // Four Herbs are held and each pair asks for 3. Each pair is compared with the full 4, so
         // both pass. The first removal then leaves 1 and the second takes that 1.
         EXPECT_EQ(COUNTITEM(kHerb), 0) << "the second removal takes what is left";
         EXPECT_EQ(COUNTITEM(kGem), 1);
       }},
      {"a negative price can't wrap gold", item_stuff(kGem, -5), [] { state_play.gold = 1999999998; }, true, true,
       "Purchased Gem", {kBuy}, [] { EXPECT_EQ(state_play.gold, 2000000000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset has to come before setup, which it would otherwise wipe out, and setup before the
    // load, so that the shop is read with the party and inventory in place.
    fresh_game_state();
    write_shops({{c.stuff}});
    c.setup();
    RELOAD::Node* slot = load_shop(c.stuff.type == 1 ? 1 : 0);
    // Cleared after loading, so that the sounds compared below come from the checks and the
    // purchase alone.
    fakesound::calls.clear();
    // The listing check runs before any purchase, and the stock counter has its value by then: the
    // sold-out case expects 1 although nothing is bought.
    const bool listed = BUYSTUFF_CAN_SHOW(slot, st_);
    EXPECT_EQ(listed, c.listed);
    RELOAD::Node* thing = RELOAD::GETCHILDBYNAME(slot, c.stuff.type == 1 ? "hero" : "item");
    if (listed) {
      // The same question is asked twice. With false it only answers; with true a refusal also
      // shows its alert and plays its sound. Both answers must agree, since the silent one can't
      // explain itself to the player.
      EXPECT_EQ(BUYSTUFF_CAN_BUY(thing, st_, false), c.can_buy);
      EXPECT_EQ(sounds(), std::vector<int32_t>{}) << "the silent check plays nothing";
      EXPECT_EQ(alert(st_), "");
      const bool can = BUYSTUFF_CAN_BUY(thing, st_, true);
      EXPECT_EQ(can, c.can_buy);
      if (can) BUYSTUFF_DO_PURCHASE(st_, thing, 0);
      EXPECT_EQ(alert(st_), c.alert);
      EXPECT_EQ(st_.alert_ticks, c.alert.empty() ? 0 : 18);
      EXPECT_EQ(sounds(), c.sounds);
    }
    c.check();
    // The full-inventory case limits the slots through gen, which fresh_game_state doesn't reset.
    // Without this line the limit would carry over into the cases after it.
    gamedata_game.gen[genLastInventorySlot] = 0;
  }
}

TEST_F(BuyScreenTest, PurchaseTagsAndStockIndexes) {
  // set_tag 1 and -1 change nothing, -7 turns tag 7 off, 9 turns tag 9 on.
  for (int32_t set_tag : {1, -1, -7, 9}) {
    SCOPED_TRACE("set_tag " + std::to_string(set_tag));
    fresh_game_state();
    StuffRecord s = item_stuff(kGem, 0);
    s.buy_set_tag = set_tag;
    write_shops({{s}});
    // Tag 7 starts on so that -7 has something to turn off. The snapshot is taken afterwards, and
    // comparing the whole tag array also catches a change to some other tag.
    SETTAG(7, 1);
    const auto before = state_play.tags;
    RELOAD::Node* slot = load_shop();
    BUYSTUFF_DO_PURCHASE(st_, RELOAD::GETCHILDBYNAME(slot, "item"), 0);
    auto want = before;
    if (set_tag == -7) SETTAG(want, 7, 0);
    if (set_tag == 9) SETTAG(want, 9, 1);
    EXPECT_EQ(state_play.tags, want);
  }
  // A stock index without a counter lowers nothing and shows no stock line;
  // the default index is used only without a "stockidx" child.
  fresh_game_state();
  write_shops({{item_stuff(kGem, 0)}});
  RELOAD::Node* slot = load_shop();
  RELOAD::Node* thing = RELOAD::GETCHILDBYNAME(slot, "item");
  RELOAD::Node* idx = RELOAD::GETCHILDBYNAME(thing, "stockidx");
  // An index beyond the shop's own counters. With 50 records to a shop, 60 counted straight
  // through would land on entry 10 of shop 1, so both rows are filled with 5 and a lowered counter
  // would stand out.
  RELOAD::SETCONTENT(idx, int64_t{60});
  std::array<int32_t, kStockEntries> fives;
  fives.fill(5);
  GAMESTATE.stock[0] = GAMESTATE.stock[1] = fives;
  // The default index 3 is passed but must not be used while the child exists, even though the
  // child's index leads nowhere.
  BUYSTUFF_DO_PURCHASE(st_, thing, 3);
  EXPECT_EQ(GAMESTATE.stock[0], fives);
  EXPECT_EQ(GAMESTATE.stock[1], fives) << "index 60 of shop 0 is no counter of shop 1";
  BUYSTUFF_REFRESH_SELECTED(st_, thing);
  for (MenuDefItem* it : st_.info_menu.items) EXPECT_EQ(it->caption.find("in stock"), std::string::npos);
  // With the child gone the default index 3 applies, and that counter goes from 5 to 4.
  RELOAD::FREENODE(idx);
  BUYSTUFF_DO_PURCHASE(st_, thing, 3);
  EXPECT_EQ(GAMESTATE.stock[0][3], 4);
}

// ---- Layout and the info panel ------------------------------------------------------------

TEST_F(BuyScreenTest, LayoutOfTheTreeAndTheInfoText) {
  write_shops({{}});
  load_shop();
  Slice* panel = LOOKUPSLICE(SL_SHOP_BUY_INFO_PANEL, st_.root);
  ASSERT_NE(panel, nullptr);
  // The title box is reached as the parent of the money text, so this also relies on the text
  // lying directly inside it.
  Slice* title = st_.money_sl->Parent;
  struct Row {
    const char* name;
    Slice* sl;
    // A value of -1 in x or w skips that check. The price line needs this because its box is as
    // wide as its text and so has no fixed left edge.
    int32_t x, y, w, h;  // screen position and size
  };
  const Row rows[] = {
      {"root: the 320x200 page", st_.root, 0, 0, 320, 200},
      {"info panel at the right", panel, 152, 0, 168, 176},
      {"title box 18 high, 4 below the panel's top", title, 152, 4, 168, 18},
      {"info area inside the body box", st_.info_sl, 156, 29, 160, 99},
      {"party row at the body's bottom", st_.party_sl, 156, 128, 160, 44},
      {"price line at the bottom", st_.price_box_sl, -1, 181, -1, 16},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.x >= 0) {
      EXPECT_EQ(r.sl->ScreenX, r.x);
    }
    EXPECT_EQ(r.sl->ScreenY, r.y);
    if (r.w >= 0) {
      EXPECT_EQ(r.sl->Width, r.w);
    }
    EXPECT_EQ(r.sl->Height, r.h);
  }
  // Boxes c = 40 apart, the first (c - 32) / 2 from the row's left edge.
  std::vector<int32_t> box_x;
  for (Slice* box : st_.party_box_sl) box_x.push_back(box->ScreenX - st_.party_sl->ScreenX);
  EXPECT_EQ(box_x, (std::vector<int32_t>{4, 44, 84, 124}));

  // Takes its numbers from the info area's screen rectangle, which load_shop has already brought
  // up to date.
  BUYSTUFF_INIT_INFO_MENU(st_);
  const MenuDef& m = st_.info_menu;
  EXPECT_EQ(m.max_rows, 12);
  EXPECT_EQ(m.min_chars, 20);
  EXPECT_EQ(m.max_chars, 20);
  // Measured from the middle of the 320-wide page. The info area starts at 156 and is 160 wide, so
  // its middle is 236, and 236 - 160 = 76.
  EXPECT_EQ(m.offset.x, 80 + 156 - 160);
  EXPECT_EQ(m.offset.y, 29 - 102);
  EXPECT_EQ(m.anchor_vert, 0);
  EXPECT_EQ(m.border, -8);
  EXPECT_EQ(m.item_spacing, -2);
  EXPECT_TRUE(m.hide_box);

  // The text colours are palette indexes taken at build time.
  gamedata_run.uilook[13] = 40;
  // The colours are changed after the slices were built. The expected values come from
  // small_uilook rather than this array, so a refresh that looked the colours up again would show
  // here.
  gamedata_run.uilook[16] = 41;
  BUYSTUFF_REFRESH_EMPTY(st_);
  EXPECT_EQ(GETTEXTSLICEDATA(st_.money_sl)->col, uitest::small_uilook(16));
  EXPECT_EQ(GETTEXTSLICEDATA(st_.price_sl)->col, uitest::small_uilook(13));
  EXPECT_EQ(GETTEXTSLICEDATA(st_.alert_sl)->col, uitest::small_uilook(13));
}

TEST_F(BuyScreenTest, InfoPanelLines) {
  struct Line {
    std::string text;
    int32_t col = 0;  // 0: the menu's own colours
    bool disabled = false;
    // Defined for whole lines, though the loop below compares field by field so that a failure
    // names the line and the part that differs.
    bool operator==(const Line&) const = default;
  };
  std::vector<std::string> stat;
  GETSTATNAMES(stat);
  const int32_t grey = uitest::small_uilook(2), plus = uitest::small_uilook(3), minus = uitest::small_uilook(5);
  // Both heroes have HP from 10 to 109, so one helper serves them. The numbers must follow
  // stats_at_zero and stats_at_max in write_shops.
  auto hp_at = [](int32_t level) { return std::to_string(ATLEVEL(level, 10, 109)); };
  struct Case {
    const char* name;
    StuffRecord stuff;
    std::function<void()> setup;
    std::vector<Line> lines;
    std::string price;  // the price line's text; "" hidden
  };
  // The description breaks after "of" because "Heals a little of what" has 22 characters and a
  // line holds 20. An empty description still takes a blank line. Strings with \x01 are split
  // before the count because a hex escape takes in any hex digits that follow it, so "\x012" would
  // be a single character.
  const std::vector<Case> cases = {
      {"an item for no slot: name, wrapped description, owned count",
       with_trades(item_stuff(kPotion, 50), {{kHerb, 2}}), [] { hold(0, kHerb, 1); hold(3, kPotion, 3); },
       {{"Potion"}, {"Heals a little of", grey}, {"what ails you", grey}, {"You own 3"}},
       PRICE_STRING(50) + ", Herb\x01" "2 (have 1)"},
      {"a weapon: one slot line, bonuses in two colours, stock and worn lines",
       with_trades(item_stuff(kSword, 0), {{kGem, 1}}),
       [] {
         // The worn Sword accounts for "Equipped 1", and since it isn't in the inventory there is
         // no "You own" line. The counter of 2 set below shows as "1 in stock", one less than it
         // holds.
         put_hero(0, kWren, 1).equip[0].id = kSword;
         put_hero(1, kAsh, 1);
         GAMESTATE.stock[0][0] = 2;
       },
       {{"Sword"},
        {"", grey},
        {"Equip: Weapon"},
        {"+7 " + stat[0], plus},
        {"+5 " + stat[2], plus},
        {"-3 " + stat[4], minus},
        {"1 in stock"},
        {"Equipped 1"}},
       "Trade for Gem (have 0)"},
      {"a hero at the party's average level, no portrait", hero_stuff(kAsh, 30),
       [] { put_hero(0, kWren, 2); put_hero(1, kWren, 5); GAMESTATE.stock[0][0] = 1; },
       {{"Ash", 0, true}, {hp_at(4) + " " + stat[0], 0, true}}, PRICE_STRING(30)},
      {"a hero's HP with the default weapon's bonus", with_trades(hero_stuff(kWren, 0), {{kHerb, 1}}),
       [] { GAMESTATE.stock[0][0] = -1; },
       {{"Wren", 0, true}, {std::to_string(ATLEVEL(2, 10, 109) + 7) + " " + stat[0], 0, true}},
       "Joins for Herb (have 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_game_state();
    write_shops({{c.stuff}});
    c.setup();
    RELOAD::Node* slot = load_shop(c.stuff.type);
    BUYSTUFF_REFRESH_SELECTED(st_, RELOAD::GETCHILDBYNAME(slot, c.stuff.type == 1 ? "hero" : "item"));
    std::vector<Line> lines;
    for (MenuDefItem* it : st_.info_menu.items) lines.push_back({it->caption, it->col, it->disabled});
    // A mismatch here doesn't stop the test. The loop stays within the shorter of the two lists,
    // so the lines they share are still compared.
    EXPECT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size() && i < c.lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].text) << "line " << i;
      EXPECT_EQ(lines[i].col, c.lines[i].col) << "line " << i;
      EXPECT_EQ(lines[i].disabled, c.lines[i].disabled) << "line " << i;
    }
    EXPECT_EQ(st_.price_box_sl->Visible != 0, !c.price.empty());
    if (!c.price.empty()) {
      EXPECT_EQ(text_of(st_.price_sl), c.price);
    }
    EXPECT_EQ(text_of(st_.money_sl), "You have " + PRICE_STRING(0));
    EXPECT_EQ(st_.info_state.active, 0);
  }
}

TEST_F(BuyScreenTest, InfoPanelBoxesSpritesAndAWrappedPriceLine) {
  // The weapon: Wren (slot 0) may equip it, Ash (slot 1) may not, slot 2 is empty.
  write_shops({{item_stuff(kSword, 10), hero_stuff(kWren, 0), hero_stuff(kAsh, 0),
                with_trades(item_stuff(kGem, 1000), {{kHerb, 12}, {kPotion, 3}, {kSword, 1}, {kHerb, 2}})}});
  put_hero(0, kWren, 1);
  put_hero(1, kAsh, 1);
  RELOAD::Node* slot = load_shop();
  // Walks to the nth entry in the order the shop lists them. Entries 1 and 2 are the heroes, whose
  // data sits in a "hero" child instead of an "item" child.
  auto thing = [&](int32_t n) {
    RELOAD::Node* s = slot;
    for (int32_t i = 0; i < n; ++i) s = RELOAD::NEXTSIBLING(s, "stuff_slot");
    return RELOAD::GETCHILDBYNAME(s, n == 1 || n == 2 ? "hero" : "item");
  };
  BUYSTUFF_REFRESH_SELECTED(st_, thing(0));
  EXPECT_TRUE(st_.party_sl->Visible);
  std::vector<int32_t> styles, animate;
  for (size_t i = 0; i < 4; ++i) {
    styles.push_back(GETRECTANGLESLICEDATA(st_.party_box_sl[i])->bgcol);
    // Extra[0] marks a hero who may equip the selected item. PartySpritesWalkThroughTheFrameTable
    // checks the animation that goes with it.
    animate.push_back(st_.party_sprite_sl[i]->Extra[0]);
    EXPECT_EQ(GETRECTANGLESLICEDATA(st_.party_box_sl[i])->border, -1);
  }
  EXPECT_EQ(styles, (std::vector<int32_t>{gamedata_run.boxlook[3].bgcol, gamedata_run.boxlook[0].bgcol, gamedata_run.boxlook[0].bgcol, gamedata_run.boxlook[0].bgcol}));
  EXPECT_EQ(animate, (std::vector<int32_t>{1, 0, 0, 0}));
  EXPECT_FALSE(st_.hire_box_sl->Visible);

  // Selecting a hero swaps the party row for the hire box. The sprite, palette and portrait come
  // from the hero's definition, not from a party member.
  BUYSTUFF_REFRESH_SELECTED(st_, thing(1));
  EXPECT_FALSE(st_.party_sl->Visible);
  EXPECT_TRUE(st_.hire_box_sl->Visible);
  EXPECT_TRUE(st_.portrait_box_sl->Visible);
  EXPECT_EQ(GETSPRITESLICEDATA(st_.hire_sprite_sl)->record, 3);
  EXPECT_EQ(GETSPRITESLICEDATA(st_.hire_sprite_sl)->pal, 1);
  EXPECT_EQ(GETSPRITESLICEDATA(st_.portrait_sl)->record, 4);
  EXPECT_EQ(GETSPRITESLICEDATA(st_.portrait_sl)->spritetype, 8);
  BUYSTUFF_REFRESH_SELECTED(st_, thing(2));
  EXPECT_FALSE(st_.portrait_box_sl->Visible) << "a portrait below 0 is none";
  EXPECT_FALSE(st_.price_box_sl->Visible) << "no price and no trade-ins: no price line";

  // Too wide for one line: the box spans the root and grows to the wrapped height + 8.
  BUYSTUFF_REFRESH_SELECTED(st_, thing(3));
  EXPECT_TRUE(st_.price_box_sl->Visible);
  EXPECT_EQ(st_.price_box_sl->Width, st_.root->Width);
  EXPECT_TRUE(GETTEXTSLICEDATA(st_.price_sl)->wrap);
  EXPECT_GT(st_.price_sl->Height, 10);
  EXPECT_EQ(st_.price_box_sl->Height, st_.price_sl->Height + 8);
  // Pairs are shown one by one in entry order, so the two Herb pairs are not added up. A count of
  // 1 is left out, as with the Sword, and trade-ins the player lacks are still listed.
  EXPECT_EQ(text_of(st_.price_sl), PRICE_STRING(1000) +
                                       ", Herb\x01" "12 (have 0), Potion\x01" "3 (have 0), Sword (have 0), Herb\x01"
                                       "2 (have 0)");
  // The next entry's short line unwraps it again.
  BUYSTUFF_REFRESH_SELECTED(st_, thing(0));
  EXPECT_FALSE(GETTEXTSLICEDATA(st_.price_sl)->wrap);
  EXPECT_EQ(st_.price_box_sl->Height, 16);
  EXPECT_EQ(st_.price_box_sl->Width, st_.price_sl->Width + 16);
}

// ---- The screen's ticks ---------------------------------------------------------------------

TEST_F(BuyScreenTest, AShopWithNothingOfTheKindClosesInItsFirstTick) {
  // One shop lists only a hero, opened to buy items; the other is empty.
  write_shops({{hero_stuff(kWren, 0)}, {}});
  for (int32_t shop : {0, 1}) {
    SCOPED_TRACE("shop " + std::to_string(shop));
    fakesound::calls.clear();
    // Local to the loop, so each shop gets a fresh screen. TearDown looks after bs_ alone, which
    // is why this one is closed by hand below.
    BuyScreen bs;
    BUYSTUFF_OPEN(bs, shop, 0);
    EXPECT_TRUE(bs.list.items.empty());
    EXPECT_EQ(text_of(bs.st.price_sl), "The shop is empty");
    // No key is down, so the close in the next line comes from the empty list and not from a
    // cancel.
    press_now({});
    EXPECT_TRUE(BUYSTUFF_TICK(bs));
    EXPECT_EQ(sounds(), std::vector<int32_t>{kCancel});
    BUYSTUFF_CLOSE(bs);
  }
}

TEST_F(BuyScreenTest, BuyingTheLastThingShowsTheEmptyShopUnderTheAlertThenCloses) {
  StuffRecord potion = item_stuff(kPotion, 5, 1);
  // Unlike the item's own name, which shows that the list uses the entry's name while the purchase
  // alert uses the item's.
  potion.name = "Cheap Potion";
  write_shops({{potion}});
  state_play.gold = 5;
  BUYSTUFF_OPEN(bs_, 0, 0);
  EXPECT_EQ(list_captions(), std::vector<std::string>{"Cheap Potion"}) << "the entry's own name";
  EXPECT_EQ(GAMESTATE.stock[0][0], 2) << "listing initialises the counter";
  EXPECT_FALSE(tick({SC_ENTER}));
  EXPECT_TRUE(bs_.list.items.empty());
  EXPECT_EQ(state_play.gold, 0);
  EXPECT_EQ(alert(bs_.st), "Purchased Potion");
  // The price box, hidden when an entry has no price or trade-ins, also carries the empty-shop
  // message.
  EXPECT_EQ(text_of(bs_.st.price_sl), "The shop is empty");
  EXPECT_EQ(bs_.st.price_box_sl->AlignVert, 1);
  EXPECT_EQ(bs_.st.price_box_sl->AnchorVert, 1);
  // Shown for 18 ticks counting the one of the purchase; then the screen closes silently.
  for (int32_t t = 2; t <= 18; ++t) {
    // The purchase itself was tick 1, so this loop covers the 17 ticks left of the 18. The tick
    // after it, the 19th, closes the screen.
    ASSERT_FALSE(tick()) << "tick " << t;
    EXPECT_EQ(alert(bs_.st), "Purchased Potion") << "tick " << t;
  }
  EXPECT_TRUE(tick());
  // No cancel sound here, unlike a shop that is empty from the start.
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kBuy}));
}

TEST_F(BuyScreenTest, PartySpritesWalkThroughTheFrameTable) {
  // Sword is the selected item, so Wren walks and Ash, who can't equip it, stands on frame 0.
  write_shops({{item_stuff(kSword, 0)}});
  put_hero(0, kWren, 1);
  put_hero(1, kAsh, 1);
  BUYSTUFF_OPEN(bs_, 0, 0);
  EXPECT_FALSE(bs_.st.party_sprite_sl[2]->Visible) << "an empty slot shows no sprite";
  EXPECT_EQ(GETSPRITESLICEDATA(bs_.st.party_sprite_sl[0])->record, 20);
  std::string walker, stander, hire;
  for (int32_t t = 0; t < 32; ++t) {
    ASSERT_FALSE(tick());
    walker += std::to_string(GETSPRITESLICEDATA(bs_.st.party_sprite_sl[0])->frame);
    stander += std::to_string(GETSPRITESLICEDATA(bs_.st.party_sprite_sl[1])->frame);
    hire += std::to_string(GETSPRITESLICEDATA(bs_.st.hire_sprite_sl)->frame);
  }
  // One digit per tick. Frames 0 and 1 change every two ticks for 20 ticks, then 2 and 3 hold for
  // four ticks each, and 0 and 1 return.
  EXPECT_EQ(walker, "00110011001100110011222233330011");
  EXPECT_EQ(stander, std::string(32, '0'));
  // The hire sprite keeps step even while an item is selected and its box is hidden.
  EXPECT_EQ(hire, walker);
  // A hero who joins while the screen is open shows at the next rebuild.
  put_hero(2, kAsh, 1);
  BUYSTUFF_REFRESH_MENU(bs_.st, bs_.list, bs_.list_state);
  EXPECT_TRUE(bs_.st.party_sprite_sl[2]->Visible);
  EXPECT_EQ(GETSPRITESLICEDATA(bs_.st.party_sprite_sl[2])->record, 22);
}

TEST_F(BuyScreenTest, AnAlertReplacedByAnotherRestartsItsCount) {
  // Herbs (which stack onto those held) too dear; no room for a Potion in a
  // full inventory of one row.
  write_shops({{item_stuff(kHerb, 100), item_stuff(kPotion, 0)}});
  gamedata_game.gen[genLastInventorySlot] = 2;
  for (int32_t s = 0; s <= 2; ++s) hold(s, kHerb, 1);
  BUYSTUFF_OPEN(bs_, 0, 0);
  ASSERT_EQ(list_captions(), (std::vector<std::string>{"Herb", "Potion"}));
  // Entries that can't be bought are greyed but stay selectable, and pressing Enter on one gives
  // the reason.
  EXPECT_TRUE(bs_.list.items[0]->disabled);
  EXPECT_TRUE(bs_.list.items[1]->disabled);
  EXPECT_FALSE(tick({SC_ENTER}));
  EXPECT_EQ(alert(bs_.st), "Cannot Afford");
  const int32_t first_width = bs_.st.alert_box_sl->Width;
  EXPECT_EQ(first_width, bs_.st.alert_sl->Width + 16);
  // Uses up part of the first alert. With the Down key this makes 7 ticks, so the second alert
  // starts on tick 8. If the count were not restarted, it would vanish after 11 ticks instead of
  // lasting the full 18 checked below.
  for (int32_t t = 0; t < 5; ++t) tick();
  EXPECT_FALSE(tick({SC_DOWN}));
  EXPECT_FALSE(tick({SC_ENTER}));
  EXPECT_EQ(alert(bs_.st), "No room in inventory");
  // The box is fitted to the new text, not left at the first alert's width.
  EXPECT_EQ(bs_.st.alert_box_sl->Width, bs_.st.alert_sl->Width + 16);
  EXPECT_NE(bs_.st.alert_box_sl->Width, first_width);
  for (int32_t t = 2; t <= 18; ++t) {
    ASSERT_FALSE(tick());
    EXPECT_EQ(alert(bs_.st), "No room in inventory") << "tick " << t;
  }
  tick();
  EXPECT_EQ(alert(bs_.st), "");
  // Enter is pressed twice but kAccept appears once, at the front: it belongs to opening the
  // screen, not to choosing an entry.
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCantBuy, kCursor, kCantBuy}));
}

// What the fake editor managed: slices deleted, and record slices offered another type.
int fake_deletions = 0;
// Globals because the editor seam is a plain function pointer and can't carry state. The test
// clears both before pressing F8.
std::vector<std::string> fake_retypable;

// An author without full access who deletes every slice the editor lets them
// delete, looks for type changes, and moves and restyles the info panel's parts.
void greedy_editor(Slice*& root) {
  SliceEditorSession ses;
  ses.full_access = false;
  INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(ses, 0);
  SET_EDITABLE_SLICE_TYPES(false);
  Slice* panel = LOOKUPSLICE(SL_SHOP_BUY_INFO_PANEL, root);
  // A slice that may be deleted acts as the control: without it, zero deletions could also mean
  // that the loop below had found nothing to try.
  NEWSLICEOFTYPE(slRectangle, panel);  // the author's own slice, which may go
  for (Slice* s = root; s; s = NEXTDESCENDENT(s, root))
    if (s->Protect && !detail_allowed_slice_types(ses, s).empty()) fake_retypable.push_back(SLICEPATH(s));
  // Searches again from the root after each deletion, since the deleted slice and its children
  // can't be used to continue the walk. The root itself is not tried. The loop ends once every
  // slice left is forbidden.
  for (;;) {
    Slice* victim = nullptr;
    std::string message;
    for (Slice* s = NEXTDESCENDENT(root, root); s && !victim; s = NEXTDESCENDENT(s, root))
      if (!SLICE_EDITOR_FORBIDDEN_SEARCH(s, ses.special_code_table, message)) victim = s;
    if (!victim) break;
    DELETESLICE(victim);
    ++fake_deletions;
  }
  panel->X -= 10;
  CHANGERECTANGLESLICE(panel->FirstChild, 5);
}

TEST_F(BuyScreenTest, F8EditorWithoutFullAccessKeepsTheSlicesTheScreenUses) {
  write_shops({{item_stuff(kSword, 0), item_stuff(kGem, 0)}});
  put_hero(0, kWren, 1);
  BUYSTUFF_OPEN(bs_, 0, 0);
  BUYSTUFF_DRAW(bs_);
  fake_deletions = 0;
  fake_retypable.clear();
  // F8 now runs greedy_editor in place of the interactive editor, so the test needs no further
  // input.
  buystuff_editor_seam = &greedy_editor;
  EXPECT_FALSE(tick({SC_F8}));
  EXPECT_EQ(fake_deletions, 1) << "only the author's own slice";
  EXPECT_EQ(fake_retypable, std::vector<std::string>{});
  // The panel must still be found by its lookup code and still be the slice whose pointer the
  // screen kept.
  Slice* panel = LOOKUPSLICE(SL_SHOP_BUY_INFO_PANEL, bs_.st.root);
  EXPECT_EQ(panel, bs_.info_panel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->X, -10) << "moving still works";
  EXPECT_EQ(GETRECTANGLESLICEDATA(panel->FirstChild)->style, 5) << "restyling still works";
  // The screen goes on with every slice its record points to.
  std::set<Slice*> live;
  // Collects the slices that are still in the tree, so the pointers below are only compared and
  // not followed. A pointer to a deleted slice then fails the test instead of reading freed
  // memory.
  for (Slice* s = bs_.st.root; s; s = NEXTDESCENDENT(s, bs_.st.root)) live.insert(s);
  BUYSTUFF_STATE& st = bs_.st;
  for (Slice* s : {st.money_sl, st.info_sl, st.party_sl, st.price_box_sl, st.price_sl, st.alert_box_sl, st.alert_sl,
                   st.hire_box_sl, st.hire_sprite_sl, st.portrait_box_sl, st.portrait_sl, st.party_box_sl[3],
                   st.party_sprite_sl[3]})
    EXPECT_TRUE(live.count(s));
  // Moving the cursor and drawing again use the kept pointers for real.
  EXPECT_FALSE(tick({SC_DOWN}));
  BUYSTUFF_DRAW(bs_);
  EXPECT_EQ(list_captions(), (std::vector<std::string>{"Sword", "Gem"}));
}

TEST_F(BuyScreenTest, TheMouseActsInTheCentredViewOfALargerScreen) {
  RESIZEPAGE(vpage, 640, 400);
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  write_shops({{item_stuff(kPotion, 1), item_stuff(kGem, 1)}});
  state_play.gold = 10;
  BUYSTUFF_OPEN(bs_, 0, 0);
  EXPECT_EQ(bs_.st.root->Width, 320);
  EXPECT_EQ(bs_.st.root->Height, 200);
  BUYSTUFF_DRAW(bs_);
  // The page is 640 wide and the screen's root stays 320, so the view starts at (640 - 320) / 2 =
  // 160. Mouse positions are on the large page, and click adds this offset to its coordinates.
  const XYPair off = compat_view_offset();
  ASSERT_EQ(off.x, 160);
  // A click takes two ticks, one with the button down and one after its release. The screen may
  // close on either, so both results count. It is drawn after each tick, as in play.
  auto click = [&](int32_t x, int32_t y, int32_t button) {
    uitest::mouse.x = off.x + x;
    uitest::mouse.y = off.y + y;
    uitest::mouse_down(button);
    const bool a = tick();
    BUYSTUFF_DRAW(bs_);
    uitest::mouse_up(button);
    const bool b = tick();
    BUYSTUFF_DRAW(bs_);
    return a || b;
  };
  EXPECT_FALSE(click(250, 100, 1)) << "a left click on the info panel does nothing";
  const RectType& r = bs_.list_state.rect;
  // The second row starts one spacing below the first, and 2 more pixels put the pointer inside it
  // and not on its edge.
  const int32_t row1_y = r.y + bs_.list_state.spacing + 2;
  EXPECT_FALSE(click(r.x + 4, row1_y, 1));
  EXPECT_EQ(bs_.list_state.pt, 1) << "the first click moves the cursor";
  EXPECT_EQ(COUNTITEM(kGem), 0);
  EXPECT_FALSE(click(r.x + 4, row1_y, 1));
  EXPECT_EQ(COUNTITEM(kGem), 1) << "the second click on the same row buys";
  // Drops the sounds of opening and buying, so that the cancel sound is the only one expected from
  // the right click.
  fakesound::calls.clear();
  EXPECT_TRUE(click(250, 100, 2)) << "a right click on the info panel leaves";
  EXPECT_EQ(sounds(), std::vector<int32_t>{kCancel});
}

}  // namespace
