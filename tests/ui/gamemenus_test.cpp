/*
 * Follows game menus from their stored records to captions, script access, placement, drawn pixels
 * and hit tests. Many tests build a MenuDef in memory with APPEND_MENU_ITEM; those that need
 * stored records call write_menus, which writes the lumps into workingdir and sets the highest
 * record numbers to match. Drawing goes through INIT_MENU_STATE and then DRAW_MENU, and the draw
 * fills in the rectangle and row spacing that hit tests read from the MenuState. Globals such as
 * the cache key, the hooks and the music backend steer the results, so some tests change them
 * midway.
 */
#include "ui/gamemenus.h"

#include "audio/musicbackend.h"
#include "formats/reload.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/scripttables.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "support/gamedatalumps.h"
#include "support/menulumps.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace uitest;

std::string brackets(const std::string& s) { return "<" + s + ">"; }

// Gives each test a game folder to write lumps into. The derived SetUp runs after the base one and
// the derived TearDown before it, so the folder's files and caches are dropped while the base
// set-up still stands.
class GameMenusTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::create_directories(workingdir);
  }
  void TearDown() override {
    // Open lump files and cached record sizes belong to this test's folder and must not carry over
    // into the next test.
    close_lazily_closed_files();
    CLEAR_BINSIZE_CACHE();
    workingdir.clear();
    lumpprefix.clear();
    UiTest::TearDown();
  }
  // The game's menus.bin and menuitem.bin, at this engine's record sizes.
  void write_menus(const std::vector<MenuFill>& fills) {
    const MenuLumps lumps = menu_lumps(fills);
    // Slots that are not set below stay 0; only the two menu lumps are written here.
    std::vector<int32_t> sizes(9, 0);
    sizes[binMENUS] = 56;
    sizes[binMENUITEM] = 68;
    // A lump read earlier may still be open, so it is closed before the files are written again.
    close_lazily_closed_files();
    // write_rpgdir answers with an empty string on success; otherwise its text shows up in the
    // failure message.
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin", binsize_lump(sizes))
                  .add_lump("menus.bin", lumps.menus)
                  .add_lump("menuitem.bin", lumps.items)
                  .write_rpgdir(workingdir),
              "");
    // Sizes cached from an earlier binsize.bin are dropped so that the next load reads the new
    // one.
    CLEAR_BINSIZE_CACHE();
    // Both entries hold the highest record number, not a count, so an empty list gives -1. Items
    // are counted by their 68-byte records: a lump of 136 bytes gives 1.
    gamedata_game.gen[genHighestMenu] = static_cast<int32_t>(fills.size()) - 1;
    gamedata_game.gen[genHighestMenuItem] = static_cast<int32_t>(lumps.items.size() / 68) - 1;
  }
  // The lambda keeps its own copy of the name, so the fill stays usable after the caller's string
  // is gone.
  static MenuFill named(const std::string& name) {
    return [name](MenuDef& m) { m.name = name; };
  }
};

// ---- Captions -----------------------------------------------------------------------

TEST_F(GameMenusTest, CaptionsFromTheTypeAndTheAuthor) {
  // Record 0 has an empty name and record 1 a real one. The highest record is 1, so subtype 7
  // below asks for one that does not exist and gets the same numbered caption as a nameless menu.
  write_menus({named(""), named("Shops")});
  gamedata_game.script_names = {IdNamePair{}, IdNamePair{77, "open gate"}};
  // The type picks where a missing caption comes from: 2 a menu's name, 3 the text box number, 4 a
  // script's name, 1 the special screen's own word. Type 0 has no such source and stays empty. A
  // caption set by the author goes before all of these.
  struct Case {
    const char* name;
    int32_t type, subtype;
    const char* caption;
    const char* want;
  } cases[] = {
      {"menu without a name", 2, 0, "", "Menu 0"},
      {"menu past the last record", 2, 7, "", "Menu 7"},
      {"named menu", 2, 1, "", "Shops"},
      {"text box", 3, 12, "", "Text Box 12"},
      {"script", 4, 77, "", "open gate"},
      {"script without a name", 4, 78, "", "[id 78]"},
      {"special screen", 1, 10, "", "Quit"},
      {"special code 15 has none", 1, 15, "", ""},
      {"plain label", 0, 0, "", ""},
      {"the author's caption wins", 1, 10, "Leave", "Leave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuDef menu;
    MenuDefItem* item = APPEND_MENU_ITEM(menu, c.caption, c.type, c.subtype);
    EXPECT_EQ(GET_MENU_ITEM_CAPTION(*item, menu), c.want);
  }
}

TEST_F(GameMenusTest, EditModeEmbedsAndCutting) {
  MenuDef menu;
  MenuDefItem* blank = APPEND_MENU_ITEM(menu, "   ", 0, 0);
  MenuDefItem* map = APPEND_MENU_ITEM(menu, "", 1, 7);
  MenuDefItem* long_one = APPEND_MENU_ITEM(menu, "abcdefghi", 0, 0);
  menu.edit_mode = true;
  // Both flags are needed for the "[hidden]" note, and the notes are edit mode's alone: with it
  // off, the same item reads plain "Map".
  map->disabled = map->hide_when_disabled = true;
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*blank, menu), "[BLANK]");
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*map, menu), "Map [hidden] [if allowed by map]");
  menu.edit_mode = false;
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*map, menu), "Map");

  // The hook is on for one check only. Left in place it would put brackets round the long caption,
  // and the cuts below would count them.
  game_menu_hooks.EMBEDTEXT = &brackets;
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*map, menu), "<Map>");
  game_menu_hooks.EMBEDTEXT = default_game_menu_hooks.EMBEDTEXT;

  // At most 5 of the 9 characters stay. The alignment decides which end goes: right alignment (2)
  // keeps the tail "efghi", while the default keeps the head "abcde".
  menu.max_chars = 5;
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*long_one, menu), "abcde");
  menu.text_align = 2;
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*long_one, menu), "efghi");
  menu.with_markup = true;  // cut to 40 pixels of 8-pixel glyphs
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*long_one, menu), "efghi");
}

TEST_F(GameMenusTest, OrderOrTeamFollowsPreferenceBitFive) {
  MenuDef menu;
  MenuDefItem* item = APPEND_MENU_ITEM(menu, "", 1, 6);
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*item, menu), "Order");
  // The item itself is unchanged; the caption is worked out again from the preference bit at each
  // call.
  SETPREFBIT(5, true);
  EXPECT_EQ(GET_MENU_ITEM_CAPTION(*item, menu), "Team");
  EXPECT_EQ(GET_MENU_ITEM_EDITING_ANNOTATION(*item), " [general bitset]");
}

TEST_F(GameMenusTest, MenuNamesAreCachedUntilTheCacheKeyChanges) {
  game_data_cache_key = "a";
  write_menus({named("Old")});
  EXPECT_EQ(GETMENUNAME(0), "Old");
  // The lumps now say "New", but the key is still "a", so the kept name answers. Code that
  // rewrites menus has to change the key for the new names to be seen.
  write_menus({named("New")});
  EXPECT_EQ(GETMENUNAME(0), "Old");
  game_data_cache_key = "b";
  EXPECT_EQ(GETMENUNAME(0), "New");
  // Negative records are never cache keys.
  ReportCapture reports;
  EXPECT_EQ(GETMENUNAME(-1), "");
  EXPECT_EQ(GETMENUNAME(-1099999876), "");
  EXPECT_TRUE(reports.empty());
  // The negative lookups have not disturbed what is kept for record 0.
  EXPECT_EQ(GETMENUNAME(0), "New");
}

// Kept names beside loading the record's header at every call, while the
// lumps are rewritten with a new cache key (as the live preview does), the
// key is renewed over unchanged lumps, and games change folders; records run
// past the cache's 32 entries and the lump's end.
TEST_F(GameMenusTest, KeptNamesAnswerAsALoadOfTheRecord) {
  // A fixed seed repeats the same sequence on each run, so a failing step can be reached again.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::string games[2] = {workingdir, std::filesystem::absolute("other").string()};
  std::filesystem::create_directories(games[1]);
  int32_t key = 0;
  // The counter only goes up, so a key never comes back with different lumps behind it.
  auto new_key = [&] { game_data_cache_key = std::to_string(++key); };
  auto rewrite = [&] {
    std::vector<MenuFill> fills;
    // About one rewrite in four leaves the lump without records; the others write 1 to 40. Names
    // are likewise empty one time in four, so nameless records are compared too.
    for (int32_t n = pick(0, 3) ? pick(1, 40) : 0; n > 0; --n) {
      std::string name(static_cast<size_t>(pick(0, 3) ? pick(1, 6) : 0), 'a');
      for (char& c : name) c = static_cast<char>('a' + pick(0, 2));
      fills.push_back(named(name));
    }
    write_menus(fills);
  };
  new_key();
  rewrite();
  for (int32_t step = 0; step < 2000; ++step) {
    const std::string at = " step " + std::to_string(step);
    // Operations 3 to 9 change nothing, so most steps read under an unchanged key and can be
    // answered from kept names.
    const int32_t op = pick(0, 9);
    if (op == 0) {
      rewrite();
      new_key();
    } else if (op == 1) {
      new_key();
    } else if (op == 2) {
      workingdir = games[pick(0, 1)];  // another game: loading it renews the key
      new_key();
      // A folder visited for the first time has no lumps yet. Nothing reads a name between the new
      // key and this write, so the key stands for the new content.
      if (!std::filesystem::exists(workingdir + "/menus.bin")) rewrite();
    }
    for (int32_t reads = pick(1, 6); reads > 0; --reads) {
      // Records 0 to 45 go past both the 32 entries and the largest lump of 40; about one read in
      // 21 asks for a negative record.
      const int32_t record = pick(0, 20) ? pick(0, 45) : pick(-2, -1);
      MenuDef fresh;
      // The reference answer is loaded into a fresh MenuDef each time, so nothing of an earlier
      // record can remain in it.
      LOADMENUDATA(game_menu_paths(), fresh, record, true);
      ASSERT_EQ(GETMENUNAME(record), fresh.name) << "record " << record << at;
    }
  }
}

// ---- Script access ------------------------------------------------------------------

TEST_F(GameMenusTest, WordOffsetsReadAndWriteFields) {
  MenuDef menu;
  // Scripts see anchors and alignment as -1, 0 and 1, while the fields hold 0, 1 and 2. A stored 0
  // therefore reads as -1, and writing 1 stores 2. Plain numbers such as item_spacing pass through
  // unchanged.
  menu.anchor_horiz = 0;
  EXPECT_EQ(READ_MENU_INT(menu, 18), -1);
  WRITE_MENU_INT(menu, 18, 1);
  EXPECT_EQ(menu.anchor_horiz, 2);
  WRITE_MENU_INT(menu, 20, -1);
  EXPECT_EQ(menu.text_align, 0);
  WRITE_MENU_INT(menu, 27, 4);
  EXPECT_EQ(menu.item_spacing, 4);
  EXPECT_EQ(READ_MENU_INT(menu, 28), 0);

  // Both flags start set to show that a write to word 15 replaces the whole set of flags instead
  // of adding to it. Bit 12 is not kept: 5128 is written and 1032 is read back.
  menu.fuzzy_box = menu.hide_box = true;
  WRITE_MENU_INT(menu, 15, (1 << 10) | (1 << 3) | (1 << 12));
  EXPECT_TRUE(menu.remember_cursor && menu.block_player);
  EXPECT_FALSE(menu.fuzzy_box || menu.hide_box);
  EXPECT_EQ(READ_MENU_INT(menu, 15), (1 << 10) | (1 << 3));

  MenuDefItem item;
  WRITE_MENU_ITEM_INT(item, 30, -7);
  // The value 5 has two bits set, one for each of the two flags expected to be true;
  // close_menu_on_use belongs to another bit and stays off.
  WRITE_MENU_ITEM_INT(item, 28, 5);
  EXPECT_EQ(item.extra[1], -7);
  EXPECT_TRUE(item.hide_when_disabled && item.skip_close_script && !item.close_menu_on_use);
  EXPECT_EQ(READ_MENU_ITEM_INT(item, 28), 5);
  EXPECT_EQ(READ_MENU_ITEM_INT(item, 30), -7);
}

TEST_F(GameMenusTest, InvalidOffsetsAreReportedAndChangeNothing) {
  // Has to exist before the first bad call, since it is what the messages are looked up in
  // afterwards.
  LogWatch log;
  MenuDef menu;
  MenuDefItem item;
  item.caption = "x";
  // A bad offset reads as 0, which is also a legal value, so only the log tells the two apart.
  EXPECT_EQ(READ_MENU_INT(menu, 26), 0);
  EXPECT_EQ(READ_MENU_INT(menu, 11), 0);
  WRITE_MENU_INT(menu, 29, 9);
  EXPECT_EQ(READ_MENU_ITEM_INT(item, 21), 0);
  WRITE_MENU_ITEM_INT(item, 34, 9);
  for (const char* msg : {"read_menu_int: 26 is an invalid integer offset",
                          "read_menu_int: 11 is an invalid integer offset",
                          "write_menu_int: 29 is an invalid integer offset",
                          "read_menu_item_int: 21 is an invalid integer offset",
                          "write_menu_item_int: 34 is an invalid integer offset"}) {
    EXPECT_TRUE(log.has(msg)) << msg;
  }
}

// ---- Built-in menus -------------------------------------------------------------------

std::vector<std::pair<int32_t, bool>> specials(const MenuDef& menu) {
  // Collects subtype and hide_when_disabled in list order, following the links instead of the
  // items array. A wrong type is recorded as a failure, but the walk goes on.
  std::vector<std::pair<int32_t, bool>> out;
  for (auto* it = static_cast<const MenuDefItem*>(menu.item_list.first); it;
       it = static_cast<const MenuDefItem*>(it->link.next)) {
    EXPECT_EQ(it->type, 1);
    out.emplace_back(it->subtype, it->hide_when_disabled);
  }
  return out;
}

TEST_F(GameMenusTest, VolumeMenuTakesTheLookOfMenuZero) {
  // Each field gets a value that the volume menu does not have by itself, so a field taken over
  // can be told from a default.
  write_menus({[](MenuDef& m) {
    m.box_style = 4;
    m.text_color = 12;
    m.fuzzy_box = true;
    m.border = 3;
    m.text_align = 0;
    m.max_rows = 2;
  }});
  // Menu 0 is already on disk, but with lumpprefix empty no game counts as loaded, so the built-in
  // look stays.
  MenuDef without_game;
  CREATE_VOLUME_MENU(without_game);
  EXPECT_EQ(specials(without_game), (std::vector<std::pair<int32_t, bool>>{{18, false}, {19, false}}));
  EXPECT_EQ(without_game.box_style, 0);
  EXPECT_EQ(without_game.text_align, 1);
  EXPECT_FALSE(without_game.fuzzy_box);
  EXPECT_EQ(without_game.min_chars, 10);

  lumpprefix = workingdir + "/quest";
  MenuDef with_game;
  CREATE_VOLUME_MENU(with_game);
  EXPECT_EQ(with_game.box_style, 4);
  EXPECT_EQ(with_game.text_color, 12);
  EXPECT_TRUE(with_game.fuzzy_box);
  EXPECT_EQ(with_game.border, 3);
  EXPECT_EQ(with_game.text_align, 0);
  // Menu 0's limit of 2 rows is not taken over with its look.
  EXPECT_EQ(with_game.max_rows, 0);
  EXPECT_EQ(with_game.min_chars, 10);
}

TEST_F(GameMenusTest, HeroBattleMenuEntries) {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* root = RELOAD::CREATENODE(doc, "battle_menus");
  RELOAD::SETROOTNODE(doc, root);
  // child says whether the "kind" node gets a child named after the kind, with_value whether that
  // child holds the number passed in. An unknown kind still gets an entry, only without that
  // child.
  struct Case {
    const char* kind;
    bool child, with_value;
  } cases[] = {{"weapon", true, false}, {"items", true, false}, {"attack", true, true},
               {"spells", true, true},  {"other", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RELOAD::Node* menu = ADD_HERO_BATTLE_MENU_ITEM(root, c.kind, 42);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(RELOAD::NODENAME(menu), "menu");
    RELOAD::Node* kind = RELOAD::GETCHILDBYNAME(menu, "kind");
    ASSERT_NE(kind, nullptr);
    RELOAD::Node* value = RELOAD::GETCHILDBYNAME(kind, c.kind);
    EXPECT_EQ(value != nullptr, c.child);
    if (value && c.with_value) {
      EXPECT_EQ(RELOAD::GETINTEGER(value), 42);
    }
    // For "weapon" and "items" the 42 is dropped and the node stays null.
    if (value && !c.with_value) {
      EXPECT_EQ(RELOAD::NODETYPE(value), RELOAD::ntNull);
    }
    // Each entry gets the default children right after its kind.
    std::vector<std::string> names;
    for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(menu); ch; ch = RELOAD::NEXTSIBLING(ch))
      names.push_back(RELOAD::NODENAME(ch));
    EXPECT_EQ(names, (std::vector<std::string>{"kind", "caption", "color", "enable_tag1", "enable_tag2",
                                               "hide_disabled"}));
  }
  // Frees the document with the nodes hung under its root, so they are not freed one by one.
  RELOAD::FREEDOCUMENT(doc);
}

// ---- Placement and drawing --------------------------------------------------------------

MenuDef& with_items(MenuDef& menu, const std::vector<std::string>& captions) {
  for (const std::string& c : captions) APPEND_MENU_ITEM(menu, c);
  // Placement is tested without INIT_MENU_STATE, so the text to be measured is filled in here.
  for (MenuDefItem* it : menu.items) it->text = it->caption;
  return menu;
}

TEST_F(GameMenusTest, PlacementBySizeAnchorAndAlignment) {
  const int32_t page = ALLOCATEPAGE(320, 200, 8);
  // A box is its contents plus 8 pixels on each side. With nothing in it that is 16 x 16, centred
  // at (320 - 16) / 2 = 152 and (200 - 16) / 2 = 92.
  struct Case {
    const char* name;
    void (*set)(MenuDef&);
    RectType want;
  } cases[] = {
      {"empty menu: a 16 x 16 box on the centre", [](MenuDef&) {}, {152, 92, 16, 16}},
      {"three rows 2 pixels apart",
       [](MenuDef& m) {
         // Rows are 10 pixels high and the spacing lies only between them: 3 * 10 + 2 * 2 + 16 =
         // 50, so the top is (200 - 50) / 2 = 75.
         with_items(m, {"a", "b", "c"});
         m.item_spacing = 2;
       },
       {148, 75, 24, 50}},
      {"cut to two rows",
       [](MenuDef& m) {
         // Two rows and one gap: 2 * 10 + 2 + 16 = 38, so the top is 81. The width still comes to
         // one character, 8 + 16 = 24.
         with_items(m, {"a", "b", "c"});
         m.item_spacing = 2;
         m.max_rows = 2;
       },
       {148, 81, 24, 38}},
      {"wider and taller than the page",
       [](MenuDef& m) {
         // The contents would need 50 * 8 + 16 = 416 by 30 * 10 + 16 = 316 pixels, so the box is
         // held to the page.
         with_items(m, std::vector<std::string>(30, std::string(50, 'w')));
       },
       {0, 0, 320, 200}},
      {"right anchor on the centre", [](MenuDef& m) { m.anchor_horiz = 2; }, {144, 92, 16, 16}},
      {"left alignment and anchor, offset 5",
       [](MenuDef& m) {
         // The left edge sits on the page's left edge and moves by the offset to 5. min_chars
         // makes the empty menu 3 * 8 + 16 = 40 wide.
         m.align_horiz = m.anchor_horiz = 0;
         m.offset.x = 5;
         m.min_chars = 3;
       },
       {5, 92, 40, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuDef menu;
    c.set(menu);
    POSITION_MENU(menu, page);
    EXPECT_EQ(menu.rect, c.want);
  }
  FREEPAGE(page);
}

TEST_F(GameMenusTest, DrawnMenuPage) {
  const int32_t page = ALLOCATEPAGE(48, 48, 8);
  MenuDef menu;
  // Takes 4 off the usual 8 pixels on each side, so the box is 16 + 8 = 24 by 30 + 8 = 38 and
  // starts at (12, 5) on the 48 x 48 page. The rows' own rectangle begins 4 pixels further in, at
  // (16, 9).
  menu.border = -4;
  APPEND_MENU_ITEM(menu, "AB");
  APPEND_MENU_ITEM(menu, "C")->disabled = true;
  APPEND_MENU_ITEM(menu, "D", 1, 0)->col = 6;
  MenuState state;
  INIT_MENU_STATE(state, menu);
  DRAW_MENU(menu, state, page);
  EXPECT_EQ(menu.draw_count, 1);
  EXPECT_EQ(menu.rect, (RectType{12, 5, 24, 38}));
  EXPECT_EQ(state.rect, (RectType{16, 9, 16, 30}));
  EXPECT_EQ(state.spacing, 10);
  EXPECT_TRUE(state.has_been_drawn);
  // Box edge 1 and fill 9; the cursor row "AB" in 3 "Selected", the disabled
  // "C" in 2, "D" in its own colour 6; the edged font's outline is 14 (E).
  const std::string want =
      "111111111111111111111111\n"
      "199999999999999999999991\n"
      "199999999999999999999991\n"
      "199999999999999999999991\n"
      "19999EEEEEEEEEEEEEEEE991\n"
      "1999E3333333333333333E91\n"
      "1999E3333333333333333E91\n"
      "1999E3333333333333333E91\n"
      "1999E3333333333333333E91\n"
      "1999E3333333333333333E91\n"
      "1999E3333333333333333E91\n"
      "1999E3333333333333333E91\n"
      "1999E3333333333333333E91\n"
      "19999EEEEEEEEEEEEEEEE991\n"
      "199999999EEEEEEEE9999991\n"
      "19999999E22222222E999991\n"
      "19999999E22222222E999991\n"
      "19999999E22222222E999991\n"
      "19999999E22222222E999991\n"
      "19999999E22222222E999991\n"
      "19999999E22222222E999991\n"
      "19999999E22222222E999991\n"
      "19999999E22222222E999991\n"
      "199999999EEEEEEEE9999991\n"
      "199999999EEEEEEEE9999991\n"
      "19999999E66666666E999991\n"
      "19999999E66666666E999991\n"
      "19999999E66666666E999991\n"
      "19999999E66666666E999991\n"
      "19999999E66666666E999991\n"
      "19999999E66666666E999991\n"
      "19999999E66666666E999991\n"
      "19999999E66666666E999991\n"
      "199999999EEEEEEEE9999991\n"
      "199999999999999999999991\n"
      "199999999999999999999991\n"
      "199999999999999999999991\n"
      "111111111111111111111111";
  // The picture has one character per pixel. Each 10-pixel row is an outline line, 8 glyph lines
  // and another outline line.
  EXPECT_EQ(page_pic(page, 12, 5, 24, 38), want);
  FREEPAGE(page);
}

TEST_F(GameMenusTest, HighlightVolumeBarsAndHiddenRows) {
  const int32_t page = ALLOCATEPAGE(320, 200, 8);
  {
    SCOPED_TRACE("volume bars fill the music volume of at most 80 pixels");
    // The backend table is global, so the whole of it is kept and put back after the cases.
    const auto saved_backend = music_backend;
    music_backend.MUSIC_GETVOLUME = [] { return 0.5f; };
    // At volume 0.5 the fill is half of the inner width or of 80, whichever is less: 80 / 2 = 40
    // for 120 pixels and 64 / 2 = 32 for 64.
    struct Case {
      int32_t min_chars;
      int32_t want_fill;
    } cases[] = {{15, 40}, {8, 32}};  // inner widths 120 and 64
    for (const Case& c : cases) {
      CLEARPAGE(page, 0);
      MenuDef menu;
      // Without the box, and with a blank caption, the bar is what remains to be counted in the
      // sampled line.
      menu.hide_box = true;
      menu.min_chars = c.min_chars;
      menu.border = -2;
      APPEND_MENU_ITEM(menu, " ", 1, 18)->caption = " ";
      MenuState state;
      INIT_MENU_STATE(state, menu);
      DRAW_MENU(menu, state, page);
      // The bar is a box of the menu's style (its edge line too) as wide as the fill.
      const std::string row = page_pic(page, 0, state.rect.y + 5, 320, 1);
      EXPECT_EQ(static_cast<int32_t>(row.size() - std::count(row.begin(), row.end(), '.')), c.want_fill) << row;
    }
    music_backend = saved_backend;
  }
  {
    SCOPED_TRACE("hidden rows close up; a scrolled-off cursor gets no bar");
    MenuDef menu;
    menu.hide_box = true;
    menu.highlight_cursor_row = true;
    menu.hide_scrollbar = true;
    for (const char* c : {"a", "b", "c"}) APPEND_MENU_ITEM(menu, c);
    // Set before INIT_MENU_STATE, which counts the visible rows: two are left, so last is 1 and
    // the box is 16 + 20 pixels high.
    menu.items[0]->disabled = menu.items[0]->hide_when_disabled = true;
    MenuState state;
    INIT_MENU_STATE(state, menu);
    EXPECT_EQ(state.last, 1);
    DRAW_MENU(menu, state, page);
    EXPECT_EQ(menu.rect.high, 16 + 20);
    // The sampled pixel is 4 in from the box edge, left of where the text starts, so it shows the
    // bar and not a glyph.
    EXPECT_EQ(page_pic(page, menu.rect.x + 4, menu.rect.y + 8, 1, 1), "7");  // Highlight A
    // The bar of the first draw has to go, or the search for '7' would find it.
    CLEARPAGE(page, 0);
    // The window starts at row 1 while the cursor is on row 0, above it.
    state.top = 1;
    state.pt = 0;
    state.size = 0;
    DRAW_MENU(menu, state, page);
    const std::string all = page_pic(page, 0, 0, 320, 200);
    EXPECT_EQ(all.find('7'), std::string::npos);
  }
  FREEPAGE(page);
}

TEST_F(GameMenusTest, HitTestsNeedADrawAndRowsOfPositiveHeight) {
  const int32_t page = ALLOCATEPAGE(320, 200, 8);
  MenuDef menu;
  for (const char* c : {"a", "b", "c"}) APPEND_MENU_ITEM(menu, c);
  MenuState state;
  INIT_MENU_STATE(state, menu);
  // Before the first draw the state has no row positions, so no point hits a row.
  EXPECT_EQ(FIND_MENU_ITEM_AT_POINT(state, 160, 100), -1);
  DRAW_MENU(menu, state, page);
  // 15 pixels down, in rows of 10, is row 1.
  EXPECT_EQ(FIND_MENU_ITEM_AT_POINT(state, 160, state.rect.y + 15), 1);
  menu.item_spacing = -10;  // rows of 0 pixels
  // The new spacing reaches the state only through a draw: 10 - 10 = 0, and with no height there
  // is no row under the point.
  DRAW_MENU(menu, state, page);
  EXPECT_EQ(state.spacing, 0);
  EXPECT_EQ(FIND_MENU_ITEM_AT_POINT(state, 160, state.rect.y), -1);
  FREEPAGE(page);
}

TEST_F(GameMenusTest, MenuDefNavigationSkipsUnselectableRows) {
  MenuDef menu;
  for (const char* c : {"a", "b", "c"}) APPEND_MENU_ITEM(menu, c);
  // Down from row 0 passes over this row and lands on 2.
  menu.items[1]->unselectable = true;
  MenuState state;
  INIT_MENU_STATE(state, menu);
  EXPECT_EQ(state.size, 17);
  EXPECT_EQ(state.pt, 0);
  press_now({SC_DOWN});
  EXPECT_TRUE(USEMENU(state, menu));
  EXPECT_EQ(state.pt, 2);
  // A volume row (subtype 18) cannot be activated, nor can this type 0 label; "Quit" (subtype 10)
  // can.
  EXPECT_FALSE(MENU_ITEM_IS_ACTIVATABLE(*APPEND_MENU_ITEM(menu, "", 1, 18)));
  EXPECT_FALSE(MENU_ITEM_IS_ACTIVATABLE(*APPEND_MENU_ITEM(menu, "", 0, 2)));
  EXPECT_TRUE(MENU_ITEM_IS_ACTIVATABLE(*APPEND_MENU_ITEM(menu, "", 1, 10)));
}

}  // namespace
